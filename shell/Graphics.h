#pragma once
// The drawing context that every control paints with: a device context with the colours,
// pen, brush, font and clip of the toolkit's drawing operations, which restore the device
// context's own objects after each operation. Two kinds: a context on a window's device
// context, and a memory context on a bitmap (the back buffer during a paint pass, a
// picture being scaled). Also the toolkit's font (always the face "Tahoma") and text
// measuring and drawing. UI thread only.

#include "platform/gdi/gdi.h"
#include "shell/basetypes.h"

#include <string>
#include <vector>

struct FontSpec {
    int32_t m_nSize { 0 }; // pixels to the em
    uint8_t m_bBold { 0 };
    uint8_t m_bItalic { 0 };
    uint8_t m_bUnderline { 0 };
};

// A counted font. Without a font (three attempts at the size were all too tall) text is
// drawn in the system's stock font.
class CUIFont : public CRefCounted {
public:
    ~CUIFont() override;

    HFONT GetHandle() const { return m_hFont; }
    FontSpec GetSpec() const { return { m_nSize, m_bBold, m_bItalic, m_bUnderline }; }

private:
    friend CRefPtr<CUIFont> CreateUIFont(int32_t nSize, bool bBold, bool bItalic, bool bUnderline);

    HFONT m_hFont { nullptr };
    uint8_t m_bBold { 0 };
    uint8_t m_bItalic { 0 };
    uint8_t m_bUnderline { 0 };
    int32_t m_nSize { 0 };
};

// Error 5 for a size below 1, error 7 when the platform cannot make the font. The font's
// character height is asked for first; while the font measures taller than the size, the
// height shrinks in proportion, three attempts at most.
CRefPtr<CUIFont> CreateUIFont(int32_t nSize, bool bBold, bool bItalic, bool bUnderline);

// Colour modes of SetFillColor and SetLineColor.
inline constexpr int32_t COLOR_MODE_SET = 0;
inline constexpr int32_t COLOR_MODE_NONE = 1;
inline constexpr int32_t COLOR_MODE_KEEP = 2;

// Text alignments: 0, 1, 2 wrap words, left, right and centred; 3, 4, 5 are one line,
// left, right and centred.
inline constexpr int32_t TEXT_WRAP_LEFT = 0;
inline constexpr int32_t TEXT_WRAP_RIGHT = 1;
inline constexpr int32_t TEXT_WRAP_CENTER = 2;
inline constexpr int32_t TEXT_LINE_LEFT = 3;
inline constexpr int32_t TEXT_LINE_RIGHT = 4;
inline constexpr int32_t TEXT_LINE_CENTER = 5;

// Vertical alignments of DrawText.
inline constexpr int32_t TEXT_TOP = 0;
inline constexpr int32_t TEXT_MIDDLE = 1;
inline constexpr int32_t TEXT_BOTTOM = 2;

class CGraphics : public CRefCounted {
public:
    CGraphics() = default;
    // A memory context selects its previous bitmap back and deletes its device context; a
    // window context gives its device context back to the window.
    ~CGraphics() override;

    // Makes this a memory context: a new device context compatible with hdc (the screen
    // when null) with the bitmap selected into it. Error 7 when either step fails.
    void InitMemoryDC(HDC hdc, HBITMAP hBitmap);
    // Makes this a window context on GetDC of the window (error 7 when there is none),
    // released to the window when the context dies.
    void InitWindowDC(HWND hWnd);
    HDC GetDC() const { return m_hdc; }
    HWND GetWindow() const { return m_hWnd; }

    // Colours are 0xAARRGGBB; the alpha byte is ignored. The fill colour is also the text
    // background (none with no fill); the line colour is also the text colour, and with
    // no line no text is drawn.
    void SetFillColor(uint32_t nColor, int32_t nMode);
    void SetLineColor(uint32_t nColor, int32_t nMode);
    uint32_t GetFillColor() const { return m_nFillColor; }
    uint32_t GetLineColor() const { return m_nLineColor; }
    bool HasFill() const { return m_bNoFill == 0; }
    HBRUSH GetBrush() const { return m_hBrush; }
    bool HasLine() const { return m_bNoLine == 0; }

    void SetFont(const FontSpec& spec);
    void SetFontObject(CUIFont* pFont);
    CUIFont* GetFontObject() const { return m_font.Get(); }
    // What text is drawn in: the font's handle, or the system's stock font without one.
    HGDIOBJ GetFontHandle() const;
    // The description of the font in use; all zero without one.
    FontSpec GetFontSpec() const;

    // Clip levels. The first level only records its rectangle (nothing is selected into
    // the device context, so lines and text are not clipped by it; images are); every
    // further level is intersected with the one before and selected. Each SetClip is
    // paired with a RestoreClip by its caller.
    void SetClip(const RECT& rc);
    void RestoreClip();
    const RECT& GetClipRect() const { return m_rcClip; }
    // Levels above the first.
    size_t GetClipDepth() const { return m_clipStack.size(); }

    bool HasDrawn() const { return m_bDrawn != 0; }
    void SetDrawn() { m_bDrawn = 1; }

    // Outline in the line colour, inside in the fill colour; right and bottom excluded.
    void DrawRectangle(const RECT& rc);

    // The rectangle the text takes when drawn in rc with the alignment: rc's left and top,
    // the text's right and bottom.
    RECT MeasureString(const std::u16string& text, const RECT& rc, int32_t nAlignment);
    RECT MeasureString(const WCHAR* pText, int32_t nLength, const RECT& rc, int32_t nAlignment);

private:
    struct TSavedClip {
        RECT m_rc;
        HRGN m_hRgn;
    };

    HDC m_hdc { nullptr };
    HWND m_hWnd { nullptr };
    uint8_t m_bMemory { 0 };
    uint8_t m_bDrawn { 0 };
    HBRUSH m_hBrush { nullptr };
    HPEN m_hPen { nullptr };
    CRefPtr<CUIFont> m_font;
    uint8_t m_bNoFill { 1 };
    uint8_t m_bNoLine { 1 };
    uint32_t m_nFillColor { 0 };
    uint32_t m_nLineColor { 0 };
    std::vector<TSavedClip> m_clipStack;
    RECT m_rcClip {};
    HRGN m_hClipRgn { nullptr };
    HGDIOBJ m_hPreviousBitmap { nullptr };
};

// A window context: what a control measures and draws with outside a paint pass.
CRefPtr<CGraphics> CreateWindowGraphics(HWND hWnd);
// A memory context on a device context compatible with the screen, the bitmap selected.
CRefPtr<CGraphics> CreateMemoryGraphics(HBITMAP hBitmap);
// A memory context compatible with hdc, the bitmap selected; error 7 when the context
// cannot be made or the bitmap cannot be selected (it is selected into another context).
CRefPtr<CGraphics> CreateBitmapGraphics(HDC hdc, HBITMAP hBitmap);

// A new DIB section of 16-bit RGB565 pixels (BI_BITFIELDS) or of 32-bit ones (with
// BI_BITFIELDS red in the low byte, with BI_RGB blue), bottom-up or with a negative height
// top-down, and where its pixels lie; null when it cannot be made.
HBITMAP CreatePixelSection(HDC hdc, int32_t nWidth, int32_t nHeight, WORD nBitCount, DWORD nCompression, void** ppBits);

// A new 32 bits a pixel, bottom-up DIB section of nWidth by nHeight, and its pixels; null
// when it cannot be made. With BI_BITFIELDS the masks put red in the low byte, with BI_RGB
// blue is there.
HBITMAP Create32BitDib(int32_t nWidth, int32_t nHeight, DWORD nCompression, uint8_t*& pBits);

// Draws the text in the rectangle with the alignment, in the line colour on the fill
// colour (transparent without fill), clipped to the rectangle as a clip level of the
// context. The leading factor moves the text by (factor - 1) times the font's internal
// leading, so 1/1 leaves it where it is. Vertical alignment 0 top, 1 middle, 2 bottom.
void DrawText(CGraphics* pGraphics, const std::u16string& text, const RECT& rc, int32_t nAlignment,
    const Fraction& leading, int32_t nVerticalAlignment);
void DrawText(CGraphics* pGraphics, const WCHAR* pText, int32_t nLength, const RECT& rc, int32_t nAlignment,
    const Fraction& leading, int32_t nVerticalAlignment);

// The DrawTextW format of an alignment (0 to 5; others as 0).
UINT TextFormatOf(int32_t nAlignment);
