// The nine-image button: children registered by content id and bound at the next layout,
// the skin tree's edit and default, its input (a disabled one takes none), the children
// it owns, its assertions and its two presets.

#include "controls/CtlAdvButton.h"

#include "controls/ControlHolder.h"
#include "controls/CtlPanel.h"
#include "layouts/LayoutNotation.h"
#include "tests/controls/ToolkitTesting.h"
#include "tests/support/Raised.h"

using namespace toolkittest;
using namespace LayoutNotation;
using controltest::CTestControl;

namespace {

// The value `PanicOf` results are compared with: a unit name and a number. Each expectation below
// therefore pins one particular assertion, not just the fact that something failed.
std::pair<std::u16string, int> AdvButtonPanic(int nLine) { return { u"CtlAdvButton", nLine }; }

class AdvButton : public ToolkitViewTest {
protected:
    AdvButton()
        : ToolkitViewTest(false)
    {
    }
    // Content: #60 the left half, #61 the right half; #62 the left half under condition
    // 10 = 0 and the right half under 10 = 1.
    static void DeclareContent(CtlAdvButton* pButton)
    {
        // On a button 200 px wide the centre is at 100, so #60 spans 0 to 100 and #61 spans 100 to
        // 200.
        Builder b(pButton->GetContentLayout());
        b.Begin(60).Left(Parent().Left()).Right(Parent().Centre()).Top(Parent().Top()).Bottom(Parent().Bottom()).End();
        b.Begin(61).Left(Parent().Centre()).Right(Parent().Right()).Top(Parent().Top()).Bottom(Parent().Bottom()).End();
        b.Begin(62);
        b.Variant(10, 0).Left(Parent().Left()).Right(Parent().Centre()).Top(Parent().Top()).Height(Px(10));
        b.Variant(10, 1).Left(Parent().Centre()).Right(Parent().Right()).Top(Parent().Top()).Height(Px(10));
        b.End();
        // The reset comes first and the value second, so #62 starts in its left variant whatever
        // the conditions held before.
        ResetLayoutConditions(pButton->GetContentLayout());
        SetLayoutCondition(pButton->GetContentLayout(), 10, 0);
    }
};

TEST_F(AdvButton, AChildIsRegisteredUnderOneIdAndBoundAtTheNextResize)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(m_pView);
    DeclareContent(pButton);
    // The child starts as a 1 by 1 rectangle, so any other rectangle seen later must have come
    // from the layout.
    CTestControl* pChild = CTestControl::MakeClear(pButton, { 0, 0, 1, 1 });

    // Id -1: neither entered nor bound.
    pButton->AddChild(pChild, -1);
    EXPECT_TRUE(pButton->GetChildren().empty());
    // Under two ids in turn: only the second stays.
    pButton->AddChild(pChild, 60);
    pButton->AddChild(pChild, 61);
    EXPECT_EQ(pButton->GetChildren().size(), 1u);
    EXPECT_EQ(pButton->GetChild(61), pChild);
    EXPECT_EQ(pButton->GetChild(60), nullptr);
    // Registering alone leaves the child without a layout element; the binding waits for the
    // resize below.
    EXPECT_TRUE(pChild->IsDrawnByAncestor());
    EXPECT_EQ(pChild->GetLayout(), nullptr);

    // 200 by 40 px. Child rectangles are relative to the button, so #61 gives { 100, 0, 200, 40 }
    // although the button itself sits at 100, 100.
    pButton->SetWindowRect({ 100, 100, 300, 140 });
    ASSERT_NE(pChild->GetLayout(), nullptr);
    EXPECT_EQ(pChild->GetLayout()->m_nId, 61);
    EXPECT_FALSE(RectDiffers(pChild->GetRect(), { 100, 0, 200, 40 }));

    // It follows its element when a condition changes and the button is resized.
    CTestControl* pMoving = CTestControl::MakeClear(pButton, { 0, 0, 1, 1 });
    pButton->AddChild(pMoving, 62);
    // The height goes from 40 to 50 here and back to 40 below, so each call is a real change of
    // size and lays the children out again.
    pButton->SetWindowRect({ 100, 100, 300, 150 });
    EXPECT_FALSE(RectDiffers(pMoving->GetRect(), { 0, 0, 100, 10 }));
    SetLayoutCondition(pButton->GetContentLayout(), 10, 1);
    pButton->SetWindowRect({ 100, 100, 300, 140 });
    // Only the half changes: the height stays 10 because both variants fix it in pixels.
    EXPECT_FALSE(RectDiffers(pMoving->GetRect(), { 100, 0, 200, 10 }));
    // The child that held an id gives it up to a later one.
    pButton->AddChild(pMoving, 61);
    // `pMoving` leaves #62 as it takes #61, and `pChild` drops out of the register, so two entries
    // become one.
    EXPECT_EQ(pButton->GetChild(61), pMoving);
    EXPECT_EQ(pButton->GetChildren().size(), 1u);
}

TEST_F(AdvButton, TheDefaultSkinHasTwelvePixelCornersAndAStretchSkinNone)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(m_pView);
    pButton->SetWindowRect({ 0, 0, 200, 100 });
    EXPECT_EQ(pButton->GetCornerWidth(), 12);
    EXPECT_EQ(pButton->GetCornerHeight(), 12);
    CLayoutEdit edit = pButton->SkinLayoutHook();
    // Element 7 is the one the corner size is read from. Its width and height differ (0 and 1), so
    // swapping the two would show.
    Builder(edit.GetRoot()).Begin(7).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(1)).End();
    // The corner size is read only after the edit is finished.
    edit.Finish();
    EXPECT_EQ(pButton->GetCornerWidth(), 0);
    EXPECT_EQ(pButton->GetCornerHeight(), 1);
    pButton->ResetLayout();
    EXPECT_EQ(pButton->GetCornerWidth(), 12);
}

TEST_F(AdvButton, ASkinWithoutItsCornerElementFailsWhenTheEditEnds)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(m_pView);
    EXPECT_EQ(testsupport::PanicOf([&] {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        // The tree has #8 but no #7, the element that gives the corner size.
        Builder(edit.GetRoot()).Begin(8).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).End();
        edit.Finish();
    }),
        AdvButtonPanic(82));
    // An edit left unfinished is finished as it goes out of scope.
    EXPECT_EQ(testsupport::PanicOf([&] { CLayoutEdit edit = pButton->SkinLayoutHook(); }), AdvButtonPanic(82));
}

TEST_F(AdvButton, MisuseIsAnAssertionFailure)
{
    using testsupport::PanicOf;
    CtlAdvButton* pButton = CtlAdvButton::Create(m_pView);
    // The parts are set on a button fresh from `Create`. Each part has an assertion of its own,
    // nine apart: 123 for part 0, 132 for part 1, up to 195 for part 8.
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        EXPECT_EQ(PanicOf([&] { pButton->SetSkinPart(nPart, 1); }), AdvButtonPanic(123 + 9 * nPart));
    // One negative side is enough to fail, even when the other is valid.
    EXPECT_EQ(PanicOf([&] { pButton->SetCornerSize(-2, 3); }), AdvButtonPanic(204));
    // The stranger's parent is the view; `AddChild` accepts only a control created under this
    // button.
    CTestControl* pStranger = CTestControl::MakeClear(m_pView, { 0, 0, 1, 1 });
    EXPECT_EQ(PanicOf([&] { pButton->AddChild(pStranger, 60); }), AdvButtonPanic(582));
}

TEST_F(AdvButton, ADisabledButtonIgnoresTapsAndEnter)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(m_pView);
    int nClicks = 0;
    pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    pButton->SetWindowRect({ 100, 100, 300, 200 });
    Pump();
    // The tap also gives the button the focus, which the Enter press below needs in order to reach
    // it.
    pt::Tap(150, 150);
    Pump();
    EXPECT_EQ(nClicks, 1);
    EXPECT_TRUE(pButton->HasFocus());
    pt::PressKey(VK_RETURN);
    Pump();
    EXPECT_EQ(nClicks, 2);

    pButton->Enable(false);
    EXPECT_FALSE(pButton->HasFocus());
    // Drops the feedback of the earlier tap and key press, so the empty list at the end speaks for
    // the disabled button alone.
    pt::ResetFeedback();
    pt::Tap(150, 150);
    Pump();
    // The button lost the focus when it was disabled, so a key press would not reach it. The
    // events are handed to `OnInput` directly to show that it refuses them itself.
    InputEvent const enterDown { 1, VK_RETURN, 0, 0 };
    InputEvent const enterUp { 0, VK_RETURN, 0, 0 };
    EXPECT_FALSE(pButton->OnInput(&enterDown));
    EXPECT_FALSE(pButton->OnInput(&enterUp));
    EXPECT_EQ(nClicks, 2);
    EXPECT_FALSE(pButton->IsPressedLook());
    EXPECT_TRUE(FeedbackKinds().empty());
}

TEST_F(AdvButton, TheLooksFollowThePenTheFocusAndTheCallbacksRun)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(m_pView);
    int nGained = 0, nLost = 0;
    pButton->SetFocusGainedHandler(CDelegate(&nGained, 0, &Increment));
    pButton->SetFocusLostHandler(CDelegate(&nLost, 0, &Increment));
    pButton->SetWindowRect({ 100, 100, 300, 200 });
    Pump();
    pt::PenDown(150, 150);
    Pump();
    EXPECT_TRUE(pButton->IsPressedLook());
    EXPECT_EQ(nGained, 1);
    // x 350 is beyond the right edge at 300: the pressed look ends while the pen is still down,
    // but the focus stays.
    pt::PenMove(350, 150);
    Pump();
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetFocusedSet());
    pt::PenUp(350, 150);
    Pump();
    // Only the press gave feedback; a release outside the button adds none.
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 1 }));
    // The focus change takes effect within the call, so the checks follow without a `Pump`.
    m_pView->SetFocus();
    EXPECT_EQ(nLost, 1);
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetNormalSet());
}

TEST_F(AdvButton, DestroyingTheButtonDeletesTheChildrenItWasGiven)
{
    int nGone = 0;
    // The handlers are registered by address, so the delegates are declared outside the block and
    // outlive both controls.
    CDelegate gone(&nGone, 0, &Increment);
    CDelegate goneToo(&nGone, 0, &Increment);
    {
        CtlAdvButton* pButton = CtlAdvButton::Create(m_pView);
        DeclareContent(pButton);
        CTestControl* pChild = CTestControl::MakeClear(pButton, { 0, 0, 1, 1 });
        pChild->AddDestroyHandler(&gone);
        pButton->AddChild(pChild, 60);
        CTestControl* pOther = CTestControl::MakeClear(pButton, { 0, 0, 1, 1 });
        pOther->AddDestroyHandler(&goneToo);
        pButton->AddChild(pOther, 61);
        pButton->SetWindowRect({ 0, 0, 100, 100 });
        // A child deleted by someone else leaves the button's register.
        delete pOther;
        EXPECT_EQ(pButton->GetChild(61), nullptr);
        delete pButton;
    }
    // One call from deleting `pOther` and one from the button deleting `pChild`. Had `pOther`
    // stayed in the register, the button would have deleted it a second time.
    EXPECT_EQ(nGone, 2);
}

TEST_F(AdvButton, TheHolderMakesANineImageButton)
{
    CRefPtr<CControlHolder> holder(new CControlHolder);
    holder->Create(m_pView);
    EXPECT_NE(dynamic_cast<CtlAdvButton*>(holder->GetControl()), nullptr);
    EXPECT_TRUE(holder->GetControl()->IsDrawnByAncestor());
}

TEST_F(AdvButton, RowPresetsFillTheSetsByTheme)
{
    // Each row holds a name, the preset, the theme, then the focused, normal and pressed sets.
    // Parts run row by row: 0, 2, 6 and 8 are corners, 4 the centre, 7 the bottom edge. In a list
    // row that edge is 274 in every set, and only the centre varies.
    ExpectSkinPresets<CtlAdvButton>(m_pView, {
        { "row", ApplyRowButtonSkin, 0, { 10, 11, 12, 13, 14, 15, 16, 17, 18 }, { 19, 20, 21, 22, 23, 24, 25, 26, 27 },
            { 28, 29, 30, 31, 32, 33, 34, 35, 36 } },
        { "row", ApplyRowButtonSkin, 1, { 10, 11, 12, 13, 14, 15, 16, 17, 18 }, { 19, 20, 21, 22, 23, 24, 25, 26, 27 },
            { 28, 29, 30, 31, 32, 33, 34, 35, 36 } },
        // The focused centre: 243 or 244, pictures of their own under both image variants.
        { "list row", ApplyListRowSkin, 0, { 0, 0, 0, 0, 243, 0, 0, 274, 0 }, { 0, 0, 0, 0, 0, 0, 0, 274, 0 },
            { 0, 0, 0, 0, 238, 0, 0, 274, 0 } },
        { "list row", ApplyListRowSkin, 1, { 0, 0, 0, 0, 244, 0, 0, 274, 0 }, { 0, 0, 0, 0, 0, 0, 0, 274, 0 },
            { 0, 0, 0, 0, 241, 0, 0, 274, 0 } },
        // Another theme: the focused centre stays 0, the pressed one as it was.
        { "list row", ApplyListRowSkin, 2, { 0, 0, 0, 0, 0, 0, 0, 274, 0 }, { 0, 0, 0, 0, 0, 0, 0, 274, 0 },
            { 0, 0, 0, 0, -1, 0, 0, 274, 0 } },
    });
}

} // namespace
