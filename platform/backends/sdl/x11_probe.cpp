// The opening of the X protocol, asked of the display's server with a deadline.

#include "platform/backends/sdl/display_probe.h"
#include "platform/backends/sdl/probe_socket.h"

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

using namespace probe;
using State = ServerAnswer::State;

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

void PutCard16(std::string& bytes, size_t at, size_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The connection setup of the X protocol, least significant byte first, for a protocol
// revision that no server speaks (11.65535). A server that runs answers that it does not
// without looking at any authorization, and takes no client for it: had a client
// connected, its leaving as the last one would make the server reset itself, and drop
// the connection SDL opens next.
std::string Opening()
{
    std::string message(12, '\0');
    message[0] = 'l';
    PutCard16(message, 2, 11);
    PutCard16(message, 4, 0xFFFF);
    return message;
}

// A connected socket's question and its answer's first byte.
ServerAnswer Ask(int fd, const Asking& asking)
{
    if (std::optional<ServerAnswer> failed = Send(fd, Opening(), asking))
        return *failed;
    Wait const w = WaitFor(fd, POLLIN, asking);
    if (w == Wait::Quit)
        return { State::Interrupted, {} };
    if (w == Wait::TimedOut)
        return { State::Silent, "its server took the connection and said nothing in " + Seconds(asking.wait) };
    char first = 0;
    // Any first byte is an answer; a closed or failed connection is SDL's to explain.
    return { recv(fd, &first, 1, MSG_DONTWAIT) == 1 ? State::Answered : State::Unreached, {} };
}

// One address: Unreached when nothing listens there.
ServerAnswer AskAt(const sockaddr* pAddress, socklen_t length, const Asking& asking)
{
    Fd fd;
    if (std::optional<ServerAnswer> failed = Connect(pAddress, length, asking, fd))
        return *failed;
    return Ask(fd.Get(), asking);
}

ServerAnswer AskAtPath(const std::string& path, const Asking& asking)
{
    sockaddr_un address {};
    socklen_t length = 0;
    if (!LocalAddress(path, address, length))
        return { State::Unreached, {} };
    return AskAt(reinterpret_cast<const sockaddr*>(&address), length, asking);
}

ServerAnswer AskOverTcp(const Place& place, const Asking& asking)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* pFound = nullptr;
    if (getaddrinfo(place.host.c_str(), std::to_string(6000 + place.nDisplay).c_str(), &hints, &pFound) != 0)
        return { State::Unreached, {} };
    ServerAnswer answer;
    for (addrinfo* p = pFound; p && answer.state == State::Unreached; p = p->ai_next)
        answer = AskAt(p->ai_addr, p->ai_addrlen, asking);
    freeaddrinfo(pFound);
    return answer;
}

} // namespace

ServerAnswer AskXServer(const std::string& display, std::chrono::milliseconds wait, int nQuitFd)
{
    std::optional<Place> const place = Parse(display);
    if (!place)
        return { State::Unreached, {} };
    Asking const asking { Clock::now() + wait, wait, nQuitFd, "its server", false };
    ServerAnswer answer;
    for (const std::string& path : place->paths) {
        answer = AskAtPath(path, asking);
        if (answer.state != State::Unreached)
            return answer;
    }
    return place->bTcp ? AskOverTcp(*place, asking) : answer;
}

} // namespace platform::display
