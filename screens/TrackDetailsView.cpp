#include "screens/TrackDetailsView.h"

#include "screens/BuildOrDelete.h"
#include "screens/DetailsIcons.h"
#include "screens/DetailsPage.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "shell/AppServices.h"
#include "shell/ScreenLayouts.h"

#include <algorithm>

namespace {

constexpr int32_t SOFT_KEY_NONE = 0;
constexpr int32_t SOFT_KEY_MENU = 14;
constexpr int32_t PREVIEW_CAPTION = 65;

} // namespace

CTrackDetailsView::CTrackDetailsView() { InitEnabled(); }

CTrackDetailsView::~CTrackDetailsView()
{
    BeginDestroy();
    m_previewRow = nullptr;
    m_links.Release();
    delete m_pScrollPanel;
    m_pScrollPanel = nullptr;
    m_caption = nullptr;
    UnsubscribeAll();
}

CTrackDetailsView* CTrackDetailsView::Create(CControl* pParent)
{
    return BuildOrDelete(new CTrackDetailsView, [&](CTrackDetailsView& view) { view.Build(pParent); });
}

void CTrackDetailsView::Build(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    ClearBackground();
    CAppServices* pServices = GetAppServices();
    if (pServices) {
        pServices->SetLeftSoftKey(SOFT_KEY_NONE);
        pServices->SetRightSoftKey(SOFT_KEY_MENU);
    }

    // The title names the user whose list the track came from.
    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, 0);
    CUserModel* pUsers = GetUserModel();
    m_caption->GetTitle()->SetText(pUsers ? pUsers->GetUserName() : std::u16string());

    m_pScrollPanel = CreateDetailsScrollPanel(this);
    CtlPanel* pContent = m_pScrollPanel->GetContent();
    m_track.Build(pContent, true);

    m_previewRow = new CPreviewRowHolder;
    m_previewRow->Build(pContent, false);
    m_previewRow->GetText()->SetTextId(PREVIEW_CAPTION);
    ApplyDetailsIcons(m_previewRow.Get(), EIconsPlay);
    m_previewRow->GetButton()->SetTransparent(1);
    m_previewRow->GetButton()->SetClickHandler(
        CDelegate::MakeSimple<CTrackDetailsView, &CTrackDetailsView::OnPreviewClicked>(this));
    OnPlayerState(nullptr);

    m_links.Build(pContent);
    m_footer.Build(pContent);
    m_previewRow->GetButton()->SetFocus();
    SubscribeAll();
    StartRequests();
    ShowDetailsMenuItems();
    CControl::SetScrollHandler(m_pScrollPanel, m_pScrollPanel->MakeScrollHandler(), true);
}

void CTrackDetailsView::SubscribeAll()
{
    m_albumPictureListener.Subscribe();
    m_videosListener.Subscribe();
    m_buyLinksListener.Subscribe();
    m_lyricsLinkListener.Subscribe();
    m_playerStateListener.Subscribe();
    m_tickListener.Subscribe();
}

void CTrackDetailsView::UnsubscribeAll()
{
    m_albumPictureListener.Unsubscribe();
    m_videosListener.Unsubscribe();
    m_buyLinksListener.Unsubscribe();
    m_lyricsLinkListener.Unsubscribe();
    m_playerStateListener.Unsubscribe();
    m_tickListener.Unsubscribe();
}

void CTrackDetailsView::StartRequests()
{
    CUserModel* pUsers = GetUserModel();
    if (!pUsers)
        return;
    pUsers->CancelAll();
    if (GetIsVideo())
        pUsers->RequestVideos();
    pUsers->RequestBuyLinks();
    if (GetIsLyrics())
        pUsers->RequestLyricsLink();
}

void CTrackDetailsView::BindLayout(CLayoutNode* pElement)
{
    LayoutViewFrame(pElement);
    m_caption->GetBar()->BindLayout(FindLayoutElement(pElement, 114, -1));
    m_pScrollPanel->BindLayout(FindLayoutElement(pElement, 69, -1));

    CLayoutNode* pContent = m_pScrollPanel->GetContentLayout();
    bool const bDeclaredBefore = FindLayoutElement(pContent, 149, -1) != nullptr;
    LayoutTrackDetails(pContent);
    SetLayoutCondition(pContent, 11, GetIsAMG() ? 1 : 0);
    SetLayoutCondition(pContent, 12, GetIsVideo() ? 1 : 0);
    SetLayoutCondition(pContent, 13, GetIsLyrics() ? 1 : 0);
    // 0 at first; a display change binds the page again, and a buy row already shown stays.
    SetLayoutCondition(pContent, 14, m_links.HasLink(CDetailsLinks::EBuy) ? 1 : 0);
    SetLayoutCondition(pContent, 7, 0);

    m_track.Bind(pContent);
    m_previewRow->GetControl()->BindLayout(FindLayoutElement(pContent, 150, -1));
    m_links.Bind(pContent);
    m_footer.Bind(pContent);
    // Bound again (a display change): the content was declared afresh without the footer's
    // measured heights, and a change that keeps the size (a half turn) brings no resize to
    // lay it out and measure them again.
    if (bDeclaredBefore) {
        m_pScrollPanel->SetLayoutHandler(CDelegate::MakeSimple<CTrackDetailsView, &CTrackDetailsView::LayoutFooter>(this));
        m_pScrollPanel->RequestRelayout();
    }
}

void CTrackDetailsView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    if (RectSizeDiffers(rcNew, rcOld))
        m_pScrollPanel->SetLayoutHandler(CDelegate::MakeSimple<CTrackDetailsView, &CTrackDetailsView::LayoutFooter>(this));
}

void CTrackDetailsView::LayoutFooter()
{
    CLayoutNode* pContent = m_pScrollPanel->GetContentLayout();
    CLayoutNode* pFooterText = FindLayoutElement(pContent, 149, -1);
    if (pFooterText && IsLayoutSolved(pFooterText)) {
        m_track.RequestAlbumPicture();
        m_footer.DeclareTextHeights(pContent);
    }
    m_pScrollPanel->SetLayoutHandler(CDelegate());
    m_pScrollPanel->RequestRelayout();
}

void CTrackDetailsView::OnPlayerState(void*)
{
    CAppServices* pServices = GetAppServices();
    int32_t const nState = pServices ? pServices->GetPreviewState() : EPreviewNone;
    if (nState < 0)
        return;
    if (nState == EPreviewEnded && pServices)
        pServices->StopPreview();
    ApplyDetailsIcons(m_previewRow.Get(), nState == EPreviewPlaying ? EIconsStop : EIconsPlay);
    CtlScrollBar* pBar = m_previewRow->GetProgressBar();
    switch (nState) {
    case EPreviewPlaying:
        pBar->Show(true);
        break;
    case EPreviewPaused:
        break;
    default:
        pBar->Show(false);
        pBar->SetContentSize(1000, 0);
        break;
    }
}

void CTrackDetailsView::OnTick(void*)
{
    CAppServices* pServices = GetAppServices();
    int32_t nDuration = pServices ? pServices->GetPreviewDuration() : 0;
    if (nDuration <= 0)
        nDuration = 1000;
    int32_t const nPosition = std::min(pServices ? pServices->GetPreviewPosition() : 0, nDuration);
    m_previewRow->GetProgressBar()->SetContentSize(nDuration, nPosition);
}

void CTrackDetailsView::OnPreviewClicked()
{
    if (CAppServices* pServices = GetAppServices())
        pServices->TogglePreview();
}

void CTrackDetailsView::OnAlbumPicture(void* pPayload)
{
    m_track.OnAlbumPicture(*static_cast<SPictureResult*>(pPayload));
}

void CTrackDetailsView::OnVideos(void* pPayload) { m_links.OnVideos(*static_cast<STextResult*>(pPayload)); }

void CTrackDetailsView::OnBuyLinks(void* pPayload)
{
    if (!m_links.OnBuyLinks(*static_cast<SBuyLinkResult*>(pPayload)))
        return;
    SetLayoutCondition(m_pScrollPanel->GetContentLayout(), 14, 1);
    m_pScrollPanel->RequestRelayout();
}

void CTrackDetailsView::OnLyricsLink(void* pPayload)
{
    m_links.OnLyricsLink(*static_cast<STextResult*>(pPayload));
}

void CTrackDetailsView::OnHidden()
{
    UnsubscribeAll();
    // A layout still queued with its handler would ask for the album picture for a page
    // that is gone.
    m_pScrollPanel->SetLayoutHandler(CDelegate());
    if (CUserModel* pUsers = GetUserModel())
        pUsers->CancelAll();
    if (CAppServices* pServices = GetAppServices())
        pServices->ShowPreviewMenuItem(0);
}
