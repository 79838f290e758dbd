/*
 * Builds the selector as a transparent button with focused, resting and pressed skin sets, and
 * lays out its content before adding the label.
 */
#include "screens/LanguageSelectorHolder.h"

#include "controls/FocusLooks.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/HolderSkins.h"

void CLanguageSelectorHolder::Create(CControl* pParent)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(pParent);
    SetControl(pButton);
    pButton->SetTransparent(1);
    pButton->Enable(true);
    SkinIds const resting { 0, 0, 0, 228, 229, 230, 0, 0, 0 };
    // The catalogue's focused selector is the resting one: ours has a rim of the theme's light.
    int32_t const nFocused = ByTheme(FOCUSED_SELECTOR_THEME0, FOCUSED_SELECTOR_THEME1);
    // With -1 the theme has no focused pictures and focus looks like rest. Another value is the
    // first of three consecutive ids: 300 would put 300, 301 and 302 in the middle three of the
    // nine slots.
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet1,
        nFocused == -1 ? resting : SkinIds { 0, 0, 0, nFocused, nFocused + 1, nFocused + 2, 0, 0, 0 });
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet2, resting);
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet3, { 0, 0, 0, 231, 232, 233, 0, 0, 0 });
    {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutLanguageSelectorSkin(edit.GetRoot());
    }
    LayoutLanguageSelector(pButton->GetContentLayout());
    ResetLayoutConditions(pButton->GetContentLayout());
    CreateSettingsLabel(pButton, TEXT_LINE_LEFT, GetSelectorTextColour());
}
