#pragma once
// The simulations of what the user does to the handset beyond keys and pen, and the
// program's end on a termination signal.

#include <functional>

namespace platform::device {

// What the user does to the handset beyond keys and pen (the real window's shortcuts): the
// simulation that models it registers a hook; triggering runs it on the thread of the
// foreground window (or the caller's when there is none). Rotating the screen without a
// hook turns the display between portrait and landscape.
enum class Simulation { RotateScreen, SlideKeyboard, IncomingCall, NetworkDrop, NetworkRestore };
void SetSimulationHook(Simulation which, std::function<void()> hook);
// False when nothing models it.
bool TriggerSimulation(Simulation which);

// From now on SIGINT and SIGTERM close the program's top-level windows, as closing the real
// window does, so that the program shuts down in order; a second signal ends the process
// at once. For the program's entry, before it makes any thread (tests keep the default):
// the signals are blocked in every thread and the signal thread reads them. A signal that
// comes before the program has a window is kept until its window's message loop runs.
void CloseWindowsOnTerminationSignals();
// Ends the thread that turns the signals into closes (EndPlatform).
void EndTerminationSignalThread();

} // namespace platform::device
