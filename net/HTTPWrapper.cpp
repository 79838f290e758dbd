/*
 * Binds request handles to slots of the HTTP core and passes the core's notifications on to them.
 * Each open slot id maps to a doubly linked list of its handles; a handle's calls go through its
 * wrapper to the core under that id. Callbacks may close, rebind or destroy handles while a list
 * is being walked, so the loops unlink or step on before they call out. A request ends at the core
 * first, then its handles leave, then its map entry goes.
 */
#include "net/HTTPWrapper.h"

#include "net/ClientIdentity.h"
#include "net/HTTPCore.h"
#include "net/HTTPListener.h"

#include <new>

namespace {

// Forwards each command unchanged, so that the wrapper knows only the interface and the real core
// needs no base class of its own.
class CCoreCommands final : public CHTTPRequestCore {
public:
    explicit CCoreCommands(CHTTPCore* pCore)
        : m_pCore(pCore)
    {
    }
    int32_t Open(int32_t nMethod, const WCHAR* pszUrl) override { return m_pCore->Open(nMethod, pszUrl); }
    int32_t SetHeader(int32_t nId, const WCHAR* pszName, const WCHAR* pszValue) override
    {
        return m_pCore->SetHeader(nId, pszName, pszValue);
    }
    int32_t SetSink(int32_t nId, CHTTPBodySink* pSink) override { return m_pCore->SetSink(nId, pSink); }
    int32_t Start(int32_t nId) override { return m_pCore->Start(nId); }
    int32_t GetStatus(int32_t nId) override { return m_pCore->GetStatus(nId); }
    int32_t Close(int32_t nId, CHTTPBodySink** ppSink) override { return m_pCore->Close(nId, ppSink); }

private:
    CHTTPCore* m_pCore;
};

} // namespace

CHTTPRequest::~CHTTPRequest()
{
    Unbind(true);
    ReleaseRef(m_pResponse);
}

CHTTPRequest& CHTTPRequest::operator=(const CHTTPRequest& other)
{
    if (this == &other)
        return *this;
    // If both handles share one request, the other is still in its list here, so leaving does not
    // close it. An unbound source passes on just its status and callback.
    Unbind(true);
    m_nStatus = other.m_nStatus;
    m_callback = other.m_callback;
    if (other.m_pWrapper)
        other.m_pWrapper->Append(this, other.m_nRequestId);
    return *this;
}

void CHTTPRequest::AddHeader(const WCHAR* pszName, const WCHAR* pszValue)
{
    if (m_pWrapper)
        m_pWrapper->m_pCore->SetHeader(m_nRequestId, pszName, pszValue);
}

void CHTTPRequest::SetBody(CHTTPBodySink* pSink)
{
    if (m_pWrapper)
        m_pWrapper->m_pCore->SetSink(m_nRequestId, pSink);
}

void CHTTPRequest::Send()
{
    Assert(m_pWrapper != nullptr, u"HTTPWrapper.cpp", 147);
    m_pWrapper->m_pCore->Start(m_nRequestId);
}

int32_t CHTTPRequest::GetStatusCode()
{
    return m_pWrapper ? m_pWrapper->m_pCore->GetStatus(m_nRequestId) : 0;
}

void CHTTPRequest::Close()
{
    CHTTPWrapper* pWrapper = m_pWrapper;
    if (!pWrapper)
        return;
    // Copied because Unlink sets the handle's id to -1, while the loop and Forget still need it.
    int32_t const nId = m_nRequestId;
    CHTTPBodySink* pSink = nullptr;
    pWrapper->m_pCore->Close(nId, &pSink);
    CRefPtr<CHTTPBodySink> sink(pSink);
    // The head is read anew each round since Unlink moves it. Unlink also pushes a running
    // notification's cursor past each handle, so a Close from within a callback leaves that loop
    // nothing more to visit.
    while (CHTTPRequest* pHandle = pWrapper->m_requests[nId].m_pFirst) {
        pWrapper->Unlink(pHandle);
        AssignRef(pHandle->m_pResponse, pSink);
        // Written directly rather than through SetStatus, so no callback can run while the list is
        // being taken apart.
        pHandle->m_nStatus = HTTP_REQUEST_CLOSED;
    }
    pWrapper->Forget(nId);
}

void CHTTPRequest::SetStatus(int32_t nCode)
{
    // Compared before the store, so a notification that repeats the current status does not call
    // back.
    bool const bChanged = m_nStatus != nCode;
    m_nStatus = nCode;
    if (bChanged && nCode != HTTP_REQUEST_CLOSED)
        m_callback.Invoke();
}

void CHTTPRequest::Unbind(bool bClosing)
{
    CHTTPWrapper* pWrapper = m_pWrapper;
    if (!pWrapper)
        return;
    int32_t const nId = m_nRequestId;
    pWrapper->Unlink(this);
    auto it = pWrapper->m_requests.find(nId);
    // Unlink leaves the map entry in place even when its list becomes empty; an empty list is how
    // the last handle is recognised.
    if (bClosing && it != pWrapper->m_requests.end() && !it->second.m_pFirst) {
        // The last handle is gone: a memory or gzip sink goes with the request.
        if (pWrapper->m_pCore)
            pWrapper->m_pCore->Close(nId, nullptr);
        pWrapper->Forget(nId);
    }
}

void CHTTPRequest::Reset()
{
    m_nStatus = 0;
    ReleaseRef(m_pResponse);
    m_nRequestId = -1;
    m_callback.Clear();
}

CHTTPWrapper* CreateHTTPWrapper(CHTTPCore* pCore)
{
    auto pCommands = std::make_unique<CCoreCommands>(pCore);
    auto* pWrapper = new CHTTPWrapper(pCommands.get());
    // The wrapper works through the plain pointer, and this member keeps the adapter behind it
    // alive. With the other overload it stays empty.
    pWrapper->m_pCoreCommands = std::move(pCommands);
    return pWrapper;
}

CHTTPWrapper* CreateHTTPWrapper(CHTTPRequestCore* pCore) { return new CHTTPWrapper(pCore); }

CHTTPWrapper::CHTTPWrapper(CHTTPRequestCore* pCore)
    : m_pCore(pCore)
{
    m_listener.Subscribe();
}

CHTTPWrapper::~CHTTPWrapper() { Shutdown(); }

void CHTTPWrapper::OpenRequest(CHTTPRequest* pHandle, int32_t nMethod, const WCHAR* pszUrl)
{
    Assert(m_pCore != nullptr, u"HTTPWrapper.cpp", 274);
    // A handle still bound leaves its request as if it were destroyed, so that nothing of
    // the old request reaches it any more.
    pHandle->Unbind(true);
    // This clears the callback and status too, so a callback must be set after OpenRequest, not
    // before.
    pHandle->Reset();
    int32_t const nId = m_pCore->Open(nMethod, pszUrl);
    if (nId < 0)
        RaiseError(Env::ESysFailure);
    // The map insertion in Append comes before any change to the handle, so when it runs out of
    // memory the handle is still unbound and just the slot has to be given back.
    try {
        Append(pHandle, nId);
    } catch (const std::bad_alloc&) {
        m_pCore->Close(nId, nullptr);
        RaiseError(Env::ESysInsertFailed);
    }
    if (CClientIdentity* pIdentity = GetClientIdentity()) {
        std::u16string agent = pIdentity->GetClientId(pszUrl);
        if (m_pCore->SetHeader(nId, u"User-Agent", agent.c_str()) < 0) {
            // Undone by hand instead of through Forget, because this request was not yet counted
            // in a posted activity.
            m_pCore->Close(nId, nullptr);
            Unlink(pHandle);
            m_requests.erase(nId);
            RaiseError(Env::ESysFailure);
        }
    }
    PostActivity();
}

void CHTTPWrapper::CancelAll()
{
    // Starts from the beginning each time, as a callback below may open or close requests and so
    // change the map.
    while (!m_requests.empty()) {
        int32_t const nId = m_requests.begin()->first;
        // The slot is freed too, so that a wrapper cancelled before its end leaks nothing.
        if (m_pCore)
            m_pCore->Close(nId, nullptr);
        for (;;) {
            // Looked up again for each handle, because the previous callback may have removed the
            // entry.
            auto it = m_requests.find(nId);
            if (it == m_requests.end() || !it->second.m_pFirst)
                break;
            CHTTPRequest* pHandle = it->second.m_pFirst;
            // Unlinked before the callback runs, which then sees an unbound handle and may destroy
            // it. An error it raises is dropped so that the remaining handles are still cancelled.
            Unlink(pHandle);
            ReleaseRef(pHandle->m_pResponse);
            try {
                pHandle->SetStatus(HTTP_REQUEST_CANCELLED);
            } catch (Env::TSysErrorCode) {
            }
        }
        Forget(nId);
    }
}

void CHTTPWrapper::Shutdown()
{
    // Unsubscribing comes first, so no core notification arrives while the requests are torn down.
    m_listener.Unsubscribe();
    CancelAll();
    m_pCore = nullptr;
}

void CHTTPWrapper::OnCoreNotification(void* pPayload)
{
    auto const& notification = *static_cast<const SHttpNotification*>(pPayload);
    auto it = m_requests.find(notification.m_nSlotId);
    if (it == m_requests.end())
        return;
    // Network changes go out as a message of their own and do not alter the status of the handles.
    if (notification.m_nCode == EHttpNoNetwork || notification.m_nCode == EHttpNetworkUp) {
        if (AppUiExists())
            CNetworkStateMessage::PostNew(notification.m_nCode == EHttpNetworkUp ? 1 : 0);
        return;
    }
    int nResult = 0;
    CHTTPRequest* pSavedCursor = m_pCursor;
    m_pCursor = it->second.m_pFirst;
    while (CHTTPRequest* pHandle = m_pCursor) {
        // Moved on before the call, since the callback may destroy this handle. With handles A, B
        // and C, if A's callback destroys B, Unlink shifts the cursor from B to C.
        m_pCursor = pHandle->m_pNext;
        try {
            pHandle->SetStatus(notification.m_nCode);
        } catch (Env::TSysErrorCode code) {
            // One failing callback does not keep the later handles from being notified; the
            // combined error is checked after the loop.
            nResult = CombineErrors(nResult, code);
        }
    }
    m_pCursor = pSavedCursor;
    CheckError(nResult);
}

void CHTTPWrapper::Append(CHTTPRequest* pHandle, int32_t nId)
{
    // Creates an empty list for a new id, or finds the one that an assigned handle joins at its
    // end.
    TRequestHandles& handles = m_requests[nId];
    pHandle->m_pWrapper = this;
    pHandle->m_nRequestId = nId;
    pHandle->m_pNext = nullptr;
    pHandle->m_pPrev = handles.m_pLast;
    if (handles.m_pLast)
        handles.m_pLast->m_pNext = pHandle;
    else
        handles.m_pFirst = pHandle;
    handles.m_pLast = pHandle;
}

void CHTTPWrapper::Unlink(CHTTPRequest* pHandle)
{
    if (m_pCursor == pHandle)
        m_pCursor = pHandle->m_pNext;
    auto it = m_requests.find(pHandle->m_nRequestId);
    if (it != m_requests.end()) {
        TRequestHandles& handles = it->second;
        if (pHandle->m_pPrev)
            pHandle->m_pPrev->m_pNext = pHandle->m_pNext;
        else
            handles.m_pFirst = pHandle->m_pNext;
        if (pHandle->m_pNext)
            pHandle->m_pNext->m_pPrev = pHandle->m_pPrev;
        else
            handles.m_pLast = pHandle->m_pPrev;
    }
    pHandle->m_pPrev = nullptr;
    pHandle->m_pNext = nullptr;
    pHandle->m_pWrapper = nullptr;
    pHandle->m_nRequestId = -1;
}

void CHTTPWrapper::Forget(int32_t nId)
{
    // Activity is posted just when an entry really went, so forgetting an id twice announces
    // nothing the second time.
    if (m_requests.erase(nId))
        PostActivity();
}

void CHTTPWrapper::PostActivity()
{
    if (AppUiExists())
        CHttpActivityMessage::PostNew(GetOpenRequestCount());
}
