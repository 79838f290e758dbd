// The window manager's side of the test API.

#include "platform/core/testing.h"
#include "platform/gdi/gdi_surface.h"
#include "platform/windows/display_backend.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/input_internal.h"
#include "platform/windows/shell_internal.h"
#include "platform/windows/window_internal.h"

#include <cstring>

namespace platform {

// Declared by hand in platform, not in testing, because the definitions are in that namespace; a
// mismatch would show up only at link time.
void ResetMessageBoxes();
void ResetAccelerators();

namespace testing {

void ResetWindowManager()
{
    wm::ResetInstances();
    wm::ResetWindows();
    wm::ResetQueues();
    input::Reset();
    shell::Reset();
    ResetMessageBoxes();
    ResetAccelerators();
    display::Reset();
}

void PenDown(int x, int y) { input::PenDown(x, y); }
void PenMove(int x, int y) { input::PenMove(x, y); }
void PenUp(int x, int y) { input::PenUp(x, y); }

void Tap(int x, int y)
{
    input::PenDown(x, y);
    input::PenUp(x, y);
}

void KeyDown(UINT vk) { input::Key(vk, true); }
void KeyUp(UINT vk) { input::Key(vk, false); }

void PressKey(UINT vk)
{
    input::Key(vk, true);
    input::Key(vk, false);
}

void TurnWheel(int nNotches) { input::Wheel(nNotches); }

void SetRealWindowFocus(bool bFocused) { input::RealWindowFocus(bFocused); }

// A point off the screen gives 0, which the caller cannot tell from a pixel that holds 0.
uint16_t ScreenPixel(int x, int y)
{
    auto surface = display::ScreenSurface();
    if (x < 0 || y < 0 || x >= surface->m_nWidth || y >= surface->m_nHeight)
        return 0;
    uint16_t value;
    // The offset is in bytes: with a stride of 480, the point (3, 2) lies at 2 * 480 + 3 * 2 =
    // 966. memcpy needs no aligned address.
    std::memcpy(&value, surface->m_pPixels + static_cast<ptrdiff_t>(y) * surface->m_nStride + x * 2, 2);
    return value;
}

// Goes row by row, right and bottom edges excluded. Points off the screen still add a 0, so (x, y)
// keeps its place at (y - top) * width + (x - left): the rectangle { -1, 0, 2, 2 } gives six
// values, with 0 at indexes 0 and 3.
std::vector<uint16_t> ScreenPixels(const RECT& rect)
{
    auto surface = display::ScreenSurface();
    std::vector<uint16_t> pixels;
    // Also keeps a negative width or height from becoming a huge size_t in the reserve below.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return pixels;
    pixels.reserve(static_cast<size_t>(rect.right - rect.left) * static_cast<size_t>(rect.bottom - rect.top));
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            uint16_t value = 0;
            if (x >= 0 && y >= 0 && x < surface->m_nWidth && y < surface->m_nHeight)
                std::memcpy(&value, surface->m_pPixels + static_cast<ptrdiff_t>(y) * surface->m_nStride + x * 2, 2);
            pixels.push_back(value);
        }
    return pixels;
}

bool SaveScreenPng(const std::string& path) { return SaveSurfacePng(*display::ScreenSurface(), path); }

unsigned long RealWindowId() { return display::Backend().NativeWindowId(); }

int RealWindowFramesShown() { return display::Backend().FramesShown(); }

} // namespace testing

} // namespace platform
