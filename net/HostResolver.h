#pragma once
// Name resolution on a thread of its own: host names are queued under a lock and resolved
// one after another; each requester learns of its answer through its own event.

#include "platform/net/sockets.h"
#include "shell/wrappers.h"

#include <deque>
#include <string>

struct ResolveRequest {
    std::string m_host; // UTF-8
    ADDRINFOA** m_ppResult;
    HANDLE m_hEvent;
    int32_t* m_pnError;
};

class CHostResolver {
public:
    CHostResolver();
    CHostResolver(const CHostResolver&) = delete;
    CHostResolver& operator=(const CHostResolver&) = delete;
    ~CHostResolver();

    // Becomes the process's resolver and starts the thread (without waiting for it).
    void Start();
    // Queues a lookup; the thread stores the list in *ppResult (freed with FreeAddrInfoA),
    // the lookup's error code (0 on success) in *pnError, and signals hEvent.
    void Resolve(const std::string& host, ADDRINFOA** ppResult, HANDLE hEvent, int32_t* pnError);
    // Removes a queued request with that event; when the thread already took it, waits for
    // its event and frees the list it stored.
    void Cancel(HANDLE hEvent, ADDRINFOA** ppResult);
    // Ends the thread after the lookup that runs; queued requests are not served.
    void Stop();

private:
    static DWORD ThreadProc(LPVOID pParameter);
    void Run();

    uint8_t m_bStop { 0 };
    CLock* m_pLock { nullptr };
    HANDLE m_hWake { nullptr };
    HANDLE m_hThread { nullptr };
    std::deque<ResolveRequest> m_queue;
};

// The resolver that was started last, or none.
CHostResolver* GetHostResolver();
