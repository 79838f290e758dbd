#pragma once
// The address of every request to the search service: the scheme, host and port of a base
// URL from the settings, then "/v2/?method=", the method, and one "&key=value" pair per
// parameter in the order they were added.

#include "platform/core/types.h"

#include <string>

class CUrlBuilder {
public:
    // Variant 1 ("/v2/?method=") is what every request uses; 0 is the older
    // "/?action=external.main&method=".
    CUrlBuilder(const std::u16string& baseUrl, const WCHAR* pszMethod, int32_t nVariant);

    // Inside the key and the value "&", "=", "#", "+" and "%" are escaped here, so that a
    // value can neither add nor split a parameter.
    CUrlBuilder& AddParam(const WCHAR* pszKey, const std::u16string& value);
    // The base URL's own path, query and user information are not used. Everything else
    // that is unsafe in a URL is escaped (characters outside ASCII as UTF-8), once.
    // Empty when the base URL cannot be split.
    const std::u16string& GetUrl();

    const std::u16string& GetPath() const { return m_path; }

private:
    std::u16string m_baseUrl;
    std::u16string m_path;
    std::u16string m_url;
};

// Whether a URL that a reply handed over may be fetched or offered: an http URL with a
// host. Anything else (another scheme, no host, a NUL inside) is not used.
bool IsHttpUrlWithHost(const std::u16string& url);
// The same for an address that is offered rather than fetched by the core: http or https.
bool IsWebUrlWithHost(const std::u16string& url);
