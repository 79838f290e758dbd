// The 22 language modules as the build writes them from resources/strings/.

#include "platform/gdi/gdi.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <map>
#include <set>

namespace {

// The interface languages' name ids by row, and the pairs of search-language code ids
// (88 to 129) and name ids (131 to 175 less 137, 138 and 162).
constexpr int32_t UI_LANGUAGE_NAME_IDS[LANGUAGE_COUNT] = { 143, 147, 154, 148, 165, 159, 142, 140, 149, 168, 161,
                                                           146, 141, 160, 169, 162, 137, 138, 157, 173, 132, 135 };

// The three skipped ids name interface languages that are not search languages. That leaves 45 - 3
// = 42 ids, one for each search code.
std::vector<int32_t> SearchLanguageNameIds()
{
    std::vector<int32_t> ids;
    for (int32_t id = 131; id <= 175; ++id)
        if (id != 137 && id != 138 && id != 162)
            ids.push_back(id);
    return ids;
}

// The codes the search service accepts as lang, in the order of the pairs: "all" first,
// since a sing search always sends the first pair's code, then ISO 639-1 codes.
const char* const SEARCH_LANGUAGE_CODES[42] = {
    "all", "ar", "eu", "bg", "ca", "zh", "hr", "cs", "da", "nl", "en", "et", "tl", "fi", "fr", "de", "el", "he", "hi", "hu", "id",
    "it", "ja", "kk", "ko", "ms", "no", "pl", "pt", "pa", "ro", "ru", "sr", "sk", "es", "sv", "ta", "te", "th", "tr", "uk", "vi",
};

// The application string ids from nFirst to nLast, then the program's own.
std::vector<int32_t> StringIds(int32_t nFirst, int32_t nLast)
{
    std::vector<int32_t> ids;
    for (int32_t id = nFirst; id <= nLast; ++id)
        ids.push_back(id);
    for (int32_t id = FIRST_OWN_STRING_ID; id <= LAST_OWN_STRING_ID; ++id)
        ids.push_back(id);
    return ids;
}

// The base fixture is set up first and torn down last. PROGRAM_DIR is set before the strings are
// registered, and the strings are released before the base cleans up.
class BuiltModules : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        platform::testing::SetDeviceSetting("PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR);
        RegisterStrings();
    }
    void TearDown() override
    {
        ReleaseStrings();
        CatalogueTest::TearDown();
    }
};

TEST_F(BuiltModules, EveryLanguageHasEveryText)
{
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
        SCOPED_TRACE(platform::Utf16ToUtf8(GetLanguageEntry(row).m_pszModuleFile));
        ASSERT_TRUE(IsLanguageAvailable(row));
        // Every module string id the program asks for is there, even those no screen shows.
        for (int32_t id : StringIds(2, 226)) {
            // With a null buffer and length 0, the returned value is used as a pointer to the text
            // itself, as Windows CE defines this call. Null means the module lacks the id.
            auto pText = reinterpret_cast<const WCHAR*>(LoadStringW(GetLanguageEntry(row).m_hModule, ModuleStringIdOf(id), nullptr, 0));
            EXPECT_NE(pText, nullptr) << "application id " << id;
        }
        SetLanguage(row);
        for (int32_t id : StringIds(2, 226)) {
            std::u16string text = GetResourceString(id);
            // This has to be an assertion, since front() and back() below need at least one
            // character.
            ASSERT_FALSE(text.empty()) << "application id " << id;
            EXPECT_NE(text.front(), u' ') << "application id " << id;
            EXPECT_NE(text.back(), u' ') << "application id " << id;
            for (char16_t c : text)
                EXPECT_TRUE(c >= 0x20 || c == u'\n') << "application id " << id;
        }
    }
}

TEST_F(BuiltModules, TranslationsKeepTheEnglishPlaceholdersAndLineBreaks)
{
    // Reduces a text to its line breaks and the two-character sequences that begin with "%", in
    // order: "%s\nof %d" becomes "%s\n%d". A translation that swaps two different placeholders
    // therefore fails. A "%" at the very end is ignored.
    auto marks = [](const std::u16string& text) {
        std::u16string kept;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n')
                kept += u"\n";
            else if (text[i] == u'%' && i + 1 < text.size())
                kept += text.substr(i, 2);
        }
        return kept;
    };
    SetLanguage(0);
    // The English marks are collected while row 0 is selected, before the loop switches languages,
    // since GetResourceString answers for the current one.
    std::map<int32_t, std::u16string> english;
    for (int32_t id : StringIds(0, 230))
        english[id] = marks(GetResourceString(id));
    for (uint32_t row = 1; row < LANGUAGE_COUNT; ++row) {
        SetLanguage(row);
        for (int32_t id : StringIds(0, 230))
            EXPECT_EQ(marks(GetResourceString(id)), english[id])
                << platform::Utf16ToUtf8(GetLanguageCode()) << " application id " << id;
    }
}

TEST_F(BuiltModules, SearchLanguageCodesAreTheServicesInEveryLanguage)
{
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
        SetLanguage(row);
        SCOPED_TRACE(platform::Utf16ToUtf8(GetLanguageCode()));
        // Code k is string 88 + k: k = 5 reads string 93 and expects "zh", and k = 41 reads 129
        // and expects "vi". The codes must be the same in every module, unlike the names beside
        // them.
        for (int32_t k = 0; k < 42; ++k)
            EXPECT_EQ(platform::Utf16ToUtf8(GetResourceString(88 + k)), SEARCH_LANGUAGE_CODES[k]) << "pair " << k;
    }
}

TEST_F(BuiltModules, LanguageNamesAreDistinctInEveryLanguage)
{
    const std::vector<int32_t> searchNames = SearchLanguageNameIds();
    ASSERT_EQ(searchNames.size(), 42u);
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
        SetLanguage(row);
        SCOPED_TRACE(platform::Utf16ToUtf8(GetLanguageCode()));
        std::set<std::u16string> names;
        // insert reports false when the text is already in the set, so the message gives the
        // second id of a duplicate. This range includes the three ids that the search list skips.
        for (int32_t id = 131; id <= 175; ++id)
            EXPECT_TRUE(names.insert(GetResourceString(id)).second) << "name id " << id;
        std::set<std::u16string> uiNames;
        for (int32_t id : UI_LANGUAGE_NAME_IDS)
            uiNames.insert(GetResourceString(id));
        // The names were already checked for being distinct, so with those passing, a smaller set
        // here means that an id occurs twice in UI_LANGUAGE_NAME_IDS.
        EXPECT_EQ(uiNames.size(), LANGUAGE_COUNT);
    }
    // Each interface language's name in English names that language.
    SetLanguage(0);
    // The order is that of the language rows and must match UI_LANGUAGE_NAME_IDS: row 3 has name
    // id 148 and expects "German".
    const char* const english[LANGUAGE_COUNT] = { "English", "French", "Italian", "German", "Russian", "Norwegian", "Dutch",
                                                  "Czech", "Greek", "Spanish", "Portuguese", "Finnish", "Danish", "Polish",
                                                  "Swedish", "Portuguese (Brazil)", "Chinese (Simplified)",
                                                  "Chinese (Traditional)", "Korean", "Turkish", "Arabic", "Catalan" };
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row)
        EXPECT_EQ(platform::Utf16ToUtf8(GetResourceString(UI_LANGUAGE_NAME_IDS[row])), english[row]) << "row " << row;
}

TEST_F(BuiltModules, EveryTextHasItsGlyphsInTheHandsetsFonts)
{
    // Normal and bold are tested separately, as a bold face can lack glyphs that the normal one
    // has.
    for (LONG weight : { 400, 700 }) {
        LOGFONTW lf {};
        lf.lfHeight = -20;
        lf.lfWeight = weight;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = ANTIALIASED_QUALITY;
        CopyWide(lf.lfFaceName, LF_FACESIZE, u"Tahoma");
        HFONT hFont = CreateFontIndirectW(&lf);
        ASSERT_NE(hFont, nullptr);
        for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
            SetLanguage(row);
            for (int32_t id : StringIds(0, 230)) {
                std::u16string text = GetResourceString(id);
                // Line by line, as the labels draw them.
                for (size_t start = 0; start <= text.size();) {
                    // Without a further line break, find returns npos and min cuts it to the
                    // text's length. For "ab\ncd" the lines are 0 to 2 and 3 to 5; start then
                    // becomes 6, past the length of 5, and the loop ends.
                    size_t end = std::min(text.find(u'\n', start), text.size());
                    // Glyph 0 is the one a font shows for a character it lacks. The cluster counts
                    // from the start of the line, so start is added to report the position in the
                    // whole text.
                    for (const auto& glyph : platform::testing::ShapeText(hFont, std::u16string_view(text).substr(start, end - start)))
                        EXPECT_NE(glyph.glyph, 0u) << platform::Utf16ToUtf8(GetLanguageCode()) << " application id " << id
                                                   << " at " << start + static_cast<size_t>(glyph.cluster) << " in "
                                                   << platform::Utf16ToUtf8(text);
                    start = end + 1;
                }
            }
        }
        // The font is needed until every language has been shaped, and each weight creates its
        // own.
        DeleteObject(hFont);
    }
}

} // namespace
