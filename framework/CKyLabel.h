#pragma once
// A control that shows one text unit in its rectangle.

#include "framework/CKyControl.h"
#include "framework/CLabelUnit.h"

class CKyLabel : public CKyControl {
public:
    CKyLabel(const CKyFont& font, const WCHAR* pszText, int nLeft, int nTop, int nRight, int nBottom, UINT nFormat,
        BOOL bAutoRect);
    ~CKyLabel() override;

    // With auto-rect the rectangle is the text's own; the children always follow.
    void SetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren) override;
    int Draw(HDC hdc) override;
    void Dump(std::u16string& out) override;

    // The unit's operations; none redraws the label.
    virtual void SetText(const WCHAR* pszText);
    virtual void SetFormat(UINT nFormat);
    virtual void SetFont(const CKyFont& font);
    virtual int SetHighlight(int nStart, int nLength, COLORREF color);
    virtual void SetMarquee(BOOL bMarquee);
    virtual void SetTextColor(COLORREF color);
    virtual const WCHAR* GetText() const;
    virtual SIZE* GetTextExtent(SIZE* pSize) const;
    virtual UINT GetFormat() const;
    virtual int GetLineCount() const;
    virtual RECT* CalcRotatedRect(RECT* pOut, int nLeft, int nTop, int nRight, int nBottom) const;
    virtual int CalcRect(RECT* pRect) const;

    CLabelUnit& GetUnit() { return m_unit; }

private:
    CLabelUnit m_unit;
};
