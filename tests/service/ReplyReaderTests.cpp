#include "service/ReplyReader.h"

#include "catalogue/VirekoStrings.h"
#include "net/HTTPGzipSink.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "service/ReplyDocument.h"
#include "service/ServerReply.h"
#include "service/UpdateReply.h"
#include "service/UserRecord.h"
#include "service/UserReplies.h"
#include "tests/service/ReplyFixtures.h"
#include "tests/support/GuardedBytes.h"
#include "tests/support/Peers.h"
#include "tests/support/ProcessMemory.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <tuple>

namespace {

using platform::Utf16ToUtf8;
using testsupport::Filter;

const std::string FIXTURES = VIREKO_SOURCE_DIR "/tests/fixtures/service/replies/";

int PageCount(const CReplyReader& reader)
{
    int n = 0;
    for (const CResultPage* pPage = reader.GetTopPage(); pPage; pPage = pPage->m_pPrevious.get())
        ++n;
    return n;
}

// The reader's top page and the pending message, in the form of the .expected files.
std::string Describe(int32_t nResult, const CReplyReader& reader)
{
    std::ostringstream out;
    out << "result " << nResult << "\npages " << PageCount(reader) << "\n";
    if (const CResultPage* pPage = reader.GetTopPage()) {
        out << "page search_id=" << Utf16ToUtf8(pPage->m_strSearchId) << " total=" << pPage->m_nTotalRecords
            << " start=" << pPage->m_nRecordsStart << " end=" << pPage->m_nRecordsEnd
            << " rows=" << pPage->m_nRecordingTrackCount << " tracks=" << pPage->m_tracks.size() << "\n";
        for (const CTrackRecord& t : pPage->m_tracks) {
            out << "track id=" << Utf16ToUtf8(t.m_strTrackId) << " album_id=" << Utf16ToUtf8(t.m_strAlbumId)
                << " name=" << Utf16ToUtf8(t.m_strTrackName) << " album=" << Utf16ToUtf8(t.m_strAlbumName)
                << " preview=" << Utf16ToUtf8(t.m_strPreviewUrl) << " video=" << Utf16ToUtf8(t.m_strVideoUrl)
                << " image=" << Utf16ToUtf8(t.m_strAlbumImage) << "\n";
            for (const CArtistRecord& a : t.m_artists)
                out << "  artist id=" << Utf16ToUtf8(a.m_strArtistId) << " name=" << Utf16ToUtf8(a.m_strArtistName)
                    << " image=" << Utf16ToUtf8(a.m_strArtistImage) << "\n";
            for (const CRecordingRecord& r : t.m_recordings) {
                out << "  recording id=" << Utf16ToUtf8(r.m_strRecordingId) << " full=" << Utf16ToUtf8(r.m_strFullUrl)
                    << " matched=" << Utf16ToUtf8(r.m_strMatchedUrl) << "\n";
                for (const CUserEntry& u : r.m_users)
                    out << "    user name=" << Utf16ToUtf8(u.m_strFirst) << " image=" << Utf16ToUtf8(u.m_strSecond)
                        << "\n";
            }
        }
    }
    out << DescribePendingMessage();
    return out.str();
}

int32_t ParseText(CReplyReader& reader, const std::string& text)
{
    return reader.ParseBuffer(reinterpret_cast<const BYTE*>(text.data()), static_cast<int32_t>(text.size()));
}

class ReplyReader : public ::testing::Test {
protected:
    void SetUp() override { ClearServerMessage(); }
    void TearDown() override { ClearServerMessage(); }
    CReplyReader m_reader;
};

// Every fixture reply against the records, the result and the pending message that its
// .expected file names. A stale message is pending before each parse.
TEST_F(ReplyReader, FixtureReplies)
{
    int nCases = CheckReplyFixtures(FIXTURES, [](const std::string&, const std::string& reply) {
        // Each reader starts with a page of an earlier reply; the parse replaces it.
        CReplyReader reader;
        ParseText(reader, "<brenvik search_id=\"earlier\"/>");
        LeaveStaleMessage();
        int32_t nResult = ParseText(reader, reply);
        return Describe(nResult, reader);
    });
    EXPECT_GT(nCases, 0);
}

TEST_F(ReplyReader, ParsesExactlyTheGivenBytes)
{
    const std::string reply = "<brenvik search_id=\"a\"/>";
    // What lies behind the length is not part of the reply.
    std::string withTail = reply + "<error type=\"exit\"/>";
    EXPECT_EQ(m_reader.ParseBuffer(reinterpret_cast<const BYTE*>(withTail.data()), int32_t(reply.size())), 1);
    EXPECT_EQ(GetSearchId(&m_reader), u"a");

    // A body cut short inside the root is not the root's reply.
    EXPECT_EQ(m_reader.ParseBuffer(reinterpret_cast<const BYTE*>(reply.data()), int32_t(reply.size() - 3)), 0);
    EXPECT_EQ(PageCount(m_reader), 1);

    // A NUL inside the body makes it invalid rather than a shorter, valid reply; the message
    // behind the NUL is not read either.
    std::string withNul = reply + std::string(1, '\0') + "junk";
    LeaveStaleMessage();
    EXPECT_EQ(m_reader.ParseBuffer(reinterpret_cast<const BYTE*>(withNul.data()), int32_t(withNul.size())), 0);
    EXPECT_EQ(GetSearchId(&m_reader), u"");
    std::string errorThenNul = "<brenvik><error type=\"exit\" display_text=\"x\"/></brenvik>" + std::string(1, '\0');
    EXPECT_EQ(ParseText(m_reader, errorThenNul), 0);
    CServerReply message;
    EXPECT_EQ(TakeServerMessage(message), 0);

    EXPECT_EQ(m_reader.ParseBuffer(nullptr, 0), 0);
    EXPECT_EQ(m_reader.Reparse(""), 0);
    EXPECT_EQ(PageCount(m_reader), 1);
    EXPECT_EQ(GetRecordingTrackCount(&m_reader), 0);
}

TEST_F(ReplyReader, MessageIsTakenOnceAndSuccessClearsIt)
{
    EXPECT_EQ(ParseText(m_reader, "<brenvik message_type=\"error\" message_text=\"one\"/>"), 0);
    CServerReply message;
    ASSERT_EQ(TakeServerMessage(message), 1);
    EXPECT_EQ(message.m_strText, u"one");
    // A later failure of its own kind must not show the old message again.
    EXPECT_EQ(TakeServerMessage(message), 0);
    EXPECT_EQ(m_reader.Reparse("not xml"), 0);
    EXPECT_EQ(TakeServerMessage(message), 0);

    EXPECT_EQ(ParseText(m_reader, "<brenvik message_type=\"error\" message_text=\"two\"/>"), 0);
    EXPECT_EQ(ParseText(m_reader, "<brenvik/>"), 1);
    EXPECT_EQ(TakeServerMessage(message), 0);
}

TEST_F(ReplyReader, KoreanInterfaceShowsItsFixedText)
{
    uint32_t nRow = *GetLanguageIndex();
    *GetLanguageIndex() = 18;
    ParseText(m_reader, "<brenvik><error type=\"serverMessage\" display_text=\"Server text\" url=\"http://u/\"/></brenvik>");
    *GetLanguageIndex() = nRow;
    CServerReply message;
    ASSERT_EQ(TakeServerMessage(message), 1);
    EXPECT_EQ(message.m_strText, u"녹음길이가 너무 짧습니다. 5초 이상 녹음 해 주세요.");
    EXPECT_EQ(message.m_strText.size(), 30u);
    EXPECT_EQ(message.m_strUrl, u"http://u/");
    EXPECT_EQ(message.m_strCommand, u"serverMessage");
}

TEST_F(ReplyReader, RowQueriesOfATrackList)
{
    ASSERT_EQ(ParseText(m_reader, testsupport::ReadFileText(FIXTURES + "track_list.xml")), 1);
    EXPECT_EQ(GetSearchId(&m_reader), u"s-17");
    EXPECT_EQ(GetTotalRecords(&m_reader), 3);
    EXPECT_EQ(GetRecordingTrackCount(&m_reader), 3);
    EXPECT_EQ(GetTrackId(&m_reader, 1), u"t2");
    EXPECT_EQ(GetTrackName(&m_reader, 0), u"Jóga");
    EXPECT_EQ(GetAlbumName(&m_reader, 0), u"Homogenic");
    EXPECT_EQ(GetPreviewUrl(&m_reader, 0), u"http://svc/previews/t1.mp3");
    EXPECT_EQ(GetVideoUrl(&m_reader, 0), u"http://svc/v2/?method=getTrackVideos&track_id=t1");
    EXPECT_EQ(GetTrackArtistName(&m_reader, 0), u"Björk");
    EXPECT_EQ(GetAlbumImageUrl(&m_reader, 0), u"http://svc/pictures/album/a1.png");
    EXPECT_EQ(GetAlbumImageUrl(&m_reader, 1), u"http://svc/pictures/album/a2.png");
    EXPECT_EQ(GetAlbumImageUrl(&m_reader, 2), u"");
    EXPECT_EQ(GetRecordingId(&m_reader, 0), u"r1");
    EXPECT_EQ(GetRecordingFullUrl(&m_reader, 0), u"http://svc/previews/r1-full.mp3");
    EXPECT_EQ(GetRecordingMatchedUrl(&m_reader, 0), u"http://svc/previews/r1-matched.mp3");
    EXPECT_EQ(GetRecordingUserName(&m_reader, 0), u"hummer");
    EXPECT_EQ(GetRecordingUserImageUrl(&m_reader, 0), u"http://svc/pictures/user/hummer.png");
    EXPECT_EQ(GetRecordingUserName(&m_reader, 2), u"u3");
    for (int32_t nRow = 0; nRow < 3; ++nRow) {
        int32_t nTrack = -5, nRecording = -5;
        EXPECT_TRUE(SplitRecordingIndex(&m_reader, nRow, nTrack, nRecording));
        EXPECT_EQ(nTrack, nRow);
        EXPECT_EQ(nRecording, 0);
    }
}

// Rows that a stale selection or a list of another page can ask for.
TEST_F(ReplyReader, RowsOutsideThePageAnswerNothing)
{
    CReplyReader empty;
    ASSERT_EQ(ParseText(m_reader, testsupport::ReadFileText(FIXTURES + "track_list.xml")), 1);
    for (const CReplyReader* pReader : std::initializer_list<const CReplyReader*> { &m_reader, &empty, nullptr }) {
        for (int32_t nRow : { -1, 3, 1000, INT32_MIN, INT32_MAX }) {
            if (pReader == &m_reader && nRow >= 0 && nRow < 3)
                continue;
            SCOPED_TRACE(nRow);
            EXPECT_EQ(FindTrackOfRecording(pReader, nRow), -1);
            int32_t nTrack = 0, nRecording = 0;
            EXPECT_FALSE(SplitRecordingIndex(pReader, nRow, nTrack, nRecording));
            EXPECT_EQ(GetTrackId(pReader, nRow), u"");
            EXPECT_EQ(GetTrackName(pReader, nRow), u"");
            EXPECT_EQ(GetTrackArtistName(pReader, nRow), u"");
            EXPECT_EQ(GetAlbumImageUrl(pReader, nRow), u"");
            EXPECT_EQ(GetRecordingId(pReader, nRow), u"");
            EXPECT_EQ(GetRecordingUserName(pReader, nRow), u"");
            EXPECT_EQ(GetRecordingUserImageUrl(pReader, nRow), u"");
        }
    }
    EXPECT_EQ(GetSearchId(&empty), u"");
    EXPECT_EQ(GetTotalRecords(nullptr), 0);
    EXPECT_EQ(GetRecordingTrackCount(&empty), 0);
}

TEST_F(ReplyReader, SingleTrackRowHasNoRecording)
{
    ASSERT_EQ(ParseText(m_reader, testsupport::ReadFileText(FIXTURES + "single_track.xml")), 1);
    int32_t nTrack = -5, nRecording = -5;
    ASSERT_TRUE(SplitRecordingIndex(&m_reader, 0, nTrack, nRecording));
    EXPECT_EQ(nTrack, 0);
    EXPECT_EQ(nRecording, -1);
    EXPECT_EQ(GetTrackName(&m_reader, 0), u"Solo");
    EXPECT_EQ(GetTrackArtistName(&m_reader, 0), u"Soloist");
    EXPECT_EQ(GetAlbumImageUrl(&m_reader, 0), u"http://svc/pictures/album/sa.png");
    EXPECT_EQ(GetRecordingId(&m_reader, 0), u"");
    EXPECT_EQ(GetRecordingFullUrl(&m_reader, 0), u"");
    EXPECT_EQ(GetRecordingUserName(&m_reader, 0), u"");
    EXPECT_EQ(GetRecordingUserImageUrl(&m_reader, 0), u"");
    EXPECT_EQ(FindTrackOfRecording(&m_reader, 1), -1);
}

// Greek, Cyrillic, CJK and a character outside the BMP, written raw in UTF-8 and as
// character references (hexadecimal and decimal by turns).
const char* const RAW_TEXT = "Ορφέας Жизнь 東京 🎵";
const char* const REFERENCED_TEXT = "&#x39F;&#961;&#x3C6;&#941;&#x3B1;&#962; &#1046;&#x438;&#1079;&#x43D;&#1100; "
                                    "&#26481;&#x4EAC; &#x1F3B5;";
const char16_t* const WIDE_TEXT = u"Ορφέας Жизнь 東京 🎵";

// A reply that names no encoding, one behind a byte-order mark and one with a UTF-8
// declaration: every value reads as UTF-8 from each.
const char* const REPLY_STARTS[] = { "", "\xEF\xBB\xBF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" };

// Each value twice: raw, then referenced.
std::string BothForms() { return std::string(RAW_TEXT) + "|" + REFERENCED_TEXT; }
std::u16string BothFormsRead() { return std::u16string(WIDE_TEXT) + u"|" + WIDE_TEXT; }

TEST_F(ReplyReader, EveryValueIsUtf8WhetherOrNotTheReplyDeclaresIt)
{
    const std::string v = BothForms();
    for (const char* pszStart : REPLY_STARTS) {
        SCOPED_TRACE(pszStart);
        std::string list = std::string(pszStart) + "<brenvik search_id=\"" + v + "\"><tracks><track track_name=\"" + v
            + "\" album_name=\"" + v + "\"><artists><artist artist_name=\"" + v
            + "\"/></artists><recordings><recording><users><user username=\"" + v
            + "\"/></users></recording></recordings></track></tracks></brenvik>";
        ASSERT_EQ(ParseText(m_reader, list), 1);
        EXPECT_EQ(GetSearchId(&m_reader), BothFormsRead());
        EXPECT_EQ(GetTrackName(&m_reader, 0), BothFormsRead());
        EXPECT_EQ(GetAlbumName(&m_reader, 0), BothFormsRead());
        EXPECT_EQ(GetTrackArtistName(&m_reader, 0), BothFormsRead());
        EXPECT_EQ(GetRecordingUserName(&m_reader, 0), BothFormsRead());

        std::string single = std::string(pszStart) + "<brenvik><tracks><track track_name=\"" + v
            + "\"><artists><artist artist_name=\"" + v + "\"/></artists></track></tracks></brenvik>";
        ASSERT_EQ(ParseText(m_reader, single), 1);
        EXPECT_EQ(GetTrackName(&m_reader, 0), BothFormsRead());
        EXPECT_EQ(GetTrackArtistName(&m_reader, 0), BothFormsRead());

        CServerReply message;
        std::string error = std::string(pszStart) + "<brenvik><error type=\"serverMessage\" display_text=\"" + v
            + "\"/></brenvik>";
        EXPECT_EQ(ParseText(m_reader, error), 0);
        ASSERT_EQ(TakeServerMessage(message), 1);
        EXPECT_EQ(message.m_strText, BothFormsRead());
        std::string typed = std::string(pszStart) + "<brenvik message_type=\"error\" message_text=\"" + v + "\"/>";
        EXPECT_EQ(ParseText(m_reader, typed), 0);
        ASSERT_EQ(TakeServerMessage(message), 1);
        EXPECT_EQ(message.m_strText, BothFormsRead());

        std::string update = std::string(pszStart) + "<brenvik message_type=\"update\" message_text=\"" + v
            + "\" message_url=\"http://svc/update.cab\"/>";
        ASSERT_EQ(ParseUpdateReply(m_reader, reinterpret_cast<const BYTE*>(update.data()),
                                   static_cast<int32_t>(update.size())),
                  1);
        EXPECT_EQ(m_reader.m_pUpdateMessage->m_strSecond, BothFormsRead());
    }
}

// Replies from the network that once broke the parser, through every reader: each is an
// invalid reply, read without a crash or a read outside the body (run under
// AddressSanitizer to see the latter).
class HostileReplies : public ::testing::Test {
protected:
    void SetUp() override { ClearServerMessage(); }
    void TearDown() override { ClearServerMessage(); }

    using Reader = std::function<int32_t(const std::string& reply)>;
    // Every reader, each on exactly the bytes of a reply, in a block of their own size.
    static std::vector<Reader> Readers()
    {
        auto onBytes = [](int32_t (*pfnRead)(CReplyReader&, const BYTE*, int32_t)) {
            return [pfnRead](const std::string& reply) {
                std::vector<BYTE> body(reply.begin(), reply.end());
                CReplyReader reader;
                return pfnRead(reader, body.data(), static_cast<int32_t>(body.size()));
            };
        };
        return {
            onBytes([](CReplyReader& reader, const BYTE* pData, int32_t nLength) { return reader.ParseBuffer(pData, nLength); }),
            onBytes([](CReplyReader&, const BYTE* pData, int32_t nLength) {
                CUserRecord user;
                return ParseUserInformation(pData, nLength, user);
            }),
            onBytes(ParseVideos),
            onBytes(ParseBuyLinks),
            onBytes(ParseLyricsLink),
            onBytes(ParseUpdateReply),
            [](const std::string& reply) { return CReplyReader().Reparse(reply.c_str()); },
        };
    }
    // The results of every reader on the reply.
    static std::vector<int32_t> ReadEverywhere(const std::string& reply)
    {
        std::vector<int32_t> results;
        for (const Reader& read : Readers())
            results.push_back(read(reply));
        ClearServerMessage();
        return results;
    }
    const std::vector<int32_t> m_invalid = std::vector<int32_t>(7, 0);
};

// A reply parsed where a read past its end faults: the walk reads it in place, and
// TinyXML, which is not built with the sanitizers, only what the walk kept of it.
bool ParseGuarded(const std::string& reply)
{
    testsupport::CGuardedBytes guarded(reply.data(), reply.size());
    CReplyDocument document;
    return ParseReplyDocument(document, std::string_view(guarded.Text(), reply.size()));
}

// Replies that end inside or right after a multi-byte character, in element names,
// attribute names and values, and text: every cut of a valid reply, and a lone lead byte
// of each length where a name, a value or a text would go on; without a declaration,
// behind a byte-order mark and with a UTF-8 declaration.
std::vector<std::string> CutReplies()
{
    const std::string reply = "<brenvik search_id=\"é東🎵\"><tracks><track track_name=\"Жé\"><東京 ключ=\"🎵\">текст "
                              "東🎵</東京><artists><artist artist_name=\"Ορφέας\"/></artists></track></tracks>"
                              "<user_information homepage_url=\"ü\"/><lyrics_link url=\"東\"/></brenvik>";
    std::vector<std::string> cuts;
    for (const char* pszStart : REPLY_STARTS) {
        for (size_t n = 1; n < reply.size(); ++n)
            if (static_cast<unsigned char>(reply[n - 1]) >= 0x80)
                cuts.push_back(pszStart + reply.substr(0, n));
        for (const char* pszLead : { "\xC3", "\xE9", "\xF0", "\xF4\x8F" })
            for (const char* pszBefore : { "<", "<brenvik ", "<brenvik a=\"", "<brenvik a='", "<brenvik>", "<brenvik><x>t",
                                           "<brenvik><![CDATA[", "<brenvik>&#x", "<brenvik a=", "<brenvik><!--" })
                cuts.push_back(std::string(pszStart) + pszBefore + pszLead);
    }
    return cuts;
}

TEST_F(HostileReplies, CutInsideAUtf8Sequence)
{
    for (const std::string& cut : CutReplies()) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ParseGuarded(cut));
        EXPECT_EQ(ReadEverywhere(cut), m_invalid);
    }
}

std::string Repeat(const std::string& piece, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += piece;
    return text;
}

// The lines of the debug output that hold the text, in UTF-8.
std::vector<std::string> LinesAbout(const platform::testing::DebugCapture& capture, const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::u16string& line : capture.Lines())
        if (std::string const narrow = Utf16ToUtf8(line); narrow.find(text) != std::string::npos)
            lines.push_back(narrow);
    return lines;
}

// Nesting 40000 deep would run TinyXML's recursive parser out of stack. Nesting that a scan
// for tags would not see (end tags inside an entity, a comment, an attribute value, or
// swallowed by a UTF-8 lead byte) is counted as TinyXML sees it. A few hundred levels
// still read.
TEST_F(HostileReplies, NestedTooDeep)
{
    const int DEEP = 40000;
    EXPECT_EQ(ReadEverywhere("<brenvik>" + Repeat("<a>", DEEP) + Repeat("</a>", DEEP) + "</brenvik>"), m_invalid);
    for (const char* pszLevel : { "<a>&#x</a>x1;", "<a>&#</a>#1;", "<a><!--</a>-->", "<a b='</a>'>", "<a>\xE9</a>",
                                  "<a><![CDATA[</a>]]>", "<a><?x </a>?>", "<a/><b>" }) {
        SCOPED_TRACE(pszLevel);
        EXPECT_EQ(ReadEverywhere("<brenvik>" + Repeat(pszLevel, DEEP)), m_invalid);
    }

    CReplyReader reader;
    std::string deep = "<brenvik search_id=\"deep\">" + Repeat("<x>", 200) + Repeat("</x>", 200) + "</brenvik>";
    EXPECT_EQ(reader.Reparse(deep.c_str()), 1);
    EXPECT_EQ(GetSearchId(&reader), u"deep");
}

// An end tag may have white space before its '>' ("</a \n>", in UTF-8 a byte-order mark
// too): TinyXML ends the element there and reads on, so the nesting behind such end tags
// counts as well, whether the levels close again or not. Replies with such end tags read.
TEST_F(HostileReplies, NestedBehindEndTagsWithBlanks)
{
    const int DEEP = 40000;
    for (const std::string end : { " >", "    \n>", "\t\r\n>", "\xEF\xBB\xBF>" }) {
        SCOPED_TRACE(end);
        EXPECT_EQ(ReadEverywhere("<brenvik>" + Repeat("<a><b></b" + end, DEEP) + Repeat("</a" + end, DEEP) + "</brenvik>"),
                  m_invalid);
        EXPECT_EQ(ReadEverywhere("<brenvik>" + Repeat("<a></a" + end + "<b>", DEEP)), m_invalid);
    }

    CReplyReader reader;
    std::string deep
        = "<brenvik search_id=\"deep\">" + Repeat("<x><y></y \n>", 200) + Repeat("</x\t>", 200) + "</brenvik\r\n>";
    EXPECT_EQ(reader.Reparse(deep.c_str()), 1);
    EXPECT_EQ(GetSearchId(&reader), u"deep");
}

// Replies of 32 MB, as long as a body may be, each of which TinyXML would make more of than
// it is (a gzip body of 32 KB inflates to such a reply): nodes of a few bytes, each of which
// would cost it some 200 bytes, and attributes, which it would compare with every one
// before them on their element. Each is refused at once, or, made of nodes no reader reads,
// read as its elements alone, in a child that may grow by no more than a few copies of the
// reply before it is stopped. One kind of reply a test, so that the kinds run side by side.
struct SwellingReply {
    const char* pszName;
    std::function<std::string()> make;
    bool bBare; // read as a bare root (a page without rows to the two list readers), else refused
};

const std::vector<SwellingReply>& SwellingReplies()
{
    static const std::vector<SwellingReply> replies = [] {
        const size_t BODY = 32u << 20;
        auto filled = [=](const std::string& open, const std::function<std::string(size_t)>& piece, const std::string& close) {
            return [=] {
                std::string reply = open;
                reply.reserve(BODY + 64);
                for (size_t i = 0; reply.size() + close.size() < BODY; ++i)
                    reply += piece(i);
                return reply + close;
            };
        };
        auto attributes = [](size_t nFirst, size_t nCount) {
            std::string text;
            for (size_t i = nFirst; i < nFirst + nCount; ++i)
                text += " a" + std::to_string(i) + "=''";
            return text;
        };
        return std::vector<SwellingReply> {
            { "EmptyElements", filled("<brenvik>", [](size_t) { return "<a/>"; }, "</brenvik>"), false },
            // Refused for its depth already, before TinyXML's recursion could run out of stack.
            { "ElementsNestedAsDeepAsTheReplyIsLong", filled("<brenvik>", [](size_t) { return "<a>"; }, ""), false },
            { "TextsBetweenElements", filled("<brenvik>", [](size_t) { return "<a>x</a>y"; }, "</brenvik>"), false },
            { "Comments", filled("<brenvik>", [](size_t) { return "<!---->"; }, "</brenvik>"), true },
            { "CommentsAfterTheRoot", filled("<brenvik/>", [](size_t) { return "<!---->"; }, ""), true },
            { "ElementsOf60Attributes", filled("<brenvik>", [=](size_t) { return "<a" + attributes(0, 60) + "/>"; }, "</brenvik>"),
              false },
            { "OneElementOfAllAttributes", filled("<brenvik", [=](size_t i) { return attributes(i, 1); }, "/>"), false },
            // Within the ceiling, but a minute of comparisons.
            { "OneElementOf150000Attributes", [=] { return "<brenvik" + attributes(0, 150000) + "/>"; }, false },
        };
    }();
    return replies;
}

// Each kind of reply with each reader, a test of its own: every test holds one child of
// 32 MB and the pairs run side by side.
class SwellingReplyTest : public HostileReplies, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> { };

// The readers in the order of HostileReplies::Readers.
const char* const READER_NAMES[] = { "ParseBuffer", "UserInformation", "Videos", "BuyLinks", "LyricsLink", "UpdateReply", "Reparse" };

TEST_P(SwellingReplyTest, CostsNoMoreThanItsBytes)
{
    auto const [nKind, nReader] = GetParam();
    std::string const reply = SwellingReplies()[nKind].make();
    // A bare root is a page without rows to the two list readers, nothing to the others.
    int32_t const nExpected = SwellingReplies()[nKind].bBare && (nReader == 0 || nReader == 6) ? 1 : 0;
    Reader const read = Readers().at(nReader);
    // The child holds the reply's bytes and their copy for the walk, padded (and under
    // AddressSanitizer what it keeps of freed memory).
    long const nReplyKiB = static_cast<long>(reply.size() / 1024);
    testsupport::ChildMemory child
        = testsupport::RunMeasuredInChild([&] { return read(reply) == nExpected ? 0 : 1; }, 30000, 32 * 1024 + 6 * nReplyKiB);
    EXPECT_TRUE(testsupport::EndedWithin(child, { .nMostResidentRiseKiB = 8 * 1024 + 4 * nReplyKiB }));
}

INSTANTIATE_TEST_SUITE_P(Replies, SwellingReplyTest,
    ::testing::Combine(::testing::Range<size_t>(0, SwellingReplies().size()), ::testing::Range<size_t>(0, std::size(READER_NAMES))),
    [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
        return std::string(SwellingReplies()[std::get<0>(info.param)].pszName) + "_" + READER_NAMES[std::get<1>(info.param)];
    });

// A reply of many tracks, beyond any page, reads its first thousand as the rows of its
// page, each a row of a list; the rest, failures among them, are passed over but counted:
// without a total of its own the list's length is the page's total, and the log says that
// the page holds only a part of it.
TEST_F(HostileReplies, APageHoldsTheFirstThousandTracksOfALongerList)
{
    auto reply = [](int nTracks, const std::string& after) {
        std::string text = "<brenvik search_id=\"many\"><tracks>";
        for (int i = 0; i < nTracks; ++i)
            text += "<track track_id=\"t" + std::to_string(i) + "\" track_name=\"n" + std::to_string(i)
                + "\" album_primary_image=\"http://svc/a.jpg\"><artists><artist artist_id=\"a\" artist_name=\"A\"/>"
                  "</artists><recordings><recording recording_id=\"r\" full_url=\"http://svc/r.mp3\"><users>"
                  "<user username=\"u\"/></users></recording></recordings></track>";
        return text + after + "</tracks></brenvik>";
    };
    const struct {
        const char* m_pszName;
        std::string m_reply;
        int32_t m_nTotal;
        const char* m_pszLog;
    } cases[] = {
        { "a thousand", reply(1000, ""), 1000, nullptr },
        { "five thousand", reply(5000, ""), 5000, "A list of 5000 tracks: its page holds the first 1000\n" },
        { "a thousand, then a track without artists", reply(1000, "<track track_name=\"bad\"/>"), 1001,
          "A list of 1001 tracks: its page holds the first 1000\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        std::vector<BYTE> body(c.m_reply.begin(), c.m_reply.end());
        CReplyReader reader;
        platform::testing::DebugCapture capture;
        ASSERT_EQ(reader.ParseBuffer(body.data(), static_cast<int32_t>(body.size())), 1);
        EXPECT_EQ(GetRecordingTrackCount(&reader), 1000);
        EXPECT_EQ(GetTotalRecords(&reader), c.m_nTotal);
        EXPECT_EQ(GetTrackName(&reader, 0), u"n0");
        EXPECT_EQ(GetTrackName(&reader, 999), u"n999");
        EXPECT_EQ(GetRecordingUserName(&reader, 999), u"u");
        EXPECT_EQ(LinesAbout(capture, "A list of"), c.m_pszLog ? std::vector<std::string> { std::string("[VIREKO] ") + c.m_pszLog }
                                                                : std::vector<std::string> {});
    }
}

// A track as short as a list holds one: its name, an artist and a recording of one user.
std::string ShortTrack(int i)
{
    std::string const n = std::to_string(i);
    return "<track track_id=\"t" + n + "\" track_name=\"n" + n + "\"><artists><artist artist_name=\"A" + n
        + "\"/></artists><recordings><recording full_url=\"http://svc/r" + n
        + ".mp3\"><users><user username=\"u\"/></users></recording></recordings></track>";
}

// Every nesting of a list of tracks that a reply may take: a plain list and a grouped one,
// its groups of any size, each level of them as many times as they come. Each list is longer
// than a page and than the bounds would build whole, and reads as a plain list does: its
// first thousand tracks as rows, and its length as its total unless the reply gives its
// own; the page says that the list goes on beyond its rows. A list after as many other
// nodes as the bounds allow still reads its rows.
TEST_F(HostileReplies, AListOfAnyShapeGivesItsFirstPageAndItsLength)
{
    // The tracks 0 to nTracks - 1 in nested groups, each level's opening and closing tags
    // given from the outermost: sizeOf(level, i) is how many tracks the i-th group of a
    // level holds, of those its enclosing group holds.
    auto grouped = [](int nTracks, std::function<int(int nLevel, int i)> sizeOf, int nLevels,
                      const std::vector<std::pair<std::string, std::string>>& levels) {
        int nNext = 0;
        std::function<std::string(int, int)> level = [&](int nLevel, int nBudget) {
            std::string text;
            if (nLevel == nLevels) {
                for (int i = 0; i < nBudget && nNext < nTracks; ++i)
                    text += ShortTrack(nNext++);
                return text;
            }
            for (int i = 0; nBudget > 0 && nNext < nTracks; ++i) {
                int const nSize = std::min(nBudget, sizeOf(nLevel, i));
                text += levels[static_cast<size_t>(nLevel)].first + level(nLevel + 1, nSize)
                    + levels[static_cast<size_t>(nLevel)].second;
                nBudget -= nSize;
            }
            return text;
        };
        return level(0, nTracks);
    };
    auto one = [](int, int) { return 1; };
    auto all = [](int, int) { return INT32_MAX; };
    const std::pair<std::string, std::string> trackGroup { "<track_name_group track_name=\"g\">", "</track_name_group>" };
    const std::pair<std::string, std::string> artistGroup { "<artist_name_group artist_name=\"a\">", "</artist_name_group>" };
    const std::pair<std::string, std::string> tracks { "<tracks>", "</tracks>" };
    auto plain = [&](int nTracks, std::function<int(int, int)> sizeOf, const std::string& root = "<brenvik>") {
        return root + grouped(nTracks, std::move(sizeOf), 1, { tracks }) + "</brenvik>";
    };
    auto groups = [&](int nTracks, std::function<int(int, int)> sizeOf, const std::string& root = "<brenvik>") {
        return root + "<tracks_grouped>" + grouped(nTracks, std::move(sizeOf), 3, { trackGroup, artistGroup, tracks })
            + "</tracks_grouped></brenvik>";
    };
    // Groups of one to three, one to two and one to four at the three levels.
    auto mixed = [](int nLevel, int i) { return (i % (nLevel == 1 ? 2 : nLevel == 0 ? 3 : 4)) + 1; };
    std::string others = "<brenvik><info>";
    for (long i = 0; i < MAX_REPLY_NODES / 4 * 3 + 1000; ++i)
        others += "<x/>";
    others += "</info>";

    const struct {
        const char* m_pszName;
        std::string m_reply;
        int32_t m_nRows;
        int32_t m_nTotal;
    } cases[] = {
        { "plain", plain(70000, all), 1000, 70000 },
        { "each track in its own tracks", plain(70000, one), 1000, 70000 },
        { "tracks of mixed sizes", plain(120000, [](int, int i) { return i % 3 + 1; }), 1000, 120000 },
        { "grouped by track name", groups(30000, [](int nLevel, int) { return nLevel == 0 ? 1 : INT32_MAX; }), 1000, 30000 },
        { "grouped by artist", groups(30000, [](int nLevel, int) { return nLevel == 1 ? 1 : INT32_MAX; }), 1000, 30000 },
        { "grouped, each track in its own tracks", groups(70000, [](int nLevel, int) { return nLevel == 2 ? 1 : INT32_MAX; }),
          1000, 70000 },
        { "grouped, every level of one", groups(30000, one), 1000, 30000 },
        { "grouped in groups of mixed sizes", groups(30000, mixed), 1000, 30000 },
        { "grouped with a total of its own", groups(30000, one, "<brenvik total_records=\"90000\">"), 1000, 90000 },
        { "plain with a total of its own", plain(70000, one, "<brenvik total_records=\"90000\">"), 1000, 90000 },
        { "ten tracks after many other nodes", others + "<tracks>" + grouped(10, all, 0, {}) + "</tracks></brenvik>", 10, 10 },
        { "ten grouped tracks after many other nodes", others + "<tracks_grouped>"
              + grouped(10, one, 3, { trackGroup, artistGroup, tracks }) + "</tracks_grouped></brenvik>", 10, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        CReplyReader reader;
        platform::testing::DebugCapture capture;
        EXPECT_EQ(ParseText(reader, c.m_reply), 1);
        EXPECT_TRUE(LinesAbout(capture, "refused").empty());
        EXPECT_EQ(GetTotalRecords(&reader), c.m_nTotal);
        EXPECT_EQ(IsPageCutShort(&reader), c.m_nRows < c.m_nTotal);
        EXPECT_EQ(GetRecordingTrackCount(&reader), c.m_nRows);
        if (GetRecordingTrackCount(&reader) != c.m_nRows)
            continue;
        std::string const last = std::to_string(c.m_nRows - 1);
        EXPECT_EQ(GetTrackName(&reader, 0), u"n0");
        EXPECT_EQ(Utf16ToUtf8(GetTrackName(&reader, c.m_nRows - 1)), "n" + last);
        EXPECT_EQ(Utf16ToUtf8(GetTrackArtistName(&reader, c.m_nRows - 1)), "A" + last);
        EXPECT_EQ(Utf16ToUtf8(GetRecordingFullUrl(&reader, c.m_nRows - 1)), "http://svc/r" + last + ".mp3");
    }
}

// A list of videos or buy links longer than the bounds would build whole gives its first
// entries, of which the user model offers the first; the videos are counted.
TEST_F(HostileReplies, AListOfVideosOrBuyLinksGivesItsFirstEntries)
{
    std::string videos = "<brenvik><videos>";
    for (int i = 0; i < 4000; ++i) {
        std::string const n = std::to_string(i);
        videos += "<video video=\"http://svc/watch/v" + n + "\" title=\"Video " + n
            + "\" description=\"d\" created=\"2009-01-01\" views_count=\"5\" rating_average=\"4.5\" duration=\"60\"><thumbnails>";
        for (const char* pszTime : { "5", "60", "150" })
            videos += "<thumbnail url=\"http://svc/pictures/video/v" + n + "-" + pszTime + ".png\" time=\"" + pszTime + "\"/>";
        videos += "</thumbnails></video>";
    }
    videos += "</videos></brenvik>";
    std::string links = "<brenvik><buy_links>";
    for (int i = 0; i < 12000; ++i) {
        std::string const n = std::to_string(i);
        links += "<buy_link url=\"http://svc/buy/" + n + "\" url_title=\"Buy\" store=\"s" + n + "\" store_name=\"Store " + n
            + "\" status=\"found\"/>";
    }
    links += "</buy_links></brenvik>";

    CReplyReader reader;
    platform::testing::DebugCapture capture;
    ASSERT_EQ(ParseVideos(reader, reinterpret_cast<const BYTE*>(videos.data()), static_cast<int32_t>(videos.size())), 1);
    EXPECT_EQ(reader.m_nVideoCount, 4000);
    ASSERT_EQ(reader.m_videos.size(), static_cast<size_t>(MAX_PAGE_TRACKS));
    EXPECT_EQ(GetVideoLink(&reader, 0), u"http://svc/watch/v0");
    EXPECT_EQ(reader.m_videos[0].m_thumbnails.size(), 3u);
    EXPECT_EQ(GetVideoLink(&reader, MAX_PAGE_TRACKS - 1), u"http://svc/watch/v999");
    ASSERT_EQ(ParseBuyLinks(reader, reinterpret_cast<const BYTE*>(links.data()), static_cast<int32_t>(links.size())), 1);
    EXPECT_EQ(reader.m_buyLinks.size(), static_cast<size_t>(MAX_PAGE_TRACKS));
    EXPECT_EQ(GetBuyLinkUrl(&reader, 0), u"http://svc/buy/0");
    EXPECT_EQ(GetBuyLinkStoreName(&reader, 0), u"Store 0");
    EXPECT_TRUE(LinesAbout(capture, "refused").empty());
}

// A list as a user's playlist or recordings come: each track with three artists (or as
// many as given) and a recording of three users, some 1 KB of text; total_records only
// where given.
std::string TrackList(int nTracks, int nTotal, int nArtists = 3, bool bGrouped = false)
{
    std::string text = "<brenvik search_id=\"list\"";
    if (nTotal)
        text += " total_records=\"" + std::to_string(nTotal) + "\"";
    text += bGrouped ? "><tracks_grouped>" : "><tracks>";
    for (int i = 0; i < nTracks; ++i) {
        std::string const n = std::to_string(i);
        if (bGrouped)
            text += "<track_name_group track_name=\"Track " + n + "\"><artist_name_group artist_name=\"Artist 1\"><tracks>";
        text += "<track track_id=\"t" + n + "\" album_id=\"al" + n + "\" track_name=\"Track " + n + "\" album_name=\"Album " + n
            + "\" audio_preview_url=\"http://svc/previews/t" + n + ".mp3\" video_url=\"http://svc/v2/?method=getTrackVideos&amp;track_id=t"
            + n + "\" album_primary_image=\"http://svc/pictures/album/al" + n + ".jpg\"><artists>";
        for (int nArtist = 1; nArtist <= nArtists; ++nArtist) {
            std::string const a = std::to_string(nArtist);
            text += "<artist artist_id=\"ar" + n + "-" + a + "\" artist_name=\"Artist " + a
                + "\" artist_primary_image=\"http://svc/pictures/artist/ar" + n + "-" + a + ".jpg\"/>";
        }
        text += "</artists><recordings><recording recording_id=\"r" + n + "\" full_url=\"http://svc/previews/r" + n
            + "-full.mp3\" matched_url=\"http://svc/previews/r" + n + "-matched.mp3\"><users>";
        for (const char* pszUser : { "1", "2", "3" })
            text += std::string("<user username=\"user") + n + "-" + pszUser + "\" user_primary_image=\"http://svc/pictures/user/user"
                + n + "-" + pszUser + ".jpg\"/>";
        text += "</users></recording></recordings></track>";
        if (bGrouped)
            text += "</tracks></artist_name_group></track_name_group>";
    }
    return text + (bGrouped ? "</tracks_grouped></brenvik>" : "</tracks></brenvik>");
}

// What a page of tracks may cost besides its body: the text TinyXML is given, the document
// and the records. AddressSanitizer pads every block and keeps freed ones aside for a
// while, which more than doubles that.
#if defined(VIREKO_TEST_ADDRESS_SANITIZER)
constexpr long PAGE_COST_KIB = 32 * 1024;
#else
constexpr long PAGE_COST_KIB = 12 * 1024;
#endif

// A reply on its way in: its body fed to the sink of its request in the pieces the network
// brings, inflated there when it came gzipped, then read by a page's reader, in a child that
// may grow by three times the inflated body and some more before it is stopped. It may
// cost no more than twice its inflated length and what a page costs. The check says what
// the reader should have made of it: 0 when it did, else which part it did not.
struct CIncomingReply {
    std::string m_body;
    bool m_bGzip { false };
    size_t m_nInflated { 0 };
    std::function<int(const CReplyReader& reader, int32_t nResult)> m_check;
};

// One reply of a table, made when its test runs: each is a test of its own, so that the
// children, each of them slow under the sanitizers, run side by side.
struct IncomingCase {
    const char* pszName;
    std::function<CIncomingReply()> make;
    size_t nMostBody { SIZE_MAX }; // for a reply about a small body that swells
    size_t nInflated { 0 };        // when not 0, the length the reply is made to inflate to
};

void PrintTo(const IncomingCase& c, std::ostream* pOut) { *pOut << c.pszName; }

std::string IncomingCaseName(const ::testing::TestParamInfo<IncomingCase>& info) { return info.param.pszName; }

class IncomingReplyTest : public HostileReplies, public ::testing::WithParamInterface<IncomingCase> {
protected:
    void ExpectReadWithinTwiceItsLength()
    {
        CIncomingReply const reply = GetParam().make();
        ASSERT_LE(reply.m_body.size(), GetParam().nMostBody);
        ASSERT_LE(reply.m_nInflated, CHTTPMemorySink::MAX_LENGTH);
        if (GetParam().nInflated) {
            ASSERT_EQ(reply.m_nInflated, GetParam().nInflated);
        }
        long const nInflatedKiB = static_cast<long>(reply.m_nInflated / 1024);
        testsupport::ChildMemory const child = testsupport::RunMeasuredInChild(
            [&] {
                CHTTPGzipSink sink;
                sink.Begin(-1, 200);
                for (size_t at = 0; at < reply.m_body.size(); at += 16384)
                    sink.Append(reinterpret_cast<const BYTE*>(reply.m_body.data()) + at,
                                static_cast<int32_t>(std::min<size_t>(16384, reply.m_body.size() - at)));
                CHTTPHeaderMap headers;
                if (reply.m_bGzip)
                    headers[u"Content-Encoding"] = u"gzip";
                if (sink.OnComplete(headers) != 0 || static_cast<size_t>(sink.GetLength()) != reply.m_nInflated)
                    return 100;
                CReplyReader reader;
                return reply.m_check(reader, reader.ParseBuffer(sink.GetData(), sink.GetLength()));
            },
            60000, 3 * nInflatedKiB + 64 * 1024);
        EXPECT_TRUE(testsupport::EndedWithin(child, { .nMostResidentRiseKiB = 2 * nInflatedKiB + PAGE_COST_KIB }));
    }
};

// A user's playlist or recordings come whole in one reply, gzipped, of any length its body
// may have, plain or each track in a group of its own: the page holds the first thousand
// tracks as rows, and its total is the length of the list unless the reply gives its own.
// The work returns 1 for a list it did not read, 2 for another number of rows, 3 for
// another total, 4 for other rows.
IncomingCase LongList(const char* pszName, int nTracks, int nTotalRecords, bool bGrouped = false)
{
    return { pszName, [=] {
                std::string const text = TrackList(nTracks, nTotalRecords, 3, bGrouped);
                int32_t const nTotal = nTotalRecords ? nTotalRecords : nTracks;
                return CIncomingReply { Filter("gzip -nc", text), true, text.size(),
                    [nTotal](const CReplyReader& reader, int32_t nResult) {
                        if (nResult != 1)
                            return 1;
                        if (GetRecordingTrackCount(&reader) != 1000)
                            return 2;
                        if (GetTotalRecords(&reader) != nTotal)
                            return 3;
                        bool const bRows = GetTrackName(&reader, 0) == u"Track 0" && GetTrackName(&reader, 999) == u"Track 999"
                            && GetTrackArtistName(&reader, 999) == u"Artist 1" && GetRecordingUserName(&reader, 999) == u"user999-1"
                            && GetPreviewUrl(&reader, 999) == u"http://svc/previews/t999.mp3";
                        return bRows ? 0 : 4;
                    } };
            } };
}

class LongListTest : public IncomingReplyTest { };

TEST_P(LongListTest, GivesItsFirstPageAndItsLength) { ExpectReadWithinTwiceItsLength(); }

INSTANTIATE_TEST_SUITE_P(Lists, LongListTest,
    ::testing::Values(LongList("Of1000TracksTotalGiven", 1000, 1000), LongList("Of1500TracksNoTotal", 1500, 0),
        LongList("Of12000TracksNoTotal", 12000, 0), LongList("Of30000TracksNoTotal", 30000, 0),
        LongList("Of25000GroupedTracksNoTotal", 25000, 0, true)),
    IncomingCaseName);

// A list whose tracks each name many artists would build more than the bounds allow in a
// page of a thousand: the page holds as many of its first tracks as they let it build,
// the list's length is still its total, and the log says why the page is short.
TEST_F(HostileReplies, AListOfLargeTracksFillsAShorterPage)
{
    int const nTracks = 1000;
    std::string const text = TrackList(nTracks, 0, 30);
    std::vector<BYTE> body(text.begin(), text.end());
    CReplyReader reader;
    platform::testing::DebugCapture capture;
    ASSERT_EQ(reader.ParseBuffer(body.data(), static_cast<int32_t>(body.size())), 1);
    int32_t const nRows = GetRecordingTrackCount(&reader);
    ASSERT_GT(nRows, 0);
    EXPECT_LT(nRows, nTracks);
    EXPECT_EQ(GetTotalRecords(&reader), nTracks);
    std::string const lastNumber = std::to_string(nRows - 1);
    std::u16string const last = u"Track " + std::u16string(lastNumber.begin(), lastNumber.end());
    EXPECT_EQ(GetTrackName(&reader, 0), u"Track 0");
    EXPECT_EQ(GetTrackName(&reader, nRows - 1), last);
    EXPECT_EQ(GetTrackArtistName(&reader, nRows - 1), u"Artist 1");
    EXPECT_EQ(LinesAbout(capture, "A list of"),
              std::vector<std::string> { "[VIREKO] A list of 1000 tracks: its page holds the first " + std::to_string(nRows)
                                         + ", as many as the reply's bounds let it build\n" });
    EXPECT_TRUE(LinesAbout(capture, "refused").empty());
}

// Replies that swell: a few hundred bytes of gzip in four levels around a message of
// 32 MB, and a plain body of 32 MB of one text or of one attribute value, each read for what
// it holds at about twice its inflated length; and a megabyte of empty elements, which
// TinyXML would spend some 220 bytes on each of, refused before it builds them. The work
// returns 1 for another result, 2 and 3 for a message missing or other than the first
// 8192 characters of the one sent.
std::string MessageOfWholeBody()
{
    std::string const open = "<brenvik message_type=\"error\" message_text=\"";
    return open + std::string(CHTTPMemorySink::MAX_LENGTH - open.size() - 3, 'a') + "\"/>";
}

int ShowsTheMessageCut(const CReplyReader&, int32_t nResult)
{
    CServerReply shown;
    if (nResult != 0)
        return 1;
    if (!TakeServerMessage(shown))
        return 2;
    return shown.m_strText == std::u16string(MAX_REPLY_TEXT, u'a') ? 0 : 3;
}

class InflatingReplyTest : public IncomingReplyTest { };

TEST_P(InflatingReplyTest, CostsAboutTwiceWhatItInflatesTo) { ExpectReadWithinTwiceItsLength(); }

INSTANTIATE_TEST_SUITE_P(Replies, InflatingReplyTest,
    ::testing::Values(
        IncomingCase { "FourLevelsOfGzipAroundAMessageOf32MB",
            [] {
                std::string const message = MessageOfWholeBody();
                return CIncomingReply { Filter("gzip -9nc | gzip -9nc | gzip -9nc | gzip -9nc", message), true, message.size(),
                    ShowsTheMessageCut };
            },
            1024, CHTTPMemorySink::MAX_LENGTH },
        IncomingCase { "ATextOf32MB",
            [] {
                std::string const text = "<brenvik search_id=\"s\">" + std::string(CHTTPMemorySink::MAX_LENGTH - 33, 'x') + "</brenvik>";
                return CIncomingReply { text, false, text.size(), [](const CReplyReader& reader, int32_t nResult) {
                                           return nResult == 1 && GetSearchId(&reader) == u"s" ? 0 : 1;
                                       } };
            },
            SIZE_MAX, CHTTPMemorySink::MAX_LENGTH },
        IncomingCase { "AnAttributeValueOf32MB",
            [] {
                std::string const message = MessageOfWholeBody();
                return CIncomingReply { message, false, message.size(), ShowsTheMessageCut };
            },
            SIZE_MAX, CHTTPMemorySink::MAX_LENGTH },
        IncomingCase { "AMegabyteOfEmptyElements",
            [] {
                std::string elements = "<brenvik>";
                while (elements.size() + 10 + 4 <= (1u << 20))
                    elements += "<a/>";
                elements += "</brenvik>";
                return CIncomingReply { elements, false, elements.size(), [](const CReplyReader&, int32_t nResult) {
                                           CServerReply shown;
                                           return nResult == 0 && !TakeServerMessage(shown) ? 0 : 1;
                                       } };
            } }),
    IncomingCaseName);

// A reply refused by a bound says which in one line of the log.
TEST_F(HostileReplies, ARefusedReplyNamesItsBoundInTheLog)
{
    std::string attributes;
    for (int i = 0; i <= MAX_ELEMENT_ATTRIBUTES; ++i)
        attributes += " a" + std::to_string(i) + "=''";
    // Each value is cut where the document stops holding it, so many of them are needed.
    std::string values = "<brenvik>";
    std::string const value(MAX_REPLY_VALUE, 'v');
    for (size_t nBuilt = 0; nBuilt <= MAX_REPLY_BUILT; nBuilt += value.size())
        values += "<a v='" + value + "'/>";
    values += "</brenvik>";
    const struct {
        const char* m_pszName;
        std::string m_reply;
        std::string m_line;
    } cases[] = {
        { "depth", "<brenvik>" + Repeat("<a>", MAX_REPLY_DEPTH), "Reply refused: it nests elements deeper than 256\n" },
        { "nodes", "<brenvik>" + Repeat("<a/>", static_cast<int>(MAX_REPLY_NODES)) + "</brenvik>",
          "Reply refused: it would build more than 65536 elements and attributes\n" },
        { "attributes", "<brenvik" + attributes + "/>", "Reply refused: an element of it has more than 64 attributes\n" },
        { "bytes", values,
          "Reply refused: it would give the XML parser more than " + std::to_string(MAX_REPLY_BUILT) + " bytes to build\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        for (const Reader& read : Readers()) {
            platform::testing::DebugCapture capture;
            EXPECT_EQ(read(c.m_reply), 0);
            EXPECT_EQ(LinesAbout(capture, "Reply refused"), std::vector<std::string> { "[VIREKO] " + c.m_line });
        }
    }
}

// A value longer than any a reply holds is cut at the bound, never inside a surrogate
// pair: a message text as long as a reply may be comes to its page as 8192 characters.
TEST_F(HostileReplies, ALongValueIsCutAtTheBoundNeverInsideAPair)
{
    const std::string note = "\xF0\x9F\x8E\xB5"; // U+1F3B5, a surrogate pair in UTF-16
    const struct {
        const char* m_pszName;
        std::string m_value;
        std::u16string m_expected;
    } cases[] = {
        { "at the bound", std::string(8192, 'a'), std::u16string(8192, u'a') },
        { "one beyond", std::string(8193, 'a'), std::u16string(8192, u'a') },
        { "a pair across the bound", std::string(8191, 'a') + note, std::u16string(8191, u'a') },
        { "a pair up to the bound", std::string(8190, 'a') + note + "b", std::u16string(8190, u'a') + u"\U0001F3B5" },
    };
    ASSERT_EQ(MAX_REPLY_TEXT, 8192u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        TiXmlElement element("e");
        element.SetAttribute("v", c.m_value.c_str());
        EXPECT_EQ(ReadAttributeText(&element, "v"), c.m_expected);
    }

    std::string text;
    while (text.size() < (32u << 20) - 100)
        text += "word ";
    std::string const reply = "<brenvik message_type=\"error\" message_text=\"" + text + "\"/>";
    std::vector<BYTE> body(reply.begin(), reply.end());
    CReplyReader reader;
    EXPECT_EQ(reader.ParseBuffer(body.data(), static_cast<int32_t>(body.size())), 0);
    CServerReply message;
    ASSERT_EQ(TakeServerMessage(message), 1);
    EXPECT_EQ(message.m_strText, platform::Utf8ToUtf16(text.substr(0, 8192)));
}

// An address or an id is used as it stands, so one longer than any a reply holds is
// refused, never cut into another, and the log says so: the entry then has no such link.
// A text the user is shown is cut instead. Both at the bound, one beyond it, and beyond
// what the document holds of a value.
TEST_F(ReplyReader, AnOverLongAddressIsRefusedAndATextCut)
{
    auto address = [](size_t nLength) {
        std::string url = "http://svc/p/";
        url.resize(nLength, 'p');
        return url;
    };
    for (size_t nLength : { MAX_REPLY_TEXT, MAX_REPLY_TEXT + 1, size_t { 100000 } }) {
        SCOPED_TRACE(nLength);
        bool const bRefused = nLength > MAX_REPLY_TEXT;
        std::string const url = address(nLength);
        std::string const name(nLength, 'n');
        std::string const list = "<brenvik><tracks><track track_id=\"" + std::string(nLength, '7') + "\" track_name=\"" + name
            + "\" audio_preview_url=\"" + url + "\" video_url=\"" + url + "\"><artists><artist artist_name=\"" + name
            + "\"/></artists><recordings><recording full_url=\"" + url + "\" matched_url=\"" + url
            + "\"><users><user username=\"u\"/></users></recording></recordings></track></tracks></brenvik>";
        // Compared without printing the long values: a failure shows what the value was.
        std::u16string const whole = bRefused ? u"" : platform::Utf8ToUtf16(url);
        auto shown = [](const std::u16string& value) {
            return value.size() < 40 ? Utf16ToUtf8(value) : Utf16ToUtf8(value.substr(0, 20)) + "... of " + std::to_string(value.size());
        };
        platform::testing::DebugCapture capture;
        ASSERT_EQ(ParseText(m_reader, list), 1);
        for (const std::u16string& value : { GetPreviewUrl(&m_reader, 0), GetVideoUrl(&m_reader, 0),
                                             GetRecordingFullUrl(&m_reader, 0), GetRecordingMatchedUrl(&m_reader, 0) })
            EXPECT_TRUE(value == whole) << shown(value);
        std::u16string const id = GetTrackId(&m_reader, 0);
        EXPECT_TRUE(id == (bRefused ? u"" : std::u16string(nLength, u'7'))) << shown(id);
        for (const std::u16string& text : { GetTrackName(&m_reader, 0), GetTrackArtistName(&m_reader, 0) })
            EXPECT_TRUE(text == std::u16string(std::min(nLength, MAX_REPLY_TEXT), u'n')) << shown(text);
        std::vector<std::string> expected;
        for (const char* pszName : { "track_id", "audio_preview_url", "video_url", "full_url", "matched_url" })
            if (bRefused)
                expected.push_back(std::string("[VIREKO] Reply value ") + pszName + " refused: longer than 8192 UTF-16 units\n");
        EXPECT_EQ(LinesAbout(capture, "refused"), expected);

        // A lyrics link without its address is none; a user's homepage is left out.
        std::string const lyrics = "<brenvik><lyrics_link url=\"" + url + "\"/></brenvik>";
        EXPECT_EQ(ParseLyricsLink(m_reader, reinterpret_cast<const BYTE*>(lyrics.data()), static_cast<int32_t>(lyrics.size())),
                  bRefused ? 0 : 1);
        std::string const information = "<brenvik><user_information homepage_url=\"" + url + "\"/></brenvik>";
        CUserRecord user;
        ASSERT_EQ(ParseUserInformation(reinterpret_cast<const BYTE*>(information.data()),
                                       static_cast<int32_t>(information.size()), user),
                  1);
        EXPECT_TRUE(user.m_strHomepageUrl == whole) << shown(user.m_strHomepageUrl);
    }
}

// The elements and attributes TinyXML builds of a text, counted by hand from how it reads
// each construct, and the most attributes on one element: texts, comments, declarations
// and other nodes no reader reads are not built; where TinyXML stops on an error, what it
// read before. The document built holds exactly these; TinyXML's own document of the whole
// text holds as many elements and attributes where it reads the text, and never fewer where
// it stops.
TEST(ReplyMeasure, CountsTheElementsAndAttributesBuilt)
{
    const struct {
        const char* m_pszText;
        long m_nNodes;
        int m_nMostAttributes;
    } cases[] = {
        { "", 0, 0 },
        { "not xml", 0, 0 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><a/>", 1, 0 },
        { "<a x='1' y=\"2\"><b z='3'/>text<!--c--></a>", 5, 2 },
        { "<a> <b/>\n</a>", 2, 0 },
        { "<a>&#32;<b/></a>", 2, 0 },
        { "<a><![CDATA[ ]]><?x?><!DOCTYPE d></a>", 1, 0 },
        { "<a/><!--x--><b u='1'/>", 3, 1 },
        // A second attribute of one name ends the parse.
        { "<a b='1' b='2'/>", 2, 1 },
        // So does an end tag that does not close the open element.
        { "<a></b><c d='1' e='2'>", 1, 0 },
        // And a start tag TinyXML cannot end: here a, x, b and y.
        { "<a x='1'><b y='2' z='3'", 4, 1 },
    };
    auto count = [](const TiXmlDocument& document, long& nNodes, int& nMostAttributes) {
        std::vector<const TiXmlNode*> pending { &document };
        while (!pending.empty()) {
            const TiXmlNode* pNode = pending.back();
            pending.pop_back();
            for (const TiXmlElement* pChild = pNode->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement()) {
                pending.push_back(pChild);
                int nAttributes = 0;
                for (const TiXmlAttribute* pA = pChild->FirstAttribute(); pA; pA = pA->Next())
                    ++nAttributes;
                nNodes += 1 + nAttributes;
                nMostAttributes = std::max(nMostAttributes, nAttributes);
            }
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszText);
        ReplyMeasure const measure = MeasureReply(c.m_pszText);
        EXPECT_EQ(measure.nNodes, c.m_nNodes);
        EXPECT_EQ(measure.nMostAttributes, c.m_nMostAttributes);
        CReplyDocument built;
        ParseReplyDocument(built, c.m_pszText);
        long nBuilt = 0;
        int nMostBuilt = 0;
        count(built, nBuilt, nMostBuilt);
        EXPECT_EQ(nBuilt, c.m_nNodes);
        EXPECT_EQ(nMostBuilt, c.m_nMostAttributes);
        TiXmlDocument whole;
        whole.Parse(c.m_pszText, nullptr, TIXML_ENCODING_UTF8);
        long nWhole = 0;
        int nMostWhole = 0;
        count(whole, nWhole, nMostWhole);
        EXPECT_GE(nWhole, c.m_nNodes);
        if (!whole.Error()) {
            EXPECT_EQ(nWhole, c.m_nNodes);
        }
    }
    // What TinyXML is given: each element and attribute as it stands, without the rest.
    EXPECT_EQ(MeasureReply("<a b = 'c'>text<!-- c --></a >").nBuilt, std::string("<a b = 'c'></a>").size());

    std::string const atBound = "<r>" + Repeat("<a/>", static_cast<int>(MAX_REPLY_NODES) - 1) + "</r>";
    EXPECT_EQ(MeasureReply(atBound).nNodes, MAX_REPLY_NODES);
    EXPECT_EQ(MeasureReply(atBound + "<!---->").nNodes, MAX_REPLY_NODES);
    EXPECT_EQ(MeasureReply(atBound + "<b/>").nNodes, MAX_REPLY_NODES + 1);
    EXPECT_EQ(MeasureReply("<r>" + Repeat("<a/>", 1000000) + "</r>").nNodes, MAX_REPLY_NODES + 1);
    std::string attributes;
    for (int i = 0; i < MAX_ELEMENT_ATTRIBUTES; ++i)
        attributes += " a" + std::to_string(i) + "=''";
    EXPECT_EQ(MeasureReply("<r" + attributes + "/>").nMostAttributes, MAX_ELEMENT_ATTRIBUTES);
    EXPECT_EQ(MeasureReply("<r" + attributes + " b=''/>").nMostAttributes, MAX_ELEMENT_ATTRIBUTES + 1);

    // The tracks of a list past a page are not built, on either path, whatever they hold;
    // other elements named so are.
    std::string const tracks = Repeat("<track a='1'><x/></track>", static_cast<int>(MAX_PAGE_TRACKS) + 5);
    EXPECT_EQ(MeasureReply("<brenvik><tracks>" + tracks + "</tracks></brenvik>").nNodes, 2 + 3 * MAX_PAGE_TRACKS);
    EXPECT_EQ(MeasureReply("<brenvik><tracks_grouped><track_name_group><artist_name_group><tracks>" + tracks
                           + "</tracks></artist_name_group></track_name_group></tracks_grouped></brenvik>")
                  .nNodes,
              5 + 3 * MAX_PAGE_TRACKS);
    EXPECT_EQ(MeasureReply("<brenvik><other>" + tracks + "</other></brenvik>").nNodes, 2 + 3 * (MAX_PAGE_TRACKS + 5));
    // Nor is anything that holds them once the page is full, nor what else it holds: here
    // not even the "y" beside the last track built.
    std::string const own = Repeat("<tracks><track a='1'><x/></track><y/></tracks>", static_cast<int>(MAX_PAGE_TRACKS) + 5);
    EXPECT_EQ(MeasureReply("<brenvik>" + own + "</brenvik>").nNodes, 1 + 5 * MAX_PAGE_TRACKS - 1);
    std::string const groups = Repeat("<track_name_group n='1'><artist_name_group><tracks><track a='1'/></tracks>"
                                      "</artist_name_group></track_name_group>",
                                      static_cast<int>(MAX_PAGE_TRACKS) + 5);
    EXPECT_EQ(MeasureReply("<brenvik><tracks_grouped>" + groups + "</tracks_grouped></brenvik>").nNodes, 2 + 6 * MAX_PAGE_TRACKS);
}

// A reply's plain list is every "tracks" of its root; its grouped list, its videos and its
// buy links are each the first element that holds them, and one of the same name after it
// is no part of the list.
TEST(ReplyLists, CountTheEntriesOfTheirOwnElementsOnly)
{
    std::string const group = "<track_name_group><artist_name_group><tracks><track/><track/></tracks>"
                              "<tracks><track/></tracks></artist_name_group></track_name_group>";
    const struct {
        const char* m_pszName;
        std::string m_text;
        EReplyList m_list;
        long m_nEntries;
    } cases[] = {
        { "plain", "<brenvik><tracks><track/><track/></tracks><tracks><track/></tracks></brenvik>", EReplyList::Tracks, 3 },
        { "grouped", "<brenvik><tracks_grouped>" + group + group + "</tracks_grouped><tracks_grouped>" + group
                         + "</tracks_grouped></brenvik>",
          EReplyList::GroupedTracks, 6 },
        { "videos", "<brenvik><videos><video/><video/></videos><videos><video/></videos></brenvik>", EReplyList::Videos, 2 },
        { "buy links", "<brenvik><buy_links><buy_link/><buy_link/></buy_links><buy_links><buy_link/></buy_links></brenvik>",
          EReplyList::BuyLinks, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        CReplyDocument document;
        ASSERT_TRUE(ParseReplyDocument(document, c.m_text));
        EXPECT_EQ(document.Length(c.m_list).nEntries, c.m_nEntries);
        EXPECT_EQ(document.Length(c.m_list).nBuilt, c.m_nEntries);
    }
}

// How deep the walk nests, kept or passed over, counted by hand from how TinyXML reads
// each construct; where TinyXML stops on an error, the levels it began before.
TEST(ReplyDepth, CountsWhatTinyXmlNests)
{
    const struct {
        const char* m_pszText;
        int m_nDepth;
    } cases[] = {
        { "", 0 },
        { "not xml", 0 },
        { "<?xml version=\"1.0\"?><!-- c --><a/>", 1 },
        { "<a><b/><c><d></d></c></a>", 3 },
        { "<a></a><b><c></c></b>", 2 },
        { "<a><!--<b><c>--></a>", 1 },
        { "<a x='<b><c>'></a>", 1 },
        { "<a><![CDATA[<b><c>]]></a>", 1 },
        { "<a><!DOCTYPE <b>", 1 },
        // The entity runs to its ';', the end tag inside it with it.
        { "<a>&#x</a>x1;<b></b></a>", 2 },
        // A lead byte takes the two bytes after it, "</" of the end tag among them.
        { "<a>\xE9</a><b></b></a>", 2 },
        // An end tag ends its element with white space before its '>' as well, in UTF-8
        // with byte-order marks among it.
        { "<a></a ><b><c></c\t\r\n></b>", 2 },
        { "<a><b></b\xEF\xBB\xBF><c><d/></c></a>", 3 },
        // An end tag that does not close the open element ends the parse, and so does a
        // start tag TinyXML cannot read, or a second attribute of one name.
        { "<a></b><c><d>", 1 },
        { "<a><b<c><d>", 2 },
        { "<a><b x='1", 2 },
        { "<a x='1' x='2'><b>", 1 },
        { "<a>\xE9</a><b>", 2 },
        { "<a><b><c>", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszText);
        EXPECT_EQ(MeasureReply(c.m_pszText).nDepth, c.m_nDepth);
    }
    EXPECT_EQ(MeasureReply(Repeat("<a>", 300)).nDepth, MAX_REPLY_DEPTH + 1);
    EXPECT_EQ(MeasureReply(Repeat("<a>", MAX_REPLY_DEPTH)).nDepth, MAX_REPLY_DEPTH);
}

TEST(PictureUrl, ExtensionOfTheFileNameBecomesPng)
{
    struct Case {
        const char16_t* m_pszUrl;
        const char16_t* m_pszExpected;
    } const cases[] = {
        { u"", u"" },
        { u"http://h/p/a.jpg", u"http://h/p/a.png" },
        { u"http://h/p/a.jpeg", u"http://h/p/a.png" },
        { u"http://h/p/a", u"http://h/p/a.png" },
        // A dotted folder and a file name without extension.
        { u"http://h/v1.2/pic", u"http://h/v1.2/pic.png" },
        { u"http://h/a.b.gif", u"http://h/a.b.png" },
        // The host and the query stay as they are.
        { u"http://h/a.jpg?size=96x96&v=1.5", u"http://h/a.png?size=96x96&v=1.5" },
        { u"http://h/a?v=1.5", u"http://h/a.png?v=1.5" },
        { u"http://img.example.com", u"http://img.example.com" },
        { u"http://img.example.com?x=a.b", u"http://img.example.com?x=a.b" },
        { u"http://img.example.com:8080/x.bmp#f.g", u"http://img.example.com:8080/x.png#f.g" },
        { u"//cdn.example/x.jpg", u"//cdn.example/x.png" },
        { u"pictures/a.jpg", u"pictures/a.png" },
        { u"a", u"a.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.m_pszUrl));
        EXPECT_EQ(MakePictureUrl(c.m_pszUrl), c.m_pszExpected);
    }
}

} // namespace
