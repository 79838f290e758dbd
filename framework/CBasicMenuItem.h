#pragma once
// A row of a basic menu: its layout inside the menu's width (caption, marks, submenu arrow
// and the backgrounds of its button) and the width its caption may take.

#include "framework/CKyMenuItem.h"

class CBasicMenu;

class CBasicMenuItem : public CKyMenuItem {
public:
    CBasicMenuItem();
    ~CBasicMenuItem() override;

    using CKyControl::SetRect;
    // Keeps the row's top and bottom; left and right come from the menu's width centred in
    // the given span.
    void SetRect(int nLeft, int nTop, int nRight, int nBottom);
    int GetLabelWidth();

    // The button that draws the row, and its caption in the normal state.
    CKyControl* GetButton();
    CKyControl* GetNormalCaption();
};
