#pragma once
// The interface languages and the string catalogue. The texts of each of the 22 languages
// live in a resource-only module beside the program; the table below loads the modules
// that are present, chooses the language in use at start, switches it at run time and
// frees the modules at shutdown. The catalogue registers one string source per
// application string id (0 to 230, and the program's own from FIRST_OWN_STRING_ID) in the
// resource registry.

#include "platform/storage/resources.h"
#include "shell/Resources.h"

#include <string>

// One row of the language table. The row index (0 to 21) is the language's identity
// everywhere in the program.
struct LanguageEntry {
    const WCHAR* m_pszCode;       // stored under app_language and sent as LANG
    const WCHAR* m_pszModuleFile; // relative to the executable's folder
    HMODULE m_hModule;            // null when not loaded
    DWORD m_nLangId;              // only the low 16 bits are compared
};

inline constexpr uint32_t LANGUAGE_COUNT = 22;
// The default row before any module loaded.
inline constexpr uint32_t NO_LANGUAGE = 22;

// Loads every module that is present; true when at least one loaded.
bool LoadLanguageModules();
// Chooses the language and builds the catalogue; error code 7 when no module loads.
void RegisterStrings();
// Makes the row the language in use: stores its code under app_language, rebuilds the
// client identity and, once the model exists, its language lists. A row above 21 is an
// assertion failure (source "VirekoStrings", line 524).
void SetLanguage(uint32_t nRow);
// The code of the language in use ("EN", "pt_BR", ...).
const WCHAR* GetLanguageCode();
// Whether the row's module was loaded; false for a row outside the table.
bool IsLanguageAvailable(uint32_t nRow);
// Frees the modules, rows 21 down to 0. The string sources keep their copies.
void FreeLanguageModules();
// The last step of the application's shutdown.
void ReleaseStrings();

// The process-wide row of the language in use; readers of the language read it here.
uint32_t* GetLanguageIndex();
// The first row whose module loaded, or NO_LANGUAGE.
uint32_t GetDefaultLanguageRow();
// A row of the table; a row outside it gives row 0.
const LanguageEntry& GetLanguageEntry(uint32_t nRow);

// A source whose text is the same in every language.
class CFixedString : public CStringSource {
public:
    explicit CFixedString(const WCHAR* pszText);
    void GetText(std::u16string& text) override;

private:
    std::u16string m_text;
};

// A source with one text per row of the language table, copied from the modules at start,
// yielding the text of the language in use. There is no fallback: a text that the
// language's module lacks is empty.
class CLocalizedString : public CStringSource {
public:
    explicit CLocalizedString(uint32_t nStringId);
    void GetText(std::u16string& text) override;

    uint32_t GetStringId() const { return m_nStringId; }
    const std::u16string& GetRowText(uint32_t nRow) const;

private:
    friend void LoadLocalizedTexts(CLocalizedString* pString);

    uint32_t m_nStringId;
    std::u16string m_texts[LANGUAGE_COUNT];
};

// Fills the source's texts from the loaded modules (the length word before each text
// decides its length, zero characters included).
void LoadLocalizedTexts(CLocalizedString* pString);

// The program's own texts, beyond those the language modules held before: each an
// application string id that is also its module string id, outside the others' 105 to 336.
inline constexpr int32_t FIRST_OWN_STRING_ID = 400;
inline constexpr int32_t LAST_OWN_STRING_ID = 400;
// Of them: the line under a list whose reply held more tracks than the list shows.
inline constexpr int32_t LIST_CUT_SHORT_TEXT = 400;

// The module string id of a localized application string id (2 to 226 and the program's
// own), else 0.
uint32_t ModuleStringIdOf(int32_t nAppId);

namespace catalogue::testing {

// Frees the modules and returns the table to its state before the first start.
void ResetLanguageTable();

} // namespace catalogue::testing
