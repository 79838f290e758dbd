#include "screens/UpdateButtonHolder.h"

#include "screens/HolderMetrics.h"
#include "screens/HolderSkins.h"
#include "shell/ScreenLayouts.h"
#include "shell/ThemeColours.h"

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

    int32_t const nLongSide = GetHolderLongSide();
    m_pLabel = CtlLabel::Create(pButton);
    m_pLabel->SetAlignment(TEXT_LINE_CENTER);
    m_pLabel->SetVerticalAlignment(TEXT_MIDDLE);
    SetHolderFontSize(m_pLabel, nLongSide);
    SetHolderMargins(m_pLabel, nLongSide);
    m_pLabel->SetTextColor(GetBackgroundColour(), COLOR_MODE_SET);
    pButton->AddChild(m_pLabel, 61);
}
