#pragma once
// For the tests of the views on the application object: the program started as its entry
// starts it, with its own view factories (RegisterViewFactories), on the program's
// resources and language modules; a tap on a control by its place on the screen; the
// pages saved as PNG for a look.

#include "controls/Control.h"
#include "platform/core/testing.h"
#include "tests/support/LayoutTesting.h"
#include "tests/support/VirekoAppTesting.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace appviewstest {

namespace pt = platform::testing;

// Polls until the condition holds or the real time runs out (a bound on a stuck peer or
// worker, not a timing); whether it held.
inline bool WaitUntil(const std::function<bool()>& condition, int nMs)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class AppViewsTest : public vireko_testing::VirekoAppTest {
protected:
    // The program's start before its loop, on a screen of that size (the device's own
    // without one).
    void StartProgram(const char* pszScreenSize = nullptr)
    {
        if (pszScreenSize)
            pt::SetDeviceSetting("SCREEN_SIZE", std::string(pszScreenSize));
        m_app = std::make_unique<vireko_testing::CTestVirekoApp>();
        m_app->Init(GetModuleHandleW(nullptr), SW_SHOW);
        RegisterViewFactories(m_app.get());
        m_app->SetFirstViewId(HOME_VIEW_ID);
        m_app->PlaceMainWindow();
        m_app->SetFocus();
        m_app->AppInit();
        UpdateImageOrientation();
        m_app->ShowView(HOME_VIEW_ID);
        Pump();
    }
    template <class TView>
    TView* Current() const
    {
        return dynamic_cast<TView*>(m_app->GetCurrentView());
    }
    // Shows the view afresh and answers it as its class.
    template <class TView>
    TView* Open(int32_t nViewId)
    {
        m_app->RebuildView(nViewId);
        Pump();
        return Current<TView>();
    }
    // A pen tap in the middle of the control, as the user gives it.
    static void TapOn(const CControl* pControl)
    {
        RECT const rc = pControl->GetScreenRect();
        pt::Tap((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    // The screen as a PNG under VIREKO_SCREENSHOT_DIR when that is set.
    static void SaveScreen(const std::string& name)
    {
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir && *pszDir) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/" + name + ".png"));
        }
    }
};

} // namespace appviewstest
