/*
 * Builds a transparent, enabled button whose three skin sets each hold a centre picture alone, two
 * of them picked by theme. The content layout is declared and its conditions reset before the
 * label is made.
 */
#include "screens/UpdateButtonHolder.h"

#include "controls/FocusLooks.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/HolderSkins.h"

void CUpdateButtonHolder::Create(CControl* pParent)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(pParent);
    SetControl(pButton);
    pButton->SetTransparent(1);
    pButton->Enable(true);
    // The catalogue's focused centres (234, and 235 but in skin 1 turned) are the normal one.
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet1, CentreOnly(ByTheme(FOCUSED_UPDATE_THEME0, FOCUSED_UPDATE_THEME1)));
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet2, CentreOnly(234));
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet3, CentreOnly(ByTheme(236, 215)));
    {
        // The block ends the edit of the skin layout before the content layout is declared.
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutStretchSkin(edit.GetRoot());
    }
    LayoutUpdateButton(pButton->GetContentLayout());
    ResetLayoutConditions(pButton->GetContentLayout());
    CreateSettingsLabel(pButton, TEXT_LINE_CENTER, GetBackgroundColour());
}
