/*
 * Records what the program asks of the handset's power management and changes no hardware state.
 * Each requirement becomes a kernel object behind a handle, and the list of those handles, the
 * log, the two counters and the failure switch all sit under one mutex. The public functions
 * change that state and write to the log, and the functions in the testing namespace count, read
 * and reset it. The mutex is not recursive, so code that holds it must not call another function
 * here that takes it.
 */
#include "platform/device/power.h"

#include "platform/core/journal.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"

#include <mutex>
#include <vector>

namespace {

class PowerRequirement final : public platform::KernelObject {
public:
    std::u16string m_device;
    CEDEVICE_POWER_STATE m_state { D0 };
};

std::mutex g_powerMutex;
std::vector<HANDLE> g_requirements;
platform::Journal<std::string> g_powerLog;
int g_nUnattended = 0;
int g_nSystemIdleResets = 0;
bool g_bRequirementsFail = false;

std::string DeviceUtf8(const std::u16string& device) { return platform::Utf16ToUtf8(device); }

} // namespace

HANDLE SetPowerRequirement(LPCWSTR pszDevice, CEDEVICE_POWER_STATE state, ULONG, void*, ULONG)
{
    // PwrDeviceUnspecified (-1) and values from 5 up are refused before the lock is taken, so a
    // bad call leaves no log entry.
    if (!pszDevice || state < D0 || state >= PwrDeviceMaximum) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(g_powerMutex);
    if (g_bRequirementsFail) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto requirement = std::make_shared<PowerRequirement>();
    requirement->m_device = pszDevice;
    requirement->m_state = state;
    HANDLE handle = platform::RegisterHandle(requirement);
    g_requirements.push_back(handle);
    g_powerLog.Add("require " + DeviceUtf8(requirement->m_device) + " D" + std::to_string(state));
    return handle;
}

DWORD ReleasePowerRequirement(HANDLE hRequirement)
{
    std::lock_guard lock(g_powerMutex);
    auto requirement = platform::LookupHandleAs<PowerRequirement>(hRequirement);
    if (!requirement)
        return ERROR_INVALID_HANDLE;
    std::erase(g_requirements, hRequirement);
    platform::ReleaseHandle(hRequirement);
    // The local shared pointer still holds the object after its handle is released, which is why
    // its device name can be read here.
    g_powerLog.Add("release " + DeviceUtf8(requirement->m_device));
    return ERROR_SUCCESS;
}

BOOL PowerPolicyNotify(DWORD nMessage, DWORD nData)
{
    std::lock_guard lock(g_powerMutex);
    if (nMessage == PPN_UNATTENDEDMODE) {
        // Two "on" notices and one "off" leave a count of 1. An "off" at zero is logged but does
        // not take the count below zero.
        if (nData)
            ++g_nUnattended;
        else if (g_nUnattended > 0)
            --g_nUnattended;
        g_powerLog.Add(nData ? "unattended on" : "unattended off");
        return TRUE;
    }
    g_powerLog.Add("notify " + std::to_string(nMessage) + " " + std::to_string(nData));
    return TRUE;
}

void SystemIdleTimerReset()
{
    std::lock_guard lock(g_powerMutex);
    ++g_nSystemIdleResets;
}

DWORD SetSystemPowerState(LPCWSTR pszState, DWORD nStateFlags, DWORD)
{
    std::lock_guard lock(g_powerMutex);
    if (pszState || nStateFlags != POWER_STATE_ON) {
        g_powerLog.Add("system state refused");
        return ERROR_NOT_SUPPORTED;
    }
    g_powerLog.Add("system state on");
    return ERROR_SUCCESS;
}

namespace platform::testing {

int SystemIdleTimerResets()
{
    std::lock_guard lock(g_powerMutex);
    return g_nSystemIdleResets;
}

int PowerRequirementCount(std::u16string_view device, int state)
{
    std::lock_guard lock(g_powerMutex);
    int count = 0;
    // A negative state matches a requirement in whatever state it asks for. A handle that no
    // longer resolves to a requirement is not counted.
    for (HANDLE handle : g_requirements)
        if (auto requirement = LookupHandleAs<PowerRequirement>(handle))
            if (requirement->m_device == device && (state < 0 || requirement->m_state == state))
                ++count;
    return count;
}

int UnattendedModeCount()
{
    std::lock_guard lock(g_powerMutex);
    return g_nUnattended;
}

std::vector<std::string> PowerLog()
{
    std::lock_guard lock(g_powerMutex);
    return g_powerLog.Entries();
}

void ResetPower()
{
    std::lock_guard lock(g_powerMutex);
    // The handles are released before the list is cleared, because the list is what this function
    // finds them by.
    for (HANDLE handle : g_requirements)
        ReleaseHandle(handle);
    g_requirements.clear();
    g_powerLog.Clear();
    g_nUnattended = 0;
    g_nSystemIdleResets = 0;
    g_bRequirementsFail = false;
}

void SetPowerRequirementsFail(bool bFail)
{
    std::lock_guard lock(g_powerMutex);
    g_bRequirementsFail = bFail;
}

} // namespace platform::testing
