/*
 * Owns one child control, which Create makes as a transparent image button; setting a different
 * control deletes the old one, setting the same one changes nothing.
 */
#include "shell/ControlHolder.h"

#include "shell/CtlAdvButton.h"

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
    CControl* pOld = m_pControl;
    m_pControl = pControl;
    delete pOld;
}
