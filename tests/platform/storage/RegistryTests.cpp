#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/storage/hive.h"
#include "platform/storage/registry.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

constexpr const WCHAR* SETTINGS = u"SOFTWARE\\Brenvik\\Vireko";

HKEY OpenSettings()
{
    HKEY hKey = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    return hKey;
}

std::u16string ReadString(HKEY hKey, const WCHAR* name)
{
    DWORD size = 0;
    if (RegQueryValueExW(hKey, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return u"<absent>";
    std::u16string text(size / 2, u'\0');
    RegQueryValueExW(hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

TEST(Registry, ValuesKeepTheirTypeAndExactByteSize)
{
    CTempDevice device;
    HKEY hKey = OpenSettings();
    const std::u16string lang = u"pt_BR";
    ASSERT_EQ(RegSetValueExW(hKey, u"app_language", 0, REG_SZ, reinterpret_cast<const BYTE*>(lang.c_str()),
                             static_cast<DWORD>((lang.size() + 1) * 2)),
              ERROR_SUCCESS);
    DWORD limit = 17;
    ASSERT_EQ(RegSetValueExW(hKey, u"maximum_search_length", 0, REG_DWORD, reinterpret_cast<BYTE*>(&limit), 4), ERROR_SUCCESS);
    const BYTE guid[16] = { 0x68, 0xe9, 0x22, 0x70, 0x97, 0x5a, 0x51, 0x40, 0xbc, 0x1c, 0xc5, 0x78, 0xe2, 0xfb, 0xa5, 0xd9 };
    ASSERT_EQ(RegSetValueExW(hKey, u"virekoGUID", 0, REG_BINARY, guid, 16), ERROR_SUCCESS);
    const BYTE odd[3] = { 'A', 0, 'B' };
    ASSERT_EQ(RegSetValueExW(hKey, u"odd", 0, REG_SZ, odd, 3), ERROR_SUCCESS);

    struct Case {
        const WCHAR* name;
        DWORD type;
        DWORD size;
    } cases[] = {
        { u"app_language", REG_SZ, 12 }, // five characters and the terminator in UTF-16
        { u"maximum_search_length", REG_DWORD, 4 },
        { u"virekoGUID", REG_BINARY, 16 },
        { u"odd", REG_SZ, 3 },
    };
    for (const auto& c : cases) {
        DWORD type = 0, size = 0;
        EXPECT_EQ(RegQueryValueExW(hKey, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type) << platform::Utf16ToUtf8(c.name);
        EXPECT_EQ(size, c.size) << platform::Utf16ToUtf8(c.name);
        EXPECT_EQ(RegQueryValueExW(hKey, c.name, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    }
    BYTE back[16] = {};
    DWORD size = sizeof(back);
    EXPECT_EQ(RegQueryValueExW(hKey, u"VIREKOguid", nullptr, nullptr, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(back, guid, 16), 0);
    EXPECT_EQ(ReadString(hKey, u"App_Language"), u"pt_BR");

    // Too small a buffer tells the size needed and leaves the buffer alone.
    BYTE small[4] = { 9, 9, 9, 9 };
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExW(hKey, u"app_language", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(small[0], 9);

    EXPECT_EQ(RegQueryValueExW(hKey, u"proxy", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(hKey, u"proxy", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(hKey, u"odd"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(hKey, u"odd"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(hKey), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(hKey), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(hKey, u"app_language", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST(Registry, KeysAreFoundWithoutRegardToCaseOrALeadingBackslash)
{
    CTempDevice device;
    HKEY hKey = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Test", 0, nullptr, 0, 0, nullptr, &hKey, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(hKey);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"controlpanel\\TEST", 0, nullptr, 0, 0, nullptr, &hKey, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(hKey);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Test\\", 0, KEY_READ, &hKey), ERROR_SUCCESS);
    RegCloseKey(hKey);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"ControlPanel\\Test", 0, KEY_READ, &hKey), ERROR_FILE_NOT_FOUND);

    // A key deleted while open fails its later calls.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Test", 0, KEY_READ, &hKey), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"ControlPanel\\Test"), ERROR_SUCCESS);
    DWORD v = 1;
    EXPECT_EQ(RegSetValueExW(hKey, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
    RegCloseKey(hKey);
}

TEST(Registry, FreshHiveHoldsTheHandsetValuesAndTheServiceSettings)
{
    CTempDevice device;
    using platform::registry::GetDword;
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi"), 0x10u);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, u"\\ControlPanel\\MotionSensor", u"SlideState"), 0u);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, u"System\\GDI\\ROTATION", u"Angle"), 0u);
    // The touch-feedback switches, each on; a leading backslash names the same key.
    for (auto name : { u"TouchEvent", u"TouchVibeOn", u"TouchSoundOn" }) {
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", name), 1u);
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, u"\\ControlPanel\\VibeTonz", name), 1u);
    }
    DWORD maximum = *GetDword(HKEY_CURRENT_USER, SETTINGS, u"maximum_search_length");
    EXPECT_GE(maximum, 5u);
    EXPECT_LE(maximum, 30u);
    HKEY hKey = OpenSettings();
    for (auto name : { u"url", u"singurl", u"graburl" })
        EXPECT_EQ(ReadString(hKey, name), u"http://127.0.0.1:8731/");
    EXPECT_EQ(ReadString(hKey, u"terms_and_conditions_url"), u"http://127.0.0.1:8731/terms");
    EXPECT_EQ(ReadString(hKey, u"proxy"), u"<absent>");
    RegCloseKey(hKey);
    HKEY hIdent = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, KEY_READ, &hIdent), ERROR_SUCCESS);
    EXPECT_FALSE(ReadString(hIdent, u"OrigName").empty());
    RegCloseKey(hIdent);
    EXPECT_TRUE(std::filesystem::exists(device.ConfigRoot() + "/registry.hive"));
}

TEST(Registry, RegistryGetDwordReadsOnlyFourByteNumbers)
{
    CTempDevice device;
    DWORD value = 7;
    EXPECT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchEvent", &value), S_OK);
    EXPECT_EQ(value, 1u);
    platform::registry::SetString(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchVibeOn", u"1");
    value = 7;
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchVibeOn", &value)));
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"Missing", &value)));
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\Nowhere", u"TouchEvent", &value)));
    EXPECT_EQ(value, 7u);
    HKEY hKey = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", 0, 0, &hKey);
    EXPECT_EQ(RegistryGetDWORD(hKey, nullptr, u"SlideState", &value), S_OK);
    EXPECT_EQ(value, 0u);
    RegCloseKey(hKey);
}

TEST(Registry, ServiceUrlOverrideIsSeeded)
{
    CTempDevice device;
    platform::testing::SetDeviceSetting("SERVICE_URL", "http://127.0.0.1:9999");
    platform::testing::ReloadRegistry();
    HKEY hKey = OpenSettings();
    EXPECT_EQ(ReadString(hKey, u"singurl"), u"http://127.0.0.1:9999/");
    EXPECT_EQ(ReadString(hKey, u"terms_and_conditions_url"), u"http://127.0.0.1:9999/terms");
    RegCloseKey(hKey);
    platform::testing::ClearDeviceSetting("SERVICE_URL");
}

TEST(Registry, ThePublisherKeyOfTheEnvironmentIsWrittenAtEveryStart)
{
    CTempDevice device;
    const std::string first(64, 'a');
    const std::string second = "0123456789ABCDEFabcdef" + std::string(42, '7');
    platform::testing::SetDeviceSetting("UPDATE_PUBLIC_KEY", first);
    platform::testing::ReloadRegistry(); // a fresh hive
    HKEY hKey = OpenSettings();
    EXPECT_EQ(ReadString(hKey, u"update_public_key"), std::u16string(64, u'a'));
    RegCloseKey(hKey);

    platform::testing::SetDeviceSetting("UPDATE_PUBLIC_KEY", second);
    platform::testing::ReloadRegistry(); // a later start, with another publisher
    hKey = OpenSettings();
    EXPECT_EQ(ReadString(hKey, u"update_public_key"), platform::Utf8ToUtf16(second));
    RegCloseKey(hKey);

    // Anything but 64 hexadecimal digits, and no value, leave the key as it is.
    for (const char* pszOther : { "", "0123", "g0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde" }) {
        platform::testing::SetDeviceSetting("UPDATE_PUBLIC_KEY", std::string(pszOther));
        platform::testing::ReloadRegistry();
        hKey = OpenSettings();
        EXPECT_EQ(ReadString(hKey, u"update_public_key"), platform::Utf8ToUtf16(second)) << pszOther;
        RegCloseKey(hKey);
    }
    platform::testing::ClearDeviceSetting("UPDATE_PUBLIC_KEY");
}

// "Name" and "OrigName" of HKEY_LOCAL_MACHINE "Ident", as the skin and the identity read them.
std::pair<std::u16string, std::u16string> IdentNames()
{
    HKEY hIdent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, KEY_READ, &hIdent), ERROR_SUCCESS);
    std::pair<std::u16string, std::u16string> names { ReadString(hIdent, u"Name"), ReadString(hIdent, u"OrigName") };
    RegCloseKey(hIdent);
    return names;
}

TEST(Registry, TheHandsetModelOfTheEnvironmentIsReportedFromEveryStart)
{
    CTempDevice device;
    const auto seeded = IdentNames();
    ASSERT_NE(seeded.first, u"KR-D4150");

    // One start after another in the same hive; nullopt: the variable is not set.
    struct Start {
        const char* pszWhat;
        std::optional<std::string> model;
        std::u16string expected;
    } const starts[] = {
        { "the handset of skin 1", "KR-D4150", u"KR-D4150" },
        { "unset again: the hive keeps it", std::nullopt, u"KR-D4150" },
        { "empty: the hive keeps it", "", u"KR-D4150" },
        { "another handset", "HTC Touch", u"HTC Touch" },
        { "a name beyond ASCII", "Телефон", u"Телефон" },
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.pszWhat);
        platform::testing::SetDeviceSetting("DEVICE_MODEL", start.model);
        platform::testing::ReloadRegistry();
        EXPECT_EQ(IdentNames(), std::make_pair(start.expected, start.expected));
    }

    // Unset, a name given by hand outlives the next start.
    platform::testing::SetDeviceSetting("DEVICE_MODEL", std::nullopt);
    platform::registry::SetString(HKEY_LOCAL_MACHINE, u"Ident", u"Name", u"KR-D4150");
    platform::testing::ReloadRegistry();
    EXPECT_EQ(IdentNames().first, u"KR-D4150");

    // A fresh hive reports the model from its first start.
    std::filesystem::remove(device.ConfigRoot() + "/registry.hive");
    platform::testing::SetDeviceSetting("DEVICE_MODEL", "KR-D4150");
    platform::testing::ReloadRegistry();
    EXPECT_EQ(IdentNames(), std::make_pair(std::u16string(u"KR-D4150"), std::u16string(u"KR-D4150")));
    platform::testing::ClearDeviceSetting("DEVICE_MODEL");
}

TEST(Registry, HiveSurvivesARestartButHardwareStateStartsAfresh)
{
    CTempDevice device;
    HKEY hKey = OpenSettings();
    const std::u16string lang = u"FR";
    RegSetValueExW(hKey, u"app_language", 0, REG_SZ, reinterpret_cast<const BYTE*>(lang.c_str()), 6);
    RegCloseKey(hKey);
    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 1);
    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchSoundOn", 0);
    HKEY hVolatile = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Volatile", 0, nullptr, REG_OPTION_VOLATILE, 0, nullptr, &hVolatile, nullptr);
    RegCloseKey(hVolatile);

    platform::testing::ReloadRegistry(); // the next start of the program

    hKey = OpenSettings();
    EXPECT_EQ(ReadString(hKey, u"app_language"), u"FR");
    RegCloseKey(hKey);
    EXPECT_EQ(platform::registry::GetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState"), 0u);
    EXPECT_EQ(platform::registry::GetDword(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchSoundOn"), 0u);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Volatile", 0, 0, &hVolatile), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DamagedHiveIsKeptAsideAndReplacedByAFreshOne)
{
    std::string good;
    {
        CTempDevice device;
        platform::registry::SetString(HKEY_CURRENT_USER, SETTINGS, u"app_language", u"DE");
        good = CTempDevice::ReadHostFile(device.ConfigRoot() + "/registry.hive");
    }
    ASSERT_NE(good.find("\"app_language\"=sz:\"DE\""), std::string::npos);
    const std::string damaged[] = {
        good.substr(0, good.size() / 2),                   // cut in the middle
        good.substr(0, good.rfind("end")),                 // cut before its end line
        good.substr(0, good.size() - 1),                   // the end line without its newline
        std::string(),                                     // empty
        std::string("\0\0\0\0garbage", 11),                // not text
        "vireko-hive 1\n[HKEY_NOWHERE\\x]\nend\n",         // unknown root
        "vireko-hive 1\n[HKEY_CURRENT_USER]\n\"a\"=dword:12\nend\n", // short number
        "vireko-hive 1\n[HKEY_CURRENT_USER]\n\"a\"=hex:1,2\nend\n",  // bad bytes
        "vireko-hive 1\n\"a\"=dword:00000001\nend\n",      // value before a key
        "vireko-hive 1\nend\n[HKEY_USERS]\n",              // text after the end
    };
    for (const auto& text : damaged) {
        CTempDevice device;
        std::string hive = device.ConfigRoot() + "/registry.hive";
        CTempDevice::WriteHostFile(hive, text);
        platform::testing::ReloadRegistry();
        platform::testing::DebugCapture capture;
        EXPECT_EQ(platform::registry::GetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi"), 0x10u);
        EXPECT_TRUE(capture.Contains("is damaged")) << text;
        EXPECT_EQ(CTempDevice::ReadHostFile(hive + ".damaged-1"), text);
        HKEY hKey = OpenSettings();
        EXPECT_EQ(ReadString(hKey, u"url"), u"http://127.0.0.1:8731/");
        RegCloseKey(hKey);
        // The fresh hive is whole again.
        platform::testing::ReloadRegistry();
        platform::testing::DebugCapture second;
        platform::registry::GetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi");
        EXPECT_FALSE(second.Contains("is damaged"));
    }
}

TEST(Registry, AHiveThatCannotBeWrittenStillAnswersAndSaysSo)
{
    CTempDevice device;
    CTempDevice::WriteHostFile(device.Folder() + "/plain-file", "x");
    platform::testing::SetDeviceSetting("CONFIG_ROOT", device.Folder() + "/plain-file/config");
    platform::testing::ReloadRegistry();
    platform::testing::DebugCapture capture;
    EXPECT_EQ(platform::registry::SetDword(HKEY_CURRENT_USER, SETTINGS, u"isVideo", 0), static_cast<LONG>(ERROR_CANTWRITE));
    EXPECT_EQ(platform::registry::GetDword(HKEY_CURRENT_USER, SETTINGS, u"isVideo"), 0u);
    EXPECT_TRUE(capture.Contains("cannot write the hive"));
}

TEST(Registry, TextFormRoundTripsEveryValue)
{
    using namespace platform::hive;
    Hive hive;
    bool created = false;
    Key& key = hive.Create(Root::CurrentUser, u"SOFTWARE\\Brenvik\\Vireko", false, created);
    auto put = [&](std::u16string name, DWORD type, std::vector<BYTE> data) {
        key.values[platform::Fold(name)] = Value { name, type, std::move(data) };
    };
    auto text = [](std::u16string_view s) {
        std::vector<BYTE> out;
        for (char16_t c : s) {
            out.push_back(static_cast<BYTE>(c));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
        return out;
    };
    put(u"quotes", REG_SZ, text(u"say \"hi\" \\ back\nslash\t\x01"));
    put(u"wide", REG_SZ, text(u"\u00e9\u4e2d\U0001F3B5"));
    put(u"lone", REG_SZ, text(std::u16string(1, char16_t(0xD800)) + u"x"));
    put(u"empty", REG_SZ, text(u""));
    put(u"unterminated", REG_SZ, { 'a', 0, 'b', 0 });
    put(u"inner zero", REG_SZ, { 'a', 0, 0, 0, 'b', 0, 0, 0 });
    put(u"dword", REG_DWORD, { 1, 2, 3, 4 });
    put(u"short dword", REG_DWORD, { 1, 2 });
    put(u"binary", REG_BINARY, { 0, 255, 16 });
    put(u"no bytes", REG_BINARY, {});
    put(u"multi", REG_MULTI_SZ, text(u"a"));
    put(u"", REG_SZ, text(u"default value"));
    put(u"na\"me\\", REG_DWORD, { 0, 0, 0, 0 });
    hive.Create(Root::LocalMachine, u"Ident", false, created);

    std::string serialised = Serialise(hive);
    Hive back;
    std::string error;
    ASSERT_TRUE(Parse(serialised, back, error)) << error << "\n" << serialised;
    EXPECT_EQ(Serialise(back), serialised);
    const Key* again = back.Find(Root::CurrentUser, u"software\\brenvik\\vireko");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->path, u"SOFTWARE\\Brenvik\\Vireko");
    ASSERT_EQ(again->values.size(), key.values.size());
    for (const auto& [folded, value] : key.values) {
        const Value& other = again->values.at(folded);
        EXPECT_EQ(other.name, value.name);
        EXPECT_EQ(other.type, value.type);
        EXPECT_EQ(other.data, value.data) << platform::Utf16ToUtf8(value.name);
    }
    EXPECT_NE(back.Find(Root::LocalMachine, u"ident"), nullptr);
    EXPECT_NE(serialised.find("\"dword\"=dword:04030201"), std::string::npos);
    EXPECT_NE(serialised.find("\"unterminated\"=hex(1):61,00,62,00"), std::string::npos);
}

TEST(RegistryNotifications, ChangeHandleSignalsForItsKeyOnly)
{
    CTempDevice device;
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", 0, 0, &hKey), ERROR_SUCCESS);
    HANDLE hNotify = CeFindFirstRegChange(hKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET);
    ASSERT_NE(hNotify, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(hNotify, 0), WAIT_TIMEOUT);

    platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\GDI\\ROTATION", u"Angle", 90);
    EXPECT_EQ(WaitForSingleObject(hNotify, 0), WAIT_TIMEOUT);

    std::thread writer([] { platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", 0); });
    EXPECT_EQ(WaitForSingleObject(hNotify, 10000), WAIT_OBJECT_0);
    writer.join();
    // The wait consumed the signal; a change after it signals again.
    EXPECT_EQ(WaitForSingleObject(hNotify, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CeFindNextRegChange(hNotify));
    platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", 0x10);
    EXPECT_EQ(WaitForSingleObject(hNotify, 0), WAIT_OBJECT_0);

    EXPECT_TRUE(CeFindCloseRegChange(hNotify));
    EXPECT_FALSE(CeFindNextRegChange(hNotify));
    platform::registry::SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", 0);
    RegCloseKey(hKey);
}

TEST(RegistryNotifications, SubtreeWatchesAndOneShotEvents)
{
    CTempDevice device;
    HKEY hControl = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel", 0, 0, &hControl), ERROR_SUCCESS);
    HANDLE hTree = CeFindFirstRegChange(hControl, TRUE, REG_NOTIFY_CHANGE_LAST_SET);
    HANDLE hNames = CeFindFirstRegChange(hControl, FALSE, REG_NOTIFY_CHANGE_NAME);
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(RegNotifyChangeKeyValue(hControl, TRUE, REG_NOTIFY_CHANGE_LAST_SET, hEvent, TRUE), ERROR_SUCCESS);

    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 1);
    EXPECT_EQ(WaitForSingleObject(hTree, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hNames, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_OBJECT_0);

    ResetEvent(hEvent);
    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 0);
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_TIMEOUT); // one shot

    HKEY hNew = nullptr;
    RegCreateKeyExW(hControl, u"NewKey", 0, nullptr, 0, 0, nullptr, &hNew, nullptr);
    RegCloseKey(hNew);
    EXPECT_EQ(WaitForSingleObject(hNames, 0), WAIT_OBJECT_0);
    // A key made with a new parent adds that parent to the watched key.
    RegCreateKeyExW(hControl, u"NewParent\\Deep", 0, nullptr, 0, 0, nullptr, &hNew, nullptr);
    RegCloseKey(hNew);
    EXPECT_EQ(WaitForSingleObject(hNames, 0), WAIT_OBJECT_0);

    CeFindCloseRegChange(hTree);
    CeFindCloseRegChange(hNames);
    CloseHandle(hEvent);
    RegCloseKey(hControl);
}

TEST(RegistryNotifications, WorkerAndUiThreadShareTheStore)
{
    CTempDevice device;
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::thread reader([&] {
        while (!stop.load()) {
            auto v = platform::registry::GetDword(HKEY_CURRENT_USER, SETTINGS, u"virekoGUIDType");
            if (v) {
                EXPECT_LE(*v, 100u);
            }
            ++reads;
        }
    });
    for (DWORD i = 0; i < 100; ++i)
        platform::registry::SetDword(HKEY_CURRENT_USER, SETTINGS, u"virekoGUIDType", i);
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    platform::testing::ReloadRegistry();
    EXPECT_EQ(platform::registry::GetDword(HKEY_CURRENT_USER, SETTINGS, u"virekoGUIDType"), 99u);
}

} // namespace
