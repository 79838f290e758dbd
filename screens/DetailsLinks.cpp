#include "screens/DetailsLinks.h"

#include "platform/urls.h"

bool IsHttpUrl(const std::u16string& url)
{
    if (url.empty())
        return false;
    // The host and the path are asked for as pointers into the address, so no length of
    // either is refused; the counted length makes a NUL inside an invalid character.
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return false;
    return parts.nScheme == INTERNET_SCHEME_HTTP && parts.dwHostNameLength != 0;
}
