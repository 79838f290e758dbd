/*
 * Holds the attached shell in one atomic pointer; compare-and-swap lets a second attach fail and a
 * foreign detach leave it untouched.
 */
#include "shell/ShellHost.h"

#include <atomic>

namespace {

std::atomic<CShellHost*> s_pHost { nullptr };

} // namespace

CShellHost* GetShellHost() { return s_pHost.load(std::memory_order_acquire); }

bool AttachShellHost(CShellHost* pHost)
{
    CShellHost* pExpected = nullptr;
    return s_pHost.compare_exchange_strong(pExpected, pHost);
}

void DetachShellHost(CShellHost* pHost) { s_pHost.compare_exchange_strong(pHost, nullptr); }
