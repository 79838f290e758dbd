// The real window under a virtual X server: what the sdl backend shows is captured with
// xwd, an X tool of its own, and read back through ImageMagick.

#include "tests/platform/PeerProcess.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

using namespace wmtest;

namespace {

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Xvfb picks a free display itself and writes its number to descriptor 3.
        m_server = std::make_unique<PeerProcess>(
            std::vector<std::string> { "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1024x900x24", "-nolisten", "tcp" },
            std::vector<std::string> {}, 3);
        ASSERT_TRUE(m_server->Started());
        std::string number = m_server->ReadLine(20000);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        m_display = ":" + number;
    }
    void TearDown() override { m_server.reset(); }

    std::vector<std::string> Environment() const
    {
        // A user's desktop: the display, and no choice of screen or of SDL's video driver.
        // The peer's log goes to this test's output.
        return { "DISPLAY=" + m_display, "WAYLAND_DISPLAY", "VIREKO_DISPLAY", "SDL_VIDEODRIVER", "VIREKO_LOG",
                 "VIREKO_INSTANCE_SCOPE=process", "ASAN_OPTIONS=detect_leaks=0" };
    }

    // The window's pixels as RGB bytes, captured by the X server's own tools.
    std::string Capture(const std::string& windowId, int width, int height)
    {
        std::string rgb = testsupport::CaptureWindowRgb(m_display, windowId);
        EXPECT_EQ(rgb.size(), static_cast<size_t>(width) * height * 3) << "window size";
        return rgb;
    }

    static std::vector<int> At(const std::string& rgb, int width, int x, int y)
    {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        if (i + 2 >= rgb.size())
            return {};
        return { static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                 static_cast<unsigned char>(rgb[i + 2]) };
    }

    std::unique_ptr<PeerProcess> m_server;
    std::string m_display;
};

using Rgb = std::vector<int>;

// A bound on a hang for the peer's window (its log is in this test's output): under the
// thread sanitizer on a loaded machine the window takes long to open.
constexpr int REAL_WINDOW_WAIT = 120000;

} // namespace

TEST_F(RealWindow, ShowsTheHandsetScreenPixelForPixel)
{
    PeerProcess peer({ WINDOW_PEER, "picture" }, Environment());
    std::string ready = peer.ReadLine(REAL_WINDOW_WAIT);
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    std::string id = ready.substr(6);
    ASSERT_NE(id, "0");
    std::string rgb = Capture(id, 480, 800);
    // The picture's RGB565 colours, widened by repeating their top bits.
    EXPECT_EQ(At(rgb, 480, 10, 10), (Rgb { 255, 0, 0 }));
    EXPECT_EQ(At(rgb, 480, 470, 10), (Rgb { 0, 255, 0 }));
    EXPECT_EQ(At(rgb, 480, 10, 790), (Rgb { 0, 0, 255 }));
    EXPECT_EQ(At(rgb, 480, 470, 790), (Rgb { 132, 130, 132 }));
    EXPECT_EQ(At(rgb, 480, 239, 389), (Rgb { 255, 0, 0 }));
    EXPECT_EQ(At(rgb, 480, 240, 400), (Rgb { 255, 255, 255 }));
    EXPECT_EQ(At(rgb, 480, 0, 410), (Rgb { 0, 0, 255 }));
    peer.WriteLine("quit");
    EXPECT_EQ(peer.Wait(), 0) << peer.ReadRest();
}

TEST_F(RealWindow, MessageBoxesAreShownAndWaitForTheirAnswer)
{
    PeerProcess peer({ WINDOW_PEER, "box" }, Environment());
    std::string ready = peer.ReadLine(REAL_WINDOW_WAIT);
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    std::string rgb = Capture(ready.substr(6), 480, 800);
    // The box: 400 by 300 in the middle of the screen, its caption bar along its top in
    // RGB(32, 70, 140), which RGB565 keeps as 33, 69, 140; the picture around it.
    EXPECT_EQ(At(rgb, 480, 430, 255), (Rgb { 33, 69, 140 }));
    EXPECT_EQ(At(rgb, 480, 10, 10), (Rgb { 255, 0, 0 }));
    // Still waiting for its answer: nothing printed yet.
    EXPECT_EQ(peer.ReadLine(300), "");
    peer.WriteLine("press");
    EXPECT_EQ(peer.ReadLine(), "answered 1");
    EXPECT_EQ(peer.Wait(), 0) << peer.ReadRest();
}

TEST_F(RealWindow, TouchSoundsFromTheDeviceRootPlayOnTheSpeaker)
{
    // Python's wave module writes the sound; SDL's disk driver stands in for the speaker
    // and writes what it plays to a file.
    testsupport::CTempDir dir;
    std::string const root = dir.File("device");
    std::filesystem::create_directories(root);
    auto made = testsupport::RunCommand(
        "python3 -c " + testsupport::Quote(
            "import wave,sys\n"
            "w=wave.open(sys.argv[1],'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
            "w.writeframes(bytes((i*7)%251 for i in range(3200)))\n") + " " + testsupport::Quote(root + "/02_List Enter.wav"));
    ASSERT_EQ(made.nStatus, 0);
    std::vector<std::string> environment = Environment();
    environment.push_back("VIREKO_DEVICE_ROOT=" + root);
    environment.push_back("SDL_AUDIODRIVER=disk");
    environment.push_back("SDL_DISKAUDIOFILE=" + dir.File("speaker.raw"));
    PeerProcess peer({ WINDOW_PEER, "sound", "02_List Enter.wav" }, environment);
    ASSERT_EQ(peer.ReadLine(REAL_WINDOW_WAIT), "played 1");
    std::string expected;
    for (size_t i = 0; i < 3200; ++i)
        expected.push_back(static_cast<char>((i * 7) % 251));
    // The disk driver writes silence while nothing is queued, so a slow start (under the
    // sanitizers) puts zeros ahead of the sound: find the sound wherever it begins.
    std::string played;
    for (int i = 0; i < 400 && played.find(expected) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::filesystem::exists(dir.File("speaker.raw")))
            played = testsupport::ReadFileText(dir.File("speaker.raw"));
    }
    peer.WriteLine("quit");
    EXPECT_EQ(peer.Wait(), 0) << peer.ReadRest();
    EXPECT_NE(played.find(expected), std::string::npos) << played.size() << " bytes played";
}

// A box shown while the display does not answer waits for the real window, and gets the
// answer a headless screen gives once the display is given up.
TEST(RealWindowWithoutItsDisplay, ABoxWaitingForItIsAnsweredWhenTheDisplayIsGivenUp)
{
    PeerProcess peer({ WINDOW_PEER, "box" }, { "DISPLAY=" + testsupport::UnusedDisplay(600), "WAYLAND_DISPLAY", "VIREKO_DISPLAY",
                                              "SDL_VIDEODRIVER", "VIREKO_LOG", "VIREKO_INSTANCE_SCOPE=process", "ASAN_OPTIONS=detect_leaks=0" });
    EXPECT_EQ(peer.ReadLine(REAL_WINDOW_WAIT), "answered 1");
    EXPECT_EQ(peer.Wait(), 0) << peer.ReadRest();
}
