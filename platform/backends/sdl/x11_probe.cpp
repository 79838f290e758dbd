// The opening of the X protocol, asked of the display's server with a deadline.

#include "platform/backends/sdl/display_probe.h"
#include "platform/backends/sdl/probe_socket.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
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

// An X authorization, as the opening of the protocol carries it.
struct Cookie {
    std::string name;
    std::string data;
};

// Families of the authority file, as libXau numbers them.
constexpr unsigned FAMILY_INTERNET = 0, FAMILY_INTERNET6 = 6, FAMILY_LOCAL = 256, FAMILY_WILD = 65535;

char const* const MIT_MAGIC_COOKIE = "MIT-MAGIC-COOKIE-1";

// The authority file as libXau names it.
std::string AuthorityFile()
{
    if (const char* pszFile = std::getenv("XAUTHORITY"))
        return pszFile;
    const char* pszHome = std::getenv("HOME");
    return pszHome ? std::string(pszHome) + "/.Xauthority" : std::string();
}

// The family and address under which libxcb looks a connection's authorization up: the
// server's address for TCP, this host's name for a local socket and for the loopback.
bool AuthorityAddress(int fd, unsigned& family, std::string& address)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    family = FAMILY_LOCAL;
    // An IPv4 address, also one mapped into IPv6, is looked up as itself unless it is the
    // loopback.
    auto const byIpv4 = [&family, &address](const unsigned char* pBytes) {
        in_addr_t value = 0;
        std::memcpy(&value, pBytes, sizeof value);
        if (value != htonl(INADDR_LOOPBACK)) {
            family = FAMILY_INTERNET;
            address.assign(reinterpret_cast<const char*>(pBytes), sizeof value);
        }
    };
    if (peer.ss_family == AF_INET6) {
        in6_addr const& in6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&in6)) {
            byIpv4(in6.s6_addr + 12);
        } else if (!IN6_IS_ADDR_LOOPBACK(&in6)) {
            family = FAMILY_INTERNET6;
            address.assign(reinterpret_cast<const char*>(in6.s6_addr), sizeof in6.s6_addr);
        }
    } else if (peer.ss_family == AF_INET) {
        byIpv4(reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in&>(peer).sin_addr));
    } else if (peer.ss_family != AF_UNIX) {
        return false;
    }
    if (family == FAMILY_LOCAL) {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0)
            return false;
        address = host;
    }
    return true;
}

// The cookie of the authority file for the display at the connection's address: the first
// MIT-MAGIC-COOKIE-1 entry whose family and address are these (or whose family is the
// wildcard) and whose display number is this one (or empty), as libXau picks it. The file
// is read until its first entry that is cut short; none when it has no such entry.
std::optional<Cookie> FindCookie(unsigned family, const std::string& address, int nDisplay)
{
    std::string const path = AuthorityFile();
    if (path.empty())
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string const number = std::to_string(nDisplay);
    auto const field = [&file](std::string& text) {
        unsigned char size[2];
        if (!file.read(reinterpret_cast<char*>(size), 2))
            return false;
        text.resize(static_cast<size_t>(size[0]) << 8 | size[1]);
        return static_cast<bool>(file.read(text.data(), static_cast<std::streamsize>(text.size())));
    };
    for (;;) {
        unsigned char head[2];
        Cookie entry;
        std::string entryAddress, entryNumber;
        if (!file.read(reinterpret_cast<char*>(head), 2) || !field(entryAddress) || !field(entryNumber) || !field(entry.name)
            || !field(entry.data))
            return std::nullopt;
        unsigned const entryFamily = static_cast<unsigned>(head[0]) << 8 | head[1];
        bool const bPlace = entryFamily == FAMILY_WILD || (entryFamily == family && entryAddress == address);
        if (bPlace && (entryNumber.empty() || entryNumber == number) && entry.name == MIT_MAGIC_COOKIE)
            return entry;
    }
}

void PutCard16(std::string& bytes, size_t at, size_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The connection setup of the X protocol, least significant byte first, for a protocol
// revision that no server speaks (11.65535), with the user's authorization. A server that
// runs answers that it does not before it looks at the authorization, and takes no client
// for it: had a client connected, its leaving as the last one would make the server reset
// itself, and drop the connection SDL opens next. What stands between (ssh's forwarding of
// a display) checks the authorization, as it does for SDL's own connection.
std::string Opening(const std::optional<Cookie>& cookie)
{
    std::string message(12, '\0');
    message[0] = 'l';
    PutCard16(message, 2, 11);
    PutCard16(message, 4, 0xFFFF);
    if (cookie) {
        PutCard16(message, 6, cookie->name.size());
        PutCard16(message, 8, cookie->data.size());
        for (const std::string* pPart : { &cookie->name, &cookie->data }) {
            message += *pPart;
            message.append((4 - pPart->size() % 4) % 4, '\0');
        }
    }
    return message;
}

// A connected socket's question and its answer's first byte.
ServerAnswer Ask(int fd, int nDisplay, const Asking& asking)
{
    std::optional<Cookie> cookie;
    unsigned family = 0;
    std::string address;
    if (AuthorityAddress(fd, family, address))
        cookie = FindCookie(family, address, nDisplay);
    if (std::optional<ServerAnswer> failed = Send(fd, Opening(cookie), asking))
        return *failed;
    if (std::optional<ServerAnswer> failed = WaitFor(fd, POLLIN, asking, "took the connection and said nothing"))
        return *failed;
    char first = 0;
    // Any first byte is an answer; a closed or failed connection is SDL's to explain.
    return { recv(fd, &first, 1, MSG_DONTWAIT) == 1 ? State::Answered : State::Unreached, {} };
}

// One address: Unreached when nothing listens there.
ServerAnswer AskAt(const sockaddr* pAddress, socklen_t length, int nDisplay, const Asking& asking)
{
    Fd fd;
    if (std::optional<ServerAnswer> failed = Connect(pAddress, length, asking, fd))
        return *failed;
    return Ask(fd.Get(), nDisplay, asking);
}

ServerAnswer AskAtPath(const std::string& path, int nDisplay, const Asking& asking)
{
    sockaddr_un address {};
    socklen_t length = 0;
    if (!LocalAddress(path, address, length))
        return { State::Unreached, {} };
    return AskAt(reinterpret_cast<const sockaddr*>(&address), length, nDisplay, asking);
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
        answer = AskAt(p->ai_addr, p->ai_addrlen, place.nDisplay, asking);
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
        answer = AskAtPath(path, place->nDisplay, asking);
        if (answer.state != State::Unreached)
            return answer;
    }
    return place->bTcp ? AskOverTcp(*place, asking) : answer;
}

} // namespace platform::display
