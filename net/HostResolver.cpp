/*
 * Resolves queued host names one by one on a worker thread. Resolve adds a request under the lock
 * and wakes the thread, which stores the answer through the requester's pointers and then signals
 * the requester's event. Those pointers must therefore stay valid until the event fires or Cancel
 * returns.
 */
#include "net/HostResolver.h"

#include <atomic>

namespace {

std::atomic<CHostResolver*> s_pResolver { nullptr };

} // namespace

CHostResolver* GetHostResolver() { return s_pResolver.load(); }

// The lock exists from the start, so that requests can be queued and cancelled before
// the thread runs.
CHostResolver::CHostResolver()
    : m_pLock(new CLock)
{
}

CHostResolver::~CHostResolver()
{
    CHostResolver* pSelf = this;
    // Clears the global pointer just when it still names this resolver; one started later stays in
    // place.
    s_pResolver.compare_exchange_strong(pSelf, nullptr);
    delete m_pLock;
    if (m_hWake)
        CloseHandle(m_hWake);
    if (m_hThread)
        CloseHandle(m_hThread);
    m_queue.clear();
}

void CHostResolver::Start()
{
    s_pResolver.store(this);
    m_hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
}

void CHostResolver::Resolve(const std::string& host, ADDRINFOA** ppResult, HANDLE hEvent, int32_t* pnError)
{
    {
        CScopedLock lock(m_pLock);
        m_queue.push_back({ host, ppResult, hEvent, pnError });
    }
    SetEvent(m_hWake);
}

void CHostResolver::Cancel(HANDLE hEvent, ADDRINFOA** ppResult)
{
    {
        CScopedLock lock(m_pLock);
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (it->m_hEvent == hEvent) {
                m_queue.erase(it);
                return;
            }
        }
    }
    // Not in the queue means the thread took it. Waiting ensures its writes to the requester's
    // memory are done before that memory is released.
    WaitForSingleObject(hEvent, INFINITE);
    if (ppResult && *ppResult) {
        FreeAddrInfoA(*ppResult);
        *ppResult = nullptr;
    }
}

void CHostResolver::Stop()
{
    {
        CScopedLock lock(m_pLock);
        m_bStop = 1;
    }
    // Wakes a thread that is idle, so that it sees the stop flag.
    SetEvent(m_hWake);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

DWORD CHostResolver::ThreadProc(LPVOID pParameter)
{
    static_cast<CHostResolver*>(pParameter)->Run();
    return 0;
}

void CHostResolver::Run()
{
    for (;;) {
        {
            CScopedLock lock(m_pLock);
            if (m_bStop)
                return;
        }
        WaitForSingleObject(m_hWake, INFINITE);
        // Drains the whole queue on one wake, since several SetEvent calls may merge into a single
        // signal.
        for (;;) {
            ResolveRequest request;
            {
                CScopedLock lock(m_pLock);
                if (m_bStop || m_queue.empty())
                    break;
                // Copied out so the lock is free during the lookup, which may block for long;
                // others can queue and cancel meanwhile.
                request = m_queue.front();
                m_queue.pop_front();
            }
            ADDRINFOA hints {};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_protocol = IPPROTO_TCP;
            ADDRINFOA* pList = nullptr;
            int rc = GetAddrInfoA(request.m_host.c_str(), "", &hints, &pList);
            *request.m_pnError = rc;
            *request.m_ppResult = pList;
            // Signalled last, so the error code and list are already stored when the requester
            // wakes.
            SetEvent(request.m_hEvent);
        }
    }
}
