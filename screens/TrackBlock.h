#pragma once
// The head of the recording and track details: the album picture (#126) with the track
// (#127), artist (#128) and album (#129) names beside it, from the user model's current
// item. The names are one line each, left, scrolling when too long, their font following
// their height. The album picture shows the placeholder until the user model's reply
// brings the picture at the size it is shown. UI thread only.

#include "controls/CtlLabel.h"

struct SPictureResult;
class CLayoutNode;

// The album placeholder of the theme: 189, or 326 under theme 1.
int32_t GetAlbumPlaceholderImage();

class CTrackBlock {
public:
    // The four labels under the parent, in the order picture, track, artist, album; the
    // track name in bold when asked.
    void Build(CControl* pParent, bool bBoldTrackName);
    void Bind(CLayoutNode* pContent);
    // The album picture at the picture label's client rectangle (the user model's reply
    // comes on the album-picture channel).
    void RequestAlbumPicture();
    // The picture when the reply is ok, else the placeholder.
    void OnAlbumPicture(const SPictureResult& result);

    CtlLabel* GetAlbumPicture() const { return m_pAlbumPicture; }
    CtlLabel* GetTrackName() const { return m_pTrackName; }
    CtlLabel* GetArtistName() const { return m_pArtistName; }
    CtlLabel* GetAlbumName() const { return m_pAlbumName; }

private:
    CtlLabel* m_pAlbumPicture { nullptr };
    CtlLabel* m_pTrackName { nullptr };
    CtlLabel* m_pArtistName { nullptr };
    CtlLabel* m_pAlbumName { nullptr };
};

// A one-line name label (alignment 3 with marquee, automatic font size) under the parent.
CtlLabel* MakeNameLabel(CControl* pParent, const std::u16string& text, uint32_t nColour, bool bBold);
// A picture label under the parent showing the picture result's scaled copy, else the image.
void ShowPictureResult(CtlLabel* pLabel, const SPictureResult& result, int32_t nFallbackImage);
