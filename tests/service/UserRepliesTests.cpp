// The readers of the user model's replies over fixture documents: each fixture's file
// name says its reader (user_, videos_, buy_, lyrics_), its .expected file the records,
// the result and the message left pending.

#include "service/UserReplies.h"

#include "platform/core/text.h"
#include "service/ServerReply.h"
#include "service/UserRecord.h"
#include "tests/service/ReplyFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using platform::Utf16ToUtf8;

// VIREKO_SOURCE_DIR has to expand to a string literal, because the compiler joins it with the
// literal that follows.
const std::string FIXTURES = VIREKO_SOURCE_DIR "/tests/fixtures/service/user_replies/";

// The pointer looks into the string's own storage, so it holds only while that string lives
// unchanged. The length travels separately, which lets a body carry NUL bytes.
const BYTE* Bytes(const std::string& text) { return reinterpret_cast<const BYTE*>(text.data()); }
int32_t Length(const std::string& text) { return static_cast<int32_t>(text.size()); }

// A user as an earlier reply left it.
void FillOldUser(CUserRecord& user)
{
    // Every text gets a recognisable old value, so the printed record shows whether a parse
    // replaced a field, emptied it or left it alone.
    user.m_strUserName = u"before";
    user.m_strDisplayName = u"old display";
    user.m_strExtraText1 = u"old 1";
    user.m_strExtraText2 = u"old 2";
    user.m_strExtraText3 = u"old 3";
    user.m_strPictureUrl = u"old picture";
    user.m_strHomepageUrl = u"old homepage";
}

// A reader that still holds the results of earlier replies of every kind.
void FillOldResults(CReplyReader& reader)
{
    // One entry in each list makes the counts printed after a parse telling: an old entry that was
    // kept or appended to shows up both in the count and in the listed URLs.
    reader.m_videos.push_back(CVideoRecord { u"http://old/video", u"old", {}, {}, 1, 1.0f, 1, {} });
    reader.m_buyLinks.push_back({ u"http://old/buy", {}, {}, u"Old store", u"found" });
    reader.m_lyricsLinks.push_back({ u"http://old/lyrics", u"found" });
}

// Runs the reader chosen by kind and writes down what it left behind, in a fixed order: the
// result, the records, then the pending message. The .expected files hold this very text, so a
// changed label or order here means changing them too.
std::string ReadWith(const std::string& kind, const std::string& body)
{
    std::ostringstream out;
    CReplyReader reader;
    FillOldResults(reader);
    if (kind == "user") {
        // This reader fills a record handed in by the caller and not the CReplyReader, so the old
        // state has to be put into the user itself.
        CUserRecord user;
        FillOldUser(user);
        out << "result " << ParseUserInformation(Bytes(body), Length(body), user) << "\n";
        out << "user name=" << Utf16ToUtf8(user.m_strUserName) << " picture=" << Utf16ToUtf8(user.m_strPictureUrl)
            << " homepage=" << Utf16ToUtf8(user.m_strHomepageUrl) << " display=" << Utf16ToUtf8(user.m_strDisplayName)
            << " extra1=" << Utf16ToUtf8(user.m_strExtraText1) << " extra2=" << Utf16ToUtf8(user.m_strExtraText2)
            << " extra3=" << Utf16ToUtf8(user.m_strExtraText3) << "\n";
    } else if (kind == "videos") {
        // The parse is a statement of its own, so it is over before the list is counted. The count
        // is printed for result 0 as well, which shows what a failed reply does to the entries of
        // an earlier one.
        out << "result " << ParseVideos(reader, Bytes(body), Length(body)) << "\n";
        out << "videos " << reader.m_videos.size() << "\n";
        for (const CVideoRecord& v : reader.m_videos) {
            out << "video video=" << Utf16ToUtf8(v.m_strVideo) << " title=" << Utf16ToUtf8(v.m_strTitle)
                << " description=" << Utf16ToUtf8(v.m_strDescription) << " created=" << Utf16ToUtf8(v.m_strCreated)
                << " views=" << v.m_nViewsCount << " rating=" << v.m_fRatingAverage << " duration=" << v.m_nDuration
                << "\n";
            // A thumbnail is a pair of texts, the URL first and the time second; the indent ties
            // it to the video above it.
            for (const CUserEntry& t : v.m_thumbnails)
                out << "  thumbnail url=" << Utf16ToUtf8(t.m_strFirst) << " time=" << Utf16ToUtf8(t.m_strSecond) << "\n";
        }
    } else if (kind == "buy") {
        out << "result " << ParseBuyLinks(reader, Bytes(body), Length(body)) << "\n";
        out << "links " << reader.m_buyLinks.size() << "\n";
        for (const CFiveStringRecord& l : reader.m_buyLinks)
            out << "link url=" << Utf16ToUtf8(l.m_strFirst) << " url_title=" << Utf16ToUtf8(l.m_strSecond)
                << " store=" << Utf16ToUtf8(l.m_strThird) << " store_name=" << Utf16ToUtf8(l.m_strFourth)
                << " status=" << Utf16ToUtf8(l.m_strFifth) << "\n";
    } else if (kind == "lyrics") {
        out << "result " << ParseLyricsLink(reader, Bytes(body), Length(body)) << "\n";
        out << "links " << reader.m_lyricsLinks.size() << "\n";
        for (const CUserEntry& l : reader.m_lyricsLinks)
            out << "link url=" << Utf16ToUtf8(l.m_strFirst) << " status=" << Utf16ToUtf8(l.m_strSecond) << "\n";
    } else {
        // A misspelt prefix fails the test without ending it, so the remaining fixtures are still
        // read.
        ADD_FAILURE() << "no reader for " << kind;
    }
    // Comes after the parse, since it is the parse that must have dropped the message of an
    // earlier reply or put its own in place.
    out << DescribePendingMessage();
    return out.str();
}

// The pending message is kept outside any reader and outlives it. Clearing it on both sides of a
// test keeps the tests independent of their order.
class UserReplies : public ::testing::Test {
protected:
    void SetUp() override { ClearServerMessage(); }
    void TearDown() override { ClearServerMessage(); }
};

// Every fixture against its .expected file, with a message of an earlier reply pending
// before each parse: a failure hands on only the message of its own reply.
TEST_F(UserReplies, FixtureReplies)
{
    int nCases = CheckReplyFixtures(FIXTURES, [](const std::string& name, const std::string& reply) {
        LeaveStaleMessage();
        // The kind is the part before the first underscore: "buy_two" would give "buy". A name
        // without one is passed whole, since find then returns npos.
        return ReadWith(name.substr(0, name.find('_')), reply);
    });
    // Guards against a moved or emptied directory, where the check would otherwise pass with
    // nothing compared.
    EXPECT_GT(nCases, 20);
}

TEST_F(UserReplies, ReadExactlyTheGivenBytes)
{
    const std::string reply = "<brenvik><lyrics_link url=\"http://svc/l\" status=\"found\"/></brenvik>";
    CReplyReader reader;
    // What follows the length is not read: without it the root is never closed.
    std::string longer = reply + "<more/>";
    // The 10 bytes taken off are exactly "</brenvik>", so the link itself is complete and only the
    // end of the root is missing.
    EXPECT_EQ(ParseLyricsLink(reader, Bytes(longer), Length(reply) - 10), 0);
    EXPECT_EQ(ParseLyricsLink(reader, Bytes(longer), Length(reply)), 1);
    EXPECT_EQ(GetLyricsLinkUrl(&reader, 0), u"http://svc/l");

    // A NUL inside the body spoils it rather than cutting it to a valid reply.
    std::string withNul = reply + std::string(1, '\0') + "tail";
    // The length counts the NUL and the tail. A reader treating the body as a C string would stop
    // at the NUL, see the valid reply and return 1.
    EXPECT_EQ(ParseLyricsLink(reader, Bytes(withNul), Length(withNul)), 0);
    // The link read successfully just before is gone too: a failed parse leaves an empty list, not
    // the previous result.
    EXPECT_TRUE(reader.m_lyricsLinks.empty());
    EXPECT_EQ(ParseVideos(reader, nullptr, 0), 0);
    CUserRecord user;
    EXPECT_EQ(ParseUserInformation(nullptr, 0, user), 0);
    // Broken and missing bodies fail without a message, so result 0 alone does not mean that there
    // is one to show.
    EXPECT_EQ(DescribePendingMessage(), "pending none\n");
}

TEST_F(UserReplies, QueriesOutsideTheEntriesAreEmpty)
{
    const std::string reply = "<brenvik><buy_links><buy_link url=\"http://a/1\" store_name=\"A\"/>"
                              "<buy_link url=\"http://b/2\" store_name=\"B\"/></buy_links></brenvik>";
    CReplyReader reader;
    ASSERT_EQ(ParseBuyLinks(reader, Bytes(reply), Length(reply)), 1);
    EXPECT_EQ(GetBuyLinkUrl(&reader, 1), u"http://b/2");
    EXPECT_EQ(GetBuyLinkStoreName(&reader, 0), u"A");
    // Two entries make 0 and 1 the valid indexes, so 2 is the first one past the end.
    EXPECT_EQ(GetBuyLinkUrl(&reader, 2), u"");
    EXPECT_EQ(GetBuyLinkStoreName(&reader, -1), u"");
    // Only buy links were read, so even index 0 lies outside the video list.
    EXPECT_EQ(GetVideoLink(&reader, 0), u"");
    EXPECT_EQ(GetLyricsLinkUrl(nullptr, 0), u"");
    reader.ClearBuyLinks();
    EXPECT_EQ(GetBuyLinkUrl(&reader, 0), u"");
}

// Greek, Cyrillic, CJK and a character outside the BMP, raw in UTF-8 and then as character
// references, in replies without a declaration, behind a byte-order mark and with a UTF-8
// declaration: every reader gives the same texts from each.
TEST_F(UserReplies, EveryValueIsUtf8WhetherOrNotTheReplyDeclaresIt)
{
    // Both halves spell the same text. The references mix decimal and hexadecimal: &#26481; is
    // 0x6771, the first of the two CJK characters.
    const std::string v = "Ορφέας Жизнь 東京 🎵|&#x39F;&#961;&#x3C6;&#941;&#x3B1;&#962; &#1046;&#x438;&#1079;&#x43D;&#1100; "
                          "&#26481;&#x4EAC; &#x1F3B5;";
    // The note lies outside the BMP, so the single reference &#x1F3B5; has to become two UTF-16
    // units, D83C and DFB5.
    const std::u16string read = u"Ορφέας Жизнь 東京 🎵|Ορφέας Жизнь 東京 🎵";
    for (const char* pszStart : { "", "\xEF\xBB\xBF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" }) {
        SCOPED_TRACE(pszStart);
        // Holds pszStart by reference, so each call uses the start of the current pass.
        auto reply = [&](const std::string& body) { return std::string(pszStart) + "<brenvik>" + body + "</brenvik>"; };
        CUserRecord user;
        std::string text = reply("<user_information homepage_url=\"" + v + "\" user_primary_image=\"" + v + "\"/>");
        ASSERT_EQ(ParseUserInformation(Bytes(text), Length(text), user), 1);
        EXPECT_EQ(user.m_strHomepageUrl, read);
        // The parser adds the extension to the picture's value, while the homepage is taken over
        // unchanged.
        EXPECT_EQ(user.m_strPictureUrl, read + u".png");

        CReplyReader reader;
        text = reply("<videos><video video=\"" + v + "\" title=\"" + v + "\" description=\"" + v
                     + "\"><thumbnails><thumbnail url=\"" + v + "\"/></thumbnails></video></videos>");
        ASSERT_EQ(ParseVideos(reader, Bytes(text), Length(text)), 1);
        // ASSERT and not EXPECT, because the lines below index the first element, which must
        // exist.
        ASSERT_EQ(reader.m_videos.size(), 1u);
        EXPECT_EQ(reader.m_videos[0].m_strVideo, read);
        EXPECT_EQ(reader.m_videos[0].m_strTitle, read);
        EXPECT_EQ(reader.m_videos[0].m_strDescription, read);
        ASSERT_EQ(reader.m_videos[0].m_thumbnails.size(), 1u);
        EXPECT_EQ(reader.m_videos[0].m_thumbnails[0].m_strFirst, read);

        text = reply("<buy_links><buy_link url=\"" + v + "\" url_title=\"" + v + "\" store_name=\"" + v
                     + "\" status=\"found\"/></buy_links>");
        ASSERT_EQ(ParseBuyLinks(reader, Bytes(text), Length(text)), 1);
        EXPECT_EQ(GetBuyLinkUrl(&reader, 0), read);
        EXPECT_EQ(reader.m_buyLinks[0].m_strSecond, read);
        EXPECT_EQ(GetBuyLinkStoreName(&reader, 0), read);

        // The status gets the long text as well: it is handed through as it stands and not matched
        // against known words.
        text = reply("<lyrics_link url=\"" + v + "\" status=\"" + v + "\"/>");
        ASSERT_EQ(ParseLyricsLink(reader, Bytes(text), Length(text)), 1);
        EXPECT_EQ(GetLyricsLinkUrl(&reader, 0), read);
        EXPECT_EQ(reader.m_lyricsLinks[0].m_strSecond, read);

        // An error element makes the parse return 0, and its display_text becomes the pending
        // message, decoded like any other value.
        text = reply("<error type=\"serverMessage\" display_text=\"" + v + "\"/>");
        EXPECT_EQ(ParseLyricsLink(reader, Bytes(text), Length(text)), 0);
        CServerReply message;
        ASSERT_EQ(TakeServerMessage(message), 1);
        EXPECT_EQ(message.m_strText, read);
    }
}

} // namespace
