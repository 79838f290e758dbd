/*
 * Makes a shell that counts as initialised and running without a window, and drains its message
 * queue on demand.
 */
#include "tests/support/TestAppUi.h"

CTestAppUi::CTestAppUi()
    : m_hWake(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    AttachProcessWide();
    SetInitialised(true);
    SetRunning(true);
}

CTestAppUi::~CTestAppUi() { CloseHandle(m_hWake); }

int CTestAppUi::Pump()
{
    int result = 0;
    bool wasRunning = IsRunning();
    // A shell that is not running drains its queue whole.
    SetRunning(false);
    result = RunQueue();
    SetRunning(wasRunning);
    return result;
}

bool CTestAppUi::PostWakeUp()
{
    if (m_bWakeFails)
        return false;
    ++m_nWakeUps;
    SetEvent(m_hWake);
    return true;
}
