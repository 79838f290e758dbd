/*
 * BuildFrame creates the title bar, the scroll panel and the track block inside it, and has to
 * come before the calls that use m_pScrollPanel. Replies reach the view through its channel
 * listeners, which pass each payload on to the track block or the links. InstallLayoutFooter arms
 * a handler that works for one layout and then removes itself.
 */
#include "screens/DetailsView.h"

#include "layouts/ScreenLayouts.h"
#include "screens/DetailsPage.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"

CtlPanel* CDetailsView::BuildFrame(CControl* pParent, const std::u16string& title, bool bBoldTrackName)
{
    CControl::Create(pParent, nullptr, nullptr);
    ClearBackground();
    SetSoftKeys(ESoftKeyNone, ESoftKeyMenu);

    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, 0);
    m_caption->GetTitle()->SetText(title);

    m_pScrollPanel = CreateDetailsScrollPanel(this);
    CtlPanel* pContent = m_pScrollPanel->GetContent();
    m_track.Build(pContent, bBoldTrackName);
    return pContent;
}

void CDetailsView::SubscribeParts()
{
    m_albumPictureListener.Subscribe();
    m_videosListener.Subscribe();
    m_buyLinksListener.Subscribe();
    m_lyricsLinkListener.Subscribe();
}

void CDetailsView::UnsubscribeParts()
{
    m_albumPictureListener.Unsubscribe();
    m_videosListener.Unsubscribe();
    m_buyLinksListener.Unsubscribe();
    m_lyricsLinkListener.Unsubscribe();
}

CUserModel* CDetailsView::StartLinkRequests()
{
    CUserModel* pUsers = GetUserModel();
    if (!pUsers)
        return nullptr;
    // Cancelling comes first; after the requests it would drop the new ones as well.
    pUsers->CancelAll();
    if (GetIsVideo())
        pUsers->RequestVideos();
    pUsers->RequestBuyLinks();
    if (GetIsLyrics())
        pUsers->RequestLyricsLink();
    return pUsers;
}

void CDetailsView::InstallLayoutFooter()
{
    m_pScrollPanel->SetLayoutHandler(CDelegate::MakeSimple<CDetailsView, &CDetailsView::LayoutFooter>(this));
}

void CDetailsView::LayoutFooter()
{
    CLayoutNode* pContent = m_pScrollPanel->GetContentLayout();
    CLayoutNode* pFooterText = FindLayoutElement(pContent, 149, -1);
    // The picture and the text heights depend on solved sizes. If the footer text is absent or
    // unsolved this work is skipped, yet the handler still goes.
    if (pFooterText && IsLayoutSolved(pFooterText)) {
        m_track.RequestAlbumPicture();
        m_footer.DeclareTextHeights(pContent);
    }
    // The handler is removed before the new layout is requested, or each layout would ask for
    // another without end.
    m_pScrollPanel->SetLayoutHandler(CDelegate());
    m_pScrollPanel->RequestRelayout();
}

void CDetailsView::ReleaseFrame()
{
    // The rows are let go before the panel whose content holds them is deleted.
    m_links.Release();
    delete m_pScrollPanel;
    m_pScrollPanel = nullptr;
    m_caption = nullptr;
}

// The payload arrives untyped, so the cast relies on this channel sending an SPictureResult.
void CDetailsView::OnAlbumPicture(void* pPayload) { m_track.OnAlbumPicture(*static_cast<SPictureResult*>(pPayload)); }

void CDetailsView::OnVideos(void* pPayload) { m_links.OnVideos(*static_cast<STextResult*>(pPayload)); }

void CDetailsView::OnBuyLinks(void* pPayload)
{
    if (!m_links.OnBuyLinks(*static_cast<SBuyLinkResult*>(pPayload)))
        return;
    SetLayoutCondition(m_pScrollPanel->GetContentLayout(), 14, 1);
    m_pScrollPanel->RequestRelayout();
}

void CDetailsView::OnLyricsLink(void* pPayload) { m_links.OnLyricsLink(*static_cast<STextResult*>(pPayload)); }
