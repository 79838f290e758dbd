/*
 * Loads pictures into bitmaps that own their GDI handle, draws them unscaled and makes scaled
 * copies. Both drawing functions begin with BeginDrawing, which settles the source rectangle, and
 * mark the graphics as drawn only after the blit succeeded. ScaleImage and StretchImage share
 * ScaleBitmapInto, which places the picture, blits it into a new zeroed 32-bit bitmap and then
 * sets alpha bytes directly in the pixel memory where needed. Failed decodes and blits raise an
 * error, whereas an empty picture draws nothing and scales to an empty result.
 */
#include "shell/Bitmap.h"

#include "shell/layout.h"
#include "shell/readpng2.h"

#include <algorithm>
#include <cstring>

namespace {

// AC_SRC_ALPHA expects colours already multiplied by their alpha; the constant 255 leaves the
// pixel's own alpha as the only weight.
constexpr BLENDFUNCTION kPixelAlpha { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };

// The largest side a DIB section can have; larger boxes cannot be scaled into.
constexpr int32_t kMaxScaledSide = 32767;

// The start of both drawing calls: nothing to do (null) for an empty picture, an
// assertion failure at nLine without a device context; rcSrc becomes the source
// rectangle, all of the bitmap for a 0 by 0 one and never reaching outside it.
HDC BeginDrawing(CGraphics* pGraphics, CBitmap* pBitmap, const RECT& rcSource, RECT& rcSrc, int32_t nLine)
{
    if (!pBitmap || pBitmap->IsEmpty())
        return nullptr;
    HDC hdc = pGraphics->GetDC();
    Assert(hdc != nullptr, u"Graphics", nLine);
    RECT rcBitmap = pBitmap->GetRect();
    rcSrc = IntersectRects(RectWidth(rcSource) == 0 && RectHeight(rcSource) == 0 ? rcBitmap : rcSource, rcBitmap);
    return hdc;
}

// The alpha byte (the top one) of every pixel of rc in a bottom-up 32-bit picture of
// nWidth by nHeight becomes 255.
void MakeOpaque(uint8_t* pBits, int32_t nWidth, int32_t nHeight, const RECT& rc)
{
    RECT r = IntersectRects(rc, RECT { 0, 0, nWidth, nHeight });
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // Row 0 is stored last. With a width of 10, a height of 4 and a left edge of 2, row 0
        // starts at byte (3 * 10 + 2) * 4 + 3 = 131, and steps of 4 reach the next pixels' alpha.
        uint8_t* p = pBits + (static_cast<size_t>(nHeight - 1 - y) * nWidth + r.left) * 4 + 3;
        for (int32_t x = r.left; x < r.right; ++x, p += 4)
            *p = 255;
    }
}

} // namespace

CBitmap::~CBitmap()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

// Takes ownership of the handle and deletes the previous one; setting the handle it already has
// keeps it alive.
void CBitmap::SetHandle(HBITMAP hBitmap)
{
    if (m_hBitmap && m_hBitmap != hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = hBitmap;
}

RECT CBitmap::GetRect() const
{
    BITMAP bm {};
    if (!m_hBitmap || GetObjectW(m_hBitmap, sizeof bm, &bm) == 0)
        return RECT {};
    return RECT { 0, 0, bm.bmWidth, bm.bmHeight };
}

CRefPtr<CBitmap> DecodeImageBytes(const void* pBytes, size_t nLength)
{
    CRefPtr<CBitmap> bitmap(new CBitmap);
    bitmap->SetHandle(DecodePNG(pBytes, nLength));
    if (bitmap->IsEmpty())
        RaiseError(Env::ESysInvalidData);
    return bitmap;
}

void DrawImage(CGraphics* pGraphics, CBitmap* pBitmap, int32_t x, int32_t y, const RECT& rcSource)
{
    RECT rcSrc;
    HDC hdc = BeginDrawing(pGraphics, pBitmap, rcSource, rcSrc, 672);
    if (!hdc)
        return;
    RECT rcDest { x, y, x + RectWidth(rcSrc), y + RectHeight(rcSrc) };
    RECT rcDraw = IntersectRects(rcDest, pGraphics->GetClipRect());
    if (!RectHasArea(rcDraw))
        return;
    // What the clip cuts off on the left or top is skipped in the source too: with x 10, a source
    // left of 5 and a clip starting at 14, drawing starts at source column 5 + 14 - 10 = 9.
    int32_t xSrc = rcSrc.left + rcDraw.left - x;
    int32_t ySrc = rcSrc.top + rcDraw.top - y;
    CRefPtr<CGraphics> source = CreateBitmapGraphics(hdc, pBitmap->GetHandle());
    int32_t nWidth = RectWidth(rcDraw), nHeight = RectHeight(rcDraw);
    BOOL bDone = pBitmap->HasAlpha()
        ? AlphaBlend(hdc, rcDraw.left, rcDraw.top, nWidth, nHeight, source->GetDC(), xSrc, ySrc, nWidth, nHeight,
              kPixelAlpha)
        : BitBlt(hdc, rcDraw.left, rcDraw.top, nWidth, nHeight, source->GetDC(), xSrc, ySrc, SRCCOPY);
    if (!bDone)
        RaiseError(Env::ESysFailure);
    pGraphics->SetDrawn();
}

void DrawImageOpaque(CGraphics* pGraphics, CBitmap* pBitmap, int32_t x, int32_t y, const RECT& rcSource)
{
    RECT rcSrc;
    HDC hdc = BeginDrawing(pGraphics, pBitmap, rcSource, rcSrc, 738);
    if (!hdc)
        return;
    CRefPtr<CGraphics> source = CreateBitmapGraphics(hdc, pBitmap->GetHandle());
    // The pixels are copied whatever HasAlpha says, and the rectangle is not cut to GetClipRect as
    // in DrawImage, so any clipping is the device context's own.
    if (!BitBlt(hdc, x, y, RectWidth(rcSrc), RectHeight(rcSrc), source->GetDC(), rcSrc.left, rcSrc.top, SRCCOPY))
        RaiseError(Env::ESysFailure);
    pGraphics->SetDrawn();
}

TFitPlacement FitPlacement(int32_t nSourceWidth, int32_t nSourceHeight, int32_t nWidth, int32_t nHeight)
{
    Fraction sw(nSourceWidth), sh(nSourceHeight), w(nWidth), h(nHeight);
    // Fractions keep the ratio exact. A 200 by 100 picture in a 100 by 100 box would be 200 wide
    // at full height, so the width decides: scale 1/2, 100 by 50, left 0, top 25. Neither source
    // side may be 0, as both are divisors.
    Fraction byHeight = h / sh;
    Fraction scale = FractionLessEqual(sw * byHeight, w) ? byHeight : w / sw;
    Fraction scaledWidth = sw * scale, scaledHeight = sh * scale;
    Fraction half(1, 2);
    Fraction left = w * half - scaledWidth * half;
    Fraction top = h * half - scaledHeight * half;
    TFitPlacement placement {};
    RECT& rc = placement.m_rcPicture;
    rc.left = FractionToInt(left);
    rc.top = FractionToInt(top);
    rc.right = FractionToInt(left + scaledWidth + half);
    rc.bottom = FractionToInt(top + scaledHeight + half);
    // The bars cover what the picture leaves: above and below when there is room on top, as for
    // 200 by 100 in a square, otherwise at the sides, where a left edge of 0 makes the left bar
    // empty.
    if (rc.top > 0) {
        placement.m_rcBars[0] = { 0, 0, nWidth, rc.top };
        placement.m_rcBars[1] = { 0, rc.bottom, nWidth, nHeight };
    } else {
        placement.m_rcBars[0] = { 0, 0, rc.left, nHeight };
        placement.m_rcBars[1] = { rc.right, 0, nWidth, nHeight };
    }
    return placement;
}

std::vector<TAveragePass> AveragePasses(const RECT& rcDest, const RECT& rcSource)
{
    std::vector<TAveragePass> passes;
    int64_t nDestWidth = RectWidth(rcDest), nDestHeight = RectHeight(rcDest);
    int64_t nSourceWidth = RectWidth(rcSource), nSourceHeight = RectHeight(rcSource);
    if (nDestWidth <= 0 || nDestHeight <= 0 || nSourceWidth <= 0 || nSourceHeight <= 0)
        return passes;
    // The number of whole source pixels per destination pixel, each way: 4 by 4 into 2 by 2 gives
    // 2 and 2, so four passes. Enlarging gives 1 and 1, a single pass at full weight.
    int64_t nx = std::max<int64_t>(1, nSourceWidth / nDestWidth);
    int64_t ny = std::max<int64_t>(1, nSourceHeight / nDestHeight);
    int64_t k = 0;
    for (int64_t dy = 0; dy < ny; ++dy) {
        for (int64_t dx = 0; dx < nx; ++dx) {
            ++k;
            // From the 256th pass on the weight 255 / k is 0: those blends change nothing.
            if (k > 255)
                return passes;
            TAveragePass pass;
            // Each pass starts dx, dy further into the source and shortens the destination in
            // proportion, so that the scale stays the same: 300 to 100 wide with dx 2 leaves 298
            // source columns for 100 * 298 / 300 = 99.
            pass.m_rcDest = { rcDest.left, rcDest.top,
                static_cast<LONG>(rcDest.left + nDestWidth * (nSourceWidth - dx) / nSourceWidth),
                static_cast<LONG>(rcDest.top + nDestHeight * (nSourceHeight - dy) / nSourceHeight) };
            pass.m_rcSource = { static_cast<LONG>(rcSource.left + dx), static_cast<LONG>(rcSource.top + dy),
                rcSource.right, rcSource.bottom };
            // Weight 1/k keeps a running mean for pixels of alpha 255: four passes at 255, 127, 85
            // and 63 each end up counting about a quarter.
            pass.m_nAlpha = static_cast<BYTE>(255 / k);
            passes.push_back(pass);
        }
    }
    return passes;
}

void AverageBlit(HDC hdcDest, HDC hdcSource, const RECT& rcDest, const RECT& rcSource)
{
    for (const TAveragePass& pass : AveragePasses(rcDest, rcSource)) {
        BLENDFUNCTION blend { AC_SRC_OVER, 0, pass.m_nAlpha, AC_SRC_ALPHA };
        if (!AlphaBlend(hdcDest, pass.m_rcDest.left, pass.m_rcDest.top, RectWidth(pass.m_rcDest),
                RectHeight(pass.m_rcDest), hdcSource, pass.m_rcSource.left, pass.m_rcSource.top,
                RectWidth(pass.m_rcSource), RectHeight(pass.m_rcSource), blend))
            RaiseError(Env::ESysFailure);
    }
}

CRefPtr<CScaledBitmap> ScaleBitmapInto(CBitmap* pSource, const RECT& box, int32_t nMode, bool bSmooth)
{
    CRefPtr<CScaledBitmap> result(new CScaledBitmap);
    if (!pSource || pSource->IsEmpty() || !RectHasArea(box))
        return result;
    RECT rcSource = pSource->GetRect();
    int32_t nSourceWidth = RectWidth(rcSource), nSourceHeight = RectHeight(rcSource);
    if (nSourceWidth <= 0 || nSourceHeight <= 0)
        return result;
    // SCALE_NATURAL ignores the box's size, though a box without area has already ended the call.
    // The other modes make a bitmap as large as the box, and of these SCALE_FIT keeps the
    // picture's proportions.
    int32_t nWidth = nMode == SCALE_NATURAL ? nSourceWidth : RectWidth(box);
    int32_t nHeight = nMode == SCALE_NATURAL ? nSourceHeight : RectHeight(box);
    if (nWidth > kMaxScaledSide || nHeight > kMaxScaledSide)
        RaiseError(Env::ESysFailure);
    TFitPlacement fit {};
    RECT rcPicture { 0, 0, nWidth, nHeight };
    if (nMode == SCALE_FIT) {
        fit = FitPlacement(nSourceWidth, nSourceHeight, nWidth, nHeight);
        rcPicture = fit.m_rcPicture;
    }

    CRefPtr<CGraphics> source = CreateMemoryGraphics(pSource->GetHandle());
    uint8_t* pPixels = nullptr;
    HBITMAP hBitmap = Create32BitDib(nWidth, nHeight, BI_BITFIELDS, pPixels);
    if (!hBitmap)
        RaiseError(Env::ESysFailure);
    result->SetHandle(hBitmap);
    // Blending builds on what is already there, so the target starts as transparent black.
    std::memset(pPixels, 0, static_cast<size_t>(nWidth) * nHeight * 4);

    CRefPtr<CGraphics> target = CreateBitmapGraphics(source->GetDC(), hBitmap);
    HDC hdcTarget = target->GetDC(), hdcSource = source->GetDC();
    if (bSmooth) {
        AverageBlit(hdcTarget, hdcSource, rcPicture, rcSource);
    } else {
        SetStretchBltMode(hdcTarget, COLORONCOLOR);
        SetStretchBltMode(hdcSource, COLORONCOLOR);
        BOOL bDone = pSource->HasAlpha()
            ? AlphaBlend(hdcTarget, rcPicture.left, rcPicture.top, RectWidth(rcPicture), RectHeight(rcPicture),
                  hdcSource, 0, 0, nSourceWidth, nSourceHeight, kPixelAlpha)
            : StretchBlt(hdcTarget, rcPicture.left, rcPicture.top, RectWidth(rcPicture), RectHeight(rcPicture),
                  hdcSource, 0, 0, nSourceWidth, nSourceHeight, SRCCOPY);
        if (!bDone)
            RaiseError(Env::ESysFailure);
    }
    // An opaque picture's blits leave the alpha byte 0.
    if (!pSource->HasAlpha())
        MakeOpaque(pPixels, nWidth, nHeight, rcPicture);
    if (nMode == SCALE_FIT && RectDiffers(rcPicture, RECT { 0, 0, nSourceWidth, nSourceHeight })) {
        target->SetFillColor(0xFFFFFFFF, COLOR_MODE_SET);
        target->SetLineColor(0xFFFFFFFF, COLOR_MODE_SET);
        for (const RECT& rcBar : fit.m_rcBars) {
            target->DrawRectangle(rcBar);
            // Drawing leaves the alpha byte 0; opaque white is 255 in all four bytes.
            MakeOpaque(pPixels, nWidth, nHeight, rcBar);
        }
    }

    // SCALE_FIT counts as having alpha even for an opaque source; the alpha bytes of its picture
    // were set to 255 above, so DrawImage can blend it.
    result->SetHasAlpha(pSource->HasAlpha() || nMode == SCALE_FIT);
    result->m_nSourceWidth = nSourceWidth;
    result->m_nSourceHeight = nSourceHeight;
    result->m_nResultWidth = nWidth;
    result->m_nResultHeight = nHeight;
    return result;
}

// Shrinks by blending shifted passes together, where StretchImage makes a single blit that drops
// pixels.
CRefPtr<CScaledBitmap> ScaleImage(CBitmap* pBitmap, const RECT& box, int32_t nMode)
{
    return ScaleBitmapInto(pBitmap, box, nMode, true);
}

CRefPtr<CScaledBitmap> StretchImage(CBitmap* pBitmap, const RECT& box, int32_t nMode)
{
    return ScaleBitmapInto(pBitmap, box, nMode, false);
}
