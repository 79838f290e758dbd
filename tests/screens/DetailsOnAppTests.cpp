// The detail pages in the application object against the local search service: their
// requests go through the real request layer, the replies and pictures are the service's,
// and the preview row plays through the application's preview functions (with player
// doubles in the players' place); a preview that the program stops leaves every row that
// showed it idle, on the results as on the pages.

#include "controls/DeviceServices.h"
#include "platform/core/text.h"
#include "platform/net/sockets.h"
#include "screens/RecorderView.h"
#include "screens/RecordingDetailsView.h"
#include "screens/ResultsView.h"
#include "screens/TrackDetailsView.h"
#include "screens/UserInfoView.h"
#include "screens/UserListView.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/Settings.h"
#include "shell/Resources.h"
#include "tests/screens/DetailsOnApp.h"
#include "tests/screens/SearchReplies.h"
#include "tests/support/Process.h"
#include "tests/support/SearchService.h"
#include "tests/support/VirekoAppTesting.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace vireko_testing;

namespace {

namespace pt = platform::testing;

TEST_F(DetailsOnApp, TheRecordingDetailsFillFromTheServicesRepliesWithPicturesAtTheirSizes)
{
    *GetDetailsExpandedFlag() = 1;
    OpenPaperBoats(EPreviewMatchedPart);
    App().ShowView(EViewRecordingDetails);
    auto* pView = dynamic_cast<CRecordingDetailsView*>(App().GetCurrentView());
    ASSERT_NE(pView, nullptr);
    const CDetailsLinks& links = pView->GetLinks();
    ASSERT_TRUE(PumpUntil([&] {
        return links.HasLink(CDetailsLinks::EVideo) && links.HasLink(CDetailsLinks::EBuy)
            && links.HasLink(CDetailsLinks::ELyrics) && pView->HasRecordings() && pView->HasPlaylist()
            && ShowsPicture(pView->GetUserPicture(), 93, 98)
            && ShowsPicture(pView->GetTrackBlock().GetAlbumPicture(), 125, 125);
    })) << s_pService->Output();
    // Each method was asked once, with the item's keys. The user information is not waited
    // for above: the service counts it once it has answered.
    auto const routes = { "getTrackVideos", "getTrackBuyLinks", "getTrackLyricsLink", "getUserInformation",
        "getUserRecordings", "getUserPlaylist" };
    EXPECT_TRUE(PumpUntil([&] {
        return std::all_of(routes.begin(), routes.end(), [&](const char* pszRoute) { return s_pService->RequestCount(pszRoute) > 0; });
    }));
    for (const char* pszRoute : routes)
        EXPECT_EQ(s_pService->RequestCount(pszRoute), 1) << pszRoute;
    EXPECT_EQ(s_pService->LastField("getUserRecordings", "params.username"), "melodia");
    EXPECT_EQ(s_pService->LastField("getTrackBuyLinks", "params.track_id"), "t1");
    EXPECT_EQ(s_pService->RequestCount("picture"), 2);
    // The buy row shown, the buttons enabled with the part open, the counts in the caption.
    EXPECT_EQ(RectHeight(links.GetRow(CDetailsLinks::EBuy)->GetButton()->GetRect()), 88);
    EXPECT_TRUE(pView->GetRecordingsButton()->IsEnabled());
    EXPECT_TRUE(pView->GetPlaylistButton()->IsEnabled());
    std::u16string const caption = pView->GetRecordingsButton()->GetFirstText()->GetText();
    EXPECT_EQ(caption.rfind(GetResourceString(71) + u"(", 0), 0u) << platform::Utf16ToUtf8(caption);
}

TEST_F(DetailsOnApp, TheTrackDetailsRowTogglesThePreviewAndATapWhileItOpensDoesNothing)
{
    App().m_bPlayerDoubles = true;
    OpenPaperBoats(EPreviewFullRecording);
    App().ShowView(EViewTrackDetails);
    auto* pView = dynamic_cast<CTrackDetailsView*>(App().GetCurrentView());
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetCaption()->GetTitle()->GetText(), u"melodia");
    ASSERT_TRUE(PumpUntil([&] { return pView->GetLinks().HasLink(CDetailsLinks::EBuy); })) << s_pService->Output();
    CIconButton* pRow = pView->GetPreviewRow()->GetButton();
    std::string const stream = "stream " + CTestVirekoApp::Narrow(Base()) + "previews/rec-r1-full.mp3";

    Tap(pRow);
    ASSERT_EQ(App().m_playerLog, (std::vector<std::string> { "open " + stream }));
    ASSERT_NE(App().CurrentDouble(), nullptr);
    // While the player opens, a tap does nothing.
    App().CurrentDouble()->m_nState = EPreviewOpen;
    Tap(pRow);
    EXPECT_EQ(App().m_playerLog.size(), 1u);
    // While it plays, a tap stops it.
    App().CurrentDouble()->m_nState = EPreviewPlaying;
    CPlayerStateMessage::PostNew(1);
    Pump();
    EXPECT_TRUE(pView->GetPreviewRow()->GetProgressBar()->IsSelfVisible());
    Tap(pRow);
    EXPECT_EQ(App().m_playerLog.back(), "close " + stream);
    // While paused, a tap resumes it.
    Tap(pRow);
    ASSERT_NE(App().CurrentDouble(), nullptr);
    App().CurrentDouble()->m_nState = EPreviewPaused;
    Tap(pRow);
    EXPECT_EQ(App().m_playerLog.back(), "resume " + stream);
}

// A whole way through the pages on the program's own views: a grabbing search, its results,
// a result's page filled from the service with its pictures, the user's recordings, a track
// of them, Back, Back; upright or turned. With VIREKO_SCREENSHOT_DIR set each page is saved.
class PagesEndToEnd : public DetailsOnApp, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        // Five seconds of a tone as the microphone, read as fast as it goes.
        std::string const mic = m_dir.File("mic.wav");
        ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 1 -b 16 " + testsupport::Quote(mic)
                                          + " synth 6 sine 440 vol 0.5").nStatus,
                  0);
        pt::SetDeviceSetting("MIC", "file:" + mic);
        pt::SetDeviceSetting("MIC_PACE", "fast");
        pt::SetDeviceSetting("UI_LANGUAGE", "0x0409");
        DetailsOnApp::SetUp();
        App().m_bPlayerDoubles = true;
        SetSettingDword(u"maximum_search_length", 5);
        if (GetParam() != 0) {
            SetScreenAngle(GetParam());
            Pump();
        }
    }
    void TearDown() override
    {
        if (GetParam() != 0)
            SetScreenAngle(0);
        DetailsOnApp::TearDown();
    }
    // The program's own views.
    void RegisterViews(CAppUi* pApp) override { RegisterViewFactories(pApp); }
    template <class TView>
    TView* Current()
    {
        return dynamic_cast<TView*>(App().GetCurrentView());
    }
    void Save(const std::string& page)
    {
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir && *pszDir) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/pages-" + std::to_string(GetParam()) + "-" + page
                                          + ".png"));
        }
    }
    // A press of Enter on a control of a scroll panel, once the panel has scrolled it into
    // view (from the top down).
    void Press(CtlScrollPanel* pPanel, CControl* pControl)
    {
        if (!pControl->HasVisibleArea()) {
            pPanel->ScrollBy(-10000);
            Pump();
        }
        for (int i = 0; i < 30 && !pControl->HasVisibleArea(); ++i) {
            pPanel->ScrollBy(100);
            Pump();
        }
        ASSERT_TRUE(pControl->HasVisibleArea());
        pControl->SetFocus();
        Pump();
        InputEvent const down { 1, 13, 0, 0 }, up { 0, 13, 0, 0 };
        pControl->OnInput(&down);
        pControl->OnInput(&up);
        Pump();
    }

    testsupport::CTempDir m_dir;
};

TEST_P(PagesEndToEnd, ResultsThePageTheUsersRecordingsATrackAndBackTwice)
{
    // The search: grabbing, so that it ends at the five-second limit with one result.
    *GetSearchModeSetting() = 1;
    auto* pRecorder = Current<CRecorderView>();
    ASSERT_NE(pRecorder, nullptr);
    pRecorder->OnRecordTapped();
    ASSERT_TRUE(PumpUntil([&] { return App().GetCurrentViewId() == EViewResults; }, 60000)) << s_pService->Output();
    auto* pResults = Current<CResultsView>();
    ASSERT_NE(pResults, nullptr);
    ASSERT_GE(pResults->GetList()->GetRowCount(), 1);
    Pump();
    Save("results");

    // The result's page: melodia's recording of Paper Boats, filled from the service.
    Tap(pResults->GetList()->GetRow(0)->GetControl());
    auto* pPage = Current<CRecordingDetailsView>();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->GetCaption()->GetTitle()->GetText(), u"Paper Boats");
    ASSERT_EQ(Users()->GetUserName(), u"melodia");
    const CDetailsLinks& links = pPage->GetLinks();
    ASSERT_TRUE(PumpUntil([&] {
        return links.HasLink(CDetailsLinks::EVideo) && links.HasLink(CDetailsLinks::EBuy)
            && links.HasLink(CDetailsLinks::ELyrics) && pPage->HasRecordings() && pPage->HasPlaylist()
            && ShowsPicture(pPage->GetTrackBlock().GetAlbumPicture(), 125, 125);
    })) << s_pService->Output();
    Save("details");
    // The extended part: the user's picture at #134's size, the buttons enabled.
    Press(pPage->GetScrollPanel(), pPage->GetExtendedRow()->GetButton());
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(pPage->GetUserPicture(), 93, 98); })) << s_pService->Output();
    EXPECT_TRUE(pPage->GetRecordingsButton()->IsEnabled());
    Save("details-open");
    pPage->GetScrollPanel()->ScrollBy(2000);
    Pump();
    Save("details-end");

    // The user's recordings (view 10) from the list the page loaded.
    Press(pPage->GetScrollPanel(), pPage->GetRecordingsButton());
    auto* pList = Current<CUserListView>();
    ASSERT_NE(pList, nullptr);
    int32_t const nRows = pList->GetList()->GetRowCount();
    EXPECT_EQ(nRows, 3);
    EXPECT_EQ(platform::Utf16ToUtf8(pList->GetCaption()->GetTitle()->GetText()), "melodia's recordings (3)");
    EXPECT_EQ(s_pService->RequestCount("getUserRecordings"), 1);
    Pump();
    Save("recordings");

    // A track of them (view 14): Slow Thaw, whose shops do not have it.
    Tap(pList->GetList()->GetRow(1)->GetControl());
    auto* pTrack = Current<CTrackDetailsView>();
    ASSERT_NE(pTrack, nullptr);
    EXPECT_EQ(pTrack->GetCaption()->GetTitle()->GetText(), u"melodia");
    EXPECT_EQ(pTrack->GetTrackBlock().GetTrackName()->GetText(), u"Slow Thaw");
    ASSERT_TRUE(PumpUntil([&] {
        return s_pService->RequestCount("getTrackBuyLinks") == 2 && s_pService->RequestCount("getTrackLyricsLink") == 2
            && ShowsPicture(pTrack->GetTrackBlock().GetAlbumPicture(), 125, 125);
    })) << s_pService->Output();
    EXPECT_EQ(s_pService->LastField("getTrackBuyLinks", "params.track_id"), "t3");
    Pump();
    EXPECT_FALSE(pTrack->GetLinks().HasLink(CDetailsLinks::EBuy));
    Save("track");

    // Back (the title bar's back button): the recordings again, from the same reply, that
    // row focused.
    Tap(pTrack->GetCaption()->GetBackButton());
    pList = Current<CUserListView>();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetList()->GetRowCount(), nRows);
    EXPECT_EQ(pList->GetList()->GetFocusedRow(), 1);
    EXPECT_EQ(s_pService->RequestCount("getUserRecordings"), 1);
    // Back again: the result's page, built afresh for the item it showed.
    Tap(pList->GetCaption()->GetBackButton());
    pPage = Current<CRecordingDetailsView>();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Users()->GetTrackName(), u"Paper Boats");
    EXPECT_EQ(Users()->GetHistoryDepth(), 0);
    ASSERT_TRUE(PumpUntil([&] { return pPage->HasRecordings() && ShowsPicture(pPage->GetUserPicture(), 93, 98); }));
    // The user's lists answer from what was read; the page is the results' again.
    EXPECT_EQ(s_pService->RequestCount("getUserRecordings"), 1);
    EXPECT_EQ(App().GetHistory().ViewIds(), (std::list<int32_t> { EViewRecorder, EViewResults }));

    // The profile.
    Press(pPage->GetScrollPanel(), pPage->GetProfileButton());
    auto* pProfile = Current<CUserInfoView>();
    ASSERT_NE(pProfile, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        CtlLabel* pPicture = pProfile->GetLabel(CUserInfoView::EPicture);
        return ShowsPicture(pPicture, RectWidth(pPicture->GetRect()), RectHeight(pPicture->GetRect()));
    })) << s_pService->Output();
    EXPECT_EQ(pProfile->GetLabel(CUserInfoView::EUserName)->GetText(), u"melodia");
    Save("profile");
}

INSTANTIATE_TEST_SUITE_P(Orientations, PagesEndToEnd, ::testing::Values(0, 90),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == 0 ? "Upright" : "Turned");
                         });

// A preview that the program stops, with player doubles that post their "ended" as they go
// (as the real players do): the results row, the preview rows of a result's page (13) and
// the row of a track's page (14) go back to their idle look whoever stops it (the row
// itself, an incoming call, the program), and the next tap plays again; upright and
// turned, in both skins. With VIREKO_SCREENSHOT_DIR set each is saved while it plays and
// after an incoming call stopped it (stop-<scene>-<surface>-<state>.png).
struct StopScene {
    int32_t nAngle;
    int32_t nSkin;
};

std::string NameOf(const StopScene& scene)
{
    return std::string(scene.nAngle == 0 ? "upright" : "turned") + "-skin" + std::to_string(scene.nSkin);
}

enum class EStop { Row, IncomingCall, Program };

const char* NameOf(EStop stop)
{
    return stop == EStop::Row ? "the row" : stop == EStop::IncomingCall ? "an incoming call" : "the program";
}

// The idle look's preview images: 190 normal and focused, pressed by the skin; the playing
// look's 193.
constexpr int32_t kPlayImage = 190;
constexpr int32_t kStopImage = 193;

class PreviewStops : public DetailsOnApp, public ::testing::WithParamInterface<StopScene> {
protected:
    void SetUp() override
    {
        DetailsOnApp::SetUp();
        App().m_bPlayerDoubles = true;
        *GetThemeSetting() = GetParam().nSkin;
        if (GetParam().nAngle != 0) {
            SetScreenAngle(GetParam().nAngle);
            Pump();
        }
    }
    void TearDown() override
    {
        if (GetParam().nAngle != 0)
            SetScreenAngle(0);
        DetailsOnApp::TearDown();
    }
    void RegisterViews(CAppUi* pApp) override
    {
        DetailsOnApp::RegisterViews(pApp);
        pApp->RegisterViewFactory(new TViewFactory<CResultsView>(EViewResults));
    }
    int32_t PlayPressedImage() const { return GetParam().nSkin == 0 ? 192 : 323; }
    void Save(const std::string& surface, const std::string& state)
    {
        Pump();
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir && *pszDir) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/stop-" + NameOf(GetParam()) + "-" + surface + "-" + state
                                          + ".png"));
        }
    }
    void Ticks(int nCount)
    {
        for (int i = 0; i < nCount; ++i) {
            CTickMessage::PostNew();
            Pump();
        }
    }
    // The preview plays a while (a third of its 30 seconds); the incoming call's case is
    // saved as it plays and once stopped.
    void PlayAWhile(EStop stop, const std::string& surface)
    {
        ASSERT_NE(App().CurrentDouble(), nullptr);
        App().CurrentDouble()->m_nDuration = 30;
        App().CurrentDouble()->m_nPosition = 10;
        Ticks(3);
        if (stop == EStop::IncomingCall)
            Save(surface, "playing");
    }
    void StopBy(EStop stop, CControl* pRowButton, const std::string& surface)
    {
        switch (stop) {
        case EStop::Row:
            Tap(pRowButton);
            break;
        case EStop::IncomingCall:
            CIncomingCallMessage::PostNew(0);
            break;
        case EStop::Program:
            // As a new recording, a server's message or the network going stop it.
            App().StopPreview();
            break;
        }
        Pump();
        ASSERT_EQ(App().GetPreviewPlayer(), nullptr);
        Ticks(2);
        if (stop == EStop::IncomingCall)
            Save(surface, "stopped");
    }
    // A tap on the row starts a new player.
    void ExpectTheNextTapPlays(CControl* pRowButton)
    {
        size_t const nLog = App().m_playerLog.size();
        Tap(pRowButton);
        ASSERT_EQ(App().m_playerLog.size(), nLog + 1);
        EXPECT_EQ(App().m_playerLog.back().rfind("open ", 0), 0u) << App().m_playerLog.back();
        App().StopPreview();
        Pump();
    }
    // A detail page's preview row shows the play icons and no bar.
    void ExpectIdle(const CPreviewRowHolder* pRow)
    {
        EXPECT_EQ(pRow->GetNormalIcon(), kPlayImage);
        EXPECT_EQ(pRow->GetPressedIcon(), PlayPressedImage());
        EXPECT_EQ(pRow->GetIcon()->GetPictureId(), kPlayImage) << "shown at rest, not pressed";
        EXPECT_FALSE(pRow->GetProgressBar()->IsSelfVisible());
    }
    template <class TView>
    TView* ShowPage(int32_t nViewId)
    {
        App().RebuildView(nViewId);
        auto* pView = dynamic_cast<TView*>(App().GetCurrentView());
        if (pView) {
            EXPECT_TRUE(PumpUntil([&] { return pView->GetLinks().HasLink(CDetailsLinks::EBuy); })) << s_pService->Output();
        }
        return pView;
    }
};

TEST_P(PreviewStops, TheResultsRowLooksIdleAfterAnyStop)
{
    for (EStop stop : { EStop::Row, EStop::IncomingCall, EStop::Program }) {
        SCOPED_TRACE(NameOf(stop));
        GetResultsList()->Reparse(searchtest::TrackListReply(searchtest::PlayableRows(6), 6).c_str());
        *GetLastSearchMode() = 0;
        App().RebuildView(EViewResults);
        Pump();
        auto* pResults = dynamic_cast<CResultsView*>(App().GetCurrentView());
        ASSERT_NE(pResults, nullptr);
        CTrackListPanel* pList = pResults->GetList();
        CTrackRowHolder* pRow = pList->GetRow(1);
        CControl* pButton = pRow->GetPreviewButton();
        Tap(pButton);
        ASSERT_EQ(pList->GetPlayingRow(), 1);
        PlayAWhile(stop, "results");
        ASSERT_EQ(pRow->GetPreviewButton()->GetNormalImage(), kStopImage);
        ASSERT_TRUE(pRow->GetProgressBar()->IsSelfVisible());

        StopBy(stop, pButton, "results");
        EXPECT_EQ(pList->GetPlayingRow(), -1);
        EXPECT_EQ(pRow->GetPreviewButton()->GetNormalImage(), kPlayImage);
        EXPECT_EQ(pRow->GetPreviewButton()->GetPressedImage(), PlayPressedImage());
        EXPECT_EQ(pRow->GetPreviewButton()->GetPictureId(), kPlayImage) << "shown at rest, not pressed";
        EXPECT_FALSE(pRow->GetProgressBar()->IsSelfVisible());
        EXPECT_EQ(pRow->GetProgressBar()->GetPage(), 0);
        // The marquees as at rest: on for the row that has the focus (the tapped one).
        ASSERT_TRUE(pRow->GetButton()->HasFocus());
        EXPECT_TRUE(pRow->GetTitle()->IsMarqueeEnabled());
        EXPECT_TRUE(pRow->GetArtist()->IsMarqueeEnabled());
        ExpectTheNextTapPlays(pButton);
    }
}

TEST_P(PreviewStops, TheResultsPagesRowsLookIdleAfterAnyStop)
{
    using View = CRecordingDetailsView;
    for (EStop stop : { EStop::Row, EStop::IncomingCall, EStop::Program }) {
        SCOPED_TRACE(NameOf(stop));
        OpenPaperBoats(EPreviewMatchedPart);
        auto* pView = ShowPage<View>(EViewRecordingDetails);
        ASSERT_NE(pView, nullptr);
        CControl* pButton = pView->GetPreviewRow(View::ERowTrack)->GetButton();
        Tap(pButton);
        PlayAWhile(stop, "13");
        ASSERT_EQ(pView->GetDisplayedRow(), View::ERowTrack);
        ASSERT_EQ(pView->GetPreviewRow(View::ERowTrack)->GetNormalIcon(), kStopImage);

        StopBy(stop, pButton, "13");
        EXPECT_EQ(pView->GetDisplayedRow(), View::ERowNone);
        for (View::TRow nRow : { View::ERowMatched, View::ERowTrack, View::ERowFull }) {
            SCOPED_TRACE(nRow);
            ExpectIdle(pView->GetPreviewRow(nRow));
        }
        ExpectTheNextTapPlays(pButton);
    }
}

TEST_P(PreviewStops, TheTracksPageRowLooksIdleAfterAnyStop)
{
    for (EStop stop : { EStop::Row, EStop::IncomingCall, EStop::Program }) {
        SCOPED_TRACE(NameOf(stop));
        OpenPaperBoats(EPreviewFullRecording);
        auto* pView = ShowPage<CTrackDetailsView>(EViewTrackDetails);
        ASSERT_NE(pView, nullptr);
        CPreviewRowHolder* pRow = pView->GetPreviewRow();
        Tap(pRow->GetButton());
        PlayAWhile(stop, "14");
        ASSERT_EQ(pRow->GetNormalIcon(), kStopImage);
        ASSERT_TRUE(pRow->GetProgressBar()->IsSelfVisible());

        StopBy(stop, pRow->GetButton(), "14");
        ExpectIdle(pRow);
        EXPECT_EQ(pRow->GetProgressBar()->GetPage(), 0);
        ExpectTheNextTapPlays(pRow->GetButton());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PreviewStops,
                         ::testing::Values(StopScene { 0, 0 }, StopScene { 90, 0 }, StopScene { 0, 1 }, StopScene { 90, 1 }),
                         [](const ::testing::TestParamInfo<StopScene>& info) {
                             return std::string(info.param.nAngle == 0 ? "Upright" : "Turned") + "Skin"
                                 + std::to_string(info.param.nSkin);
                         });

} // namespace

