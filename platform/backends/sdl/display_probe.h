#pragma once
// Inside the SDL backend: whether the server of a display answers, asked with a deadline
// before SDL is given the display. SDL connects to an X server through Xlib, which waits for
// the server's first answer without a deadline: for ever when the server takes the
// connection and never answers (stopped, or swamped). SDL 2.26 starts on a Wayland
// compositor without looking at what it got: one that closes the connection, or offers no
// compositor or seat, ends the process inside SDL's video start.

#include <chrono>
#include <optional>
#include <string>

namespace platform::display {

struct ServerAnswer {
    enum class State {
        Answered,   // it answered the question
        Silent,     // it took (or is still taking) the connection and said nothing in time
        Unfit,      // it answered in a way SDL cannot start on, or closed the connection instead
        Unreached,  // nothing here reached it, or the display has a form not asked here: SDL finds out
        Interrupted // the wait was given up
    };
    State state { State::Unreached };
    std::string why; // for Silent and Unfit, the user's words for it
};

// Connects as Xlib would and sends the opening of the X protocol with the user's
// authorization for the display (the entry of XAUTHORITY, else ~/.Xauthority, that libXau
// would pick), for a revision that no server speaks, then waits for the first byte of the
// answer (that it does not). The connection and the answer are bounded by wait; a host
// name's lookup (not ":N" or an address) is the resolver's and is not. nQuitFd, when not -1,
// ends the wait as soon as it is readable. A connection closed without an answer is Xlib's
// to explain (Unreached).
ServerAnswer AskXServer(const std::string& display, std::chrono::milliseconds wait, int nQuitFd);

// The socket libwayland connects to: WAYLAND_DISPLAY (wayland-0 when unset) inside
// XDG_RUNTIME_DIR, or WAYLAND_DISPLAY itself when it is a path. None when libwayland is
// handed a connection (WAYLAND_SOCKET) or has no place for the name (no XDG_RUNTIME_DIR).
std::optional<std::string> WaylandSocketPath();

// Connects to a Wayland compositor's socket and makes one round trip: it lists the globals
// the compositor offers (the registry) and waits for the answer to a sync request. Answered
// when the answer came and the compositor offers a compositor and a seat, the globals SDL's
// start uses without looking. Bounded by wait; nQuitFd as for AskXServer.
ServerAnswer AskWaylandServer(const std::string& path, std::chrono::milliseconds wait, int nQuitFd);

// A wait in the user's words: "2 s" for whole seconds, else "250 ms".
std::string Seconds(std::chrono::milliseconds wait);

} // namespace platform::display
