#pragma once
// View 14: the page of one track the user picked in another user's recordings (view 10)
// or playlist (view 11). The smaller sibling of the recording details: the track block,
// one preview row (the kind the list gave the item: the user's whole recording), the
// video, buy and lyrics links and the credits footer in one scroll panel, under a title
// that names the user. Building it cancels what the user model had under way and asks for
// the links; the album picture is asked for after each layout that follows a size change.
// Going back is the list's history entry. UI thread only.

#include "screens/DetailsView.h"
#include "screens/PreviewRowHolder.h"

class CTrackDetailsView : public CDetailsView {
public:
    CTrackDetailsView();
    ~CTrackDetailsView() override;

    // Builds the view under the parent; a failure deletes the half-built view and passes on.
    static CTrackDetailsView* Create(CControl* pParent);

    void BindLayout(CLayoutNode* pElement) override;
    void OnHidden() override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

    // The preview row follows the player (the event itself is not looked at).
    void OnPlayerState(void* pPayload);
    // The row's bar, whatever the state: the preview's position against its duration; while
    // the preview is fetched, the next busy picture on the row too.
    void OnTick(void* pPayload);

    // --- What the view shows, for the tests.
    CPreviewRowHolder* GetPreviewRow() const { return m_previewRow.Get(); }

private:
    void Build(CControl* pParent);
    void SubscribeAll();
    void UnsubscribeAll();
    void OnPreviewClicked();

    TChannelListener<CTrackDetailsView> m_playerStateListener { this, GetPlayerStateChannel,
                                                                &CTrackDetailsView::OnPlayerState };
    TChannelListener<CTrackDetailsView> m_tickListener { this, GetTickChannel, &CTrackDetailsView::OnTick };

    CRefPtr<CPreviewRowHolder> m_previewRow;
    // The step of the row's waiting look while its preview is fetched, else -1.
    int32_t m_nWaitingStep { -1 };
};
