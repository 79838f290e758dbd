// Hooks of the handset simulations that the real window's shortcuts trigger.

#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/telephony.h"
#include "platform/window_internal.h"

#include <map>
#include <mutex>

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

} // namespace platform::device
