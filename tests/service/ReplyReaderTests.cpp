#include "service/ReplyReader.h"

#include "catalogue/VirekoStrings.h"
#include "platform/text.h"
#include "service/ServerReply.h"
#include "tests/service/ReplyFixtures.h"
#include "tests/support/Peers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using platform::Utf16ToUtf8;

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
