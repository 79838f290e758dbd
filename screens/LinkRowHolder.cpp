/*
 * Builds a link row on the shared row button, laying out the button's content before the icon goes
 * to element 10 and the text to element 11, both of which need the button to exist.
 */
#include "screens/LinkRowHolder.h"

#include "layouts/ScreenLayouts.h"
#include "screens/HolderMetrics.h"

void CLinkRowHolder::Create(CControl* pParent)
{
    CIconButton* pButton = CreateRowButton(pParent);
    LayoutLinkRow(pButton->GetContentLayout());
    ResetLayoutConditions(pButton->GetContentLayout());
    CreateIcon();

    int32_t const nLongSide = GetHolderLongSide();
    m_pText = CtlLabel::Create(pButton);
    SetHolderFontSize(m_pText, nLongSide);
    SetHolderMargins(m_pText, nLongSide);
    m_pText->SetAlignment(TEXT_LINE_LEFT);
    m_pText->SetVerticalAlignment(TEXT_MIDDLE);
    pButton->AddChild(m_pText, 11);
    // The link's pressed icon shows wherever the row is pressed.
    m_bPressedAnywhere = 1;
}
