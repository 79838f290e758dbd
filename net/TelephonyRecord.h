#pragma once
// Texts of the telephony's variable-size records (capabilities, general information).

#include "platform/core/types.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The text at a byte count and offset of the record, up to its terminator; empty when it
// does not lie within the part that the call filled (dwUsed bytes).
inline std::u16string ReadRecordText(const std::vector<BYTE>& record, DWORD dwUsed, DWORD dwSize, DWORD dwOffset)
{
    DWORD const dwLimit = std::min<DWORD>(dwUsed, static_cast<DWORD>(record.size()));
    if (dwSize == 0 || dwOffset > dwLimit || dwSize > dwLimit - dwOffset)
        return {};
    std::u16string text(dwSize / sizeof(WCHAR), u'\0');
    std::memcpy(text.data(), record.data() + dwOffset, text.size() * sizeof(WCHAR));
    if (auto end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    return text;
}
