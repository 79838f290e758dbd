#pragma once
// The application's data between the search service and the views: the results of the
// last search, the selected row, the search language and mode, the skin variant, the
// server message to show and the language lists of the choice views. The application
// object owns the one model; everything else reaches it through the accessors below.

#include "audio/Recorder.h"
#include "catalogue/LanguageHost.h"
#include "service/ReplyReader.h"

#include <string>
#include <vector>

class CUserModel;

// The recorder reads the search mode and the grab limit through the model.
class CAppModel : public CRefCounted, public CRecorderHost {
public:
    CAppModel();
    ~CAppModel() override;

    int32_t GetSearchMode() override { return m_nSearchMode; }
    // The setting "maximum_search_length".
    DWORD GetMaximumSearchLength() override;

    const std::vector<std::u16string>& GetSearchLanguageCodes() const { return m_searchLanguageCodes; }
    const std::vector<std::u16string>& GetSearchLanguageNames() const { return m_searchLanguageNames; }
    const std::vector<std::u16string>& GetUiLanguageNames() const { return m_uiLanguageNames; }
    const std::vector<int32_t>& GetUiLanguageIndexes() const { return m_uiLanguageRows; }

    // The results of the last search.
    CReplyReader m_results;
    // -1: none.
    int32_t m_nSelectedResult { -1 };
    // The row of the search-language lists for the search by id.
    int32_t m_nSearchLanguageIndex { 0 };
    uint8_t m_bDetailsExpanded { 0 };
    int32_t m_nSkinVariant;
    std::u16string m_strMessageTitle;
    std::u16string m_strMessageText;
    std::u16string m_strMessageUrl;
    uint8_t m_bMessageForced { 0 };
    int32_t m_nHasMessage { 0 };
    // 0 singing, 1 grabbing. The recorder's capture thread reads it while it records, when
    // it cannot change.
    int32_t m_nSearchMode { 0 };
    // The mode of the last search whose reply was shown.
    int32_t m_nLastSearchMode { 0 };
    // Owned; made by InitModelLists and deleted first of all.
    CUserModel* m_pUserModel { nullptr };

    // 42 codes (the "lang" of a search) and their names, in the language in use.
    std::vector<std::u16string> m_searchLanguageCodes;
    std::vector<std::u16string> m_searchLanguageNames;
    // The interface languages whose module is present, and their rows of the language table.
    std::vector<std::u16string> m_uiLanguageNames;
    std::vector<int32_t> m_uiLanguageRows;
};

// Completes a new model: the user model, then the search-language lists and the interface
// list.
void InitModelLists(CAppModel* pModel);
// Rebuild the lists of the application's model; nothing without one.
void BuildSearchLanguageLists();
void BuildUiLanguageList();

// The accessors: the model of the application and the addresses of its fields, so that
// callers may write them. The fields' accessors answer none while there is no model.
CAppModel* GetAppModel();
CReplyReader* GetResultsList();
int32_t* GetSelectedResultIndex();
int32_t* GetSearchLanguageIndex();
uint8_t* GetDetailsExpandedFlag();
int32_t* GetThemeSetting();
std::u16string* GetMessageTitle();
std::u16string* GetMessageText();
std::u16string* GetMessageUrl();
uint8_t* GetMessageForcedFlag();
int32_t* GetMessageSetFlag();
int32_t* GetSearchModeSetting();
int32_t* GetLastSearchMode();
CUserModel* GetUserModel();
// The position of the interface language in use within the interface lists; the number
// of present languages when it is not among them.
int32_t GetLanguageRow();

// The feature switches under the settings key; an absent value reads as 1. The setters
// store 1 for any non-zero value.
DWORD GetIsAMG();
DWORD GetIsVideo();
DWORD GetIsLyrics();
DWORD GetIsPreview();
void SetIsAMG(DWORD dwValue);
void SetIsVideo(DWORD dwValue);
void SetIsLyrics(DWORD dwValue);
void SetIsPreview(DWORD dwValue);

// 1 on the handset whose HKEY_LOCAL_MACHINE "Ident" "Name" is exactly "KR-D4150", else 0.
int32_t DetectSkinVariant();
// One side of the screen is exactly 240 pixels and the other longer.
bool IsQvgaScreen();
// The string id of the title that goes with a dialog icon.
int32_t CompanionTextId(int32_t nIconId);


// What the language choice needs of the layers above the catalogue: the settings key, the
// program's folder, the client identity and the model's lists. The application installs
// it (SetLanguageHost) before it registers the strings, when there is no model yet.
CLanguageHost* GetModelLanguageHost();
