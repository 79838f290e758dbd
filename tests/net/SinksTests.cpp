#include "net/HTTPGzipSink.h"
#include "net/HTTPMemorySink.h"
#include "tests/support/Peers.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <string>

using testsupport::Filter;

namespace {

std::string Text(size_t n)
{
    std::string text;
    for (size_t i = 0; text.size() < n; ++i)
        text += "<track id=\"" + std::to_string(i) + "\"/>\n";
    text.resize(n);
    return text;
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

std::string Held(CHTTPBodySink& sink)
{
    BYTE* pData = sink.GetData();
    return pData ? std::string(reinterpret_cast<char*>(pData), static_cast<size_t>(sink.GetLength())) : std::string();
}

CHTTPHeaderMap GzipHeaders(const char16_t* pszName = u"Content-Encoding", const char16_t* pszValue = u"gzip")
{
    CHTTPHeaderMap headers;
    headers[pszName] = pszValue;
    return headers;
}

// Feeds a body in pieces as the core does and completes it.
int32_t Receive(CHTTPBodySink& sink, const std::string& body, const CHTTPHeaderMap& headers)
{
    EXPECT_EQ(sink.Begin(static_cast<int32_t>(body.size()), 200), static_cast<int32_t>(body.size()));
    for (size_t at = 0; at < body.size(); at += 8192) {
        size_t n = std::min<size_t>(8192, body.size() - at);
        EXPECT_GE(sink.Append(Bytes(body) + at, static_cast<int32_t>(n)), 0);
    }
    return sink.OnComplete(headers);
}

TEST(MemorySink, LengthsAndGrowth)
{
    CHTTPMemorySink unknown;
    EXPECT_EQ(unknown.GetHttpStatus(), 0);
    EXPECT_EQ(unknown.Begin(-1, 200), 0);
    EXPECT_EQ(unknown.GetHttpStatus(), 200);
    EXPECT_EQ(unknown.GetData(), nullptr);
    EXPECT_EQ(unknown.GetExpectedLength(), -1);
    EXPECT_EQ(unknown.Append(Bytes("abc"), 3), 3);
    EXPECT_EQ(unknown.Append(Bytes("de"), 2), 5);
    EXPECT_EQ(Held(unknown), "abcde");
    EXPECT_EQ(unknown.GetExpectedLength(), -1);
    // The spare byte behind the data is 0, so the body also reads as a C string.
    EXPECT_EQ(unknown.GetData()[5], 0);

    CHTTPMemorySink announced;
    EXPECT_EQ(announced.Begin(100, 404), 100);
    EXPECT_EQ(announced.GetHttpStatus(), 404);
    std::string body = Text(120);
    EXPECT_EQ(announced.Append(Bytes(body), 60), 60);
    EXPECT_EQ(announced.GetExpectedLength(), 100);
    EXPECT_EQ(announced.Append(Bytes(body) + 60, 60), 120);
    EXPECT_EQ(announced.GetExpectedLength(), 120);
    EXPECT_EQ(Held(announced), body);
    EXPECT_EQ(announced.IsCoreOwned(), 1);
    EXPECT_EQ(announced.OnComplete({}), 0);
    announced.Free();
    EXPECT_EQ(announced.GetData(), nullptr);
    EXPECT_EQ(announced.GetLength(), 0);
}

TEST(MemorySink, RefusesNonsenseLengths)
{
    CHTTPMemorySink sink;
    EXPECT_EQ(sink.Begin(-7, 200), -1);
    EXPECT_EQ(sink.Append(Bytes("x"), -1), -1);
    EXPECT_EQ(sink.Begin(0, 200), 0);
    EXPECT_EQ(sink.GetLength(), 0);
}

// An announced length is the server's claim: the block grows as the bytes arrive, so a
// length at the limit costs no memory before its bytes come.
TEST(MemorySink, AnnouncedLengthReservesNothingBeforeTheBytes)
{
    CHTTPMemorySink sink;
    long nBefore = testsupport::ProcessMemoryKiB("VmSize");
    ASSERT_GT(nBefore, 0);
    EXPECT_EQ(sink.Begin(static_cast<int32_t>(CHTTPMemorySink::MAX_LENGTH), 200),
              static_cast<int32_t>(CHTTPMemorySink::MAX_LENGTH));
    EXPECT_LT(testsupport::ProcessMemoryKiB("VmSize") - nBefore, 4096);
    EXPECT_EQ(sink.Append(Bytes("abc"), 3), 3);
    EXPECT_EQ(Held(sink), "abc");
    EXPECT_EQ(sink.GetExpectedLength(), static_cast<int32_t>(CHTTPMemorySink::MAX_LENGTH));
}

// A body beyond the limit is refused, announced or not, and nothing of it is kept.
TEST(MemorySink, BodiesBeyondTheLimitAreRefused)
{
    const auto nMax = static_cast<int32_t>(CHTTPMemorySink::MAX_LENGTH);
    for (int32_t nLength : { nMax + 1, INT32_MAX }) {
        CHTTPMemorySink announced;
        EXPECT_EQ(announced.Begin(nLength, 200), -1);
        EXPECT_EQ(announced.GetData(), nullptr);
    }
    CHTTPGzipSink gzip;
    EXPECT_EQ(gzip.Begin(INT32_MAX, 200), -1);

    const std::string piece(1 << 20, 'x');
    for (bool bAnnounced : { false, true }) {
        SCOPED_TRACE(bAnnounced);
        CHTTPMemorySink sink;
        EXPECT_EQ(sink.Begin(bAnnounced ? 100 : -1, 200), bAnnounced ? 100 : 0);
        for (int32_t nHeld = 0; nHeld < nMax; nHeld += static_cast<int32_t>(piece.size()))
            ASSERT_EQ(sink.Append(Bytes(piece), static_cast<int32_t>(piece.size())), nHeld + (1 << 20));
        EXPECT_EQ(sink.GetLength(), nMax);
        EXPECT_EQ(sink.Append(Bytes("y"), 1), -1);
        EXPECT_EQ(sink.GetData(), nullptr);
        EXPECT_EQ(sink.GetLength(), 0);
    }
}

class GzipSink : public ::testing::Test {
protected:
    std::string m_plain { Text(25600) }; // two and a half output steps of 10240 bytes
    testsupport::CTempDir m_dir;

    // gzip(1) of a file keeps its name in the header (FNAME); -n leaves it out.
    std::string GzipFile(const std::string& plain, bool bName)
    {
        std::string path = m_dir.File("reply.xml");
        testsupport::WriteFileText(path, plain);
        return Filter(std::string("gzip -c ") + (bName ? "" : "-n ") + testsupport::Quote(path), "");
    }
};

TEST_F(GzipSink, InflatesRealGzipWithAndWithoutAFileName)
{
    for (bool bName : { false, true }) {
        SCOPED_TRACE(bName ? "with name" : "without name");
        std::string gz = GzipFile(m_plain, bName);
        ASSERT_EQ(gz[3] & 0x08, bName ? 0x08 : 0);
        CHTTPGzipSink sink;
        EXPECT_EQ(sink.GetData(), nullptr);
        // The header name matches without regard to case; its value must be exactly "gzip".
        EXPECT_EQ(Receive(sink, gz, GzipHeaders(u"content-encoding")), 0);
        EXPECT_EQ(Held(sink), m_plain);
        EXPECT_EQ(sink.GetData()[sink.GetLength()], 0);
    }
}

TEST_F(GzipSink, OtherEncodingsAreLeftAsTheyAre)
{
    std::string gz = GzipFile(m_plain, false);
    for (const char16_t* pszValue : { u"GZIP", u"deflate", u"" }) {
        CHTTPGzipSink sink;
        EXPECT_EQ(Receive(sink, gz, GzipHeaders(u"Content-Encoding", pszValue)), 0);
        EXPECT_EQ(Held(sink), gz);
    }
    CHTTPGzipSink plain;
    EXPECT_EQ(Receive(plain, m_plain, {}), 0);
    EXPECT_EQ(Held(plain), m_plain);
}

TEST_F(GzipSink, EveryOptionalHeaderFieldIsSkipped)
{
    // FEXTRA, FNAME, FCOMMENT and FHCRC spliced into a real gzip stream; gzip(1) must
    // accept the result too.
    std::string gz = GzipFile(m_plain, false);
    std::string header = gz.substr(0, 10);
    header[3] = 0x04 | 0x08 | 0x10 | 0x02;
    header += std::string("\x05\x00", 2) + "extra";
    header += std::string("reply.xml") + '\0';
    header += std::string("a comment") + '\0';
    uint32_t crc = crc32(0, Bytes(header), static_cast<uInt>(header.size()));
    header += static_cast<char>(crc & 0xFF);
    header += static_cast<char>((crc >> 8) & 0xFF);
    std::string spliced = header + gz.substr(10);
    ASSERT_EQ(Filter("gzip -dc", spliced), m_plain);

    CHTTPGzipSink sink;
    EXPECT_EQ(Receive(sink, spliced, GzipHeaders()), 0);
    EXPECT_EQ(Held(sink), m_plain);

    std::string badHeaderCrc = spliced;
    badHeaderCrc[header.size() - 1] ^= 0x55;
    CHTTPGzipSink refused;
    EXPECT_EQ(Receive(refused, badHeaderCrc, GzipHeaders()), -1);
}

TEST_F(GzipSink, DamagedStreamsFailAndKeepTheBody)
{
    std::string gz = GzipFile(m_plain, false);
    std::string badCrc = gz;
    badCrc[gz.size() - 8] ^= 0x01;
    std::string badLength = gz;
    badLength[gz.size() - 4] ^= 0x01;
    std::string reservedFlag = gz;
    reservedFlag[3] = static_cast<char>(0x20);
    std::string notDeflate = gz;
    notDeflate[2] = 7;
    std::string badData = gz;
    badData[20] ^= 0x7F;
    struct Case {
        const char* m_pszName;
        std::string m_body;
    } const cases[] = {
        { "corrupt CRC-32", badCrc },
        { "wrong length", badLength },
        { "no trailer", gz.substr(0, gz.size() - 8) },
        { "cut deflate data", gz.substr(0, gz.size() / 2) },
        { "reserved flag", reservedFlag },
        { "not deflate", notDeflate },
        { "damaged deflate data", badData },
        { "trailing garbage", gz + "junk" },
        { "header only", gz.substr(0, 10) },
        { "not gzip", m_plain },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        CHTTPGzipSink sink;
        EXPECT_EQ(Receive(sink, c.m_body, GzipHeaders()), -1);
        EXPECT_EQ(Held(sink), c.m_body);
    }
}

TEST_F(GzipSink, NestedAndConcatenatedStreams)
{
    std::string twice = Filter("gzip -nc | gzip -nc", m_plain);
    CHTTPGzipSink nested;
    EXPECT_EQ(Receive(nested, twice, GzipHeaders()), 0);
    EXPECT_EQ(Held(nested), m_plain);

    // A body that keeps inflating to gzip is stopped after a few rounds.
    std::string deep = Filter("gzip -nc | gzip -nc | gzip -nc | gzip -nc | gzip -nc", m_plain);
    CHTTPGzipSink tooDeep;
    EXPECT_EQ(Receive(tooDeep, deep, GzipHeaders()), -1);

    std::string members = Filter("gzip -nc", "first ") + Filter("gzip -nc", "second");
    CHTTPGzipSink both;
    EXPECT_EQ(Receive(both, members, GzipHeaders()), 0);
    EXPECT_EQ(Held(both), "first second");
}

// A body of a few hundred bytes that inflates through levels of gzip to as much as a body
// may be is held once, at its inflated length: neither a block grown as it fills (copied
// on growing), nor a copy of it beside the one kept, nor a level of as many bytes held
// while the next is inflated from it. Four levels of gzip -9 around a text; two around a
// gzip of stored blocks (Python's level 0) around a text, whose third level is as long
// as the text. The work returns 1 when the body did not inflate, 2 when it inflated to
// other bytes.
TEST_F(GzipSink, ABodyInflatedThroughEveryLevelIsHeldOnce)
{
    const std::string stored
        = "python3 -c 'import gzip, sys; sys.stdout.buffer.write(gzip.compress(sys.stdin.buffer.read(), 0, mtime=0))'";
    const struct {
        const char* m_pszName;
        size_t m_nInflated;
        std::string m_levels;
    } cases[] = {
        { "four levels of gzip -9", CHTTPGzipSink::MAX_INFLATED_LENGTH, "gzip -9nc | gzip -9nc | gzip -9nc | gzip -9nc" },
        // The stored blocks cost a few bytes each, which the level's limit takes in.
        { "a level of stored blocks", CHTTPGzipSink::MAX_INFLATED_LENGTH - (64u << 10), stored + " | gzip -9nc | gzip -9nc" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        size_t const nInflated = c.m_nInflated;
        std::string const body = Filter("head -c " + std::to_string(nInflated) + " /dev/zero | tr '\\0' a | " + c.m_levels, "");
        ASSERT_LT(body.size(), 1024u);
        long const nInflatedKiB = static_cast<long>(nInflated / 1024);
        testsupport::ChildMemory const child = testsupport::RunMeasuredInChild(
            [&] {
                CHTTPGzipSink sink;
                sink.Begin(static_cast<int32_t>(body.size()), 200);
                sink.Append(Bytes(body), static_cast<int32_t>(body.size()));
                if (sink.OnComplete(GzipHeaders()) != 0 || static_cast<size_t>(sink.GetLength()) != nInflated)
                    return 1;
                const BYTE* pData = sink.GetData();
                bool const bSame = pData[0] == 'a' && pData[nInflated / 2] == 'a' && pData[nInflated - 1] == 'a';
                return bSame && pData[nInflated] == 0 ? 0 : 2;
            },
            30000, 3 * nInflatedKiB);
        EXPECT_TRUE(testsupport::EndedWithin(
            child, { .nMostPeakRiseKiB = nInflatedKiB + 8 * 1024, .nMostResidentRiseKiB = nInflatedKiB + 8 * 1024 }));
    }
}

TEST_F(GzipSink, DecompressionBombIsStopped)
{
    std::string bomb = Filter("head -c " + std::to_string(CHTTPMemorySink::MAX_LENGTH + (1 << 20)) +
                                  " /dev/zero | gzip -1nc",
                              "");
    ASSERT_LT(bomb.size(), 200000u);
    CHTTPGzipSink sink;
    EXPECT_EQ(Receive(sink, bomb, GzipHeaders()), -1);
    EXPECT_EQ(sink.GetLength(), static_cast<int32_t>(bomb.size()));
}

} // namespace
