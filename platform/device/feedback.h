#pragma once
// Touch feedback of the handset: vibration through the notification-LED driver, which
// plays an effect file on the vibrator's LED number, and short sounds played by file
// name. Both are simulations: every call is kept for tests (platform/core/testing.h) and
// written to the debug output. With the real window a sound whose WAV file lies in the
// device root (a bare name) or at its device path is played on the machine's speaker;
// headless nothing is heard. Safe to call from any thread.

#include "platform/core/types.h"

// NLedSetDevice requests.
inline constexpr UINT NLED_SETTINGS_INFO_ID = 2;

// OffOnBlink of NLED_SETTINGS_INFO.
inline constexpr INT NLED_OFF = 0;
inline constexpr INT NLED_ON = 1;
inline constexpr INT NLED_BLINK = 2;

// The longest effect path the driver reads through MetaCycleOn, terminator included.
inline constexpr size_t NLED_EFFECT_PATH_CHARS = 512;

struct NLED_SETTINGS_INFO {
    UINT LedNum;
    INT OffOnBlink;
    LONG TotalCycleTime;
    LONG OnTime;
    LONG OffTime;
    // The handset's vibration driver takes the address of the effect file's path here
    // (a wide string of at most NLED_EFFECT_PATH_CHARS characters with its terminator);
    // it is as wide as a pointer so that the address fits.
    LONG_PTR MetaCycleOn;
    INT MetaCycleOff;
};

// NLED_SETTINGS_INFO_ID with a settings record: TRUE. Any other request, or no record:
// FALSE with ERROR_INVALID_PARAMETER. A path without a terminator in its 512 characters is
// read as those 512 characters.
BOOL NLedSetDevice(UINT nDeviceId, void* pInput);

// PlaySoundW flags.
inline constexpr DWORD SND_SYNC = 0x0000;
inline constexpr DWORD SND_ASYNC = 0x0001;
inline constexpr DWORD SND_NODEFAULT = 0x0002;
inline constexpr DWORD SND_FILENAME = 0x00020000;

// Starts the sound of that file name and returns at once when SND_ASYNC is given (a sound
// already playing stops). A bare name ("02_List Enter.wav") is looked for in the device
// root, a path beginning with '\' under it. A null name stops the sound. TRUE unless the
// test hook makes it fail (FALSE with ERROR_GEN_FAILURE); a file that is not there is no
// failure (nothing is heard).
BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound);
