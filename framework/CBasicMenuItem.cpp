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

// The columns of a row from L to R: where its looks (its pressed pictures, its fill and its
// focus frame) lie, and the edges its marks and caption are placed from, by the body's
// sides. The frame's pictures do not scale. On the dark body they share their inner part
// with the body: the looks reach over it as the row does, and the parts move in only as far
// as keeps the caption S(8) into the body from the frame's left picture and S(11) from its
// right one, the margins it has where the frame is as wide as the density makes it (S(16)).
// Against the light body they are a rim of their own: the looks keep to the body, and the
// parts keep their offsets from the looks, so that the focus frame leaves the caption whole.
struct RowColumns {
    int lookLeft;
    int lookRight;
    int partsLeft;
    int partsRight;
    bool bKeepToBody;
};

RowColumns ColumnsOf(CBasicMenu* pMenu, int L, int R)
{
    auto const [bodyLeft, bodyRight] = pMenu->BodySides();
    // The caption lies S(22) right of the parts' left edge and S(25) left of their right one.
    if (basicmenu::DarkBody())
        return { L, R, std::max(L, bodyLeft + S(8) - S(22)), std::min(R, bodyRight - S(11) + S(25)), false };
    int const left = std::max(L, bodyLeft);
    int const right = std::max(left, std::min(R, bodyRight));
    return { left, right, left, right, true };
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
    RowColumns const columns = ColumnsOf(pMenu, L, R);
    int const partsLeft = columns.partsLeft;
    int const captionLeft = kind == 0 ? partsLeft + S(22) : partsLeft + S(20) + S(14) + check;
    int const captionRight = columns.partsRight - S(25) - (m_pSubMenu ? arrow : 0);
    for (int part = CKyButton::NORMAL_TEXT; part <= static_cast<int>(CKyButton::DISABLED_TEXT); ++part)
        if (CKyControl* pCaption = pButton->GetChildControlByReservedValue(part))
            pCaption->SetRect(captionLeft, T, captionRight, B, true);

    bool const bCheck = m_bHasMark && kind == 1, bRadio = m_bHasMark && kind == 2;
    auto placeMarks = [&](CKyControl* pContainer, int nCheck, int nArrow, int nRadio) {
        CKyControl* pCheck = pContainer->GetChildControlByReservedValue(nCheck);
        CKyControl* pRadio = pContainer->GetChildControlByReservedValue(nRadio);
        PlaceAtOwnSize(pCheck, partsLeft + S(14), T, H);
        PlaceAtOwnSize(pRadio, partsLeft + S(18), T, H);
        SetShown(pCheck, bCheck);
        SetShown(pRadio, bRadio);
        if (m_pSubMenu)
            PlaceAtOwnSize(pContainer->GetChildControlByReservedValue(nArrow), captionRight + S(13), T, H);
    };
    pNormal->CKyControl::SetRect(L, T, R, B, false);
    placeMarks(pNormal, Ex::NORMAL_CHECK, Ex::NORMAL_ARROW, Ex::NORMAL_RADIO);
    // Where the looks keep to the body they do so down the rows too: the last row reaches
    // S(4) into the frame's bottom picture.
    RECT look { columns.lookLeft, T, columns.lookRight, B };
    if (RECT const body = pMenu->BodyRect(); columns.bKeepToBody && body.bottom > body.top) {
        look.top = std::clamp<int>(T, body.top, body.bottom);
        look.bottom = std::clamp<int>(B, look.top, body.bottom);
    }
    pPressed->CKyControl::SetRect(L, T, R, B, false);
    if (CKyControl* pPart = pPressed->GetChildControlByReservedValue(Ex::PRESSED_LEFT))
        pPart->SetRect(look.left, look.top, look.left + capLeft, look.bottom, true);
    if (CKyControl* pPart = pPressed->GetChildControlByReservedValue(Ex::PRESSED_MIDDLE))
        pPart->SetRect(look.left + capLeft, look.top, look.right - capRight, look.bottom, true);
    if (CKyControl* pPart = pPressed->GetChildControlByReservedValue(Ex::PRESSED_RIGHT))
        pPart->SetRect(look.right - capRight, look.top, look.right, look.bottom, true);
    placeMarks(pPressed, Ex::PRESSED_CHECK, Ex::PRESSED_ARROW, Ex::PRESSED_RADIO);
    if (pFocused) {
        pFocused->CKyControl::SetRect(L, T, R, B, false);
        if (CKyControl* pFill = pFocused->GetChildControlByReservedValue(Ex::FOCUSED_FILL))
            pFill->SetRect(look.left, look.top, look.right, look.bottom, true);
        placeMarks(pFocused, Ex::FOCUSED_CHECK, Ex::FOCUSED_ARROW, Ex::FOCUSED_RADIO);
    }
    // The focus frame is drawn on the row's rectangle moved by this margin.
    bool const bMoved = look.left != L || look.top != T || look.right != R || look.bottom != B;
    if (bMoved || (GetEventRecord() && GetEventRecord()->pHighlightMargin))
        SetHighlightMargin(look.left - L, look.top - T, look.right - R, look.bottom - B);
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
    RowColumns const columns = ColumnsOf(pMenu, m_rect.left, m_rect.right);
    int width = (columns.partsRight - columns.partsLeft) - S(25) - (m_pSubMenu ? partWidth(Ex::PRESSED_ARROW) : 0);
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
