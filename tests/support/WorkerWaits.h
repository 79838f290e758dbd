#pragma once
// Steps for tests whose worker thread waits under the test clock (platform/core/testing.h).

#include "platform/core/testing.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace testsupport {

// Runs the action once a thread waits with a time-out under the test clock, and returns
// when that thread has handled what the action caused and waits again.
template <class Action>
void WhenWorkerWaits(Action action)
{
    for (int i = 0; i < 5000 && platform::testing::TimedWaiterCount() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint64_t nBegun = platform::testing::TimedWaitsBegun();
    action();
    for (int i = 0; i < 5000 && platform::testing::TimedWaitsBegun() == nBegun; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Moves the test clock by the time-out the worker waits with.
inline void AdvanceWhenWaiting(DWORD milliseconds)
{
    WhenWorkerWaits([milliseconds] { platform::testing::AdvanceClock(milliseconds); });
}

} // namespace testsupport
