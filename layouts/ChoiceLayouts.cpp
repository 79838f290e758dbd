// The search-language, application-language and network choices, and the server message.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

namespace {

// Declares the choice screens and the message screen as edge rules on numbered elements. Each
// screen function clears its context first, then hangs lower elements from upper ones by id. The
// two row functions add a counted list to the context they are given and clear nothing.
void TitleBar(Builder& b, int32_t nId)
{
    b.Begin(nId).Right(Parent().Right()).Left(Parent().Left()).Top(Parent().Top()).Height(L(3, 32)).End();
}

// Rows of 11/100 of the longer side, each on the bottom of the one before.
void ChoiceRows(CLayoutNode* pContext, int32_t nId, int32_t nCount)
{
    Builder b(pContext);
    for (int32_t i = 0; i < nCount; ++i) {
        b.Begin(nId, i).Left(Parent().Left()).Right(Parent().Right());
        // The rows share one id and differ by index; row 0 has none before it, so it starts at the
        // parent's top. With a longer side of 800, rows are 88 high and row 2 starts at 176.
        if (i == 0)
            b.Top(Parent().Top());
        else
            b.Top(Id(nId, i - 1).Bottom());
        b.Height(L(11, 100)).End();
    }
}

} // namespace

void LayoutSearchLanguageFrame(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    TitleBar(b, 200);
    // Has no height of its own: it takes what the bar leaves.
    b.Begin(201).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Top(Id(200).Bottom()).End();
}

void LayoutLanguageFrame(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    TitleBar(b, 114);
    b.Begin(228).Right(Parent().Right()).Left(Parent().Left()).Top(Id(114).Bottom()).Bottom(Parent().Bottom()).End();
}

void LayoutConnectionFrame(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    TitleBar(b, 114);
    b.Begin(231).Right(Parent().Right()).Left(Parent().Left()).Top(Id(114).Bottom()).Bottom(Parent().Bottom()).End();
}

void LayoutMessageScreen(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    // Hidden and without height, but #210 takes its top from this element's bottom.
    b.Begin(209).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(Px(0)).Hidden().End();
    // Stays open until the last End, so Parent() below means this panel.
    b.Begin(210).Left(Parent().Left()).Right(Parent().Right()).Bottom(Parent().Bottom()).Top(Id(209).Bottom());
    {
        // The upper half of the panel, a plain 208 px wide on every screen.
        b.Begin(213).Centre(Parent().Centre()).Width(Px(208)).Top(Parent().Top()).Height(H(1, 2, Parent()));
        {
            b.Begin(214).Centre(Parent().Centre()).Width(S(4, 15)).Middle(Parent().Middle()).Height(S(4, 15)).End();
        }
        b.End();
        // High by a share of the panel's shorter side, not the screen's.
        b.Begin(211)
            .Left(Parent().Left() + W(1, 8, Parent()))
            .Right(Parent().Right() - W(1, 8, Parent()))
            .Top(Id(213).Bottom())
            .Height(S(3, 16, Parent()))
            .End();
        // Takes the rest: in a 480 by 800 panel, 800 - 400 - 90 = 310.
        b.Begin(212)
            .Left(Parent().Left() + W(1, 20, Parent()))
            .Right(Parent().Right() - W(1, 20, Parent()))
            .Top(Id(211).Bottom())
            .Bottom(Parent().Bottom())
            .End();
    }
    b.End();
}

void LayoutChoiceRows(CLayoutNode* pContext, int32_t nCount) { ChoiceRows(pContext, 229, nCount); }

void LayoutConnectionRows(CLayoutNode* pContext, int32_t nCount) { ChoiceRows(pContext, 232, nCount); }
