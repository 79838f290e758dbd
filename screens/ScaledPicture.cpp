/*
 * Splits the work between two calls: OnResize solves a one-element layout for the picture's
 * rectangle, and Paint makes the scaled bitmap when it first needs it. Both a new picture id and a
 * changed area just drop the bitmap, so the next paint rebuilds it at the current size.
 */
#include "screens/ScaledPicture.h"

#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/LayoutNotation.h"
#include "shell/Resources.h"

using namespace LayoutNotation;

CScaledPicture::~CScaledPicture()
{
    m_cached = nullptr;
    m_layout = nullptr;
}

void CScaledPicture::SetImageId(int32_t nImageId)
{
    m_nImageId = nImageId;
    m_cached = nullptr;
}

void CScaledPicture::OnResize(const RECT& rcNew, const RECT&)
{
    // The layout is built once; later calls only pin it to the new area and solve it again. On a
    // screen whose longer side is 1280 the strip is 1280 * 75 / 800 = 120 high.
    if (!m_layout) {
        // The strip of a title bar's height along the top of the area.
        m_layout = CreateLayoutRoot();
        Builder b(m_layout.Get());
        b.Begin(0).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(L(75, 800)).End();
        ResetLayoutConditions(m_layout.Get());
    }
    if (RectDiffers(rcNew, m_rcArea))
        m_cached = nullptr;
    PinLayoutElement(m_layout.Get(), rcNew);
    SolveLayout(m_layout.Get(), GetScreenRect());
    m_rcArea = rcNew;
    m_rcImage = GetLayoutRect(FindLayoutElement(m_layout.Get(), 0, -1), LayoutFrameParentContent);
}

void CScaledPicture::Paint(CGraphics* pGraphics, const RECT& rcArea, const RECT& rcClip)
{
    int32_t const nWidth = RectWidth(m_rcImage), nHeight = RectHeight(m_rcImage);
    // Until the first OnResize the rectangle is empty, so no bitmap is requested, and the
    // background is still filled below.
    if (!m_cached && m_nImageId != 0 && nWidth > 0 && nHeight > 0)
        m_cached = GetResourceImage(m_nImageId, SCALE_STRETCH, { 0, 0, nWidth, nHeight });
    pGraphics->SetFillColor(GetBackgroundColour(), COLOR_MODE_SET);
    pGraphics->SetLineColor(0, COLOR_MODE_NONE);
    // Without an outline a rectangle leaves out its last column and row: one more of each
    // fills the clip.
    pGraphics->DrawRectangle({ rcClip.left, rcClip.top, rcClip.right + 1, rcClip.bottom + 1 });
    if (!m_cached)
        return;
    // The layout rectangle is relative to the area: a picture at 0 to 320 in an area starting at
    // 10 is drawn from 10 to 330.
    RECT const rcDest { rcArea.left + m_rcImage.left, rcArea.top + m_rcImage.top, rcArea.left + m_rcImage.right,
        rcArea.top + m_rcImage.bottom };
    if (RectWidth(IntersectRects(rcDest, rcClip)) > 0)
        DrawImage(pGraphics, m_cached.Get(), rcDest.left, rcDest.top, RECT {});
}
