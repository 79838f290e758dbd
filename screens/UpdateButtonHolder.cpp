#include "screens/UpdateButtonHolder.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/HolderSkins.h"

void CUpdateButtonHolder::Create(CControl* pParent)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(pParent);
    SetControl(pButton);
    pButton->SetTransparent(1);
    pButton->Enable(true);
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet1, CentreOnly(ByTheme(234, 235)));
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet2, CentreOnly(234));
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet3, CentreOnly(ByTheme(236, 215)));
    {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutStretchSkin(edit.GetRoot());
    }
    LayoutUpdateButton(pButton->GetContentLayout());
    ResetLayoutConditions(pButton->GetContentLayout());
    CreateSettingsLabel(pButton, TEXT_LINE_CENTER, GetBackgroundColour());
}
