#pragma once
// The end of the platform layer, and the lines the program's entry tells the user.

#include <string>

namespace platform {

// A line for the user: on stderr also when the debug output is off, in one write so that it
// stays one line beside the log's.
void TellUser(const std::string& line);

// Ends every thread that the layer started and that may still run, so that none is left
// inside a library while exit() runs that library's destructors. Called once, after
// WinMain returned and the program's own threads have ended; the order is in the body.
void EndPlatform();

// The process's exit code as main returns with code, after EndPlatform. A thread of the
// layer that still runs then is a fault of the program's end: each is named on stderr and
// the process ends at once with 1, without exit(), whose destructors would run under it.
// One that the end had to leave (LeaveInCensus) is named too, and the process ends at once
// with code.
int VerifyPlatformEnded(int code);

} // namespace platform
