// Request handles over a stand-in for the core: the commands they issue, the statuses and
// callbacks they see, shared requests, the counts and states they publish.

#include "net/ClientIdentity.h"
#include "net/Connection.h"
#include "net/HTTPMemorySink.h"
#include "net/HTTPWrapper.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/Peers.h"
#include "tests/support/Raised.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ErrorCodeOf;
using testsupport::PanicOf;

// A sink that counts its deletions.
class CCountedSink : public CHTTPMemorySink {
public:
    // The counter belongs to the test and must outlive the sink, whose destructor writes to it.
    explicit CCountedSink(int* pnDeleted)
        : m_pnDeleted(pnDeleted)
    {
    }
    ~CCountedSink() override { ++*m_pnDeleted; }

private:
    int* m_pnDeleted;
};

// The core's commands as text, in order.
class CFakeCore : public CHTTPRequestCore {
public:
    // The command is logged before the refusal, so a refused open still shows in the list. It uses
    // up no id and makes no sink; the next accepted open gets the number it would have had.
    int32_t Open(int32_t nMethod, const WCHAR* pszUrl) override
    {
        m_commands.push_back("open " + std::to_string(nMethod) + " " + platform::Utf16ToUtf8(pszUrl));
        if (m_bRefuseOpen)
            return -1;
        int32_t nId = ++m_nLastId;
        m_sinks[nId] = new CCountedSink(&m_nSinksDeleted);
        return nId;
    }
    // Only the name goes into the command text; the value is kept in m_headers, even when the
    // header is refused.
    int32_t SetHeader(int32_t nId, const WCHAR* pszName, const WCHAR* pszValue) override
    {
        m_commands.push_back("header " + std::to_string(nId) + " " + platform::Utf16ToUtf8(pszName));
        m_headers[nId][platform::Utf16ToUtf8(pszName)] = platform::Utf16ToUtf8(pszValue);
        return m_bRefuseHeader ? -1 : 0;
    }
    // The sink passed in is neither kept nor deleted: the one made by Open stays in m_sinks.
    int32_t SetSink(int32_t nId, CHTTPBodySink*) override
    {
        m_commands.push_back("sink " + std::to_string(nId));
        return 0;
    }
    int32_t Start(int32_t nId) override
    {
        m_commands.push_back("start " + std::to_string(nId));
        return 0;
    }
    int32_t GetStatus(int32_t nId) override
    {
        m_commands.push_back("status " + std::to_string(nId));
        return 200;
    }
    // With ppSink the caller takes over the sink ("take"); without it the sink is deleted here
    // ("keep"). For an id that is not open, the lookup adds a null entry that is erased again, so
    // the caller gets null and the result is still 0.
    int32_t Close(int32_t nId, CHTTPBodySink** ppSink) override
    {
        m_commands.push_back("close " + std::to_string(nId) + (ppSink ? " take" : " keep"));
        CHTTPBodySink* pSink = m_sinks[nId];
        m_sinks.erase(nId);
        if (ppSink)
            *ppSink = pSink;
        else
            delete pSink;
        return 0;
    }
    // Deletes the sinks of requests left open. They still count in m_nSinksDeleted, which outlives
    // the destructor's body.
    ~CFakeCore() override
    {
        for (auto& [nId, pSink] : m_sinks)
            delete pSink;
    }
    // The commands since the last call.
    std::vector<std::string> Take()
    {
        // The swap leaves m_commands empty, so each check sees just the commands of the step
        // before it.
        std::vector<std::string> commands;
        commands.swap(m_commands);
        return commands;
    }

    std::vector<std::string> m_commands;
    std::map<int32_t, std::map<std::string, std::string>> m_headers;
    // Owns the sinks of the open ids. A test that puts in another must delete the old one first.
    std::map<int32_t, CHTTPBodySink*> m_sinks;
    int32_t m_nLastId { 0 };
    int m_nSinksDeleted { 0 };
    bool m_bRefuseOpen { false };
    bool m_bRefuseHeader { false };
};

// The owner of some handles: every callback is logged as "name:state" and may act.
class COwner {
public:
    // The delegate carries this object's address and the handle's number, so the owner must stay
    // where it is while handles hold its callbacks. Assigning a fresh COwner to it clears its maps
    // but keeps the address.
    CDelegate Callback(int32_t nHandle) { return CDelegate(this, nHandle, &COwner::Thunk); }
    void Watch(int32_t nHandle, CHTTPRequest* pHandle)
    {
        // Entered before the callback is set, because Thunk looks the handle up here and uses it
        // unchecked. The pointer is not owned and dangles once the handle is destroyed.
        m_handles[nHandle] = pHandle;
        pHandle->SetCallback(Callback(nHandle));
    }

    std::vector<std::string> m_log;
    std::map<int32_t, CHTTPRequest*> m_handles;
    std::map<int32_t, std::function<void(CHTTPRequest*)>> m_actions;

private:
    static void Thunk(CDelegate* pDelegate, void* pTarget)
    {
        auto* pOwner = static_cast<COwner*>(pTarget);
        int32_t nHandle = pDelegate->GetArg();
        CHTTPRequest* pHandle = pOwner->m_handles[nHandle];
        // Logged before the action runs, since the action may close or delete the handle. Nothing
        // after the action touches the handle or the delegate.
        pOwner->m_log.push_back("h" + std::to_string(nHandle) + ":" + std::to_string(pHandle->GetState()));
        if (auto it = pOwner->m_actions.find(nHandle); it != pOwner->m_actions.end())
            it->second(pHandle);
    }
};

// Records what a channel fires with: an int32_t or a byte payload.
template <class T>
class CPayloadLog : public CEventListener {
public:
    // T must be the type the channel fires with, because OnEvent casts the bare pointer to it. The
    // channel must outlive the log, which unsubscribes in its destructor.
    explicit CPayloadLog(CEventChannel* pChannel)
        : m_pChannel(pChannel)
    {
        pChannel->Subscribe(this);
    }
    ~CPayloadLog() override { m_pChannel->Unsubscribe(this); }
    void OnEvent(void* pPayload) override { m_values.push_back(static_cast<int>(*static_cast<T*>(pPayload))); }
    std::vector<int> m_values;

private:
    CEventChannel* m_pChannel;
};

class HTTPWrapper : public ::testing::Test {
protected:
    // The url and the serial number are in place before any request is opened, because opening one
    // sets its User-Agent from the identity line, which depends on both.
    void SetUp() override
    {
        m_settings.m_strings[u"url"] = u"http://search.example/";
        SetConnectionSettings(&m_settings);
        platform::testing::SetDeviceSetting("SERIAL_NUMBER", "356938035643809");
        AcquireClientIdentity();
        m_pWrapper = CreateHTTPWrapper(&m_core);
        m_pWrapper->AddRef();
    }
    // The handles are locals of the test bodies and are gone by now. The wrapper is released while
    // the identity, the settings and the fake core still exist.
    void TearDown() override
    {
        ReleaseRef(m_pWrapper);
        ReleaseClientIdentity();
        SetConnectionSettings(nullptr);
        platform::testing::ClearDeviceSetting("SERIAL_NUMBER");
    }

    void Open(CHTTPRequest& handle, const char* pszUrl = "http://search.example/v2/?method=getUserInformation")
    {
        m_pWrapper->OpenRequest(&handle, 0, platform::Utf8ToUtf16(pszUrl).c_str());
    }
    // Opens a request for the first handle and shares it with the others, which the owner
    // watches as 1, 2, ...; the request's id.
    int32_t ShareOneRequest(std::initializer_list<CHTTPRequest*> handles)
    {
        // The first handle opens the request and the others join it by assignment, so the core
        // sees a single open. The numbers follow the list: in { &a, &b, &c }, c logs as "h3". The
        // list must not be empty.
        CHTTPRequest* pFirst = *handles.begin();
        Open(*pFirst);
        int32_t nWatch = 0;
        for (CHTTPRequest* pHandle : handles) {
            if (pHandle != pFirst)
                *pHandle = *pFirst;
            m_owner.Watch(++nWatch, pHandle);
        }
        return pFirst->GetRequestId();
    }
    // The core tells the UI thread; returns what the queue's run raised.
    int Notify(int32_t nId, int32_t nCode)
    {
        // Post and pump run on the test's own thread, so the callbacks have finished when this
        // returns. The result is the error they raised, or 0.
        CHttpNotificationMessage::PostNew({ nId, nCode });
        return m_appUi.Pump();
    }

    CTempDevice m_device;
    CTestAppUi m_appUi;
    CTestConnectionSettings m_settings;
    CFakeCore m_core;
    CHTTPWrapper* m_pWrapper { nullptr };
    COwner m_owner;
};

TEST_F(HTTPWrapper, AHandleFollowsItsRequestFromOpenToClose)
{
    CHTTPRequest handle;
    Open(handle);
    m_owner.Watch(1, &handle);
    // Opening sets the User-Agent by itself, before the caller can add headers of its own.
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "open 0 http://search.example/v2/?method=getUserInformation",
                                                          "header 1 User-Agent" }));
    EXPECT_TRUE(handle.IsOpen());
    EXPECT_EQ(handle.GetRequestId(), 1);
    EXPECT_EQ(handle.GetState(), 0);
    handle.AddHeader(u"Accept", u"*/*");
    handle.Send();
    EXPECT_EQ(handle.GetStatusCode(), 200);
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "header 1 Accept", "start 1", "status 1" }));

    // Seven notices make five callbacks: the second and third 5 leave the state as it is and are
    // not passed on.
    for (int32_t nCode : { 1, 3, 4, 5, 5, 5, 6 })
        EXPECT_EQ(Notify(1, nCode), 0);
    EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h1:1", "h1:3", "h1:4", "h1:5", "h1:6" }));
    EXPECT_EQ(handle.GetState(), 6);

    // Read before Close, which removes the entry from the map.
    CHTTPBodySink* pSink = m_core.m_sinks[1];
    handle.Close();
    // The handle takes the sink over from the core and keeps it as its response, the same object
    // and not a copy.
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "close 1 take" }));
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(handle.GetState(), HTTP_REQUEST_CLOSED);
    EXPECT_EQ(handle.GetResponse(), pSink);
    EXPECT_EQ(handle.GetRequestId(), -1);

    // Late notices of the closed request reach nobody; an unbound handle issues nothing.
    EXPECT_EQ(Notify(1, 7), 0);
    EXPECT_EQ(m_owner.m_log.size(), 5u);
    handle.AddHeader(u"Accept", u"*/*");
    handle.SetBody(nullptr);
    EXPECT_EQ(handle.GetStatusCode(), 0);
    handle.Close();
    EXPECT_TRUE(m_core.Take().empty());
    // Send is the exception among the calls on an unbound handle: it panics where AddHeader,
    // SetBody and Close do nothing.
    EXPECT_EQ(PanicOf([&] { handle.Send(); }), std::make_pair(std::u16string(u"HTTPWrapper.cpp"), 147));
}

TEST_F(HTTPWrapper, TheUserAgentIsTheIdentityLineForThatHost)
{
    CHTTPRequest service, preview;
    Open(service, "http://search.example/v2/?method=getUserPlaylist");
    Open(preview, "http://previews.example/track.mp3");
    // The fake numbers requests in the order they are opened, so 1 is the service and 2 the
    // preview. The first host is the one in the url setting and gets the serial number; the second
    // gets a line without it.
    EXPECT_EQ(m_core.m_headers[1]["User-Agent"],
              platform::Utf16ToUtf8(GetClientIdentity()->GetClientId(u"http://search.example/")));
    EXPECT_NE(m_core.m_headers[1]["User-Agent"].find("IMEI=356938035643809 "), std::string::npos);
    EXPECT_NE(m_core.m_headers[2]["User-Agent"].find("IMEI= 6IMSI= IMSI= IDDEV= DEV="), std::string::npos);
}

TEST_F(HTTPWrapper, SharedHandlesAndTheOpenRequestCount)
{
    // Subscribed before the first open, or the count of 1 would be missed.
    CPayloadLog<int32_t> activity(GetHttpActivityChannel());
    // Held by pointer so that the test can pick the moment each handle is destroyed.
    auto pFirst = std::make_unique<CHTTPRequest>();
    auto pCopy = std::make_unique<CHTTPRequest>();
    CHTTPRequest other;
    ShareOneRequest({ pFirst.get(), pCopy.get() });
    Open(other);
    m_appUi.Pump();
    // Requests are counted, not handles.
    EXPECT_EQ(activity.m_values, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(m_pWrapper->GetOpenRequestCount(), 2);

    EXPECT_EQ(Notify(1, 3), 0);
    EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h1:3", "h2:3" }));

    // Destroying one handle leaves the request to the other; the last one closes it.
    m_core.Take();
    // The other handle still holds request 1, so the core gets no command and the published count
    // does not change.
    pFirst.reset();
    EXPECT_TRUE(m_core.Take().empty());
    EXPECT_EQ(Notify(1, 4), 0);
    EXPECT_EQ(m_owner.m_log.back(), "h2:4");
    int nDeletedBefore = m_core.m_nSinksDeleted;
    pCopy.reset();
    // "keep" because no handle is left to take the response: the core deletes the sink, which the
    // next check counts.
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "close 1 keep" }));
    EXPECT_EQ(m_core.m_nSinksDeleted, nDeletedBefore + 1);

    other.Close();
    m_appUi.Pump();
    // Destroying the last sharer brings the count from 2 to 1, and closing the other request
    // brings it to 0.
    EXPECT_EQ(activity.m_values, (std::vector<int> { 1, 2, 1, 0 }));
}

TEST_F(HTTPWrapper, ClosingOneHandleGivesEveryHandleTheResponse)
{
    // Declared outside the block so that it is still there when the handles drop the sink at the
    // block's end.
    int nDeleted = 0;
    {
        CHTTPRequest first, second;
        ShareOneRequest({ &first, &second });
        // The fake owns this sink, so it is deleted before one that reports to nDeleted takes its
        // place.
        delete m_core.m_sinks[1];
        m_core.m_sinks[1] = new CCountedSink(&nDeleted);
        // The handle that closes need not be the one that opened. Closing makes no callback, so
        // the sharers find out only from their state.
        second.Close();
        EXPECT_TRUE(m_owner.m_log.empty());
        for (CHTTPRequest* pHandle : { &first, &second }) {
            EXPECT_FALSE(pHandle->IsOpen());
            EXPECT_EQ(pHandle->GetState(), HTTP_REQUEST_CLOSED);
            EXPECT_EQ(pHandle->GetResponse(), second.GetResponse());
        }
        ASSERT_NE(first.GetResponse(), nullptr);
        // One reference for each handle: the core gave its own up when it handed the sink over.
        EXPECT_EQ(first.GetResponse()->GetRefCount(), 2);
        EXPECT_EQ(m_pWrapper->GetOpenRequestCount(), 0);
    }
    // The response lives as long as a handle holds it.
    EXPECT_EQ(nDeleted, 1);
}

TEST_F(HTTPWrapper, CallbacksMayCloseOrDestroyHandlesOfTheirRequest)
{
    // A: the first handle's callback closes the request; the others hear nothing more of it.
    {
        CHTTPRequest a, b, c;
        ShareOneRequest({ &a, &b, &c });
        // Acts on 6 alone, so notice 5 still reaches all three handles.
        m_owner.m_actions[1] = [](CHTTPRequest* pHandle) {
            if (pHandle->GetState() == 6)
                pHandle->Close();
        };
        EXPECT_EQ(Notify(1, 5), 0);
        EXPECT_EQ(Notify(1, 6), 0);
        // "h2:6" and "h3:6" are missing because the request was already closed when their turn
        // came.
        EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h1:5", "h2:5", "h3:5", "h1:6" }));
        EXPECT_EQ(c.GetState(), HTTP_REQUEST_CLOSED);
        EXPECT_NE(c.GetResponse(), nullptr);
    }
    // B: a callback destroys the next handle, and one destroys itself.
    m_owner = COwner();
    // Allocated bare because the callback below deletes both.
    auto* pSelf = new CHTTPRequest;
    auto* pNext = new CHTTPRequest;
    CHTTPRequest last;
    int32_t const nId = ShareOneRequest({ pSelf, pNext, &last });
    // pNext is next in line for the same notice and pHandle is the one being called. The round has
    // to survive the loss of both and still reach the third handle, which logs "h3:1".
    m_owner.m_actions[1] = [&](CHTTPRequest* pHandle) {
        delete pNext;
        delete pHandle;
    };
    EXPECT_EQ(Notify(nId, 1), 0);
    EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h1:1", "h3:1" }));
    EXPECT_TRUE(last.IsOpen());
    // The remaining handle keeps the request open although the one that opened it is gone.
    EXPECT_EQ(m_pWrapper->GetOpenRequestCount(), 1);
}

TEST_F(HTTPWrapper, ErrorCodesOfCallbacksAreCombinedAndEveryHandleIsStillNotified)
{
    CHTTPRequest a, b, c;
    ShareOneRequest({ &a, &b, &c });
    // The error leaves the first callback, yet the second and third handles are called before the
    // pump returns it.
    m_owner.m_actions[1] = [](CHTTPRequest*) { RaiseError(Env::ESysInvalidData); };
    EXPECT_EQ(Notify(1, 1), Env::ESysInvalidData);
    m_owner.m_actions[3] = [](CHTTPRequest*) { RaiseError(Env::ESysFailure); };
    // The first handle's action is still set, so this notice raises two different errors, which
    // come out as one combined code. A single error, as above, comes out unchanged.
    EXPECT_EQ(Notify(1, 3), Env::ESysMultiple);
    EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h1:1", "h2:1", "h3:1", "h1:3", "h2:3", "h3:3" }));
}

TEST_F(HTTPWrapper, NetworkNoticesBecomeTheNetworkStateAndReachNoHandle)
{
    // The network state is a byte, unlike the activity count, so the payload type differs here.
    CPayloadLog<uint8_t> network(GetNetworkStateChannel());
    CHTTPRequest handle;
    Open(handle);
    m_owner.Watch(1, &handle);
    EXPECT_EQ(Notify(1, 8), 0);
    m_appUi.Pump();
    EXPECT_EQ(Notify(1, 9), 0);
    m_appUi.Pump();
    // Not a request of the handles: nothing.
    EXPECT_EQ(Notify(5, 9), 0);
    m_appUi.Pump();
    // Notice 8 publishes 0 and notice 9 publishes 1. The 9 for id 5, which was never opened, adds
    // nothing.
    EXPECT_EQ(network.m_values, (std::vector<int> { 0, 1 }));
    EXPECT_TRUE(m_owner.m_log.empty());
    EXPECT_EQ(handle.GetState(), 0);
}

TEST_F(HTTPWrapper, OpeningABoundHandleLeavesItsOldRequestFirst)
{
    CPayloadLog<int32_t> activity(GetHttpActivityChannel());
    CHTTPRequest handle, sharer;
    ShareOneRequest({ &handle, &sharer });
    m_core.Take();

    // The request stays with the handle that shares it.
    Open(handle, "http://search.example/v2/?method=getTrackBuyLinks");
    m_owner.Watch(1, &handle);
    // No close appears: the sharer still holds request 1, so the handle just lets go of it.
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "open 0 http://search.example/v2/?method=getTrackBuyLinks",
                                                          "header 2 User-Agent" }));
    EXPECT_EQ(handle.GetRequestId(), 2);
    EXPECT_EQ(Notify(1, 3), 0);
    EXPECT_EQ(Notify(2, 1), 0);
    EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h2:3", "h1:1" }));

    // Alone on its request, the handle closes it as it leaves.
    Open(handle, "http://search.example/v2/?method=getTrackBuyLinks");
    // The old request is closed before the new one opens, which is why the count below dips to 1
    // before it returns to 2.
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "close 2 keep",
                                                          "open 0 http://search.example/v2/?method=getTrackBuyLinks",
                                                          "header 3 User-Agent" }));
    // The handle is on request 3 by now, so a notice for request 2 finds nobody and the log stays
    // at two entries.
    EXPECT_EQ(Notify(2, 4), 0);
    EXPECT_EQ(m_owner.m_log.size(), 2u);
    m_appUi.Pump();
    EXPECT_EQ(activity.m_values, (std::vector<int> { 1, 2, 1, 2 }));
}

TEST_F(HTTPWrapper, RefusedRequestsLeaveTheHandleUnbound)
{
    CHTTPRequest handle;
    m_core.m_bRefuseOpen = true;
    EXPECT_EQ(ErrorCodeOf([&] { Open(handle); }), Env::ESysFailure);
    EXPECT_FALSE(handle.IsOpen());
    m_core.m_bRefuseOpen = false;

    m_core.m_bRefuseHeader = true;
    m_core.Take();
    EXPECT_EQ(ErrorCodeOf([&] { Open(handle); }), Env::ESysFailure);
    // The id had already been given out when the header was refused, so it must be closed again or
    // the slot would stay taken. It is 1 because the refused open before it used no number.
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "open 0 http://search.example/v2/?method=getUserInformation",
                                                          "header 1 User-Agent", "close 1 keep" }));
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(m_pWrapper->GetOpenRequestCount(), 0);
}

TEST_F(HTTPWrapper, AtShutdownEveryOpenRequestReportsCancelled)
{
    CPayloadLog<int32_t> activity(GetHttpActivityChannel());
    CHTTPRequest a, shared, b;
    ShareOneRequest({ &a, &shared });
    Open(b);
    m_owner.Watch(3, &b);
    // An error in the first callback must neither keep the other handles from being told nor come
    // out of Shutdown.
    m_owner.m_actions[1] = [](CHTTPRequest*) { RaiseError(Env::ESysFailure); };
    m_core.Take();

    m_pWrapper->Shutdown();
    // The first two share request 1 and the third holds request 2; each handle is told once.
    EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h1:26", "h2:26", "h3:26" }));
    for (CHTTPRequest* pHandle : { &a, &shared, &b }) {
        EXPECT_FALSE(pHandle->IsOpen());
        // Unlike a handle's own Close, shutdown leaves no response behind: the sinks stay with the
        // core, hence "keep" below.
        EXPECT_EQ(pHandle->GetResponse(), nullptr);
    }
    // The slots are freed as well.
    EXPECT_EQ(m_core.Take(), (std::vector<std::string> { "close 1 keep", "close 2 keep" }));
    m_appUi.Pump();
    EXPECT_EQ(activity.m_values, (std::vector<int> { 1, 2, 1, 0 }));

    // No longer listening, and no more requests.
    EXPECT_EQ(Notify(1, 5), 0);
    EXPECT_EQ(m_owner.m_log.size(), 3u);
    // Opening after Shutdown panics, unlike a refusal by the core, which raises an error code.
    EXPECT_EQ(PanicOf([&] { Open(a); }), std::make_pair(std::u16string(u"HTTPWrapper.cpp"), 274));
}

// The same handles over the real core and local peers; the core's notices reach them
// through the deferred queue.
class HTTPWrapperOnCore : public HTTPCoreTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the wrapper is built on its core.
        HTTPCoreTest::SetUp();
        platform::testing::SetDeviceSetting("SERIAL_NUMBER", "356938035643809");
        AcquireClientIdentity();
        m_pWrapper = CreateHTTPWrapper(&Core());
        m_pWrapper->AddRef();
    }
    void TearDown() override
    {
        // Released before the base fixture's TearDown, because the wrapper works on that fixture's
        // core.
        ReleaseRef(m_pWrapper);
        ReleaseClientIdentity();
        platform::testing::ClearDeviceSetting("SERIAL_NUMBER");
        HTTPCoreTest::TearDown();
    }
    void Open(CHTTPRequest& handle, const std::string& url)
    {
        m_pWrapper->OpenRequest(&handle, 0, Wide(url).c_str());
    }
    // Returns an empty string both for no response and for one without data. The length is passed
    // on, so zero bytes in a body are kept.
    static std::string Body(const CHTTPRequest& handle)
    {
        CHTTPBodySink* pSink = handle.GetResponse();
        if (!pSink || !pSink->GetData())
            return {};
        return std::string(reinterpret_cast<const char*>(pSink->GetData()), static_cast<size_t>(pSink->GetLength()));
    }

    CHTTPWrapper* m_pWrapper { nullptr };
    COwner m_owner;
};

TEST_F(HTTPWrapperOnCore, ARequestToTheServiceRunsToItsCloseOnTheUIThread)
{
    testsupport::CScriptedServer server(
        testsupport::CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    // Set before Open, which picks the User-Agent by comparing the request's host with this
    // setting.
    m_settings.m_strings[u"url"] = Wide(server.Url("/"));
    CHTTPRequest handle;
    Open(handle, server.Url("/v2/?method=getUserInformation&username=x"));
    m_owner.Watch(1, &handle);
    DWORD const nUiThread = GetCurrentThreadId();
    DWORD nCallbackThread = 0;
    int32_t nHttpStatus = 0;
    m_owner.m_actions[1] = [&](CHTTPRequest* pHandle) {
        nCallbackThread = GetCurrentThreadId();
        // The status is read while the request is open: after Close the handle would answer 0.
        if (pHandle->GetState() == EHttpHeadersRead)
            nHttpStatus = pHandle->GetStatusCode();
        // Closing on failure as well ends the wait below at once, so a failed exchange shows up in
        // the log check.
        if (pHandle->GetState() == EHttpComplete || pHandle->GetState() >= HTTP_FIRST_FAILURE)
            pHandle->Close();
    };
    handle.Send();
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return !handle.IsOpen(); }));
    // A body that came with the head may be stored without a notice of its own.
    std::vector<std::string> log = m_owner.m_log;
    // A repeated 5 makes no further callback, so at most one entry is erased, and the rest can be
    // compared exactly.
    EXPECT_LE(std::erase(log, "h1:5"), 1u);
    EXPECT_EQ(log, (std::vector<std::string> { "h1:1", "h1:3", "h1:4", "h1:6" }));
    EXPECT_EQ(nCallbackThread, nUiThread);
    EXPECT_EQ(nHttpStatus, 200);
    EXPECT_EQ(handle.GetState(), HTTP_REQUEST_CLOSED);
    EXPECT_EQ(Body(handle), "hello");
    std::string line = platform::Utf16ToUtf8(GetClientIdentity()->GetClientId(Wide(server.Url("/")).c_str()));
    EXPECT_NE(line.find("IMEI=356938035643809 "), std::string::npos);
    // The line ends on both sides make this match the whole header line and not a part of a longer
    // one.
    EXPECT_NE(server.Request(0).find("\r\nUser-Agent: " + line + "\r\n"), std::string::npos) << server.Request(0);
}

TEST_F(HTTPWrapperOnCore, SharedHandlesOfARequestToAnotherHost)
{
    testsupport::CPythonHttpPeer python;
    CPayloadLog<int32_t> activity(GetHttpActivityChannel());
    CHTTPRequest first, second;
    Open(first, python.Url("/echo"));
    second = first;
    m_owner.Watch(1, &first);
    m_owner.Watch(2, &second);
    // The second handle does the closing although the first one sends, so the first must see the
    // close through the shared request.
    m_owner.m_actions[2] = [](CHTTPRequest* pHandle) {
        if (pHandle->GetState() == EHttpComplete || pHandle->GetState() >= HTTP_FIRST_FAILURE)
            pHandle->Close();
    };
    first.Send();
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return !first.IsOpen(); }));
    m_appUi.Pump();
    EXPECT_EQ(first.GetState(), HTTP_REQUEST_CLOSED);
    // The first handle is called before the second, whose callback closes the request, so this is
    // the last entry.
    EXPECT_EQ(m_owner.m_log.back(), "h2:6");
    EXPECT_EQ(Body(first), Body(second));
    // Not the service's host: the line without the handset's numbers.
    std::string echoed = Body(first);
    EXPECT_NE(echoed.find("User-Agent: AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI= 6IMSI= IMSI= IDDEV= DEV="),
              std::string::npos)
        << echoed;
    // Looks through the whole echoed request, so the number may not turn up in another header
    // either.
    EXPECT_EQ(echoed.find("356938035643809"), std::string::npos);
    EXPECT_EQ(activity.m_values, (std::vector<int> { 1, 0 }));
}

TEST_F(HTTPWrapperOnCore, CancellingAtShutdownFreesTheSlots)
{
    // The server reads the request and then holds its reply, so no request can complete before the
    // shutdown.
    testsupport::CScriptedServer server(testsupport::CServerScript().ReadRequest().WaitForRelease());
    CHTTPRequest handles[3];
    for (int i = 0; i < 3; ++i) {
        Open(handles[i], server.Url("/slow"));
        m_owner.Watch(i + 1, &handles[i]);
        handles[i].Send();
    }
    // An exact match is enough, because without a reply the state cannot move past connected.
    ASSERT_TRUE(m_appUi.PumpUntil([&] { return handles[2].GetState() == EHttpConnected; }));
    // Drops the notices of the connecting phase, leaving just those made by Shutdown.
    m_owner.m_log.clear();
    m_pWrapper->Shutdown();
    EXPECT_EQ(m_owner.m_log, (std::vector<std::string> { "h1:26", "h2:26", "h3:26" }));

    // Every slot is free again.
    std::vector<int32_t> ids;
    // Filling the whole table succeeds only if the three cancelled requests gave their slots back;
    // one still taken would make an Open fail.
    for (int i = 0; i < CHTTPCore::SLOT_COUNT; ++i)
        ids.push_back(Core().Open(0, Wide(server.Url("/")).c_str()));
    for (int32_t nId : ids) {
        EXPECT_GT(nId, 0);
        Core().Close(nId, nullptr);
    }
    // Lets the held script go on so that the server can finish.
    server.Release();
}

} // namespace
