/*
 * Shows one text by leaving measuring, formatting and painting to m_unit, while the control base
 * keeps the rectangle and the visibility. SetRect fixes the area, and Draw and GetLineCount then
 * work on m_rcDraw. The setters change only the unit, so an auto-rect label keeps its old size
 * until SetRect is called again.
 */
#include "framework/CKyLabel.h"

CKyLabel::CKyLabel(const CKyFont& font, const WCHAR* pszText, int nLeft, int nTop, int nRight, int nBottom,
    UINT nFormat, BOOL bAutoRect)
    : m_unit(font, pszText, nFormat, bAutoRect)
{
    CKyLabel::SetRect(nLeft, nTop, nRight, nBottom, true);
}

CKyLabel::~CKyLabel() { CKyControl::Destroy(); }

void CKyLabel::SetRect(int nLeft, int nTop, int nRight, int nBottom, bool)
{
    RECT rect { nLeft, nTop, nRight, nBottom };
    // The box that the unit works out replaces the one passed in; without auto-rect the caller's
    // four edges go through unchanged.
    if (m_unit.IsAutoRect())
        m_unit.CalcRotatedRect(&rect, nLeft, nTop, nRight, nBottom);
    CKyControl::SetRect(rect.left, rect.top, rect.right, rect.bottom, true);
}

int CKyLabel::Draw(HDC hdc)
{
    // A hidden label returns before EndDraw as well, so 1 means that no drawing step ran.
    if (!IsVisible())
        return 1;
    m_unit.Draw(hdc, &m_rcDraw);
    CKyControl::EndDraw(hdc);
    return 0;
}

void CKyLabel::Dump(std::u16string&) {}

void CKyLabel::SetText(const WCHAR* pszText) { m_unit.SetText(pszText); }
void CKyLabel::SetFormat(UINT nFormat) { m_unit.SetFormat(nFormat); }
void CKyLabel::SetFont(const CKyFont& font) { m_unit.SetFont(font); }
int CKyLabel::SetHighlight(int nStart, int nLength, COLORREF color) { return m_unit.SetHighlight(nStart, nLength, color); }
void CKyLabel::SetMarquee(BOOL bMarquee) { m_unit.SetMarquee(bMarquee); }
void CKyLabel::SetTextColor(COLORREF color) { m_unit.SetTextColor(color); }
const WCHAR* CKyLabel::GetText() const { return m_unit.GetText(); }
SIZE* CKyLabel::GetTextExtent(SIZE* pSize) const { return m_unit.GetTextExtent(pSize); }
UINT CKyLabel::GetFormat() const { return m_unit.GetFormat(); }
int CKyLabel::GetLineCount() const { return m_unit.GetLineCount(&m_rcDraw); }

RECT* CKyLabel::CalcRotatedRect(RECT* pOut, int nLeft, int nTop, int nRight, int nBottom) const
{
    return m_unit.CalcRotatedRect(pOut, nLeft, nTop, nRight, nBottom);
}

int CKyLabel::CalcRect(RECT* pRect) const { return m_unit.CalcRect(pRect); }
