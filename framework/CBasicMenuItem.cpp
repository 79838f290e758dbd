#include "framework/CBasicMenuItem.h"

#include "framework/BasicMenu.h"
#include "framework/CBasicMenu.h"
#include "framework/CBasicMenuItemEx.h"
#include "framework/CKyButton.h"
#include "framework/KyTrace.h"
#include "platform/windows/window.h"

#include <algorithm>

using basicmenu::S;

namespace {

// Puts a part at its image's size; a missing part is left alone.
void PlaceAtOwnSize(CKyControl* pPart, int nLeft, int nTop, int nHeight)
{
    if (!pPart)
        return;
    SIZE const size = basicmenu::PictureSize(pPart);
    int const top = nTop + (nHeight - size.cy) / 2;
    pPart->SetRect(nLeft, top, nLeft + size.cx, top + size.cy, true);
}

void SetShown(CKyControl* pPart, bool bShown)
{
    if (pPart)
        pPart->SetVisible(bShown, true);
}

// How far a row's marks and caption move in from where their offsets from the row's edges
// put them, so that the caption keeps S(8) inside the frame's left picture and S(11) inside
// its right one, the margins it has where the frame is as wide as the density makes it
// (S(16)). The frame's pictures do not scale: on a small or low-density screen the offsets
// alone would put the caption on the frame.
struct BodyInsets {
    int left;
    int right;
};

BodyInsets InsetsOf(CBasicMenu* pMenu)
{
    return { std::max(0, pMenu->FrameLeftWidth() + S(8) - S(2) - S(22)),
        std::max(0, pMenu->FrameRightWidth() + S(11) - S(2) - S(25) - pMenu->PagingColumn()) };
}

} // namespace

CBasicMenuItem::CBasicMenuItem() = default;
CBasicMenuItem::~CBasicMenuItem() = default;

CKyControl* CBasicMenuItem::GetButton() { return GetChildCount() > 0 ? GetChildControl(0) : nullptr; }

CKyControl* CBasicMenuItem::GetNormalCaption()
{
    CKyControl* pButton = GetButton();
    return pButton ? pButton->GetChildControlByReservedValue(CKyButton::NORMAL_TEXT) : nullptr;
}

void CBasicMenuItem::SetRect(int nLeft, int, int nRight, int)
{
    const CKyTrace trace(KY_UNIT_BASICMENU, u"CBasicMenuItem::SetRect");
    auto* pMenu = dynamic_cast<CBasicMenu*>(GetParent());
    if (!pMenu) {
        trace.CPR(u"pMenu");
        return;
    }
    int const T = m_rect.top, B = m_rect.bottom, H = B - T;
    int const L = S(2) + (GetSystemMetrics(SM_CXSCREEN) - (nRight - nLeft)) / 2;
    int const R = L + pMenu->GetWidth() - 2 * S(2);
    CKyControl* pButton = GetChildCount() > 0 ? GetChildControl(0) : nullptr;
    if (!pButton) {
        trace.ChildControl(u"pControl", u"this", 0);
        return;
    }
    CKyControl* pNormal = pButton->GetChildControlByReservedValue(CKyButton::NORMAL_PICTURE);
    CKyControl* pPressed = pButton->GetChildControlByReservedValue(CKyButton::PRESSED_PICTURE);
    CKyControl* pFocused = pButton->GetChildControlByReservedValue(CKyButton::FOCUSED_PICTURE);
    if (!pNormal || !pPressed) {
        trace.CPR(u"pControlChild");
        return;
    }
    using Ex = CBasicMenuItemEx;
    int const capLeft = basicmenu::PictureSize(pPressed->GetChildControlByReservedValue(Ex::PRESSED_LEFT)).cx;
    int const capRight = basicmenu::PictureSize(pPressed->GetChildControlByReservedValue(Ex::PRESSED_RIGHT)).cx;
    int const check = basicmenu::PictureSize(pPressed->GetChildControlByReservedValue(Ex::PRESSED_CHECK)).cx;
    int const arrow = basicmenu::PictureSize(pPressed->GetChildControlByReservedValue(Ex::PRESSED_ARROW)).cx;

    CKyControl::SetRect(L, T, R, B, false);
    pButton->CKyControl::SetRect(L, T, R, B, false);
    int const kind = pMenu->GetMarkKind();
    BodyInsets const inset = InsetsOf(pMenu);
    int const captionLeft = inset.left + (kind == 0 ? L + S(22) : L + S(20) + S(14) + check);
    int const captionRight = R - S(25) - inset.right - (m_pSubMenu ? arrow : 0);
    for (int part = CKyButton::NORMAL_TEXT; part <= static_cast<int>(CKyButton::DISABLED_TEXT); ++part)
        if (CKyControl* pCaption = pButton->GetChildControlByReservedValue(part))
            pCaption->SetRect(captionLeft, T, captionRight, B, true);

    bool const bCheck = m_bHasMark && kind == 1, bRadio = m_bHasMark && kind == 2;
    auto placeMarks = [&](CKyControl* pContainer, int nCheck, int nArrow, int nRadio) {
        CKyControl* pCheck = pContainer->GetChildControlByReservedValue(nCheck);
        CKyControl* pRadio = pContainer->GetChildControlByReservedValue(nRadio);
        PlaceAtOwnSize(pCheck, L + inset.left + S(14), T, H);
        PlaceAtOwnSize(pRadio, L + inset.left + S(18), T, H);
        SetShown(pCheck, bCheck);
        SetShown(pRadio, bRadio);
        if (m_pSubMenu)
            PlaceAtOwnSize(pContainer->GetChildControlByReservedValue(nArrow), captionRight + S(13), T, H);
    };
    pNormal->CKyControl::SetRect(L, T, R, B, false);
    placeMarks(pNormal, Ex::NORMAL_CHECK, Ex::NORMAL_ARROW, Ex::NORMAL_RADIO);
    pPressed->CKyControl::SetRect(L, T, R, B, false);
    if (CKyControl* pPart = pPressed->GetChildControlByReservedValue(Ex::PRESSED_LEFT))
        pPart->SetRect(L, T, L + capLeft, B, true);
    if (CKyControl* pPart = pPressed->GetChildControlByReservedValue(Ex::PRESSED_MIDDLE))
        pPart->SetRect(L + capLeft, T, R - capRight, B, true);
    if (CKyControl* pPart = pPressed->GetChildControlByReservedValue(Ex::PRESSED_RIGHT))
        pPart->SetRect(R - capRight, T, R, B, true);
    placeMarks(pPressed, Ex::PRESSED_CHECK, Ex::PRESSED_ARROW, Ex::PRESSED_RADIO);
    if (pFocused) {
        pFocused->CKyControl::SetRect(L, T, R, B, false);
        if (CKyControl* pFill = pFocused->GetChildControlByReservedValue(Ex::FOCUSED_FILL))
            pFill->SetRect(L, T, R, B, true);
        placeMarks(pFocused, Ex::FOCUSED_CHECK, Ex::FOCUSED_ARROW, Ex::FOCUSED_RADIO);
    }
}

int CBasicMenuItem::GetLabelWidth()
{
    if (GetChildCount() == 0)
        return 0;
    auto* pMenu = dynamic_cast<CBasicMenu*>(GetParent());
    if (!pMenu) {
        CKyTrace(KY_UNIT_BASICMENU, u"CBasicMenuItem::GetLabelWidth").CPR(u"pMenu");
        return 0;
    }
    using Ex = CBasicMenuItemEx;
    CKyControl* pButton = GetChildControl(0);
    CKyControl* pPressed = pButton ? pButton->GetChildControlByReservedValue(CKyButton::PRESSED_PICTURE) : nullptr;
    auto partWidth = [&](int nPart) {
        return pPressed ? basicmenu::PictureSize(pPressed->GetChildControlByReservedValue(nPart)).cx : 0;
    };
    BodyInsets const inset = InsetsOf(pMenu);
    int width = (m_rect.right - m_rect.left) - S(25) - inset.left - inset.right
        - (m_pSubMenu ? partWidth(Ex::PRESSED_ARROW) : 0);
    switch (pMenu->GetMarkKind()) {
    case 1:
        width -= S(20) + S(14) + partWidth(Ex::PRESSED_CHECK);
        break;
    case 2:
        width -= S(16) + S(18) + partWidth(Ex::PRESSED_RADIO);
        break;
    default:
        width -= S(22);
        break;
    }
    return width;
}
