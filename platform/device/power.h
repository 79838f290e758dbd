#pragma once
// Power management of the handset: device power requirements and the power policy's
// notices. A simulation that keeps what is asked for, so that tests can look at it
// (platform/core/testing.h).

#include "platform/core/types.h"

enum CEDEVICE_POWER_STATE : int {
    PwrDeviceUnspecified = -1,
    D0 = 0, // full on
    D1 = 1,
    D2 = 2,
    D3 = 3,
    D4 = 4, // off
    PwrDeviceMaximum = 5,
};

// Device flags of SetPowerRequirement.
inline constexpr ULONG POWER_NAME = 0x00000001;
inline constexpr ULONG POWER_FORCE = 0x00001000;

// PowerPolicyNotify messages.
inline constexpr DWORD PPN_REEVALUATESTATE = 1;
inline constexpr DWORD PPN_POWERCHANGE = 2;
inline constexpr DWORD PPN_UNATTENDEDMODE = 3;
inline constexpr DWORD PPN_SUSPENDKEYPRESSED = 4;
inline constexpr DWORD PPN_POWERBUTTONPRESSED = 4;
inline constexpr DWORD PPN_SUSPENDKEYRELEASED = 5;
inline constexpr DWORD PPN_APPBUTTONPRESSED = 6;

// Keeps the named device ("WAV1:", "BKL1:") at least at the given state until the
// returned handle is released; null with the last error set on failure.
HANDLE SetPowerRequirement(LPCWSTR pszDevice, CEDEVICE_POWER_STATE state, ULONG nDeviceFlags, void* pSystemState,
                           ULONG nStateFlags);
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle that is not a live requirement.
DWORD ReleasePowerRequirement(HANDLE hRequirement);
// PPN_UNATTENDEDMODE counts: TRUE adds one holder, FALSE removes one.
BOOL PowerPolicyNotify(DWORD nMessage, DWORD nData);

// Keeps the system from suspending for another idle period, as user input would.
void SystemIdleTimerReset();

// System power states of SetSystemPowerState.
inline constexpr DWORD POWER_STATE_ON = 0x00010000;
// Asks for a system power state by flags (pszState null). POWER_STATE_ON turns the
// display and the system on: ERROR_SUCCESS. A Linux machine is never suspended or
// switched off by the program: any other request gives ERROR_NOT_SUPPORTED.
DWORD SetSystemPowerState(LPCWSTR pszState, DWORD nStateFlags, DWORD nOptions);
