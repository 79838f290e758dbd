/*
 * Builds the controls of one track row: a button that is the row itself, and two labels, a preview
 * button and a progress bar as its children. The content ids given to AddChild must match the
 * row's content tree, or a child finds no place there. Create has to run before SetPreviewImages,
 * which goes through m_pPreview without a check.
 */
#include "screens/TrackRowHolder.h"

#include "screens/HolderSkins.h"

CtlScrollBar* CreateRowProgressBar(CControl* pParent)
{
    CtlScrollBar* pBar = CtlScrollBar::Create(pParent, 0, 100, 0, 30, CtlScrollBar::HORIZONTAL, 1);
    pBar->SetReadOnly(true);
    pBar->SetContentOffset(100, 0, 100);
    pBar->SetContentSize(100, 0);
    pBar->SetImages(-1, 47, -1, -1, ByTheme(41, 44), -1);
    return pBar;
}

void CTrackRowHolder::Create(CControl* pParent)
{
    CtlAdvButton* pButton = CtlAdvButton::Create(pParent);
    SetControl(pButton);
    pButton->SetTransparent(1);
    pButton->ResetLayout();
    ApplyRowButtonSkin(pButton);

    m_pTitle = CtlLabel::Create(pButton);
    m_pTitle->SetAutoFontSize(true);
    m_pTitle->SetFont({ 0, 1, 0, 0 });
    m_pTitle->SetAlignment(TEXT_LINE_LEFT);
    pButton->AddChild(m_pTitle, 18);

    m_pArtist = CtlLabel::Create(pButton);
    m_pArtist->SetAlignment(TEXT_LINE_LEFT);
    m_pArtist->SetAutoFontSize(true);
    pButton->AddChild(m_pArtist, 19);

    m_pPreview = CBackButton::Create(pButton);
    pButton->AddChild(m_pPreview, 20);

    m_pProgress = CreateRowProgressBar(pButton);
    pButton->AddChild(m_pProgress, 21);
}

void CTrackRowHolder::SetPreviewImages(int32_t nImageId, int32_t nPressedImageId)
{
    m_pPreview->SetImages(nImageId, nImageId, nPressedImageId);
}
