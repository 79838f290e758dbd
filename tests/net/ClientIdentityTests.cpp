// The client identity line from the simulated handset, its rebuild on a language change,
// which hosts learn the handset's numbers, and the UTF-8 conversions.

#include "catalogue/LanguageHost.h"
#include "catalogue/VirekoStrings.h"
#include "net/ClientIdentity.h"
#include "net/UTF8.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/device/telephony.h"
#include "platform/storage/registry.h"
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pt = platform::testing;

constexpr const char* IDENTITY_SETTINGS[] = { "TELEPHONY", "SERIAL_NUMBER", "SUBSCRIBER_NUMBER", "DEVICE_ID" };
constexpr const char* SEARCH_URL = "http://search.example:8731/v2/?method=search";
constexpr const WCHAR* IDENT_KEY = u"Ident";

// What the language switch asks of the application: here only the identity's rebuild.
class CIdentityHost : public CLanguageHost {
public:
    void GetAppFolder(std::u16string& folder) override { folder.clear(); }
    void GetSettingString(const WCHAR*, std::u16string& value) override { value.clear(); }
    void SetSettingString(const WCHAR*, const WCHAR*) override { }
    void RebuildClientIdentity() override { ::RebuildClientIdentity(); }
    bool HasAppModel() override { return false; }
    void BuildUiLanguageList() override { }
    void BuildSearchLanguageLists() override { }
};

class ClientIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue::testing::ResetLanguageTable();
        SetLanguageHost(&m_host);
        m_settings.m_strings[u"url"] = u"http://search.example:8731/";
        m_settings.m_strings[u"singurl"] = u"http://Sing.Example/v2/";
        m_settings.m_strings[u"graburl"] = u"http://127.0.0.1:9000/";
        SetConnectionSettings(&m_settings);
        pt::SetDeviceSetting("TELEPHONY", "cellular");
        pt::SetDeviceSetting("SERIAL_NUMBER", "356938035643809");
        pt::SetDeviceSetting("SUBSCRIBER_NUMBER", "310150123456789");
        pt::SetDeviceSetting("DEVICE_ID", "000102030405060708090a0b0c0d0e0f10111213");
        SetDeviceName(u"HTC Touch");
    }
    void TearDown() override
    {
        while (GetClientIdentity())
            ReleaseClientIdentity();
        SetConnectionSettings(nullptr);
        SetLanguageHost(nullptr);
        catalogue::testing::ResetLanguageTable();
        for (const char* pszName : IDENTITY_SETTINGS)
            pt::ClearDeviceSetting(pszName);
        EXPECT_EQ(pt::OpenLineCount(), 0);
        EXPECT_EQ(pt::TelephonySessionCount(), 0);
    }

    static void SetDeviceName(const std::u16string& name)
    {
        ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, IDENT_KEY, u"OrigName", name), ERROR_SUCCESS);
    }
    static std::string Line(const char* pszUrl = SEARCH_URL)
    {
        std::u16string url = platform::Utf8ToUtf16(pszUrl);
        return platform::Utf16ToUtf8(GetClientIdentity()->GetClientId(url.c_str()));
    }

    CTempDevice m_device;
    CIdentityHost m_host;
    CTestConnectionSettings m_settings;
};

TEST_F(ClientIdentity, TheLineForATableOfHandsets)
{
    const std::string prefix = "AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 ";
    struct Case {
        const char* pszName;
        std::vector<std::pair<const char*, const char*>> settings;
        std::optional<std::u16string> deviceName; // nullopt: the value is not there
        uint32_t nLanguageRow;
        std::string expected;
    };
    const Case cases[] = {
        { "a handset with every value", {}, u"HTC Touch", 0,
          "IMEI=356938035643809 6IMSI=310150 IMSI=310150123456789 IDDEV=0123456789abcdef10111213 DEV=HTC Touch LANG=EN" },
        { "a handset without telephony or device id",
          { { "TELEPHONY", "none" }, { "DEVICE_ID", "none" } }, std::nullopt, 3,
          "IMEI= 6IMSI= IMSI= IDDEV= DEV=NonameDevice LANG=DE" },
        { "a radio that reports no numbers", { { "SERIAL_NUMBER", "" }, { "SUBSCRIBER_NUMBER", "" } }, u"", 15,
          "IMEI= 6IMSI= IMSI= IDDEV=0123456789abcdef10111213 DEV= LANG=pt_BR" },
        { "a short subscriber number", { { "SUBSCRIBER_NUMBER", "2620" } }, u"Ω", 0,
          "IMEI=356938035643809 6IMSI=2620 IMSI=2620 IDDEV=0123456789abcdef10111213 DEV=Ω LANG=EN" },
        { "a VoIP line first: no general information", { { "TELEPHONY", "voip,cellular" } }, u"HTC Touch", 0,
          "IMEI= 6IMSI= IMSI= IDDEV=0123456789abcdef10111213 DEV=HTC Touch LANG=EN" },
        { "no line at all", { { "TELEPHONY", "" } }, u"HTC Touch", 0,
          "IMEI= 6IMSI= IMSI= IDDEV=0123456789abcdef10111213 DEV=HTC Touch LANG=EN" },
        { "a device id with small bytes", { { "DEVICE_ID", "0a0b00ff0f101112131415161718191a1b1c1d1e" } }, u"HTC Touch", 0,
          "IMEI=356938035643809 6IMSI=310150 IMSI=310150123456789 IDDEV=ab0fff101112131415161718191a1b1c1d1e DEV=HTC Touch "
          "LANG=EN" },
        { "a non-ASCII device name", {}, u"Телефон Анны \U0001F4F1", 17,
          "IMEI=356938035643809 6IMSI=310150 IMSI=310150123456789 IDDEV=0123456789abcdef10111213 DEV=Телефон Анны 📱 "
          "LANG=CHI_T" },
        { "a device name that would break the header", {}, u"My\r\nX-Injected: 1", 0,
          "IMEI=356938035643809 6IMSI=310150 IMSI=310150123456789 IDDEV=0123456789abcdef10111213 DEV=My  X-Injected: 1 "
          "LANG=EN" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (const auto& [pszName, pszValue] : c.settings)
            pt::SetDeviceSetting(pszName, std::string(pszValue));
        if (c.deviceName)
            SetDeviceName(*c.deviceName);
        else
            platform::registry::DeleteValue(HKEY_LOCAL_MACHINE, IDENT_KEY, u"OrigName");
        *GetLanguageIndex() = c.nLanguageRow;

        AcquireClientIdentity();
        EXPECT_EQ(Line(), prefix + c.expected);
        ReleaseClientIdentity();
        EXPECT_EQ(GetClientIdentity(), nullptr);
        SetUp();
    }
}

TEST_F(ClientIdentity, ADeviceNameThatIsNotATextOrTooLong)
{
    DWORD dwNumber = 7;
    platform::registry::SetValue(HKEY_LOCAL_MACHINE, IDENT_KEY, u"OrigName", REG_DWORD,
                                 { reinterpret_cast<const BYTE*>(&dwNumber), sizeof(dwNumber) });
    AcquireClientIdentity();
    EXPECT_NE(Line().find(" DEV=NonameDevice LANG=EN"), std::string::npos);
    ReleaseClientIdentity();

    // The line is cut at its block of 8192 bytes, never written past it.
    SetDeviceName(std::u16string(20000, u'x'));
    AcquireClientIdentity();
    std::u16string line = GetClientIdentity()->GetClientId(u"http://search.example:8731/");
    EXPECT_EQ(line.size(), CClientIdentity::LINE_CAPACITY - 1);
    EXPECT_EQ(platform::Utf16ToUtf8(line.substr(0, 60)), "AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI=356");
    EXPECT_EQ(line.back(), u'x');
}

TEST_F(ClientIdentity, ALanguageSwitchRebuildsWithoutDoublingAndReadsTheNameAfresh)
{
    CClientIdentity* pIdentity = AcquireClientIdentity();
    EXPECT_EQ(AcquireClientIdentity(), pIdentity);
    EXPECT_EQ(pIdentity->GetDeviceIdText(), u"0123456789abcdef10111213");

    // The radio is gone at the rebuild: the numbers stay as they were.
    pt::SetDeviceSetting("TELEPHONY", "none");
    SetDeviceName(u"Renamed");
    SetLanguage(1);
    EXPECT_EQ(Line(), "AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI=356938035643809 6IMSI=310150 "
                      "IMSI=310150123456789 IDDEV=0123456789abcdef10111213 DEV=Renamed LANG=FR");
    SetLanguage(4);
    EXPECT_EQ(pIdentity->GetDeviceIdText(), u"0123456789abcdef10111213");
    EXPECT_NE(Line().find(" LANG=RU"), std::string::npos);

    // Two acquires, two releases.
    ReleaseClientIdentity();
    EXPECT_EQ(GetClientIdentity(), pIdentity);
    ReleaseClientIdentity();
    EXPECT_EQ(GetClientIdentity(), nullptr);
    // Without an identity a switch rebuilds nothing, and a further release does nothing.
    SetLanguage(0);
    ReleaseClientIdentity();
    EXPECT_EQ(GetClientIdentity(), nullptr);
}

TEST_F(ClientIdentity, OnlyTheSearchServiceHostsLearnTheHandsetNumbers)
{
    pt::DebugCapture capture;
    AcquireClientIdentity();
    const std::string full = "AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI=356938035643809 6IMSI=310150 "
                             "IMSI=310150123456789 IDDEV=0123456789abcdef10111213 DEV=HTC Touch LANG=EN";
    const std::string anonymous =
        "AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI= 6IMSI= IMSI= IDDEV= DEV=HTC Touch LANG=EN";
    struct Case {
        const char* pszUrl;
        bool bService;
    };
    const Case cases[] = {
        { "http://search.example:8731/v2/?method=search&type=singing", true },
        { "http://SEARCH.Example:8731/v2/?method=user", true },
        { "http://sing.example/v2/?method=search", true },
        { "http://sing.example:80/", true },
        { "http://127.0.0.1:9000/v2/?method=search", true },
        { "http://search.example/v2/", false },
        { "http://search.example:8732/", false },
        { "https://search.example:8731/", false },
        { "http://cdn.previews.example/track.mp3", false },
        { "http://search.example.evil.example:8731/", false },
        { "http://search.example:8731@evil.example/", false },
        { "not a url", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszUrl);
        EXPECT_EQ(Line(c.pszUrl), c.bService ? full : anonymous);
    }
    EXPECT_EQ(platform::Utf16ToUtf8(GetClientIdentity()->GetClientId(nullptr)), anonymous);

    // Without the settings no host is the service's.
    SetConnectionSettings(nullptr);
    EXPECT_EQ(Line(), anonymous);

    for (const char* pszSecret : { "356938035643809", "310150123456789", "0123456789abcdef10111213" })
        EXPECT_FALSE(capture.Contains(pszSecret)) << pszSecret;
}

TEST_F(ClientIdentity, TheTelephonyQueryClosesWhatItOpenedInEveryCase)
{
    pt::ResetTelephony();
    AcquireClientIdentity();
    std::vector<std::string> journal = pt::TelephonyJournal();
    ASSERT_EQ(journal.size(), 7u);
    EXPECT_EQ(journal[0], "initialize event 2.0 devices 1");
    EXPECT_EQ(journal[1], "negotiate 0 1.4-2.0 2.0");
    EXPECT_EQ(journal[2], "open 0 none instance 0");
    // First the 52-byte record, then the size the line asked for.
    EXPECT_EQ(journal[3], "info 0 52");
    EXPECT_EQ(journal[4].rfind("info 0 ", 0), 0u);
    EXPECT_GT(std::stoi(journal[4].substr(7)), 52);
    EXPECT_EQ(journal[5], "close 0");
    EXPECT_EQ(journal[6], "shutdown");
    ReleaseClientIdentity();

    // A line without general information is closed all the same.
    pt::SetDeviceSetting("TELEPHONY", "voip");
    pt::ResetTelephony();
    AcquireClientIdentity();
    journal = pt::TelephonyJournal();
    ASSERT_EQ(journal.size(), 6u);
    EXPECT_EQ(journal[3].rfind("info 0 52 failed", 0), 0u);
    EXPECT_EQ(journal[4], "close 0");
    EXPECT_EQ(journal[5], "shutdown");
}

TEST(UTF8, ConversionsAgreeWithIconvAndStopAtTheTerminator)
{
    const std::u16string texts[] = {
        u"plain ASCII",
        u"Grüße aus Köln",
        u"Ελληνικά и русский",
        u"音楽認識 노래 العربية",
        u"clef \U0001D11E and \U0001F3B5",
    };
    for (const std::u16string& text : texts) {
        std::string narrow;
        ToUTF8(text.c_str(), narrow);
        std::string utf16le(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        EXPECT_EQ(narrow, testsupport::Filter("iconv -f UTF-16LE -t UTF-8", utf16le));
        std::u16string back;
        FromUTF8(narrow.c_str(), back);
        EXPECT_EQ(back, text);
    }

    std::string narrow;
    const WCHAR withZero[] = { u'a', u'b', 0, u'c', 0 };
    ToUTF8(withZero, narrow);
    EXPECT_EQ(narrow, "ab");
    const WCHAR loneSurrogates[] = { u'x', 0xD800, u'y', 0xDC00, 0 };
    ToUTF8(loneSurrogates, narrow);
    EXPECT_EQ(narrow, "x\xEF\xBF\xBDy\xEF\xBF\xBD");
    ToUTF8(nullptr, narrow);
    EXPECT_EQ(narrow, "");

    // Replacements as Python's decode(errors="replace") makes them.
    struct Bad {
        const char* pszBytes;
        std::u16string expected;
    };
    const Bad bad[] = {
        { "a\xFF" "b", u"a\uFFFDb" },
        { "\xE2\x82", u"\uFFFD" },
        { "\xE2\x82" "x", u"\uFFFDx" },
    };
    for (const Bad& b : bad) {
        std::u16string wide;
        FromUTF8(b.pszBytes, wide);
        EXPECT_EQ(wide, b.expected);
    }
    // An overlong slash never becomes a slash, an encoded surrogate never a surrogate.
    for (const char* pszBytes : { "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80" }) {
        std::u16string wide;
        FromUTF8(pszBytes, wide);
        ASSERT_FALSE(wide.empty());
        for (WCHAR c : wide)
            EXPECT_EQ(c, u'\uFFFD');
    }
    std::u16string wide;
    FromUTF8(nullptr, wide);
    EXPECT_TRUE(wide.empty());
}

} // namespace
