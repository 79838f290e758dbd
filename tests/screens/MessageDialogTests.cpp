// The message and progress dialogs on the application object: title by icon, buttons and
// focus, the choice that runs once from the queue and deletes the dialog, an early delete,
// the text that grows the band, the progress bar's share and the busy block.

#include "controls/CtlAnimation.h"
#include "layouts/ScreenLayouts.h"
#include "platform/core/testing.h"
#include "screens/MessageDialog.h"
#include "screens/OptionMenuDialog.h"
#include "screens/ProgressDialog.h"
#include "shell/Resources.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

namespace pt = platform::testing;
using vireko_testing::VirekoAppTest;

namespace {

// Counts the calls of the callbacks it makes and watches the dialog go.
struct CAnswers {
    static void First(CDelegate*, void* p) { static_cast<CAnswers*>(p)->m_answers.push_back(1); }
    static void Second(CDelegate*, void* p) { static_cast<CAnswers*>(p)->m_answers.push_back(2); }
    CDelegate FirstDelegate() { return CDelegate(this, 0, &First); }
    CDelegate SecondDelegate() { return CDelegate(this, 0, &Second); }
    std::vector<int> m_answers;
};

class MessageDialog : public VirekoAppTest {
protected:
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        Start();
    }
    // A tap in the middle of the control, as its input arrives.
    static void TapOn(CControl* pControl)
    {
        RECT const rc = pControl->GetClientRect();
        InputEvent const down { 1, INPUT_PEN, rc.right / 2, rc.bottom / 2 }, up { 0, INPUT_PEN, rc.right / 2, rc.bottom / 2 };
        pControl->OnInput(&down);
        pControl->OnInput(&up);
    }
    // Whether a dialog of that kind is still a child of the shell.
    int OpenDialogs()
    {
        int n = 0;
        for (CControl* c = App().GetFirstChild(); c; c = c->GetNextSibling())
            n += dynamic_cast<CMessageDialog*>(c) && !c->IsBeingDestroyed() ? 1 : 0;
        return n;
    }
    CLayoutNode* Band() { return FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_DIALOG_BAND, -1); }
};

TEST_F(MessageDialog, TheTitleFollowsTheIcon)
{
    const std::pair<int32_t, int32_t> rows[] = { { 103, 221 }, { 121, 222 }, { 152, 223 }, { 153, 225 }, { 150, 224 } };
    for (auto [nIcon, nTitle] : rows) {
        SCOPED_TRACE(nIcon);
        CMessageDialog* pDialog = ShowMessageDialogText(0, CDelegate(), 7, CDelegate(), u"text", nIcon);
        EXPECT_EQ(pDialog->GetTitle()->GetText(), GetResourceString(nTitle));
        EXPECT_EQ(pDialog->GetIcon()->GetPictureId(), nIcon);
        EXPECT_EQ(pDialog->GetText()->GetText(), u"text");
        delete pDialog;
    }
}

TEST_F(MessageDialog, AMessageHasOneButtonAndItsLeftKeyClosesItToo)
{
    App().SetLeftSoftKey(16);
    App().SetRightSoftKey(14);
    App().ShowMessage(86, 152);
    Pump();
    ASSERT_EQ(OpenDialogs(), 1);
    CMessageDialog* pDialog = nullptr;
    for (CControl* c = App().GetFirstChild(); c; c = c->GetNextSibling())
        if (auto* p = dynamic_cast<CMessageDialog*>(c))
            pDialog = p;
    EXPECT_EQ(pDialog->GetFirstButton(), nullptr);
    EXPECT_EQ(GetRootLayout() != nullptr, true);
    EXPECT_EQ(pDialog->GetText()->GetText(), GetResourceString(86));
    EXPECT_EQ(pDialog->GetSecondButton()->GetLabel()->GetText(), GetResourceString(7));
    EXPECT_TRUE(pDialog->GetSecondButton()->GetButton()->HasFocus());
    EXPECT_EQ(App().GetDialogBlockCount(), 1);
    EXPECT_EQ(App().GetModalLayer(), pDialog->GetFocusLayer());
    // The view's keys stay on the bar, both disabled while the dialog is open.
    pt::MenuBarState bar;
    ASSERT_TRUE(pt::GetMenuBarState(App().GetWindow(), bar));
    EXPECT_FALSE(bar.enabled[0]);
    EXPECT_FALSE(bar.enabled[1]);
    // Its pair: an empty left label and "OK" on the right; the left action ends it as well.
    const CVirekoAppUi::SoftKeyPair* pPair = App().GetSoftKeyPair(pDialog->GetFocusLayer());
    EXPECT_TRUE(pPair->m_left.m_strLabel.empty());
    EXPECT_EQ(pPair->m_right.m_strLabel, GetResourceString(7));
    CDelegate(pPair->m_left.m_action).Invoke();
    Pump();
    EXPECT_EQ(OpenDialogs(), 0);
    EXPECT_EQ(App().GetDialogBlockCount(), 0);
    EXPECT_EQ(App().GetModalLayer(), 0);
    ASSERT_TRUE(pt::GetMenuBarState(App().GetWindow(), bar));
    EXPECT_TRUE(bar.enabled[0]);
    EXPECT_TRUE(bar.enabled[1]);
}

// A box with one button over the home view ("The search failed") and over another view
// ("The preview could not be played"): Escape closes it as Return does, and the program
// goes on with the view it showed, its soft keys enabled again.
struct OneButtonCase {
    const char* pszName;
    int32_t nView;
    int32_t nText;
    int32_t nKey;
};

void PrintTo(const OneButtonCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class MessageDialogKey : public MessageDialog, public ::testing::WithParamInterface<OneButtonCase> { };

TEST_P(MessageDialogKey, AOneButtonBoxClosesOnTheKeyAndTheProgramGoesOn)
{
    const OneButtonCase& c = GetParam();
    if (c.nView != HOME_VIEW_ID) {
        App().ShowView(c.nView);
        Pump();
    }
    ASSERT_EQ(App().GetCurrentViewId(), c.nView);
    App().SetLeftSoftKey(16);
    App().SetRightSoftKey(14);
    App().ShowMessage(c.nText, 152);
    Pump();
    ASSERT_EQ(OpenDialogs(), 1);
    pt::KeyDown(c.nKey);
    Pump();
    pt::KeyUp(c.nKey);
    Pump();
    EXPECT_EQ(OpenDialogs(), 0);
    EXPECT_FALSE(pt::HasQuit()) << "the program ended";
    EXPECT_EQ(App().GetCurrentViewId(), c.nView);
    EXPECT_EQ(App().GetModalLayer(), 0);
    EXPECT_EQ(App().GetDialogBlockCount(), 0);
    pt::MenuBarState bar;
    ASSERT_TRUE(pt::GetMenuBarState(App().GetWindow(), bar));
    EXPECT_TRUE(bar.enabled[0]);
    EXPECT_TRUE(bar.enabled[1]);
}

INSTANTIATE_TEST_SUITE_P(Keys, MessageDialogKey,
    ::testing::Values(OneButtonCase { "ReturnOnHome", HOME_VIEW_ID, 44, VK_RETURN },
        OneButtonCase { "EscapeOnHome", HOME_VIEW_ID, 44, VK_ESCAPE },
        OneButtonCase { "ReturnOnResults", EViewResults, 86, VK_RETURN },
        OneButtonCase { "EscapeOnResults", EViewResults, 86, VK_ESCAPE }),
    [](const ::testing::TestParamInfo<OneButtonCase>& info) { return std::string(info.param.pszName); });

TEST_F(MessageDialog, TwoPressesBeforeTheQueueRunsGiveOneCallbackTheLastOnesChoice)
{
    CAnswers answers;
    CMessageDialog* pDialog =
        ShowMessageDialogText(14, answers.FirstDelegate(), 9, answers.SecondDelegate(), u"Update now?", 103);
    Pump();
    EXPECT_TRUE(pDialog->GetFirstButton()->GetButton()->HasFocus());
    pt::ResetFeedback();
    TapOn(pDialog->GetSecondButton()->GetButton());
    TapOn(pDialog->GetFirstButton()->GetButton());
    // Feedback 11 on each press: the press effect and "23_Select.wav".
    auto journal = pt::FeedbackJournal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0].name, u"\\Windows\\press.ivt");
    EXPECT_EQ(journal[1].name, u"23_Select.wav");
    EXPECT_TRUE(pDialog->IsQueued());
    Pump();
    EXPECT_EQ(answers.m_answers, std::vector<int> { 1 });
    EXPECT_EQ(OpenDialogs(), 0);
}

TEST_F(MessageDialog, ADialogDeletedBeforeItsMessageRanCallsNothing)
{
    CAnswers answers;
    CMessageDialog* pDialog =
        ShowMessageDialogText(14, answers.FirstDelegate(), 9, answers.SecondDelegate(), u"Update now?", 103);
    Pump();
    pDialog->ChooseSecond();
    ASSERT_TRUE(pDialog->IsQueued());
    App().DeleteDialog(pDialog);
    Pump();
    EXPECT_TRUE(answers.m_answers.empty());
    EXPECT_EQ(App().GetDialogBlockCount(), 0);
}

TEST_F(MessageDialog, ALongMessageGrowsTheBandCentredOnTheScreen)
{
    ASSERT_EQ(GetLayoutHeight(Band()), 400);
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += u"A long message from the server that needs many lines. ";
    CMessageDialog* pDialog = ShowMessageDialogText(0, CDelegate(), 7, CDelegate(), text, 152);
    Pump();
    RECT const rcBand = GetLayoutRect(Band(), LayoutFrameOuter);
    EXPECT_GT(RectHeight(rcBand), 400);
    // Centred: its middle on the screen's middle (within the truncation of one pixel).
    EXPECT_LE(std::abs((rcBand.top + rcBand.bottom) - 800), 1);
    // The text has the height it asked for, unless the band met the view area.
    RECT const rcView = GetLayoutRect(FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_VIEW_AREA, -1), LayoutFrameOuter);
    EXPECT_LE(RectHeight(rcBand), RectHeight(rcView));
    if (RectHeight(rcBand) < RectHeight(rcView)) {
        EXPECT_EQ(RectHeight(pDialog->GetText()->GetRect()), RectHeight(pDialog->GetText()->GetPreferredRect()));
    }
    delete pDialog;

    // A new root gives the band its own height back, and a one-line message shrinks it to
    // its line (the icon's column has no width in these dialogs, so the line decides).
    App().ShowView(EViewResults);
    Pump();
    EXPECT_EQ(GetLayoutHeight(Band()), 400);
    pDialog = ShowMessageDialogText(0, CDelegate(), 7, CDelegate(), u"Short.", 152);
    Pump();
    EXPECT_LT(GetLayoutHeight(Band()), 400);
    EXPECT_EQ(RectWidth(pDialog->GetIcon()->GetRect()), 0);
    EXPECT_EQ(RectHeight(pDialog->GetText()->GetRect()), RectHeight(pDialog->GetText()->GetPreferredRect()));
    delete pDialog;
}

TEST_F(MessageDialog, AMessageTooLongForTheScreenStopsAtTheViewArea)
{
    std::u16string text;
    for (int i = 0; i < 400; ++i)
        text += u"Far too long a message for any screen. ";
    CMessageDialog* pDialog = ShowMessageDialogText(0, CDelegate(), 7, CDelegate(), text, 152);
    Pump();
    RECT const rcView = GetLayoutRect(FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_VIEW_AREA, -1), LayoutFrameOuter);
    EXPECT_EQ(GetLayoutHeight(Band()), RectHeight(rcView));
    // The buttons stay on the screen.
    RECT const rcButton = pDialog->GetSecondButton()->GetButton()->GetScreenRect();
    EXPECT_LE(rcButton.bottom, rcView.bottom);
    delete pDialog;
}

TEST_F(MessageDialog, ATurnedScreenGivesTheProgressTextItsLineBetweenTitleAndBar)
{
    SetScreenAngle(90);
    Pump();
    // The band's first height leaves no room between the title, the bar and the buttons:
    // the text area would lie upside down.
    auto* pDialog = static_cast<CProgressDialog*>(App().ShowProgressDialog(0, CDelegate(), 9, CDelegate(), 57, 153));
    Pump();
    RECT const rcTitle = pDialog->GetTitle()->GetRect();
    RECT const rcText = pDialog->GetText()->GetRect();
    RECT const rcBar = pDialog->GetProgressBar()->GetRect();
    EXPECT_GE(rcText.top, rcTitle.bottom);
    EXPECT_LE(rcText.bottom, rcBar.top);
    EXPECT_EQ(RectHeight(rcText), RectHeight(pDialog->GetText()->GetPreferredRect()));
    App().DeleteDialog(pDialog);
    SetScreenAngle(0);
    Pump();
}

TEST_F(MessageDialog, OpeningOneClosesTheMainMenu)
{
    UsePopupDouble();
    App().ToggleMainMenu();
    ASSERT_TRUE(App().IsOptionsPopupShown());
    App().ShowMessage(50, 152);
    EXPECT_FALSE(App().IsOptionsPopupShown());
    Pump();
}

TEST_F(MessageDialog, TheProgressBarShowsTheShareOfTheMaximum)
{
    CModalDialog* pBase = App().ShowProgressDialog(0, CDelegate(), 9, CDelegate(), 57, 153);
    auto* pDialog = dynamic_cast<CProgressDialog*>(pBase);
    ASSERT_NE(pDialog, nullptr);
    Pump();
    CtlScrollBar* pBar = pDialog->GetProgressBar();
    EXPECT_EQ(pBar->GetMinimum(), 0);
    EXPECT_EQ(pBar->GetMaximum(), 100);
    EXPECT_EQ(pBar->GetPosition(), 0);
    EXPECT_EQ(pDialog->GetMaximum(), 1);
    EXPECT_EQ(pDialog->GetValue(), 0);
    EXPECT_EQ(pDialog->GetText()->GetAlignment(), TEXT_WRAP_LEFT);
    EXPECT_FALSE(pDialog->GetSecondButton()->GetButton()->HasFocus());
    struct Row {
        int32_t nValue, nMaximum, nPage, nKeptValue, nKeptMaximum;
    } const rows[] = {
        { 50, 200, 25, 50, 200 },  { 300, 200, 100, 200, 200 }, { 5, 0, 100, 1, 1 },
        { 0, 0, 0, 0, 1 },         { -20, 100, 0, 0, 100 },     { 7, -3, 100, 1, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.nValue << "/" << row.nMaximum);
        App().SetProgress(pBase, row.nValue, row.nMaximum);
        EXPECT_EQ(pBar->GetPage(), row.nPage);
        EXPECT_EQ(pDialog->GetValue(), row.nKeptValue);
        EXPECT_EQ(pDialog->GetMaximum(), row.nKeptMaximum);
    }
    // A message dialog is left alone.
    CModalDialog* pMessage = App().ShowMessageDialogText(0, CDelegate(), 7, CDelegate(), u"x", 152);
    App().SetProgress(pMessage, 1, 2);
    App().DeleteDialog(pMessage);
    App().DeleteDialog(pBase);
}

TEST_F(MessageDialog, AProgressDialogKeepsTheBusyAnimationHiddenWhileItExists)
{
    App().RaiseBusy();
    Pump();
    EXPECT_TRUE(App().GetBusyAnimation()->IsSelfVisible());
    CModalDialog* pDialog = App().ShowProgressDialog(0, CDelegate(), 9, CDelegate(), 57, 153);
    Pump();
    EXPECT_EQ(App().GetBusySuppressCount(), 1);
    EXPECT_FALSE(App().GetBusyAnimation()->IsSelfVisible());
    App().DeleteDialog(pDialog);
    Pump();
    EXPECT_EQ(App().GetBusySuppressCount(), 0);
    EXPECT_TRUE(App().GetBusyAnimation()->IsSelfVisible());
    App().LowerBusy();
    Pump();
}

} // namespace
