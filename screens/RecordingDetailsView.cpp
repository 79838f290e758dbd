/*
 * Shows a matched track with three preview rows, a part that folds out with the user's recordings,
 * playlist and profile, and links and a footer. Build makes the controls, subscribes, then starts
 * the requests, whose answers arrive through the listeners and fill in or enable controls. Clicks
 * on the rows only toggle the player; ShowPlayerState then redraws every row from the player's
 * state and notes which one OnTick has to animate. Whether the part is open is a shared flag
 * outside the view. The user picture is requested by a posted message once the layout has solved
 * its place.
 */
#include "screens/RecordingDetailsView.h"

#include "controls/AppUi.h"
#include "controls/History.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "platform/core/text.h"
#include "screens/BuildOrDelete.h"
#include "screens/DetailsPage.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ServiceHost.h"
#include "shell/AppServices.h"
#include "shell/Resources.h"

namespace {

constexpr int32_t MATCHED_CAPTION_WITH_USER = 64;
constexpr int32_t MATCHED_CAPTION = 63;
// The same text as MATCHED_CAPTION, so without a user name the track and matched rows carry the
// same caption.
constexpr int32_t TRACK_CAPTION = 63;
constexpr int32_t EXTENDED_CAPTION = 61;
constexpr int32_t RECORDINGS_CAPTION = 71;
constexpr int32_t PLAYLIST_CAPTION = 72;
constexpr int32_t PROFILE_CAPTION = 70;
constexpr int32_t NO_INFORMATION_TEXT = 74;
constexpr int32_t NO_RECORDINGS_CAPTION = 75;
constexpr int32_t NO_USER_PICTURE = 152;

// The preview kind each row plays, by row index.
constexpr int32_t ROW_KINDS[CRecordingDetailsView::ROW_COUNT] = { EPreviewMatchedPart, EPreviewTrack,
                                                                   EPreviewFullRecording };

int32_t UserPlaceholderImage() { return GetThemeIndex() == 1 ? 325 : 211; }

// May be null; the callers test it.
CUserModel* Users() { return GetUserModel(); }

// Empty both for no model and for no name. The matched row's caption and layout condition 5 depend
// on it.
std::u16string CurrentUserName()
{
    CUserModel* pUsers = Users();
    return pUsers ? pUsers->GetUserName() : std::u16string();
}

// No services counts as nothing playing.
int32_t PreviewState()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetPreviewState() : EPreviewNone;
}

void StopThePreview()
{
    if (CAppServices* pServices = GetAppServices())
        pServices->StopPreview();
}

void TogglePreviewKind(int32_t nKind)
{
    if (CAppServices* pServices = GetAppServices())
        pServices->TogglePreviewOfKind(nKind);
}

void ShowAppView(int32_t nViewId)
{
    if (CAppUi* pApp = GetAppUi())
        pApp->ShowView(nViewId);
}

// The reverse of ROW_KINDS: EPreviewTrack gives index 1. A kind that no row plays gives ERowNone.
int32_t RowForKind(int32_t nKind)
{
    for (int32_t nRow = 0; nRow < CRecordingDetailsView::ROW_COUNT; ++nRow)
        if (ROW_KINDS[nRow] == nKind)
            return nRow;
    return CRecordingDetailsView::ERowNone;
}

} // namespace

CRecordingDetailsView::CRecordingDetailsView() { InitEnabled(); }

CRecordingDetailsView::~CRecordingDetailsView()
{
    BeginDestroy();
    // The controls and the holders first (the rows' buttons go with their holders), then
    // the listeners and the deferred message, members destroyed after this body.
    for (CRefPtr<CPreviewRowHolder>& row : m_previewRows)
        row = nullptr;
    m_extendedRow = nullptr;
    ReleaseFrame();
    UnsubscribeAll();
    // A request still queued must not be delivered to a view that is gone.
    m_userPictureMessage.Cancel();
}

CRecordingDetailsView* CRecordingDetailsView::Create(CControl* pParent)
{
    return BuildOrDelete(new CRecordingDetailsView, [&](CRecordingDetailsView& view) { view.Build(pParent); });
}

CtlButton* CRecordingDetailsView::MakeUserButton(CControl* pContent, int32_t nCaptionId, uint32_t nColour)
{
    CtlButton* pButton = CtlButton::Create(pContent);
    ApplyFlatButtonSkin(pButton);
    {
        // The braces end the edit object's life before the button is changed further.
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutUserLinkButton(edit.GetRoot());
    }
    pButton->SetAlignment(TEXT_WRAP_CENTER);
    pButton->SetTransparent(1);
    pButton->SetTextId(nCaptionId);
    pButton->SetTextColor(nColour);
    return pButton;
}

// Makes the rows and sets their first look. Each holder must exist before SetInitialFocus,
// BindLayout and ShowPlayerState run, as these use the rows unchecked.
void CRecordingDetailsView::BuildPreviewRows(CControl* pContent)
{
    CUserModel* pUsers = Users();
    bool const bExpanded = IsExtendedOpen();
    auto MakeRow = [&](bool bTwoLines) {
        CRefPtr<CPreviewRowHolder> row = new CPreviewRowHolder;
        row->Build(pContent, bTwoLines);
        return row;
    };

    // Built in the order the rows stand in the column, so that the keys walk them so.
    CRefPtr<CPreviewRowHolder> track = MakeRow(false);
    track->GetText()->SetTextId(TRACK_CAPTION);
    m_previewRows[ERowTrack] = track;

    CRefPtr<CPreviewRowHolder> matched = MakeRow(false);
    matched->GetText()->SetTextId(CurrentUserName().empty() ? MATCHED_CAPTION : MATCHED_CAPTION_WITH_USER);
    ApplyDetailsIcons(matched.Get(), EIconsPlay);
    m_previewRows[ERowMatched] = matched;

    m_extendedRow = MakeRow(false);
    m_extendedRow->GetText()->SetTextId(EXTENDED_CAPTION);
    ApplyDetailsIcons(m_extendedRow.Get(), bExpanded ? EIconsExtendedOpen : EIconsExtendedClosed);

    // The one row with two lines: the user name and, below it, a text that stays empty until
    // OnUserInformation fills it.
    CRefPtr<CPreviewRowHolder> full = MakeRow(true);
    full->GetText()->SetText(CurrentUserName());
    full->GetSecondText()->SetText(std::u16string());
    full->GetSecondText()->SetTextColor(GetHintTextColour(), COLOR_MODE_SET);
    ApplyDetailsIcons(full.Get(), EIconsPlay);
    // Enabled only while the part is open; ToggleExtendedPart keeps the two in step.
    full->SetEnabled(bExpanded);
    m_previewRows[ERowFull] = full;

    // A track without its own preview shows the row disabled, with the disabled look as
    // its normal icon, and a tap does nothing.
    if (!pUsers || pUsers->GetTrackPreviewUrl().empty()) {
        // Remembered because ShowPlayerState sets the icons again at every state change and would
        // otherwise give this row the ordinary play icon.
        m_nTrackPreviewIcon = NO_PREVIEW_ICON;
        ApplyDetailsIcons(track.Get(), EIconsPlay, m_nTrackPreviewIcon);
        track->SetEnabled(false);
    } else {
        m_nTrackPreviewIcon = PLAY_ICON;
        ApplyDetailsIcons(track.Get(), EIconsPlay, m_nTrackPreviewIcon);
        // Set in this branch alone, so a track without a preview has no handler to run.
        track->GetButton()->SetClickHandler(
            CDelegate::MakeSimple<CRecordingDetailsView, &CRecordingDetailsView::OnTrackRowClicked>(this));
    }
    matched->GetButton()->SetClickHandler(
        CDelegate::MakeSimple<CRecordingDetailsView, &CRecordingDetailsView::OnMatchedRowClicked>(this));
    full->GetButton()->SetClickHandler(
        CDelegate::MakeSimple<CRecordingDetailsView, &CRecordingDetailsView::OnFullRowClicked>(this));
    m_extendedRow->GetButton()->SetClickHandler(
        CDelegate::MakeSimple<CRecordingDetailsView, &CRecordingDetailsView::ToggleExtendedPart>(this));
}

void CRecordingDetailsView::Build(CControl* pParent)
{
    CUserModel* pUsers = Users();
    CtlPanel* pContent = BuildFrame(pParent, pUsers ? pUsers->GetTrackName() : std::u16string(), false);
    m_pUserPicture = CtlLabel::Create(pContent);
    m_pUserPicture->SetTransparent(1);
    // Stands in until OnUserPicture brings a result.
    m_pUserPicture->SetImageId(UserPlaceholderImage(), true);

    BuildPreviewRows(pContent);

    bool const bExpanded = IsExtendedOpen();
    // This button and the playlist button start disabled and in the disabled colour. They come
    // alive only when an answer reports at least one entry and the part is open.
    m_pRecordingsButton = MakeUserButton(pContent, RECORDINGS_CAPTION, GetDisabledTextColour());
    m_pRecordingsButton->Enable(false);
    m_pRecordingsButton->SetClickHandler(
        CDelegate::MakeSimple<CRecordingDetailsView, &CRecordingDetailsView::OnRecordingsClicked>(this));
    m_pPlaylistButton = MakeUserButton(pContent, PLAYLIST_CAPTION, GetDisabledTextColour());
    m_pPlaylistButton->Enable(false);
    m_pPlaylistButton->SetClickHandler(
        CDelegate::MakeSimple<CRecordingDetailsView, &CRecordingDetailsView::OnPlaylistClicked>(this));
    m_pProfileButton = MakeUserButton(pContent, PROFILE_CAPTION, GetTextColour());
    // Depends on no answer, so it follows the open flag alone.
    m_pProfileButton->Enable(bExpanded);
    m_pProfileButton->SetClickHandler(
        CDelegate::MakeSimple<CRecordingDetailsView, &CRecordingDetailsView::OnProfileClicked>(this));

    m_links.Build(pContent);
    m_footer.Build(pContent);

    SetInitialFocus();
    // Before StartRequests, so that an answer that comes quickly finds its listener.
    SubscribeAll();
    ShowDetailsMenuItems();
    StartRequests();
    CControl::SetScrollHandler(m_pScrollPanel, m_pScrollPanel->MakeScrollHandler(), true);
    // A preview that already plays shows at once.
    OnPlayerState(nullptr);
}

void CRecordingDetailsView::SetInitialFocus()
{
    CUserModel* pUsers = Users();
    if (!pUsers)
        return;
    // A preview is already under way: the focus goes to its row and the preview kind is left
    // alone. The full recording's row gets no focus here.
    if (PreviewState() != EPreviewNone) {
        int32_t const nKind = pUsers->GetPreviewKind();
        if (nKind == EPreviewMatchedPart)
            m_previewRows[ERowMatched]->GetButton()->SetFocus();
        else if (nKind == EPreviewTrack)
            m_previewRows[ERowTrack]->GetButton()->SetFocus();
        return;
    }
    // Nothing plays: the track's own preview wins over the matched part when there are both.
    if (!pUsers->GetMatchedUrl().empty()) {
        m_previewRows[ERowMatched]->GetButton()->SetFocus();
        pUsers->SetPreviewKind(EPreviewMatchedPart);
    }
    // With only a matched URL the choice above stands; with neither, focus and preview kind stay
    // as they were.
    if (!pUsers->GetTrackPreviewUrl().empty()) {
        m_previewRows[ERowTrack]->GetButton()->SetFocus();
        pUsers->SetPreviewKind(EPreviewTrack);
    }
}

// A listener added here needs its counterpart in UnsubscribeAll.
void CRecordingDetailsView::SubscribeAll()
{
    m_userPictureListener.Subscribe();
    SubscribeParts();
    m_userInformationListener.Subscribe();
    m_userRecordingsListener.Subscribe();
    m_userPlaylistListener.Subscribe();
    m_playerStateListener.Subscribe();
    m_tickListener.Subscribe();
}

// Called from OnHidden and from the destructor, so it has to bear listeners that are already
// unsubscribed.
void CRecordingDetailsView::UnsubscribeAll()
{
    m_userPictureListener.Unsubscribe();
    UnsubscribeParts();
    m_userInformationListener.Unsubscribe();
    m_userRecordingsListener.Unsubscribe();
    m_userPlaylistListener.Unsubscribe();
    m_playerStateListener.Unsubscribe();
    m_tickListener.Unsubscribe();
}

void CRecordingDetailsView::StartRequests()
{
    // Starts the link requests and hands back the model for the three user requests; null ends the
    // matter here.
    CUserModel* pUsers = StartLinkRequests();
    if (!pUsers)
        return;
    pUsers->RequestUserInformation();
    pUsers->RequestUserRecordings();
    pUsers->RequestUserPlaylist();
}

// A missing flag counts as closed.
bool CRecordingDetailsView::IsExtendedOpen() const
{
    uint8_t* pExpanded = GetDetailsExpandedFlag();
    return pExpanded && *pExpanded != 0;
}

// Three flags packed into one condition value: 1 for open, 2 for video, 4 for lyrics. An open part
// with lyrics but no video gives 1 + 0 + 4 = 5.
int32_t CRecordingDetailsView::ExtendedCondition() const
{
    return (IsExtendedOpen() ? 1 : 0) + (GetIsVideo() ? 2 : 0) + (GetIsLyrics() ? 4 : 0);
}

void CRecordingDetailsView::BindLayout(CLayoutNode* pElement)
{
    CLayoutNode* pContent = BindDetailsFrame(pElement, m_caption.Get(), m_pScrollPanel);
    // The conditions and binds below all work on this content tree, so it is laid out first.
    LayoutResultScreen(pContent, 1, 0);
    SetLayoutCondition(pContent, 6, GetIsPreview() ? 1 : 0);
    SetLayoutCondition(pContent, 5, CurrentUserName().empty() ? 0 : 1);
    // ToggleExtendedPart sets this condition again with the same formula whenever the part opens
    // or closes.
    SetLayoutCondition(pContent, 9, ExtendedCondition());
    SetLayoutCondition(pContent, 11, GetIsAMG() ? 1 : 0);
    // 0 at first; a display change binds the page again, and a buy row already shown stays.
    SetLayoutCondition(pContent, 14, m_links.HasLink(CDetailsLinks::EBuy) ? 1 : 0);

    // In the order the elements are listed for this screen.
    m_track.Bind(pContent);
    m_pUserPicture->BindLayout(FindLayoutElement(pContent, 133, -1));
    m_previewRows[ERowFull]->GetControl()->BindLayout(FindLayoutElement(pContent, 137, -1));
    m_pRecordingsButton->BindLayout(FindLayoutElement(pContent, 138, -1));
    m_pPlaylistButton->BindLayout(FindLayoutElement(pContent, 139, -1));
    m_pProfileButton->BindLayout(FindLayoutElement(pContent, 140, -1));
    m_previewRows[ERowMatched]->GetControl()->BindLayout(FindLayoutElement(pContent, 130, -1));
    m_previewRows[ERowTrack]->GetControl()->BindLayout(FindLayoutElement(pContent, 131, -1));
    m_extendedRow->GetControl()->BindLayout(FindLayoutElement(pContent, 132, -1));
    m_links.Bind(pContent);
    m_footer.Bind(pContent);
    // The content was declared afresh without the footer's measured heights; a display
    // change that keeps the size (a half turn) brings no resize to measure them again.
    InstallLayoutFooter();
    m_pScrollPanel->RequestRelayout();
}

void CRecordingDetailsView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    // A mere move needs nothing new: the picture is requested for its element's bounds, so only
    // another size calls for another picture.
    if (!RectSizeDiffers(rcNew, rcOld))
        return;
    m_bUserPicturePending = 1;
    PostUserPictureRequest();
    InstallLayoutFooter();
}

// Keeps at most one message in the queue, however many layout passes ask for it.
void CRecordingDetailsView::PostUserPictureRequest()
{
    if (!m_userPictureMessage.IsQueued() && GetAppUi())
        m_userPictureMessage.Post();
}

void CRecordingDetailsView::RequestUserPicture()
{
    // Set by a resize and cleared once the request is dealt with, so repeated messages do not ask
    // for the same picture twice.
    if (!m_bUserPicturePending)
        return;
    CLayoutNode* pTarget = FindLayoutElement(m_pScrollPanel->GetContentLayout(), 134, -1);
    // Not laid out yet: the content's next layout posts the message again (LayoutFooter),
    // rather than the message posting itself on every pass of the loop.
    if (!pTarget || !IsLayoutSolved(pTarget))
        return;
    // Cleared before the name is checked: without a user there is nothing to fetch, and a flag
    // left set would post a message at every layout.
    m_bUserPicturePending = 0;
    if (CUserModel* pUsers = Users(); pUsers && !pUsers->GetUserName().empty())
        pUsers->RequestUserImage(GetLayoutBounds(pTarget));
}

void CRecordingDetailsView::LayoutFooter()
{
    CDetailsView::LayoutFooter();
    // The second chance for a request that found its element unsolved.
    if (m_bUserPicturePending)
        PostUserPictureRequest();
}

// Redraws all rows from one state, so a row that stops or waits never has to be undone separately.
// The affected row comes from the model's preview kind, which therefore has to be right before the
// state event arrives.
void CRecordingDetailsView::ShowPlayerState(int32_t nState)
{
    // A negative state leaves the rows untouched.
    if (nState < 0)
        return;
    CUserModel* pUsers = Users();
    int32_t const nPreviewRow = pUsers ? RowForKind(pUsers->GetPreviewKind()) : ERowNone;
    int32_t const nPlaying = nState == EPreviewPlaying ? nPreviewRow : ERowNone;
    // Open, the preview has not reached the speaker yet: its row waits.
    m_nWaitingRow = nState == EPreviewOpen ? nPreviewRow : ERowNone;
    // Restarts the waiting animation, even if the same row was waiting before.
    m_nWaitingStep = 0;

    for (int32_t nRow = 0; nRow < ROW_COUNT; ++nRow) {
        CPreviewRowHolder* pRow = m_previewRows[nRow].Get();
        if (nRow == nPlaying)
            ApplyDetailsIcons(pRow, EIconsStop);
        else if (nRow == m_nWaitingRow)
            ApplyWaitingIcon(pRow, m_nWaitingStep);
        else
            ApplyDetailsIcons(pRow, EIconsPlay, nRow == ERowTrack ? m_nTrackPreviewIcon : -1);
        CtlScrollBar* pBar = pRow->GetProgressBar();
        switch (nState) {
        case EPreviewNone:
        case EPreviewOpen:
            pBar->Show(false);
            break;
        case EPreviewPlaying:
            pBar->Show(nRow == nPlaying);
            break;
        case EPreviewEnded:
            pBar->Show(false);
            // Puts the position back to 0, so the bar does not reappear with the old progress.
            pBar->SetContentSize(1000, 0);
            break;
        // A paused preview lands here: its bar stays as it is, while its icon has already gone
        // back to play.
        default:
            break;
        }
    }
    // Keeps m_nDisplayedRow through a pause, so OnTick still serves that bar and
    // ToggleExtendedPart still knows that the full recording is the current one.
    if (nState == EPreviewPaused)
        return;
    m_nDisplayedRow = nPlaying;
}

// Build also calls this directly with null, which is allowed because the payload is not used.
void CRecordingDetailsView::OnPlayerState(void*)
{
    // The event itself is not looked at: the state is the player's own. An ended preview
    // is stopped, and the rows then show the end.
    int32_t const nState = PreviewState();
    if (nState == EPreviewEnded)
        StopThePreview();
    // Passes the state read before the stop, so an ended preview is shown as ended whatever the
    // player reports afterwards.
    ShowPlayerState(nState);
}

void CRecordingDetailsView::OnTick(void*)
{
    // Counts up before drawing: ShowPlayerState has drawn step 0, so the first tick shows step 1.
    if (m_nWaitingRow != ERowNone)
        ApplyWaitingIcon(m_previewRows[m_nWaitingRow].Get(), ++m_nWaitingStep);
    if (m_nDisplayedRow != ERowNone)
        ShowPreviewProgress(m_previewRows[m_nDisplayedRow]->GetProgressBar());
}

// Flips the shared flag first, since ExtendedCondition reads it back; the controls then follow the
// new value. Without the flag nothing happens.
void CRecordingDetailsView::ToggleExtendedPart()
{
    uint8_t* pExpanded = GetDetailsExpandedFlag();
    if (!pExpanded)
        return;
    *pExpanded = *pExpanded ? 0 : 1;
    SetLayoutCondition(m_pScrollPanel->GetContentLayout(), 9, ExtendedCondition());
    if (*pExpanded) {
        m_previewRows[ERowFull]->SetEnabled(true);
        // The two flags remember answers that came while the part was closed, when the buttons
        // could not be enabled.
        m_pRecordingsButton->Enable(m_bHasRecordings != 0);
        m_pPlaylistButton->Enable(m_bHasPlaylist != 0);
        m_pProfileButton->Enable(true);
        ApplyDetailsIcons(m_extendedRow.Get(), EIconsExtendedOpen);
        // Opening the part plays the whole recording, unless that is what plays already.
        if (m_nDisplayedRow != ERowFull)
            TogglePreviewKind(EPreviewFullRecording);
    } else {
        // Closing disables the controls of the part but stops nothing: a full recording that plays
        // goes on.
        m_previewRows[ERowFull]->SetEnabled(false);
        m_pRecordingsButton->Enable(false);
        m_pPlaylistButton->Enable(false);
        m_pProfileButton->Enable(false);
        ApplyDetailsIcons(m_extendedRow.Get(), EIconsExtendedClosed);
    }
    // The new condition takes effect in the positions only with a fresh layout.
    m_pScrollPanel->RequestRelayout();
    m_pScrollPanel->Invalidate();
}

void CRecordingDetailsView::OnUserPicture(void* pPayload)
{
    ShowPictureResult(m_pUserPicture, *static_cast<SPictureResult*>(pPayload), NO_USER_PICTURE);
}

// The answer goes to the second line of the full recording's row, as the user's text or as a
// notice that there is none.
void CRecordingDetailsView::OnUserInformation(void* pPayload)
{
    auto* pResult = static_cast<SUserInformationResult*>(pPayload);
    CtlLabel* pLine = m_previewRows[ERowFull]->GetSecondText();
    if (pResult->m_bOk)
        pLine->SetText(pResult->m_strExtraText3);
    else
        pLine->SetTextId(NO_INFORMATION_TEXT);
}

void CRecordingDetailsView::OnUserRecordings(void* pPayload)
{
    auto* pResult = static_cast<SUserListResult*>(pPayload);
    if (!pResult->m_bOk) {
        // On failure only the caption changes; the button keeps the disabled state Build gave it.
        m_pRecordingsButton->SetTextId(NO_RECORDINGS_CAPTION);
        return;
    }
    int32_t const nTotal = GetTotalRecords(pResult->m_pReader);
    // The count follows the caption in brackets, so a total of 12 adds "(12)". A total of 0 is
    // shown too, but the button stays disabled.
    m_pRecordingsButton->SetText(GetResourceString(RECORDINGS_CAPTION) + FormatWideString(u"(%d)", nTotal));
    if (nTotal < 1)
        return;
    // Noted even with the part closed, so that ToggleExtendedPart can enable the button later.
    m_bHasRecordings = 1;
    if (IsExtendedOpen())
        m_pRecordingsButton->Enable(true);
    m_pRecordingsButton->SetTextColor(GetTextColour());
}

void CRecordingDetailsView::OnUserPlaylist(void* pPayload)
{
    auto* pResult = static_cast<SUserListResult*>(pPayload);
    // A failure and an empty list look alike here: the button stays as Build left it.
    if (!pResult->m_bOk || GetTotalRecords(pResult->m_pReader) < 1)
        return;
    m_bHasPlaylist = 1;
    if (IsExtendedOpen())
        m_pPlaylistButton->Enable(true);
    m_pPlaylistButton->SetTextColor(GetTextColour());
}

// The row is not changed here; its icon follows when the player reports its new state.
void CRecordingDetailsView::OnMatchedRowClicked() { TogglePreviewKind(EPreviewMatchedPart); }

void CRecordingDetailsView::OnTrackRowClicked() { TogglePreviewKind(EPreviewTrack); }

void CRecordingDetailsView::OnFullRowClicked() { TogglePreviewKind(EPreviewFullRecording); }

void CRecordingDetailsView::OnRecordingsClicked()
{
    StopThePreview();
    ShowAppView(EViewUserRecordings);
    // The delegate has no target because ReturnToRecordingDetails works on the shared model alone
    // and needs no view.
    PushHistory(EViewRecordingDetails, CDelegate(nullptr, 0, &ReturnToRecordingDetails));
}

void CRecordingDetailsView::OnPlaylistClicked()
{
    StopThePreview();
    ShowAppView(EViewUserPlaylist);
    PushHistory(EViewRecordingDetails, CDelegate(nullptr, 0, &ReturnToRecordingDetails));
}

void CRecordingDetailsView::OnProfileClicked()
{
    // Unlike the two list buttons, this one lets a preview play on and records a plain history
    // entry with nothing to restore.
    ShowAppView(EViewUserInfo);
    PushHistory(EViewRecordingDetails);
}

// Puts the model back to this page's item after a list view: the preview is stopped first, then
// the saved item is popped.
void CRecordingDetailsView::ReturnToRecordingDetails(CDelegate*, void*)
{
    StopThePreview();
    CUserModel* pUsers = Users();
    if (!pUsers)
        return;
    // The list views saved the item when they were built; nothing to take back otherwise.
    if (pUsers->GetHistoryDepth() > 0)
        pUsers->PopItem();
    // Replaces the kind left by the list view; SetInitialFocus may still choose the track's own
    // preview.
    pUsers->SetPreviewKind(EPreviewMatchedPart);
}

void CRecordingDetailsView::OnHidden()
{
    // Comes first, so no late answer or player event touches the controls while the page is being
    // left.
    UnsubscribeAll();
    // A picture request still waiting would ask for the user picture for a page that is gone.
    m_bUserPicturePending = 0;
    m_userPictureMessage.Cancel();
    LeaveDetailsPage(m_pScrollPanel);
}
