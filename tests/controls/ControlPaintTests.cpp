// Painting through the back buffer onto the headless screen, the focus and its layers,
// showing and enabling. Expected pixels are the RGB565 values of the colours painted:
// red 0xF800, green 0x07E0, blue 0x001F, yellow 0xFFE0.

#include "tests/controls/ControlTesting.h"

#include "tests/support/Raised.h"

using namespace controltest;
namespace pt = platform::testing;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kGreen565 = 0x07E0;
constexpr uint16_t kBlue565 = 0x001F;
constexpr uint16_t kYellow565 = 0xFFE0;

class Painting : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_pView = CTestControl::Make(&Shell(), { 0, 0, 480, 700 }, kBlue);
        m_pRed = CTestControl::Make(m_pView, { 10, 10, 110, 110 }, kRed);
        m_pGreen = CTestControl::Make(m_pView, { 60, 60, 160, 160 }, kGreen);
        Pump();
    }

    CTestControl* m_pView { nullptr };
    CTestControl* m_pRed { nullptr };
    CTestControl* m_pGreen { nullptr };
};

TEST_F(Painting, OverlappingChildrenAreDrawnInCreationOrderOverTheirPanel)
{
    EXPECT_EQ(pt::ScreenPixel(20, 100), kRed565);
    EXPECT_EQ(pt::ScreenPixel(80, 80), kGreen565);   // under both: the later child
    EXPECT_EQ(pt::ScreenPixel(150, 150), kGreen565);
    EXPECT_EQ(pt::ScreenPixel(200, 200), kBlue565);
    EXPECT_EQ(pt::ScreenPixel(479, 699), kBlue565);
    EXPECT_EQ(pt::ScreenPixel(10, 10), kRed565);
    EXPECT_EQ(pt::ScreenPixel(9, 9), kBlue565);
}

TEST_F(Painting, AChildDrawnByItsAncestorDirtiesItsParentAndOnePassBlitsOnce)
{
    m_pRed->Invalidate();
    EXPECT_FALSE(RectDiffers(m_pRed->GetDirtyRect(), RECT {}));
    EXPECT_FALSE(RectDiffers(m_pView->GetDirtyRect(), RECT { 10, 10, 110, 110 }));
    m_pGreen->Invalidate(RECT { 0, 0, 10, 10 });
    EXPECT_FALSE(RectDiffers(m_pView->GetDirtyRect(), RECT { 10, 10, 110, 110 }));
    m_pGreen->Invalidate(RECT { 90, 90, 100, 100 });
    EXPECT_FALSE(RectDiffers(m_pView->GetDirtyRect(), RECT { 10, 10, 160, 160 }));

    // The whole pass draws into the back buffer: while the last child is drawn, the
    // screen still shows the old red, and one copy at the end shows all.
    m_pRed->m_nColor = kYellow;
    std::vector<uint16_t> seenWhileDrawing;
    m_pGreen->m_onDraw = [&](const RECT&, const RECT&) { seenWhileDrawing.push_back(pt::ScreenPixel(20, 100)); };
    int const nViewDraws = m_pView->m_nDraws;
    Pump();
    EXPECT_EQ(seenWhileDrawing, (std::vector<uint16_t> { kRed565 }));
    EXPECT_EQ(m_pView->m_nDraws, nViewDraws + 1);
    EXPECT_EQ(pt::ScreenPixel(20, 100), kYellow565);
    EXPECT_FALSE(RectDiffers(m_pView->GetDirtyRect(), RECT {}));
}

TEST_F(Painting, ADialogOfAHigherLayerKeepsItsPixelsWhenTheViewRepaints)
{
    CTestControl* pDialog = CTestControl::Make(&Shell(), { 100, 300, 300, 400 }, kYellow);
    Shell().SetFocusLayer(pDialog, 1);
    Pump();
    ASSERT_EQ(pt::ScreenPixel(150, 350), kYellow565);
    int const nDialogDraws = pDialog->m_nDraws;
    m_pView->Invalidate();
    Pump();
    EXPECT_EQ(pDialog->m_nDraws, nDialogDraws);
    EXPECT_EQ(pt::ScreenPixel(150, 350), kYellow565);
    EXPECT_EQ(pt::ScreenPixel(50, 350), kBlue565);
    EXPECT_EQ(pt::ScreenPixel(299, 399), kYellow565);
    EXPECT_EQ(pt::ScreenPixel(300, 399), kBlue565);
}

TEST_F(Painting, HidingAChildShowsWhatLayUnderIt)
{
    m_pGreen->Show(false);
    Pump();
    EXPECT_EQ(pt::ScreenPixel(80, 80), kRed565);
    EXPECT_EQ(pt::ScreenPixel(150, 150), kBlue565);
    m_pGreen->Show(true);
    Pump();
    EXPECT_EQ(pt::ScreenPixel(150, 150), kGreen565);
}

TEST_F(Painting, ABackgroundFromTheParentIsItsTreeUnderTheControl)
{
    // A control of its own window that shows what lies under it.
    class CSeeThrough : public CTestControl {
    public:
        void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override
        {
            DrawParentBackground(pGraphics, rc, rcClip);
        }
    };
    // The red panel changes colour without a repaint of the view; only what the control
    // draws from its parent can show it.
    m_pRed->m_nColor = kYellow;
    auto* p = new CSeeThrough;
    p->Create(&Shell(), nullptr, nullptr);
    p->Place({ 0, 0, 200, 200 });
    Pump();
    EXPECT_EQ(pt::ScreenPixel(20, 100), kYellow565);
    EXPECT_EQ(pt::ScreenPixel(80, 80), kGreen565);
    EXPECT_EQ(pt::ScreenPixel(180, 180), kBlue565);
    EXPECT_EQ(pt::ScreenPixel(105, 30), kYellow565);
    // Outside it the screen keeps the view's old pixels.
    EXPECT_EQ(pt::ScreenPixel(20, 100 + 200), kBlue565);
    auto pOrphan = std::make_unique<CTestControl>();
    EXPECT_EQ(testsupport::PanicOf([&] { pOrphan->DrawParentBackground(nullptr, {}, {}); }),
        (std::pair<std::u16string, int> { u"Control", 762 }));
}

// ---------------------------------------------------------------------------------------

class Focus : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_pView = CTestControl::MakeClear(&Shell(), { 0, 0, 480, 700 });
        for (int i = 0; i < 3; ++i)
            m_rows[i] = CTestControl::MakeClear(m_pView, { 0, i * 100, 480, i * 100 + 100 });
        Pump();
    }
    CControl* Focused() { return Shell().GetFocusedControl(); }

    CTestControl* m_pView { nullptr };
    CTestControl* m_rows[3] {};
};

TEST_F(Focus, TheChainFromTheRootCarriesTheFocusAndOnlyTheChangedPartIsTold)
{
    m_rows[0]->SetFocus();
    EXPECT_EQ(Focused(), m_rows[0]);
    EXPECT_TRUE(m_rows[0]->HasFocus());
    EXPECT_TRUE(m_pView->HasFocus());
    EXPECT_TRUE(Shell().HasFocus());
    EXPECT_EQ(::GetFocus(), m_rows[0]->GetWindow());
    EXPECT_EQ(Shell().GetRememberedFocus(0), m_rows[0]);

    m_pView->m_focusChanges.clear();
    m_rows[1]->SetFocus();
    EXPECT_FALSE(m_rows[0]->HasFocus());
    EXPECT_EQ(m_rows[0]->m_focusChanges, (std::vector<bool> { true, false }));
    // The common element is told again that it holds the focus.
    EXPECT_EQ(m_pView->m_focusChanges, (std::vector<bool> { true }));

    m_rows[1]->SetFocus();
    EXPECT_EQ(m_rows[1]->m_focusChanges, (std::vector<bool> { true }));
    m_rows[2]->Enable(false);
    m_rows[2]->SetFocus();
    EXPECT_EQ(Focused(), m_rows[1]);
}

TEST_F(Focus, FocusBelowTheModalLayerIsOnlyRememberedAndComesBackWhenTheDialogCloses)
{
    m_rows[0]->SetFocus();
    CTestControl* pDialog = CTestControl::MakeClear(&Shell(), { 0, 200, 480, 400 });
    CTestControl* pButton = CTestControl::MakeClear(pDialog, { 10, 10, 100, 50 });
    Shell().SetFocusLayer(pDialog, 1);
    EXPECT_EQ(pButton->GetFocusLayer(), 1);
    EXPECT_EQ(Shell().GetTopLayer(), 1);
    EXPECT_EQ(Shell().GetModalLayer(), 1);
    EXPECT_EQ(Shell().m_softKeyRefreshes.back(), (std::pair<int32_t, int32_t> { 1, 1 }));
    // The focus of the view's layer is remembered; the shell holds it meanwhile.
    EXPECT_EQ(Focused(), &Shell());
    EXPECT_EQ(Shell().GetRememberedFocus(0), m_rows[0]);

    pButton->SetFocus();
    EXPECT_EQ(Focused(), pButton);
    m_rows[2]->SetFocus();
    EXPECT_EQ(Focused(), pButton);
    EXPECT_EQ(Shell().GetRememberedFocus(0), m_rows[2]);

    delete pDialog;
    EXPECT_EQ(Shell().GetModalLayer(), 0);
    Pump();
    EXPECT_EQ(Focused(), m_rows[2]);
}

TEST_F(Focus, ADestroyedControlHandsTheFocusToItsParentAndIsForgottenElsewhere)
{
    m_rows[1]->SetFocus();
    delete m_rows[1];
    EXPECT_EQ(Focused(), m_pView);
    EXPECT_EQ(Shell().GetRememberedFocus(0), m_pView);

    m_rows[0]->SetFocus();
    CTestControl* pDialog = CTestControl::MakeClear(&Shell(), { 0, 200, 480, 400 });
    Shell().SetFocusLayer(pDialog, 1);
    ASSERT_EQ(Shell().GetRememberedFocus(0), m_rows[0]);
    delete m_rows[0];
    EXPECT_EQ(Shell().GetRememberedFocus(0), &Shell());
    EXPECT_EQ(testsupport::PanicOf([&] { Shell().SetFocusLayer(m_rows[2], 1); }),
        (std::pair<std::u16string, int> { u"AppUi", 1652 }));
}

// A dialog given its layer while hidden and then shown leaves the focus where it was, below
// it. The next view's control is then only remembered for the layer; the old view, still
// holding the focus as it goes, must not take that memory with it.
TEST_F(Focus, AViewThatGoesWithTheFocusLeavesTheNextViewsRememberedControl)
{
    m_rows[1]->SetFocus();
    CTestControl* pDialog = CTestControl::MakeClear(&Shell(), { 0, 200, 480, 400 });
    pDialog->Show(false);
    Shell().SetFocusLayer(pDialog, 1);
    pDialog->Show(true);
    ASSERT_EQ(Shell().GetModalLayer(), 1);
    ASSERT_EQ(Focused(), m_rows[1]);
    CTestControl* pNext = CTestControl::MakeClear(&Shell(), { 0, 0, 480, 700 });
    CTestControl* pNextRow = CTestControl::MakeClear(pNext, { 0, 0, 480, 100 });
    pNextRow->SetFocus();
    ASSERT_EQ(Shell().GetRememberedFocus(0), pNextRow);

    delete m_pView;
    EXPECT_EQ(Focused(), &Shell());
    EXPECT_EQ(Shell().GetRememberedFocus(0), pNextRow);
    delete pDialog;
    Pump();
    EXPECT_EQ(Focused(), pNextRow);
}

TEST_F(Focus, HidingTheFocusedControlMovesItNextElsePreviousElseToTheShell)
{
    m_rows[1]->SetFocus();
    m_rows[1]->Show(false);
    EXPECT_EQ(Focused(), m_rows[2]);
    m_rows[2]->Show(false);
    EXPECT_EQ(Focused(), m_rows[0]);
    m_rows[0]->Show(false);
    // The view itself is an ancestor, never the answer.
    EXPECT_EQ(Focused(), &Shell());
}

TEST_F(Focus, TheShellsArrowKeysFollowLinksThenTreeOrderAndWrapRound)
{
    m_rows[0]->SetFocus();
    auto press = [&](UINT vk) {
        pt::PressKey(vk);
        Pump();
        return Focused();
    };
    EXPECT_EQ(press(VK_DOWN), m_rows[1]);
    EXPECT_EQ(press(VK_DOWN), m_rows[2]);
    EXPECT_EQ(press(VK_DOWN), m_rows[0]);
    EXPECT_EQ(press(VK_UP), m_rows[2]);
    // Links first, past a hidden control; nothing without one.
    m_rows[1]->Show(false);
    m_rows[2]->SetLeftNeighbor(m_rows[1]);
    m_rows[1]->SetLeftNeighbor(m_rows[0]);
    EXPECT_EQ(press(VK_LEFT), m_rows[0]);
    EXPECT_EQ(press(VK_RIGHT), m_rows[0]);
    m_rows[0]->SetDownNeighbor(m_rows[2]);
    EXPECT_EQ(press(VK_DOWN), m_rows[2]);
    // With the shell focused, up takes the last control of the layer and down the first.
    Shell().SetFocus();
    EXPECT_EQ(Focused(), &Shell());
    Shell().MoveFocus(VK_UP);
    EXPECT_EQ(Focused(), m_rows[2]);
    Shell().SetFocus();
    Shell().MoveFocus(VK_DOWN);
    EXPECT_EQ(Focused(), m_rows[0]);
}

TEST_F(Focus, ADisabledPanelDisablesItsChildrenUntilEnabledAndASelfDisabledChildStaysSo)
{
    m_rows[1]->Enable(false);
    m_pView->Enable(false);
    EXPECT_EQ(m_pView->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    EXPECT_EQ(m_rows[0]->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    EXPECT_EQ(m_rows[1]->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    EXPECT_EQ(m_rows[2]->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    EXPECT_TRUE(m_rows[0]->IsSelfEnabled());
    EXPECT_FALSE(m_rows[1]->IsSelfEnabled());
    // A child enabled under a disabled parent is disabled by it.
    m_rows[1]->Enable(true);
    EXPECT_EQ(m_rows[1]->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    m_rows[1]->Enable(false);

    m_pView->Enable(true);
    EXPECT_EQ(m_rows[0]->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(m_rows[1]->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    EXPECT_EQ(m_rows[2]->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(m_rows[0]->m_enableChanges, (std::vector<std::pair<bool, bool>> { { false, true }, { true, false } }));
    EXPECT_TRUE(m_rows[1]->m_enableChanges.size() == 1);
}

TEST_F(Focus, DisablingTheFocusedControlPassesTheFocusOnAndChildErrorsAreCombined)
{
    m_rows[0]->SetFocus();
    m_rows[0]->Enable(false);
    EXPECT_EQ(Focused(), m_rows[1]);

    // Codes thrown while the children follow: every child is updated, then one code.
    class CThrowing : public CTestControl {
    public:
        explicit CThrowing(int nCode)
            : m_nCode(nCode)
        {
        }
        void OnEnable(bool, bool) override { RaiseError(m_nCode); }
        int m_nCode;
    };
    CTestControl* pPanel = CTestControl::MakeClear(m_pView, { 0, 0, 10, 10 });
    auto* pFirst = new CThrowing(5);
    pFirst->Create(pPanel, nullptr, nullptr);
    auto* pSecond = new CThrowing(7);
    pSecond->Create(pPanel, nullptr, nullptr);
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { pPanel->Enable(false); }), Env::ESysMultiple);
    EXPECT_EQ(pFirst->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    EXPECT_EQ(pSecond->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    EXPECT_EQ(pPanel->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    pSecond->Enable(false);
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { pPanel->Enable(true); }), Env::ESysInvalidData);
}

} // namespace

namespace {

TEST_F(Painting, PendingPaintsAreQueuedAgainForControlsThatStillHaveADirtyArea)
{
    CTestControl* pDialog = CTestControl::Make(&Shell(), { 100, 300, 300, 400 }, kYellow);
    Pump();
    m_pView->Invalidate(RECT { 0, 0, 50, 50 });
    pDialog->Invalidate();
    // The queue forgets them (as when the paint pass ran elsewhere); the walk finds both.
    while (CEventMessage* pMessage = Shell().TakeHeadMessage())
        (void)pMessage;
    SchedulePendingPaints(&Shell());
    int nQueued = 0;
    while (Shell().TakeHeadMessage())
        ++nQueued;
    EXPECT_EQ(nQueued, 2);
}

TEST_F(ShellTest, AnInnerLayoutIsPinnedToTheControlsScreenRectangle)
{
    CTestControl* pView = CTestControl::MakeClear(&Shell(), { 0, 100, 480, 700 });
    CTestControl* pButton = CTestControl::MakeClear(pView, { 40, 50, 240, 150 });
    CRefPtr<CLayoutNode> inner(CreateLayoutRoot());
    BeginLayoutElement(inner.Get());
    SetLayoutElementId(inner.Get(), 8, -1);
    // Its left half, by the parent's edges.
    EdgeConstraint left, right, top, bottom;
    AddLayoutEdgeX(inner.Get(), left.At(Fraction(0)).Relative().AddAnchorId(-2).At(Fraction(0)));
    AddLayoutEdgeX(inner.Get(), right.At(Fraction(1)).Relative().AddAnchorId(-2).At(Fraction(1, 2)));
    AddLayoutEdgeY(inner.Get(), top.At(Fraction(0)).Relative().AddAnchorId(-2).At(Fraction(0)));
    AddLayoutEdgeY(inner.Get(), bottom.At(Fraction(1)).Relative().AddAnchorId(-2).At(Fraction(1)));
    EndLayoutElement(inner.Get());
    ResetLayoutConditions(inner.Get());
    CControl::ApplyInnerLayout(pButton, inner.Get());
    EXPECT_FALSE(RectDiffers(GetLayoutRect(inner.Get(), LayoutFrameOuter), RECT { 40, 150, 240, 250 }));
    EXPECT_FALSE(RectDiffers(GetLayoutRect(FindLayoutElement(inner.Get(), 8, -1), LayoutFrameOuter), RECT { 40, 150, 140, 250 }));
}

} // namespace
