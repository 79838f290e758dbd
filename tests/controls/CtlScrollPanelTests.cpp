// The scroll bar and the scroll panel: the bar's page, thumb and position from the
// content, scrolling with its feedback, the up and down keys with the focus, keys that the
// panel leaves to the application, the deferred relayout, the assertions about the
// panel's children, and the divisors that can be zero.
//
// The panel is 480 x 200 at y = 100 on the 480 x 800 screen; its bar strip is 15 px wide
// (1/32 of 480). The bar's track caps are 10 px long at that thickness, so its middle is
// 200 - 2 x 10 = 180 px.

#include "controls/CtlScrollPanel.h"

#include "layouts/LayoutNotation.h"
#include "tests/controls/ToolkitTesting.h"
#include "tests/support/Raised.h"

using namespace toolkittest;
using namespace LayoutNotation;
using controltest::CTestControl;

namespace {

constexpr uint32_t kThumb = 0xffffff00;
constexpr uint32_t kTrack = 0xff404040;

class ScrollPanel : public ToolkitViewTest {
protected:
    void SetUp() override
    {
        ToolkitViewTest::SetUp();
        RegisterSolidImage(37, 15, 8, kThumb);
        RegisterSolidImage(38, 15, 4, kThumb);
        RegisterSolidImage(39, 15, 8, kThumb);
        RegisterSolidImage(40, 15, 10, kTrack);
        RegisterSolidImage(41, 15, 4, kTrack);
        RegisterSolidImage(42, 15, 10, kTrack);
        m_pPanel = CtlScrollPanel::Create(m_pView);
        m_pPanel->SetScrollBarImages(37, 38, 39, 40, 41, 42);
    }
    // nCount rows of nHeight px, element 500/i each below the one before, bound to a
    // control that takes the focus.
    void AddRows(int nCount, int32_t nHeight)
    {
        Builder b(m_pPanel->GetContentLayout());
        for (int i = 0; i < nCount; ++i) {
            b.Begin(500, i).Left(Parent().Left()).Right(Parent().Right());
            if (i == 0)
                b.Top(Parent().Top());
            else
                b.Top(Id(500, i - 1).Bottom());
            b.Height(Px(nHeight)).End();
            CTestControl* pRow = CTestControl::MakeClear(m_pPanel->GetContent(), { 0, 0, 1, 1 });
            pRow->BindLayout(FindLayoutElement(m_pPanel->GetContentLayout(), 500, i));
            m_rows.push_back(pRow);
        }
        ResetLayoutConditions(m_pPanel->GetInnerLayout());
    }
    void Place() { m_pPanel->SetWindowRect({ 0, 100, 480, 300 }); }

    CtlScrollPanel* m_pPanel { nullptr };
    std::vector<CTestControl*> m_rows;
};

TEST_F(ScrollPanel, TheBarShowsAThirdOfSixHundredPixelsAndFollowsTheScroll)
{
    AddRows(6, 100);
    Place();
    CtlScrollBar* pBar = m_pPanel->GetScrollBar();
    EXPECT_TRUE(m_pPanel->IsBarNeeded());
    EXPECT_EQ(RectHeight(m_pPanel->GetContentExtent()), 600);
    EXPECT_EQ(RectHeight(m_pPanel->GetWindowOnContent()), 200);
    // 200 x 100 / 600 = 33; 180 x 33 / 100 = 59.
    EXPECT_EQ(pBar->GetPage(), 33);
    EXPECT_EQ(pBar->GetPartLength(CtlScrollBar::TRACK_MIDDLE), 180);
    EXPECT_EQ(pBar->GetThumbLength(), 59);
    EXPECT_FALSE(pBar->IsSelfVisible());
    EXPECT_FALSE(RectDiffers(pBar->GetRect(), { 465, 0, 480, 200 }));

    m_pPanel->ScrollBy(200);
    // 200 x 100 / (600 - 200) = 50.
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 200);
    EXPECT_EQ(pBar->GetPosition(), 50);
    EXPECT_TRUE(pBar->IsSelfVisible());
    EXPECT_FALSE(RectDiffers(m_rows[2]->GetRect(), { 0, 0, 480, 100 }));
    Pump();
    // The thumb starts after the 10 px cap, 50 x (180 - 59) / 100 = 60 px down: at 170 on
    // the screen, 59 px long.
    EXPECT_EQ(pt::ScreenPixel(470, 100 + 5), Rgb565(kTrack));
    EXPECT_EQ(pt::ScreenPixel(470, 100 + 69), Rgb565(kTrack));
    EXPECT_EQ(pt::ScreenPixel(470, 100 + 70), Rgb565(kThumb));
    EXPECT_EQ(pt::ScreenPixel(470, 100 + 128), Rgb565(kThumb));
    EXPECT_EQ(pt::ScreenPixel(470, 100 + 129), Rgb565(kTrack));
    SaveScreen("scroll-panel");

    // Shown for 20 ticks after the scroll, then hidden.
    Ticks(20);
    EXPECT_TRUE(pBar->IsSelfVisible());
    Ticks(1);
    EXPECT_FALSE(pBar->IsSelfVisible());
}

TEST_F(ScrollPanel, ScrollingPlaysTheEndFeedbackAtEitherEndAndTheStepFeedbackBetween)
{
    AddRows(6, 100);
    Place();
    struct Case {
        int32_t nFrom;
        int32_t dy;
        int32_t nTo;
        int nKind;
    };
    for (const Case& c : { Case { 30, -50, 0, 5 }, Case { 400, 10, 400, 5 }, Case { 200, 10, 210, 4 },
             Case { 0, -10, 0, 5 }, Case { 395, 10, 400, 4 } }) {
        m_pPanel->ScrollBy(c.nFrom - m_pPanel->GetScrollOffset());
        ASSERT_EQ(m_pPanel->GetScrollOffset(), c.nFrom);
        pt::ResetFeedback();
        m_pPanel->ScrollBy(c.dy);
        EXPECT_EQ(m_pPanel->GetScrollOffset(), c.nTo) << c.nFrom << " + " << c.dy;
        EXPECT_EQ(FeedbackKinds(), (std::vector<int> { c.nKind })) << c.nFrom << " + " << c.dy;
    }
}

TEST_F(ScrollPanel, ContentNoTallerThanTheWindowNeedsNoBar)
{
    AddRows(2, 100);
    Place();
    EXPECT_FALSE(m_pPanel->IsBarNeeded());
    pt::ResetFeedback();
    m_pPanel->ScrollBy(30);
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 0);
    EXPECT_FALSE(m_pPanel->GetScrollBar()->IsSelfVisible());
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 5 }));
}

TEST_F(ScrollPanel, DownToAHalfHiddenChildScrollsJustEnoughToShowIt)
{
    // Rows of 150 px: the second lies from 150 to 300, half below the window.
    AddRows(4, 150);
    Place();
    m_rows[0]->SetFocus();
    Pump();
    pt::PressKey(VK_DOWN);
    Pump();
    EXPECT_EQ(Shell().GetFocusedControl(), m_rows[1]);
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 100);
    EXPECT_EQ(m_pPanel->GetTrackedControl(), m_rows[1]);
    // Back up: the first row is half above the window and comes back into it.
    pt::PressKey(VK_UP);
    Pump();
    EXPECT_EQ(Shell().GetFocusedControl(), m_rows[0]);
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 0);
}

// A scroll moves the rows that were in the window or come into it, and no other, so that a
// step down a thousand rows costs what the rows in view cost. Wherever the window goes,
// every row in it stands in its place, and every other lies outside it.
TEST_F(ScrollPanel, AScrollMovesOnlyTheRowsInViewAndEveryRowInViewStandsInItsPlace)
{
    AddRows(1000, 50);
    Place();
    int32_t const nWidth = RectWidth(m_pPanel->GetWindowOnContent());
    struct Case {
        int32_t dy;
        int nFirstMoved, nLastMoved; // rows 50 px each in a window 200 px high
        int nFirstAgain, nLastAgain;
    } const cases[] = {
        { 30, 0, 4, -1, -1 },         // 0..200 to 30..230
        { 20000, 0, 4, 400, 404 },    // to 20030..20230
        { -20030, 400, 404, 0, 3 },   // back to the top
        { 50000, 0, 3, 996, 999 },    // past the end: 49800..50000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        for (CTestControl* pRow : m_rows)
            pRow->m_resizes.clear();
        m_pPanel->ScrollBy(c.dy);
        int32_t const nTop = m_pPanel->GetScrollOffset();
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
            bool const bMoved = (i >= c.nFirstMoved && i <= c.nLastMoved) || (i >= c.nFirstAgain && i <= c.nLastAgain);
            EXPECT_EQ(m_rows[i]->m_resizes.size(), bMoved ? 1u : 0u) << "row " << i;
            RECT const place { 0, 50 * i - nTop, nWidth, 50 * i + 50 - nTop };
            if (place.bottom > 0 && place.top < 200)
                EXPECT_FALSE(RectDiffers(m_rows[i]->GetRect(), place)) << "row " << i;
            else
                EXPECT_TRUE(m_rows[i]->GetRect().bottom <= 0 || m_rows[i]->GetRect().top >= 200) << "row " << i;
        }
    }
}

TEST_F(ScrollPanel, DownOnTheLastChildAtTheEndIsLeftToTheParent)
{
    AddRows(4, 150);
    Place();
    m_rows[3]->SetFocus();
    Pump();
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 400);
    InputEvent const down { 1, VK_DOWN, 0, 0 };
    EXPECT_FALSE(m_pPanel->OnInput(&down));
    EXPECT_EQ(Shell().GetFocusedControl(), m_rows[3]);
    // Further up, with no other child to come to, the window moves by a step of
    // min(800 / 8, 200 / 4) = 50 px and the focus stays.
    m_pPanel->ScrollBy(-200);
    ASSERT_EQ(m_pPanel->GetScrollOffset(), 200);
    EXPECT_TRUE(m_pPanel->OnInput(&down));
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 250);
    EXPECT_EQ(Shell().GetFocusedControl(), m_rows[3]);
}

TEST_F(ScrollPanel, EscapeAndOtherKeysFromAFocusedRowReachTheShell)
{
    AddRows(6, 100);
    Place();
    std::vector<std::pair<UINT, WPARAM>> keys;
    Shell().m_onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM) {
        if (uMsg == WM_KEYDOWN || uMsg == WM_KEYUP)
            keys.push_back({ uMsg, wParam });
    };
    m_rows[1]->SetFocus();
    Pump();
    pt::PressKey(VK_ESCAPE);
    pt::PressKey(VK_RETURN);
    Pump();
    std::vector<std::pair<UINT, WPARAM>> const expected { { WM_KEYDOWN, VK_ESCAPE }, { WM_KEYUP, VK_ESCAPE },
        { WM_KEYDOWN, VK_RETURN }, { WM_KEYUP, VK_RETURN } };
    EXPECT_EQ(keys, expected);
    // The pen stays with the panel.
    InputEvent const pen { 1, INPUT_PEN, 5, 5 };
    EXPECT_TRUE(m_pPanel->OnInput(&pen));
    InputEvent const release { 0, VK_DOWN, 0, 0 };
    EXPECT_FALSE(m_pPanel->OnInput(&release));
}

TEST_F(ScrollPanel, TheFocusEnteringFromOutsideIsScrolledIntoViewByTheDeferredRelayout)
{
    AddRows(6, 100);
    Place();
    m_rows[4]->SetFocus();
    EXPECT_TRUE(m_pPanel->IsRelayoutQueued());
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 0);
    Pump();
    // Row 4 (400 to 500) ends at the window's bottom.
    EXPECT_EQ(m_pPanel->GetScrollOffset(), 300);
    EXPECT_EQ(m_pPanel->GetScrollBar()->GetPosition(), 75);

    // The tracked control is forgotten when it dies.
    EXPECT_EQ(m_pPanel->GetTrackedControl(), m_rows[4]);
    m_pView->SetFocus();
    delete m_rows[4];
    EXPECT_EQ(m_pPanel->GetTrackedControl(), nullptr);
}

TEST_F(ScrollPanel, ManyRequestsMakeOneRelayout)
{
    int nLayouts = 0;
    m_pPanel->SetLayoutHandler(CDelegate(&nLayouts, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); }));
    AddRows(3, 100);
    Place();
    nLayouts = 0;
    m_pPanel->RequestRelayout();
    m_pPanel->RequestRelayout();
    m_pPanel->RequestRelayout();
    Pump();
    EXPECT_EQ(nLayouts, 1);
    EXPECT_TRUE(m_pPanel->IsBarNeeded());
}

TEST_F(ScrollPanel, OnlyTheContentPanelMayHoldTheScrolledControls)
{
    // Grandchildren come through the content panel: they are welcome and enable the panel.
    EXPECT_EQ(m_pPanel->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    CTestControl* pRow = CTestControl::MakeClear(m_pPanel->GetContent(), { 0, 0, 10, 10 });
    EXPECT_EQ(m_pPanel->GetContent()->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(m_pPanel->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(pRow->GetEnableState(), ENABLE_STATE_ENABLED);

    CTestControl* pStray = new CTestControl;
    EXPECT_EQ(testsupport::PanicOf([&] { pStray->Create(m_pPanel, nullptr, nullptr); }),
        std::make_pair(std::u16string(u"CtlScrollPanel"), 49));
    delete pStray;

    // A content child bound nowhere, or outside #28, fails the relayout.
    EXPECT_EQ(testsupport::PanicOf([&] { m_pPanel->Relayout(); }), std::make_pair(std::u16string(u"CtlScrollPanel"), 110));
    pRow->BindLayout(FindLayoutElement(m_pPanel->GetInnerLayout(), 27, -1));
    EXPECT_EQ(testsupport::PanicOf([&] { m_pPanel->Relayout(); }), std::make_pair(std::u16string(u"CtlScrollPanel"), 110));
    pRow->BindLayout(m_pPanel->GetContentLayout());
    EXPECT_EQ(testsupport::PanicOf([&] { m_pPanel->Relayout(); }).second, -1);
}

TEST_F(ScrollPanel, ARelayoutBeforeThePanelHasAHeightDividesByNothing)
{
    // No content and no window yet: a full page.
    m_pPanel->RequestRelayout();
    Pump();
    EXPECT_EQ(RectHeight(m_pPanel->GetContentExtent()), 0);
    EXPECT_EQ(m_pPanel->GetScrollBar()->GetPage(), 100);
    EXPECT_FALSE(m_pPanel->IsBarNeeded());
    // 300 px of content in a window of 0, then of 200 px.
    AddRows(3, 100);
    m_pPanel->RequestRelayout();
    Pump();
    EXPECT_EQ(m_pPanel->GetScrollBar()->GetPage(), 0);
    Place();
    EXPECT_EQ(m_pPanel->GetScrollBar()->GetPage(), 66);
    EXPECT_EQ(m_pPanel->GetScrollBar()->GetThumbLength(), 118);
    // The thumb's caps survived the page of 0.
    EXPECT_EQ(m_pPanel->GetScrollBar()->GetPartLength(CtlScrollBar::THUMB_BEGIN), 8);
}

TEST_F(ScrollPanel, ADisplayChangeLaysOutOnlyAPanelThatNoElementPlaces)
{
    int nLayouts = 0;
    m_pPanel->SetLayoutHandler(CDelegate(&nLayouts, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); }));
    AddRows(3, 100);
    ASSERT_FALSE(IsLayoutSolved(m_pPanel->GetContentLayout()));
    BroadcastDisplayChange(m_pPanel, RECT { 0, 0, 480, 800 });
    EXPECT_EQ(nLayouts, 1);
    EXPECT_TRUE(IsLayoutSolved(m_pPanel->GetContentLayout()));

    // Bound to an element, the panel is laid out by its tree instead.
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    PinLayoutElement(root.Get(), { 0, 100, 480, 300 });
    m_pPanel->BindLayout(root.Get());
    BroadcastDisplayChange(m_pPanel, RECT { 0, 0, 480, 800 });
    EXPECT_EQ(nLayouts, 1);
    m_pPanel->BindLayout(nullptr);
}

// ---------------------------------------------------------------------------------------

class ScrollBar : public ScrollPanel {
};

TEST_F(ScrollBar, ZeroDivisorsShowAFullPageAtPositionZero)
{
    // An empty content: a full page, nothing to scroll.
    CtlScrollBar* pBar = CtlScrollBar::Create(m_pView, 0, 100, 0, 30, CtlScrollBar::VERTICAL, 0);
    pBar->SetImages(37, 38, 39, 40, 41, 42);
    pBar->SetWindowRect({ 400, 400, 415, 600 });
    pBar->SetContentSize(0, 0);
    EXPECT_EQ(pBar->GetPage(), 100);
    pBar->SetContentOffset(0, 0, 0);
    EXPECT_EQ(pBar->GetPosition(), 0);
    EXPECT_EQ(pBar->GetThumbLength(), 180);
    // Thumb as long as the track: no travel for the pen.
    InputEvent const press { 1, INPUT_PEN, 5, 100 };
    InputEvent const move { 1, INPUT_PEN, 5, 150 };
    InputEvent const elsewhere { 1, INPUT_PEN, 5, 195 };
    EXPECT_TRUE(pBar->OnInput(&press));
    EXPECT_TRUE(pBar->OnInput(&move));
    EXPECT_EQ(pBar->GetPosition(), 0);
    EXPECT_TRUE(pBar->OnInput(&elsewhere));
    EXPECT_EQ(pBar->GetPosition(), 0);

    // No range at all.
    CtlScrollBar* pFlat = CtlScrollBar::Create(m_pView, 0, 0, 0, 0, CtlScrollBar::VERTICAL, 0);
    pFlat->SetImages(37, 38, 39, 40, 41, 42);
    pFlat->SetWindowRect({ 420, 400, 435, 600 });
    pFlat->SetContentSize(600, 200);
    pFlat->SetContentOffset(600, 100, 200);
    EXPECT_EQ(pFlat->GetThumbLength(), 180);
    EXPECT_TRUE(pFlat->OnInput(&press));
    EXPECT_TRUE(pFlat->OnInput(&move));
    EXPECT_EQ(pFlat->GetPosition(), 0);
    Pump();
    EXPECT_EQ(pt::ScreenPixel(405, 400 + 100), Rgb565(kThumb));
    EXPECT_EQ(pt::ScreenPixel(425, 400 + 100), Rgb565(kThumb));
}

TEST_F(ScrollBar, ThePenDragsTheThumbOrJumpsToIt)
{
    CtlScrollBar* pBar = CtlScrollBar::Create(m_pView, 0, 100, 0, 30, CtlScrollBar::VERTICAL, 0);
    pBar->SetImages(37, 38, 39, 40, 41, 42);
    pBar->SetWindowRect({ 400, 400, 415, 600 });
    int nChanges = 0;
    pBar->SetChangeHandler(CDelegate(&nChanges, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); }));
    // Page 30: a thumb of 180 x 30 / 100 = 54 px, travel 126, from y = 10 at position 0.
    ASSERT_EQ(pBar->GetThumbLength(), 54);
    InputEvent const grab { 1, INPUT_PEN, 5, 20 };
    InputEvent const drag { 1, INPUT_PEN, 5, 33 };
    InputEvent const release { 0, INPUT_PEN, 5, 33 };
    EXPECT_TRUE(pBar->OnInput(&grab));
    EXPECT_EQ(nChanges, 0);
    EXPECT_TRUE(pBar->OnInput(&drag));
    // 13 px of 126 px travel: 13 x 100 / 126 = 10.3, away from zero 11.
    EXPECT_EQ(pBar->GetPosition(), 11);
    EXPECT_EQ(nChanges, 1);
    EXPECT_TRUE(pBar->OnInput(&release));
    // A tap below the thumb puts the thumb's middle (54 - 8 - 8 = 38 px) there:
    // (150 - 38 / 2 - 8) x 100 / 126 = 97.
    InputEvent const tap { 1, INPUT_PEN, 5, 150 };
    EXPECT_TRUE(pBar->OnInput(&tap));
    EXPECT_EQ(pBar->GetPosition(), 97);
    // Read only: the pen passes.
    pBar->SetReadOnly(true);
    EXPECT_FALSE(pBar->OnInput(&tap));
}

TEST_F(ScrollBar, AHorizontalProgressBarGrowsFromTheLeftWithThePage)
{
    CtlScrollBar* pBar = CtlScrollBar::Create(m_pView, 0, 100, 0, 30, CtlScrollBar::HORIZONTAL, 1);
    pBar->SetImages(-1, 37, -1, -1, 41, -1);
    pBar->SetReadOnly(true);
    pBar->SetWindowRect({ 100, 500, 300, 506 });
    pBar->SetContentOffset(100, 0, 100);
    pBar->SetContentSize(100, 0);
    Pump();
    EXPECT_EQ(pBar->GetThumbLength(), 0);
    EXPECT_EQ(pt::ScreenPixel(101, 502), Rgb565(kTrack));
    pBar->SetContentSize(100, 25);
    Pump();
    EXPECT_EQ(pBar->GetThumbLength(), 50);
    EXPECT_EQ(pt::ScreenPixel(100, 502), Rgb565(kThumb));
    EXPECT_EQ(pt::ScreenPixel(149, 502), Rgb565(kThumb));
    EXPECT_EQ(pt::ScreenPixel(150, 502), Rgb565(kTrack));
}

} // namespace
