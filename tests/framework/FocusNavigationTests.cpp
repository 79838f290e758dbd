// The arrow keys among a panel's children, with the cases worked out from the finders'
// rules (tolerance T = S(20) = 20 at 192 dots per inch): lines chained within T, the
// choice across a line by the screen's user value, wrapping in a root panel, hand-over in
// an inner one, and the scroll that brings the focused child into view.

#include "framework/CBaseGUI.h"
#include "framework/CKyPanel.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

using namespace fwtest;

constexpr int LEFT = 0x25, UP = 0x26, DOWN = 0x28;

class FocusNavigation : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_hWnd = MakeWindow();
        m_screen.Load(m_hWnd);
        m_screen.Open(0);
        m_pPanel = m_screen.GetPanel();
        m_pPanel->SetRect(0, 0, 480, 400, true);
    }
    void TearDown() override
    {
        m_screen.Close(false);
        FrameworkTest::TearDown();
    }
    CKyControl* Add(RECT r, bool bFocusable = true)
    {
        auto* pChild = new CKyControl;
        pChild->SetRect(r.left, r.top, r.right, r.bottom, true);
        pChild->SetFocusable(bFocusable);
        m_pPanel->AddControl(pChild, -1);
        m_pPanel->UpdateContentExtent(0, 0);
        return pChild;
    }
    // Puts the focus on a child and shows it, as a pen down and an arrow would.
    void Focus(int nIndex)
    {
        m_screen.SetFocus(m_pPanel, m_pPanel->GetChildControl(nIndex));
        m_screen.ShowFocus(true);
    }
    int ScrollY() { return m_pPanel->GetGesture().GetOffset(nullptr).y; }

    HWND m_hWnd { nullptr };
    CBaseGUI m_screen;
    CKyPanel* m_pPanel { nullptr };
};

TEST_F(FocusNavigation, APanelWithoutFocusableChildrenHasNowhereToGo)
{
    Add({ 0, 0, 100, 100 }, false);
    Add({ 0, 100, 100, 200 }, false);
    CKyPanel& panel = *m_pPanel;
    EXPECT_EQ(panel.GetDownFocusIndex(), -1);
    EXPECT_EQ(panel.GetUpFocusIndex(), -1);
    EXPECT_EQ(panel.GetRightFocusIndex(), -1);
    EXPECT_EQ(panel.GetLeftFocusIndex(), -1);
    EXPECT_EQ(panel.GetStartFocusIndex(), -1);
    EXPECT_EQ(panel.GetEndFocusIndex(), -1);
    m_screen.ShowFocus(true);
    m_pPanel->SetFocusIndex(0);
    EXPECT_EQ(m_pPanel->OnKeyDown(LEFT, 0), 1);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), 0);
    EXPECT_EQ(m_pPanel->OnKeyDown(DOWN, 0), 1);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), -1);
}

TEST_F(FocusNavigation, DownChoosesAcrossTheLineByTheScreensUserValue)
{
    Add({ 250, 0, 350, 50 });   // 0, focused
    Add({ 0, 60, 100, 110 });   // 1
    Add({ 200, 60, 300, 110 }); // 2
    Focus(0);
    // User value 0: the left edge nearest 0.
    EXPECT_EQ(m_pPanel->GetDownFocusIndex(), 1);
    // Otherwise the left edge nearest the focused child's.
    m_screen.SetUserValue(1);
    EXPECT_EQ(m_pPanel->GetDownFocusIndex(), 2);
    m_screen.SetUserValue(0);
    // Equal left edges: the later child.
    Add({ 0, 60, 100, 110 }); // 3
    EXPECT_EQ(m_pPanel->GetDownFocusIndex(), 3);
}

TEST_F(FocusNavigation, LinesChainWithinTheToleranceAndANearerTopStartsAfresh)
{
    Add({ 0, 40, 100, 90 });     // 0, focused: bottom 90
    Add({ 300, 100, 400, 110 }); // 1: top 100, 10 below
    Add({ 200, 115, 300, 125 }); // 2: 25, within 20 of 10
    Add({ 100, 130, 200, 140 }); // 3: 40, within 20 of 25
    Focus(0);
    // The three are one line; the choice is the left edge nearest 0.
    EXPECT_EQ(m_pPanel->GetDownFocusIndex(), 3);
    // A fourth at 95 (5 below) is 35 nearer than the last: the list starts again with it.
    Add({ 400, 95, 480, 99 }); // 4
    EXPECT_EQ(m_pPanel->GetDownFocusIndex(), 4);
}

TEST_F(FocusNavigation, RightGathersEveryNearestSoFarAndChoosesTheNearestTop)
{
    Add({ 0, 100, 100, 200 });   // 0, focused: right 100, top 100
    Add({ 200, 150, 250, 180 }); // 1: 100 away
    Add({ 150, 120, 170, 180 }); // 2: 50 away
    Add({ 180, 100, 190, 180 }); // 3: 80 away, passed over
    Add({ 120, 300, 130, 310 }); // 4: not beside it
    Focus(0);
    // Of 1 and 2 the top nearer 100 wins.
    EXPECT_EQ(m_pPanel->GetRightFocusIndex(), 2);
    EXPECT_EQ(m_pPanel->GetLeftFocusIndex(), -1);
    // Left from 1 (left 200, top 150): 0, 2 and 3 come ever nearer (100, 30, 10 away) and
    // are all gathered; 2's top is nearest.
    m_pPanel->SetFocusIndex(1);
    EXPECT_EQ(m_pPanel->GetLeftFocusIndex(), 2);
}

TEST_F(FocusNavigation, TheStartLineHoldsTopsWithinTheToleranceOfEachOther)
{
    Add({ 100, 10, 200, 60 }); // 0
    Add({ 50, 15, 90, 60 });   // 1
    Add({ 0, 100, 40, 150 });  // 2
    EXPECT_EQ(m_pPanel->GetStartFocusIndex(), 1);
    EXPECT_TRUE(m_pPanel->IsStartLine(0));
    EXPECT_TRUE(m_pPanel->IsStartLine(1));
    EXPECT_FALSE(m_pPanel->IsStartLine(2));
    EXPECT_FALSE(m_pPanel->IsStartLine(-1));
    EXPECT_TRUE(m_pPanel->IsEndLine(2));
    EXPECT_EQ(m_pPanel->GetEndFocusIndex(), 2);
}

TEST_F(FocusNavigation, TheFirstArrowShowsTheFocusThenArrowsMoveAndWrapInTheRootPanel)
{
    for (int i = 0; i < 3; ++i)
        Add({ 0, i * 100, 480, (i + 1) * 100 });
    // No focus yet: the first arrow goes to the start line.
    EXPECT_EQ(m_pPanel->OnKeyDown(DOWN, 0), 0);
    EXPECT_EQ(m_screen.GetFocusControl(), m_pPanel->GetChildControl(0));
    EXPECT_TRUE(m_screen.IsFocusShown());
    EXPECT_TRUE(m_pPanel->GetChildControl(0)->IsFocused());
    // A pen down hides it; the next arrow only shows it again.
    m_screen.ShowFocus(false);
    EXPECT_FALSE(m_pPanel->GetChildControl(0)->IsFocused());
    EXPECT_EQ(m_pPanel->OnKeyDown(DOWN, 0), 0);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), 0);
    EXPECT_TRUE(m_pPanel->GetChildControl(0)->IsFocused());
    EXPECT_EQ(m_pPanel->OnKeyDown(DOWN, 0), 0);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), 1);
    EXPECT_FALSE(m_pPanel->GetChildControl(0)->IsFocused());
    m_pPanel->OnKeyDown(DOWN, 0);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), 2);
    // Down on the last line wraps to the first; up on the first to the last.
    m_pPanel->OnKeyDown(DOWN, 0);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), 0);
    m_pPanel->OnKeyDown(UP, 0);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), 2);
    // The shown focus has Enter as its hot key.
    EXPECT_EQ(m_pPanel->GetChildControl(2)->GetMessageRecord()->nHotKey, 13);
    // Other keys go to the children.
    EXPECT_EQ(m_pPanel->OnKeyDown(65, 0), 1);
}

TEST_F(FocusNavigation, AnInnerPanelHandsTheKeyBackAtItsFirstAndLastLine)
{
    Add({ 0, 0, 480, 100 });
    auto* pInner = new CKyPanel;
    pInner->SetRect(0, 100, 480, 300, true);
    m_pPanel->AddControl(pInner, -1);
    for (int i = 0; i < 2; ++i) {
        auto* pChild = new CKyControl;
        pChild->SetRect(0, 100 + i * 100, 480, 200 + i * 100, true);
        pChild->SetFocusable(true);
        pInner->AddControl(pChild, -1);
    }
    pInner->UpdateContentExtent(0, 0);
    m_pPanel->UpdateContentExtent(0, 0);
    Focus(0);
    // Down from the outer child goes into the inner panel and on to its first child.
    EXPECT_EQ(m_pPanel->OnKeyDown(DOWN, 0), 0);
    EXPECT_EQ(m_pPanel->GetFocusIndex(), 1);
    EXPECT_EQ(pInner->GetFocusIndex(), 0);
    EXPECT_EQ(m_screen.GetFocusPanel(), pInner);
    // Up on the inner panel's first line: the key is handed back, and the outer panel
    // moves the focus.
    EXPECT_EQ(pInner->OnKeyDown(UP, 0), 1);
    EXPECT_EQ(pInner->GetFocusIndex(), -1);
}

TEST_F(FocusNavigation, TheFocusedChildIsScrolledIntoViewTenPixelsFromTheEdge)
{
    for (int i = 0; i < 10; ++i)
        Add({ 0, i * 100, 480, (i + 1) * 100 });
    HWND hWnd = m_hWnd;
    auto draw = [&] {
        CBackBuffer frame(hWnd);
        m_pPanel->Draw(frame.Dc());
    };
    draw();
    // Down to the sixth child: its bottom 10 above the panel's bottom.
    EXPECT_EQ(m_pPanel->MoveFocusTo(5, DOWN, 0), 0);
    EXPECT_EQ(ScrollY(), 400 - 600 - 10);
    draw();
    // The last one: -610, held to the limit -600.
    m_pPanel->MoveFocusTo(9, DOWN, 0);
    EXPECT_EQ(ScrollY(), -600);
    draw();
    // Up to the fifth: its top 10 below the panel's top.
    m_pPanel->MoveFocusTo(4, UP, 0);
    EXPECT_EQ(ScrollY(), -390);
    draw();
    // One in view does not scroll; the first line goes back to 0.
    m_pPanel->MoveFocusTo(5, DOWN, 0);
    EXPECT_EQ(ScrollY(), -390);
    m_pPanel->MoveFocusTo(0, UP, 0);
    EXPECT_EQ(ScrollY(), 0);
    EXPECT_EQ(m_pPanel->MoveFocusTo(10, DOWN, 0), 1);
}

} // namespace
