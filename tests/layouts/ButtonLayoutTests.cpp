// The skins and contents of the interface's buttons and rows, solved on the buttons'
// places in the reference screen's two orientations. Expected rectangles are worked by
// hand from the element tables, in screen coordinates; L = 800 and S = 480 unless said.

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const RECT kPortrait { 0, 0, 480, 800 };
const RECT kLandscape { 0, 0, 800, 480 };
const RECT kQvga { 0, 0, 240, 320 };

Box CornerOf(const RECT& rcPass, const RECT& rcButton, const LayoutBuilder& build)
{
    CRefPtr<CLayoutNode> root = SolveInnerTree(rcPass, rcButton, build);
    CLayoutNode* p7 = FindLayoutElement(root.Get(), 7, -1);
    return p7 ? Box { GetLayoutWidth(p7), GetLayoutHeight(p7), 0, 0 } : Box {};
}

TEST(ButtonSkins, CornerSizes)
{
    const RECT rcButton { 13, 75, 467, 137 };
    struct Case {
        const char* name;
        LayoutBuilder build;
        int32_t width, height;
        // On the 240 by 320 screen: shares scale, pixels stay.
        int32_t qvgaWidth, qvgaHeight;
    } cases[] = {
        { "dialog button", LayoutDialogButtonSkin, 14, 14, 7, 7 },
        { "track row", LayoutTrackRowSkin, 0, 1, 0, 1 },
        { "record button", LayoutRecordButtonSkin, 15, 15, 7, 7 },
        { "language selector", LayoutLanguageSelectorSkin, 26, 0, 26, 0 },
        { "stretch", LayoutStretchSkin, 0, 0, 0, 0 },
        { "details row", LayoutDetailsRowSkin, 0, 1, 0, 1 },
    };
    for (const Case& c : cases) {
        for (const RECT& pass : { kPortrait, kLandscape })
            EXPECT_EQ(CornerOf(pass, rcButton, c.build), (Box { c.width, c.height, 0, 0 })) << c.name << " " << pass.right;
        EXPECT_EQ(CornerOf(kQvga, { 6, 30, 233, 61 }, c.build), (Box { c.qvgaWidth, c.qvgaHeight, 0, 0 })) << c.name;
    }
}

TEST(ButtonSkins, DialogButtonSkinAndContent)
{
    // The first button of a message dialog in portrait: 195 by 66 px.
    const RECT rcButton { 39, 498, 234, 564 };
    for (const RECT& pass : { kPortrait, kLandscape }) {
        CRefPtr<CLayoutNode> skin = SolveInnerTree(pass, rcButton, LayoutDialogButtonSkin);
        ExpectElements(skin.Get(), {
                { 7, -1, { 39, 498, 53, 512 } },
                { 10, -1, { 39, 498, 39, 498 }, Visibility::Hidden },
                { 9, -1, { 39, 498, 39, 498 }, Visibility::Hidden },
                // 5/9 of 66 = 36.7 px about the middle 531: 512.3 to 549.7.
                { 8, -1, { 53, 512, 220, 549 } },
            }, "skin");
        CRefPtr<CLayoutNode> content = SolveInnerTree(pass, rcButton, [](CLayoutNode* p) { LayoutDialogButton(p); });
        // An 8 px text inset (1/60 S) and 32 px (1/15 S) of text height.
        ExpectElements(content.Get(), { { 11, -1, { 47, 515, 226, 547 } } }, "content");
    }
}

TEST(ButtonSkins, TrackRowSkinInsetsOnlyByTheOnePixelCorner)
{
    // A track list row of 102 px. The content box is 0 px in from the left (the corner's
    // width) and 1 px from the other sides (its height).
    CRefPtr<CLayoutNode> skin = SolveInnerTree(kPortrait, { 0, 127, 480, 229 }, LayoutTrackRowSkin);
    CLayoutNode* pBox = ChildAt(skin.Get(), 1);
    EXPECT_EQ(BoxOf(GetLayoutRect(pBox, LayoutFrameOuter)), (Box { 0, 128, 479, 228 }));
    EXPECT_EQ(BoxOf(GetLayoutRect(ChildAt(pBox, 0), LayoutFrameOuter)), (Box { 0, 128, 50, 228 }));
    EXPECT_EQ(BoxOf(GetLayoutRect(ChildAt(pBox, 1), LayoutFrameOuter)), (Box { 50, 128, 50, 228 }));
    // 2/3 of the 50 px square: 33.3 px about (25, 178).
    ExpectElements(skin.Get(), {
            { 7, -1, { 0, 127, 0, 128 } },
            { 10, -1, { 8, 161, 41, 194 } },
            { 8, -1, { 50, 128, 479, 178 } },
            { 9, -1, { 50, 178, 479, 228 } },
        }, "track row skin");
}

TEST(PushButtonTrees, ModeTabIconIsA72PixelSquareAtAThirdOfTheTab)
{
    // The sing tab in the window's view area (0, 52, 480, 736): 240 by 100 px.
    struct Case {
        RECT pass, tab;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        { kPortrait, { 0, 52, 240, 152 }, {
                { 7, -1, { 0, 52, 10, 62 } },
                // Middle at 52 + 100/3: 49.3 to 121.3.
                { 10, -1, { 84, 49, 156, 121 } },
                // Three quarters of the 31 px under the icon.
                { 8, -1, { 0, 121, 240, 144 } },
                { 9, -1, { 0, 52, 0, 52 }, Visibility::Hidden },
            } },
        { kLandscape, { 400, 52, 800, 152 }, {
                { 7, -1, { 400, 52, 410, 62 } },
                { 10, -1, { 564, 49, 636, 121 } },
                { 8, -1, { 400, 121, 800, 144 } },
                { 9, -1, { 400, 52, 400, 52 }, Visibility::Hidden },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = SolveInnerTree(c.pass, c.tab, LayoutModeTabButton);
        ExpectElements(root.Get(), c.expected, std::to_string(c.pass.right));
    }
}

TEST(PushButtonTrees, UserLinkAndTitleButtons)
{
    for (const RECT& pass : { kPortrait, kLandscape }) {
        // A user button of 454 by 62 px: its text 14 px (7/400 L) in from top and bottom.
        CRefPtr<CLayoutNode> user = SolveInnerTree(pass, { 13, 500, 467, 562 }, LayoutUserLinkButton);
        ExpectElements(user.Get(), {
                { 7, -1, { 13, 500, 13, 500 } },
                { 8, -1, { 13, 514, 467, 548 } },
                { 9, -1, { 13, 500, 13, 500 }, Visibility::Hidden },
                { 10, -1, { 13, 500, 13, 500 }, Visibility::Hidden },
            }, "user link");
        // The title bar's right button, 84 by 66 px: 10 px corners, text 19 px in.
        CRefPtr<CLayoutNode> title = SolveInnerTree(pass, { 384, 57, 468, 123 }, LayoutTitleButtonInner);
        ExpectElements(title.Get(), {
                { 7, -1, { 384, 57, 394, 67 } },
                { 8, -1, { 384, 76, 468, 104 } },
                { 9, -1, { 384, 57, 384, 57 }, Visibility::Hidden },
                { 10, -1, { 384, 57, 384, 57 }, Visibility::Hidden },
            }, "title button");
    }
}

TEST(ButtonContents, RecordButtonCaptionBoxIs2point34TimesTheButton)
{
    struct Case {
        RECT pass, button;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        // 454 by 120 px in portrait. Icon 115 by 95 (23/160 and 19/160 L) 15 px in;
        // caption box 117/50 of 120 = 280.8 px about the middle 727.
        { kPortrait, { 13, 667, 467, 787 }, {
                { 7, -1, { 13, 667, 28, 682 } },
                { 10, -1, { 28, 679, 143, 774 }, Visibility::Shown },
                { 234, -1, { 143, 712, 452, 742 } },
                { 8, -1, { 158, 586, 452, 867 } },
                { 9, -1, { 158, 787, 452, 787 }, Visibility::Hidden },
                { 226, -1, { 158, 692, 452, 722 } },
                { 227, -1, { 158, 732, 452, 762 } },
            } },
        // 454 by 90 px in landscape: 210.6 px about the middle 427; the caption's font
        // reference keeps its 30 px (1/16 S).
        { kLandscape, { 173, 382, 627, 472 }, {
                { 7, -1, { 173, 382, 188, 397 } },
                { 10, -1, { 188, 379, 303, 474 }, Visibility::Shown },
                { 234, -1, { 303, 412, 612, 442 } },
                { 8, -1, { 318, 321, 612, 532 } },
                { 9, -1, { 318, 472, 612, 472 }, Visibility::Hidden },
                { 226, -1, { 318, 397, 612, 427 } },
                { 227, -1, { 318, 427, 612, 457 } },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = SolveInnerTree(c.pass, c.button, LayoutRecordButton);
        ExpectElements(root.Get(), c.expected, std::to_string(c.pass.right));
        CLayoutNode* pBox = ChildAt(root.Get(), 2);
        CLayoutNode* pGap = ChildAt(pBox, 0);
        EXPECT_EQ(VisibilityOf(pGap), Visibility::Shown);
        EXPECT_EQ(GetLayoutWidth(pGap), 15);
    }
}

TEST(ButtonContents, TrackRowPreviewButtonAndTheSubtitlesInset)
{
    struct Case {
        RECT pass, row;
        int32_t condition16;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        // Portrait, with the preview button: all three texts end 23 px before it.
        { kPortrait, { 0, 127, 480, 229 }, 1, {
                { 20, -1, { 405, 147, 467, 209 } },
                { 18, -1, { 22, 143, 382, 183 } },
                { 19, -1, { 22, 191, 382, 223 } },
                { 21, -1, { 22, 221, 382, 227 } },
            } },
        // No preview button: no width, and the texts end 23 px before the row's edge.
        { kPortrait, { 0, 127, 480, 229 }, 0, {
                { 20, -1, { 480, 178, 480, 178 }, Visibility::Hidden },
                { 18, -1, { 22, 143, 457, 183 } },
                { 19, -1, { 22, 191, 457, 223 } },
                { 21, -1, { 22, 221, 457, 227 } },
            } },
        // Landscape: the subtitle's inset is 23/800 of the height 480, 13.8 px.
        { kLandscape, { 0, 127, 800, 229 }, 1, {
                { 20, -1, { 725, 147, 787, 209 } },
                { 18, -1, { 22, 143, 702, 183 } },
                { 19, -1, { 22, 191, 711, 223 } },
                { 21, -1, { 22, 221, 702, 227 } },
            } },
        { kLandscape, { 0, 127, 800, 229 }, 0, {
                { 20, -1, { 800, 178, 800, 178 }, Visibility::Hidden },
                { 18, -1, { 22, 143, 777, 183 } },
                { 19, -1, { 22, 191, 786, 223 } },
                { 21, -1, { 22, 221, 777, 227 } },
            } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = SolveInnerTree(c.pass, c.row, LayoutTrackRow, { { 16, c.condition16 } });
        ExpectElements(root.Get(), c.expected, std::to_string(c.pass.right) + " 16=" + std::to_string(c.condition16));
    }
}

TEST(ButtonContents, PreviewRowBandsInBothForms)
{
    // A row of 88 px from y = 300 to 388.
    const RECT rcRow { 0, 300, 480, 388 };
    CRefPtr<CLayoutNode> one = SolveInnerTree(kPortrait, rcRow, [](CLayoutNode* p) { LayoutPreviewRow(p, 0); });
    ExpectElements(one.Get(), {
            { 11, -1, { 22, 300, 403, 388 } },
            // No second line: hidden with no height 10 px above the bottom; the bar takes
            // the band from 8 to 2 px above the bottom.
            { 12, -1, { 22, 378, 403, 378 }, Visibility::Hidden },
            { 10, -1, { 403, 313, 465, 375 } },
            { 13, -1, { 22, 380, 381, 386 } },
        }, "one line");
    CRefPtr<CLayoutNode> two = SolveInnerTree(kPortrait, rcRow, [](CLayoutNode* p) { LayoutPreviewRow(p, 1); });
    ExpectElements(two.Get(), {
            { 11, -1, { 18, 310, 381, 352 } },
            // Down to 8 px above the bottom; the bar covers the row's last 6 px.
            { 12, -1, { 18, 352, 381, 380 } },
            { 10, -1, { 403, 313, 465, 375 } },
            { 13, -1, { 22, 382, 381, 388 } },
        }, "two lines");
    // Any value other than 0 is the two-line form.
    CRefPtr<CLayoutNode> other = SolveInnerTree(kPortrait, rcRow, [](CLayoutNode* p) { LayoutPreviewRow(p, -3); });
    EXPECT_EQ(OuterOf(other.Get(), 12), (Box { 18, 352, 381, 380 }));
}

TEST(ButtonContents, LinkChoiceUpdateSelectorAndDialogRows)
{
    struct Case {
        const char* name;
        RECT pass, button;
        LayoutBuilder build;
        std::vector<ExpectedElement> expected;
    } cases[] = {
        { "link row", kPortrait, { 0, 300, 480, 388 }, LayoutLinkRow, {
                { 11, -1, { 22, 300, 417, 388 } },
                { 10, -1, { 403, 313, 465, 375 } },
            } },
        { "link row", kLandscape, { 0, 300, 800, 388 }, LayoutLinkRow, {
                { 11, -1, { 22, 300, 737, 388 } },
                { 10, -1, { 723, 313, 785, 375 } },
            } },
        // A choice row of 88 px: check 24 px square 32 px down, label 79 px high 8 px down.
        { "choice row", kPortrait, { 0, 127, 480, 215 }, LayoutChoiceRow, {
                { 60, -1, { 22, 159, 46, 183 } },
                { 61, -1, { 68, 135, 480, 214 } },
            } },
        // The settings buttons on a full-screen view area: the labels are as high as the
        // buttons but start 5 px lower.
        { "update button", kPortrait, { 13, 150, 467, 212 }, LayoutUpdateButton, { { 61, -1, { 28, 155, 452, 217 } } } },
        { "update button", kLandscape, { 422, 81, 778, 143 }, LayoutUpdateButton, { { 61, -1, { 388, 86, 812, 148 } } } },
        // Side insets of a third of the selector's shorter side, 62/3 px.
        { "language selector", kPortrait, { 14, 304, 466, 366 }, LayoutLanguageSelector, { { 61, -1, { 34, 309, 445, 371 } } } },
        { "language selector", kLandscape, { 422, 160, 778, 222 }, LayoutLanguageSelector, { { 61, -1, { 442, 165, 757, 227 } } } },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = SolveInnerTree(c.pass, c.button, c.build);
        ExpectElements(root.Get(), c.expected, std::string(c.name) + " " + std::to_string(c.pass.right));
    }
}

TEST(ButtonContents, ContentBuildersAddToTheTreeOrReplaceIt)
{
    // The record button's and the track row's contents replace what the tree held; the
    // others add to the (new, empty) content tree they are run on.
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    LayoutRecordButton(root.Get());
    LayoutRecordButton(root.Get());
    EXPECT_EQ(root->m_pFirstChild->m_nId, 7);
    EXPECT_EQ(root->m_pFirstChild->m_pNextSibling->m_nId, 10);
    LayoutTrackRow(root.Get());
    EXPECT_EQ(root->m_pFirstChild->m_nId, 20);
    CLayoutNode* pFirst = root->m_pFirstChild;
    LayoutDialogButton(root.Get());
    EXPECT_EQ(root->m_pFirstChild, pFirst);
    EXPECT_EQ(root->m_pLastChild->m_nId, 11);
}

} // namespace
