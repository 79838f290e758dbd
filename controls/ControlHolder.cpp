/*
 * Pairs the held pointer with one destroy delegate, so a control deleted elsewhere sets the
 * pointer back to null.
 */
#include "controls/ControlHolder.h"

#include "controls/CtlAdvButton.h"

CControlHolder::~CControlHolder() { DeleteOwnedObject(m_pControl); }

void CControlHolder::Create(CControl* pParent)
{
    CControl* pControl = CtlAdvButton::Create(pParent);
    SetControl(pControl);
    pControl->SetTransparent(1);
}

void CControlHolder::SetControl(CControl* pControl)
{
    if (m_pControl == pControl)
        return;
    // The delegate leaves the old control's list before joining the new one's; otherwise the
    // delete below would clear the new pointer.
    if (m_controlDestroyed.IsConnected())
        m_controlDestroyed.GetList()->Disconnect(&m_controlDestroyed);
    CControl* pOld = m_pControl;
    m_pControl = pControl;
    if (pControl)
        pControl->AddDestroyHandler(&m_controlDestroyed);
    delete pOld;
}

void CControlHolder::ControlDestroyed(CDelegate*, void* pTarget) { static_cast<CControlHolder*>(pTarget)->m_pControl = nullptr; }
