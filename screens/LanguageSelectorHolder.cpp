#include "screens/LanguageSelectorHolder.h"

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
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet1, resting);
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
