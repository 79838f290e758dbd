/*
 * Wraps the display, registry, power, notification LED, sound and GDI calls of the platform in
 * plain functions. The state that outlives a call, namely the backlight handle with its flag and
 * the back buffer, lives in the application shell, so functions using it start by fetching the
 * shell. Some of them assert that it exists, while others fall back to an empty or zero answer.
 * Settings are read from the registry at each call, so a changed switch takes effect with the next
 * feedback.
 */
#include "controls/DeviceServices.h"

#include "controls/AppUi.h"
#include "layouts/ScreenLayouts.h"
#include "platform/core/text.h"
#include "platform/device/feedback.h"
#include "platform/device/power.h"
#include "platform/storage/registry.h"
#include "platform/windows/shell.h"
#include "platform/windows/window.h"
#include "shell/Graphics.h"
#include "shell/Resources.h"

namespace {

constexpr const WCHAR* ROTATION_KEY = u"System\\GDI\\ROTATION";
constexpr const WCHAR* SLIDE_KEY = u"\\ControlPanel\\MotionSensor";
constexpr const WCHAR* FEEDBACK_KEY = u"ControlPanel\\VibeTonz";

// The vibrator's number among the notification LEDs.
constexpr UINT VIBRATION_LED = 10;

// One feedback kind. A null member means the kind lacks that half: kind 1 only vibrates, kind 2
// only sounds, kind 6 does both.
struct FeedbackEntry {
    const WCHAR* m_pszEffect;
    const WCHAR* m_pszSound;
};

// Kinds 1 to 15.
constexpr FeedbackEntry FEEDBACK_TABLE[] = {
    { u"\\Windows\\press.ivt", nullptr },
    { nullptr, u"02_List Enter.wav" },
    { u"\\Windows\\release.ivt", nullptr },
    { u"\\Windows\\itemSearch.ivt", nullptr },
    { u"\\Windows\\listEnd.ivt", nullptr },
    { u"\\Windows\\tap.ivt", u"26_Tap_touch.wav" },
    { u"\\Windows\\release.ivt", u"25_Tap_take off.wav" },
    { nullptr, u"12_List Popup.wav" },
    { u"\\Windows\\press.ivt", u"09_Play,Pause.wav" },
    { u"\\Windows\\press.ivt", u"22_Cancel.wav" },
    { u"\\Windows\\press.ivt", u"23_Select.wav" },
    { u"\\Windows\\popup.ivt", u"13_Popup.wav" },
    { u"\\Windows\\release.ivt", u"02_List Enter.wav" },
    { u"\\Windows\\button.ivt", u"22_Cancel.wav" },
    { u"\\Windows\\button.ivt", u"03_Toolbar.wav" },
};

// A value that cannot be read counts as 0.
DWORD ReadFeedbackSwitch(const WCHAR* pszName)
{
    DWORD dwValue = 0;
    if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, FEEDBACK_KEY, pszName, &dwValue)))
        return 0;
    return dwValue;
}

int32_t PlayVibration(const WCHAR* pszEffect)
{
    // The two switches are tested differently: TouchEvent must be exactly 1, while TouchVibeOn may
    // be any value but 0. A missing value reads as 0 and so turns vibration off in either case.
    if (ReadFeedbackSwitch(u"TouchEvent") != 1 || ReadFeedbackSwitch(u"TouchVibeOn") == 0)
        return 0;
    WCHAR szPath[NLED_EFFECT_PATH_CHARS] {};
    CopyWide(szPath, NLED_EFFECT_PATH_CHARS, pszEffect);
    NLED_SETTINGS_INFO info {};
    info.LedNum = VIBRATION_LED;
    info.OffOnBlink = NLED_ON;
    info.TotalCycleTime = 0;
    info.OnTime = 0;
    info.OffTime = 0;
    // The structure carries the address of the local path buffer as an integer, so szPath has to
    // stay in scope until NLedSetDevice returns.
    info.MetaCycleOn = reinterpret_cast<LONG_PTR>(szPath);
    info.MetaCycleOff = 999;
    NLedSetDevice(NLED_SETTINGS_INFO_ID, &info);
    // Reports that the switches allowed the effect; the device call's own result is not looked at.
    return 1;
}

int32_t PlaySound(const WCHAR* pszSound)
{
    if (ReadFeedbackSwitch(u"TouchSoundOn") == 0)
        return 0;
    // SND_ASYNC returns while the sound is still playing, so the result 1 does not mean that it
    // has ended.
    PlaySoundW(pszSound, nullptr, SND_ASYNC);
    return 1;
}

// The number is what a failed assertion reports, so each caller passes its own to stay
// recognisable, such as 1883 for SetBacklight.
CAppUi* RequireShell(int32_t nLine)
{
    CAppUi* pShell = GetAppUi();
    Assert(pShell != nullptr, u"AppUi", nLine);
    return pShell;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Rotation and screen

int32_t GetScreenAngle()
{
    DEVMODEW mode {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    // With CDS_TEST and only the orientation field named, Windows CE fills in the current
    // orientation and changes nothing. The structure starts zeroed, so if nothing is filled in the
    // answer is 0 degrees.
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr);
    switch (mode.dmDisplayOrientation) {
    case DMDO_90:
        return 90;
    case DMDO_180:
        return 180;
    case DMDO_270:
        return 270;
    default:
        return 0;
    }
}

void SetScreenAngle(int32_t nDegrees)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ROTATION_KEY, 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    DWORD dwAngle = static_cast<DWORD>(nDegrees);
    // The degrees are stored as given, before they are mapped to a display mode: 45 is written as
    // 45 although the display then goes upright. The display is turned even if this write fails.
    RegSetValueExW(hKey, u"Angle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwAngle), sizeof(dwAngle));
    RegCloseKey(hKey);
    DEVMODEW mode {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    switch (nDegrees) {
    case 90:
        mode.dmDisplayOrientation = DMDO_90;
        break;
    case 180:
        mode.dmDisplayOrientation = DMDO_180;
        break;
    case 270:
        mode.dmDisplayOrientation = DMDO_270;
        break;
    default:
        mode.dmDisplayOrientation = DMDO_DEFAULT;
        break;
    }
    // Flags of 0 apply the mode at once, in contrast to the CDS_TEST query in GetScreenAngle.
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
}

void UpdateImageOrientation()
{
    CAppUi* pShell = GetAppUi();
    // Without a shell the variant counts as 0, so the property is still set, to 0.
    int32_t const nVariant = pShell ? pShell->GetSkinVariant() : 0;
    if (nVariant == 0) {
        SetResourceValue(0, 0);
    } else if (nVariant == 1) {
        int32_t const nAngle = GetScreenAngle();
        SetResourceValue(0, nAngle == 90 || nAngle == 270 ? 1 : 0);
    }
}

bool IsSlideOpen()
{
    DWORD dwState = 0;
    return SUCCEEDED(RegistryGetDWORD(HKEY_CURRENT_USER, SLIDE_KEY, u"SlideState", &dwState)) && dwState != 0;
}

RECT GetScreenRect() { return { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) }; }

int32_t GetScreenShortSide()
{
    int32_t const w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    return w < h ? w : h;
}

int32_t GetScreenLongSide()
{
    int32_t const w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    return w < h ? h : w;
}

// Multiplying first keeps the fraction until the end: 7 on a 640 screen is 4480 / 800 = 5, whereas
// 640 / 800 taken first would give 0. The 64-bit product cannot overflow for 32-bit factors.
int32_t ScaleToScreen(int32_t nPixels) { return static_cast<int32_t>(int64_t(nPixels) * GetScreenLongSide() / 800); }

RECT GetAppWindowRect()
{
    CAppUi* pShell = GetAppUi();
    return pShell ? pShell->GetRect() : RECT {};
}

int32_t GetFontSize(int32_t nKind)
{
    CAppUi* pShell = RequireShell(1973);
    Assert(nKind >= 0 && nKind <= 4, u"AppUi", 1974);
    CLayoutNode* pRoot = pShell->GetRootLayout();
    // The text size elements must have consecutive numbers, because the kind is simply added to
    // the first. A missing root layout ends in the same assertion as a missing element.
    CLayoutNode* pElement = pRoot ? FindLayoutElement(pRoot, ROOT_LAYOUT_TEXT_SIZE_0 + nKind, -1) : nullptr;
    Assert(pElement != nullptr, u"AppUi", 1974);
    return GetLayoutHeight(pElement);
}

// ---------------------------------------------------------------------------------------
// Power

void SetBacklight(bool bOn)
{
    CAppUi* pShell = RequireShell(1883);
    // Compares with the flag and not the handle. After a failed request the handle is null but the
    // flag is 1, so asking again does nothing until the backlight has been released once.
    if (bOn == (pShell->m_bBacklightHeld != 0))
        return;
    if (bOn) {
        pShell->m_hBacklight = SetPowerRequirement(u"BKL1:", D0, POWER_NAME, nullptr, 0);
        if (pShell->m_hBacklight)
            DebugLog(u"[VIREKO] * Backlight: power req set OK\n");
        else
            DebugLog(u"[VIREKO] * Backlight: power req set error %d!\n", static_cast<int>(GetLastError()));
    } else {
        if (ReleasePowerRequirement(pShell->m_hBacklight) == ERROR_SUCCESS)
            DebugLog(u"[VIREKO] * Backlight: power req released OK\n");
        else
            DebugLog(u"[VIREKO] * Backlight: power req released error!\n");
        pShell->m_hBacklight = nullptr;
    }
    pShell->m_bBacklightHeld = bOn ? 1 : 0;
}

bool IsBacklightHeld()
{
    CAppUi* pShell = GetAppUi();
    return pShell && pShell->m_bBacklightHeld != 0;
}

bool IsAppForeground()
{
    CAppUi* pShell = RequireShell(1946);
    // GetForegroundWindow may return null, so a shell that has no window yet must be ruled out
    // first or the two nulls would compare equal.
    return pShell->GetWindow() && GetForegroundWindow() == pShell->GetWindow();
}

void KeepDeviceAwake()
{
    if (!IsAppForeground())
        return;
    // A reset only restarts the idle countdown, so the device stays awake only as long as this
    // function keeps being called.
    SystemIdleTimerReset();
    SHIdleTimerReset();
    if (IsAppForeground())
        SetSystemPowerState(nullptr, POWER_STATE_ON, 0);
}

// ---------------------------------------------------------------------------------------
// Touch feedback

bool GetFeedbackEntry(int32_t nKind, const WCHAR*& pszEffect, const WCHAR*& pszSound)
{
    // The bound follows the table's length, so a row appended there becomes a valid kind by
    // itself. On false both output pointers are left as they were.
    if (nKind < 1 || nKind > static_cast<int32_t>(std::size(FEEDBACK_TABLE)))
        return false;
    pszEffect = FEEDBACK_TABLE[nKind - 1].m_pszEffect;
    pszSound = FEEDBACK_TABLE[nKind - 1].m_pszSound;
    return true;
}

int32_t PlayFeedback(int32_t nKind)
{
    const WCHAR* pszEffect = nullptr;
    const WCHAR* pszSound = nullptr;
    if (!GetFeedbackEntry(nKind, pszEffect, pszSound))
        return 0;
    int32_t nResult = 0;
    if (pszEffect)
        nResult = PlayVibration(pszEffect);
    // The sound's result replaces the vibration's: kind 6 with vibration on and sound off vibrates
    // and yet returns 0.
    if (pszSound)
        nResult = PlaySound(pszSound);
    return nResult;
}

// ---------------------------------------------------------------------------------------
// Back buffer

HBITMAP GetBackBuffer(HDC hdc)
{
    // The shell owns the returned bitmap, so callers must not delete it. They should ask again for
    // each painting, as a size change or DeleteBackBuffer ends the old handle.
    CAppUi* pShell = RequireShell(1912);
    RECT rcClient {};
    if (pShell->GetWindow())
        ::GetClientRect(pShell->GetWindow(), &rcClient);
    else
        rcClient = pShell->GetClientRect();
    LONG const nWidth = RectWidth(rcClient), nHeight = RectHeight(rcClient);
    if (pShell->m_hBackBuffer) {
        BITMAP bm {};
        if (GetObjectW(pShell->m_hBackBuffer, sizeof(bm), &bm) && bm.bmWidth == nWidth && bm.bmHeight == nHeight)
            return pShell->m_hBackBuffer;
        // The window changed size another way than a display change: a buffer of the old
        // size would be drawn past.
        DeleteObject(pShell->m_hBackBuffer);
        // Cleared before the new section is made, so that a failure below cannot leave the shell
        // with a deleted handle.
        pShell->m_hBackBuffer = nullptr;
    }
    void* pBits = nullptr;
    // A window of no width or height skips the creation and ends in the same error as a failed
    // one.
    HBITMAP hBitmap
        = nWidth > 0 && nHeight > 0 ? CreatePixelSection(hdc, nWidth, nHeight, 16, BI_BITFIELDS, &pBits) : nullptr;
    if (!hBitmap)
        RaiseError(Env::ESysFailure);
    pShell->m_hBackBuffer = hBitmap;
    return hBitmap;
}

void DeleteBackBuffer()
{
    CAppUi* pShell = GetAppUi();
    if (pShell && pShell->m_hBackBuffer) {
        // GDI refuses to delete a bitmap that is selected into a device context, so it has to be
        // deselected before this call.
        DeleteObject(pShell->m_hBackBuffer);
        pShell->m_hBackBuffer = nullptr;
    }
}
