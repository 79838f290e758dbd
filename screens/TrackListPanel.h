#pragma once
// The scrolling list of tracks that three views show: the results of the last search
// (mode 0, view 4), a user's recordings (mode 1, view 10) and a user's playlist (mode 2,
// view 11). Each row shows the track's name and artist, a preview button and a thin
// progress bar. The list plays a row's preview in place, shows which row plays and how
// far, keeps the user model's current item in step with the focused row (so that the main
// menu's play item and the preview soft keys act on it) and opens a row: view 13 for a
// search result, view 14 for a recording or playlist entry.
//
// How a view uses it: create it in the view's build with the reader it lists, the mode and
// the view's title-bar holder (modes 1 and 2 write their title into its title label),
// bind it to the frame's content element (#69 of LayoutViewFrame) in the view's layout
// binding, and call OnViewHidden from the view's OnHidden. The panel lays out its own tree
// (LayoutListPanel) whenever it is resized. It is filled once, at creation: a view that
// lists another page builds a new panel. A row index is the reader's flat row
// (GetTrackName and its siblings), 0 to GetRowCount() - 1.
//
// It hears the player-state channel (the preview's look follows GetPreviewState) and the
// tick (the playing row's bar, or its busy pictures while the preview is fetched). UI
// thread only.

#include "controls/CtlLabel.h"
#include "controls/CtlPanel.h"
#include "controls/CtlScrollPanel.h"
#include "screens/TrackRowHolder.h"
#include "shell/Events.h"

#include <string>
#include <vector>

class CCaptionBinder;
class CReplyReader;

class CTrackListPanel : public CtlPanel {
public:
    enum TMode : int32_t {
        EModeResults = 0,
        EModeRecordings = 1,
        EModePlaylist = 2,
    };

    // Image ids of the rows' preview button.
    static constexpr int32_t PREVIEW_IMAGE = 190;
    static constexpr int32_t NO_PREVIEW_IMAGE = 191;
    static constexpr int32_t PREVIEW_PRESSED_THEME_0 = 192;
    static constexpr int32_t PREVIEW_PRESSED_THEME_1 = 323;
    static constexpr int32_t PLAYING_IMAGE = 193;
    static constexpr int32_t PLAYING_PRESSED_THEME_0 = 194;
    static constexpr int32_t PLAYING_PRESSED_THEME_1 = 319;

    CTrackListPanel();
    ~CTrackListPanel() override;

    // A new panel under the parent listing the reader's top page in the mode; pOwner is the
    // view's title bar. Modes 1 and 2 push the user model's current item on its history
    // (the view's history entry pops it again). The row of the mode's stored selection (the
    // model's selected result, the user model's recordings or playlist row; row 0 for -1)
    // takes the focus; a selection beyond the last row leaves every row unfocused.
    static CTrackListPanel* Create(CControl* pParent, CReplyReader* pModel, int32_t nMode, CCaptionBinder* pOwner);

    // The owning view goes away: the listeners leave, and unless a row was opened the
    // playing row (else the focused row, and then the preview stops) becomes the mode's
    // stored selection. A playing preview goes on.
    void OnViewHidden();

    // --- What the list shows (also for the views built on it and for tests).
    int32_t GetMode() const { return m_nMode; }
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rows.size()); }
    // The row's holder (title, artist, preview button, progress bar), none out of range.
    CTrackRowHolder* GetRow(int32_t nRow) const;
    CtlScrollPanel* GetScrollPanel() const { return m_pScrollPanel; }
    CtlLabel* GetEmptyLabel() const { return m_pEmptyLabel; }
    // The line under the rows of a list whose reply held more tracks than its page; none
    // for a list shown whole.
    CtlLabel* GetListEndLabel() const { return m_pListEndLabel; }
    CLayoutNode* GetLayoutRoot() const { return m_layout.Get(); }
    // Modes 1 and 2: "<user>'s recordings (<total>)" or "<user>'s playlist (<total>)".
    const std::u16string& GetTitle() const { return m_strTitle; }
    // -1 for none.
    int32_t GetPlayingRow() const { return m_nPlayingRow; }
    int32_t GetPausedRow() const { return m_nPausedRow; }
    int32_t GetFocusedRow() const { return m_nFocusedRow; }
    // Cleared once a row was opened.
    bool IsActive() const { return m_bActive != 0; }
    // Mode 0: the track has a preview URL; modes 1 and 2: the recording has a full URL.
    bool HasPreview(int32_t nRow) const;

    // --- The list's steps, in the order the list runs them.
    // The row into the user model's current item (an ended preview is stopped first); the
    // preview kind; main-menu item 0. A row outside the list copies nothing and hides item 0.
    void CopyRowToItem(int32_t nRow);
    // The row looks follow the preview state (run on every player-state event).
    void Refresh();
    void EndPlayingLook();
    // The preview buttons (only rows with a preview have the action): the row takes the
    // focus; the playing row stops, any other row plays. Mode 0 plays the track preview,
    // modes 1 and 2 the full recording.
    void OnResultPreviewTapped(int32_t nRow);
    void OnRecordingPreviewTapped(int32_t nRow);
    // What those two play: any row playing or paused stops first; a row without the URL of
    // the kind starts nothing.
    void PlayTrackPreview(int32_t nRow);
    void PlayFullRecording(int32_t nRow);
    // A tap on a row opens it: a search result (when the last search was a sing or grab
    // search) in view 13; a recording or playlist entry in view 14, unless the user model's
    // history is full (message 49) or there is no current user.
    void OnResultRowTapped(int32_t nRow);
    void OnRecordingRowTapped(int32_t nRow);
    void OnPlaylistRowTapped(int32_t nRow);
    void OnRowFocusGained(int32_t nRow);
    void OnRowFocusLost(int32_t nRow);
    // The playing row's bar: the preview's duration (1000 when unknown) against its position;
    // while its preview is still open, the next busy picture on its button instead.
    void OnTick();

    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

private:
    static void FocusGainedThunk(CDelegate* pDelegate, void* pTarget);
    static void FocusLostThunk(CDelegate* pDelegate, void* pTarget);
    static void PreviewTappedThunk(CDelegate* pDelegate, void* pTarget);
    static void RowTappedThunk(CDelegate* pDelegate, void* pTarget);
    static void ListEndFontSizeThunk(CDelegate* pDelegate, void* pTarget);

    void Build(CControl* pParent, CReplyReader* pModel, int32_t nMode, CCaptionBinder* pOwner);
    void SetTrackListTitle();
    void FillTrackList();
    void BuildRow(int32_t nRow);
    void BuildListEnd(int32_t nCount);
    // The preview taps of both modes, which differ only in the kind they play.
    void OnPreviewTapped(int32_t nRow, int32_t nKind);
    // The preview of a row of the kind (2 the track preview, 1 the full recording).
    void PlayRow(int32_t nRow, int32_t nKind);
    void OpenUserRow(int32_t nRow);
    void ShowIdleLook(int32_t nRow, bool bMarquee);
    void ShowPlayingLook(int32_t nRow);
    bool IsRow(int32_t nRow) const { return nRow >= 0 && nRow < GetRowCount(); }
    // The mode's stored selection.
    int32_t GetStoredSelection() const;
    void OnPlayerStateEvent(void* pPayload);
    void OnTickEvent(void* pPayload);

    TChannelListener<CTrackListPanel> m_playerStateListener { this, GetPlayerStateChannel,
                                                              &CTrackListPanel::OnPlayerStateEvent };
    TChannelListener<CTrackListPanel> m_tickListener { this, GetTickChannel, &CTrackListPanel::OnTickEvent };
    CRefPtr<CLayoutNode> m_layout;
    CtlScrollPanel* m_pScrollPanel { nullptr };
    CtlLabel* m_pEmptyLabel { nullptr };
    CtlLabel* m_pListEndLabel { nullptr };
    std::u16string m_strTitle;
    CReplyReader* m_pModel { nullptr };
    std::vector<CRefPtr<CTrackRowHolder>> m_rows;
    CCaptionBinder* m_pOwner { nullptr };
    int32_t m_nPlayingRow { -1 };
    int32_t m_nPausedRow { -1 };
    int32_t m_nFocusedRow { -1 };
    // The playing row's step of its waiting look, -1 once its preview plays.
    int32_t m_nWaitingStep { -1 };
    uint8_t m_bActive { 1 };
    int32_t m_nMode { EModeResults };
};

// The frame of the views that show a track list (4, 10 and 11): LayoutViewFrame on the
// view's element, the title bar on #114 and the list on #69.
void BindTrackListFrame(CLayoutNode* pElement, CCaptionBinder* pCaption, CTrackListPanel* pList);
