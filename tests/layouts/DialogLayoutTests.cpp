// The option menu, the message and progress dialogs and the title bar's content, each
// solved in its slot of the root window tree. Expected rectangles are worked by hand from
// the element tables (screen coordinates; S = 480, L = 800 in both orientations).

#include "layouts/LayoutNotation.h"

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The solved rectangle of a slot of the root window tree on the screen.
RECT SlotOf(const LayoutScreen& screen, int32_t nSlot)
{
    CRefPtr<CLayoutNode> root = SolveViewTree(screen, [](CLayoutNode*) {});
    return GetLayoutRect(FindLayoutElement(root.Get(), nSlot, -1), LayoutFrameOuter);
}

CRefPtr<CLayoutNode> SolveDialog(const LayoutScreen& screen, const LayoutBuilder& build, int32_t nCondition15)
{
    return SolveInnerTree(screen.pass, SlotOf(screen, ROOT_LAYOUT_MODAL_DIALOG), build, { { 15, nCondition15 } });
}

// A dialog on a screen with condition 15 (1 without a first button), and what it places.
struct DialogCase {
    const LayoutScreen* screen;
    int32_t condition15;
    std::vector<ExpectedElement> expected;
};

// The dialog solved for the case and its elements checked; the tree for further checks.
CRefPtr<CLayoutNode> SolveAndExpectDialog(const LayoutBuilder& build, const DialogCase& c)
{
    CRefPtr<CLayoutNode> dialog = SolveDialog(*c.screen, build, c.condition15);
    ExpectElements(dialog.Get(), c.expected, std::string(c.screen->name) + " 15=" + std::to_string(c.condition15));
    return dialog;
}

TEST(OptionMenuTree, ThreeRowsStackUpwardsCentredOnTheScreen)
{
    struct Case {
        const LayoutScreen* screen;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        // The slot is the view area (0, 52, 480, 736): the lowest row ends 10 px (half of
        // #58's 20) above its bottom, three rows of 60 px end 190 px above it.
        { &kPortraitScreen, {
                { 58, -1, { 0, 0, 20, 20 } },
                { 54, -1, { 0, 52, 480, 736 } },
                { 55, 0, { 40, 666, 440, 726 } },
                { 55, 1, { 40, 606, 440, 666 } },
                { 55, 2, { 40, 546, 440, 606 } },
                // A quarter and an eighth of the row's height in: 15 and 7.5 px.
                { 56, 0, { 55, 673, 425, 718 } },
                { 56, 2, { 55, 553, 425, 598 } },
                // The lowest row's line is hidden, 20 px (#58) above the row's bottom.
                { 57, 0, { 39, 705, 441, 706 }, Visibility::Hidden },
                // The others: 402 by 1 px along the bottom of their row.
                { 57, 1, { 39, 665, 441, 666 } },
                { 57, 2, { 39, 605, 441, 606 } },
            } },
        // Rows keep 400 by 60 px in landscape, centred on the screen.
        { &kLandscapeScreen, {
                { 54, -1, { 0, 52, 800, 416 } },
                { 55, 0, { 200, 346, 600, 406 } },
                { 55, 1, { 200, 286, 600, 346 } },
                { 55, 2, { 200, 226, 600, 286 } },
                { 57, 0, { 199, 385, 601, 386 }, Visibility::Hidden },
                { 57, 1, { 199, 345, 601, 346 } },
                { 57, 2, { 199, 285, 601, 286 } },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> menu = SolveInnerTree(c.screen->pass, SlotOf(*c.screen, ROOT_LAYOUT_OPTION_MENU),
            [](CLayoutNode* p) { LayoutPopupMenu(p, 3); });
        ExpectElements(menu.Get(), c.expected, c.screen->name);
        EXPECT_EQ(FindLayoutElement(menu.Get(), 55, 3), nullptr);
    }
}

TEST(OptionMenuTree, TheMenusTwoHundredFiftyFiveRows)
{
    CRefPtr<CLayoutNode> menu = SolveInnerTree(kPortraitScreen.pass, SlotOf(kPortraitScreen, ROOT_LAYOUT_OPTION_MENU),
        [](CLayoutNode* p) { LayoutPopupMenu(p, 255); });
    // Rows declared in order, each row holding its inner box and its line.
    CLayoutNode* pArea = FindLayoutElement(menu.Get(), 54, -1);
    int32_t nRow = 0;
    for (CLayoutNode* c = pArea->m_pFirstChild; c; c = c->m_pNextSibling, ++nRow) {
        ASSERT_EQ(c->m_nId, 55);
        ASSERT_EQ(c->m_nInstance, nRow);
        ASSERT_EQ(c->m_pFirstChild->m_nId, 56);
        ASSERT_EQ(c->m_pFirstChild->m_nInstance, nRow);
        ASSERT_EQ(c->m_pLastChild->m_nId, 57);
        ASSERT_EQ(c->m_pLastChild->m_nInstance, nRow);
    }
    EXPECT_EQ(nRow, 255);
    // Row 254 sits 254 rows of 60 px above the lowest: far above the screen, still solved.
    EXPECT_EQ(OuterOf(menu.Get(), 55, 254), (Box { 40, 726 - 255 * 60, 440, 726 - 254 * 60 }));
    EXPECT_EQ(OuterOf(menu.Get(), 57, 254), (Box { 39, 726 - 254 * 60 - 1, 441, 726 - 254 * 60 }));
}

TEST(OptionMenuTree, NoRowsLeavesTheMeasureAndTheArea)
{
    for (int32_t nRows : { 0, -5 }) {
        CRefPtr<CLayoutNode> menu = SolveInnerTree(kPortraitScreen.pass, SlotOf(kPortraitScreen, ROOT_LAYOUT_OPTION_MENU),
            [&](CLayoutNode* p) { LayoutPopupMenu(p, nRows); });
        EXPECT_EQ(FindLayoutElement(menu.Get(), 54, -1)->m_pFirstChild, nullptr) << nRows;
        EXPECT_EQ(OuterOf(menu.Get(), 58), (Box { 0, 0, 20, 20 }));
    }
}

TEST(MessageDialogTree, OneOrTwoButtonsAndAHiddenIconColumn)
{
    const DialogCase cases[] = {
        // The slot #43 is (15, 215, 465, 585): the button strip is the bottom 108 px
        // between the 24 px margins; the buttons 21 px inside it, 12 px apart.
        { &kPortraitScreen, 0, {
                { 44, -1, { 15, 229, 465, 265 } },
                { 50, -1, { 39, 498, 234, 564 } },
                { 51, -1, { 246, 498, 441, 564 } },
                { 45, -1, { 39, 279, 39, 477 }, Visibility::Hidden },
                { 46, -1, { 63, 303, 441, 453 } },
            } },
        // Without a first button the second takes the whole strip, 21 px inside it.
        { &kPortraitScreen, 1, {
                { 50, -1, { 39, 477, 39, 477 }, Visibility::Hidden },
                { 51, -1, { 39, 498, 441, 564 } },
                { 45, -1, { 39, 279, 39, 477 }, Visibility::Hidden },
                { 46, -1, { 63, 303, 441, 453 } },
            } },
        // In landscape the slot is (175, 135, 625, 345); the text area is only 38 px high,
        // less than its two insets, until the dialog grows the band.
        { &kLandscapeScreen, 0, {
                { 44, -1, { 175, 149, 625, 185 } },
                { 50, -1, { 199, 258, 394, 324 } },
                { 51, -1, { 406, 258, 601, 324 } },
                { 45, -1, { 199, 199, 199, 237 }, Visibility::Hidden },
                { 46, -1, { 223, 213, 601, 223 } },
            } },
    };
    for (const DialogCase& c : cases) {
        CRefPtr<CLayoutNode> dialog = SolveAndExpectDialog(LayoutMessageDialog, c);
        // The icon column has no width and the text area starts at the left margin.
        CLayoutNode* pIcons = ChildAt(dialog.Get(), 3);
        EXPECT_EQ(GetLayoutWidth(pIcons), 0);
        EXPECT_EQ(VisibilityOf(pIcons), Visibility::Hidden);
        EXPECT_EQ(GetLayoutRect(ChildAt(dialog.Get(), 4), LayoutFrameOuter).left, GetLayoutRect(ChildAt(dialog.Get(), 1), LayoutFrameOuter).right);
    }
}

TEST(ProgressDialogTree, TheTextEndsAtTheProgressStripAboveTheButtons)
{
    const DialogCase cases[] = {
        // The 32 px strip (1/25 L) directly above the buttons at 477; the bar 20 px high,
        // 24 px inside it on both sides.
        { &kPortraitScreen, 0, {
                { 44, -1, { 15, 229, 465, 265 } },
                { 50, -1, { 39, 498, 234, 564 } },
                { 51, -1, { 246, 498, 441, 564 } },
                { 47, -1, { 39, 451, 441, 471 } },
                { 45, -1, { 39, 279, 39, 445 }, Visibility::Hidden },
                { 46, -1, { 63, 303, 441, 421 } },
            } },
        { &kPortraitScreen, 1, {
                { 50, -1, { 39, 477, 39, 477 }, Visibility::Hidden },
                { 51, -1, { 39, 498, 441, 564 } },
                { 47, -1, { 39, 451, 441, 471 } },
            } },
        { &kLandscapeScreen, 0, {
                { 47, -1, { 199, 211, 601, 231 } },
                { 50, -1, { 199, 258, 394, 324 } },
            } },
    };
    for (const DialogCase& c : cases)
        SolveAndExpectDialog(LayoutProgressDialog, c);
    CRefPtr<CLayoutNode> dialog = SolveDialog(kPortraitScreen, LayoutProgressDialog, 0);
    CLayoutNode* pWhole = ChildAt(dialog.Get(), 0);
    EXPECT_EQ(BoxOf(GetLayoutRect(pWhole, LayoutFrameOuter)), (Box { 15, 215, 465, 585 }));
    CLayoutNode* pStrip = ChildAt(pWhole, 3);
    EXPECT_EQ(BoxOf(GetLayoutRect(pStrip, LayoutFrameOuter)), (Box { 15, 445, 465, 477 }));
    EXPECT_EQ(GetLayoutWidth(ChildAt(pWhole, 4)), 0);
}

TEST(TitleBarTree, RightButtonAndTheTitlesEnd)
{
    // The title bar of the view frame: 75 px under the view area's top at 52.
    struct Case {
        RECT pass, bar;
        int32_t condition10;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        // The back button 68 by 68 at (12, 5); the title from 22 px right of it to the
        // bar's end, 50 px high with its middle 4 px below the bar's (89.5 + 4).
        { { 0, 0, 480, 800 }, { 0, 52, 480, 127 }, 0, {
                { 60, -1, { 12, 57, 80, 125 } },
                { 62, -1, { 480, 52, 480, 52 }, Visibility::Hidden },
                { 61, -1, { 102, 68, 480, 118 } },
            } },
        // The right button 84 by 66, 12 px from the right edge; the title ends 22 px before it.
        { { 0, 0, 480, 800 }, { 0, 52, 480, 127 }, 1, {
                { 60, -1, { 12, 57, 80, 125 } },
                { 62, -1, { 384, 57, 468, 123 }, Visibility::Shown },
                { 61, -1, { 102, 68, 362, 118 } },
            } },
        { { 0, 0, 800, 480 }, { 0, 52, 800, 127 }, 0, {
                { 60, -1, { 12, 57, 80, 125 } },
                { 61, -1, { 102, 68, 800, 118 } },
            } },
        { { 0, 0, 800, 480 }, { 0, 52, 800, 127 }, 1, {
                { 62, -1, { 704, 57, 788, 123 }, Visibility::Shown },
                { 61, -1, { 102, 68, 682, 118 } },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> bar = SolveInnerTree(c.pass, c.bar, LayoutTitleBar, { { 10, c.condition10 } });
        ExpectElements(bar.Get(), c.expected, std::to_string(c.pass.right) + " 10=" + std::to_string(c.condition10));
    }
}

TEST(TitleBarTree, RightButtonIsDeclaredBeforeTheTitleAndNothingIsRemoved)
{
    CRefPtr<CLayoutNode> content(CreateLayoutRoot());
    // The title bar runs once on its new content root, which it does not clear.
    LayoutNotation::Builder(content.Get()).Begin(99).End();
    LayoutTitleBar(content.Get());
    std::vector<int32_t> ids;
    for (CLayoutNode* c = content->m_pFirstChild; c; c = c->m_pNextSibling)
        ids.push_back(c->m_nId);
    EXPECT_EQ(ids, (std::vector<int32_t> { 99, 60, 62, 61 }));
}

} // namespace
