/*
 * Draw fills the control's draw rect with the background colour if one was set, puts the held
 * image over it, whole or as a column of strips, and lets the base class draw last. The setters
 * only store values that the next Draw reads, so they can be called in any order. GetImage hands
 * out a pointer to the member itself, so a change made through it shows at the next Draw.
 */
#include "framework/CKyPicture.h"

#include "framework/KyServices.h"
#include "platform/core/text.h"
#include "platform/windows/window.h"

#include <iterator>

CKyPicture::CKyPicture(UINT nResourceID, const RECT* pRect)
{
    m_img.Load(GetImageInstance(), nResourceID);
    // In all three constructors a null rect is allowed and leaves the rect as the base class set
    // it up.
    if (pRect)
        SetRect(pRect->left, pRect->top, pRect->right, pRect->bottom, true);
}

CKyPicture::CKyPicture(const RECT* pRect)
{
    if (pRect)
        SetRect(pRect->left, pRect->top, pRect->right, pRect->bottom, true);
}

CKyPicture::CKyPicture(const CIImage& image, const RECT* pRect)
    : m_img(image)
{
    if (pRect)
        SetRect(pRect->left, pRect->top, pRect->right, pRect->bottom, true);
}

CKyPicture::~CKyPicture() = default;

void CKyPicture::SetDrawFlags(int nFlags) { m_bTransparent = nFlags; }

void CKyPicture::SetBackColor(COLORREF color)
{
    m_colorBack = color;
    m_bBackground = TRUE;
}

int CKyPicture::SetImage(const CIImage& image)
{
    m_img = image;
    return 0;
}

CIImage* CKyPicture::GetImage() { return &m_img; }
void CKyPicture::SetTiled(bool bTiled) { m_bTiled = bTiled ? TRUE : FALSE; }

void CKyPicture::DrawImage(HDC hdc, const RECT& rect) { m_img.Draw(hdc, &rect, nullptr, m_bTransparent); }

int CKyPicture::Draw(HDC hdc)
{
    // A hidden control skips the base class's drawing too; 0 means that the whole sequence ran.
    if (!IsVisible())
        return 1;
    if (m_bBackground)
        FillSolid(hdc, &m_rcDraw, m_colorBack);
    if (!m_bTiled) {
        DrawImage(hdc, m_rcDraw);
    } else {
        // The rect is cut to the screen's height only where it straddles an edge. With top -50,
        // bottom 130 and a screen 800 high, top becomes 0, six strips cover 0 to 120 and the last
        // call draws 120 to 130.
        int top = m_rcDraw.top, bottom = m_rcDraw.bottom;
        int const screen = GetSystemMetrics(SM_CYSCREEN);
        if (top < 0 && 0 < bottom)
            top = 0;
        if (top < screen && screen < bottom)
            bottom = screen;
        int stripTop = top, stripBottom = top + 20;
        while (stripBottom <= bottom) {
            // A rect wholly above or below the screen is not cut by the two tests before the loop,
            // so its strips are skipped here instead.
            if (stripTop <= screen && stripBottom >= 0)
                DrawImage(hdc, { m_rcDraw.left, stripTop, m_rcDraw.right, stripBottom });
            stripTop += 20;
            stripBottom += 20;
        }
        // An empty remainder (the strips ended at the bottom edge) draws nothing.
        DrawImage(hdc, { m_rcDraw.left, stripTop, m_rcDraw.right, bottom });
    }
    CKyControl::Draw(hdc);
    return 0;
}

void CKyPicture::Dump(std::u16string& out)
{
    WCHAR line[1024];
    FormatWide(line, std::size(line), u"<CKyPicture-%d this=\"0x%p\">\n", static_cast<int>(m_img.GetResourceID()),
        static_cast<void*>(this));
    out += line;
    CKyControl::Dump(out);
    out += u"</CKyControl>\n";
    FormatWide(line, std::size(line), u"<m_img.m_nResourceID value=\"%d\"/>\n", static_cast<int>(m_img.GetResourceID()));
    out += line;
    FormatWide(line, std::size(line), u"<m_colorBack value=\"%d,%d,%d\"/>\n", GetRValue(m_colorBack),
        GetGValue(m_colorBack), GetBValue(m_colorBack));
    out += line;
    FormatWide(line, std::size(line), u"<m_bTransparent value=\"%d\"/>\n", m_bTransparent);
    out += line;
}
