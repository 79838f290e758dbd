#pragma once
// A row of the track list: the title, the artist, the preview button (a CBackButton) and a
// download progress bar on the track list's row skin. The list panel gives the row its
// skin and content trees (LayoutTrackRowSkin, LayoutTrackRow) and the children their
// texts; the holder makes the children and places them by content id (18 to 21).

#include "controls/ControlHolder.h"
#include "controls/CtlAdvButton.h"
#include "controls/CtlScrollBar.h"
#include "screens/BackButton.h"

class CTrackRowHolder : public CControlHolder {
public:
    void Create(CControl* pParent) override;
    // The preview button's normal and focused picture, and its pressed one.
    void SetPreviewImages(int32_t nImageId, int32_t nPressedImageId);

    CtlAdvButton* GetButton() const { return static_cast<CtlAdvButton*>(GetControl()); }
    CtlLabel* GetTitle() const { return m_pTitle; }
    CtlLabel* GetArtist() const { return m_pArtist; }
    CBackButton* GetPreviewButton() const { return m_pPreview; }
    CtlScrollBar* GetProgressBar() const { return m_pProgress; }

private:
    CtlLabel* m_pTitle { nullptr };
    CtlLabel* m_pArtist { nullptr };
    CBackButton* m_pPreview { nullptr };
    CtlScrollBar* m_pProgress { nullptr };
};

// The read-only progress bar of a row (0 to 100, empty): the track's middle 41 (theme 0)
// or 44 (theme 1), the fill 47, nothing else.
CtlScrollBar* CreateRowProgressBar(CControl* pParent);
