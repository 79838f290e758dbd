/*
 * Shows the interface languages as a choice list and switches to the one picked. The language in
 * use is read at construction, so that Build can find its row; Pick turns a row back into a
 * language index, sets it and leaves the page.
 */
#include "screens/AppLanguageView.h"

#include "catalogue/VirekoStrings.h"
#include "controls/History.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "service/AppModel.h"

#include <algorithm>

namespace {

constexpr int32_t TITLE_INTERFACE_LANGUAGE = 210;

} // namespace

CAppLanguageView::CAppLanguageView()
    : CChoiceListView({ &LayoutLanguageFrame, 114, 228 })
{
    m_nLanguageInUse = static_cast<int32_t>(*GetLanguageIndex());
}

CAppLanguageView::~CAppLanguageView() { BeginDestroy(); }

CAppLanguageView* CAppLanguageView::Create(CControl* pParent)
{
    return BuildOrDelete(new CAppLanguageView, [&](CAppLanguageView& view) { view.Build(pParent); });
}

void CAppLanguageView::Build(CControl* pParent)
{
    CAppModel* pModel = GetAppModel();
    std::vector<std::u16string> names;
    std::vector<int32_t> languages;
    if (pModel) {
        names = pModel->GetUiLanguageNames();
        languages = pModel->GetUiLanguageIndexes();
    }
    // Stays -1 when no row matches. With languages { 0, 2, 5 } and 2 in use, it becomes 1.
    int32_t nCurrent = -1;
    for (size_t i = 0; i < languages.size() && nCurrent < 0; ++i)
        if (languages[i] == m_nLanguageInUse)
            nCurrent = static_cast<int32_t>(i);
    // The shorter list sets the count, so each row has both a name and a language.
    int32_t const nCount = static_cast<int32_t>(std::min(names.size(), languages.size()));
    // The row filler borrows the local names, so it must not be called after Build returns.
    Rows rows { &LayoutChoiceRows, 229, nCount,
        [&names](CChoiceRowHolder* pRow, int32_t nRow) { SetChoiceRowText(pRow, names[static_cast<size_t>(nRow)]); },
        nCurrent, true };
    BuildList(pParent, TITLE_INTERFACE_LANGUAGE, rows);
}

void CAppLanguageView::Pick(int32_t nRow)
{
    CAppModel* pModel = GetAppModel();
    // A missing model or a row out of range changes nothing and leaves the page open.
    if (!pModel || nRow < 0 || static_cast<size_t>(nRow) >= pModel->GetUiLanguageIndexes().size())
        return;
    SetLanguage(static_cast<uint32_t>(pModel->GetUiLanguageIndexes()[static_cast<size_t>(nRow)]));
    GoBack();
}
