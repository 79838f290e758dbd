#pragma once
// A three-part thumb (top cap, middle, bottom cap: the children 0, 1 and 2 of its first
// child) placed along the right edge of the panel that holds it, sized by the share of the
// content that the panel shows. No panel of this program holds one.

#include "framework/CKyControl.h"

class CKyScrollBar : public CKyControl {
public:
    CKyScrollBar(int nMinThumb, int nMargin);
    ~CKyScrollBar() override;

    // Only the content's top and bottom and the vertical offset are used.
    virtual void SetOffset(int nContentLeft, int nContentTop, int nContentRight, int nContentBottom, int nOffsetX,
        int nOffsetY);
    using CKyControl::SetOffset;

    RECT GetThumbRect() const { return m_rcThumb; }

private:
    int m_nMinThumb { 0 };
    int m_nMargin { 0 };
    RECT m_rcThumb {};
};
