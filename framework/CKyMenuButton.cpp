/*
 * Turns a confirmed release inside the button into a menu command. The base class ends the press
 * first, then the click fires under the button's id, and only after that does the parent menu
 * close or change page.
 */
#include "framework/CKyMenuButton.h"

#include "framework/CKyMenu.h"
#include "framework/KyTrace.h"

CKyMenuButton::CKyMenuButton() = default;
CKyMenuButton::~CKyMenuButton() = default;

int CKyMenuButton::OnRelease(int x, int y, bool bCancel)
{
    if (CKyControl::OnRelease(x, y, bCancel) == 0)
        return 0;
    if (bCancel || !CheckPoint(x, y))
        return 1;
    auto* pMenu = dynamic_cast<CKyMenu*>(GetParent());
    if (!pMenu) {
        CKyTrace(KY_UNIT_MENU, u"CKyMenuButton::OnRelease").CPR(u"pMenu");
        return 0;
    }
    CKyControl::FireClick(GetID(), 0);
    switch (GetID()) {
    case ID_BACK:
        pMenu->StartClose();
        break;
    case ID_PAGE_UP:
        pMenu->GoToPage(CKyMenu::PAGE_UP);
        break;
    case ID_PAGE_DOWN:
        pMenu->GoToPage(CKyMenu::PAGE_DOWN);
        break;
    default:
        break;
    }
    return 1;
}
