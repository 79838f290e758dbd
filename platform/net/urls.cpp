#include "platform/net/urls.h"

#include "platform/core/text.h"
#include "platform/kernel/kernel.h"

#include <string_view>

namespace {

bool IsAsciiLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsSchemeChar(WCHAR c)
{
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (WideToLower(a[i]) != WideToLower(b[i]))
            return false;
    return true;
}

struct SchemeInfo {
    const char16_t* m_pszName;
    INTERNET_SCHEME m_nScheme;
    INTERNET_PORT m_nPort;
};

constexpr SchemeInfo SCHEMES[] = {
    { u"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT },
    { u"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT },
    { u"ftp", INTERNET_SCHEME_FTP, INTERNET_DEFAULT_FTP_PORT },
    { u"gopher", INTERNET_SCHEME_GOPHER, 70 },
    { u"file", INTERNET_SCHEME_FILE, 0 },
    { u"news", INTERNET_SCHEME_NEWS, 0 },
    { u"mailto", INTERNET_SCHEME_MAILTO, 0 },
};

// Hands one part to the caller as the record asks; false when its buffer is too small.
bool Deliver(std::u16string_view part, const WCHAR* pUrlBase, LPWSTR& pszBuffer, DWORD& nLength)
{
    if (nLength == 0)
        return true;
    if (!pszBuffer) {
        // Null buffer: a pointer into the URL itself.
        pszBuffer = const_cast<LPWSTR>(part.empty() ? pUrlBase : part.data());
        nLength = static_cast<DWORD>(part.size());
        return true;
    }
    if (part.size() + 1 > nLength) {
        nLength = static_cast<DWORD>(part.size() + 1);
        return false;
    }
    part.copy(pszBuffer, part.size());
    pszBuffer[part.size()] = 0;
    nLength = static_cast<DWORD>(part.size());
    return true;
}

// A part given to InternetCreateUrlW: absent, terminated, or counted.
std::u16string_view PartOf(LPCWSTR psz, DWORD nLength)
{
    if (!psz)
        return {};
    return std::u16string_view(psz, nLength ? nLength : wcslen(psz));
}

bool IsUnsafe(char c)
{
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F)
        return true;
    return std::string_view("<>\"{}|\\^~[]`").find(c) != std::string_view::npos;
}

void AppendEscaped(std::u16string& url, std::u16string_view part)
{
    static const char HEX[] = "0123456789ABCDEF";
    for (char c : platform::Utf16ToUtf8(part)) {
        if (IsUnsafe(c)) {
            auto b = static_cast<unsigned char>(c);
            url += u'%';
            url += static_cast<WCHAR>(HEX[b >> 4]);
            url += static_cast<WCHAR>(HEX[b & 15]);
        } else {
            url += static_cast<WCHAR>(c);
        }
    }
}

BOOL Fail(DWORD dwError)
{
    SetLastError(dwError);
    return FALSE;
}

} // namespace

BOOL InternetCrackUrlW(LPCWSTR pszUrl, DWORD dwUrlLength, DWORD dwFlags, URL_COMPONENTSW* pComponents)
{
    if (!pszUrl || !pComponents || pComponents->dwStructSize != sizeof(URL_COMPONENTSW) || dwFlags != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string_view url(pszUrl, dwUrlLength ? dwUrlLength : wcslen(pszUrl));

    // Control characters never belong in a URL; letting them through would let a URL that
    // came from a server write its own lines into a request.
    for (WCHAR c : url)
        if (c < 0x20 || c == 0x7F)
            return Fail(ERROR_INTERNET_INVALID_URL);

    size_t colon = url.find(u':');
    if (colon == std::u16string_view::npos || colon == 0 || !IsAsciiLetter(url[0]))
        return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    for (size_t i = 0; i < colon; ++i)
        if (!IsSchemeChar(url[i]))
            return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    std::u16string_view scheme = url.substr(0, colon);
    INTERNET_SCHEME nScheme = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT nDefaultPort = 0;
    for (const SchemeInfo& info : SCHEMES) {
        if (EqualsNoCase(scheme, info.m_pszName)) {
            nScheme = info.m_nScheme;
            nDefaultPort = info.m_nPort;
        }
    }

    std::u16string_view rest = url.substr(colon + 1);
    std::u16string_view user, password, host;
    INTERNET_PORT nPort = nDefaultPort;
    if (rest.substr(0, 2) == u"//") {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of(u"/?#");
        std::u16string_view authority = rest.substr(0, end);
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end);
        if (size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
            std::u16string_view userInfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            size_t split = userInfo.find(u':');
            user = userInfo.substr(0, split);
            if (split != std::u16string_view::npos)
                password = userInfo.substr(split + 1);
        }
        size_t portColon = authority.rfind(u':');
        host = authority.substr(0, portColon);
        if (portColon != std::u16string_view::npos) {
            std::u16string_view digits = authority.substr(portColon + 1);
            if (!digits.empty()) {
                uint32_t value = 0;
                for (WCHAR c : digits) {
                    if (c < u'0' || c > u'9')
                        return Fail(ERROR_INTERNET_INVALID_URL);
                    value = value * 10 + static_cast<uint32_t>(c - u'0');
                    if (value > 65535)
                        return Fail(ERROR_INTERNET_INVALID_URL);
                }
                if (value == 0)
                    return Fail(ERROR_INTERNET_INVALID_URL);
                nPort = static_cast<INTERNET_PORT>(value);
            }
        }
        for (WCHAR c : host)
            if (c == u' ')
                return Fail(ERROR_INTERNET_INVALID_URL);
    }

    size_t extraStart = rest.find_first_of(u"?#");
    std::u16string_view path = rest;
    std::u16string_view extra;
    if (pComponents->dwExtraInfoLength != 0 && extraStart != std::u16string_view::npos) {
        path = rest.substr(0, extraStart);
        extra = rest.substr(extraStart);
    }

    pComponents->nScheme = nScheme;
    pComponents->nPort = nPort;
    bool bFits = true;
    bFits &= Deliver(scheme, pszUrl, pComponents->lpszScheme, pComponents->dwSchemeLength);
    bFits &= Deliver(host, pszUrl, pComponents->lpszHostName, pComponents->dwHostNameLength);
    bFits &= Deliver(user, pszUrl, pComponents->lpszUserName, pComponents->dwUserNameLength);
    bFits &= Deliver(password, pszUrl, pComponents->lpszPassword, pComponents->dwPasswordLength);
    bFits &= Deliver(path, pszUrl, pComponents->lpszUrlPath, pComponents->dwUrlPathLength);
    bFits &= Deliver(extra, pszUrl, pComponents->lpszExtraInfo, pComponents->dwExtraInfoLength);
    if (!bFits)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    return TRUE;
}

BOOL InternetCreateUrlW(const URL_COMPONENTSW* pComponents, DWORD dwFlags, LPWSTR pszUrl, DWORD* pdwUrlLength)
{
    if (!pComponents || !pdwUrlLength || pComponents->dwStructSize != sizeof(URL_COMPONENTSW)
        || (dwFlags & ~ICU_ESCAPE) != 0)
        return Fail(ERROR_INVALID_PARAMETER);

    std::u16string_view scheme = PartOf(pComponents->lpszScheme, pComponents->dwSchemeLength);
    INTERNET_SCHEME nScheme = pComponents->nScheme;
    if (nScheme == INTERNET_SCHEME_DEFAULT)
        nScheme = INTERNET_SCHEME_HTTP;
    INTERNET_PORT nDefaultPort = 0;
    for (const SchemeInfo& info : SCHEMES) {
        bool bNamed = scheme.empty() ? info.m_nScheme == nScheme : EqualsNoCase(scheme, info.m_pszName);
        if (bNamed) {
            if (scheme.empty())
                scheme = info.m_pszName;
            nScheme = info.m_nScheme;
            nDefaultPort = info.m_nPort;
        }
    }
    if (scheme.empty())
        return Fail(ERROR_INVALID_PARAMETER);

    std::u16string url(scheme);
    url += u':';
    if (nScheme != INTERNET_SCHEME_MAILTO && nScheme != INTERNET_SCHEME_NEWS)
        url += u"//";
    std::u16string_view user = PartOf(pComponents->lpszUserName, pComponents->dwUserNameLength);
    std::u16string_view password = PartOf(pComponents->lpszPassword, pComponents->dwPasswordLength);
    if (!user.empty() || !password.empty()) {
        url += user;
        if (!password.empty()) {
            url += u':';
            url += password;
        }
        url += u'@';
    }
    url += PartOf(pComponents->lpszHostName, pComponents->dwHostNameLength);
    if (pComponents->nPort != 0 && pComponents->nPort != nDefaultPort)
        url += FormatWideString(u":%u", static_cast<unsigned>(pComponents->nPort));
    std::u16string_view path = PartOf(pComponents->lpszUrlPath, pComponents->dwUrlPathLength);
    std::u16string_view extra = PartOf(pComponents->lpszExtraInfo, pComponents->dwExtraInfoLength);
    if (dwFlags & ICU_ESCAPE) {
        AppendEscaped(url, path);
        AppendEscaped(url, extra);
    } else {
        url += path;
        url += extra;
    }

    if (!pszUrl || *pdwUrlLength < url.size() + 1) {
        *pdwUrlLength = static_cast<DWORD>(url.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    url.copy(pszUrl, url.size());
    pszUrl[url.size()] = 0;
    *pdwUrlLength = static_cast<DWORD>(url.size());
    return TRUE;
}
