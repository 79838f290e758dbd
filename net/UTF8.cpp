/*
 * Null wide text goes straight to the platform's converter; null UTF-8 text yields an empty
 * string.
 */
#include "net/UTF8.h"

#include "platform/core/text.h"

#include <cstring>

void ToUTF8(const WCHAR* pszText, std::string& out) { out = platform::Utf16ToUtf8(pszText); }

void FromUTF8(const char* pszText, std::u16string& out)
{
    out = pszText ? platform::Utf8ToUtf16(std::string_view(pszText, std::strlen(pszText))) : std::u16string();
}
