#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Peers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::CModuleImage;
using testsupport::CTempDir;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// A module with a bit of everything: strings over two blocks (one with a zero character
// inside its length, one right-to-left), RCDATA and "IIMAGE" under the same number, a
// menu bar and an accelerator table. All data sizes are even, so that every shorter prefix
// of the file is a truncated file.
CModuleImage SampleModule()
{
    CModuleImage image;
    image.Strings({ { 105, u"Exit" }, { 106, std::u16string(u"a\0b", 3) }, { 300, u"خروج" }, { 15, u"x" } });
    image.Add(10, u"", 545, Bytes({ 1, 2, 3, 4 }));
    image.Add(0, u"IIMAGE", 545, Bytes({ 9, 8 }));
    image.Add(4, u"", 102, Bytes({ 3, 0, 1, 0, 11, 0, 2, 0, 12, 0, 0x10, 0x27, 13, 1 }));
    image.Add(9, u"", 2, Bytes({ 0x05, 0, 0x70, 0, 7, 0, 0, 0, 0x01, 0, 'Z', 0, 8, 0, 0, 0, 0x91, 0, '1', 0, 9, 0, 0, 0 }));
    return image;
}

class ResourceModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::SetDeviceSetting("PROGRAM_DIR", m_dir.Path());
        m_nModulesBefore = platform::testing::LoadedModuleCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(platform::testing::LoadedModuleCount(), m_nModulesBefore);
        platform::testing::ClearDeviceSettings();
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        CModuleImage::Write(m_dir.File(name), bytes);
        return m_dir.File(name);
    }

    CTempDir m_dir;
    int m_nModulesBefore { 0 };
};

TEST_F(ResourceModules, StringsComeInPlaceWithTheirLengthWordOrCopied)
{
    Write("Sample.mui", SampleModule().Bytes());
    HMODULE hModule = LoadLibraryW(u"Sample.mui");
    ASSERT_NE(hModule, nullptr);

    auto pText = reinterpret_cast<const WCHAR*>(LoadStringW(hModule, 105, nullptr, 0));
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText[-1], 4);
    EXPECT_EQ(std::u16string(pText, 4), u"Exit");

    // The length word decides, not a terminator.
    pText = reinterpret_cast<const WCHAR*>(LoadStringW(hModule, 106, nullptr, 0));
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(std::u16string(pText, pText[-1]), std::u16string(u"a\0b", 3));

    pText = reinterpret_cast<const WCHAR*>(LoadStringW(hModule, 300, nullptr, 0));
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(std::u16string(pText, pText[-1]), u"خروج");

    // Absent ids, in a present block and in an absent one, and beyond any block.
    EXPECT_EQ(LoadStringW(hModule, 107, nullptr, 0), 0);
    EXPECT_EQ(LoadStringW(hModule, 5000, nullptr, 0), 0);
    EXPECT_EQ(LoadStringW(hModule, 0x10000, nullptr, 0), 0);

    WCHAR buffer[3] = { u'?', u'?', u'?' };
    EXPECT_EQ(LoadStringW(hModule, 105, buffer, 3), 2);
    EXPECT_EQ(std::u16string(buffer), u"Ex");
    EXPECT_EQ(LoadStringW(hModule, 107, buffer, 3), 0);
    EXPECT_EQ(buffer[0], 0);

    const WCHAR* pOut = nullptr;
    LONG_PTR nResult = LoadStringW(hModule, 15, reinterpret_cast<LPWSTR>(&pOut), 0);
    ASSERT_NE(pOut, nullptr);
    EXPECT_EQ(nResult, reinterpret_cast<LONG_PTR>(pOut));
    EXPECT_EQ(pOut[0], u'x');
    EXPECT_TRUE(FreeLibrary(hModule));
}

TEST_F(ResourceModules, TypedResourcesAreKeyedByTypeAndId)
{
    Write("Sample.mui", SampleModule().Bytes());
    HMODULE hModule = LoadLibraryW(u"Sample.mui");
    ASSERT_NE(hModule, nullptr);

    HRSRC hData = FindResourceW(hModule, MAKEINTRESOURCEW(545), RT_RCDATA);
    HRSRC hImage = FindResourceW(hModule, u"#545", u"iimage");
    ASSERT_NE(hData, nullptr);
    ASSERT_NE(hImage, nullptr);
    EXPECT_NE(hData, hImage);
    EXPECT_EQ(SizeofResource(hModule, hData), 4u);
    EXPECT_EQ(SizeofResource(hModule, hImage), 2u);
    auto data = static_cast<const uint8_t*>(LockResource(LoadResource(hModule, hData)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), Bytes({ 1, 2, 3, 4 }));
    auto image = static_cast<const uint8_t*>(LockResource(LoadResource(hModule, hImage)));
    EXPECT_EQ(std::vector<uint8_t>(image, image + 2), Bytes({ 9, 8 }));

    SetLastError(0);
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(546), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceW(hModule, u"name", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceW(hModule, MAKEINTRESOURCEW(545), u"PNG"), nullptr);
    // A resource handle of one module means nothing to another.
    HMODULE hProgram = GetModuleHandleW(nullptr);
    EXPECT_EQ(LoadResource(hProgram, hData), nullptr);
    EXPECT_EQ(SizeofResource(hProgram, hData), 0u);

    std::vector<platform::resources::MenuBarButton> buttons;
    ASSERT_TRUE(platform::resources::ReadMenuBar(hModule, 102, buttons));
    ASSERT_EQ(buttons.size(), 3u);
    const std::pair<WORD, WORD> expectedButtons[] = { { 1, 11 }, { 2, 12 }, { 10000, 269 } };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i].m_nCommand, expectedButtons[i].first);
        EXPECT_EQ(buttons[i].m_nLabelStringId, expectedButtons[i].second);
    }

    // The last entry's 0x80 is the end mark, not a flag.
    std::vector<platform::resources::Accelerator> keys;
    ASSERT_TRUE(platform::resources::ReadAcceleratorTable(hModule, 2, keys));
    ASSERT_EQ(keys.size(), 3u);
    const platform::resources::Accelerator expectedKeys[] = { { 0x05, 0x70, 7 }, { 0x01, 'Z', 8 }, { 0x11, '1', 9 } };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i].m_nFlags, expectedKeys[i].m_nFlags);
        EXPECT_EQ(keys[i].m_nKey, expectedKeys[i].m_nKey);
        EXPECT_EQ(keys[i].m_nCommand, expectedKeys[i].m_nCommand);
    }
    EXPECT_FALSE(platform::resources::ReadMenuBar(hModule, 103, buttons));
    EXPECT_TRUE(buttons.empty());
    EXPECT_TRUE(FreeLibrary(hModule));
}

TEST_F(ResourceModules, MenuAndAcceleratorDataMustHoldWhatTheyAnnounce)
{
    struct Case {
        const char* m_pszWhat;
        uint32_t m_nType;
        std::vector<uint8_t> m_data;
    };
    const Case cases[] = {
        { "menu count above its buttons", 4, Bytes({ 3, 0, 0x40, 0x9C, 103, 0 }) },
        { "menu with trailing bytes", 4, Bytes({ 1, 0, 0x40, 0x9C, 103, 0, 0, 0 }) },
        { "menu without its count", 4, {} },
        { "accelerators without a last entry", 9, Bytes({ 0x09, 0, 'A', 0, 0x42, 0x9C, 0, 0 }) },
        { "accelerator marked last too early", 9,
          Bytes({ 0x89, 0, 'A', 0, 0x42, 0x9C, 0, 0, 0x89, 0, 'Q', 0, 0x40, 0x9C, 0, 0 }) },
        { "accelerators cut inside an entry", 9, Bytes({ 0x89, 0, 'A', 0, 0x42, 0x9C }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        Write("Data.mui", CModuleImage().Add(c.m_nType, u"", 7, c.m_data).Bytes());
        HMODULE hModule = LoadLibraryW(u"Data.mui");
        ASSERT_NE(hModule, nullptr);
        std::vector<platform::resources::MenuBarButton> buttons;
        std::vector<platform::resources::Accelerator> keys;
        EXPECT_FALSE(platform::resources::ReadMenuBar(hModule, 7, buttons));
        EXPECT_FALSE(platform::resources::ReadAcceleratorTable(hModule, 7, keys));
        EXPECT_TRUE(buttons.empty() && keys.empty());
        FreeLibrary(hModule);
    }
}

TEST_F(ResourceModules, EveryTruncationIsRefused)
{
    std::vector<uint8_t> bytes = SampleModule().Bytes();
    platform::testing::DebugCapture log;
    for (size_t length = 0; length < bytes.size(); ++length) {
        Write("Cut.mui", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        SetLastError(0);
        HMODULE hModule = LoadLibraryW(u"Cut.mui");
        EXPECT_EQ(hModule, nullptr) << "length " << length;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << "length " << length;
        if (hModule)
            FreeLibrary(hModule);
    }
    EXPECT_TRUE(log.Contains("Resource module \"" + m_dir.File("Cut.mui") + "\" refused: "));
}

TEST_F(ResourceModules, HostileDirectoriesAndStringTablesAreRefused)
{
    const std::vector<uint8_t> good = SampleModule().Bytes();
    // Entry 0 is the first string block (ids 0 to 15), entry 3 the RCDATA, entry 4 the
    // IIMAGE with its type name.
    const size_t firstBlock = CModuleImage::Get32(good, CModuleImage::Field(0, 3));
    const size_t typeName = CModuleImage::Get32(good, CModuleImage::Field(4, 1));
    struct Case {
        const char* m_pszWhat;
        size_t m_nAt;
        uint32_t m_nValue;
        int m_nWidth;
        const char* m_pszReason;
    };
    const Case cases[] = {
        { "bad magic", 0, 'X', 1, "not a resource container" },
        { "unknown version", 8, 2, 4, "unknown container version" },
        { "entry count beyond the file", 12, 0xFFFFFFFF, 4, "directory runs past the end of the file" },
        { "data beyond the end", CModuleImage::Field(3, 4), 0x7FFFFFFF, 4, "resource data outside the file" },
        { "offset and size wrapping around", CModuleImage::Field(3, 3), 0xFFFFFFF0, 4, "resource data outside the file" },
        { "odd offset", CModuleImage::Field(3, 3), 0, 0, "resource data outside the file" },
        { "data inside the directory", CModuleImage::Field(3, 3), 16, 4, "resource data outside the file" },
        { "string length past its block", firstBlock, 0xFFFF, 2, "string block does not hold its 16 strings exactly" },
        { "string block too long", CModuleImage::Field(0, 4), 0, 0, "string block does not hold its 16 strings exactly" },
        { "string block 0", CModuleImage::Field(0, 2), 0, 4, "string block id out of range" },
        { "string block above the last", CModuleImage::Field(0, 2), 4097, 4, "string block id out of range" },
        { "resource id above 0xFFFF", CModuleImage::Field(3, 2), 0x10000, 4, "resource id out of range" },
        { "type both number and name", CModuleImage::Field(4, 0), 10, 4, "entry type is neither a number nor a name" },
        { "type neither number nor name", CModuleImage::Field(3, 0), 0, 4, "entry type is neither a number nor a name" },
        { "type number above 0xFFFF", CModuleImage::Field(3, 0), 0x10000, 4, "entry type is neither a number nor a name" },
        { "type name beyond the end", CModuleImage::Field(4, 1), 0x7FFFFFF0, 4, "type name outside the file" },
        { "type name of length 0", typeName, 0, 2, "type name outside the file" },
        { "type name too long", typeName, 65, 2, "type name outside the file" },
        { "type name in lower case", typeName + 2, 'i', 2, "type name is not upper-case ASCII" },
        { "the same resource twice", CModuleImage::Field(4, 0), 0, 0, "a resource occurs twice" },
    };
    platform::testing::DebugCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        std::vector<uint8_t> bytes = good;
        if (std::string(c.m_pszWhat) == "odd offset")
            CModuleImage::Set32(bytes, c.m_nAt, CModuleImage::Get32(bytes, c.m_nAt) + 1);
        else if (std::string(c.m_pszWhat) == "string block too long")
            CModuleImage::Set32(bytes, c.m_nAt, CModuleImage::Get32(bytes, c.m_nAt) + 2);
        else if (std::string(c.m_pszWhat) == "the same resource twice")
            // Entry 4 (IIMAGE 545) becomes a second RCDATA 545.
            CModuleImage::Set32(bytes, CModuleImage::Field(4, 0), 10), CModuleImage::Set32(bytes, CModuleImage::Field(4, 1), 0);
        else
            for (int i = 0; i < c.m_nWidth; ++i)
                bytes[c.m_nAt + i] = static_cast<uint8_t>(c.m_nValue >> (8 * i));
        Write("Bad.mui", bytes);
        log.Clear();
        SetLastError(0);
        HMODULE hModule = LoadLibraryW(u"Bad.mui");
        EXPECT_EQ(hModule, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
        EXPECT_TRUE(log.Contains(std::string("refused: ") + c.m_pszReason)) << log.Text();
        if (hModule)
            FreeLibrary(hModule);
    }
}

TEST_F(ResourceModules, ModulesAreLookedForBesideTheProgramAndCounted)
{
    Write("Vireko.exe.0409.mui", CModuleImage().Strings({ { 105, u"Exit" } }).Bytes());
    HMODULE hBare = LoadLibraryW(u"Vireko.exe.0409.mui");
    ASSERT_NE(hBare, nullptr);
    // The program's folder as the handset names it, and the Linux path, reach the same file.
    EXPECT_EQ(LoadLibraryW(u"\\Program Files\\Vireko\\Vireko.exe.0409.mui"), hBare);
    std::u16string absolute;
    for (char c : m_dir.File("Vireko.exe.0409.mui"))
        absolute.push_back(static_cast<char16_t>(c));
    EXPECT_EQ(LoadLibraryW(absolute.c_str()), hBare);
    EXPECT_EQ(GetModuleHandleW(u"Vireko.exe.0409.mui"), hBare);
    EXPECT_EQ(platform::testing::LoadedModuleCount(), m_nModulesBefore + 1);

    EXPECT_TRUE(FreeLibrary(hBare));
    EXPECT_TRUE(FreeLibrary(hBare));
    EXPECT_NE(LoadStringW(hBare, 105, nullptr, 0), 0);
    EXPECT_TRUE(FreeLibrary(hBare));
    // Gone now: the handle is refused rather than used.
    SetLastError(0);
    EXPECT_EQ(LoadStringW(hBare, 105, nullptr, 0), 0);
    EXPECT_FALSE(FreeLibrary(hBare));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"Vireko.exe.040c.mui"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(u"\\Program Files\\Vireko\\"), nullptr);
    EXPECT_EQ(LoadLibraryW(u".."), nullptr);
    EXPECT_EQ(LoadLibraryW(u""), nullptr);
    // A folder by the module's name is not a module.
    std::filesystem::create_directory(m_dir.File("Folder.mui"));
    EXPECT_EQ(LoadLibraryW(u"Folder.mui"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(ResourceModules, AModuleLoadedByItsLinuxPathIsFoundByThatPath)
{
    // A Linux file name may hold a '\', which both calls read as the handset does: a
    // separator before the module's file name.
    std::string file = Write("odd\\name.mui", CModuleImage().Strings({ { 105, u"Exit" } }).Bytes());
    std::u16string path = platform::Utf8ToUtf16(file);
    HMODULE hModule = LoadLibraryW(path.c_str());
    ASSERT_NE(hModule, nullptr);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), hModule);
    EXPECT_EQ(GetModuleHandleW(u"name.mui"), hModule);
    EXPECT_TRUE(FreeLibrary(hModule));
}

TEST_F(ResourceModules, TheProgramsOwnResourcesComeFromTheirFile)
{
    platform::testing::DebugCapture log;
    HMODULE hMissing = GetModuleHandleW(nullptr);
    ASSERT_NE(hMissing, nullptr);
    EXPECT_EQ(LoadStringW(nullptr, 1, nullptr, 0), 0);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(102), RT_MENU), nullptr);
    EXPECT_TRUE(log.Contains("Resource file \"" + m_dir.File("Vireko.res") + "\" not found"));

    // Another program folder (the test overrides it) has its own resources.
    CTempDir other;
    CModuleImage::Write(other.File("Vireko.res"), SampleModule().Bytes());
    platform::testing::SetDeviceSetting("PROGRAM_DIR", other.Path());
    HMODULE hProgram = GetModuleHandleW(nullptr);
    EXPECT_NE(hProgram, hMissing);
    EXPECT_EQ(GetModuleHandleW(nullptr), hProgram);
    WCHAR buffer[16];
    EXPECT_EQ(LoadStringW(nullptr, 105, buffer, 16), 4);
    EXPECT_EQ(std::u16string(buffer), u"Exit");
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(545), RT_RCDATA), nullptr);
    // The program's resources stay for the life of the process.
    EXPECT_TRUE(FreeLibrary(hProgram));
    EXPECT_EQ(LoadStringW(hProgram, 105, buffer, 16), 4);
}

TEST(UserInterfaceLanguage, ComesFromTheOverrideThenTheLocale)
{
    struct Case {
        const char* m_pszOverride;
        const char* m_pszLcAll;
        const char* m_pszLang;
        LANGID m_nExpected;
    };
    // The rows of the language table, a few regional forms, and the fallbacks.
    const Case cases[] = {
        { "0x0407", nullptr, "fr_FR.UTF-8", 0x0407 },
        { "0X0c01", nullptr, nullptr, 0x0C01 },
        { "de_DE.UTF-8", nullptr, nullptr, 0x0407 },
        { "pt_BR", nullptr, nullptr, 0x0416 },
        { "pt_PT.UTF-8", nullptr, nullptr, 0x0816 },
        { "pt", nullptr, nullptr, 0x0416 },
        { "zh_TW.UTF-8", nullptr, nullptr, 0x0404 },
        { "zh_CN", nullptr, nullptr, 0x0804 },
        { "zh", nullptr, nullptr, 0x0804 },
        { "ar_EG.UTF-8", nullptr, nullptr, 0x0C01 },
        { "ar_SA", nullptr, nullptr, 0x0401 },
        { "ar_XX", nullptr, nullptr, 0x0401 },
        { "es_ES@euro", nullptr, nullptr, 0x0C0A },
        { "es_MX", nullptr, nullptr, 0x080A },
        { "en_GB.UTF-8", nullptr, nullptr, 0x0809 },
        { "nb_NO", nullptr, nullptr, 0x0414 },
        { "no", nullptr, nullptr, 0x0414 },
        { "nl_NL", nullptr, nullptr, 0x0413 },
        { "ca_ES.UTF-8", nullptr, nullptr, 0x0403 },
        { "ko_KR.EUC-KR", nullptr, nullptr, 0x0412 },
        { "tr-TR", nullptr, nullptr, 0x041F },
        { "sv_FI", nullptr, nullptr, 0x081D },
        // An override that means nothing leaves the locale to decide.
        { "klingon", nullptr, "fi_FI.UTF-8", 0x040B },
        { "0xZZ", nullptr, "el_GR.UTF-8", 0x0408 },
        { nullptr, "cs_CZ.UTF-8", "fr_FR.UTF-8", 0x0405 },
        { nullptr, nullptr, "fr_FR.UTF-8", 0x040C },
        { nullptr, nullptr, "C", 0x0409 },
        { nullptr, nullptr, "eo.UTF-8", 0x0409 },
        { nullptr, nullptr, nullptr, 0x0409 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_pszOverride ? c.m_pszOverride : "-") + " / " + (c.m_pszLcAll ? c.m_pszLcAll : "-")
                     + " / " + (c.m_pszLang ? c.m_pszLang : "-"));
        platform::testing::SetDeviceSetting("UI_LANGUAGE",
                                            c.m_pszOverride ? std::optional<std::string>(c.m_pszOverride) : std::nullopt);
        unsetenv("LC_MESSAGES");
        c.m_pszLcAll ? setenv("LC_ALL", c.m_pszLcAll, 1) : unsetenv("LC_ALL");
        c.m_pszLang ? setenv("LANG", c.m_pszLang, 1) : unsetenv("LANG");
        EXPECT_EQ(GetUserDefaultUILanguage(), c.m_nExpected);
    }
    unsetenv("LC_ALL");
    unsetenv("LANG");
    platform::testing::ClearDeviceSettings();
}

} // namespace
