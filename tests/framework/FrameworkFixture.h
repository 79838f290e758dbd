#pragma once
// What the framework's tests share: a handset of their own (fresh registry, headless
// screen, the fixed-metrics test font, the test clock, the feedback journal, the program's
// own pictures as the image instance), a window to draw in or one that shows the current
// screen, a turn of the display, one frame's back buffer with its pixels, and a control
// that records what reaches it.

#include "framework/CBaseGUI.h"
#include "framework/CIImage.h"
#include "framework/CKyControl.h"
#include "framework/FrameworkTesting.h"
#include "framework/KyServices.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/device/feedback.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/registry.h"
#include "platform/storage/resources.h"
#include "platform/windows/window.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fwtest {

namespace pt = platform::testing;

inline LRESULT PlainWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A full-screen top-level window of a plain class.
inline HWND MakeWindow(WNDPROC pfnProc = PlainWindowProc)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = pfnProc;
    wc.lpszClassName = u"FrameworkTestWindow";
    RegisterClassW(&wc);
    HWND hWnd = CreateWindowW(u"FrameworkTestWindow", u"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    return hWnd;
}

// A window whose paints and timers go to the current screen.
inline LRESULT CurrentScreenProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CBaseGUI* pGui = CBaseGUI::GetCurrentGUI();
    if (uMsg == WM_PAINT) {
        PAINTSTRUCT ps {};
        HDC hdc = BeginPaint(hWnd, &ps);
        if (pGui)
            pGui->Paint(hWnd, hdc);
        EndPaint(hWnd, &ps);
        return 0;
    }
    if (uMsg == WM_TIMER && pGui) {
        pGui->OnTimer(wParam);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// One frame of the screen, drawn on the window as its paint would.
inline void PaintScreen(HWND hWnd, CBaseGUI& screen)
{
    HDC hdc = GetDC(hWnd);
    screen.Paint(hWnd, hdc);
    ReleaseDC(hWnd, hdc);
}

// Turns the display (DMDO_DEFAULT upright, DMDO_90 a half turn); the change's answer.
inline LONG TurnDisplay(DWORD dwOrientation)
{
    DEVMODEW mode {};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = dwOrientation;
    return ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
}

// RGB565 of 8-bit channels, cut as the image layer packs them.
constexpr uint16_t Pack565(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pDevice = std::make_unique<CTempDevice>();
        pt::SetDeviceSetting("PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR);
        pt::ResetWindowManager();
        pt::SetTestFont(true);
        pt::SetDisplayDpi(0);
        pt::ResetFeedback();
        pt::EnableFakeClock(100000);
        SetImageInstance(GetModuleHandleW(nullptr));
        SetGlobalAlpha(255);
    }
    void TearDown() override
    {
        SetGlobalAlpha(255);
        pt::SetSleepAdvancesClock(false);
        pt::DisableFakeClock();
        pt::SetTestFont(false);
        pt::ResetWindowManager();
        pt::ResetFeedback();
        m_pDevice.reset();
        pt::ClearDeviceSettings();
    }

    static void SetTouchSettings(DWORD event, DWORD vibe, DWORD sound)
    {
        platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchEvent", event);
        platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchVibeOn", vibe);
        platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchSoundOn", sound);
    }

    // The feedback since the last reset, one line each: "vibrate windows\press.ivt",
    // "sound 02_List Enter.wav".
    static std::vector<std::string> Feedback()
    {
        std::vector<std::string> out;
        for (const auto& record : pt::FeedbackJournal())
            out.push_back((record.kind == pt::FeedbackRecord::Kind::Vibration ? "vibrate " : "sound ")
                + platform::Utf16ToUtf8(record.name));
        return out;
    }

    std::unique_ptr<CTempDevice> m_pDevice;
};

// One frame's back buffer over a window.
class CBackBuffer {
public:
    explicit CBackBuffer(HWND hWnd)
        : m_hWnd(hWnd)
        , m_hdc(GetDC(hWnd))
        , m_hMem(CIImage::CreateMemDC(hWnd, m_hdc))
    {
    }
    ~CBackBuffer()
    {
        if (m_hMem)
            CIImage::DeleteMemDC(m_hMem);
        ReleaseDC(m_hWnd, m_hdc);
    }
    CBackBuffer(const CBackBuffer&) = delete;
    CBackBuffer& operator=(const CBackBuffer&) = delete;

    HDC Dc() const { return m_hMem; }
    int Width() const { return CIImage::GetBackWidth(); }
    int Height() const { return CIImage::GetBackHeight(); }
    // Pixel (x, y) from the top of the screen; the buffer lies bottom-up.
    uint16_t& At(int x, int y) const
    {
        return CIImage::GetBackPixels()[static_cast<size_t>(Height() - y - 1) * CIImage::GetBackStride() + x];
    }
    void Fill(uint16_t value) const
    {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                At(x, y) = value;
    }
    // Copies the frame to the window, for the screen's PNG.
    void Show() const { BitBlt(m_hdc, 0, 0, Width(), Height(), m_hMem, 0, 0, SRCCOPY); }

private:
    HWND m_hWnd;
    HDC m_hdc;
    HDC m_hMem;
};

// A control that records the handlers that reach it and answers as told.
class CRecorder : public CKyControl {
public:
    CRecorder(std::string name, std::vector<std::string>* pLog, RECT rect)
        : m_name(std::move(name))
        , m_pLog(pLog)
    {
        SetRect(rect.left, rect.top, rect.right, rect.bottom, false);
    }

    int OnLButtonDown(int x, int y) override
    {
        Log("down");
        int r = CKyControl::OnLButtonDown(x, y);
        if (m_bActivate && r == 0)
            Activate();
        return m_nDownResult >= 0 ? m_nDownResult : r;
    }
    int OnLButtonUp(int x, int y, bool bCancel) override
    {
        Log(bCancel ? "up cancel" : "up");
        return CKyControl::OnLButtonUp(x, y, bCancel);
    }
    int OnMouseMove(int x, int y) override
    {
        Log("move");
        return CKyControl::OnMouseMove(x, y);
    }
    int OnLongPress(int x, int y, bool bCancel) override
    {
        Log("long");
        int r = CKyControl::OnLongPress(x, y, bCancel);
        return m_nLongResult >= 0 ? m_nLongResult : r;
    }
    int OnKeyDown(int nKey, int nData) override
    {
        Log("keydown " + std::to_string(nKey));
        return CKyControl::OnKeyDown(nKey, nData);
    }
    int OnRelease(int x, int y, bool bCancel) override
    {
        int r = CKyControl::OnRelease(x, y, bCancel);
        if (r)
            Log("release " + std::to_string(x) + "," + std::to_string(y) + (bCancel ? " cancel" : ""));
        return r;
    }
    void SetOffset(int x, int y) override
    {
        m_offsets.push_back({ x, y });
        CKyControl::SetOffset(x, y);
    }
    int Draw(HDC hdc) override
    {
        Log("draw");
        return CKyControl::Draw(hdc);
    }

    int m_nDownResult { -1 }; // -1: the base answer
    int m_nLongResult { -1 };
    bool m_bActivate { false };
    std::vector<POINT> m_offsets;

private:
    void Log(const std::string& what)
    {
        if (m_pLog)
            m_pLog->push_back(m_name + " " + what);
    }

    std::string m_name;
    std::vector<std::string>* m_pLog;
};

} // namespace fwtest
