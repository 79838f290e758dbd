// The device utilities against the recorded platform calls: touch feedback gated by the
// handset's settings, the input panel, the high-resolution test, memory and result-code
// traces, the panel ancestor, and the edit support, without an edit control and with a
// registered one of the tests' own.

#include "framework/CKyEdit.h"
#include "framework/CKyPanel.h"
#include "framework/KyDevice.h"
#include "framework/KyMetrics.h"
#include "platform/windows/shell.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/framework/MenuFixture.h"
#include "tests/support/VibrationRecord.h"

namespace {

using namespace fwtest;

// Adds nothing to the base fixture and only groups these tests under a name of their own.
class DeviceUtilities : public FrameworkTest {};

TEST_F(DeviceUtilities, FeedbackPlaysOnlyWhenTouchEventIsExactlyOne)
{
    // The first three columns are the settings, the last two the expected results. The event value
    // gates both kinds of feedback, then vibration and sound each have their own switch. The row
    // 1, 0, 1 gives sound only, and 2 or 3 count as off although they are not zero.
    struct Case {
        DWORD event, vibe, sound;
        int vibrated, sounded;
    } const cases[] = {
        { 1, 1, 1, 1, 1 }, { 1, 0, 1, 0, 1 }, { 1, 1, 0, 1, 0 }, { 1, 0, 0, 0, 0 },
        { 0, 1, 1, 0, 0 }, { 2, 1, 1, 0, 0 }, { 3, 1, 1, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.vibe) + " " + std::to_string(c.sound));
        // Each row must start with an empty journal, or the comparison would also see the entries
        // of the rows before it.
        pt::ResetFeedback();
        SetTouchSettings(c.event, c.vibe, c.sound);
        EXPECT_EQ(PlayTouchVibration(u"windows\\press.ivt"), c.vibrated);
        EXPECT_EQ(PlayTaporaSound(u"49_button.wav"), c.sounded);
        std::vector<std::string> expected;
        if (c.vibrated)
            expected.push_back("vibrate windows\\press.ivt");
        if (c.sounded)
            expected.push_back("sound 49_button.wav");
        EXPECT_EQ(Feedback(), expected);
    }
    // Missing values count as 0.
    pt::ResetFeedback();
    platform::registry::DeleteValue(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchEvent");
    EXPECT_EQ(PlayTouchVibration(u"windows\\press.ivt"), 0);
    EXPECT_TRUE(Feedback().empty());
}

TEST_F(DeviceUtilities, TheVibrationRecordNamesTheEffectWithinItsBuffer)
{
    SetTouchSettings(1, 1, 1);
    PlayTouchVibration(u"windows\\listEnd.ivt");
    // Longer than the record can hold. The name is cut to 511 characters, which with the closing
    // zero makes 512, and the call still goes through.
    std::u16string longName(700, u'v');
    PlayTouchVibration(longName.c_str());
    auto journal = pt::FeedbackJournal();
    // Asserted, not just expected, because both entries are read by index next.
    ASSERT_EQ(journal.size(), 2u);
    testsupport::ExpectTouchVibration(journal[0], u"windows\\listEnd.ivt");
    EXPECT_EQ(journal[1].name, std::u16string(511, u'v'));
}

TEST_F(DeviceUtilities, ASoundThatFailsIsTracedAndStillCountsAsAllowed)
{
    SetTouchSettings(1, 1, 1);
    pt::SetPlaySoundFails(true);
    pt::DebugCapture capture;
    // The result tells whether the settings allow the sound, not whether it played, so it is 1
    // even though playing fails.
    EXPECT_EQ(PlayTaporaSound(u"12_List Popup.wav"), 1);
    EXPECT_TRUE(capture.Contains("[Vireko.exe]PlayTaporaSound..Error CBR(bRet):.\\KyUtil line "));
    // The failure switch is global to the platform, so it is put back before later tests play
    // sounds.
    pt::SetPlaySoundFails(false);
    auto journal = pt::FeedbackJournal();
    ASSERT_EQ(journal.size(), 1u);
    // The failed attempt is in the journal too. Its flag shows that the sound is started without
    // waiting for its end.
    EXPECT_EQ(journal[0].nFlags, SND_ASYNC);
}

TEST_F(DeviceUtilities, TheInputPanelShowsOnlyWithTheKeyboardClosedAndHidesOnlyWhenUp)
{
    // The input panel is still down, so there is nothing to hide, and 0 reports that nothing was
    // done.
    EXPECT_EQ(ShowInputPanel(false), 0);
    EXPECT_EQ(ShowInputPanel(true), 1);
    EXPECT_TRUE(pt::IsInputPanelShown());
    EXPECT_EQ(ShowInputPanel(false), 1);
    EXPECT_FALSE(pt::IsInputPanelShown());
    // A slide state of 1 stands for the open keyboard. Showing the input panel is then refused
    // with 0.
    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 1);
    EXPECT_EQ(GetSlideState(), 1u);
    EXPECT_EQ(ShowInputPanel(true), 0);
    EXPECT_FALSE(pt::IsInputPanelShown());
    // With no edit in progress the edit support leaves the input panel alone.
    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 0);
    // Put up again first, so that the next call has something it could wrongly take away.
    ShowInputPanel(true);
    EXPECT_EQ(CKyEdit::KillFocus(nullptr), 0);
    EXPECT_TRUE(pt::IsInputPanelShown());
    EXPECT_FALSE(CKyEdit::s_bEditActive);
}

TEST_F(DeviceUtilities, HighResolutionMeansAShorterSideOfAtLeast241Pixels)
{
    // 240 and 241 lie on either side of the limit, so an error by one pixel would be caught.
    for (const char* size : { "240x320", "241x400", "480x800" }) {
        pt::SetDeviceSetting("SCREEN_SIZE", size);
        // Has to follow the new screen size, so that the metrics read below are those of this
        // size.
        pt::ResetWindowManager();
        EXPECT_EQ(IsHighResolution(), std::string(size) != "240x320") << size;
    }
    // The loop leaves the screen at 480x800. Turned, it is 800 wide, and the shorter side is still
    // 480.
    ASSERT_EQ(TurnDisplay(DMDO_90), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_TRUE(IsHighResolution());
}

TEST_F(DeviceUtilities, AFailedResultIsTracedWithItsTextAndTheMemoryInUse)
{
    EXPECT_GT(GetCurrentMemUsage(), 0u);
    pt::DebugCapture capture;
    PrintHR(E_OUTOFMEMORY);
    PrintHR(static_cast<HRESULT>(0x8123ABCDu));
    auto lines = capture.Lines();
    // Each call writes two lines, first the text and then the number with the memory in use. Two
    // calls therefore make four.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"[Vireko.exe]PrintHR..There is not enough storage for this operation.\r\n");
    // E_OUTOFMEMORY is 0x8007000E, printed as a signed number. Only the start of the line is
    // compared, since the memory figure differs from run to run.
    EXPECT_EQ(lines[1].rfind(u"[Vireko.exe]PrintHR..ERROR:-2147024882 CurrentMemUsage:", 0), 0u);
    EXPECT_EQ(lines[1].back(), u'\n');
    // A code without a text still gets its number.
    EXPECT_EQ(lines[2], u"[Vireko.exe]PrintHR..");
    EXPECT_EQ(lines[3].rfind(u"[Vireko.exe]PrintHR..ERROR:-2128368691 CurrentMemUsage:", 0), 0u);
}

TEST_F(DeviceUtilities, TheParentPanelIsTheNearestPanelAboveTheControl)
{
    auto* pOuter = new CKyPanel;
    auto* pInner = new CKyPanel;
    auto* pBox = new CKyControl;
    auto* pLeaf = new CKyControl;
    pOuter->AddControl(pInner, -1);
    pInner->AddControl(pBox, -1);
    pBox->AddControl(pLeaf, -1);
    // The box between them is a plain control, so the search passes over it and goes on upwards.
    EXPECT_EQ(FindParentPanel(pLeaf), pInner);
    // The search begins at the parent: a panel is never its own parent panel.
    EXPECT_EQ(FindParentPanel(pInner), pOuter);
    EXPECT_EQ(FindParentPanel(pOuter), nullptr);
    EXPECT_EQ(FindParentPanel(nullptr), nullptr);
    // The outer panel owns the whole chain, so this one delete frees all four controls.
    delete pOuter;
}

} // namespace

namespace {

// A registered edit control of the test's own on the current screen's panel, with content
// tall enough to scroll, and the screen painted as the handset would: each paint asks the
// edit support to move the panel. The input panel lies just above the 52-pixel menu bar,
// a third of the shorter screen side (160) high.
class EditSupport : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The edit support keeps its state in statics, which outlive a test. They are cleared
        // before and after each one.
        ResetEdit();
        m_nRoom = GetKyMetrics().m_nEditInputPanelRoom;
    }
    void TearDown() override
    {
        // Comes before the window is destroyed, so that the statics do not go on naming a dead
        // window.
        ResetEdit();
        if (m_hEditWnd)
            DestroyWindow(m_hEditWnd);
        MenuTest::TearDown();
    }
    static void ResetEdit()
    {
        CKyEdit::s_pControlCurrent = nullptr;
        CKyEdit::s_hEditWnd = nullptr;
        CKyEdit::s_bEditActive = FALSE;
        CKyEdit::s_bKillFocusLock = FALSE;
        CKyEdit::s_nScrollAmount = 0;
        CKyEdit::s_nInputPanelHeight = 0;
        CKyEdit::s_bInputPanelNoted = FALSE;
        CKyEdit::s_nLastScreenHeight = 0;
    }
    // The screen as it now stands, its panel at rest, an edit control at rect being edited.
    CKyEditControl* Edit(RECT rect, bool bActive = true, int nScrolled = 0)
    {
        CKyPanel* pPanel = m_pScreen->GetPanel();
        RECT const view = pPanel->GetDrawRect();
        auto* pFiller = new CKyControl();
        // A filler 3000 pixels high makes the content far taller than the view, so the scrolls the
        // tests expect are not cut short at its end.
        pFiller->SetRect(view.left, view.top, view.right, view.top + 3000, false);
        pPanel->AddControl(pFiller, -1);
        auto* pEdit = new CKyEditControl();
        pEdit->SetRect(rect.left, rect.top, rect.right, rect.bottom, true);
        pEdit->m_nEditHeight = rect.bottom - rect.top;
        pPanel->AddControl(pEdit, -1);
        // Both controls must be in the panel by now, since the scroll that follows works within
        // the extent measured here.
        pPanel->UpdateContentExtent(0, 0);
        pPanel->GetGesture().ScrollGestureTo(nScrolled, false, true);
        // Lets the starting scroll run out. The two checks after it make sure that later motion
        // comes from the edit support and not from this setup.
        Frames(30);
        EXPECT_EQ(Offset(), nScrolled);
        EXPECT_FALSE(pPanel->GetGesture().IsMoving());
        // Made once and kept for further calls in the same test. TearDown destroys it.
        if (!m_hEditWnd)
            m_hEditWnd = CreateWindowW(u"FrameworkTestWindow", u"", WS_VISIBLE, 10, 10, 100, 30, nullptr, nullptr,
                nullptr, nullptr);
        // The statics are set last, so that the frames above run with no edit in progress. A test
        // that calls this a second time has to call ResetEdit first for the same reason.
        CKyEdit::s_hEditWnd = m_hEditWnd;
        CKyEdit::s_pControlCurrent = pEdit;
        CKyEdit::s_bEditActive = bActive ? TRUE : FALSE;
        return pEdit;
    }
    int Offset() { return m_pScreen->GetPanel()->GetGesture().GetOffset(nullptr).y; }
    // Frames until the panel rests (at most a hundred).
    void Settle()
    {
        // The limit lets a panel that never comes to rest fail its check instead of hanging the
        // test.
        for (int i = 0; i < 100 && m_pScreen->GetPanel()->GetGesture().IsMoving(); ++i)
            Frame();
    }
    SIZE EditWindowSize()
    {
        RECT r {};
        GetWindowRect(m_hEditWnd, &r);
        return { r.right - r.left, r.bottom - r.top };
    }
    static void SlideKeyboard(bool bOpen)
    {
        platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", bOpen ? 1 : 0);
    }

    // The gap kept between the bottom of the edit and the top of the input panel.
    int m_nRoom { 0 };
    HWND m_hEditWnd { nullptr };
};

TEST_F(EditSupport, AnEditBelowTheInputPanelsTopScrollsUpToEndItsRoomAboveIt)
{
    // Landscape scrolls at once: the input panel spans 268 to 428.
    Turn(true);
    // The height 480 less the 52 of the menu bar is 428, and less 160 is 268. The edit ends at
    // 360, so it has to rise by 92 plus the room.
    CKyEditControl* pEdit = Edit({ 0, 300, 800, 360 });
    Frame();
    EXPECT_EQ(CKyEdit::s_nScrollAmount, 360 - (268 - m_nRoom));
    // The offset runs against the scroll amount: content that has moved up has a negative y.
    EXPECT_EQ(Offset(), -(360 - (268 - m_nRoom)));
    EXPECT_EQ(EditWindowSize().cx, 0);
    EXPECT_EQ(EditWindowSize().cy, 0);
    // The first frame sets the offset. This one draws with it, finds the edit in place and puts
    // the amount back to 0.
    Frame();
    EXPECT_EQ(pEdit->GetDrawRect().bottom, 268 - m_nRoom);
    EXPECT_EQ(CKyEdit::s_nScrollAmount, 0) << "in place, nothing more to do";
    // Portrait slides there: the input panel spans 588 to 748.
    Turn(false);
    ResetEdit();
    Edit({ 0, 600, 480, 700 });
    Frame();
    // In portrait the top is 800 - 52 - 160 = 588, so the edit ending at 700 has to rise by 112
    // plus the room.
    EXPECT_EQ(CKyEdit::s_nScrollAmount, 700 - (588 - m_nRoom));
    EXPECT_NE(Offset(), -(700 - (588 - m_nRoom))) << "not at once";
    Settle();
    EXPECT_EQ(Offset(), -(700 - (588 - m_nRoom)));
}

TEST_F(EditSupport, WithTheKeyboardSlidOpenTheEditIsKeptInsideThePanel)
{
    Turn(true);
    SlideKeyboard(true);
    RECT const view = m_pScreen->GetPanel()->GetDrawRect();
    struct Case {
        int nScrolled; // the panel's offset before
        RECT rect;
        int nAmount;
    } const cases[] = {
        // Below the view: up by what sticks out.
        { 0, { 0, 440, 800, view.bottom + 80 }, 80 },
        // Partly above it, scrolled past: down until its top is the view's.
        { -300, { 0, 250, 800, 350 }, (250 - 300) - view.top },
        // Inside: nothing.
        { 0, { 0, 100, 800, 160 }, 0 },
    };
    for (const Case& c : cases) {
        // A fresh screen for each case, so that neither the controls nor the offset of the one
        // before it count.
        OpenScreen();
        ResetEdit();
        Edit(c.rect, true, c.nScrolled);
        Frame();
        EXPECT_EQ(CKyEdit::s_nScrollAmount, c.nAmount) << c.rect.top;
        EXPECT_EQ(Offset(), c.nScrolled - c.nAmount) << c.rect.top;
    }
    SlideKeyboard(false);
}

TEST_F(EditSupport, OnlyAnActiveOrFollowingEditMovesThePanelAndResumeOnlyRestartsTheMotion)
{
    Turn(true);
    CKyEditControl* pEdit = Edit({ 0, 300, 800, 360 }, false);
    Frames(2);
    EXPECT_EQ(Offset(), 0);
    // The follow mark on the control is enough by itself. The edit is still not active, yet the
    // panel now moves.
    pEdit->m_bFollow = TRUE;
    Frame();
    EXPECT_EQ(Offset(), -(360 - (268 - m_nRoom)));
    // The panel must be at rest first, or the motion seen after the next call could be left over
    // from this scroll.
    Settle();
    CKyGesture& gesture = m_pScreen->GetPanel()->GetGesture();
    ASSERT_FALSE(gesture.IsMoving());
    int const before = Offset();
    // With true the gesture is set moving again, but the offset is not touched.
    CKyEdit::MovePanelForEdit(true);
    EXPECT_TRUE(gesture.IsMoving());
    EXPECT_EQ(Offset(), before);
}

TEST_F(EditSupport, ANewInputPanelHeightShortensTheEditToEndAboveIt)
{
    Turn(true);
    CKyEditControl* pEdit = Edit({ 0, 100, 800, 400 });
    // The input panel was 100 high when last seen; now it is 160.
    CKyEdit::s_bInputPanelNoted = TRUE;
    CKyEdit::s_nInputPanelHeight = 100;
    Frame();
    // The height left between the top of the view and the line the edit has to stay above.
    int const room = 268 - m_nRoom - m_pScreen->GetPanel()->GetDrawRect().top;
    EXPECT_EQ(pEdit->GetRect().top, 100);
    EXPECT_EQ(pEdit->GetRect().bottom, 100 + room);
    // The edit was 300 high. What it loses, 300 - room, also comes off its stored height, which
    // leaves exactly the room.
    EXPECT_EQ(pEdit->m_nEditHeight, 300 - (300 - room));
    // The new height is remembered, so the next frame sees no change and does not shorten the edit
    // again.
    EXPECT_EQ(CKyEdit::s_nInputPanelHeight, 160);
    EXPECT_EQ(Offset(), 0) << "shortened, not scrolled";
    // An edit that fits keeps its size.
    FitEditAboveInputPanel(pEdit);
    EXPECT_EQ(pEdit->GetRect().bottom, 100 + room);
    EXPECT_EQ(pEdit->m_nEditHeight, room);
}

TEST_F(EditSupport, AFreedEditIsForgottenWithItsTrace)
{
    CKyEditControl* pEdit = Edit({ 0, 600, 480, 700 });
    // Taken out of the panel before the delete, because the panel would otherwise still own it and
    // free it again.
    pEdit->RemoveFromParent();
    delete pEdit;
    pt::DebugCapture traces;
    // The static still holds the freed address here. This frame drops it and ends the edit, and
    // although a bottom at 700 would call for a scroll, the panel stays where it is.
    Frame();
    EXPECT_TRUE(traces.Contains("CKyEdit::MovePanelForEdit..invalid s_pControlCurrent\n")) << traces.Text();
    EXPECT_EQ(CKyEdit::s_pControlCurrent, nullptr);
    EXPECT_FALSE(CKyEdit::s_bEditActive);
    EXPECT_EQ(Offset(), 0);
}

TEST_F(EditSupport, ANewScreenHeightMarksTheEditAndClosesTheAttachedMenuAtOnce)
{
    auto rows = Rows(3);
    auto* pMenu = new CBasicMenuEx(rows.data(), static_cast<int>(rows.size()), 352, 450, 39);
    SetMenuTitle(pMenu, nullptr);
    m_pScreen->SetAttachedControl(pMenu);
    Open(*pMenu);
    Frames(16);
    // An open menu hangs in the tree, so its parent tells whether it is open. Without this the
    // later check for null would prove nothing.
    ASSERT_NE(pMenu->GetParent(), nullptr);
    CKyEditControl* pEdit = Edit({ 0, 100, 480, 160 });
    CKyEdit::s_nLastScreenHeight = 800;
    // The same height changes nothing.
    m_pScreen->OnSize(0, MAKELPARAM(480, 800));
    EXPECT_EQ(pEdit->m_nState, 0);
    EXPECT_NE(pMenu->GetParent(), nullptr);
    // The low word is the width and the high word the height, so the height goes from 800 to 480.
    // No frame runs before the checks, so the menu has to close within this call.
    m_pScreen->OnSize(0, MAKELPARAM(800, 480));
    EXPECT_EQ(pEdit->m_nState, 4);
    EXPECT_EQ(CKyEdit::s_nLastScreenHeight, 480);
    EXPECT_EQ(pMenu->GetParent(), nullptr);
    EXPECT_FALSE(pMenu->IsVisible());
    // Without an edit in progress nothing is marked.
    pEdit->m_nState = 0;
    CKyEdit::s_bEditActive = FALSE;
    m_pScreen->OnSize(0, MAKELPARAM(480, 800));
    EXPECT_EQ(pEdit->m_nState, 0);
    // The height is 800 again, but the remembered one stays at 480: it is only brought up to date
    // while an edit is in progress.
    EXPECT_EQ(CKyEdit::s_nLastScreenHeight, 480);
}

} // namespace
