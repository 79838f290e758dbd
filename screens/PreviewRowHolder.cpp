/*
 * Assembles the row inside one button: the content layout is installed first, then the icon,
 * labels and bar are attached to its elements 11, 12 and 13 by number.
 */
#include "screens/PreviewRowHolder.h"

#include "layouts/ScreenLayouts.h"
#include "screens/HolderMetrics.h"
#include "screens/TrackRowHolder.h"

void CPreviewRowHolder::Build(CControl* pParent, bool bTwoLines)
{
    CIconButton* pButton = CreateRowButton(pParent);
    LayoutPreviewRow(pButton->GetContentLayout(), bTwoLines ? 1 : 0);
    ResetLayoutConditions(pButton->GetContentLayout());
    CreateIcon();

    int32_t const nLongSide = GetHolderLongSide();
    m_pText = CtlLabel::Create(pButton);
    SetHolderMargins(m_pText, nLongSide);
    m_pText->SetAlignment(TEXT_LINE_LEFT);
    m_pText->SetVerticalAlignment(TEXT_MIDDLE);
    if (bTwoLines) {
        // Replaces the middle alignment set above: each line starts at the top of its own element.
        m_pText->SetAutoFontSize(true);
        m_pText->SetVerticalAlignment(TEXT_TOP);
        m_pSecondText = CtlLabel::Create(pButton);
        m_pSecondText->SetAutoFontSize(true);
        m_pSecondText->SetVerticalAlignment(TEXT_TOP);
        SetHolderMargins(m_pSecondText, nLongSide);
        m_pSecondText->SetAlignment(TEXT_LINE_LEFT);
    } else {
        SetHolderFontSize(m_pText, nLongSide);
    }
    pButton->AddChild(m_pText, 11);
    // In the one-line form the second label stays null, so users of GetSecondText must check for
    // it.
    if (m_pSecondText)
        pButton->AddChild(m_pSecondText, 12);

    m_pProgress = CreateRowProgressBar(pButton);
    // The bar is attached while hidden, so showing it later needs no further building.
    m_pProgress->Show(false);
    pButton->AddChild(m_pProgress, 13);
    m_bPressedAnywhere = 1;
}
