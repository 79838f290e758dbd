#pragma once
// Inside the SDL backend: the size of the real window on a desktop, the one rule for it,
// which the program's tests read too.

namespace platform::display {

struct DesktopRect {
    int x, y, w, h;
};

// The window for a screen of this size: the screen's own size, made smaller with its aspect
// kept where it would take more than nine tenths of the desktop's height or width.
void FitToDesktop(const DesktopRect& desktop, int& width, int& height);

} // namespace platform::display
