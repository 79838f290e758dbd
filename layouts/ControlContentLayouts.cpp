// The inner trees of the toolkit's push button, scroll panel and soft-key button.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

void LayoutButtonContent(CLayoutNode* pElement, int32_t nFirstText, int32_t nSecondText, int32_t nIcon)
{
    const bool bFirst = nFirstText != 0;
    const bool bSecond = nSecondText != 0;
    const bool bIcon = nIcon != 0;
    // A text alone fills the content box's height, two share it, a missing one takes none.
    auto TextHeight = [](bool bThis, bool bOther) { return bThis ? H(1, bOther ? 2 : 1, Parent()) : Px(0); };
    CLayoutNode* p7 = nullptr;
    CLayoutNode* pU1 = nullptr;
    CLayoutNode* p10 = nullptr;
    CLayoutNode* pU2 = nullptr;

    Builder b(pElement);
    b.Clear();
    b.Begin(7).Left(Parent().Left()).Width(S(1, 40)).Top(Parent().Top()).Height(S(1, 40)).Capture(&p7).End();
    // The content box: one corner in from every side (#7 is square, so its width and height agree).
    b.Begin()
        .Left(Parent().Left() + W(1, 1, Held(&p7)))
        .Right(Parent().Right() - H(1, 1, Held(&p7)))
        .Top(Parent().Top() + H(1, 1, Held(&p7)))
        .Bottom(Parent().Bottom() - H(1, 1, Held(&p7)))
        .Capture(&pU1);
    {
        b.Begin(10).Left(Parent().Left()).Width(bIcon ? H(1, 1, Parent()) : Px(0));
        b.Top(Parent().Top()).Height(H(1, 1, Parent())).Shown(bIcon).Capture(&p10).End();
        b.Begin().Left(Held(&p10).Right());
        if (bIcon)
            b.Right(Held(&p10).Right() + W(1, 1, Held(&p7)));
        else
            b.Width(Px(0));
        b.Top(Parent().Top()).Bottom(Parent().Bottom()).Shown(bIcon).Capture(&pU2).End();
        b.Begin(8).Left(Held(&pU2).Right()).Right(Parent().Right());
        b.Top(Parent().Top()).Height(TextHeight(bFirst, bSecond)).Shown(bFirst).End();
        b.Begin(9).Left(Held(&pU2).Right()).Right(Parent().Right());
        b.Bottom(Parent().Bottom()).Height(TextHeight(bSecond, bFirst)).Shown(bSecond).End();
    }
    b.End();
}

void LayoutScrollPanel(CLayoutNode* pRoot)
{
    Builder b(pRoot);
    b.Clear();
    // The panel shows its bar itself, only while the content is taller than the panel.
    b.Begin(27).Unmanaged().Right(Parent().Right()).Width(S(1, 32)).Top(Parent().Top()).Bottom(Parent().Bottom()).End();
    // The whole panel: the content runs under the bar.
    b.Begin(28).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Bottom(Parent().Bottom()).End();
}

void LayoutSoftKeyButton(CLayoutNode* pElement)
{
    Builder b(pElement);
    b.Clear();
    b.Begin(40)
        .Left(Parent().Left() + H(1, 3, Parent()))
        .Right(Parent().Right() - H(1, 3, Parent()))
        .Top(Parent().Top() + H(1, 3, Parent()))
        .Bottom(Parent().Bottom() - H(1, 3, Parent()))
        .End();
}
