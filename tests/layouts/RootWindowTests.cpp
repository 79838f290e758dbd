// The root window tree and its overlays. The expected rectangles come from
// tests/fixtures/layouts/root_window_expected.py, which works the element tables with
// Python's exact fractions, independently of the engine.

#include "layouts/RootWindowLayout.h"

#include "tests/support/LayoutTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds and solves the tree in the order the shell does: root, overlays, reset, the
// rotation, the view area pinned to the main window, solve.
CRefPtr<CLayoutNode> BuildRoot(const LayoutScreen& screen, int32_t nDegrees = 0)
{
    CRefPtr<CLayoutNode> root(LayoutRootWindow());
    LayoutAppOverlays(root.Get());
    ResetLayoutConditions(root.Get());
    // The reset comes first, so that the code set here is still in condition 0 when the tree is
    // solved. The codes for 0, 90, 180 and 270 degrees are 0, 3, 2 and 1.
    SetLayoutCondition(root.Get(), 0, LayoutRotationCode(nDegrees));
    // The pin has to be in place before the solve, which panics on a root whose view area has no
    // rectangle yet. In the tables below #6, #52, #53 and #59 all come out as this window
    // rectangle.
    PinLayoutElement(FindLayoutElement(root.Get(), ROOT_LAYOUT_VIEW_AREA, -1), screen.window);
    SolveLayout(root.Get(), screen.pass);
    return root;
}

// One row of a table: an element looked up by id alone, with its outer rectangle in the
// coordinates of the pass. The id -1 is the root itself.
struct Expected {
    int32_t id;
    Box outer;
};

// Checks one table against four separately built trees, so nothing solved at one angle can carry
// over into the next.
void ExpectTree(const LayoutScreen& screen, const std::vector<Expected>& expected)
{
    // The pass and window rectangles stay the same at each angle and only condition 0 changes. A
    // table therefore holds only if no listed rectangle depends on the rotation code.
    for (int32_t nDegrees : { 0, 90, 180, 270 }) {
        CRefPtr<CLayoutNode> root = BuildRoot(screen, nDegrees);
        for (const Expected& e : expected)
            EXPECT_EQ(OuterOf(root.Get(), e.id), e.outer) << screen.name << " #" << e.id << " at " << nDegrees;
    }
}

TEST(RootWindow, PortraitReferenceScreen)
{
    // Heights here are shares of 800: #1 takes 2/25 (64 px), and #0 takes the same share at the
    // bottom, from 736. The band #42 runs from a quarter to three quarters of the height, 200 to
    // 600, and the slot #43 lies 15 px inside it on each side.
    ExpectTree(kPortraitScreen, {
            { -1, { 0, 0, 480, 800 } },
            { 27, { 440, 0, 480, 800 } },
            { 0, { 0, 736, 480, 800 } },
            { 1, { 0, 0, 480, 64 } },
            { 2, { 0, 0, 480, 0 } },
            { 3, { 0, 800, 480, 800 } },
            { 4, { 0, 736, 240, 800 } },
            { 5, { 240, 736, 480, 800 } },
            { 6, { 0, 52, 480, 736 } },
            { 29, { 0, 0, 480, 25 } },
            { 30, { 0, 0, 480, 30 } },
            { 31, { 0, 0, 480, 37 } },
            { 32, { 0, 0, 480, 45 } },
            { 33, { 0, 0, 480, 60 } },
            { 34, { 0, 0, 480, 20 } },
            { 35, { 0, 0, 480, 24 } },
            { 36, { 0, 0, 480, 30 } },
            { 37, { 0, 0, 480, 36 } },
            { 38, { 0, 0, 480, 48 } },
            { 42, { 0, 200, 480, 600 } },
            { 48, { 0, 0, 15, 15 } },
            { 49, { 0, 0, 65, 65 } },
            { 43, { 15, 215, 465, 585 } },
            { 52, { 0, 52, 480, 736 } },
            { 53, { 0, 52, 480, 736 } },
            { 59, { 0, 52, 480, 736 } },
            { 41, { 480, 0, 480, 0 } },
    });
}

// The slot #43 keeps its 450 px because the shorter side is still 480. It is centred on the width,
// 400 - 225 = 175 to 625, instead of stretching with the band.
TEST(RootWindow, LandscapeReferenceScreen)
{
    // The shares of the height shrink and truncate (#0 from 441.6, #31 from 22.5); the
    // text sizes follow the shorter side and keep their portrait heights.
    ExpectTree(kLandscapeScreen, {
            { -1, { 0, 0, 800, 480 } },
            { 27, { 760, 0, 800, 480 } },
            { 0, { 0, 441, 800, 480 } },
            { 1, { 0, 0, 800, 38 } },
            { 2, { 0, 0, 800, 0 } },
            { 3, { 0, 480, 800, 480 } },
            { 4, { 0, 441, 400, 480 } },
            { 5, { 400, 441, 800, 480 } },
            { 6, { 0, 52, 800, 416 } },
            { 29, { 0, 0, 800, 15 } },
            { 30, { 0, 0, 800, 18 } },
            { 31, { 0, 0, 800, 22 } },
            { 32, { 0, 0, 800, 27 } },
            { 33, { 0, 0, 800, 36 } },
            { 34, { 0, 0, 800, 20 } },
            { 35, { 0, 0, 800, 24 } },
            { 36, { 0, 0, 800, 30 } },
            { 37, { 0, 0, 800, 36 } },
            { 38, { 0, 0, 800, 48 } },
            { 42, { 0, 120, 800, 360 } },
            { 48, { 0, 0, 15, 15 } },
            { 49, { 0, 0, 65, 65 } },
            { 43, { 175, 135, 625, 345 } },
            { 52, { 0, 52, 800, 416 } },
            { 53, { 0, 52, 800, 416 } },
            { 59, { 0, 52, 800, 416 } },
            { 41, { 800, 0, 800, 0 } },
    });
}

// The two sides shrink by different factors, which shows what each size follows. Lengths taken
// from the shorter side halve (#38 from 48 to 24), while shares of the height shrink to 2/5 (#33
// from 60 to 24, #1 from 64 to 25.6, cut to 25).
TEST(RootWindow, QvgaScreenScalesEverything)
{
    // No pixel constant may survive: 7.5 px margins become 7, the modal slot 225 wide.
    ExpectTree(kQvgaScreen, {
            { -1, { 0, 0, 240, 320 } },
            { 27, { 220, 0, 240, 320 } },
            { 0, { 0, 294, 240, 320 } },
            { 1, { 0, 0, 240, 25 } },
            { 2, { 0, 0, 240, 0 } },
            { 3, { 0, 320, 240, 320 } },
            { 4, { 0, 294, 120, 320 } },
            { 5, { 120, 294, 240, 320 } },
            { 6, { 0, 26, 240, 294 } },
            { 29, { 0, 0, 240, 10 } },
            { 30, { 0, 0, 240, 12 } },
            { 31, { 0, 0, 240, 15 } },
            { 32, { 0, 0, 240, 18 } },
            { 33, { 0, 0, 240, 24 } },
            { 34, { 0, 0, 240, 10 } },
            { 35, { 0, 0, 240, 12 } },
            { 36, { 0, 0, 240, 15 } },
            { 37, { 0, 0, 240, 18 } },
            { 38, { 0, 0, 240, 24 } },
            { 42, { 0, 80, 240, 240 } },
            { 48, { 0, 0, 7, 7 } },
            { 49, { 0, 0, 32, 32 } },
            { 43, { 7, 87, 232, 233 } },
            { 52, { 0, 26, 240, 294 } },
            { 53, { 0, 26, 240, 294 } },
            { 59, { 0, 26, 240, 294 } },
            { 41, { 240, 0, 240, 0 } },
    });
}

TEST(RootWindow, BandChildrenAreStoredRelativeToTheBand)
{
    CRefPtr<CLayoutNode> root = BuildRoot(kPortraitScreen);
    // The band starts at y = 200, so a child's relative rectangle is its outer one moved up by
    // 200. #48 and #49 sit at the top of the screen and get negative values (0 - 200 = -200),
    // while #43 goes from 215 to 15.
    struct Case {
        int32_t id;
        Box relative;
    } cases[] = {
        { 48, { 0, -200, 15, -185 } },
        { 49, { 0, -200, 65, -135 } },
        { 43, { 15, 15, 465, 385 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxOf(GetLayoutRect(FindLayoutElement(root.Get(), c.id, -1), LayoutFrameParentContent)), c.relative) << c.id;
    // The frame's corner size and the text sizes, as the dialogs and views read them.
    CLayoutNode* pCorner = FindLayoutElement(root.Get(), ROOT_LAYOUT_DIALOG_CORNER, -1);
    EXPECT_EQ(GetLayoutWidth(pCorner), 65);
    EXPECT_EQ(GetLayoutHeight(pCorner), 65);
    std::vector<int32_t> sizes;
    // Adding k to the first id relies on the five text size ids being consecutive.
    for (int32_t k = 0; k < 5; ++k)
        sizes.push_back(GetLayoutHeight(FindLayoutElement(root.Get(), ROOT_LAYOUT_TEXT_SIZE_0 + k, -1)));
    EXPECT_EQ(sizes, (std::vector<int32_t> { 20, 24, 30, 36, 48 }));
}

TEST(RootWindow, DeclarationOrderAndVisibility)
{
    CRefPtr<CLayoutNode> root = BuildRoot(kLandscapeScreen);
    std::vector<int32_t> order;
    // This walk sees only the root's direct children. The band's own children #48, #49 and #43 are
    // missing from the list and are collected separately below.
    for (CLayoutNode* c = root->m_pFirstChild; c; c = c->m_pNextSibling)
        order.push_back(c->m_nId);
    EXPECT_EQ(order, (std::vector<int32_t> { 27, 0, 1, 2, 3, 4, 5, 6, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 42, 52, 53, 59, 41 }));
    std::vector<int32_t> band;
    for (CLayoutNode* c = FindLayoutElement(root.Get(), 42, -1)->m_pFirstChild; c; c = c->m_pNextSibling)
        band.push_back(c->m_nId);
    EXPECT_EQ(band, (std::vector<int32_t> { 48, 49, 43 }));

    enum Visibility { SHOWN, HIDDEN, UNMANAGED };
    // #30 to #33 and #35 to #37 have no row here, so a change to their visibility would not fail
    // this test.
    struct Case {
        int32_t id;
        Visibility visibility;
    } cases[] = {
        { -1, SHOWN }, { 27, SHOWN }, { 0, UNMANAGED }, { 1, UNMANAGED }, { 2, HIDDEN }, { 3, HIDDEN }, { 4, HIDDEN },
        { 5, HIDDEN }, { 6, SHOWN }, { 29, UNMANAGED }, { 34, UNMANAGED }, { 38, UNMANAGED }, { 42, UNMANAGED },
        { 48, UNMANAGED }, { 49, UNMANAGED }, { 43, UNMANAGED }, { 52, UNMANAGED }, { 53, UNMANAGED }, { 59, UNMANAGED },
        { 41, HIDDEN },
    };
    for (const Case& c : cases) {
        // The id -1 means the root only in this table, so it is resolved by hand before the
        // lookup.
        CLayoutNode* p = c.id == -1 ? root.Get() : FindLayoutElement(root.Get(), c.id, -1);
        EXPECT_EQ(IsLayoutVisibilityUnmanaged(p), c.visibility == UNMANAGED) << c.id;
        // An unmanaged element has no expected shown state in the table, so only the managed ones
        // are asked for it.
        if (c.visibility != UNMANAGED) {
            EXPECT_EQ(IsLayoutShown(p), c.visibility == SHOWN) << c.id;
        }
    }
}

TEST(RootWindow, ViewAreaMustBePinnedBeforeTheFirstSolve)
{
    // The conditions are reset as usual and only the pin is left out, so the missing rectangle is
    // what stops the solve.
    CRefPtr<CLayoutNode> root(LayoutRootWindow());
    ResetLayoutConditions(root.Get());
    EXPECT_EQ(CatchLayoutPanic([&] { SolveLayout(root.Get(), kPortraitScreen.pass); }), (PanicSite { u"layout", 894 }));
    // The local pointer is the one remaining owner: the interrupted solve must not leave a
    // reference to the root behind.
    EXPECT_EQ(root->GetRefCount(), 1);
}

// The codes count quarter turns backwards from a full circle: (360 - 270) / 90 = 1 and (360 - 90)
// / 90 = 3.
TEST(RootWindow, RotationCodes)
{
    EXPECT_EQ(LayoutRotationCode(0), 0);
    EXPECT_EQ(LayoutRotationCode(270), 1);
    EXPECT_EQ(LayoutRotationCode(180), 2);
    EXPECT_EQ(LayoutRotationCode(90), 3);
}

TEST(DialogBand, GrowsCentredAndNeverBeyondTheViewArea)
{
    // The declared height is the requested one, capped at the view area's height: 736 - 52 = 684
    // in portrait, 416 - 52 = 364 in landscape. The cap limits the height only. The band stays
    // centred on the whole screen, so 684 px about the middle 400 run from 58 to 742. A small
    // request also shrinks the band below its default half of the screen: 100 px about 240 gives
    // 190 to 290.
    struct Case {
        const LayoutScreen* screen;
        int32_t requested;
        int32_t declared;
        Box band;
        Box slot;
    } cases[] = {
        { &kPortraitScreen, 500, 500, { 0, 150, 480, 650 }, { 15, 165, 465, 635 } },
        // A message far taller than the screen: the band stops at the view area's 684 px.
        { &kPortraitScreen, 5000, 684, { 0, 58, 480, 742 }, { 15, 73, 465, 727 } },
        { &kLandscapeScreen, 1000, 364, { 0, 58, 800, 422 }, { 175, 73, 625, 407 } },
        { &kLandscapeScreen, 100, 100, { 0, 190, 800, 290 }, { 175, 205, 625, 275 } },
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps the height declared by the previous one out of the
        // result.
        CRefPtr<CLayoutNode> root = BuildRoot(*c.screen);
        EXPECT_EQ(SetDialogBandHeight(root.Get(), c.requested), c.declared) << c.requested;
        // The tree was already solved with the default band, so the new height shows in the
        // rectangles only after another solve. The slot follows the band, 15 px inside its top and
        // bottom.
        SolveLayout(root.Get(), c.screen->pass);
        EXPECT_EQ(OuterOf(root.Get(), ROOT_LAYOUT_DIALOG_BAND), c.band) << c.requested;
        EXPECT_EQ(OuterOf(root.Get(), ROOT_LAYOUT_MODAL_DIALOG), c.slot) << c.requested;
        // Declaring again replaces the band's rules instead of adding to them.
        SetDialogBandHeight(root.Get(), c.requested);
        SolveLayout(root.Get(), c.screen->pass);
        EXPECT_EQ(OuterOf(root.Get(), ROOT_LAYOUT_DIALOG_BAND), c.band) << c.requested;
    }
    // Without the overlays there is no band element to declare a height on, and the call reports 0
    // instead of the requested 300.
    CRefPtr<CLayoutNode> bare(LayoutRootWindow());
    EXPECT_EQ(SetDialogBandHeight(bare.Get(), 300), 0) << "no overlays, no band";
}

} // namespace
