// The question to a Wayland compositor before SDL is given it: libwayland's own server
// (wayland_peer) answers for itself with the globals it is told to offer; sockets of the
// test's own close the connection or hold it without a word.

#include "platform/backends/sdl/display_probe.h"
#include "tests/platform/backends/sdl/DisplayPeers.h"
#include "tests/support/Peers.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

using platform::display::AskWaylandServer;
using State = platform::display::ServerAnswer::State;

namespace {

TEST(WaylandQuestion, OnlyACompositorThatAnswersWithWhatSdlNeedsIsAnswered)
{
    testsupport::CTempDir runtime;
    struct Case {
        std::string name;
        std::vector<std::string> globals; // libwayland's server offering these, or
        const char* pszDelay;             // a socket of the test's own: when it closes
        int nWaitMs;
        State state;
        std::string why;
    };
    Case const cases[] = {
        { "a compositor with a screen, a seat and memory", { "compositor", "shm", "seat", "output" }, nullptr, 20000, State::Answered, "" },
        { "a compositor with a seat", { "compositor", "seat" }, nullptr, 20000, State::Answered, "" },
        { "libwayland's server offering nothing", {}, nullptr, 20000, State::Unfit, "its compositor offers no compositor (wl_compositor)" },
        { "a compositor without a seat", { "compositor", "shm", "output" }, nullptr, 20000, State::Unfit, "its compositor offers no seat (wl_seat)" },
        { "a socket that closes at once", {}, "0", 20000, State::Unfit, "its compositor closed the connection without an answer" },
        { "a socket that closes after 1 s", {}, "1", 20000, State::Unfit, "its compositor closed the connection without an answer" },
        { "a socket that closes after 3 s", {}, "3", 20000, State::Unfit, "its compositor closed the connection without an answer" },
        { "a socket that holds the connection", {}, "never", 500, State::Silent, "its compositor took the connection and said nothing in 500 ms" },
    };
    int nSocket = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wmtest::WaylandPeer const peer = wmtest::StartWaylandPeer(runtime.Path(), c.pszDelay, "closing-" + std::to_string(nSocket++), c.globals);
        ASSERT_NE(peer.name, "") << peer.process->ReadRest();
        std::string const path = runtime.File(peer.name);
        // A bound on a hang for the answers, the question's own time for the silence.
        auto const answer = AskWaylandServer(path, std::chrono::milliseconds(c.nWaitMs), -1);
        EXPECT_EQ(answer.state, c.state) << answer.why;
        if (c.state == State::Answered) {
            EXPECT_EQ(answer.why, "");
        } else {
            EXPECT_NE(answer.why.find(c.why), std::string::npos) << answer.why;
        }
    }
    // Nothing listens there: libwayland's connect, which SDL makes, fails by itself.
    EXPECT_EQ(AskWaylandServer(runtime.File("no-compositor"), std::chrono::milliseconds(20000), -1).state, State::Unreached);
    // The program's end gives the question up.
    wmtest::WaylandPeer const held = wmtest::StartWaylandPeer(runtime.Path(), "never", "held");
    ASSERT_NE(held.name, "") << held.process->ReadRest();
    std::string const path = runtime.File(held.name);
    int const quit = eventfd(1, EFD_CLOEXEC);
    ASSERT_GE(quit, 0);
    EXPECT_EQ(AskWaylandServer(path, std::chrono::milliseconds(20000), quit).state, State::Interrupted);
    close(quit);
}

} // namespace
