// Hooks of the handset simulations that the real window's shortcuts trigger.

#include "platform/device/simulation.h"
#include "platform/device/telephony.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/windows/window_internal.h"

#include <map>
#include <mutex>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform::device {

namespace {

std::mutex g_mutex;
std::map<Simulation, std::function<void()>> g_hooks;

// Turns the display between portrait and landscape, as the handset does when it is turned.
void TurnScreen()
{
    DEVMODEW mode {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_TEST, nullptr);
    mode.dmDisplayOrientation = mode.dmDisplayOrientation == DMDO_DEFAULT ? DMDO_90 : DMDO_DEFAULT;
    ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
}

} // namespace

void SetSimulationHook(Simulation which, std::function<void()> hook)
{
    std::lock_guard lock(g_mutex);
    if (hook)
        g_hooks[which] = std::move(hook);
    else
        g_hooks.erase(which);
}

bool TriggerSimulation(Simulation which)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(g_mutex);
        if (auto it = g_hooks.find(which); it != g_hooks.end())
            hook = it->second;
    }
    if (!hook && which == Simulation::RotateScreen)
        hook = TurnScreen;
    if (!hook && which == Simulation::IncomingCall)
        hook = [] { platform::testing::RingIncomingCall(); };
    if (!hook) {
        OutputDebugStringW(u"[platform] Nothing simulates this yet.\n");
        return false;
    }
    HWND foreground = GetForegroundWindow();
    if (!foreground || !wm::RunOnWindowThread(foreground, hook))
        hook();
    return true;
}

namespace {

int s_signalPipe[2] { -1, -1 };
volatile sig_atomic_t s_nSignals = 0;
// Never destroyed: it is joined before main returns, or never started (tests).
std::thread& s_signalThread = *new std::thread;

void OnTerminationSignal(int nSignal)
{
    // A second signal while the first is handled: the program does not stop in order.
    if (s_nSignals > 0)
        _exit(128 + nSignal);
    s_nSignals = 1;
    char c = static_cast<char>(nSignal);
    [[maybe_unused]] ssize_t n = write(s_signalPipe[1], &c, 1);
}

} // namespace

void CloseWindowsOnTerminationSignals()
{
    if (s_signalPipe[0] >= 0 || pipe2(s_signalPipe, O_CLOEXEC) != 0)
        return;
    s_signalThread = StartCountedThread("the termination-signal thread", [] {
        // A zero byte is the process's end, not a signal.
        char c = 0;
        while (read(s_signalPipe[0], &c, 1) == 1 && c != 0)
            wm::CloseProgramWindows();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void EndTerminationSignalThread()
{
    if (!s_signalThread.joinable())
        return;
    // A signal from now on is the stop that is under way; a second still ends at once.
    char c = 0;
    [[maybe_unused]] ssize_t n = write(s_signalPipe[1], &c, 1);
    s_signalThread.join();
}

} // namespace platform::device
