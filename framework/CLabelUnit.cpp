/*
 * Draws and measures one string with the unit's font. Draw fades the font colour by the global
 * alpha, selects the font, paints the highlight and then either scrolls the text through
 * DrawMarquee or hands it to DrawTextW, and finally puts font and colour back. The marquee offset
 * carries over from one Draw to the next, so the scrolling speed follows how often the unit is
 * drawn. The measuring methods work on the screen's context instead and need no target from the
 * caller.
 */
#include "framework/CLabelUnit.h"

#include "framework/CBaseGUI.h"
#include "framework/CIImage.h"
#include "framework/KyDevice.h"
#include "framework/KyMetrics.h"
#include "framework/KyTrace.h"
#include "platform/gdi/gdi.h"
#include "platform/windows/window.h"

#include <algorithm>

namespace {

SIZE Extent(HDC hdc, const std::u16string& text, size_t nFrom, size_t nCount)
{
    // A zero count skips the call and gives a zero size, as for the prefix of a highlight that
    // starts at character 0.
    SIZE size {};
    if (nCount > 0)
        GetTextExtentExPointW(hdc, text.c_str() + nFrom, static_cast<int>(nCount), 0, nullptr, nullptr, &size);
    return size;
}

// Runs measure(hdc) on the screen's context with the font selected; nothing when there
// is no context.
template <class Measure>
void MeasureWithFont(HFONT hFont, Measure measure)
{
    // Without a context the measure function is not run, so callers must set their result to a
    // sensible default first.
    HDC hdc = GetDC(nullptr);
    if (!hdc)
        return;
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    measure(hdc);
    SelectObject(hdc, hOld);
    ReleaseDC(nullptr, hdc);
}

LONG Width(HDC hdc, const std::u16string& text)
{
    SIZE size {};
    if (!text.empty())
        GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Restores a clip saved as its box.
void RestoreClip(HDC hdc, const RECT& saved)
{
    // SelectClipRgn works with a copy of the region, so the region can be deleted right away.
    HRGN hRegion = CreateRectRgnIndirect(&saved);
    SelectClipRgn(hdc, hRegion);
    DeleteObject(hRegion);
}

} // namespace

CLabelUnit::CLabelUnit(const CKyFont& font, const WCHAR* pszText, UINT nFormat, BOOL bAutoRect)
    : m_font(font)
    , m_nFormat(nFormat)
    , m_nOptions(bAutoRect ? DWORD(OPTION_AUTO_RECT) : DWORD(0))
{
    SetText(pszText);
}

CLabelUnit::~CLabelUnit() = default;

void CLabelUnit::SetText(const WCHAR* pszText)
{
    // An empty string still counts as set: GetText then returns an empty string rather than null,
    // while Draw treats both cases as no text.
    if (!pszText)
        return;
    m_text = pszText;
    m_bHasText = true;
}

void CLabelUnit::SetFormat(UINT nFormat) { m_nFormat = nFormat; }
void CLabelUnit::SetFont(const CKyFont& font) { m_font = font; }

int CLabelUnit::SetHighlight(int nStart, int nLength, COLORREF color)
{
    // The range is stored unchecked. Draw ignores a negative start, a start past the end or a
    // length that is not positive, and DrawHighlight cuts a length that runs over the end.
    m_nHighlightStart = nStart;
    m_nHighlightLength = nLength;
    m_highlightColor = color;
    return 1;
}

void CLabelUnit::SetMarquee(BOOL bMarquee)
{
    if (bMarquee)
        m_nOptions |= OPTION_MARQUEE;
    else
        m_nOptions &= ~OPTION_MARQUEE;
}

void CLabelUnit::SetTextColor(COLORREF color) { m_font.SetColor(color); }
const WCHAR* CLabelUnit::GetText() const { return m_bHasText ? m_text.c_str() : nullptr; }
UINT CLabelUnit::GetFormat() const { return m_nFormat; }
BOOL CLabelUnit::IsAutoRect() const { return (m_nOptions & OPTION_AUTO_RECT) ? TRUE : FALSE; }

SIZE* CLabelUnit::GetTextExtent(SIZE* pSize) const
{
    // The result is zeroed before anything can fail, so a missing text or context reads as an
    // empty size.
    if (!pSize)
        return pSize;
    *pSize = {};
    if (!HasText())
        return pSize;
    MeasureWithFont(m_font.GetHandle(),
        [&](HDC hdc) { GetTextExtentPoint32W(hdc, m_text.c_str(), static_cast<int>(m_text.size()), pSize); });
    return pSize;
}

RECT* CLabelUnit::CalcRotatedRect(RECT* pOut, int nLeft, int nTop, int nRight, int nBottom) const
{
    if (pOut)
        *pOut = { nLeft, nTop, nRight, nBottom };
    return pOut;
}

int CLabelUnit::Draw(HDC hdc, const RECT* pRect)
{
    if (!HasText() || !pRect)
        return 1;
    int const a = GetGlobalAlpha();
    if (a == 0)
        return 0;
    COLORREF const color = m_font.GetColor();
    // Fading scales each channel towards black: 200 at alpha 128 becomes 100. Below alpha 100 a
    // colour whose channels all fall under 50 is not drawn, so grey 120 at alpha 99 gives 46 and
    // is skipped.
    if (a < 255) {
        int r = GetRValue(color) * a / 255, g = GetGValue(color) * a / 255, b = GetBValue(color) * a / 255;
        if (a < 100 && r < 50 && g < 50 && b < 50)
            return 0;
        m_font.SetColor(RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
    }
    SelectFont(m_font, hdc, TRUE);
    // The highlight goes first because it is a solid fill that would cover the text. The test on
    // the start also keeps the subtraction in DrawHighlight from wrapping below zero.
    if (m_nHighlightLength > 0 && m_nHighlightStart >= 0 && static_cast<size_t>(m_nHighlightStart) < m_text.size())
        DrawHighlight(hdc, *pRect);
    SIZE size {};
    if ((m_nOptions & OPTION_MARQUEE) && GetTextExtent(&size)->cx > pRect->right - pRect->left) {
        DrawMarquee(hdc, pRect);
    } else {
        // Text that fits, or a marquee switched off, resets the scroll, so a later marquee starts
        // from the left edge again.
        m_nMarqueeOffset = 0;
        RECT copy = *pRect;
        DrawTextW(hdc, m_text.c_str(), -1, &copy, m_nFormat);
        // With DT_CALCRECT the first call only sizes the copy, so a second call without the flag
        // does the drawing in the sized rect.
        if (m_nFormat & DT_CALCRECT)
            DrawTextW(hdc, m_text.c_str(), -1, &copy, m_nFormat & ~DT_CALCRECT);
    }
    SelectFont(m_font, hdc, FALSE);
    // The font's colour is shared, so the faded one must not outlive this call.
    if (a < 255)
        m_font.SetColor(color);
    return 0;
}

void CLabelUnit::DrawHighlight(HDC hdc, const RECT& rect)
{
    size_t const start = static_cast<size_t>(m_nHighlightStart);
    size_t const length = std::min(static_cast<size_t>(m_nHighlightLength), m_text.size() - start);
    // The text width places the line as DrawTextW would, and the prefix width moves on to the
    // first highlighted character. In a centred box from 0 to 200, text 100 wide with a prefix of
    // 30 starts the fill at 50 + 30 = 80.
    LONG const pw = Extent(hdc, m_text, 0, start).cx;
    SIZE const hs = Extent(hdc, m_text, start, length);
    LONG const tw = Extent(hdc, m_text, 0, m_text.size()).cx;
    LONG const rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    RECT fill {};
    if (m_nFormat & DT_CENTER)
        fill.left = rect.left + (rw - tw) / 2 + pw;
    else if (m_nFormat & DT_RIGHT)
        fill.left = rect.right - tw + pw;
    else
        fill.left = rect.left + pw;
    fill.right = fill.left + hs.cx;
    if (m_nFormat & DT_VCENTER) {
        fill.top = rect.top + (rh - hs.cy) / 2;
        fill.bottom = fill.top + hs.cy;
    } else if (m_nFormat & DT_BOTTOM) {
        fill.top = rect.bottom - hs.cy;
        fill.bottom = rect.bottom;
    } else {
        fill.top = rect.top;
        fill.bottom = rect.top + hs.cy;
    }
    // When the text will be shortened, the fill stops where the three dots begin.
    LONG limit = rect.right;
    if ((m_nFormat & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && tw > rw)
        limit = rect.right - Width(hdc, u"...");
    fill.right = std::min(fill.right, limit);
    FillSolid(hdc, &fill, m_highlightColor);
}

int CLabelUnit::DrawMarquee(HDC hdc, const RECT* pRect)
{
    if (!pRect)
        return 0;
    if (CBaseGUI* pGui = CBaseGUI::GetCurrentGUI())
        pGui->StartTimers(false);
    SIZE size {};
    GetTextExtent(&size);
    // Both copies are drawn at full length, so the ellipsis is taken out of the format and the
    // clip below cuts them at the box.
    UINT const format = m_nFormat & ~DT_END_ELLIPSIS;
    int const step = IsHighResolution() ? GetKyMetrics().m_nLabelMarqueeStep : ScaleForDpi(KyUnit::KyLabel, 2);
    int const gap = ScaleForDpi(KyUnit::KyLabel, 50);
    m_nMarqueeOffset -= step;
    RECT saved {};
    GetClipBox(hdc, &saved);
    IntersectClipRect(hdc, pRect->left, pRect->top, pRect->right, pRect->bottom);
    RECT first { pRect->left + m_nMarqueeOffset, pRect->top, pRect->left + m_nMarqueeOffset + size.cx, pRect->bottom };
    DrawTextW(hdc, m_text.c_str(), -1, &first, format);
    // The first copy has left the box: the second takes its place.
    if (first.right < pRect->left)
        m_nMarqueeOffset = gap + (first.right - pRect->left);
    // This uses the position from before the offset was rewritten. With the box at 0, text 300
    // wide, gap 50 and offset -302, the first copy ends at -2; the second starts at 48, which is
    // also the new offset, so the next frame continues without a jump.
    RECT second { first.right + gap, pRect->top, first.right + gap + size.cx, pRect->bottom };
    DrawTextW(hdc, m_text.c_str(), -1, &second, format);
    RestoreClip(hdc, saved);
    return 0;
}

int CLabelUnit::GetLineCount(const RECT* pRect) const
{
    if (!HasText() || !pRect)
        return 0;
    int count = 0;
    MeasureWithFont(m_font.GetHandle(), [&](HDC hdc) {
        // Growing strings where the handset keeps 260 characters each: nothing overruns.
        std::u16string line, word;
        // Set only once a context exists, so a failure reports 0 lines.
        count = 1;
        LONG const width = pRect->right - pRect->left;
        for (WCHAR ch : m_text) {
            if (ch == 10) {
                line.clear();
                word.clear();
                ++count;
            } else if (ch == 32) {
                line += word;
                line += u' ';
                word.clear();
            } else {
                word += ch;
            }
            LONG const ww = Width(hdc, word), lw = Width(hdc, line);
            // The finished words are dropped and the current word moves to the new line. At 10
            // pixels a character and a width of 100, "hello world" breaks when "hello " (60) meets
            // "worl" (40), giving two lines.
            if (ww + lw >= width) {
                // A single word that fills the box on an empty line is broken inside, and the
                // character that no longer fits starts the next line.
                if (ww >= width && lw == 0)
                    word.assign(1, ch);
                line.clear();
                ++count;
            }
        }
    });
    return count;
}

int CLabelUnit::CalcRect(RECT* pRect) const
{
    if (!pRect) {
        CKyTrace(KY_UNIT_LABEL, u"CLabelUnit::CalcRect").CPR(u"pRect");
        return 0;
    }
    int nHeight = 0;
    // DT_CALCRECT makes this measure without drawing and write the size into the caller's rect.
    // With DT_WORDBREAK in the format the rect's width going in is the wrapping width, so it must
    // be set beforehand.
    MeasureWithFont(m_font.GetHandle(),
        [&](HDC hdc) { nHeight = DrawTextW(hdc, m_bHasText ? m_text.c_str() : u"", -1, pRect, m_nFormat | DT_CALCRECT); });
    return nHeight;
}
