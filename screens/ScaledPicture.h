#pragma once
// The background painter of the home and searching views: it fills its panel with the
// theme's background colour and draws one picture across the panel's top, scaled to the
// panel's width and to the height of a title bar (75/800 of the screen's longer side). The
// scaled copy is kept until the picture or the panel's area changes. A view keeps it as a
// member and hands it to CtlPanel::SetBackgroundPainter. UI thread only.

#include "shell/BackgroundPainter.h"
#include "shell/Bitmap.h"
#include "shell/layout.h"

class CScaledPicture : public CBackgroundPainter {
public:
    CScaledPicture() = default;
    ~CScaledPicture() override;

    // 0: no picture. The copy is made again at the next paint.
    void SetImageId(int32_t nImageId);
    int32_t GetImageId() const { return m_nImageId; }
    // Where the picture goes, relative to the painted area.
    const RECT& GetImageRect() const { return m_rcImage; }
    CBitmap* GetCachedImage() const { return m_cached.Get(); }

    // Fills the clip and draws the picture when it meets it. A picture id the resource
    // registry does not know is its error code 1.
    void Paint(CGraphics* pGraphics, const RECT& rcArea, const RECT& rcClip) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

private:
    int32_t m_nImageId { 0 };
    CRefPtr<CBitmap> m_cached;
    RECT m_rcImage {};
    RECT m_rcArea {};
    CRefPtr<CLayoutNode> m_layout;
};
