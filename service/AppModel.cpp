/*
 * Keeps the data the views share and hands out the addresses of its fields. The accessors go
 * through the service host to the model and answer null while either is absent, so callers must
 * check before they read or write. The language lists are built from string resources and must be
 * rebuilt when the language changes, as their texts are copies. CModelLanguageHost lets the
 * language code reach settings, identity and lists without knowing the model.
 */
#include "service/AppModel.h"

#include "catalogue/VirekoStrings.h"
#include "net/ClientIdentity.h"
#include "platform/storage/registry.h"
#include "platform/windows/window.h"
#include "service/HTTPUserModel.h"
#include "service/ServiceHost.h"
#include "service/Settings.h"
#include "shell/Resources.h"

namespace {

// The names of the search languages: string ids 131 to 175 without the three names that
// only the interface languages have (137, 138, 162).
constexpr int32_t SEARCH_LANGUAGE_COUNT = 42;
constexpr int32_t FIRST_SEARCH_CODE_ID = 88;

// Both ends of a run are inclusive. The runs must cover the rows 0 to 41 without a gap, or
// SearchNameId answers 0 for the row left out.
struct NameRun {
    int32_t m_nFirstPair;
    int32_t m_nLastPair;
    int32_t m_nFirstNameId;
};

// Each new run steps over name ids that are not search languages: row 5 has name 136 and row 6 has
// 139, row 28 has 161 and row 29 has 163. The last row, 41, ends at 175.
constexpr NameRun SEARCH_NAME_RUNS[] = { { 0, 5, 131 }, { 6, 20, 139 }, { 21, 28, 154 }, { 29, 41, 163 } };

// The name id of each row of the language table.
constexpr int32_t UI_LANGUAGE_NAME_IDS[LANGUAGE_COUNT] = {
    143, 147, 154, 148, 165, 159, 142, 140, 149, 168, 161, 146, 141, 160, 169, 162, 137, 138, 157, 173, 132, 135,
};

constexpr const WCHAR* SKIN_VARIANT_MODEL = u"KR-D4150";

int32_t SearchNameId(int32_t nPair)
{
    for (const NameRun& run : SEARCH_NAME_RUNS)
        if (nPair >= run.m_nFirstPair && nPair <= run.m_nLastPair)
            return run.m_nFirstNameId + (nPair - run.m_nFirstPair);
    return 0;
}

// Both lists grow in step, so one index serves for a language's code and its name: row 6 has code
// string 94 and name string 139. They are cleared first, as a rebuild would otherwise append a
// second set.
void BuildSearchLanguageListsOf(CAppModel& model)
{
    model.m_searchLanguageCodes.clear();
    model.m_searchLanguageNames.clear();
    for (int32_t k = 0; k < SEARCH_LANGUAGE_COUNT; ++k) {
        model.m_searchLanguageCodes.push_back(GetResourceString(FIRST_SEARCH_CODE_ID + k));
        model.m_searchLanguageNames.push_back(GetResourceString(SearchNameId(k)));
    }
}

// Languages that are not available are left out, so a position in the names is not a row of the
// language table. The second list, filled in step, leads from the position back to the row.
void BuildUiLanguageListOf(CAppModel& model)
{
    model.m_uiLanguageNames.clear();
    model.m_uiLanguageRows.clear();
    for (uint32_t nRow = 0; nRow < LANGUAGE_COUNT; ++nRow) {
        if (!IsLanguageAvailable(nRow))
            continue;
        model.m_uiLanguageNames.push_back(GetResourceString(UI_LANGUAGE_NAME_IDS[nRow]));
        model.m_uiLanguageRows.push_back(static_cast<int32_t>(nRow));
    }
}

DWORD GetFeatureFlag(const WCHAR* pszName) { return HasSetting(pszName) ? GetSettingDword(pszName) : 1; }

void SetFeatureFlag(const WCHAR* pszName, DWORD dwValue) { SetSettingDword(pszName, dwValue != 0 ? 1 : 0); }

// The leading :: in the methods is needed: inside the class the plain name finds the method
// itself, which would then call itself without end.
class CModelLanguageHost : public CLanguageHost {
public:
    void GetAppFolder(std::u16string& folder) override { ::GetAppFolder(folder); }
    void GetSettingString(const WCHAR* pszName, std::u16string& value) override { ::GetSettingString(pszName, value); }
    void SetSettingString(const WCHAR* pszName, const WCHAR* pszValue) override
    {
        ::SetSettingString(pszName, pszValue ? pszValue : u"");
    }
    void RebuildClientIdentity() override { ::RebuildClientIdentity(); }
    bool HasAppModel() override { return GetAppModel() != nullptr; }
    void BuildUiLanguageList() override { ::BuildUiLanguageList(); }
    void BuildSearchLanguageLists() override { ::BuildSearchLanguageLists(); }
};

// The address points into the model, so it holds only as long as the model lives and should be
// fetched again rather than kept.
template <class T>
T* FieldOfModel(T CAppModel::*field)
{
    CAppModel* pModel = GetAppModel();
    return pModel ? &(pModel->*field) : nullptr;
}

} // namespace

CAppModel::CAppModel()
    : m_nSkinVariant(DetectSkinVariant())
{
}

// The destructor's body runs before the members are destroyed, so the results and lists still
// exist while the user model is deleted.
CAppModel::~CAppModel() { DeleteOwnedObject(m_pUserModel); }

DWORD CAppModel::GetMaximumSearchLength() { return GetSettingDword(u"maximum_search_length"); }

void InitModelLists(CAppModel* pModel)
{
    if (!pModel)
        return;
    // A second call keeps the user model that is there and only rebuilds the lists.
    if (!pModel->m_pUserModel)
        pModel->m_pUserModel = CreateUserModel();
    BuildSearchLanguageListsOf(*pModel);
    BuildUiLanguageListOf(*pModel);
}

void BuildSearchLanguageLists()
{
    if (CAppModel* pModel = GetAppModel())
        BuildSearchLanguageListsOf(*pModel);
}

void BuildUiLanguageList()
{
    if (CAppModel* pModel = GetAppModel())
        BuildUiLanguageListOf(*pModel);
}

CAppModel* GetAppModel()
{
    CServiceHost* pHost = GetServiceHost();
    return pHost ? pHost->GetAppModel() : nullptr;
}

CReplyReader* GetResultsList() { return FieldOfModel(&CAppModel::m_results); }
int32_t* GetSelectedResultIndex() { return FieldOfModel(&CAppModel::m_nSelectedResult); }
int32_t* GetSearchLanguageIndex() { return FieldOfModel(&CAppModel::m_nSearchLanguageIndex); }
uint8_t* GetDetailsExpandedFlag() { return FieldOfModel(&CAppModel::m_bDetailsExpanded); }
// The same field the constructor fills from DetectSkinVariant; a write through this address
// replaces the detected value.
int32_t* GetThemeSetting() { return FieldOfModel(&CAppModel::m_nSkinVariant); }
std::u16string* GetMessageTitle() { return FieldOfModel(&CAppModel::m_strMessageTitle); }
std::u16string* GetMessageText() { return FieldOfModel(&CAppModel::m_strMessageText); }
std::u16string* GetMessageUrl() { return FieldOfModel(&CAppModel::m_strMessageUrl); }
uint8_t* GetMessageForcedFlag() { return FieldOfModel(&CAppModel::m_bMessageForced); }
int32_t* GetMessageSetFlag() { return FieldOfModel(&CAppModel::m_nHasMessage); }
int32_t* GetSearchModeSetting() { return FieldOfModel(&CAppModel::m_nSearchMode); }
int32_t* GetLastSearchMode() { return FieldOfModel(&CAppModel::m_nLastSearchMode); }

CUserModel* GetUserModel()
{
    CAppModel* pModel = GetAppModel();
    return pModel ? pModel->m_pUserModel : nullptr;
}

// Counts with the same availability test as BuildUiLanguageListOf, so the result is an index into
// its lists. With rows 0, 2 and 5 available, row 5 in use gives 2; row 1 in use is never met and
// gives 3, one past the last entry, so check it before indexing.
int32_t GetLanguageRow()
{
    uint32_t nInUse = *GetLanguageIndex();
    int32_t nPosition = 0;
    for (uint32_t nRow = 0; nRow < LANGUAGE_COUNT; ++nRow) {
        if (!IsLanguageAvailable(nRow))
            continue;
        if (nRow == nInUse)
            break;
        ++nPosition;
    }
    return nPosition;
}

DWORD GetIsAMG() { return GetFeatureFlag(u"isAMG"); }
DWORD GetIsVideo() { return GetFeatureFlag(u"isVideo"); }
DWORD GetIsLyrics() { return GetFeatureFlag(u"isLyrics"); }
DWORD GetIsPreview() { return GetFeatureFlag(u"isPreview"); }
void SetIsAMG(DWORD dwValue) { SetFeatureFlag(u"isAMG", dwValue); }
void SetIsVideo(DWORD dwValue) { SetFeatureFlag(u"isVideo", dwValue); }
void SetIsLyrics(DWORD dwValue) { SetFeatureFlag(u"isLyrics", dwValue); }
void SetIsPreview(DWORD dwValue) { SetFeatureFlag(u"isPreview", dwValue); }

int32_t DetectSkinVariant()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return 0;
    int32_t nVariant = 0;
    // The first query only asks for the type and the size in bytes, so that the buffer can be made
    // to fit.
    DWORD dwType = 0, cbSize = 0;
    // A text shorter than its terminator holds no name at all.
    if (RegQueryValueExW(hKey, u"Name", nullptr, &dwType, nullptr, &cbSize) == ERROR_SUCCESS && dwType == REG_SZ
        && cbSize >= sizeof(WCHAR)) {
        std::u16string name(cbSize / 2, u'\0');
        DWORD cbRead = static_cast<DWORD>(name.size() * sizeof(WCHAR));
        if (RegQueryValueExW(hKey, u"Name", nullptr, &dwType, reinterpret_cast<BYTE*>(name.data()), &cbRead)
            == ERROR_SUCCESS) {
            // The size counts the terminator, which must go before the comparison: "KR-D4150"
            // takes 18 bytes, which makes 9 characters, cut to 8.
            name.resize(cbSize / 2 - 1);
            nVariant = name == SKIN_VARIANT_MODEL ? 1 : 0;
        }
    }
    RegCloseKey(hKey);
    return nVariant;
}

// Holds for both orientations, 240 x 320 and 320 x 240, but not for a square 240 x 240 screen.
bool IsQvgaScreen()
{
    int nWidth = GetSystemMetrics(SM_CXSCREEN);
    int nHeight = GetSystemMetrics(SM_CYSCREEN);
    return (nWidth == 240 && nHeight > 240) || (nHeight == 240 && nWidth > 240);
}

// Four icons have a title of their own; any other id, known or not, gets 224.
int32_t CompanionTextId(int32_t nIconId)
{
    switch (nIconId) {
    case 103:
        return 221;
    case 121:
        return 222;
    case 152:
        return 223;
    case 153:
        return 225;
    default:
        return 224;
    }
}

// Made on the first call and kept until the program ends, so the caller must not delete it. It
// holds no data and looks the model up on each call, which lets it be installed before a model
// exists.
CLanguageHost* GetModelLanguageHost()
{
    static CModelLanguageHost s_host;
    return &s_host;
}
