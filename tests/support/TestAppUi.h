#pragma once
// The application shell for tests that have no main window: it counts wake-ups, can
// signal an event that a test's UI thread waits on, and pumps the deferred queue.

#include "controls/AppUi.h"
#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"

#include <atomic>
#include <chrono>
#include <thread>

class CTestAppUi : public CAppUi {
public:
    CTestAppUi();
    ~CTestAppUi() override;

    // Runs queued messages until the queue is empty; returns the combined error code.
    int Pump();
    // Pumps until pred() holds or the time runs out (real milliseconds); true when it held.
    // Under the test clock it polls: a timed wait would only end when the clock moves, and
    // would count as a worker's wait.
    template <class Pred>
    bool PumpUntil(Pred pred, DWORD nTimeoutMs = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        for (;;) {
            Pump();
            if (pred())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (platform::testing::IsFakeClock())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                WaitForSingleObject(m_hWake, 5);
        }
    }
    // Clears running, as the shell does when the loop ends; the queue then drains fully.
    void StopRunning() { SetRunning(false); }
    int WakeUps() const { return m_nWakeUps.load(); }
    void SetWakeUpFails(bool bFails) { m_bWakeFails = bFails; }
    HANDLE WakeEvent() const { return m_hWake; }
    // The busy counts that CBusyGuard moves, from any thread.
    void RaiseBusy() override { ++m_nBusy; }
    void LowerBusy() override { --m_nBusy; }
    void RaiseBusySuppress() override { ++m_nBusySuppress; }
    void LowerBusySuppress() override { --m_nBusySuppress; }
    int BusyCount() const { return m_nBusy.load(); }
    // The application's operations: this shell has no application behind it.
    void AppInit() override { }
    void AppShutdown() override { }
    void BindLayout(CLayoutNode*) override { }
    void RefreshSoftKeys(int32_t, int32_t) override { }
    void HideMenu() override { }
    int BusySuppressCount() const { return m_nBusySuppress.load(); }

protected:
    bool PostWakeUp() override;

private:
    std::atomic<int> m_nWakeUps { 0 };
    std::atomic<bool> m_bWakeFails { false };
    std::atomic<int> m_nBusy { 0 };
    std::atomic<int> m_nBusySuppress { 0 };
    HANDLE m_hWake;
};
