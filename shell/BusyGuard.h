#pragma once
// A pair of flags that raise and lower the application's two busy counts (busy and
// busy-suppress) at most once each, so an owner may call them as often as it likes and be
// destroyed in any state. Safe on any thread: the application guards its counts.

#include "platform/core/types.h"

class CBusyGuard {
public:
    CBusyGuard() = default;
    CBusyGuard(const CBusyGuard&) = delete;
    CBusyGuard& operator=(const CBusyGuard&) = delete;
    ~CBusyGuard();

    // Each does nothing while no application exists, and leaves its flag as it was.
    void SetBusy();
    void ClearBusy();
    void BlockBusy();
    void UnblockBusy();

    bool IsBusy() const { return m_bBusy != 0; }
    bool IsBlocking() const { return m_bBlock != 0; }

private:
    uint8_t m_bBusy { 0 };
    uint8_t m_bBlock { 0 };
};
