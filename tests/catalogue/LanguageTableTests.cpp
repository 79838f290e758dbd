/*
 * Checks which language row is chosen at start, how a later switch takes effect and when modules
 * are loaded and freed. The choice tests write module files into a temporary folder and then call
 * RegisterStrings, which loads what it finds, picks a row, logs it and reports to the recording
 * host. The outcome is read back through the table functions, the host's call list and the stored
 * setting. The table and the registry are shared state, so a test that starts more than once
 * releases the registry, resets the table and creates a new registry in between.
 */
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/Raised.h"

#include <utility>

namespace {

using Calls = std::vector<std::string>;

// Row numbers are used as bare indexes by the other tests here (1 is FR, 3 is DE, 5 is NO), and
// the first loaded row in this order is the default, so moving a row changes behaviour and not
// just this list.
TEST(LanguageTable, HoldsTheTwentyTwoRowsInTheirOrder)
{
    struct Row {
        const char16_t* m_pszCode;
        const char16_t* m_pszFile;
        DWORD m_nLangId;
    };
    // The language id can't be derived from the file name: AR has id 0x0401 but its file carries
    // 0c01.
    const Row rows[LANGUAGE_COUNT] = {
        { u"EN", u"Vireko.exe.0409.mui", 0x0409 }, { u"FR", u"Vireko.exe.040c.mui", 0x040C },
        { u"IT", u"Vireko.exe.0410.mui", 0x0410 }, { u"DE", u"Vireko.exe.0407.mui", 0x0407 },
        { u"RU", u"Vireko.exe.0419.mui", 0x0419 }, { u"NO", u"Vireko.exe.0414.mui", 0x0414 },
        { u"NE", u"Vireko.exe.0413.mui", 0x0413 }, { u"CS", u"Vireko.exe.0405.mui", 0x0405 },
        { u"EL", u"Vireko.exe.0408.mui", 0x0408 }, { u"SP", u"Vireko.exe.0c0a.mui", 0x0C0A },
        { u"PT", u"Vireko.exe.0816.mui", 0x0816 }, { u"FI", u"Vireko.exe.040b.mui", 0x040B },
        { u"DA", u"Vireko.exe.0406.mui", 0x0406 }, { u"PL", u"Vireko.exe.0415.mui", 0x0415 },
        { u"SW", u"Vireko.exe.041d.mui", 0x041D }, { u"pt_BR", u"Vireko.exe.0416.mui", 0x0416 },
        { u"CHI_S", u"Vireko.exe.0804.mui", 0x0804 }, { u"CHI_T", u"Vireko.exe.0404.mui", 0x0404 },
        { u"KO", u"Vireko.exe.0412.mui", 0x0412 }, { u"TR", u"Vireko.exe.041f.mui", 0x041F },
        { u"AR", u"Vireko.exe.0c01.mui", 0x0401 }, { u"CA", u"Vireko.exe.0403.mui", 0x0403 },
    };
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::u16string(GetLanguageEntry(row).m_pszCode), rows[row].m_pszCode);
        EXPECT_EQ(std::u16string(GetLanguageEntry(row).m_pszModuleFile), rows[row].m_pszFile);
        EXPECT_EQ(GetLanguageEntry(row).m_nLangId, rows[row].m_nLangId);
    }
    // An index past the end yields row 0 itself, which is why addresses are compared and not
    // contents.
    EXPECT_EQ(&GetLanguageEntry(LANGUAGE_COUNT), &GetLanguageEntry(0));
}

// Adds nothing to the fixture; it only groups these tests under their own name. Each starts with
// an English device, an empty settings map and a fresh registry.
class LanguageChoice : public CatalogueTest {
};

TEST_F(LanguageChoice, TheDevicesLanguageIsUsedWhenItsModuleIsThere)
{
    WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" } });
    WriteModule("Vireko.exe.040c.mui", { { 105, u"Quitter" } });
    // The capture has to exist before RegisterStrings, because the line is logged during that
    // call.
    platform::testing::DebugCapture log;
    RegisterStrings();
    // The first number is the device's language id, the second the chosen row in hexadecimal.
    // Comparing the whole list also proves that nothing else was logged.
    EXPECT_EQ(log.Lines(), std::vector<std::u16string> { u"[VIREKO] Language id is 0x0409/0x0000 Will be used Vireko.exe.0409.mui\n" });
    EXPECT_EQ(*GetLanguageIndex(), 0u);
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"EN");
    EXPECT_EQ(m_host.m_settings[u"app_language"], u"EN");
    EXPECT_EQ(GetDefaultLanguageRow(), 0u);
    EXPECT_TRUE(IsLanguageAvailable(0));
    EXPECT_TRUE(IsLanguageAvailable(1));
    EXPECT_FALSE(IsLanguageAvailable(2));
    // Rows outside the table simply count as unavailable, whereas GetLanguageEntry falls back to
    // row 0 and SetLanguage panics for them.
    EXPECT_FALSE(IsLanguageAvailable(LANGUAGE_COUNT));
    EXPECT_FALSE(IsLanguageAvailable(0xFFFFFFFFu));
    // Before the model and the identity exist only the setting is written.
    EXPECT_EQ(m_host.m_calls, (Calls { "set app_language=EN while EN", "identity LANG=EN" }));
}

TEST_F(LanguageChoice, OtherwiseTheFirstLoadedRowIsUsed)
{
    // m_pszDevice goes into the UI_LANGUAGE setting as it stands, so it may be a hexadecimal id or
    // a locale name.
    struct Case {
        const char* m_pszWhat;
        std::vector<const char*> m_files;
        const char* m_pszDevice;
        uint32_t m_nRow;
        const char16_t* m_pszLog;
    };
    // With only the German file and device 0x0409, row 0 matches the device but isn't loaded, so
    // the first loaded row, 3, is taken and logged as 0x0003. The order in m_files has no
    // influence: German is written before French in one case, yet row 1 wins over row 3.
    const Case cases[] = {
        { "a language without a row", { "Vireko.exe.0409.mui", "Vireko.exe.040c.mui" }, "0x0809", 0,
          u"[VIREKO] Language id is 0x0809/0x0000 Will be used Vireko.exe.0409.mui\n" },
        { "only German present", { "Vireko.exe.0407.mui" }, "0x0409", 3,
          u"[VIREKO] Language id is 0x0409/0x0003 Will be used Vireko.exe.0407.mui\n" },
        { "the device's module missing", { "Vireko.exe.0409.mui", "Vireko.exe.040c.mui" }, "0x0419", 0,
          u"[VIREKO] Language id is 0x0419/0x0000 Will be used Vireko.exe.0409.mui\n" },
        { "no row for Arabic (Egypt)", { "Vireko.exe.0409.mui", "Vireko.exe.0c01.mui" }, "0x0c01", 0,
          u"[VIREKO] Language id is 0x0c01/0x0000 Will be used Vireko.exe.0409.mui\n" },
        { "Arabic from the file named after Egypt", { "Vireko.exe.0409.mui", "Vireko.exe.0c01.mui" }, "0x0401", 20,
          u"[VIREKO] Language id is 0x0401/0x0014 Will be used Vireko.exe.0c01.mui\n" },
        { "the default is the first row in table order", { "Vireko.exe.0407.mui", "Vireko.exe.040c.mui" }, "0x0409", 1,
          u"[VIREKO] Language id is 0x0409/0x0001 Will be used Vireko.exe.040c.mui\n" },
        { "a locale name for the device's language", { "Vireko.exe.0409.mui", "Vireko.exe.0403.mui" }, "ca_ES.UTF-8", 21,
          u"[VIREKO] Language id is 0x0403/0x0015 Will be used Vireko.exe.0403.mui\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        // A folder of its own per case, since modules left from the previous case would still be
        // found and change the default.
        testsupport::CTempDir dir;
        platform::testing::SetDeviceSetting("PROGRAM_DIR", dir.Path());
        for (const char* pszFile : c.m_files)
            testsupport::CModuleImage::Write(dir.File(pszFile), testsupport::CModuleImage().Strings({ { 105, u"x" } }).Bytes());
        SetDeviceLanguage(c.m_pszDevice);
        // The previous pass stored its code here, and a stored code with a loaded module outranks
        // the device's language.
        m_host.m_settings.clear();
        platform::testing::DebugCapture log;
        RegisterStrings();
        EXPECT_EQ(log.Lines(), std::vector<std::u16string> { c.m_pszLog });
        EXPECT_EQ(*GetLanguageIndex(), c.m_nRow);
        EXPECT_EQ(m_host.m_settings[u"app_language"], GetLanguageEntry(c.m_nRow).m_pszCode);
        // Availability must match the files written exactly. In the Arabic cases that means rows 0
        // and 20 and no other.
        for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
            bool bPresent = false;
            for (const char* pszFile : c.m_files)
                bPresent |= platform::Utf8ToUtf16(pszFile) == GetLanguageEntry(row).m_pszModuleFile;
            EXPECT_EQ(IsLanguageAvailable(row), bPresent) << "row " << row;
        }
        // Leaves an empty registry and an unset table for the next case, and a registry for
        // TearDown to release after the last one.
        ReleaseResourceRegistry();
        catalogue::testing::ResetLanguageTable();
        CreateResourceRegistry();
    }
}

// The .bak file shows that a name must match a table row completely. Registration fails before any
// log line or host call, so no setting is overwritten, and string 0 is not found afterwards.
TEST_F(LanguageChoice, WithoutAnyModuleTheStartFailsAndNothingIsChosen)
{
    WriteModule("Vireko.exe.0409.mui.bak", { { 105, u"Exit" } });
    platform::testing::DebugCapture log;
    EXPECT_EQ(testsupport::ErrorCodeOf([] { RegisterStrings(); }), Env::ESysFailure);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(m_host.m_calls.empty());
    EXPECT_EQ(GetDefaultLanguageRow(), NO_LANGUAGE);
    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceString(0); }), Env::ESysNotFound);
}

TEST_F(LanguageChoice, TheUsersChoiceOutlivesARestart)
{
    WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" } });
    WriteModule("Vireko.exe.040c.mui", { { 105, u"Quitter" } });
    RegisterStrings();
    // Resource string 3 is read from module string 105, the id used in the modules written here.
    // It follows a switch at once, without registering again.
    EXPECT_EQ(GetResourceString(3), u"Exit");
    // The user picks French in the application-language view.
    SetLanguage(1);
    EXPECT_EQ(m_host.m_settings[u"app_language"], u"FR");
    EXPECT_EQ(GetResourceString(3), u"Quitter");

    // The next start on the same English device keeps French, and its log line says so.
    ReleaseStrings();
    // Only the host's settings map survives this teardown, so French can come back only through
    // the stored FR. The device still asks for 0x0409.
    ReleaseResourceRegistry();
    catalogue::testing::ResetLanguageTable();
    CreateResourceRegistry();
    platform::testing::DebugCapture log;
    RegisterStrings();
    EXPECT_EQ(log.Lines(), std::vector<std::u16string> { u"[VIREKO] Language id is 0x0409/0x0001 Will be used Vireko.exe.040c.mui\n" });
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"FR");
    EXPECT_EQ(m_host.m_settings[u"app_language"], u"FR");
    EXPECT_EQ(GetResourceString(3), u"Quitter");
}

TEST_F(LanguageChoice, AStoredCodeThatCannotBeUsedLeavesTheDeviceToChoose)
{
    WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" } });
    WriteModule("Vireko.exe.0407.mui", { { 105, u"Beenden" } });
    // German is row 3 while English, row 0, would be the default, so ending on DE proves that the
    // device was asked before the default was used.
    SetDeviceLanguage("0x0407");
    // No row, another case, a row whose module is missing, empty.
    for (const char16_t* pszStored : { u"XX", u"de", u"pt_br", u"PT", u"" }) {
        SCOPED_TRACE(platform::Utf16ToUtf8(pszStored));
        m_host.m_settings[u"app_language"] = pszStored;
        RegisterStrings();
        EXPECT_EQ(std::u16string(GetLanguageCode()), u"DE");
        // The unusable stored code is replaced by the one actually chosen.
        EXPECT_EQ(m_host.m_settings[u"app_language"], u"DE");
        ReleaseResourceRegistry();
        catalogue::testing::ResetLanguageTable();
        CreateResourceRegistry();
    }
    // With the settings not writable the stored code still decides.
    m_host.m_settings[u"app_language"] = u"EN";
    // The host still records the call but keeps the map unchanged. EN wins here against a German
    // device.
    m_host.m_bWritesFail = true;
    RegisterStrings();
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"EN");
}

TEST_F(LanguageChoice, SwitchingWritesTheSettingThenTheRowThenRebuildsInOrder)
{
    WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" } });
    WriteModule("Vireko.exe.040c.mui", { { 105, u"Quitter" } });
    RegisterStrings();
    // Drops the calls made at start so that the list below holds the switch alone.
    m_host.m_calls.clear();
    m_host.m_bModel = true;
    SetLanguage(1);
    // The host notes the current code at the moment of each call. "while EN" therefore shows the
    // setting being written before the row changes, and the FR entries show that the identity and
    // both lists are built after it.
    EXPECT_EQ(m_host.m_calls, (Calls { "set app_language=FR while EN", "identity LANG=FR", "interface list in FR",
                                       "search lists in FR" }));
    EXPECT_EQ(*GetLanguageIndex(), 1u);

    // The view passes only rows that are loaded; the switch itself does not check.
    m_host.m_calls.clear();
    m_host.m_bModel = false;
    // Row 5 has no module here. The code still becomes NO, and its strings come back empty instead
    // of raising an error. Without a model the two list calls are left out.
    SetLanguage(5);
    EXPECT_EQ(m_host.m_calls, (Calls { "set app_language=NO while FR", "identity LANG=NO" }));
    EXPECT_EQ(GetResourceString(3), u"");

    m_host.m_calls.clear();
    // A row outside the table panics before the host is called, so neither the setting nor the
    // current row changes.
    for (uint32_t nRow : { LANGUAGE_COUNT, 0xFFFFFFFFu })
        EXPECT_EQ(testsupport::PanicOf([nRow] { SetLanguage(nRow); }), std::make_pair(std::u16string(u"VirekoStrings"), 524));
    EXPECT_TRUE(m_host.m_calls.empty());
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"NO");
}

TEST_F(LanguageChoice, ARefusedModuleLeavesItsRowUnavailable)
{
    WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" } });
    std::vector<uint8_t> french = testsupport::CModuleImage().Strings({ { 105, u"Quitter" } }).Bytes();
    // Cuts off the last two bytes, so the file is shorter than its own contents require.
    french.resize(french.size() - 2);
    testsupport::CModuleImage::Write(m_dir.File("Vireko.exe.040c.mui"), french);
    std::vector<uint8_t> german = testsupport::CModuleImage().Strings({ { 105, u"Beenden" } }).Bytes();
    // The block's first string claims more characters than the block holds.
    const uint32_t block = testsupport::CModuleImage::Get32(german, testsupport::CModuleImage::Field(0, 3));
    // Both bytes of the length are set, so the string claims 65535 characters.
    german[block] = 0xFF;
    german[block + 1] = 0xFF;
    testsupport::CModuleImage::Write(m_dir.File("Vireko.exe.0407.mui"), german);
    SetDeviceLanguage("0x040c");

    platform::testing::DebugCapture log;
    RegisterStrings();
    // A refused module is logged and skipped without stopping the start. The device asks for
    // French, but row 1 is unavailable, so English is used.
    EXPECT_TRUE(log.Contains("Vireko.exe.040c.mui\" refused: "));
    EXPECT_TRUE(log.Contains("Vireko.exe.0407.mui\" refused: "));
    EXPECT_FALSE(IsLanguageAvailable(1));
    EXPECT_FALSE(IsLanguageAvailable(3));
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"EN");
    EXPECT_EQ(GetResourceString(3), u"Exit");
}

TEST_F(LanguageChoice, FreeingUnloadsEveryModule)
{
    WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" } });
    WriteModule("Vireko.exe.0403.mui", { { 105, u"Surt" } });
    RegisterStrings();
    EXPECT_EQ(platform::testing::LoadedModuleCount(), 2);
    ReleaseStrings();
    EXPECT_EQ(platform::testing::LoadedModuleCount(), 0);
    EXPECT_FALSE(IsLanguageAvailable(0));
    // The table keeps its rows.
    EXPECT_EQ(GetDefaultLanguageRow(), 0u);
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"EN");
    // Nothing is loaded any more, so this call has no module left to free; TearDown still expects
    // a count of 0 after it.
    FreeLanguageModules();
}

} // namespace
