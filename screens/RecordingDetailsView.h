#pragma once
// View 13: the page of one search result. The results list makes the picked result the
// user model's current item and shows this view. It shows the track block, the user whose
// recording matched (with that user's picture), three preview rows (the track's preview,
// the matched part of the user's recording and, in an extended part the user opens and
// closes, the user's whole recording), buttons to the user's recordings (view 10),
// playlist (view 11) and profile (view 15), the video, buy and lyrics links and the
// credits footer, all in one scroll panel.
//
// Building the view cancels whatever the user model had under way and asks for the
// videos, buy links, lyrics link and the user's information, recordings and playlist; the
// replies come on the user model's channels and fill the page in while it is shown. The
// pictures are asked for once their sizes are known: the album picture after each layout
// that follows a size change (LayoutFooter), the user picture at the size of #134 through
// a deferred message. The preview rows follow the preview player's state and the tick.
// UI thread only.

#include "controls/CtlButton.h"
#include "screens/DetailsIcons.h"
#include "screens/DetailsView.h"
#include "screens/PreviewRowHolder.h"

class CRecordingDetailsView : public CDetailsView {
public:
    // The preview rows by the row index the view keeps as the displayed row.
    enum TRow : int32_t {
        ERowNone = -1,
        ERowMatched = 0,
        ERowTrack = 1,
        ERowFull = 2,
        ROW_COUNT = 3,
    };

    CRecordingDetailsView();
    ~CRecordingDetailsView() override;

    // Builds the view under the parent; a failure deletes the half-built view and passes on.
    static CRecordingDetailsView* Create(CControl* pParent);

    void BindLayout(CLayoutNode* pElement) override;
    void OnHidden() override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

    // The deferred message's work: the user picture at the size of #134 once #134 has been
    // solved; until then the request waits for the next layout of the content.
    void RequestUserPicture();
    // The extended-part row: the model's flag flipped, the user part opened or closed.
    void ToggleExtendedPart();
    // As every details page's, then the user picture's request posted again while it waits.
    void LayoutFooter() override;
    // The back action of the entries the recordings and playlist buttons push: the preview
    // stops, the item those views saved comes back and the matched part is the kind again.
    static void ReturnToRecordingDetails(CDelegate* pDelegate, void* pTarget);

    // --- What the view shows, for the tests.
    CtlLabel* GetUserPicture() const { return m_pUserPicture; }
    CPreviewRowHolder* GetPreviewRow(TRow nRow) const { return m_previewRows[nRow].Get(); }
    CPreviewRowHolder* GetExtendedRow() const { return m_extendedRow.Get(); }
    CtlButton* GetRecordingsButton() const { return m_pRecordingsButton; }
    CtlButton* GetPlaylistButton() const { return m_pPlaylistButton; }
    CtlButton* GetProfileButton() const { return m_pProfileButton; }
    int32_t GetDisplayedRow() const { return m_nDisplayedRow; }
    bool HasRecordings() const { return m_bHasRecordings != 0; }
    bool HasPlaylist() const { return m_bHasPlaylist != 0; }
    bool IsUserPicturePending() const { return m_bUserPicturePending != 0; }
    bool IsUserPictureQueued() const { return m_userPictureMessage.IsQueued(); }

private:
    class CUserPictureMessage : public CEventMessage {
    public:
        explicit CUserPictureMessage(CRecordingDetailsView* pView)
            : CEventMessage(true)
            , m_pView(pView)
        {
        }
        void Execute() override { m_pView->RequestUserPicture(); }

    private:
        CRecordingDetailsView* m_pView;
    };

    void Build(CControl* pParent);
    void BuildPreviewRows(CControl* pContent);
    CtlButton* MakeUserButton(CControl* pContent, int32_t nCaptionId, uint32_t nColour);
    void SetInitialFocus();
    void SubscribeAll();
    void UnsubscribeAll();
    void StartRequests();
    // The rows as the player-state table gives them for the state.
    void ShowPlayerState(int32_t nState);
    // Condition 9: the extended part, isVideo and isLyrics.
    int32_t ExtendedCondition() const;
    bool IsExtendedOpen() const;
    void PostUserPictureRequest();

    // Listeners.
    void OnUserPicture(void* pPayload);
    void OnUserInformation(void* pPayload);
    void OnUserRecordings(void* pPayload);
    void OnUserPlaylist(void* pPayload);
    void OnPlayerState(void* pPayload);
    void OnTick(void* pPayload);

    // Clicks.
    void OnMatchedRowClicked();
    void OnTrackRowClicked();
    void OnFullRowClicked();
    void OnRecordingsClicked();
    void OnPlaylistClicked();
    void OnProfileClicked();

    TChannelListener<CRecordingDetailsView> m_userPictureListener { this, GetUserImageChannel,
                                                                    &CRecordingDetailsView::OnUserPicture };
    TChannelListener<CRecordingDetailsView> m_userInformationListener {
        this, GetUserInformationChannel, &CRecordingDetailsView::OnUserInformation
    };
    TChannelListener<CRecordingDetailsView> m_userRecordingsListener { this, GetUserRecordingsChannel,
                                                                       &CRecordingDetailsView::OnUserRecordings };
    TChannelListener<CRecordingDetailsView> m_userPlaylistListener { this, GetUserPlaylistChannel,
                                                                     &CRecordingDetailsView::OnUserPlaylist };
    CUserPictureMessage m_userPictureMessage { this };
    uint8_t m_bUserPicturePending { 0 };
    TChannelListener<CRecordingDetailsView> m_playerStateListener { this, GetPlayerStateChannel,
                                                                    &CRecordingDetailsView::OnPlayerState };
    TChannelListener<CRecordingDetailsView> m_tickListener { this, GetTickChannel, &CRecordingDetailsView::OnTick };

    CtlLabel* m_pUserPicture { nullptr };
    CRefPtr<CPreviewRowHolder> m_previewRows[ROW_COUNT];
    CRefPtr<CPreviewRowHolder> m_extendedRow;
    CtlButton* m_pRecordingsButton { nullptr };
    CtlButton* m_pPlaylistButton { nullptr };
    CtlButton* m_pProfileButton { nullptr };
    uint8_t m_bHasRecordings { 0 };
    uint8_t m_bHasPlaylist { 0 };
    int32_t m_nDisplayedRow { ERowNone };
    // The row whose preview is being fetched, and the step of its waiting look.
    int32_t m_nWaitingRow { ERowNone };
    int32_t m_nWaitingStep { 0 };
    int32_t m_nTrackPreviewIcon { PLAY_ICON };
};
