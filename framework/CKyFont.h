#pragma once
// A shared font: a GDI font of a face, weight and height with a text colour. Copies of
// the handle share one value, so a colour change shows in every holder. A value is
// selected into one device context at a time (SelectFont keeps what it replaced there).

#include "framework/RCObject.h"
#include "platform/core/types.h"
#include "platform/core/wintypes.h"

class CKyFont {
public:
    class CFontValue : public RCObject {
    public:
        CFontValue() = default;
        // Never made here (every value is shareable); it takes its own font object, so
        // that no font object is ever deleted twice.
        CFontValue(const CFontValue& other);
        CFontValue& operator=(const CFontValue&) = delete;
        ~CFontValue() override;

        HFONT m_hFont { nullptr };
        HGDIOBJ m_hSavedFont { nullptr };
        COLORREF m_color { 0 };
        COLORREF m_savedColor { 0 };
        int m_nSavedBkMode { 0 };
        int m_nRotation { 0 };
    };

    // Height is the positive cell height in pixels; the face is cut to 31 characters.
    CKyFont(int nWeight, int nHeight, COLORREF color, const WCHAR* pszFace, BOOL bItalic, BOOL bUnderline);
    CKyFont(const CKyFont& other);
    CKyFont& operator=(const CKyFont& other);
    ~CKyFont();

    HFONT GetHandle() const;
    COLORREF GetColor() const;
    void SetColor(COLORREF color);
    CFontValue* GetValue() const { return m_pValue; }

private:
    CFontValue* m_pValue { nullptr };
};

// With bSelect: sets the font's colour, a transparent background and the font on the
// context, keeping what they were; without: puts those three back. Returns bSelect.
BOOL SelectFont(const CKyFont& font, HDC hdc, BOOL bSelect);
