// The inner trees of the option menu, the message and progress dialogs, and the content of
// the title bar.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

namespace {

// The title strip with the title #44, inside the element being built.
void TitleStrip(Builder& b, CLayoutNode** ppStrip)
{
    b.Begin().Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(S(2, 15)).Capture(ppStrip);
    {
        b.Begin(44).Left(Parent().Left()).Right(Parent().Right()).Middle(Parent().Middle()).Height(S(3, 40)).End();
    }
    b.End();
}

// The left margin, then the button strip with the first button #50 and the second #51;
// without a first button (condition 15 = 1) the second takes the whole strip.
void MarginAndButtons(Builder& b, CLayoutNode** ppMargin, CLayoutNode** ppButtons)
{
    b.Begin().Left(Parent().Left()).Right(Parent().Left() + S(1, 20)).Top(Parent().Top()).Bottom(Parent().Bottom()).Capture(ppMargin).End();
    b.Begin()
        .Left(Held(ppMargin).Right())
        .Right(Parent().Right() - S(1, 20))
        .Top(Parent().Bottom() - S(9, 40))
        .Bottom(Parent().Bottom())
        .Capture(ppButtons);
    {
        b.Begin(50).Variant(15, 0).Left(Parent().Left()).Right(Parent().Centre() - S(1, 80));
        b.Top(Parent().Top() + S(7, 160)).Bottom(Parent().Bottom() - S(7, 160));
        b.Variant(15, 1).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).Hidden().End();
        b.Begin(51).Variant(15, 0).Left(Parent().Centre() + S(1, 80)).Right(Parent().Right());
        b.Top(Parent().Top() + S(7, 160)).Bottom(Parent().Bottom() - S(7, 160));
        b.Variant(15, 1).Left(Parent().Left()).Right(Parent().Right());
        b.Top(Parent().Top() + S(7, 160)).Bottom(Parent().Bottom() - S(7, 160)).End();
    }
    b.End();
}

// The icon column after the margin, hidden and of no width, with the icon #45; then the
// text area right of it with the message #46. Both run from the title strip down to the
// element that ends the text.
void IconAndText(Builder& b, CLayoutNode** ppMargin, CLayoutNode** ppTitle, CLayoutNode** ppEnd)
{
    CLayoutNode* pIcons = nullptr;
    b.Begin().Left(Held(ppMargin).Right()).Width(Px(0)).Top(Held(ppTitle).Bottom()).Bottom(Held(ppEnd).Top()).Hidden().Capture(&pIcons);
    {
        b.Begin(45).Left(Parent().Left()).Right(Parent().Right()).Middle(Parent().Middle()).Height(H(1, 1, Parent())).End();
    }
    b.End();
    b.Begin().Left(Held(&pIcons).Right()).Right(Parent().Right()).Top(Held(ppTitle).Bottom()).Bottom(Held(ppEnd).Top());
    {
        b.Begin(46)
            .Left(Parent().Left() + S(1, 20))
            .Right(Parent().Right() - S(1, 20))
            .Top(Parent().Top() + S(1, 20))
            .Bottom(Parent().Bottom() - S(1, 20))
            .End();
    }
    b.End();
}

} // namespace

void LayoutPopupMenu(CLayoutNode* pRoot, int32_t nRows)
{
    Builder b(pRoot);
    b.Clear();
    // The corner size of the menu's frame; half its height is the gap under the lowest row.
    b.Begin(58).Left(Pass().Left()).Width(L(1, 40)).Top(Pass().Top()).Height(L(1, 40)).End();
    b.Begin(54).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Bottom(Parent().Bottom());
    // Rows grow upwards, each on the one below it, centred on the screen, not the dialog.
    for (int32_t i = 0; i < nRows; ++i) {
        b.Begin(55, i).Centre(Pass().Centre()).Width(S(5, 6));
        if (i == 0)
            b.Bottom(Parent().Bottom() - H(1, 2, Id(58)));
        else
            b.Bottom(Id(55, i - 1).Top());
        b.Height(S(1, 8));
        {
            b.Begin(56, i)
                .Left(Parent().Left() + H(1, 4, Parent()))
                .Right(Parent().Right() - H(1, 4, Parent()))
                .Top(Parent().Top() + H(1, 8, Parent()))
                .Bottom(Parent().Bottom() - H(1, 8, Parent()))
                .End();
            // A line one pixel wider than the row on each side; the lowest row has none.
            b.Begin(57, i).Left(Id(55, i).Left() - Px(1)).Centre(Pass().Centre());
            if (i == 0)
                b.Bottom(Parent().Bottom() - H(1, 1, Id(58))).Height(Px(1)).Hidden();
            else
                b.Bottom(Id(55, i - 1).Top()).Height(Px(1));
            b.End();
        }
        b.End();
    }
    b.End();
}

void LayoutMessageDialog(CLayoutNode* pRoot)
{
    CLayoutNode* pTitle = nullptr;
    CLayoutNode* pMargin = nullptr;
    CLayoutNode* pButtons = nullptr;
    Builder b(pRoot);
    b.Clear();
    TitleStrip(b, &pTitle);
    MarginAndButtons(b, &pMargin, &pButtons);
    IconAndText(b, &pMargin, &pTitle, &pButtons);
}

void LayoutProgressDialog(CLayoutNode* pRoot)
{
    CLayoutNode* pTitle = nullptr;
    CLayoutNode* pMargin = nullptr;
    CLayoutNode* pButtons = nullptr;
    CLayoutNode* pProgress = nullptr;
    Builder b(pRoot);
    b.Clear();
    b.Begin().Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Bottom(Parent().Bottom());
    {
        TitleStrip(b, &pTitle);
        MarginAndButtons(b, &pMargin, &pButtons);
        // The progress strip directly above the buttons; the text ends at it.
        b.Begin().Left(Parent().Left()).Right(Parent().Right()).Bottom(Held(&pButtons).Top()).Height(L(1, 25)).Capture(&pProgress);
        {
            b.Begin(47).Left(Parent().Left() + S(1, 20)).Right(Parent().Right() - S(1, 20)).Middle(Parent().Middle()).Height(L(1, 40)).End();
        }
        b.End();
        IconAndText(b, &pMargin, &pTitle, &pProgress);
    }
    b.End();
}

namespace {

Value TitleHeight() { return L(1, 16); }
Value TitleButtonWidth() { return L(21, 200); }

} // namespace

void LayoutTitleBar(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Begin(60).Left(Parent().Left() + L(3, 200)).Width(L(17, 200)).Top(Parent().Top() + L(1, 160)).Height(L(17, 200)).End();
    // Before the title, which ends at it.
    b.Begin(62).Variant(10, 0).Right(Parent().Right()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).Hidden();
    b.Variant(10, 1).Right(Parent().Right() - L(3, 200)).Width(TitleButtonWidth()).Top(Parent().Top() + L(1, 160)).Height(L(33, 400)).Shown().End();
    b.Begin(61).Variant(10, 0).Right(Parent().Right()).Left(Id(60).Right() + L(11, 400));
    b.Middle(Parent().Middle() + L(1, 200)).Height(TitleHeight());
    b.Variant(10, 1).Right(Id(62).Left() - L(11, 400)).Left(Id(60).Right() + L(11, 400));
    b.Middle(Parent().Middle() + L(1, 200)).Height(TitleHeight()).End();
}

void SetTitleButtonWidth(CLayoutNode* pContent, int32_t nPixels)
{
    if (CLayoutNode* pButton = FindLayoutElement(pContent, 62, -1))
        Builder(pButton).Variant(10, 1).Width(nPixels > 0 ? Px(nPixels) : TitleButtonWidth());
}

// The title's middle lies 3.5 px of the 800 below the button's (a 3/32 bar, the title 4 px
// below its middle, the button 5 px down and 66 high): the caption's middle goes there too,
// so that the two texts stand on one line.
void LayoutTitleButtonText(CLayoutNode* pRoot)
{
    if (CLayoutNode* pText = FindLayoutElement(pRoot, 8, -1))
        Builder(pText).Middle(Parent().Middle() + L(7, 1600)).Height(TitleHeight());
}
