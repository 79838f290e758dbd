#include "platform/kernel/kernel.h"
#include "platform/net/urls.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Cracked {
    BOOL m_bOk { FALSE };
    DWORD m_dwError { 0 };
    INTERNET_SCHEME m_nScheme { INTERNET_SCHEME_DEFAULT };
    std::u16string m_host, m_user, m_password, m_path, m_extra;
    INTERNET_PORT m_nPort { 0 };
};

// Pointers into the URL, as the HTTP core asks for them; extra information on request.
Cracked Crack(const std::u16string& url, bool bSplitExtra)
{
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = 1;
    parts.dwUserNameLength = 1;
    parts.dwPasswordLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = bSplitExtra ? 1 : 0;
    Cracked result;
    result.m_bOk = InternetCrackUrlW(url.c_str(), 0, 0, &parts);
    if (!result.m_bOk) {
        result.m_dwError = GetLastError();
        return result;
    }
    result.m_nScheme = parts.nScheme;
    result.m_nPort = parts.nPort;
    result.m_host.assign(parts.lpszHostName, parts.dwHostNameLength);
    result.m_user.assign(parts.lpszUserName, parts.dwUserNameLength);
    result.m_password.assign(parts.lpszPassword, parts.dwPasswordLength);
    result.m_path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (bSplitExtra)
        result.m_extra.assign(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    return result;
}

TEST(UrlCracking, PartsOfWellFormedUrls)
{
    struct Case {
        const char16_t* m_pszUrl;
        INTERNET_SCHEME m_nScheme;
        const char16_t* m_pszHost;
        INTERNET_PORT m_nPort;
        const char16_t* m_pszPath; // with the query, as the core takes it
    } const cases[] = {
        { u"http://vireko.example/v2/?method=search&type=singing", INTERNET_SCHEME_HTTP, u"vireko.example", 80,
          u"/v2/?method=search&type=singing" },
        { u"HTTP://Host:8080", INTERNET_SCHEME_HTTP, u"Host", 8080, u"" },
        { u"http://h:/a#frag", INTERNET_SCHEME_HTTP, u"h", 80, u"/a#frag" },
        { u"http://h?x=1", INTERNET_SCHEME_HTTP, u"h", 80, u"?x=1" },
        { u"https://secure.example/x", INTERNET_SCHEME_HTTPS, u"secure.example", 443, u"/x" },
        { u"ftp://files.example/pub", INTERNET_SCHEME_FTP, u"files.example", 21, u"/pub" },
        { u"http:///nohost", INTERNET_SCHEME_HTTP, u"", 80, u"/nohost" },
        { u"rtsp://media.example:554/s", INTERNET_SCHEME_UNKNOWN, u"media.example", 554, u"/s" },
        { u"http://h/a b", INTERNET_SCHEME_HTTP, u"h", 80, u"/a b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_pszUrl, c.m_pszUrl + std::u16string(c.m_pszUrl).size()));
        Cracked r = Crack(c.m_pszUrl, false);
        ASSERT_TRUE(r.m_bOk) << r.m_dwError;
        EXPECT_EQ(r.m_nScheme, c.m_nScheme);
        EXPECT_EQ(r.m_host, c.m_pszHost);
        EXPECT_EQ(r.m_nPort, c.m_nPort);
        EXPECT_EQ(r.m_path, c.m_pszPath);
    }
}

TEST(UrlCracking, UserInfoAndExtraInformation)
{
    Cracked r = Crack(u"http://user:secret@h.example:81/p/q?a=1&b=2", true);
    ASSERT_TRUE(r.m_bOk);
    EXPECT_EQ(r.m_user, u"user");
    EXPECT_EQ(r.m_password, u"secret");
    EXPECT_EQ(r.m_host, u"h.example");
    EXPECT_EQ(r.m_nPort, 81);
    EXPECT_EQ(r.m_path, u"/p/q");
    EXPECT_EQ(r.m_extra, u"?a=1&b=2");
}

TEST(UrlCracking, UrlsThatCannotBeSplit)
{
    struct Case {
        const char16_t* m_pszUrl;
        DWORD m_dwError;
    } const cases[] = {
        { u"vireko.example/v2", ERROR_INTERNET_UNRECOGNIZED_SCHEME },
        { u"", ERROR_INTERNET_UNRECOGNIZED_SCHEME },
        { u"1http://h/", ERROR_INTERNET_UNRECOGNIZED_SCHEME },
        { u"http://h:80x/", ERROR_INTERNET_INVALID_URL },
        { u"http://h:65536/", ERROR_INTERNET_INVALID_URL },
        { u"http://h:0/", ERROR_INTERNET_INVALID_URL },
        { u"http://h/a\r\nX-Injected: 1", ERROR_INTERNET_INVALID_URL },
        { u"http://h\n/", ERROR_INTERNET_INVALID_URL },
        { u"http://a b/", ERROR_INTERNET_INVALID_URL },
    };
    for (const Case& c : cases) {
        Cracked r = Crack(c.m_pszUrl, false);
        EXPECT_FALSE(r.m_bOk);
        EXPECT_EQ(r.m_dwError, c.m_dwError);
    }
}

TEST(UrlCracking, CopiesIntoBuffersAndReportsTheRoomNeeded)
{
    WCHAR host[6];
    WCHAR path[64];
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = 6;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 64;
    ASSERT_TRUE(InternetCrackUrlW(u"http://short/x", 0, 0, &parts));
    EXPECT_EQ(std::u16string(host), u"short");
    EXPECT_EQ(parts.dwHostNameLength, 5u);
    EXPECT_EQ(std::u16string(path), u"/x");

    parts.dwHostNameLength = 6;
    EXPECT_FALSE(InternetCrackUrlW(u"http://toolong/x", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(parts.dwHostNameLength, 8u);
}

// Composes with the two calls the handset's callers make: the room first, then the text.
std::u16string Create(const URL_COMPONENTSW& parts, DWORD dwFlags)
{
    DWORD nRoom = 0;
    EXPECT_FALSE(InternetCreateUrlW(&parts, dwFlags, nullptr, &nRoom));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::u16string url(nRoom, u'#');
    DWORD nLength = nRoom;
    EXPECT_TRUE(InternetCreateUrlW(&parts, dwFlags, url.data(), &nLength));
    EXPECT_EQ(nLength + 1, nRoom);
    EXPECT_EQ(url[nLength], u'\0');
    url.resize(nLength);
    return url;
}

URL_COMPONENTSW Parts(INTERNET_SCHEME nScheme, const WCHAR* pszHost, INTERNET_PORT nPort, const WCHAR* pszPath)
{
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    parts.nScheme = nScheme;
    parts.lpszHostName = const_cast<LPWSTR>(pszHost);
    parts.nPort = nPort;
    parts.lpszUrlPath = const_cast<LPWSTR>(pszPath);
    return parts;
}

TEST(UrlCreation, PartsInTheirPlaces)
{
    EXPECT_EQ(Create(Parts(INTERNET_SCHEME_HTTP, u"h.example", 80, u"/v2/?method=search"), 0),
              u"http://h.example/v2/?method=search");
    EXPECT_EQ(Create(Parts(INTERNET_SCHEME_HTTP, u"h.example", 8080, u"/x"), 0), u"http://h.example:8080/x");
    EXPECT_EQ(Create(Parts(INTERNET_SCHEME_HTTPS, u"h.example", 443, u"/x"), 0), u"https://h.example/x");
    EXPECT_EQ(Create(Parts(INTERNET_SCHEME_HTTPS, u"h.example", 80, u"/x"), 0), u"https://h.example:80/x");
    EXPECT_EQ(Create(Parts(INTERNET_SCHEME_DEFAULT, u"h", 0, nullptr), 0), u"http://h");

    URL_COMPONENTSW parts = Parts(INTERNET_SCHEME_UNKNOWN, u"h", 554, u"/s");
    parts.lpszScheme = const_cast<LPWSTR>(u"rtspxyz");
    parts.dwSchemeLength = 4;
    parts.lpszUserName = const_cast<LPWSTR>(u"u");
    parts.lpszPassword = const_cast<LPWSTR>(u"p");
    parts.lpszExtraInfo = const_cast<LPWSTR>(u"?a=1");
    EXPECT_EQ(Create(parts, 0), u"rtsp://u:p@h:554/s?a=1");

    // A counted host is taken by its length.
    parts = Parts(INTERNET_SCHEME_HTTP, u"host.example/rest", 0, u"/p");
    parts.dwHostNameLength = 12;
    EXPECT_EQ(Create(parts, 0), u"http://host.example/p");
}

TEST(UrlCreation, EscapesUnsafeCharactersOfPathAndExtraOnce)
{
    URL_COMPONENTSW parts = Parts(INTERNET_SCHEME_HTTP, u"h", 80, u"/a b/ü\t\"<>{}|\\^[]`/%41?k=v&x=#y");
    parts.lpszExtraInfo = const_cast<LPWSTR>(u"#frag ment");
    EXPECT_EQ(Create(parts, ICU_ESCAPE),
              u"http://h/a%20b/%C3%BC%09%22%3C%3E%7B%7D%7C%5C%5E%5B%5D%60/%41?k=v&x=#y#frag%20ment");
    EXPECT_EQ(Create(parts, 0), u"http://h/a b/ü\t\"<>{}|\\^[]`/%41?k=v&x=#y#frag ment");
    EXPECT_EQ(Create(Parts(INTERNET_SCHEME_HTTP, u"h", 80, u"/\U0001F3B5\x7F"), ICU_ESCAPE),
              u"http://h/%F0%9F%8E%B5%7F");
}

// RFC 1738, section 2.2: the characters it counts unsafe. Octets without a graphic
// US-ASCII character are escaped as well.
constexpr std::string_view RFC1738_UNSAFE = " <>\"#%{}|\\^~[]`";

std::u16string PercentEscaped(unsigned nByte)
{
    static const char16_t HEX[] = u"0123456789ABCDEF";
    return { u'%', HEX[nByte >> 4], HEX[nByte & 15] };
}

// Every code unit from 0 to 255 alone in a path, escaped by the composer. What the RFC
// counts unsafe or not graphic is escaped (outside ASCII as its two UTF-8 bytes), except
// "%" and "#": an escape the caller made stays one, and "#" is a delimiter. The reserved
// characters and the rest of ASCII stay as they are.
TEST(UrlCreation, EveryByteValueAgainstTheListsOfRfc1738)
{
    for (unsigned v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        const WCHAR path[2] = { u'/', static_cast<WCHAR>(v) };
        URL_COMPONENTSW parts = Parts(INTERNET_SCHEME_HTTP, u"h", 80, path);
        parts.dwUrlPathLength = 2;
        std::u16string expected = u"http://h/";
        char c = static_cast<char>(v);
        if (v >= 0x80) {
            expected += PercentEscaped(0xC0 | (v >> 6));
            expected += PercentEscaped(0x80 | (v & 0x3F));
        } else if (v < 0x20 || v == 0x7F || (RFC1738_UNSAFE.find(c) != std::string_view::npos && c != '%' && c != '#')) {
            expected += PercentEscaped(v);
        } else {
            expected += static_cast<WCHAR>(v);
        }
        EXPECT_EQ(Create(parts, ICU_ESCAPE), expected);
    }
}

TEST(UrlCreation, RefusesBadRecordsAndSmallBuffers)
{
    URL_COMPONENTSW parts = Parts(INTERNET_SCHEME_HTTP, u"h", 80, u"/p");
    WCHAR small[9];
    DWORD nRoom = 9;
    EXPECT_FALSE(InternetCreateUrlW(&parts, 0, small, &nRoom));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(nRoom, 11u);
    nRoom = 11;
    WCHAR fits[11];
    EXPECT_TRUE(InternetCreateUrlW(&parts, 0, fits, &nRoom));
    EXPECT_EQ(nRoom, 10u);

    DWORD nLength = 0;
    EXPECT_FALSE(InternetCreateUrlW(&parts, 1, nullptr, &nLength));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(InternetCreateUrlW(nullptr, 0, nullptr, &nLength));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    parts.nScheme = INTERNET_SCHEME_UNKNOWN;
    EXPECT_FALSE(InternetCreateUrlW(&parts, 0, nullptr, &nLength));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    parts = Parts(INTERNET_SCHEME_HTTP, u"h", 80, u"/p");
    parts.dwStructSize = 4;
    EXPECT_FALSE(InternetCreateUrlW(&parts, 0, nullptr, &nLength));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
