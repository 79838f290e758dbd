/*
 * Runs HTTP requests in ten slots on one worker thread. A caller fills the single command block
 * under the mailbox lock, signals the command event and sleeps until the done event says the
 * result is in place. The worker's loop waits on that event, on two registry watches and on two
 * events for each slot in use, and passes a signal on to the command runner or the slot. While one
 * slot waits for a network connection, the mailbox is served from inside that wait. The slot lock
 * guards the in-use flags and ids, which closing callers read too. Until StartThread has run,
 * commands return -1.
 */
#include "net/HTTPCore.h"

#include "net/HTTPGzipSink.h"
#include "net/Connection.h"
#include "platform/net/urls.h"
#include "shell/Events.h"

#include <string>

namespace {

const WCHAR* const MOTION_KEY = u"\\ControlPanel\\MotionSensor";

// 0 when the key is not open or the value is not a number.
DWORD ReadDword(HKEY hKey, const WCHAR* pszName)
{
    DWORD dwValue = 0;
    return hKey && SUCCEEDED(RegistryGetDWORD(hKey, nullptr, pszName, &dwValue)) ? dwValue : 0;
}

} // namespace

CDefaultHTTPListener* CDefaultHTTPListener::Instance()
{
    static CDefaultHTTPListener s_listener;
    return &s_listener;
}

void CDefaultHTTPListener::OnHTTPEvent(int32_t nId, int32_t nCode)
{
    // The event is dropped, not queued, while AppUiExists says no.
    if (!AppUiExists())
        return;
    CHttpNotificationMessage::PostNew({ nId, nCode });
}

CHTTPCore::~CHTTPCore()
{
    // The worker is joined first, since it uses the connection and the sockets that are torn down
    // next.
    if (m_hThread)
        StopThread();
    ReleaseConnection();
    if (m_bSocketsStarted)
        WSACleanup();
    // The slots close what they hold as the array goes.
}

// The done event doubles as the start-up signal: the worker sets it as its first act. The mailbox
// lock exists before the thread does, and its pointer is what Call and Close test to see whether
// commands can be taken.
void CHTTPCore::StartThread()
{
    WSADATA data;
    m_bSocketsStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    m_pMailboxLock = new CLock;
    // Both events reset themselves when a wait ends, so one signal runs one command, and the
    // answer to one command cannot release the caller of the next.
    m_hCommandEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hDoneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_bStop = 0;
    m_bStopPending = false;
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    WaitForSingleObject(m_hDoneEvent, INFINITE);
}

// The stop travels as an ordinary command, so it is answered before the loop ends. During a
// network set-up it first ends that wait and is then run by the loop.
void CHTTPCore::StopThread()
{
    if (!m_hThread)
        return;
    {
        // The mailbox lock keeps the stop from overwriting a command another thread posted.
        CScopedLock lock(m_pMailboxLock);
        m_command = { ECmdStopThread, 0, 0, 0, 0 };
        PostCommand();
    }
    // The answer to the stop comes while the worker still has its watches to close, so the handles
    // below stay open until the thread itself has ended.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hCommandEvent);
    CloseHandle(m_hDoneEvent);
    CloseHandle(m_hThread);
    m_hCommandEvent = nullptr;
    m_hDoneEvent = nullptr;
    m_hThread = nullptr;
    delete m_pMailboxLock;
    // With the pointer null, a later call returns -1 instead of waiting for a worker that is gone.
    m_pMailboxLock = nullptr;
}

DWORD CHTTPCore::ThreadProc(LPVOID pParameter)
{
    static_cast<CHTTPCore*>(pParameter)->WorkerLoop();
    return 0;
}

void CHTTPCore::PostCommand()
{
    SetEvent(m_hCommandEvent);
    WaitForSingleObject(m_hDoneEvent, INFINITE);
}

// Pointers travel as integers and nothing is copied here; the blocking wait keeps the caller's
// strings alive while the worker reads them. The worker must not come here itself, for instance
// from a listener's callback: it would wait for an answer that only it can give.
int32_t CHTTPCore::Call(int32_t nCommand, intptr_t nArg1, intptr_t nArg2, intptr_t nArg3)
{
    if (!m_pMailboxLock)
        return -1;
    CScopedLock lock(m_pMailboxLock);
    m_command = { nCommand, nArg1, nArg2, nArg3, 0 };
    PostCommand();
    // Read while the lock is still held, because the next caller overwrites the block.
    return m_command.m_nResult;
}

int32_t CHTTPCore::Open(int32_t nMethod, const WCHAR* pszUrl)
{
    return Call(ECmdOpen, nMethod, reinterpret_cast<intptr_t>(pszUrl));
}

int32_t CHTTPCore::SetHeader(int32_t nId, const WCHAR* pszName, const WCHAR* pszValue)
{
    return Call(ECmdSetHeader, nId, reinterpret_cast<intptr_t>(pszName), reinterpret_cast<intptr_t>(pszValue));
}

int32_t CHTTPCore::SetSink(int32_t nId, CHTTPBodySink* pSink)
{
    return Call(ECmdSetSink, nId, reinterpret_cast<intptr_t>(pSink));
}

int32_t CHTTPCore::SetListener(int32_t nId, CHTTPListener* pListener)
{
    return Call(ECmdSetListener, nId, reinterpret_cast<intptr_t>(pListener));
}

int32_t CHTTPCore::Start(int32_t nId) { return Call(ECmdStart, nId); }

int32_t CHTTPCore::SetBodyLength(int32_t nId, int32_t nLength) { return Call(ECmdSetBodyLength, nId, nLength); }

int32_t CHTTPCore::SendBody(int32_t nId, const BYTE* pData, int32_t nCount)
{
    return Call(ECmdSendBody, nId, reinterpret_cast<intptr_t>(pData), nCount);
}

int32_t CHTTPCore::GetStatus(int32_t nId) { return Call(ECmdGetStatus, nId); }

int32_t CHTTPCore::AcceptGzip(int32_t nId) { return Call(ECmdAcceptGzip, nId); }

int32_t CHTTPCore::Close(int32_t nId, CHTTPBodySink** ppSink)
{
    if (ppSink)
        *ppSink = nullptr;
    if (!m_pMailboxLock)
        return -1;
    // The worker writes the sink through this local's address, which stays valid because the
    // caller sleeps until the command is done.
    CHTTPBodySink* pSink = nullptr;
    int32_t nResult;
    {
        CScopedLock lock(m_pMailboxLock);
        {
            // A running network set-up of this slot stops waiting, a connect in progress ends.
            CScopedLock slotLock(&m_slotLock);
            // The abort reaches the slot directly because a worker busy connecting would not get
            // to the mailbox. The slot lock is released again before the command is posted: the
            // worker needs it to run the close, and holding it here would block both threads.
            if (CHTTPEntry* pEntry = FindSlot(nId))
                pEntry->AbortFromCaller();
        }
        m_command = { ECmdClose, nId, reinterpret_cast<intptr_t>(&pSink), 0, 0 };
        PostCommand();
        nResult = m_command.m_nResult;
    }
    // An unknown or already closed id gives -1 and no sink.
    if (nResult != 0 || !pSink)
        return nResult;
    if (ppSink)
        *ppSink = pSink;
    else if (pSink->IsCoreOwned())
        delete pSink;
    return nResult;
}

bool CHTTPCore::EstablishConnectionFor(CHTTPEntry* pEntry, bool* pbCancelled)
{
    {
        // A cut-short signal left from an earlier set-up must not end this one; a close
        // whose signal this drops is seen when its command is taken.
        CScopedLock lock(&m_slotLock);
        ResetEvent(pEntry->m_hConnectCancelEvent);
    }
    // While this is set, a start of another slot is put off and a close of this slot is recognised
    // as the one that ends the wait. It is cleared before returning, or later starts would go on
    // being put off.
    m_pSettingUp = pEntry;
    CSetUpCommands commands(*this);
    bool const bUp = EstablishConnection(pEntry->m_hConnectCancelEvent, pbCancelled, &commands);
    m_pSettingUp = nullptr;
    return bUp;
}

bool CHTTPCore::RunCommandDuringSetUp()
{
    int32_t const nCommand = m_command.m_nCommand;
    // A close with an unknown id finds no slot, which differs from the slot being set up, so it
    // runs at once and answers -1.
    if (nCommand == ECmdStopThread ||
        (nCommand == ECmdClose && FindSlot(static_cast<int32_t>(m_command.m_nArg1)) == m_pSettingUp)) {
        // The loop takes it once the set-up has ended.
        m_bStopPending = m_bStopPending || nCommand == ECmdStopThread;
        // The wait has already used up the signal, so it is given again. The command stays in the
        // block and its caller stays asleep until the loop runs it.
        SetEvent(m_hCommandEvent);
        return false;
    }
    RunCommand();
    return true;
}

void CHTTPCore::RunDeferredStarts()
{
    // After the stop each of them would only ask for a connection to cancel it at once.
    while (!m_deferredStarts.empty() && !m_bStop && !m_bStopPending) {
        int32_t const nId = m_deferredStarts.front();
        // The id leaves the list before its start, since that start may wait for the network and
        // take further ones. With 8 and 9 listed, a start of 10 during the set-up of 8 leaves 9
        // and 10.
        m_deferredStarts.erase(m_deferredStarts.begin());
        // A slot closed meanwhile is not started.
        if (CHTTPEntry* pEntry = FindSlot(nId))
            pEntry->Start(*this);
    }
}

// The pointer outlives the lock because the slots are array members, and while the worker runs, a
// slot leaves use on that thread alone. Close calls this with the slot lock already held, so the
// lock has to let its own thread in again.
CHTTPEntry* CHTTPCore::FindSlot(int32_t nId)
{
    CScopedLock lock(&m_slotLock);
    for (CHTTPEntry& entry : m_slots)
        if (entry.m_bInUse && entry.m_nId == nId)
            return &entry;
    return nullptr;
}

int32_t CHTTPCore::DoOpen(int32_t nMethod, const WCHAR* pszUrl)
{
    if (!pszUrl || (nMethod != 0 && nMethod != 1))
        return -1;
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    // A length of 1 with a null pointer asks for a pointer into pszUrl instead of a copy, so the
    // parts are taken by pointer and length. The query is not asked for apart and stays on the
    // path: "/a?b=1#c" arrives whole and is cut to "/a?b=1" below.
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    if (!InternetCrackUrlW(pszUrl, 0, 0, &parts))
        return -static_cast<int32_t>(GetLastError());
    if (parts.nScheme != INTERNET_SCHEME_HTTP || parts.dwHostNameLength == 0)
        return -1;
    std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
    std::u16string path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The fragment is the client's alone: a request target never carries it.
    if (size_t nFragment = path.find(u'#'); nFragment != std::u16string::npos)
        path.erase(nFragment);
    // A blank would end the request target early and let the rest pose as the version.
    if (path.find(u' ') != std::u16string::npos)
        return -static_cast<int32_t>(ERROR_INTERNET_INVALID_URL);
    // An empty path becomes "/", and "?x=1" becomes "/?x=1".
    if (path.empty() || path[0] != u'/')
        path = u"/" + path;

    // Held across the slot's Open, which marks it in use before its events exist; a closing caller
    // must not find it half set up.
    CScopedLock lock(&m_slotLock);
    for (CHTTPEntry& entry : m_slots) {
        if (entry.m_bInUse)
            continue;
        // Ids count up from 1 and do not go with the slot's place, so a late command for a closed
        // request gets -1 instead of reaching the slot's next user.
        entry.Open(++m_nLastId, nMethod, std::move(host), parts.nPort, std::move(path));
        return entry.m_nId;
    }
    return -1;
}

void CHTTPCore::RunCommand()
{
    TCommandBlock& command = m_command;
    int32_t nId = static_cast<int32_t>(command.m_nArg1);
    // For an open the first argument is the method, not an id: looking it up would turn method 1
    // into slot id 1.
    CHTTPEntry* pEntry = command.m_nCommand == ECmdOpen || command.m_nCommand == ECmdStopThread ? nullptr : FindSlot(nId);
    int32_t nResult = pEntry ? 0 : -1;
    switch (command.m_nCommand) {
    case ECmdOpen:
        nResult = DoOpen(static_cast<int32_t>(command.m_nArg1), reinterpret_cast<const WCHAR*>(command.m_nArg2));
        break;
    case ECmdSetHeader:
        if (pEntry)
            pEntry->SetHeader(reinterpret_cast<const WCHAR*>(command.m_nArg2),
                              reinterpret_cast<const WCHAR*>(command.m_nArg3));
        break;
    case ECmdSetSink:
        if (pEntry)
            pEntry->AttachSink(reinterpret_cast<CHTTPBodySink*>(command.m_nArg2));
        break;
    case ECmdSetListener:
        if (pEntry)
            pEntry->SetListener(reinterpret_cast<CHTTPListener*>(command.m_nArg2));
        break;
    case ECmdStart:
        // The caller goes before the network set-up begins.
        command.m_nResult = nResult;
        SetEvent(m_hDoneEvent);
        // One network set-up at a time: a start taken during one follows once it has ended
        // (the slot of that set-up is starting already).
        if (pEntry && m_pSettingUp) {
            if (pEntry != m_pSettingUp)
                m_deferredStarts.push_back(nId);
        } else if (pEntry) {
            pEntry->Start(*this);
        }
        return;
    case ECmdSetBodyLength:
        // Read when the request head is built, so it has to be set before the connection is made.
        // Left at -1, the body goes out in chunks.
        if (pEntry)
            pEntry->m_nBodyLength = static_cast<int32_t>(command.m_nArg2);
        break;
    case ECmdSendBody:
        if (pEntry)
            nResult = pEntry->SendBody(reinterpret_cast<const BYTE*>(command.m_nArg2),
                                       static_cast<int32_t>(command.m_nArg3));
        break;
    case ECmdGetStatus:
        if (pEntry)
            nResult = pEntry->m_nStatus;
        break;
    case ECmdAcceptGzip:
        if (pEntry) {
            pEntry->SetHeader(u"Accept-Encoding", u"gzip");
            // Takes the place of the sink attached so far, so a sink set earlier does not receive
            // this response.
            pEntry->AttachSink(new CHTTPGzipSink);
        }
        break;
    case ECmdClose:
        if (pEntry) {
            // Callers look slots up under the slot lock; the slot stops being in use under it.
            CScopedLock lock(&m_slotLock);
            CHTTPBodySink* pSink = pEntry->Close();
            *reinterpret_cast<CHTTPBodySink**>(command.m_nArg2) = pSink;
        }
        break;
    case ECmdStopThread:
        m_bStop = 1;
        nResult = 0;
        break;
    default:
        nResult = -1;
        break;
    }
    command.m_nResult = nResult;
    SetEvent(m_hDoneEvent);
}

bool CHTTPCore::AnySlotInUse()
{
    CScopedLock lock(&m_slotLock);
    for (CHTTPEntry& entry : m_slots)
        if (entry.m_bInUse)
            return true;
    return false;
}

// The wait reports the lowest signalled place, so the order of this list is the order of service.
// With slots 2 and 5 in use and the rotation at 0, slot 2 is found, the rotation becomes 3 and
// slot 5 is listed first; the next call finds 5, moves to 6 and lists slot 2 first.
DWORD CHTTPCore::BuildWaitList(HANDLE* pHandles)
{
    CScopedLock lock(&m_slotLock);
    int nInUse = 0;
    for (CHTTPEntry& entry : m_slots)
        nInUse += entry.m_bInUse ? 1 : 0;
    // The slot after the first one found in use gets the first place next, so that a busy
    // slot cannot keep the others waiting.
    if (nInUse >= 2) {
        for (int i = 0; i < SLOT_COUNT; ++i) {
            int j = (m_nRotation + i) % SLOT_COUNT;
            if (m_slots[j].m_bInUse) {
                m_nRotation = (j + 1) % SLOT_COUNT;
                break;
            }
        }
    } else {
        m_nRotation = 0;
    }
    DWORD n = 0;
    // WorkerLoop tells these three by their places 0, 1 and 2, so their order is fixed. Full, the
    // list holds 3 + 2 * 10 = 23 handles.
    pHandles[n++] = m_hCommandEvent;
    pHandles[n++] = m_hWifiNotify;
    pHandles[n++] = m_hSlideNotify;
    bool bWaiting = false;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        CHTTPEntry& entry = m_slots[(m_nRotation + i) % SLOT_COUNT];
        if (!entry.m_bInUse)
            continue;
        pHandles[n++] = entry.m_hSendEvent;
        pHandles[n++] = entry.m_hNetworkEvent;
        bWaiting = bWaiting || entry.m_bWaitingForNetwork;
    }
    // One slot without a network is enough to shorten the wait to the retry interval.
    m_dwTimeout = bWaiting ? NETWORK_RETRY_MS : IDLE_TIMEOUT_MS;
    return n;
}

void CHTTPCore::WorkerLoop()
{
    // Releases StartThread; commands posted from now on wait until the loop below begins.
    SetEvent(m_hDoneEvent);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WIFI_STATE_KEY, 0, KEY_QUERY_VALUE | KEY_NOTIFY, &m_hWifiKey) == ERROR_SUCCESS) {
        m_dwWifi = ReadDword(m_hWifiKey, WIFI_STATE_VALUE);
        m_hWifiNotify = CeFindFirstRegChange(m_hWifiKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET);
    }
    if (RegOpenKeyExW(HKEY_CURRENT_USER, MOTION_KEY, 0, KEY_QUERY_VALUE | KEY_NOTIFY, &m_hSlideKey) == ERROR_SUCCESS) {
        m_dwSlide = ReadDword(m_hSlideKey, u"SlideState");
        m_hSlideNotify = CeFindFirstRegChange(m_hSlideKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET);
    }
    // A key that cannot be watched is stood in for by an event that is never signalled.
    bool const bWifiPlaceholder = !m_hWifiNotify || m_hWifiNotify == INVALID_HANDLE_VALUE;
    if (bWifiPlaceholder)
        m_hWifiNotify = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_bSlidePlaceholder = !m_hSlideNotify || m_hSlideNotify == INVALID_HANDLE_VALUE;
    if (m_bSlidePlaceholder)
        m_hSlideNotify = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    m_dwTimeout = IDLE_TIMEOUT_MS;
    m_deferredStarts.clear();
    HANDLE handles[3 + 2 * SLOT_COUNT];
    while (!m_bStop) {
        DWORD nHandles = BuildWaitList(handles);
        DWORD dwTimeout = m_dwTimeout;
        DWORD dwResult = WaitForMultipleObjects(nHandles, handles, FALSE, dwTimeout);
        if (dwResult == WAIT_OBJECT_0) {
            m_nIdleCount = 0;
            RunCommand();
        } else if (dwResult == WAIT_OBJECT_0 + 1) {
            OnWifiChange();
        } else if (dwResult == WAIT_OBJECT_0 + 2) {
            m_dwSlide = ReadDword(m_hSlideKey, u"SlideState");
            CeFindNextRegChange(m_hSlideNotify);
        } else if (dwResult < WAIT_OBJECT_0 + nHandles) {
            // Commands and slot events restart the idle count; registry changes do not.
            m_nIdleCount = 0;
            OnSlotEvent(handles[dwResult - WAIT_OBJECT_0]);
            // Events of busy slots can keep the wait from ever timing out, so a slot waiting for
            // the network gets its retry here as well.
            if (dwTimeout == NETWORK_RETRY_MS)
                RetryWaitingSlot();
        } else if (dwResult == WAIT_TIMEOUT) {
            if (dwTimeout == NETWORK_RETRY_MS)
                RetryWaitingSlot();
            else
                OnIdleTimeout();
        }
        // Starts that were put off run here, when no set-up is under way any more.
        RunDeferredStarts();
        if (m_bReleasePending && !AnySlotInUse()) {
            ReleaseConnection();
            m_bReleasePending = false;
        }
    }

    // A change notification and a plain event are closed by different functions, hence the flags
    // kept from the start.
    if (bWifiPlaceholder)
        CloseHandle(m_hWifiNotify);
    else
        CeFindCloseRegChange(m_hWifiNotify);
    if (m_bSlidePlaceholder)
        CloseHandle(m_hSlideNotify);
    else
        CeFindCloseRegChange(m_hSlideNotify);
    m_hWifiNotify = nullptr;
    m_hSlideNotify = nullptr;
    if (m_hWifiKey)
        RegCloseKey(m_hWifiKey);
    if (m_hSlideKey)
        RegCloseKey(m_hSlideKey);
    m_hWifiKey = nullptr;
    m_hSlideKey = nullptr;
}

void CHTTPCore::OnWifiChange()
{
    DWORD dwOld = m_dwWifi;
    m_dwWifi = ReadDword(m_hWifiKey, WIFI_STATE_VALUE);
    // The watch is armed again before the early return, or no later change would be seen. It fires
    // for any value under the key, so an unchanged state is normal here.
    CeFindNextRegChange(m_hWifiNotify);
    if (dwOld == m_dwWifi)
        return;
    if (!(m_dwWifi & WIFI_CONNECTED)) {
        // Wi-Fi is gone again, so a release still waiting for the slots to empty is called off.
        m_bReleasePending = false;
    } else if (!(dwOld & WIFI_CONNECTED)) {
        // Wi-Fi came up: the cellular connection goes once the core is idle.
        if (!AnySlotInUse())
            ReleaseConnection();
        else
            m_bReleasePending = true;
    }
}

// The slot is found by its handle because the rotation moves its place in the list. The handler
// runs without the slot lock, so that a closing caller can still get through to abort a connect.
void CHTTPCore::OnSlotEvent(HANDLE hEvent)
{
    CHTTPEntry* pEntry = nullptr;
    bool bSend = false;
    {
        CScopedLock lock(&m_slotLock);
        for (CHTTPEntry& entry : m_slots) {
            if (!entry.m_bInUse)
                continue;
            if (entry.m_hSendEvent == hEvent || entry.m_hNetworkEvent == hEvent) {
                pEntry = &entry;
                bSend = entry.m_hSendEvent == hEvent;
                break;
            }
        }
    }
    if (!pEntry)
        return;
    if (bSend)
        pEntry->OnSendEvent();
    else
        pEntry->OnNetworkEvent();
}

void CHTTPCore::OnIdleTimeout()
{
    if (!IsConnectionUp(true)) {
        DropAll(EHttpNetworkGone, false);
        return;
    }
    // The count passes 24 at the 25th time-out: 25 * 5000 ms, or 125 seconds without a command or
    // a slot event.
    if (++m_nIdleCount > IDLE_LIMIT) {
        DropAll(EHttpIdleClose, true);
        m_nIdleCount = 0;
    }
}

// One slot is tried for each call, the first in array order.
void CHTTPCore::RetryWaitingSlot()
{
    CHTTPEntry* pWaiting = nullptr;
    {
        CScopedLock lock(&m_slotLock);
        for (CHTTPEntry& entry : m_slots) {
            if (entry.m_bInUse && entry.m_bWaitingForNetwork) {
                pWaiting = &entry;
                break;
            }
        }
    }
    if (!pWaiting)
        return;
    bool bCancelled = false;
    // A cancelled set-up says nothing about the network, so the other slots keep their sockets.
    if (!pWaiting->Start(*this, &bCancelled) && !bCancelled)
        DropAll(EHttpNetworkGone, false);
}

// The slots lose their sockets but stay in use, with their ids valid, until they are closed.
void CHTTPCore::DropAll(int32_t nCode, bool bSilentWhenComplete)
{
    for (CHTTPEntry& entry : m_slots)
        if (entry.m_bInUse)
            entry.Drop(nCode, bSilentWhenComplete);
}
