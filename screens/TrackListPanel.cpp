/*
 * Turns the reader's flat rows into buttons in a scroll panel and keeps three row indices
 * (playing, paused, focused) in step with a single preview player. Build fills the rows once, then
 * subscribes; after that, focus and tap delegates and player-state events move the indices.
 * CopyRowToItem writes the chosen row into the user model, for the menu and the view a row opens.
 * Refresh marks a row as playing, and EndPlayingLook returns it to its idle look and decides
 * whether it counts as paused. Opening a row drops the player-state listener before the view
 * changes; OnViewHidden must still follow to drop the tick.
 */
#include "screens/TrackListPanel.h"

#include "catalogue/VirekoStrings.h"
#include "controls/AppUi.h"
#include "controls/History.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/BusyFrames.h"
#include "screens/CaptionBinder.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ReplyReader.h"
#include "service/ServiceHost.h"
#include "shell/AppServices.h"

#include <algorithm>

namespace {

// Element numbers in the layouts. The rows share ROW_ELEMENT and are told apart by the row index
// given to FindLayoutElement; the other elements are looked up with -1 in that place.
constexpr int32_t ROW_ELEMENT = 119;
constexpr int32_t LIST_ELEMENT = 117;
constexpr int32_t EMPTY_LABEL_ELEMENT = 118;
constexpr int32_t LIST_END_ELEMENT = 120;
constexpr int32_t EMPTY_LIST_TEXT = 60;
constexpr int32_t HISTORY_FULL_TEXT = 49;
constexpr int32_t ERROR_ICON = 152;
constexpr int32_t ROW_FONT_SIZE = 30;
// The artist's grey, the same in both themes.
constexpr uint32_t ARTIST_COLOUR = 0xff808080;
// A preview of unknown length: the bar's content.
constexpr int32_t UNKNOWN_DURATION = 1000;

uint32_t ForThemes(uint32_t nColour)
{
    uint32_t const nTheme = GetThemeIndex();
    return nTheme == 0 || nTheme == 1 ? nColour : 0xff000000;
}

CAppServices* Services() { return GetAppServices(); }

// Without the application services the state reads as EPreviewNone, so Refresh takes its path for
// a stopped preview and the helpers below do nothing.
int32_t PreviewState()
{
    CAppServices* pServices = Services();
    return pServices ? pServices->GetPreviewState() : EPreviewNone;
}

void StopPreview()
{
    if (CAppServices* pServices = Services())
        pServices->StopPreview();
}

void StartPreview()
{
    if (CAppServices* pServices = Services())
        pServices->StartPreview();
}

void ShowPreviewMenuItem(bool bShow)
{
    if (CAppServices* pServices = Services())
        pServices->ShowPreviewMenuItem(bShow ? 1 : 0);
}

// The history entries' delegates outlive the panel and its view, so they name no target:
// they reach the application and the user model when they run.
void StopPreviewThunk(CDelegate*, void*) { StopPreview(); }

// Undoes the PushItem that Build made for a user's list. The preview stops first, while the item
// it was started from is still the current one.
void StopPreviewAndPopItemThunk(CDelegate*, void*)
{
    StopPreview();
    if (CUserModel* pUserModel = GetUserModel())
        pUserModel->PopItem();
}

} // namespace

CTrackListPanel::CTrackListPanel() { InitEnabled(); }

CTrackListPanel::~CTrackListPanel()
{
    BeginDestroy();
    // The holders delete their rows before the panel's children go.
    m_rows.clear();
}

CTrackListPanel* CTrackListPanel::Create(CControl* pParent, CReplyReader* pModel, int32_t nMode, CCaptionBinder* pOwner)
{
    return BuildOrDelete(new CTrackListPanel,
                         [&](CTrackListPanel& panel) { panel.Build(pParent, pModel, nMode, pOwner); });
}

void CTrackListPanel::Build(CControl* pParent, CReplyReader* pModel, int32_t nMode, CCaptionBinder* pOwner)
{
    CControl::Create(pParent, nullptr, nullptr);
    SetBackgroundColor(GetBackgroundColour());
    m_nMode = nMode;
    m_pOwner = pOwner;

    m_layout = CreateLayoutRoot();
    CLayoutNode* pRoot = m_layout.Get();
    LayoutListPanel(pRoot);
    ResetLayoutConditions(pRoot);
    SetLayoutCondition(pRoot, 3, 0);

    CtlScrollPanel* pScroll = CtlScrollPanel::Create(this);
    m_pScrollPanel = pScroll;
    pScroll->SetBackgroundColor(GetBackgroundColour());
    pScroll->BindLayout(FindLayoutElement(pRoot, LIST_ELEMENT, -1));
    pScroll->SetScrollBarImages(37, 38, 39, -1, -1, -1);
    pScroll->SetTransparent(1);
    pScroll->GetContent()->SetTransparent(1);

    CtlLabel* pEmpty = CtlLabel::Create(this);
    m_pEmptyLabel = pEmpty;
    pEmpty->BindLayout(FindLayoutElement(pRoot, EMPTY_LABEL_ELEMENT, -1));
    pEmpty->SetAlignment(TEXT_WRAP_CENTER);
    pEmpty->SetAutoFontSize(true);
    pEmpty->SetTextId(EMPTY_LIST_TEXT);
    pEmpty->SetTransparent(1);

    // The reader and the title bar are kept as plain pointers. The reader is read again at later
    // focus changes and taps, so it must outlive the panel and keep the same page; the title bar
    // is used just while building.
    m_pModel = pModel;
    // The push has to come before FillTrackList: focusing the first row there copies that row into
    // the user model's current item, which would otherwise overwrite the item the user came from.
    if (nMode != EModeResults) {
        if (CUserModel* pUserModel = GetUserModel())
            pUserModel->PushItem();
    }

    SetTrackListTitle();
    FillTrackList();
    m_playerStateListener.Subscribe();
    m_tickListener.Subscribe();
    // Picks up a preview that was already running when the panel was built. With both row marks
    // still -1, Refresh takes the focused row, which FillTrackList has just set from the stored
    // selection, as the playing one.
    Refresh();
}

CTrackRowHolder* CTrackListPanel::GetRow(int32_t nRow) const
{
    return IsRow(nRow) ? m_rows[static_cast<size_t>(nRow)].Get() : nullptr;
}

bool CTrackListPanel::HasPreview(int32_t nRow) const
{
    if (m_nMode == EModeResults)
        return !GetPreviewUrl(m_pModel, nRow).empty();
    return !GetRecordingFullUrl(m_pModel, nRow).empty();
}

void CTrackListPanel::SetTrackListTitle()
{
    if (m_nMode == EModeResults)
        return;
    CUserModel* pUserModel = GetUserModel();
    if (!pUserModel)
        return;
    bool const bRecordings = m_nMode == EModeRecordings;
    CReplyReader* pReply = bRecordings ? pUserModel->GetRecordingsReply() : pUserModel->GetPlaylistReply();
    // These two suffixes are the program's own English, in every interface language.
    m_strTitle = pUserModel->GetUserName() + (bRecordings ? u"'s recordings" : u"'s playlist");
    // The text is plain ASCII, so the iterator append below widens each char to one UTF-16 unit
    // unchanged. A user Ana with 12 tracks gets "Ana's playlist (12)".
    std::string const count = " (" + std::to_string(GetTotalRecords(pReply)) + ")";
    m_strTitle.append(count.begin(), count.end());
    if (m_pOwner && m_pOwner->GetTitle())
        m_pOwner->GetTitle()->SetText(m_strTitle);
}

// A missing store or user model also gives -1, which FillTrackList turns into row 0.
int32_t CTrackListPanel::GetStoredSelection() const
{
    if (m_nMode == EModeResults) {
        int32_t* pSelected = GetSelectedResultIndex();
        return pSelected ? *pSelected : -1;
    }
    CUserModel* pUserModel = GetUserModel();
    if (!pUserModel)
        return -1;
    return m_nMode == EModeRecordings ? pUserModel->GetRecordingsSelection() : pUserModel->GetPlaylistSelection();
}

void CTrackListPanel::FillTrackList()
{
    CLayoutNode* pRoot = m_layout.Get();
    CLayoutNode* pList = FindLayoutElement(pRoot, LIST_ELEMENT, -1);
    CLayoutNode* pEmpty = FindLayoutElement(pRoot, EMPTY_LABEL_ELEMENT, -1);
    int32_t const nCount = GetRecordingTrackCount(m_pModel);
    // An empty list leaves m_nFocusedRow at -1, so a later CopyRowToItem(m_nFocusedRow) copies
    // nothing and hides the menu item. Both the layout nodes and the controls are switched, here
    // and in the filled case below.
    if (nCount < 1) {
        SetLayoutShown(pEmpty, 1);
        SetLayoutShown(pList, 0);
        m_pEmptyLabel->Show(true);
        m_pScrollPanel->Show(false);
        Enable(false);
        return;
    }

    // The row nodes must be laid out first, because BuildRow looks up its own node by ROW_ELEMENT
    // and the row index to bind its button.
    LayoutRows(m_pScrollPanel->GetContentLayout(), ROW_ELEMENT, nCount, -2);
    m_rows.reserve(static_cast<size_t>(nCount));
    for (int32_t i = 0; i < nCount; ++i)
        BuildRow(i);
    if (IsPageCutShort(m_pModel))
        BuildListEnd(nCount);

    int32_t nFocus = GetStoredSelection();
    if (nFocus == -1)
        nFocus = 0;

    ClearBackground();
    SetLayoutShown(pEmpty, 0);
    SetLayoutShown(pList, 1);
    m_pEmptyLabel->Show(false);
    m_pScrollPanel->Show(true);
    m_pScrollPanel->RequestRelayout();
    // The focus comes last because its handler works on the finished rows: it turns on the row's
    // marquee, sets m_nFocusedRow and copies the row into the user model's item.
    if (CTrackRowHolder* pRow = GetRow(nFocus))
        pRow->GetButton()->SetFocus();
}

// The title of a user's list counts every track of the reply: without this line the rows
// of a page cut short would end as if they were all.
void CTrackListPanel::BuildListEnd(int32_t nCount)
{
    // LayoutListEnd is given the index of the last row, not the count: for 20 rows it gets 19.
    LayoutListEnd(m_pScrollPanel->GetContentLayout(), ROW_ELEMENT, nCount - 1);
    CtlLabel* pEnd = CtlLabel::Create(m_pScrollPanel->GetContent());
    m_pListEndLabel = pEnd;
    pEnd->BindLayout(FindLayoutElement(m_pScrollPanel->GetContentLayout(), LIST_END_ELEMENT, -1));
    pEnd->SetTransparent(1);
    pEnd->EnableMarquee(false);
    pEnd->SetAlignment(TEXT_WRAP_CENTER);
    pEnd->SetVerticalAlignment(TEXT_MIDDLE);
    pEnd->SetFontSizeHandler(CDelegate(this, 0, &ListEndFontSizeThunk));
    pEnd->SetTextColor(ForThemes(ARTIST_COLOUR), COLOR_MODE_SET);
    pEnd->SetTextId(LIST_CUT_SHORT_TEXT);
}

// Two lines of about the rows' artist size fit the line's row height, on every screen.
void CTrackListPanel::ListEndFontSizeThunk(CDelegate* pDelegate, void* pTarget)
{
    CtlLabel* pEnd = static_cast<CTrackListPanel*>(pTarget)->m_pListEndLabel;
    // The result goes back through the delegate's argument. A label 120 high gives 30, so two
    // lines take about half of it; a height below 4 divides to 0, which max raises to 1.
    pDelegate->SetArg(pEnd ? std::max(1, RectHeight(pEnd->GetClientRect()) / 4) : 1);
}

void CTrackListPanel::BuildRow(int32_t nRow)
{
    CRefPtr<CTrackRowHolder> holder(new CTrackRowHolder);
    // The holder goes into m_rows before it is set up, because ShowIdleLook further down finds it
    // through GetRow, which refuses an index not yet in the vector. Pushing in reader order also
    // makes the vector index the reader's row.
    m_rows.push_back(holder);
    holder->Create(m_pScrollPanel->GetContent());
    CtlAdvButton* pButton = holder->GetButton();
    pButton->SetTransparent(1);
    pButton->BindLayout(FindLayoutElement(m_pScrollPanel->GetContentLayout(), ROW_ELEMENT, nRow));

    {
        // The braces end the edit object's life before the content layout is worked on.
        CLayoutEdit edit = pButton->SkinLayoutHook();
        LayoutTrackRowSkin(edit.GetRoot());
    }
    CLayoutNode* pContent = pButton->GetContentLayout();
    LayoutTrackRow(pContent);
    LowerTrackRowTitle(pContent);
    ResetLayoutConditions(pContent);
    // The preview button takes room only where previews are played.
    bool const bPreviewColumn = m_nMode != EModeResults || GetIsPreview() != 0;
    SetLayoutCondition(pContent, 16, bPreviewColumn ? 1 : 0);
    ApplyListRowSkin(pButton);

    CBackButton* pPreview = holder->GetPreviewButton();
    pPreview->SetTransparent(1);
    // Each SetFeedbackKinds call sets the press and the release kind together, so the kind that is
    // to stay is read back and passed in again: here the release kind, on the next line the press
    // kind.
    pPreview->SetFeedbackKinds(9, pPreview->GetReleaseFeedback());
    pButton->SetFeedbackKinds(pButton->GetPressFeedback(), 13);

    ShowIdleLook(nRow, false);

    CtlLabel* pTitle = holder->GetTitle();
    pTitle->EnableMarquee(false);
    pTitle->SetText(GetTrackName(m_pModel, nRow));
    pTitle->SetFont({ ROW_FONT_SIZE, 0, 0, 0 });
    pTitle->SetAlignment(TEXT_LINE_LEFT);
    pTitle->SetTextColor(GetTitleTextColour(), COLOR_MODE_SET);

    CtlLabel* pArtist = holder->GetArtist();
    pArtist->EnableMarquee(false);
    pArtist->SetText(GetTrackArtistName(m_pModel, nRow));
    pArtist->SetFont({ ROW_FONT_SIZE, 0, 0, 0 });
    pArtist->SetAlignment(TEXT_LINE_LEFT);
    pArtist->SetTextColor(ForThemes(ARTIST_COLOUR), COLOR_MODE_SET);

    holder->GetProgressBar()->Show(false);

    // The row number travels as the delegate's argument and is fixed here, so rows must not be
    // inserted, removed or reordered once built; the handlers would then act on the wrong track.
    pButton->SetFocusGainedHandler(CDelegate(this, nRow, &FocusGainedThunk));
    pButton->SetFocusLostHandler(CDelegate(this, nRow, &FocusLostThunk));
    CControl::SetScrollHandler(pButton, m_pScrollPanel->MakeScrollHandler(), true);

    if (HasPreview(nRow))
        pPreview->SetClickHandler(CDelegate(this, nRow, &PreviewTappedThunk));
    pButton->SetClickHandler(CDelegate(this, nRow, &RowTappedThunk));
}

// pTarget is the panel given to the CDelegate in BuildRow, and the delegate's argument is the row.
// The three thunks after this one work the same way.
void CTrackListPanel::FocusGainedThunk(CDelegate* pDelegate, void* pTarget)
{
    static_cast<CTrackListPanel*>(pTarget)->OnRowFocusGained(pDelegate->GetArg());
}

void CTrackListPanel::FocusLostThunk(CDelegate* pDelegate, void* pTarget)
{
    static_cast<CTrackListPanel*>(pTarget)->OnRowFocusLost(pDelegate->GetArg());
}

void CTrackListPanel::PreviewTappedThunk(CDelegate* pDelegate, void* pTarget)
{
    auto* pPanel = static_cast<CTrackListPanel*>(pTarget);
    if (pPanel->m_nMode == EModeResults)
        pPanel->OnResultPreviewTapped(pDelegate->GetArg());
    else
        pPanel->OnRecordingPreviewTapped(pDelegate->GetArg());
}

void CTrackListPanel::RowTappedThunk(CDelegate* pDelegate, void* pTarget)
{
    auto* pPanel = static_cast<CTrackListPanel*>(pTarget);
    switch (pPanel->m_nMode) {
    case EModeResults:
        pPanel->OnResultRowTapped(pDelegate->GetArg());
        break;
    case EModeRecordings:
        pPanel->OnRecordingRowTapped(pDelegate->GetArg());
        break;
    default:
        pPanel->OnPlaylistRowTapped(pDelegate->GetArg());
        break;
    }
}

// Also used while a row is being built. With a theme index other than 0 and 1, a row that has a
// preview keeps the pictures it had.
void CTrackListPanel::ShowIdleLook(int32_t nRow, bool bMarquee)
{
    CTrackRowHolder* pRow = GetRow(nRow);
    if (!pRow)
        return;
    uint32_t const nTheme = GetThemeIndex();
    if (!HasPreview(nRow))
        pRow->SetPreviewImages(NO_PREVIEW_IMAGE, NO_PREVIEW_IMAGE);
    else if (nTheme == 0)
        pRow->SetPreviewImages(PREVIEW_IMAGE, PREVIEW_PRESSED_THEME_0);
    else if (nTheme == 1)
        pRow->SetPreviewImages(PREVIEW_IMAGE, PREVIEW_PRESSED_THEME_1);
    CtlScrollBar* pBar = pRow->GetProgressBar();
    pBar->Show(false);
    // Puts the position back to 0, so that a bar shown again for this row does not start where its
    // last preview stopped.
    pBar->SetContentSize(UNKNOWN_DURATION, 0);
    pRow->GetTitle()->EnableMarquee(bMarquee);
    pRow->GetArtist()->EnableMarquee(bMarquee);
}

void CTrackListPanel::ShowPlayingLook(int32_t nRow)
{
    CTrackRowHolder* pRow = GetRow(nRow);
    if (!pRow)
        return;
    // Until its first sound reaches the speaker the preview is being fetched: the button
    // shows the busy pictures in place of its stop look, and there is no bar yet.
    bool const bWaiting = PreviewState() == EPreviewOpen;
    // This value steers OnTick: from 0 up it turns the busy pictures, at -1 it moves the bar. A
    // Refresh while the preview is still open starts the pictures over at step 0.
    m_nWaitingStep = bWaiting ? 0 : -1;
    uint32_t const nTheme = GetThemeIndex();
    if (bWaiting)
        pRow->SetPreviewImages(BusyFrameAt(0), BusyFrameAt(0));
    else if (nTheme == 0)
        pRow->SetPreviewImages(PLAYING_IMAGE, PLAYING_PRESSED_THEME_0);
    else if (nTheme == 1)
        pRow->SetPreviewImages(PLAYING_IMAGE, PLAYING_PRESSED_THEME_1);
    pRow->GetTitle()->EnableMarquee(true);
    pRow->GetArtist()->EnableMarquee(true);
    pRow->GetProgressBar()->Show(!bWaiting);
}

void CTrackListPanel::CopyRowToItem(int32_t nRow)
{
    // An ended preview is let go before the item changes. A playing or paused one is left alone,
    // so callers that want it stopped must do that themselves.
    if (PreviewState() == EPreviewEnded)
        StopPreview();
    CUserModel* pUserModel = GetUserModel();
    // No row is focused in an empty list or beyond a stored selection past the end: there
    // is nothing to copy, and nothing for the play item to play.
    if (!IsRow(nRow) || !pUserModel) {
        ShowPreviewMenuItem(false);
        return;
    }
    CReplyReader* pModel = m_pModel;
    pUserModel->SetMatchedUrl(GetRecordingMatchedUrl(pModel, nRow));
    pUserModel->SetFullUrl(GetRecordingFullUrl(pModel, nRow));
    pUserModel->SetTrackPreviewUrl(GetPreviewUrl(pModel, nRow));
    pUserModel->SetUserImageUrl(GetRecordingUserImageUrl(pModel, nRow));
    pUserModel->SetAlbumImageUrl(GetAlbumImageUrl(pModel, nRow));
    pUserModel->SetTrackId(GetTrackId(pModel, nRow));
    pUserModel->SetRecordingId(GetRecordingId(pModel, nRow));
    pUserModel->SetTrackName(GetTrackName(pModel, nRow));
    pUserModel->SetArtistName(GetTrackArtistName(pModel, nRow));
    pUserModel->SetAlbumName(GetAlbumName(pModel, nRow));
    pUserModel->SetVideoUrl(GetVideoUrl(pModel, nRow));
    pUserModel->SelectUser(GetRecordingUserName(pModel, nRow));

    // For a search result, a track preview URL gives EPreviewTrack, and without one the kind is
    // EPreviewMatchedPart. With neither URL the kind is still the matched part, but the menu item
    // is hidden, so the kind alone does not prove there is something to play. In a user's list the
    // item stays hidden.
    bool const bTrackPreview = !GetPreviewUrl(pModel, nRow).empty();
    if (m_nMode == EModeResults)
        pUserModel->SetPreviewKind(bTrackPreview ? EPreviewTrack : EPreviewMatchedPart);
    else
        pUserModel->SetPreviewKind(EPreviewFullRecording);

    ShowPreviewMenuItem(m_nMode == EModeResults && (bTrackPreview || !GetRecordingMatchedUrl(pModel, nRow).empty()));
}

// Brings the row marks into line with the player, whoever started or stopped it. On return at most
// one of m_nPlayingRow and m_nPausedRow is set. Running it twice for the same state is harmless,
// since a row already marked just has its playing look set again.
void CTrackListPanel::Refresh()
{
    int32_t const nState = PreviewState();
    if (nState != EPreviewOpen && nState != EPreviewPlaying) {
        EndPlayingLook();
        return;
    }
    if (m_nPlayingRow == -1) {
        if (m_nPausedRow == -1) {
            // Nothing was marked, so the preview was started from outside the rows and is taken to
            // belong to the focused row. Without a valid focused row the mark stays -1 and no row
            // changes its look.
            CopyRowToItem(m_nFocusedRow);
            m_nPlayingRow = IsRow(m_nFocusedRow) ? m_nFocusedRow : -1;
        } else if (m_nPausedRow == m_nFocusedRow) {
            // The paused row goes on. Its data need no copying, because EndPlayingLook put them
            // into the item when it paused.
            m_nPlayingRow = m_nPausedRow;
            m_nPausedRow = -1;
        } else {
            // Another row was paused: what plays now is the focused row, from its start.
            CopyRowToItem(m_nFocusedRow);
            // Say row 3 was paused and the focus moved to row 6: OnRowFocusGained stopped the
            // preview but left row 3 in the item. When play comes, row 6 is copied and started
            // instead. Both marks are now -1, so the next Refresh with a preview running marks row
            // 6.
            m_nPausedRow = -1;
            StartPreview();
            return;
        }
    }
    if (m_nPlayingRow != -1)
        ShowPlayingLook(m_nPlayingRow);
}

void CTrackListPanel::EndPlayingLook()
{
    if (m_nPlayingRow == -1)
        return;
    // Only a preview paused on the focused row can be resumed. If row 3 is paused while row 4 has
    // the focus, the pause is given up: the preview stops and row 4 becomes the current item.
    if (PreviewState() == EPreviewPaused && m_nPlayingRow == m_nFocusedRow)
        m_nPausedRow = m_nPlayingRow;
    else
        m_nPausedRow = -1;
    int32_t const nOld = m_nPlayingRow;
    // Cleared before StopPreview below, so that a Refresh set off by the stop finds no playing row
    // and returns from here at once.
    m_nPlayingRow = -1;
    ShowIdleLook(nOld, GetRow(nOld) && GetRow(nOld)->GetButton()->HasFocus());
    if (m_nPausedRow == -1) {
        StopPreview();
        CopyRowToItem(m_nFocusedRow);
    } else {
        CopyRowToItem(m_nPausedRow);
    }
}

void CTrackListPanel::OnRowFocusGained(int32_t nRow)
{
    if (nRow != m_nPlayingRow)
        ShowIdleLook(nRow, true);
    // Focus coming back to the same row ends here, which leaves the current item and a paused
    // preview as they were.
    if (nRow == m_nFocusedRow)
        return;
    m_nFocusedRow = nRow;
    // While a row plays, the item stays that row's even though the focus moves on; EndPlayingLook
    // copies the focused row once the preview ends.
    if (m_nPlayingRow != -1)
        return;
    if (m_nPausedRow == -1)
        CopyRowToItem(nRow);
    else if (m_nPausedRow != nRow)
        StopPreview();
}

void CTrackListPanel::OnRowFocusLost(int32_t nRow)
{
    if (nRow != m_nPlayingRow)
        ShowIdleLook(nRow, false);
}

void CTrackListPanel::OnResultPreviewTapped(int32_t nRow) { OnPreviewTapped(nRow, EPreviewTrack); }

void CTrackListPanel::OnRecordingPreviewTapped(int32_t nRow) { OnPreviewTapped(nRow, EPreviewFullRecording); }

void CTrackListPanel::OnPreviewTapped(int32_t nRow, int32_t nKind)
{
    // The focus moves first, so that EndPlayingLook compares and copies against the tapped row
    // rather than the one focused before.
    if (CTrackRowHolder* pRow = GetRow(nRow))
        pRow->GetButton()->SetFocus();
    if (nRow == m_nPlayingRow) {
        StopPreview();
        // The look ends here without waiting for a player-state event. If the stop has already run
        // Refresh, no row is marked and this call returns at once.
        EndPlayingLook();
    } else {
        PlayRow(nRow, nKind);
    }
}

void CTrackListPanel::PlayTrackPreview(int32_t nRow) { PlayRow(nRow, EPreviewTrack); }

void CTrackListPanel::PlayFullRecording(int32_t nRow) { PlayRow(nRow, EPreviewFullRecording); }

void CTrackListPanel::PlayRow(int32_t nRow, int32_t nKind)
{
    // A row that is only paused has no playing look to end, so EndPlayingLook returns early for it
    // and its mark is cleared further down.
    if (m_nPlayingRow != -1 || m_nPausedRow != -1) {
        StopPreview();
        EndPlayingLook();
    }
    CopyRowToItem(nRow);
    std::u16string const url = nKind == EPreviewTrack ? GetPreviewUrl(m_pModel, nRow) : GetRecordingFullUrl(m_pModel, nRow);
    CUserModel* pUserModel = GetUserModel();
    if (url.empty() || !pUserModel || !IsRow(nRow))
        return;
    // Must follow CopyRowToItem, which sets a kind of its own from the mode. StartPreview is given
    // no row, so the item and the kind have to be in place before it runs.
    pUserModel->SetPreviewKind(nKind);
    m_nPausedRow = -1;
    // Marked before StartPreview, so that a Refresh during the start finds this row and does not
    // take the focused one instead.
    m_nPlayingRow = nRow;
    StartPreview();
    // Shows the busy or playing look right away. If the start left the player neither open nor
    // playing, this takes the mark off again through EndPlayingLook.
    Refresh();
}

void CTrackListPanel::OnTick()
{
    // With no playing row the index is -1, GetRow gives null and the tick is ignored.
    CTrackRowHolder* pRow = GetRow(m_nPlayingRow);
    CAppServices* pServices = Services();
    if (!pRow || !pServices)
        return;
    if (m_nWaitingStep >= 0) {
        int32_t const nFrame = BusyFrameAt(++m_nWaitingStep);
        pRow->SetPreviewImages(nFrame, nFrame);
        return;
    }
    int32_t nDuration = pServices->GetPreviewDuration();
    if (nDuration <= 0)
        nDuration = UNKNOWN_DURATION;
    int32_t const nPosition = pServices->GetPreviewPosition();
    // The position is capped at the content size. With an unknown duration the size is 1000, so a
    // position of 1200 shows as a full bar.
    pRow->GetProgressBar()->SetContentSize(nDuration, std::min(nDuration, nPosition));
}

void CTrackListPanel::OnResultRowTapped(int32_t nRow)
{
    // Opening the row that is playing lets its preview go on into the details; opening another row
    // stops it.
    if (nRow != m_nPlayingRow)
        StopPreview();
    int32_t* pLastMode = GetLastSearchMode();
    if (!pLastMode || (*pLastMode != 0 && *pLastMode != 1))
        return;
    // Tells OnViewHidden to leave the stored selection alone; otherwise it would replace the
    // opened row with the playing or focused one.
    m_bActive = 0;
    if (int32_t* pSelected = GetSelectedResultIndex())
        *pSelected = nRow;
    CopyRowToItem(nRow);
    PushHistory(EViewResults, CDelegate(nullptr, 0, &StopPreviewThunk));
    // From here a player event must not reach Refresh, which could copy the focused row over the
    // item the details view is about to show.
    m_playerStateListener.Unsubscribe();
    if (CAppUi* pApp = GetAppUi())
        pApp->ShowView(EViewRecordingDetails);
}

void CTrackListPanel::OnRecordingRowTapped(int32_t nRow) { OpenUserRow(nRow); }

void CTrackListPanel::OnPlaylistRowTapped(int32_t nRow) { OpenUserRow(nRow); }

void CTrackListPanel::OpenUserRow(int32_t nRow)
{
    CUserModel* pUserModel = GetUserModel();
    if (!pUserModel)
        return;
    // Checked before anything is written, so a refused tap leaves the selection, the item and the
    // running preview untouched.
    if (pUserModel->IsHistoryFull()) {
        if (CAppServices* pServices = Services())
            pServices->ShowMessage(HISTORY_FULL_TEXT, ERROR_ICON);
        return;
    }
    if (pUserModel->GetUserName().empty())
        return;
    bool const bRecordings = m_nMode == EModeRecordings;
    if (bRecordings)
        pUserModel->SetHistoryRecordingsSelection(nRow);
    else
        pUserModel->SetHistoryPlaylistSelection(nRow);
    CopyRowToItem(nRow);
    pUserModel->SetPreviewKind(EPreviewFullRecording);
    m_bActive = 0;
    // Both delegates stop the preview; the first also pops the item that Build pushed for this
    // list.
    PushHistory(bRecordings ? EViewUserRecordings : EViewUserPlaylist, CDelegate(nullptr, 0, &StopPreviewAndPopItemThunk),
        CDelegate(nullptr, 0, &StopPreviewThunk));
    m_playerStateListener.Unsubscribe();
    // Stopped only after the listener has left. Otherwise the stop could run EndPlayingLook, which
    // copies the focused row over the one just opened.
    StopPreview();
    if (CAppUi* pApp = GetAppUi())
        pApp->ShowView(EViewTrackDetails);
}

void CTrackListPanel::OnViewHidden()
{
    // Both listeners leave before the StopPreview below, so it cannot run Refresh on a panel that
    // is going away. The tick is still subscribed even after a row was opened.
    m_playerStateListener.Unsubscribe();
    m_tickListener.Unsubscribe();
    if (!m_bActive)
        return;
    // If row 7 plays while row 9 has the focus, 7 is stored and goes on playing. A new panel over
    // the same page then focuses row 7, and its first Refresh marks it as playing.
    int32_t nKeep = m_nPlayingRow;
    if (nKeep == -1) {
        nKeep = m_nFocusedRow;
        StopPreview();
    }
    if (m_nMode == EModeResults) {
        if (int32_t* pSelected = GetSelectedResultIndex())
            *pSelected = nKeep;
    } else if (CUserModel* pUserModel = GetUserModel()) {
        if (m_nMode == EModeRecordings)
            pUserModel->SetRecordingsSelection(nKeep);
        else
            pUserModel->SetPlaylistSelection(nKeep);
    }
}

void CTrackListPanel::OnPlayerStateEvent(void*) { Refresh(); }

void CTrackListPanel::OnTickEvent(void*) { OnTick(); }

void CTrackListPanel::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    // The layout tree is created partway through Build, so a resize that arrives earlier has
    // nothing to lay out.
    if (m_layout)
        ApplyInnerLayout(this, m_layout.Get());
}

void BindTrackListFrame(CLayoutNode* pElement, CCaptionBinder* pCaption, CTrackListPanel* pList)
{
    // The frame has to be laid out first, since the two elements bound below are looked up in it.
    LayoutViewFrame(pElement);
    pCaption->GetBar()->BindLayout(FindLayoutElement(pElement, 114, -1));
    pList->BindLayout(FindLayoutElement(pElement, 69, -1));
}
