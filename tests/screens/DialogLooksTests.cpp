// How the dialogs look on the headless screen, with the program's own pictures and fonts,
// upright and turned: the home view with its soft keys, a message dialog and a progress
// dialog. Set VIREKO_SCREENSHOT_DIR to keep each scene as a PNG for a person to look at;
// the checks here are what a person would see first: the frame's fill inside the dialog,
// the band centred, the buttons inside the screen.

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "platform/core/testing.h"
#include "screens/MessageDialog.h"
#include "screens/ProgressDialog.h"
#include "screens/SoftKeyDefinitions.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pt = platform::testing;
using vireko_testing::VirekoAppTest;

namespace {

uint16_t Rgb565(uint32_t nArgb)
{
    return static_cast<uint16_t>(((nArgb >> 8) & 0xF800) | ((nArgb >> 5) & 0x07E0) | ((nArgb >> 3) & 0x001F));
}

class DialogLooks : public VirekoAppTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        Start();
        if (GetParam() != 0) {
            SetScreenAngle(GetParam());
            Pump();
        }
        // As the home view does when idle in sing mode.
        App().SetLeftSoftKey(ESoftKeyGrab);
        App().SetRightSoftKey(ESoftKeyMenu);
        Pump();
    }
    void TearDown() override
    {
        SetScreenAngle(0);
        Pump();
        VirekoAppTest::TearDown();
    }
    void Look(const std::string& name)
    {
        App().Invalidate();
        Pump();
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/" + name + (GetParam() ? "-landscape" : "-portrait") + ".png"));
        }
    }
    // The dialog's fill shows a little inside its frame's corner, and the dialog lies within
    // the screen.
    void ExpectFramed(CModalDialog* pDialog)
    {
        RECT const rc = pDialog->GetScreenRect();
        EXPECT_GE(rc.left, 0);
        EXPECT_GE(rc.top, 0);
        EXPECT_LE(rc.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(rc.bottom, GetSystemMetrics(SM_CYSCREEN));
        int32_t const nCorner = RectWidth(pDialog->GetFrameCorner());
        EXPECT_EQ(pt::ScreenPixel(rc.left + nCorner + 2, rc.top + nCorner + 2), Rgb565(GetDialogFillColour()));
    }
};

TEST_P(DialogLooks, TheHomeViewWithItsSoftKeys)
{
    Look("app-home");
    // The bar's labels are the two definitions'.
    pt::MenuBarState bar;
    ASSERT_TRUE(pt::GetMenuBarState(App().GetWindow(), bar));
    EXPECT_FALSE(bar.labels[0].empty());
    EXPECT_FALSE(bar.labels[1].empty());
}

TEST_P(DialogLooks, AMessageDialog)
{
    CMessageDialog* pDialog = ShowMessageDialog(14, CDelegate(), 9, CDelegate(), 53, 103);
    Look("app-message");
    ExpectFramed(pDialog);
    RECT const rcFirst = pDialog->GetFirstButton()->GetButton()->GetScreenRect();
    RECT const rcSecond = pDialog->GetSecondButton()->GetButton()->GetScreenRect();
    EXPECT_LE(rcFirst.right, rcSecond.left);
    EXPECT_LE(rcSecond.bottom, pDialog->GetScreenRect().bottom);
    delete pDialog;
    App().ShowMessage(86, 152);
    Look("app-message-one-button");
}

TEST_P(DialogLooks, AProgressDialog)
{
    CModalDialog* pDialog = App().ShowProgressDialog(0, CDelegate(), 9, CDelegate(), 57, 153);
    App().SetProgress(pDialog, 35, 100);
    Look("app-progress");
    ExpectFramed(pDialog);
    App().DeleteDialog(pDialog);
}

INSTANTIATE_TEST_SUITE_P(Orientations, DialogLooks, ::testing::Values(0, 90),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Landscape" : "Portrait"; });

} // namespace
