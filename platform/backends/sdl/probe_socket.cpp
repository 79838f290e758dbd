/*
 * Takes one question to a display's server over a non-blocking socket: Connect opens it, Send
 * writes the bytes, and the caller then waits with WaitFor before it reads. An empty optional
 * means go on; a filled one is the final answer and ends the question. All waits run against the
 * one deadline in Asking, so a slow step leaves less time for the next.
 */
#include "platform/backends/sdl/probe_socket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace platform::display::probe {

using State = ServerAnswer::State;

Fd::~Fd() { Reset(-1); }

void Fd::Reset(int fd)
{
    // Closes the held descriptor first, so an Fd can be used again for another socket; -1 just
    // empties it.
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
}

ServerAnswer Closed(const Asking& asking)
{
    // Unreached lets the X probe go on to its next address, while the Wayland probe asks for
    // Unfit, which carries words for the user.
    if (!asking.bClosedIsUnfit)
        return { State::Unreached, {} };
    return { State::Unfit, std::string(asking.pszServer) + " closed the connection without an answer" };
}

std::optional<ServerAnswer> WaitFor(int fd, short events, const Asking& asking, const char* pszNotDone)
{
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(asking.deadline - Clock::now());
        if (left.count() <= 0)
            return ServerAnswer { State::Silent, std::string(asking.pszServer) + " " + pszNotDone + " in " + Seconds(asking.wait) };
        pollfd fds[2] = { { fd, events, 0 }, { asking.nQuitFd, POLLIN, 0 } };
        // The cast above rounds down, so one is added to sleep past the deadline: 2.7 ms left
        // gives 2, and poll gets 3.
        int const n = poll(fds, asking.nQuitFd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt; // the read or write that follows says why
        // Looked at before the socket, so the program's end wins when both are ready.
        if (asking.nQuitFd >= 0 && (fds[1].revents & POLLIN))
            return ServerAnswer { State::Interrupted, {} };
        // Also true for POLLERR and POLLHUP, which poll reports unasked; the caller's next call
        // meets the error.
        if (fds[0].revents)
            return std::nullopt;
    }
}

bool LocalAddress(const std::string& path, sockaddr_un& address, socklen_t& length)
{
    address = {};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since its closing zero, left by the clearing
    // above, must fit.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    // An abstract name is as long as it is, a path ends with its zero.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '\0' ? 0 : 1));
    return true;
}

std::optional<ServerAnswer> Connect(const sockaddr* pAddress, socklen_t length, const Asking& asking, Fd& fd)
{
    fd.Reset(socket(pAddress->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0)
        return ServerAnswer { State::Unreached, {} };
    if (connect(fd.Get(), pAddress, length) == 0)
        return std::nullopt;
    // On Linux a local socket whose backlog is full says EAGAIN, and no connect is then under way
    // to wait for.
    if (errno == EAGAIN)
        return ServerAnswer { State::Silent, std::string(asking.pszServer) + " takes no more connections" };
    // After EINTR the connect goes on by itself, so it is waited for like EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR)
        return ServerAnswer { State::Unreached, {} };
    if (std::optional<ServerAnswer> failed = WaitFor(fd.Get(), POLLOUT, asking, "did not take the connection"))
        return failed;
    int error = 0;
    socklen_t size = sizeof error;
    // A failed connect makes the socket writable too; only SO_ERROR tells the two apart.
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return ServerAnswer { State::Unreached, {} };
    return std::nullopt;
}

std::optional<ServerAnswer> Send(int fd, const std::string& bytes, const Asking& asking)
{
    for (size_t sent = 0; sent < bytes.size();) {
        // May take only part of the bytes; MSG_NOSIGNAL turns a closed peer into EPIPE instead of
        // a SIGPIPE that would end the process.
        ssize_t const n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
            return Closed(asking);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return ServerAnswer { State::Unreached, {} };
        if (std::optional<ServerAnswer> failed = WaitFor(fd, POLLOUT, asking, "took the connection and read nothing"))
            return failed;
    }
    return std::nullopt;
}

} // namespace platform::display::probe

namespace platform::display {

std::string Seconds(std::chrono::milliseconds wait)
{
    // 2000 gives "2 s", 1500 gives "1500 ms".
    return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s" : std::to_string(wait.count()) + " ms";
}

} // namespace platform::display
