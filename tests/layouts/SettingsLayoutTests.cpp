// The settings screen's two arrangements and the terms screen. Rectangles are the worked
// examples of the tables: the settings rows from the content panel's top left corner, the
// terms body in the text panel's coordinates (hand-worked where the tables give none).

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SettingsCase {
    const char* name;
    const LayoutScreen* screen;
    LayoutBuilder build;
    Box panel;
    std::vector<ExpectedElement> rows;
};

TEST(SettingsScreen, RowsOfBothArrangements)
{
    const SettingsCase cases[] = {
        { "portrait", &kPortraitFullView, LayoutSettingsPortrait, { 0, 75, 480, 800 }, {
                { 108, -1, { 0, 0, 0, 4 } },
                // 22 px beyond the panel's right edge.
                { 102, -1, { 22, 0, 502, 73 } },
                { 103, -1, { 13, 75, 467, 137 } },
                // As wide as the longer side, centred: past both sides of the panel.
                { 106, -1, { -160, 147, 640, 148 } },
                { 109, -1, { 0, 148, 0, 152 } },
                { 104, -1, { 22, 154, 502, 227 } },
                { 105, -1, { 14, 229, 466, 291 } },
                { 107, -1, { -160, 301, 640, 302 } },
            } },
        { "landscape", &kLandscapeFullView, LayoutSettingsLandscape, { 0, 75, 800, 480 }, {
                { 108, -1, { 0, 0, 0, 4 } },
                { 102, -1, { 22, 0, 378, 73 } },
                // The button starts under the first spacer, its heading at the spacer's top.
                { 103, -1, { 422, 6, 778, 68 } },
                { 106, -1, { 0, 78, 800, 79 } },
                { 109, -1, { 0, 79, 0, 83 } },
                { 104, -1, { 22, 85, 378, 158 } },
                { 105, -1, { 422, 85, 778, 147 } },
                // Across the last pixel row of the language heading.
                { 107, -1, { 0, 157, 800, 158 } },
            } },
    };
    for (const SettingsCase& c : cases) {
        CRefPtr<CLayoutNode> root = SolveViewTree(*c.screen, c.build);
        EXPECT_EQ(OuterOf(root.Get(), 114), (Box { 0, 0, c.panel[2], 75 })) << c.name;
        EXPECT_EQ(OuterOf(root.Get(), 101), c.panel) << c.name;
        ExpectElements(root.Get(), c.rows, c.name, LayoutFrameParentContent);
    }
}

TEST(SettingsScreen, EveryLengthFollowsTheLongerSide)
{
    // Each arrangement keeps its pixel sizes when the screen turns (a view built for one
    // orientation and shown in the other until it binds again).
    struct Case {
        LayoutBuilder build;
        int32_t nId;
        int32_t width, height;
    } cases[] = {
        { LayoutSettingsPortrait, 103, 454, 62 },
        { LayoutSettingsPortrait, 105, 452, 62 },
        { LayoutSettingsPortrait, 106, 800, 1 },
        { LayoutSettingsLandscape, 102, 356, 73 },
        { LayoutSettingsLandscape, 108, 0, 4 },
    };
    for (const Case& c : cases) {
        for (const LayoutScreen* screen : { &kPortraitScreen, &kLandscapeScreen }) {
            CRefPtr<CLayoutNode> root = SolveViewTree(*screen, c.build);
            CLayoutNode* p = FindLayoutElement(root.Get(), c.nId, -1);
            EXPECT_EQ(GetLayoutHeight(p), c.height) << screen->name << " #" << c.nId;
            if (c.nId != 102) {
                EXPECT_EQ(GetLayoutWidth(p), c.width) << screen->name << " #" << c.nId;
            }
        }
    }
}

TEST(TermsScreen, FrameAndBody)
{
    struct Case {
        const LayoutScreen* screen;
        Box panel, text, link;
    } cases[] = {
        { &kPortraitFullView, { 0, 75, 480, 800 }, { 22, 22, 458, 237 }, { 40, 377, 440, 520 } },
        // 800 by 480: text 726.7 wide and 129 high 13.2 px down; the link 666.7 by 86,
        // 84 px under the text's (truncated) bottom.
        { &kLandscapeFullView, { 0, 75, 800, 480 }, { 36, 13, 763, 142 }, { 66, 226, 733, 312 } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> frame = SolveViewTree(*c.screen, LayoutTermsFrame);
        EXPECT_EQ(OuterOf(frame.Get(), 114), (Box { 0, 0, c.panel[2], 75 })) << c.screen->name;
        EXPECT_EQ(OuterOf(frame.Get(), 110), c.panel) << c.screen->name;
        RECT rcPanel = GetLayoutRect(FindLayoutElement(frame.Get(), 110, -1), LayoutFrameOuter);
        CRefPtr<CLayoutNode> body = SolveScrolledTree(c.screen->pass, rcPanel, LayoutTermsBody);
        // The text box keeps its height whatever the text; nothing is measured here.
        EXPECT_EQ(RelativeOf(body.Get(), 112), c.text) << c.screen->name;
        EXPECT_EQ(RelativeOf(body.Get(), 113), c.link) << c.screen->name;
    }
}

} // namespace
