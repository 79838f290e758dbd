// The recording details, the track details and the user profile. The cases of the tables
// are worked by hand below; every combination of the trees' conditions is checked against
// tests/fixtures/layouts/details_expected.txt, which details_expected.py works from the
// element tables with Python's exact fractions, independently of the engine. Rectangles
// are relative to the content area #28: the view frame's content (0, 127, 480, 736) or
// (0, 127, 800, 416) in the main window.

#include "layouts/LayoutNotation.h"

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const RECT kPortraitContent { 0, 127, 480, 736 };
const RECT kLandscapeContent { 0, 127, 800, 416 };

struct Conditions {
    int32_t c5 { 1 }, c6 { 1 }, c9 { 6 }, c11 { 0 }, c14 { 0 };
};

CRefPtr<CLayoutNode> SolveResult(const Conditions& c, const RECT& rcPass = kPortraitScreen.pass,
    const RECT& rcContent = kPortraitContent)
{
    return SolveScrolledTree(rcPass, rcContent, [](CLayoutNode* p) { LayoutResultScreen(p, 1, 0); },
        { { 6, c.c6 }, { 5, c.c5 }, { 9, c.c9 }, { 11, c.c11 }, { 14, c.c14 } });
}

int32_t TopOf(CLayoutNode* pRoot, int32_t nId) { return RelativeOf(pRoot, nId)[1]; }
int32_t BottomOf(CLayoutNode* pRoot, int32_t nId) { return RelativeOf(pRoot, nId)[3]; }
int32_t HeightOf(CLayoutNode* pRoot, int32_t nId) { return BottomOf(pRoot, nId) - TopOf(pRoot, nId); }

TEST(RecordingDetails, TrackBlockAndTheOpenExtendedPart)
{
    CRefPtr<CLayoutNode> root = SolveResult({ 1, 1, 7, 0, 1 });
    ExpectElements(root.Get(), {
            // The album picture 125 px square, 17 px in and 27 px down; the names to its right.
            { 126, -1, { 17, 27, 142, 152 } },
            { 127, -1, { 159, 34, 480, 66 } },
            { 128, -1, { 159, 73, 480, 103 } },
            { 129, -1, { 159, 110, 480, 140 } },
            { 131, -1, { 0, 179, 480, 267 } },
            { 130, -1, { 0, 267, 480, 355 } },
            { 132, -1, { 0, 355, 480, 443 } },
            // The user picture 93 by 98, 18 px in and 2 px under the more row; the user row
            // to its right at the same height.
            { 133, -1, { 18, 445, 111, 543 } },
            { 134, -1, { 18, 445, 111, 543 } },
            { 135, -1, { 129, 455, 480, 494 } },
            { 136, -1, { 129, 502, 480, 537 } },
            { 137, -1, { 129, 445, 480, 543 } },
            // Three buttons of 454 by 62, centred: 19 px under the picture, then 17 apart.
            { 138, -1, { 13, 562, 467, 624 } },
            { 139, -1, { 13, 641, 467, 703 } },
            { 140, -1, { 13, 720, 467, 782 } },
            { 141, -1, { 0, 796, 480, 884 } },
            { 142, -1, { 0, 884, 480, 972 }, Visibility::Shown },
            { 143, -1, { 0, 972, 480, 1060 } },
            { 145, -1, { 0, 1060, 480, 1061 } },
            // One picture of 110 by 32 centred 118 px left of the centre, the text 12 px to
            // its right and 2 px lower, 240 px wide.
            { 146, -1, { 67, 1109, 177, 1141 } },
            { 149, -1, { 189, 1111, 429, 1111 } },
            { 148, -1, { 0, 0, 0, 0 }, Visibility::Hidden },
            { 147, -1, { 0, 0, 0, 0 }, Visibility::Hidden },
        }, "open", LayoutFrameParentContent);
}

TEST(RecordingDetails, EdgeCasesOfTheColumn)
{
    // No user's recording: the recording row hidden, the more row without height, so the
    // links follow the track-preview row directly while the part is closed.
    CRefPtr<CLayoutNode> noUser = SolveResult({ 0, 1, 6, 0, 0 });
    EXPECT_EQ(VisibilityOf(FindLayoutElement(noUser.Get(), 130, -1)), Visibility::Hidden);
    EXPECT_EQ(HeightOf(noUser.Get(), 130), 0);
    EXPECT_EQ(HeightOf(noUser.Get(), 132), 0);
    EXPECT_EQ(VisibilityOf(FindLayoutElement(noUser.Get(), 132, -1)), Visibility::Unmanaged);
    EXPECT_EQ(TopOf(noUser.Get(), 141), BottomOf(noUser.Get(), 131));

    // isPreview off: the track-preview row hidden with no height; the recording row starts
    // 27 px under the album picture.
    CRefPtr<CLayoutNode> noPreview = SolveResult({ 1, 0, 6, 0, 0 });
    EXPECT_EQ(VisibilityOf(FindLayoutElement(noPreview.Get(), 131, -1)), Visibility::Hidden);
    EXPECT_EQ(HeightOf(noPreview.Get(), 131), 0);
    EXPECT_EQ(TopOf(noPreview.Get(), 130), BottomOf(noPreview.Get(), 126) + 27);

    // Open with isVideo off (1 or 5): the video row hidden and flat but 14 px under the
    // profile button, so the rows below keep that gap; closed there is none.
    for (int32_t c9 : { 1, 5 }) {
        CRefPtr<CLayoutNode> root = SolveResult({ 1, 1, c9, 0, 1 });
        EXPECT_EQ(VisibilityOf(FindLayoutElement(root.Get(), 141, -1)), Visibility::Hidden) << c9;
        EXPECT_EQ(HeightOf(root.Get(), 141), 0) << c9;
        EXPECT_EQ(TopOf(root.Get(), 141), BottomOf(root.Get(), 140) + 14) << c9;
        EXPECT_EQ(TopOf(root.Get(), 142), BottomOf(root.Get(), 140) + 14) << c9;
    }
    for (int32_t c9 : { 0, 4 }) {
        CRefPtr<CLayoutNode> root = SolveResult({ 1, 1, c9, 0, 1 });
        EXPECT_EQ(TopOf(root.Get(), 142), BottomOf(root.Get(), 132)) << c9;
    }

    // Closed with isVideo and isLyrics (6): the video row right under the more row, the
    // lyrics row under it, or under the buy row once that is shown.
    for (int32_t c14 : { 0, 1 }) {
        CRefPtr<CLayoutNode> root = SolveResult({ 1, 1, 6, 0, c14 });
        EXPECT_EQ(TopOf(root.Get(), 141), BottomOf(root.Get(), 132)) << c14;
        EXPECT_EQ(HeightOf(root.Get(), 141), 88) << c14;
        EXPECT_EQ(HeightOf(root.Get(), 142), c14 ? 88 : 0) << c14;
        EXPECT_EQ(VisibilityOf(FindLayoutElement(root.Get(), 142, -1)), c14 ? Visibility::Shown : Visibility::Hidden);
        EXPECT_EQ(TopOf(root.Get(), 143), BottomOf(root.Get(), 141) + (c14 ? 88 : 0)) << c14;
        // Closed, the user part collapses: every element of it without size at its anchors.
        for (int32_t nId : { 133, 135, 136, 137, 138, 139, 140 }) {
            Box r = RelativeOf(root.Get(), nId);
            EXPECT_TRUE(r[0] == r[2] && r[1] == r[3]) << nId;
        }
        // The picture's target size is kept for the view whether the part is open or not.
        EXPECT_EQ(RelativeOf(root.Get(), 134), (Box { 18, 445, 111, 543 }));
    }

    // The footer pictures hang 49 px under the lyrics row, the rule from that same bottom:
    // 48 px between the rule and the pictures.
    for (int32_t c11 : { 0, 1 }) {
        CRefPtr<CLayoutNode> root = SolveResult({ 1, 1, 6, c11, 0 });
        EXPECT_EQ(TopOf(root.Get(), 145), BottomOf(root.Get(), 143));
        EXPECT_EQ(TopOf(root.Get(), 146), BottomOf(root.Get(), 145) + 48) << c11;
    }
}

TEST(RecordingDetails, TheIsAmgFooter)
{
    CRefPtr<CLayoutNode> root = SolveResult({ 1, 1, 6, 1, 0 });
    int32_t nRule = BottomOf(root.Get(), 145);
    ExpectElements(root.Get(), {
            // 103.5 by 30 px, 15 px in; its text under it to 15 px before the centre.
            { 146, -1, { 15, nRule + 48, 118, nRule + 78 } },
            { 148, -1, { 15, nRule + 87, 225, nRule + 87 } },
            // The second picture from 7.5 px before the centre, 72 by 24.
            { 147, -1, { 232, nRule + 48, 304, nRule + 72 } },
            { 149, -1, { 232, nRule + 81, 465, nRule + 81 } },
        }, "isAMG", LayoutFrameParentContent);
}

TEST(RecordingDetails, TheViewsMeasuredFooterHeightsGoToTheVariantInForce)
{
    // The view declares the variant of the current condition 11 again with the measured
    // heights (#148 only with isAMG, as only then it is bound); the other variant keeps
    // its declared rules.
    using namespace LayoutNotation;
    for (int32_t c11 : { 0, 1 }) {
        CRefPtr<CLayoutNode> root = BuildScrolledTree(kPortraitScreen.pass, [](CLayoutNode* p) { LayoutResultScreen(p, 1, 0); });
        if (c11)
            Builder(FindLayoutElement(root.Get(), 148, -1)).Variant(11, c11).Height(Px(40));
        Builder(FindLayoutElement(root.Get(), 149, -1)).Variant(11, c11).Height(Px(55));
        CLayoutNode* pContent = FindLayoutElement(root.Get(), 28, -1);
        ResetLayoutConditions(root.Get());
        for (auto [nCondition, nValue] : { std::pair { 5, 1 }, { 6, 1 }, { 9, 6 }, { 11, c11 }, { 14, 0 } })
            SetLayoutCondition(pContent, nCondition, nValue);
        SolveLayout(root.Get(), kPortraitScreen.pass);
        EXPECT_EQ(HeightOf(root.Get(), 149), 55) << c11;
        EXPECT_EQ(HeightOf(root.Get(), 148), c11 ? 40 : 0) << c11;
        // Its place is the declared one: under #146 without isAMG, under #147 with it.
        EXPECT_EQ(TopOf(root.Get(), 149), c11 ? BottomOf(root.Get(), 147) + 9 : TopOf(root.Get(), 146) + 2) << c11;
        SetLayoutCondition(pContent, 11, 1 - c11);
        SolveLayout(root.Get(), kPortraitScreen.pass);
        EXPECT_EQ(HeightOf(root.Get(), 149), 0) << c11;
        EXPECT_EQ(HeightOf(root.Get(), 148), 0) << c11;
    }
}

TEST(TrackDetails, RuleUnderThePreviewRowAndTheBuyRow)
{
    auto Solve = [](int32_t c11, int32_t c12, int32_t c13, int32_t c14) {
        return SolveScrolledTree(kPortraitScreen.pass, kPortraitContent, LayoutTrackDetails,
            { { 11, c11 }, { 12, c12 }, { 13, c13 }, { 14, c14 }, { 7, 0 } });
    };
    // All links off: the rule 115 px (27 + 88) under the album picture.
    CRefPtr<CLayoutNode> bare = Solve(0, 0, 0, 0);
    EXPECT_EQ(TopOf(bare.Get(), 145), BottomOf(bare.Get(), 126) + 115);
    EXPECT_EQ(RelativeOf(bare.Get(), 150), (Box { 0, 179, 480, 267 }));
    for (int32_t nId : { 141, 142, 143 })
        EXPECT_EQ(VisibilityOf(FindLayoutElement(bare.Get(), nId, -1)), Visibility::Hidden) << nId;
    // The video row follows the preview row without a gap; the buy row is 88 px once shown.
    CRefPtr<CLayoutNode> all = Solve(0, 1, 1, 1);
    EXPECT_EQ(TopOf(all.Get(), 141), 267);
    EXPECT_EQ(RelativeOf(all.Get(), 142), (Box { 0, 355, 480, 443 }));
    EXPECT_EQ(VisibilityOf(FindLayoutElement(all.Get(), 142, -1)), Visibility::Shown);
    EXPECT_EQ(TopOf(all.Get(), 145), 531);
    // The isAMG footer hangs from the rule: the second picture 7.5 px before the centre,
    // 49 px under the rule's bottom.
    CRefPtr<CLayoutNode> amg = Solve(1, 0, 0, 0);
    EXPECT_EQ(RelativeOf(amg.Get(), 147), (Box { 232, 268 + 49, 304, 268 + 73 }));
    EXPECT_EQ(RelativeOf(amg.Get(), 146), (Box { 15, 268 + 49, 118, 268 + 79 }));
}

TEST(UserProfile, PictureNamesAndTheFooterFromTheFirstBlock)
{
    CRefPtr<CLayoutNode> root = SolveScrolledTree(kPortraitScreen.pass, kPortraitContent, LayoutUserScreen, { { 8, 0 } });
    ExpectElements(root.Get(), {
            // Font-size references of 28, 22, 18 and 22 px; the spacing unit 20.
            { 186, -1, { 0, 0, 0, 28 } },
            { 187, -1, { 0, 0, 0, 22 } },
            { 188, -1, { 0, 0, 0, 18 } },
            { 189, -1, { 0, 0, 0, 22 } },
            { 185, -1, { 0, 0, 480, 20 } },
            // 120 by 160, 20 px in under the 20 px margin; the name 12 px right of it and
            // 20 px lower than its top.
            { 190, -1, { 20, 20, 140, 180 } },
            { 191, -1, { 152, 40, 460, 68 } },
            { 192, -1, { 152, 76, 460, 98 } },
            { 193, -1, { 152, 106, 460, 126 } },
            { 194, -1, { 0, 126, 0, 126 } },
            { 198, -1, { 20, 151, 460, 173 } },
            // Before the reply: the full width, no height.
            { 199, -1, { 0, 173, 480, 173 }, Visibility::Shown },
            { 196, -1, { 20, 198, 460, 198 } },
            { 197, -1, { 20, 198, 460, 198 } },
            // From the first block, 20 px under it, to the screen's right edge.
            { 145, -1, { 12, 193, 480, 195 } },
            { 146, -1, { 12, 215, 114, 247 } },
            { 147, -1, { 200, 215, 262, 237 } },
            { 148, -1, { 12, 251, 200, 313 } },
            { 149, -1, { 200, 241, 480, 303 } },
        }, "before the reply", LayoutFrameParentContent);
    // With the first block's text: 20 px insets.
    SetLayoutCondition(FindLayoutElement(root.Get(), 28, -1), 8, 1);
    SolveLayout(root.Get(), kPortraitScreen.pass);
    EXPECT_EQ(RelativeOf(root.Get(), 199), (Box { 20, 173, 460, 173 }));
}

TEST(UserProfile, TheSpacerFollowsWhicheverEndsLower)
{
    // The view sets the measured heights and hangs #194 under the picture or the third
    // line; a new anchor clears the axis, so the view gives the height 0 again.
    using namespace LayoutNotation;
    struct Case {
        int32_t lines;
        bool belowPicture;
        int32_t spacer;
    } cases[] = {
        // Three short lines end at 40 + 28 + 8 + 28 + 8 + 28 = 140, above the picture's 180.
        { 28, true, 180 },
        // Three tall lines end at 40 + 3 * 60 + 16 = 236, below it.
        { 60, false, 236 },
    };
    for (const Case& c : cases) {
        CRefPtr<CLayoutNode> root = BuildScrolledTree(kPortraitScreen.pass, LayoutUserScreen);
        for (int32_t nId : { 191, 192, 193 })
            Builder(FindLayoutElement(root.Get(), nId, -1)).Height(Px(c.lines));
        Builder spacer(FindLayoutElement(root.Get(), 194, -1));
        spacer.Top(c.belowPicture ? Id(190).Bottom() : Id(193).Bottom()).Height(Px(0));
        ResetLayoutConditions(root.Get());
        SetLayoutCondition(FindLayoutElement(root.Get(), 28, -1), 8, 1);
        SolveLayout(root.Get(), kPortraitScreen.pass);
        EXPECT_EQ(RelativeOf(root.Get(), 194), (Box { 0, c.spacer, 0, c.spacer })) << c.lines;
        // Every block below moves with it.
        EXPECT_EQ(TopOf(root.Get(), 198), c.spacer + 25) << c.lines;
        EXPECT_EQ(TopOf(root.Get(), 145), c.spacer + 25 + 22 + 20) << c.lines;
    }
}

// One line of the independent reckoner's output.
struct Reckoned {
    std::string tree, screen, conditions;
    int32_t id;
    Box rect;
    char visibility;
};

std::vector<Reckoned> ReadReckoned()
{
    std::ifstream in(VIREKO_SOURCE_DIR "/tests/fixtures/layouts/details_expected.txt");
    std::vector<Reckoned> lines;
    Reckoned r;
    while (in >> r.tree >> r.screen >> r.conditions >> r.id >> r.rect[0] >> r.rect[1] >> r.rect[2] >> r.rect[3] >> r.visibility)
        lines.push_back(r);
    return lines;
}

TEST(DetailTrees, EveryConditionCombinationAgreesWithTheReckoner)
{
    std::vector<Reckoned> lines = ReadReckoned();
    ASSERT_FALSE(lines.empty());
    const std::map<std::string, LayoutBuilder> builders {
        { "result", [](CLayoutNode* p) { LayoutResultScreen(p, 1, 0); } },
        { "track", LayoutTrackDetails },
        { "user", LayoutUserScreen },
    };
    std::map<std::string, CRefPtr<CLayoutNode>> solved;
    for (const Reckoned& r : lines) {
        std::string key = r.tree + " " + r.screen + " " + r.conditions;
        CRefPtr<CLayoutNode>& root = solved[key];
        if (!root) {
            bool bPortrait = r.screen == "480x800";
            LayoutConditions conditions;
            std::istringstream list(r.conditions);
            std::string item;
            while (std::getline(list, item, ','))
                conditions.emplace_back(std::stoi(item.substr(0, item.find('='))), std::stoi(item.substr(item.find('=') + 1)));
            root = SolveScrolledTree(bPortrait ? kPortraitScreen.pass : kLandscapeScreen.pass,
                bPortrait ? kPortraitContent : kLandscapeContent, builders.at(r.tree), conditions);
        }
        EXPECT_EQ(RelativeOf(root.Get(), r.id), r.rect) << key << " #" << r.id;
        Visibility v = r.visibility == 'S' ? Visibility::Shown : r.visibility == 'H' ? Visibility::Hidden : Visibility::Unmanaged;
        if (CLayoutNode* p = FindLayoutElement(root.Get(), r.id, -1)) {
            EXPECT_EQ(VisibilityOf(p), v) << key << " #" << r.id;
        }
    }
    // Every combination of each tree's conditions on both screens.
    EXPECT_EQ(solved.size(), size_t { (128 + 16 + 2) * 2 });
}

} // namespace
