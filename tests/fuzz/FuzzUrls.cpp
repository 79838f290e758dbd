// URLs from replies and settings: cracked into their parts, put together again with
// escaping, and service URLs built on them. Whatever the parts, an escaped path holds no
// character that RFC 1738 counts unsafe (but "%" and "#", which the composer leaves to
// its caller), and every key and value of a service URL decodes to exactly what was added.

#include "platform/core/text.h"
#include "platform/net/urls.h"
#include "service/UrlBuilder.h"
#include "tests/fuzz/FuzzInput.h"

#include <string>
#include <vector>

namespace {

using fuzz::Check;

bool IsSafe(char16_t c)
{
    return c > 0x20 && c < 0x7F && std::u16string_view(u"<>\"{}|\\^~[]`").find(c) == std::u16string_view::npos;
}

// Upper-case digits only: 'B' gives 11 but 'b' gives -1, so Unescape takes an escape such as "%2f"
// for a broken one.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// One key or value of the query, unescaped; every "%" must begin an escape.
std::string Unescape(std::u16string_view text)
{
    // Gathered as UTF-8 bytes, because one character may take several escapes: "%C3%A9" is two
    // bytes but a single letter.
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            // Form decoding would read a raw '+' as a space, and a '#' would end the query.
            Check(text[i] != u'+' && text[i] != u'#', "a raw '+' or '#' inside a key or value");
            bytes += static_cast<char>(text[i]);
            continue;
        }
        // The length is tested first, so a "%4" at the end of the text fails without a read past
        // it.
        Check(i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0, "a broken escape");
        bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return bytes;
}

// Bit 0 of nMode has the host copied into a small buffer instead of pointed to; bit 1 asks for the
// extra info as a part of its own.
void CrackAndCompose(const std::u16string& url, uint8_t nMode)
{
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    WCHAR host[8];
    // A null pointer with a length other than 0 asks for a pointer into the URL itself and the
    // part's length, so url must outlive these parts.
    parts.dwSchemeLength = 1;
    parts.lpszHostName = (nMode & 1) ? host : nullptr;
    parts.dwHostNameLength = (nMode & 1) ? 8 : 1;
    parts.dwUserNameLength = 1;
    parts.dwPasswordLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = (nMode & 2) ? 1 : 0;
    if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return;
    // The part is not terminated where it ends, so it is copied by its length.
    std::u16string path(parts.lpszUrlPath, parts.dwUrlPathLength);
    std::u16string extra = (nMode & 2) ? std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength) : u"";
    URL_COMPONENTSW composed {};
    composed.dwStructSize = sizeof(composed);
    composed.nScheme = INTERNET_SCHEME_HTTP;
    composed.lpszHostName = const_cast<LPWSTR>(u"h");
    composed.lpszUrlPath = path.data();
    composed.dwUrlPathLength = static_cast<DWORD>(path.size());
    composed.lpszExtraInfo = extra.empty() ? nullptr : extra.data();
    composed.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    DWORD nRoom = 0;
    // The first call has no buffer and only learns the room needed, terminator included; the
    // second one writes the text.
    InternetCreateUrlW(&composed, ICU_ESCAPE, nullptr, &nRoom);
    std::u16string out(nRoom, u'\0');
    if (!InternetCreateUrlW(&composed, ICU_ESCAPE, out.data(), &nRoom))
        return;
    // After success nRoom is the length without the terminator, which is cut off here.
    out.resize(nRoom);
    Check(out.compare(0, 8, u"http://h") == 0, "the composed URL lost its start");
    for (char16_t c : std::u16string_view(out).substr(8))
        Check(IsSafe(c), "an unsafe character in an escaped path");
}

void BuildServiceUrl(const std::u16string& base, const std::vector<std::pair<std::u16string, std::u16string>>& params)
{
    CUrlBuilder builder(base, u"m", 1);
    for (const auto& [key, value] : params)
        builder.AddParam(key.c_str(), value);
    std::u16string url = builder.GetUrl();
    if (url.empty())
        return;
    size_t nQuery = url.find(u"/v2/?method=m");
    Check(nQuery != std::u16string::npos, "a service URL without its path");
    // Skips the five characters of "/v2/?", so that the query begins at "method=m".
    std::u16string_view query = std::u16string_view(url).substr(nQuery + 5);
    for (char16_t c : query)
        Check(IsSafe(c), "an unsafe character in a service URL");
    // method=m, then one pair for each parameter, in order.
    std::vector<std::u16string_view> pieces;
    // Splits at each '&' and keeps empty pieces: "method=m&a=b" gives "method=m" and "a=b". The
    // last piece runs to the end and leaves the loop.
    for (size_t at = 0;;) {
        size_t amp = query.find(u'&', at);
        pieces.push_back(query.substr(at, amp == std::u16string_view::npos ? std::u16string_view::npos : amp - at));
        if (amp == std::u16string_view::npos)
            break;
        at = amp + 1;
    }
    // A raw '&' let through in a key or value would make one piece too many. The equal count also
    // keeps the index i + 1 below in range.
    Check(pieces.size() == params.size() + 1 && pieces[0] == u"method=m", "a parameter was added or split");
    for (size_t i = 0; i < params.size(); ++i) {
        size_t eq = pieces[i + 1].find(u'=');
        Check(eq != std::u16string_view::npos && pieces[i + 1].find(u'=', eq + 1) == std::u16string_view::npos,
              "a pair without its one '='");
        // The key is a terminated text: it ends at a NUL.
        std::u16string key = params[i].first.substr(0, params[i].first.find(u'\0'));
        Check(Unescape(pieces[i + 1].substr(0, eq)) == platform::Utf16ToUtf8(key), "a key came back changed");
        // Unlike the key, the value is passed as a whole string, so it must come back with any NUL
        // inside it.
        Check(Unescape(pieces[i + 1].substr(eq + 1)) == platform::Utf16ToUtf8(params[i].second),
              "a value came back changed");
    }
}

} // namespace

// The first byte is the mode; then come pieces ended by 0xFF: the URL, then keys and values in
// turn. No unit made from a piece can therefore contain the byte 0xFF.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::CInput input(pData, nSize);
    uint8_t nMode = input.Byte();
    std::u16string url = fuzz::CInput::Units(input.Piece(0xFF));
    CrackAndCompose(url, nMode);
    IsHttpUrlWithHost(url);
    IsWebUrlWithHost(url);
    std::vector<std::pair<std::u16string, std::u16string>> params;
    // Each turn takes at least one byte, so the loop ends; whatever follows the sixteenth pair is
    // ignored.
    while (!input.Empty() && params.size() < 16) {
        // The key is taken in a statement of its own, since the order in which two arguments of
        // one call are evaluated is not fixed. When the input ends after a key, its value is
        // empty.
        std::u16string key = fuzz::CInput::Units(input.Piece(0xFF));
        params.emplace_back(key, fuzz::CInput::Units(input.Piece(0xFF)));
    }
    BuildServiceUrl(url, params);
    return 0;
}
