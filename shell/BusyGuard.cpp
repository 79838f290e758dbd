#include "shell/BusyGuard.h"

#include "shell/AppUi.h"

namespace {

// Sets or clears the flag once, moving the application's count with it; nothing while no
// application exists.
void Move(uint8_t& bFlag, bool bSet, void (CAppUi::*pfnMove)())
{
    CAppUi* pApp = GetAppUi();
    if (!pApp || (bFlag != 0) == bSet)
        return;
    bFlag = bSet ? 1 : 0;
    (pApp->*pfnMove)();
}

} // namespace

CBusyGuard::~CBusyGuard()
{
    if (m_bBusy)
        ClearBusy();
    if (m_bBlock)
        UnblockBusy();
}

void CBusyGuard::SetBusy() { Move(m_bBusy, true, &CAppUi::RaiseBusy); }
void CBusyGuard::ClearBusy() { Move(m_bBusy, false, &CAppUi::LowerBusy); }
void CBusyGuard::BlockBusy() { Move(m_bBlock, true, &CAppUi::RaiseBusySuppress); }
void CBusyGuard::UnblockBusy() { Move(m_bBlock, false, &CAppUi::LowerBusySuppress); }
