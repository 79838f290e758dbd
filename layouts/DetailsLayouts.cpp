// The scrolled content of the recording details, the track details and the user profile.
// Every element after the track block hangs from an element above it; a part that is
// switched off keeps its place with no height, so that what follows closes up.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

#include <utility>

using namespace LayoutNotation;

namespace {

// The album picture with the track, artist and album names to its right.
void TrackBlock(Builder& b)
{
    b.Begin(126).Left(Parent().Left() + L(17, 800)).Width(L(5, 32)).Top(Parent().Top() + L(27, 800)).Height(L(5, 32)).End();
    b.Begin(127).Left(Id(126).Right() + L(17, 800)).Right(Parent().Right()).Top(Parent().Top() + L(17, 400)).Height(L(1, 25)).End();
    b.Begin(128).Left(Id(126).Right() + L(17, 800)).Right(Parent().Right()).Top(Id(127).Bottom() + L(7, 800)).Height(L(3, 80)).End();
    b.Begin(129).Left(Id(126).Right() + L(17, 800)).Right(Parent().Right()).Top(Id(128).Bottom() + L(7, 800)).Height(L(3, 80)).End();
}

// A full-width row under nAbove, 11/100 of the longer side high when nCondition has
// nShownValue and hidden with no height when it has nHiddenValue (both under nMask).
void SwitchedRow(Builder& b, int32_t nId, int32_t nAbove, int32_t nCondition, int32_t nShownValue, int32_t nHiddenValue,
    int32_t nMask = -1)
{
    b.Begin(nId).Variant(nCondition, nShownValue, nMask).Left(Parent().Left()).Right(Parent().Right());
    b.Top(Id(nAbove).Bottom()).Height(L(11, 100));
    b.Variant(nCondition, nHiddenValue, nMask).Left(Parent().Left()).Right(Parent().Right());
    b.Top(Id(nAbove).Bottom()).Height(Px(0)).Hidden().End();
}

// The buy row appears once the buy-links reply brings a link (condition 14 = 1).
void BuyRow(Builder& b)
{
    b.Begin(142).Variant(14, 0).Left(Parent().Left()).Right(Parent().Right()).Top(Id(141).Bottom()).Height(Px(0)).Hidden();
    b.Variant(14, 1).Left(Parent().Left()).Right(Parent().Right()).Top(Id(141).Bottom()).Height(L(11, 100)).Shown().End();
}

// The one-pixel rule under the lyrics row and the footer in its two forms by isAMG
// (condition 11), its pictures 49/800 L under the bottom of nHang. The heights of the
// texts #148 and #149 are 0 until the view declares them again with measured heights.
void Footer(Builder& b, int32_t nHang)
{
    b.Begin(145).Left(Parent().Left()).Right(Parent().Right()).Top(Id(143).Bottom()).Height(Px(1)).End();
    b.Begin(146).Variant(11, 0).Centre(Parent().Centre() - L(59, 400)).Width(L(11, 80));
    b.Top(Id(nHang).Bottom() + L(49, 800)).Height(L(1, 25));
    b.Variant(11, 1).Left(Parent().Left() + S(1, 32)).Width(S(69, 320));
    b.Top(Id(nHang).Bottom() + L(49, 800)).Height(S(1, 16)).End();
    b.Begin(148).Variant(11, 0).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).Hidden();
    b.Variant(11, 1).Left(Parent().Left() + S(1, 32)).Right(Parent().Centre() - S(1, 32));
    b.Top(Id(146).Bottom() + S(3, 160)).Height(Px(0)).End();
    b.Begin(147).Variant(11, 0).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).Hidden();
    b.Variant(11, 1).Left(Parent().Centre() - S(1, 64)).Width(S(3, 20));
    b.Top(Id(nHang).Bottom() + L(49, 800)).Height(S(1, 20)).End();
    b.Begin(149).Variant(11, 0).Left(Id(146).Right() + L(3, 200)).Width(L(3, 10));
    b.Top(Id(146).Top() + L(1, 400)).Height(Px(0));
    b.Variant(11, 1).Left(Parent().Centre() - S(1, 64)).Right(Parent().Right() - S(1, 32));
    b.Top(Id(147).Bottom() + S(3, 160)).Height(Px(0)).End();
    // The page ends (#144 under #149, #151 under #148) as far below both texts as the
    // pictures stand in from the side, so that the last line keeps clear of the soft-key bar.
    for (auto [nEnd, nText] : { std::pair { 144, 149 }, { 151, 148 } })
        b.Begin(nEnd).Left(Id(nText).Left()).Width(Px(0)).Top(Id(nText).Bottom() + S(1, 32)).Height(Px(0)).End();
}

// A font-size reference of the user profile: no width, its height read by the view.
void FontReference(Builder& b, int32_t nId, const Value& height)
{
    b.Begin(nId).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(height).End();
}

} // namespace

// Conditions (set on the content before the first solve): 5 the result is a user's
// recording; 6 isPreview; 9 bit 0 the extended part is open, bit 1 isVideo, bit 2
// isLyrics; 11 isAMG; 14 a buy link has arrived.
void LayoutResultScreen(CLayoutNode* pContent, int32_t, int32_t)
{
    Builder b(pContent);
    b.Clear();
    TrackBlock(b);
    b.Begin(131).Variant(6, 1).Left(Parent().Left()).Right(Parent().Right());
    b.Top(Id(126).Bottom() + L(27, 800)).Height(L(11, 100));
    b.Variant(6, 0).Left(Parent().Left()).Right(Parent().Right());
    b.Top(Id(126).Bottom() + L(27, 800)).Height(Px(0)).Hidden().End();
    SwitchedRow(b, 130, 131, 5, 1, 0);
    // Without a user the more row only loses its height; its control stays managed by the view.
    b.Begin(132).Variant(5, 1).Left(Parent().Left()).Right(Parent().Right()).Top(Id(130).Bottom()).Height(L(11, 100));
    b.Variant(5, 0).Left(Parent().Left()).Right(Parent().Right()).Top(Id(130).Bottom()).Height(Px(0)).End();

    // The extended part about the user: closed (bit 0 clear) everything collapses onto its anchors.
    b.Begin(133).Variant(9, 0, 1).Left(Parent().Left()).Width(Px(0)).Top(Id(132).Bottom()).Height(Px(0));
    b.Variant(9, 1, 1).Left(Parent().Left() + L(9, 400)).Width(L(93, 800));
    b.Top(Id(132).Bottom() + L(1, 400)).Height(L(49, 400)).End();
    // The picture's size whether the part is open or not: the view fetches the picture at it.
    b.Begin(134).Left(Parent().Left() + L(9, 400)).Width(L(93, 800)).Top(Id(132).Bottom() + L(1, 400)).Height(L(49, 400)).End();
    b.Begin(135).Variant(9, 0, 1).Left(Id(133).Right()).Width(Px(0)).Top(Id(133).Top()).Height(Px(0));
    b.Variant(9, 1, 1).Left(Id(133).Right() + L(9, 400)).Right(Parent().Right());
    b.Top(Id(133).Top() + L(1, 80)).Height(L(39, 800)).End();
    b.Begin(136).Variant(9, 0, 1).Left(Id(133).Right()).Width(Px(0)).Top(Id(135).Top()).Height(Px(0));
    b.Variant(9, 1, 1).Left(Id(133).Right() + L(9, 400)).Right(Parent().Right());
    b.Top(Id(135).Bottom() + L(1, 100)).Height(L(7, 160)).End();
    b.Begin(137).Variant(9, 0, 1).Left(Id(133).Right()).Width(Px(0)).Top(Id(135).Top()).Height(Px(0));
    b.Variant(9, 1, 1).Left(Id(133).Right() + L(9, 400)).Right(Parent().Right());
    b.Top(Id(132).Bottom() + L(1, 400)).Height(L(49, 400)).End();
    b.Begin(138).Variant(9, 0, 1).Left(Parent().Left()).Width(Px(0)).Top(Id(133).Bottom()).Height(Px(0));
    b.Variant(9, 1, 1).Centre(Parent().Centre()).Width(L(227, 400));
    b.Top(Id(133).Bottom() + L(19, 800)).Height(L(31, 400)).End();
    b.Begin(139).Variant(9, 0, 1).Centre(Parent().Centre()).Width(Px(0)).Top(Id(138).Bottom()).Height(Px(0));
    b.Variant(9, 1, 1).Centre(Parent().Centre()).Width(L(227, 400));
    b.Top(Id(138).Bottom() + L(17, 800)).Height(L(31, 400)).End();
    b.Begin(140).Variant(9, 0, 1).Centre(Parent().Centre()).Width(Px(0)).Top(Id(139).Bottom()).Height(Px(0));
    b.Variant(9, 1, 1).Centre(Parent().Centre()).Width(L(227, 400));
    b.Top(Id(139).Bottom() + L(17, 800)).Height(L(31, 400)).End();

    // The video row by bits 0 and 1: open, it keeps a 14 px gap under the profile button
    // even while isVideo hides it.
    b.Begin(141).Variant(9, 3, 3).Left(Parent().Left()).Right(Parent().Right());
    b.Top(Id(140).Bottom() + L(7, 400)).Height(L(11, 100));
    b.Variant(9, 1, 3).Left(Parent().Left()).Right(Parent().Right());
    b.Top(Id(140).Bottom() + L(7, 400)).Height(Px(0)).Hidden();
    b.Variant(9, 2, 3).Left(Parent().Left()).Right(Parent().Right()).Top(Id(140).Bottom()).Height(L(11, 100));
    b.Variant(9, 0, 3).Left(Parent().Left()).Right(Parent().Right()).Top(Id(140).Bottom()).Height(Px(0)).Hidden().End();
    BuyRow(b);
    SwitchedRow(b, 143, 142, 9, 4, 0, 4);
    Footer(b, 143);
}

// Conditions: 11 isAMG, 12 isVideo, 13 isLyrics, 14 a buy link has arrived.
void LayoutTrackDetails(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Clear();
    TrackBlock(b);
    b.Begin(150).Left(Parent().Left()).Right(Parent().Right()).Top(Id(126).Bottom() + L(27, 800)).Height(L(11, 100)).End();
    b.Begin(141).Variant(12, 0).Left(Parent().Left()).Right(Parent().Right()).Top(Id(150).Bottom()).Height(Px(0)).Hidden();
    b.Variant(12, 1).Left(Parent().Left()).Right(Parent().Right()).Top(Id(150).Bottom()).Height(L(11, 100)).End();
    BuyRow(b);
    b.Begin(143).Variant(13, 0).Left(Parent().Left()).Right(Parent().Right()).Top(Id(142).Bottom()).Height(Px(0)).Hidden();
    b.Variant(13, 1).Left(Parent().Left()).Right(Parent().Right()).Top(Id(142).Bottom()).Height(L(11, 100)).End();
    Footer(b, 145);
}

// Condition 8: the user information carries the text of the first block. The view sets
// the heights of the texts from their measured heights and hangs #194 under the picture
// or the third line, whichever ends lower.
void LayoutUserScreen(CLayoutNode* pContent)
{
    Builder b(pContent);
    b.Clear();
    FontReference(b, 186, L(7, 200));
    FontReference(b, 187, L(11, 400));
    FontReference(b, 188, L(9, 400));
    FontReference(b, 189, L(11, 400));
    // The top margin; its height is also the spacing unit of the texts.
    b.Begin(185).Left(Pass().Left()).Right(Pass().Right()).Top(Parent().Top()).Height(L(1, 40)).End();
    b.Begin(190).Left(Parent().Left() + L(1, 40)).Width(L(3, 20)).Top(Id(185).Bottom()).Height(L(1, 5)).End();
    b.Begin(191).Left(Id(190).Right() + L(3, 200)).Right(Parent().Right() - L(1, 40));
    b.Top(Id(185).Bottom() + L(1, 40)).Height(L(7, 200)).End();
    b.Begin(192).Left(Id(190).Right() + L(3, 200)).Right(Parent().Right() - L(1, 40));
    b.Top(Id(191).Bottom() + L(1, 100)).Height(L(11, 400)).End();
    b.Begin(193).Left(Id(190).Right() + L(3, 200)).Right(Parent().Right() - L(1, 40));
    b.Top(Id(192).Bottom() + L(1, 100)).Height(L(1, 40)).End();
    b.Begin(194).Left(Parent().Left()).Width(Px(0)).Top(Id(193).Bottom()).Height(Px(0)).End();
    b.Begin(198).Left(Parent().Left() + L(1, 40)).Right(Parent().Right() - L(1, 40));
    b.Top(Id(194).Bottom() + L(1, 32)).Height(L(11, 400)).End();
    b.Begin(199).Variant(8, 1).Left(Parent().Left() + L(1, 40)).Right(Parent().Right() - L(1, 40));
    b.Top(Id(198).Bottom()).Height(Px(0)).Shown();
    b.Variant(8, 0).Left(Parent().Left()).Right(Parent().Right()).Top(Id(198).Bottom()).Height(Px(0)).Shown().End();
    b.Begin(196).Left(Parent().Left() + L(1, 40)).Right(Parent().Right() - L(1, 40));
    b.Top(Id(199).Bottom() + L(1, 32)).Height(Px(0)).End();
    b.Begin(197).Left(Parent().Left() + L(1, 40)).Right(Parent().Right() - L(1, 40));
    b.Top(Id(196).Bottom()).Height(Px(0)).End();
    // No controls: the view only measures these. They hang from the first block, not the
    // last, and two of them end at the screen's right edge, not the content's.
    b.Begin(145).Left(Parent().Left() + S(1, 40)).Right(Pass().Right()).Top(Id(199).Bottom() + S(1, 24)).Height(S(1, 240)).End();
    b.Begin(146).Left(Parent().Left() + S(1, 40)).Width(S(17, 80)).Top(Id(145).Bottom() + S(1, 24)).Height(S(1, 15)).End();
    b.Begin(147).Left(Parent().Left() + S(5, 12)).Width(S(31, 240)).Top(Id(145).Bottom() + S(1, 24)).Height(S(11, 240)).End();
    b.Begin(148).Left(Parent().Left() + S(1, 40)).Right(Parent().Left() + S(5, 12)).Top(Id(146).Bottom() + S(1, 120)).Height(S(31, 240)).End();
    b.Begin(149).Left(Parent().Left() + S(5, 12)).Right(Pass().Right()).Top(Id(147).Bottom() + S(1, 120)).Height(S(31, 240)).End();
}
