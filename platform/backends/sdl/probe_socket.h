#pragma once
// Inside the SDL backend: the socket steps that the questions to a display's server share,
// each bounded by the question's deadline and given up when the program ends.

#include "platform/backends/sdl/display_probe.h"

#include <chrono>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>

namespace platform::display::probe {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd);

private:
    int m_fd;
};

// One question: its deadline, the wait it was given (for the user's words), the program's
// end (-1 for none), what the user calls its server ("its server", "its compositor"), and
// whether a connection the server closes before it answers is to be kept from SDL.
struct Asking {
    Clock::time_point deadline;
    std::chrono::milliseconds wait;
    int nQuitFd;
    const char* pszServer;
    bool bClosedIsUnfit;
};

// The answer for a connection that its server closed (or reset) before it answered.
ServerAnswer Closed(const Asking& asking);

// Until the socket is ready for the events; the answer to give instead when the program
// ends first (Interrupted) or the time is up (Silent: the server, what it did not do, in the
// question's wait).
std::optional<ServerAnswer> WaitFor(int fd, short events, const Asking& asking, const char* pszNotDone);

// A local socket's address: a leading '\0' names an abstract one. False when the path is
// too long for one.
bool LocalAddress(const std::string& path, sockaddr_un& address, socklen_t& length);

// Connects a new non-blocking socket of the address's family; the answer to give instead
// when it did not connect (Unreached when nothing listens there).
std::optional<ServerAnswer> Connect(const sockaddr* pAddress, socklen_t length, const Asking& asking, Fd& fd);

// Sends the whole question; the answer to give instead when it could not.
std::optional<ServerAnswer> Send(int fd, const std::string& bytes, const Asking& asking);

} // namespace platform::display::probe
