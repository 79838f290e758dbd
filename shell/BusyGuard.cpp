#include "shell/BusyGuard.h"

#include "shell/AppUi.h"

CBusyGuard::~CBusyGuard()
{
    if (m_bBusy)
        ClearBusy();
    if (m_bBlock)
        UnblockBusy();
}

void CBusyGuard::SetBusy()
{
    CAppUi* pApp = GetAppUi();
    if (!pApp || m_bBusy)
        return;
    m_bBusy = 1;
    pApp->RaiseBusy();
}

void CBusyGuard::ClearBusy()
{
    CAppUi* pApp = GetAppUi();
    if (!pApp || !m_bBusy)
        return;
    m_bBusy = 0;
    pApp->LowerBusy();
}

void CBusyGuard::BlockBusy()
{
    CAppUi* pApp = GetAppUi();
    if (!pApp || m_bBlock)
        return;
    m_bBlock = 1;
    pApp->RaiseBusySuppress();
}

void CBusyGuard::UnblockBusy()
{
    CAppUi* pApp = GetAppUi();
    if (!pApp || !m_bBlock)
        return;
    m_bBlock = 0;
    pApp->LowerBusySuppress();
}
