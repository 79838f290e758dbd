/*
 * Exercises the core from outside: which requests it takes, who owns a sink, how it sets up and
 * releases the network, and when it drops connections. Each test opens slots, starts them against
 * a scripted server on the local host and judges the recorded codes, the returned body and the
 * connection manager's counters. Tests about time switch to the fake clock, where waits end only
 * when the test advances it or wakes the worker. Such steps are taken once the worker is waiting,
 * or they could be missed.
 */
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WorkerWaits.h"

#include "net/HTTPMemorySink.h"
#include "platform/net/urls.h"
#include "platform/storage/registry.h"

#include <atomic>
#include <thread>
#include <tuple>

using testsupport::AdvanceWhenWaiting;
using testsupport::CBlackHoleListener;
using testsupport::CScriptedServer;
using testsupport::CServerScript;
using namespace platform::testing;

namespace {

std::string const OK_REPLY = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// A sink that its owner keeps, as a file sink is; it tells when it is deleted.
class COwnedSink : public CHTTPMemorySink {
public:
    explicit COwnedSink(std::atomic<int>& deleted)
        : m_deleted(deleted)
    {
    }
    // The counter belongs to the test and is declared before the sink, so it is still there when
    // the destructor raises it. It is atomic because a deletion need not happen on the test's
    // thread.
    ~COwnedSink() override { ++m_deleted; }
    int32_t IsCoreOwned() override { return 0; }

private:
    std::atomic<int>& m_deleted;
};

// A sink of the core's own that tells when it is deleted.
class CCountedCoreSink : public CHTTPMemorySink {
public:
    explicit CCountedCoreSink(std::atomic<int>& deleted)
        : m_deleted(deleted)
    {
    }
    ~CCountedCoreSink() override { ++m_deleted; }

private:
    std::atomic<int>& m_deleted;
};

// The tests use 0 for Wi-Fi off and 0x10 for Wi-Fi on.
void SetWifi(DWORD dwValue) { platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", dwValue); }

// Changes the Wi-Fi state; the worker was idle in its wait before.
void SetWifiAndWait(DWORD dwValue)
{
    testsupport::WhenWorkerWaits([dwValue] { SetWifi(dwValue); });
}

class HTTPCore : public HTTPCoreTest {
protected:
    // Until the worker waits inside the connection set-up.
    static void AwaitNetworkSetUp()
    {
        // Polls in real time for about five seconds at the least before giving up, since the
        // set-up begins on the worker some time after Start has returned.
        for (int i = 0; i < 5000 && GetConnectionManagerRecord().nLive == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A failed ASSERT leaves only this helper, and the calling test goes on. Exactly one live
        // connection is expected, so a second set-up running beside the first fails as well.
        ASSERT_EQ(GetConnectionManagerRecord().nLive, 1);
    }
};

// Open answers -1 for a URL whose scheme or missing host it does not serve, and a negated
// ERROR_INTERNET code for one that is malformed. Port 99999 is beyond the 16-bit range. The line
// break has to be refused because it would otherwise end the request line and turn "X: y" into a
// header of its own.
TEST_F(HTTPCore, OpenTakesOnlyHttpUrlsWithAHost)
{
    struct Case {
        const char16_t* m_pszUrl;
        int32_t m_nResult;
    } const cases[] = {
        { u"https://vireko.example/", -1 },
        { u"ftp://vireko.example/", -1 },
        { u"http:///no-host", -1 },
        { u"vireko.example/v2", -static_cast<int32_t>(ERROR_INTERNET_UNRECOGNIZED_SCHEME) },
        { u"http://vireko.example:99999/", -static_cast<int32_t>(ERROR_INTERNET_INVALID_URL) },
        { u"http://vireko.example/a b", -static_cast<int32_t>(ERROR_INTERNET_INVALID_URL) },
        { u"http://vireko.example/a\r\nX: y", -static_cast<int32_t>(ERROR_INTERNET_INVALID_URL) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Core().Open(0, c.m_pszUrl), c.m_nResult);
    // The method is checked too: 2 is refused although the URL is good.
    EXPECT_EQ(Core().Open(2, u"http://vireko.example/"), -1);
    // Ids start at 1 and are never given twice.
    EXPECT_EQ(Core().Open(0, u"http://vireko.example"), 1);
    EXPECT_EQ(Core().Close(1, nullptr), 0);
    // The slot of id 1 is free again, yet the new request gets 2, so a stale id cannot reach a
    // later request.
    EXPECT_EQ(Core().Open(0, u"http://vireko.example"), 2);
}

// The request target is the path and query: "/" when there is no path, and never the
// fragment, which is the client's alone.
TEST_F(HTTPCore, TheRequestTargetIsThePathAndQuery)
{
    const struct {
        const char* m_pszRest;
        const char* m_pszLine;
    } cases[] = {
        { "", "GET / HTTP/1.1\r\n" },
        { "/pkg/update.cab#part-2", "GET /pkg/update.cab HTTP/1.1\r\n" },
        { "/pkg/update.cab.sig#part-2", "GET /pkg/update.cab.sig HTTP/1.1\r\n" },
        { "/get?name=update.cab#top", "GET /get?name=update.cab HTTP/1.1\r\n" },
        { "#top", "GET / HTTP/1.1\r\n" },
        { "?q=a/b#", "GET /?q=a/b HTTP/1.1\r\n" },
    };
    // Take "?q=a/b#": there is no path, so "/" goes in front of the query, the slash inside the
    // query does not start a path, and the empty fragment is dropped together with its "#".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszRest);
        CScriptedServer server(CServerScript().ReadRequest().Send(OK_REPLY));
        Response response = Get("http://127.0.0.1:" + std::to_string(server.Port()) + c.m_pszRest);
        EXPECT_EQ(response.m_body, "ok");
        std::string request = server.Request();
        // Compares the first line with its line end. Without a line feed, npos + 1 wraps to 0 and
        // the empty text fails the comparison.
        EXPECT_EQ(request.substr(0, request.find('\n') + 1), c.m_pszLine);
    }
}

TEST_F(HTTPCore, AnEleventhOpenFindsNoSlot)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < CHTTPCore::SLOT_COUNT; ++i)
        ids.push_back(Core().Open(0, u"http://vireko.example/"));
    // A fresh core numbers its slots from 1, so the last id equals the number of slots.
    EXPECT_EQ(ids.back(), CHTTPCore::SLOT_COUNT);
    EXPECT_EQ(Core().Open(0, u"http://vireko.example/"), -1);
    ASSERT_EQ(Core().Close(ids[3], nullptr), 0);
    // The refused open used up no id: the next one follows directly on the last id given, even
    // though it reuses the slot of the fourth.
    EXPECT_EQ(Core().Open(0, u"http://vireko.example/"), CHTTPCore::SLOT_COUNT + 1);
}

TEST_F(HTTPCore, CommandsOnAClosedOrUnknownSlotAnswerMinusOne)
{
    int32_t nId = Core().Open(0, u"http://vireko.example/");
    ASSERT_EQ(Core().Close(nId, nullptr), 0);
    // One id that was valid and is closed, then zero, a number not yet given out, and a negative
    // one.
    for (int32_t nBad : { nId, 0, 77, -1 }) {
        SCOPED_TRACE(nBad);
        EXPECT_EQ(Core().SetHeader(nBad, u"A", u"b"), -1);
        EXPECT_EQ(Core().SetListener(nBad, nullptr), -1);
        EXPECT_EQ(Core().Start(nBad), -1);
        EXPECT_EQ(Core().SetBodyLength(nBad, 5), -1);
        EXPECT_EQ(Core().SendBody(nBad, reinterpret_cast<const BYTE*>("x"), 1), -1);
        EXPECT_EQ(Core().GetStatus(nBad), -1);
        EXPECT_EQ(Core().AcceptGzip(nBad), -1);
        // Starts as a non-null value that is never dereferenced, so the null check below proves
        // that a failing Close clears the caller's pointer.
        CHTTPBodySink* pSink = reinterpret_cast<CHTTPBodySink*>(1);
        EXPECT_EQ(Core().Close(nBad, &pSink), -1);
        EXPECT_EQ(pSink, nullptr);
    }
    // The refused sink stays with the caller.
    auto* pSink = new CHTTPMemorySink;
    EXPECT_EQ(Core().SetSink(nId, pSink), -1);
    delete pSink;
}

TEST_F(HTTPCore, OnlySinksTheCoreOwnsAreDeletedBehindTheirOwner)
{
    std::atomic<int> deleted { 0 };
    // Lives on the stack, so a delete by the core would be undefined behaviour and not just a
    // wrong count.
    COwnedSink kept(deleted);
    kept.AddRef(); // the test's own object; nobody may delete it
    int32_t nId = Core().Open(0, u"http://vireko.example/");
    ASSERT_EQ(Core().SetSink(nId, &kept), 0);
    // Asking for gzip replaces the sink, but the owner's one survives.
    ASSERT_EQ(Core().AcceptGzip(nId), 0);
    // Puts the kept sink back in place of the one that gzip brought, so that Close meets it as
    // well.
    ASSERT_EQ(Core().SetSink(nId, &kept), 0);
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    EXPECT_EQ(deleted.load(), 0);

    // This slot is left open on purpose, to take the kept sink through the core's destruction.
    int32_t nOther = Core().Open(0, u"http://vireko.example/");
    ASSERT_EQ(Core().SetSink(nOther, &kept), 0);
    // A slot still open when the core goes takes the core's own sink with it.
    std::atomic<int> coreDeleted { 0 };
    int32_t nThird = Core().Open(0, u"http://vireko.example/");
    ASSERT_EQ(Core().SetSink(nThird, new CCountedCoreSink(coreDeleted)), 0);
    m_pCore->StopThread();
    // Leaves m_pCore null, which TearDown allows for.
    m_pCore.reset();
    EXPECT_EQ(deleted.load(), 0);
    // Exactly one: the core's own sink is neither leaked nor deleted twice.
    EXPECT_EQ(coreDeleted.load(), 1);
}

TEST_F(HTTPCore, CloseHandsTheSinkBackOrDeletesTheCoresOwn)
{
    CScriptedServer server(CServerScript().ReadRequest().Send(OK_REPLY));
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 0, server.Url("/"));
    ASSERT_EQ(Core().Start(nId), 0);
    ASSERT_TRUE(listener.WaitForEnd());
    CHTTPBodySink* pSink = nullptr;
    ASSERT_EQ(Core().Close(nId, &pSink), 0);
    // From here the sink belongs to the test, which deletes it at the end.
    ASSERT_NE(pSink, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pSink->GetData()), 2), "ok");
    // The memory sink keeps a zero byte behind the body, outside the reported length of 2, so the
    // data can be read as a C string.
    EXPECT_EQ(pSink->GetData()[2], 0);
    delete pSink;
}

TEST_F(HTTPCore, DefaultListenerPostsToTheNotificationChannel)
{
    // Filled while the test pumps the app UI, so unlike CRecordingListener it needs no lock.
    struct Channel : CEventListener {
        void OnEvent(void* pPayload) override
        {
            auto* p = static_cast<SHttpNotification*>(pPayload);
            m_codes.push_back({ p->m_nSlotId, p->m_nCode });
        }
        std::vector<std::pair<int32_t, int32_t>> m_codes;
    } channel;
    GetHttpNotificationChannel()->Subscribe(&channel);
    CScriptedServer server(CServerScript().ReadRequest().Send(OK_REPLY));
    std::u16string url = Wide(server.Url("/"));
    // No SetListener follows, so the slot keeps the default listener.
    int32_t nId = Core().Open(0, url.c_str());
    ASSERT_EQ(Core().Start(nId), 0);
    EXPECT_TRUE(m_appUi.PumpUntil([&] {
        for (auto& [id, code] : channel.m_codes)
            if (code == EHttpComplete)
                return true;
        return false;
    }));
    EXPECT_EQ(channel.m_codes.front(), std::make_pair(nId, static_cast<int32_t>(EHttpNetworkUp)));
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    // The channel object is local and must leave the subscriber list before the test returns.
    GetHttpNotificationChannel()->Unsubscribe(&channel);
}

// Only these end a network set-up that waits: a close of its own slot and the stop.
TEST_F(HTTPCore, CloseOrStopDuringANetworkWaitEndsItWithoutNoNetwork)
{
    // The close comes first because both rounds share one core, and after the stop no worker is
    // left to start anything.
    for (bool bStop : { false, true }) {
        SCOPED_TRACE(bStop ? "stop" : "close");
        SetNetworkMode(NetworkMode::Waiting);
        CRecordingListener listener;
        int32_t nId = OpenWith(listener, 0, "http://127.0.0.1:9/");
        ASSERT_EQ(Core().Start(nId), 0);
        AwaitNetworkSetUp();
        if (bStop)
            Core().StopThread();
        else
            EXPECT_EQ(Core().Close(nId, nullptr), 0);
        // The list is empty, so the ended wait is reported neither as a missing network nor as a
        // cancellation.
        EXPECT_EQ(listener.Codes(), std::vector<int32_t>());
        EXPECT_EQ(GetConnectionManagerRecord().nLive, 0);
    }
}

// The starts taken while a set-up waited follow it only while the worker goes on: after a
// close of the waiting slot the next of them sets up in turn, after the stop none asks for
// a connection that it would only cancel.
TEST_F(HTTPCore, StartsTakenDuringANetworkSetUpFollowItUnlessTheStopEndedIt)
{
    EnableFakeClock();
    for (bool bCloseFirst : { false, true }) {
        SCOPED_TRACE(bCloseFirst ? "close, then stop" : "stop");
        // A new core for each round, because the round before stopped its worker.
        m_pCore = std::make_unique<CHTTPCore>();
        m_pCore->StartThread();
        // Sets the counters back to zero, so nEstablished below covers this round alone.
        ResetConnectionManager();
        SetNetworkMode(NetworkMode::Waiting);
        CRecordingListener waiting;
        CRecordingListener deferred[2];
        int32_t nWaiting = OpenWith(waiting, 0, "http://127.0.0.1:9/");
        ASSERT_EQ(Core().Start(nWaiting), 0);
        AwaitNetworkSetUp();
        for (CRecordingListener& listener : deferred) {
            int32_t nId = OpenWith(listener, 0, "http://127.0.0.1:9/");
            // Start answers 0 at once although the worker is still busy with the first slot's
            // set-up; the start is merely noted for later.
            ASSERT_EQ(Core().Start(nId), 0);
        }
        if (bCloseFirst) {
            ASSERT_EQ(Core().Close(nWaiting, nullptr), 0);
            // The first set-up has ended by the time Close returns, so the live connection seen
            // here is the one asked for by the next deferred slot.
            AwaitNetworkSetUp();
        }
        m_pCore->StopThread();

        ConnectionManagerRecord record = GetConnectionManagerRecord();
        // With the stop alone, only the first slot ever asked. With the close before it, the first
        // deferred slot asked too, which makes 2; a 3 would mean that the stop let the last one
        // start a set-up just to cancel it.
        EXPECT_EQ(record.nEstablished, bCloseFirst ? 2 : 1);
        EXPECT_EQ(record.nLive, 0);
        for (const CRecordingListener* pListener : { &waiting, &deferred[0], &deferred[1] })
            EXPECT_EQ(pListener->Codes(), std::vector<int32_t>());
    }
}

// A slow dial is never thrown away for a command: commands from any thread are answered
// while it waits, and it goes on with the same connection. A start taken meanwhile follows
// once the connection is there.
TEST_F(HTTPCore, OtherCommandsAreNotHeldForTheNetworkSetUp)
{
    EnableFakeClock();
    SetNetworkMode(NetworkMode::Waiting);
    CScriptedServer server(CServerScript().ReadRequest().Send(OK_REPLY));
    CScriptedServer laterServer(CServerScript().ReadRequest().Send(OK_REPLY));
    CRecordingListener waiting;
    CRecordingListener later;
    CRecordingListener other;
    int32_t nWaiting = OpenWith(waiting, 0, server.Url("/"));
    ASSERT_EQ(Core().Start(nWaiting), 0);
    AwaitNetworkSetUp();
    // Under the test clock the set-up's 60-second wait never ends by itself: commands that
    // come back were not held for it.
    EXPECT_EQ(Core().GetStatus(nWaiting), 0);
    // The header is added after Start and still has to show up in the request checked below, so
    // the request may not be put together before the network is up.
    EXPECT_EQ(Core().SetHeader(nWaiting, u"X-Asked", u"while dialling"), 0);
    int32_t nOther = OpenWith(other, 0, "http://vireko.example/");
    EXPECT_GT(nOther, 0);
    EXPECT_EQ(Core().Close(nOther, nullptr), 0);
    int32_t nLater = OpenWith(later, 0, laterServer.Url("/"));
    ASSERT_EQ(Core().Start(nLater), 0);
    // The same question from another thread, joined at once: the test would hang here if the
    // command were held.
    std::thread([&] { EXPECT_EQ(Core().GetStatus(nLater), 0); }).join();

    ConnectionManagerRecord record = GetConnectionManagerRecord();
    // The commands so far caused no second dial and no release.
    EXPECT_EQ(record.nEstablished, 1);
    EXPECT_EQ(record.nReleased, 0);
    EXPECT_EQ(record.nLive, 1);

    // The connection comes without a retry, and both requests go on with it.
    SetConnectionStatus(CONNMGR_STATUS_CONNECTED);
    ASSERT_TRUE(waiting.WaitForEnd());
    ASSERT_TRUE(later.WaitForEnd());
    // Pairs each slot with its own listener and server, so both requests pass the same checks.
    for (auto [nId, pListener, pServer] : { std::tuple(nWaiting, &waiting, &server), std::tuple(nLater, &later, &laterServer) }) {
        Response response = Finish(nId, *pListener);
        EXPECT_EQ(response.m_body, "ok");
        EXPECT_EQ(response.m_codes.front(), EHttpNetworkUp);
        EXPECT_EQ(pListener->Count(EHttpNoNetwork), 0);
        // Compares two truths: the header must be found at the first server and must be absent at
        // the second, so a header set on one slot does not leak into another.
        EXPECT_EQ(pServer->Request().find("X-Asked: while dialling\r\n") != std::string::npos, pServer == &server);
    }
    EXPECT_EQ(other.Codes(), std::vector<int32_t>());
    // The connection is released as the core goes, so the counters are read after that. One
    // established and one released means both requests shared a single connection.
    m_pCore->StopThread();
    m_pCore.reset();
    record = GetConnectionManagerRecord();
    EXPECT_EQ(record.nEstablished, 1);
    EXPECT_EQ(record.nReleased, 1);
}

TEST_F(HTTPCore, WithoutANetworkAStartedSlotReportsOncePerSecond)
{
    // Under the fake clock the reports fall at exactly 0, 1000 and 2000 ms, which gives the three
    // counted at the end.
    EnableFakeClock();
    SetNetworkMode(NetworkMode::Refused);
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 0, "http://127.0.0.1:9/");
    ASSERT_EQ(Core().Start(nId), 0);
    ASSERT_TRUE(listener.WaitForCode(EHttpNoNetwork));
    AdvanceWhenWaiting(1000);
    ASSERT_TRUE(listener.WaitForCode(EHttpNoNetwork, 2));
    AdvanceWhenWaiting(1000);
    ASSERT_TRUE(listener.WaitForCode(EHttpNoNetwork, 3));
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    // Moves time on well after the close; a slot still being retried would add a fourth report.
    AdvanceWhenWaiting(CHTTPCore::IDLE_TIMEOUT_MS);
    EXPECT_EQ(Core().GetStatus(nId), -1);
    EXPECT_EQ(listener.Count(EHttpNoNetwork), 3);
    std::vector<int32_t> codes = listener.Codes();
    EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](int32_t c) { return c == EHttpNoNetwork; }));
}

TEST_F(HTTPCore, NetworkArrivingLaterLetsTheWaitingSlotGoOn)
{
    EnableFakeClock();
    SetNetworkMode(NetworkMode::Refused);
    CScriptedServer server(CServerScript().ReadRequest().Send(OK_REPLY));
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 0, server.Url("/"));
    ASSERT_EQ(Core().Start(nId), 0);
    // The refusal must be seen before the mode changes, or the first try could already succeed and
    // the order checked below would not hold.
    ASSERT_TRUE(listener.WaitForCode(EHttpNoNetwork));
    SetNetworkMode(NetworkMode::Connected);
    AdvanceWhenWaiting(1000);
    ASSERT_TRUE(listener.WaitForEnd());
    Response response = Finish(nId, listener);
    EXPECT_EQ(response.m_body, "ok");
    EXPECT_EQ(response.m_codes.front(), EHttpNoNetwork);
    // In second place, so there was just one refusal before the network came.
    EXPECT_EQ(response.m_codes[1], EHttpNetworkUp);
}

TEST_F(HTTPCore, CloseDuringAConnectLeavesNothingBehind)
{
    CBlackHoleListener hole;
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 0, "http://127.0.0.1:" + std::to_string(hole.Port()) + "/");
    ASSERT_EQ(Core().Start(nId), 0);
    ASSERT_TRUE(listener.WaitForCode(EHttpNetworkUp));
    // The connect now runs (or waits for its answer, which never comes).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    std::vector<int32_t> codes = listener.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EHttpConnected), 0);
    // A close that meets the connect under way may add a cancellation; one that comes earlier
    // leaves the network code as the last.
    EXPECT_TRUE(codes.back() == EHttpNetworkUp || codes.back() == EHttpCancelled);
    // The core goes on serving.
    CScriptedServer server(CServerScript().ReadRequest().Send(OK_REPLY));
    EXPECT_EQ(Get(server.Url("/")).m_body, "ok");
}

TEST_F(HTTPCore, SlotsRunSideBySide)
{
    std::vector<std::unique_ptr<CScriptedServer>> servers;
    std::vector<std::unique_ptr<CRecordingListener>> listeners;
    std::vector<int32_t> ids;
    for (int i = 0; i < CHTTPCore::SLOT_COUNT; ++i) {
        // Each server sends a different body, so a reply stored in the wrong slot would show.
        std::string body = "reply " + std::to_string(i);
        servers.push_back(std::make_unique<CScriptedServer>(CServerScript().ReadRequest().Send(
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)));
        // Held by pointer: the core keeps the listener's address, which must not change as the
        // vector grows, and the mutex inside makes a listener impossible to move or copy.
        listeners.push_back(std::make_unique<CRecordingListener>());
        ids.push_back(OpenWith(*listeners.back(), 0, servers.back()->Url("/")));
    }
    // All slots are opened before the first is started, so that every slot is in use at the same
    // time.
    for (int32_t nId : ids)
        ASSERT_EQ(Core().Start(nId), 0);
    for (int i = 0; i < CHTTPCore::SLOT_COUNT; ++i) {
        ASSERT_TRUE(listeners[i]->WaitForEnd());
        EXPECT_EQ(Finish(ids[i], *listeners[i]).m_body, "reply " + std::to_string(i));
    }
}

// Over a cellular connection (Wi-Fi off), a slot whose response is in and whose connection
// stays open; the worker idles under the test clock.
class HTTPCoreWifi : public HTTPCore {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on an open
    // slot and a live connection.
    void SetUp() override
    {
        HTTPCore::SetUp();
        EnableFakeClock();
        // Wi-Fi goes off before the request starts, so the connection it sets up is the cellular
        // one.
        SetWifiAndWait(0);
        m_nId = OpenWith(m_listener, 0, m_server.Url("/"));
        ASSERT_EQ(Core().Start(m_nId), 0);
        ASSERT_TRUE(m_listener.WaitForEnd());
        // Earlier releases are counted as well, so the tests compare against this value and not
        // against zero.
        m_nReleased = GetConnectionManagerRecord().nReleased;
        ASSERT_TRUE(IsConnectionUp(true));
    }
    // ReadUntilClose keeps the server's end open after the reply, so the connection lasts until
    // the core drops it.
    CScriptedServer m_server { CServerScript().ReadRequest().Send(OK_REPLY).ReadUntilClose() };
    CRecordingListener m_listener;
    int32_t m_nId { 0 };
    int m_nReleased { 0 };
};

TEST_F(HTTPCoreWifi, ComingUpReleasesTheCellularConnectionOnceTheLastSlotCloses)
{
    int32_t nId = m_nId;
    int nReleased = m_nReleased;

    // Wi-Fi is up, but the slot still uses the cellular connection, so the release is only marked
    // as pending: the counter stays and the connection remains up.
    SetWifiAndWait(0x10);
    EXPECT_EQ(GetConnectionManagerRecord().nReleased, nReleased);
    EXPECT_TRUE(IsConnectionUp(true));
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    // The release follows the pass of the close; the next command comes after it.
    Core().GetStatus(nId);
    EXPECT_EQ(GetConnectionManagerRecord().nReleased, nReleased + 1);
    EXPECT_FALSE(IsConnectionUp(true));

    // With no slot in use the release follows at once.
    CScriptedServer again(CServerScript().ReadRequest().Send(OK_REPLY));
    SetWifiAndWait(0);
    // Get closes its slot before it returns, so the cellular connection is up again with nobody
    // using it.
    EXPECT_EQ(Get(again.Url("/")).m_body, "ok");
    SetWifiAndWait(0x10);
    // One more than before, this time without a close or another command to bring it about.
    EXPECT_EQ(GetConnectionManagerRecord().nReleased, nReleased + 2);
}

TEST_F(HTTPCoreWifi, GoingDownForgetsAPendingRelease)
{
    int32_t nId = m_nId;
    int nReleased = m_nReleased;
    // Up and down again while the slot is open: the first change marks the release, the second
    // withdraws it, and the close then finds nothing pending.
    SetWifiAndWait(0x10);
    SetWifiAndWait(0);
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    // As above, a command that is answered after the close's pass, so a wrong release would
    // already be counted.
    Core().GetStatus(nId);
    EXPECT_EQ(GetConnectionManagerRecord().nReleased, nReleased);
    EXPECT_TRUE(IsConnectionUp(true));
}

TEST_F(HTTPCore, IdleTimeOutsDropOpenConnections)
{
    EnableFakeClock();
    // Promises 10 bytes and sends 3, so this response stays incomplete; the other server completes
    // its reply but also holds its connection open.
    CScriptedServer server(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc").ReadUntilClose());
    CScriptedServer complete(CServerScript().ReadRequest().Send(OK_REPLY).ReadUntilClose());
    CRecordingListener incomplete;
    CRecordingListener done;
    int32_t nIncomplete = OpenWith(incomplete, 0, server.Url("/"));
    int32_t nDone = OpenWith(done, 0, complete.Url("/"));
    ASSERT_EQ(Core().Start(nIncomplete), 0);
    ASSERT_EQ(Core().Start(nDone), 0);
    // Both slots must have become quiet before time is advanced, since activity on a connection
    // would disturb the count of idle time-outs.
    ASSERT_TRUE(incomplete.WaitForCode(EHttpBodyStored));
    ASSERT_TRUE(done.WaitForEnd());
    for (int i = 0; i < CHTTPCore::IDLE_LIMIT; ++i)
        AdvanceWhenWaiting(CHTTPCore::IDLE_TIMEOUT_MS);
    // 24 in a row are not enough ...
    EXPECT_EQ(Core().GetStatus(nIncomplete), 200);
    EXPECT_EQ(incomplete.Count(EHttpIdleClose), 0);
    // ... and the command just now began the count again.
    for (int i = 0; i <= CHTTPCore::IDLE_LIMIT; ++i)
        AdvanceWhenWaiting(CHTTPCore::IDLE_TIMEOUT_MS);
    ASSERT_TRUE(incomplete.WaitForCode(EHttpIdleClose));
    // The servers finish only when their connections are closed, so both were dropped, the
    // completed one included.
    EXPECT_TRUE(server.WaitFinished(1));
    EXPECT_TRUE(complete.WaitFinished(1));
    // The completed slot lost its connection silently: its response was already in, so there is no
    // failure to report.
    EXPECT_EQ(done.Count(EHttpIdleClose), 0);
    EXPECT_EQ(done.FirstFailure(), 0);
    // The slots stay open for their owners.
    EXPECT_EQ(Core().GetStatus(nIncomplete), 200);
    EXPECT_EQ(Core().Close(nIncomplete, nullptr), 0);
    EXPECT_EQ(Core().Close(nDone, nullptr), 0);
}

TEST_F(HTTPCore, LostNetworkDropsOpenConnections)
{
    EnableFakeClock();
    CScriptedServer server(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc").ReadUntilClose());
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 0, server.Url("/"));
    ASSERT_EQ(Core().Start(nId), 0);
    // Part of the body is in and 7 bytes are outstanding when the network goes.
    ASSERT_TRUE(listener.WaitForCode(EHttpBodyStored));
    SetConnectionStatus(CONNMGR_STATUS_DISCONNECTED);
    // A single idle time-out is enough for the worker to notice the lost network, where idleness
    // alone needs more than IDLE_LIMIT of them.
    AdvanceWhenWaiting(CHTTPCore::IDLE_TIMEOUT_MS);
    ASSERT_TRUE(listener.WaitForCode(EHttpNetworkGone));
    EXPECT_TRUE(server.WaitFinished(1));
    // Losing the connection does not close the slot; that is still up to its owner.
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
}

} // namespace
