/*
 * Loads six images once and lays them around a rectangle as a frame. Draw reads the corner sizes
 * from the loaded images, keeps the corners unscaled and stretches the two edge images between
 * them, each used on two opposite sides.
 */
#include "framework/CImageBorder.h"

#include "framework/KyServices.h"

void CImageBorder::Load(UINT nId0, UINT nId1, UINT nId2, UINT nId3, UINT nId4, UINT nId5)
{
    if (m_bLoaded)
        return;
    // The arguments must follow the enum order, in which BOTTOM_LEFT comes before TOP_RIGHT.
    UINT const ids[COUNT] = { nId0, nId1, nId2, nId3, nId4, nId5 };
    for (int i = 0; i < COUNT; ++i)
        m_images[i].Load(GetImageInstance(), ids[i]);
    m_bLoaded = TRUE;
}

void CImageBorder::Draw(HDC hdc, const RECT* pRect)
{
    if (!m_bLoaded || !pRect)
        return;
    LONG const L = pRect->left, T = pRect->top, R = pRect->right, B = pRect->bottom;
    auto w = [this](int i) { return m_images[i].GetWidth(); };
    auto h = [this](int i) { return m_images[i].GetHeight(); };
    auto draw = [&](int i, LONG left, LONG top, LONG right, LONG bottom) {
        RECT piece { left, top, right, bottom };
        // TRUE forces blending even at full global alpha; the null source stretches the whole
        // image over the piece.
        m_images[i].Draw(hdc, &piece, nullptr, TRUE);
    };
    draw(TOP_LEFT, L, T, L + w(TOP_LEFT), T + h(TOP_LEFT));
    // With L = 0, R = 100 and corners 8 wide, the edge spans 8 to 92; at R = 16 no gap remains and
    // it is skipped.
    if ((R - w(TOP_RIGHT)) - (L + w(TOP_LEFT)) > 0 && h(EDGE_HORIZONTAL) != 0)
        draw(EDGE_HORIZONTAL, L + w(TOP_LEFT), T, R - w(TOP_RIGHT), T + h(EDGE_HORIZONTAL));
    draw(TOP_RIGHT, R - w(TOP_RIGHT), T, R, T + h(TOP_RIGHT));
    if (w(EDGE_VERTICAL) > 0 && (B - h(BOTTOM_LEFT)) - (T + h(TOP_LEFT)) != 0)
        draw(EDGE_VERTICAL, L, T + h(TOP_LEFT), L + w(EDGE_VERTICAL), B - h(BOTTOM_LEFT));
    draw(BOTTOM_LEFT, L, B - h(BOTTOM_LEFT), L + w(BOTTOM_LEFT), B);
    if (w(EDGE_VERTICAL) > 0 && (B - h(BOTTOM_RIGHT)) - (T + h(TOP_RIGHT)) != 0)
        draw(EDGE_VERTICAL, R - w(EDGE_VERTICAL), T + h(TOP_RIGHT), R, B - h(BOTTOM_RIGHT));
    draw(BOTTOM_RIGHT, R - w(BOTTOM_RIGHT), B - h(BOTTOM_RIGHT), R, B);
    // Measured from the bottom corners, whose widths may differ from the top ones.
    if ((R - w(BOTTOM_RIGHT)) - (L + w(BOTTOM_LEFT)) > 0 && h(EDGE_HORIZONTAL) != 0)
        draw(EDGE_HORIZONTAL, L + w(BOTTOM_LEFT), B - h(EDGE_HORIZONTAL), R - w(BOTTOM_RIGHT), B);
}

// Callers share one object, so a second Load with other IDs has no effect.
CImageBorder& GetHighlightBorder()
{
    // Released at exit, after the controls that draw it.
    static CImageBorder border;
    return border;
}
