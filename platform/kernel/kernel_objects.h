#pragma once
// Inside the platform layer: the handle table and the waitable-object base that the
// kernel, files, sockets and the other emulated services share. Not for the program.

#include "platform/core/types.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Every handle the layer hands out names one of these. Signal state is read and changed
// only under WaitMutex(); any change that can satisfy a wait must call NotifyWaiters().
class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual bool IsWaitable() const { return false; }
    virtual bool IsSignalled() const { return false; }
    // Called once a wait is satisfied by this object (auto-reset events reset here).
    virtual void OnWaitSatisfied() { }
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool ReleaseHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

std::mutex& WaitMutex();
// Wakes every waiter so that it checks its objects again; the caller holds WaitMutex().
void NotifyWaiters();

// Signals a manual- or auto-reset event from inside the layer (socket and driver threads).
bool SignalEvent(HANDLE hEvent);

// The census of the threads the layer runs, its own and those a library runs for it: each
// is in it under its name from before it starts until it has ended, so that the end of the
// program can name any that still runs (LiveThreads).
class CensusEntry {
public:
    explicit CensusEntry(std::string name);
    CensusEntry(CensusEntry&& other) noexcept
        : m_nId(std::exchange(other.m_nId, 0))
    {
    }
    CensusEntry& operator=(CensusEntry&&) = delete;
    ~CensusEntry();

    uint64_t Id() const { return m_nId; }

private:
    uint64_t m_nId;
};

struct LiveThread {
    std::string name;
    // Why the end left it running (LeaveInCensus); empty for a thread that should have ended.
    std::string left;
};

// The threads in the census, oldest first.
std::vector<LiveThread> LiveThreads();

// The end gives up on a thread that it cannot end: one inside a library call that waits for
// something outside the program (a display whose server stopped answering). It stays in the
// census with why; the process then ends with its own code, without exit()'s destructors.
// Nothing when the thread has ended meanwhile.
void LeaveInCensus(uint64_t nCensusId, std::string why);

// A std::thread in the census from before it starts until its body and what the body held
// are gone; pCensusId receives its entry's id.
template <class Body>
std::thread StartCountedThread(std::string name, Body body, uint64_t* pCensusId = nullptr)
{
    struct Counted {
        CensusEntry entry; // destroyed last
        Body body;
        void operator()() { body(); }
    };
    CensusEntry entry(std::move(name));
    if (pCensusId)
        *pCensusId = entry.Id();
    return std::thread(Counted { std::move(entry), std::move(body) });
}

// A thread of the layer in place of a detached one, in the census under its name: the end
// of the process joins it, so that its last steps (the release of what it held) never run
// under exit()'s destructors. False when no thread could be made.
bool StartLayerThread(std::string name, std::function<void()> body);
// At the end of the process: joins every layer thread, waiting a little for those that
// were told to end and are on their last steps. Those still running after that are left
// (still in the census); returns how many.
int JoinLayerThreads();

} // namespace platform
