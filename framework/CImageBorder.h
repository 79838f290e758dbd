#pragma once
// The six-image frame that marks the focused control: a vertical and a horizontal edge,
// stretched along the sides, and four corners at their own sizes.

#include "framework/CIImage.h"

class CImageBorder {
public:
    enum { EDGE_VERTICAL, EDGE_HORIZONTAL, TOP_LEFT, BOTTOM_LEFT, TOP_RIGHT, BOTTOM_RIGHT, COUNT };

    CImageBorder() = default;

    // Loads the six "IIMAGE" resources once; later calls change nothing.
    void Load(UINT nId0, UINT nId1, UINT nId2, UINT nId3, UINT nId4, UINT nId5);
    // Nothing until loaded.
    void Draw(HDC hdc, const RECT* pRect);
    bool IsLoaded() const { return m_bLoaded != 0; }
    CIImage& Image(int i) { return m_images[i]; }

private:
    CIImage m_images[COUNT];
    BOOL m_bLoaded { FALSE };
};

// The process-wide frame that the focused control shows; made at the first call, its
// images loaded by the application when it sets up its skin.
CImageBorder& GetHighlightBorder();
