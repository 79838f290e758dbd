#pragma once
// Inside the platform layer: the handle table and the waitable-object base that the
// kernel, files, sockets and the other emulated services share. Not for the program.

#include "platform/core/types.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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

// A thread of the layer in place of a detached one: the end of the process joins it, so
// that its last steps (the release of what it held) never run under exit()'s destructors.
// False when no thread could be made.
bool StartLayerThread(std::function<void()> body);
// At the end of the process: joins every layer thread, waiting a little for those that
// were told to end and are on their last steps. Those still running after that are left
// and named on the debug output; returns how many.
int JoinLayerThreads();

} // namespace platform
