/*
 * Wraps GDI for the toolkit: fonts fitted to a pixel size, contexts on windows or bitmaps, DIB
 * sections, nested clips, rectangles and text. The Create functions run InitMemoryDC or
 * InitWindowDC once, before anything is drawn. SetFillColor, SetLineColor and SetFont keep their
 * objects without selecting them; each drawing call selects what it needs through CSelection,
 * which puts the old object back on leaving. Failed platform calls are raised as errors, and a
 * completed draw sets the drawn flag.
 */
#include "shell/Graphics.h"

#include "platform/core/text.h"
#include "platform/windows/window.h"
#include "shell/layout.h"

#include <cstdlib>
#include <new>

namespace {

COLORREF ToColorRef(uint32_t nColor)
{
    // COLORREF has red in the low byte, so the order turns round and the alpha byte drops out:
    // 0xFF336699 becomes 0x00996633.
    return RGB(static_cast<BYTE>(nColor >> 16), static_cast<BYTE>(nColor >> 8), static_cast<BYTE>(nColor));
}

// Selects one object for one operation and puts the previous one back; error 7 when the
// object cannot be selected.
class CSelection {
public:
    CSelection(HDC hdc, HGDIOBJ hObject)
        : m_hdc(hdc)
        , m_hPrevious(SelectObject(hdc, hObject))
    {
        if (!m_hPrevious)
            RaiseError(Env::ESysFailure);
    }
    ~CSelection() { SelectObject(m_hdc, m_hPrevious); }
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_hPrevious;
};

// A memory device context compatible with the screen, deleted with the object.
class CScratchDC {
public:
    CScratchDC()
        : m_hdc(CreateCompatibleDC(nullptr))
    {
        if (!m_hdc)
            RaiseError(Env::ESysFailure);
    }
    ~CScratchDC() { DeleteDC(m_hdc); }
    CScratchDC(const CScratchDC&) = delete;
    CScratchDC& operator=(const CScratchDC&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc;
};

} // namespace

CUIFont::~CUIFont()
{
    if (m_hFont)
        DeleteObject(m_hFont);
}

CRefPtr<CUIFont> CreateUIFont(int32_t nSize, bool bBold, bool bItalic, bool bUnderline)
{
    if (nSize < 1)
        RaiseError(Env::ESysInvalidData);
    LOGFONTW lf {};
    // A negative height asks for the em size, while tmHeight below measures the whole cell with
    // its internal leading, so the first attempt can come out taller than nSize.
    lf.lfHeight = -nSize;
    lf.lfWeight = bBold ? 700 : 400;
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    CopyWide(lf.lfFaceName, LF_FACESIZE, u"Tahoma");

    CRefPtr<CUIFont> font(new CUIFont);
    font->m_bBold = bBold ? 1 : 0;
    font->m_bItalic = bItalic ? 1 : 0;
    font->m_bUnderline = bUnderline ? 1 : 0;
    font->m_nSize = nSize;
    CScratchDC dc;
    // When all three attempts are too tall, m_hFont stays null but size and styles remain
    // recorded, so GetSpec still describes the requested font.
    for (int nAttempt = 0; nAttempt < 3; ++nAttempt) {
        HFONT hFont = CreateFontIndirectW(&lf);
        if (!hFont)
            RaiseError(Env::ESysFailure);
        TEXTMETRICW tm {};
        BOOL bMeasured = FALSE;
        // The font has to leave the device context before DeleteObject can free it, so the
        // selection is undone before the result is checked.
        if (HGDIOBJ hPrevious = SelectObject(dc.Get(), hFont)) {
            bMeasured = GetTextMetricsW(dc.Get(), &tm);
            SelectObject(dc.Get(), hPrevious);
        }
        if (!bMeasured) {
            DeleteObject(hFont);
            RaiseError(Env::ESysFailure);
        }
        if (tm.tmHeight <= nSize || tm.tmHeight == 0) {
            font->m_hFont = hFont;
            break;
        }
        // The division truncates towards zero: nSize 12 and a measured height of 15 turn -12 into
        // -12 * 12 / 15 = -9. Here tmHeight is above nSize, so the divisor is not zero.
        lf.lfHeight = lf.lfHeight * nSize / tm.tmHeight;
        DeleteObject(hFont);
    }
    return font;
}

CGraphics::~CGraphics()
{
    if (m_hdc) {
        if (m_bMemory) {
            // The bitmap stays the caller's and is not deleted here; selecting it out leaves it
            // free for another context or for DeleteObject.
            SelectObject(m_hdc, m_hPreviousBitmap);
            DeleteDC(m_hdc);
        } else {
            ReleaseDC(m_hWnd, m_hdc);
        }
    }
    if (m_hPen)
        DeleteObject(m_hPen);
    if (m_hBrush)
        DeleteObject(m_hBrush);
    // Levels left open still own their regions. GDI works on a copy of a selected clip region, so
    // the handles can be deleted.
    for (const TSavedClip& saved : m_clipStack)
        DeleteObject(saved.m_hRgn);
    if (m_hClipRgn)
        DeleteObject(m_hClipRgn);
}

void CGraphics::InitMemoryDC(HDC hdc, HBITMAP hBitmap)
{
    HDC hMemory = CreateCompatibleDC(hdc);
    if (!hMemory)
        RaiseError(Env::ESysFailure);
    HGDIOBJ hPrevious = hBitmap ? SelectObject(hMemory, hBitmap) : nullptr;
    if (!hPrevious) {
        DeleteDC(hMemory);
        RaiseError(Env::ESysFailure);
    }
    // The members are set only after both steps worked, so a raise on a new context leaves the
    // destructor nothing to release.
    m_hdc = hMemory;
    m_hPreviousBitmap = hPrevious;
    m_bMemory = 1;
}

void CGraphics::InitWindowDC(HWND hWnd)
{
    HDC hdc = ::GetDC(hWnd);
    if (!hdc)
        RaiseError(Env::ESysFailure);
    m_hdc = hdc;
    m_hWnd = hWnd;
    m_bMemory = 0;
}

CRefPtr<CGraphics> CreateWindowGraphics(HWND hWnd)
{
    CRefPtr<CGraphics> graphics(new CGraphics);
    graphics->InitWindowDC(hWnd);
    return graphics;
}

CRefPtr<CGraphics> CreateMemoryGraphics(HBITMAP hBitmap)
{
    return CreateBitmapGraphics(nullptr, hBitmap);
}

CRefPtr<CGraphics> CreateBitmapGraphics(HDC hdc, HBITMAP hBitmap)
{
    CRefPtr<CGraphics> graphics(new CGraphics);
    graphics->InitMemoryDC(hdc, hBitmap);
    return graphics;
}

HBITMAP CreatePixelSection(HDC hdc, int32_t nWidth, int32_t nHeight, WORD nBitCount, DWORD nCompression, void** ppBits)
{
    // The three colour entries after the header spell the masks of red, green and blue;
    // BI_RGB ignores them.
    struct {
        BITMAPINFOHEADER m_header;
        DWORD m_masks[3];
    } info {};
    info.m_header.biSize = sizeof(BITMAPINFOHEADER);
    info.m_header.biWidth = nWidth;
    info.m_header.biHeight = nHeight;
    info.m_header.biPlanes = 1;
    info.m_header.biBitCount = nBitCount;
    info.m_header.biCompression = nCompression;
    // Rows of a DIB are padded to four bytes.
    DWORD const nRowBytes = (static_cast<DWORD>(std::abs(nWidth)) * nBitCount / 8 + 3) & ~3u;
    // Three 16-bit pixels take 6 bytes, padded to (6 + 3) & ~3 = 8; with a height of -2 the image
    // size is 16. The absolute value is needed for top-down sections.
    info.m_header.biSizeImage = nRowBytes * static_cast<DWORD>(std::abs(nHeight));
    bool const b565 = nBitCount == 16;
    info.m_masks[0] = b565 ? 0xF800 : 0x000000FF;
    info.m_masks[1] = b565 ? 0x07E0 : 0x0000FF00;
    info.m_masks[2] = b565 ? 0x001F : 0x00FF0000;
    // Without a file mapping the system allocates the pixels, and DeleteObject on the handle frees
    // them too, so the pointer in ppBits lasts only as long as the bitmap.
    return CreateDIBSection(hdc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, ppBits, nullptr, 0);
}

HBITMAP Create32BitDib(int32_t nWidth, int32_t nHeight, DWORD nCompression, uint8_t*& pBits)
{
    void* pvBits = nullptr;
    HBITMAP hBitmap = CreatePixelSection(nullptr, nWidth, nHeight, 32, nCompression, &pvBits);
    if (hBitmap && !pvBits) {
        DeleteObject(hBitmap);
        return nullptr;
    }
    pBits = static_cast<uint8_t*>(pvBits);
    return hBitmap;
}

namespace {

// Both colour setters: in modes 0 and 1 the new object (none in mode 1; made first, so
// that a failure leaves everything as it was) replaces the old one, and the colour is kept.
template <class THandle, class TMake>
void SetColorObject(THandle& hObject, uint8_t& bNone, uint32_t& nStored, uint32_t nColor, int32_t nMode, TMake make)
{
    if (nMode == COLOR_MODE_KEEP)
        return;
    THandle hNew = nullptr;
    if (nMode == COLOR_MODE_SET) {
        hNew = make(ToColorRef(nColor));
        if (!hNew)
            RaiseError(Env::ESysFailure);
    }
    // The old object can go at once, because the drawing calls select it only for their own
    // duration.
    if (hObject)
        DeleteObject(hObject);
    hObject = hNew;
    // The flag follows the handle: when HasFill is true, GetBrush is not null, and DrawText relies
    // on that.
    bNone = hNew ? 0 : 1;
    nStored = nColor;
}

} // namespace

void CGraphics::SetFillColor(uint32_t nColor, int32_t nMode)
{
    SetColorObject(m_hBrush, m_bNoFill, m_nFillColor, nColor, nMode, [](COLORREF c) { return CreateSolidBrush(c); });
}

void CGraphics::SetLineColor(uint32_t nColor, int32_t nMode)
{
    SetColorObject(
        m_hPen, m_bNoLine, m_nLineColor, nColor, nMode, [](COLORREF c) { return CreatePen(PS_SOLID, 0, c); });
}

void CGraphics::SetFont(const FontSpec& spec)
{
    m_font = CreateUIFont(spec.m_nSize, spec.m_bBold != 0, spec.m_bItalic != 0, spec.m_bUnderline != 0);
}

void CGraphics::SetFontObject(CUIFont* pFont)
{
    m_font = pFont;
}

FontSpec CGraphics::GetFontSpec() const
{
    return m_font ? m_font->GetSpec() : FontSpec {};
}

void CGraphics::SetClip(const RECT& rc)
{
    Assert(m_hdc != nullptr, u"Graphics", 231);
    if (!m_hClipRgn) {
        // The first level is only recorded: what it clips is the caller's business (the
        // paint pass clips the device context itself, images clip to the rectangle).
        RECT rcClip = NormalizeRect(rc);
        HRGN hRgn = CreateRectRgnIndirect(&rcClip);
        if (!hRgn)
            RaiseError(Env::ESysFailure);
        m_rcClip = rcClip;
        m_hClipRgn = hRgn;
        return;
    }
    // The current level is saved before the new region exists, so running out of memory here
    // leaves nothing to clean up.
    try {
        m_clipStack.push_back({ m_rcClip, m_hClipRgn });
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
    RECT rcClip = m_rcClip;
    // A nested level can only shrink the clip: inside (0, 0, 100, 50), a request for (80, 10, 140,
    // 90) gives (80, 10, 100, 50).
    IntersectRectInPlace(rcClip, rc);
    HRGN hRgn = CreateRectRgnIndirect(&rcClip);
    if (!hRgn || SelectClipRgn(m_hdc, hRgn) == ERROR) {
        if (hRgn)
            DeleteObject(hRgn);
        // m_rcClip and m_hClipRgn are still those of the old level, so dropping the saved copy is
        // enough to stay on it.
        m_clipStack.pop_back();
        RaiseError(Env::ESysFailure);
    }
    m_rcClip = rcClip;
    m_hClipRgn = hRgn;
}

void CGraphics::RestoreClip()
{
    Assert(m_hdc != nullptr, u"Graphics", 283);
    if (m_hClipRgn)
        DeleteObject(m_hClipRgn);
    m_hClipRgn = nullptr;
    if (m_clipStack.empty()) {
        // No clip at all now, for images too.
        m_rcClip = RECT {};
        if (SelectClipRgn(m_hdc, nullptr) == ERROR)
            RaiseError(Env::ESysFailure);
        return;
    }
    // Ownership of the saved region moves back to m_hClipRgn; if the entry stayed on the stack,
    // the destructor would delete the same region twice.
    TSavedClip saved = m_clipStack.back();
    m_clipStack.pop_back();
    m_hClipRgn = saved.m_hRgn;
    m_rcClip = saved.m_rc;
    // Back at the first level its region is selected too, although SetClip only recorded it.
    if (SelectClipRgn(m_hdc, m_hClipRgn) == ERROR)
        RaiseError(Env::ESysFailure);
}

void CGraphics::DrawRectangle(const RECT& rc)
{
    Assert(m_hdc != nullptr, u"Graphics", 589);
    // Stock null objects stand in for a missing brush or pen. With the null pen GDI draws one
    // pixel less each way: (0, 0, 10, 10) fills pixels 0 to 8 instead of 0 to 9.
    CSelection brush(m_hdc, m_hBrush ? static_cast<HGDIOBJ>(m_hBrush) : GetStockObject(NULL_BRUSH));
    CSelection pen(m_hdc, m_hPen ? static_cast<HGDIOBJ>(m_hPen) : GetStockObject(NULL_PEN));
    if (!Rectangle(m_hdc, rc.left, rc.top, rc.right, rc.bottom))
        RaiseError(Env::ESysFailure);
    m_bDrawn = 1;
}

HGDIOBJ CGraphics::GetFontHandle() const
{
    return m_font && m_font->GetHandle() ? static_cast<HGDIOBJ>(m_font->GetHandle()) : GetStockObject(SYSTEM_FONT);
}

UINT TextFormatOf(int32_t nAlignment)
{
    static constexpr UINT kFormats[6] = { DT_WORDBREAK, DT_WORDBREAK | DT_RIGHT, DT_WORDBREAK | DT_CENTER,
        DT_SINGLELINE, DT_SINGLELINE | DT_RIGHT, DT_SINGLELINE | DT_CENTER };
    UINT nFormat = nAlignment >= 0 && nAlignment < 6 ? kFormats[nAlignment] : kFormats[0];
    // Measuring and drawing both take their format from here, so the measured line breaks match
    // the drawn ones.
    return nFormat | DT_NOPREFIX;
}

RECT CGraphics::MeasureString(const std::u16string& text, const RECT& rc, int32_t nAlignment)
{
    return MeasureString(text.data(), static_cast<int32_t>(text.size()), rc, nAlignment);
}

RECT CGraphics::MeasureString(const WCHAR* pText, int32_t nLength, const RECT& rc, int32_t nAlignment)
{
    Assert(m_hdc != nullptr, u"Graphics", 469);
    CSelection font(m_hdc, GetFontHandle());
    RECT rcText = rc;
    // DrawTextW measures an empty text as 0 high, which is no failure.
    if (DrawTextW(m_hdc, pText, nLength, &rcText, TextFormatOf(nAlignment) | DT_CALCRECT) == 0 && nLength != 0)
        RaiseError(Env::ESysFailure);
    return rcText;
}

void DrawText(CGraphics* pGraphics, const std::u16string& text, const RECT& rc, int32_t nAlignment,
    const Fraction& leading, int32_t nVerticalAlignment)
{
    DrawText(pGraphics, text.data(), static_cast<int32_t>(text.size()), rc, nAlignment, leading,
        nVerticalAlignment);
}

void DrawText(CGraphics* pGraphics, const WCHAR* pText, int32_t nLength, const RECT& rc, int32_t nAlignment,
    const Fraction& leading, int32_t nVerticalAlignment)
{
    HDC hdc = pGraphics->GetDC();
    Assert(hdc != nullptr, u"Graphics", 493);
    if (!pGraphics->HasLine())
        return;
    HGDIOBJ hBrush = pGraphics->HasFill() ? static_cast<HGDIOBJ>(pGraphics->GetBrush()) : GetStockObject(NULL_BRUSH);
    CSelection brush(hdc, hBrush);
    if (SetTextColor(hdc, ToColorRef(pGraphics->GetLineColor())) == CLR_INVALID)
        RaiseError(Env::ESysFailure);
    // The text colour and background settings stay in the device context afterwards; each call
    // that draws sets the ones it needs again.
    if (!pGraphics->HasFill()) {
        if (!SetBkMode(hdc, TRANSPARENT))
            RaiseError(Env::ESysFailure);
    } else if (SetBkColor(hdc, ToColorRef(pGraphics->GetFillColor())) == CLR_INVALID || !SetBkMode(hdc, OPAQUE)) {
        RaiseError(Env::ESysFailure);
    }

    RECT rcMeasured = pGraphics->MeasureString(pText, nLength, rc, nAlignment);
    CSelection font(hdc, pGraphics->GetFontHandle());
    TEXTMETRICW tm {};
    if (!GetTextMetricsW(hdc, &tm))
        RaiseError(Env::ESysFailure);
    // A leading of 3/2 with an internal leading of 4 gives (3/2 - 1) * 4 = 2.
    int32_t nShift = FractionToInt((leading - Fraction(1)) * Fraction(tm.tmInternalLeading));
    int32_t nHeight = (rcMeasured.bottom - rcMeasured.top) + nShift;
    RECT rcDraw = rc;
    // The text formats carry no vertical alignment, so the top is moved instead. With rc from 0 to
    // 40, a measured height of 14 and a shift of 2, nHeight is 16: middle gives 20 - 8 = 12 and
    // bottom 24, and the shift makes them 14 and 26.
    if (nVerticalAlignment == TEXT_MIDDLE)
        rcDraw.top = (rc.top + rc.bottom) / 2 - nHeight / 2;
    else if (nVerticalAlignment == TEXT_BOTTOM)
        rcDraw.top = rc.bottom - nHeight;
    rcDraw.top += nShift;

    pGraphics->SetClip(rc);
    // The outcome is kept until RestoreClip has run, so that a failed draw does not leave the
    // extra level behind.
    bool bDrawn = DrawTextW(hdc, pText, nLength, &rcDraw, TextFormatOf(nAlignment)) != 0 || nLength == 0;
    pGraphics->RestoreClip();
    if (!bDrawn)
        RaiseError(Env::ESysFailure);
    pGraphics->SetDrawn();
}
