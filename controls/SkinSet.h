#pragma once
// One skin of a skinned button: nine pictures, four corners, four edges and a centre, in
// the part order below, and the copies of them scaled to the button's current size. A
// part id of -1 has no picture; id 0 is the empty picture, which draws nothing. Both
// skinned buttons keep three sets (focused, normal, pressed) and draw them the same way:
// corners at the corner size, edges stretched along the sides, the centre over the rest;
// a button smaller than two corners shows the near half of each corner. UI thread only.

#include "shell/Bitmap.h"

enum SkinPart : int32_t {
    SKIN_TOP_LEFT = 0,
    SKIN_TOP = 1,
    SKIN_TOP_RIGHT = 2,
    SKIN_LEFT = 3,
    SKIN_CENTRE = 4,
    SKIN_RIGHT = 5,
    SKIN_BOTTOM_LEFT = 6,
    SKIN_BOTTOM = 7,
    SKIN_BOTTOM_RIGHT = 8,
};
inline constexpr int32_t SKIN_PART_COUNT = 9;

struct SkinSet {
    // Stores the id and drops that part's scaled picture.
    void SetPart(int32_t nPart, int32_t nImageId);
    int32_t GetPart(int32_t nPart) const { return m_nIds[nPart]; }
    void DropImages();
    // For every part: an id of -1 drops its picture, an id without a picture yet gets the
    // registry's copy at the part's size (corners cw x ch, top and bottom edges iw x ch,
    // left and right edges cw x ih, the centre iw x ih, with iw and ih the width and
    // height less two corners, at least 1). Registry errors pass on.
    void Prepare(int32_t nCornerWidth, int32_t nCornerHeight, int32_t nWidth, int32_t nHeight);
    // Draws the parts that have a picture into rc.
    void Draw(CGraphics* pGraphics, const RECT& rc, int32_t nCornerWidth, int32_t nCornerHeight) const;

    int32_t m_nIds[SKIN_PART_COUNT] { -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    CRefPtr<CBitmap> m_images[SKIN_PART_COUNT];
};
