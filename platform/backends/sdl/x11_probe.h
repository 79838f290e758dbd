#pragma once
// Inside the SDL backend: whether the X server that DISPLAY names answers, asked with a
// deadline before SDL is given the display. SDL connects through Xlib, which waits for the
// server's first answer without a deadline: for ever when the server takes the connection
// and never answers (stopped, or swamped).

#include <chrono>
#include <string>

namespace platform::display {

struct XServerAnswer {
    enum class State {
        Answered,   // it answered the protocol's opening
        Silent,     // it took (or is still taking) the connection and said nothing in time
        Unreached,  // nothing here reached it, or DISPLAY has a form not asked here: SDL finds out
        Interrupted // the wait was given up
    };
    State state { State::Unreached };
    std::string why; // for Silent, the user's words for it
};

// Connects as Xlib would and sends the opening of the X protocol, for a revision that no
// server speaks, then waits for the first byte of the answer (that it does not). The
// connection and the answer are bounded by wait; a host name's lookup (not ":N" or an
// address) is the resolver's and is not. nQuitFd, when not -1, ends the wait as soon as
// it is readable.
XServerAnswer AskXServer(const std::string& display, std::chrono::milliseconds wait, int nQuitFd);

// A wait in the user's words: "2 s" for whole seconds, else "250 ms".
std::string Seconds(std::chrono::milliseconds wait);

} // namespace platform::display
