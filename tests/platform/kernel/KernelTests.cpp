#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace {

struct Events {
    explicit Events(int n, BOOL manual = FALSE)
    {
        for (int i = 0; i < n; ++i)
            handles.push_back(CreateEventW(nullptr, manual, FALSE, nullptr));
    }
    ~Events()
    {
        for (HANDLE h : handles)
            CloseHandle(h);
    }
    std::vector<HANDLE> handles;
};

TEST(KernelWait, WaitAnyReturnsLowestSignalledAndConsumesOnlyIt)
{
    Events e(4);
    SetEvent(e.handles[3]);
    SetEvent(e.handles[1]);
    SetEvent(e.handles[2]);
    EXPECT_EQ(WaitForMultipleObjects(4, e.handles.data(), FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(4, e.handles.data(), FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(4, e.handles.data(), FALSE, 0), WAIT_OBJECT_0 + 3);
    EXPECT_EQ(WaitForMultipleObjects(4, e.handles.data(), FALSE, 0), WAIT_TIMEOUT);
}

TEST(KernelWait, ManualResetStaysSignalledUntilReset)
{
    Events manual(1, TRUE);
    SetEvent(manual.handles[0]);
    EXPECT_EQ(WaitForSingleObject(manual.handles[0], 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual.handles[0], 0), WAIT_OBJECT_0);
    ResetEvent(manual.handles[0]);
    EXPECT_EQ(WaitForSingleObject(manual.handles[0], 0), WAIT_TIMEOUT);
}

TEST(KernelWait, ManualEventAheadOfAutoEventKeepsWinning)
{
    // The worker loops rely on this: a stop event, once set, is seen on every pass.
    HANDLE handles[2] = { CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, FALSE, TRUE, nullptr) };
    SetEvent(handles[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0);
    ResetEvent(handles[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    CloseHandle(handles[0]);
    CloseHandle(handles[1]);
}

TEST(KernelWait, WaitAllNeedsEveryObjectAndConsumesAutoEvents)
{
    Events e(2);
    SetEvent(e.handles[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, e.handles.data(), TRUE, 0), WAIT_TIMEOUT);
    SetEvent(e.handles[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, e.handles.data(), TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, e.handles.data(), FALSE, 0), WAIT_TIMEOUT);
}

TEST(KernelWait, RealTimeoutAndWakeFromAnotherThread)
{
    Events e(2);
    DWORD start = GetTickCount();
    EXPECT_EQ(WaitForMultipleObjects(2, e.handles.data(), FALSE, 50), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 45u);

    std::thread setter([&] {
        Sleep(20);
        SetEvent(e.handles[1]);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, e.handles.data(), FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
}

TEST(KernelWait, BadArgumentsFailWithoutBlocking)
{
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x12345670));
    EXPECT_EQ(WaitForSingleObject(bogus, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, INFINITE), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(bogus));
    EXPECT_FALSE(CloseHandle(bogus));
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_FALSE(CloseHandle(e));
}

// Voluntary context switches of the calling thread so far.
long VoluntarySwitches()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A woken thread of higher priority runs at once on its signaller's processor. Woken while
// the signaller still held the wait lock, it blocked on that lock straight away: two
// switches for every wait where one suffices. Both threads on one processor and the waiter
// in the real-time class make the preemption certain; without the right to that class
// there is nothing to see.
TEST(KernelWait, AWokenThreadOfHigherPriorityDoesNotBlockOnItsSignaller)
{
    Events e(2);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    constexpr int ROUNDS = 200;
    std::atomic<int> nPermitted { -1 };
    std::vector<long> switches;
    std::thread waiter([&] {
        sched_param param {};
        param.sched_priority = 1;
        bool bPermitted = pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0
            && pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        nPermitted = bPermitted ? 1 : 0;
        SetEvent(e.handles[1]);
        if (!bPermitted)
            return;
        for (int i = 0; i < ROUNDS; ++i) {
            long nBefore = VoluntarySwitches();
            WaitForSingleObject(e.handles[0], INFINITE);
            switches.push_back(VoluntarySwitches() - nBefore);
            SetEvent(e.handles[1]);
        }
    });
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);
    WaitForSingleObject(e.handles[1], INFINITE);
    if (nPermitted == 1) {
        for (int i = 0; i < ROUNDS; ++i) {
            // The waiter, first in line for the processor, is asleep in its wait by now.
            SetEvent(e.handles[0]);
            WaitForSingleObject(e.handles[1], INFINITE);
        }
    }
    waiter.join();
    if (nPermitted != 1)
        GTEST_SKIP() << "no right to the real-time scheduling class here";
    EXPECT_EQ(std::count(switches.begin(), switches.end(), 1), ROUNDS);
}

// A signaller wakes its waiters after it let go of the lock: a waiter whose thread ended
// meanwhile must not take its wake-up with it.
TEST(KernelWait, WakeUpsOutliveTheThreadsTheyWake)
{
    Events e(1);
    std::atomic<bool> bDone { false };
    std::thread signaller([&] {
        while (!bDone)
            SetEvent(e.handles[0]);
    });
    for (int i = 0; i < 300; ++i)
        std::thread([&] { WaitForSingleObject(e.handles[0], INFINITE); }).join();
    bDone = true;
    signaller.join();
}

TEST(KernelClock, FakeClockDrivesTimeoutsSleepAndTicks)
{
    platform::testing::EnableFakeClock(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result { 0xDEAD };
    std::thread waiter([&] { result = WaitForSingleObject(e, 5000); });
    while (platform::testing::TimedWaiterCount() == 0)
        std::this_thread::yield();
    platform::testing::AdvanceClock(4999);
    Sleep(0);
    EXPECT_EQ(result.load(), 0xDEADu);
    platform::testing::AdvanceClock(1);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 6000u);

    std::atomic<bool> slept { false };
    std::thread sleeper([&] {
        Sleep(100);
        slept = true;
    });
    while (platform::testing::TimedWaiterCount() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(slept.load());
    platform::testing::AdvanceClock(100);
    sleeper.join();
    EXPECT_TRUE(slept.load());
    platform::testing::DisableFakeClock();
    CloseHandle(e);
}

TEST(KernelThreads, ThreadHandleSignalsOnExitWithItsCode)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto body = [](LPVOID p) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
        return 42;
    };
    DWORD tid = 0;
    HANDLE thread = CreateThread(nullptr, 0, body, release, 0, &tid);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(tid, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
    CloseHandle(release);
}

TEST(KernelThreads, SuspendedThreadRunsOnlyAfterResume)
{
    static std::atomic<bool> ran;
    ran = false;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            ran = true;
            return 0;
        },
        nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    CloseHandle(thread);
}

TEST(KernelThreads, PriorityMayBeSetWhileTheThreadStarts)
{
    // A worker's creator sets its priority at once, while the new thread takes its
    // priority up as it starts.
    for (int i = 0; i < 100; ++i) {
        HANDLE thread = CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
        CloseHandle(thread);
    }
}

// The program's end names what still runs after the layer's threads were joined: a worker
// that did not end in the grace is left running and stays named, one that ended is gone.
// The end detaches every layer thread of the process, those that the tests after it go on
// using too, so it runs in a child process of its own, which says on stderr what did not hold.
void EndWithAWorkerStillWaiting()
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto waits = [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE); };
    auto ends = [](LPVOID) -> DWORD { return 0; };
    DWORD nWaiting = 0, nEnded = 0;
    HANDLE waiting = CreateThread(nullptr, 0, waits, release, 0, &nWaiting);
    HANDLE ended = CreateThread(nullptr, 0, ends, nullptr, 0, &nEnded);
    if (!waiting || !ended || WaitForSingleObject(ended, INFINITE) != WAIT_OBJECT_0) {
        std::fputs("the workers did not start or end\n", stderr);
        std::_Exit(1);
    }
    std::string why;
    if (int const nLeft = platform::JoinLayerThreads(); nLeft < 1)
        why += "the end left " + std::to_string(nLeft) + " threads running; ";
    auto named = [](DWORD nId) {
        std::string const prefix = "thread " + std::to_string(nId) + " of CreateThread, from ";
        std::vector<platform::LiveThread> const live = platform::LiveThreads();
        return std::any_of(live.begin(), live.end(), [&](const platform::LiveThread& thread) { return thread.name.rfind(prefix, 0) == 0; });
    };
    if (!named(nWaiting))
        why += "the waiting worker is not in the census; ";
    if (named(nEnded))
        why += "the ended worker is still in the census; ";
    SetEvent(release);
    if (WaitForSingleObject(waiting, INFINITE) != WAIT_OBJECT_0)
        why += "the waiting worker did not end once released; ";
    std::fputs(why.c_str(), stderr);
    std::_Exit(why.empty() ? 0 : 1);
}

TEST(KernelThreads, AWorkerLeftRunningAtTheEndStaysInTheCensus)
{
    // The child runs this test alone from the start, not a fork of a process with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWithAWorkerStillWaiting(), ::testing::ExitedWithCode(0), "");
}

TEST(KernelThreads, LastErrorIsPerThread)
{
    SetLastError(1234);
    std::thread other([] {
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(99);
    });
    other.join();
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(KernelSync, CriticalSectionIsReentrantAndExcludesOthers)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    std::atomic<bool> other { false };
    std::thread t([&] { other = TryEnterCriticalSection(&section) != 0; });
    t.join();
    EXPECT_FALSE(other.load());
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread t2([&] {
        other = TryEnterCriticalSection(&section) != 0;
        if (other)
            LeaveCriticalSection(&section);
    });
    t2.join();
    EXPECT_TRUE(other.load());
    DeleteCriticalSection(&section);
}

TEST(KernelSync, InterlockedCountsFromManyThreads)
{
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&counter);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(InterlockedDecrement(&counter), 79999);
    EXPECT_EQ(InterlockedExchange(&counter, 5), 79999);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 7, 5), 5);
    EXPECT_EQ(counter, 7);
}

TEST(KernelDebug, DebugOutputGoesToTheCapture)
{
    platform::testing::DebugCapture capture;
    OutputDebugStringW(u"[VIREKO] h\u00e9llo\n");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], u"[VIREKO] h\u00e9llo\n");
    EXPECT_TRUE(capture.Contains("h\xc3\xa9llo"));
}

} // namespace
