/*
 * Creates GDI fonts, shares each with its text colour through a counted value, and puts them on a
 * device context. SelectFont stores what it replaced inside that shared value, so a selection must
 * be undone before the same value is selected again through any of its handles.
 */
#include "framework/CKyFont.h"

#include "platform/core/text.h"
#include "platform/gdi/gdi.h"

#include <iterator>

CKyFont::CFontValue::CFontValue(const CFontValue& other)
    : RCObject(other)
    , m_color(other.m_color)
    , m_nRotation(other.m_nRotation)
{
    // Builds a second font from the description of the first, since each value deletes its own in
    // the destructor. The saved context state is not copied.
    LOGFONTW logFont {};
    if (other.m_hFont && GetObjectW(other.m_hFont, sizeof logFont, &logFont) > 0)
        m_hFont = CreateFontIndirectW(&logFont);
}

CKyFont::CFontValue::~CFontValue()
{
    if (m_hFont)
        DeleteObject(m_hFont);
}

CKyFont::CKyFont(int nWeight, int nHeight, COLORREF color, const WCHAR* pszFace, BOOL bItalic, BOOL bUnderline)
{
    auto* pValue = new CFontValue;
    LOGFONTW logFont {};
    logFont.lfHeight = nHeight;
    logFont.lfWeight = nWeight;
    logFont.lfItalic = static_cast<BYTE>(bItalic);
    logFont.lfUnderline = static_cast<BYTE>(bUnderline);
    logFont.lfCharSet = DEFAULT_CHARSET;
    CopyWide(logFont.lfFaceName, std::size(logFont.lfFaceName), pszFace ? pszFace : u"");
    pValue->m_hFont = CreateFontIndirectW(&logFont);
    pValue->m_color = color;
    m_pValue = TakeRCValue(pValue);
}

CKyFont::CKyFont(const CKyFont& other)
    : m_pValue(TakeRCValue(other.m_pValue))
{
}

CKyFont& CKyFont::operator=(const CKyFont& other)
{
    AssignRCValue(m_pValue, other.m_pValue);
    return *this;
}

CKyFont::~CKyFont() { ReleaseRCHandle(m_pValue); }

HFONT CKyFont::GetHandle() const { return m_pValue ? m_pValue->m_hFont : nullptr; }
COLORREF CKyFont::GetColor() const { return m_pValue ? m_pValue->m_color : 0; }

// Reaches text drawn after the next SelectFont; a context that already has the font selected keeps
// its colour.
void CKyFont::SetColor(COLORREF color)
{
    if (m_pValue)
        m_pValue->m_color = color;
}

BOOL SelectFont(const CKyFont& font, HDC hdc, BOOL bSelect)
{
    CKyFont::CFontValue* value = font.GetValue();
    if (!value)
        return bSelect;
    if (bSelect) {
        value->m_savedColor = SetTextColor(hdc, value->m_color);
        value->m_nSavedBkMode = SetBkMode(hdc, TRANSPARENT);
        value->m_hSavedFont = SelectObject(hdc, value->m_hFont);
    } else {
        // Putting the old font back also frees the value's own font for deletion, as GDI must not
        // delete one still selected.
        SetTextColor(hdc, value->m_savedColor);
        SetBkMode(hdc, value->m_nSavedBkMode);
        SelectObject(hdc, value->m_hSavedFont);
    }
    return bSelect;
}
