// The control base with recording controls: pen dispatch (priority pass, active chain,
// pen-up to every live child), deferred release, offsets, keys through the hot key, focus,
// notifications and their feedback, the tree and its single owner, and the focus frame
// and debug outline as they show in the back buffer.

#include "framework/CBaseGUI.h"
#include "framework/CImageBorder.h"
#include "framework/CKyButton.h"
#include "framework/CKyPanel.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/support/Process.h"

namespace {

using namespace fwtest;

// Both recorders write to the one m_log, so the order of its entries is the order in which the
// tree asked its controls. Tests clear it before the step they want to judge.
class ControlBase : public FrameworkTest {
protected:
    // A root 0..480 x 0..800 with two children side by side.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_root.SetRect(0, 0, 480, 800, false);
        // The rects meet at x = 240. Right and bottom edges are exclusive, so that column belongs
        // to b alone.
        m_pA = new CRecorder("a", &m_log, { 0, 0, 240, 100 });
        m_pB = new CRecorder("b", &m_log, { 240, 0, 480, 100 });
        m_root.AddControl(m_pA, -1);
        m_root.AddControl(m_pB, -1);
    }

    CKyControl m_root;
    CRecorder* m_pA { nullptr };
    CRecorder* m_pB { nullptr };
    std::vector<std::string> m_log;
};

// Counts the callback's calls and the values it got.
class CCountingCallback : public CKyCallback {
public:
    explicit CCountingCallback(std::vector<int>* pValues)
        : m_pValues(pValues)
    {
    }
    void Invoke(int nValue, LPARAM) override { m_pValues->push_back(nValue); }
    // The copy keeps the pointer, not the numbers, so a call on a clone shows up in the test's own
    // vector. That vector must live as long as calls can come. Destroying a clone does not touch
    // it.
    CKyCallback* Clone() const override { return new CCountingCallback(m_pValues); }

private:
    std::vector<int>* m_pValues;
};

TEST_F(ControlBase, APressOutsideReturnsOneAndReachesNothingAndInsideReturnsZero)
{
    // The inner child covers only 0..10, so a press at (100, 50) lies in a but in no child of it.
    // That separates being asked from containing the point.
    CRecorder* pInner = new CRecorder("inner", &m_log, { 0, 0, 10, 10 });
    m_pA->AddControl(pInner, -1);
    // 300 is past a's right edge at 240. The result 1 means not taken, and a does not pass the
    // press on, so "inner" is missing from the log.
    EXPECT_EQ(m_pA->OnLButtonDown(300, 50), 1);
    EXPECT_FALSE(m_pA->IsPressed());
    EXPECT_EQ(m_log, (std::vector<std::string> { "a down" }));
    // Inside: taken even though no child is under the point.
    m_log.clear();
    EXPECT_EQ(m_pA->OnLButtonDown(100, 50), 0);
    EXPECT_TRUE(m_pA->IsPressed());
    EXPECT_EQ(m_log, (std::vector<std::string> { "a down", "inner down" }));
    // The right and bottom edges are outside.
    EXPECT_EQ(m_pB->OnLButtonDown(480, 50), 1);
    EXPECT_EQ(m_pB->OnLButtonDown(240, 100), 1);
    EXPECT_EQ(m_pB->OnLButtonDown(240, 99), 0);
}

TEST_F(ControlBase, APriorityChildThatTakesThePointKeepsItFromTheOthers)
{
    // This child is added last and covers both others. Being asked first therefore comes from its
    // priority and not from its place in the child list.
    CRecorder* pPriority = new CRecorder("p", &m_log, { 0, 0, 480, 100 });
    pPriority->SetTouchPriority(1);
    m_root.AddControl(pPriority, -1);
    EXPECT_EQ(m_root.OnLButtonDown(50, 50), 0);
    EXPECT_EQ(m_log, (std::vector<std::string> { "p down" }));
    // One that declines lets the ordinary pass run, where it is not asked again.
    m_root.SetRelease(true, true);
    // Cleared after the release, so that nothing the release may log is counted with the second
    // press.
    m_log.clear();
    pPriority->m_nDownResult = 1;
    EXPECT_EQ(m_root.OnLButtonDown(50, 50), 0);
    // b is logged although x = 50 lies outside it: the ordinary pass asks each child, and the
    // child itself decides whether the point is its own. "p down" stands there once, from the
    // priority pass.
    EXPECT_EQ(m_log, (std::vector<std::string> { "p down", "a down", "b down" }));
    // Only 1 sets the priority.
    pPriority->SetTouchPriority(2);
    // The flag was set by the call with 1 above, so another value takes it away and does not
    // merely leave it as it was.
    EXPECT_FALSE(pPriority->GetFlags() & CKyControl::KY_TOUCH_PRIORITY);
}

TEST_F(ControlBase, OverlappingChildrenBothGetThePenUnlessTheFirstBecomesActive)
{
    // b now lies over a as well, so both contain (50, 50), and only the active state can decide
    // whether b is asked.
    m_pB->SetRect(0, 0, 480, 100, false);
    EXPECT_EQ(m_root.OnLButtonDown(50, 50), 0);
    EXPECT_EQ(m_log, (std::vector<std::string> { "a down", "b down" }));
    m_log.clear();
    // With this set, a makes itself the active child while it handles the press. The root then
    // stops its pass, and b, next in order, hears nothing.
    m_pA->m_bActivate = true;
    m_root.OnLButtonDown(50, 50);
    EXPECT_EQ(m_log, (std::vector<std::string> { "a down" }));
    EXPECT_TRUE(m_pA->IsActive());
    EXPECT_EQ(m_root.GetActiveChild(), m_pA);
}

TEST_F(ControlBase, APenUpReachesEveryLiveChildWhereverItLands)
{
    // The hidden and the disabled child cover the whole root, so no hit test could keep them out
    // of the log, only their state.
    CRecorder* pHidden = new CRecorder("hidden", &m_log, { 0, 0, 480, 800 });
    pHidden->SetVisible(false, false);
    CRecorder* pDisabled = new CRecorder("disabled", &m_log, { 0, 0, 480, 800 });
    pDisabled->SetEnable(false, false);
    m_root.AddControl(pHidden, -1);
    m_root.AddControl(pDisabled, -1);
    m_root.OnLButtonDown(50, 50);
    m_log.clear();
    EXPECT_EQ(m_root.OnLButtonUp(900, 900, false), 0);
    // (900, 900) lies outside the root and every child, yet both live children get the pen-up.
    // Only a was pressed, by the press at (50, 50), so only a logs a release, and with the
    // pen-up's point.
    EXPECT_EQ(m_log, (std::vector<std::string> { "a up", "a release 900,900", "b up" }));
    m_log.clear();
    m_root.OnMouseMove(10, 10);
    EXPECT_EQ(m_log, (std::vector<std::string> { "a move", "b move" }));
}

TEST_F(ControlBase, ADeferredReleaseHappensAtTheNextEndDrawAtThePenUpPoint)
{
    // With deferral on, the pen-up only keeps its point. The control stays pressed until it is
    // next drawn, which gives the pressed look a frame to show in.
    m_pA->SetDeferredRelease(true);
    m_root.OnLButtonDown(50, 50);
    EXPECT_TRUE(m_pA->IsPressed());
    m_log.clear();
    m_root.OnLButtonUp(60, 70, false);
    EXPECT_TRUE(m_pA->IsPressed());
    EXPECT_EQ(m_log, (std::vector<std::string> { "a up", "b up" }));
    HWND hWnd = MakeWindow();
    CBackBuffer frame(hWnd);
    // Drawing a alone is enough to finish the release. It carries (60, 70) from the pen-up, not
    // (50, 50) from the press.
    m_pA->Draw(frame.Dc());
    EXPECT_FALSE(m_pA->IsPressed());
    EXPECT_EQ(m_log.back(), "a release 60,70");
    // A cancelled pen-up is not deferred.
    m_pA->SetPress(true, false);
    // Deferral is still switched on here, but the cancel flag makes the release happen inside this
    // call, with no draw needed.
    m_pA->OnLButtonUp(1, 2, true);
    EXPECT_FALSE(m_pA->IsPressed());
}

TEST_F(ControlBase, TheOffsetReachesEveryDescendantUnsummedAndSetRectDoesNotApplyIt)
{
    CRecorder* pChild = new CRecorder("child", &m_log, { 10, 10, 20, 20 });
    CRecorder* pGrandchild = new CRecorder("grandchild", &m_log, { 12, 12, 14, 14 });
    m_pA->AddControl(pChild, -1);
    pChild->AddControl(pGrandchild, -1);
    // Set once at the root, the offset is handed down as it is. The grandchild, three levels down,
    // has -40 and not -120.
    m_root.SetOffset(0, -40);
    for (CKyControl* pControl : { static_cast<CKyControl*>(m_pA), static_cast<CKyControl*>(pChild), static_cast<CKyControl*>(pGrandchild)}) {
        EXPECT_EQ(pControl->GetOffset().x, 0);
        EXPECT_EQ(pControl->GetOffset().y, -40);
    }
    EXPECT_EQ(pGrandchild->GetDrawRect().top, 12 - 40);
    // The draw rect is taken as given although the offset is still -40, so its top is 100 and not
    // 60. It stays so until SetOffset is called again below.
    pChild->SetRect(0, 100, 50, 150, false);
    EXPECT_EQ(pChild->GetDrawRect().top, 100);
    // The hit test is the point-check rect moved by the offset.
    EXPECT_FALSE(pChild->CheckPoint(10, 120));
    EXPECT_TRUE(pChild->CheckPoint(10, 60));
    pChild->SetOffset(0, -40);
    EXPECT_EQ(pChild->GetDrawRect().top, 60);
}

TEST_F(ControlBase, EnterPressesTheHotKeyControlAtKeyDownAndClicksAtItsCentreAtKeyUp)
{
    SetTouchSettings(1, 1, 1);
    auto* pButton = new CKyButton;
    pButton->SetRect(100, 200, 201, 301, true);
    // No window is given, so the message is looked for in the thread's own queue. The value 7
    // comes back as wParam.
    pButton->SetClickMessage(nullptr, WM_APP + 3, 7, 0);
    m_root.AddControl(pButton, -1);
    pButton->SetHotKey(13);
    EXPECT_EQ(m_root.OnKeyDown(13, 0), 0);
    EXPECT_TRUE(pButton->IsPressed());
    // No control has key 65 as its hot key, so the root answers 1, not handled. The button stays
    // pressed in between.
    EXPECT_EQ(m_root.OnKeyDown(65, 0), 1);
    EXPECT_EQ(m_root.OnKeyUp(13, 0), 0);
    EXPECT_FALSE(pButton->IsPressed());
    MSG msg {};
    // The filter lets only this message through, and PM_REMOVE takes it off the queue so that a
    // later peek cannot find it again.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    // The first vibration belongs to the key going down, the second and the sound to the click. A
    // press makes no sound until SetSoundOnPress asks for one.
    EXPECT_EQ(Feedback(), (std::vector<std::string> { "vibrate windows\\press.ivt", "vibrate windows\\press.ivt",
                              "sound 02_List Enter.wav" }));
    pButton->ClearHotKey();
    EXPECT_EQ(m_root.OnKeyDown(13, 0), 1);
}

TEST_F(ControlBase, UnfocusingAPressedButtonReleasesItWithCancel)
{
    SetTouchSettings(1, 1, 1);
    auto* pButton = new CKyButton;
    pButton->SetRect(0, 0, 100, 100, true);
    pButton->SetClickMessage(nullptr, WM_APP + 3, 0, 0);
    m_root.AddControl(pButton, -1);
    pButton->SetFocus(true, false);
    pButton->OnLButtonDown(50, 50);
    // Drops the feedback of the press itself, so that an empty journal at the end speaks for the
    // release alone.
    pt::ResetFeedback();
    // The call goes to the root and reaches the focused button below it. The release is a cancel,
    // so neither the click message nor any click feedback follows.
    m_root.SetFocus(false, false);
    EXPECT_FALSE(pButton->IsPressed());
    EXPECT_FALSE(pButton->IsFocused());
    MSG msg {};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    EXPECT_TRUE(Feedback().empty());
}

TEST_F(ControlBase, TouchEventTwoSilencesEveryFeedback)
{
    auto* pButton = new CKyButton;
    pButton->SetRect(0, 0, 100, 100, true);
    // A null file name selects the default press sound, which appears as 49_button.wav below.
    pButton->SetSoundOnPress(true, nullptr);
    m_root.AddControl(pButton, -1);
    auto tap = [&] {
        // No frame is drawn in this test, so the release has to finish within OnLButtonUp for the
        // click feedback to be recorded.
        pButton->SetDeferredRelease(false);
        pButton->OnLButtonDown(50, 50);
        pButton->OnLButtonUp(50, 50, false);
    };
    // Vibration and sound are both allowed here. The touch event value 2 alone keeps them silent.
    SetTouchSettings(2, 1, 1);
    tap();
    EXPECT_TRUE(Feedback().empty());
    SetTouchSettings(1, 1, 1);
    tap();
    EXPECT_EQ(Feedback(), (std::vector<std::string> { "vibrate windows\\press.ivt", "sound 49_button.wav",
                              "vibrate windows\\press.ivt", "sound 02_List Enter.wav" }));
    // Own files replace the defaults.
    pt::ResetFeedback();
    pButton->SetVibrateOnClick(true, u"windows\\itemSearch.ivt");
    pButton->SetSoundOnClick(true, u"12_List Popup.wav");
    tap();
    // Only the click's files were replaced. The press keeps its default vibration and sound.
    EXPECT_EQ(Feedback(), (std::vector<std::string> { "vibrate windows\\press.ivt", "sound 49_button.wav",
                              "vibrate windows\\itemSearch.ivt", "sound 12_List Popup.wav" }));
}

TEST_F(ControlBase, CallbacksAreClonedAndFireWithTheirBoundValues)
{
    std::vector<int> clicks, releases, presses, longPresses;
    CCountingCallback onClick(&clicks), onRelease(&releases), onPress(&presses), onLong(&longPresses);
    auto* pButton = new CKyButton;
    pButton->SetRect(0, 0, 100, 100, true);
    pButton->SetDeferredRelease(false);
    // Each callback has its own vector and its own number, so a callback stored under the wrong
    // event would show in the wrong place.
    pButton->SetClickCallback(&onClick, 11);
    pButton->SetReleaseCallback(&onRelease, 12);
    pButton->SetPressCallback(&onPress, 13);
    pButton->SetLongPressCallback(&onLong, 14);
    m_root.AddControl(pButton, -1);
    pButton->OnLButtonDown(10, 10);
    pButton->OnLButtonUp(10, 10, false);
    EXPECT_EQ(presses, (std::vector<int> { 13 }));
    EXPECT_EQ(releases, (std::vector<int> { 12 }));
    EXPECT_EQ(clicks, (std::vector<int> { 11 }));
    // A long press fires its callback, and the release that follows makes no click.
    pButton->OnLButtonDown(10, 10);
    EXPECT_EQ(pButton->OnLongPress(10, 10, false), 0);
    pButton->OnLButtonUp(10, 10, false);
    EXPECT_EQ(longPresses, (std::vector<int> { 14 }));
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(releases.size(), 2u);
    // Without records the fire operations say so.
    CKyControl plain;
    // The results differ by event when nothing is set: E_FAIL for release and press, 1 for a long
    // press, 0 for a click. Callers cannot test them all alike.
    EXPECT_EQ(plain.FireRelease(0, 0), E_FAIL);
    EXPECT_EQ(plain.FirePress(0, 0), E_FAIL);
    EXPECT_EQ(plain.FireLongPress(0, nullptr), 1);
    EXPECT_EQ(plain.FireClick(0, 0), 0);
}

TEST_F(ControlBase, ALongPressPostsItsMessageWithThePackedPointOnlyWhenItsOwnIsZero)
{
    CKyControl control;
    // The last argument is the message's own lParam. Being 0, it leaves room for the point, packed
    // with x in the low and y in the high 16 bits: 30 | 40 << 16 = 2621470.
    control.SetLongPressMessage(nullptr, WM_APP + 5, 1, 0);
    POINT pt { 30, 40 };
    EXPECT_EQ(control.FireLongPress(0, &pt), 0);
    MSG msg {};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 30 | (40 << 16));
    // Negative coordinates keep to their 16 bits.
    POINT negative { -1, 2 };
    // As a full integer, -1 would set the high half too and wipe out y. Cut to 16 bits it gives
    // 0xFFFF, and the 2 above it survives: 0x2FFFF.
    control.FireLongPress(0, &negative);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 0xFFFF | (2 << 16));
    control.SetLongPressMessage(nullptr, WM_APP + 5, 1, 99);
    control.FireLongPress(0, &pt);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 99);
    EXPECT_TRUE(control.GetFlags() & CKyControl::KY_LONG_PRESS_SEEN);
}

TEST_F(ControlBase, TheTreeOrdersItsChildrenAndHasOneOwnerForEach)
{
    auto* pFirst = new CRecorder("first", &m_log, { 0, 0, 1, 1 });
    // Index 0 inserts in front, so a moves to 1 and b to 2, while -1 appends at the end.
    EXPECT_EQ(m_root.AddControl(pFirst, 0), S_OK);
    EXPECT_EQ(m_root.GetChildControl(0), pFirst);
    EXPECT_EQ(m_root.GetChildIndex(m_pB), 2);
    CKyControl stranger;
    EXPECT_EQ(m_root.GetChildIndex(&stranger), -1);
    // With no parent to leave, this must do nothing.
    stranger.RemoveFromParent();
    // A control that has a parent is not taken by another: two owners would delete it twice.
    pt::DebugCapture capture;
    CKyControl other;
    EXPECT_EQ(other.AddControl(m_pA, -1), E_FAIL);
    // Even the present parent refuses a control it already has, so a child cannot stand in the
    // list twice.
    EXPECT_EQ(m_root.AddControl(m_pA, -1), E_FAIL);
    EXPECT_EQ(other.GetChildCount(), 0);
    EXPECT_EQ(m_root.GetChildCount(), 3);
    EXPECT_TRUE(capture.Contains("CKyControl::AddControl..Error CBR(pControl->GetParent() == NULL):.\\KyControl line "));
    EXPECT_EQ(m_root.AddControl(nullptr, -1), E_FAIL);
    EXPECT_TRUE(capture.Contains("CKyControl::AddControl..Error CPR(pControl)"));
    // With three children the last index is 2. One past it gives null and a trace, not an access
    // outside the list.
    EXPECT_EQ(m_root.GetChildControl(3), nullptr);
    EXPECT_TRUE(capture.Contains("CKyControl::GetChildControl..Error CBR(nIndex >= 0 && nIndex < size)"));
    // Taken out, it may go elsewhere.
    m_pA->RemoveFromParent();
    EXPECT_EQ(m_pA->GetParent(), nullptr);
    // From here on the local control owns a, so the fixture's m_pA must not be used once this test
    // has ended.
    EXPECT_EQ(other.AddControl(m_pA, -1), S_OK);
    // Controls start with the value 0, so several match. The first in child order is returned.
    EXPECT_EQ(m_root.GetChildControlByReservedValue(0), pFirst);
    m_pB->SetReservedValue(5);
    EXPECT_EQ(m_root.GetChildControlByReservedValue(5), m_pB);
    EXPECT_EQ(m_pB->GetRootControl(), &m_root);
    // Destroying twice is safe.
    m_root.Destroy();
    m_root.Destroy();
    EXPECT_EQ(m_root.GetChildCount(), 0);
}

TEST_F(ControlBase, APressOnAFocusableChildOfAPanelMovesTheScreensFocus)
{
    HWND hWnd = MakeWindow();
    CBaseGUI screen;
    screen.Load(hWnd);
    screen.Open(0);
    auto* pButton = new CKyButton;
    pButton->SetRect(0, 0, 100, 100, true);
    // Takes index 0, so that the focus index 1 expected below cannot be mistaken for a first or
    // default position.
    screen.GetPanel()->AddControl(new CKyControl, -1);
    screen.GetPanel()->AddControl(pButton, -1);
    // The press goes straight to the button, past screen and panel, so the focus change has to
    // climb from the button through its panel to the screen.
    pButton->OnLButtonDown(10, 10);
    EXPECT_EQ(screen.GetFocusControl(), pButton);
    EXPECT_EQ(screen.GetFocusPanel(), screen.GetPanel());
    EXPECT_EQ(screen.GetPanel()->GetFocusIndex(), 1);
    screen.Close(false);
}

TEST_F(ControlBase, TheFocusFrameAndTheDebugOutlineShowInTheBackBuffer)
{
    HWND hWnd = MakeWindow();
    GetHighlightBorder().Load(643, 644, 645, 646, 647, 648);
    CKyPanel panel;
    panel.SetRect(0, 0, 480, 800, true);
    auto* pControl = new CKyControl;
    pControl->SetRect(100, 100, 200, 160, true);
    panel.AddControl(pControl, -1);
    CBackBuffer frame(hWnd);
    // On black, any other pixel value must come from the drawing under test.
    frame.Fill(0x0000);
    pControl->SetFocus(true, false);
    pControl->Draw(frame.Dc());
    // The frame's corners lie at the draw rect's corners; its middle stays as it was.
    bool bMarked = false;
    // One changed pixel in the 8 by 8 corner is enough, so the check does not hang on the exact
    // shape of the border image.
    for (int y = 100; y < 108; ++y)
        for (int x = 100; x < 108; ++x)
            bMarked = bMarked || frame.At(x, y) != 0x0000;
    EXPECT_TRUE(bMarked);
    EXPECT_EQ(frame.At(150, 130), 0x0000);
    // No frame for a control that asks for none.
    frame.Fill(0x0000);
    // The control keeps its focus. Only the drawing of the frame is switched off.
    pControl->SetFocusHighlight(false);
    pControl->Draw(frame.Dc());
    EXPECT_EQ(frame.At(100, 100), 0x0000);
    // The outline: red one-pixel lines along the four sides, the address and index in
    // green at the top right.
    CBaseGUI::SetDebugOutline(true);
    pControl->SetFocus(false, false);
    pControl->Draw(frame.Dc());
    // The switch is static and would put outlines into the drawing of later tests, so it goes off
    // as soon as the draw is done.
    CBaseGUI::SetDebugOutline(false);
    frame.Show();
    pt::SaveScreenPng(testsupport::ScratchDir() + "/outline.png");
    // The buffer holds 16-bit 5-6-5 pixels: 0xF800 is full red and 0x07E0 full green.
    EXPECT_EQ(frame.At(102, 100), 0xF800);
    EXPECT_EQ(frame.At(150, 105), 0x07E0) << "the address in green";
    EXPECT_EQ(frame.At(100, 130), 0xF800);
    // The rect ends before 160 and 200, so the lowest line lies in row 159 and the rightmost in
    // column 199.
    EXPECT_EQ(frame.At(150, 159), 0xF800);
    EXPECT_EQ(frame.At(199, 130), 0xF800);
    EXPECT_EQ(frame.At(150, 150), 0x0000);
}

} // namespace
