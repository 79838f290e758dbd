// The end of the platform layer: its threads, from those that could start a new stop or
// reach the windows to those that only finish what they were doing.

#include "platform/device/lifetime.h"

#include "platform/device/capture_end.h"
#include "platform/device/simulation.h"
#include "platform/device/sound_backend.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/window_internal.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace platform {

void TellUser(const std::string& line)
{
    std::string const text = line + "\n";
    [[maybe_unused]] ssize_t const written = write(STDERR_FILENO, text.data(), text.size());
}

void EndPlatform()
{
    // 1. No signal turns into a close any more (a second one still ends at once).
    device::EndTerminationSignalThread();
    // 2. No other start reaches this instance's window or the display.
    wm::EndInstances();
    // 3. SDL's audio and its threads: the touch sound's device, and what the count of the
    //    capture devices keeps up. Before the display, which ends SDL's event queue: SDL's
    //    audio threads post to it (ALSA's device watch, as devices come and go).
    sound::EndSound();
    capture::EndCaptureCount();
    // 4. The real window and its renderer, on their own thread.
    display::EndBackend();
    // 5. The program's workers and the audio drivers, ended by now, on their last steps.
    JoinLayerThreads();
}

int VerifyPlatformEnded(int code)
{
    std::vector<LiveThread> const live = LiveThreads();
    if (live.empty())
        return code;
    bool bFault = false;
    for (const LiveThread& thread : live) {
        if (thread.left.empty())
            std::fprintf(stderr, "[platform] Still running as the program ends: %s\n", thread.name.c_str());
        else
            std::fprintf(stderr, "[platform] Left running as the program ends: %s, %s\n", thread.name.c_str(), thread.left.c_str());
        bFault = bFault || thread.left.empty();
    }
    // The settings are written through at every change: nothing is lost but the
    // destructors' release of memory. A thread left inside a library that waits for the
    // outside is no fault of the end: the program's own code stands.
    std::fflush(nullptr);
    _exit(bFault ? 1 : code);
}

} // namespace platform
