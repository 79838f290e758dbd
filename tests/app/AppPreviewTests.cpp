// Previews on the application object: which player starts, what the toggles do in each
// state, what the player-state listener does with each event, the hand-over to the cache,
// the real streamed player cut halfway, and what a preview's button shows while a server
// holds the preview back.

#include "audio/SoundCore.h"
#include "platform/audio/wave.h"
#include "platform/core/testing.h"
#include "screens/BusyFrames.h"
#include "screens/OptionMenuDialog.h"
#include "screens/ResultsView.h"
#include "service/HTTPUserModel.h"
#include "service/StorageFolder.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/screens/DetailsOnApp.h"
#include "tests/screens/SearchReplies.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace pt = platform::testing;
using testsupport::CScriptedServer;
using testsupport::CServerScript;
using vireko_testing::VirekoAppTest;

namespace {

// The user model's item has a URL for each preview kind.
constexpr const char16_t* URL_MATCHED = u"http://127.0.0.1:9/matched.mp3";
constexpr const char16_t* URL_FULL = u"http://127.0.0.1:9/full.mp3";
constexpr const char16_t* URL_TRACK = u"http://127.0.0.1:9/track.mp3";

class AppPreview : public VirekoAppTest {
protected:
    void Start()
    {
        VirekoAppTest::Start();
        App().m_bPlayerDoubles = true;
        CUserModel* pUsers = GetUserModel();
        pUsers->SetMatchedUrl(URL_MATCHED);
        pUsers->SetFullUrl(URL_FULL);
        pUsers->SetTrackPreviewUrl(URL_TRACK);
        pUsers->SetTrackId(u"t7");
        pUsers->SetRecordingId(u"r3");
        pUsers->SetPreviewKind(2);
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(App().m_playerLog);
        return log;
    }
    COptionMenuItem* PreviewItem() { return FindMenuItem(App().GetMainMenu(), CVirekoAppUi::EMenuPreview); }
    std::string StorageFile(const std::u16string& name)
    {
        std::u16string folder;
        App().GetStorageFolder()->GetFolder(folder);
        std::string path = m_device->DeviceRoot();
        for (char16_t c : folder + u"\\" + name)
            path += c == u'\\' ? '/' : static_cast<char>(c);
        return path;
    }
};

TEST_F(AppPreview, TheTogglePlaysStopsAndResumesByTheState)
{
    Start();
    struct Row {
        int32_t nState; // -1: no player
        std::vector<std::string> log;
    } const rows[] = {
        { -1, { "open stream http://127.0.0.1:9/track.mp3" } },
        { EPreviewEnded, { "close stream http://127.0.0.1:9/track.mp3", "open stream http://127.0.0.1:9/track.mp3" } },
        { EPreviewPlaying, { "close stream http://127.0.0.1:9/track.mp3" } },
        { EPreviewPaused, { "resume stream http://127.0.0.1:9/track.mp3" } },
        { EPreviewOpen, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nState);
        App().StopPreview();
        if (row.nState >= 0) {
            App().StartPreview();
            App().CurrentDouble()->m_nState = row.nState;
        }
        TakeLog();
        App().TogglePreview();
        EXPECT_EQ(TakeLog(), row.log);
    }
}

TEST_F(AppPreview, TheToggleOfAKindStopsTheSameKindAndSwitchesToAnother)
{
    Start();
    auto open = [](const char* kind) { return std::string("open stream http://127.0.0.1:9/") + kind + ".mp3"; };
    auto close = [](const char* kind) { return std::string("close stream http://127.0.0.1:9/") + kind + ".mp3"; };
    auto resume = [](const char* kind) { return std::string("resume stream http://127.0.0.1:9/") + kind + ".mp3"; };
    struct Row {
        int32_t nState; // -1: no player
        int32_t nCurrentKind;
        int32_t nKind;
        std::vector<std::string> log;
        int32_t nKindAfter;
    } const rows[] = {
        { -1, 2, 0, { open("matched") }, 0 },
        { EPreviewEnded, 1, 1, { close("full"), open("full") }, 1 },
        { EPreviewEnded, 1, 2, { close("full"), open("track") }, 2 },
        { EPreviewPlaying, 1, 1, { close("full") }, 1 },
        { EPreviewPlaying, 1, 0, { close("full"), open("matched") }, 0 },
        { EPreviewPaused, 2, 2, { resume("track") }, 2 },
        { EPreviewPaused, 2, 1, { close("track"), open("full") }, 1 },
        { EPreviewOpen, 0, 1, {}, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.nState << " " << row.nCurrentKind << " " << row.nKind);
        App().StopPreview();
        GetUserModel()->SetPreviewKind(row.nCurrentKind);
        if (row.nState >= 0) {
            App().StartPreview();
            App().CurrentDouble()->m_nState = row.nState;
        }
        TakeLog();
        App().TogglePreviewOfKind(row.nKind);
        EXPECT_EQ(TakeLog(), row.log);
        EXPECT_EQ(GetUserModel()->GetPreviewKind(), row.nKindAfter);
    }
}

TEST_F(AppPreview, TheMenuItemShowsWhatWasAskedForAndDoesTheOpposite)
{
    Start();
    // play 1: a start, then the item reads "pause" (21) and pauses.
    App().TogglePreviewFromMenu(1);
    EXPECT_NE(App().CurrentDouble(), nullptr);
    EXPECT_EQ(PreviewItem()->m_nTextId, 21);
    EXPECT_EQ(PreviewItem()->m_callback.GetArg(), 0);
    // play 0: a pause, then "play" (20) that resumes.
    TakeLog();
    App().TogglePreviewFromMenu(0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "pause stream http://127.0.0.1:9/track.mp3" }));
    EXPECT_EQ(PreviewItem()->m_nTextId, 20);
    EXPECT_EQ(PreviewItem()->m_callback.GetArg(), 1);
    PreviewItem()->m_callback.Invoke();
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "resume stream http://127.0.0.1:9/track.mp3" }));
    EXPECT_EQ(PreviewItem()->m_nTextId, 21);
}

TEST_F(AppPreview, ThePlayerStateListenerFollowsEachEvent)
{
    Start();
    class CNetworkEvents : public CEventListener {
    public:
        CNetworkEvents() { GetNetworkStateChannel()->Subscribe(this); }
        ~CNetworkEvents() override { GetNetworkStateChannel()->Unsubscribe(this); }
        void OnEvent(void* p) override { m_values.push_back(*static_cast<uint8_t*>(p)); }
        std::vector<int> m_values;
    } network;
    struct Row {
        int32_t nEvent;
        int32_t nView;
        int32_t nItemText; // -1: left as it was (20)
        bool bStopped;
        std::vector<std::string> messages;
        std::vector<int> network;
    } const rows[] = {
        { 0, 2, 21, false, {}, {} },
        { 1, 2, 21, false, {}, {} },
        { 3, 2, 21, false, {}, {} },
        { 2, 2, 20, false, {}, {} },
        { 4, 2, 20, false, {}, {} },
        { 7, 2, 20, true, { "86/152" }, {} },
        { 7, EViewServerMessage, 20, false, {}, {} },
        { 5, 2, -1, false, {}, { 1 } },
        { 6, 2, -1, false, {}, { 0 } },
        { 8, 2, -1, false, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.nEvent << " on " << row.nView);
        App().ShowView(row.nView);
        App().StartPreview();
        Pump();
        App().SetPreviewMenuItem(0);
        Pump();
        App().m_messages.clear();
        network.m_values.clear();
        CPlayerStateMessage::PostNew(row.nEvent);
        Pump();
        EXPECT_EQ(PreviewItem()->m_nTextId, row.nItemText == -1 ? 20 : row.nItemText);
        EXPECT_EQ(App().GetStreamedPlayer() == nullptr, row.bStopped);
        EXPECT_EQ(App().m_messages, row.messages);
        EXPECT_EQ(network.m_values, row.network);
    }
}

TEST_F(AppPreview, AnIncomingCallStopsThePreview)
{
    Start();
    App().StartPreview();
    CIncomingCallMessage::PostNew(0);
    Pump();
    EXPECT_EQ(App().GetStreamedPlayer(), nullptr);
}

TEST_F(AppPreview, AnEventLeftQueuedByAPlayerThatIsGoneTouchesNoOtherPreview)
{
    Start();
    App().StartPreview();
    // The player reported an error that the queue has not run yet, and the user started
    // the preview again meanwhile.
    PostSoundEvent(ESoundError);
    App().StartPreview();
    Pump();
    EXPECT_NE(App().CurrentDouble(), nullptr);
    EXPECT_TRUE(App().m_messages.empty());
    // Nor does the end of the player that went: the item still offers the pause.
    EXPECT_EQ(PreviewItem()->m_nTextId, 21);
    // The new player's own events still count.
    PostSoundEvent(ESoundError);
    Pump();
    EXPECT_EQ(App().GetStreamedPlayer(), nullptr);
    EXPECT_EQ(App().m_messages, (std::vector<std::string> { "86/152" }));
}

TEST_F(AppPreview, AStopTellsTheEndOnceAndARestartOnlyTheNewPreview)
{
    Start();
    CPlayerEvents events;
    struct Row {
        const char* pszWhat;
        std::function<void()> then;
        std::vector<int32_t> events;
    } const rows[] = {
        // The player's own end goes with it; the application tells the end in its place.
        { "a stop", [&] { App().StopPreview(); }, { ESoundEnded } },
        { "an incoming call", [&] { CIncomingCallMessage::PostNew(0); }, { ESoundEnded } },
        // A new preview: only its own start, no end of the one before.
        { "a restart", [&] { App().StartPreview(); }, { ESoundPlaying } },
        // A stop, then a start that has nothing to play: the end still comes.
        { "a start without a URL",
          [&] {
              GetUserModel()->SetTrackPreviewUrl(u"");
              App().StartPreview();
          },
          { ESoundEnded } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszWhat);
        GetUserModel()->SetTrackPreviewUrl(URL_TRACK);
        App().StartPreview();
        Pump();
        events.m_events.clear();
        row.then();
        Pump();
        EXPECT_EQ(events.m_events, row.events);
        App().StopPreview();
        Pump();
    }
}

TEST_F(AppPreview, OnlyACompleteDownloadGoesToTheCacheUnderTheItemItCameFor)
{
    Start();
    for (bool bComplete : { false, true }) {
        SCOPED_TRACE(bComplete);
        GetUserModel()->SetTrackId(u"t7");
        App().StartPreview();
        CTempDevice::WriteHostFile(StorageFile(u"buffer.dat"), "the whole preview");
        App().CurrentDouble()->m_bComplete = bComplete;
        // The current item changes while the preview plays: the cache takes it as t7's.
        GetUserModel()->SetTrackId(u"t8");
        App().StopPreview();
        std::u16string folder, path;
        App().GetStorageFolder()->GetFolder(folder);
        CItemRecord item;
        item.m_nPreviewKind = 2;
        item.m_strTrackId = u"t7";
        EXPECT_EQ(CStorageFolder::IsPreviewCached(folder, item, path), bComplete ? 1 : 0);
        item.m_strTrackId = u"t8";
        EXPECT_EQ(CStorageFolder::IsPreviewCached(folder, item, path), 0);
    }
    // A cached preview plays from its file.
    GetUserModel()->SetTrackId(u"t7");
    TakeLog();
    App().StartPreview();
    ASSERT_EQ(TakeLog().size(), 1u);
    EXPECT_NE(App().GetFilePlayer(), nullptr);
    EXPECT_EQ(App().GetStreamedPlayer(), nullptr);
    // Nothing plays without a URL.
    App().StopPreview();
    GetUserModel()->SetTrackId(u"t9");
    GetUserModel()->SetTrackPreviewUrl(u"");
    App().StartPreview();
    EXPECT_EQ(App().GetPreviewState(), EPreviewNone);
}

TEST_F(AppPreview, TheDurationIsUnknownWhileTheStreamsLengthIs)
{
    Start();
    App().m_bPlayerDoubles = false;
    // A chunked reply tells no length.
    CScriptedServer server(CServerScript()
                               .ReadRequest()
                               .Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n")
                               .ReadUntilClose());
    std::string url = server.Url("/stream.mp3");
    GetUserModel()->SetTrackPreviewUrl(std::u16string(url.begin(), url.end()));
    App().StartPreview();
    ASSERT_NE(App().GetStreamedPlayer(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return server.Request(0).size() > 0; }));
    EXPECT_EQ(App().GetPreviewDuration(), -1);
    App().StopPreview();
    EXPECT_EQ(App().GetPreviewDuration(), 0);
}

TEST_F(AppPreview, ADownloadCutHalfwayStopsThePreviewWithOneMessage)
{
    UseFileSpeaker();
    Start();
    App().m_bPlayerDoubles = false;
    auto body = ReadFixture("cbr_44s.mp3");
    std::string text(body.begin(), body.end());
    // The head announces the whole preview; half of it comes, then the server goes.
    CScriptedServer server(CServerScript().ReadRequest().Send(
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text.substr(0, text.size() / 2)));
    std::string url = server.Url("/preview.mp3");
    GetUserModel()->SetTrackPreviewUrl(std::u16string(url.begin(), url.end()));
    App().StartPreview();
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return App().GetStreamedPlayer() == nullptr;
    }));
    // Stopped on the error: nothing plays any more, and the message came once.
    Pump();
    EXPECT_EQ(pt::OpenWaveOutCount(), 0);
    EXPECT_EQ(App().m_messages, (std::vector<std::string> { "86/152" }));
    EXPECT_EQ(FindMenuItem(App().GetMainMenu(), CVirekoAppUi::EMenuPreview)->m_nTextId, 20);
    // What came is no complete preview: nothing went to the cache.
    std::u16string folder, path;
    App().GetStorageFolder()->GetFolder(folder);
    EXPECT_EQ(CStorageFolder::IsPreviewCached(folder, GetUserModel()->GetItem(), path), 0);
    Stop();
    ForgetFileSpeaker();
}

TEST_F(AppPreview, APreviewTheProgramStopsLeavesTheMenuItemReadingPlay)
{
    UseFileSpeaker();
    Start();
    App().m_bPlayerDoubles = false;
    auto body = ReadFixture("cbr_44s.mp3");
    std::string text(body.begin(), body.end());
    CScriptedServer server(CServerScript()
                               .ReadRequest()
                               .Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text)
                               .ReadUntilClose());
    std::string url = server.Url("/preview.mp3");
    GetUserModel()->SetTrackPreviewUrl(std::u16string(url.begin(), url.end()));
    App().StartPreview();
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return App().GetPreviewState() == EPreviewPlaying;
    }));
    Pump();
    EXPECT_EQ(PreviewItem()->m_nTextId, 21);
    // A call stops it: the player's own "ended" goes with it, and the item must not keep
    // offering to pause what no longer plays.
    CIncomingCallMessage::PostNew(0);
    Pump();
    EXPECT_EQ(App().GetStreamedPlayer(), nullptr);
    EXPECT_EQ(PreviewItem()->m_nTextId, 20);
    EXPECT_EQ(PreviewItem()->m_callback.GetArg(), 1);
    Stop();
    ForgetFileSpeaker();
}

// A preview whose server holds it back before its first byte, from the results' row, the
// result page's track preview row and a track page's row: as long as it is open its button
// shows the busy pictures, moving with the ticks; then, as the server lets it go, the stop
// look and the bar once it plays, or the play look again once it failed.
enum class ESurface { Results, ResultPage, TrackPage };
enum class EOutcome { Plays, Fails };

struct HeldPreview {
    ESurface surface;
    EOutcome outcome;
};

std::string NameOf(const HeldPreview& c)
{
    static const char* const kSurfaces[] = { "Results", "ResultPage", "TrackPage" };
    return std::string(kSurfaces[static_cast<int>(c.surface)]) + (c.outcome == EOutcome::Plays ? "Plays" : "Fails");
}

void PrintTo(const HeldPreview& c, std::ostream* pOut) { *pOut << NameOf(c); }

// On the local search service for the pages' other requests; the preview's own server is
// the test's.
class PreviewHeldBack : public vireko_testing::DetailsOnApp, public ::testing::WithParamInterface<HeldPreview> {
protected:
    // At the sound's own pace, so that the preview plays for long after its first sound.
    void ChooseScreen() override
    {
        UseFileSpeaker();
        pt::SetDeviceSetting("SPEAKER_PACE", "realtime");
    }
    void TearDown() override
    {
        DetailsOnApp::TearDown();
        ForgetFileSpeaker();
    }
    void RegisterViews(CAppUi* pApp) override
    {
        DetailsOnApp::RegisterViews(pApp);
        pApp->RegisterViewFactory(new TViewFactory<CResultsView>(EViewResults));
    }
    // The surface's view with its preview at the URL: the button to tap, what it shows (its
    // normal picture) and whether its bar is shown.
    void Show(ESurface surface, const std::string& url)
    {
        std::u16string const wide(url.begin(), url.end());
        if (surface == ESurface::Results) {
            GetResultsList()->Reparse(searchtest::TrackListReply({ { "Track 0", url, url, url } }, 1).c_str());
            *GetLastSearchMode() = 1;
            App().RebuildView(EViewResults);
            Pump();
            auto* pView = dynamic_cast<CResultsView*>(App().GetCurrentView());
            ASSERT_NE(pView, nullptr) << App().GetCurrentViewId();
            CTrackRowHolder* pRow = pView->GetList()->GetRow(0);
            ASSERT_NE(pRow, nullptr);
            m_pButton = pRow->GetPreviewButton();
            m_picture = [pRow] { return pRow->GetPreviewButton()->GetNormalImage(); };
            m_bar = [pRow] { return pRow->GetProgressBar()->IsSelfVisible(); };
            return;
        }
        bool const bResultPage = surface == ESurface::ResultPage;
        OpenPaperBoats(bResultPage ? EPreviewTrack : EPreviewFullRecording);
        if (bResultPage)
            Users()->SetTrackPreviewUrl(wide);
        else
            Users()->SetFullUrl(wide);
        App().RebuildView(bResultPage ? EViewRecordingDetails : EViewTrackDetails);
        Pump();
        CPreviewRowHolder* pRow = nullptr;
        if (auto* pResult = dynamic_cast<CRecordingDetailsView*>(App().GetCurrentView()))
            pRow = pResult->GetPreviewRow(CRecordingDetailsView::ERowTrack);
        else if (auto* pTrack = dynamic_cast<CTrackDetailsView*>(App().GetCurrentView()))
            pRow = pTrack->GetPreviewRow();
        ASSERT_NE(pRow, nullptr) << "view " << App().GetCurrentViewId();
        m_pButton = pRow->GetButton();
        m_picture = [pRow] { return pRow->GetNormalIcon(); };
        m_bar = [pRow] { return pRow->GetProgressBar()->IsSelfVisible(); };
    }
    static bool IsBusyPicture(int32_t nId) { return nId >= BUSY_FIRST_FRAME && nId <= BUSY_LAST_FRAME; }

    CControl* m_pButton { nullptr };
    std::function<int32_t()> m_picture;
    std::function<bool()> m_bar;
    pt::DebugCapture m_log;
};

TEST_P(PreviewHeldBack, ItsButtonWaitsUntilThePreviewPlaysOrFails)
{
    App().m_bPlayerDoubles = false;
    auto body = ReadFixture("cbr_44s.mp3");
    std::string const text(body.begin(), body.end());
    bool const bPlays = GetParam().outcome == EOutcome::Plays;
    CScriptedServer server(CServerScript()
                               .ReadRequest()
                               .WaitForRelease()
                               .Send(bPlays ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text
                                            : std::string("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"))
                               .ReadUntilClose());
    Show(GetParam().surface, server.Url("/held.mp3"));
    ASSERT_NE(m_pButton, nullptr);
    Tap(m_pButton);
    ASSERT_FALSE(server.Request(0).empty()) << "no request for the preview; the program wrote:\n" << m_log.Text();

    // Held: every tick shows a busy picture and no bar, and in two cycles every picture
    // shows.
    std::set<int32_t> shown;
    for (int i = 0; i < 2 * BUSY_CYCLE_STEPS; ++i) {
        CTickMessage::PostNew();
        Pump();
        ASSERT_EQ(App().GetPreviewState(), EPreviewOpen) << "tick " << i;
        ASSERT_TRUE(IsBusyPicture(m_picture()) && !m_bar())
            << "tick " << i << ": picture " << m_picture() << (m_bar() ? " with" : " without") << " the bar";
        shown.insert(m_picture());
    }
    EXPECT_EQ(shown.size(), static_cast<size_t>(BUSY_LAST_FRAME - BUSY_FIRST_FRAME + 1));

    // Let go: the button waits for as long as the preview is open, then shows the outcome.
    server.Release();
    int32_t nNotWaiting = -1;
    bool const bEnded = WaitUntil([&] {
        CTickMessage::PostNew();
        Pump();
        int32_t const nState = App().GetPreviewState();
        if (nState == EPreviewOpen && !IsBusyPicture(m_picture()) && nNotWaiting < 0)
            nNotWaiting = m_picture();
        return bPlays ? nState == EPreviewPlaying : App().GetPreviewPlayer() == nullptr;
    });
    ASSERT_TRUE(bEnded) << "state " << App().GetPreviewState() << "; the program wrote:\n" << m_log.Text();
    EXPECT_EQ(nNotWaiting, -1) << "picture " << nNotWaiting << " while the preview was still open";
    Pump();
    if (bPlays) {
        EXPECT_EQ(m_picture(), 193) << "the stop look";
        EXPECT_TRUE(m_bar());
        App().StopPreview();
        Pump();
    } else {
        EXPECT_EQ(m_picture(), 190) << "the play look";
        EXPECT_FALSE(m_bar());
        EXPECT_EQ(App().m_messages, (std::vector<std::string> { "86/152" }));
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PreviewHeldBack,
    ::testing::Values(HeldPreview { ESurface::Results, EOutcome::Plays }, HeldPreview { ESurface::Results, EOutcome::Fails },
        HeldPreview { ESurface::ResultPage, EOutcome::Plays }, HeldPreview { ESurface::ResultPage, EOutcome::Fails },
        HeldPreview { ESurface::TrackPage, EOutcome::Plays }, HeldPreview { ESurface::TrackPage, EOutcome::Fails }),
    [](const ::testing::TestParamInfo<HeldPreview>& info) { return NameOf(info.param); });

} // namespace
