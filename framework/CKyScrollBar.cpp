/*
 * Turns a scroll offset into a thumb rectangle and lays the thumb's parts over it. SetOffset does
 * this in one pass: it takes the parent's draw rect as the view, finds the parts below its own
 * first child, scales by view height over content height, clamps, and moves the parts. When the
 * parent or a child is missing it returns early and the previous thumb rectangle stays.
 */
#include "framework/CKyScrollBar.h"

#include "framework/CKyPicture.h"
#include "framework/KyTrace.h"

CKyScrollBar::CKyScrollBar(int nMinThumb, int nMargin)
    : m_nMinThumb(nMinThumb)
    , m_nMargin(nMargin)
{
}

CKyScrollBar::~CKyScrollBar() = default;

void CKyScrollBar::SetOffset(int, int nContentTop, int, int nContentBottom, int, int nOffsetY)
{
    const CKyTrace trace(KY_UNIT_CONTROLS, u"CKyScrollBar::SetOffset");
    CKyControl* pPanel = GetParent();
    if (!pPanel) {
        trace.CPR(u"pPanel");
        return;
    }
    RECT const panel = pPanel->GetDrawRect();
    int const viewHeight = panel.bottom - panel.top;
    int const contentHeight = nContentBottom - nContentTop;
    CKyControl* pParts = GetChildCount() > 0 ? GetChildControl(0) : nullptr;
    if (!pParts) {
        trace.CPR(u"pControl");
        return;
    }
    int capWidth = 0, topCap = 0, bottomCap = 0;
    CKyControl* parts[3] {};
    int const n = pParts->GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = pParts->GetChildControl(i);
        if (!pChild) {
            trace.CPR(u"pChild");
            return;
        }
        // The reserved value picks the part, not the child order: 0 top, 1 middle, 2 bottom. The
        // first child with a value wins, and other values are ignored.
        int const value = pChild->GetReservedValue();
        if (value >= 0 && value <= 2 && !parts[value])
            parts[value] = pChild;
    }
    if (auto* pTop = dynamic_cast<CKyPicture*>(parts[0])) {
        capWidth = pTop->GetImage()->GetWidth();
        topCap = pTop->GetImage()->GetHeight();
    }
    if (auto* pBottom = dynamic_cast<CKyPicture*>(parts[2]))
        bottomCap = pBottom->GetImage()->GetHeight();
    // Content that fits needs no thumb, so both rectangles become empty.
    if (contentHeight <= viewHeight) {
        m_rcThumb = {};
        SetRect(0, 0, 0, 0, true);
        return;
    }
    // The products are formed in 64 bits so that large heights cannot overflow. A view of 400 over
    // content of 1000 gives a thumb of 160; an offset of -300 gives position -120, which moves the
    // thumb down by 120.
    int const thumb = static_cast<int>(int64_t(viewHeight) * viewHeight / contentHeight);
    int const position = static_cast<int>(int64_t(nOffsetY) * viewHeight / contentHeight);
    int const left = panel.right - m_nMargin - capWidth, right = panel.right - m_nMargin;
    int top = 0, length = 0;
    if (thumb > m_nMinThumb) {
        top = panel.top + m_nMargin - position;
        length = thumb;
    } else {
        // A thumb raised to the minimum grows equally both ways around its computed place: 10
        // raised to 30 starts 10 higher.
        top = panel.top + m_nMargin - position - (m_nMinThumb - thumb) / 2;
        length = m_nMinThumb;
    }
    int bottom = top + length;
    if (top < panel.top + m_nMargin) {
        top = panel.top + m_nMargin;
        bottom = top + length;
    }
    if (bottom + m_nMargin > panel.bottom) {
        bottom = panel.bottom - m_nMargin;
        top = bottom - length;
    }
    // The caps keep their image heights and the middle takes what lies between them.
    m_rcThumb = { left, top, right, bottom };
    if (parts[0])
        parts[0]->SetRect(left, top, right, top + topCap, true);
    if (parts[1])
        parts[1]->SetRect(left, top + topCap, right, bottom - bottomCap, true);
    if (parts[2])
        parts[2]->SetRect(left, bottom - bottomCap, right, bottom, true);
}
