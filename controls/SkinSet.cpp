/*
 * Paints a frame of any size from nine pictures: four corners of fixed size, four edges and a
 * centre stretched between them. SetPart names the pictures, Prepare fetches those not yet held,
 * and Draw only paints what is there, so Prepare has to run first. Pictures are fetched for one
 * size, so DropImages must come before Prepare when the size or the corners change.
 */
#include "controls/SkinSet.h"

#include "shell/Resources.h"

#include <algorithm>

namespace {

void DrawPart(CGraphics* pGraphics, CBitmap* pImage, int32_t x, int32_t y, const RECT& rcSource)
{
    // A source of no width or height would mean the whole picture to DrawImage.
    if (!pImage || rcSource.right <= rcSource.left || rcSource.bottom <= rcSource.top)
        return;
    DrawImage(pGraphics, pImage, x, y, rcSource);
}

} // namespace

void SkinSet::SetPart(int32_t nPart, int32_t nImageId)
{
    // The held picture belongs to the old id and is let go, so the next Prepare fetches the new
    // one.
    m_nIds[nPart] = nImageId;
    m_images[nPart] = nullptr;
}

void SkinSet::DropImages()
{
    for (CRefPtr<CBitmap>& image : m_images)
        image = nullptr;
}

void SkinSet::Prepare(int32_t nCornerWidth, int32_t nCornerHeight, int32_t nWidth, int32_t nHeight)
{
    int32_t const cw = nCornerWidth, ch = nCornerHeight;
    // At least 1, so that a frame no larger than its corners never asks for a picture of zero or
    // negative size.
    int32_t const iw = std::max(1, nWidth - 2 * cw), ih = std::max(1, nHeight - 2 * ch);
    const RECT sizes[SKIN_PART_COUNT] = {
        { 0, 0, cw, ch }, { 0, 0, iw, ch }, { 0, 0, cw, ch },
        { 0, 0, cw, ih }, { 0, 0, iw, ih }, { 0, 0, cw, ih },
        { 0, 0, cw, ch }, { 0, 0, iw, ch }, { 0, 0, cw, ch },
    };
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart) {
        // An id of -1 marks a part without a picture, which Draw then skips.
        if (m_nIds[nPart] == -1)
            m_images[nPart] = nullptr;
        else if (!m_images[nPart])
            m_images[nPart] = GetResourceImage(m_nIds[nPart], SCALE_STRETCH, sizes[nPart]);
    }
}

void SkinSet::Draw(CGraphics* pGraphics, const RECT& rc, int32_t nCornerWidth, int32_t nCornerHeight) const
{
    int32_t const cw = nCornerWidth, ch = nCornerHeight;
    int32_t const L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    int32_t const W = R - L, H = B - T;
    int32_t const hw = W / 2, hh = H / 2;
    // Narrower than two corners: the left corner shows its left half (the odd pixel too),
    // the right corner its right half; the same for the height.
    int32_t const lw = hw < cw ? hw + (W % 2 != 0 ? 1 : 0) : cw;
    int32_t const rw = hw < cw ? hw : cw;
    int32_t const th = hh < ch ? hh + (H % 2 != 0 ? 1 : 0) : ch;
    int32_t const bh = hh < ch ? hh : ch;
    // Zero or negative once the corners meet, which switches off the edges and the centre below.
    int32_t const iw = W - 2 * cw, ih = H - 2 * ch;
    auto Image = [this](int32_t nPart) { return m_images[nPart].Get(); };

    if (cw > 0 && ch > 0) {
        DrawPart(pGraphics, Image(SKIN_TOP_LEFT), L, T, { 0, 0, lw, th });
        DrawPart(pGraphics, Image(SKIN_TOP_RIGHT), R - rw, T, { cw - rw, 0, cw, th });
        DrawPart(pGraphics, Image(SKIN_BOTTOM_LEFT), L, B - bh, { 0, ch - bh, lw, ch });
        DrawPart(pGraphics, Image(SKIN_BOTTOM_RIGHT), R - rw, B - bh, { cw - rw, ch - bh, cw, ch });
    }
    // Edges take the corners' cut height: in a low frame the top edge shows its upper th rows and
    // the bottom edge its lower bh rows, so they line up with the corners.
    if (ch > 0 && iw > 0) {
        DrawPart(pGraphics, Image(SKIN_TOP), L + cw, T, { 0, 0, iw, th });
        DrawPart(pGraphics, Image(SKIN_BOTTOM), L + cw, B - bh, { 0, ch - bh, iw, ch });
    }
    if (cw > 0 && ih > 0) {
        DrawPart(pGraphics, Image(SKIN_LEFT), L, T + ch, { 0, 0, lw, ih });
        DrawPart(pGraphics, Image(SKIN_RIGHT), R - rw, T + ch, { cw - rw, 0, cw, ih });
    }
    if (iw > 0 && ih > 0)
        DrawPart(pGraphics, Image(SKIN_CENTRE), L + cw, T + ch, { 0, 0, iw, ih });
}
