// The skin and content trees of the interface's nine-image buttons and the trees of the
// push buttons that do not keep the toolkit's default content.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

namespace {

// A skin whose only element is the corner measure #7.
void CornerOnly(CLayoutNode* pSkin, const Value& width, const Value& height)
{
    Builder b(pSkin);
    b.Clear();
    b.Begin(7).Left(Parent().Left()).Width(width).Top(Parent().Top()).Height(height).End();
}

// The second text and the icon of a push button that shows neither: present, as the
// button binds its three children, but hidden and of no size.
void UnusedChild(Builder& b, int32_t nId)
{
    b.Begin(nId).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).Hidden().End();
}

// An element collapsed onto its parent's top-left corner, hidden.
void CollapsedOnCorner(Builder& b, int32_t nId)
{
    b.Begin(nId).Left(Parent().Left()).Right(Parent().Left()).Top(Parent().Top()).Bottom(Parent().Top()).Hidden().End();
}

// The play or link icon at the right of a details row.
void RowIcon(Builder& b)
{
    b.Begin(10).Right(Parent().Right() - L(3, 160)).Width(L(31, 400)).Middle(Parent().Middle()).Height(L(31, 400)).End();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Skin trees of nine-image buttons

void LayoutDialogButtonSkin(CLayoutNode* pSkin)
{
    Builder b(pSkin);
    b.Clear();
    b.Begin(7).Left(Parent().Left()).Width(S(7, 240)).Top(Parent().Top()).Height(S(7, 240)).End();
    CollapsedOnCorner(b, 10);
    CollapsedOnCorner(b, 9);
    b.Begin(8)
        .Left(Parent().Left() + W(1, 1, Id(7)))
        .Right(Parent().Right() - W(1, 1, Id(7)))
        .Middle(Parent().Middle())
        .Height(H(5, 9, Parent()))
        .End();
}

void LayoutTrackRowSkin(CLayoutNode* pSkin)
{
    CLayoutNode* pU2 = nullptr;
    CLayoutNode* pU3 = nullptr;
    Builder b(pSkin);
    b.Clear();
    b.Begin(7).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(1)).End();
    b.Begin()
        .Left(Parent().Left() + W(1, 1, Id(7)))
        .Right(Parent().Right() - H(1, 1, Id(7)))
        .Top(Parent().Top() + H(1, 1, Id(7)))
        .Bottom(Parent().Bottom() - H(1, 1, Id(7)));
    {
        b.Begin().Left(Parent().Left()).Width(H(1, 2, Parent())).Top(Parent().Top()).Height(H(1, 1, Parent())).Capture(&pU2);
        {
            b.Begin(10).Centre(Parent().Centre()).Width(S(2, 3, Parent())).Middle(Parent().Middle()).Height(S(2, 3, Parent())).End();
        }
        b.End();
        b.Begin()
            .Left(Held(&pU2).Right())
            .Right(Held(&pU2).Right() + W(1, 1, Id(7)))
            .Top(Parent().Top())
            .Bottom(Parent().Bottom())
            .Capture(&pU3)
            .End();
        b.Begin(8).Left(Held(&pU3).Right()).Right(Parent().Right()).Top(Parent().Top()).Height(H(1, 2, Parent())).End();
        b.Begin(9).Left(Held(&pU3).Right()).Right(Parent().Right()).Bottom(Parent().Bottom()).Height(H(1, 2, Parent())).End();
    }
    b.End();
}

void LayoutRecordButtonSkin(CLayoutNode* pSkin) { CornerOnly(pSkin, S(1, 32), S(1, 32)); }

// Plain pixels: the side edges stay 26 px wide on every screen.
void LayoutLanguageSelectorSkin(CLayoutNode* pSkin) { CornerOnly(pSkin, Px(26), Px(0)); }

// No corners: the centre image covers the whole button.
void LayoutStretchSkin(CLayoutNode* pSkin) { CornerOnly(pSkin, Px(0), Px(0)); }

// One-pixel top and bottom edges across the full width.
void LayoutDetailsRowSkin(CLayoutNode* pSkin) { CornerOnly(pSkin, Px(0), Px(1)); }

// ---------------------------------------------------------------------------------------
// Push button trees

void LayoutModeTabButton(CLayoutNode* pRoot)
{
    Builder b(pRoot);
    b.Clear();
    b.Begin(7).Left(Parent().Left()).Width(S(1, 48)).Top(Parent().Top()).Height(S(1, 48)).End();
    b.Begin(10).Centre(Parent().Centre()).Width(S(3, 20)).Middle(Parent().Y(Fraction(1, 3))).Height(S(3, 20)).End();
    // The area under the icon, which the tab's name takes three quarters of.
    b.Begin().Centre(Parent().Centre()).Left(Parent().Left()).Top(Id(10).Bottom()).Bottom(Parent().Bottom());
    {
        b.Begin(8).Centre(Parent().Centre()).Left(Parent().Left()).Top(Parent().Top()).Height(H(3, 4, Parent())).End();
    }
    b.End();
    UnusedChild(b, 9);
}

void LayoutUserLinkButton(CLayoutNode* pRoot)
{
    Builder b(pRoot);
    b.Clear();
    b.Begin(7).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).End();
    b.Begin(8)
        .Right(Parent().Right())
        .Left(Parent().Left())
        .Top(Parent().Top() + L(7, 400))
        .Bottom(Parent().Bottom() - L(7, 400))
        .End();
    UnusedChild(b, 9);
    UnusedChild(b, 10);
}

void LayoutTitleButtonInner(CLayoutNode* pRoot)
{
    Builder b(pRoot);
    b.Clear();
    b.Begin(7).Left(Parent().Left()).Width(L(1, 80)).Top(Parent().Top()).Height(L(1, 80)).End();
    b.Begin(8)
        .Right(Parent().Right())
        .Left(Parent().Left())
        .Top(Parent().Top() + L(19, 800))
        .Bottom(Parent().Bottom() - L(19, 800))
        .End();
    UnusedChild(b, 9);
    UnusedChild(b, 10);
}

// ---------------------------------------------------------------------------------------
// Content trees of nine-image buttons

void LayoutRecordButton(CLayoutNode* pContent)
{
    CLayoutNode* pU2 = nullptr;
    Builder b(pContent);
    b.Clear();
    // The same size as the skin's corner: the inset of the icon and the texts.
    b.Begin(7).Left(Parent().Left()).Width(S(1, 32)).Top(Parent().Top()).Height(S(1, 32)).End();
    b.Begin(10)
        .Left(Parent().Left() + W(1, 1, Id(7)))
        .Width(L(23, 160))
        .Middle(Parent().Middle())
        .Height(L(19, 160))
        .Shown()
        .End();
    b.Begin()
        .Left(Parent().Left() + W(1, 1, Id(7)))
        .Right(Parent().Right() - H(1, 1, Id(7)))
        .Top(Parent().Top())
        .Bottom(Parent().Bottom());
    {
        b.Begin()
            .Left(Id(10).Right())
            .Right(Id(10).Right() + W(1, 1, Id(7)))
            .Top(Parent().Top())
            .Bottom(Parent().Bottom())
            .Shown()
            .Capture(&pU2)
            .End();
        // Its height is the caption's font size.
        b.Begin(234).Left(Id(10).Right()).Right(Parent().Right()).Middle(Parent().Middle()).Height(S(1, 16)).End();
        // 2.34 times the button's height, centred on it: the caption may draw beyond the button.
        b.Begin(8).Left(Held(&pU2).Right()).Right(Parent().Right()).Middle(Parent().Middle()).Height(H(117, 50, Parent())).End();
        b.Begin(9).Left(Held(&pU2).Right()).Right(Parent().Right()).Bottom(Parent().Bottom()).Height(Px(0)).Hidden().End();
        b.Begin(226)
            .Left(Held(&pU2).Right())
            .Right(Parent().Right())
            .Middle(Parent().Top() + H(1, 3, Parent()))
            .Height(S(1, 16))
            .End();
        b.Begin(227)
            .Left(Held(&pU2).Right())
            .Right(Parent().Right())
            .Middle(Parent().Bottom() - H(1, 3, Parent()))
            .Height(S(1, 16))
            .End();
    }
    b.End();
}

void LayoutTrackRow(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Clear();
    b.Begin(20).Variant(16, 1).Right(Parent().Right() - L(13, 800)).Width(L(31, 400)).Middle(Parent().Middle()).Height(L(31, 400));
    b.Variant(16, 0).Right(Parent().Right()).Width(Px(0)).Middle(Parent().Middle()).Height(Px(0)).Hidden().End();
    b.Begin(18)
        .Left(Parent().Left() + L(11, 400))
        .Right(Id(20).Left() - L(23, 800))
        .Top(Parent().Top() + L(1, 50))
        .Height(L(1, 20))
        .End();
    // Measured on the screen's height, unlike the title and the bar: in landscape it ends
    // 13.8 px before the preview button.
    b.Begin(19)
        .Left(Parent().Left() + L(11, 400))
        .Right(Id(20).Left() - H(23, 800))
        .Top(Id(18).Bottom() + L(1, 100))
        .Height(L(1, 25))
        .End();
    b.Begin(21)
        .Left(Parent().Left() + L(11, 400))
        .Right(Id(20).Left() - L(23, 800))
        .Bottom(Parent().Bottom() - L(1, 400))
        .Height(L(3, 400))
        .End();
}

// On a small screen the 50th of the longer side rounds down, the focused row's top line is
// drawn thicker than its share and the small font leaves less room above its capitals,
// which puts the title's letters close under the line. The 44th moves every size alike and
// gives the small ones back the room they lose.
void LowerTrackRowTitle(CLayoutNode* pContent)
{
    if (CLayoutNode* pTitle = FindLayoutElement(pContent, 18, -1))
        Builder(pTitle).Top(Parent().Top() + L(1, 44));
}

void LayoutLanguageSelector(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Begin(61)
        .Centre(Parent().Centre())
        .Left(Parent().Left() + S(1, 3, Parent()))
        .Top(Parent().Top() + L(1, 160))
        .Height(L(31, 400))
        .End();
}

void LayoutUpdateButton(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Begin(61).Centre(Parent().Centre()).Width(L(53, 100)).Top(Parent().Top() + L(1, 160)).Height(L(31, 400)).End();
}

void LayoutChoiceRow(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Begin(60).Left(Parent().Left() + L(11, 400)).Width(L(3, 100)).Top(Parent().Top() + L(1, 25)).Height(L(3, 100)).End();
    b.Begin(61).Right(Parent().Right()).Left(Id(60).Right() + L(11, 400)).Top(Parent().Top() + L(1, 100)).Height(L(79, 800)).End();
}

void LayoutPreviewRow(CLayoutNode* pContent, int32_t nTwoLines)
{
    Builder b(pContent);
    if (nTwoLines == 0) {
        b.Begin(11).Right(Parent().Right() - L(77, 800)).Left(Parent().Left() + L(11, 400)).Middle(Parent().Middle()).Height(L(11, 100)).End();
        // No second line: it only keeps the progress bar's place 10 px above the bottom.
        b.Begin(12)
            .Right(Parent().Right() - L(77, 800))
            .Left(Parent().Left() + L(11, 400))
            .Bottom(Parent().Bottom() - L(1, 80))
            .Height(Px(0))
            .Hidden()
            .End();
    } else {
        b.Begin(11).Left(Parent().Left() + L(9, 400)).Right(Parent().Right() - L(99, 800)).Top(Parent().Top() + L(1, 80)).Height(L(21, 400)).End();
        b.Begin(12).Left(Parent().Left() + L(9, 400)).Right(Parent().Right() - L(99, 800)).Top(Id(11).Bottom()).Bottom(Parent().Bottom() - L(1, 100)).End();
    }
    RowIcon(b);
    b.Begin(13).Left(Parent().Left() + L(11, 400)).Right(Id(10).Left() - L(11, 400)).Top(Id(12).Bottom() + L(1, 400)).Height(L(3, 400)).End();
}

void LayoutLinkRow(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Begin(11).Right(Parent().Right() - L(63, 800)).Left(Parent().Left() + L(11, 400)).Middle(Parent().Middle()).Height(L(11, 100)).End();
    RowIcon(b);
}

void LayoutDialogButton(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Begin(11).Right(Parent().Right() - S(1, 60)).Left(Parent().Left() + S(1, 60)).Middle(Parent().Middle()).Height(S(1, 15)).End();
}
