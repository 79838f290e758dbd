/*
 * Runs a track's details page around a preview row that follows the player. A click only toggles
 * the preview; the icons and the progress bar change when the player-state channel calls
 * OnPlayerState, and the tick channel moves the waiting icon and the progress. m_nWaitingStep
 * joins the two: -1 means the row is not waiting, and any other value is the step of the waiting
 * icon. The listeners are started in Build and stopped in OnHidden.
 */
#include "screens/TrackDetailsView.h"

#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/DetailsIcons.h"
#include "screens/DetailsPage.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "shell/AppServices.h"

namespace {

constexpr int32_t PREVIEW_CAPTION = 65;

} // namespace

CTrackDetailsView::CTrackDetailsView() { InitEnabled(); }

CTrackDetailsView::~CTrackDetailsView()
{
    BeginDestroy();
    // The row is let go before the frame whose content it was built into.
    m_previewRow = nullptr;
    ReleaseFrame();
    // Repeats what OnHidden does, for a page that is destroyed without having been hidden.
    UnsubscribeAll();
}

CTrackDetailsView* CTrackDetailsView::Create(CControl* pParent)
{
    return BuildOrDelete(new CTrackDetailsView, [&](CTrackDetailsView& view) { view.Build(pParent); });
}

void CTrackDetailsView::Build(CControl* pParent)
{
    // The title names the user whose list the track came from.
    CUserModel* pUsers = GetUserModel();
    CtlPanel* pContent = BuildFrame(pParent, pUsers ? pUsers->GetUserName() : std::u16string(), true);

    m_previewRow = new CPreviewRowHolder;
    m_previewRow->Build(pContent, false);
    m_previewRow->GetText()->SetTextId(PREVIEW_CAPTION);
    ApplyDetailsIcons(m_previewRow.Get(), EIconsPlay);
    m_previewRow->GetButton()->SetTransparent(1);
    m_previewRow->GetButton()->SetClickHandler(
        CDelegate::MakeSimple<CTrackDetailsView, &CTrackDetailsView::OnPreviewClicked>(this));
    // Called directly to bring the new row into line with a preview that may already be running,
    // since no event need come until the state changes. It uses the row and its bar, so both must
    // exist by now.
    OnPlayerState(nullptr);

    m_links.Build(pContent);
    m_footer.Build(pContent);
    m_previewRow->GetButton()->SetFocus();
    // Subscribed before the link requests start, so that a quick reply already finds its listener.
    SubscribeAll();
    StartLinkRequests();
    ShowDetailsMenuItems();
    CControl::SetScrollHandler(m_pScrollPanel, m_pScrollPanel->MakeScrollHandler(), true);
}

void CTrackDetailsView::SubscribeAll()
{
    SubscribeParts();
    m_playerStateListener.Subscribe();
    m_tickListener.Subscribe();
}

void CTrackDetailsView::UnsubscribeAll()
{
    UnsubscribeParts();
    m_playerStateListener.Unsubscribe();
    m_tickListener.Unsubscribe();
}

void CTrackDetailsView::BindLayout(CLayoutNode* pElement)
{
    CLayoutNode* pContent = BindDetailsFrame(pElement, m_caption.Get(), m_pScrollPanel);
    // Asked before LayoutTrackDetails declares the content; afterwards the first binding would
    // look like a repeated one.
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
        // Installed before the layout is asked for, so that this layout already measures the
        // footer.
        InstallLayoutFooter();
        m_pScrollPanel->RequestRelayout();
    }
}

void CTrackDetailsView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    if (RectSizeDiffers(rcNew, rcOld))
        InstallLayoutFooter();
}

void CTrackDetailsView::OnPlayerState(void*)
{
    CAppServices* pServices = GetAppServices();
    int32_t const nState = pServices ? pServices->GetPreviewState() : EPreviewNone;
    // A negative state leaves the icons, the bar and the waiting step as they were.
    if (nState < 0)
        return;
    // nState keeps its value after the stop, so an ended preview goes on to the play icon and the
    // hidden bar below.
    if (nState == EPreviewEnded && pServices)
        pServices->StopPreview();
    // Open, the preview has not reached the speaker yet: the row waits.
    m_nWaitingStep = nState == EPreviewOpen ? 0 : -1;
    if (m_nWaitingStep >= 0)
        ApplyWaitingIcon(m_previewRow.Get(), m_nWaitingStep);
    else
        ApplyDetailsIcons(m_previewRow.Get(), nState == EPreviewPlaying ? EIconsStop : EIconsPlay);
    CtlScrollBar* pBar = m_previewRow->GetProgressBar();
    switch (nState) {
    case EPreviewPlaying:
        pBar->Show(true);
        break;
    // Nothing is touched, so a paused preview keeps its bar and the progress shown on it. An open
    // one takes the default case, and its bar stays hidden until it plays.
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
    // OnPlayerState has already drawn step 0, so the step is raised before it is used and the
    // first tick draws step 1.
    if (m_nWaitingStep >= 0)
        ApplyWaitingIcon(m_previewRow.Get(), ++m_nWaitingStep);
    ShowPreviewProgress(m_previewRow->GetProgressBar());
}

void CTrackDetailsView::OnPreviewClicked()
{
    if (CAppServices* pServices = GetAppServices())
        pServices->TogglePreview();
}

void CTrackDetailsView::OnHidden()
{
    // The listeners go first, so no tick or state change reaches the page while it is being left.
    UnsubscribeAll();
    LeaveDetailsPage(m_pScrollPanel);
}
