// The system headers come first: their definitions of the shared constants stand.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/net/sockets.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Either spelling of FIONBIO can reach ioctlsocket: a caller that included the system headers
// first passes the Linux value, one that saw just sockets.h passes the handset's.
constexpr long LINUX_FIONBIO = 0x5421;
constexpr long HANDSET_FIONBIO = static_cast<long>(0x8004667Eu);

// Raised by TryReceive for each receive it completes, including those that end in an error or at
// end of stream. Receives aborted by Shut are not counted.
std::atomic<uint64_t> g_receiveCount { 0 };

// Translates by meaning, not one to one: several errno values can share one WSA code, and a value
// without a case becomes WSAEINVAL. Callers must pass errno before another call can overwrite it.
int ErrnoToWsa(int nErrno)
{
    switch (nErrno) {
    case 0:
        return 0;
    case EAGAIN:
        return WSAEWOULDBLOCK;
    // A connect under way is reported to the program as WSAEWOULDBLOCK, the same answer as a
    // transfer that cannot proceed yet.
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EFAULT:
        return WSAEFAULT;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
        return WSAECONNRESET;
    case EPIPE:
        return WSAESHUTDOWN;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    default:
        return WSAEINVAL;
    }
}

class SocketObject;

// The one thread that waits for readiness of every socket with a pending connect, send or
// receive and completes the operation.
class Poller {
public:
    void Start();
    void Stop();
    void Watch(const std::shared_ptr<SocketObject>& socket);
    // Makes the thread rebuild its list, so that a closed socket's file is let go at once.
    void Wake();

private:
    void Run();

    // Guards the socket list, the wake descriptor, the thread handle and the stop flag. Run takes
    // a socket's m_mutex while holding this one, so Watch and Wake must not be called with a
    // socket's mutex held; the opposite order could deadlock.
    std::mutex m_mutex;
    std::vector<std::shared_ptr<SocketObject>> m_sockets;
    std::thread m_thread;
    // An eventfd that sits first in the polled set, so that a write to it ends a poll that has no
    // timeout.
    int m_wakeFd { -1 };
    bool m_bStop { false };
};

Poller g_poller;
std::mutex g_startupMutex;
int g_startupCount = 0;

// One transfer in one direction. The iovecs point into the caller's memory, and TrySend edits them
// as bytes go out, so they describe what is left rather than what was asked for.
struct PendingOperation {
    bool m_bPending { false };
    WSAOVERLAPPED* m_pOverlapped { nullptr };
    std::vector<iovec> m_buffers;
    size_t m_nFirst { 0 };   // send: first buffer not yet fully sent
    DWORD m_nDone { 0 };     // send: bytes sent so far
};

// The state behind one socket handle. It allows one pending receive and one pending send at a
// time, and m_mutex covers everything in it. Handles to signal are collected in a toSignal vector
// while the mutex is held and signalled by the caller after release, so a woken thread does not
// run straight into the held lock.
class SocketObject final : public platform::KernelObject {
public:
    explicit SocketObject(int fd)
        : m_fd(fd)
    {
    }
    ~SocketObject() override
    {
        // Shut leaves m_fd at -1, so this closes the descriptor just for a socket that was dropped
        // without closesocket.
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Readiness the poller waits for; the caller holds m_mutex.
    short Interest() const
    {
        // No interest makes the poller drop the socket from its list, which also releases the
        // poller's reference to it.
        if (m_bClosed)
            return 0;
        short events = 0;
        if (m_bConnectPending || m_send.m_bPending)
            events |= POLLOUT;
        if (m_receive.m_bPending)
            events |= POLLIN;
        return events;
    }

    // Runs on the poller thread once poll() reported something for this socket.
    void Progress(short revents)
    {
        std::vector<HANDLE> toSignal;
        {
            std::lock_guard lock(m_mutex);
            // The socket may have been closed between poll() returning and this lock being taken;
            // m_fd is -1 by then and the reported readiness is stale.
            if (m_bClosed)
                return;
            // poll() reports POLLERR, POLLHUP and POLLNVAL whether or not they were requested.
            // Each must count as readiness, or a failed connect would stay pending while poll()
            // kept returning at once.
            if (m_bConnectPending && (revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) {
                int error = 0;
                socklen_t length = sizeof(error);
                // Writability says that the connect has ended, not how. SO_ERROR holds the result,
                // 0 for success, and reading it clears it.
                if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
                m_bConnectPending = false;
                RecordConnect(ErrnoToWsa(error), toSignal);
            }
            if (m_receive.m_bPending && (revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
                TryReceive(toSignal);
            if (m_send.m_bPending && (revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)))
                TrySend(toSignal);
        }
        for (HANDLE event : toSignal)
            platform::SignalEvent(event);
    }

    // Records a finished connect for the selected event; m_mutex is held.
    void RecordConnect(int nError, std::vector<HANDLE>& toSignal)
    {
        // Recorded even when nothing is selected yet: WSAEventSelect checks this bit and signals
        // at once if the connect finished before the selection.
        m_nRecorded |= FD_CONNECT;
        m_nConnectError = nError;
        if (m_hSelectEvent && (m_nSelectMask & FD_CONNECT))
            toSignal.push_back(m_hSelectEvent);
    }

    // One attempt of the pending receive; completes it unless it would block.
    // Returns false while it is still pending. m_mutex is held.
    bool TryReceive(std::vector<HANDLE>& toSignal)
    {
        msghdr message {};
        message.msg_iov = m_receive.m_buffers.data();
        message.msg_iovlen = m_receive.m_buffers.size();
        // The descriptor is non-blocking, so this returns at once although the mutex is held.
        // Whatever has arrived completes the receive: with 300 bytes waiting and room for 1000, it
        // finishes with 300. A result of 0 is the peer's orderly close and completes with status 0
        // and no bytes.
        ssize_t n = ::recvmsg(m_fd, &message, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        // An interrupted call leaves the receive pending; the data is still there, so the next
        // poll() reports it again.
        if (n < 0 && errno == EINTR)
            return false;
        Complete(m_receive, n < 0 ? ErrnoToWsa(errno) : 0, n < 0 ? 0 : static_cast<DWORD>(n), toSignal);
        g_receiveCount.fetch_add(1);
        return true;
    }

    // Sends what it can of the pending send; completes it when all went out or on an error.
    bool TrySend(std::vector<HANDLE>& toSignal)
    {
        PendingOperation& op = m_send;
        while (op.m_nFirst < op.m_buffers.size()) {
            msghdr message {};
            message.msg_iov = op.m_buffers.data() + op.m_nFirst;
            message.msg_iovlen = op.m_buffers.size() - op.m_nFirst;
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE, which ends the process by default. With it the call fails with EPIPE, which
            // becomes WSAESHUTDOWN.
            ssize_t n = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // m_nFirst, m_nDone and the trimmed buffers keep the progress made, so the next
                // attempt resumes at the first unsent byte.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return false;
                Complete(op, ErrnoToWsa(errno), op.m_nDone, toSignal);
                return true;
            }
            op.m_nDone += static_cast<DWORD>(n);
            size_t left = static_cast<size_t>(n);
            // Steps over the buffers that went out whole. With buffers of 100 and 50 bytes and n =
            // 120, the first is passed and left becomes 20; 20 is less than 50, so the second is
            // trimmed below to start 20 bytes further on with 30 bytes to go.
            while (op.m_nFirst < op.m_buffers.size() && left >= op.m_buffers[op.m_nFirst].iov_len) {
                left -= op.m_buffers[op.m_nFirst].iov_len;
                ++op.m_nFirst;
            }
            if (left > 0) {
                iovec& partial = op.m_buffers[op.m_nFirst];
                partial.iov_base = static_cast<char*>(partial.iov_base) + left;
                partial.iov_len -= left;
            }
        }
        Complete(op, 0, op.m_nDone, toSignal);
        return true;
    }

    // Ends an operation with its status and byte count; m_mutex is held. The record is filled in
    // before its event is queued, so a thread woken by the event finds the final values. Dropping
    // the record pointer and the buffers ends the use of the caller's memory.
    void Complete(PendingOperation& op, int nStatus, DWORD nBytes, std::vector<HANDLE>& toSignal)
    {
        op.m_bPending = false;
        if (op.m_pOverlapped) {
            op.m_pOverlapped->Internal = static_cast<DWORD>(nStatus);
            op.m_pOverlapped->InternalHigh = nBytes;
            if (op.m_pOverlapped->hEvent)
                toSignal.push_back(op.m_pOverlapped->hEvent);
        }
        // Set for every completion, with or without a record, and shared by both directions.
        // StartTransfer therefore reads the pair under the same lock as the attempt that set it.
        m_nLastBytes = nBytes;
        m_nLastStatus = nStatus;
        op.m_pOverlapped = nullptr;
        op.m_buffers.clear();
    }

    // Marks the socket closed and aborts what is pending; m_mutex is held.
    void Shut(std::vector<HANDLE>& toSignal)
    {
        if (m_bClosed)
            return;
        // Set before anything else, so a thread that already holds a reference to this object and
        // gets the mutex next sees the close instead of using the descriptor.
        m_bClosed = true;
        m_bConnectPending = false;
        if (m_receive.m_bPending)
            Complete(m_receive, WSA_OPERATION_ABORTED, 0, toSignal);
        // An aborted send still reports the bytes that had gone out, while an aborted receive
        // reports 0.
        if (m_send.m_bPending)
            Complete(m_send, WSA_OPERATION_ABORTED, m_send.m_nDone, toSignal);
        // Blocking calls wait on copies of the descriptor: taking the connection down
        // wakes them, and the peer sees the close now rather than when they end.
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_fd = -1;
    }

    std::mutex m_mutex;
    int m_fd;
    bool m_bClosed { false };
    // The mode the program sees. The descriptor itself is created non-blocking; blocking calls are
    // made by waiting in poll().
    bool m_bNonBlocking { false };
    HANDLE m_hSelectEvent { nullptr };
    long m_nSelectMask { 0 };
    // Holds FD_CONNECT from the end of a connect until WSAEnumNetworkEvents hands it out.
    long m_nRecorded { 0 };
    int m_nConnectError { 0 };
    bool m_bConnectPending { false };
    PendingOperation m_receive;
    PendingOperation m_send;
    // The outcome of the last operation that completed without an overlapped record.
    DWORD m_nLastBytes { 0 };
    int m_nLastStatus { 0 };
};

void Poller::Start()
{
    std::lock_guard lock(m_mutex);
    // A joinable thread means the poller is already running, so a repeated start changes nothing.
    if (m_thread.joinable())
        return;
    // Non-blocking, so that neither a wake-up nor the read that clears it can hang the thread
    // doing it.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_bStop = false;
    m_thread = platform::StartCountedThread("the socket poller", [this] { Run(); });
}

void Poller::Stop()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_bStop = true;
        // Moving the thread out under the lock lets one caller alone do the join; a second Stop
        // finds nothing joinable and returns. The join itself must run without the lock, because
        // Run needs it to see m_bStop.
        thread = std::move(m_thread);
    }
    Wake();
    thread.join();
    // The descriptor is closed under the lock that Wake writes under, so a late Wake sees either
    // the open eventfd or -1, not a number that has since been reused.
    std::lock_guard lock(m_mutex);
    ::close(m_wakeFd);
    m_wakeFd = -1;
    m_sockets.clear();
}

void Poller::Wake()
{
    // Wake-ups add up in the eventfd's counter. One that arrives while Run is between building its
    // list and calling poll() is not lost, since the counter makes that poll() return at once.
    std::lock_guard lock(m_mutex);
    uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof(one));
}

// Call this after the operation is marked pending and the socket's mutex is released. If the
// operation has completed in the meantime, the call does no harm: Run finds no interest and drops
// the socket.
void Poller::Watch(const std::shared_ptr<SocketObject>& socket)
{
    {
        std::lock_guard lock(m_mutex);
        bool known = false;
        for (auto& s : m_sockets)
            known = known || s == socket;
        if (!known)
            m_sockets.push_back(socket);
    }
    // Needed for a socket already listed too, since the poll() in progress may be waiting for
    // fewer events than are wanted now.
    Wake();
}

// Each round rebuilds the poll set from the sockets' current state, waits, then lets the ready
// sockets make progress. The owners list holds references, so a socket closed during the wait
// stays alive until the next round clears it.
void Poller::Run()
{
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<SocketObject>> owners;
    for (;;) {
        fds.clear();
        owners.clear();
        {
            std::lock_guard lock(m_mutex);
            if (m_bStop)
                return;
            fds.push_back({ m_wakeFd, POLLIN, 0 });
            // Sockets without a pending operation leave the list; a new operation adds
            // its socket again (its submitter calls Watch after setting it pending).
            for (size_t i = 0; i < m_sockets.size();) {
                std::shared_ptr<SocketObject>& socket = m_sockets[i];
                short events;
                int fd;
                {
                    // The events and the descriptor are read under one lock, so they belong
                    // together even if the socket is being closed.
                    std::lock_guard socketLock(socket->m_mutex);
                    events = socket->Interest();
                    fd = socket->m_fd;
                }
                if (events == 0) {
                    m_sockets.erase(m_sockets.begin() + static_cast<long>(i));
                    continue;
                }
                fds.push_back({ fd, events, 0 });
                owners.push_back(socket);
                ++i;
            }
        }
        // Waits without m_mutex, or Watch, Wake and Stop would be held up until some socket became
        // ready.
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0)
            continue;
        // Reading sets the counter back to 0; otherwise every later poll() would return
        // immediately.
        if (fds[0].revents) {
            uint64_t value;
            (void)!::read(m_wakeFd, &value, sizeof(value));
        }
        // Entry 0 is the wake descriptor, so fds[i] belongs to owners[i - 1].
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents)
                owners[i - 1]->Progress(fds[i].revents);
    }
}

// Returns null with WSAENOTSOCK already set, so callers just return their failure value. The
// reference keeps the object alive if another thread closes the socket, which is why callers that
// use the descriptor check m_bClosed again under the lock.
std::shared_ptr<SocketObject> FindSocket(SOCKET s)
{
    auto socket = platform::LookupHandleAs<SocketObject>(reinterpret_cast<HANDLE>(s));
    if (!socket)
        WSASetLastError(WSAENOTSOCK);
    return socket;
}

bool IsStarted()
{
    std::lock_guard lock(g_startupMutex);
    return g_startupCount > 0;
}

int Fail(int nError)
{
    WSASetLastError(nError);
    return SOCKET_ERROR;
}

void SignalAll(const std::vector<HANDLE>& events)
{
    for (HANDLE event : events)
        platform::SignalEvent(event);
}

// Waits until fd is ready for events, for the blocking forms of the calls.
void WaitReady(int fd, short events)
{
    // An error or hang-up on the descriptor ends the wait as well, and so does a poll() failure
    // other than EINTR. Callers must learn the real outcome from the call they make next.
    pollfd one { fd, events, 0 };
    while (::poll(&one, 1, -1) < 0 && errno == EINTR) {
    }
}

// Copies the descriptions, not the data: the WSABUF array may go once the call returns, but the
// memory it points to must last. Empty buffers are left out, so a send of nothing but empty
// buffers completes at once with 0 bytes.
std::vector<iovec> ToIovecs(WSABUF* pBuffers, DWORD nCount)
{
    std::vector<iovec> buffers;
    buffers.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i)
        if (pBuffers[i].len > 0)
            buffers.push_back({ pBuffers[i].buf, pBuffers[i].len });
    return buffers;
}

// Host names for tests.
std::mutex g_hostMutex;
std::map<std::string, std::string, std::less<>> g_hostNames;
bool g_bOffline = false;

int EaiToWsa(int nCode)
{
    switch (nCode) {
    case 0:
        return 0;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_FAIL:
        return WSANO_RECOVERY;
    case EAI_NODATA:
        return WSANO_DATA;
    case EAI_FAMILY:
        return WSAEAFNOSUPPORT;
    case EAI_MEMORY:
        return WSA_NOT_ENOUGH_MEMORY;
    case EAI_SERVICE:
        return WSATYPE_NOT_FOUND;
    case EAI_SOCKTYPE:
        return WSAESOCKTNOSUPPORT;
    case EAI_BADFLAGS:
        return WSAEINVAL;
    // errno is still the one getaddrinfo set, because GetAddrInfoA calls this directly after it.
    case EAI_SYSTEM:
        return ErrnoToWsa(errno);
    default:
        return WSAHOST_NOT_FOUND;
    }
}

bool IsNumericIpv4(std::string_view text)
{
    in_addr address;
    return inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

} // namespace

int WSAStartup(WORD wVersionRequested, WSADATA* pData)
{
    BYTE major = LOBYTE(wVersionRequested);
    if (major < 1)
        return WSAVERNOTSUPPORTED;
    if (pData) {
        std::memset(pData, 0, sizeof(*pData));
        // A request for 2.0 or higher is answered with 2.2, while 1.x gets back the version it
        // asked for.
        pData->wVersion = major >= 2 ? MAKEWORD(2, 2) : wVersionRequested;
        pData->wHighVersion = MAKEWORD(2, 2);
        std::strcpy(pData->szDescription, "POSIX sockets");
        std::strcpy(pData->szSystemStatus, "Running");
    }
    // Counted after the version check, so a refused start-up needs no clean-up. The first
    // successful one starts the poller.
    std::lock_guard lock(g_startupMutex);
    if (g_startupCount++ == 0)
        g_poller.Start();
    return 0;
}

int WSACleanup()
{
    {
        std::lock_guard lock(g_startupMutex);
        if (g_startupCount == 0)
            return Fail(WSANOTINITIALISED);
        // After two start-ups the first clean-up takes the count from 2 to 1 and leaves the poller
        // running; the second reaches 0 and stops it.
        if (--g_startupCount > 0)
            return 0;
    }
    g_poller.Stop();
    return 0;
}

// Shares its storage with GetLastError, so a later call that sets the last error replaces a socket
// error that was not read in time.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int nError) { SetLastError(static_cast<DWORD>(nError)); }

// The protocol info, group and flags are ignored; overlapped calls work on every socket made here,
// with or without WSA_FLAG_OVERLAPPED.
SOCKET WSASocketW(int nFamily, int nType, int nProtocol, void*, unsigned, DWORD)
{
    if (!IsStarted()) {
        WSASetLastError(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (nFamily != AF_INET || nType != SOCK_STREAM || (nProtocol != 0 && nProtocol != IPPROTO_TCP)) {
        // A wrong family is reported first. With AF_INET, an unsupported type or protocol gives
        // WSAESOCKTNOSUPPORT.
        WSASetLastError(nFamily != AF_INET ? WSAEAFNOSUPPORT : WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        WSASetLastError(ErrnoToWsa(errno));
        return INVALID_SOCKET;
    }
    int one = 1;
    // Turns off Nagle's algorithm, so a small send does not wait for earlier data to be
    // acknowledged. The result is ignored because the socket works without the option, only with
    // more delay.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    HANDLE handle = platform::RegisterHandle(std::make_shared<SocketObject>(fd));
    return reinterpret_cast<SOCKET>(handle);
}

int closesocket(SOCKET s)
{
    auto socket = FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    std::vector<HANDLE> toSignal;
    {
        std::lock_guard lock(socket->m_mutex);
        socket->Shut(toSignal);
    }
    platform::ReleaseHandle(reinterpret_cast<HANDLE>(s));
    // Shut has closed the descriptor while the poller may still be waiting on it; the wake-up
    // makes the poller rebuild its set without it.
    g_poller.Wake();
    SignalAll(toSignal);
    return 0;
}

int WSAEventSelect(SOCKET s, HANDLE hEvent, long lNetworkEvents)
{
    auto socket = FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    // Whatever passes here is 0 or exactly FD_CONNECT.
    if (lNetworkEvents & ~FD_CONNECT)
        return Fail(WSAEINVAL);
    std::vector<HANDLE> toSignal;
    {
        std::lock_guard lock(socket->m_mutex);
        // Deselecting drops the event handle but does not make the socket blocking again; that
        // takes an ioctlsocket call.
        socket->m_hSelectEvent = lNetworkEvents ? hEvent : nullptr;
        socket->m_nSelectMask = lNetworkEvents;
        if (lNetworkEvents) {
            socket->m_bNonBlocking = true;
            // An event recorded before the selection is reported at once.
            if (socket->m_nRecorded & FD_CONNECT)
                toSignal.push_back(hEvent);
        }
    }
    SignalAll(toSignal);
    return 0;
}

int WSAEnumNetworkEvents(SOCKET s, HANDLE hEvent, WSANETWORKEVENTS* pEvents)
{
    auto socket = FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!pEvents)
        return Fail(WSAEFAULT);
    std::memset(pEvents, 0, sizeof(*pEvents));
    {
        std::lock_guard lock(socket->m_mutex);
        // A recorded connect that is not selected is neither returned nor cleared, so a later
        // selection can still report it.
        pEvents->lNetworkEvents = socket->m_nRecorded & socket->m_nSelectMask;
        if (pEvents->lNetworkEvents & FD_CONNECT)
            pEvents->iErrorCode[FD_CONNECT_BIT] = socket->m_nConnectError;
        socket->m_nRecorded &= ~pEvents->lNetworkEvents;
    }
    if (hEvent)
        ResetEvent(hEvent);
    return 0;
}

int ioctlsocket(SOCKET s, long nCommand, ULONG* pArg)
{
    auto socket = FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if ((nCommand != LINUX_FIONBIO && nCommand != HANDSET_FIONBIO) || !pArg)
        return Fail(WSAEINVAL);
    std::lock_guard lock(socket->m_mutex);
    if (*pArg == 0 && socket->m_nSelectMask != 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    // Changes just the flag. Calls already waiting are unaffected, since the mode is consulted
    // when a call starts.
    socket->m_bNonBlocking = *pArg != 0;
    return 0;
}

int WSAConnect(SOCKET s, const SOCKADDR* pName, int nNameLength, void*, void*, void*, void*)
{
    auto socket = FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!pName || nNameLength < static_cast<int>(sizeof(SOCKADDR_IN)))
        return Fail(WSAEFAULT);
    if (pName->sa_family != AF_INET)
        return Fail(WSAEAFNOSUPPORT);
    const auto* pIn = reinterpret_cast<const SOCKADDR_IN*>(pName);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Port and address are in network byte order on both sides and are copied without swapping.
    address.sin_port = pIn->sin_port;
    address.sin_addr.s_addr = pIn->sin_addr.s_addr;

    // Decided under the lock and acted on after it: signalling, Watch and the blocking wait must
    // not run with the mutex held.
    enum { CONNECTED, PENDING, BLOCKING_WAIT } outcome;
    std::vector<HANDLE> toSignal;
    int fd;
    {
        std::lock_guard lock(socket->m_mutex);
        if (socket->m_bClosed)
            return Fail(WSAENOTSOCK);
        if (socket->m_bConnectPending)
            return Fail(WSAEALREADY);
        fd = socket->m_fd;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            socket->RecordConnect(0, toSignal);
            outcome = CONNECTED;
        } else if (errno != EINPROGRESS) {
            // A connect that fails at once is reported by the return value alone; no FD_CONNECT is
            // recorded for it.
            return Fail(ErrnoToWsa(errno));
        } else if (socket->m_bNonBlocking) {
            socket->m_bConnectPending = true;
            outcome = PENDING;
        } else {
            // Blocking form: this thread waits on its own copy of the descriptor.
            fd = ::dup(fd);
            outcome = BLOCKING_WAIT;
        }
    }
    if (outcome == CONNECTED) {
        SignalAll(toSignal);
        return 0;
    }
    if (outcome == PENDING) {
        g_poller.Watch(socket);
        return Fail(WSAEWOULDBLOCK);
    }
    WaitReady(fd, POLLOUT);
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    ::close(fd);
    {
        // If the socket was closed during the wait, the close itself may have ended it, so the
        // caller gets WSAENOTSOCK rather than the error read from the copy.
        std::lock_guard lock(socket->m_mutex);
        if (socket->m_bClosed)
            return Fail(WSAENOTSOCK);
    }
    if (error != 0)
        return Fail(ErrnoToWsa(error));
    return 0;
}

namespace {

// Shared body of WSASend and WSARecv.
int StartTransfer(SOCKET s, WSABUF* pBuffers, DWORD nBufferCount, DWORD* pDone, WSAOVERLAPPED* pOverlapped,
                  void* pCompletionRoutine, bool bSend)
{
    auto socket = FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (pCompletionRoutine)
        return Fail(WSAEINVAL);
    if (!pBuffers && nBufferCount > 0)
        return Fail(WSAEFAULT);
    auto attempt = [&](std::vector<HANDLE>& toSignal) {
        return bSend ? socket->TrySend(toSignal) : socket->TryReceive(toSignal);
    };
    std::vector<HANDLE> toSignal;
    int fd;
    {
        std::lock_guard lock(socket->m_mutex);
        if (socket->m_bClosed)
            return Fail(WSAENOTSOCK);
        PendingOperation& op = bSend ? socket->m_send : socket->m_receive;
        // One operation per direction: a second receive is refused while one is pending, but a
        // send may run beside it.
        if (op.m_bPending)
            return Fail(WSAEINPROGRESS);
        op.m_buffers = ToIovecs(pBuffers, nBufferCount);
        op.m_nFirst = 0;
        op.m_nDone = 0;
        op.m_pOverlapped = pOverlapped;
        op.m_bPending = true;
        if (pOverlapped) {
            // Written before the attempt, because an immediate completion puts the final status
            // over it.
            pOverlapped->Internal = WSA_IO_PENDING;
            pOverlapped->InternalHigh = 0;
        }
        if (attempt(toSignal)) {
            // A failure found at once is returned, not signalled; a success signals the
            // record's event as a later completion would.
            if (socket->m_nLastStatus != 0)
                return Fail(socket->m_nLastStatus);
            if (pDone)
                *pDone = socket->m_nLastBytes;
        } else if (!pOverlapped && socket->m_bNonBlocking) {
            op.m_bPending = false;
            op.m_buffers.clear();
            return Fail(WSAEWOULDBLOCK);
        }
        fd = socket->m_fd;
        if (!op.m_bPending) {
            fd = -1;
        } else if (!pOverlapped) {
            fd = ::dup(fd);
        }
    }
    if (fd < 0) {
        SignalAll(toSignal);
        return 0;
    }
    if (pOverlapped) {
        g_poller.Watch(socket);
        return Fail(WSA_IO_PENDING);
    }
    // Blocking form without a record: this thread finishes the operation.
    int result = 0;
    for (;;) {
        WaitReady(fd, bSend ? POLLOUT : POLLIN);
        std::lock_guard lock(socket->m_mutex);
        if (socket->m_bClosed) {
            result = Fail(WSAENOTSOCK);
            break;
        }
        if (attempt(toSignal)) {
            if (socket->m_nLastStatus != 0)
                result = Fail(socket->m_nLastStatus);
            else if (pDone)
                *pDone = socket->m_nLastBytes;
            break;
        }
    }
    ::close(fd);
    return result;
}

} // namespace

int WSASend(SOCKET s, WSABUF* pBuffers, DWORD nBufferCount, DWORD* pSent, DWORD, WSAOVERLAPPED* pOverlapped,
            void* pCompletionRoutine)
{
    return StartTransfer(s, pBuffers, nBufferCount, pSent, pOverlapped, pCompletionRoutine, true);
}

int WSARecv(SOCKET s, WSABUF* pBuffers, DWORD nBufferCount, DWORD* pReceived, DWORD* pFlags,
            WSAOVERLAPPED* pOverlapped, void* pCompletionRoutine)
{
    // The incoming flags are not read, so each receive is a plain one that consumes its data.
    if (pFlags)
        *pFlags = 0;
    return StartTransfer(s, pBuffers, nBufferCount, pReceived, pOverlapped, pCompletionRoutine, false);
}

// Reads the result from the record itself; the socket supplies the mutex. The byte count is stored
// even when the call returns FALSE, so an aborted send still shows how much went out.
BOOL WSAGetOverlappedResult(SOCKET s, WSAOVERLAPPED* pOverlapped, DWORD* pTransferred, BOOL bWait, DWORD* pFlags)
{
    auto socket = FindSocket(s);
    if (!socket)
        return FALSE;
    if (!pOverlapped || !pTransferred) {
        WSASetLastError(WSAEFAULT);
        return FALSE;
    }
    if (pFlags)
        *pFlags = 0;
    for (;;) {
        DWORD status;
        {
            std::lock_guard lock(socket->m_mutex);
            // Complete writes both fields under this mutex, so status and count come from the same
            // moment.
            status = pOverlapped->Internal;
            *pTransferred = pOverlapped->InternalHigh;
        }
        if (status == static_cast<DWORD>(WSA_IO_PENDING)) {
            // Without an event there is nothing to wait on, so even a call with bWait set returns
            // WSA_IO_INCOMPLETE.
            if (!bWait || !pOverlapped->hEvent) {
                WSASetLastError(WSA_IO_INCOMPLETE);
                return FALSE;
            }
            // The event alone proves nothing; the loop reads the status again and returns once it
            // is no longer pending.
            WaitForSingleObject(pOverlapped->hEvent, INFINITE);
            continue;
        }
        if (status != 0) {
            WSASetLastError(static_cast<int>(status));
            return FALSE;
        }
        return TRUE;
    }
}

// The socket argument is unused. On a little-endian machine port 80, 0x0050, becomes 0x5000.
int WSAHtons(SOCKET, USHORT nHostShort, USHORT* pNetShort)
{
    if (!pNetShort)
        return Fail(WSAEFAULT);
    *pNetShort = htons(nHostShort);
    return 0;
}

int WSANtohs(SOCKET, USHORT nNetShort, USHORT* pHostShort)
{
    if (!pHostShort)
        return Fail(WSAEFAULT);
    *pHostShort = ntohs(nNetShort);
    return 0;
}

// Returns its error code directly and leaves the thread's last error alone. On failure *ppResult
// is null, provided ppResult itself was given.
int GetAddrInfoA(const char* pszNode, const char* pszService, const ADDRINFOA* pHints, ADDRINFOA** ppResult)
{
    if (!ppResult)
        return WSAEFAULT;
    *ppResult = nullptr;
    if (!pszNode && !pszService)
        return WSAHOST_NOT_FOUND;

    std::string node = pszNode ? pszNode : "";
    {
        std::lock_guard lock(g_hostMutex);
        // A mapping is looked up before the offline check, so mapped names resolve while offline
        // too; the system then gets the mapped address in place of the name.
        if (auto it = g_hostNames.find(node); it != g_hostNames.end())
            node = it->second;
        else if (g_bOffline && node != "localhost" && !IsNumericIpv4(node))
            return WSAHOST_NOT_FOUND;
    }

    addrinfo hints {};
    if (pHints) {
        hints.ai_flags = pHints->ai_flags;
        hints.ai_family = pHints->ai_family;
        hints.ai_socktype = pHints->ai_socktype;
        hints.ai_protocol = pHints->ai_protocol;
    }
    const char* service = pszService && *pszService ? pszService : nullptr;
    addrinfo* list = nullptr;
    // Null hints are passed on as null so that the system's own defaults apply, which zeroed hints
    // need not match.
    int rc = ::getaddrinfo(pszNode ? node.c_str() : nullptr, service, pHints ? &hints : nullptr, &list);
    if (rc != 0)
        return EaiToWsa(rc);

    // The list is rebuilt in the layer's own records so that callers see our layout.
    ADDRINFOA* pHead = nullptr;
    // Points at the link to fill next, first the head and then the last node's ai_next, so the
    // system's order is kept without a special case for the first node.
    ADDRINFOA** ppTail = &pHead;
    for (addrinfo* p = list; p; p = p->ai_next) {
        auto* pNode = new ADDRINFOA {};
        pNode->ai_flags = p->ai_flags;
        pNode->ai_family = p->ai_family;
        pNode->ai_socktype = p->ai_socktype;
        pNode->ai_protocol = p->ai_protocol;
        auto* pStorage = new SOCKADDR_STORAGE {};
        size_t length = std::min<size_t>(p->ai_addrlen, sizeof(SOCKADDR_STORAGE));
        // The layer's address records begin like the system's, with a two-byte family followed by
        // the same bytes, so a raw copy is enough. The length is capped at the 128 bytes of the
        // target.
        std::memcpy(pStorage, p->ai_addr, length);
        pNode->ai_addr = reinterpret_cast<SOCKADDR*>(pStorage);
        pNode->ai_addrlen = length;
        if (p->ai_canonname)
            pNode->ai_canonname = strdup(p->ai_canonname);
        *ppTail = pNode;
        ppTail = &pNode->ai_next;
    }
    ::freeaddrinfo(list);
    *ppResult = pHead;
    return 0;
}

// Takes lists built by GetAddrInfoA and mirrors its allocations: addresses were created as
// SOCKADDR_STORAGE and must be deleted as that type, while the canonical name came from strdup and
// goes to free. A null list does nothing.
void FreeAddrInfoA(ADDRINFOA* pList)
{
    while (pList) {
        // Read before the node is deleted, since the link goes with it.
        ADDRINFOA* pNext = pList->ai_next;
        delete reinterpret_cast<SOCKADDR_STORAGE*>(pList->ai_addr);
        std::free(pList->ai_canonname);
        delete pList;
        pList = pNext;
    }
}

namespace platform::testing {

uint64_t SocketReceiveCount() { return g_receiveCount.load(); }

// Mapping a name again replaces its earlier address.
void MapHostName(std::string_view name, std::string_view address)
{
    std::lock_guard lock(g_hostMutex);
    g_hostNames[std::string(name)] = std::string(address);
}

void SetOfflineResolver(bool bOffline)
{
    std::lock_guard lock(g_hostMutex);
    g_bOffline = bOffline;
}

// Also ends offline mode, so one test's resolver settings do not carry over to the next.
void ClearHostNames()
{
    std::lock_guard lock(g_hostMutex);
    g_hostNames.clear();
    g_bOffline = false;
}

} // namespace platform::testing
