// The push button's default content, the scroll panel's tree and the soft key's text box.
// Expected rectangles are worked by hand from the element tables (screen coordinates).

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

namespace {

const RECT kPortrait { 0, 0, 480, 800 };
const RECT kLandscape { 0, 0, 800, 480 };
// A push button 200 by 80 px: the corner is 1/40 S = 12 px, the content box 176 by 56.
const RECT kButton { 100, 300, 300, 380 };

struct ContentCase {
    int32_t first, second, icon;
    Box icon10, gap, text8, text9;
    Visibility shown10, shown8, shown9;
};

TEST(ButtonContent, FlagsArrangeIconAndTextsInsideATwelvePixelBorder)
{
    const ContentCase cases[] = {
        // The push button's own use: icon 56 px square, a 12 px gap, two texts of 28 px.
        { 1, 1, 1, { 112, 312, 168, 368 }, { 168, 312, 180, 368 }, { 180, 312, 288, 340 }, { 180, 340, 288, 368 },
            Visibility::Shown, Visibility::Shown, Visibility::Shown },
        // The nine-image button's skin: every part still declared, none takes room.
        { 0, 0, 0, { 112, 312, 112, 368 }, { 112, 312, 112, 368 }, { 112, 312, 288, 312 }, { 112, 368, 288, 368 },
            Visibility::Hidden, Visibility::Hidden, Visibility::Hidden },
        // A text alone fills the box's height, the other has none; without an icon the
        // texts start at the box's left edge.
        { 1, 0, 0, { 112, 312, 112, 368 }, { 112, 312, 112, 368 }, { 112, 312, 288, 368 }, { 112, 368, 288, 368 },
            Visibility::Hidden, Visibility::Shown, Visibility::Hidden },
        { 0, 1, 0, { 112, 312, 112, 368 }, { 112, 312, 112, 368 }, { 112, 312, 288, 312 }, { 112, 312, 288, 368 },
            Visibility::Hidden, Visibility::Hidden, Visibility::Shown },
        // Any non-zero value is a flag.
        { 7, 0, -1, { 112, 312, 168, 368 }, { 168, 312, 180, 368 }, { 180, 312, 288, 368 }, { 180, 368, 288, 368 },
            Visibility::Shown, Visibility::Shown, Visibility::Hidden },
    };
    for (const RECT& pass : { kPortrait, kLandscape }) {
        for (const ContentCase& c : cases) {
            CRefPtr<CLayoutNode> root = SolveInnerTree(pass, kButton,
                [&](CLayoutNode* p) { LayoutButtonContent(p, c.first, c.second, c.icon); });
            std::string where = std::to_string(c.first) + std::to_string(c.second) + std::to_string(c.icon) + " on "
                + std::to_string(pass.right);
            // The corner measure is a share of the shorter side: 12 px in both orientations.
            EXPECT_EQ(OuterOf(root.Get(), 7), (Box { 100, 300, 112, 312 })) << where;
            CLayoutNode* pBox = ChildAt(root.Get(), 1);
            EXPECT_EQ(BoxOf(GetLayoutRect(pBox, LayoutFrameOuter)), (Box { 112, 312, 288, 368 })) << where;
            EXPECT_EQ(OuterOf(root.Get(), 10), c.icon10) << where;
            EXPECT_EQ(BoxOf(GetLayoutRect(ChildAt(pBox, 1), LayoutFrameOuter)), c.gap) << where;
            EXPECT_EQ(OuterOf(root.Get(), 8), c.text8) << where;
            EXPECT_EQ(OuterOf(root.Get(), 9), c.text9) << where;
            EXPECT_EQ(VisibilityOf(FindLayoutElement(root.Get(), 10, -1)), c.shown10) << where;
            EXPECT_EQ(VisibilityOf(ChildAt(pBox, 1)), c.shown10) << where;
            EXPECT_EQ(VisibilityOf(FindLayoutElement(root.Get(), 8, -1)), c.shown8) << where;
            EXPECT_EQ(VisibilityOf(FindLayoutElement(root.Get(), 9, -1)), c.shown9) << where;
            EXPECT_EQ(VisibilityOf(FindLayoutElement(root.Get(), 7, -1)), Visibility::Unmanaged) << where;
        }
    }
}

TEST(ButtonContent, BuildingAgainReplacesTheTree)
{
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    LayoutButtonContent(root.Get(), 1, 1, 1);
    LayoutButtonContent(root.Get(), 0, 0, 0);
    std::vector<int32_t> ids;
    for (CLayoutNode* c = root->m_pFirstChild; c; c = c->m_pNextSibling)
        ids.push_back(c->m_nId);
    EXPECT_EQ(ids, (std::vector<int32_t> { 7, -1 }));
    ids.clear();
    for (CLayoutNode* c = ChildAt(root.Get(), 1)->m_pFirstChild; c; c = c->m_pNextSibling)
        ids.push_back(c->m_nId);
    EXPECT_EQ(ids, (std::vector<int32_t> { 10, -1, 8, 9 }));
}

TEST(ScrollPanelTree, BarStripIsFifteenPixelsAndTheContentRunsUnderIt)
{
    struct Case {
        RECT pass, panel;
        Box strip;
    } cases[] = {
        { kPortrait, { 0, 127, 480, 736 }, { 465, 127, 480, 736 } },
        { kLandscape, { 0, 127, 800, 416 }, { 785, 127, 800, 416 } },
        { { 0, 0, 240, 320 }, { 0, 63, 240, 294 }, { 232, 63, 240, 294 } },
    };
    for (const Case& c : cases) {
        for (int32_t nCondition1 : { 0, 1 }) {
            CRefPtr<CLayoutNode> root = SolveInnerTree(c.pass, c.panel, LayoutScrollPanel, { { 1, nCondition1 } });
            EXPECT_EQ(OuterOf(root.Get(), 27), c.strip) << c.pass.right << " " << nCondition1;
            EXPECT_EQ(OuterOf(root.Get(), 28), BoxOf(c.panel)) << c.pass.right << " " << nCondition1;
            for (int32_t nId : { 27, 28 }) {
                CLayoutNode* p = FindLayoutElement(root.Get(), nId, -1);
                EXPECT_EQ(VisibilityOf(p), Visibility::Unmanaged) << nId;
                // No variant keyed on condition 1: the panel's own condition changes nothing.
                ASSERT_NE(p->m_pFirstVariant, nullptr);
                EXPECT_EQ(p->m_pFirstVariant->m_nCondition, -1) << nId;
                EXPECT_EQ(p->m_pFirstVariant->m_pNext, nullptr) << nId;
            }
        }
    }
}

TEST(SoftKeyButton, TextMarginsAreAThirdOfTheKeysHeight)
{
    struct Case {
        const LayoutScreen* screen;
        Box left, right;
    } cases[] = {
        // 64 px keys: margins of 21 px (64/3 truncated) on every side.
        { &kPortraitScreen, { 21, 757, 218, 778 }, { 261, 757, 458, 778 } },
        // 39 px keys in landscape: 13 px.
        { &kLandscapeScreen, { 13, 454, 387, 467 }, { 413, 454, 787, 467 } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root(LayoutRootWindow());
        CLayoutNode* pLeft = FindLayoutElement(root.Get(), ROOT_LAYOUT_SOFT_KEY_LEFT, -1);
        CLayoutNode* pRight = FindLayoutElement(root.Get(), ROOT_LAYOUT_SOFT_KEY_RIGHT, -1);
        LayoutSoftKeyButton(pLeft);
        LayoutSoftKeyButton(pRight);
        // A key bound again declares its box again instead of adding a second one.
        LayoutSoftKeyButton(pLeft);
        EXPECT_EQ(pLeft->m_pFirstChild, pLeft->m_pLastChild);
        LayoutAppOverlays(root.Get());
        ResetLayoutConditions(root.Get());
        SetLayoutCondition(root.Get(), 0, 0);
        PinLayoutElement(FindLayoutElement(root.Get(), ROOT_LAYOUT_VIEW_AREA, -1), c.screen->window);
        SolveLayout(root.Get(), c.screen->pass);
        EXPECT_EQ(BoxOf(GetLayoutRect(pLeft->m_pFirstChild, LayoutFrameOuter)), c.left) << c.screen->name;
        EXPECT_EQ(BoxOf(GetLayoutRect(pRight->m_pFirstChild, LayoutFrameOuter)), c.right) << c.screen->name;
        EXPECT_EQ(pLeft->m_pFirstChild->m_nId, 40);
        // The margins the key takes: #40's offsets inside the key.
        RECT rcKey = GetLayoutRect(pRight, LayoutFrameOuter);
        RECT rcText = GetLayoutRect(pRight->m_pFirstChild, LayoutFrameOuter);
        int32_t nMargin = c.screen == &kPortraitScreen ? 21 : 13;
        EXPECT_EQ(rcText.left - rcKey.left, nMargin);
        EXPECT_EQ(rcText.top - rcKey.top, nMargin);
    }
}

} // namespace
