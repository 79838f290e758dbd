// The settings screen in its two arrangements, and the terms screen's frame and body.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

namespace {

// The title bar, 3/32 of the longer side high (75 px on every reference orientation).
void TitleBar(Builder& b)
{
    b.Begin(114).Right(Parent().Right()).Left(Parent().Left()).Top(Parent().Top()).Height(L(3, 32)).End();
}

void Spacer(Builder& b, int32_t nId, const YPoint& top)
{
    b.Begin(nId).Left(Parent().Left()).Width(Px(0)).Top(top).Height(L(1, 200)).End();
}

// As wide as the longer side and centred, so in portrait it reaches past both sides.
void Separator(Builder& b, int32_t nId, int32_t nAbove)
{
    b.Begin(nId).Centre(Parent().Centre()).Width(L(1, 1)).Top(Id(nAbove).Bottom() + L(1, 80)).Height(Px(1)).End();
}

// Both arrangements declare the same elements in the same order. Every length is a share
// of the longer side, so the pixel sizes are the same in both orientations.
void LayoutSettings(CLayoutNode* pContext, bool bLandscape)
{
    Builder b(pContext);
    b.Clear();
    TitleBar(b);
    b.Begin(101).Right(Parent().Right()).Left(Parent().Left()).Top(Id(114).Bottom()).Bottom(Parent().Bottom());
    {
        Spacer(b, 108, Parent().Top());
        if (bLandscape) {
            // Heading in the left half, its button in the right half of the row.
            b.Begin(102).Right(Parent().Centre() - L(11, 400)).Left(Parent().Left() + L(11, 400));
            b.Top(Id(108).Top()).Height(L(73, 800)).End();
            b.Begin(103).Right(Parent().Right() - L(11, 400)).Left(Parent().Centre() + L(11, 400));
            b.Top(Id(108).Bottom() + L(1, 400)).Height(L(31, 400)).End();
        } else {
            // The heading's right edge lies outside the panel (plus, not minus): it is as
            // wide as the panel, shifted right.
            b.Begin(102).Right(Parent().Right() + L(11, 400)).Left(Parent().Left() + L(11, 400));
            b.Top(Id(108).Top()).Height(L(73, 800)).End();
            b.Begin(103).Centre(Parent().Centre()).Width(L(227, 400)).Top(Id(102).Bottom() + L(1, 400)).Height(L(31, 400)).End();
        }
        Separator(b, 106, 103);
        Spacer(b, 109, Id(106).Bottom());
        if (bLandscape) {
            b.Begin(104).Right(Parent().Centre() - L(11, 400)).Left(Parent().Left() + L(11, 400));
            b.Top(Id(109).Bottom() + L(1, 400)).Height(L(73, 800)).End();
            b.Begin(105).Right(Parent().Right() - L(11, 400)).Left(Parent().Centre() + L(11, 400));
            b.Top(Id(109).Bottom() + L(1, 400)).Height(L(31, 400)).End();
        } else {
            b.Begin(104).Right(Parent().Right() + L(11, 400)).Left(Parent().Left() + L(11, 400));
            b.Top(Id(109).Bottom() + L(1, 400)).Height(L(73, 800)).End();
            b.Begin(105).Centre(Parent().Centre()).Width(L(113, 200)).Top(Id(104).Bottom() + L(1, 400)).Height(L(31, 400)).End();
        }
        Separator(b, 107, 105);
    }
    b.End();
}

} // namespace

void LayoutSettingsPortrait(CLayoutNode* pContext) { LayoutSettings(pContext, false); }

void LayoutSettingsLandscape(CLayoutNode* pContext) { LayoutSettings(pContext, true); }

void LayoutTermsFrame(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    TitleBar(b);
    b.Begin(110).Left(Parent().Left()).Right(Parent().Right()).Top(Id(114).Bottom()).Bottom(Parent().Bottom()).End();
}

// The text box keeps its share of the screen height whatever the length of the text.
void LayoutTermsBody(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    b.Begin(112).Centre(Parent().Centre()).Width(W(109, 120, Parent())).Top(Parent().Top() + H(11, 400)).Height(H(43, 160)).End();
    b.Begin(113).Centre(Parent().Centre()).Width(W(5, 6, Parent())).Top(Id(112).Bottom() + H(7, 40)).Height(H(43, 240)).End();
}
