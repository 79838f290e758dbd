#pragma once
// A shell with a real (headless) main window for the control tests, and a control that
// records what reaches it and paints itself in one colour.

#include "controls/AppUi.h"
#include "controls/Control.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/windows/window.h"
#include "shell/Resources.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace controltest {

// How every test of the shell starts: the headless display with a screen of that size
// (none: the platform's own), the instance kept to this process, a fresh window manager,
// and no message boxes, touch feedback or power requests recorded.
inline void StartHeadless(std::optional<std::string> screenSize = std::nullopt)
{
    platform::testing::SetDeviceSetting("DISPLAY", std::string("headless"));
    platform::testing::SetDeviceSetting("INSTANCE_SCOPE", std::string("process"));
    platform::testing::SetDeviceSetting("SCREEN_SIZE", screenSize);
    platform::testing::ResetWindowManager();
    platform::testing::ClearMessageBoxes();
    platform::testing::ResetFeedback();
    platform::testing::ResetPower();
}

// And ends: a fresh window manager again, the real clock, no device settings, and the
// feedback and power records emptied.
inline void EndHeadless()
{
    platform::testing::ResetWindowManager();
    platform::testing::DisableFakeClock();
    platform::testing::ClearDeviceSettings();
    platform::testing::ResetFeedback();
    platform::testing::ResetPower();
}

inline constexpr const WCHAR* MAIN_CLASS = u"VirekoTestMain";

// The shell of the control tests: the control class and a main window over the whole
// headless screen, initialised and running; the application's operations are recorded.
class CWindowShell : public CAppUi {
public:
    CWindowShell()
    {
        AttachProcessWide();
        SetInitialised(true);
        EXPECT_EQ(RegisterControlClass(nullptr), 0);
        WNDCLASSW wc {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ControlWndProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        wc.lpszClassName = MAIN_CLASS;
        EXPECT_NE(RegisterClassW(&wc), 0);
        Create(nullptr, MAIN_CLASS, u"Vireko test");
        RECT rc {};
        ::GetWindowRect(GetWindow(), &rc);
        StoreWindowRect(rc);
        SetRunning(true);
    }
    ~CWindowShell() override
    {
        DeleteChildren();
        UnregisterControlClass();
    }

    void AppInit() override { }
    void AppShutdown() override { }
    void BindLayout(CLayoutNode*) override { }
    void RefreshSoftKeys(int32_t nTop, int32_t nModal) override { m_softKeyRefreshes.push_back({ nTop, nModal }); }
    void HideMenu() override { }
    int32_t GetSkinVariant() override { return m_nSkinVariant; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (m_onMessage)
            m_onMessage(uMsg, wParam, lParam);
        return CAppUi::HandleMessage(uMsg, wParam, lParam);
    }
    void KeepRect(const RECT& rc) { StoreWindowRect(rc); }
    using CAppUi::SetRootLayout;
    using CAppUi::SetRunning;

    std::vector<std::pair<int32_t, int32_t>> m_softKeyRefreshes;
    int32_t m_nSkinVariant { 0 };
    std::function<void(UINT, WPARAM, LPARAM)> m_onMessage;
};

// What a control saw.
struct Seen {
    uint8_t bDown;
    int32_t nCode;
    int32_t nX;
    int32_t nY;
    bool bCaptureClear; // no control and no window held the pen capture when it arrived
    bool bTap;          // IsTap at a release
};

// A control that accepts input, records each event and handles what it is told to; it
// paints its rectangle in one colour (none: nothing).
class CTestControl : public CControl {
public:
    explicit CTestControl(uint32_t nColor = 0, bool bHasColor = false)
        : m_nColor(nColor)
        , m_bHasColor(bHasColor)
    {
        InitEnabled();
    }
    ~CTestControl() override { BeginDestroy(); }

    // Created under the parent at rc (parent coordinates), painted in the colour.
    static CTestControl* Make(CControl* pParent, const RECT& rc, uint32_t nColor)
    {
        auto* p = new CTestControl(nColor, true);
        p->Create(pParent, nullptr, nullptr);
        p->Place(rc);
        return p;
    }
    static CTestControl* MakeClear(CControl* pParent, const RECT& rc)
    {
        auto* p = new CTestControl;
        p->Create(pParent, nullptr, nullptr);
        p->Place(rc);
        return p;
    }

    // Moves the window there and asks for a paint, as a layout binding does.
    void Place(const RECT& rc)
    {
        SetWindowRect(rc);
        Invalidate();
    }

    bool OnInput(const InputEvent* pEvent) override
    {
        Seen seen { pEvent->m_bDown, pEvent->m_nCode, pEvent->m_nX, pEvent->m_nY,
            GetPenCaptureControl() == nullptr && ::GetCapture() == nullptr, IsTap() };
        m_seen.push_back(seen);
        if (m_onInput)
            m_onInput(pEvent);
        if (pEvent->m_nCode == INPUT_PEN && !pEvent->m_bDown)
            EndScroll();
        return pEvent->m_nCode == INPUT_PEN ? m_bHandlesPen : m_bHandlesKeys;
    }
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override
    {
        ++m_nDraws;
        if (m_onDraw)
            m_onDraw(rc, rcClip);
        if (!m_bHasColor)
            return;
        pGraphics->SetFillColor(m_nColor, COLOR_MODE_SET);
        pGraphics->SetLineColor(m_nColor, COLOR_MODE_SET);
        pGraphics->DrawRectangle(rc);
    }
    void OnFocus(bool bGained, CControl*, CControl*) override { m_focusChanges.push_back(bGained); }
    void OnEnable(bool bEnabled, bool bWasEnabled) override { m_enableChanges.push_back({ bEnabled, bWasEnabled }); }
    void OnResize(const RECT& rcNew, const RECT& rcOld) override { m_resizes.push_back({ rcNew, rcOld }); }

    using CControl::DeleteChildren;

    uint32_t m_nColor;
    bool m_bHasColor;
    bool m_bHandlesPen { false };
    bool m_bHandlesKeys { false };
    int m_nDraws { 0 };
    std::vector<Seen> m_seen;
    std::vector<bool> m_focusChanges;
    std::vector<std::pair<bool, bool>> m_enableChanges;
    std::vector<std::pair<RECT, RECT>> m_resizes;
    std::function<void(const InputEvent*)> m_onInput;
    std::function<void(const RECT&, const RECT&)> m_onDraw;
};

// A fresh headless window manager, a device of its own and the shell, per test.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadless();
        m_device = std::make_unique<CTempDevice>();
        CreateResourceRegistry();
        m_shell = std::make_unique<CWindowShell>();
    }
    void TearDown() override
    {
        m_shell.reset();
        ReleaseResourceRegistry();
        m_device.reset();
        EndHeadless();
    }

    CWindowShell& Shell() { return *m_shell; }
    static void Pump() { platform::testing::PumpUntilIdle(); }

    std::unique_ptr<CTempDevice> m_device;
    std::unique_ptr<CWindowShell> m_shell;
};

} // namespace controltest
