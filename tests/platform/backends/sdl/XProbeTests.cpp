// The question to an X server before SDL is given its display: Xvfb answers for itself,
// running, or stopped (SIGSTOP: its sockets still take connections, and nothing is read).
// The authorization the question carries is the one libxcb, Xlib's own connection, sends.

#include "platform/backends/sdl/display_probe.h"
#include "tests/platform/PeerProcess.h"
#include "tests/platform/backends/sdl/DisplayPeers.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

using platform::display::AskXServer;
using State = platform::display::ServerAnswer::State;
using wmtest::PeerProcess;

namespace {

std::string const DISPLAY_PEERS = wmtest::DisplayPeersScript();

// Runs xauth on the authority file; false when it failed.
bool Xauth(const std::string& file, const std::string& arguments, const std::string& input = "")
{
    std::string const command = "xauth -q -f " + testsupport::Quote(file) + " " + arguments;
    return testsupport::RunCommand(input.empty() ? command + " </dev/null 2>&1" : "printf '%s\\n' " + testsupport::Quote(input) + " | " + command + " 2>&1").nStatus == 0;
}

// The name and data of the authorization in the next opening the scripted server was sent.
std::string NextAuthorization(PeerProcess& server)
{
    std::string const line = server.ReadLine(20000);
    size_t const space = line.find(' ', std::string("opening ").size());
    return line.rfind("opening ", 0) == 0 && space != std::string::npos ? line.substr(space + 1) : "no opening: " + line;
}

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

// Over ssh's forwarding of a display, an opening without the user's cookie is refused before
// any server sees it: the question carries the authorization that libxcb's own connection
// would, chosen from the authority file as libXau chooses it (the first cookie whose family,
// address and display match, the wildcard family matching any). A scripted server prints
// what each opening carries, for libxcb's connection and then for the question.
TEST(XServerQuestion, ItCarriesTheUsersAuthorizationForTheDisplay)
{
    testsupport::CTempDir scratch;
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    struct Case {
        std::string name;
        bool bTcp;                          // over TCP to 127.0.0.2, else the local socket
        std::vector<std::string> additions; // xauth's "add" arguments; %N is the display
        std::string merged;                 // xauth's numeric lines, for the wildcard family
        bool bFound;                        // whether there is a cookie to carry
    };
    std::string const name = "0012 4d49542d4d414749432d434f4f4b49452d31"; // MIT-MAGIC-COOKIE-1
    Case const cases[] = {
        { "the display's own entry", false, { ":%N MIT-MAGIC-COOKIE-1 00112233445566778899aabbccddeeff" }, "", true },
        { "after those of another host and another display", false,
          { "otherhost/unix:%N MIT-MAGIC-COOKIE-1 0f0f", ":1%N MIT-MAGIC-COOKIE-1 1e1e", ":%N MIT-MAGIC-COOKIE-1 2d2d2d" }, "", true },
        { "the wildcard family for the display", false, { "otherhost/unix:%N MIT-MAGIC-COOKIE-1 5a5a" }, "ffff 0000  0002 %X " + name + " 0002 6969", true },
        { "the wildcard family for any display", false, {}, "ffff 0000  0000  " + name + " 0003 787878", true },
        { "none for this display", false, { "otherhost/unix:%N MIT-MAGIC-COOKIE-1 8787", ":1%N MIT-MAGIC-COOKIE-1 9696" }, "", false },
        { "the server's address over TCP", true, { ":%N MIT-MAGIC-COOKIE-1 a5a5", "127.0.0.2:%N MIT-MAGIC-COOKIE-1 b4b4b4b4" }, "", true },
        { "none for that address", true, { ":%N MIT-MAGIC-COOKIE-1 c3c3" }, "", false },
    };
    for (bool bTcp : { false, true }) {
        PeerProcess server({ "/usr/bin/python3", DISPLAY_PEERS, "x11", bTcp ? "tcp:127.0.0.2" : "unix", "40", "tell" }, {});
        std::string const number = server.ReadLine(20000);
        ASSERT_FALSE(number.empty()) << server.ReadRest();
        std::string const display = (bTcp ? "127.0.0.2:" : ":") + number;
        auto const expand = [&number](std::string text) {
            std::string hex;
            for (char c : number) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
                hex += digits;
            }
            for (size_t at; (at = text.find("%N")) != std::string::npos;)
                text.replace(at, 2, number);
            for (size_t at; (at = text.find("%X")) != std::string::npos;)
                text.replace(at, 2, hex);
            return text;
        };
        int nFile = 0;
        for (const Case& c : cases) {
            if (c.bTcp != bTcp)
                continue;
            SCOPED_TRACE(c.name);
            std::string const file = scratch.File("authority" + std::to_string(nFile++));
            for (const std::string& addition : c.additions)
                ASSERT_TRUE(Xauth(file, "add " + expand(addition)));
            if (!c.merged.empty()) {
                ASSERT_TRUE(Xauth(file, "nmerge -", expand(c.merged)));
            }
            ASSERT_EQ(setenv("XAUTHORITY", file.c_str(), 1), 0);
            xcb_disconnect(xcb_connect(display.c_str(), nullptr));
            std::string const xcbs = NextAuthorization(server);
            EXPECT_EQ(xcbs.find("- -") == std::string::npos, c.bFound) << "libxcb sent " << xcbs;
            // A bound on a hang.
            EXPECT_EQ(AskXServer(display, std::chrono::milliseconds(20000), -1).state, State::Answered);
            EXPECT_EQ(NextAuthorization(server), xcbs);
        }
    }
    unsetenv("XAUTHORITY");
}

// Without XAUTHORITY the authority file is ~/.Xauthority; a file that is no authority file,
// or one cut short, gives what libxcb's connection gives (the entries before the cut), and
// never a fault.
TEST(XServerQuestion, ItReadsTheAuthorityFileAsLibxcbDoes)
{
    testsupport::CTempDir scratch;
    PeerProcess server({ "/usr/bin/python3", DISPLAY_PEERS, "x11", "unix", "40", "tell" }, {});
    std::string const number = server.ReadLine(20000);
    ASSERT_FALSE(number.empty()) << server.ReadRest();
    std::string const display = ":" + number;
    std::string const whole = scratch.File(".Xauthority");
    ASSERT_TRUE(Xauth(whole, "add :" + number + "0 MIT-MAGIC-COOKIE-1 0102030405060708"));
    ASSERT_TRUE(Xauth(whole, "add :" + number + " MIT-MAGIC-COOKIE-1 f0e1d2c3b4a5968778695a4b3c2d1e0f"));
    std::string const bytes = testsupport::ReadFileText(whole);
    struct Case {
        std::string name;
        std::string contents; // of XAUTHORITY; empty for ~/.Xauthority
    };
    Case const cases[] = {
        { "~/.Xauthority", "" },
        { "cut inside the display's entry", bytes.substr(0, bytes.size() - 3) },
        { "cut inside the first entry", bytes.substr(0, 9) },
        { "lengths beyond the file", std::string("\x01\x00\xff\xff", 4) + std::string(64, 'x') },
        { "empty", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setenv("HOME", scratch.Path().c_str(), 1), 0);
        if (c.name == "~/.Xauthority") {
            unsetenv("XAUTHORITY");
        } else {
            std::string const file = scratch.File("cut");
            testsupport::WriteFileText(file, c.contents);
            ASSERT_EQ(setenv("XAUTHORITY", file.c_str(), 1), 0);
        }
        xcb_disconnect(xcb_connect(display.c_str(), nullptr));
        std::string const xcbs = NextAuthorization(server);
        EXPECT_EQ(AskXServer(display, std::chrono::milliseconds(20000), -1).state, State::Answered);
        EXPECT_EQ(NextAuthorization(server), xcbs);
    }
    unsetenv("XAUTHORITY");
}

// A server that checks authorization (Xvfb with a cookie that xauth made, which turns a
// client without it away) answers the question carrying the cookie as it answers any: that
// no server speaks its revision, before it looks at the authorization.
TEST(XServerQuestion, AServerThatChecksAuthorizationAnswersIt)
{
    testsupport::CTempDir scratch;
    std::string const cookie = "6c6f6f6b206174207468697320636f6f";
    std::string const serverFile = scratch.File("server"), userFile = scratch.File("user");
    ASSERT_TRUE(Xauth(serverFile, "add :0 MIT-MAGIC-COOKIE-1 " + cookie));
    PeerProcess server({ "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "64x64x24", "-nolisten", "tcp", "-auth", serverFile }, {}, 3);
    std::string const number = server.ReadLine(20000);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    ASSERT_TRUE(Xauth(userFile, "add :" + number + " MIT-MAGIC-COOKIE-1 " + cookie));
    std::string const withoutCookie = "XAUTHORITY=" + scratch.File("none") + " xdpyinfo -display :" + number + " >/dev/null 2>&1";
    ASSERT_NE(testsupport::RunCommand(withoutCookie).nStatus, 0) << "Xvfb took a client without its cookie";
    ASSERT_EQ(testsupport::RunCommand("XAUTHORITY=" + userFile + " xdpyinfo -display :" + number + " >/dev/null 2>&1").nStatus, 0);
    ASSERT_EQ(setenv("XAUTHORITY", userFile.c_str(), 1), 0);
    // A bound on a hang.
    EXPECT_EQ(AskXServer(":" + number, std::chrono::milliseconds(20000), -1).state, State::Answered);
    unsetenv("XAUTHORITY");
}

} // namespace
