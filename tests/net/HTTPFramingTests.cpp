#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/ScriptedServer.h"

#include "platform/core/text.h"

using testsupport::CScriptedServer;
using testsupport::CServerScript;

namespace {

class HTTPFraming : public HTTPCoreTest {
protected:
    // Serves one scripted reply and runs a GET against it.
    Response Exchange(const std::string& reply, std::vector<size_t> splits = {}, bool bWaitForClose = false,
                      bool bHoldOpen = false)
    {
        CServerScript script;
        script.ReadRequest().Send(reply, std::move(splits));
        if (bHoldOpen)
            script.ReadUntilClose();
        CScriptedServer server(script);
        Response response = Get(server.Url("/reply"), false, bWaitForClose);
        m_request = server.Request();
        return response;
    }
    std::string m_request;
};

// The request body sender on the test's thread: the listener only tells it when the next
// piece may go (notification 2), as the recorder's capture thread does.
void SendPieces(CHTTPCore& core, int32_t nId, const CRecordingListener& listener, const std::vector<std::string>& pieces)
{
    int nReady = 0;
    for (const std::string& piece : pieces) {
        ASSERT_TRUE(listener.WaitForCode(EHttpReadyForBody, ++nReady));
        ASSERT_EQ(core.SendBody(nId, reinterpret_cast<const BYTE*>(piece.data()), static_cast<int32_t>(piece.size())),
                  0);
    }
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(HTTPFraming, RequestHeadHoldsHostWithItsPortAndTheHeadersInNameOrder)
{
    CScriptedServer server(
        CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok").ReadUntilClose());
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 0, server.Url("/v2/?method=search&lang=en"));
    ASSERT_GT(nId, 0);
    EXPECT_EQ(Core().SetHeader(nId, u"User-Agent", u"first"), 0);
    EXPECT_EQ(Core().SetHeader(nId, u"content-type", u"text/xml"), 0);
    // A second value for the same name, in any case, replaces the first.
    EXPECT_EQ(Core().SetHeader(nId, u"USER-AGENT", u"AppNumber=10"), 0);
    EXPECT_EQ(Core().AcceptGzip(nId), 0);
    EXPECT_EQ(Core().Start(nId), 0);
    ASSERT_TRUE(listener.WaitForEnd());
    Response response = Finish(nId, listener);
    EXPECT_EQ(response.m_nFailure, 0);
    EXPECT_EQ(server.Request(), "GET /v2/?method=search&lang=en HTTP/1.1\r\n"
                                "Host: 127.0.0.1:" +
                                    std::to_string(server.Port()) +
                                    "\r\n"
                                    "Accept-Encoding: gzip\r\n"
                                    "content-type: text/xml\r\n"
                                    "User-Agent: AppNumber=10\r\n"
                                    "\r\n");
    // Network up, connected, status, headers, body, complete.
    std::vector<int32_t> expected { EHttpNetworkUp, EHttpConnected, EHttpStatusRead, EHttpHeadersRead, EHttpComplete };
    EXPECT_EQ(response.m_codes, expected);
}

TEST_F(HTTPFraming, HeadForms)
{
    struct Case {
        const char* m_pszName;
        int32_t m_nMethod;
        uint16_t m_nPort;
        int32_t m_nBodyLength;
        const char16_t* m_pszProxy;
        std::string m_head;
    } const cases[] = {
        { "port 80", 0, 80, -1, u"", "GET /a?b=1 HTTP/1.1\r\nHost: vireko.example\r\n\r\n" },
        { "port 8080", 0, 8080, -1, u"", "GET /a?b=1 HTTP/1.1\r\nHost: vireko.example:8080\r\n\r\n" },
        { "counted POST", 1, 80, 118, u"",
          "POST /a?b=1 HTTP/1.1\r\nHost: vireko.example\r\nContent-Length: 118\r\n\r\n" },
        { "chunked POST", 1, 80, -1, u"",
          "POST /a?b=1 HTTP/1.1\r\nHost: vireko.example\r\nTransfer-Encoding: chunked\r\n\r\n" },
        { "proxy", 0, 80, -1, u"proxy.example",
          "GET http://vireko.example/a?b=1 HTTP/1.1\r\nHost: vireko.example\r\nProxy-Connection: Keep-Alive\r\n\r\n" },
        { "proxy, port 8080", 1, 8080, -1, u"proxy.example",
          "POST http://vireko.example:8080/a?b=1 HTTP/1.1\r\nHost: vireko.example:8080\r\n"
          "Transfer-Encoding: chunked\r\nProxy-Connection: Keep-Alive\r\n\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        CHTTPEntry entry;
        entry.Open(1, c.m_nMethod, u"vireko.example", c.m_nPort, u"/a?b=1");
        entry.m_nBodyLength = c.m_nBodyLength;
        entry.m_proxyHost = c.m_pszProxy;
        EXPECT_EQ(entry.BuildHead(), c.m_head);
        delete entry.Close();
    }
}

TEST_F(HTTPFraming, ChunkedUploadGoesOutAsSizedPiecesAndAnEmptyLast)
{
    CScriptedServer server(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 1, server.Url("/upload"));
    ASSERT_EQ(Core().Start(nId), 0);
    std::string first = Repeat('a', 80);
    std::string second = Repeat('b', 38);
    SendPieces(Core(), nId, listener, { first, second, "" });
    ASSERT_TRUE(listener.WaitForEnd());
    EXPECT_EQ(Finish(nId, listener).m_nFailure, 0);
    std::string request = server.Request();
    std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, "50\r\n" + first + "\r\n26\r\n" + second + "\r\n0\r\n\r\n");
    EXPECT_NE(request.find("\r\nTransfer-Encoding: chunked\r\n"), std::string::npos);
}

TEST_F(HTTPFraming, CountedUploadSendsItsPiecesAsTheyAre)
{
    CScriptedServer server(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 1, server.Url("/upload"));
    ASSERT_EQ(Core().SetBodyLength(nId, 118), 0);
    ASSERT_EQ(Core().Start(nId), 0);
    std::string first = Repeat('a', 80);
    std::string second = Repeat('b', 38);
    ASSERT_TRUE(listener.WaitForCode(EHttpReadyForBody));
    ASSERT_EQ(Core().SendBody(nId, reinterpret_cast<const BYTE*>(first.data()), 80), 0);
    ASSERT_TRUE(listener.WaitForCode(EHttpReadyForBody, 2));
    // A piece past the announced length would break the framing and is refused.
    EXPECT_EQ(Core().SendBody(nId, reinterpret_cast<const BYTE*>(second.data()), 39), -1);
    ASSERT_EQ(Core().SendBody(nId, reinterpret_cast<const BYTE*>(second.data()), 38), 0);
    ASSERT_TRUE(listener.WaitForEnd());
    Response response = Finish(nId, listener);
    EXPECT_EQ(response.m_nFailure, 0);
    // After the last piece no further notification 2 comes.
    EXPECT_EQ(listener.Count(EHttpReadyForBody), 2);
    std::string request = server.Request();
    EXPECT_NE(request.find("\r\nContent-Length: 118\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), first + second);
}

TEST_F(HTTPFraming, ReaderCodes)
{
    std::string const ok = "HTTP/1.1 200 OK\r\n";
    std::string const chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    std::string const data26 = "abcdefghijklmnopqrstuvwxyz";
    std::string const splitChunks = chunked + "1A\r\n" + data26 + "\r\na\r\n0123456789\r\n0\r\n\r\n";
    size_t const sizeLine = chunked.size();
    struct Case {
        const char* m_pszName;
        std::string m_reply;
        std::vector<size_t> m_splits;
        int32_t m_nFailure;
        std::string m_body;
        int32_t m_nStatus;
    } const cases[] = {
        { "HTTP/1.0 status line", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi", {}, EHttpBadStatusLine, "", 0 },
        { "status line too short", "HTTP/1.1 20\r\n\r\n", {}, EHttpBadStatusLine, "", 0 },
        { "status without a blank", "HTTP/1.1-200 OK\r\n\r\n", {}, EHttpBadStatusLine, "", 0 },
        { "status line split", ok + "Content-Length: 2\r\n\r\nhi", { 4, 10 }, 0, "hi", 200 },
        { "header without a colon", ok + "Broken header\r\n\r\n", {}, EHttpBadHeaderLine, "", 200 },
        { "split chunk-size lines, upper and lower case", splitChunks,
          { sizeLine + 1, sizeLine + 3, sizeLine + 4 + 26 + 1, sizeLine + 4 + 28 + 2 }, 0, data26 + "0123456789", 200 },
        { "chunk extension and trailer", chunked + "5;name=x\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n", {}, 0, "hello",
          200 },
        { "too many bytes for the length", ok + "Content-Length: 5\r\n\r\nhello!!", {}, 0, "hello", 200 },
        { "length split from body", ok + "Content-Length: 5\r\n\r\nhello", { ok.size() + 20 }, 0, "hello", 200 },
        { "Content-Length 0", ok + "Content-Length: 0\r\n\r\n", {}, 0, "", 200 },
        { "404 with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", {}, 0, "gone", 404 },
        { "no length and no chunking", ok + "\r\nbody", {}, EHttpNoLength, "", 200 },
        { "length not a number", ok + "Content-Length: 12abc\r\n\r\nbody", {}, EHttpNoLength, "", 200 },
        { "negative length", ok + "Content-Length: -5\r\n\r\nbody", {}, EHttpNoLength, "", 200 },
        { "chunk size not hexadecimal", chunked + "zz\r\nhello\r\n0\r\n\r\n", {}, EHttpNoLength, "", 200 },
        { "chunk size too big", chunked + "FFFFFFFFF\r\nx\r\n", {}, EHttpNoLength, "", 200 },
        { "status line longer than the buffer", "HTTP/1.1 200 " + Repeat('x', 20000), {}, EHttpBadStatusLine, "", 0 },
        { "header line longer than the buffer", ok + "X-Long: " + Repeat('x', 20000) + "\r\n\r\n", {},
          EHttpBadHeaderLine, "", 200 },
        { "chunk-size line longer than the buffer", chunked + Repeat('1', 20000), {}, EHttpNoLength, "", 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        Response response = Exchange(c.m_reply, c.m_splits, false, c.m_nFailure != 0);
        EXPECT_EQ(response.m_nFailure, c.m_nFailure);
        EXPECT_EQ(response.m_nStatus, c.m_nStatus);
        if (c.m_nFailure == 0) {
            EXPECT_EQ(response.m_body, c.m_body);
            EXPECT_EQ(std::count(response.m_codes.begin(), response.m_codes.end(), EHttpComplete), 1);
        } else {
            EXPECT_EQ(std::count(response.m_codes.begin(), response.m_codes.end(), EHttpComplete), 0);
        }
    }
}

// "Content-Length: 2147483647" from any server, or anyone on the path, must not make the
// client ask for 2 GiB: a length beyond the memory sink's limit is refused at once with
// the sink's code, and nothing is kept.
TEST_F(HTTPFraming, HugeAnnouncedLengthIsRefusedWithoutTheMemory)
{
    std::string const ok = "HTTP/1.1 200 OK\r\n";
    ASSERT_EQ(Exchange(ok + "Content-Length: 2\r\n\r\nhi").m_body, "hi");
    long nPeakBefore = testsupport::ProcessMemoryKiB("VmPeak");
    ASSERT_GT(nPeakBefore, 0);
    for (const char* pszLength : { "2147483647", "33554433" }) {
        SCOPED_TRACE(pszLength);
        Response response = Exchange(ok + "Content-Length: " + pszLength + "\r\n\r\nabc", {}, false, true);
        EXPECT_EQ(response.m_nFailure, EHttpSinkRefusedResponse);
        EXPECT_EQ(response.m_body, "");
    }
    EXPECT_LT(testsupport::ProcessMemoryKiB("VmPeak") - nPeakBefore, 256 * 1024);
}

// A slot's readers on a response as the receives give it, 8192 bytes at a time; the first
// failure it reported, or 0, and the body.
struct Read {
    int32_t m_nFailure { 0 };
    std::string m_body;
    size_t m_nFed { 0 }; // the bytes given before the readers stopped
    size_t m_nHeaders { 0 };
    int m_nStoredReports { 0 };
};

Read ReadResponse(const std::string& response)
{
    CRecordingListener listener;
    CHTTPEntry entry;
    entry.Open(1, 0, u"vireko.example", 80, u"/");
    entry.SetListener(&listener);
    Read read;
    while (read.m_nFed < response.size()) {
        size_t n = std::min<size_t>(CHTTPEntry::RECEIVE_BUFFER_SIZE, response.size() - read.m_nFed);
        bool bOk = entry.ProcessReceived(reinterpret_cast<const BYTE*>(response.data()) + read.m_nFed, static_cast<int32_t>(n));
        read.m_nFed += n;
        if (!bOk)
            break;
    }
    read.m_nFailure = listener.FirstFailure();
    read.m_nHeaders = entry.m_headers.size();
    read.m_nStoredReports = listener.Count(EHttpBodyStored);
    if (CHTTPBodySink* pSink = entry.m_pSink; pSink && pSink->GetData())
        read.m_body.assign(reinterpret_cast<const char*>(pSink->GetData()), static_cast<size_t>(pSink->GetLength()));
    delete entry.Close();
    return read;
}

// Nothing but their bytes bounds the header lines of a response, and each distinct name
// costs the header map some 120 bytes however short its line: 32 MB of them (as long as a
// body may be) would cost 400 MB. A head beyond 256 KB is refused as a header line longer
// than the buffer is, before it costs more; each case runs in a child under a memory ceiling.
TEST(HTTPHead, HeaderLinesBeyondAnyHeadAreRefusedWithoutTheirMemory)
{
    std::string const ok = "HTTP/1.1 200 OK\r\n";
    auto head = [&](const std::function<std::string(size_t)>& line) {
        std::string response = ok;
        for (size_t i = 0; response.size() < (32u << 20); ++i)
            response += line(i);
        return response + "Content-Length: 2\r\n\r\nok";
    };
    const struct {
        const char* m_pszName;
        std::string m_response;
    } cases[] = {
        { "short lines of distinct names", head([](size_t i) { return "h" + std::to_string(i) + ":\r\n"; }) },
        { "long lines of distinct names",
          head([](size_t i) { return "h" + std::to_string(i) + ": " + std::string(4000, 'x') + "\r\n"; }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        testsupport::ChildMemory child = testsupport::RunMeasuredInChild(
            [&] {
                Read read = ReadResponse(c.m_response);
                return read.m_nFailure == EHttpBadHeaderLine && read.m_nFed <= CHTTPEntry::MAX_HEADER_BYTES + 32768 ? 0 : 1;
            },
            30000, 64 * 1024);
        EXPECT_TRUE(testsupport::EndedWithin(child, { .nMostResidentRiseKiB = 8 * 1024 }));
    }
}

// A head of many header lines reads up to the bound, which counts every byte after the
// status line up to the body, and fails one byte beyond it.
TEST(HTTPHead, AHeadOfManyLinesReadsUpToTheBound)
{
    std::string const status = "HTTP/1.1 200 OK\r\n";
    std::string const end = "Content-Length: 2\r\n\r\n";
    auto withLines = [&](size_t nBytes) {
        std::string lines;
        size_t nLeft = nBytes - end.size();
        // Lines of 4000 bytes, which a receive of 8192 never leaves too long for the
        // buffer, and the rest in one or two.
        for (int i = 0; nLeft > 0; ++i) {
            size_t nLine = nLeft >= 8000 ? 4000 : nLeft > 4000 ? nLeft / 2 : nLeft;
            std::string name = "X-" + std::to_string(100000 + i) + ": ";
            lines += name + std::string(nLine - name.size() - 2, 'v') + "\r\n";
            nLeft -= nLine;
        }
        return status + lines + end + "ok";
    };
    Read whole = ReadResponse(withLines(CHTTPEntry::MAX_HEADER_BYTES));
    EXPECT_EQ(whole.m_nFailure, 0);
    EXPECT_EQ(whole.m_body, "ok");
    EXPECT_GT(whole.m_nHeaders, 60u);
    EXPECT_EQ(ReadResponse(withLines(CHTTPEntry::MAX_HEADER_BYTES + 1)).m_nFailure, EHttpBadHeaderLine);
}

// Every report of stored body bytes is a message to the UI thread. A body of one-byte
// chunks gets one for each received block that stored any, as a counted body does, not one
// for each chunk. A receive holds some 1365 of them whatever the body's length: a megabyte
// (128 receives) tells the two apart as well as the 5.6 million chunks of the longest body
// would, at a thirty-second of the time.
TEST(HTTPBody, TinyChunksAreReportedOncePerReceive)
{
    std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    size_t const nChunks = ((1u << 20) - 64) / 6;
    response.reserve(response.size() + 6 * nChunks + 5);
    for (size_t i = 0; i < nChunks; ++i)
        response += "1\r\nx\r\n";
    response += "0\r\n\r\n";
    Read read = ReadResponse(response);
    EXPECT_EQ(read.m_nFailure, 0);
    EXPECT_EQ(read.m_body, std::string(nChunks, 'x'));
    size_t const nReceives = (response.size() + CHTTPEntry::RECEIVE_BUFFER_SIZE - 1) / CHTTPEntry::RECEIVE_BUFFER_SIZE;
    EXPECT_GE(read.m_nStoredReports, 1);
    EXPECT_LE(static_cast<size_t>(read.m_nStoredReports), nReceives);
}

TEST_F(HTTPFraming, ServerClosesEarlyOrAfterTheResponse)
{
    Response early = Exchange("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd");
    EXPECT_EQ(early.m_nFailure, EHttpClosedEarly);

    Response after = Exchange("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", {}, true);
    EXPECT_EQ(after.m_nFailure, 0);
    EXPECT_EQ(after.m_body, "hi");
    ASSERT_GE(after.m_codes.size(), 2u);
    EXPECT_EQ(after.m_codes[after.m_codes.size() - 2], EHttpComplete);
    EXPECT_EQ(after.m_codes.back(), EHttpClosedAfterCompletion);
}

TEST_F(HTTPFraming, HeaderValuesAreTakenAfterTheBlanksAndSecretsStayOutOfTheLog)
{
    platform::testing::DebugCapture capture;
    Response response = Exchange("HTTP/1.1 200 OK\r\nX-A:v1\r\nX-B:   \tv2\r\nX-C: v3 \r\n"
                                 "Set-Cookie: session=s3cr3t\r\nAuthorization: Basic c2VjcmV0\r\n"
                                 "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(response.m_nFailure, 0);
    EXPECT_TRUE(capture.Contains("[VIREKO] CHTTPEntry::ParseHeaders(1) X-A: v1\n"));
    EXPECT_TRUE(capture.Contains("[VIREKO] CHTTPEntry::ParseHeaders(1) X-B: v2\n"));
    EXPECT_TRUE(capture.Contains("[VIREKO] CHTTPEntry::ParseHeaders(1) X-C: v3 \n"));
    EXPECT_TRUE(capture.Contains("Set-Cookie: (hidden)\n"));
    EXPECT_FALSE(capture.Contains("s3cr3t"));
    EXPECT_FALSE(capture.Contains("c2VjcmV0"));
}

TEST_F(HTTPFraming, FailuresAreLoggedWithTheSlot)
{
    platform::testing::DebugCapture capture;
    CScriptedServer server(CServerScript().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\n").ReadUntilClose());
    Response response = Get(server.Url("/v2/?method=x"));
    EXPECT_EQ(response.m_nFailure, EHttpBadStatusLine);
    EXPECT_TRUE(capture.Contains("[VIREKO] HTTP core id: 1 error: 13 host: 127.0.0.1 path: /v2/?method=x port " +
                                 std::to_string(server.Port()) + "\n"));
}

TEST_F(HTTPFraming, ThroughAProxyTheTargetIsAbsolute)
{
    // The scripted server stands as the proxy; the service's name is never resolved.
    CScriptedServer proxy(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    platform::testing::SetProviderProxy(u"127.0.0.1:" + Wide(std::to_string(proxy.Port())));
    Response response = Get("http://vireko.test:8080/v2/?method=search");
    EXPECT_EQ(response.m_nFailure, 0);
    EXPECT_EQ(response.m_body, "ok");
    EXPECT_EQ(proxy.Request(), "GET http://vireko.test:8080/v2/?method=search HTTP/1.1\r\n"
                               "Host: vireko.test:8080\r\n"
                               "Proxy-Connection: Keep-Alive\r\n"
                               "\r\n");
}

TEST_F(HTTPFraming, UnresolvedHostAndRefusedConnect)
{
    Response unresolved = Get("http://nowhere.example/");
    EXPECT_EQ(unresolved.m_nFailure, EHttpNotResolved);
    std::vector<int32_t> expected { EHttpNetworkUp, EHttpNotResolved };
    EXPECT_EQ(unresolved.m_codes, expected);

    Response refused = Get("http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/");
    EXPECT_EQ(refused.m_nFailure, EHttpConnectFailed);
}

} // namespace
