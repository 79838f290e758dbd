/*
 * Dresses a pair of tabs so that one of them looks selected. A tab is built first; ShowModeTabs
 * then gives both their skin, colour and icon, and ShowModeTabIcon, which it calls for each, can
 * also be called alone when only the press state changes. The tab number indexes the tables
 * unchecked, so callers must pass 0 or 1.
 */
#include "screens/ModeTabs.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"

namespace {

// By tab, then by theme for the selected icons.
constexpr int32_t TAB_TEXTS[2] = { 37, 38 };
// The row is the tab and the column the theme: tab 1 under theme 0 gives 154.
constexpr int32_t SELECTED_ICONS[2][2] = { { 157, 328 }, { 154, 327 } };
constexpr int32_t UNSELECTED_ICONS[2] = { 158, 155 };
constexpr int32_t PRESSED_ICONS[2] = { 159, 156 };

bool IsKnownTheme(uint32_t nTheme) { return nTheme == 0 || nTheme == 1; }

} // namespace

CtlButton* BuildModeTab(CControl* pParent, int32_t nTab)
{
    CtlButton* pTab = CtlButton::Create(pParent);
    {
        CLayoutEdit edit = pTab->SkinLayoutHook();
        LayoutModeTabButton(edit.GetRoot());
    }
    pTab->Enable(false);
    pTab->SetTransparent(1);
    pTab->SetTextId(TAB_TEXTS[nTab]);
    pTab->SetTextColor(GetActiveTabTextColour());
    pTab->SetAlignment(TEXT_WRAP_CENTER);
    pTab->SetFont({ 0, 1, 0, 0 });
    return pTab;
}

void ShowModeTabs(CtlButton* pSing, CtlButton* pGrab, int32_t nMode)
{
    int32_t const nSelected = nMode == 1 ? 1 : 0;
    CtlButton* pSelected = nSelected == 1 ? pGrab : pSing;
    CtlButton* pOther = nSelected == 1 ? pSing : pGrab;
    ApplyActiveTabSkin(pSelected);
    pSelected->SetTextColor(GetActiveTabTextColour());
    pSelected->SetTextId(TAB_TEXTS[nSelected]);
    // The narrowed index goes in as the mode, not nMode: with nMode 5, tab 0 is selected, but 5
    // would not match it and it would get the unselected icon.
    ShowModeTabIcon(pSelected, nSelected, nSelected, false);
    ApplyInactiveTabSkin(pOther);
    pOther->SetTextColor(GetInactiveTabTextColour());
    ShowModeTabIcon(pOther, 1 - nSelected, nSelected, false);
}

void ShowModeTabIcon(CtlButton* pTab, int32_t nTab, int32_t nMode, bool bPressed)
{
    uint32_t const nTheme = GetThemeIndex();
    if (nMode == nTab) {
        // The theme is a column index here, so an unknown one would read outside the row.
        if (IsKnownTheme(nTheme))
            pTab->SetIcon(SELECTED_ICONS[nTab][nTheme], true);
    } else if (!bPressed) {
        pTab->SetIcon(UNSELECTED_ICONS[nTab], true);
    } else if (IsKnownTheme(nTheme)) {
        pTab->SetIcon(PRESSED_ICONS[nTab], true);
    }
}
