/*
 * Checks the settings functions against the registry of a temporary device, from stored bytes to
 * the values the program gets. Tests write either through the setters or as raw bytes past them,
 * and then look at the result from the other side. All the functions share one open key, which the
 * fixture opens and closes around each test; while it is closed, settings read as absent. The
 * later tests follow settings into the choice of network and check how the program's folder and
 * storage card are found.
 */
#include "service/Settings.h"

#include "net/Connection.h"
#include "platform/core/settings.h"
#include "platform/net/connmgr.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Spelled out here so that the tests reach the values without going through the settings
// functions.
constexpr const WCHAR* KEY = u"SOFTWARE\\Brenvik\\Vireko";

class Settings : public ::testing::Test {
protected:
    void SetUp() override { OpenSettingsKey(); }
    void TearDown() override { CloseSettingsKey(); }
    // The value's registry type and size as stored.
    static std::pair<DWORD, DWORD> Stored(const WCHAR* name)
    {
        // Uses a key handle of its own, so it does not depend on the settings key being open. With
        // no data buffer the query returns just the type and the size in bytes.
        HKEY hKey = nullptr;
        RegOpenKeyExW(HKEY_CURRENT_USER, KEY, 0, KEY_READ, &hKey);
        DWORD type = 0, size = 0;
        RegQueryValueExW(hKey, name, nullptr, &type, nullptr, &size);
        RegCloseKey(hKey);
        return { type, size };
    }
    // Writes bytes exactly as given, which allows values the setters would not produce, such as a
    // string without a terminator or a two-byte number.
    static void StoreRaw(const WCHAR* name, DWORD type, std::vector<BYTE> bytes)
    {
        platform::registry::SetValue(HKEY_CURRENT_USER, KEY, name, type, bytes);
    }
    CTempDevice m_device;
};

TEST_F(Settings, EveryTypeRoundTripsWithUtf16Sizes)
{
    EXPECT_EQ(SetSettingString(u"app_language", u"pt_BR"), static_cast<LONG>(ERROR_SUCCESS));
    // Five characters and the terminator make six UTF-16 units, or 12 bytes.
    EXPECT_EQ(Stored(u"app_language"), (std::pair<DWORD, DWORD> { REG_SZ, 12 }));
    std::u16string text;
    // Reads under another spelling, since value names do not depend on case.
    GetSettingString(u"APP_LANGUAGE", text);
    EXPECT_EQ(text, u"pt_BR");

    SetSettingDword(u"virekoGUIDType", 3);
    EXPECT_EQ(Stored(u"virekoGUIDType"), (std::pair<DWORD, DWORD> { REG_DWORD, 4 }));
    EXPECT_EQ(GetSettingDword(u"virekoGUIDType"), 3u);

    const BYTE guid[16] = { 0x68, 0xe9, 0x22, 0x70, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    SetSettingBinary(u"virekoGUID", guid, 16);
    EXPECT_EQ(Stored(u"virekoGUID"), (std::pair<DWORD, DWORD> { REG_BINARY, 16 }));
    EXPECT_EQ(HasSetting(u"virekoGUID"), 1);

    SetSettingString(u"empty", u"");
    // Just the terminator is stored. An empty string therefore remains a value that is present,
    // unlike an absent one, which also reads as empty.
    EXPECT_EQ(Stored(u"empty").second, 2u);
    GetSettingString(u"empty", text);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(HasSetting(u"empty"), 1);

    // Filled beforehand to show that reading an absent value clears the caller's string instead of
    // leaving it alone.
    text = u"stale";
    GetSettingString(u"terms_and_conditions_url_absent", text);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(HasSetting(u"proxy"), 0);

    // The values outlive the program.
    CloseSettingsKey();
    // Done between closing and reopening the key, so the values below come from what was saved.
    platform::testing::ReloadRegistry();
    OpenSettingsKey();
    GetSettingString(u"app_language", text);
    EXPECT_EQ(text, u"pt_BR");
    EXPECT_EQ(GetSettingDword(u"virekoGUIDType"), 3u);
}

TEST_F(Settings, StringsKeepEveryStoredCharacter)
{
    // Reading ends at the first terminator or at the last whole unit. Seven bytes hold three units
    // and a stray byte that is dropped, and a single byte holds none. The wide row is
    // little-endian: 2d 4e becomes U+4E2D.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::u16string text;
    } cases[] = {
        { "terminated", { 'a', 0, 'b', 0, 'c', 0, 0, 0 }, u"abc" },
        { "no terminator", { 'a', 0, 'b', 0, 'c', 0 }, u"abc" },
        { "odd size", { 'a', 0, 'b', 0, 'c', 0, 0 }, u"abc" },
        { "one byte", { 'a' }, u"" },
        { "inner terminator", { 'a', 0, 0, 0, 'b', 0 }, u"a" },
        { "wide", { 0xe9, 0, 0x2d, 0x4e }, u"\u00e9\u4e2d" },
    };
    for (const auto& c : cases) {
        StoreRaw(u"text", REG_SZ, c.bytes);
        std::u16string text = u"stale";
        GetSettingString(u"text", text);
        EXPECT_EQ(text, c.text) << c.what;
    }
}

TEST_F(Settings, NumbersReadAsTheirDefaultWhenAbsentOrMistyped)
{
    // The search limit is held between 5 and 30: a stored 1000 (e8 03) reads as 30 and 0 reads as
    // 5. A wrong type or size counts as absent and gives the default of 20, not the 9 in the
    // bytes. A name without a known default reads as 0 when absent and unclamped when stored, so
    // 01 02 03 04 gives 0x04030201.
    struct Case {
        const char* what;
        const WCHAR* name;
        std::optional<std::pair<DWORD, std::vector<BYTE>>> stored;
        DWORD expected;
    } cases[] = {
        { "absent limit", u"maximum_search_length", std::nullopt, 20 },
        { "stored limit", u"maximum_search_length", { { REG_DWORD, { 12, 0, 0, 0 } } }, 12 },
        { "limit too high", u"maximum_search_length", { { REG_DWORD, { 0xe8, 3, 0, 0 } } }, 30 },
        { "limit zero", u"maximum_search_length", { { REG_DWORD, { 0, 0, 0, 0 } } }, 5 },
        { "limit as text", u"maximum_search_length", { { REG_SZ, { '9', 0, 0, 0 } } }, 20 },
        { "limit of two bytes", u"maximum_search_length", { { REG_DWORD, { 9, 0 } } }, 20 },
        { "limit as binary", u"maximum_search_length", { { REG_BINARY, { 9, 0, 0, 0 } } }, 20 },
        { "absent minimum", u"minimum_search_length", std::nullopt, 5 },
        { "absent flag", u"isVideo", std::nullopt, 1 },
        { "flag off", u"isVideo", { { REG_DWORD, { 0, 0, 0, 0 } } }, 0 },
        { "absent network type", u"virekoGUIDType", std::nullopt, 0 },
        { "unknown number", u"something", std::nullopt, 0 },
        { "unknown number stored", u"something", { { REG_DWORD, { 1, 2, 3, 4 } } }, 0x04030201 },
    };
    for (const auto& c : cases) {
        // Rows share names, so the value of the row before has to go or the absent rows would find
        // it.
        platform::registry::DeleteValue(HKEY_CURRENT_USER, KEY, c.name);
        if (c.stored)
            StoreRaw(c.name, c.stored->first, c.stored->second);
        EXPECT_EQ(GetSettingDword(c.name), c.expected) << c.what;
    }
}

TEST_F(Settings, AClosedKeyReadsAsAbsentAndRefusesWrites)
{
    SetSettingString(u"app_language", u"FR");
    CloseSettingsKey();
    std::u16string text = u"stale";
    GetSettingString(u"app_language", text);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(HasSetting(u"app_language"), 0);
    // Defaults do not need the key, so the limit is still 20 rather than 0.
    EXPECT_EQ(GetSettingDword(u"maximum_search_length"), 20u);
    EXPECT_NE(SetSettingDword(u"isAMG", 0), static_cast<LONG>(ERROR_SUCCESS));
    CloseSettingsKey(); // twice is harmless
}

TEST_F(Settings, TheNetworkSetUpReadsTheKey)
{
    // The connection state belongs to the whole process, so it is reset before the test and again
    // at its end.
    platform::testing::ResetConnectionManager();
    platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", 0);
    SetSettingDword(u"virekoGUIDType", 2);
    GUID network {};
    ASSERT_TRUE(ChooseDestinationNetwork(&network));
    // The stored type 2 selects this network. The same call after the key is closed gives a
    // different one.
    EXPECT_TRUE(network == IID_DestNetCorp);

    // The provider offers a proxy, so an empty host below can only come from the empty setting
    // taking precedence.
    platform::testing::SetProviderProxy(u"10.0.0.1:3128");
    SetSettingString(u"proxy", u"");
    // An auto-reset event that is never signalled, so the connection attempt runs to its end.
    HANDLE hCancel = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    bool cancelled = false;
    ASSERT_TRUE(EstablishConnection(hCancel, &cancelled));
    EXPECT_EQ(GetProxyHost(), u""); // present though empty: no proxy
    EXPECT_FALSE(NeedsBufferedUpload());
    ReleaseConnection();
    CloseHandle(hCancel);

    CloseSettingsKey(); // and stops reading it
    ASSERT_TRUE(ChooseDestinationNetwork(&network));
    // The type now reads as its default 0, which leads to the Internet network.
    EXPECT_TRUE(network == IID_DestNetInternet);
    platform::testing::ResetConnectionManager();
}

TEST_F(Settings, AppFolderEndsInABackslashHoweverLong)
{
    std::u16string folder;
    GetAppFolder(folder);
    EXPECT_EQ(folder, u"\\Program Files\\Vireko\\");

    // Two names of 150 characters and three backslashes make 303 characters, more than the 260 of
    // MAX_PATH, so a fixed buffer of that size would not hold the path.
    std::string deep = m_device.DeviceRoot() + "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
    m_device.SetProgramDir(deep);
    GetAppFolder(folder);
    EXPECT_EQ(folder, u"\\" + std::u16string(150, u'a') + u"\\" + std::u16string(150, u'b') + u"\\");
}

TEST_F(Settings, AppStorageCardComparesWholeNames)
{
    std::string first = m_device.Folder() + "/card1";
    std::string second = m_device.Folder() + "/card2";
    // "Storage Card" is also the beginning of "Storage Card2", so comparing only the beginning of
    // a path would put a program on the second card onto the first. A list that starts with a
    // semicolon has an empty first entry, standing for device memory.
    struct Case {
        const char* what;
        std::string cards;
        std::string programDir; // empty: outside the device
        std::u16string expected;
    } cases[] = {
        { "no card", "", "", u"" },
        { "program in main memory", "Storage Card=" + first, m_device.DeviceRoot() + "/Program Files/Vireko", u"" },
        { "program on the first card", "Storage Card=" + first + ";Storage Card2=" + second, first + "/Vireko", u"Storage Card" },
        { "program on a card whose name extends the first",
          "Storage Card=" + first + ";Storage Card2=" + second, second + "/Vireko", u"Storage Card2" },
        { "device memory listed first", ";Storage Card2=" + second, second + "/Vireko", u"Storage Card2" },
        { "program outside the device", "Storage Card=" + first, "", u"" },
    };
    for (const auto& c : cases) {
        m_device.SetStorageCards(c.cards);
        m_device.SetProgramDir(c.programDir);
        // Rows without a matching card must empty this string, not leave it as it was.
        std::u16string card = u"stale";
        GetAppStorageCard(card);
        EXPECT_EQ(card, c.expected) << c.what;
    }
}

} // namespace
