#pragma once
// View 14: the page of one track the user picked in another user's recordings (view 10)
// or playlist (view 11). The smaller sibling of the recording details: the track block,
// one preview row (the kind the list gave the item: the user's whole recording), the
// video, buy and lyrics links and the credits footer in one scroll panel, under a title
// that names the user. Building it cancels what the user model had under way and asks for
// the links; the album picture is asked for after each layout that follows a size change.
// Going back is the list's history entry. UI thread only.

#include "screens/CaptionBinder.h"
#include "screens/DetailsFooter.h"
#include "screens/DetailsLinks.h"
#include "screens/PreviewRowHolder.h"
#include "screens/TrackBlock.h"
#include "shell/CtlScrollPanel.h"
#include "shell/Events.h"
#include "shell/View.h"

class CTrackDetailsView : public CAppView {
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
    // The row's bar, whatever the state: the preview's position against its duration.
    void OnTick(void* pPayload);
    // The scroll panel's layout handler after a size change: the album picture at its size,
    // the footer texts' heights; then it removes itself and asks for another layout.
    void LayoutFooter();

    // --- What the view shows, for the tests.
    CCaptionBinder* GetCaption() const { return m_caption.Get(); }
    CtlScrollPanel* GetScrollPanel() const { return m_pScrollPanel; }
    const CTrackBlock& GetTrackBlock() const { return m_track; }
    CPreviewRowHolder* GetPreviewRow() const { return m_previewRow.Get(); }
    const CDetailsLinks& GetLinks() const { return m_links; }
    const CDetailsFooter& GetFooter() const { return m_footer; }

private:
    void Build(CControl* pParent);
    void SubscribeAll();
    void UnsubscribeAll();
    void StartRequests();
    void OnPreviewClicked();

    void OnAlbumPicture(void* pPayload);
    void OnVideos(void* pPayload);
    void OnBuyLinks(void* pPayload);
    void OnLyricsLink(void* pPayload);

    TChannelListener<CTrackDetailsView> m_albumPictureListener { this, GetAlbumImageChannel,
                                                                 &CTrackDetailsView::OnAlbumPicture };
    TChannelListener<CTrackDetailsView> m_videosListener { this, GetVideosChannel, &CTrackDetailsView::OnVideos };
    TChannelListener<CTrackDetailsView> m_buyLinksListener { this, GetBuyLinksChannel, &CTrackDetailsView::OnBuyLinks };
    TChannelListener<CTrackDetailsView> m_lyricsLinkListener { this, GetLyricsLinkChannel,
                                                               &CTrackDetailsView::OnLyricsLink };
    TChannelListener<CTrackDetailsView> m_playerStateListener { this, GetPlayerStateChannel,
                                                                &CTrackDetailsView::OnPlayerState };
    TChannelListener<CTrackDetailsView> m_tickListener { this, GetTickChannel, &CTrackDetailsView::OnTick };

    CRefPtr<CCaptionBinder> m_caption;
    CtlScrollPanel* m_pScrollPanel { nullptr };
    CTrackBlock m_track;
    CRefPtr<CPreviewRowHolder> m_previewRow;
    CDetailsLinks m_links;
    CDetailsFooter m_footer;
};
