// View 14, the page of a track from a user's lists, against a user model whose results
// the tests post: the title, the requests and conditions by feature flag, the preview row
// by player state and tick, the links and the footer.

#include "tests/screens/DetailsTesting.h"

using namespace detailstest;

namespace {

using View = CTrackDetailsView;

class TrackDetails : public DetailsTest {
protected:
    View* Open() { return Show<View>(EViewTrackDetails); }
};

TEST_F(TrackDetails, TheTitleNamesTheUser)
{
    View* pView = Open();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetCaption()->GetTitle()->GetText(), u"alice");
    EXPECT_EQ(pView->GetTrackBlock().GetTrackName()->GetText(), u"Blue Moon");
    EXPECT_TRUE(pView->GetTrackBlock().GetTrackName()->GetFont()->GetSpec().m_bBold);
    EXPECT_FALSE(pView->GetTrackBlock().GetArtistName()->GetFont()->GetSpec().m_bBold);
    // The preview row has the focus, its caption and the plain play icons.
    CPreviewRowHolder* pRow = pView->GetPreviewRow();
    EXPECT_TRUE(pRow->GetButton()->HasFocus());
    EXPECT_EQ(pRow->GetText()->GetText(), u"S65");
    EXPECT_EQ(IconsOf(pRow), Set(EIconsPlay));
    EXPECT_EQ(App().m_nLeftSoftKey, 0);
    EXPECT_EQ(App().m_nRightSoftKey, 14);
    EXPECT_EQ(App().m_nPreviewMenuItem, 1);
}

TEST_F(TrackDetails, WithoutVideosAndLyricsOnlyTheBuyLinksAreAsked)
{
    SetIsVideo(0);
    SetIsLyrics(0);
    CResultLog results;
    View* pView = Open();
    // The album picture is asked for once the layout has placed it.
    EXPECT_EQ(results.m_order, (std::vector<std::string> { "buy links 0", "album picture 0" }));
    // Conditions 12 and 13 are 0: the video and lyrics rows have no height.
    EXPECT_EQ(GetLayoutHeight(Element(pView, 141)), 0);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 143)), 0);
    // The rule right under the preview row, 115 px under the album picture.
    EXPECT_EQ(GetLayoutRect(Element(pView, 145), LayoutFrameScrolledRoot).top,
              GetLayoutRect(Element(pView, 126), LayoutFrameScrolledRoot).bottom + 115);

    App().ShowView(2);
    Pump();
    SetIsVideo(1);
    SetIsLyrics(1);
    CResultLog all;
    pView = Open();
    EXPECT_EQ(all.m_order, (std::vector<std::string> { "videos 0", "buy links 0", "lyrics 0", "album picture 0" }));
    EXPECT_EQ(GetLayoutHeight(Element(pView, 141)), 88);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 143)), 88);
}

TEST_F(TrackDetails, TheRowFollowsThePlayerState)
{
    View* pView = Open();
    CPreviewRowHolder* pRow = pView->GetPreviewRow();
    CtlScrollBar* pBar = pRow->GetProgressBar();
    auto Post = [&](int32_t nState) {
        App().m_nPreviewState = nState;
        CPlayerStateMessage::PostNew(1);
        Pump();
    };
    Post(EPreviewPlaying);
    EXPECT_EQ(IconsOf(pRow), Set(EIconsStop));
    EXPECT_TRUE(pBar->IsSelfVisible());
    App().m_nPreviewDuration = 200;
    App().m_nPreviewPosition = 50;
    Ticks(1);
    EXPECT_EQ(pBar->GetPage(), 25);
    Post(EPreviewPaused);
    EXPECT_EQ(IconsOf(pRow), Set(EIconsPlay));
    EXPECT_TRUE(pBar->IsSelfVisible());
    EXPECT_EQ(pBar->GetPage(), 25);
    Post(-3);
    EXPECT_TRUE(pBar->IsSelfVisible());
    // Opening (the preview is being fetched): the busy pictures, the next at each tick; the
    // bar hidden and at 0 of 1000.
    Post(EPreviewOpen);
    EXPECT_EQ(pRow->GetNormalIcon(), 139);
    EXPECT_EQ(pRow->GetPressedIcon(), 139);
    EXPECT_FALSE(pBar->IsSelfVisible());
    EXPECT_EQ(pBar->GetPage(), 0);
    Ticks(1);
    EXPECT_EQ(pRow->GetNormalIcon(), 140);
    // Ended: the preview stopped, the bar reset.
    Post(EPreviewPlaying);
    Ticks(1);
    ASSERT_EQ(pBar->GetPage(), 25);
    App().m_services.clear();
    Post(EPreviewEnded);
    EXPECT_EQ(App().m_services, (Log { "stop" }));
    EXPECT_FALSE(pBar->IsSelfVisible());
    EXPECT_EQ(pBar->GetPage(), 0);
}

TEST_F(TrackDetails, WithNoPlayerEveryTickSetsTheBarToNothingOfAThousand)
{
    View* pView = Open();
    CtlScrollBar* pBar = pView->GetPreviewRow()->GetProgressBar();
    pBar->SetContentSize(100, 40);
    ASSERT_EQ(pBar->GetPage(), 40);
    // Duration 0 counts as 1000, the position 0.
    App().m_nPreviewState = EPreviewNone;
    Ticks(1);
    EXPECT_EQ(pBar->GetPage(), 0);
    // A position beyond the duration is held at it.
    App().m_nPreviewDuration = 80;
    App().m_nPreviewPosition = 95;
    Ticks(1);
    EXPECT_EQ(pBar->GetPage(), 100);
}

TEST_F(TrackDetails, TheRowTogglesThePreviewAndTheLinksOpenTheirAddresses)
{
    View* pView = Open();
    App().m_services.clear();
    RECT const rc = pView->GetPreviewRow()->GetButton()->GetScreenRect();
    pt::PenDown(rc.left + 30, (rc.top + rc.bottom) / 2);
    pt::PenUp(rc.left + 30, (rc.top + rc.bottom) / 2);
    Pump();
    EXPECT_EQ(App().m_services, (Log { "toggle" }));

    // An http buy link shows the 88 px buy row; an https lyrics link stays disabled.
    Users()->PostBuyLinks(1, u"Shop", u"http://shop.example/t17");
    Users()->PostLyricsLink(1, u"https://lyrics.example/t17");
    Users()->PostVideos(1, u"http://videos.example/t17");
    Pump();
    const CDetailsLinks& links = pView->GetLinks();
    EXPECT_TRUE(links.GetRow(CDetailsLinks::EBuy)->GetButton()->IsEnabled());
    EXPECT_EQ(GetLayoutHeight(Element(pView, 142)), 88);
    EXPECT_FALSE(links.GetRow(CDetailsLinks::ELyrics)->GetButton()->IsEnabled());
    EXPECT_TRUE(links.GetRow(CDetailsLinks::EVideo)->GetButton()->IsEnabled());
    App().m_services.clear();
    CIconButton* pVideo = links.GetRow(CDetailsLinks::EVideo)->GetButton();
    RECT const video = pVideo->GetScreenRect();
    ASSERT_TRUE(pVideo->HasVisibleArea());
    pt::PenDown(video.left + 30, (video.top + video.bottom) / 2);
    pt::PenUp(video.left + 30, (video.top + video.bottom) / 2);
    Pump();
    EXPECT_EQ(App().m_services, (Log { "open http://videos.example/t17" }));
}

TEST_F(TrackDetails, TheAlbumPictureAtItsSizeAndTheFooter)
{
    SetIsAMG(1);
    SetString(215, u"abc");
    View* pView = Open();
    RECT const album = Users()->GetPictureTarget(CUserModel::EAlbumImage);
    EXPECT_EQ(album.right - album.left, 125);
    EXPECT_EQ(album.bottom - album.top, 125);
    EXPECT_EQ(pView->GetTrackBlock().GetAlbumPicture()->GetPictureId(), 189);
    // The footer texts have the height they need: one 15 px line each.
    EXPECT_EQ(GetLayoutHeight(Element(pView, 149)), 15);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 148)), 15);
    EXPECT_NE(pView->GetFooter().GetLicenceLogo(), nullptr);
    EXPECT_EQ(GetLayoutClient(Element(pView, 147)), static_cast<CLayoutClient*>(pView->GetFooter().GetLicenceLogo()));
}

TEST_F(TrackDetails, AHalfTurnOfTheScreenLaysThePageOutAgainWithItsFooter)
{
    // Upside down the screen keeps its size: the display change binds the same page again
    // and declares its content afresh; without a change of size the page must still be
    // laid out (else a drag cannot scroll it) with the footer texts measured again.
    SetIsAMG(1);
    SetString(215, u"abc");
    View* pView = Open();
    ASSERT_EQ(GetLayoutHeight(Element(pView, 149)), 15);
    SetScreenAngle(180);
    Pump();
    ASSERT_EQ(Current<View>(), pView);
    ASSERT_TRUE(IsLayoutSolved(Element(pView, 149)));
    EXPECT_EQ(GetLayoutHeight(Element(pView, 149)), 15);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 148)), 15);
    EXPECT_EQ(RectHeight(pView->GetFooter().GetFooterText()->GetRect()), 15);
    SetScreenAngle(0);
    Pump();
}

TEST_F(TrackDetails, LeavingCancelsWhatIsUnderWayAndHidesThePreviewItem)
{
    Open();
    CResultLog results;
    Users()->PostBuyLinks(1, u"Shop", u"http://shop.example/");
    App().ShowView(2);
    Pump();
    EXPECT_TRUE(results.m_order.empty());
    EXPECT_EQ(App().m_nPreviewMenuItem, 0);
}

TEST_F(TrackDetails, ALayoutStillQueuedWhenThePageGoesAsksForNoPicture)
{
    ASSERT_NE(Open(), nullptr);
    LeaveDuringAHalfTurn();
}

} // namespace
