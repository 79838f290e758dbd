/*
 * Turns a release into a choice: after the base class has ended the press, an item in state 0
 * either opens its own submenu or makes the parent menu fire a click with the item's id.
 */
#include "framework/CKyMenuItem.h"

#include "framework/CKyMenu.h"
#include "framework/KyTrace.h"

CKyMenuItem::CKyMenuItem() { SetDeferredRelease(true); }

CKyMenuItem::~CKyMenuItem()
{
    delete m_pSubMenu;
    m_pSubMenu = nullptr;
}

int CKyMenuItem::SetControl(CKyControl* pContainer, int nPart, CKyControl* pPart)
{
    const CKyTrace trace(KY_UNIT_MENU, u"CKyMenuItem::SetControl");
    if (nPart < 0 || nPart >= MAX_PRESS_CONTROL) {
        trace.CBR(u"nType >= 0 && nType < MAX_PRESS_CONTROL");
        return 0;
    }
    if (!pContainer) {
        trace.CPR(u"pParent");
        return 0;
    }
    if (!pPart) {
        trace.CPR(u"pChild");
        return 0;
    }
    // The number is stored before the part joins the container, and -1 appends it at the end.
    pPart->SetReservedValue(nPart);
    pContainer->AddControl(pPart, -1);
    return 0;
}

int CKyMenuItem::OnRelease(int x, int y, bool bCancel)
{
    // The pressed flag goes on every path; only a real release inside chooses.
    bool const bWasPressed = CKyControl::OnRelease(x, y, bCancel) != 0;
    if (bCancel || !bWasPressed || !CheckPoint(x, y))
        return 0;
    auto* pMenu = dynamic_cast<CKyMenu*>(GetParent());
    if (!pMenu) {
        CKyTrace(KY_UNIT_MENU, u"CKyMenuItem::OnRelease").CPR(u"pMenu");
        return 1;
    }
    // Tested only after the base call, so an item in another state still loses its press.
    if (m_nItemState != 0)
        return 0;
    if (m_pSubMenu) {
        pMenu->OpenSubmenu(m_pSubMenu);
        return 1;
    }
    pMenu->FireClick(GetID(), 0);
    return 1;
}

int CKyMenuItem::OnMouseMove(int x, int y)
{
    if (!CheckPoint(x, y) && IsPressed())
        SetRelease(true, true);
    return CKyControl::OnMouseMove(x, y);
}
