// The notation of the layout declarations: each item becomes the rule the tables mean.
// Expected rectangles are worked by hand on a 480 by 800 pass.

#include "layouts/LayoutNotation.h"

#include "tests/support/LayoutTesting.h"

#include <gtest/gtest.h>

namespace {

using namespace LayoutNotation;

const RECT kPass { 0, 0, 480, 800 };

TEST(LayoutNotation, EveryItemMeansItsRule)
{
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    CLayoutNode* pU1 = nullptr;
    Builder b(root.Get());
    b.Left(Pass().Left()).Right(Pass().Right()).Top(Pass().Top()).Bottom(Pass().Bottom()).DepthFirst();
    // left = parent.left + 10 px; right = parent.right - 1/12 S(pass) (40 px);
    // top = pass.top + 1/10 H(pass) (80 px); height = 1/8 L(pass) (100 px).
    b.Begin(1).Left(Parent().Left() + Px(10)).Right(Parent().Right() - S(1, 12)).Top(Pass().Top() + H(1, 10)).Height(L(1, 8)).Capture(&pU1);
    // centre = parent.centre (225); width = 1/2 W(parent) (215): 117.5 to 332.5.
    // middle = parent.middle (130); height = 1/2 H(parent) (50).
    b.Begin(2).Centre(Parent().Centre()).Width(W(1, 2, Parent())).Middle(Parent().Middle()).Height(H(1, 2, Parent())).End();
    b.End();
    // x(1/4) = U1.x(1/4) (117.5); width = 40 px: 107.5 to 147.5.
    // top = U1.bottom + 5 px; bottom = pass.y(3/4).
    b.Begin(3).EdgeX(Fraction(1, 4), Held(&pU1).X(Fraction(1, 4))).Width(Px(40)).Top(Element(pU1).Bottom() + Px(5)).Bottom(Pass().Y(Fraction(3, 4))).End();
    // Anchored inside an earlier sibling's subtree, which depth-first solving allows:
    // left = #2.left; right = #1.right; top = #2.bottom - 1/5 H(#1) (20 px);
    // height = 1/10 S(#1) (10 px of its 100).
    b.Begin(5).Left(Id(2).Left()).Right(Id(1).Right()).Top(Id(2).Bottom() - H(1, 5, Id(1))).Height(S(1, 10, Id(1))).Unmanaged().End();
    // Half of a twelfth of the shorter side: 20 px.
    b.Begin(6).Right(Pass().Right()).Width(S(1, 12) * Fraction(1, 2)).Bottom(Pass().Bottom()).Height(-Px(-20)).Hidden().End();

    ResetLayoutConditions(root.Get());
    SolveLayout(root.Get(), kPass);
    struct Case {
        int32_t id;
        Box outer;
    } cases[] = {
        { 1, { 10, 80, 440, 180 } },
        { 2, { 117, 105, 332, 155 } },
        { 3, { 107, 185, 147, 600 } },
        { 5, { 117, 135, 440, 145 } },
        { 6, { 460, 780, 480, 800 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OuterOf(root.Get(), c.id), c.outer) << c.id;
    EXPECT_EQ(pU1, FindLayoutElement(root.Get(), 1, -1));
    EXPECT_TRUE(IsLayoutVisibilityUnmanaged(FindLayoutElement(root.Get(), 5, -1)));
    EXPECT_FALSE(IsLayoutShown(FindLayoutElement(root.Get(), 6, -1)));
    EXPECT_FALSE(IsLayoutVisibilityUnmanaged(FindLayoutElement(root.Get(), 6, -1)));
    EXPECT_EQ(root->m_bDepthFirst, 1);
}

TEST(LayoutNotation, VariantsWithMasksAndInstances)
{
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    Builder b(root.Get());
    b.Left(Pass().Left()).Right(Pass().Right()).Top(Pass().Top()).Bottom(Pass().Bottom());
    for (int32_t i = 0; i < 3; ++i) {
        b.Begin(55, i).Left(Pass().Left()).Width(Px(10));
        if (i == 0)
            b.Bottom(Parent().Bottom());
        else
            b.Bottom(Id(55, i - 1).Top());
        b.Height(Px(60)).End();
    }
    // condition 9 = 2 (mask 2) and condition 9 = 0 (mask 2), as the detail screens key bits.
    b.Begin(7).Variant(9, 2, 2).Left(Pass().Left()).Width(Px(20)).Top(Pass().Top()).Height(Px(20)).Shown();
    b.Variant(9, 0, 2).Left(Pass().Left() + Px(100)).Width(Px(20)).Top(Pass().Top()).Height(Px(20)).Hidden().End();
    CLayoutNode* p7 = FindLayoutElement(root.Get(), 7, -1);
    ASSERT_NE(FindLayoutVariant(p7, 9, 2, 2), nullptr);
    ASSERT_NE(FindLayoutVariant(p7, 9, 0, 2), nullptr);
    EXPECT_EQ(FindLayoutVariant(p7, -1, 0, -1), nullptr) << "no default variant was made";

    ResetLayoutConditions(root.Get());
    for (int32_t nValue : { 0, 1, 2, 3, 6, 5 }) {
        SetLayoutCondition(root.Get(), 9, nValue);
        SolveLayout(root.Get(), kPass);
        bool bBit = (nValue & 2) != 0;
        EXPECT_EQ(BoxOf(GetLayoutRect(p7, LayoutFrameOuter)), bBit ? (Box { 0, 0, 20, 20 }) : (Box { 100, 0, 120, 20 })) << nValue;
        EXPECT_EQ(IsLayoutShown(p7), bBit) << nValue;
    }
    // Rows stacked upwards by id and instance.
    EXPECT_EQ(OuterOf(root.Get(), 55, 0), (Box { 0, 740, 10, 800 }));
    EXPECT_EQ(OuterOf(root.Get(), 55, 2), (Box { 0, 620, 10, 680 }));
}

} // namespace
