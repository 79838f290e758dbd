#include "service/UrlBuilder.h"

#include "platform/core/text.h"
#include "platform/net/urls.h"

#include <string_view>

namespace {

constexpr const WCHAR* PATH_PREFIXES[] = { u"/?action=external.main&method=", u"/v2/?method=" };

// What would change the split of the query; the rest is left to the URL composer.
void AppendParamText(std::u16string& path, std::u16string_view text)
{
    static const char16_t HEX[] = u"0123456789ABCDEF";
    for (WCHAR c : text) {
        if (c == u'&' || c == u'=' || c == u'#' || c == u'+' || c == u'%') {
            path += u'%';
            path += HEX[c >> 4];
            path += HEX[c & 15];
        } else {
            path += c;
        }
    }
}

} // namespace

CUrlBuilder::CUrlBuilder(const std::u16string& baseUrl, const WCHAR* pszMethod, int32_t nVariant)
    : m_baseUrl(baseUrl)
    , m_path(PATH_PREFIXES[nVariant == 0 ? 0 : 1])
{
    if (pszMethod)
        m_path += pszMethod;
}

CUrlBuilder& CUrlBuilder::AddParam(const WCHAR* pszKey, const std::u16string& value)
{
    m_path += u'&';
    AppendParamText(m_path, pszKey ? std::u16string_view(pszKey) : std::u16string_view());
    m_path += u'=';
    AppendParamText(m_path, value);
    return *this;
}

const std::u16string& CUrlBuilder::GetUrl()
{
    m_url.clear();
    // Only the host is asked for; the scheme number and the port come with it.
    URL_COMPONENTSW base {};
    base.dwStructSize = sizeof(base);
    base.dwHostNameLength = 1;
    if (!InternetCrackUrlW(m_baseUrl.c_str(), 0, 0, &base))
        return m_url;

    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    parts.nScheme = base.nScheme;
    parts.nPort = base.nPort;
    parts.lpszUrlPath = m_path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(m_path.size());
    // A pointer into the base URL with length 0 would read as a terminated text running on
    // into the rest of it.
    std::u16string host(base.lpszHostName, base.dwHostNameLength);
    parts.lpszHostName = host.data();

    DWORD nLength = 0;
    InternetCreateUrlW(&parts, ICU_ESCAPE, nullptr, &nLength);
    std::u16string buffer(nLength + 1, u'\0');
    DWORD nRoom = nLength + 1;
    if (!InternetCreateUrlW(&parts, ICU_ESCAPE, buffer.data(), &nRoom))
        return m_url;
    buffer.resize(nRoom);
    m_url = buffer;
    return m_url;
}

namespace {

// The URL's scheme when it has a host and holds no NUL; unknown otherwise.
INTERNET_SCHEME SchemeWithHost(const std::u16string& url)
{
    if (url.empty() || url.find(u'\0') != std::u16string::npos)
        return INTERNET_SCHEME_UNKNOWN;
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = 1;
    if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || parts.dwHostNameLength == 0)
        return INTERNET_SCHEME_UNKNOWN;
    return parts.nScheme;
}

} // namespace

bool IsHttpUrlWithHost(const std::u16string& url) { return SchemeWithHost(url) == INTERNET_SCHEME_HTTP; }

bool IsWebUrlWithHost(const std::u16string& url)
{
    INTERNET_SCHEME nScheme = SchemeWithHost(url);
    return nScheme == INTERNET_SCHEME_HTTP || nScheme == INTERNET_SCHEME_HTTPS;
}
