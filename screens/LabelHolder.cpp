/*
 * Builds a button's text label, sizing its font and margins from one long-side value, and passes
 * later texts on to it, so CreateSettingsLabel must run before either SetHolder function.
 */
#include "screens/LabelHolder.h"

#include "screens/HolderMetrics.h"

void CLabelHolder::CreateSettingsLabel(CtlAdvButton* pButton, int32_t nAlignment, uint32_t nColor)
{
    int32_t const nLongSide = GetHolderLongSide();
    m_pLabel = CtlLabel::Create(pButton);
    m_pLabel->SetAlignment(nAlignment);
    m_pLabel->SetVerticalAlignment(TEXT_MIDDLE);
    SetHolderFontSize(m_pLabel, nLongSide);
    SetHolderMargins(m_pLabel, nLongSide);
    m_pLabel->SetTextColor(nColor, COLOR_MODE_SET);
    pButton->AddChild(m_pLabel, 61);
}

void SetHolderLabelText(CLabelHolder* pHolder, const std::u16string& text) { pHolder->GetLabel()->SetText(text); }

void SetHolderLabelTextId(CLabelHolder* pHolder, int32_t nStringId) { pHolder->GetLabel()->SetTextId(nStringId); }
