// The help and about screens. Rectangles are worked by hand from the tables; S = 480.

#include "layouts/LayoutNotation.h"

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Stands in for the help view's text measures: each element measures the height given.
struct FixedHeights {
    std::map<int32_t, int32_t> heights;
    CLayoutNode* pRoot { nullptr };

    void Measure(CDelegate* pDelegate, RECT& rc)
    {
        for (auto [nId, nHeight] : heights) {
            if (&FindLayoutElement(pRoot, nId, -1)->m_measure == pDelegate)
                rc.bottom = rc.top + nHeight;
        }
    }
};

CRefPtr<CLayoutNode> SolveHelpBody(const RECT& rcPanel, FixedHeights& measures)
{
    CRefPtr<CLayoutNode> root = BuildScrolledTree(rcPanel, LayoutTextPageBody);
    measures.pRoot = root.Get();
    for (auto [nId, nHeight] : measures.heights)
        SetLayoutMeasureCallback(FindLayoutElement(root.Get(), nId, -1),
            LayoutMeasureCallback::Make<FixedHeights, &FixedHeights::Measure>(&measures));
    ResetLayoutConditions(root.Get());
    SolveLayout(root.Get(), kPortraitScreen.pass);
    return root;
}

TEST(HelpScreen, FrameAndTheBodyBeforeAnyMeasure)
{
    CRefPtr<CLayoutNode> frame = SolveViewTree(kPortraitFullView, LayoutTextPageFrame);
    EXPECT_EQ(OuterOf(frame.Get(), 114), (Box { 0, 0, 480, 75 }));
    EXPECT_EQ(OuterOf(frame.Get(), 160), (Box { 0, 75, 480, 800 }));
    FixedHeights none;
    CRefPtr<CLayoutNode> body = SolveHelpBody({ 0, 75, 480, 800 }, none);
    ExpectElements(body.Get(), {
            // 272 by 134 px centred on the screen, its middle 200 px below the screen's top.
            { 162, -1, { 104, 133, 376, 267 } },
            { 163, -1, { 0, 267, 480, 267 } },
            { 164, -1, { 22, 267, 458, 267 } },
            // The icons end 24 px left of the line at a fifth of the width (96), 55 px square.
            { 165, -1, { 17, 302, 72, 357 } },
            { 166, -1, { 96, 302, 453, 302 } },
            { 167, -1, { 0, 302, 480, 302 } },
            // The grab icon 35 px under its spacer, its text only 25 px.
            { 168, -1, { 17, 337, 72, 392 } },
            { 169, -1, { 96, 327, 453, 327 } },
            { 170, -1, { 0, 327, 480, 327 } },
            { 171, -1, { 40, 352, 440, 352 } },
            // Ends 35 px right of the screen's centre; the picture 16 px right of it.
            { 173, -1, { 75, 372, 275, 422 } },
            { 172, -1, { 291, 381, 401, 413 } },
        }, "help body");
    EXPECT_EQ(FindLayoutElement(body.Get(), 28, -1)->m_bDepthFirst, 1);
    EXPECT_EQ(FindLayoutElement(body.Get(), 163, -1)->m_bDepthFirst, 0);
}

TEST(HelpScreen, TheLogoIsPlacedOnTheScreenWhereverThePanelIs)
{
    FixedHeights none;
    CRefPtr<CLayoutNode> body = SolveHelpBody({ 0, 127, 480, 736 }, none);
    EXPECT_EQ(OuterOf(body.Get(), 162), (Box { 104, 133, 376, 267 }));
    EXPECT_EQ(RelativeOf(body.Get(), 162), (Box { 104, 6, 376, 140 }));
}

TEST(HelpScreen, MeasuredTextsMoveEverythingBelowThem)
{
    // A longer introduction moves both icon sections, the closing text and the footer
    // down by its height; the footer follows the closing text's measured end.
    FixedHeights measures { { { 164, 90 }, { 166, 60 }, { 169, 30 }, { 171, 45 }, { 173, 70 } } };
    CRefPtr<CLayoutNode> body = SolveHelpBody({ 0, 75, 480, 800 }, measures);
    ExpectElements(body.Get(), {
            { 164, -1, { 22, 267, 458, 357 } },
            { 165, -1, { 17, 392, 72, 447 } },
            { 166, -1, { 96, 392, 453, 452 } },
            { 167, -1, { 0, 452, 480, 452 } },
            { 168, -1, { 17, 487, 72, 542 } },
            { 169, -1, { 96, 477, 453, 507 } },
            { 170, -1, { 0, 507, 480, 507 } },
            { 171, -1, { 40, 532, 440, 577 } },
            { 173, -1, { 75, 597, 275, 667 } },
            // Centred on the measured footer text.
            { 172, -1, { 291, 616, 401, 648 } },
        }, "measured");
}

TEST(AboutScreen, FrameAndBodyBeforeTheTextsAreMeasured)
{
    struct Case {
        const LayoutScreen* screen;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        // Inset 19 px on the left (1/25 of the width 480) and 32 px on the right (of the
        // height 800); the sections only 16 px (1/50 H) apart.
        { &kPortraitFullView, {
                { 177, -1, { 0, 0, 480, 100 } },
                { 178, -1, { 19, 112, 448, 146 } },
                { 179, -1, { 19, 162, 460, 162 } },
                { 180, -1, { 19, 162, 460, 162 } },
                { 181, -1, { 19, 178, 460, 178 } },
                { 182, -1, { 19, 178, 460, 178 } },
                { 183, -1, { 19, 194, 460, 194 } },
                { 184, -1, { 19, 194, 460, 194 } },
            } },
        // 800 by 480: 32 px on the left, 19.2 on the right; gaps of 9.6 px.
        { &kLandscapeFullView, {
                { 177, -1, { 0, 0, 800, 100 } },
                { 178, -1, { 32, 112, 780, 146 } },
                { 179, -1, { 32, 155, 768, 155 } },
                { 181, -1, { 32, 164, 768, 164 } },
                { 183, -1, { 32, 173, 768, 173 } },
                { 184, -1, { 32, 173, 768, 173 } },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> frame = SolveViewTree(*c.screen, LayoutAboutFrame);
        EXPECT_EQ(OuterOf(frame.Get(), 176), (Box { 0, 0, c.screen->pass.right, 0 })) << c.screen->name;
        EXPECT_EQ(VisibilityOf(FindLayoutElement(frame.Get(), 176, -1)), Visibility::Hidden);
        EXPECT_EQ(OuterOf(frame.Get(), 175), BoxOf(c.screen->pass)) << c.screen->name;
        CRefPtr<CLayoutNode> body = SolveScrolledTree(c.screen->pass, c.screen->pass, LayoutAboutBody);
        ExpectElements(body.Get(), c.expected, c.screen->name, LayoutFrameParentContent);
    }
}

TEST(AboutScreen, TheViewsMeasuredRulesReplaceTheDeclaredOnes)
{
    // The about view gives each heading and text a new top and a pixel height; the new
    // top names the same element, so it replaces the declared one.
    using namespace LayoutNotation;
    CRefPtr<CLayoutNode> body = BuildScrolledTree(kPortraitScreen.pass, LayoutAboutBody);
    const int32_t heights[] = { 20, 100, 20, 60, 20, 40 };
    for (int32_t i = 0; i < 6; ++i) {
        int32_t nId = 179 + i;
        // Rules given on an element as the context go to the element itself.
        Builder b(FindLayoutElement(body.Get(), nId, -1));
        if (i % 2 == 0)
            b.Top(Id(nId - 1).Bottom() + H(1, 30)).Height(Px(heights[i]));
        else
            b.Top(Id(nId - 1).Bottom()).Height(Px(heights[i]));
    }
    ResetLayoutConditions(body.Get());
    SolveLayout(body.Get(), kPortraitScreen.pass);
    // 146 + 26.7 = 172.7 for the first heading, then each section under the text before it.
    ExpectElements(body.Get(), {
            { 179, -1, { 19, 172, 460, 192 } },
            { 180, -1, { 19, 192, 460, 292 } },
            { 181, -1, { 19, 318, 460, 338 } },
            { 182, -1, { 19, 338, 460, 398 } },
            { 183, -1, { 19, 424, 460, 444 } },
            { 184, -1, { 19, 444, 460, 484 } },
        }, "replaced", LayoutFrameParentContent);
}

} // namespace
