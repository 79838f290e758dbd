#pragma once
// What the recording details (view 13) and the track details (view 14) have in common:
// the title bar over one scroll panel whose content holds the track block, the rows each
// page adds, the video, buy and lyrics links and the credits footer; the requests for the
// links and the replies that fill in the album picture and the links while the page is
// shown; the album picture and the footer's measured texts after each layout that follows
// a size change (LayoutFooter). UI thread only.

#include "controls/CtlScrollPanel.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "screens/DetailsFooter.h"
#include "screens/DetailsLinks.h"
#include "screens/TrackBlock.h"
#include "shell/Events.h"

#include <string>

class CUserModel;

class CDetailsView : public CAppView {
public:
    // The scroll panel's layout handler after a size change: the album picture at its size,
    // the footer texts' heights; then it removes itself and asks for another layout.
    virtual void LayoutFooter();

    // --- What the view shows, for the tests.
    CCaptionBinder* GetCaption() const { return m_caption.Get(); }
    CtlScrollPanel* GetScrollPanel() const { return m_pScrollPanel; }
    const CTrackBlock& GetTrackBlock() const { return m_track; }
    const CDetailsLinks& GetLinks() const { return m_links; }
    const CDetailsFooter& GetFooter() const { return m_footer; }

protected:
    // The view under the parent on a cleared background, soft keys 0 and 14, the title bar
    // with the title, the scroll panel and the track block at the top of its content (the
    // track name bold when asked); the content.
    CtlPanel* BuildFrame(CControl* pParent, const std::u16string& title, bool bBoldTrackName);
    // The listeners of the album picture and the links, in that order.
    void SubscribeParts();
    void UnsubscribeParts();
    // Whatever the user model had under way cancelled, then the videos (with isVideo), the
    // buy links and the lyrics link (with isLyrics) asked for; the model, none without one.
    CUserModel* StartLinkRequests();
    void InstallLayoutFooter();
    // The links' rows, the scroll panel and the title bar go (the destructors' part).
    void ReleaseFrame();

    CRefPtr<CCaptionBinder> m_caption;
    CtlScrollPanel* m_pScrollPanel { nullptr };
    CTrackBlock m_track;
    CDetailsLinks m_links;
    CDetailsFooter m_footer;

private:
    void OnAlbumPicture(void* pPayload);
    void OnVideos(void* pPayload);
    // A buy row the reply enabled is shown: condition 14 at 1 and another layout.
    void OnBuyLinks(void* pPayload);
    void OnLyricsLink(void* pPayload);

    TChannelListener<CDetailsView> m_albumPictureListener { this, GetAlbumImageChannel, &CDetailsView::OnAlbumPicture };
    TChannelListener<CDetailsView> m_videosListener { this, GetVideosChannel, &CDetailsView::OnVideos };
    TChannelListener<CDetailsView> m_buyLinksListener { this, GetBuyLinksChannel, &CDetailsView::OnBuyLinks };
    TChannelListener<CDetailsView> m_lyricsLinkListener { this, GetLyricsLinkChannel, &CDetailsView::OnLyricsLink };
};
