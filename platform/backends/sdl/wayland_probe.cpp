// One round trip of the Wayland protocol, asked of the compositor with a deadline.

#include "platform/backends/sdl/display_probe.h"
#include "platform/backends/sdl/probe_socket.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

namespace platform::display {

namespace {

using namespace probe;
using State = ServerAnswer::State;

// The objects of the round trip: the display is 1, the new ones are the client's next ids.
constexpr uint32_t DISPLAY_ID = 1, REGISTRY_ID = 2, CALLBACK_ID = 3;
// Requests of wl_display; events of wl_display, wl_registry and wl_callback.
constexpr uint32_t SYNC = 0, GET_REGISTRY = 1, ERROR_EVENT = 0, GLOBAL = 0, DONE = 0;
// The protocol's bound on one message, which libwayland keeps to.
constexpr size_t MAX_MESSAGE = 4096;

void PutWord(std::string& bytes, uint32_t word) { bytes.append(reinterpret_cast<const char*>(&word), sizeof word); }

uint32_t WordAt(const std::string& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

// A request is its object, its size and opcode in one word, and its arguments, in the
// machine's own byte order.
void PutRequest(std::string& bytes, uint32_t object, uint32_t opcode, uint32_t argument)
{
    PutWord(bytes, object);
    PutWord(bytes, 12u << 16 | opcode);
    PutWord(bytes, argument);
}

// The globals SDL's start binds and then uses without looking whether it got them.
struct Offered {
    bool bCompositor { false };
    bool bSeat { false };
};

// A registry's global event: the global's name, its interface as a string (length with its
// zero, then the text padded to a word) and its version. False when it is not one.
bool ReadGlobal(const std::string& message, Offered& offered)
{
    if (message.size() < 16)
        return false;
    uint32_t const length = WordAt(message, 12);
    size_t const padded = (static_cast<size_t>(length) + 3) / 4 * 4;
    if (length == 0 || 16 + padded + 4 != message.size() || message[16 + length - 1] != '\0')
        return false;
    std::string const name(message.data() + 16, length - 1);
    offered.bCompositor = offered.bCompositor || name == "wl_compositor";
    offered.bSeat = offered.bSeat || name == "wl_seat";
    return true;
}

} // namespace

std::optional<std::string> WaylandSocketPath()
{
    if (std::getenv("WAYLAND_SOCKET"))
        return std::nullopt;
    const char* pszName = std::getenv("WAYLAND_DISPLAY");
    std::string const name = pszName && *pszName ? pszName : "wayland-0";
    if (name[0] == '/')
        return name;
    const char* pszDir = std::getenv("XDG_RUNTIME_DIR");
    if (!pszDir || !*pszDir)
        return std::nullopt;
    return std::string(pszDir) + "/" + name;
}

ServerAnswer AskWaylandServer(const std::string& path, std::chrono::milliseconds wait, int nQuitFd)
{
    Asking const asking { Clock::now() + wait, wait, nQuitFd, "its compositor", true };
    sockaddr_un address {};
    socklen_t length = 0;
    if (!LocalAddress(path, address, length))
        return { State::Unreached, {} };
    Fd fd;
    if (std::optional<ServerAnswer> failed = Connect(reinterpret_cast<const sockaddr*>(&address), length, asking, fd))
        return *failed;
    std::string question;
    PutRequest(question, DISPLAY_ID, GET_REGISTRY, REGISTRY_ID);
    PutRequest(question, DISPLAY_ID, SYNC, CALLBACK_ID);
    if (std::optional<ServerAnswer> failed = Send(fd.Get(), question, asking))
        return *failed;
    // The answer is read a message at a time: what is kept is at most one message.
    Offered offered;
    std::string pending;
    bool bHeard = false;
    for (;;) {
        while (pending.size() >= 8) {
            uint32_t const object = WordAt(pending, 0), word = WordAt(pending, 4);
            size_t const size = word >> 16;
            uint32_t const opcode = word & 0xFFFF;
            if (size < 8 || size % 4 != 0 || size > MAX_MESSAGE)
                return { State::Unfit, "its server does not speak the Wayland protocol" };
            if (pending.size() < size)
                break;
            std::string const message = pending.substr(0, size);
            pending.erase(0, size);
            if (object == DISPLAY_ID && opcode == ERROR_EVENT)
                return { State::Unfit, "its compositor answered with an error" };
            if (object == REGISTRY_ID && opcode == GLOBAL && !ReadGlobal(message, offered))
                return { State::Unfit, "its server does not speak the Wayland protocol" };
            if (object == CALLBACK_ID && opcode == DONE) {
                if (!offered.bCompositor || !offered.bSeat)
                    return { State::Unfit, std::string("its compositor offers no ") + (offered.bCompositor ? "seat" : "compositor")
                                               + " (" + (offered.bCompositor ? "wl_seat" : "wl_compositor") + "), which SDL needs" };
                return { State::Answered, {} };
            }
        }
        if (std::optional<ServerAnswer> failed
            = WaitFor(fd.Get(), POLLIN, asking, bHeard ? "took the connection and did not end its answer" : "took the connection and said nothing"))
            return *failed;
        char buffer[MAX_MESSAGE];
        ssize_t const n = recv(fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return Closed(asking);
        if (n > 0) {
            bHeard = true;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
}

} // namespace platform::display
