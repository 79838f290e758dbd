#include "shell/BusyGuard.h"

#include "shell/ShellHost.h"

namespace {

// Sets or clears the flag once, moving the application's count with it; nothing while no
// application exists.
void Move(uint8_t& bFlag, bool bSet, void (CShellHost::*pfnMove)())
{
    CShellHost* pApp = GetShellHost();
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

void CBusyGuard::SetBusy() { Move(m_bBusy, true, &CShellHost::RaiseBusy); }
void CBusyGuard::ClearBusy() { Move(m_bBusy, false, &CShellHost::LowerBusy); }
void CBusyGuard::BlockBusy() { Move(m_bBlock, true, &CShellHost::RaiseBusySuppress); }
void CBusyGuard::UnblockBusy() { Move(m_bBlock, false, &CShellHost::LowerBusySuppress); }
