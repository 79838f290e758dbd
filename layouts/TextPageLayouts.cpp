// The help and about screens: a frame with a scrolling text panel, and the panel's body.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

namespace {

// A heading under the element above it and its text under the heading, both inset by a
// share of the screen's width on each side.
void AboutSection(Builder& b, int32_t nHeading, int32_t nAbove)
{
    b.Begin(nHeading).Left(Parent().Left() + W(1, 25)).Right(Parent().Right() - W(1, 25));
    b.Top(Id(nAbove).Bottom() + H(1, 50)).Height(Px(0)).End();
    b.Begin(nHeading + 1).Left(Parent().Left() + W(1, 25)).Right(Parent().Right() - W(1, 25));
    b.Top(Id(nHeading).Bottom()).Height(Px(0)).End();
}

} // namespace

void LayoutTextPageFrame(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    b.Begin(114).Right(Parent().Right()).Left(Parent().Left()).Top(Parent().Top()).Height(L(3, 32)).End();
    b.Begin(160).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Top(Id(114).Bottom()).End();
}

// The texts of zero height take the height of their text from the measure callbacks the
// help view installs, so each section moves down with the one before it.
void LayoutTextPageBody(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    // Placed on the screen, not on the panel.
    b.Begin(162).Centre(Pass().Centre()).Width(S(17, 30)).Middle(Pass().Top() + S(5, 12)).Height(S(67, 240)).End();
    // Depth-first on the context, so that the footer can follow the closing text inside this box.
    b.Begin(163).DepthFirst().Centre(Parent().Centre()).Width(W(1, 1)).Top(Id(162).Bottom()).Height(Px(0));
    {
        b.Begin(164).Centre(Parent().Centre()).Width(W(109, 120)).Top(Id(162).Bottom()).Height(Px(0)).End();
        b.Begin(165).Right(Parent().X(Fraction(1, 5)) - S(1, 20)).Width(S(11, 96)).Top(Id(164).Bottom() + S(7, 96)).Height(S(11, 96)).End();
        b.Begin(166).Left(Parent().X(Fraction(1, 5))).Width(W(119, 160)).Top(Id(164).Bottom() + S(7, 96)).Height(Px(0)).End();
        b.Begin(167).Left(Parent().Left()).Right(Parent().Right()).Top(Id(166).Bottom()).Height(Px(0)).End();
        b.Begin(168).Right(Parent().X(Fraction(1, 5)) - S(1, 20)).Width(S(11, 96)).Top(Id(167).Bottom() + S(7, 96)).Height(S(11, 96)).End();
        // The grab text starts higher under its spacer than its icon does.
        b.Begin(169).Left(Parent().X(Fraction(1, 5))).Width(W(119, 160)).Top(Id(167).Bottom() + S(5, 96)).Height(Px(0)).End();
        b.Begin(170).Left(Parent().Left()).Right(Parent().Right()).Top(Id(169).Bottom()).Height(Px(0)).End();
        b.Begin(171).Centre(Parent().Centre()).Width(S(5, 6)).Top(Id(170).Bottom() + S(5, 96)).Height(Px(0)).End();
    }
    b.End();
    b.Begin(173).Right(Pass().Centre() + S(7, 96)).Width(S(5, 12)).Top(Id(171).Bottom() + S(1, 24)).Height(S(5, 48)).End();
    b.Begin(172).Left(Id(173).Right() + W(1, 30)).Width(S(11, 48)).Middle(Id(173).Middle()).Height(S(1, 15)).End();
}

void LayoutAboutFrame(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    b.Begin(176).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(Px(0)).Hidden().End();
    b.Begin(175).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Top(Id(176).Bottom()).End();
}

// The sections take no height until the about view has measured their texts and replaced
// their vertical rules.
void LayoutAboutBody(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    b.Begin(177).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(Px(100)).End();
    // Inset by a share of the screen's width on the left and of its height on the right.
    b.Begin(178).Left(Parent().Left() + W(1, 25)).Right(Parent().Right() - H(1, 25)).Top(Id(177).Bottom() + S(1, 40)).Height(S(1, 14)).End();
    AboutSection(b, 179, 178);
    AboutSection(b, 181, 180);
    AboutSection(b, 183, 182);
}
