// The opening of the X protocol, asked of the display's server with a deadline.

#include "platform/backends/sdl/x11_probe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::display {

namespace {

using Clock = std::chrono::steady_clock;
using State = XServerAnswer::State;

// Where Xlib looks for the display's server.
struct Place {
    std::vector<std::string> paths; // local sockets in order; a leading '\0' names an abstract one
    std::string host;               // for TCP at port 6000 + display
    bool bTcp { false };
    int nDisplay { 0 };
};

bool AllDigits(const std::string& text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos; }

// DISPLAY as X(7) describes it: [protocol/][host]:display[.screen], or a socket's path.
std::optional<Place> Parse(std::string name)
{
    Place place;
    if (name.rfind("unix:/", 0) == 0)
        name.erase(0, 5);
    if (name.rfind('/', 0) == 0) {
        struct stat info {};
        // A path's screen suffix, when the path with it names nothing.
        if (size_t dot = name.rfind('.'); stat(name.c_str(), &info) != 0 && dot != std::string::npos && AllDigits(name.substr(dot + 1)))
            name.erase(dot);
        place.paths.push_back(name);
        return place;
    }
    std::string protocol;
    if (size_t slash = name.rfind('/'); slash != std::string::npos) {
        protocol = name.substr(0, slash);
        name.erase(0, slash + 1);
    }
    size_t const colon = name.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string number = name.substr(colon + 1);
    if (size_t dot = number.find('.'); dot != std::string::npos) {
        if (!AllDigits(number.substr(dot + 1)))
            return std::nullopt;
        number.erase(dot);
    }
    if (!AllDigits(number) || number.size() > 5)
        return std::nullopt;
    place.nDisplay = std::atoi(number.c_str());
    place.host = name.substr(0, colon);
    if ((protocol.empty() || protocol == "unix") && (place.host.empty() || place.host == "unix")) {
        std::string const path = "/tmp/.X11-unix/X" + number;
        // As Xlib on Linux: the abstract name first.
        place.paths = { std::string(1, '\0') + path, path };
        // As Xlib: ":N" falls back to TCP on this host.
        place.bTcp = protocol.empty() && place.host.empty();
        place.host = "localhost";
        return place;
    }
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
        return std::nullopt;
    if (place.host.size() > 2 && place.host.front() == '[' && place.host.back() == ']')
        place.host = place.host.substr(1, place.host.size() - 2);
    place.bTcp = true;
    return place;
}

class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

enum class Wait { Ready, TimedOut, Quit };

Wait WaitFor(int fd, short events, Clock::time_point deadline, int nQuitFd)
{
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Wait::TimedOut;
        pollfd fds[2] = { { fd, events, 0 }, { nQuitFd, POLLIN, 0 } };
        int const n = poll(fds, nQuitFd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Ready; // the read or write that follows says why
        if (nQuitFd >= 0 && (fds[1].revents & POLLIN))
            return Wait::Quit;
        if (fds[0].revents)
            return Wait::Ready;
    }
}

// The connection setup of the X protocol, least significant byte first, for a protocol
// revision that no server speaks (11.65535). A server that runs answers that it does not
// without looking at any authorization, and takes no client for it: had a client
// connected, its leaving as the last one would make the server reset itself, and drop
// the connection SDL opens next.
std::vector<char> Opening()
{
    std::vector<char> message(12, 0);
    message[0] = 'l';
    message[2] = 11;
    message[4] = static_cast<char>(0xFF);
    message[5] = static_cast<char>(0xFF);
    return message;
}

// A connected socket's question and its answer's first byte.
XServerAnswer Ask(int fd, Clock::time_point deadline, std::chrono::milliseconds wait, int nQuitFd)
{
    std::vector<char> const opening = Opening();
    for (size_t sent = 0; sent < opening.size();) {
        ssize_t const n = send(fd, opening.data() + sent, opening.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return { State::Unreached, {} };
        if (Wait const w = WaitFor(fd, POLLOUT, deadline, nQuitFd); w != Wait::Ready)
            return w == Wait::Quit ? XServerAnswer { State::Interrupted, {} }
                                   : XServerAnswer { State::Silent, "its server took the connection and read nothing in " + Seconds(wait) };
    }
    Wait const w = WaitFor(fd, POLLIN, deadline, nQuitFd);
    if (w == Wait::Quit)
        return { State::Interrupted, {} };
    if (w == Wait::TimedOut)
        return { State::Silent, "its server took the connection and said nothing in " + Seconds(wait) };
    char first = 0;
    // Any first byte is an answer; a closed or failed connection is SDL's to explain.
    return { recv(fd, &first, 1, MSG_DONTWAIT) == 1 ? State::Answered : State::Unreached, {} };
}

// One address: Unreached when nothing listens there.
XServerAnswer AskAt(const sockaddr* pAddress, socklen_t length, Clock::time_point deadline, std::chrono::milliseconds wait,
                    int nQuitFd)
{
    Fd fd(socket(pAddress->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0)
        return { State::Unreached, {} };
    if (connect(fd.Get(), pAddress, length) != 0) {
        if (errno == EAGAIN)
            return { State::Silent, "its server takes no more connections" };
        if (errno != EINPROGRESS && errno != EINTR)
            return { State::Unreached, {} };
        if (Wait const w = WaitFor(fd.Get(), POLLOUT, deadline, nQuitFd); w != Wait::Ready)
            return w == Wait::Quit ? XServerAnswer { State::Interrupted, {} }
                                   : XServerAnswer { State::Silent, "its server did not take the connection in " + Seconds(wait) };
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return { State::Unreached, {} };
    }
    return Ask(fd.Get(), deadline, wait, nQuitFd);
}

XServerAnswer AskAtPath(const std::string& path, Clock::time_point deadline, std::chrono::milliseconds wait, int nQuitFd)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return { State::Unreached, {} };
    std::memcpy(address.sun_path, path.data(), path.size());
    // An abstract name is as long as it is, a path ends with its zero.
    socklen_t const length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '\0' ? 0 : 1));
    return AskAt(reinterpret_cast<const sockaddr*>(&address), length, deadline, wait, nQuitFd);
}

XServerAnswer AskOverTcp(const Place& place, Clock::time_point deadline, std::chrono::milliseconds wait, int nQuitFd)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* pFound = nullptr;
    if (getaddrinfo(place.host.c_str(), std::to_string(6000 + place.nDisplay).c_str(), &hints, &pFound) != 0)
        return { State::Unreached, {} };
    XServerAnswer answer;
    for (addrinfo* p = pFound; p && answer.state == State::Unreached; p = p->ai_next)
        answer = AskAt(p->ai_addr, p->ai_addrlen, deadline, wait, nQuitFd);
    freeaddrinfo(pFound);
    return answer;
}

} // namespace

std::string Seconds(std::chrono::milliseconds wait)
{
    return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s" : std::to_string(wait.count()) + " ms";
}

XServerAnswer AskXServer(const std::string& display, std::chrono::milliseconds wait, int nQuitFd)
{
    std::optional<Place> const place = Parse(display);
    if (!place)
        return { State::Unreached, {} };
    auto const deadline = Clock::now() + wait;
    XServerAnswer answer;
    for (const std::string& path : place->paths) {
        answer = AskAtPath(path, deadline, wait, nQuitFd);
        if (answer.state != State::Unreached)
            return answer;
    }
    return place->bTcp ? AskOverTcp(*place, deadline, wait, nQuitFd) : answer;
}

} // namespace platform::display
