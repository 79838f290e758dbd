#pragma once
// A basic menu row with its parts: one button whose backgrounds are containers of pictures
// (focused, when the skin has a row fill; pressed; normal) and whose four captions are the
// normal, pressed (scrolling when too long), focused and disabled ones.

#include "framework/CBasicMenuItem.h"

class CBasicMenuItemEx : public CBasicMenuItem {
public:
    // Parts of the normal, pressed and focused containers.
    enum : int { NORMAL_CHECK = 0, NORMAL_ARROW = 1, NORMAL_RADIO = 2 };
    enum : int { PRESSED_LEFT = 0, PRESSED_MIDDLE = 1, PRESSED_RIGHT = 2, PRESSED_CHECK = 3, PRESSED_ARROW = 4,
        PRESSED_RADIO = 5 };
    enum : int { FOCUSED_FILL = 0, FOCUSED_CHECK = 1, FOCUSED_ARROW = 2, FOCUSED_RADIO = 3 };

    CBasicMenuItemEx(const WCHAR* pszCaption, int nID, bool bHasMark, int nState, CKyMenu* pSubMenu);
    ~CBasicMenuItemEx() override;
};
