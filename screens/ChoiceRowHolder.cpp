/*
 * Builds a list row as one button with two child labels, the tick and the name, and lets the list
 * change them through three small functions. Create has to run before those functions, as they use
 * the labels it makes.
 */
#include "screens/ChoiceRowHolder.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/HolderMetrics.h"
#include "screens/HolderSkins.h"

void CChoiceRowHolder::Create(CControl* pParent)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(pParent);
    SetControl(pButton);
    pButton->Enable(true);
    pButton->SetTransparent(1);
    // Each of the three skin sets gets a centre picture only, which LayoutStretchSkin then lays
    // out; sets 1 and 3 choose theirs by theme, set 2 uses 239 in both.
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet1, CentreOnly(ByTheme(FOCUSED_ROW_CENTRE_THEME0, FOCUSED_ROW_CENTRE_THEME1)));
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet2, CentreOnly(239));
    FillSkinSet(pButton, &CtlAdvButton::SelectSkinSet3, CentreOnly(ByTheme(238, 241)));
    {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutStretchSkin(edit.GetRoot());
    }
    // Declares the content elements that the tick and the name are added to below, under ids 60
    // and 61.
    LayoutChoiceRow(pButton->GetContentLayout());
    ResetLayoutConditions(pButton->GetContentLayout());

    m_pCheck = CtlLabel::Create(pButton);
    m_pCheck->SetImageId(242, true);
    m_pCheck->Show(false);
    pButton->AddChild(m_pCheck, 60);

    m_pLabel = CtlLabel::Create(pButton);
    m_pLabel->SetAlignment(TEXT_LINE_LEFT);
    m_pLabel->SetVerticalAlignment(TEXT_MIDDLE);
    // The size comes from the long side, not from the row's own height, so rows built for the same
    // side match.
    SetHolderFontSize(m_pLabel, GetHolderLongSide());
    m_pLabel->SetTextColor(GetTextColour(), COLOR_MODE_SET);
    pButton->AddChild(m_pLabel, 61);
}

void SetChoiceRowText(CChoiceRowHolder* pHolder, const std::u16string& text) { pHolder->GetLabel()->SetText(text); }

void SetChoiceRowTextId(CChoiceRowHolder* pHolder, int32_t nStringId) { pHolder->GetLabel()->SetTextId(nStringId); }

void SetChoiceRowChecked(CChoiceRowHolder* pHolder, bool bChecked) { pHolder->GetCheckIcon()->Show(bChecked); }
