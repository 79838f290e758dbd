// The recorder and searching screens. The rectangles on a view area covering the whole
// screen are the worked examples of the screens' tables, in the view area's coordinates.

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The view area is the whole screen, so screen and view area coordinates agree.
TEST(RecorderScreen, PortraitOnTheWholeReferenceScreen)
{
    CRefPtr<CLayoutNode> root = SolveViewTree(kPortraitFullView, LayoutRecorderScreen, { { 0, 0 } });
    ExpectElements(root.Get(), {
            { 114, -1, { 0, 0, 480, 0 }, Visibility::Hidden },
            { 73, -1, { 0, 0, 480, 800 } },
            { 83, -1, { 0, 0, 240, 100 } },
            { 84, -1, { 240, 0, 480, 100 } },
            { 85, -1, { 0, 100, 480, 101 } },
            { 79, -1, { 0, 400, 480, 800 } },
            { 80, -1, { 0, 510, 480, 690 } },
            { 75, -1, { 13, 667, 467, 787 } },
            { 86, -1, { 15, 635, 465, 647 } },
            { 87, -1, { 15, 593, 240, 623 } },
            { 88, -1, { 240, 593, 465, 623 } },
            { 76, -1, { 28, 136, 452, 593 } },
            { 77, -1, { 28, 136, 452, 166 } },
            { 78, -1, { 28, 176, 452, 593 } },
            { 74, -1, { 0, 540, 480, 580 } },
        }, "portrait");
}

TEST(RecorderScreen, LandscapeOnTheWholeReferenceScreen)
{
    CRefPtr<CLayoutNode> root = SolveViewTree(kLandscapeFullView, LayoutRecorderScreen, { { 0, 1 } });
    ExpectElements(root.Get(), {
            { 83, -1, { 0, 0, 400, 100 } },
            { 79, -1, { 0, 320, 800, 480 } },
            { 80, -1, { 0, 325, 800, 475 } },
            // 454 by 90 px, its bottom 7.8 px above the screen's.
            { 75, -1, { 173, 382, 627, 472 } },
            { 86, -1, { 15, 350, 785, 362 } },
            { 87, -1, { 15, 308, 400, 338 } },
            { 88, -1, { 400, 308, 785, 338 } },
            { 76, -1, { 28, 100, 772, 308 } },
            { 77, -1, { 28, 100, 772, 130 } },
            { 78, -1, { 28, 136, 772, 308 } },
            // The picture covers both time labels.
            { 74, -1, { 256, 308, 544, 348 } },
        }, "landscape");
    RECT rcPicture = GetLayoutRect(FindLayoutElement(root.Get(), 74, -1), LayoutFrameOuter);
    for (int32_t nLabel : { 87, 88 }) {
        RECT rcLabel = GetLayoutRect(FindLayoutElement(root.Get(), nLabel, -1), LayoutFrameOuter);
        RECT rcOverlap = IntersectRects(rcPicture, rcLabel);
        EXPECT_GT(RectWidth(rcOverlap), 0) << nLabel;
        EXPECT_EQ(RectHeight(rcOverlap), 30) << nLabel;
    }
}

TEST(RecorderScreen, TheWindowsProportionsChooseTheVariantWhateverTheRotation)
{
    // The shell sets the rotation code first (2 or 3 would match no variant of this tree);
    // the view then sets condition 0 on its own element.
    for (int32_t nDegrees : { 0, 90, 180, 270 }) {
        CRefPtr<CLayoutNode> portrait = SolveViewTree(kPortraitScreen, LayoutRecorderScreen, { { 0, 0 } }, nDegrees);
        // In the window (0, 52, 480, 736) the record button stays centred on the screen.
        EXPECT_EQ(OuterOf(portrait.Get(), 75), (Box { 13, 603, 467, 723 })) << nDegrees;
        EXPECT_EQ(OuterOf(portrait.Get(), 114), (Box { 0, 52, 480, 52 })) << nDegrees;
        EXPECT_EQ(OuterOf(portrait.Get(), 83), (Box { 0, 52, 240, 152 })) << nDegrees;
        CRefPtr<CLayoutNode> landscape = SolveViewTree(kLandscapeScreen, LayoutRecorderScreen, { { 0, 1 } }, nDegrees);
        // 416 - 7.8 = 408.2 and 90 px above it.
        EXPECT_EQ(OuterOf(landscape.Get(), 75), (Box { 173, 318, 627, 408 })) << nDegrees;
    }
}

TEST(RecorderScreen, RecordButtonIsCentredOnTheScreenNotOnAnOffsetViewArea)
{
    // A view area that leaves 100 px on the left: the button's centre stays at 240.
    const LayoutScreen shifted { "shifted", { 0, 0, 480, 800 }, { 100, 52, 480, 736 } };
    CRefPtr<CLayoutNode> root = SolveViewTree(shifted, LayoutRecorderScreen, { { 0, 0 } });
    EXPECT_EQ(OuterOf(root.Get(), 75), (Box { 13, 603, 467, 723 }));
    // The tabs follow the view area.
    EXPECT_EQ(OuterOf(root.Get(), 83), (Box { 100, 52, 290, 152 }));
}

TEST(SearchingScreen, StatusAndAnimationUnderTheTabs)
{
    struct Case {
        const LayoutScreen* screen;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        { &kPortraitFullView, {
                { 114, -1, { 0, 0, 480, 0 }, Visibility::Hidden },
                { 96, -1, { 0, 0, 480, 800 } },
                { 97, -1, { 0, 0, 480, 122 } },
                { 83, -1, { 0, 0, 240, 100 } },
                { 84, -1, { 240, 0, 480, 100 } },
                { 85, -1, { 0, 100, 480, 101 } },
                { 100, -1, { 0, 130, 480, 174 } },
                { 99, -1, { 60, 194, 420, 464 } },
            } },
        { &kLandscapeFullView, {
                { 97, -1, { 0, 0, 800, 73 } },
                { 84, -1, { 400, 0, 800, 100 } },
                { 100, -1, { 0, 118, 800, 162 } },
                { 99, -1, { 292, 174, 508, 336 } },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = SolveViewTree(*c.screen, LayoutSearchingScreen);
        ExpectElements(root.Get(), c.expected, c.screen->name);
    }
}

TEST(SearchingScreen, ThePopupsTreeLinesUpWithTheViewsTree)
{
    // The popup sits in slot #52, which has the view area's rectangle: the same declaration
    // on its own root puts the status text and the animation right under the view's tabs.
    for (const LayoutScreen* screen : { &kPortraitScreen, &kLandscapeScreen }) {
        CRefPtr<CLayoutNode> view = SolveViewTree(*screen, LayoutSearchingScreen);
        RECT rcSlot = GetLayoutRect(FindLayoutElement(view.Get(), ROOT_LAYOUT_POPUP_DIALOG, -1), LayoutFrameOuter);
        EXPECT_EQ(BoxOf(rcSlot), BoxOf(screen->window));
        CRefPtr<CLayoutNode> popup = SolveInnerTree(screen->pass, rcSlot, LayoutSearchingScreen);
        for (int32_t nId : { 114, 96, 97, 83, 84, 85, 100, 99 })
            EXPECT_EQ(OuterOf(popup.Get(), nId), OuterOf(view.Get(), nId)) << screen->name << " #" << nId;
    }
}

} // namespace
