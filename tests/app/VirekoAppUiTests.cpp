// The application object's first form in process: its start with the program's own
// resources and language modules, its root with the overlays, and what the headless
// screen shows in portrait and landscape.

#include "app/VirekoAppUi.h"

#include "platform/core/settings.h"
#include "platform/storage/resources.h"
#include "platform/core/testing.h"
#include "service/Settings.h"
#include "controls/DeviceServices.h"
#include "shell/Resources.h"
#include "layouts/ScreenLayouts.h"
#include "app/PlainView.h"
#include "tests/support/Process.h"
#include "tests/support/TestAppUi.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

namespace pt = platform::testing;

namespace {

// RGB565 of the menu bar's top line RGB(96, 100, 112) and face RGB(28, 30, 36).
constexpr uint16_t kBarLine = 0x632E;
constexpr uint16_t kBarFace = 0x18E4;

// What the running program showed, kept beyond its end.
struct Observed {
    bool bStringsThere { false };
    size_t nUrlLength { 0 };
    bool bOverlays { false };
    std::vector<std::vector<uint16_t>> screens;
    std::vector<RECT> windows;
};
Observed s_seen;

// Looks at the running program: once nothing is left to paint, the screen is checked and
// saved in portrait, the display turned, and the same in landscape; then it quits.
class CLookingApp : public CVirekoAppUi {
public:
    void AppInit() override
    {
        CVirekoAppUi::AppInit();
        s_seen.bStringsThere = !GetResourceString(7).empty();
        s_seen.nUrlLength = [] {
            std::u16string url;
            GetSettingString(u"url", url);
            return url.size();
        }();
    }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_ACTIVATE && !m_bLooking) {
            // The start's own activation turns the display upright (skin variant 0): the
            // look begins after it.
            m_bLooking = true;
            PostMessageW(GetWindow(), WM_LOOK, 0, 0);
        }
        if (uMsg != WM_LOOK)
            return CVirekoAppUi::HandleMessage(uMsg, wParam, lParam);
        MSG msg;
        if (IsWakeUpPending() || PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
            PostMessageW(GetWindow(), WM_LOOK, 0, 0);
            return 0;
        }
        std::string const name = m_nStep == 0 ? "portrait" : "landscape";
        pt::SaveScreenPng(testsupport::ScratchDir() + "/../program-" + name + ".png");
        s_seen.screens.push_back({ pt::ScreenPixel(10, 10), pt::ScreenPixel(GetSystemMetrics(SM_CXSCREEN) / 2, 200),
            pt::ScreenPixel(GetSystemMetrics(SM_CXSCREEN) / 2, GetAppWindowRect().bottom),
            pt::ScreenPixel(10, GetSystemMetrics(SM_CYSCREEN) - 10) });
        s_seen.bOverlays = s_seen.bOverlays || FindLayoutElement(GetRootLayout(), ROOT_LAYOUT_MODAL_DIALOG, -1) != nullptr;
        s_seen.windows.push_back(GetAppWindowRect());
        if (m_nStep++ == 0) {
            SetScreenAngle(90);
            PostMessageW(GetWindow(), WM_LOOK, 0, 0);
        } else {
            SetScreenAngle(0);
            QuitApplication();
        }
        return 0;
    }

    static constexpr UINT WM_LOOK = WM_USER + 900;
    int m_nStep { 0 };
    bool m_bLooking { false };
};

TEST(VirekoAppUi, StartsOnItsResourcesAndShowsTheHomeViewAboveTheMenuBarInBothOrientations)
{
    {
        vireko_testing::CHeadlessHandset handset;
        int const nCode = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return static_cast<CVirekoAppUi*>(new CLookingApp); });
        EXPECT_EQ(nCode, 0);
        // The settings key closed again with the program.
        std::u16string url;
        GetSettingString(u"url", url);
        EXPECT_TRUE(url.empty());
    }

    EXPECT_TRUE(s_seen.bStringsThere);
    EXPECT_GT(s_seen.nUrlLength, 0u);
    EXPECT_TRUE(s_seen.bOverlays);
    ASSERT_EQ(s_seen.windows.size(), 2u);
    EXPECT_FALSE(RectDiffers(s_seen.windows[0], RECT { 0, 0, 480, 748 }));
    EXPECT_FALSE(RectDiffers(s_seen.windows[1], RECT { 0, 0, 800, 428 }))
        << s_seen.windows[1].left << "," << s_seen.windows[1].top << "," << s_seen.windows[1].right << "," << s_seen.windows[1].bottom;
    // The view black at the top and in the middle, the bar's line right under the window,
    // its face at the bottom left.
    for (const auto& screen : s_seen.screens)
        EXPECT_EQ(screen, (std::vector<uint16_t> { 0, 0, kBarLine, kBarFace }));
}

} // namespace

namespace {

class Entry : public ::testing::Test {
protected:
    vireko_testing::CHeadlessHandset m_handset;
};

TEST_F(Entry, ATakenViewIdIsAFailedStartNotAnotherInstance)
{
    // The view registered twice raises the same code as another instance would: 1 all the same.
    int const nCode = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] {
        auto* pApp = new CVirekoAppUi;
        pApp->RegisterViewFactory(new TViewFactory<CPlainView>(2));
        return pApp;
    });
    EXPECT_EQ(nCode, 1);
    EXPECT_EQ(GetAppUi(), nullptr);
}

TEST_F(Entry, APanicInTheStartEndsWithOneAndLeavesNoApplication)
{
    // Another shell of the process makes the start's own check fail (AppUi 499).
    auto pOther = std::make_unique<CTestAppUi>();
    int const nCode = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return new CVirekoAppUi; });
    EXPECT_EQ(nCode, 1);
    EXPECT_EQ(GetAppUi(), pOther.get());
}

} // namespace
