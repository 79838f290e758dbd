// The program as a child process, headless (and once in a real window under Xvfb): its
// first log line, its exit codes, one instance a user, and what the real window shows,
// with the main menu's popup too.

#include "platform/backends/sdl/window_fit.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/windows/window.h"
#include "tests/platform/PeerProcess.h"
#include "tests/platform/backends/sdl/DisplayPeers.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"
#include "tests/support/WindowWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include <unistd.h>

using wmtest::PeerProcess;

namespace {

std::string const DISPLAY_PEERS = wmtest::DisplayPeersScript();

// A device of its own for the program and this test, which finds its windows.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_dir.Path();
        std::filesystem::create_directories(m_root + "/device");
        std::filesystem::create_directories(m_root + "/config");
        platform::testing::SetDeviceSetting("CONFIG_ROOT", m_root + "/config");
        platform::testing::SetDeviceSetting("INSTANCE_SCOPE", m_root);
    }
    void TearDown() override { platform::testing::ClearDeviceSettings(); }

    std::vector<std::string> Environment(bool bLog = true) const { return Environment(bLog, m_root); }
    // On a device of its own under the root, so that programs started together never meet.
    static std::vector<std::string> Environment(bool bLog, const std::string& root)
    {
        std::filesystem::create_directories(root + "/device");
        std::filesystem::create_directories(root + "/config");
        return { "VIREKO_DISPLAY=headless", "VIREKO_CONFIG_ROOT=" + root + "/config",
            "VIREKO_DEVICE_ROOT=" + root + "/device", "VIREKO_INSTANCE_SCOPE=" + root,
            "VIREKO_PROGRAM_DIR=" + std::string(VIREKO_PROGRAM_OUTPUT_DIR), std::string("VIREKO_LOG=") + (bLog ? "on" : "off"),
            "ASAN_OPTIONS=detect_leaks=0" };
    }
    // An X server of its own; its first line is the display's number.
    static std::vector<std::string> XvfbCommand(const char* pszScreen = "1024x900x24")
    {
        return { "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", pszScreen, "-nolisten", "tcp" };
    }
    static PeerProcess StartXvfb() { return PeerProcess(XvfbCommand(), {}, 3); }
    std::vector<std::string> RealWindowEnvironment(const std::string& display) const
    {
        return RealWindowEnvironment(display, m_root);
    }
    // What a user's desktop gives: the display, and no choice of screen, of SDL's video
    // driver or of the log (sound goes nowhere: the machine may have none).
    static std::vector<std::string> RealWindowEnvironment(const std::string& display, const std::string& root)
    {
        std::vector<std::string> environment = Environment(true, root);
        for (std::string& entry : environment)
            if (entry.rfind("VIREKO_DISPLAY=", 0) == 0 || entry.rfind("VIREKO_LOG=", 0) == 0)
                entry.erase(entry.find('='));
        environment.insert(environment.end(), { display.empty() ? "DISPLAY" : "DISPLAY=" + display, "WAYLAND_DISPLAY",
                                                "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy" });
        return environment;
    }
    // Bounds in time for the real window: a program built with the thread sanitizer takes
    // about ten seconds to paint its first frame on an idle machine, several times that on
    // a loaded one.
    static constexpr std::chrono::seconds REAL_WINDOW_WAIT { 120 };
    static int RealWindowWaitMs() { return static_cast<int>(std::chrono::milliseconds(REAL_WINDOW_WAIT).count()); }
    // Asks until the condition holds or the time is up; whether it held.
    static bool Within(std::chrono::milliseconds time, std::chrono::milliseconds step, const std::function<bool()>& condition)
    {
        for (auto deadline = std::chrono::steady_clock::now() + time;;) {
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(step);
        }
    }
    // Until the X server lists the real window at 480x800 (its id), else a failure with
    // what the program wrote.
    static ::testing::AssertionResult WaitForRealWindow(const std::string& display, PeerProcess& program, std::string& id)
    {
        if (Within(REAL_WINDOW_WAIT, std::chrono::milliseconds(100), [&] { return !(id = testsupport::FindHandsetWindow(display)).empty(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no real window on " << display << " within " << REAL_WINDOW_WAIT.count()
                                             << " s; the program " << (program.IsRunning() ? "runs" : "ended") << " and wrote:\n"
                                             << program.ReadRest();
    }
    // The real window's menu bar is painted: the bottom-left pixel is no longer black.
    static bool MenuBarPainted(const std::string& rgb) { return rgb[(799 * 480 + 10) * 3 + 2] != 0; }
    // A pixel of 8-bit RGB rows nWidth wide.
    static std::vector<int> RgbAt(const std::string& rgb, int nWidth, int x, int y)
    {
        size_t const i = (static_cast<size_t>(y) * nWidth + x) * 3;
        return { static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]), static_cast<unsigned char>(rgb[i + 2]) };
    }
    // A pixel of a screen's RGB565 pixels saved nWidth a row, as the window shows it: widened
    // to eight bits a channel by repeating the top bits.
    static std::vector<int> Widened565(const std::vector<unsigned char>& saved, int nWidth, int x, int y)
    {
        size_t const i = (static_cast<size_t>(y) * nWidth + x) * 2;
        unsigned const p = saved[i] | (saved[i + 1] << 8), r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        return { static_cast<int>((r << 3) | (r >> 2)), static_cast<int>((g << 2) | (g >> 4)), static_cast<int>((b << 3) | (b >> 2)) };
    }
    // The twin's real window once it shows the rectangle of the screen the twin saved
    // (RGB565, nWidth x nHeight): its id and that capture, the capture empty when it did not
    // show it within the time.
    static std::pair<std::string, std::string> WaitForSavedScreen(const std::string& display, const std::vector<unsigned char>& saved,
                                                                  int nWidth, int nHeight, const RECT& rect)
    {
        std::string window, rgb;
        bool const bShown = Within(REAL_WINDOW_WAIT, std::chrono::milliseconds(100), [&] {
            window = testsupport::PlaceOfHandsetWindow(display).id;
            rgb = window.empty() ? std::string() : testsupport::CaptureWindowRgb(display, window);
            if (rgb.size() != static_cast<size_t>(nWidth) * nHeight * 3 || saved.size() != static_cast<size_t>(nWidth) * nHeight * 2)
                return false;
            for (int y = rect.top; y < rect.bottom; ++y)
                for (int x = rect.left; x < rect.right; ++x)
                    if (RgbAt(rgb, nWidth, x, y) != Widened565(saved, nWidth, x, y))
                        return false;
            return true;
        });
        return { window, bShown ? rgb : std::string() };
    }
    // Turns the wheel over a point of the window, then captures it until the picture in the
    // band of columns has moved up (notches towards the user) or down, and by nWanted pixels
    // when that is not 0: the shift, 0 when it did not move so; the capture before and the
    // last one are saved as PNGs (the path less its ending).
    static int WheelShift(const std::string& display, const std::string& window, const std::string& before, int nWidth, int nHeight,
                          POINT at, int nNotchesDown, int nLeft, int nRight, const std::string& shot, int nWanted = 0)
    {
        std::string const command = "DISPLAY=" + display + " xdotool mousemove --window " + window + " " + std::to_string(at.x) + " "
            + std::to_string(at.y) + " click --repeat " + std::to_string(std::abs(nNotchesDown)) + " --delay 60 " + (nNotchesDown > 0 ? "5" : "4");
        if (testsupport::RunCommand(command + " 2>&1").nStatus != 0)
            return 0;
        std::string after;
        int nShift = testsupport::WaitForPictureShift(display, window, before, nWidth, nLeft, nRight, nNotchesDown, REAL_WINDOW_WAIT, after);
        // The first picture that moved may be that of the first notch's move.
        if (nWanted != 0 && nShift != nWanted)
            Within(REAL_WINDOW_WAIT, std::chrono::milliseconds(100), [&] {
                after = testsupport::CaptureWindowRgb(display, window);
                nShift = testsupport::PictureShift(before, after, nWidth, nLeft, nRight, 80);
                return nShift == nWanted;
            });
        testsupport::SaveRgbPng(before, nWidth, nHeight, shot + "-before.png");
        testsupport::SaveRgbPng(after, nWidth, nHeight, shot + "-after.png");
        return nShift;
    }
    // The window as the X server shows it, as a PNG to look at.
    static void SaveWindowPng(const std::string& display, const std::string& window, const std::string& path)
    {
        testsupport::RunCommand("timeout 20 xwd -silent -display " + testsupport::Quote(display) + " -id " + testsupport::Quote(window)
                                + " 2>/dev/null | /usr/bin/convert-im6.q16 xwd:- " + testsupport::Quote(path) + " 2>/dev/null");
    }
    // True once the program's window can be found from here.
    static bool WaitForWindow(int nMilliseconds = 20000)
    {
        return Within(std::chrono::milliseconds(nMilliseconds), std::chrono::milliseconds(20),
                      [] { return FindWindowW(u"VIREKO", u"Vireko") != nullptr; });
    }
    // The next line that the process writes and that contains the text wanted; the lines
    // before it are added to pSeen (for a failure message).
    static std::string ReadUntil(PeerProcess& process, const std::string& wanted, int nMilliseconds = 20000,
                                 std::string* pSeen = nullptr)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string line = process.ReadLine(nMilliseconds);
            if (line.find(wanted) != std::string::npos)
                return line;
            if (pSeen)
                *pSeen += line + "\n";
            if (line.empty() && !process.IsRunning())
                return {};
        }
        return {};
    }

    testsupport::CTempDir m_dir;
    std::string m_root;
};

TEST_F(Program, ItLogsItsStartAndEndsWithZeroWhenItsWindowIsClosed)
{
    PeerProcess program({ VIREKO_PROGRAM }, Environment(), 2);
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.ReadLine(20000), "[VIREKO] Starting Vireko 1.6.57.");
    ASSERT_TRUE(WaitForWindow());
    // A termination signal closes the window as closing the real window does.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

// A signal before the program has a window closes it once its loop runs, as one after.
TEST_F(Program, AStopAskedForAtAnyMomentOfItsStartEndsItWithZero)
{
    struct Moment {
        const char* pszName;
        int nMillisecondsAfterFirstLine; // -1: once its window can be found
    };
    Moment const moments[] = {
        { "at its first line, before its window", 0 },
        { "2 ms after it", 2 },
        { "10 ms after it", 10 },
        { "30 ms after it", 30 },
        { "80 ms after it", 80 },
        { "200 ms after it", 200 },
        { "once its window is there", -1 },
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.pszName);
        PeerProcess program({ VIREKO_PROGRAM }, Environment(), 2);
        ASSERT_TRUE(program.Started());
        // The first line comes after the signals are taken over.
        ASSERT_EQ(program.ReadLine(60000), "[VIREKO] Starting Vireko 1.6.57.");
        if (moment.nMillisecondsAfterFirstLine < 0)
            ASSERT_TRUE(WaitForWindow(60000));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(moment.nMillisecondsAfterFirstLine));
        program.Signal(SIGTERM);
        // A bound on a hang, not a speed: the program ends as a normal stop.
        EXPECT_EQ(program.Wait(60000), 0) << program.ReadRest();
    }
}

TEST_F(Program, AFailingStartEndsWithOne)
{
    // The program's own resources without any language module.
    testsupport::CTempDir lonely;
    std::filesystem::copy_file(std::string(VIREKO_PROGRAM_OUTPUT_DIR) + "/Vireko.res", lonely.File("Vireko.res"));
    std::vector<std::string> environment = Environment();
    for (std::string& entry : environment)
        if (entry.rfind("VIREKO_PROGRAM_DIR=", 0) == 0)
            entry = "VIREKO_PROGRAM_DIR=" + lonely.Path();
    PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
    EXPECT_EQ(program.Wait(20000), 1) << program.ReadRest();
}

TEST_F(Program, APanicEndsWithOneAfterItsBox)
{
    PeerProcess twin({ VIREKO_TWIN, "panic" }, Environment(), 2);
    EXPECT_NE(ReadUntil(twin, "Runtime Panic"), "");
    EXPECT_EQ(twin.Wait(20000), 1) << twin.ReadRest();
}

TEST_F(Program, ASecondStartEndsWithZeroAndBringsTheFirstForward)
{
    PeerProcess first({ VIREKO_TWIN, "forward" }, Environment(false), 2);
    ASSERT_EQ(ReadUntil(first, "ready"), "ready");
    // It says so on stderr, also with the debug output off.
    PeerProcess second({ VIREKO_PROGRAM }, Environment(false), 2);
    std::string seen;
    EXPECT_EQ(ReadUntil(second, "[VIREKO] Vireko already runs", 20000, &seen),
              "[VIREKO] Vireko already runs: its window was brought forward, and this start ends.")
        << seen << second.ReadRest();
    EXPECT_EQ(second.Wait(20000), 0) << second.ReadRest();
    EXPECT_EQ(ReadUntil(first, "activated", 10000), "activated");
    EXPECT_TRUE(first.IsRunning());
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(20000), 0) << first.ReadRest();
}

TEST_F(Program, TwoStartsAtTheSameMomentNeverBothRun)
{
    for (int nRound = 0; nRound < 12; ++nRound) {
        SCOPED_TRACE(testing::Message() << "round " << nRound);
        auto a = std::make_unique<PeerProcess>(std::vector<std::string> { VIREKO_PROGRAM }, Environment(false), 2);
        auto b = std::make_unique<PeerProcess>(std::vector<std::string> { VIREKO_PROGRAM }, Environment(false), 2);
        // One of them gives way.
        PeerProcess* pLoser = nullptr;
        for (int waited = 0; waited < 30000 && !pLoser; waited += 10) {
            if (!a->IsRunning())
                pLoser = a.get();
            else if (!b->IsRunning())
                pLoser = b.get();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(pLoser, nullptr) << "both kept running";
        EXPECT_EQ(pLoser->Wait(0), 0) << pLoser->ReadRest();
        PeerProcess* pWinner = pLoser == a.get() ? b.get() : a.get();
        EXPECT_TRUE(WaitForWindow());
        EXPECT_TRUE(pWinner->IsRunning());
        pWinner->Signal(SIGTERM);
        EXPECT_EQ(pWinner->Wait(20000), 0) << pWinner->ReadRest();
    }
}

// ---------------------------------------------------------------------------------------

TEST_F(Program, InARealWindowItShowsItsScreenAndMenuBar)
{
    PeerProcess server = StartXvfb();
    std::string const display = ":" + server.ReadLine(20000);
    ASSERT_NE(display, ":");
    PeerProcess program({ VIREKO_PROGRAM }, RealWindowEnvironment(display), 2);
    ASSERT_TRUE(WaitForWindow()) << program.ReadRest();

    // The real window as the X server lists it, then its pixels, until its menu bar is
    // painted.
    auto const shot = testsupport::WaitForHandsetWindow(display, MenuBarPainted, REAL_WINDOW_WAIT);
    // Its log says whether it opened the real window at all.
    ASSERT_TRUE(shot.bAccepted) << "no painted 480x800 window " << shot.Describe() << "\n" << program.ReadRest();
    std::string const& rgb = shot.rgb;
    auto at = [&](int x, int y) { return RgbAt(rgb, 480, x, y); };
    // The home view (black) above the menu bar, 52 pixels high along the bottom: its face
    // RGB(28, 30, 36) and its top line RGB(96, 100, 112), each through RGB565 and widened
    // again by repeating the top bits.
    EXPECT_EQ(at(240, 300), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ(at(240, 747), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ(at(240, 748), (std::vector<int> { 99, 101, 115 }));
    EXPECT_EQ(at(10, 790), (std::vector<int> { 24, 28, 33 }));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

TEST_F(Program, InARealWindowTheOpenMenuIsWhatTheFrameworkDrew)
{
    PeerProcess server = StartXvfb();
    std::string const display = ":" + server.ReadLine(20000);
    ASSERT_NE(display, ":");
    std::string const file = m_root + "/screen.raw";
    PeerProcess program({ VIREKO_TWIN, "menu", file }, RealWindowEnvironment(display), 2);
    // The twin opens the main menu by its right soft key and says where it rests once it does.
    std::string seen;
    std::string const line = ReadUntil(program, "menu ", 30000, &seen);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "menu %d %d %d %d", &left, &top, &right, &bottom), 4) << line << "\n" << seen << program.ReadRest();
    RECT const menu { left, top, right, bottom };
    EXPECT_EQ(menu.bottom, 748);
    auto saved = testsupport::ReadFileBytes(file);
    ASSERT_EQ(saved.size(), 480u * 800 * 2);
    auto at = [](const std::string& rgb, int x, int y) { return RgbAt(rgb, 480, x, y); };
    int nDiffering = -1;
    auto rests = [&](const std::string& rgb) {
        nDiffering = 0;
        for (int y = menu.top; y < menu.bottom; ++y)
            for (int x = menu.left; x < menu.right; ++x)
                nDiffering += at(rgb, x, y) != Widened565(saved, 480, x, y) ? 1 : 0;
        return nDiffering == 0;
    };
    // The window as the X server shows it, until the frame that rests is on it.
    auto const shot = testsupport::WaitForHandsetWindow(display, rests, REAL_WINDOW_WAIT);
    ASSERT_EQ(shot.rgb.size(), 480u * 800 * 3) << "no 480x800 window was mapped " << shot.Describe() << "\n" << program.ReadRest();
    EXPECT_EQ(nDiffering, 0) << "pixels of the menu that the window shows otherwise " << shot.Describe() << "\n" << program.ReadRest();
    // The menu's body, and the home view darkened (black stays black) beside it: its empty
    // left margin between the hint and the record button.
    EXPECT_EQ(at(shot.rgb, 400, menu.top + 16 + 4 + 33), (std::vector<int> { 41, 40, 41 }));
    EXPECT_EQ(at(shot.rgb, 10, 300), (std::vector<int> { 0, 0, 0 }));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

// In a user's environment (no SDL_VIDEODRIVER): a display no server answers on, and none at
// all, each give one line on stderr that says the screen is headless, which display was
// tried and what to do, also with the debug output silenced. The program draws meanwhile,
// and a stop while the display is still tried again ends it at once, before that try would
// have given up.
TEST_F(Program, WithoutADisplayThatAnswersItSaysItRunsHeadlessAndAStopEndsItAtOnce)
{
    struct Case {
        std::string name;
        std::string display; // empty: DISPLAY left out
        bool bLog;           // the debug output on stderr
        std::string line;    // what the line says of the display
    };
    std::string const dead = testsupport::UnusedDisplay(500);
    Case const cases[] = {
        { "a display no server answers on", dead, true, "the display DISPLAY=" + dead + " does not answer" },
        { "the same with the debug output off", dead, false, "the display DISPLAY=" + dead + " does not answer" },
        { "no display set", "", true, "No display is set" },
    };
    char const* const pszGaveUp = "No real window could be opened";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment = RealWindowEnvironment(c.display);
        environment.push_back(c.bLog ? "VIREKO_TRACE_FIRST_FRAME=1" : "VIREKO_LOG=off");
        PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
        ASSERT_TRUE(program.Started());
        // Bounds on a hang, not speeds.
        std::string seen;
        std::string const line = ReadUntil(program, "the screen is headless", 60000, &seen);
        EXPECT_NE(line.find(c.line), std::string::npos) << line << "\n" << seen << program.ReadRest();
        EXPECT_NE(line.find("VIREKO_DISPLAY=headless"), std::string::npos) << line;
        if (c.bLog) {
            // Its first frame comes while the display is tried, not after it is given up.
            seen.clear();
            EXPECT_NE(ReadUntil(program, "First frame shown", 60000, &seen), "") << seen << program.ReadRest();
            EXPECT_EQ(seen.find(pszGaveUp), std::string::npos) << seen;
        }
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(60000), 0) << program.ReadRest();
        // The display's try ends with the program: it never got to give up.
        std::string const rest = program.ReadRest();
        EXPECT_EQ(rest.find(pszGaveUp), std::string::npos) << rest;
    }
}

// An X server that takes the connection and never answers (stopped here; a hung or swamped
// one on a desktop): before the window, the program says on stderr that the display does
// not answer and runs headless, and a stop ends it with 0 while the display is still tried
// (it never gets to give up). After the window, a stop ends it with 0 too, whatever its
// display thread waits for.
TEST_F(Program, WithAnXServerThatTakesTheConnectionAndNeverAnswersAStopEndsItWithZero)
{
    struct Case {
        const char* pszName;
        bool bLog;         // the debug output on stderr
        bool bAfterWindow; // the server stops once the window is there
    };
    Case const cases[] = {
        { "a server stopped before the program starts", true, false },
        { "the same with the debug output off", false, false },
        { "a server stopped once the window is there", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        PeerProcess server = StartXvfb();
        std::string const display = ":" + server.ReadLine(20000);
        ASSERT_NE(display, ":");
        if (!c.bAfterWindow) {
            ASSERT_TRUE(server.Signal(SIGSTOP));
        }
        std::vector<std::string> environment = RealWindowEnvironment(display);
        if (!c.bLog)
            environment.push_back("VIREKO_LOG=off");
        PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
        ASSERT_TRUE(program.Started());
        // Bounds on a hang, not speeds.
        std::string seen;
        if (c.bAfterWindow) {
            std::string window;
            ASSERT_TRUE(WaitForRealWindow(display, program, window));
            ASSERT_TRUE(server.Signal(SIGSTOP));
        } else {
            std::string const line = ReadUntil(program, "the screen is headless", RealWindowWaitMs(), &seen);
            ASSERT_NE(line.find("the display DISPLAY=" + display + " does not answer (its server took the connection and said nothing"),
                      std::string::npos)
                << line << "\n" << seen << program.ReadRest();
        }
        program.Signal(SIGTERM);
        int const code = program.Wait(30000);
        std::string const rest = program.ReadRest();
        EXPECT_EQ(code, 0) << seen << rest;
        EXPECT_EQ(rest.find("No real window could be opened"), std::string::npos) << rest;
        EXPECT_EQ(rest.find("Still running as the program ends"), std::string::npos) << rest;
        server.Signal(SIGCONT);
    }
}

// A Wayland socket that takes the connection and closes it (at once, after 1 s or after
// 3 s, when the question's 2 s are over), or libwayland's own server offering nothing,
// with SDL_VIDEODRIVER=wayland or with only WAYLAND_DISPLAY set: SDL is never given it
// (SDL's start ends the process on such a one). The program says that the screen is
// headless and why, and a stop ends it with 0.
TEST_F(Program, WithAWaylandCompositorThatClosesTheConnectionItRunsHeadlessAndAStopEndsItWithZero)
{
    struct Case {
        std::string name;
        const char* pszDelay; // when the socket closes; none: libwayland's server offering nothing
        bool bDriverNamed;    // SDL_VIDEODRIVER=wayland and a name in XDG_RUNTIME_DIR, else a path
        std::string why;
    };
    Case const cases[] = {
        { "closing at once, SDL_VIDEODRIVER=wayland", "0", true, "its compositor closed the connection without an answer" },
        { "closing after 1 s, SDL_VIDEODRIVER=wayland", "1", true, "its compositor closed the connection without an answer" },
        { "closing after 3 s, SDL_VIDEODRIVER=wayland", "3", true, "its compositor " },
        { "closing at once, only WAYLAND_DISPLAY", "0", false, "its compositor closed the connection without an answer" },
        { "closing after 1 s, only WAYLAND_DISPLAY", "1", false, "its compositor closed the connection without an answer" },
        { "closing after 3 s, only WAYLAND_DISPLAY", "3", false, "its compositor " },
        { "libwayland's server offering nothing", nullptr, true, "its compositor offers no compositor (wl_compositor)" },
    };
    std::string const runtime = m_root + "/run";
    std::filesystem::create_directories(runtime);
    int nCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wmtest::WaylandPeer const compositor = wmtest::StartWaylandPeer(runtime, c.pszDelay, "closing-" + std::to_string(nCase++));
        ASSERT_NE(compositor.name, "") << compositor.process->ReadRest();
        std::string const& name = compositor.name;
        std::string const display = c.bDriverNamed ? name : runtime + "/" + name;
        std::vector<std::string> environment = RealWindowEnvironment("");
        environment.insert(environment.end(), { "WAYLAND_DISPLAY=" + display, c.bDriverNamed ? "XDG_RUNTIME_DIR=" + runtime : "XDG_RUNTIME_DIR" });
        if (c.bDriverNamed)
            environment.push_back("SDL_VIDEODRIVER=wayland");
        PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
        ASSERT_TRUE(program.Started());
        std::string seen;
        // Bounds on a hang, not speeds.
        std::string const line = ReadUntil(program, "the screen is headless", RealWindowWaitMs(), &seen);
        EXPECT_NE(line.find("the display WAYLAND_DISPLAY=" + display), std::string::npos) << line << "\n" << seen << program.ReadRest();
        EXPECT_NE(line.find("does not answer (" + c.why), std::string::npos) << line;
        program.Signal(SIGTERM);
        int const code = program.Wait(60000);
        EXPECT_EQ(code, 0) << seen << program.ReadRest();
    }
}

// SDL_VIDEODRIVER lists x11 and wayland, in either order, and the X server takes the
// connection and says nothing: that server is never given to SDL, and the list's other
// driver is tried all the same (here on a Wayland socket that closes the connection at
// once). The line says why for each.
TEST_F(Program, WithADriverListEveryDriverOfTheListIsTried)
{
    PeerProcess server({ "/usr/bin/python3", DISPLAY_PEERS, "x11", "unix", "860", "silent" }, {});
    std::string const display = ":" + server.ReadLine(20000);
    ASSERT_NE(display, ":") << server.ReadRest();
    std::string const runtime = m_root + "/run";
    std::filesystem::create_directories(runtime);
    wmtest::WaylandPeer const compositor = wmtest::StartWaylandPeer(runtime, "0", "closing");
    ASSERT_NE(compositor.name, "") << compositor.process->ReadRest();
    for (const char* pszList : { "wayland,x11", "x11,wayland" }) {
        SCOPED_TRACE(pszList);
        std::vector<std::string> environment = RealWindowEnvironment(display);
        environment.insert(environment.end(), { "WAYLAND_DISPLAY=closing", "XDG_RUNTIME_DIR=" + runtime, std::string("SDL_VIDEODRIVER=") + pszList });
        PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
        ASSERT_TRUE(program.Started());
        std::string seen;
        // Bounds on a hang, not speeds.
        std::string const line = ReadUntil(program, "the screen is headless", RealWindowWaitMs(), &seen);
        EXPECT_NE(line.find("x11: its server took the connection and said nothing in"), std::string::npos) << line << "\n" << seen << program.ReadRest();
        EXPECT_NE(line.find("wayland: its compositor closed the connection without an answer"), std::string::npos) << line;
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(60000), 0) << seen << program.ReadRest();
    }
}

// A server that answers the program's first question and then never answers SDL's own
// connection (a scripted one here): SDL waits in its connect for ever. The program goes on
// headless after a few seconds, a count of the microphones (SDL's audio) does not wait
// for SDL's video, and once the display's time is up the program gives it up, as for a
// display that never answers: the line that says so comes, a box that waits for the window
// gets a headless screen's answer (a panic's box, after which the program ends with 1),
// and a stop ends it with 0, leaving the display thread inside SDL.
TEST_F(Program, AnXServerThatHangsInSdlsConnectHoldsNeitherTheMicrophonesNorTheBoxesNorTheStop)
{
    char const* const pszGaveUp = "No real window could be opened on DISPLAY=";
    for (bool bPanic : { false, true }) {
        SCOPED_TRACE(bPanic ? "a panic's box" : "a count of the microphones, then a stop");
        // On an abstract socket, which Xlib tries first.
        PeerProcess server({ "/usr/bin/python3", DISPLAY_PEERS, "x11", "unix", "820", "hold" }, {});
        std::string const display = ":" + server.ReadLine(20000);
        ASSERT_NE(display, ":") << server.ReadRest();
        PeerProcess twin({ VIREKO_TWIN, bPanic ? "panic" : "count" }, RealWindowEnvironment(display), 2);
        std::string seen;
        // Bounds on a hang, not speeds.
        if (!bPanic) {
            ASSERT_NE(ReadUntil(twin, "counted ", RealWindowWaitMs(), &seen), "") << seen << twin.ReadRest();
        }
        ASSERT_NE(ReadUntil(twin, pszGaveUp + display, RealWindowWaitMs(), &seen), "") << seen << twin.ReadRest();
        EXPECT_NE(seen.find("No real window yet: SDL has not opened the display DISPLAY=" + display), std::string::npos) << seen;
        if (!bPanic)
            twin.Signal(SIGTERM);
        int const code = twin.Wait(bPanic ? RealWindowWaitMs() : 30000);
        std::string const rest = twin.ReadRest();
        EXPECT_EQ(code, bPanic ? 1 : 0) << seen << rest;
        EXPECT_NE(rest.find("Left running as the program ends: the real window's display thread"), std::string::npos) << rest;
    }
}

// Once the display is given up the program runs on without a window: the line that says so
// tells how to end it, and that way ends it with 0.
TEST_F(Program, WhenItGivesTheDisplayUpItSaysHowToEndIt)
{
    std::vector<std::string> environment = RealWindowEnvironment(testsupport::UnusedDisplay(500));
    environment.push_back("VIREKO_LOG=off");
    PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
    ASSERT_TRUE(program.Started());
    std::string const pid = std::to_string(program.Pid());
    std::string seen;
    // A bound on a hang: the display is tried for ten seconds.
    std::string const line = ReadUntil(program, "No real window could be opened", RealWindowWaitMs(), &seen);
    ASSERT_NE(line, "") << seen << program.ReadRest();
    EXPECT_NE(line.find("End it with Ctrl+C in its terminal, or with SIGTERM to its process " + pid + " (kill " + pid + ")."),
              std::string::npos)
        << line;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(60000), 0) << program.ReadRest();
}

// A server that comes up after the program (or answers late under load) still gets the
// real window, with the whole screen that the program drew meanwhile.
TEST_F(Program, InARealWindowItWaitsForAnXServerThatComesUpAfterIt)
{
    std::string const display = testsupport::UnusedDisplay(700);
    PeerProcess program({ VIREKO_PROGRAM }, RealWindowEnvironment(display), 2);
    // Its first try has failed once it says so: the server is late.
    std::string seen;
    ASSERT_NE(ReadUntil(program, "the screen is headless", 60000, &seen), "") << seen << program.ReadRest();
    PeerProcess server({ "/usr/bin/Xvfb", display, "-screen", "0", "1024x900x24", "-nolisten", "tcp" }, {}, 2);
    auto const shot = testsupport::WaitForHandsetWindow(display, MenuBarPainted, REAL_WINDOW_WAIT);
    ASSERT_TRUE(shot.bAccepted) << "no painted 480x800 window " << shot.Describe() << "\n" << program.ReadRest();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
    std::string const rest = program.ReadRest();
    EXPECT_NE(rest.find("answered: the real window shows the screen"), std::string::npos) << rest;
}

// A turn on a laptop's desktop (1366x768): the window takes the turned screen's size fitted
// to the desktop as at its opening (at most nine tenths of its height and width, the
// screen's aspect kept) and stays on the desktop, from either natural orientation.
TEST_F(Program, InARealWindowATurnKeepsTheWindowOnTheDesktop)
{
    struct Case {
        const char* pszScreen;
        int nWidth, nHeight;
    };
    Case const cases[] = { { "800x480", 800, 480 }, { "480x800", 480, 800 } };
    std::string const shotDir = testsupport::ScratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszScreen);
        PeerProcess server(XvfbCommand("1366x768x24"), {}, 3);
        std::string const display = ":" + server.ReadLine(20000);
        ASSERT_NE(display, ":");
        testsupport::WindowPlace const root = testsupport::PlaceOfWindow(display, "root");
        ASSERT_EQ(root.nWidth, 1366);
        ASSERT_EQ(root.nHeight, 768);
        std::vector<std::string> environment = RealWindowEnvironment(display);
        environment.push_back(std::string("VIREKO_SCREEN_SIZE=") + c.pszScreen);
        PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
        // The window for the screen at width x height as the X server places it, once it
        // has the size fitted to the desktop (no window manager here takes a part of it).
        auto placed = [&](int width, int height) {
            int fitWidth = width, fitHeight = height;
            platform::display::FitToDesktop({ 0, 0, root.nWidth, root.nHeight }, fitWidth, fitHeight);
            testsupport::WindowPlace place;
            bool const sized = Within(REAL_WINDOW_WAIT, std::chrono::milliseconds(100), [&] {
                place = testsupport::PlaceOfHandsetWindow(display);
                return place.nWidth == fitWidth && place.nHeight == fitHeight;
            });
            EXPECT_TRUE(sized) << "no " << fitWidth << "x" << fitHeight << " window; the last was " << place.nWidth << "x"
                               << place.nHeight << "\n" << program.ReadRest();
            return place;
        };
        auto inside = [&](const testsupport::WindowPlace& place) {
            int const b = place.nBorder;
            return ::testing::AssertionResult(place.nX - b >= 0 && place.nY - b >= 0 && place.nX + place.nWidth + b <= root.nWidth
                                              && place.nY + place.nHeight + b <= root.nHeight)
                << place.nWidth << "x" << place.nHeight << " at " << place.nX << "," << place.nY << " with a border of " << b;
        };
        std::string const shots = shotDir + "/" + c.pszScreen;
        testsupport::WindowPlace place = placed(c.nWidth, c.nHeight);
        ASSERT_FALSE(place.id.empty());
        // SDL may replace its first window once the renderer is made: the keys go to the one
        // that shows the screen.
        bool const painted = Within(REAL_WINDOW_WAIT, std::chrono::milliseconds(100), [&] {
            place = testsupport::PlaceOfHandsetWindow(display);
            std::string const rgb = place.id.empty() ? std::string() : testsupport::CaptureWindowRgb(display, place.id, std::chrono::seconds(10));
            return rgb.size() == static_cast<size_t>(place.nWidth) * place.nHeight * 3 && rgb.find_first_not_of('\0') != std::string::npos;
        });
        ASSERT_TRUE(painted) << "the window shows nothing\n" << program.ReadRest();
        EXPECT_TRUE(inside(place)) << "as it opened";
        SaveWindowPng(display, place.id, shots + "-opened.png");
        // F5 turns the screen; the pointer on the window gives it the keyboard.
        for (int nTurn = 1; nTurn <= 2; ++nTurn) {
            SCOPED_TRACE(testing::Message() << "turn " << nTurn);
            ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + display + " xdotool mousemove --window " + place.id + " 20 20 key F5 2>&1").nStatus, 0);
            place = nTurn == 1 ? placed(c.nHeight, c.nWidth) : placed(c.nWidth, c.nHeight);
            ASSERT_FALSE(place.id.empty());
            EXPECT_TRUE(inside(place));
            SaveWindowPng(display, place.id, shots + "-turn" + std::to_string(nTurn) + ".png");
        }
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
    }
}

// What another client sees of the window from the moment the server reports it turned (its
// new size, then its new place) is the turned screen: the menu bar along its new bottom
// edge, never the screen of before left in a window of the new size. Four turns of a
// 480x800 screen on a desktop where both orientations fit unscaled.
TEST_F(Program, InARealWindowATurnShowsOnlyTheTurnedScreen)
{
    PeerProcess server = StartXvfb();
    std::string const display = ":" + server.ReadLine(20000);
    ASSERT_NE(display, ":");
    PeerProcess program({ VIREKO_PROGRAM }, RealWindowEnvironment(display), 2);
    auto const shot = testsupport::WaitForHandsetWindow(display, MenuBarPainted, REAL_WINDOW_WAIT);
    ASSERT_TRUE(shot.bAccepted) << "no painted 480x800 window " << shot.Describe() << "\n" << program.ReadRest();
    // The menu bar along the screen's bottom, 52 pixels high: its top line RGB(96, 100, 112)
    // and its face RGB(28, 30, 36), through RGB565 and widened as the window shows them.
    auto showsTurnedScreen = [](const testsupport::CWindowWatch::Capture& c) {
        auto at = [&](int x, int y) { return RgbAt(c.rgb, c.nWidth, x, y); };
        std::vector<int> const line { 99, 101, 115 }, face { 24, 28, 33 };
        for (int x : { 10, c.nWidth - 11 })
            if (at(x, c.nHeight - 52) != line || at(x, c.nHeight - 1) != face)
                return false;
        return true;
    };
    std::string const shots = testsupport::ScratchDir();
    for (int nTurn = 1; nTurn <= 4; ++nTurn) {
        SCOPED_TRACE(testing::Message() << "turn " << nTurn);
        int const nWidth = nTurn % 2 ? 800 : 480, nHeight = nTurn % 2 ? 480 : 800;
        testsupport::CWindowWatch watch(display, shot.window);
        ASSERT_TRUE(watch.Watches()) << watch.Why();
        ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + display + " xdotool mousemove --window " + shot.window + " 20 20 key F5 2>&1").nStatus, 0);
        bool const bTurned = Within(REAL_WINDOW_WAIT, std::chrono::milliseconds(100), [&] {
            testsupport::WindowPlace const place = testsupport::PlaceOfWindow(display, shot.window);
            if (place.nWidth != nWidth || place.nHeight != nHeight)
                return false;
            std::string const rgb = testsupport::CaptureWindowRgb(display, shot.window);
            return rgb.size() == static_cast<size_t>(nWidth) * nHeight * 3 && showsTurnedScreen({ nWidth, nHeight, rgb });
        });
        std::vector<testsupport::CWindowWatch::Capture> const captures = watch.Stop();
        ASSERT_TRUE(bTurned) << "the window never showed the screen turned to " << nWidth << "x" << nHeight << "\n" << program.ReadRest();
        int nAtNewSize = 0;
        for (size_t i = 0; i < captures.size(); ++i) {
            const auto& c = captures[i];
            if (c.nWidth != nWidth || c.nHeight != nHeight)
                continue;
            ++nAtNewSize;
            std::string const name = shots + "/turn" + std::to_string(nTurn) + "-change" + std::to_string(i) + ".png";
            testsupport::SaveRgbPng(c.rgb, c.nWidth, c.nHeight, name);
            EXPECT_TRUE(showsTurnedScreen(c)) << "change " << i << " of the window shows another screen at its new size: " << name;
        }
        EXPECT_GT(nAtNewSize, 0) << "the server reported no change of the window to " << nWidth << "x" << nHeight;
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

// The mouse wheel scrolls what Up and Down scroll, three of them a notch: on a landscape
// screen the main menu shows six of its rows a page, and two notches down go past its sixth
// row, which pages it (its rows move up); the help page, whose text runs below the screen and
// which has nothing to focus, moves by six of the panel's steps, min(window height / 8,
// panel height / 4), or to its end. The twin opens each and says when it rests, with the
// screen it drew then (and for the help page those heights and its text's), which the window
// is waited for.
struct WheelCase {
    const char* pszMode;
    const char* pszScreen;
    int nWidth, nHeight;
};

void PrintTo(const WheelCase& c, std::ostream* pOut) { *pOut << c.pszMode; }

// Each case a test of its own: each starts an X server and the program under the thread
// sanitizer, which together took close to a minute one after the other.
class ProgramWheel : public Program, public ::testing::WithParamInterface<WheelCase> { };

TEST_P(ProgramWheel, InARealWindowTheWheelPagesTheMainMenuAndScrollsTheHelpPage)
{
    const WheelCase& c = GetParam();
    std::string const shots = testsupport::ScratchDir();
    PeerProcess server = StartXvfb();
    std::string const display = ":" + server.ReadLine(20000);
    ASSERT_NE(display, ":");
    std::string const file = m_root + "/" + c.pszMode + ".raw";
    std::vector<std::string> environment = RealWindowEnvironment(display);
    environment.push_back(std::string("VIREKO_SCREEN_SIZE=") + c.pszScreen);
    PeerProcess program({ VIREKO_TWIN, c.pszMode, file }, environment, 2);
    std::string seen;
    std::string const line = ReadUntil(program, c.pszMode, static_cast<int>(REAL_WINDOW_WAIT.count()) * 1000, &seen);
    // The menu's place; the page below its title bar.
    RECT rect { 0, 100, c.nWidth, c.nHeight };
    int nWanted = 0;
    if (std::string(c.pszMode) == "menu") {
        ASSERT_EQ(std::sscanf(line.c_str(), "menu %d %d %d %d", &rect.left, &rect.top, &rect.right, &rect.bottom), 4)
            << line << "\n" << seen << program.ReadRest();
    } else {
        int nWindow = 0, nPanel = 0, nText = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "help %d %d %d", &nWindow, &nPanel, &nText), 3) << line << "\n" << seen << program.ReadRest();
        int const nStep = std::max(1, std::min(nWindow / 8, nPanel / 4));
        // Two notches: six steps, or less where the text ends; one press a notch would go
        // two steps only.
        ASSERT_GT(nText - nPanel, 2 * nStep) << "the page is too short to tell one press a notch from three: " << line;
        nWanted = std::min(6 * nStep, nText - nPanel);
    }
    auto const [window, before] = WaitForSavedScreen(display, testsupport::ReadFileBytes(file), c.nWidth, c.nHeight, rect);
    ASSERT_FALSE(before.empty()) << "the window never showed what the twin drew\n" << seen << program.ReadRest();
    // Over the middle; for the menu, a band of columns inside its body, left of its page
    // buttons.
    POINT const middle { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    bool const bMenu = std::string(c.pszMode) == "menu";
    int const nShift = WheelShift(display, window, before, c.nWidth, c.nHeight, middle, 2, bMenu ? rect.left + 20 : 0,
                                  bMenu ? rect.right - 90 : c.nWidth, shots + "/" + c.pszMode + "-wheel-down", nWanted);
    EXPECT_GT(nShift, 0) << "the picture did not move up (" << shots << ")\n" << program.ReadRest();
    if (nWanted != 0) {
        EXPECT_EQ(nShift, nWanted) << "the page did not move by two notches' presses (" << shots << ")\n" << program.ReadRest();
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgramWheel,
    ::testing::Values(WheelCase { "menu", "800x480", 800, 480 }, WheelCase { "help", "480x640", 480, 640 }),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.pszMode); });

// A playlist of a thousand rows in a real window, its keys and wheel as a user's desktop
// gives them: 600 presses of Down 2 ms apart move the focus by 600 rows, however the focus
// passes from row to row meanwhile; then 100 notches of the wheel 5 ms apart, faster than
// the list is drawn, move it by their 300 presses, and the window shows the list on its way
// there, not only where it starts and where it ends. The twin answers Z with the focused
// row once it has taken every press before it.
TEST_F(Program, InARealWindowABurstOfPressesAndAFastSpinOfTheWheelMoveTheFocusByEveryPress)
{
    PeerProcess server = StartXvfb();
    std::string const display = ":" + server.ReadLine(20000);
    ASSERT_NE(display, ":");
    std::vector<std::string> environment = RealWindowEnvironment(display);
    environment.push_back("VIREKO_SCREEN_SIZE=480x800");
    PeerProcess program({ VIREKO_TWIN, "playlist", m_root + "/playlist.raw", "1000" }, environment, 2);
    std::string seen;
    ASSERT_EQ(ReadUntil(program, "playlist", RealWindowWaitMs(), &seen), "playlist") << seen << program.ReadRest();
    std::string window;
    ASSERT_TRUE(WaitForRealWindow(display, program, window));
    auto const xdotool = [&](const std::string& arguments) {
        return testsupport::RunCommand("DISPLAY=" + display + " xdotool " + arguments + " 2>&1").nStatus;
    };
    auto const focusedRow = [&]() {
        int nRow = -1;
        EXPECT_EQ(xdotool("key z"), 0);
        std::string const line = ReadUntil(program, "row ", RealWindowWaitMs(), &seen);
        EXPECT_EQ(std::sscanf(line.c_str(), "row %d", &nRow), 1) << seen << program.ReadRest();
        return nRow;
    };
    // The keys go to the window under the pointer.
    ASSERT_EQ(xdotool("mousemove --window " + window + " 240 400"), 0);
    ASSERT_EQ(focusedRow(), 0);

    std::string presses = "key --delay 2";
    for (int i = 0; i < 600; ++i)
        presses += " Down";
    ASSERT_EQ(xdotool(presses), 0);
    EXPECT_EQ(focusedRow(), 600) << seen << program.ReadRest();

    // The rows of the list left of its scroll bar, as the window shows them.
    auto const list = [](const std::string& rgb) {
        std::string band;
        for (int y = 80; y < 740; ++y)
            band.append(rgb, (static_cast<size_t>(y) * 480) * 3, 450 * 3);
        return band;
    };
    auto const whole = [](const std::string& rgb) { return rgb.size() == 480u * 800 * 3; };
    std::string const before = testsupport::CaptureAtRest(display, window, 480, 80, 740, REAL_WINDOW_WAIT);
    ASSERT_TRUE(whole(before)) << program.ReadRest();
    std::vector<std::string> captures;
    std::atomic<bool> bSpun { false };
    std::thread watch([&] {
        while (!bSpun.load())
            if (std::string rgb = testsupport::CaptureWindowRgb(display, window); whole(rgb))
                captures.push_back(std::move(rgb));
    });
    EXPECT_EQ(xdotool("click --repeat 100 --delay 5 5"), 0);
    EXPECT_EQ(focusedRow(), 900) << seen << program.ReadRest();
    std::string const after = testsupport::CaptureAtRest(display, window, 480, 80, 740, REAL_WINDOW_WAIT);
    bSpun = true;
    watch.join();
    ASSERT_TRUE(whole(after)) << program.ReadRest();
    std::string const shots = testsupport::ScratchDir();
    testsupport::SaveRgbPng(before, 480, 800, shots + "/spin-before.png");
    testsupport::SaveRgbPng(after, 480, 800, shots + "/spin-after.png");
    int nOnTheWay = 0;
    std::string const start = list(before), end = list(after);
    for (const std::string& capture : captures)
        if (std::string const band = list(capture); band != start && band != end && nOnTheWay++ == 0)
            testsupport::SaveRgbPng(capture, 480, 800, shots + "/spin-on-the-way.png");
    EXPECT_GT(nOnTheWay, 0) << "of " << captures.size() << " captures while the wheel turned, none showed the list between "
                            << "where it started and where it ended (" << shots << ")\n" << program.ReadRest();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

// The real window's thread draws until the program's end, which joins it before exit()
// runs the renderer's destructors: six programs at once, each stopped while it draws.
TEST_F(Program, InARealWindowAStopWhileItDrawsEndsWithZeroEachTime)
{
    int const nAtOnce = 6;
    std::vector<std::unique_ptr<PeerProcess>> servers, programs;
    std::vector<std::string> displays;
    for (int i = 0; i < nAtOnce; ++i) {
        servers.push_back(std::make_unique<PeerProcess>(XvfbCommand(), std::vector<std::string> {}, 3));
        displays.push_back(":" + servers.back()->ReadLine(60000));
        ASSERT_NE(displays.back(), ":");
        std::string const root = m_root + "/run" + std::to_string(i);
        programs.push_back(std::make_unique<PeerProcess>(std::vector<std::string> { VIREKO_PROGRAM },
            RealWindowEnvironment(displays.back(), root), 2));
    }
    std::vector<std::string> windows(nAtOnce);
    for (int i = 0; i < nAtOnce; ++i)
        ASSERT_TRUE(WaitForRealWindow(displays[i], *programs[i], windows[i]));
    // Taps on the two tabs, each a new frame, on every window at once; the stop comes right
    // behind the last, while frames are still on their way.
    std::string command;
    for (int i = 0; i < nAtOnce; ++i) {
        command += "(DISPLAY=" + displays[i] + " xdotool";
        for (int n = 0; n < 80; ++n)
            for (char const* x : { "360", "120" })
                command += " mousemove --window " + windows[i] + " " + x + " 50 click 1 sleep 0.03";
        command += " >/dev/null 2>&1) & ";
    }
    EXPECT_EQ(testsupport::RunCommand(command + "wait").nStatus, 0);
    for (auto& program : programs)
        program->Signal(SIGTERM);
    for (int i = 0; i < nAtOnce; ++i) {
        SCOPED_TRACE(testing::Message() << "program " << i);
        // A sanitizer's report (thread sanitizer's exit code is 66) is on its stderr.
        EXPECT_EQ(programs[i]->Wait(60000), 0) << programs[i]->ReadRest();
    }
}

// The program's end keeps its own order, whatever a sanitizer happens to see: once main
// has ended the platform, no thread that the platform started still runs (a thread that
// did would be named on stderr and the program would end with 1). Headless, and in a real
// window that has played a touch sound.
TEST_F(Program, ItsEndLeavesNoThreadOfThePlatformRunning)
{
    for (bool bRealWindow : { false, true }) {
        SCOPED_TRACE(bRealWindow ? "in a real window, after a touch sound" : "headless");
        std::unique_ptr<PeerProcess> server;
        std::string display;
        std::vector<std::string> environment = Environment();
        if (bRealWindow) {
            server = std::make_unique<PeerProcess>(XvfbCommand(), std::vector<std::string> {}, 3);
            display = ":" + server->ReadLine(20000);
            ASSERT_NE(display, ":");
            // SDL chooses its video driver as on a user's desktop; the audio device of its
            // dummy driver gives the touch sound its threads. Python's wave module writes
            // the sound that a tap on a tab plays.
            environment = RealWindowEnvironment(display);
            ASSERT_EQ(testsupport::RunCommand("python3 -c " + testsupport::Quote("import wave,sys\n"
                                                                                 "w=wave.open(sys.argv[1],'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
                                                                                 "w.writeframes(bytes(16000))\n")
                                              + " " + testsupport::Quote(m_root + "/device/26_Tap_touch.wav"))
                          .nStatus,
                      0);
        }
        PeerProcess program({ VIREKO_PROGRAM }, environment, 2);
        ASSERT_TRUE(program.Started());
        if (bRealWindow) {
            // A tap before the first frame is painted (the menu bar's corner no longer black)
            // is lost, and one may be lost under load: a tab is tapped until it plays.
            auto const shot = testsupport::WaitForHandsetWindow(display, MenuBarPainted, REAL_WINDOW_WAIT);
            ASSERT_TRUE(shot.bAccepted) << "no painted 480x800 window " << shot.Describe() << "\n" << program.ReadRest();
            std::string said;
            bool const bPlayed = Within(REAL_WINDOW_WAIT, std::chrono::milliseconds(0), [&] {
                testsupport::RunCommand("DISPLAY=" + display + " xdotool mousemove --window " + shot.window + " 360 50 click 1");
                for (std::string line; !(line = program.ReadLine(1000)).empty();) {
                    said += line + "\n";
                    if (line.find("26_Tap_touch.wav (played)") != std::string::npos)
                        return true;
                }
                return false;
            });
            ASSERT_TRUE(bPlayed) << "no touch sound played; the program said:\n" << said << program.ReadRest();
        } else {
            ASSERT_TRUE(WaitForWindow(60000)) << program.ReadRest();
        }
        program.Signal(SIGTERM);
        int const code = program.Wait(60000);
        std::string const rest = program.ReadRest();
        EXPECT_EQ(rest.find("Still running as the program ends"), std::string::npos) << rest;
        EXPECT_EQ(code, 0) << rest;
    }
}

// A recording counts the microphones, which starts SDL's audio; with SDL's ALSA driver
// (which a machine without a sound server gets) that runs a thread watching for devices.
// The platform's end ends it too: one left running would be named, by the census or, for
// SDL's own threads, by the twin.
TEST_F(Program, ItsEndLeavesNoThreadThatACountOfTheMicrophonesStarted)
{
    std::vector<std::string> environment = Environment();
    environment.push_back("SDL_AUDIODRIVER=alsa");
    PeerProcess twin({ VIREKO_TWIN, "count" }, environment, 2);
    std::string seen;
    ASSERT_NE(ReadUntil(twin, "counted ", RealWindowWaitMs(), &seen), "") << seen << twin.ReadRest();
    twin.Signal(SIGTERM);
    int const code = twin.Wait(60000);
    std::string const rest = twin.ReadRest();
    EXPECT_EQ(rest.find("still runs after the end"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("Still running as the program ends"), std::string::npos) << rest;
    EXPECT_EQ(code, 0) << rest;
}

// Xlib would end the program with exit() under its running threads, which aborted it.
TEST_F(Program, InARealWindowItEndsWithOneWhenItsDisplayGoesAwayOrItsWindowIsDestroyed)
{
    for (bool bDestroy : { false, true }) {
        SCOPED_TRACE(bDestroy ? "window destroyed" : "display gone");
        PeerProcess server = StartXvfb();
        std::string const display = ":" + server.ReadLine(20000);
        ASSERT_NE(display, ":");
        PeerProcess program({ VIREKO_PROGRAM }, RealWindowEnvironment(display), 2);
        std::string window;
        ASSERT_TRUE(WaitForRealWindow(display, program, window));
        if (bDestroy) {
            // SDL may replace its first window once the renderer is made: destroy the one
            // the server lists then.
            bool bDestroyed = false;
            for (int nTry = 0; nTry < 20 && !bDestroyed; ++nTry) {
                ASSERT_TRUE(WaitForRealWindow(display, program, window));
                bDestroyed = testsupport::RunCommand("DISPLAY=" + display + " xdotool windowclose " + window + " 2>/dev/null").nStatus == 0;
            }
            ASSERT_TRUE(bDestroyed);
        } else {
            server.Signal(SIGTERM);
        }
        std::string seen;
        EXPECT_NE(ReadUntil(program, "; the program ends", 20000, &seen), "") << seen << program.ReadRest();
        int const code = program.Wait(20000);
        EXPECT_EQ(code, 1) << seen << program.ReadRest();
    }
}

} // namespace
