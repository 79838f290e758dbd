// The scrolling panel: the children in view, drawing per frame (background, popup, the
// step vibration, the clip), pen input with the tap rule, the slide of a screen
// transition, key long press, releasing pressed children, and deferred deletions.

#include "framework/CBaseGUI.h"
#include "framework/CKyPanel.h"
#include "framework/CKyPicture.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

using namespace fwtest;

class Panel : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_hWnd = MakeWindow();
    }
    // Ten children 100 high stacked from the top of a panel 400 high.
    void Fill(CKyPanel& panel, int nCount = 10, int nHeight = 100)
    {
        for (int i = 0; i < nCount; ++i) {
            auto* pChild = new CRecorder("c" + std::to_string(i), &m_log, { 0, i * nHeight, 480, (i + 1) * nHeight });
            panel.AddControl(pChild, -1);
        }
        panel.SetRect(0, 0, 480, 400, true);
    }
    std::pair<int, int> Range(CKyPanel& panel, int y)
    {
        int first = -7, end = -7;
        panel.GetUpdateIndexRange(0, y, &first, &end);
        return { first, end };
    }
    int Ticks() const
    {
        int n = 0;
        for (const std::string& line : Feedback())
            n += line == "vibrate windows\\itemSearch.ivt";
        return n;
    }

    HWND m_hWnd { nullptr };
    std::vector<std::string> m_log;
};

TEST_F(Panel, TheChildrenInViewAreTheRangeThatTheScrollOffsetShows)
{
    CKyPanel empty;
    empty.SetRect(0, 0, 480, 400, true);
    EXPECT_EQ(Range(empty, 0), std::make_pair(0, 0));
    CKyPanel panel;
    Fill(panel);
    EXPECT_EQ(panel.GetContentExtent().bottom, 1000);
    EXPECT_EQ(panel.GetContentExtent().right, 480);
    struct Case {
        int y;
        std::pair<int, int> range;
    } const cases[] = { { 0, { 0, 5 } }, { -100, { 0, 6 } }, { -101, { 1, 6 } }, { -1000, { 9, 10 } },
        { -2000, { 0, 0 } }, { 200, { 0, 3 } } };
    for (const Case& c : cases)
        EXPECT_EQ(Range(panel, c.y), c.range) << c.y;
    // A content below the panel: the first child is found, no child is in view.
    auto range = Range(panel, 1000);
    EXPECT_EQ(range.second, 0);
}

TEST_F(Panel, AFrameDrawsTheBackgroundAndOnlyTheChildrenInView)
{
    CKyPanel panel;
    Fill(panel);
    panel.SetBackgroundColor(RGB(0, 0, 255));
    CBackBuffer frame(m_hWnd);
    frame.Fill(0x0000);
    panel.Draw(frame.Dc());
    EXPECT_EQ(m_log, (std::vector<std::string> { "c0 draw", "c1 draw", "c2 draw", "c3 draw", "c4 draw" }));
    EXPECT_EQ(frame.At(10, 10), 0x001F);
    EXPECT_EQ(frame.At(10, 399), 0x001F);
    EXPECT_EQ(frame.At(10, 400), 0x0000) << "clipped to the panel";
    // Scrolled: every child drawn gets the scroll offset; those out of view keep theirs.
    m_log.clear();
    panel.GetGesture().ScrollGestureTo(-250, true, true);
    panel.Draw(frame.Dc());
    EXPECT_EQ(m_log, (std::vector<std::string> { "c2 draw", "c3 draw", "c4 draw", "c5 draw", "c6 draw" }));
    auto* pFifth = static_cast<CRecorder*>(panel.GetChildControl(5));
    EXPECT_EQ(pFifth->GetDrawRect().top, 250);
    EXPECT_EQ(static_cast<CRecorder*>(panel.GetChildControl(9))->GetDrawRect().top, 900);
    // The clip is the one the context had before.
    RECT clip {};
    GetClipBox(frame.Dc(), &clip);
    EXPECT_EQ(clip.bottom, 800);
    // Without a background nothing is filled; a null background changes nothing.
    pt::DebugCapture capture;
    panel.SetBackgroundControl(nullptr);
    EXPECT_NE(panel.GetBackgroundControl(), nullptr);
    EXPECT_TRUE(capture.Contains("CKyPanel::SetBackgroundControl..Error CPR(pControl):.\\KyPanel line "));
}

// Hands out no child at index 1 once the frame's range has been taken, as a child list
// that changes under a frame would.
class CHoledPanel : public CKyPanel {
public:
    CKyControl* GetChildControl(int nIndex) override
    {
        ++m_nCalls;
        if (m_bHoled && nIndex == 1 && m_nCalls > GetChildCount())
            return nullptr;
        return CKyPanel::GetChildControl(nIndex);
    }
    bool m_bHoled { false };
    int m_nCalls { 0 };
};

TEST_F(Panel, AMissingChildEndsTheFrameWithTheClipPutBack)
{
    CHoledPanel panel;
    Fill(panel, 4);
    panel.SetRect(100, 100, 300, 300, true);
    CBackBuffer frame(m_hWnd);
    panel.m_bHoled = true;
    panel.m_nCalls = 0;
    pt::DebugCapture capture;
    EXPECT_EQ(panel.Draw(frame.Dc()), 0);
    EXPECT_TRUE(capture.Contains("CKyPanel::Draw..Error pControl = this->GetChildControl(1) : .\\KyPanel, line "));
    RECT clip {};
    GetClipBox(frame.Dc(), &clip);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, 480);
    EXPECT_EQ(clip.bottom, 800);
}

TEST_F(Panel, EveryHundredPixelsOfScrollingTickOnceExceptAtTheEnds)
{
    // Content 500 taller than the panel: the limit is 5 steps; steps -1 to -4 tick.
    CKyPanel panel;
    Fill(panel, 9);
    CBackBuffer frame(m_hWnd);
    for (int y = 0; y >= -500; y -= 10) {
        panel.GetGesture().ScrollGestureTo(y, false, true);
        panel.Draw(frame.Dc());
    }
    EXPECT_EQ(Ticks(), 4);
    // Back up again: each change inside the band ticks once more.
    for (int y = -500; y <= 0; y += 10) {
        panel.GetGesture().ScrollGestureTo(y, false, true);
        panel.Draw(frame.Dc());
    }
    EXPECT_EQ(Ticks(), 8);
    // Off, it is silent.
    pt::ResetFeedback();
    panel.SetStepVibration(false);
    panel.GetGesture().ScrollGestureTo(-250, false, true);
    panel.Draw(frame.Dc());
    EXPECT_EQ(Ticks(), 0);
}

TEST_F(Panel, ATapReleasesTheChildrenInViewUncancelledAndAFlickCancelsThemAll)
{
    CKyPanel panel;
    Fill(panel);
    EXPECT_EQ(panel.OnLButtonDown(100, 150), 0);
    EXPECT_TRUE(panel.IsActive());
    EXPECT_EQ(m_log, (std::vector<std::string> { "c0 down", "c1 down", "c2 down", "c3 down", "c4 down" }));
    m_log.clear();
    pt::AdvanceClock(50);
    panel.OnLButtonUp(100, 150, true);
    std::vector<std::string> ups;
    for (const std::string& line : m_log)
        if (line.find(" up") != std::string::npos)
            ups.push_back(line);
    EXPECT_EQ(ups, (std::vector<std::string> { "c0 up", "c1 up", "c2 up", "c3 up", "c4 up", "c5 up cancel",
                       "c6 up cancel", "c7 up cancel", "c8 up cancel", "c9 up cancel" }));
    EXPECT_FALSE(panel.IsActive());
    // A flick: every child gets cancelled.
    m_log.clear();
    panel.OnLButtonDown(100, 350);
    pt::AdvanceClock(20);
    panel.OnMouseMove(100, 300);
    pt::AdvanceClock(20);
    panel.OnMouseMove(100, 250);
    pt::AdvanceClock(20);
    panel.OnMouseMove(100, 200);
    m_log.clear();
    panel.OnLButtonUp(100, 200, false);
    for (const std::string& line : m_log) {
        if (line.find(" up") != std::string::npos) {
            EXPECT_NE(line.find("cancel"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(panel.GetGesture().IsMoving());
    // Outside, or disabled, the panel takes nothing.
    EXPECT_EQ(panel.OnLButtonDown(100, 500), 1);
    panel.SetEnable(false, false);
    EXPECT_EQ(panel.OnLButtonDown(100, 100), 1);
    EXPECT_EQ(panel.OnMouseMove(100, 100), 1);
}

TEST_F(Panel, ALongPressReachesEveryChildInViewEvenAfterOneHasTakenIt)
{
    CKyPanel panel;
    Fill(panel);
    static_cast<CRecorder*>(panel.GetChildControl(1))->m_nLongResult = 0;
    static_cast<CRecorder*>(panel.GetChildControl(3))->m_nLongResult = 0;
    panel.OnLButtonDown(100, 150);
    m_log.clear();
    EXPECT_EQ(panel.OnLongPress(100, 150, false), 0);
    EXPECT_EQ(m_log, (std::vector<std::string> { "c0 long", "c1 long", "c2 long", "c3 long", "c4 long" }));
}

TEST_F(Panel, AnExclusivePopupIsDrawnAloneAndTakesEveryEvent)
{
    CKyPanel panel;
    Fill(panel);
    CRecorder popup("popup", &m_log, { 0, 0, 480, 400 });
    EXPECT_EQ(panel.SetPopup(&popup, true), nullptr);
    CBackBuffer frame(m_hWnd);
    panel.Draw(frame.Dc());
    EXPECT_EQ(m_log, (std::vector<std::string> { "popup draw" }));
    m_log.clear();
    panel.OnLButtonDown(10, 10);
    panel.OnMouseMove(10, 20);
    panel.OnLButtonUp(10, 20, false);
    panel.OnKeyDown(0x28, 0);
    EXPECT_EQ(m_log, (std::vector<std::string> { "popup down", "popup move", "popup up", "popup release 10,20",
                         "popup keydown 40" }));
    // Not exclusive: the children are drawn, the popup still takes the input.
    EXPECT_EQ(panel.SetPopup(&popup, false), &popup);
    m_log.clear();
    panel.Draw(frame.Dc());
    EXPECT_EQ(m_log.size(), 5u);
    EXPECT_EQ(m_log.front(), "c0 draw");
    // Enter held long: the popup gets a cancelled long press at its centre.
    m_log.clear();
    panel.OnKeyLongPress();
    EXPECT_EQ(m_log, (std::vector<std::string> { "popup long" }));
    panel.SetPopup(nullptr, false);
}

TEST_F(Panel, AKeyLongPressReachesOnlyTheInnerPanels)
{
    CKyPanel outer;
    outer.SetRect(0, 0, 480, 800, true);
    auto* pInner = new CKyPanel;
    pInner->SetRect(0, 0, 480, 400, true);
    auto* pPopup = new CRecorder("inner popup", &m_log, { 0, 0, 100, 100 });
    pInner->AddControl(pPopup, -1);
    pInner->SetPopup(pPopup, false);
    outer.AddControl(pInner, -1);
    outer.AddControl(new CRecorder("plain", &m_log, { 0, 0, 480, 800 }), -1);
    EXPECT_EQ(outer.OnKeyLongPress(), 0);
    EXPECT_EQ(m_log, (std::vector<std::string> { "inner popup long" }));
}

TEST_F(Panel, ClosingAMenuReleasesThePressedChildrenInViewWithoutAClick)
{
    CKyPanel panel;
    Fill(panel);
    auto* pInner = new CKyPanel;
    panel.AddControl(pInner, 0);
    auto* pDeep = new CRecorder("deep", &m_log, { 0, 0, 480, 50 });
    pInner->AddControl(pDeep, -1);
    pInner->SetRect(0, 0, 480, 50, true);
    pDeep->SetPress(true, false);
    panel.GetChildControl(2)->SetPress(true, false);
    panel.GetChildControl(9)->SetPress(true, false);
    m_log.clear();
    panel.CallOnReleaseToChildcontrol();
    EXPECT_FALSE(pDeep->IsPressed());
    EXPECT_FALSE(panel.GetChildControl(2)->IsPressed());
    EXPECT_TRUE(panel.GetChildControl(9)->IsPressed()) << "out of view";
    for (const std::string& line : m_log) {
        EXPECT_NE(line.find("cancel"), std::string::npos) << line;
    }
    EXPECT_TRUE(panel.GetGesture().IsMoving());
}

TEST_F(Panel, DeferredDeletionsWaitForTheirFrameAndDropWhatIsAlreadyGone)
{
    CBaseGUI screen;
    screen.Load(m_hWnd);
    screen.Open(0);
    CKyPanel& panel = *screen.GetPanel();
    auto* pParent = new CKyControl;
    panel.AddControl(pParent, -1);
    auto* pLater = new CKyControl;
    auto* pNow = new CKyControl;
    auto* pGone = new CKyControl;
    pParent->AddControl(pLater, -1);
    pParent->AddControl(pNow, -1);
    pParent->AddControl(pGone, -1);
    pLater->SetDeleteFrame(3);
    panel.ScheduleDeferredDelete(pParent, pLater);
    panel.ScheduleDeferredDelete(pParent, pNow);
    panel.ScheduleDeferredDelete(pParent, pGone);
    // Gone before its time came: the pair goes without the child being touched.
    pGone->RemoveFromParent();
    delete pGone;
    auto* pOrphanParent = new CKyControl;
    auto* pOrphan = new CKyControl;
    pOrphanParent->AddControl(pOrphan, -1);
    panel.ScheduleDeferredDelete(pOrphanParent, pOrphan);
    delete pOrphanParent;
    panel.ProcessDeferredDeletes();
    EXPECT_EQ(pParent->GetChildCount(), 1);
    EXPECT_EQ(pParent->GetChildControl(0), pLater);
    EXPECT_EQ(panel.GetDeferredDeleteCount(), 1u);
    for (int i = 0; i < 3; ++i)
        screen.OnTimer(CBaseGUI::TIMERID_RENDER);
    panel.ProcessDeferredDeletes();
    EXPECT_EQ(pParent->GetChildCount(), 0);
    EXPECT_EQ(panel.GetDeferredDeleteCount(), 0u);
    screen.Close(false);
}

TEST_F(Panel, AChildThatTookTheTouchAndIsDeletedGetsNoMoreOfIt)
{
    // An inner panel takes the pen-down and is scheduled for deletion (a row that goes
    // once touched); the next paint deletes it while the finger is still down.
    pt::SetSleepAdvancesClock(true);
    CBaseGUI screen;
    screen.Load(m_hWnd);
    screen.Open(0);
    CKyPanel& panel = *screen.GetPanel();
    auto* pInner = new CKyPanel;
    pInner->AddControl(new CRecorder("row", &m_log, { 0, 0, 480, 100 }), -1);
    pInner->SetRect(0, 0, 480, 100, true);
    panel.AddControl(pInner, -1);
    panel.UpdateContentExtent(0, 0);
    screen.OnLButtonDown(0, MAKELPARAM(100, 50));
    ASSERT_EQ(panel.GetActiveChild(), pInner);
    panel.ScheduleDeferredDelete(&panel, pInner);
    PaintScreen(m_hWnd, screen);
    ASSERT_EQ(panel.GetChildCount(), 0);
    EXPECT_EQ(panel.GetActiveChild(), nullptr);
    m_log.clear();
    screen.OnMouseMove(0, MAKELPARAM(100, 60));
    screen.OnLButtonUp(0, MAKELPARAM(100, 60));
    EXPECT_TRUE(m_log.empty());
    screen.Close(false);
}

TEST_F(Panel, WhileItSlidesThePanelIgnoresInputAndCarriesItsChildren)
{
    CKyPanel panel;
    Fill(panel, 3);
    panel.SetOffset(-480, 0);
    StartSlide(panel.GetSlide(), -480, 0, 1, 50);
    CBackBuffer frame(m_hWnd);
    panel.Draw(frame.Dc());
    EXPECT_EQ(panel.GetOffset().x, -405);
    EXPECT_FALSE(panel.IsEnabled());
    EXPECT_EQ(panel.GetChildControl(2)->GetOffset().x, -405);
    EXPECT_EQ(panel.OnLButtonDown(100, 100), 1);
    int frames = 1;
    while (!panel.IsEnabled() && frames < 50) {
        panel.Draw(frame.Dc());
        ++frames;
    }
    // Eleven positions, then the frame that finds it at rest.
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(panel.GetOffset().x, 0);
    EXPECT_EQ(panel.GetChildControl(0)->GetDrawRect().left, 0);
}

} // namespace
