#include "service/UrlBuilder.h"

#include "platform/core/text.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

namespace {

using platform::Utf16ToUtf8;

std::string Hex(const std::string& bytes)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += DIGITS[c >> 4];
        out += DIGITS[c & 15];
    }
    return out;
}

TEST(UrlBuilder, OnlySchemeHostAndPortOfTheBase)
{
    struct Case {
        const char16_t* m_pszBase;
        const char16_t* m_pszUrl;
    } const cases[] = {
        { u"http://svc.example/", u"http://svc.example/v2/?method=search&type=singing&lang=EN" },
        { u"http://svc.example", u"http://svc.example/v2/?method=search&type=singing&lang=EN" },
        { u"http://svc.example:8080/api/old/?action=x#top",
          u"http://svc.example:8080/v2/?method=search&type=singing&lang=EN" },
        { u"http://user:secret@svc.example:80/p", u"http://svc.example/v2/?method=search&type=singing&lang=EN" },
        { u"HTTP://127.0.0.1:5000", u"http://127.0.0.1:5000/v2/?method=search&type=singing&lang=EN" },
        { u"https://svc.example/", u"https://svc.example/v2/?method=search&type=singing&lang=EN" },
        // Not a URL at all: nothing to send to.
        { u"svc.example", u"" },
        { u"", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.m_pszBase));
        CUrlBuilder builder(c.m_pszBase, u"search", 1);
        builder.AddParam(u"type", u"singing").AddParam(u"lang", u"EN");
        EXPECT_EQ(builder.GetUrl(), c.m_pszUrl);
        // Kept until the builder goes.
        EXPECT_EQ(builder.GetUrl(), c.m_pszUrl);
    }
    CUrlBuilder older(u"http://h/", u"search", 0);
    EXPECT_EQ(older.GetUrl(), u"http://h/?action=external.main&method=search");
}

// Hostile keys and values come back to a server exactly as they were added, each one a
// key or value of its own: Python's urllib.parse splits what the builder made.
TEST(UrlBuilder, EveryKeyAndValueDecodesToWhatWasAdded)
{
    const std::pair<std::u16string, std::u16string> params[] = {
        { u"type", u"singing" },
        { u"amp", u"a&b=c" },
        { u"hash", u"x#y" },
        { u"plus", u"1+1=2" },
        { u"percent", u"100%" },
        { u"escape", u"%41%2" },
        { u"space", u"two words" },
        { u"controls", u"tab\there\r\nX-Injected: 1" },
        { u"unicode", u"ünïcödé 東京 🎵" },
        { u"unsafe", u"<>\"{}|\\^[]`~'" },
        { u"delimiters", u"/?&=;:@,$!*()" },
        { u"empty", u"" },
        { u"k&=#+% y", u"value" },
        { u"lone", std::u16string(1, char16_t(0xD800)) },
    };
    CUrlBuilder builder(u"http://127.0.0.1:5000/base", u"search", 1);
    for (const auto& [key, value] : params)
        builder.AddParam(key.c_str(), value);
    std::string url = Utf16ToUtf8(builder.GetUrl());
    for (unsigned char c : url)
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << "unescaped byte " << int(c);

    std::string split = testsupport::Filter(
        "python3 " + testsupport::Quote(VIREKO_SOURCE_DIR "/tests/service/split_url.py"), url + "\n");
    std::ostringstream expected;
    expected << "http 127.0.0.1:5000 /v2/\n" << Hex("method") << " " << Hex("search") << "\n";
    for (const auto& [key, value] : params) {
        // A lone surrogate has no UTF-8 form: it travels as the replacement character.
        std::u16string sent = value.size() == 1 && value[0] == 0xD800 ? u"\uFFFD" : value;
        expected << Hex(Utf16ToUtf8(key)) << " " << Hex(Utf16ToUtf8(sent)) << "\n";
    }
    expected << "\n";
    EXPECT_EQ(split, expected.str()) << url;
}

// RFC 1738, section 2.2: the characters it counts unsafe.
constexpr std::string_view RFC1738_UNSAFE = " <>\"#%{}|\\^~[]`";

// Every code unit from 0 to 255 as a key and as a value. Escaped: what has no graphic
// ASCII character (outside ASCII as its two UTF-8 bytes), everything RFC 1738 counts
// unsafe, and the "&", "=" and "+" that would split a pair or read as a space. The rest of
// its reserved characters (";", "/", "?", ":", "@") and the rest of ASCII go as they are.
TEST(UrlBuilder, EveryByteValueOfAKeyOrValueAgainstTheListsOfRfc1738)
{
    auto escaped = [](unsigned nByte) {
        static const char HEX[] = "0123456789ABCDEF";
        return std::string { '%', HEX[nByte >> 4], HEX[nByte & 15] };
    };
    for (unsigned v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        char c = static_cast<char>(v);
        std::string expected;
        if (v >= 0x80)
            expected = escaped(0xC0 | (v >> 6)) + escaped(0x80 | (v & 0x3F));
        else if (v < 0x20 || v == 0x7F || RFC1738_UNSAFE.find(c) != std::string_view::npos || c == '&' || c == '='
                 || c == '+')
            expected = escaped(v);
        else
            expected = std::string(1, c);
        const std::u16string text(1, static_cast<char16_t>(v));
        CUrlBuilder builder(u"http://svc.example/", u"m", 1);
        // A key is a terminated text: code unit 0 gives an empty key.
        builder.AddParam(v == 0 ? u"" : text.c_str(), text).AddParam(u"k", text);
        std::string key = v == 0 ? "" : expected;
        EXPECT_EQ(Utf16ToUtf8(builder.GetUrl()), "http://svc.example/v2/?method=m&" + key + "=" + expected + "&k=" + expected);
    }
}

// Addresses that replies hand over are fetched only as http URLs with a host; an update
// package may also be offered over https.
TEST(ReplyUrls, OnlyHttpUrlsWithAHostAreUsed)
{
    const struct {
        std::u16string url;
        bool bUsed;
        bool bOffered;
    } cases[] = {
        { u"http://127.0.0.1:8731/pictures/user/u1.png", true, true },
        { u"HTTP://svc/watch/v1?t=5#top", true, true },
        { u"http://svc", true, true },
        { u"https://svc/buy/1", false, true },
        { u"HTTPS://svc:8443/update.cab", false, true },
        { u"https:///no/host", false, false },
        { u"file:///etc/passwd", false, false },
        { u"javascript:alert(1)", false, false },
        { u"ftp://svc/lyrics", false, false },
        { u"http:///no/host", false, false },
        { u"//svc/no/scheme", false, false },
        { u"/relative/path", false, false },
        { u"update.cab", false, false },
        { u"", false, false },
        { u"http://bad host/", false, false },
        { std::u16string(u"http://svc/a\0b", 14), false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsHttpUrlWithHost(c.url), c.bUsed) << Utf16ToUtf8(c.url);
        EXPECT_EQ(IsWebUrlWithHost(c.url), c.bOffered) << Utf16ToUtf8(c.url);
    }
}

} // namespace
