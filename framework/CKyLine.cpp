/*
 * Fills its draw rectangle with one colour on each Draw, or returns 1 and paints nothing while
 * hidden.
 */
#include "framework/CKyLine.h"

#include "framework/CIImage.h"

CKyLine::CKyLine(int nLeft, int nTop, int nRight, int nBottom, COLORREF color)
    : m_color(color)
{
    SetRect(nLeft, nTop, nRight, nBottom, true);
}

CKyLine::~CKyLine() = default;

int CKyLine::Draw(HDC hdc)
{
    if (!IsVisible())
        return 1;
    FillSolid(hdc, &m_rcDraw, m_color);
    EndDraw(hdc);
    return 0;
}
