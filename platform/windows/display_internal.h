#pragma once
// Inside the platform layer: the screen (its surface, size and orientation) and the
// display backend that shows it.

#include "platform/core/wintypes.h"
#include "platform/gdi/surface.h"

#include <memory>

namespace platform::display {

class DisplayBackend;

int ScreenWidth();
int ScreenHeight();
DWORD Orientation();
// The screen's pixels. A turn of the screen replaces the surface; device contexts made
// before keep the old one alive.
std::shared_ptr<Surface> ScreenSurface();

// Something may have drawn on the screen (a screen device context was released).
void MarkChanged();
// Hands the screen to the backend when it changed since the last time; called by a UI
// thread before it waits for messages.
void PresentIfChanged();

// The backend in use, made on first use: VIREKO_DISPLAY=sdl or headless, else sdl when a
// display exists.
DisplayBackend& Backend();
// The real window is there: message boxes are shown, not answered at once.
bool ShowsDialogs();

// Forgets the screen and the backend (tests); the next use starts afresh.
void Reset();
// Ends the backend and joins its thread (the real window's) before the process ends; the
// screen shows nowhere after it.
void EndBackend();

} // namespace platform::display
