/*
 * Plays a scripted HTTP peer on loopback: one thread accepts connections and gives each a worker
 * thread, which walks through its script's steps and records what the client sends. The scripts,
 * received bytes, read marks, release count, finish count and stop flag are shared under one
 * mutex, with one condition variable for the waits on them. A connection's index is its order of
 * acceptance, and it selects both its script and its slot in the records. The same listening
 * helper also serves the listener with the full queue and the search for a free port.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/ScriptedServer.h"

#include "platform/net/sockets.h"
#include "tests/support/Peers.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

// The stop flag is looked at between polls of this length, so an idle accept loop or reader
// notices a stop within about 20 ms.
constexpr int POLL_STEP_MS = 20;

// Binds to port 0 so that the kernel picks a free port, which comes back in nPort. The caller owns
// the returned descriptor; a failure throws and leaves none open.
int ListenLoopback(int nBacklog, uint16_t& nPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, nBacklog) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen");
    }
    // The address still holds the port 0 that was asked for; getsockname overwrites it with the
    // chosen port, in network byte order.
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    nPort = ntohs(address.sin_port);
    return fd;
}

std::string ToLower(std::string text)
{
    // The parameter is unsigned because std::tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// How many body bytes follow a request head, or -1 for a chunked body.
long BodyLength(const std::string& head)
{
    // Header names ignore case, hence the lower-case copy. Both patterns begin with a line break,
    // so they match only at the start of a header line.
    std::string lower = ToLower(head);
    if (lower.find("\r\ntransfer-encoding: chunked") != std::string::npos)
        return -1;
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    // 17 is the length of the pattern with its line break and colon. strtol skips the blank after
    // it and stops at the line's end, so "Content-Length: 12" gives 12.
    return std::strtol(lower.c_str() + at + 17, nullptr, 10);
}

// Whether data holds a complete chunked body from offset start.
bool ChunkedComplete(const std::string& data, size_t start)
{
    // For "5\r\nhello\r\n0\r\n\r\n" from 0: the size line ends at 1, the data starts at 3, and 3 +
    // 5 + 2 puts the next size line at 10. Its size of 0 then needs one more line break, found at
    // 13, and the body is complete.
    size_t at = start;
    for (;;) {
        size_t lineEnd = data.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return false;
        long size = std::strtol(data.c_str() + at, nullptr, 16);
        at = lineEnd + 2;
        if (size == 0)
            return data.find("\r\n", at) != std::string::npos;
        at += static_cast<size_t>(size) + 2;
        if (at > data.size())
            return false;
    }
}

} // namespace

CServerScript& CServerScript::ReadRequest()
{
    m_steps.push_back({ Step::READ_REQUEST, {}, {} });
    return *this;
}

CServerScript& CServerScript::ReadUntilClose()
{
    m_steps.push_back({ Step::READ_UNTIL_CLOSE, {}, {} });
    return *this;
}

CServerScript& CServerScript::Send(std::string bytes, std::vector<size_t> splits)
{
    m_steps.push_back({ Step::SEND, std::move(bytes), std::move(splits) });
    return *this;
}

CServerScript& CServerScript::SendFile(const std::string& relativePath, std::vector<size_t> splits)
{
    // The file is read while the script is built, not when the step runs.
    return Send(ReadFileText(std::string(VIREKO_SOURCE_DIR) + "/" + relativePath), std::move(splits));
}

CServerScript& CServerScript::WaitForRelease(int nReleases)
{
    // The number is a running total, not a count since the last wait: two waits in a row that need
    // one release each take 1 and then 2.
    m_steps.push_back({ Step::WAIT_RELEASE, {}, {}, nReleases });
    return *this;
}

CScriptedServer::CScriptedServer()
{
    // The listener stands and the port is known before the thread starts, so Port and Url hold as
    // soon as the constructor returns.
    m_listenFd = ListenLoopback(16, m_nPort);
    m_thread = std::thread([this] { Run(); });
}

CScriptedServer::CScriptedServer(CServerScript script)
    : CScriptedServer()
{
    AddScript(std::move(script));
}

CScriptedServer::~CScriptedServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    // Wakes workers held in a WAIT_RELEASE step; the others see the flag at their next poll. The
    // lock is given up before the join, since the workers need it to finish, and the listener is
    // closed only when no thread uses it.
    m_changed.notify_all();
    m_thread.join();
    ::close(m_listenFd);
}

void CScriptedServer::AddScript(CServerScript script)
{
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(std::move(script));
    m_changed.notify_all();
}

std::string CScriptedServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

std::vector<std::string> CScriptedServer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string CScriptedServer::Request(size_t index) const
{
    std::unique_lock lock(m_mutex);
    // The mark is also set when a connection ends early. After the ten seconds the caller gets
    // whatever has arrived, or an empty text when no such connection was accepted.
    m_changed.wait_for(lock, std::chrono::seconds(10),
                       [&] { return index < m_requestRead.size() && m_requestRead[index]; });
    return index < m_received.size() ? m_received[index] : std::string();
}

int CScriptedServer::Connections() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_received.size());
}

bool CScriptedServer::WaitFinished(int n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_nFinished >= n; });
}

void CScriptedServer::Release()
{
    std::lock_guard lock(m_mutex);
    // The count never goes down, so a release made before the script reaches its wait still
    // counts.
    ++m_nReleases;
    m_changed.notify_all();
}

void CScriptedServer::Run()
{
    std::vector<std::thread> workers;
    size_t index = 0;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_bStop)
                break;
        }
        pollfd one { m_listenFd, POLLIN, 0 };
        if (::poll(&one, 1, POLL_STEP_MS) <= 0)
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int on = 1;
        // Without this the kernel may hold a small piece back and join it to the next, which would
        // undo the splits.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        CServerScript script;
        {
            std::lock_guard lock(m_mutex);
            // With two scripts, connections 0, 1, 2 and 3 run scripts 0, 1, 1 and 1. With none the
            // script stays empty and the connection is closed at once.
            if (!m_scripts.empty())
                script = m_scripts[std::min(index, m_scripts.size() - 1)];
            // Both lists grow together, before the worker starts, so its index is valid in each of
            // them.
            m_received.emplace_back();
            m_requestRead.push_back(false);
        }
        // Connections are served side by side, as a client may hold several at once.
        workers.emplace_back([this, fd, index, script] { Serve(fd, index, script); });
        ++index;
    }
    for (auto& worker : workers)
        worker.join();
}

void CScriptedServer::Serve(int fd, size_t index, const CServerScript& script)
{
    // These helpers take the mutex themselves, so none of them may be called with it held.
    auto stopping = [&] {
        std::lock_guard lock(m_mutex);
        return m_bStop;
    };
    // Reads what is there; false once the peer closed or the server stops.
    auto readSome = [&]() {
        pollfd one { fd, POLLIN, 0 };
        // A poll that runs out counts as success with nothing added, so the caller simply tries
        // again.
        if (::poll(&one, 1, POLL_STEP_MS) <= 0)
            return !stopping();
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        std::lock_guard lock(m_mutex);
        m_received[index].append(buffer, static_cast<size_t>(n));
        return true;
    };
    auto received = [&] {
        std::lock_guard lock(m_mutex);
        return m_received[index];
    };

    bool open = true;
    for (const CServerScript::Step& step : script.Steps()) {
        if (!open)
            break;
        switch (step.m_kind) {
        case CServerScript::Step::READ_REQUEST: {
            for (;;) {
                // The request may arrive in any number of parts, so all the text so far is
                // examined again after each read.
                std::string data = received();
                size_t headEnd = data.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    long length = BodyLength(data.substr(0, headEnd + 2));
                    size_t bodyStart = headEnd + 4;
                    // With the blank line found at 100 and a length of 5, the body starts at 104
                    // and 109 bytes are needed.
                    if (length >= 0 && data.size() >= bodyStart + static_cast<size_t>(length))
                        break;
                    if (length < 0 && ChunkedComplete(data, bodyStart))
                        break;
                }
                if (!readSome()) {
                    open = false;
                    break;
                }
            }
            // Reached also when the client closed too early, so that Request does not wait for
            // bytes that cannot come.
            std::lock_guard lock(m_mutex);
            m_requestRead[index] = true;
            m_changed.notify_all();
            break;
        }
        case CServerScript::Step::READ_UNTIL_CLOSE:
            while (readSome()) {
            }
            // The client is gone or the server is stopping, so steps after this one are skipped.
            open = false;
            break;
        case CServerScript::Step::WAIT_RELEASE: {
            std::unique_lock lock(m_mutex);
            // The stop flag ends the wait too; otherwise the destructor would wait forever for
            // this worker.
            m_changed.wait(lock, [&] { return m_nReleases >= step.m_nReleases || m_bStop; });
            break;
        }
        case CServerScript::Step::SEND: {
            // The full length is added as the last cut, so 10 bytes with splits 3 and 7 go out as
            // 0-3, 3-7 and 7-10, and no splits means one piece.
            std::vector<size_t> cuts = step.m_splits;
            cuts.push_back(step.m_bytes.size());
            size_t from = 0;
            for (size_t i = 0; i < cuts.size() && open; ++i) {
                size_t to = std::min(cuts[i], step.m_bytes.size());
                // Read before the send: the client may receive the piece at once, and a later
                // reading would already include that and miss the change.
                uint64_t before = platform::testing::SocketReceiveCount();
                // MSG_NOSIGNAL turns a send to a closed peer into an error; SIGPIPE would by
                // default end the whole test process.
                if (to > from && ::send(fd, step.m_bytes.data() + from, to - from, MSG_NOSIGNAL) < 0)
                    open = false;
                from = to;
                if (i + 1 < cuts.size()) {
                    // The next piece waits until the client's receive took this one, so that
                    // the client really sees the pieces apart.
                    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                    while (platform::testing::SocketReceiveCount() == before &&
                           std::chrono::steady_clock::now() < deadline && !stopping())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            break;
        }
        }
    }
    {
        // A script may have no READ_REQUEST step or end before it; a waiting Request is let go
        // here all the same, woken by the notify below.
        std::lock_guard lock(m_mutex);
        m_requestRead[index] = true;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    // Counted only after the close, so a test that WaitFinished lets go on finds the server's side
    // of the connection closed.
    std::lock_guard lock(m_mutex);
    ++m_nFinished;
    m_changed.notify_all();
}

CBlackHoleListener::CBlackHoleListener()
{
    // With a backlog of 0 the queue holds one connection; the filler takes that place and
    // every later SYN is dropped.
    m_listenFd = ListenLoopback(0, m_nPort);
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_nPort);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Nothing accepts on this listener, so the filler's connection keeps its place in the queue.
    m_fillers.push_back(filler);
}

CBlackHoleListener::~CBlackHoleListener()
{
    for (int fd : m_fillers)
        ::close(fd);
    ::close(m_listenFd);
}

uint16_t FreeLoopbackPort()
{
    uint16_t port = 0;
    int fd = ListenLoopback(1, port);
    ::close(fd);
    return port;
}

} // namespace testsupport
