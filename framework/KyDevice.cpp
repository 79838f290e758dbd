/*
 * Reads the handset's switches from the current user's registry and drives the input panel,
 * vibration and sound by them. The switches are read again at every call, so a changed setting
 * counts from the next call on. The vibration and sound functions both pass through one test of
 * the touch settings before they ask the platform for anything.
 */
#include "framework/KyDevice.h"

#include "framework/CKyControl.h"
#include "framework/CKyPanel.h"
#include "framework/KyTrace.h"
#include "platform/device/feedback.h"
#include "platform/kernel/kernel.h"
#include "platform/core/text.h"
#include "platform/storage/registry.h"
#include "platform/windows/shell.h"
#include "platform/windows/window.h"

#include <algorithm>
#include <iterator>

namespace {

// A value that is missing or unreadable counts as 0, the same as a stored 0: feedback stays off
// and the keyboard counts as closed.
DWORD ReadSetting(const WCHAR* pszKey, const WCHAR* pszValue)
{
    DWORD dwValue = 0;
    if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, pszKey, pszValue, &dwValue)))
        return 0;
    return dwValue;
}

// Touch feedback of a kind (its switch under the settings) plays only while touch
// events are on and that switch is not off.
bool TouchFeedbackOn(const WCHAR* pszSwitch)
{
    return ReadSetting(u"ControlPanel\\VibeTonz", u"TouchEvent") == 1
        && ReadSetting(u"ControlPanel\\VibeTonz", pszSwitch) != 0;
}

} // namespace

DWORD GetSlideState() { return ReadSetting(u"ControlPanel\\MotionSensor", u"SlideState"); }

int ShowInputPanel(bool bShow)
{
    SIPINFO info {};
    info.cbSize = sizeof info;
    SipGetInfo(&info);
    if (bShow) {
        if (GetSlideState() != 0)
            return 0;
        SipShowIM(SIPF_ON);
        return 1;
    }
    // Hiding first checks that the panel is up, while showing asks the platform without looking at
    // this flag.
    if (!(info.fdwFlags & SIPF_ON))
        return 0;
    SipShowIM(SIPF_OFF);
    return 1;
}

int PlayTouchVibration(const WCHAR* pszFile)
{
    if (!TouchFeedbackOn(u"TouchVibeOn"))
        return 0;
    WCHAR szFile[NLED_EFFECT_PATH_CHARS] {};
    CopyWide(szFile, std::size(szFile), pszFile ? pszFile : u"");
    NLED_SETTINGS_INFO settings {};
    settings.LedNum = 10;
    settings.OffOnBlink = NLED_ON;
    // The structure carries only the address of the local path buffer, as an integer, so the
    // buffer must outlive the device call below. A null file name leaves an empty path in it.
    settings.MetaCycleOn = reinterpret_cast<LONG_PTR>(szFile);
    settings.MetaCycleOff = 999;
    NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings);
    return 1;
}

int PlayTaporaSound(const WCHAR* pszFile)
{
    if (!TouchFeedbackOn(u"TouchSoundOn"))
        return 0;
    // The sound plays asynchronously, so the call does not wait for its end. A failure is traced
    // but does not change the result.
    if (!PlaySoundW(pszFile, nullptr, SND_ASYNC))
        CKyTrace(KY_UNIT_UTIL, u"PlayTaporaSound").CBR(u"bRet");
    return 1;
}

bool IsHighResolution()
{
    // Taking the shorter side makes the answer the same in portrait and landscape: 240 x 320 gives
    // 240 and fails, 480 x 800 gives 480 and passes.
    return std::min(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) >= 241;
}

DWORD GetCurrentMemUsage()
{
    DWORD dwIndex = GetProcessIndexFromID(CURRENT_PROCESS_PSEUDO_HANDLE);
    DWORD words[2] {};
    if (!KernelLibIoControl(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(1)), 8, nullptr, dwIndex, words,
            sizeof words, nullptr))
        return 0;
    return words[1];
}

void PrintHR(HRESULT hr)
{
    const CKyTrace trace(KY_UNIT_UTIL, u"PrintHR");
    WCHAR* pszText = nullptr;
    // The system allocates the text and stores its address in pszText, hence the cast of the
    // pointer's own address and the LocalFree at the end. Inserts are ignored because no arguments
    // are passed for them.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<WCHAR*>(&pszText), 0, nullptr);
    // A code without a text still gets its number traced.
    trace.Message(u"%s", pszText ? pszText : u"");
    trace.Message(u"ERROR:%d CurrentMemUsage:%d\n", hr, static_cast<int>(GetCurrentMemUsage()));
    if (pszText)
        LocalFree(pszText);
}

CKyPanel* FindParentPanel(CKyControl* pControl)
{
    for (CKyControl* p = pControl ? pControl->GetParent() : nullptr; p; p = p->GetParent())
        if (auto* pPanel = dynamic_cast<CKyPanel*>(p))
            return pPanel;
    return nullptr;
}
