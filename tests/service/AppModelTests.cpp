/*
 * Checks the application model through the free functions the rest of the program calls, together
 * with the settings, screen and language lookups around it. A host double owns the model and can
 * pretend to have none, which decides whether the getters answer with the model's fields or with
 * null. Tests prepare the registry or the device settings first and build the host afterwards,
 * since a new model takes its theme from what it finds then. The language tests write small
 * resource modules to disk and follow a language switch into the model's lists.
 */
#include "service/AppModel.h"

#include "catalogue/VirekoStrings.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/storage/registry.h"
#include "platform/windows/window.h"
#include "service/HTTPUserModel.h"
#include "service/Settings.h"
#include "shell/Resources.h"
#include "tests/service/ServiceHostDouble.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The device member is constructed before SetUp and destroyed after TearDown, so the settings key
// is opened and closed within the temporary device's lifetime.
class AppModel : public ::testing::Test {
protected:
    void SetUp() override { OpenSettingsKey(); }
    void TearDown() override { CloseSettingsKey(); }
    CTempDevice m_device;
};

TEST_F(AppModel, NewModelStartsEmpty)
{
    CServiceHostDouble host;
    CAppModel& model = host.m_model;
    EXPECT_FALSE(model.m_results.HasPage());
    EXPECT_EQ(*GetSelectedResultIndex(), -1);
    EXPECT_EQ(*GetSearchLanguageIndex(), 0);
    EXPECT_EQ(*GetDetailsExpandedFlag(), 0);
    EXPECT_EQ(*GetThemeSetting(), 0);
    EXPECT_EQ(*GetMessageSetFlag(), 0);
    EXPECT_EQ(*GetMessageForcedFlag(), 0);
    EXPECT_EQ(*GetSearchModeSetting(), 0);
    EXPECT_EQ(*GetLastSearchMode(), 0);
    EXPECT_EQ(GetResultsList(), &model.m_results);
    // The lists' step makes the user model.
    EXPECT_EQ(GetUserModel(), nullptr);
    *GetSearchModeSetting() = 1;
    // The getter returns a pointer to the model's own field, so a write through it changes the
    // model directly.
    EXPECT_EQ(model.m_nSearchMode, 1);

    // Without a model these getters return null, so a caller must check the pointer before reading
    // through it.
    host.m_bHasModel = false;
    EXPECT_EQ(GetAppModel(), nullptr);
    EXPECT_EQ(GetResultsList(), nullptr);
    EXPECT_EQ(GetMessageText(), nullptr);
}

TEST_F(AppModel, FeatureFlagsReadOneWhenAbsent)
{
    using Getter = DWORD (*)();
    using Setter = void (*)(DWORD);
    struct Flag {
        const WCHAR* m_pszName;
        Getter m_pfnGet;
        Setter m_pfnSet;
    } const flags[] = {
        { u"isAMG", GetIsAMG, SetIsAMG },
        { u"isVideo", GetIsVideo, SetIsVideo },
        { u"isLyrics", GetIsLyrics, SetIsLyrics },
        { u"isPreview", GetIsPreview, SetIsPreview },
    };
    for (const Flag& flag : flags) {
        SCOPED_TRACE(platform::Utf16ToUtf8(flag.m_pszName));
        // Shows that the 1 read next is the default for an absent value and not something stored.
        EXPECT_EQ(HasSetting(flag.m_pszName), 0);
        EXPECT_EQ(flag.m_pfnGet(), 1u);
        flag.m_pfnSet(0);
        EXPECT_EQ(flag.m_pfnGet(), 0u);
        flag.m_pfnSet(5);
        // The setter stores any nonzero value as 1, so 5 becomes 1. The getter does no such
        // reduction.
        EXPECT_EQ(GetSettingDword(flag.m_pszName), 1u);
        // Stored by other means, a value reads back as it is.
        SetSettingDword(flag.m_pszName, 5);
        EXPECT_EQ(flag.m_pfnGet(), 5u);
    }
}

// The value "Name" of HKEY_LOCAL_MACHINE "Ident" as raw bytes of a type.
void StoreIdentName(DWORD dwType, const std::vector<BYTE>& bytes)
{
    platform::registry::SetValue(HKEY_LOCAL_MACHINE, u"Ident", u"Name", dwType, bytes);
}

std::vector<BYTE> WideBytes(const std::u16string& text, bool bTerminated = true)
{
    // Two bytes per character, zero-filled, so the terminator needs no separate write: "KR-D4150"
    // gives 18 bytes with it and 16 without.
    std::vector<BYTE> bytes((text.size() + (bTerminated ? 1 : 0)) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

// The name must match exactly in case, length and registry type, and must carry its terminator.
// Every other form, malformed data included, falls back to variant 0.
TEST_F(AppModel, SkinVariantOnlyForTheOneHandsetName)
{
    struct Case {
        const char* m_pszWhat;
        DWORD m_dwType;
        std::vector<BYTE> m_bytes;
        int32_t m_nVariant;
    } const cases[] = {
        { "the handset", REG_SZ, WideBytes(u"KR-D4150"), 1 },
        { "a trailing space", REG_SZ, WideBytes(u"KR-D4150 "), 0 },
        { "lower case", REG_SZ, WideBytes(u"kr-d4150"), 0 },
        { "another handset", REG_SZ, WideBytes(u"VirekoLinux"), 0 },
        { "no terminator", REG_SZ, WideBytes(u"KR-D4150", false), 0 },
        { "a number", REG_DWORD, { 1, 0, 0, 0 }, 0 },
        { "the name as a binary", REG_BINARY, WideBytes(u"KR-D4150"), 0 },
        { "only a terminator", REG_SZ, { 0, 0 }, 0 },
        { "one byte", REG_SZ, { 'K' }, 0 },
        { "no bytes", REG_SZ, {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        StoreIdentName(c.m_dwType, c.m_bytes);
        EXPECT_EQ(DetectSkinVariant(), c.m_nVariant);
    }
    StoreIdentName(REG_SZ, WideBytes(u"KR-D4150"));
    // The host is built only after the name is stored, because the new model picks up the skin
    // variant as its theme.
    CServiceHostDouble host;
    EXPECT_EQ(*GetThemeSetting(), 1);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Ident"), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(DetectSkinVariant(), 0);
}

TEST_F(AppModel, TheHandsetModelOfTheEnvironmentChoosesTheSkin)
{
    struct Case {
        const char* m_pszModel;
        int32_t m_nVariant;
    } const cases[] = {
        { "KR-D4150", 1 }, { "VirekoLinux", 0 }, { "KR-D4150 ", 0 }, { "kr-d4150", 0 }, { "HTC Touch", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszModel);
        // The registry is about to be reloaded, so the settings key is closed first and opened
        // again on the new contents. TearDown closes the one opened in the last round.
        CloseSettingsKey();
        platform::testing::SetDeviceSetting("DEVICE_MODEL", c.m_pszModel);
        platform::testing::ReloadRegistry(); // the next start of the program
        OpenSettingsKey();
        EXPECT_EQ(DetectSkinVariant(), c.m_nVariant);
        CServiceHostDouble host;
        EXPECT_EQ(*GetThemeSetting(), c.m_nVariant);
    }
    platform::testing::ClearDeviceSetting("DEVICE_MODEL");
}

// The shorter side must be exactly 240 and the other one longer: 240x400 counts, while the square
// 240x240 and 240x200 do not.
TEST_F(AppModel, QvgaScreenHasOneSideOf240)
{
    struct Case {
        const char* m_pszSize;
        bool m_bQvga;
    } const cases[] = {
        { "240x320", true }, { "320x240", true }, { "240x400", true }, { "240x240", false },
        { "480x800", false }, { "240x200", false }, { "241x320", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszSize);
        platform::testing::SetDeviceSetting("SCREEN_SIZE", c.m_pszSize);
        // The window manager is reset so that the new screen size takes effect; the same is done
        // after the loop to leave the default size behind.
        platform::testing::ResetWindowManager();
        EXPECT_EQ(IsQvgaScreen(), c.m_bQvga);
    }
    platform::testing::ClearDeviceSetting("SCREEN_SIZE");
    platform::testing::ResetWindowManager();
}

// Four icons have a text of their own and anything else, 0 and negative ids included, gets 224.
// The numbers do not run in step: 152 gives 223 but 153 gives 225.
TEST(DialogTitles, CompanionOfEachIcon)
{
    const std::pair<int32_t, int32_t> cases[] = { { 103, 221 }, { 121, 222 }, { 152, 223 }, { 153, 225 },
                                                  { 0, 224 },   { 154, 224 }, { -1, 224 } };
    for (auto [nIcon, nText] : cases)
        EXPECT_EQ(CompanionTextId(nIcon), nText) << nIcon;
}

// The catalogue with English and Korean modules only, through the model's language host:
// each text says its language and id.
class ModelLanguages : public ::testing::Test {
protected:
    // The language table is reset first so that no earlier test's choice remains. The program
    // folder, the interface language and both modules are in place before the strings are
    // registered.
    void SetUp() override
    {
        catalogue::testing::ResetLanguageTable();
        m_device.SetProgramDir(m_dir.Path());
        platform::testing::SetDeviceSetting("UI_LANGUAGE", "0x0409");
        WriteModule("Vireko.exe.0409.mui", "en");
        WriteModule("Vireko.exe.0412.mui", "ko");
        OpenSettingsKey();
        SetLanguageHost(GetModelLanguageHost());
        CreateResourceRegistry();
        RegisterStrings();
    }
    // Takes down the resources while the language host is still set, then removes the host and
    // closes the key.
    void TearDown() override
    {
        ReleaseResourceRegistry();
        catalogue::testing::ResetLanguageTable();
        SetLanguageHost(nullptr);
        CloseSettingsKey();
        platform::testing::ClearDeviceSettings();
    }
    void WriteModule(const char* pszFile, const std::string& language)
    {
        std::map<uint32_t, std::u16string> texts;
        // Ids 88 to 175 span all the texts the list test expects, and a text such as "en 143"
        // reveals both the module and the id it came from.
        for (int32_t nAppId = 88; nAppId <= 175; ++nAppId)
            texts[ModuleStringIdOf(nAppId)] = platform::Utf8ToUtf16(language + " " + std::to_string(nAppId));
        testsupport::CModuleImage::Write(m_dir.File(pszFile), testsupport::CModuleImage().Strings(texts).Bytes());
    }

    CTempDevice m_device;
    testsupport::CTempDir m_dir;
};

// Builds the expected list from runs whose two ends are both included, so { 88, 129 } gives 42
// texts.
std::vector<std::u16string> Texts(const std::string& language, std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<std::u16string> texts;
    for (auto [nFirst, nLast] : runs)
        for (int nId = nFirst; nId <= nLast; ++nId)
            texts.push_back(platform::Utf8ToUtf16(language + " " + std::to_string(nId)));
    return texts;
}

TEST_F(ModelLanguages, ListsFollowTheLanguageInUse)
{
    CServiceHostDouble host;
    CAppModel& model = host.m_model;
    InitModelLists(&model);
    ASSERT_NE(GetUserModel(), nullptr);
    EXPECT_EQ(GetUserModel(), model.m_pUserModel);
    EXPECT_EQ(GetUserModel()->GetUserName(), u"");
    EXPECT_EQ(GetUserModel()->GetHistoryDepth(), 0);
    EXPECT_EQ(model.GetSearchLanguageCodes(), Texts("en", { { 88, 129 } }));
    // The names skip ids 137, 138 and 162. The three runs hold 6, 23 and 13 texts, 42 together, as
    // many as there are codes.
    EXPECT_EQ(model.GetSearchLanguageNames(), Texts("en", { { 131, 136 }, { 139, 161 }, { 163, 175 } }));
    EXPECT_EQ(model.GetUiLanguageNames(), (std::vector<std::u16string> { u"en 143", u"en 157" }));
    // These are rows of the full language table, where English is 0 and Korean 18. GetLanguageRow
    // instead gives the position among the languages present, so Korean is 1 there.
    EXPECT_EQ(model.GetUiLanguageIndexes(), (std::vector<int32_t> { 0, 18 }));
    EXPECT_EQ(GetLanguageRow(), 0);

    // One call stores the language code and refills the model's lists from the Korean module.
    SetLanguage(18);
    std::u16string stored;
    GetSettingString(u"app_language", stored);
    EXPECT_EQ(stored, u"KO");
    EXPECT_EQ(model.GetSearchLanguageCodes(), Texts("ko", { { 88, 129 } }));
    EXPECT_EQ(model.GetSearchLanguageNames().front(), u"ko 131");
    EXPECT_EQ(model.GetSearchLanguageNames().size(), 42u);
    EXPECT_EQ(model.GetUiLanguageNames(), (std::vector<std::u16string> { u"ko 143", u"ko 157" }));
    EXPECT_EQ(GetLanguageRow(), 1);

    // Without a model the switch leaves the lists alone.
    host.m_bHasModel = false;
    SetLanguage(0);
    EXPECT_EQ(model.GetUiLanguageNames(), (std::vector<std::u16string> { u"ko 143", u"ko 157" }));

    // A row whose module is not here counts every present language.
    *GetLanguageIndex() = 3;
    // With two languages present the result 2 is one past the last row, so it must not be used as
    // an index unchecked.
    EXPECT_EQ(GetLanguageRow(), 2);
}

} // namespace
