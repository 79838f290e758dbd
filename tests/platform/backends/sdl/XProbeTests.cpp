// The question to an X server before SDL is given its display: Xvfb answers for itself,
// running, or stopped (SIGSTOP: its sockets still take connections, and nothing is read).

#include "platform/backends/sdl/display_probe.h"
#include "tests/platform/PeerProcess.h"
#include "tests/support/Peers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

using platform::display::AskXServer;
using State = platform::display::ServerAnswer::State;

namespace {

TEST(XServerQuestion, TheAnswerIsTheServersForEachFormOfItsDisplay)
{
    wmtest::PeerProcess server({ "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "64x64x24", "-listen", "tcp" }, {}, 3);
    std::string const number = server.ReadLine(20000);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    testsupport::CTempDir scratch;
    struct Case {
        std::string display;
        bool bStopped;
        State state;
    };
    Case const cases[] = {
        { ":" + number, false, State::Answered },
        { ":" + number + ".0", false, State::Answered },
        { "unix:" + number, false, State::Answered },
        { "/tmp/.X11-unix/X" + number, false, State::Answered },
        { "localhost:" + number, false, State::Answered },
        { "tcp/127.0.0.1:" + number + ".0", false, State::Answered },
        { ":" + number, true, State::Silent },
        { "unix:" + number, true, State::Silent },
        { "127.0.0.1:" + number, true, State::Silent },
        // Nothing listens there, or nothing here reads the form: SDL is to find out.
        { scratch.File("no-server"), false, State::Unreached },
        { "unix:" + scratch.File("no-server") + ".0", false, State::Unreached },
        { "no display", false, State::Unreached },
        { "decnet/host::" + number, false, State::Unreached },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display + (c.bStopped ? ", server stopped" : ""));
        ASSERT_TRUE(server.Signal(c.bStopped ? SIGSTOP : SIGCONT));
        // A bound on a hang for the answers, the question's own time for the silences.
        auto const answer = AskXServer(c.display, std::chrono::milliseconds(c.bStopped ? 500 : 20000), -1);
        EXPECT_EQ(answer.state, c.state) << answer.why;
        if (c.state == State::Silent) {
            EXPECT_NE(answer.why.find("its server took the connection and said nothing in 500 ms"), std::string::npos) << answer.why;
        }
    }
    // The program's end gives the question up.
    ASSERT_TRUE(server.Signal(SIGSTOP));
    int const quit = eventfd(1, EFD_CLOEXEC);
    ASSERT_GE(quit, 0);
    EXPECT_EQ(AskXServer(":" + number, std::chrono::milliseconds(20000), quit).state, State::Interrupted);
    close(quit);
    server.Signal(SIGCONT);
}

} // namespace
