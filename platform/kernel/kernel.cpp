#include "platform/kernel/kernel.h"

#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel_objects.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel's globals are never destroyed: detached worker and driver threads may still
// signal and wait while the process runs its exit-time destructors.
// Looked up by every wait and signal, changed only when a handle is made or closed.
std::shared_mutex& g_handleMutex = *new std::shared_mutex;
auto& g_handles = *new std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>;
// Handles are small multiples of 4 so that none collides with INVALID_HANDLE_VALUE,
// the current-thread pseudo handle or a null handle.
uintptr_t g_nextHandle = 0x100;

std::mutex& g_waitMutex = *new std::mutex;
// Sleeps, suspended threads and the test clock wait here.
std::condition_variable& g_waitCondition = *new std::condition_variable;

// A thread blocked in WaitForMultipleObjects. Each thread has a condition of its own, so
// that a signalled event wakes only the threads that wait for it; a signaller holds on to
// it while it wakes the thread outside the lock. Guarded by g_waitMutex.
struct Waiter {
    const std::shared_ptr<std::condition_variable>& m_pCondition;
    std::span<const std::shared_ptr<KernelObject>> m_objects;
};
std::vector<Waiter*>& g_waiters = *new std::vector<Waiter*>;

const std::shared_ptr<std::condition_variable>& ThreadCondition()
{
    thread_local const auto t_pCondition = std::make_shared<std::condition_variable>();
    return t_pCondition;
}

// The threads a signal wakes once it has let go of the wait lock. A woken thread of higher
// priority runs at once; woken under the lock it would block on it straight away and hand
// the processor back, twice the switches for every hand-over.
class CWakeList {
public:
    // False when the list is full: the caller then wakes the thread under the lock.
    bool Add(const std::shared_ptr<std::condition_variable>& pCondition)
    {
        if (m_nCount == m_conditions.size())
            return false;
        m_conditions[m_nCount++] = pCondition;
        return true;
    }
    void WakeAll()
    {
        for (size_t i = 0; i < m_nCount; ++i)
            m_conditions[i]->notify_one();
    }

private:
    std::array<std::shared_ptr<std::condition_variable>, 8> m_conditions;
    size_t m_nCount { 0 };
};

// Test clock, guarded by g_waitMutex.
std::atomic<bool> g_fakeClock { false };
std::atomic<bool> g_sleepAdvancesClock { false };
uint64_t g_fakeNow = 0;
int g_timedWaiters = 0;
uint64_t g_timedWaitsBegun = 0;

HANDLE const CURRENT_THREAD_PSEUDO_HANDLE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

thread_local DWORD t_lastError = 0;
thread_local DWORD t_threadId = 0;
std::atomic<DWORD> g_nextThreadId { 1 };

DWORD CurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

uint64_t RealMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class EventObject final : public KernelObject {
public:
    EventObject(bool manual, bool initial)
        : m_bManual(manual)
        , m_bSignalled(initial)
    {
    }
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return m_bSignalled; }
    void OnWaitSatisfied() override
    {
        if (!m_bManual)
            m_bSignalled = false;
    }
    void Set() { m_bSignalled = true; }
    void Reset() { m_bSignalled = false; }

private:
    bool m_bManual;
    bool m_bSignalled;
};

class ThreadObject final : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return m_bFinished; }

    DWORD m_nId { 0 };
    int m_nPriority { THREAD_PRIORITY_NORMAL };
    pid_t m_nativeTid { 0 };
    bool m_bFinished { false };
    bool m_bSuspended { false };
    DWORD m_nExitCode { STILL_ACTIVE };
    LPTHREAD_START_ROUTINE m_pfnStart { nullptr };
    LPVOID m_pParameter { nullptr };
};

thread_local std::weak_ptr<ThreadObject> t_threadObject;

std::shared_ptr<ThreadObject> CurrentThreadObject() { return t_threadObject.lock(); }

// Linux lets an unprivileged process lower its threads' priority but not raise it; the
// attempt is made and its failure ignored, as the priority is only a hint here.
void ApplyNativePriority(pid_t tid, int priority)
{
    if (tid == 0)
        return;
    int nice = 0;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL)
        nice = -10;
    else if (priority <= THREAD_PRIORITY_IDLE)
        nice = 19;
    else
        nice = -priority * 2;
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

} // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    std::lock_guard lock(g_handleMutex);
    uintptr_t value = g_nextHandle;
    g_nextHandle += 4;
    g_handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    std::shared_lock lock(g_handleMutex);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == g_handles.end())
        return nullptr;
    return it->second;
}

bool ReleaseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard lock(g_handleMutex);
        auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it == g_handles.end())
            return false;
        object = std::move(it->second);
        g_handles.erase(it);
    }
    // The object dies here, outside the table lock, unless a waiter or thread still holds it.
    return true;
}

std::mutex& WaitMutex() { return g_waitMutex; }

void NotifyWaiters()
{
    g_waitCondition.notify_all();
    for (Waiter* pWaiter : g_waiters)
        pWaiter->m_pCondition->notify_one();
}

namespace {

// Never destroyed: threads leave the census while exit() runs.
std::mutex& g_censusMutex = *new std::mutex;
auto& g_census = *new std::map<uint64_t, LiveThread>;
uint64_t g_nextCensusId = 1;

} // namespace

CensusEntry::CensusEntry(std::string name)
{
    std::lock_guard lock(g_censusMutex);
    m_nId = g_nextCensusId++;
    g_census.emplace(m_nId, LiveThread { std::move(name), {} });
}

CensusEntry::~CensusEntry()
{
    if (m_nId == 0)
        return;
    std::lock_guard lock(g_censusMutex);
    g_census.erase(m_nId);
}

std::vector<LiveThread> LiveThreads()
{
    std::lock_guard lock(g_censusMutex);
    std::vector<LiveThread> threads;
    for (const auto& [id, thread] : g_census)
        threads.push_back(thread);
    return threads;
}

void LeaveInCensus(uint64_t nCensusId, std::string why)
{
    std::lock_guard lock(g_censusMutex);
    if (auto it = g_census.find(nCensusId); it != g_census.end())
        it->second.left = std::move(why);
}

namespace {

struct LayerThread {
    std::thread thread;
    bool bDone { false };
};

// Never destroyed, as the kernel's other globals.
std::mutex& g_layerMutex = *new std::mutex;
std::condition_variable& g_layerDone = *new std::condition_variable;
auto& g_layerThreads = *new std::vector<std::shared_ptr<LayerThread>>;

// Lock held: the threads that are done, out of the list, for joining outside the lock.
std::vector<std::shared_ptr<LayerThread>> TakeDone()
{
    std::vector<std::shared_ptr<LayerThread>> done;
    std::erase_if(g_layerThreads, [&](const std::shared_ptr<LayerThread>& p) {
        if (!p->bDone)
            return false;
        done.push_back(p);
        return true;
    });
    return done;
}

void Join(std::vector<std::shared_ptr<LayerThread>>& threads)
{
    for (auto& p : threads)
        if (p->thread.joinable())
            p->thread.join();
}

// Joins the threads that are done, waiting up to the grace for the others; those still
// running after it are detached, so that none is left joinable as the process ends.
int EndLayerThreads(std::chrono::milliseconds grace)
{
    std::vector<std::shared_ptr<LayerThread>> done, left;
    {
        std::unique_lock lock(g_layerMutex);
        g_layerDone.wait_for(lock, grace, [] {
            return std::all_of(g_layerThreads.begin(), g_layerThreads.end(), [](const auto& p) { return p->bDone; });
        });
        done = TakeDone();
        left.swap(g_layerThreads);
    }
    Join(done);
    for (auto& p : left)
        p->thread.detach();
    return static_cast<int>(left.size());
}

// For a process that ends without EndPlatform (the tests): those that are done are joined
// all the same, the others left to run as detached threads always were.
void JoinDoneAtExit() { EndLayerThreads(std::chrono::milliseconds(0)); }

} // namespace

bool StartLayerThread(std::string name, std::function<void()> body)
{
    auto entry = std::make_shared<LayerThread>();
    std::vector<std::shared_ptr<LayerThread>> done;
    {
        std::lock_guard lock(g_layerMutex);
        static bool const s_bAtExit = std::atexit(JoinDoneAtExit) == 0;
        (void)s_bAtExit;
        // Those that ended since, so that the list stays short.
        done = TakeDone();
        try {
            entry->thread = StartCountedThread(std::move(name), [entry, body = std::move(body)]() mutable {
                body();
                body = nullptr;
                std::lock_guard lock(g_layerMutex);
                entry->bDone = true;
                g_layerDone.notify_all();
            });
            g_layerThreads.push_back(entry);
        } catch (...) {
            Join(done);
            return false;
        }
    }
    Join(done);
    return true;
}

int JoinLayerThreads() { return EndLayerThreads(std::chrono::seconds(2)); }

namespace {

// Lists the threads whose wait includes the object (the caller holds g_waitMutex); those
// the list has no room for are woken at once.
void CollectWaitersOf(const KernelObject* pObject, CWakeList& woken)
{
    for (Waiter* pWaiter : g_waiters) {
        for (const auto& object : pWaiter->m_objects) {
            if (object.get() == pObject) {
                if (!woken.Add(pWaiter->m_pCondition))
                    pWaiter->m_pCondition->notify_one();
                break;
            }
        }
    }
}

} // namespace

bool SignalEvent(HANDLE hEvent)
{
    auto event = LookupHandleAs<EventObject>(hEvent);
    if (!event)
        return false;
    // Which wait the signal satisfies is settled under the lock, when the woken thread
    // looks at its objects in index order; only the wake-up itself comes after.
    CWakeList woken;
    {
        std::lock_guard lock(g_waitMutex);
        // An event that is signalled already satisfies no wait it did not satisfy before.
        if (event->IsSignalled())
            return true;
        event->Set();
        CollectWaitersOf(event.get(), woken);
    }
    woken.WakeAll();
    return true;
}

} // namespace platform

using namespace platform;

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL bManualReset, BOOL bInitialState, LPCWSTR)
{
    return RegisterHandle(std::make_shared<EventObject>(bManualReset != 0, bInitialState != 0));
}

BOOL SetEvent(HANDLE hEvent)
{
    if (!SignalEvent(hEvent)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto event = LookupHandleAs<EventObject>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(g_waitMutex);
    event->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hObject, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hObject, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !pHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // On the stack: a wait is the hot path of every hand-over between threads.
    std::array<std::shared_ptr<KernelObject>, MAXIMUM_WAIT_OBJECTS> storage;
    std::span<std::shared_ptr<KernelObject>> objects(storage.data(), nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        HANDLE handle = pHandles[i];
        if (handle == CURRENT_THREAD_PSEUDO_HANDLE)
            objects[i] = CurrentThreadObject();
        else
            objects[i] = LookupHandle(handle);
        if (!objects[i] || !objects[i]->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }

    // Looks once at the objects, in index order; on success consumes what the wait takes.
    auto satisfied = [&](DWORD& result) {
        if (bWaitAll) {
            for (auto& object : objects)
                if (!object->IsSignalled())
                    return false;
            for (auto& object : objects)
                object->OnWaitSatisfied();
            result = WAIT_OBJECT_0;
            return true;
        }
        for (DWORD i = 0; i < nCount; ++i) {
            if (objects[i]->IsSignalled()) {
                objects[i]->OnWaitSatisfied();
                result = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    };

    std::unique_lock lock(g_waitMutex);
    bool const timed = dwMilliseconds != INFINITE;
    uint64_t const fakeDeadline = g_fakeNow + dwMilliseconds;
    auto const realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timed ? dwMilliseconds : 0);
    bool counted = false;
    DWORD result = WAIT_TIMEOUT;
    Waiter waiter { ThreadCondition(), objects };
    struct Registration {
        Waiter* m_pWaiter;
        Registration(Waiter* pWaiter)
            : m_pWaiter(pWaiter)
        {
            g_waiters.push_back(pWaiter);
        }
        ~Registration() { std::erase(g_waiters, m_pWaiter); }
    };
    std::optional<Registration> registration;
    while (!satisfied(result)) {
        if (!registration)
            registration.emplace(&waiter);
        if (!timed) {
            waiter.m_pCondition->wait(lock);
        } else if (g_fakeClock.load()) {
            if (g_fakeNow >= fakeDeadline)
                break;
            if (!counted) {
                ++g_timedWaiters;
                ++g_timedWaitsBegun;
                counted = true;
            }
            waiter.m_pCondition->wait(lock);
        } else if (waiter.m_pCondition->wait_until(lock, realDeadline) == std::cv_status::timeout) {
            // A signal and the deadline may have met: the signal wins.
            satisfied(result);
            break;
        }
    }
    if (counted)
        --g_timedWaiters;
    return result;
}

BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == CURRENT_THREAD_PSEUDO_HANDLE)
        return TRUE;
    if (!ReleaseHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace {

void RunThread(std::shared_ptr<ThreadObject> self)
{
    t_threadId = self->m_nId;
    t_threadObject = self;
    {
        std::unique_lock lock(g_waitMutex);
        self->m_nativeTid = static_cast<pid_t>(gettid());
        while (self->m_bSuspended)
            g_waitCondition.wait(lock);
        // Under the lock, as SetThreadPriority does, so that a priority set while the
        // thread starts is the one that holds.
        ApplyNativePriority(self->m_nativeTid, self->m_nPriority);
    }
    DWORD code = self->m_pfnStart(self->m_pParameter);
    std::lock_guard lock(g_waitMutex);
    self->m_nExitCode = code;
    self->m_bFinished = true;
    NotifyWaiters();
}

// "thread 3 of CreateThread, from vireko+0x5a3c0": the start routine's symbol when the
// file exports it, else its offset in the file, which addr2line reads.
std::string WorkerName(DWORD nId, LPTHREAD_START_ROUTINE pfnStart)
{
    auto const address = reinterpret_cast<uintptr_t>(pfnStart);
    char where[256];
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(address), &info) && info.dli_sname)
        std::snprintf(where, sizeof where, "%s", info.dli_sname);
    else if (info.dli_fname && info.dli_fbase) {
        char const* pszSlash = std::strrchr(info.dli_fname, '/');
        std::snprintf(where, sizeof where, "%s+0x%zx", pszSlash ? pszSlash + 1 : info.dli_fname,
                      static_cast<size_t>(address - reinterpret_cast<uintptr_t>(info.dli_fbase)));
    } else
        std::snprintf(where, sizeof where, "0x%zx", static_cast<size_t>(address));
    return "thread " + std::to_string(nId) + " of CreateThread, from " + where;
}

std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE hThread)
{
    if (hThread == CURRENT_THREAD_PSEUDO_HANDLE)
        return CurrentThreadObject();
    return LookupHandleAs<ThreadObject>(hThread);
}

} // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, DWORD, LPTHREAD_START_ROUTINE pfnStart, LPVOID pParameter, DWORD dwCreationFlags,
                    DWORD* pThreadId)
{
    if (!pfnStart) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    thread->m_nId = g_nextThreadId.fetch_add(1);
    thread->m_pfnStart = pfnStart;
    thread->m_pParameter = pParameter;
    thread->m_bSuspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
    HANDLE handle = RegisterHandle(thread);
    if (!StartLayerThread(WorkerName(thread->m_nId, pfnStart), [thread] { RunThread(thread); })) {
        ReleaseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (pThreadId)
        *pThreadId = thread->m_nId;
    return handle;
}

DWORD ResumeThread(HANDLE hThread)
{
    auto thread = ThreadFromHandle(hThread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    std::lock_guard lock(g_waitMutex);
    DWORD previous = thread->m_bSuspended ? 1 : 0;
    thread->m_bSuspended = false;
    NotifyWaiters();
    return previous;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (auto thread = ThreadFromHandle(hThread)) {
        std::lock_guard lock(g_waitMutex);
        thread->m_nPriority = nPriority;
        ApplyNativePriority(thread->m_nativeTid, nPriority);
        return TRUE;
    }
    if (hThread != CURRENT_THREAD_PSEUDO_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ApplyNativePriority(static_cast<pid_t>(gettid()), nPriority);
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    auto thread = ThreadFromHandle(hThread);
    if (!thread)
        return hThread == CURRENT_THREAD_PSEUDO_HANDLE ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard lock(g_waitMutex);
    return thread->m_nPriority;
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* pExitCode)
{
    auto thread = ThreadFromHandle(hThread);
    if (!thread || !pExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(g_waitMutex);
    *pExitCode = thread->m_nExitCode;
    return TRUE;
}

HANDLE GetCurrentThread() { return CURRENT_THREAD_PSEUDO_HANDLE; }

DWORD GetCurrentThreadId() { return CurrentThreadId(); }

void Sleep(DWORD dwMilliseconds)
{
    if (!g_fakeClock.load()) {
        if (dwMilliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
        return;
    }
    std::unique_lock lock(g_waitMutex);
    if (g_sleepAdvancesClock.load()) {
        g_fakeNow += dwMilliseconds;
        NotifyWaiters();
        return;
    }
    uint64_t const deadline = g_fakeNow + dwMilliseconds;
    ++g_timedWaiters;
    ++g_timedWaitsBegun;
    while (g_fakeClock.load() && g_fakeNow < deadline)
        g_waitCondition.wait(lock);
    --g_timedWaiters;
}

DWORD GetTickCount()
{
    if (g_fakeClock.load()) {
        std::lock_guard lock(g_waitMutex);
        return static_cast<DWORD>(g_fakeNow);
    }
    return static_cast<DWORD>(RealMilliseconds());
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD dwError) { t_lastError = dwError; }

LONG InterlockedIncrement(LONG volatile* pValue)
{
    return __atomic_add_fetch(pValue, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* pValue)
{
    return __atomic_sub_fetch(pValue, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* pTarget, LONG nValue)
{
    return __atomic_exchange_n(pTarget, nValue, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* pTarget, LONG nExchange, LONG nComparand)
{
    LONG expected = nComparand;
    __atomic_compare_exchange_n(pTarget, &expected, nExchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

namespace {

std::recursive_mutex* SectionMutex(CRITICAL_SECTION* pSection)
{
    // A section used before it was initialised still works rather than crashing.
    void* impl = __atomic_load_n(&pSection->m_pImpl, __ATOMIC_ACQUIRE);
    if (impl)
        return static_cast<std::recursive_mutex*>(impl);
    auto* fresh = new std::recursive_mutex;
    void* expected = nullptr;
    if (__atomic_compare_exchange_n(&pSection->m_pImpl, &expected, static_cast<void*>(fresh), false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return fresh;
    delete fresh;
    return static_cast<std::recursive_mutex*>(expected);
}

} // namespace

void InitializeCriticalSection(CRITICAL_SECTION* pSection)
{
    pSection->m_pImpl = new std::recursive_mutex;
}

void DeleteCriticalSection(CRITICAL_SECTION* pSection)
{
    delete static_cast<std::recursive_mutex*>(pSection->m_pImpl);
    pSection->m_pImpl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* pSection) { SectionMutex(pSection)->lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* pSection) { return SectionMutex(pSection)->try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(CRITICAL_SECTION* pSection) { SectionMutex(pSection)->unlock(); }

// Test clock.

namespace platform::testing {

void EnableFakeClock(DWORD startTicks)
{
    std::lock_guard lock(g_waitMutex);
    g_fakeNow = startTicks;
    g_fakeClock = true;
    NotifyWaiters();
}

void DisableFakeClock()
{
    std::lock_guard lock(g_waitMutex);
    g_fakeClock = false;
    NotifyWaiters();
}

bool IsFakeClock() { return g_fakeClock.load(); }

void AdvanceClock(DWORD milliseconds)
{
    std::lock_guard lock(g_waitMutex);
    g_fakeNow += milliseconds;
    NotifyWaiters();
}

void SetSleepAdvancesClock(bool bAdvances) { g_sleepAdvancesClock = bAdvances; }

int TimedWaiterCount()
{
    std::lock_guard lock(g_waitMutex);
    return g_timedWaiters;
}

uint64_t TimedWaitsBegun()
{
    std::lock_guard lock(g_waitMutex);
    return g_timedWaitsBegun;
}

} // namespace platform::testing
