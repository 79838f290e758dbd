/*
 * Runs the search service against a fake HTTP core and a recording host, so that a whole search
 * happens without a network. Picking a language posts a message, and pumping the queue lets the
 * service open and start a request in the core. A test then puts a body and status into that
 * request's sink and posts a notification code, after which the service reads the outcome, closes
 * the request and switches views. The host double keeps those view calls as text lines, which are
 * compared in exact order. Nothing posted takes effect until the queue is pumped.
 */
#include "service/SearchService.h"

#include "net/HTTPMemorySink.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "service/ServerReply.h"
#include "service/Settings.h"
#include "shell/Resources.h"
#include "catalogue/VirekoStrings.h"
#include "tests/service/ServiceHostDouble.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Calls = std::vector<std::string>;

// The core's side of the search request: each request gets a memory sink that holds the
// body and the HTTP status the test gives it.
class CRequestCore : public CHTTPRequestCore {
public:
    // Requests that were never closed still own their sinks here; closed ones have already left
    // the map.
    ~CRequestCore() override
    {
        for (auto& [nId, pSink] : m_sinks)
            delete pSink;
    }
    int32_t Open(int32_t nMethod, const WCHAR* pszUrl) override
    {
        // Logged before the refusal check, so a refused request still leaves its method number and
        // URL behind.
        m_opened.push_back(std::to_string(nMethod) + " " + platform::Utf16ToUtf8(pszUrl));
        if (m_bRefuse)
            return -1;
        // Ids count up from 1 because of the pre-increment, which is why tests can name the first
        // request as 1.
        m_sinks[++m_nLastId] = new CHTTPMemorySink();
        return m_nLastId;
    }
    int32_t SetHeader(int32_t, const WCHAR*, const WCHAR*) override { return 0; }
    int32_t SetSink(int32_t, CHTTPBodySink*) override { return 0; }
    int32_t Start(int32_t nId) override
    {
        m_started.push_back(nId);
        return 0;
    }
    int32_t GetStatus(int32_t) override { return m_nHttpStatus; }
    // Hands the sink over to a caller that asks for it and deletes it otherwise. Either way the
    // map entry goes, so the destructor cannot delete the same sink again. An unknown or already
    // closed id gives -1, but is still logged in m_closed.
    int32_t Close(int32_t nId, CHTTPBodySink** ppSink) override
    {
        m_closed.push_back(nId);
        auto it = m_sinks.find(nId);
        if (it == m_sinks.end())
            return -1;
        if (ppSink)
            *ppSink = it->second;
        else
            delete it->second;
        m_sinks.erase(it);
        return 0;
    }
    // The response arrives in the request's sink.
    void Respond(int32_t nId, int32_t nStatus, const std::string& body)
    {
        // One status serves all requests, and it stays set until the next response.
        m_nHttpStatus = nStatus;
        // Throws when the request is not open, so a response has to be given before the
        // notification that makes the service close it.
        CHTTPMemorySink* pSink = m_sinks.at(nId);
        pSink->Begin(static_cast<int32_t>(body.size()), nStatus);
        pSink->Append(reinterpret_cast<const BYTE*>(body.data()), static_cast<int32_t>(body.size()));
    }

    std::vector<std::string> m_opened;
    std::vector<int32_t> m_started;
    std::vector<int32_t> m_closed;
    std::map<int32_t, CHTTPMemorySink*> m_sinks;
    int32_t m_nLastId { 0 };
    int32_t m_nHttpStatus { 0 };
    bool m_bRefuse { false };
};

// What was posted on a channel with a byte or no payload.
class CChannelLog : public CEventListener {
public:
    // Listens from construction to destruction, so the channel has to outlive the log. The flag
    // must match what the channel carries, because it decides whether the payload is dereferenced.
    CChannelLog(CEventChannel* pChannel, bool bBytePayload)
        : m_pChannel(pChannel)
        , m_bBytePayload(bBytePayload)
    {
        m_pChannel->Subscribe(this);
    }
    ~CChannelLog() override { m_pChannel->Unsubscribe(this); }
    void OnEvent(void* pPayload) override
    {
        // An event without a payload is kept as -1, so that it still counts as one entry.
        m_events.push_back(m_bBytePayload ? *static_cast<uint8_t*>(pPayload) : -1);
    }
    CEventChannel* m_pChannel;
    bool m_bBytePayload;
    std::vector<int> m_events;
};

// Its search id s-2 differs from the s-1 of the earlier results, which shows whether a reply has
// replaced them.
const std::string ONE_TRACK = "<brenvik search_id=\"s-2\"><tracks><track track_id=\"again\"><artists><artist/></artists>"
                              "<recordings><recording><users><user/></users></recording></recordings></track></tracks>"
                              "</brenvik>";

// Sets up the state in which a user has sung, has results and is now choosing another search
// language.
class SearchService : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenSettingsKey();
        // The old path is there to be dropped: the expected request keeps only the scheme, host
        // and port and continues with /v2/.
        SetSettingString(u"singurl", u"http://sing.example:8080/old/path");
        SetSettingString(u"graburl", u"http://grab.example/");
        CreateResourceRegistry();
        // The title needed when a server message without a link is shown.
        RegisterStringSource(82, new CFixedString(u"Message"));
        // Gives code0, code1 and code2, so the index picked can be read back from the lang
        // parameter.
        for (int k = 0; k < 3; ++k)
            m_host.m_model.m_searchLanguageCodes.push_back(FormatWideString(u"code%d", k));
        m_pWrapper = CreateHTTPWrapper(&m_core);
        // The fixture's own reference, given back by Release in TearDown.
        m_pWrapper->AddRef();
        m_host.m_pWrapper = m_pWrapper;
        m_service.Subscribe();
        // The results of an earlier singing search.
        m_host.m_model.m_results.Reparse("<brenvik search_id=\"s-1&amp;x=#\"/>");
        m_host.m_nCurrentView = EViewSearchLanguage;
        // The single entry is what the "pop" after picking a language removes.
        m_host.m_history = { EViewResults };
        ClearServerMessage();
    }
    void TearDown() override
    {
        // The service stops listening and drops its request before the wrapper shuts down. The
        // last pump runs what is still queued while the string registry and the settings key still
        // exist.
        m_service.Unsubscribe();
        m_service.CloseSearchRequest();
        m_pWrapper->Shutdown();
        m_pWrapper->Release();
        m_app.Pump();
        ReleaseResourceRegistry();
        CloseSettingsKey();
    }
    // The search language was picked.
    void PickLanguage(int32_t nIndex)
    {
        // Has to be set before the pump, since the posted message does not carry the index.
        m_host.m_model.m_nSearchLanguageIndex = nIndex;
        CSearchLanguageMessage::PostNew();
        m_app.Pump();
    }
    void Notify(int32_t nCode)
    {
        // Addresses the newest request, so tests that open several in a row need not track ids.
        CHttpNotificationMessage::PostNew({ m_core.m_nLastId, nCode });
        m_app.Pump();
    }

    CTempDevice m_device;
    CTestAppUi m_app;
    CServiceHostDouble m_host;
    CRequestCore m_core;
    CHTTPWrapper* m_pWrapper { nullptr };
    // Declared last and therefore destroyed first, while the host it refers to still exists.
    CSearchService m_service { m_host };
};

TEST_F(SearchService, SearchByIdAsksAgainInTheChosenLanguage)
{
    PickLanguage(2);
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "stop preview", "pop", "show 12" }));
    // The stored id s-1&x=# must be escaped to stay one parameter: & becomes %26, = becomes %3D
    // and # becomes %23. Index 2 gives lang=code2, and the leading 0 is the method number.
    ASSERT_EQ(m_core.m_opened,
              (std::vector<std::string> { "0 http://sing.example:8080/v2/?method=search&search_id=s-1%26x%3D%23&lang=code2" }));
    EXPECT_EQ(m_core.m_started, (std::vector<int32_t> { 1 }));
    EXPECT_TRUE(m_service.IsSearchPending());

    // Code 5 does not end the search: no view changes, and the reply can still be delivered
    // afterwards. Code 6 is the one that makes the service read it.
    Notify(5);
    EXPECT_TRUE(m_host.TakeCalls().empty());
    m_core.Respond(1, 200, ONE_TRACK);
    Notify(6);
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "show 4" }));
    EXPECT_FALSE(m_service.IsSearchPending());
    EXPECT_EQ(GetTrackId(&m_host.m_model.m_results, 0), u"again");
    EXPECT_FALSE(m_service.GetSearchRequest().IsOpen());
}

TEST_F(SearchService, ServerMessageInsteadOfResultsEndsTheSearch)
{
    PickLanguage(1);
    m_host.TakeCalls();
    // A successful reply whose root carries a message and no tracks.
    m_core.Respond(1, 200, "<brenvik message_type=\"error_busy\" message_text=\"Busy\" message_persistence=\"x\"/>");
    Notify(6);
    // Searching is replaced by the message without coming back to it.
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "rebuild 16" }));
    EXPECT_EQ(m_host.m_model.m_strMessageText, u"Busy");
    EXPECT_FALSE(m_service.IsSearchPending());
    // With no search pending this is a plain step back; the same call during a search cancels it
    // and shows view 8.
    m_service.GoBackOrCancelSearch();
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "back" }));
}

TEST_F(SearchService, FailedSearchByIdGoesHomeWithTheErrorMessage)
{
    // A status of 0 means that no response is delivered. Those rows come first, while the core's
    // shared status is still 0.
    struct Case {
        const char* m_pszWhat;
        int32_t m_nCode;
        int32_t m_nHttpStatus;
    } const cases[] = { { "a transfer error", 12, 0 }, { "cancelled", 26, 0 }, { "an error page", 6, 500 },
                        { "a redirect", 6, 302 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        PickLanguage(1);
        m_host.TakeCalls();
        // The body is a valid result list, so only the status can make the service reject it.
        if (c.m_nHttpStatus)
            m_core.Respond(m_core.m_nLastId, c.m_nHttpStatus, ONE_TRACK);
        Notify(c.m_nCode);
        Calls expected = { "show 2", "message 44/152" };
        // A cancelled request leads home too, but without an error message.
        if (c.m_nCode == HTTP_REQUEST_CANCELLED)
            expected.pop_back();
        EXPECT_EQ(m_host.TakeCalls(), expected);
        EXPECT_FALSE(m_service.IsSearchPending());
        EXPECT_FALSE(m_service.GetSearchRequest().IsOpen());
        // The earlier results stay.
        EXPECT_EQ(GetSearchId(&m_host.m_model.m_results), u"s-1&x=#");
    }
}

TEST_F(SearchService, RequestThatCannotOpenEndsTheSearch)
{
    m_core.m_bRefuse = true;
    PickLanguage(0);
    // The refusal is noticed within the same pump, so view 12 is shown first and the way home
    // follows at once.
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "stop preview", "pop", "show 12", "show 2", "message 44/152" }));
    EXPECT_FALSE(m_service.IsSearchPending());
}

TEST_F(SearchService, BackCancelsThePendingSearch)
{
    PickLanguage(0);
    m_host.TakeCalls();
    m_service.GoBackOrCancelSearch();
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "show 8" }));
    // Cancelling closes the request in the core instead of just ignoring its reply.
    EXPECT_EQ(m_core.m_closed, (std::vector<int32_t> { 1 }));
    // A reply that comes after all is no longer heard.
    CHttpNotificationMessage::PostNew({ 1, 6 });
    m_app.Pump();
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

TEST_F(SearchService, NothingIsAskedAgainAfterAGrabSearch)
{
    m_host.m_model.m_nLastSearchMode = 1;
    PickLanguage(1);
    // The views change just as for a repeated singing search, so the empty request log below is
    // what tells the two apart.
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "stop preview", "pop", "show 12" }));
    EXPECT_TRUE(m_core.m_opened.empty());
}

TEST_F(SearchService, RecorderStatesWithoutARecorder)
{
    CChannelLog network(GetNetworkStateChannel(), true);
    CChannelLog abort(GetRecordingAbortChannel(), false);
    platform::testing::DebugCapture debug;
    // Of these six states only 5 and 6 reach the network channel, as 0 and 1. None of them aborts
    // a recording while the program is in front.
    for (int32_t nState : { 5, 6, 1, 2, 3, 7 })
        CRecorderStatusMessage::PostNew(nState);
    m_app.Pump();
    EXPECT_EQ(network.m_events, (std::vector<int> { 0, 1 }));
    EXPECT_TRUE(abort.m_events.empty());

    // Another program in front: the recording is given up once the network is there.
    m_host.m_bForeground = false;
    CRecorderStatusMessage::PostNew(6);
    m_app.Pump();
    EXPECT_EQ(network.m_events, (std::vector<int> { 0, 1, 1 }));
    EXPECT_EQ(abort.m_events.size(), 1u);
    EXPECT_TRUE(m_host.TakeCalls().empty());

    CRecorderStatusMessage::PostNew(4);
    m_app.Pump();
    // The whole captured text is compared, so this also shows that the earlier states wrote
    // nothing.
    EXPECT_EQ(debug.Text(), "[VIREKO] Recorder got responce from server\n");
    EXPECT_TRUE(m_host.TakeCalls().empty());

    // State 8 reports the error in both views but steps back only from the searching view, after
    // the message. The view is set anew in each pass because stepping back changes it.
    for (int32_t nView : { EViewSearching, EViewRecorder }) {
        m_host.m_nCurrentView = nView;
        CRecorderStatusMessage::PostNew(8);
        m_app.Pump();
        Calls expected = { "message 44/152" };
        if (nView == EViewSearching)
            expected.push_back("back");
        EXPECT_EQ(m_host.TakeCalls(), expected);
    }
}

} // namespace
