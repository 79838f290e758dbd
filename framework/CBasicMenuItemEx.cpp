/*
 * Assembles the control tree of one menu row: a button with four captions and up to three
 * containers of pictures, one per look. Parts go in under fixed numbers, by which CBasicMenuItem
 * finds them again to place them, show the marks that apply and measure the caption. Nothing is
 * positioned here; captions start with an empty rectangle until the layout runs.
 */
#include "framework/CBasicMenuItemEx.h"

#include "framework/BasicMenu.h"
#include "framework/CKyButton.h"
#include "framework/CKyLabel.h"
#include "framework/CKyMenu.h"
#include "framework/CKyPicture.h"

namespace {

constexpr UINT CAPTION_FORMAT = 0x8024;

} // namespace

CBasicMenuItemEx::CBasicMenuItemEx(const WCHAR* pszCaption, int nID, bool bHasMark, int nState, CKyMenu* pSubMenu)
{
    using basicmenu::Font;
    using basicmenu::MakePicture;
    using basicmenu::MenuImage;
    m_bHasSubMenu = pSubMenu ? 1 : 0;
    m_pSubMenu = pSubMenu;
    m_nItemState = nState;
    // Says only that the row is marked; whether it shows a check or a radio is the menu's mark
    // kind, so both pictures are made below.
    m_bHasMark = bHasMark ? 1 : 0;

    auto* pButton = new CKyButton;
    auto caption = [pszCaption](Font font) {
        return new CKyLabel(basicmenu::MenuFont(font), pszCaption, 0, 0, 0, 0, CAPTION_FORMAT, FALSE);
    };
    pButton->SetControl(CKyButton::NORMAL_TEXT, caption(Font::RowNormal));
    CKyLabel* pPressedCaption = caption(Font::RowPressed);
    pPressedCaption->SetMarquee(TRUE);
    pButton->SetControl(CKyButton::PRESSED_TEXT, pPressedCaption);
    pButton->SetControl(CKyButton::FOCUSED_TEXT, caption(Font::RowPressed));
    pButton->SetControl(CKyButton::DISABLED_TEXT, caption(Font::RowDisabled));

    // Marks are made hidden; the layout shows those that apply.
    auto mark = [](int nImage) {
        CKyPicture* pPicture = MakePicture(MenuImage(nImage));
        pPicture->SetVisible(false, true);
        return pPicture;
    };
    // Without a row fill image the button gets no focused container, and the layout skips that
    // look.
    if (MenuImage(0)) {
        auto* pFocused = new CKyControl;
        SetControl(pFocused, FOCUSED_FILL, MakePicture(MenuImage(0)));
        SetControl(pFocused, FOCUSED_CHECK, mark(7));
        if (pSubMenu)
            SetControl(pFocused, FOCUSED_ARROW, MakePicture(MenuImage(5)));
        SetControl(pFocused, FOCUSED_RADIO, mark(9));
        pButton->SetControl(CKyButton::FOCUSED_PICTURE, pFocused);
    }
    auto* pPressed = new CKyControl;
    SetControl(pPressed, PRESSED_LEFT, MakePicture(MenuImage(1)));
    SetControl(pPressed, PRESSED_MIDDLE, MakePicture(MenuImage(2)));
    SetControl(pPressed, PRESSED_RIGHT, MakePicture(MenuImage(3)));
    SetControl(pPressed, PRESSED_CHECK, mark(7));
    // The layout takes the arrow's width from the caption on the same condition, so arrow and
    // submenu must go together.
    if (pSubMenu)
        SetControl(pPressed, PRESSED_ARROW, MakePicture(MenuImage(5)));
    SetControl(pPressed, PRESSED_RADIO, mark(9));
    pButton->SetControl(CKyButton::PRESSED_PICTURE, pPressed);
    auto* pNormal = new CKyControl;
    SetControl(pNormal, NORMAL_CHECK, mark(6));
    if (pSubMenu)
        SetControl(pNormal, NORMAL_ARROW, MakePicture(MenuImage(4)));
    SetControl(pNormal, NORMAL_RADIO, mark(8));
    pButton->SetControl(CKyButton::NORMAL_PICTURE, pNormal);

    // The button must be the row's first child: the layout and GetButton take child 0.
    AddControl(pButton, -1);
    SetID(nID);
    if (nState == 1)
        SetEnable(false, true);
}

CBasicMenuItemEx::~CBasicMenuItemEx() = default;
