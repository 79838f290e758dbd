/*
 * Runs the HTTP core against real programs: a Python server, nginx and tinyproxy. The tests write
 * generated text into a peer's document root and fetch it, or upload it and read the peer's
 * answer, then compare whole bodies or SHA-256 digests. Uploads advance in step with the listener:
 * a piece is handed over only after a further ready notice has come. Encodings and the proxy's
 * part do not show in the body, so they are checked in the captured log and in the proxy's own
 * log.
 */
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"

using namespace testsupport;

namespace {

std::string Content(size_t n)
{
    // Numbered lines make a lost, repeated or swapped block show up in a comparison. The result
    // depends on n alone, and the cut at the end usually falls inside a line.
    std::string text;
    for (size_t i = 0; text.size() < n; ++i)
        text += "<track id=\"" + std::to_string(i) + "\" title=\"Song " + std::to_string(i * 7) + "\"/>\n";
    text.resize(n);
    return text;
}

std::string Sha256(const std::string& bytes)
{
    // sha256sum prints the digest, blanks and a file name, so the text up to the first space is
    // the digest.
    std::string sum = Filter("sha256sum", bytes);
    return sum.substr(0, sum.find(' '));
}

class HTTPPeers : public HTTPCoreTest {
protected:
    // Uploads a body through the core and returns the peer's answer.
    Response Upload(const std::string& url, const std::string& body, bool bChunked, size_t nPiece)
    {
        CRecordingListener listener;
        int32_t nId = OpenWith(listener, 1, url);
        // These checks are EXPECT because gtest's ASSERT returns without a value, which a method
        // returning a Response cannot do.
        EXPECT_GT(nId, 0);
        EXPECT_EQ(Core().SetHeader(nId, u"Content-Type", u"binary/octet-stream"), 0);
        // Has to precede Start, which sends the head. With no length set, the POST goes out
        // chunked.
        if (!bChunked) {
            EXPECT_EQ(Core().SetBodyLength(nId, static_cast<int32_t>(body.size())), 0);
        }
        EXPECT_EQ(Core().Start(nId), 0);
        int nReady = 0;
        // 100000 bytes in pieces of 4000 make 25 rounds; 50000 in pieces of 8000 make six full
        // ones and a last of 2000.
        for (size_t at = 0; at < body.size(); at += nPiece) {
            EXPECT_TRUE(listener.WaitForCode(EHttpReadyForBody, ++nReady));
            size_t n = std::min(nPiece, body.size() - at);
            EXPECT_EQ(Core().SendBody(nId, reinterpret_cast<const BYTE*>(body.data() + at), static_cast<int32_t>(n)), 0);
        }
        // A counted body ends at its announced length, but a chunked one needs an empty piece,
        // which waits for a ready notice of its own: the 26th after 25 pieces.
        if (bChunked) {
            EXPECT_TRUE(listener.WaitForCode(EHttpReadyForBody, ++nReady));
            EXPECT_EQ(Core().SendBody(nId, nullptr, 0), 0);
        }
        EXPECT_TRUE(listener.WaitForEnd());
        return Finish(nId, listener);
    }
};

TEST_F(HTTPPeers, PythonServesCountedBodies)
{
    CPythonHttpPeer python;
    std::string big = Content(300000);
    WriteFileText(python.DocumentRoot() + "/results.xml", big);
    WriteFileText(python.DocumentRoot() + "/empty.txt", "");

    Response response = Get(python.Url("/results.xml"));
    EXPECT_EQ(response.m_nFailure, 0);
    EXPECT_EQ(response.m_nStatus, 200);
    EXPECT_EQ(response.m_body.size(), big.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 300000-byte strings.
    EXPECT_TRUE(response.m_body == big);
    // A counted body reports its pieces as they come.
    EXPECT_GT(std::count(response.m_codes.begin(), response.m_codes.end(), EHttpBodyStored), 1);

    Response empty = Get(python.Url("/empty.txt"));
    EXPECT_EQ(empty.m_nFailure, 0);
    EXPECT_EQ(empty.m_body, "");

    // A 404 is a complete exchange: the failure code stays 0 and only the status tells.
    Response missing = Get(python.Url("/missing.xml"));
    EXPECT_EQ(missing.m_nFailure, 0);
    EXPECT_EQ(missing.m_nStatus, 404);
}

TEST_F(HTTPPeers, PythonTakesCountedAndChunkedUploads)
{
    CPythonHttpPeer python;
    std::string body = Content(100000);
    std::string const expected = "length 100000\nchunked %d\nsha256 " + Sha256(body) + "\n";
    for (bool bChunked : { false, true }) {
        SCOPED_TRACE(bChunked ? "chunked" : "counted");
        Response response = Upload(python.Url("/v2/?method=search"), body, bChunked, 4000);
        EXPECT_EQ(response.m_nFailure, 0);
        // The template is copied for each round, since the replacement uses up its %d.
        std::string answer = expected;
        answer.replace(answer.find("%d"), 2, bChunked ? "1" : "0");
        EXPECT_EQ(response.m_body, answer);
    }
    EXPECT_TRUE(python.Upload(2) == body);
}

TEST_F(HTTPPeers, NginxSendsGzipChunkedAndCountedBodies)
{
    CNginxPeer nginx;
    std::string xml = Content(250000);
    WriteFileText(nginx.DocumentRoot() + "/reply.xml", xml);
    std::string binary = Content(70000);
    WriteFileText(nginx.DocumentRoot() + "/preview.bin", binary);

    platform::testing::DebugCapture capture;
    Response gzipped = Get(nginx.Url("/reply.xml"), true);
    EXPECT_EQ(gzipped.m_nFailure, 0);
    EXPECT_TRUE(gzipped.m_body == xml);
    // The body arrives already unpacked, so only the logged headers prove that it travelled
    // compressed and chunked.
    EXPECT_TRUE(capture.Contains("Transfer-Encoding: chunked\n"));
    EXPECT_TRUE(capture.Contains("Content-Encoding: gzip\n"));

    // Without gzip the same file comes counted, and so does a type nginx does not compress.
    Response plain = Get(nginx.Url("/reply.xml"));
    EXPECT_EQ(plain.m_nFailure, 0);
    EXPECT_TRUE(plain.m_body == xml);
    Response counted = Get(nginx.Url("/preview.bin"), true);
    EXPECT_EQ(counted.m_nFailure, 0);
    EXPECT_TRUE(counted.m_body == binary);
}

TEST_F(HTTPPeers, TinyproxyCarriesRequestsAsTheProxySetting)
{
    CPythonHttpPeer python;
    CTinyproxyPeer proxy;
    std::string body = Content(50000);
    WriteFileText(python.DocumentRoot() + "/reply.xml", body);
    m_settings.m_strings[u"proxy"] = u"127.0.0.1:" + Wide(std::to_string(proxy.Port()));

    Response response = Get(python.Url("/reply.xml"));
    EXPECT_EQ(response.m_nFailure, 0);
    EXPECT_TRUE(response.m_body == body);
    EXPECT_EQ(GetProxyPort(), proxy.Port());

    Response upload = Upload(python.Url("/upload"), body, false, 8000);
    EXPECT_EQ(upload.m_nFailure, 0);
    EXPECT_EQ(upload.m_body, "length 50000\nchunked 0\nsha256 " + Sha256(body) + "\n");
    // The request went through the proxy: it shows in tinyproxy's log.
    EXPECT_NE(proxy.Log().find("/reply.xml"), std::string::npos);
}

} // namespace
