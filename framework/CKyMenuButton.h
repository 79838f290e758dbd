#pragma once
// The button class of a menu's title (back), page-up and page-down buttons; its id says
// what a click does: 0 back one level, 1 page up, 2 page down.

#include "framework/CKyButton.h"

class CKyMenuButton : public CKyButton {
public:
    enum : int { ID_BACK = 0, ID_PAGE_UP = 1, ID_PAGE_DOWN = 2 };

    CKyMenuButton();
    ~CKyMenuButton() override;

    int OnRelease(int x, int y, bool bCancel) override;
};
