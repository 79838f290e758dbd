/*
 * Shows the current track's names at once and its picture when the reply arrives. Build reads the
 * names a single time and puts the placeholder up; OnAlbumPicture later replaces it or sets it
 * again. The other methods use the labels without testing them, so Build has to come first.
 */
#include "screens/TrackBlock.h"

#include "controls/ThemeColours.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"

int32_t GetAlbumPlaceholderImage() { return GetThemeIndex() == 1 ? 326 : 189; }

CtlLabel* MakeNameLabel(CControl* pParent, const std::u16string& text, uint32_t nColour, bool bBold)
{
    CtlLabel* pLabel = CtlLabel::Create(pParent);
    pLabel->SetTransparent(1);
    pLabel->SetText(text);
    if (bBold)
        pLabel->SetFont(FontSpec { 12, 1, 0, 0 });
    pLabel->SetAutoFontSize(true);
    pLabel->SetAlignment(TEXT_LINE_LEFT);
    pLabel->EnableMarquee(true);
    pLabel->SetTextColor(nColour, COLOR_MODE_SET);
    return pLabel;
}

void ShowPictureResult(CtlLabel* pLabel, const SPictureResult& result, int32_t nFallbackImage)
{
    // An ok reply that carries no scaled picture also takes the fallback, so SetImage is not
    // handed an empty reference.
    if (result.m_bOk && result.m_scaled)
        pLabel->SetImage(result.m_scaled.Get(), false);
    else
        pLabel->SetImageId(nFallbackImage, true);
}

void CTrackBlock::Build(CControl* pParent, bool bBoldTrackName)
{
    // Without a user model the names are empty, but all four labels are still made, so Bind has
    // something to bind.
    CUserModel* pUsers = GetUserModel();
    m_pAlbumPicture = CtlLabel::Create(pParent);
    m_pAlbumPicture->SetTransparent(1);
    m_pAlbumPicture->SetImageId(GetAlbumPlaceholderImage(), true);
    m_pTrackName = MakeNameLabel(pParent, pUsers ? pUsers->GetTrackName() : std::u16string(), GetTitleTextColour(),
                                 bBoldTrackName);
    m_pArtistName = MakeNameLabel(pParent, pUsers ? pUsers->GetArtistName() : std::u16string(),
                                  GetDisabledTextColour(), false);
    m_pAlbumName = MakeNameLabel(pParent, pUsers ? pUsers->GetAlbumName() : std::u16string(),
                                 GetDisabledTextColour(), false);
}

void CTrackBlock::Bind(CLayoutNode* pContent)
{
    m_pAlbumPicture->BindLayout(FindLayoutElement(pContent, 126, -1));
    m_pTrackName->BindLayout(FindLayoutElement(pContent, 127, -1));
    m_pArtistName->BindLayout(FindLayoutElement(pContent, 128, -1));
    m_pAlbumName->BindLayout(FindLayoutElement(pContent, 129, -1));
}

void CTrackBlock::RequestAlbumPicture()
{
    // The request carries the label's rectangle as it is now, so the label should have been laid
    // out before this is called.
    if (CUserModel* pUsers = GetUserModel())
        pUsers->RequestAlbumImage(m_pAlbumPicture->GetClientRect());
}

void CTrackBlock::OnAlbumPicture(const SPictureResult& result)
{
    // The placeholder is looked up again here, so a fallback follows the theme in force when the
    // reply comes.
    ShowPictureResult(m_pAlbumPicture, result, GetAlbumPlaceholderImage());
}
