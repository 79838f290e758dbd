// The panel: its backgrounds on the headless screen, the up and down keys among its
// descendants, the enabled state that follows its children, the painter's notices, and
// the control holder that owns what it made.

#include "controls/CtlPanel.h"

#include "controls/ControlHolder.h"
#include "tests/controls/ControlTesting.h"

using namespace controltest;
namespace pt = platform::testing;

namespace {

// A panel that remembers what its key handling answered.
class CSpyPanel : public CtlPanel {
public:
    static CSpyPanel* Make(CControl* pParent, const RECT& rc)
    {
        auto* p = new CSpyPanel;
        p->CControl::Create(pParent, nullptr, nullptr);
        p->SetWindowRect(rc);
        p->Invalidate();
        return p;
    }
    bool OnInput(const InputEvent* pEvent) override
    {
        bool const bHandled = CtlPanel::OnInput(pEvent);
        if (pEvent->m_bDown)
            m_answers.push_back(bHandled);
        return bHandled;
    }
    std::vector<bool> m_answers;
};

class CRecordingPainter : public CBackgroundPainter {
public:
    void Paint(CGraphics* pGraphics, const RECT& rcArea, const RECT&) override
    {
        m_painted.push_back(rcArea);
        pGraphics->SetFillColor(0xFFFFFF00, COLOR_MODE_SET);
        pGraphics->SetLineColor(0xFFFFFF00, COLOR_MODE_SET);
        pGraphics->DrawRectangle(rcArea);
    }
    void OnResize(const RECT& rcNew, const RECT& rcOld) override { m_resizes.push_back({ rcNew, rcOld }); }

    std::vector<RECT> m_painted;
    std::vector<std::pair<RECT, RECT>> m_resizes;
};

bool Same(const RECT& a, const RECT& b) { return !RectDiffers(a, b); }

// A view panel over the screen holding an inner panel with three rows, and a last row
// after the inner panel.
class PanelKeys : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_pView = CSpyPanel::Make(&Shell(), { 0, 0, 480, 700 });
        m_pInner = CSpyPanel::Make(m_pView, { 0, 0, 480, 300 });
        for (int i = 0; i < 3; ++i)
            m_rows[i] = CTestControl::MakeClear(m_pInner, { 0, i * 100, 480, i * 100 + 100 });
        m_pLast = CTestControl::MakeClear(m_pView, { 0, 300, 480, 400 });
        Pump();
    }
    CControl* Press(UINT vk)
    {
        pt::PressKey(vk);
        Pump();
        return Shell().GetFocusedControl();
    }

    CSpyPanel* m_pView { nullptr };
    CSpyPanel* m_pInner { nullptr };
    CTestControl* m_rows[3] {};
    CTestControl* m_pLast { nullptr };
};

TEST_F(PanelKeys, UpAndDownMoveAmongTheDescendantsAndHandOverAtTheEnds)
{
    m_rows[1]->SetFocus();
    EXPECT_EQ(Press(VK_DOWN), m_rows[2]);
    EXPECT_EQ(m_pInner->m_answers, (std::vector<bool> { true }));
    EXPECT_TRUE(m_pView->m_answers.empty());

    // The next control lies outside the inner panel: it hands over to the view.
    EXPECT_EQ(Press(VK_DOWN), m_pLast);
    EXPECT_EQ(m_pInner->m_answers, (std::vector<bool> { true, false }));
    EXPECT_EQ(m_pView->m_answers, (std::vector<bool> { true }));

    EXPECT_EQ(Press(VK_UP), m_rows[2]);
    EXPECT_EQ(m_pView->m_answers, (std::vector<bool> { true, true }));

    // Nothing before the first row: neither panel moves it, the shell wraps round.
    m_rows[0]->SetFocus();
    m_pInner->m_answers.clear();
    m_pView->m_answers.clear();
    EXPECT_EQ(Press(VK_UP), m_pLast);
    EXPECT_EQ(m_pInner->m_answers, (std::vector<bool> { false }));
    EXPECT_EQ(m_pView->m_answers, (std::vector<bool> { false }));
}

TEST_F(PanelKeys, OtherKeysReleasesAndThePenAreNeverThePanelsAndFocusKeysCanBeTurnedOff)
{
    InputEvent const release { 0, VK_DOWN, 0, 0 };
    InputEvent const enter { 1, VK_RETURN, 0, 0 };
    InputEvent const pen { 1, INPUT_PEN, 5, 5 };
    m_rows[0]->SetFocus();
    EXPECT_FALSE(m_pInner->CtlPanel::OnInput(&release));
    EXPECT_FALSE(m_pInner->CtlPanel::OnInput(&enter));
    EXPECT_FALSE(m_pInner->CtlPanel::OnInput(&pen));
    EXPECT_EQ(Shell().GetFocusedControl(), m_rows[0]);

    m_pInner->DisableFocusKeys();
    EXPECT_FALSE(m_pInner->HasFocusKeys());
    EXPECT_EQ(Press(VK_DOWN), m_rows[1]);
    // The inner panel let it pass; the view moved the focus.
    EXPECT_EQ(m_pInner->m_answers, (std::vector<bool> { false }));
    EXPECT_EQ(m_pView->m_answers, (std::vector<bool> { true }));
}

// ---------------------------------------------------------------------------------------

TEST_F(ShellTest, APanelIsEnabledWhileAChildIsNotExplicitlyDisabled)
{
    CtlPanel* pView = CtlPanel::Create(&Shell());
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    EXPECT_EQ(pView->GetBackgroundMode(), CtlPanel::BACKGROUND_NONE);
    EXPECT_TRUE(pView->HasFocusKeys());

    // A child that does not take input leaves the panel disabled; one that does enables it.
    auto* pInert = new CControl;
    pInert->Create(pView, nullptr, nullptr);
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    CTestControl* pRow = CTestControl::MakeClear(pView, { 0, 0, 10, 10 });
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(pRow->GetEnableState(), ENABLE_STATE_ENABLED);
    delete pRow;
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    CTestControl* pAgain = CTestControl::MakeClear(pView, { 0, 0, 10, 10 });
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(pAgain->GetEnableState(), ENABLE_STATE_ENABLED);
    delete pInert;
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_ENABLED);

    // A grandchild's arrival reaches the grandparent too.
    CtlPanel* pInner = CtlPanel::Create(pView);
    delete pAgain;
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_SELF_DISABLED);
    CTestControl::MakeClear(pInner, { 0, 0, 10, 10 });
    EXPECT_EQ(pInner->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(pView->GetEnableState(), ENABLE_STATE_ENABLED);
}

TEST_F(ShellTest, AChildDisabledThroughAnAncestorCountsAsEnabledForItsPanel)
{
    CtlPanel* pOuter = CtlPanel::Create(&Shell());
    CtlPanel* pPanel = CtlPanel::Create(pOuter);
    CTestControl* pA = CTestControl::MakeClear(pPanel, { 0, 0, 10, 10 });
    CTestControl* pB = CTestControl::MakeClear(pPanel, { 0, 10, 10, 20 });
    pOuter->Enable(false);
    ASSERT_EQ(pPanel->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    ASSERT_EQ(pA->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    delete pB;
    // The panel is not made to disable itself by the leaving child...
    EXPECT_EQ(pPanel->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    // ...so enabling the ancestor again brings everything back.
    pOuter->Enable(true);
    EXPECT_EQ(pPanel->GetEnableState(), ENABLE_STATE_ENABLED);
    EXPECT_EQ(pA->GetEnableState(), ENABLE_STATE_ENABLED);
}

TEST_F(ShellTest, APainterHearsNothingAtSizeZeroAndEveryChangeAfter)
{
    CRecordingPainter painter;
    CtlPanel* pPanel = CtlPanel::Create(&Shell());
    pPanel->SetBackgroundPainter(&painter);
    EXPECT_EQ(pPanel->GetBackgroundMode(), CtlPanel::BACKGROUND_PAINTER);
    EXPECT_TRUE(painter.m_resizes.empty());
    pPanel->SetWindowRect({ 0, 0, 100, 50 });
    ASSERT_EQ(painter.m_resizes.size(), 1u);
    EXPECT_TRUE(Same(painter.m_resizes[0].first, { 0, 0, 100, 50 }));
    EXPECT_TRUE(Same(painter.m_resizes[0].second, {}));
    pPanel->SetWindowRect({ 0, 0, 100, 50 });
    EXPECT_EQ(painter.m_resizes.size(), 1u);
    pPanel->SetWindowRect({ 10, 0, 110, 50 });
    EXPECT_EQ(painter.m_resizes.size(), 2u);

    // Set on a panel that has a size, it is told the client rectangle at once.
    CRecordingPainter second;
    pPanel->SetBackgroundPainter(&second);
    ASSERT_EQ(second.m_resizes.size(), 1u);
    EXPECT_TRUE(Same(second.m_resizes[0].first, { 0, 0, 100, 50 }));
    EXPECT_TRUE(Same(second.m_resizes[0].second, {}));
    Pump();
    ASSERT_FALSE(second.m_painted.empty());
    EXPECT_TRUE(Same(second.m_painted.back(), { 0, 0, 100, 50 }));
    EXPECT_EQ(pt::ScreenPixel(60, 25), 0xFFE0);

    // Every other background forgets the painter; it is never deleted by the panel.
    pPanel->SetBackgroundColor(0xFF0000FF);
    EXPECT_EQ(pPanel->GetBackgroundPainter(), nullptr);
    pPanel->SetWindowRect({ 0, 0, 90, 50 });
    EXPECT_EQ(second.m_resizes.size(), 1u);
    delete pPanel;
}

TEST_F(ShellTest, PanelBackgroundsOnTheScreen)
{
    // Red inside a green outline; a child panel without background shows it; a child
    // drawn by its parent's pass over it shows through with the default background.
    CtlPanel* pView = CtlPanel::Create(&Shell());
    pView->SetWindowRect({ 0, 0, 200, 200 });
    pView->SetBackgroundColors(0xFFFF0000, 0xFF00FF00);
    CtlPanel* pClear = CtlPanel::Create(pView);
    pClear->SetWindowRect({ 20, 20, 60, 60 });
    CtlPanel* pThrough = CtlPanel::Create(pView);
    pThrough->SetWindowRect({ 100, 100, 150, 150 });
    pThrough->SetDefaultBackground();
    CtlPanel* pBlue = CtlPanel::Create(pView);
    pBlue->SetWindowRect({ 120, 20, 180, 60 });
    pBlue->SetBackgroundColor(0xFF0000FF);
    pView->Invalidate();
    Pump();
    EXPECT_EQ(pt::ScreenPixel(0, 0), 0x07E0);
    EXPECT_EQ(pt::ScreenPixel(199, 120), 0x07E0);
    EXPECT_EQ(pt::ScreenPixel(1, 1), 0xF800);
    EXPECT_EQ(pt::ScreenPixel(40, 40), 0xF800);
    EXPECT_EQ(pt::ScreenPixel(125, 125), 0xF800);
    EXPECT_EQ(pt::ScreenPixel(120, 20), 0x001F);
    EXPECT_EQ(pt::ScreenPixel(150, 40), 0x001F);
}

TEST_F(ShellTest, AHolderOwnsTheControlItMadeAndDeletesItWithItsChildren)
{
    CtlPanel* pView = CtlPanel::Create(&Shell());
    int nGone = 0;
    CDelegate gone(&nGone, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); });
    {
        CRefPtr<CControlHolder> holder(new CControlHolder);
        holder->Create(pView);
        ASSERT_NE(holder->GetControl(), nullptr);
        EXPECT_EQ(holder->GetControl()->GetParent(), pView);
        EXPECT_TRUE(holder->GetControl()->IsDrawnByAncestor());
        CTestControl* pChild = CTestControl::MakeClear(holder->GetControl(), { 0, 0, 5, 5 });
        pChild->AddDestroyHandler(&gone);
    }
    EXPECT_EQ(nGone, 1);
    EXPECT_EQ(pView->GetFirstChild(), nullptr);
}

TEST_F(ShellTest, AHolderWhoseControlIsDestroyedElsewhereIsLeftEmpty)
{
    // The parent goes first and takes the control with it; the holder then deletes nothing.
    CtlPanel* pView = CtlPanel::Create(&Shell());
    CRefPtr<CControlHolder> holder(new CControlHolder);
    holder->Create(pView);
    ASSERT_NE(holder->GetControl(), nullptr);
    delete pView;
    EXPECT_EQ(holder->GetControl(), nullptr);
    holder = nullptr;
    // A control made again replaces the first without losing track of the second.
    pView = CtlPanel::Create(&Shell());
    CRefPtr<CControlHolder> again(new CControlHolder);
    again->Create(pView);
    again->Create(pView);
    CControl* pSecond = again->GetControl();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pView->GetFirstChild(), pSecond);
    delete pSecond;
    EXPECT_EQ(again->GetControl(), nullptr);
    EXPECT_EQ(pView->GetFirstChild(), nullptr);
    again = nullptr;
    delete pView;
}

} // namespace
