// The three choice screens and the server message screen: the worked examples of the
// tables in the view area's or the list content's coordinates.

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Solves the choice screens and the server message screen and compares element boxes with pixel
// values worked by hand. Whole frames go through SolveViewTree on full-view screens, while rows go
// through SolveScrolledTree, which takes the list's window as well as the screen. The test for
// empty row counts only builds its tree and checks the child links, since no geometry is involved.
// Elements are looked up by id, and repeated rows also by an instance number that starts at 0.
TEST(ChoiceFrames, TitleBarsAre75PixelsOverTheList)
{
    struct Case {
        const char* name;
        LayoutBuilder build;
        int32_t title, list;
    } cases[] = {
        { "search language", LayoutSearchLanguageFrame, 200, 201 },
        { "application language", LayoutLanguageFrame, 114, 228 },
        { "network", LayoutConnectionFrame, 114, 231 },
    };
    for (const Case& c : cases) {
        for (const LayoutScreen* screen : { &kPortraitFullView, &kLandscapeFullView }) {
            CRefPtr<CLayoutNode> root = SolveViewTree(*screen, c.build);
            int32_t w = screen->pass.right, h = screen->pass.bottom;
            EXPECT_EQ(OuterOf(root.Get(), c.title), (Box { 0, 0, w, 75 })) << c.name << " " << screen->name;
            EXPECT_EQ(OuterOf(root.Get(), c.list), (Box { 0, 75, w, h })) << c.name << " " << screen->name;
        }
    }
}

TEST(ChoiceRows, NetworkRowsAndLanguageRows)
{
    // The list of the network choice on the window (0, 127, 480, 736): four rows of 88 px.
    CRefPtr<CLayoutNode> network = SolveScrolledTree(kPortraitScreen.pass, { 0, 127, 480, 736 },
        [](CLayoutNode* p) { LayoutConnectionRows(p, 4); });
    ExpectElements(network.Get(), {
            { 232, 0, { 0, 0, 480, 88 } },
            { 232, 1, { 0, 88, 480, 176 } },
            { 232, 2, { 0, 176, 480, 264 } },
            { 232, 3, { 0, 264, 480, 352 } },
        }, "network", LayoutFrameParentContent);
    // A count of 4 gives instances 0 to 3, so finding an instance 4 would mean one row too many.
    EXPECT_EQ(FindLayoutElement(network.Get(), 232, 4), nullptr);
    // The same in landscape: shares of the longer side.
    CRefPtr<CLayoutNode> languages = SolveScrolledTree(kLandscapeScreen.pass, { 0, 127, 800, 416 },
        [](CLayoutNode* p) { LayoutChoiceRows(p, 22); });
    EXPECT_EQ(RelativeOf(languages.Get(), 229, 0), (Box { 0, 0, 800, 88 }));
    // The last of 22 rows is instance 21 and spans 1848 to 1936, far below the 289 px window (416
    // - 127), so rows must not be squeezed or cut to fit.
    EXPECT_EQ(RelativeOf(languages.Get(), 229, 21), (Box { 0, 21 * 88, 800, 22 * 88 }));
    CLayoutNode* pContent = FindLayoutElement(languages.Get(), 28, -1);
    EXPECT_EQ(BoxOf(GetLayoutContentBounds(pContent, LayoutFrameContent)), (Box { 0, 0, 800, 22 * 88 }));
}

TEST(ChoiceRows, NoEntriesNoRowsAndNothingRemoved)
{
    for (int32_t nCount : { 0, -1 }) {
        // Two rows are declared first so that the calls with 0 or -1 have something they could
        // wrongly remove or add to.
        CRefPtr<CLayoutNode> root = BuildScrolledTree(kPortraitScreen.pass, [&](CLayoutNode* p) {
            LayoutChoiceRows(p, 2);
            LayoutChoiceRows(p, nCount);
            LayoutConnectionRows(p, nCount);
        });
        CLayoutNode* pContent = FindLayoutElement(root.Get(), 28, -1);
        EXPECT_EQ(pContent->m_pFirstChild, FindLayoutElement(root.Get(), 229, 0));
        EXPECT_EQ(pContent->m_pLastChild, FindLayoutElement(root.Get(), 229, 1));
        EXPECT_EQ(FindLayoutElement(root.Get(), 232, -1), nullptr);
    }
}

TEST(ServerMessageScreen, PictureBoxTitleAndText)
{
    // In portrait the 208 px box is centred at (480 - 208) / 2 = 136 and takes half the height,
    // 400. The picture is 4/15 of 480 = 128 px, centred in that box at 136 + 40 = 176 and (400 -
    // 128) / 2 = 136. The title below is 3/16 of 480 = 90 px high, and the text fills the rest.
    // Landscape uses the same shorter side, 480, so the picture and title keep their sizes.
    struct Case {
        const LayoutScreen* screen;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        { &kPortraitFullView, {
                { 209, -1, { 0, 0, 480, 0 }, Visibility::Hidden },
                { 210, -1, { 0, 0, 480, 800 } },
                { 213, -1, { 136, 0, 344, 400 } },
                { 214, -1, { 176, 136, 304, 264 } },
                { 211, -1, { 60, 400, 420, 490 } },
                { 212, -1, { 24, 490, 456, 800 } },
            } },
        { &kLandscapeFullView, {
                { 213, -1, { 296, 0, 504, 240 } },
                { 214, -1, { 336, 56, 464, 184 } },
                { 211, -1, { 100, 240, 700, 330 } },
                { 212, -1, { 40, 330, 760, 480 } },
            } },
        // The box stays 208 px wide on a small screen; the picture is 4/15 of 240 (64 px)
        // and the title 3/16 of the panel's shorter side.
        { &kQvgaScreen, {
                { 213, -1, { 16, 26, 224, 160 } },
                { 214, -1, { 88, 61, 152, 125 } },
                { 211, -1, { 30, 160, 210, 205 } },
                { 212, -1, { 12, 205, 228, 294 } },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = SolveViewTree(*c.screen, LayoutMessageScreen);
        ExpectElements(root.Get(), c.expected, c.screen->name);
    }
}

} // namespace
