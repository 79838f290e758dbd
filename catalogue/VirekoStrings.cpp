/*
 * Keeps the table of interface languages and the row in use, and fills the resource registry with
 * string sources at start. RegisterStrings loads the modules, picks a row from the stored code or
 * else from the device's UI language, then registers a source for each application string id. The
 * texts are copied out of the modules at that moment, so a later language switch changes only the
 * current row, which a localized source reads at each GetText. Settings, the client identity and
 * the language lists are reached through a host object, which has to be set before the start for
 * those calls to have an effect.
 */
#include "catalogue/VirekoStrings.h"

#include "catalogue/LanguageHost.h"
#include "platform/core/text.h"

#include <new>

namespace {

// The order matters beyond the row's identity: the first row whose module loads becomes the
// default, so EN comes before FR, and FR before IT. The null handles are filled in by
// LoadLanguageModules.
LanguageEntry s_languages[LANGUAGE_COUNT] = {
    { u"EN", u"Vireko.exe.0409.mui", nullptr, 0x0409 },
    { u"FR", u"Vireko.exe.040c.mui", nullptr, 0x040C },
    { u"IT", u"Vireko.exe.0410.mui", nullptr, 0x0410 },
    { u"DE", u"Vireko.exe.0407.mui", nullptr, 0x0407 },
    { u"RU", u"Vireko.exe.0419.mui", nullptr, 0x0419 },
    { u"NO", u"Vireko.exe.0414.mui", nullptr, 0x0414 },
    { u"NE", u"Vireko.exe.0413.mui", nullptr, 0x0413 },
    { u"CS", u"Vireko.exe.0405.mui", nullptr, 0x0405 },
    { u"EL", u"Vireko.exe.0408.mui", nullptr, 0x0408 },
    { u"SP", u"Vireko.exe.0c0a.mui", nullptr, 0x0C0A },
    { u"PT", u"Vireko.exe.0816.mui", nullptr, 0x0816 },
    { u"FI", u"Vireko.exe.040b.mui", nullptr, 0x040B },
    { u"DA", u"Vireko.exe.0406.mui", nullptr, 0x0406 },
    { u"PL", u"Vireko.exe.0415.mui", nullptr, 0x0415 },
    { u"SW", u"Vireko.exe.041d.mui", nullptr, 0x041D },
    { u"pt_BR", u"Vireko.exe.0416.mui", nullptr, 0x0416 },
    { u"CHI_S", u"Vireko.exe.0804.mui", nullptr, 0x0804 },
    { u"CHI_T", u"Vireko.exe.0404.mui", nullptr, 0x0404 },
    { u"KO", u"Vireko.exe.0412.mui", nullptr, 0x0412 },
    { u"TR", u"Vireko.exe.041f.mui", nullptr, 0x041F },
    // The Arabic module is named after Arabic (Egypt) while the row speaks Arabic (Saudi
    // Arabia).
    { u"AR", u"Vireko.exe.0c01.mui", nullptr, 0x0401 },
    { u"CA", u"Vireko.exe.0403.mui", nullptr, 0x0403 },
};

// Set once by the first module that loads. Freeing the modules leaves it as it is;
// ResetLanguageTable is what puts NO_LANGUAGE back.
uint32_t s_nDefaultRow = NO_LANGUAGE;
uint32_t s_nCurrentRow = 0;

const WCHAR SETTING_APP_LANGUAGE[] = u"app_language";

// Application string ids 2 to 226 and the program's own, and their module string ids:
// within a run both step by one together.
struct StringIdRun {
    int32_t m_nFirstAppId;
    int32_t m_nLastAppId;
    uint32_t m_nFirstModuleId;
};

// Id 20 lies in { 18, 24, 118 } and gives 118 + 2 = 120. Two ids may share one module string, as
// 28 and 226 do with 336. Ids 0, 1 and 227 to 230 are in no run, which sends them to FIXED_TEXTS.
constexpr StringIdRun STRING_ID_RUNS[] = {
    { 2, 2, 191 }, { 3, 15, 105 }, { 16, 17, 320 }, { 18, 24, 118 }, { 25, 25, 325 },
    { 26, 27, 125 }, { 28, 28, 336 }, { 29, 40, 127 }, { 41, 58, 140 }, { 59, 60, 163 },
    { 61, 61, 324 }, { 62, 68, 165 }, { 69, 69, 327 }, { 70, 78, 172 }, { 79, 86, 182 },
    { 87, 87, 318 }, { 88, 130, 239 }, { 131, 136, 192 }, { 137, 138, 334 }, { 139, 161, 198 },
    { 162, 162, 328 }, { 163, 176, 221 }, { 177, 203, 282 }, { 204, 204, 190 }, { 205, 208, 314 },
    { 209, 209, 319 }, { 210, 213, 235 }, { 214, 218, 309 }, { 219, 219, 323 }, { 220, 220, 326 },
    { 221, 225, 329 }, { 226, 226, 336 }, { FIRST_OWN_STRING_ID, LAST_OWN_STRING_ID, FIRST_OWN_STRING_ID },
};

struct FixedText {
    int32_t m_nAppId;
    const WCHAR* m_pszText;
};

constexpr FixedText FIXED_TEXTS[] = {
    { 0, u"" }, { 1, u"vireko mobile" }, { 227, u"Internet" }, { 228, u"Work" }, { 229, u"WAP" }, { 230, u"Secure WAP" },
};

constexpr int32_t LAST_STRING_ID = 230;

// Stands in while no host is set, so callers need no null test: the module paths become bare file
// names, no stored language is found, and writes are dropped.
class CNoLanguageHost : public CLanguageHost {
public:
    void GetAppFolder(std::u16string& folder) override { folder.clear(); }
    void GetSettingString(const WCHAR*, std::u16string& value) override { value.clear(); }
    void SetSettingString(const WCHAR*, const WCHAR*) override { }
    void RebuildClientIdentity() override { }
    bool HasAppModel() override { return false; }
    void BuildUiLanguageList() override { }
    void BuildSearchLanguageLists() override { }
};

// Not owned: nothing here deletes it, so the host must outlive its use or be replaced through
// SetLanguageHost.
CLanguageHost* s_pHost = nullptr;

CLanguageHost& Host()
{
    static CNoLanguageHost none;
    return s_pHost ? *s_pHost : none;
}

// The first row whose module is loaded and whose LANGID's low 16 bits are nLangId; the
// default row when that language has no row or its module is missing.
uint32_t RowForLanguageId(DWORD nLangId)
{
    // The whole 16 bits must match, not just the primary language: a device set to English (United
    // Kingdom), 0x0809, finds no row and gets the default one.
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row)
        if ((s_languages[row].m_nLangId & 0xFFFF) == (nLangId & 0xFFFF))
            return s_languages[row].m_hModule ? row : s_nDefaultRow;
    return s_nDefaultRow;
}

// The row whose code is the text exactly, when its module is loaded; else NO_LANGUAGE.
uint32_t LoadedRowForCode(const std::u16string& code)
{
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row)
        if (code == s_languages[row].m_pszCode)
            return s_languages[row].m_hModule ? row : NO_LANGUAGE;
    return NO_LANGUAGE;
}

// An allocation failure leaves here as the error code ESysInsertFailed instead of std::bad_alloc.
template <class T, class... Args>
T* NewSource(Args... args)
{
    try {
        return new T(args...);
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
}

void RegisterSource(int32_t nAppId, CStringSource* pSource)
{
    // The holder keeps a reference to the new source for the length of the call, also when
    // registering throws.
    CRefPtr<CStringSource> source(pSource);
    RegisterStringSource(nAppId, pSource);
}

} // namespace

void SetLanguageHost(CLanguageHost* pHost)
{
    s_pHost = pHost;
}

CLanguageHost* GetLanguageHost()
{
    return s_pHost;
}

bool LoadLanguageModules()
{
    // The handles are only forgotten here, not freed, so modules from an earlier load must go
    // through FreeLanguageModules first.
    for (LanguageEntry& entry : s_languages)
        entry.m_hModule = nullptr;
    std::u16string folder;
    Host().GetAppFolder(folder);
    int nLoaded = 0;
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
        // The folder is joined as it stands, so it must end with a separator unless it is empty.
        std::u16string path = folder + s_languages[row].m_pszModuleFile;
        s_languages[row].m_hModule = LoadLibraryW(path.c_str());
        if (!s_languages[row].m_hModule)
            continue;
        ++nLoaded;
        if (s_nDefaultRow == NO_LANGUAGE)
            s_nDefaultRow = row;
    }
    return nLoaded >= 1;
}

void RegisterStrings()
{
    if (!LoadLanguageModules())
        RaiseError(Env::ESysFailure);

    const DWORD nDeviceLangId = GetUserDefaultUILanguage() & 0xFFFF;
    // At least one module has loaded by now, so the default row is set and this is a valid table
    // index.
    const uint32_t nDeviceRow = RowForLanguageId(nDeviceLangId);

    // A language the user chose and whose module is here outlives the restart; the
    // device's language decides only when nothing usable is stored.
    std::u16string stored;
    Host().GetSettingString(SETTING_APP_LANGUAGE, stored);
    uint32_t const nStoredRow = LoadedRowForCode(stored);
    uint32_t const nRow = nStoredRow == NO_LANGUAGE ? nDeviceRow : nStoredRow;
    // The line names the module in use, also when a stored choice overrides the device.
    DebugLog(u"[VIREKO] Language id is 0x%04x/0x%04x Will be used %s\n", nDeviceLangId, nRow,
             s_languages[nRow].m_pszModuleFile);
    // This also writes the row's code under app_language, whichever way the row was chosen.
    SetLanguage(nRow);

    // A nonzero module id means a localized text; 0 sends the id to the fixed texts. An id in
    // neither table would get no source.
    auto registerString = [](int32_t nAppId) {
        if (uint32_t nModuleId = ModuleStringIdOf(nAppId)) {
            CLocalizedString* pString = NewSource<CLocalizedString>(nModuleId);
            LoadLocalizedTexts(pString);
            RegisterSource(nAppId, pString);
            return;
        }
        for (const FixedText& fixed : FIXED_TEXTS)
            if (fixed.m_nAppId == nAppId)
                RegisterSource(nAppId, NewSource<CFixedString>(fixed.m_pszText));
    };
    for (int32_t nAppId = 0; nAppId <= LAST_STRING_ID; ++nAppId)
        registerString(nAppId);
    // A loop of its own, because ids 231 to 399 have no source.
    for (int32_t nAppId = FIRST_OWN_STRING_ID; nAppId <= LAST_OWN_STRING_ID; ++nAppId)
        registerString(nAppId);
}

// A row whose module is missing is accepted, but its localized texts are empty, so ask
// IsLanguageAvailable before offering it.
void SetLanguage(uint32_t nRow)
{
    Assert(nRow < LANGUAGE_COUNT, u"VirekoStrings", 524);
    // The setting and the current row change before the rebuilds below, so whatever those read
    // through GetLanguageCode or GetLanguageIndex is already the new language.
    Host().SetSettingString(SETTING_APP_LANGUAGE, s_languages[nRow].m_pszCode);
    s_nCurrentRow = nRow;
    Host().RebuildClientIdentity();
    if (Host().HasAppModel()) {
        Host().BuildUiLanguageList();
        Host().BuildSearchLanguageLists();
    }
}

const WCHAR* GetLanguageCode()
{
    return GetLanguageEntry(s_nCurrentRow).m_pszCode;
}

bool IsLanguageAvailable(uint32_t nRow)
{
    return nRow < LANGUAGE_COUNT && s_languages[nRow].m_hModule != nullptr;
}

void FreeLanguageModules()
{
    // The test comes before the decrement, so the body sees 21 down to 0 and the unsigned row
    // never wraps inside it.
    for (uint32_t row = LANGUAGE_COUNT; row-- > 0;) {
        if (!s_languages[row].m_hModule)
            continue;
        FreeLibrary(s_languages[row].m_hModule);
        // With the handle null, a second call skips the row and IsLanguageAvailable turns false.
        s_languages[row].m_hModule = nullptr;
    }
}

void ReleaseStrings()
{
    FreeLanguageModules();
}

// Writing through this pointer changes the language without storing it or rebuilding anything;
// SetLanguage does all of that.
uint32_t* GetLanguageIndex()
{
    return &s_nCurrentRow;
}

uint32_t GetDefaultLanguageRow()
{
    return s_nDefaultRow;
}

const LanguageEntry& GetLanguageEntry(uint32_t nRow)
{
    return s_languages[nRow < LANGUAGE_COUNT ? nRow : 0];
}

CFixedString::CFixedString(const WCHAR* pszText)
    : m_text(pszText)
{
}

void CFixedString::GetText(std::u16string& text)
{
    text = m_text;
}

CLocalizedString::CLocalizedString(uint32_t nStringId)
    : m_nStringId(nStringId)
{
}

void CLocalizedString::GetText(std::u16string& text)
{
    uint32_t nRow = *GetLanguageIndex();
    if (nRow < LANGUAGE_COUNT)
        text = m_texts[nRow];
    else
        text.clear();
}

const std::u16string& CLocalizedString::GetRowText(uint32_t nRow) const
{
    // The result is a reference, so a row outside the table needs an empty string that outlives
    // the call.
    static const std::u16string empty;
    return nRow < LANGUAGE_COUNT ? m_texts[nRow] : empty;
}

void LoadLocalizedTexts(CLocalizedString* pString)
{
    for (uint32_t row = 0; row < LANGUAGE_COUNT; ++row) {
        HMODULE hModule = s_languages[row].m_hModule;
        if (!hModule)
            continue;
        // Given a null buffer, LoadStringW on Windows CE returns the address of the text inside
        // the module instead of a length. That text need not end in a null: the word before it
        // holds its length, so a word of 5 copies five characters.
        auto pText = reinterpret_cast<const WCHAR*>(LoadStringW(hModule, pString->m_nStringId, nullptr, 0));
        if (pText)
            pString->m_texts[row].assign(pText, static_cast<WORD>(pText[-1]));
    }
}

// Id 100 falls in { 88, 130, 239 } and gives 239 + 12 = 251. No run yields 0, so 0 can mean that
// the id is not localized.
uint32_t ModuleStringIdOf(int32_t nAppId)
{
    for (const StringIdRun& run : STRING_ID_RUNS)
        if (nAppId >= run.m_nFirstAppId && nAppId <= run.m_nLastAppId)
            return run.m_nFirstModuleId + static_cast<uint32_t>(nAppId - run.m_nFirstAppId);
    return 0;
}

namespace catalogue::testing {

void ResetLanguageTable()
{
    FreeLanguageModules();
    s_nDefaultRow = NO_LANGUAGE;
    s_nCurrentRow = 0;
}

} // namespace catalogue::testing
