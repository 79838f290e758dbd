// The user model against the local search service: the real HTTP core and request handles,
// the service host double standing in for the views and the message page. Each request's
// URL is read back from the service's log, each result from its channel on this thread,
// which is the UI thread of the test.

#include "service/HTTPUserModel.h"

#include "catalogue/VirekoStrings.h"
#include "net/ClientIdentity.h"
#include "net/Connection.h"
#include "net/HTTPCore.h"
#include "net/HostResolver.h"
#include "platform/net/connmgr.h"
#include "platform/core/settings.h"
#include "platform/net/sockets.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "service/ServerReply.h"
#include "service/Settings.h"
#include "shell/Resources.h"
#include "tests/service/ServiceHostDouble.h"
#include "tests/support/Raised.h"
#include "tests/support/SearchService.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"
#include "tests/support/WorkerWaits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using testsupport::CSearchServicePeer;
using Calls = std::vector<std::string>;

// What the message page does from a details view.
const Calls SHOWN_PAGE { "stop preview", "rebuild 16" };

// Every result a channel delivers, with the thread it ran on.
template <class TPayload>
class CResultLog : public CEventListener {
public:
    explicit CResultLog(CEventChannel* pChannel)
        : m_pChannel(pChannel)
    {
        pChannel->Subscribe(this);
    }
    ~CResultLog() override
    {
        if (AppUiExists())
            m_pChannel->Unsubscribe(this);
    }
    void OnEvent(void* pPayload) override
    {
        m_results.push_back(*static_cast<const TPayload*>(pPayload));
        m_threads.push_back(GetCurrentThreadId());
    }
    size_t Count() const { return m_results.size(); }
    const TPayload& Last() const { return m_results.back(); }

    std::vector<TPayload> m_results;
    std::vector<DWORD> m_threads;

private:
    CEventChannel* m_pChannel;
};

class UserModel : public ::testing::Test {
protected:
    // One service for the suite; each test starts with its log and faults cleared.
    static void SetUpTestSuite() { s_pService = new CSearchServicePeer; }
    static void TearDownTestSuite()
    {
        delete s_pService;
        s_pService = nullptr;
    }

    void SetUp() override
    {
        m_service.Reset();
        platform::testing::ResetConnectionManager();
        ReleaseConnection();
        platform::testing::SetOfflineResolver(true);
        OpenSettingsKey();
        SetSettingString(u"url", Utf8ToUtf16(m_service.BaseUrl()));
        CreateResourceRegistry();
        for (int32_t nId : { 50, 82, 85 })
            RegisterStringSource(nId, new CFixedString(FormatWideString(u"string %d", nId).c_str()));
        m_host.m_model.m_pUserModel = CreateUserModel();
        m_pModel = GetUserModel();
        AcquireClientIdentity();
        m_resolver.Start();
        m_core.StartThread();
        m_pWrapper = CreateHTTPWrapper(&m_core);
        m_pWrapper->AddRef();
        m_host.m_pCore = &m_core;
        m_host.m_pWrapper = m_pWrapper;
        m_nUiThread = GetCurrentThreadId();
        // The track details view asks for the track's links.
        m_host.m_nCurrentView = EViewTrackDetails;
    }
    void TearDown() override
    {
        m_pModel->CancelAll();
        m_pWrapper->Shutdown();
        m_core.StopThread();
        m_resolver.Stop();
        ReleaseClientIdentity();
        m_pWrapper->Release();
        m_app.Pump();
        ReleaseResourceRegistry();
        CloseSettingsKey();
        ReleaseConnection();
        platform::testing::DisableFakeClock();
        platform::testing::ResetConnectionManager();
        platform::testing::ClearDeviceSettings();
    }

    // Pumps the UI thread until the log holds n results.
    template <class TLog>
    void Await(const TLog& log, size_t n = 1)
    {
        ASSERT_TRUE(m_app.PumpUntil([&] { return log.Count() >= n; })) << "no result after " << log.Count();
        for (DWORD nThread : log.m_threads)
            EXPECT_EQ(nThread, m_nUiThread);
    }
    // Pumps for a while in real time: what was going to arrive has arrived.
    void Settle(int nMilliseconds = 150)
    {
        for (int i = 0; i < nMilliseconds / 5; ++i) {
            m_app.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_app.Pump();
    }
    std::string Last(const std::string& route, const std::string& field) { return m_service.LastField(route, field); }
    std::string Base() const { return m_service.BaseUrl(); }
    std::u16string WideBase() const { return Utf8ToUtf16(m_service.BaseUrl()); }
    // The item of a track as the list panel sets it.
    void OpenTrack(const char16_t* pszId, const char16_t* pszName, const char16_t* pszArtist)
    {
        m_pModel->SetTrackId(pszId);
        m_pModel->SetTrackName(pszName);
        m_pModel->SetArtistName(pszArtist);
    }

    static CSearchServicePeer* s_pService;

    CTempDevice m_device;
    CSearchServicePeer& m_service { *s_pService };
    CTestAppUi m_app;
    CHostResolver m_resolver;
    CHTTPCore m_core;
    CHTTPWrapper* m_pWrapper { nullptr };
    CServiceHostDouble m_host;
    CUserModel* m_pModel { nullptr };
    DWORD m_nUiThread { 0 };
};

CSearchServicePeer* UserModel::s_pService = nullptr;

TEST_F(UserModel, UserInformationIsAskedOnceAndThenAnsweredFromTheRecord)
{
    CResultLog<SUserInformationResult> log(GetUserInformationChannel());
    const std::u16string name = u"rock+roll & co=1#2 100%";
    m_pModel->SelectUser(name);
    m_pModel->RequestUserInformation();
    // Still running: nothing more is sent.
    m_pModel->RequestUserInformation();
    Await(log);
    EXPECT_EQ(m_service.RequestCount("getUserInformation"), 1);
    EXPECT_EQ(Last("getUserInformation", "target"),
              "/v2/?method=getUserInformation&username=rock%2Broll%20%26%20co%3D1%232%20100%25");
    EXPECT_EQ(Last("getUserInformation", "params.username"), Utf16ToUtf8(name));
    EXPECT_EQ(Last("getUserInformation", "agent_ok"), "true");

    const SUserInformationResult result = log.Last();
    EXPECT_EQ(result.m_bOk, 1);
    EXPECT_EQ(result.m_strUserName, name);
    EXPECT_EQ(Utf16ToUtf8(result.m_strPictureUrl), Base() + "pictures/user/u4.png?size=120x160");
    EXPECT_EQ(Utf16ToUtf8(result.m_strHomepageUrl), Base() + "users/u4");
    EXPECT_EQ(result.m_strDisplayName, u"");
    EXPECT_EQ(m_pModel->GetCurrentUser()->m_bInformationLoaded, 1);
    EXPECT_FALSE(m_pModel->GetRequest(CUserModel::EUserInformation).IsOpen());

    m_pModel->RequestUserInformation();
    Await(log, 2);
    EXPECT_EQ(log.Last().m_bOk, 1);
    EXPECT_EQ(log.Last().m_strHomepageUrl, result.m_strHomepageUrl);
    EXPECT_EQ(m_service.RequestCount("getUserInformation"), 1);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(UserModel, PlaylistAndRecordingsFillTheUsersReaders)
{
    CResultLog<SUserListResult> playlists(GetUserPlaylistChannel());
    CResultLog<SUserListResult> recordings(GetUserRecordingsChannel());
    m_pModel->SelectUser(u"melodia");
    m_pModel->RequestUserPlaylist();
    m_pModel->RequestUserRecordings();
    Await(playlists);
    Await(recordings);
    EXPECT_EQ(Last("getUserPlaylist", "target"), "/v2/?method=getUserPlaylist&username=melodia");
    EXPECT_EQ(Last("getUserRecordings", "target"), "/v2/?method=getUserRecordings&username=melodia");

    auto rows = [](CReplyReader* pReader) {
        std::vector<std::string> ids;
        for (int32_t nRow = 0; nRow < GetRecordingTrackCount(pReader); ++nRow)
            ids.push_back(Utf16ToUtf8(GetRecordingId(pReader, nRow)));
        return ids;
    };
    ASSERT_EQ(playlists.Last().m_bOk, 1);
    EXPECT_EQ(playlists.Last().m_pReader, m_pModel->GetPlaylistReply());
    EXPECT_EQ(rows(m_pModel->GetPlaylistReply()), (std::vector<std::string> { "r3", "r6", "r8" }));
    ASSERT_EQ(recordings.Last().m_bOk, 1);
    EXPECT_EQ(recordings.Last().m_pReader, m_pModel->GetRecordingsReply());
    EXPECT_EQ(rows(m_pModel->GetRecordingsReply()), (std::vector<std::string> { "r1", "r4", "r9" }));
    CUserRecord* pUser = m_pModel->GetCurrentUser();
    EXPECT_EQ(pUser->m_nPlaylistTotal, 3);
    EXPECT_EQ(pUser->m_nRecordingsTotal, 3);
    EXPECT_EQ(pUser->m_bPlaylistLoaded, 1);
    EXPECT_EQ(pUser->m_bRecordingsLoaded, 1);

    // Loaded: answered from the record.
    m_pModel->RequestUserPlaylist();
    Await(playlists, 2);
    EXPECT_EQ(m_service.RequestCount("getUserPlaylist"), 1);

    // A user whose recordings come with a server message: ok 0 on the recordings channel,
    // and the message page.
    m_service.Arm("match=getUserRecordings&count=1&message=serverMessage&text=Not%20now");
    m_pModel->SelectUser(u"brummbär");
    m_pModel->RequestUserRecordings();
    Await(recordings, 2);
    EXPECT_EQ(Last("getUserRecordings", "params.username"), "brummbär");
    EXPECT_EQ(Last("getUserRecordings", "target"), "/v2/?method=getUserRecordings&username=brummb%C3%A4r");
    EXPECT_EQ(recordings.Last().m_bOk, 0);
    EXPECT_EQ(recordings.Last().m_pReader, nullptr);
    EXPECT_EQ(m_host.TakeCalls(), SHOWN_PAGE);
    EXPECT_EQ(*GetMessageText(), u"Not now");
    EXPECT_EQ(m_pModel->GetCurrentUser()->m_bRecordingsLoaded, 0);
}

TEST_F(UserModel, BuyLinksOfferTheFirstStoreThatHasTheTrack)
{
    CResultLog<SBuyLinkResult> log(GetBuyLinksChannel());
    // The first store has not found it, the second has.
    OpenTrack(u"t2", u"Harbour Lights", u"The Paper Lanterns");
    m_pModel->RequestBuyLinks();
    Await(log);
    EXPECT_EQ(Last("getTrackBuyLinks", "target"),
              "/v2/?method=getTrackBuyLinks&track_id=t2&artist_name=The%20Paper%20Lanterns&track_name=Harbour%20Lights");
    EXPECT_EQ(log.Last().m_bOk, 1);
    EXPECT_EQ(log.Last().m_strStoreName, u"Disc Barn");
    EXPECT_EQ(Utf16ToUtf8(log.Last().m_strUrl), Base() + "buy/discbarn/t2");

    // Without a track id the names find it.
    OpenTrack(u"", u"Ash & Ember", u"Lumen & Ash");
    m_pModel->RequestBuyLinks();
    Await(log, 2);
    EXPECT_EQ(Last("getTrackBuyLinks", "target"),
              "/v2/?method=getTrackBuyLinks&artist_name=Lumen%20%26%20Ash&track_name=Ash%20%26%20Ember");
    EXPECT_EQ(Last("getTrackBuyLinks", "url_ok"), "true");
    EXPECT_EQ(log.Last().m_bOk, 1);
    EXPECT_EQ(Utf16ToUtf8(log.Last().m_strUrl), Base() + "buy/discbarn/t4");

    // A lone link that was not found: nothing to offer, and nothing to tell.
    OpenTrack(u"t3", u"Slow Thaw", u"Mira Solveig");
    m_pModel->RequestBuyLinks();
    Await(log, 3);
    EXPECT_EQ(log.Last().m_bOk, 0);
    EXPECT_EQ(log.Last().m_strUrl, u"");
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(UserModel, LyricsLinkNeedsATrackIdAndAnAddress)
{
    CResultLog<STextResult> log(GetLyricsLinkChannel());
    struct Case {
        const char16_t* m_pszTrack;
        uint8_t m_bOk;
        const char* m_pszPath;
    } const cases[] = {
        { u"t1", 1, "lyrics/t1" },
        { u"t3", 0, nullptr }, // not found
        { u"t4", 0, nullptr }, // found, without its address
    };
    size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.m_pszTrack));
        OpenTrack(c.m_pszTrack, u"", u"");
        m_pModel->RequestLyricsLink();
        Await(log, ++n);
        EXPECT_EQ(Last("getTrackLyricsLink", "target"), "/v2/?method=getTrackLyricsLink&track_id=" + Utf16ToUtf8(c.m_pszTrack));
        EXPECT_EQ(log.Last().m_bOk, c.m_bOk);
        EXPECT_EQ(Utf16ToUtf8(log.Last().m_strText), c.m_pszPath ? Base() + c.m_pszPath : "");
    }
    // Without a track id: ok 0 at once, nothing sent.
    OpenTrack(u"", u"Paper Boats", u"The Paper Lanterns");
    m_pModel->RequestLyricsLink();
    Await(log, ++n);
    EXPECT_EQ(log.Last().m_bOk, 0);
    EXPECT_EQ(m_service.RequestCount("getTrackLyricsLink"), 3);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(UserModel, VideosComeFromTheTracksOwnAddress)
{
    CResultLog<STextResult> log(GetVideosChannel());
    m_pModel->SetVideoUrl(WideBase() + u"v2/?method=getTrackVideos&track_id=t1");
    m_pModel->RequestVideos();
    Await(log);
    EXPECT_EQ(Last("getTrackVideos", "params.track_id"), "t1");
    EXPECT_EQ(log.Last().m_bOk, 1);
    EXPECT_EQ(Utf16ToUtf8(log.Last().m_strText), Base() + "watch/v1");

    // A track whose list is empty.
    m_pModel->SetVideoUrl(WideBase() + u"v2/?method=getTrackVideos&track_id=t6");
    m_pModel->RequestVideos();
    Await(log, 2);
    EXPECT_EQ(log.Last().m_bOk, 0);

    // No address, or one that is not http with a host: ok 0 at once, nothing sent.
    size_t n = 2;
    for (const char16_t* pszUrl : { u"", u"file:///v2/?method=getTrackVideos&track_id=t1", u"http:///watch",
                                    u"https://127.0.0.1/v2/?method=getTrackVideos&track_id=t1" }) {
        m_pModel->SetVideoUrl(pszUrl);
        m_pModel->RequestVideos();
        Await(log, ++n);
        EXPECT_EQ(log.Last().m_bOk, 0) << Utf16ToUtf8(pszUrl);
    }
    EXPECT_EQ(m_service.RequestCount("getTrackVideos"), 2);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

// Addresses in replies that name no http host are neither fetched nor offered.
TEST_F(UserModel, AddressesWithoutAnHttpHostAreNotOffered)
{
    CResultLog<SBuyLinkResult> buy(GetBuyLinksChannel());
    CResultLog<STextResult> lyrics(GetLyricsLinkChannel());
    CResultLog<STextResult> videos(GetVideosChannel());
    for (const char* pszForm : { "file", "nohost" }) {
        SCOPED_TRACE(pszForm);
        m_service.Arm(std::string("match=*&count=3&links=") + pszForm);
        OpenTrack(u"t1", u"Paper Boats", u"The Paper Lanterns");
        m_pModel->SetVideoUrl(WideBase() + u"v2/?method=getTrackVideos&track_id=t1");
        m_pModel->RequestBuyLinks();
        m_pModel->RequestLyricsLink();
        m_pModel->RequestVideos();
        size_t n = buy.Count() + 1;
        Await(buy, n);
        Await(lyrics, n);
        Await(videos, n);
        EXPECT_EQ(buy.Last().m_bOk, 0);
        EXPECT_EQ(lyrics.Last().m_bOk, 0);
        EXPECT_EQ(videos.Last().m_bOk, 0);
    }
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(UserModel, FailedUserInformationShowsOnlyTheNewName)
{
    CResultLog<SUserInformationResult> log(GetUserInformationChannel());
    m_pModel->SelectUser(u"melodia");
    m_pModel->RequestUserInformation();
    Await(log);
    ASSERT_EQ(log.Last().m_bOk, 1);
    ASSERT_FALSE(log.Last().m_strPictureUrl.empty());

    // An HTTP failure: ok 0 without a message; none of melodia's texts under the new name.
    m_service.Arm("match=getUserInformation&count=1&status=500");
    m_pModel->SelectUser(u"brummbär");
    m_pModel->RequestUserInformation();
    Await(log, 2);
    const SUserInformationResult failed = log.Last();
    EXPECT_EQ(failed.m_bOk, 0);
    EXPECT_EQ(failed.m_strUserName, u"brummbär");
    EXPECT_EQ(failed.m_strPictureUrl, u"");
    EXPECT_EQ(failed.m_strHomepageUrl, u"");
    EXPECT_TRUE(m_host.TakeCalls().empty());
    EXPECT_EQ(m_pModel->GetCurrentUser()->m_bInformationLoaded, 0);

    // A reply that is not XML: ok 0, no message. An unknown user: ok 0 with the service's
    // message on the message page.
    m_service.Arm("match=getUserInformation&count=1&malformed=notxml");
    m_pModel->RequestUserInformation();
    Await(log, 3);
    EXPECT_EQ(log.Last().m_bOk, 0);
    EXPECT_TRUE(m_host.TakeCalls().empty());
    m_pModel->SelectUser(u"nobody");
    m_pModel->RequestUserInformation();
    Await(log, 4);
    EXPECT_EQ(log.Last().m_bOk, 0);
    EXPECT_EQ(log.Last().m_strUserName, u"nobody");
    EXPECT_EQ(m_host.TakeCalls(), SHOWN_PAGE);
    EXPECT_EQ(*GetMessageText(), u"There is no user 'nobody'.");
}

TEST_F(UserModel, TransferFailuresShowTheFailurePage)
{
    CResultLog<SUserListResult> log(GetUserPlaylistChannel());
    m_pModel->SelectUser(u"melodia");
    m_service.Arm("match=getUserPlaylist&count=1&cut=head");
    m_pModel->RequestUserPlaylist();
    Await(log);
    EXPECT_EQ(log.Last().m_bOk, 0);
    EXPECT_EQ(m_host.TakeCalls(), SHOWN_PAGE);
    EXPECT_EQ(*GetMessageTitle(), u"string 82");
    EXPECT_EQ(*GetMessageText(), u"string 85");
    EXPECT_EQ(*GetMessageUrl(), u"");
    EXPECT_EQ(*GetMessageForcedFlag(), 0);
    EXPECT_FALSE(m_pModel->GetRequest(CUserModel::EUserPlaylist).IsOpen());

    // The next request is sent again.
    m_pModel->RequestUserPlaylist();
    Await(log, 2);
    EXPECT_EQ(log.Last().m_bOk, 1);
    EXPECT_EQ(m_service.RequestCount("getUserPlaylist"), 2);
}

// Under the test clock: the core's time-outs are moved on by hand, and the UI thread is
// pumped without waiting on the frozen clock.
class UserModelTimeOuts : public UserModel {
protected:
    void SetUp() override
    {
        UserModel::SetUp();
        platform::testing::EnableFakeClock();
        OpenTrack(u"t1", u"Paper Boats", u"The Paper Lanterns");
        m_service.Arm("match=getTrackBuyLinks&count=1&hang=1");
        m_pModel->RequestBuyLinks();
        ASSERT_TRUE(m_service.WaitForRequests("getTrackBuyLinks", 1));
    }
    bool PumpFor(size_t n)
    {
        for (int i = 0; i < 5000 && m_log.Count() < n; ++i) {
            m_app.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_log.Count() >= n;
    }
    // Moves the clock on by the core's idle wait once it waits, and returns when it has
    // handled it and waits again.
    static void AdvanceCoreWait() { testsupport::AdvanceWhenWaiting(CHTTPCore::IDLE_TIMEOUT_MS); }

    CResultLog<SBuyLinkResult> m_log { GetBuyLinksChannel() };
};

// The service never answers and the connection is lost: text 50.
TEST_F(UserModelTimeOuts, LostNetworkShowsItsText)
{
    platform::testing::SetConnectionStatus(CONNMGR_STATUS_DISCONNECTED);
    AdvanceCoreWait();
    ASSERT_TRUE(PumpFor(1));
    EXPECT_EQ(m_log.Last().m_bOk, 0);
    EXPECT_EQ(m_host.TakeCalls(), SHOWN_PAGE);
    EXPECT_EQ(*GetMessageTitle(), u"string 82");
    EXPECT_EQ(*GetMessageText(), u"string 50");
}

// The service never answers until the core gives up on the idle line: text 85.
TEST_F(UserModelTimeOuts, IdleTimeOutShowsTheFailureText)
{
    for (int i = 0; i <= CHTTPCore::IDLE_LIMIT && m_log.Count() == 0; ++i) {
        AdvanceCoreWait();
        m_app.Pump();
    }
    ASSERT_TRUE(PumpFor(1));
    EXPECT_EQ(m_log.Last().m_bOk, 0);
    EXPECT_EQ(m_host.TakeCalls(), SHOWN_PAGE);
    EXPECT_EQ(*GetMessageText(), u"string 85");
}

TEST_F(UserModel, ARequestThatCannotBeOpenedAnswersNotOk)
{
    CResultLog<SUserInformationResult> information(GetUserInformationChannel());
    CResultLog<SBuyLinkResult> buy(GetBuyLinksChannel());
    // No service address: the core refuses the request.
    SetSettingString(u"url", u"");
    m_pModel->SelectUser(u"melodia");
    m_pModel->RequestUserInformation();
    Await(information);
    EXPECT_EQ(information.Last().m_bOk, 0);
    EXPECT_FALSE(m_pModel->GetRequest(CUserModel::EUserInformation).IsOpen());
    // No request handles at all.
    SetSettingString(u"url", WideBase());
    m_host.m_pWrapper = nullptr;
    m_pModel->RequestBuyLinks();
    Await(buy);
    EXPECT_EQ(buy.Last().m_bOk, 0);
    EXPECT_EQ(m_service.RequestCount(), 0);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(UserModel, SelectingAnotherUserCancelsWhatRuns)
{
    CResultLog<SUserInformationResult> information(GetUserInformationChannel());
    CResultLog<SUserListResult> playlists(GetUserPlaylistChannel());
    m_pModel->SelectUser(u"melodia");
    m_pModel->SetRecordingsSelection(2);
    m_pModel->SetPlaylistSelection(1);
    m_service.Arm("match=getUserInformation&count=1&delay=100");
    m_pModel->RequestUserInformation();
    m_pModel->RequestUserPlaylist();
    ASSERT_TRUE(m_service.WaitForRequests("getUserInformation", 1));
    Await(playlists);
    CUserRecord* pMelodia = m_pModel->GetCurrentUser();
    // The same name changes nothing.
    m_pModel->SelectUser(u"melodia");
    EXPECT_EQ(m_pModel->GetCurrentUser(), pMelodia);
    EXPECT_TRUE(m_pModel->GetRequest(CUserModel::EUserInformation).IsOpen());
    EXPECT_EQ(m_pModel->GetRecordingsSelection(), 2);

    // A playlist result still queued goes too.
    m_pModel->PostUserPlaylist(1);
    m_pModel->SelectUser(u"brummbär");
    EXPECT_NE(m_pModel->GetCurrentUser(), pMelodia);
    EXPECT_EQ(m_pModel->GetUserName(), u"brummbär");
    EXPECT_EQ(m_pModel->GetCurrentUser()->m_bPlaylistLoaded, 0);
    EXPECT_EQ(m_pModel->GetRecordingsSelection(), -1);
    EXPECT_EQ(m_pModel->GetPlaylistSelection(), -1);
    EXPECT_FALSE(m_pModel->GetRequest(CUserModel::EUserInformation).IsOpen());
    // The service has answered the closed request by now; nothing of it arrives.
    for (int i = 0; i < 1000 && Last("getUserInformation", "done") != "true"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Settle();
    EXPECT_EQ(information.Count(), 0u);
    EXPECT_EQ(playlists.Count(), 1u);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(UserModel, AResultArrivingWhileQueuedReplacesTheQueuedOne)
{
    CResultLog<SBuyLinkResult> log(GetBuyLinksChannel());
    m_pModel->PostBuyLinks(1, u"A", u"http://a/");
    m_pModel->PostBuyLinks(0, u"", u"");
    m_pModel->PostBuyLinks(1, u"B", u"http://b/");
    m_app.Pump();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Last().m_strStoreName, u"B");
    // Once run, the message is posted again for the next result.
    m_pModel->PostBuyLinks(0, u"", u"");
    m_app.Pump();
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Last().m_bOk, 0);
}

TEST_F(UserModel, RequestsCancelledAtTheEndAnswerNotOkQuietly)
{
    CResultLog<SBuyLinkResult> log(GetBuyLinksChannel());
    OpenTrack(u"t1", u"Paper Boats", u"The Paper Lanterns");
    m_service.Arm("match=getTrackBuyLinks&count=1&hang=1");
    m_pModel->RequestBuyLinks();
    ASSERT_TRUE(m_service.WaitForRequests("getTrackBuyLinks", 1));
    m_pWrapper->Shutdown();
    m_app.Pump();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Last().m_bOk, 0);
    EXPECT_EQ(m_pModel->GetRequest(CUserModel::EBuyLinks).GetState(), HTTP_REQUEST_CANCELLED);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

// The item history keeps whole copies of the item and the user with it.
TEST_F(UserModel, HistoryRestoresItemUserAndPicture)
{
    m_pModel->SelectUser(u"melodia");
    m_pModel->GetCurrentUser()->m_bInformationLoaded = 1;
    OpenTrack(u"t1", u"Paper Boats", u"The Paper Lanterns");
    m_pModel->SetMatchedUrl(u"http://svc/m1");
    m_pModel->SetPreviewKind(0);
    m_pModel->SetUserImageUrl(u"http://svc/pictures/user/u1.png");
    m_pModel->SetAlbumImageUrl(u"http://svc/pictures/album/al1.png");
    EXPECT_EQ(m_pModel->GetHistoryDepth(), 0);
    m_pModel->PushItem();
    EXPECT_EQ(m_pModel->GetHistoryDepth(), 1);
    m_pModel->SetHistoryRecordingsSelection(4);
    m_pModel->SetHistoryPlaylistSelection(5);

    // Another user's recording opened from the list.
    m_pModel->SelectUser(u"brummbär");
    OpenTrack(u"t2", u"Harbour Lights", u"The Paper Lanterns");
    m_pModel->SetUserImageUrl(u"http://svc/pictures/user/u2.png");
    m_pModel->SetPreviewKind(1);
    m_pModel->PushItem();
    m_pModel->SetTrackId(u"t5");

    m_pModel->PopItem();
    EXPECT_EQ(m_pModel->GetTrackId(), u"t2");
    EXPECT_EQ(m_pModel->GetUserName(), u"brummbär");
    EXPECT_EQ(m_pModel->GetPreviewKind(), 1);
    m_pModel->PopItem();
    EXPECT_EQ(m_pModel->GetHistoryDepth(), 0);
    EXPECT_EQ(m_pModel->GetTrackId(), u"t1");
    EXPECT_EQ(m_pModel->GetMatchedUrl(), u"http://svc/m1");
    EXPECT_EQ(m_pModel->GetUserName(), u"melodia");
    EXPECT_EQ(m_pModel->GetCurrentUser()->m_bInformationLoaded, 1);
    EXPECT_EQ(m_pModel->GetUserImageUrl(), u"http://svc/pictures/user/u1.png");
    EXPECT_EQ(m_pModel->GetItem().m_strAlbumPictureUrl, u"http://svc/pictures/album/al1.png");
    EXPECT_EQ(m_pModel->GetRecordingsSelection(), 4);
    EXPECT_EQ(m_pModel->GetPlaylistSelection(), 5);

    // Nothing left to pop or to mark.
    EXPECT_EQ(testsupport::PanicOf([&] { m_pModel->PopItem(); }).first, u"HTTPUserModel");
    EXPECT_EQ(testsupport::PanicOf([&] { m_pModel->SetHistoryPlaylistSelection(1); }).first, u"HTTPUserModel");
    EXPECT_EQ(m_pModel->GetTrackId(), u"t1");
}

TEST_F(UserModel, HistoryIsFullAtSeventeenItems)
{
    for (int i = 0; i < USER_HISTORY_LIMIT - 1; ++i) {
        m_pModel->SetTrackId(u"t" + Utf8ToUtf16(std::to_string(i)));
        m_pModel->PushItem();
    }
    EXPECT_EQ(m_pModel->GetHistoryDepth(), 16);
    EXPECT_FALSE(m_pModel->IsHistoryFull());
    m_pModel->PushItem();
    EXPECT_EQ(m_pModel->GetHistoryDepth(), 17);
    EXPECT_TRUE(m_pModel->IsHistoryFull());
    m_pModel->PopItem();
    EXPECT_FALSE(m_pModel->IsHistoryFull());
    EXPECT_EQ(m_pModel->GetTrackId(), u"t15");
}

TEST_F(UserModel, PreviewSourceFollowsThePreviewKind)
{
    m_pModel->SetMatchedUrl(u"http://svc/matched");
    m_pModel->SetFullUrl(u"http://svc/full");
    m_pModel->SetTrackPreviewUrl(u"http://svc/track");
    m_pModel->SetTrackId(u"t7");
    const std::pair<int32_t, const char16_t*> cases[] = {
        { 0, u"http://svc/matched" }, { 1, u"http://svc/full" }, { 2, u"http://svc/track" }, { 3, u"" }, { -1, u"" },
    };
    for (const auto& [nKind, pszUrl] : cases) {
        m_pModel->SetPreviewKind(nKind);
        TPreviewSource source = m_pModel->GetPreviewSource();
        EXPECT_EQ(source.m_strUrl, pszUrl) << nKind;
        EXPECT_EQ(source.m_strTrackId, u"t7");
    }
}

TEST(PictureTargets, HeightFollowsThePicturesProportions)
{
    const struct {
        RECT target;
        RECT picture;
        LONG nBottom;
    } cases[] = {
        { { 10, 20, 110, 20 }, { 0, 0, 200, 100 }, 70 },
        { { 0, 5, 90, 0 }, { 0, 0, 160, 120 }, 72 },   // 90 x 120 / 160 = 67.5, cut to 67
        { { 0, 0, 7, -3 }, { 0, 0, 3, 2 }, 4 },        // 7 x 2 / 3 = 4.67
        { { 0, 0, 100, 40 }, { 0, 0, 10, 90 }, 40 },   // a height of its own stays
        { { 0, 0, 100, 0 }, { 0, 0, 0, 0 }, 0 },       // no picture width: nothing to divide by
        { { 0, 0, 100000, 0 }, { 0, 0, 1, 100000 }, INT32_MAX }, // beyond 32 bits: the largest
    };
    for (const auto& c : cases) {
        RECT rc = KeepPictureProportions(c.target, c.picture);
        EXPECT_EQ(rc.bottom, c.nBottom) << c.target.right << " " << c.picture.right << "x" << c.picture.bottom;
        EXPECT_EQ(rc.left, c.target.left);
        EXPECT_EQ(rc.top, c.target.top);
        EXPECT_EQ(rc.right, c.target.right);
    }
}

TEST_F(UserModel, UserPictureIsFetchedOnceAndScaledToEachTarget)
{
    CResultLog<SPictureResult> log(GetUserImageChannel());
    const CUserModel::TRequestKind USER = CUserModel::EUserImage;
    m_pModel->SelectUser(u"melodia");
    m_pModel->SetUserImageUrl(WideBase() + u"pictures/user/u1.png?size=200x100");
    // Height 0: the picture's proportions at the width.
    m_pModel->RequestUserImage(RECT { 10, 20, 110, 0 });
    Await(log);
    EXPECT_EQ(Last("picture", "target"), "/pictures/user/u1.png?size=200x100");
    ASSERT_EQ(log.Last().m_bOk, 1);
    CBitmap* pPicture = m_pModel->GetPicture(USER);
    ASSERT_NE(pPicture, nullptr);
    EXPECT_EQ(pPicture->GetRect().right, 200);
    EXPECT_EQ(pPicture->GetRect().bottom, 100);
    EXPECT_EQ(log.Last().m_picture.Get(), pPicture);
    CScaledBitmap* pScaled = m_pModel->GetScaledPicture(USER);
    ASSERT_NE(pScaled, nullptr);
    EXPECT_EQ(log.Last().m_scaled.Get(), pScaled);
    EXPECT_EQ(pScaled->GetResultWidth(), 100);
    EXPECT_EQ(pScaled->GetResultHeight(), 100 * 100 / 200);
    EXPECT_EQ(m_pModel->GetPictureTarget(USER).bottom, 20 + 50);

    // The same size again: the copy as it is, nothing fetched or scaled.
    m_pModel->RequestUserImage(RECT { 0, 0, 100, 50 });
    Await(log, 2);
    EXPECT_EQ(log.Last().m_bOk, 1);
    EXPECT_EQ(m_pModel->GetScaledPicture(USER), pScaled);
    // Another size: scaled again from the picture kept.
    m_pModel->RequestUserImage(RECT { 0, 0, 60, 0 });
    Await(log, 3);
    EXPECT_EQ(log.Last().m_scaled->GetResultWidth(), 60);
    EXPECT_EQ(log.Last().m_scaled->GetResultHeight(), 30);
    EXPECT_EQ(m_pModel->GetPicture(USER), pPicture);
    EXPECT_EQ(m_service.RequestCount("picture"), 1);

    // The same URL keeps the picture; another one, or another user, drops it.
    m_pModel->SetUserImageUrl(WideBase() + u"pictures/user/u1.png?size=200x100");
    EXPECT_EQ(m_pModel->GetPicture(USER), pPicture);
    m_pModel->SetUserImageUrl(WideBase() + u"pictures/user/u2.png");
    EXPECT_EQ(m_pModel->GetPicture(USER), nullptr);
    m_pModel->RequestUserImage(RECT { 0, 0, 80, 80 });
    Await(log, 4);
    EXPECT_EQ(Last("picture", "target"), "/pictures/user/u2.png");
    EXPECT_EQ(m_pModel->GetPicture(USER)->GetRect().right, 160);
    m_pModel->SelectUser(u"brummbär");
    EXPECT_EQ(m_pModel->GetPicture(USER), nullptr);
    EXPECT_EQ(m_pModel->GetScaledPicture(USER), nullptr);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(UserModel, AlbumPictureIsDroppedWithEveryNewAddressAndItem)
{
    CResultLog<SPictureResult> log(GetAlbumImageChannel());
    const CUserModel::TRequestKind ALBUM = CUserModel::EAlbumImage;
    // Without an address: ok 0 at once.
    m_pModel->RequestAlbumImage(RECT { 0, 0, 90, 90 });
    Await(log);
    EXPECT_EQ(log.Last().m_bOk, 0);
    EXPECT_EQ(log.Last().m_picture.Get(), nullptr);

    m_pModel->PushItem();
    m_pModel->SetAlbumImageUrl(WideBase() + u"pictures/album/al2.png?size=120x90");
    m_pModel->RequestAlbumImage(RECT { 0, 0, 80, 0 });
    Await(log, 2);
    ASSERT_EQ(log.Last().m_bOk, 1);
    EXPECT_EQ(log.Last().m_scaled->GetResultHeight(), 80 * 90 / 120);
    // Set again, even to the same address: fetched again.
    m_pModel->SetAlbumImageUrl(WideBase() + u"pictures/album/al2.png?size=120x90");
    EXPECT_EQ(m_pModel->GetPicture(ALBUM), nullptr);
    m_pModel->RequestAlbumImage(RECT { 0, 0, 80, 60 });
    Await(log, 3);
    EXPECT_EQ(m_service.RequestCount("picture"), 2);
    // Going back to the previous item drops it too.
    m_pModel->PopItem();
    EXPECT_EQ(m_pModel->GetPicture(ALBUM), nullptr);
    EXPECT_EQ(m_pModel->GetScaledPicture(ALBUM), nullptr);
    EXPECT_EQ(m_pModel->GetItem().m_strAlbumPictureUrl, u"");
}

// A body that is not a PNG is a failed result like any other; nothing blocks the screen.
TEST_F(UserModel, PicturesThatFailAnswerNotOk)
{
    CResultLog<SPictureResult> log(GetUserImageChannel());
    platform::testing::ClearMessageBoxes();
    m_pModel->SetUserImageUrl(WideBase() + u"pictures/user/u1.png");
    const struct {
        const char* m_pszFault;
        bool m_bPage;
    } cases[] = {
        { "malformed=garbage", false },
        { "status=404", false },
        { "cut=head", true },
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszFault);
        m_service.Arm(std::string("match=picture&count=1&") + c.m_pszFault);
        m_pModel->RequestUserImage(RECT { 0, 0, 64, 64 });
        Await(log, ++n);
        EXPECT_EQ(log.Last().m_bOk, 0);
        EXPECT_EQ(log.Last().m_scaled.Get(), nullptr);
        EXPECT_EQ(m_pModel->GetPicture(CUserModel::EUserImage), nullptr);
        EXPECT_EQ(m_host.TakeCalls(), c.m_bPage ? SHOWN_PAGE : Calls {});
    }
    EXPECT_TRUE(platform::testing::MessageBoxes().empty());

    // Addresses that name no http host are not fetched.
    for (const char16_t* pszUrl : { u"file:///pictures/user/u1.png", u"http:///pictures/user/u1.png", u"" }) {
        m_pModel->SetUserImageUrl(pszUrl);
        m_pModel->RequestUserImage(RECT { 0, 0, 64, 64 });
        Await(log, ++n);
        EXPECT_EQ(log.Last().m_bOk, 0);
    }
    EXPECT_EQ(m_service.RequestCount("picture"), 3);
    // And the next good one arrives.
    m_pModel->SetUserImageUrl(WideBase() + u"pictures/user/u1.png");
    m_pModel->RequestUserImage(RECT { 0, 0, 64, 64 });
    Await(log, ++n);
    EXPECT_EQ(log.Last().m_bOk, 1);
}

} // namespace
