#pragma once
// The end of the platform layer, for the program's entry.

namespace platform {

// Ends every thread that the layer started and that may still run, so that none is left
// inside a library while exit() runs that library's destructors. Called once, after
// WinMain returned and the program's own threads have ended; the order is in the body.
void EndPlatform();

} // namespace platform
