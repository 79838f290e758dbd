#pragma once
// Inside the platform layer: the narrow interface between the window manager and what
// shows the screen. The window manager draws into the screen surface; a backend only
// shows it and feeds input back through platform/windows/input_internal.h.

#include "platform/gdi/surface.h"

#include <memory>

namespace platform::display {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // What shows the screen now: "sdl" while the real window shows it or is on its way,
    // "headless" while it is only in memory (also once the real window was given up).
    virtual const char* ScreenShownBy() const = 0;
    // Called on a UI thread with the whole screen after something drew on it; after a
    // turn the screen comes at its new size.
    virtual void Present(const Surface& screen) = 0;
    // Another process asked this one to come forward.
    virtual void Raise() { }
    // Whether a person sees the screen (message boxes wait for an answer).
    virtual bool IsInteractive() const = 0;
    // For tests of the real window: its X11 id and the frames it has shown.
    virtual unsigned long NativeWindowId() const { return 0; }
    virtual int FramesShown() const { return 0; }
    // Ends what the backend runs. False when a thread of it had to be left running (inside a
    // library that waits for something outside the program, in the census): the backend is
    // then never destroyed.
    virtual bool Shutdown() { return true; }
};

std::unique_ptr<DisplayBackend> CreateHeadlessBackend();
// The real window, opened on the backend's own thread (tried again for a while when the
// display does not answer, headless meanwhile). It waits for the first try at the display
// for a few seconds at most. Null, with a line on stderr, when the environment names no
// display at all.
std::unique_ptr<DisplayBackend> CreateSdlBackend(int width, int height);

} // namespace platform::display
