// View 13, the page of a search result, against a user model whose results the tests post:
// focus and preview kinds, the rows by player state, the extended part, the replies, the
// layout conditions, the user buttons and the history, the deferred user picture and the
// footer's measured texts.

#include "tests/screens/DetailsTesting.h"

#include "layouts/LayoutNotation.h"

using namespace detailstest;

namespace {

using View = CRecordingDetailsView;

// A page of the user's recordings with the total given (a reply without rows for none).
std::string RecordingsReply(int nTotal)
{
    if (nTotal == 0)
        return "<brenvik total_records=\"0\"><tracks/></brenvik>";
    return "<brenvik total_records=\"" + std::to_string(nTotal)
        + "\"><tracks><track track_id=\"t1\" track_name=\"One\"><artists><artist artist_name=\"A\"/></artists>"
          "<recordings><recording recording_id=\"r1\" full_url=\"http://svc/f/r1.mp3\"><users><user username=\"alice\"/>"
          "</users></recording></recordings></track></tracks></brenvik>";
}

class RecordingDetails : public DetailsTest {
protected:
    View* Open() { return Show<View>(EViewRecordingDetails); }
    CLayoutNode* Content(View* pView) const { return pView->GetScrollPanel()->GetContentLayout(); }
    // The licence text (209) twelve words of 12 letters, the footer text (215) one word.
    void SetLongLicenceText()
    {
        std::u16string words;
        for (int i = 0; i < 12; ++i)
            words += std::u16string(i ? u" " : u"") + u"abcdefghijkl";
        SetString(209, words);
        SetString(215, u"short");
    }
    // Posts the user's recordings with the total, as the user model posts a read reply.
    void PostRecordings(int nTotal)
    {
        ASSERT_EQ(Users()->GetRecordingsReply()->Reparse(RecordingsReply(nTotal).c_str()), 1);
        Users()->PostUserRecordings(1);
        Pump();
    }
    void PostPlaylist(int nTotal)
    {
        ASSERT_EQ(Users()->GetPlaylistReply()->Reparse(RecordingsReply(nTotal).c_str()), 1);
        Users()->PostUserPlaylist(1);
        Pump();
    }
};

TEST_F(RecordingDetails, BothUrlsFocusTheTrackPreviewRowAndMakeItTheKind)
{
    Users()->SetPreviewKind(EPreviewFullRecording);
    View* pView = Open();
    ASSERT_NE(pView, nullptr);
    EXPECT_TRUE(pView->GetPreviewRow(View::ERowTrack)->GetButton()->HasFocus());
    EXPECT_EQ(Users()->GetPreviewKind(), EPreviewTrack);
    EXPECT_TRUE(pView->GetPreviewRow(View::ERowTrack)->GetButton()->IsEnabled());
    EXPECT_EQ(IconsOf(pView->GetPreviewRow(View::ERowTrack)), (SIconSet { 190, 192, 191 }));
    // The title and the names from the item, the soft keys none and the menu.
    EXPECT_EQ(pView->GetCaption()->GetTitle()->GetText(), u"Blue Moon");
    EXPECT_EQ(pView->GetTrackBlock().GetArtistName()->GetText(), u"The Marcels");
    EXPECT_EQ(App().m_nLeftSoftKey, 0);
    EXPECT_EQ(App().m_nRightSoftKey, 14);
    EXPECT_EQ(App().m_nPreviewMenuItem, 1);
    EXPECT_EQ(App().m_nResultsMenuItem, 0);
}

TEST_F(RecordingDetails, FocusFollowsThePreviewThatPlaysOrTheUrlsThereAre)
{
    struct Case {
        int32_t nState;
        int32_t nKind;
        bool bMatchedUrl;
        bool bTrackUrl;
        int32_t nFocusedRow;
        int32_t nKindAfter;
    } const cases[] = {
        // A preview exists: the row of its kind, and the kind stays.
        { EPreviewPlaying, EPreviewMatchedPart, true, true, View::ERowMatched, EPreviewMatchedPart },
        { EPreviewPaused, EPreviewTrack, true, true, View::ERowTrack, EPreviewTrack },
        { EPreviewOpen, EPreviewFullRecording, true, true, View::ERowNone, EPreviewFullRecording },
        // None: the matched part, unless the track has its own preview.
        { EPreviewNone, EPreviewFullRecording, true, false, View::ERowMatched, EPreviewMatchedPart },
        { EPreviewNone, EPreviewFullRecording, false, true, View::ERowTrack, EPreviewTrack },
        { EPreviewNone, EPreviewFullRecording, false, false, View::ERowNone, EPreviewFullRecording },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nState << " " << c.nKind << " " << c.bMatchedUrl << c.bTrackUrl);
        App().ShowView(2);
        Pump();
        App().m_nPreviewState = c.nState;
        Users()->SetPreviewKind(c.nKind);
        Users()->SetMatchedUrl(c.bMatchedUrl ? u"http://svc/m.mp3" : u"");
        Users()->SetTrackPreviewUrl(c.bTrackUrl ? u"http://svc/t.mp3" : u"");
        View* pView = Open();
        for (int32_t nRow = 0; nRow < View::ROW_COUNT; ++nRow)
            EXPECT_EQ(pView->GetPreviewRow(static_cast<View::TRow>(nRow))->GetButton()->HasFocus(), nRow == c.nFocusedRow)
                << nRow;
        EXPECT_EQ(Users()->GetPreviewKind(), c.nKindAfter);
    }
}

TEST_F(RecordingDetails, NoTrackPreviewUrlDisablesTheRowWithTheDisabledIcon)
{
    Users()->SetTrackPreviewUrl(u"");
    View* pView = Open();
    CPreviewRowHolder* pRow = pView->GetPreviewRow(View::ERowTrack);
    EXPECT_FALSE(pRow->GetButton()->IsEnabled());
    EXPECT_EQ(pRow->GetNormalIcon(), 191);
    EXPECT_EQ(pRow->GetIcon()->GetPictureId(), 191);
    EXPECT_EQ(pRow->GetText()->GetTextColor(), GetDisabledTextColour());
    // After a player event the play set keeps 191 as the normal look.
    App().m_nPreviewState = EPreviewNone;
    CPlayerStateMessage::PostNew(0);
    Pump();
    EXPECT_EQ(pRow->GetIcon()->GetPictureId(), 191);
    // A tap does nothing.
    RECT const rc = pRow->GetButton()->GetScreenRect();
    App().m_services.clear();
    pt::PenDown((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    pt::PenUp((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    Pump();
    EXPECT_TRUE(App().m_services.empty());
}

TEST_F(RecordingDetails, TheRowsPlayTheirOwnKinds)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    App().m_services.clear();
    for (View::TRow nRow : { View::ERowMatched, View::ERowTrack, View::ERowFull }) {
        RECT const rc = pView->GetPreviewRow(nRow)->GetButton()->GetScreenRect();
        ASSERT_GT(RectHeight(rc), 0) << nRow;
        // Scrolled into view by the keys first: the tap lands on the row.
        pView->GetPreviewRow(nRow)->GetButton()->SetFocus();
        Pump();
        RECT const on = pView->GetPreviewRow(nRow)->GetButton()->GetScreenRect();
        pt::PenDown(on.left + 20, (on.top + on.bottom) / 2);
        pt::PenUp(on.left + 20, (on.top + on.bottom) / 2);
        Pump();
    }
    EXPECT_EQ(App().m_services, (Log { "toggle 0", "toggle 2", "toggle 1" }));
}

TEST_F(RecordingDetails, TheRowsFollowThePlayerState)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    auto Row = [&](View::TRow n) { return pView->GetPreviewRow(n); };
    auto Bar = [&](View::TRow n) { return Row(n)->GetProgressBar(); };
    auto Post = [&](int32_t nState, int32_t nKind) {
        App().m_nPreviewState = nState;
        Users()->SetPreviewKind(nKind);
        CPlayerStateMessage::PostNew(1);
        Pump();
    };
    struct Case {
        int32_t nKind;
        View::TRow nRow;
    } const playing[] = {
        { EPreviewMatchedPart, View::ERowMatched },
        { EPreviewTrack, View::ERowTrack },
        { EPreviewFullRecording, View::ERowFull },
    };
    for (const Case& c : playing) {
        Post(EPreviewPlaying, c.nKind);
        EXPECT_EQ(pView->GetDisplayedRow(), c.nRow);
        for (View::TRow n : { View::ERowMatched, View::ERowTrack, View::ERowFull }) {
            EXPECT_EQ(IconsOf(Row(n)), n == c.nRow ? Set(EIconsStop) : Set(EIconsPlay)) << c.nKind << " " << n;
            EXPECT_EQ(Bar(n)->IsSelfVisible(), n == c.nRow) << c.nKind << " " << n;
        }
    }
    // The tick fills the displayed row's bar: 30 of 120 seconds is a quarter of 100.
    App().m_nPreviewDuration = 120;
    App().m_nPreviewPosition = 30;
    Ticks(1);
    EXPECT_EQ(Bar(View::ERowFull)->GetPage(), 25);
    // Paused: play icons, the bar and the displayed row kept.
    Post(EPreviewPaused, EPreviewFullRecording);
    EXPECT_EQ(IconsOf(Row(View::ERowFull)), Set(EIconsPlay));
    EXPECT_TRUE(Bar(View::ERowFull)->IsSelfVisible());
    EXPECT_EQ(pView->GetDisplayedRow(), View::ERowFull);
    // A negative state changes nothing.
    Post(-1, EPreviewMatchedPart);
    EXPECT_TRUE(Bar(View::ERowFull)->IsSelfVisible());
    // Opening (the preview is being fetched): the kind's row shows the busy pictures, the
    // next at each tick, the others play; all bars hidden, no row; the tick then leaves the
    // bars alone.
    Post(EPreviewOpen, EPreviewFullRecording);
    EXPECT_EQ(pView->GetDisplayedRow(), View::ERowNone);
    EXPECT_FALSE(Bar(View::ERowFull)->IsSelfVisible());
    EXPECT_EQ(Row(View::ERowFull)->GetNormalIcon(), 139);
    EXPECT_EQ(IconsOf(Row(View::ERowMatched)), Set(EIconsPlay));
    EXPECT_EQ(IconsOf(Row(View::ERowTrack)), Set(EIconsPlay));
    App().m_nPreviewPosition = 60;
    Ticks(1);
    EXPECT_EQ(Bar(View::ERowFull)->GetPage(), 25);
    EXPECT_EQ(Row(View::ERowFull)->GetNormalIcon(), 140);
}

TEST_F(RecordingDetails, TheEndOfAPreviewStopsItAndHidesAndResetsEveryBar)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    App().m_nPreviewState = EPreviewPlaying;
    Users()->SetPreviewKind(EPreviewTrack);
    App().m_nPreviewDuration = 100;
    App().m_nPreviewPosition = 50;
    CPlayerStateMessage::PostNew(1);
    Pump();
    Ticks(1);
    ASSERT_EQ(pView->GetPreviewRow(View::ERowTrack)->GetProgressBar()->GetPage(), 50);
    App().m_services.clear();
    App().m_nPreviewState = EPreviewEnded;
    CPlayerStateMessage::PostNew(4);
    Pump();
    EXPECT_EQ(App().m_services, (Log { "stop" }));
    EXPECT_EQ(pView->GetDisplayedRow(), View::ERowNone);
    for (View::TRow n : { View::ERowMatched, View::ERowTrack, View::ERowFull }) {
        CtlScrollBar* pBar = pView->GetPreviewRow(n)->GetProgressBar();
        EXPECT_FALSE(pBar->IsSelfVisible()) << n;
        // 0 of 1000.
        EXPECT_EQ(pBar->GetPage(), 0) << n;
        EXPECT_EQ(IconsOf(pView->GetPreviewRow(n)), Set(EIconsPlay)) << n;
    }
}

TEST_F(RecordingDetails, OpeningTheExtendedPartStartsTheWholeRecordingUnlessItPlays)
{
    View* pView = Open();
    ASSERT_EQ(*GetDetailsExpandedFlag(), 0);
    EXPECT_FALSE(pView->GetPreviewRow(View::ERowFull)->GetButton()->IsEnabled());
    EXPECT_FALSE(pView->GetProfileButton()->IsEnabled());
    EXPECT_EQ(IconsOf(pView->GetExtendedRow()), Set(EIconsExtendedClosed));

    // The matched part plays: opening starts the whole recording (kind 1).
    App().m_nPreviewState = EPreviewPlaying;
    Users()->SetPreviewKind(EPreviewMatchedPart);
    CPlayerStateMessage::PostNew(1);
    Pump();
    App().m_services.clear();
    pView->ToggleExtendedPart();
    Pump();
    EXPECT_EQ(App().m_services, (Log { "toggle 1" }));
    EXPECT_EQ(*GetDetailsExpandedFlag(), 1);
    EXPECT_TRUE(pView->GetPreviewRow(View::ERowFull)->GetButton()->IsEnabled());
    EXPECT_TRUE(pView->GetProfileButton()->IsEnabled());
    // No recordings or playlist known: those two stay disabled.
    EXPECT_FALSE(pView->GetRecordingsButton()->IsEnabled());
    EXPECT_FALSE(pView->GetPlaylistButton()->IsEnabled());
    EXPECT_EQ(IconsOf(pView->GetExtendedRow()), Set(EIconsExtendedOpen));
    // Condition 9: open + isVideo + isLyrics (both absent, so on).
    EXPECT_EQ(GetLayoutHeight(Element(pView, 133)), 98);

    // Closed again: nothing is played, the part disabled.
    App().m_services.clear();
    pView->ToggleExtendedPart();
    Pump();
    EXPECT_TRUE(App().m_services.empty());
    EXPECT_FALSE(pView->GetPreviewRow(View::ERowFull)->GetButton()->IsEnabled());
    EXPECT_FALSE(pView->GetProfileButton()->IsEnabled());
    EXPECT_EQ(GetLayoutHeight(Element(pView, 133)), 0);

    // The whole recording is the displayed row: opening does not start it again.
    App().m_nPreviewState = EPreviewPlaying;
    Users()->SetPreviewKind(EPreviewFullRecording);
    CPlayerStateMessage::PostNew(1);
    Pump();
    ASSERT_EQ(pView->GetDisplayedRow(), View::ERowFull);
    App().m_services.clear();
    pView->ToggleExtendedPart();
    Pump();
    EXPECT_TRUE(App().m_services.empty());
}

TEST_F(RecordingDetails, TheModelsFlagOpensTheNextPageAsTheUserLeftIt)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    EXPECT_EQ(IconsOf(pView->GetExtendedRow()), Set(EIconsExtendedOpen));
    EXPECT_TRUE(pView->GetPreviewRow(View::ERowFull)->GetButton()->IsEnabled());
    EXPECT_TRUE(pView->GetProfileButton()->IsEnabled());
    EXPECT_EQ(GetLayoutHeight(Element(pView, 133)), 98);
}

TEST_F(RecordingDetails, ARecordingsTotalOfNoneLeavesTheButtonDisabled)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    // The request failed first (no request layer): caption 75.
    EXPECT_EQ(pView->GetRecordingsButton()->GetFirstText()->GetText(), u"S75");
    PostRecordings(0);
    EXPECT_EQ(pView->GetRecordingsButton()->GetFirstText()->GetText(), u"S71(0)");
    EXPECT_FALSE(pView->GetRecordingsButton()->IsEnabled());
    EXPECT_FALSE(pView->HasRecordings());
    EXPECT_EQ(pView->GetRecordingsButton()->GetFirstText()->GetTextColor(), GetDisabledTextColour());
    // With recordings it is enabled while the part is open, in the text colour.
    PostRecordings(12);
    EXPECT_EQ(pView->GetRecordingsButton()->GetFirstText()->GetText(), u"S71(12)");
    EXPECT_TRUE(pView->GetRecordingsButton()->IsEnabled());
    EXPECT_EQ(pView->GetRecordingsButton()->GetFirstText()->GetTextColor(), GetTextColour());
}

TEST_F(RecordingDetails, RecordingsAndPlaylistWaitForTheExtendedPart)
{
    View* pView = Open();
    PostRecordings(3);
    PostPlaylist(2);
    EXPECT_TRUE(pView->HasRecordings());
    EXPECT_TRUE(pView->HasPlaylist());
    EXPECT_FALSE(pView->GetRecordingsButton()->IsEnabled());
    EXPECT_FALSE(pView->GetPlaylistButton()->IsEnabled());
    EXPECT_EQ(pView->GetPlaylistButton()->GetFirstText()->GetTextColor(), GetTextColour());
    App().m_nPreviewState = EPreviewNone;
    pView->ToggleExtendedPart();
    EXPECT_TRUE(pView->GetRecordingsButton()->IsEnabled());
    EXPECT_TRUE(pView->GetPlaylistButton()->IsEnabled());
    // A failed playlist changes nothing.
    Users()->PostUserPlaylist(0);
    Pump();
    EXPECT_TRUE(pView->GetPlaylistButton()->IsEnabled());
    EXPECT_EQ(pView->GetPlaylistButton()->GetFirstText()->GetText(), u"S72");
}

TEST_F(RecordingDetails, OnlyAnHttpBuyLinkShowsAndEnablesTheBuyRow)
{
    View* pView = Open();
    CLinkRowHolder* pBuy = pView->GetLinks().GetRow(CDetailsLinks::EBuy);
    Users()->PostBuyLinks(1, u"Shop", u"https://shop.example/buy/t17");
    Pump();
    EXPECT_FALSE(pBuy->GetButton()->IsEnabled());
    EXPECT_EQ(pBuy->GetIcon()->GetPictureId(), 202);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 142)), 0);
    EXPECT_FALSE(pBuy->GetButton()->IsSelfVisible());

    Users()->PostBuyLinks(1, u"Shop", u"http://shop.example/buy/t17");
    Pump();
    EXPECT_TRUE(pBuy->GetButton()->IsEnabled());
    EXPECT_EQ(pBuy->GetIcon()->GetPictureId(), 200);
    EXPECT_EQ(pBuy->GetText()->GetTextColor(), GetTextColour());
    EXPECT_EQ(GetLayoutHeight(Element(pView, 142)), 88);
    EXPECT_EQ(RectHeight(pBuy->GetButton()->GetRect()), 88);
    EXPECT_TRUE(pBuy->GetButton()->IsSelfVisible());

    // A tap opens the link.
    pBuy->GetButton()->SetFocus();
    Pump();
    RECT const rc = pBuy->GetButton()->GetScreenRect();
    App().m_services.clear();
    pt::PenDown(rc.left + 30, (rc.top + rc.bottom) / 2);
    pt::PenUp(rc.left + 30, (rc.top + rc.bottom) / 2);
    Pump();
    EXPECT_EQ(App().m_services, (Log { "open http://shop.example/buy/t17" }));
}

TEST_F(RecordingDetails, ATurnOfTheScreenKeepsTheBuyRowAReplyShowed)
{
    // A display change binds the same page again; the buy row that its reply showed stays,
    // and the footer texts are measured again at the new size.
    SetString(215, u"short");
    View* pView = Open();
    Users()->PostBuyLinks(1, u"Shop", u"http://shop.example/buy/t17");
    Pump();
    ASSERT_EQ(GetLayoutHeight(Element(pView, 142)), 88);
    SetScreenAngle(90);
    Pump();
    ASSERT_EQ(Current<View>(), pView);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 142)), 88);
    EXPECT_TRUE(pView->GetLinks().GetRow(CDetailsLinks::EBuy)->GetButton()->IsSelfVisible());
    EXPECT_EQ(GetLayoutHeight(Element(pView, 149)), 15);
    SetScreenAngle(0);
    Pump();
    EXPECT_EQ(GetLayoutHeight(Element(pView, 142)), 88);
}

TEST_F(RecordingDetails, AHalfTurnOfTheScreenKeepsTheFooterTextsHeights)
{
    // Upside down the screen keeps its size: the display change binds the same page again
    // and declares its content afresh, and no change of size measures the footer again.
    // The licence text takes 6 lines of 15 px at #148's width, the footer text one.
    SetLongLicenceText();
    View* pView = Open();
    ASSERT_EQ(GetLayoutHeight(Element(pView, 148)), 90);
    SetScreenAngle(180);
    Pump();
    ASSERT_EQ(Current<View>(), pView);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 148)), 90);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 149)), 15);
    EXPECT_EQ(RectHeight(pView->GetFooter().GetLicenceText()->GetRect()), 90);
    SetScreenAngle(0);
    Pump();
}

TEST_F(RecordingDetails, VideoAndLyricsLinksAndTheUserLine)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    const CDetailsLinks& links = pView->GetLinks();
    // The failures: the rows stay disabled, the user line shows 74.
    EXPECT_FALSE(links.GetRow(CDetailsLinks::EVideo)->GetButton()->IsEnabled());
    EXPECT_FALSE(links.GetRow(CDetailsLinks::ELyrics)->GetButton()->IsEnabled());
    EXPECT_EQ(pView->GetPreviewRow(View::ERowFull)->GetSecondText()->GetText(), u"S74");
    EXPECT_EQ(pView->GetPreviewRow(View::ERowFull)->GetText()->GetText(), u"alice");

    Users()->PostVideos(1, u"ftp://videos.example/t17");
    Users()->PostLyricsLink(1, u"http://lyrics.example/t17");
    Users()->PostUserInformation(1);
    Pump();
    EXPECT_FALSE(links.GetRow(CDetailsLinks::EVideo)->GetButton()->IsEnabled());
    EXPECT_EQ(links.GetLinkText(CDetailsLinks::EVideo), u"ftp://videos.example/t17");
    EXPECT_TRUE(links.GetRow(CDetailsLinks::ELyrics)->GetButton()->IsEnabled());
    EXPECT_EQ(links.GetRow(CDetailsLinks::ELyrics)->GetIcon()->GetPictureId(), 203);
    // The information reply never fills extra text 3: the line is empty.
    EXPECT_EQ(pView->GetPreviewRow(View::ERowFull)->GetSecondText()->GetText(), u"");
    Users()->PostVideos(1, u"http://videos.example/t17");
    Pump();
    EXPECT_TRUE(links.GetRow(CDetailsLinks::EVideo)->GetButton()->IsEnabled());
}

TEST_F(RecordingDetails, CancelsThenAsksInOrder)
{
    // A result still queued from before is not delivered.
    Users()->PostBuyLinks(1, u"Old", u"http://old.example/");
    CResultLog results;
    View* pView = Open();
    EXPECT_EQ(pView->GetLinks().GetLinkText(CDetailsLinks::EBuy), u"");
    // Each request fails at once, so each posts its result in the order it was made; the
    // user picture and the album picture are asked for once the layout has placed them.
    std::vector<std::string> const requests(results.m_order.begin(), results.m_order.begin() + 6);
    EXPECT_EQ(requests, (std::vector<std::string> { "videos 0", "buy links 0", "lyrics 0", "user information 0",
                                                    "recordings 0", "playlist 0" }));

    App().ShowView(2);
    Pump();
    SetIsVideo(0);
    SetIsLyrics(0);
    CResultLog without;
    Open();
    std::vector<std::string> const fewer(without.m_order.begin(), without.m_order.begin() + 4);
    EXPECT_EQ(fewer, (std::vector<std::string> { "buy links 0", "user information 0", "recordings 0", "playlist 0" }));
}

TEST_F(RecordingDetails, TheLayoutConditions)
{
    struct Case {
        DWORD amg, video, lyrics, preview;
        bool bUser;
        uint8_t bExpanded;
        int32_t c5, c6, c9, c11;
    } const cases[] = {
        { 1, 1, 1, 1, true, 0, 1, 1, 6, 1 },
        { 0, 0, 1, 0, true, 1, 1, 0, 5, 0 },
        { 1, 1, 0, 1, false, 1, 0, 1, 3, 1 },
        { 0, 0, 0, 1, false, 0, 0, 1, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c5 << c.c6 << c.c9 << c.c11);
        App().ShowView(2);
        Pump();
        SetFlags(c.amg, c.video, c.lyrics, c.preview);
        *GetDetailsExpandedFlag() = c.bExpanded;
        if (!c.bUser)
            Users()->SelectUser(u"");
        else
            Users()->SelectUser(u"alice");
        View* pView = Open();
        // What the conditions give, by the Part's rows: the recording row (5), the
        // track-preview row (6), the user picture and the video and lyrics rows (9), the
        // footer's form (11) and the buy row (14).
        EXPECT_EQ(GetLayoutHeight(Element(pView, 130)), c.c5 ? 88 : 0);
        EXPECT_EQ(GetLayoutHeight(Element(pView, 131)), c.c6 ? 88 : 0);
        EXPECT_EQ(GetLayoutHeight(Element(pView, 133)), (c.c9 & 1) ? 98 : 0);
        EXPECT_EQ(GetLayoutHeight(Element(pView, 141)), (c.c9 & 2) ? 88 : 0);
        EXPECT_EQ(GetLayoutHeight(Element(pView, 143)), (c.c9 & 4) ? 88 : 0);
        EXPECT_EQ(GetLayoutHeight(Element(pView, 142)), 0);
        EXPECT_EQ(GetLayoutHeight(Element(pView, 146)), c.c11 ? 30 : 32);
        EXPECT_EQ(pView->GetPreviewRow(View::ERowMatched)->GetText()->GetText(), c.bUser ? u"S64" : u"S63");
    }
}

TEST_F(RecordingDetails, WithoutIsAmgTheLicenceIsNeitherMadeNorBound)
{
    SetIsAMG(0);
    View* pView = Open();
    EXPECT_EQ(pView->GetFooter().GetLicenceLogo(), nullptr);
    EXPECT_EQ(pView->GetFooter().GetLicenceText(), nullptr);
    EXPECT_EQ(GetLayoutClient(Element(pView, 147)), nullptr);
    EXPECT_EQ(GetLayoutClient(Element(pView, 148)), nullptr);
    EXPECT_EQ(pView->GetFooter().GetSourceLogo()->GetPictureId(), 224);
    EXPECT_EQ(pView->GetFooter().GetFooterText()->GetText(), u"S214");
    // The footer text to the right of the source logo.
    RECT const logo = GetLayoutRect(Element(pView, 146), LayoutFrameScrolledRoot);
    RECT const text = GetLayoutRect(Element(pView, 149), LayoutFrameScrolledRoot);
    EXPECT_EQ(text.left, logo.right + 12);

    App().ShowView(2);
    Pump();
    SetIsAMG(1);
    pView = Open();
    ASSERT_NE(pView->GetFooter().GetLicenceLogo(), nullptr);
    EXPECT_EQ(GetLayoutClient(Element(pView, 147)), static_cast<CLayoutClient*>(pView->GetFooter().GetLicenceLogo()));
    EXPECT_EQ(GetLayoutClient(Element(pView, 148)), static_cast<CLayoutClient*>(pView->GetFooter().GetLicenceText()));
    EXPECT_EQ(pView->GetFooter().GetSourceLogo()->GetPictureId(), 281);
    EXPECT_EQ(pView->GetFooter().GetFooterText()->GetText(), u"S215");
}

TEST_F(RecordingDetails, TheUserButtonsShowTheirViewsAndPushTheirEntries)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    PostRecordings(3);
    PostPlaylist(2);
    ASSERT_TRUE(pView->GetRecordingsButton()->IsEnabled());
    App().m_services.clear();
    // Recordings: the preview stops, view 10 comes, then entry 13 with its back action.
    pView->GetRecordingsButton()->SetFocus();
    Pump();
    InputEvent enterDown { 1, 13, 0, 0 }, enterUp { 0, 13, 0, 0 };
    pView->GetRecordingsButton()->OnInput(&enterDown);
    pView->GetRecordingsButton()->OnInput(&enterUp);
    Pump();
    EXPECT_EQ(App().m_services, (Log { "stop" }));
    EXPECT_EQ(App().GetCurrentViewId(), EViewUserRecordings);
    EXPECT_EQ(HistoryViews(), (std::list<int32_t> { EViewRecordingDetails }));

    // Back: the view comes again, built afresh.
    Users()->PushItem();
    ::GoBack();
    Pump();
    pView = Current<View>();
    ASSERT_NE(pView, nullptr);
    EXPECT_TRUE(HistoryViews().empty());

    // Profile: view 15, entry 13 without actions, the preview left alone.
    App().m_services.clear();
    CtlButton* pProfile = pView->GetProfileButton();
    ASSERT_TRUE(pProfile->IsEnabled());
    // Scrolled into view, as a drag would.
    pView->GetScrollPanel()->ScrollBy(300);
    Pump();
    pProfile->SetFocus();
    Pump();
    ASSERT_TRUE(pProfile->HasVisibleArea());
    pProfile->OnInput(&enterDown);
    pProfile->OnInput(&enterUp);
    Pump();
    EXPECT_TRUE(App().m_services.empty());
    EXPECT_EQ(App().GetCurrentViewId(), EViewUserInfo);
    EXPECT_EQ(HistoryViews(), (std::list<int32_t> { EViewRecordingDetails }));
    HistoryEntry entry;
    ASSERT_TRUE(App().GetHistory().TakePop(&entry));
    EXPECT_TRUE(entry.m_back.IsEmpty());
    EXPECT_TRUE(entry.m_pop.IsEmpty());
}

TEST_F(RecordingDetails, ThePlaylistEntryCarriesTheWayBack)
{
    *GetDetailsExpandedFlag() = 1;
    View* pView = Open();
    PostPlaylist(2);
    pView->GetPlaylistButton()->SetFocus();
    Pump();
    InputEvent enterDown { 1, 13, 0, 0 }, enterUp { 0, 13, 0, 0 };
    pView->GetPlaylistButton()->OnInput(&enterDown);
    pView->GetPlaylistButton()->OnInput(&enterUp);
    Pump();
    EXPECT_EQ(App().GetCurrentViewId(), EViewUserPlaylist);
    HistoryEntry entry;
    ASSERT_TRUE(App().GetHistory().TakePop(&entry));
    EXPECT_EQ(entry.m_nViewId, EViewRecordingDetails);
    EXPECT_EQ(entry.m_back.GetThunk(), &View::ReturnToRecordingDetails);
    EXPECT_TRUE(entry.m_pop.IsEmpty());
}

TEST_F(RecordingDetails, ReturningPopsTheSavedItemAndPlaysTheMatchedPartAgain)
{
    // What the list views do when they are built: the item saved.
    Users()->PushItem();
    Users()->SetTrackName(u"Another");
    Users()->SetPreviewKind(EPreviewFullRecording);
    CDelegate back(nullptr, 0, &View::ReturnToRecordingDetails);
    back.Invoke();
    EXPECT_EQ(Users()->GetHistoryDepth(), 0);
    EXPECT_EQ(Users()->GetTrackName(), u"Blue Moon");
    EXPECT_EQ(Users()->GetPreviewKind(), EPreviewMatchedPart);
    EXPECT_EQ(App().m_services, (Log { "stop" }));
}

TEST_F(RecordingDetails, TheUserPictureIsAskedAtTheSizeOfItsTarget)
{
    View* pView = Open();
    // #134 is 93 by 98 on the reference screen, whether the part is open or not.
    RECT const target = Users()->GetPictureTarget(CUserModel::EUserImage);
    EXPECT_EQ(target.right - target.left, 93);
    EXPECT_EQ(target.bottom - target.top, 98);
    EXPECT_FALSE(pView->IsUserPicturePending());
    // No URL: the fallback picture.
    EXPECT_EQ(pView->GetUserPicture()->GetPictureId(), 152);
    // The album picture at its label's size.
    RECT const album = Users()->GetPictureTarget(CUserModel::EAlbumImage);
    EXPECT_EQ(album.right - album.left, 125);
    EXPECT_EQ(album.bottom - album.top, 125);
    EXPECT_EQ(pView->GetTrackBlock().GetAlbumPicture()->GetPictureId(), 189);
}

TEST_F(RecordingDetails, AUserPictureWaitingForItsTargetDoesNotSpinTheQueue)
{
    View* pView = Open();
    CLayoutNode* pContent = Content(pView);
    // The content's conditions are set anew, so nothing in it is solved until its next
    // layout; then the view changes its size, which asks for the user picture again.
    ResetLayoutConditions(pContent);
    for (auto [nCondition, nValue] : { std::pair { 5, 1 }, { 6, 1 }, { 9, 6 }, { 11, 1 }, { 14, 0 } })
        SetLayoutCondition(pContent, nCondition, nValue);
    ASSERT_FALSE(IsLayoutSolved(Element(pView, 134)));
    CResultLog results;
    RECT const rc = pView->GetRect();
    pView->SetWindowRect({ rc.left, rc.top, rc.right, rc.bottom - 10 });
    // The request waits for the content's next layout instead of posting itself again on
    // every pass of the loop.
    EXPECT_LT(Pump(), 1000);
    EXPECT_TRUE(pView->IsUserPicturePending());
    EXPECT_FALSE(pView->IsUserPictureQueued());
    EXPECT_TRUE(results.m_order.empty());
    // The next layout asks for it, at #134's size.
    pView->GetScrollPanel()->RequestRelayout();
    EXPECT_LT(Pump(), 1000);
    EXPECT_FALSE(pView->IsUserPicturePending());
    EXPECT_EQ(std::count(results.m_order.begin(), results.m_order.end(), "user picture 0"), 1);
    RECT const target = Users()->GetPictureTarget(CUserModel::EUserImage);
    EXPECT_EQ(target.right - target.left, 93);
    EXPECT_EQ(target.bottom - target.top, 98);
}

TEST_F(RecordingDetails, ALayoutStillQueuedWhenThePageGoesAsksForNoPicture)
{
    ASSERT_NE(Open(), nullptr);
    LeaveDuringAHalfTurn();
}

TEST_F(RecordingDetails, EachFooterTextIsMeasuredAtItsOwnWidth)
{
    // The footer font is 16 px, which the test font makes a 12 px em (its 20 px cell is
    // too tall, so 16 x 16 / 20): 6 px a letter, 15 px a line. Twelve words of 12 letters
    // and a blank take 78 px each. #148 is 15..225 (210 px): 2 words a line (3 need 228),
    // 6 lines, 90 px. #149 is 232..465 (233 px): 3 a line, which would give 60 px.
    SetLongLicenceText();
    View* pView = Open();
    EXPECT_EQ(GetLayoutWidth(Element(pView, 148)), 210);
    EXPECT_EQ(GetLayoutWidth(Element(pView, 149)), 233);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 148)), 90);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 149)), 15);
    EXPECT_EQ(RectHeight(pView->GetFooter().GetLicenceText()->GetRect()), 90);
}

} // namespace
