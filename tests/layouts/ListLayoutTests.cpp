// The view frame, the track list panel's tree and its rows: the worked examples of the
// tables, in the coordinates they are given in.

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ViewFrame, TitleBarIs75PixelsInBothOrientations)
{
    struct Case {
        const LayoutScreen* screen;
        Box title, content;
    } cases[] = {
        { &kPortraitFullView, { 0, 0, 480, 75 }, { 0, 75, 480, 800 } },
        { &kLandscapeFullView, { 0, 0, 800, 75 }, { 0, 75, 800, 480 } },
        { &kPortraitScreen, { 0, 52, 480, 127 }, { 0, 127, 480, 736 } },
        // 3/32 of the longer side 320: 30 px.
        { &kQvgaScreen, { 0, 26, 240, 56 }, { 0, 56, 240, 294 } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = SolveViewTree(*c.screen, LayoutViewFrame);
        EXPECT_EQ(OuterOf(root.Get(), 114), c.title) << c.screen->name;
        EXPECT_EQ(OuterOf(root.Get(), 69), c.content) << c.screen->name;
    }
}

TEST(ListPanelTree, HeaderTakesNoRoomAndTheEmptyTextIsCentred)
{
    // The content element of the frame on the whole screen: 480 by 725 px at y = 75.
    CRefPtr<CLayoutNode> root = SolveInnerTree(kPortraitScreen.pass, { 0, 75, 480, 800 }, LayoutListPanel, { { 3, 0 } });
    ExpectElements(root.Get(), {
            { 115, -1, { 0, 0, 480, 0 }, Visibility::Hidden },
            { 116, -1, { 0, 0, 0, 0 }, Visibility::Hidden },
            { 117, -1, { 0, 0, 480, 725 } },
            // 37.5 px (3/64 L) about the middle 362.5.
            { 118, -1, { 0, 343, 480, 381 } },
        }, "480x725", LayoutFrameParentContent);
    // The list area fills the panel.
    EXPECT_EQ(BoxOf(GetLayoutRect(ChildAt(root.Get(), 1), LayoutFrameOuter)), (Box { 0, 75, 480, 800 }));
}

TEST(ListPanelTree, UnderConditionThreeOneTheHeaderWouldShow)
{
    CRefPtr<CLayoutNode> root = SolveInnerTree(kPortraitScreen.pass, { 0, 75, 480, 800 }, LayoutListPanel, { { 3, 1 } });
    ExpectElements(root.Get(), {
            // 1/10 S = 48 px; the square a fifth of it, 9.6 px.
            { 115, -1, { 0, 75, 480, 123 }, Visibility::Shown },
            { 116, -1, { 0, 75, 9, 84 } },
            { 117, -1, { 0, 123, 480, 800 } },
            { 118, -1, { 0, 442, 480, 480 } },
        }, "header shown");
}

TEST(Rows, ChainOnTruncatedBottoms)
{
    // Three rows of 3/14 S (102 6/7 px) from the top of the list's content at y = 75.
    CRefPtr<CLayoutNode> root = SolveScrolledTree(kPortraitScreen.pass, { 0, 75, 480, 800 },
        [](CLayoutNode* p) { LayoutRows(p, 119, 3, -2); });
    ExpectElements(root.Get(), {
            { 119, 0, { 0, 0, 480, 102 } },
            { 119, 1, { 0, 102, 480, 204 } },
            { 119, 2, { 0, 204, 480, 306 } },
        }, "three rows", LayoutFrameParentContent);
    EXPECT_EQ(FindLayoutElement(root.Get(), 119, 3), nullptr);
    // The content is three whole rows high; it scrolls only once that exceeds the panel.
    CLayoutNode* pContent = FindLayoutElement(root.Get(), 28, -1);
    EXPECT_EQ(BoxOf(GetLayoutContentBounds(pContent, LayoutFrameContent)), (Box { 0, 0, 480, 725 }));
}

TEST(Rows, TwentyRowsMakeTheContentTallerThanThePanel)
{
    CRefPtr<CLayoutNode> root = SolveScrolledTree(kLandscapeScreen.pass, { 0, 127, 800, 416 },
        [](CLayoutNode* p) { LayoutRows(p, 119, 20, -2); });
    EXPECT_EQ(RelativeOf(root.Get(), 119, 19), (Box { 0, 19 * 102, 800, 20 * 102 }));
    CLayoutNode* pContent = FindLayoutElement(root.Get(), 28, -1);
    EXPECT_EQ(BoxOf(GetLayoutContentBounds(pContent, LayoutFrameContent)), (Box { 0, 0, 800, 2040 }));
}

TEST(Rows, AppendAfterAnAnchorAndKeepWhatIsThere)
{
    CRefPtr<CLayoutNode> root = SolveScrolledTree(kPortraitScreen.pass, { 0, 75, 480, 800 }, [](CLayoutNode* p) {
        // A header of the content's own, then rows under it, then nothing for a count of 0.
        LayoutRows(p, 300, 1, -2);
        LayoutRows(p, 119, 2, 300);
        LayoutRows(p, 119, 0, 300);
        LayoutRows(p, 119, -4, 300);
    });
    ExpectElements(root.Get(), {
            { 300, 0, { 0, 0, 480, 102 } },
            { 119, 0, { 0, 102, 480, 204 } },
            { 119, 1, { 0, 204, 480, 306 } },
        }, "anchored", LayoutFrameParentContent);
    int32_t nChildren = 0;
    for (CLayoutNode* c = FindLayoutElement(root.Get(), 28, -1)->m_pFirstChild; c; c = c->m_pNextSibling)
        ++nChildren;
    EXPECT_EQ(nChildren, 3);
}

} // namespace
