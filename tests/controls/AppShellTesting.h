#pragma once
// A test subclass of the shell with dummy views, started from the program's own resources
// (window title and class, menu bar 102, accelerator table 2) on the headless screen. What
// happens is written to one log as lines: "init", "shutdown", "bind root", "hide menu",
// "create 4", "bind 4", "shown 4", "hidden 4", "delete 4"; the application's key events
// are kept apart.

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "layouts/ScreenLayouts.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/storage/resources.h"
#include "tests/controls/ControlTesting.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace appshell {

using Log = std::vector<std::string>;

// A view that writes its life to the log.
class CDummyView : public CAppView {
public:
    CDummyView(int32_t nViewId, Log* pLog)
        : m_nViewId(nViewId)
        , m_pLog(pLog)
    {
        InitEnabled();
        Add("create");
    }
    ~CDummyView() override
    {
        BeginDestroy();
        Add("delete");
        if (m_pbDeleted)
            *m_pbDeleted = true;
    }
    void BindLayout(CLayoutNode* pElement) override
    {
        m_pBoundTo = pElement;
        Add("bind");
        if (m_bThrowOnBind)
            RaiseError(Env::ESysInvalidData);
    }
    void OnShown(CLayoutNode*) override { Add("shown"); }
    void OnHidden() override { Add("hidden"); }

    int32_t m_nViewId;
    Log* m_pLog;
    CLayoutNode* m_pBoundTo { nullptr };
    bool* m_pbDeleted { nullptr };
    bool m_bThrowOnBind { false };

private:
    void Add(const char* pszWhat) { m_pLog->push_back(std::string(pszWhat) + " " + std::to_string(m_nViewId)); }
};

// The factory of dummy views; it can be told to fail, or to make views that fail to bind.
class CDummyFactory : public CViewFactory {
public:
    CDummyFactory(int32_t nViewId, Log* pLog)
        : CViewFactory(nViewId)
        , m_pLog(pLog)
    {
    }
    CAppView* Create(CControl* pParent, CLayoutNode* pElement) override
    {
        if (m_nFailWith)
            RaiseError(m_nFailWith);
        auto* pView = new CDummyView(GetViewId(), m_pLog);
        pView->m_bThrowOnBind = m_bViewsThrowOnBind;
        try {
            pView->CControl::Create(pParent, nullptr, nullptr);
            BindViewLayout(pView, pElement);
        } catch (...) {
            delete pView;
            throw;
        }
        return pView;
    }
    Log* m_pLog;
    int m_nFailWith { 0 };
    bool m_bViewsThrowOnBind { false };
};

// An element the tests add to every root: its rectangle follows layout condition 0 (the
// rotation), 10 pixels high at the top, 100 + 10 x the condition's value wide.
inline constexpr int32_t ROTATION_PROBE_ID = 99;

class CTestShellApp : public CAppUi {
public:
    explicit CTestShellApp(Log* pLog)
        : m_pLog(pLog)
    {
    }

    void AppInit() override
    {
        m_pLog->push_back("init");
        if (m_onInit)
            m_onInit();
    }
    void AppShutdown() override { m_pLog->push_back("shutdown"); }
    void BindLayout(CLayoutNode*) override { m_pLog->push_back("bind root"); }
    void RefreshSoftKeys(int32_t nTop, int32_t nModal) override { m_refreshes.push_back({ nTop, nModal }); }
    void HideMenu() override { m_pLog->push_back("hide menu"); }
    int32_t GetSkinVariant() override { return m_nSkinVariant; }

    bool OnInput(const InputEvent* pEvent) override
    {
        m_keys.push_back(*pEvent);
        return CAppUi::OnInput(pEvent);
    }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (m_onMessage)
            m_onMessage(uMsg, wParam, lParam);
        if (uMsg == WM_QUIT_WHEN_IDLE) {
            // Whatever the queue still holds runs first.
            if (IsWakeUpPending())
                PostMessageW(GetWindow(), WM_QUIT_WHEN_IDLE, 0, 0);
            else
                PostQuitMessage(static_cast<int>(wParam));
            return 0;
        }
        return CAppUi::HandleMessage(uMsg, wParam, lParam);
    }
    // Posted last by a script: the loop ends with that code once the queue is idle.
    void QuitWhenIdle(int nCode = 0) { PostMessageW(GetWindow(), WM_QUIT_WHEN_IDLE, static_cast<WPARAM>(nCode), 0); }

    CDummyView* CurrentDummy() const { return static_cast<CDummyView*>(GetCurrentView()); }

    static constexpr UINT WM_QUIT_WHEN_IDLE = WM_USER + 700;

    Log* m_pLog;
    std::function<void()> m_onInit;
    std::function<void(UINT, WPARAM, LPARAM)> m_onMessage;
    std::vector<InputEvent> m_keys;
    std::vector<std::pair<int32_t, int32_t>> m_refreshes;
    int32_t m_nSkinVariant { 0 };

protected:
    CLayoutNode* BuildRootLayout() override
    {
        CLayoutNode* pRoot = LayoutRootWindow();
        BeginLayoutElement(pRoot);
        SetLayoutElementId(pRoot, ROOT_LAYOUT_PROBE, -1);
        for (int32_t nValue = 0; nValue < 4; ++nValue) {
            VariantKey key;
            key.Append(0).Append(nValue).Append(-1);
            SelectLayoutVariant(pRoot, key);
            PinLayoutElement(pRoot, { 0, 0, 100 + 10 * nValue, 10 });
        }
        EndLayoutElement(pRoot);
        return pRoot;
    }

private:
    static constexpr int32_t ROOT_LAYOUT_PROBE = ROTATION_PROBE_ID;
};

// The width of the probe element the root's condition 0 chose, or -1.
inline int32_t ProbeWidth(CLayoutNode* pRoot)
{
    CLayoutNode* pProbe = pRoot ? FindLayoutElement(pRoot, ROTATION_PROBE_ID, -1) : nullptr;
    if (!pProbe || !IsLayoutSolved(pProbe))
        return -1;
    return RectWidth(GetLayoutRect(pProbe, LayoutFrameOuter));
}

// A fresh headless device and window manager, the shell started on the program's
// resources with dummy views 2, 4 and 5 (2 first).
class AppShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controltest::StartHeadless();
        m_device = std::make_unique<CTempDevice>();
        platform::testing::SetDeviceSetting("PROGRAM_DIR", std::string(VIREKO_PROGRAM_OUTPUT_DIR));
        m_app = std::make_unique<CTestShellApp>(&m_log);
        m_app->Init(GetModuleHandleW(nullptr), SW_SHOW);
        for (int32_t nId : m_viewIds)
            m_app->RegisterViewFactory(m_factories.emplace_back(new CDummyFactory(nId, &m_log)));
        m_app->SetFirstViewId(2);
    }
    void TearDown() override
    {
        m_app.reset();
        m_device.reset();
        controltest::EndHeadless();
    }

    // Starts as Run does it, without the loop: placed, focused, the first view shown.
    void ShowFirstView()
    {
        m_app->PlaceMainWindow();
        m_app->SetFocus();
        m_app->ShowView(2);
        Pump();
        m_log.clear();
    }
    static void Pump() { platform::testing::PumpUntilIdle(); }
    CTestShellApp& App() { return *m_app; }
    CDummyFactory* Factory(int32_t nId)
    {
        for (CDummyFactory* p : m_factories)
            if (p->GetViewId() == nId)
                return p;
        return nullptr;
    }

    std::vector<int32_t> m_viewIds { 2, 4, 5 };
    Log m_log;
    std::unique_ptr<CTempDevice> m_device;
    std::vector<CDummyFactory*> m_factories;
    std::unique_ptr<CTestShellApp> m_app;
};

} // namespace appshell
