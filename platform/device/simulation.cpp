// Hooks of the handset simulations that the real window's shortcuts trigger.

#include "platform/device/simulation.h"
#include "platform/device/telephony.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/windows/window_internal.h"

#include <map>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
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

// The termination signals as data, for the signal thread; a byte on the pipe ends it.
int s_nSignalFd = -1;
int s_endPipe[2] { -1, -1 };
// Signals taken so far, by the signal thread and after it by the handler.
volatile sig_atomic_t s_nSignals = 0;
// Never destroyed: it is joined before main returns, or never started (tests).
std::thread& s_signalThread = *new std::thread;

sigset_t TerminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// A second signal while the first is handled: the program does not stop in order.
void Count(int nSignal)
{
    if (s_nSignals > 0)
        _exit(128 + nSignal);
    s_nSignals = 1;
}

void OnTerminationSignal(int nSignal) { Count(nSignal); }

void TakeSignals()
{
    for (;;) {
        pollfd fds[2] = { { s_nSignalFd, POLLIN, 0 }, { s_endPipe[0], POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        signalfd_siginfo info {};
        if (read(s_nSignalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            continue;
        Count(static_cast<int>(info.ssi_signo));
        wm::CloseProgramWindows();
    }
}

} // namespace

// The signals are blocked in every thread and read by the signal thread as data. A handler
// runs on whichever thread the kernel chose (the display thread inside SDL, a worker on its
// way out), and under the thread sanitizer one that lands outside a wait the sanitizer
// knows of runs only when that thread next calls into it, which a worker on its way out, or
// the signal thread in read(), never did: the stop was lost. Blocked here, in the process's
// first thread, they are blocked in every thread made after it.
void CloseWindowsOnTerminationSignals()
{
    if (s_nSignalFd >= 0)
        return;
    sigset_t const signals = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    s_nSignalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (s_nSignalFd < 0 || pipe2(s_endPipe, O_CLOEXEC) != 0) {
        if (s_nSignalFd >= 0)
            close(s_nSignalFd);
        s_nSignalFd = -1;
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        return;
    }
    // One that comes before the thread runs waits for it.
    s_signalThread = StartCountedThread("the termination-signal thread", TakeSignals);
}

void EndTerminationSignalThread()
{
    if (!s_signalThread.joinable())
        return;
    char c = 0;
    [[maybe_unused]] ssize_t n = write(s_endPipe[1], &c, 1);
    s_signalThread.join();
    // From now on the thread that ends the process takes them: a signal is the stop that is
    // under way, a second still ends at once.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t const signals = TerminationSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

} // namespace platform::device
