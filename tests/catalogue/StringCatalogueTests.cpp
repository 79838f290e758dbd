/*
 * Checks the way from an application string id to its text: first the numeric mapping onto module
 * ids, then lookups through registered sources with an English and a French module. The lookup
 * tests write the modules, register the strings, which copies the texts, then switch the language
 * row and read again, so the modules have to exist before registration. The current row is shared
 * state read at lookup, and a test that writes it directly puts it back to 0.
 */
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/Raised.h"

#include <set>

namespace {

TEST(StringIds, MapOntoTheModuleStringIds)
{
    // The pairs sit at the ends of runs with one offset: 3 to 105 and 15 to 117 both add 102,
    // while 18 to 118 and 24 to 124 add 100. An id without a module string maps to 0.
    const std::pair<int32_t, uint32_t> samples[] = {
        { 2, 191 }, { 3, 105 }, { 15, 117 }, { 16, 320 }, { 17, 321 }, { 18, 118 }, { 24, 124 }, { 25, 325 },
        { 26, 125 }, { 27, 126 }, { 28, 336 }, { 29, 127 }, { 40, 138 }, { 41, 140 }, { 58, 157 }, { 59, 163 },
        { 61, 324 }, { 62, 165 }, { 69, 327 }, { 70, 172 }, { 78, 180 }, { 79, 182 }, { 86, 189 }, { 87, 318 },
        { 88, 239 }, { 129, 280 }, { 130, 281 }, { 131, 192 }, { 137, 334 }, { 138, 335 }, { 139, 198 }, { 161, 220 },
        { 162, 328 }, { 163, 221 }, { 176, 234 }, { 177, 282 }, { 203, 308 }, { 204, 190 }, { 205, 314 }, { 208, 317 },
        { 209, 319 }, { 210, 235 }, { 213, 238 }, { 214, 309 }, { 218, 313 }, { 219, 323 }, { 220, 326 }, { 221, 329 },
        { 225, 333 }, { 226, 336 }, { 0, 0 }, { 1, 0 }, { 227, 0 }, { 230, 0 }, { 231, 0 }, { -1, 0 },
        // The program's own: each under its own number.
        { 399, 0 }, { 400, 400 }, { 401, 0 },
    };
    for (auto [nAppId, nModuleId] : samples)
        EXPECT_EQ(ModuleStringIdOf(nAppId), nModuleId) << "application id " << nAppId;

    // Ids 2 to 226 are 225 numbers but give 224 module ids, because 28 and 226 share 336.
    std::set<uint32_t> used;
    for (int32_t id = 2; id <= 226; ++id)
        used.insert(ModuleStringIdOf(id));
    EXPECT_EQ(used.size(), 224u);
    std::set<uint32_t> unused;
    for (uint32_t id = 105; id <= 336; ++id)
        if (!used.count(id))
            unused.insert(id);
    // The range 105 to 336 holds 232 numbers; less the 224 used, eight remain. A mapping to a
    // number outside the range would leave more than eight here.
    EXPECT_EQ(unused, (std::set<uint32_t> { 139, 158, 159, 160, 161, 162, 181, 322 }));
}

class StringCatalogue : public CatalogueTest {
protected:
    void WriteTwoLanguages()
    {
        // The length 11 is given because a string built from the pointer alone would end at the
        // zero character, after four.
        WriteModule("Vireko.exe.0409.mui", { { 105, u"Exit" }, { 191, u"Vireko" }, { 336, u"Network" },
                                             { 107, std::u16string(u"zero\0inside", 11) } });
        // French lacks 191 and 107 on purpose, so that a missing text can be told from a fallback
        // to English.
        WriteModule("Vireko.exe.040c.mui", { { 105, u"Quitter" }, { 336, u"Réseau" } });
    }
};

TEST_F(StringCatalogue, EveryIdFromZeroTo230AndOfTheProgramsOwnHasItsSource)
{
    WriteTwoLanguages();
    RegisterStrings();
    // Most of these ids have no text in the small modules; they must still be found and must not
    // raise, since an absent text is not an absent source.
    for (int32_t id = 0; id <= 230; ++id)
        EXPECT_EQ(testsupport::ErrorCodeOf([id] { GetResourceString(id); }), 0) << "id " << id;
    for (int32_t id = FIRST_OWN_STRING_ID; id <= LAST_OWN_STRING_ID; ++id)
        EXPECT_EQ(testsupport::ErrorCodeOf([id] { GetResourceString(id); }), 0) << "id " << id;
    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceString(231); }), Env::ESysNotFound);
    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceString(FIRST_OWN_STRING_ID - 1); }), Env::ESysNotFound);
    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceString(-1); }), Env::ESysNotFound);
    // Every id is registered once; another source for one is refused.
    CRefPtr<CFixedString> again(new CFixedString(u"again"));
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { RegisterStringSource(3, again.Get()); }), Env::ESysAlreadyExists);
}

TEST_F(StringCatalogue, FixedTextsAreTheSameInEveryLanguage)
{
    WriteTwoLanguages();
    RegisterStrings();
    for (uint32_t row : { 0u, 1u }) {
        SetLanguage(row);
        EXPECT_EQ(GetResourceString(0), u"");
        EXPECT_EQ(GetResourceString(1), u"vireko mobile");
        EXPECT_EQ(GetResourceString(227), u"Internet");
        EXPECT_EQ(GetResourceString(228), u"Work");
        EXPECT_EQ(GetResourceString(229), u"WAP");
        EXPECT_EQ(GetResourceString(230), u"Secure WAP");
    }
}

TEST_F(StringCatalogue, LocalizedTextsFollowTheLanguageWithoutFallingBack)
{
    WriteTwoLanguages();
    RegisterStrings();
    EXPECT_EQ(GetResourceString(3), u"Exit");
    EXPECT_EQ(GetResourceString(2), u"Vireko");
    EXPECT_EQ(GetResourceString(28), u"Network");
    // Ids 28 and 226 are separate sources that read the same module string, 336.
    EXPECT_EQ(GetResourceString(226), u"Network");
    // The length word decides: a zero character inside the text is kept.
    EXPECT_EQ(GetResourceString(5), std::u16string(u"zero\0inside", 11));

    // A switch reads no module: the texts were copied at start.
    FreeLanguageModules();
    EXPECT_EQ(platform::testing::LoadedModuleCount(), 0);
    SetLanguage(1);
    EXPECT_EQ(GetResourceString(3), u"Quitter");
    EXPECT_EQ(GetResourceString(28), u"Réseau");
    EXPECT_EQ(GetResourceString(226), u"Réseau");
    // What the French module lacks is empty in French, not English.
    EXPECT_EQ(GetResourceString(2), u"");
    EXPECT_EQ(GetResourceString(5), u"");
    SetLanguage(0);
    // The empty French text has not replaced the English one: the rows are kept apart.
    EXPECT_EQ(GetResourceString(2), u"Vireko");
}

TEST_F(StringCatalogue, ASourceHoldsOneTextPerRowAndReadsTheRowAtEveryCall)
{
    WriteTwoLanguages();
    // This test skips RegisterStrings, so it loads the modules itself and frees them at the end.
    // The source takes the module id 105, not the application id 3.
    ASSERT_TRUE(LoadLanguageModules());
    CRefPtr<CLocalizedString> pString(new CLocalizedString(105));
    LoadLocalizedTexts(pString.Get());
    EXPECT_EQ(pString->GetRowText(0), u"Exit");
    EXPECT_EQ(pString->GetRowText(1), u"Quitter");
    for (uint32_t row = 2; row < LANGUAGE_COUNT; ++row)
        EXPECT_EQ(pString->GetRowText(row), u"") << "row " << row;

    std::u16string text = u"replaced";
    *GetLanguageIndex() = 1;
    pString->GetText(text);
    EXPECT_EQ(text, u"Quitter");
    // A row written out of range by a reader reads as empty rather than beyond the texts.
    *GetLanguageIndex() = 40;
    // The string still holds "Quitter" here, so the empty result shows that GetText overwrites
    // what it is given.
    pString->GetText(text);
    EXPECT_EQ(text, u"");
    // For the same row 40 the language code does fall back, to EN, unlike the texts.
    EXPECT_EQ(std::u16string(GetLanguageCode()), u"EN");
    *GetLanguageIndex() = 0;

    CRefPtr<CFixedString> pFixed(new CFixedString(u"same"));
    pFixed->GetText(text);
    EXPECT_EQ(text, u"same");
    FreeLanguageModules();
}

} // namespace
