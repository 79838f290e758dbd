// The recorder and searching screens: the trees of a search in progress.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

namespace {

// The title bar, hidden and of no height on these screens.
void HiddenTitleBar(Builder& b)
{
    b.Begin(114).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(Px(0)).Hidden().End();
}

// The sing and grab tabs side by side at the top and the line under them; both screens
// put them at the same place.
void ModeTabs(Builder& b)
{
    b.Begin(83).Left(Parent().Left()).Right(Parent().Centre()).Top(Parent().Top()).Height(S(5, 24)).End();
    b.Begin(84).Left(Parent().Centre()).Right(Parent().Right()).Top(Parent().Top()).Height(S(5, 24)).End();
    b.Begin(85).Left(Parent().Left()).Right(Parent().Right()).Top(Id(84).Bottom()).Height(Px(1)).End();
}

} // namespace

// Condition 0 is 0 in portrait and 1 in landscape, as the recorder view sets it from the
// window's proportions.
void LayoutRecorderScreen(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    HiddenTitleBar(b);
    b.Begin(73).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Top(Id(114).Bottom());
    {
        ModeTabs(b);
        b.Begin(79).Variant(0, 0).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Height(H(1, 2, Parent()));
        b.Variant(0, 1).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Height(H(1, 3, Parent())).End();
        b.Begin(80).Variant(0, 0).Left(Parent().Left()).Right(Parent().Right()).Middle(Id(79).Middle()).Height(S(3, 8));
        b.Variant(0, 1).Left(Parent().Left()).Right(Parent().Right()).Middle(Id(79).Middle()).Height(S(5, 16)).End();
        // Centred on the screen, not on the panel.
        b.Begin(75).Variant(0, 0).Centre(Pass().Centre()).Width(L(227, 400));
        b.Bottom(Parent().Bottom() - H(13, 800)).Height(S(1, 4));
        b.Variant(0, 1).Centre(Pass().Centre()).Width(L(227, 400));
        b.Bottom(Parent().Bottom() - H(13, 800)).Height(S(3, 16)).End();
        b.Begin(86)
            .Right(Parent().Right() - L(3, 160))
            .Left(Parent().Left() + L(3, 160))
            .Bottom(Id(75).Top() - S(1, 24))
            .Height(S(1, 40))
            .End();
        b.Begin(87).Right(Parent().Centre()).Left(Parent().Left() + L(3, 160)).Bottom(Id(86).Top() - S(1, 40)).Height(S(1, 16)).End();
        b.Begin(88).Left(Parent().Centre()).Right(Parent().Right() - L(3, 160)).Bottom(Id(86).Top() - S(1, 40)).Height(S(1, 16)).End();
        b.Begin(76).Variant(0, 0).Centre(Parent().Centre()).Left(Parent().Left() + L(7, 200));
        b.Top(Id(84).Bottom() + H(11, 240)).Bottom(Id(88).Top());
        b.Variant(0, 1).Centre(Parent().Centre()).Left(Parent().Left() + L(7, 200));
        b.Top(Id(84).Bottom()).Bottom(Id(88).Top());
        {
            b.Begin(77).Variant(0, 0).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(S(1, 16));
            b.Variant(0, 1).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(S(1, 16)).End();
            b.Begin(78).Left(Parent().Left()).Right(Parent().Right()).Top(Id(77).Bottom() + H(1, 80)).Bottom(Parent().Bottom()).End();
        }
        b.End();
        // In landscape the picture takes the time labels' place; the view hides it while recording.
        b.Begin(74).Variant(0, 0).Centre(Parent().Centre()).Width(H(3, 5, Parent()));
        b.Bottom(Id(88).Top() - H(13, 800)).Height(S(1, 12));
        b.Variant(0, 1).Centre(Parent().Centre()).Width(H(3, 5, Parent())).Top(Id(88).Top()).Height(S(1, 12)).End();
    }
    b.End();
}

// In landscape the heading's box starts at the tabs' line and its letters a font's leading
// below it, which on the small screens reads as touching the line. A gap in proportion to
// the screen keeps them apart at every landscape size.
void SpaceRecorderHeading(CLayoutNode* pContext)
{
    if (CLayoutNode* pText = FindLayoutElement(pContext, 76, -1))
        Builder(pText).Variant(0, 1).Top(Id(84).Bottom() + S(1, 40));
}

// Declared alike on the view area and on the root of the view's popup, which has the view
// area's rectangle: the status text and the animation bound in the popup fall under the
// tabs bound in the view.
void LayoutSearchingScreen(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    HiddenTitleBar(b);
    b.Begin(96).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Top(Id(114).Bottom());
    {
        b.Begin(97).Left(Parent().Left()).Width(W(1, 1)).Top(Parent().Top()).Height(H(61, 400, Parent())).End();
        ModeTabs(b);
        b.Begin(100).Centre(Parent().Centre()).Width(W(1, 1)).Top(Id(84).Bottom() + H(3, 80)).Height(L(11, 200)).End();
        b.Begin(99).Centre(Parent().Centre()).Width(H(9, 20)).Top(Id(100).Bottom() + H(1, 40)).Height(H(27, 80)).End();
    }
    b.End();
}
