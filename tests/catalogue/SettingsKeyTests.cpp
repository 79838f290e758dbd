// The language choice on the real settings key, across a restart of the registry.

#include "service/Settings.h"
#include "platform/storage/registry.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/TempDevice.h"

namespace {

// The host as the application makes it from the settings key's functions.
class CSettingsHost : public CLanguageHost {
public:
    void GetAppFolder(std::u16string& folder) override { ::GetAppFolder(folder); }
    void GetSettingString(const WCHAR* pszName, std::u16string& value) override { ::GetSettingString(pszName, value); }
    void SetSettingString(const WCHAR* pszName, const WCHAR* pszValue) override { ::SetSettingString(pszName, pszValue); }
    void RebuildClientIdentity() override { }
    bool HasAppModel() override { return false; }
    void BuildUiLanguageList() override { }
    void BuildSearchLanguageLists() override { }
};

class SettingsKey : public CatalogueTest {
};

TEST_F(SettingsKey, TheChosenLanguageIsKeptAcrossARestart)
{
    // The device goes before the fixture's own settings are cleared.
    CTempDevice device;
    device.SetProgramDir(m_dir.Path());
    CSettingsHost host;
    SetLanguageHost(&host);
    WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" } });
    WriteModule("Vireko.exe.0407.mui", { { 105, u"Beenden" } });

    OpenSettingsKey();
    RegisterStrings();
    std::u16string stored;
    GetSettingString(u"app_language", stored);
    EXPECT_EQ(stored, u"EN");
    SetLanguage(3);

    // Shutdown and a new start that reads the hive from its file.
    ReleaseStrings();
    CloseSettingsKey();
    ReleaseResourceRegistry();
    catalogue::testing::ResetLanguageTable();
    platform::testing::ReloadRegistry();
    CreateResourceRegistry();
    OpenSettingsKey();
    RegisterStrings();
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"DE");
    EXPECT_EQ(GetResourceString(3), u"Beenden");
    GetSettingString(u"app_language", stored);
    EXPECT_EQ(stored, u"DE");
    ReleaseStrings();
    CloseSettingsKey();
    SetLanguageHost(&m_host);
}

} // namespace
