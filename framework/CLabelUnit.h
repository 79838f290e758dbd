#pragma once
// One text drawn with a shared font into a rectangle with a DrawText format: faded by the
// global alpha, optionally over a coloured highlight behind some of its characters, as a
// marquee that scrolls one step a frame when the text is too wide for its box. It also
// counts the lines that word wrapping would make and measures the text.

#include "framework/CKyFont.h"
#include "platform/core/types.h"
#include "platform/core/wintypes.h"

#include <string>

class CLabelUnit {
public:
    CLabelUnit(const CKyFont& font, const WCHAR* pszText, UINT nFormat, BOOL bAutoRect);
    CLabelUnit(const CLabelUnit&) = delete;
    CLabelUnit& operator=(const CLabelUnit&) = delete;
    virtual ~CLabelUnit();

    // 1 when there is no text, else 0.
    virtual int Draw(HDC hdc, const RECT* pRect);
    virtual int DrawMarquee(HDC hdc, const RECT* pRect);
    // Null changes nothing.
    virtual void SetText(const WCHAR* pszText);
    virtual void SetFormat(UINT nFormat);
    virtual void SetFont(const CKyFont& font);
    virtual int SetHighlight(int nStart, int nLength, COLORREF color);
    virtual void SetMarquee(BOOL bMarquee);
    // Changes the shared font value, so every unit with that font changes colour.
    virtual void SetTextColor(COLORREF color);
    virtual const WCHAR* GetText() const;
    virtual SIZE* GetTextExtent(SIZE* pSize) const;
    virtual UINT GetFormat() const;
    virtual int GetLineCount(const RECT* pRect) const;
    virtual BOOL IsAutoRect() const;
    virtual RECT* CalcRotatedRect(RECT* pOut, int nLeft, int nTop, int nRight, int nBottom) const;
    virtual int CalcRect(RECT* pRect) const;

    int GetMarqueeOffset() const { return m_nMarqueeOffset; }
    const CKyFont& GetFont() const { return m_font; }

private:
    enum : DWORD { OPTION_AUTO_RECT = 0x1, OPTION_MARQUEE = 0x2 };

    bool HasText() const { return m_bHasText && !m_text.empty(); }
    void DrawHighlight(HDC hdc, const RECT& rect);

    CKyFont m_font;
    std::u16string m_text;
    bool m_bHasText { false };
    UINT m_nFormat { 0 };
    DWORD m_nOptions { 0 };
    int m_nHighlightStart { 0 };
    int m_nHighlightLength { 0 };
    COLORREF m_highlightColor { 255 };
    int m_nMarqueeOffset { 0 };
};
