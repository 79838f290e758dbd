#pragma once
// A push button made of up to eight parts, children told apart by their reserved value:
// pictures 0 to 3 (normal, pressed, focused, disabled) and texts 4 to 7 in the same order.
// A press and a release inside make a click; a long press, a cancel or a release outside
// make none. A new button vibrates on press and click, sounds on click, takes the focus
// when pressed and releases at its next paint.

#include "framework/CKyControl.h"

class CKyFont;

class CKyButton : public CKyControl {
public:
    static constexpr unsigned MAX_CONTROL = 8;
    enum Slot : unsigned {
        NORMAL_PICTURE,
        PRESSED_PICTURE,
        FOCUSED_PICTURE,
        DISABLED_PICTURE,
        NORMAL_TEXT,
        PRESSED_TEXT,
        FOCUSED_TEXT,
        DISABLED_TEXT,
    };

    CKyButton();
    ~CKyButton() override;

    void SetRect(int nLeft, int nTop, int nRight, int nBottom, bool bChildren) override;
    int OnPress() override;
    int OnRelease(int x, int y, bool bCancel) override;
    int OnLongPress(int x, int y, bool bCancel) override;
    int OnMouseMove(int x, int y) override;
    int Draw(HDC hdc) override;

    // Puts a part into a slot, deleting the part it replaces. Always 0.
    virtual int SetControl(unsigned nType, CKyControl* pControl);
    // Pictures from "IIMAGE" ids (-1: none) with the button's rect. Always 0.
    virtual int SetPictures(int nNormalPictureID, int nPressedPictureID, int nDisabledPictureID,
        int nFocusedPictureID, int nDrawFlags);
    // Labels in the button's rect less the insets. Always 0.
    virtual int SetText(const WCHAR* pszText, const CKyFont* pNormalFont, const CKyFont* pPressedFont, BOOL bDisabled,
        const CKyFont* pDisabledFont, UINT nFormat, int nInsetX, int nInsetY);

    bool IsMoved() const { return m_bMoved != 0; }

private:
    int m_nTextInsetX { 0 };
    int m_nTextInsetY { 0 };
    int m_nPressOffsetX { 0 };
    int m_nPressOffsetY { 0 };
    BOOL m_bMoved { FALSE };
};
