#pragma once
// Pictures of the interface: a counted bitmap made from PNG bytes (a resource image or a
// picture that the service sent), the two ways to draw one into a drawing context, and
// the scaled copies that the resource registry caches and the views hold: stretched,
// fitted keeping the aspect ratio, or at natural size, made in one stretching pass or
// smoothed with a box filter of averaged alpha blends. UI thread only.

#include "shell/Graphics.h"

#include <vector>

// A bitmap of its own, deleted with the object; none makes an empty picture, which
// drawing and scaling pass over. With has-alpha set the pixels carry premultiplied alpha
// and are blended, otherwise they are copied opaque.
class CBitmap : public CRefCounted {
public:
    CBitmap() = default;
    ~CBitmap() override;

    HBITMAP GetHandle() const { return m_hBitmap; }
    // Takes ownership of hBitmap; a previous handle is deleted.
    void SetHandle(HBITMAP hBitmap);
    bool HasAlpha() const { return m_bHasAlpha != 0; }
    void SetHasAlpha(bool bHasAlpha) { m_bHasAlpha = bHasAlpha ? 1 : 0; }
    bool IsEmpty() const { return m_hBitmap == nullptr; }
    // {0, 0, width, height}; all zero when empty.
    RECT GetRect() const;

private:
    HBITMAP m_hBitmap { nullptr };
    uint8_t m_bHasAlpha { 0 };
};

// A copy made by ScaleImage or StretchImage: a 32 bits a pixel, bottom-up DIB section with
// red in the low byte and the alpha in the top byte, transparent black where nothing was
// drawn.
class CScaledBitmap : public CBitmap {
public:
    int32_t GetSourceWidth() const { return m_nSourceWidth; }
    int32_t GetSourceHeight() const { return m_nSourceHeight; }
    int32_t GetResultWidth() const { return m_nResultWidth; }
    int32_t GetResultHeight() const { return m_nResultHeight; }

private:
    friend CRefPtr<CScaledBitmap> ScaleBitmapInto(CBitmap* pSource, const RECT& box, int32_t nMode, bool bSmooth);

    int32_t m_nSourceWidth { 0 };
    int32_t m_nSourceHeight { 0 };
    int32_t m_nResultWidth { 0 };
    int32_t m_nResultHeight { 0 };
};

// A picture from the network: error 5 when the bytes do not decode. It is drawn opaque.
CRefPtr<CBitmap> DecodeImageBytes(const void* pBytes, size_t nLength);

// Draws the source rectangle of the bitmap (all of it when the rectangle is 0 by 0) with
// its top-left corner at (x, y), clipped to the context's clip rectangle: nothing is drawn
// by a context without one. Blended with the bitmap's alpha when it has alpha.
void DrawImage(CGraphics* pGraphics, CBitmap* pBitmap, int32_t x, int32_t y, const RECT& rcSource);
// Copies the source rectangle to (x, y), ignoring alpha and the context's clip rectangle;
// only the device context's own clip applies.
void DrawImageOpaque(CGraphics* pGraphics, CBitmap* pBitmap, int32_t x, int32_t y, const RECT& rcSource);

// Scaling modes.
inline constexpr int32_t SCALE_STRETCH = 0; // to the box
inline constexpr int32_t SCALE_FIT = 1;     // inside the box, aspect kept, centred, white bars
inline constexpr int32_t SCALE_NATURAL = 2; // the picture's own size (the box must not be empty)

// A new copy of the bitmap for the box and mode; empty when the bitmap is empty or the box
// has no area. ScaleImage smooths (AverageBlit), StretchImage does not.
CRefPtr<CScaledBitmap> ScaleImage(CBitmap* pBitmap, const RECT& box, int32_t nMode);
CRefPtr<CScaledBitmap> StretchImage(CBitmap* pBitmap, const RECT& box, int32_t nMode);
CRefPtr<CScaledBitmap> ScaleBitmapInto(CBitmap* pSource, const RECT& box, int32_t nMode, bool bSmooth);

// Where a picture of sw by sh goes inside a W by H area in the fitting mode, and the two
// bars of the area that it leaves free (which may be empty).
struct TFitPlacement {
    RECT m_rcPicture;
    RECT m_rcBars[2];
};
TFitPlacement FitPlacement(int32_t nSourceWidth, int32_t nSourceHeight, int32_t nWidth, int32_t nHeight);

// One pass of AverageBlit: the source rectangle blended onto the destination rectangle
// with a constant alpha.
struct TAveragePass {
    RECT m_rcDest;
    RECT m_rcSource;
    BYTE m_nAlpha;
};
// The passes of a box filter from R onto D: nx = R width / D width and ny = R height /
// D height (at least 1 each) passes, each shifted by one source pixel and blended with
// weight 1/k, so that every destination pixel ends as the mean of the source pixels on it.
std::vector<TAveragePass> AveragePasses(const RECT& rcDest, const RECT& rcSource);
// Runs the passes with AlphaBlend; error 7 when one fails.
void AverageBlit(HDC hdcDest, HDC hdcSource, const RECT& rcDest, const RECT& rcSource);
