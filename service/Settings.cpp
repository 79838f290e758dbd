#include "service/Settings.h"

#include "net/Connection.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"

#include <atomic>
#include <vector>

namespace {

constexpr const WCHAR* SETTINGS_KEY = u"SOFTWARE\\Brenvik\\Vireko";
constexpr DWORD PROGRAM_PATH_CHARS = 255;
constexpr DWORD LONGEST_PATH_CHARS = 32767;

// What a number reads as when it is absent or not a 4-byte number, and the range its
// readers rely on.
struct NumberSetting {
    const WCHAR* pszName;
    DWORD dwDefault;
    DWORD dwMin;
    DWORD dwMax;
};

constexpr NumberSetting NUMBER_SETTINGS[] = {
    // The recorder's grab limit until the first update check stores the server's.
    { u"maximum_search_length", 20, 5, 30 },
    { u"minimum_search_length", 5, 5, 30 },
    // The feature switches are on until the server says otherwise.
    { u"isAMG", 1, 0, 0xFFFFFFFFu },
    { u"isVideo", 1, 0, 0xFFFFFFFFu },
    { u"isPreview", 1, 0, 0xFFFFFFFFu },
    { u"isLyrics", 1, 0, 0xFFFFFFFFu },
    // No network chosen.
    { u"virekoGUIDType", 0, 0, 0xFFFFFFFFu },
};

std::atomic<HKEY> g_hSettingsKey { nullptr };

const NumberSetting* FindNumberSetting(const WCHAR* pszName)
{
    for (const auto& setting : NUMBER_SETTINGS)
        if (pszName && _wcsicmp(setting.pszName, pszName) == 0)
            return &setting;
    return nullptr;
}

LONG SetValue(const WCHAR* pszName, DWORD dwType, const BYTE* pData, DWORD cbData)
{
    HKEY hKey = g_hSettingsKey.load();
    if (!hKey)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    return RegSetValueExW(hKey, pszName, 0, dwType, pData, cbData);
}

// The value's bytes; false when it is absent or the key is closed.
bool ReadValue(const WCHAR* pszName, DWORD& dwType, std::vector<BYTE>& data)
{
    HKEY hKey = g_hSettingsKey.load();
    if (!hKey)
        return false;
    // A writer on another thread may change the size between the two queries.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, nullptr, &size) != ERROR_SUCCESS)
            return false;
        data.resize(size);
        LONG result = RegQueryValueExW(hKey, pszName, nullptr, &dwType, data.data(), &size);
        if (result == ERROR_SUCCESS) {
            data.resize(size);
            return true;
        }
        if (result != ERROR_MORE_DATA)
            return false;
    }
    return false;
}

// What the network set-up reads of the key.
class CConnectionSettingsOfKey final : public CConnectionSettings {
public:
    bool HasSetting(const WCHAR* pszName) override { return ::HasSetting(pszName) != 0; }
    DWORD GetSettingDword(const WCHAR* pszName) override { return ::GetSettingDword(pszName); }
    void GetSettingString(const WCHAR* pszName, std::u16string& out) override { ::GetSettingString(pszName, out); }
};

CConnectionSettingsOfKey g_connectionSettings;

} // namespace

LONG OpenSettingsKey()
{
    HKEY hKey = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr);
    if (hKey) {
        if (HKEY hOld = g_hSettingsKey.exchange(hKey))
            RegCloseKey(hOld);
        SetConnectionSettings(&g_connectionSettings);
    }
    return result;
}

void CloseSettingsKey()
{
    SetConnectionSettings(nullptr);
    if (HKEY hKey = g_hSettingsKey.exchange(nullptr))
        RegCloseKey(hKey);
}

LONG SetSettingString(const WCHAR* pszName, const std::u16string& value)
{
    return SetValue(pszName, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>((value.size() + 1) * 2));
}

LONG SetSettingDword(const WCHAR* pszName, DWORD dwValue)
{
    return SetValue(pszName, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

LONG SetSettingBinary(const WCHAR* pszName, const BYTE* pData, DWORD cbData) { return SetValue(pszName, REG_BINARY, pData, cbData); }

void GetSettingString(const WCHAR* pszName, std::u16string& out)
{
    out.clear();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(pszName, type, data) || data.size() < 2)
        return;
    // Every whole character counts, whether or not a terminator follows it.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        auto c = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        out += c;
    }
}

DWORD GetSettingDword(const WCHAR* pszName)
{
    const NumberSetting* setting = FindNumberSetting(pszName);
    DWORD value = setting ? setting->dwDefault : 0;
    DWORD type = 0;
    std::vector<BYTE> data;
    if (ReadValue(pszName, type, data) && type == REG_DWORD && data.size() == sizeof(DWORD))
        value = static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) | (static_cast<DWORD>(data[2]) << 16) |
                (static_cast<DWORD>(data[3]) << 24);
    if (setting && value < setting->dwMin)
        value = setting->dwMin;
    if (setting && value > setting->dwMax)
        value = setting->dwMax;
    return value;
}

int HasSetting(const WCHAR* pszName)
{
    HKEY hKey = g_hSettingsKey.load();
    return hKey && RegQueryValueExW(hKey, pszName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS ? 1 : 0;
}

void GetAppFolder(std::u16string& out)
{
    // The handset's paths fit in 255 characters; a longer folder here is taken whole.
    std::vector<WCHAR> path(PROGRAM_PATH_CHARS + 1);
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size() || path.size() > LONGEST_PATH_CHARS)
            break;
        path.resize(path.size() * 2);
    }
    out.assign(path.data(), std::min<size_t>(length, path.size() - 1));
    auto slash = out.rfind(u'\\');
    out.resize(slash == std::u16string::npos ? 0 : slash + 1);
}

void GetAppStorageCard(std::u16string& out)
{
    out.clear();
    std::u16string folder;
    GetAppFolder(folder);
    WIN32_FIND_DATAW data;
    HANDLE hCard = FindFirstFlashCard(&data);
    if (hCard == INVALID_HANDLE_VALUE)
        return;
    do {
        // Whole names only: "\Storage Card2\" does not lie on "Storage Card".
        std::u16string prefix = u"\\" + std::u16string(data.cFileName) + u"\\";
        if (data.cFileName[0] != 0 && folder.compare(0, prefix.size(), prefix) == 0) {
            out = data.cFileName;
            break;
        }
    } while (FindNextFlashCard(hCard, &data));
    FindClose(hCard);
}
