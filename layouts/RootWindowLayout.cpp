/*
 * Declares the root window's tree, appends the overlays to it and later resizes the dialog band.
 * The root must be built first, since the overlays name its view area by id and ids are searched
 * when a rule is declared. Nothing here solves the layout, so sizes exist only after the caller
 * has done so.
 */
#include "layouts/RootWindowLayout.h"

#include "layouts/LayoutNotation.h"

#include <algorithm>

using namespace LayoutNotation;

namespace {

// A full-width strip at the top of the screen, height given: the text-size references.
void TopStrip(Builder& b, int32_t nId, const Value& height)
{
    b.Begin(nId).Left(Pass().Left()).Right(Pass().Right()).Top(Pass().Top()).Height(height).End();
}

} // namespace

CLayoutNode* LayoutRootWindow()
{
    CLayoutNode* pRoot = CreateLayoutRoot();
    try {
        Builder b(pRoot);
        // With no Begin before them, these rules fall on the root itself.
        b.Left(Pass().Left()).Right(Pass().Right()).Top(Pass().Top()).Bottom(Pass().Bottom()).Shown();
        b.Begin(27).Right(Parent().Right()).Width(S(1, 12)).Top(Parent().Top()).Bottom(Parent().Bottom()).Shown().End();
        // The soft-key bar's place, anchor of the two soft keys.
        b.Begin(0).Left(Pass().Left()).Right(Pass().Right()).Bottom(Pass().Bottom()).Height(H(2, 25)).End();
        b.Begin(1).Left(Pass().Left()).Right(Pass().Right()).Top(Pass().Top()).Height(H(2, 25)).End();
        b.Begin(ROOT_LAYOUT_PANEL_FIRST).Left(Pass().Left()).Right(Pass().Right()).Top(Pass().Top()).Height(Px(0)).Hidden().End();
        b.Begin(ROOT_LAYOUT_PANEL_SECOND).Left(Pass().Left()).Right(Pass().Right()).Top(Pass().Bottom()).Height(Px(0)).Hidden().End();
        // Element 0 must already be declared. On a 480 by 800 screen it is 64 px high and each key
        // gets 240 px of its width.
        b.Begin(ROOT_LAYOUT_SOFT_KEY_LEFT).Left(Id(0).Left()).Right(Id(0).Centre()).Top(Id(0).Top()).Bottom(Id(0).Bottom()).Hidden().End();
        b.Begin(ROOT_LAYOUT_SOFT_KEY_RIGHT).Left(Id(0).Centre()).Right(Id(0).Right()).Top(Id(0).Top()).Bottom(Id(0).Bottom()).Hidden().End();
        // The view area's rules follow the main window at every relayout.
        b.Begin(ROOT_LAYOUT_VIEW_AREA).Shown().End();
        // Elements 29 to 33 take shares of the height and change on rotation: with 480 by 800,
        // H(1, 32) is 25 px upright and 15 px turned, while S(1, 24) stays 20 px.
        TopStrip(b, 29, H(1, 32));
        TopStrip(b, 30, H(3, 80));
        TopStrip(b, 31, H(3, 64));
        TopStrip(b, 32, H(9, 160));
        TopStrip(b, 33, H(3, 40));
        // Text sizes 0 to 4 follow the shorter side, so they keep their size on rotation.
        TopStrip(b, ROOT_LAYOUT_TEXT_SIZE_0, S(1, 24));
        TopStrip(b, ROOT_LAYOUT_TEXT_SIZE_0 + 1, S(1, 20));
        TopStrip(b, ROOT_LAYOUT_TEXT_SIZE_0 + 2, S(1, 16));
        TopStrip(b, ROOT_LAYOUT_TEXT_SIZE_0 + 3, S(3, 40));
        TopStrip(b, ROOT_LAYOUT_TEXT_SIZE_0 + 4, S(1, 10));
    } catch (...) {
        // Until the return no one else holds the root, and Builder does not own it.
        DeleteOwnedObject(pRoot);
        throw;
    }
    return pRoot;
}

void LayoutAppOverlays(CLayoutNode* pRoot)
{
    Builder b(pRoot);
    // The band stays open until the End below, which makes 48, the corner and the modal dialog its
    // children.
    b.Begin(ROOT_LAYOUT_DIALOG_BAND).Left(Pass().Left()).Right(Pass().Right()).Middle(Pass().Middle()).Height(H(1, 2));
    {
        // Placed against the pass: only their sizes are used.
        b.Begin(48).Left(Pass().Left()).Width(S(1, 32)).Top(Pass().Top()).Height(S(1, 32)).End();
        b.Begin(ROOT_LAYOUT_DIALOG_CORNER).Left(Pass().Left()).Width(S(13, 96)).Top(Pass().Top()).Height(S(13, 96)).End();
        // On 480 by 800 the band is 400 px high and element 48 is 15 px, so the dialog is 450 px
        // wide and 370 px high.
        b.Begin(ROOT_LAYOUT_MODAL_DIALOG)
            .Centre(Parent().Centre())
            .Width(S(15, 16))
            .Top(Parent().Top() + H(1, 1, Id(48)))
            .Bottom(Parent().Bottom() - H(1, 1, Id(48)))
            .End();
    }
    b.End();
    // The casts give the list one element type, which the plain 59 needs.
    for (int32_t nId : { static_cast<int32_t>(ROOT_LAYOUT_POPUP_DIALOG), static_cast<int32_t>(ROOT_LAYOUT_OPTION_MENU), 59 }) {
        b.Begin(nId)
            .Left(Id(ROOT_LAYOUT_VIEW_AREA).Left())
            .Right(Id(ROOT_LAYOUT_VIEW_AREA).Right())
            .Bottom(Id(ROOT_LAYOUT_VIEW_AREA).Bottom())
            .Top(Id(ROOT_LAYOUT_VIEW_AREA).Top())
            .End();
    }
    b.Begin(ROOT_LAYOUT_BUSY_ANIMATION).Right(Pass().Right()).Width(Px(0)).Top(Pass().Top()).Height(Px(0)).Hidden().End();
}

int32_t SetDialogBandHeight(CLayoutNode* pRoot, int32_t nHeight)
{
    // The 0 returned without a band looks the same as a declared height of 0.
    CLayoutNode* pBand = FindLayoutElement(pRoot, ROOT_LAYOUT_DIALOG_BAND, -1);
    if (!pBand)
        return 0;
    nHeight = std::max(nHeight, 0);
    CLayoutNode* pViewArea = FindLayoutElement(pRoot, ROOT_LAYOUT_VIEW_AREA, -1);
    // Before the first solve there is no height to limit by, so only the lower bound holds. With a
    // solved view area of 700 px, 900 becomes 700.
    if (pViewArea && IsLayoutSolved(pViewArea))
        nHeight = std::min(nHeight, GetLayoutHeight(pViewArea));
    // These replace the band's vertical rules until the root is built again.
    Builder(pBand).Middle(Pass().Middle()).Height(Px(nHeight));
    return nHeight;
}
