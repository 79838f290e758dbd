/*
 * Orders header names by their first differing lower-cased character, or by length when one begins
 * the other, shorter first.
 */
#include "net/HTTPHeaderMap.h"

#include "platform/core/text.h"

bool CHeaderNameLess::operator()(std::u16string_view a, std::u16string_view b) const
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        WCHAR ca = WideToLower(a[i]);
        WCHAR cb = WideToLower(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}
