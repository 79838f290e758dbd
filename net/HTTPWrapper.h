#pragma once
// Request handles on the UI thread. The wrapper opens requests at the HTTP core, binds
// handles to them (several handles may share one request), passes every core notification
// of a request to the callback of each of its handles, and publishes the number of open
// requests and the network state.

#include "net/HTTPBodySink.h"
#include "shell/Events.h"
#include "shell/wrappers.h"

#include <map>
#include <memory>

class CHTTPCore;
class CHTTPWrapper;

// Statuses that only the handles see, beside the core's notifications 1 to 25.
inline constexpr int32_t HTTP_REQUEST_CANCELLED = 26;
inline constexpr int32_t HTTP_REQUEST_CLOSED = 27;

// The core's commands that the handles issue: the core itself, or a stand-in in tests.
class CHTTPRequestCore {
public:
    virtual ~CHTTPRequestCore() = default;
    virtual int32_t Open(int32_t nMethod, const WCHAR* pszUrl) = 0;
    virtual int32_t SetHeader(int32_t nId, const WCHAR* pszName, const WCHAR* pszValue) = 0;
    virtual int32_t SetSink(int32_t nId, CHTTPBodySink* pSink) = 0;
    virtual int32_t Start(int32_t nId) = 0;
    virtual int32_t GetStatus(int32_t nId) = 0;
    virtual int32_t Close(int32_t nId, CHTTPBodySink** ppSink) = 0;
};

class CHTTPRequest : public CRefCounted {
public:
    CHTTPRequest() = default;
    // Unbinds (closing the request when this was its last handle) and lets the response go.
    ~CHTTPRequest() override;
    // Shares the other's request: this handle leaves its own first, then takes the other's
    // status and callback.
    CHTTPRequest& operator=(const CHTTPRequest& other);

    // Nothing while not bound.
    void AddHeader(const WCHAR* pszName, const WCHAR* pszValue);
    void SetBody(CHTTPBodySink* pSink);
    // Starts the request; an unbound handle is an assertion failure.
    void Send();
    // The HTTP status code; 0 before the status line and while not bound.
    int32_t GetStatusCode();
    bool IsOpen() const { return m_pWrapper != nullptr; }
    // The last notification: 1 to 25 from the core, 26 cancelled, 27 closed.
    int32_t GetState() const { return m_nStatus; }
    int32_t GetRequestId() const { return m_nRequestId; }
    void SetCallback(const CDelegate& callback) { m_callback = callback; }
    // Ends the request: every handle of it gets the body sink as its response and status 27,
    // without a callback.
    void Close();
    // The body sink handed over at the close, or none.
    CHTTPBodySink* GetResponse() const { return m_pResponse; }

private:
    friend class CHTTPWrapper;

    // Stores the code; calls back when it changed and is not 27. The call is the last use
    // of this handle, which the callback may destroy.
    void SetStatus(int32_t nCode);
    // Leaves the request; with bClosing the request ends once its last handle left.
    void Unbind(bool bClosing);
    void Reset();

    int32_t m_nStatus { 0 };
    CHTTPWrapper* m_pWrapper { nullptr };
    CHTTPRequest* m_pPrev { nullptr };
    CHTTPRequest* m_pNext { nullptr };
    CHTTPBodySink* m_pResponse { nullptr };
    int32_t m_nRequestId { -1 };
    CDelegate m_callback;
};

class CHTTPWrapper : public CRefCounted {
public:
    // Shuts down.
    ~CHTTPWrapper() override;

    // Opens a request (nMethod 0 GET, 1 POST) and binds the handle to it, with the client
    // identity line as its "User-Agent". A handle that is still bound leaves its old request
    // first. Error code 7 when the core refuses the request; after Shutdown an assertion
    // failure.
    void OpenRequest(CHTTPRequest* pHandle, int32_t nMethod, const WCHAR* pszUrl);
    // Every open request ends at the core; each of its handles gets status 26, with its
    // callback, and no response.
    void CancelAll();
    // Stops hearing the core, cancels everything and forgets the core.
    void Shutdown();
    int32_t GetOpenRequestCount() const { return static_cast<int32_t>(m_requests.size()); }

private:
    friend class CHTTPRequest;
    friend CHTTPWrapper* CreateHTTPWrapper(CHTTPCore* pCore);
    friend CHTTPWrapper* CreateHTTPWrapper(CHTTPRequestCore* pCore);

    struct TRequestHandles {
        CHTTPRequest* m_pFirst { nullptr };
        CHTTPRequest* m_pLast { nullptr };
    };

    explicit CHTTPWrapper(CHTTPRequestCore* pCore);
    void OnCoreNotification(void* pPayload);
    void Append(CHTTPRequest* pHandle, int32_t nId);
    // Takes the handle out of its request's list, moving the notification cursor past it.
    void Unlink(CHTTPRequest* pHandle);
    void Forget(int32_t nId);
    void PostActivity();

    TChannelListener<CHTTPWrapper> m_listener { this, GetHttpNotificationChannel, &CHTTPWrapper::OnCoreNotification };
    std::map<int32_t, TRequestHandles> m_requests;
    // The next handle to notify while a notification is passed on.
    CHTTPRequest* m_pCursor { nullptr };
    CHTTPRequestCore* m_pCore { nullptr };
    std::unique_ptr<CHTTPRequestCore> m_pCoreCommands;
};

// A wrapper over the core that keeps it and hears its notifications.
CHTTPWrapper* CreateHTTPWrapper(CHTTPCore* pCore);
// The same over another implementation of the commands, which the caller keeps alive.
CHTTPWrapper* CreateHTTPWrapper(CHTTPRequestCore* pCore);
