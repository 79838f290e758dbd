// Whole searches without a screen: a WAV file as the microphone, the real recorder, HTTP
// core, request handles and reply reader, against the local search service; the views are
// the service host double, which records what the application would show.

#include "service/SearchService.h"

#include "audio/AudioBuffer.h"
#include "audio/Recorder.h"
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
#include "tests/support/Peers.h"
#include "tests/support/Process.h"
#include "tests/support/SearchService.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using testsupport::CSearchServicePeer;

// The search-language codes of the built modules: "all" first, then ISO 639-1 codes.
constexpr int32_t GERMAN = 15;

bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class SearchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::ResetConnectionManager();
        ReleaseConnection();
        // Eight seconds of a tone, then silence: the recording reaches its limit at once.
        std::string mic = m_dir.File("mic.wav");
        ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 1 -b 16 " + testsupport::Quote(mic)
                                          + " synth 8 sine 440 vol 0.5").nStatus,
                  0);
        platform::testing::SetDeviceSetting("MIC", "file:" + mic);
        platform::testing::SetDeviceSetting("MIC_PACE", "fast");
        platform::testing::SetDeviceSetting("PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR);
        platform::testing::SetDeviceSetting("UI_LANGUAGE", "0x0409");
        platform::testing::SetOfflineResolver(true);

        // The application's start, in its order.
        OpenSettingsKey();
        for (const WCHAR* pszName : { u"url", u"singurl", u"graburl" })
            SetSettingString(pszName, Utf8ToUtf16(m_service.BaseUrl()));
        SetSettingDword(u"maximum_search_length", 5);
        SetLanguageHost(GetModelLanguageHost());
        CreateResourceRegistry();
        RegisterStrings();
        m_pHost = std::make_unique<CServiceHostDouble>();
        InitModelLists(&m_pHost->m_model);
        AcquireClientIdentity();
        m_resolver.Start();
        m_core.StartThread();
        m_pWrapper = CreateHTTPWrapper(&m_core);
        m_pWrapper->AddRef();
        m_buffer.Allocate();
        m_pHost->m_pCore = &m_core;
        m_pHost->m_pWrapper = m_pWrapper;
        m_pHost->m_pAudioBuffer = &m_buffer;
        m_pSearch = std::make_unique<CSearchService>(*m_pHost);
        m_pSearch->Subscribe();
    }
    void TearDown() override
    {
        m_pSearch->Unsubscribe();
        m_pSearch->StopRecorder();
        m_pWrapper->Shutdown();
        m_core.StopThread();
        m_resolver.Stop();
        ReleaseClientIdentity();
        m_pSearch.reset();
        m_pWrapper->Release();
        m_app.Pump();
        m_pHost.reset();
        ReleaseStrings();
        ReleaseResourceRegistry();
        SetLanguageHost(nullptr);
        CloseSettingsKey();
        ReleaseConnection();
        platform::testing::ResetConnectionManager();
        platform::testing::ClearDeviceSettings();
    }

    // The user records in a mode; once the recording ends the searching view is shown, and
    // the search runs until the application shows its outcome.
    std::vector<std::string> Search(int32_t nMode)
    {
        m_pHost->m_model.m_nSearchMode = nMode;
        m_pHost->m_nCurrentView = EViewRecorder;
        m_pSearch->StartSearchUpload();
        EXPECT_NE(m_pSearch->GetRecorder(), nullptr);
        m_pHost->m_nCurrentView = EViewSearching;
        return Outcome();
    }
    // Pumps the UI thread until the searching view is left.
    std::vector<std::string> Outcome()
    {
        std::vector<std::string> calls;
        bool bEnded = m_app.PumpUntil(
            [&] {
                for (std::string& call : m_pHost->TakeCalls())
                    calls.push_back(std::move(call));
                return m_pHost->m_nCurrentView != EViewSearching || Has(calls, "message 44/152");
            },
            60000);
        EXPECT_TRUE(bEnded);
        return calls;
    }
    std::string Last(const std::string& route, const std::string& field)
    {
        return m_service.LastField(route, field);
    }
    // The track ids of the result rows.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int32_t nRow = 0; nRow < GetRecordingTrackCount(&m_pHost->m_model.m_results); ++nRow)
            rows.push_back(Utf16ToUtf8(GetTrackId(&m_pHost->m_model.m_results, nRow)));
        return rows;
    }

    testsupport::CTempDir m_dir;
    CTempDevice m_device;
    CSearchServicePeer m_service;
    CTestAppUi m_app;
    CHostResolver m_resolver;
    CHTTPCore m_core;
    CAudioBuffer m_buffer;
    CHTTPWrapper* m_pWrapper { nullptr };
    std::unique_ptr<CServiceHostDouble> m_pHost;
    std::unique_ptr<CSearchService> m_pSearch;
};

TEST_F(SearchEndToEnd, SingingFindsTracksAndAsksAgainInGerman)
{
    platform::testing::DebugCapture debug;
    std::vector<std::string> calls = Search(0);
    EXPECT_EQ(calls, (std::vector<std::string> { "menu preview hidden", "show 4" }));
    EXPECT_TRUE(debug.Contains("[VIREKO] Recorder got responce from server\n"));
    EXPECT_EQ(Last("search.upload", "upload_ok"), "true");
    EXPECT_EQ(Last("search.upload", "params.type"), "singing");
    EXPECT_EQ(Last("search.upload", "params.lang"), "all");
    EXPECT_EQ(Last("search.upload", "agent.lang"), "EN");
    CAppModel& model = m_pHost->m_model;
    ASSERT_GT(GetRecordingTrackCount(&model.m_results), 1);
    EXPECT_EQ(model.m_nLastSearchMode, 0);
    EXPECT_EQ(model.m_nSearchLanguageIndex, 0);
    EXPECT_FALSE(GetRecordingUserName(&model.m_results, 0).empty());
    std::u16string searchId = GetSearchId(&model.m_results);

    // The language view pushed the results on the history and stored its choice.
    m_pHost->m_history.push_back(EViewResults);
    m_pHost->m_nCurrentView = EViewSearchLanguage;
    model.m_nSearchLanguageIndex = GERMAN;
    ASSERT_EQ(model.GetSearchLanguageCodes()[GERMAN], u"de");
    CSearchLanguageMessage::PostNew();
    calls = Outcome();
    EXPECT_EQ(calls, (std::vector<std::string> { "stop preview", "pop", "show 12", "show 4" }));
    EXPECT_TRUE(m_pHost->m_history.empty());
    EXPECT_FALSE(m_pSearch->IsSearchPending());
    EXPECT_EQ(Last("search.id", "params.lang"), "de");
    EXPECT_EQ(Utf8ToUtf16(Last("search.id", "params.search_id")), searchId);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "t5" }));
}

TEST_F(SearchEndToEnd, GrabbingUsesItsOwnAddress)
{
    SetSettingString(u"graburl", Utf8ToUtf16(m_service.BaseUrl() + "some/path?ignored=1"));
    std::vector<std::string> calls = Search(1);
    EXPECT_TRUE(Has(calls, "show 4"));
    EXPECT_EQ(Last("search.upload", "params.type"), "grabbing");
    EXPECT_EQ(Last("search.upload", "params.lang"), "all");
    EXPECT_EQ(Last("search.upload", "upload_ok"), "true");
    // Five seconds of grabbing: 250 frames of 20 ms.
    EXPECT_EQ(Last("search.upload", "upload.frames"), "250");
    EXPECT_EQ(m_pHost->m_model.m_nLastSearchMode, 1);
    EXPECT_GT(GetRecordingTrackCount(&m_pHost->m_model.m_results), 0);

    // A mode that is neither: a recorder, but nothing records.
    m_pHost->m_model.m_nSearchMode = 2;
    m_pSearch->StartSearchUpload();
    EXPECT_NE(m_pSearch->GetRecorder(), nullptr);
    EXPECT_EQ(platform::testing::OpenWaveInCount(), 0);
    m_pSearch->StopRecorder();
    EXPECT_EQ(m_service.RequestCount("search.upload"), 1);
}

// The first upload is counted (no network yet); once the network is up and no proxy is
// set, uploads stream. Through a proxy every upload is counted.
TEST_F(SearchEndToEnd, StreamedOnceConnectedAndCountedThroughAProxy)
{
    Search(1);
    EXPECT_EQ(Last("search.upload", "body.framing"), "length");
    Search(1);
    EXPECT_EQ(Last("search.upload", "body.framing"), "chunked");
    EXPECT_EQ(Last("search.upload", "upload_ok"), "true");
    EXPECT_TRUE(Has(m_pHost->TakeCalls(), "show 4") || m_pHost->m_nCurrentView == EViewResults);

    testsupport::CTinyproxyPeer proxy;
    ReleaseConnection();
    SetSettingString(u"proxy", Utf8ToUtf16("127.0.0.1:" + std::to_string(proxy.Port())));
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> calls = Search(1);
        EXPECT_TRUE(Has(calls, "show 4"));
        EXPECT_EQ(Last("search.upload", "body.framing"), "length");
        EXPECT_EQ(Last("search.upload", "upload_ok"), "true");
    }
    EXPECT_EQ(m_service.RequestCount("search.upload"), 4);
    std::string log = proxy.Log();
    EXPECT_NE(log.find("/v2/?method=search&type=grabbing&lang=all"), std::string::npos) << log;
}

TEST_F(SearchEndToEnd, ServerMessageInsteadOfResults)
{
    Search(0);
    std::u16string earlier = GetSearchId(&m_pHost->m_model.m_results);
    m_service.Arm("match=search.upload&count=1&message=serverMessage&text=Hej+d%C3%A5&url=http://example.com/x"
                  "&required=true");
    std::vector<std::string> calls = Search(0);
    // The searching view is replaced, not kept on the history.
    EXPECT_EQ(calls, (std::vector<std::string> { "rebuild 16" }));
    CAppModel& model = m_pHost->m_model;
    EXPECT_EQ(model.m_strMessageText, u"Hej då");
    EXPECT_EQ(model.m_strMessageUrl, u"http://example.com/x");
    EXPECT_EQ(model.m_bMessageForced, 1);
    EXPECT_EQ(model.m_strMessageTitle, GetResourceString(84));
    EXPECT_NE(GetSearchId(&model.m_results), earlier);

    // A search by id whose search the service has forgotten answers with a message too;
    // the search id travels as it was, hostile or not.
    model.m_results.Reparse("<brenvik search_id=\"a&amp;b=c#d+e%41 ü\"><tracks/></brenvik>");
    model.m_nLastSearchMode = 0;
    m_pHost->m_nCurrentView = EViewSearchLanguage;
    CSearchLanguageMessage::PostNew();
    calls = Outcome();
    EXPECT_EQ(calls, (std::vector<std::string> { "stop preview", "pop", "show 12", "rebuild 16" }));
    EXPECT_EQ(Last("search.id", "params.search_id"), "a&b=c#d+e%41 ü");
    EXPECT_EQ(Last("search.id", "params.lang"), "all");
    EXPECT_FALSE(m_pSearch->IsSearchPending());
}

// The search id goes out with every character that RFC 1738 counts unsafe, every one that
// would split the query and everything outside ASCII escaped once, as UTF-8; the service
// sees the very bytes written here (escapes by hand, UTF-8 from Python) and decodes the id
// it sent.
TEST_F(SearchEndToEnd, SearchByIdEscapesTheIdByteForByte)
{
    m_pHost->m_model.m_results.Reparse("<brenvik search_id=\"x~y z#1%2&amp;3=4+5/é東🎵\"><tracks/></brenvik>");
    ASSERT_EQ(GetSearchId(&m_pHost->m_model.m_results), u"x~y z#1%2&3=4+5/é東🎵");
    m_pHost->m_model.m_nLastSearchMode = 0;
    m_pHost->m_nCurrentView = EViewSearchLanguage;
    CSearchLanguageMessage::PostNew();
    Outcome();
    EXPECT_EQ(Last("search.id", "raw_query"),
              "method=search&search_id=x%7Ey%20z%231%252%263%3D4%2B5/%C3%A9%E6%9D%B1%F0%9F%8E%B5&lang=all");
    EXPECT_EQ(Last("search.id", "url_ok"), "true");
    EXPECT_EQ(Last("search.id", "params.search_id"), "x~y z#1%2&3=4+5/é東🎵");
}

// Replies that are no results: the user sees the search's error message, and the earlier
// results stay; a reply that is merely not XML is an empty result list.
TEST_F(SearchEndToEnd, FailedRepliesAreShownAsFailures)
{
    Search(1);
    const std::vector<std::string> earlier = Rows();
    ASSERT_FALSE(earlier.empty());
    const char* const faults[] = { "status=500", "status=404", "cut=head", "gzip=corrupt" };
    for (const char* pszFault : faults) {
        SCOPED_TRACE(pszFault);
        m_service.Arm(std::string("match=search.upload&count=1&") + pszFault);
        std::vector<std::string> calls = Search(1);
        EXPECT_EQ(calls, (std::vector<std::string> { "message 44/152", "back" }));
        EXPECT_EQ(m_pSearch->GetRecorder(), nullptr);
        EXPECT_EQ(Rows(), earlier);
    }

    m_service.Arm("match=search.upload&count=1&malformed=notxml");
    std::vector<std::string> calls = Search(1);
    EXPECT_EQ(calls, (std::vector<std::string> { "menu preview hidden", "show 4" }));
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(m_pHost->m_model.m_results.HasPage());
}

TEST_F(SearchEndToEnd, FailedSearchByIdGoesHome)
{
    Search(0);
    m_service.Arm("match=search.id&count=1&status=500");
    m_pHost->m_nCurrentView = EViewSearchLanguage;
    CSearchLanguageMessage::PostNew();
    std::vector<std::string> calls = Outcome();
    EXPECT_EQ(calls, (std::vector<std::string> { "stop preview", "pop", "show 12", "show 2", "message 44/152" }));
    EXPECT_FALSE(m_pSearch->IsSearchPending());
}

} // namespace
