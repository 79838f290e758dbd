/*
 * Limits the height first and then the width, shrinking the other side each time, so the second
 * step cannot undo the first.
 */
#include "platform/backends/sdl/window_fit.h"

#include <algorithm>

namespace platform::display {

void FitToDesktop(const DesktopRect& desktop, int& width, int& height)
{
    int const maxWidth = desktop.w * 9 / 10, maxHeight = desktop.h * 9 / 10;
    if (maxWidth <= 0 || maxHeight <= 0 || width <= 0 || height <= 0)
        return;
    if (height > maxHeight) {
        // 1080x2400 on a 1920x1080 desktop becomes 437x972.
        width = std::max(1, width * maxHeight / height);
        height = maxHeight;
    }
    if (width > maxWidth) {
        height = std::max(1, height * maxWidth / width);
        width = maxWidth;
    }
}

} // namespace platform::display
