// Writes the hive in a loop until it is killed: VIREKO_CONFIG_ROOT names the folder.
// Each round stores one large value whose bytes all derive from the round's number, so a
// torn hive would show as a value that does not agree with itself. Rounds go on from the
// number the hive holds, so a later hive never holds an earlier round.

#include "platform/storage/registry.h"

#include <cstdint>
#include <vector>

int main()
{
    std::vector<BYTE> blob(256 * 1024);
    uint32_t first = 1;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Brenvik\\Vireko", 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
        DWORD size = static_cast<DWORD>(blob.size());
        if (RegQueryValueExW(hKey, u"blob", nullptr, nullptr, blob.data(), &size) == ERROR_SUCCESS && size >= 4)
            first = (blob[0] | (blob[1] << 8) | (blob[2] << 16) | (static_cast<uint32_t>(blob[3]) << 24)) + 1;
        RegCloseKey(hKey);
    }
    for (uint32_t round = first;; ++round) {
        blob[0] = static_cast<BYTE>(round);
        blob[1] = static_cast<BYTE>(round >> 8);
        blob[2] = static_cast<BYTE>(round >> 16);
        blob[3] = static_cast<BYTE>(round >> 24);
        for (size_t i = 4; i < blob.size(); ++i)
            blob[i] = static_cast<BYTE>(round % 251);
        platform::registry::SetValue(HKEY_CURRENT_USER, u"SOFTWARE\\Brenvik\\Vireko", u"blob", REG_BINARY, blob);
    }
}
