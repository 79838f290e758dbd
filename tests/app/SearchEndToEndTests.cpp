// Whole searches on the screen against the local search service, with a WAV file as the
// microphone: in process and headless (the application object, its real recorder, HTTP
// core and players; the test taps as a user would), and the program itself in a real
// window under Xvfb, driven by xdotool and captured with ImageMagick's import, which must
// show at rest exactly what the headless screen showed.

#include "audio/SoundCore.h"
#include "platform/device/telephony.h"
#include "platform/net/connmgr.h"
#include "service/Settings.h"
#include "tests/platform/PeerProcess.h"
#include "tests/screens/SearchScreensTesting.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"
#include "tests/support/SearchService.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

using namespace searchtest;

namespace {

using Clock = std::chrono::steady_clock;

class SearchEndToEnd : public SearchScreensTest {
protected:
    void SetUp() override
    {
        SearchScreensTest::SetUp();
        pt::ResetConnectionManager();
        // Six seconds of a hummed tone, then silence.
        m_mic = m_dir.File("mic.wav");
        ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 1 -b 16 " + testsupport::Quote(m_mic) + " synth 6 sine 330 vol 0.5").nStatus, 0);
        m_speaker = m_dir.File("speaker.wav");
        pt::SetDeviceSetting("MIC", "file:" + m_mic);
        pt::SetDeviceSetting("SPEAKER", "file:" + m_speaker);
    }
    // The application on the service, with its real recorder.
    void StartOnService(const char* pszMicPace)
    {
        pt::SetDeviceSetting("MIC_PACE", std::string(pszMicPace));
        Start();
        Search().m_bFakeRecorder = false;
        std::u16string const url = platform::Utf8ToUtf16(m_service.BaseUrl());
        for (const WCHAR* pszName : { u"url", u"singurl", u"graburl" })
            SetSettingString(pszName, url);
    }
    // Pumps in real time, with the 100 ms tick the shell's timer would post, until the
    // condition holds; false after the time-out.
    template <class Pred>
    bool PumpWithTicks(Pred pred, int nMilliseconds = 30000)
    {
        auto const deadline = Clock::now() + std::chrono::milliseconds(nMilliseconds);
        auto nextTick = Clock::now();
        for (;;) {
            Pump();
            if (pred())
                return true;
            if (Clock::now() > deadline)
                return false;
            if (Clock::now() >= nextTick) {
                CTickMessage::PostNew();
                nextTick += std::chrono::milliseconds(100);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void Wait(int nMilliseconds)
    {
        PumpWithTicks([] { return false; }, nMilliseconds);
    }
    CtlAdvButton* RecordButton() { return Current<CRecorderView>()->GetRecordButton()->GetButton(); }
    // The whole headless screen.
    static std::vector<uint16_t> Frame()
    {
        int const nWidth = GetSystemMetrics(SM_CXSCREEN), nHeight = GetSystemMetrics(SM_CYSCREEN);
        std::vector<uint16_t> frame;
        frame.reserve(static_cast<size_t>(nWidth) * nHeight);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                frame.push_back(pt::ScreenPixel(x, y));
        return frame;
    }
    static bool Drawn(CControl* pControl)
    {
        RECT const rc = pControl->GetScreenRect();
        uint16_t const first = pt::ScreenPixel(rc.left, rc.top);
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (pt::ScreenPixel(x, y) != first)
                    return true;
        return false;
    }
    // An X server of the test's own, with the pointer where the window will be, so that the
    // window has the input focus as it maps, as the headless screen is active from its start:
    // an activation that came only with the first click, late under load, focused the first
    // result row. Then the program under it, on a device of its own (the seeded handset
    // model, as in process) and the same service, its microphone the same file played at once.
    void StartInRealWindow()
    {
        m_pServer = std::make_unique<wmtest::PeerProcess>(
            std::vector<std::string> { "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1024x900x24", "-nolisten", "tcp" },
            std::vector<std::string> {}, 3);
        m_display = ":" + m_pServer->ReadLine(20000);
        ASSERT_NE(m_display, ":") << "Xvfb did not start";
        testsupport::RunCommand("DISPLAY=" + m_display + " xdotool mousemove 240 400 2>&1");
        std::string const root = m_dir.Path() + "/program";
        std::filesystem::create_directories(root + "/device");
        std::filesystem::create_directories(root + "/config");
        m_pProgram = std::make_unique<wmtest::PeerProcess>(std::vector<std::string> { VIREKO_PROGRAM },
            std::vector<std::string> { "VIREKO_DISPLAY", "DISPLAY=" + m_display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy",
                "VIREKO_CONFIG_ROOT=" + root + "/config", "VIREKO_DEVICE_ROOT=" + root + "/device", "VIREKO_INSTANCE_SCOPE=" + root,
                "VIREKO_DEVICE_MODEL=", "VIREKO_PROGRAM_DIR=" + std::string(VIREKO_PROGRAM_OUTPUT_DIR), "VIREKO_LOG",
                "VIREKO_SERVICE_URL=" + m_service.BaseUrl(), "VIREKO_MIC=file:" + m_mic, "VIREKO_MIC_PACE=fast", "VIREKO_SPEAKER=null",
                "ASAN_OPTIONS=detect_leaks=0" },
            2);
        ASSERT_TRUE(m_pProgram->Started());
    }
    void Save(const std::string& name)
    {
        if (const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR"))
            pt::SaveScreenPng(std::string(pszDir) + "/end-to-end-" + name + ".png");
    }
    // A grab search from the home view until its results rest on the screen.
    void GrabSearch()
    {
        TapOn(Current<CRecorderView>()->GetGrabTab());
        ASSERT_EQ(*GetSearchModeSetting(), 1);
        TapOn(RecordButton());
        ASSERT_TRUE(PumpWithTicks([&] { return ViewId() == EViewResults; })) << "view " << ViewId();
        Wait(300);
    }

    testsupport::CTempDir m_dir;
    testsupport::CSearchServicePeer m_service;
    std::string m_mic;
    std::string m_speaker;
    // The real window's X server and program; the program ends first.
    std::unique_ptr<wmtest::PeerProcess> m_pServer;
    std::string m_display;
    std::unique_ptr<wmtest::PeerProcess> m_pProgram;
};

TEST_F(SearchEndToEnd, SingThenGrabShowTheirResultsAPreviewPlaysWithItsBarMovingAndARowOpens)
{
    StartOnService("4");
    // Sing: record, stop after three seconds of sound, wait for the results.
    TapOn(RecordButton());
    ASSERT_TRUE(Current<CRecorderView>()->IsRecordingLook());
    ASSERT_TRUE(PumpWithTicks([&] { return Search().GetRecorder() && Search().GetRecorder()->GetProgress() > 300; }, 20000));
    TapOn(RecordButton());
    // The searching view, unless the reply came within the tap's pumping already.
    EXPECT_TRUE(ViewId() == EViewSearching || ViewId() == EViewResults) << "view " << ViewId();
    Save("searching");
    ASSERT_TRUE(PumpWithTicks([&] { return ViewId() == EViewResults; })) << "view " << ViewId();
    EXPECT_EQ(m_service.LastField("search.upload", "params.type"), "singing");

    auto* pResults = Current<CResultsView>();
    ASSERT_NE(pResults, nullptr);
    CTrackListPanel* pList = pResults->GetList();
    int32_t const nRows = pList->GetRowCount();
    EXPECT_GT(nRows, 1);
    EXPECT_EQ(nRows, GetRecordingTrackCount(GetResultsList()));
    Wait(200);
    // The rows on the screen: every title visible in the list is drawn.
    for (int32_t i = 0; i < nRows && pList->GetRow(i)->GetTitle()->GetScreenRect().bottom < 740; ++i)
        EXPECT_TRUE(Drawn(pList->GetRow(i)->GetTitle())) << "row " << i;
    EXPECT_TRUE(pResults->GetCaption()->GetRightButton()->IsVisible()) << "a singing search offers other languages";

    // The first row's preview, streamed from the service and played into the file speaker.
    int32_t nPlayable = 0;
    while (nPlayable < nRows && !pList->HasPreview(nPlayable))
        ++nPlayable;
    ASSERT_LT(nPlayable, nRows);
    TapOn(pList->GetRow(nPlayable)->GetPreviewButton());
    CtlScrollBar* pBar = pList->GetRow(nPlayable)->GetProgressBar();
    ASSERT_TRUE(PumpWithTicks([&] { return pList->GetPlayingRow() == nPlayable && App().GetPreviewPosition() >= 1 && pBar->GetPage() > 0; }, 20000));
    int32_t const nFirstPage = pBar->GetPage();
    ASSERT_TRUE(PumpWithTicks([&] { return pBar->GetPage() > nFirstPage; }, 10000)) << "the bar stays at " << nFirstPage;
    EXPECT_TRUE(pBar->IsVisible());
    Save("playing");
    EXPECT_GT(std::filesystem::file_size(m_speaker), 44u) << "the speaker got the sound";

    // A tap on the row opens its page; the preview goes on.
    TapOn(pList->GetRow(nPlayable)->GetButton());
    EXPECT_EQ(ViewId(), EViewRecordingDetails);
    EXPECT_EQ(App().GetPreviewState(), EPreviewPlaying);
    EXPECT_EQ(*GetSelectedResultIndex(), nPlayable);

    // Home again, and a grab search: one track.
    App().GoHome();
    Pump();
    ASSERT_EQ(ViewId(), EViewRecorder);
    SetSettingDword(u"maximum_search_length", 5);
    GrabSearch();
    EXPECT_EQ(m_service.LastField("search.upload", "params.type"), "grabbing");
    ASSERT_NE(Current<CResultsView>(), nullptr);
    EXPECT_EQ(Current<CResultsView>()->GetList()->GetRowCount(), 1);
    EXPECT_FALSE(Current<CResultsView>()->GetCaption()->GetRightButton()->IsVisible());
    EXPECT_TRUE(Drawn(Current<CResultsView>()->GetList()->GetRow(0)->GetTitle()));
    Save("grab-results");
}

// The journals of device calls are the tests' own: a program that has not asked for them
// (the program itself never does) keeps none of its taps, sounds, power requests and sound
// devices, however many searches and previews it goes through.
TEST_F(SearchEndToEnd, ManySearchesPreviewsAndTapsLeaveNothingInTheJournalsOfAProgramThatKeepsNone)
{
    auto const sizes = [] {
        return std::vector<size_t> { pt::FeedbackJournal().size(), pt::PowerLog().size(), pt::WaveOutJournal().size(),
            pt::TelephonyJournal().size(), pt::MessageBoxes().size() };
    };
    auto const clear = [] {
        pt::ResetFeedback();
        pt::ResetPower();
        pt::ResetWaveOut();
        pt::ResetTelephony();
        pt::ClearMessageBoxes();
    };
    // A grab search, the first row's preview until it plays, home, and taps on the tabs.
    auto const cycle = [&] {
        GrabSearch();
        ASSERT_NE(Current<CResultsView>(), nullptr);
        TapOn(Current<CResultsView>()->GetList()->GetRow(0)->GetPreviewButton());
        ASSERT_TRUE(PumpWithTicks([&] { return App().GetPreviewPosition() >= 1; }, 20000)) << "the preview does not play";
        App().GoHome();
        Pump();
        ASSERT_EQ(ViewId(), EViewRecorder);
        for (int i = 0; i < 50; ++i)
            TapOn(i % 2 ? Current<CRecorderView>()->GetGrabTab() : Current<CRecorderView>()->GetSingTab());
    };
    struct KeptAgain {
        ~KeptAgain() { pt::KeepJournals(true); }
    } const keptAgain;
    StartOnService("fast");
    clear();
    ASSERT_NO_FATAL_FAILURE(cycle());
    std::vector<size_t> const kept = sizes();
    for (size_t journal : { 0, 1, 2 })
        EXPECT_GT(kept[journal], 0u) << "journal " << journal << " keeps nothing of a cycle while kept";

    clear();
    pt::KeepJournals(false);
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(cycle()) << "cycle " << i;
    EXPECT_EQ(sizes(), std::vector<size_t>(5, 0)) << "while kept, one cycle wrote " << ::testing::PrintToString(kept);
}

// ---------------------------------------------------------------------------------------

// X11's RGB888 of the window against the headless RGB565 widened as the window widens it
// (the top bits repeated): the pixels that differ, in the rows [nTop, nBottom) of the
// 480-pixel-wide screen.
int CountDiffering(const std::string& rgb, const std::vector<uint16_t>& frame, size_t nTop = 0, size_t nBottom = 800)
{
    if (rgb.size() != frame.size() * 3)
        return -1;
    int n = 0;
    for (size_t i = nTop * 480; i < std::min(frame.size(), nBottom * 480); ++i) {
        unsigned const p = frame[i], r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        n += static_cast<unsigned char>(rgb[i * 3]) != ((r << 3) | (r >> 2))
                || static_cast<unsigned char>(rgb[i * 3 + 1]) != ((g << 2) | (g >> 4))
                || static_cast<unsigned char>(rgb[i * 3 + 2]) != ((b << 3) | (b >> 2))
            ? 1
            : 0;
    }
    return n;
}

TEST_F(SearchEndToEnd, TheProgramInARealWindowShowsAtRestWhatTheHeadlessScreenShowed)
{
    // Headless, in process: the home view at rest, then a grab search's results at rest.
    StartOnService("fast");
    Wait(300);
    std::vector<uint16_t> const home = Frame();
    GrabSearch();
    ASSERT_NE(Current<CResultsView>(), nullptr);
    std::vector<uint16_t> const results = Frame();
    Stop();

    ASSERT_NO_FATAL_FAILURE(StartInRealWindow());
    std::string const& display = m_display;
    wmtest::PeerProcess& program = *m_pProgram;
    std::string window;
    // Until the window shows the frame (it may still be painting or moving), or the time
    // runs out: the program under the thread sanitizer on a loaded machine takes long to start.
    auto showsAtRest = [&](const std::vector<uint16_t>& frame, int& nDiffering) {
        auto const shot = testsupport::WaitForHandsetWindow(
            display, [&](const std::string& rgb) { return (nDiffering = CountDiffering(rgb, frame)) == 0; },
            std::chrono::seconds(120));
        window = shot.window;
        return ::testing::AssertionResult(shot.bAccepted) << shot.Describe() << "\n" << (shot.bAccepted ? "" : program.ReadRest());
    };
    auto click = [&](int x, int y) {
        ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + display + " xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)
            + " click 1 2>&1").nStatus, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };

    int nDiffering = -1;
    EXPECT_TRUE(showsAtRest(home, nDiffering)) << nDiffering << " pixels of the home view differ";
    ASSERT_FALSE(window.empty()) << "no 480x800 window was mapped";
    // The grab tab, then the record button (the view area is 748 high above the menu bar;
    // the button ends 13 px above it, 120 px high).
    click(360, 50);
    click(240, 675);
    EXPECT_TRUE(showsAtRest(results, nDiffering)) << nDiffering << " pixels of the grab results differ";
    program.Signal(SIGTERM);
    // A sanitizer's report (thread sanitizer's exit code is 66) is on the program's stderr.
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

// The mouse wheel over the results of a singing search (ten tracks, more than the screen
// shows) moves the list: three notches down (nine rows, from the first to the last) move its
// rows up, three up bring them down again to the list's top. Past either end the presses
// would go on into the title bar, as Up and Down do. The results are first waited for until
// the window shows them below the title bar (whose language button's caption may run on) as
// the headless screen showed them.
TEST_F(SearchEndToEnd, TheProgramInARealWindowScrollsItsResultsByTheWheel)
{
    StartOnService("fast");
    Wait(300);
    // The microphone's file plays at once and ends the recording by itself.
    TapOn(RecordButton());
    ASSERT_TRUE(PumpWithTicks([&] { return ViewId() == EViewResults; })) << "view " << ViewId();
    Wait(300);
    std::vector<uint16_t> const results = Frame();
    Stop();

    ASSERT_NO_FATAL_FAILURE(StartInRealWindow());
    std::string const& display = m_display;
    wmtest::PeerProcess& program = *m_pProgram;
    std::chrono::seconds const within(120);
    std::string const shots = testsupport::ScratchDir();
    auto shows = [&](const std::vector<uint16_t>& frame, const std::string& what) {
        int nDiffering = -1;
        auto const shot = testsupport::WaitForHandsetWindow(
            display, [&](const std::string& rgb) { return (nDiffering = CountDiffering(rgb, frame, 100, 748)) == 0; }, within);
        if (!shot.bAccepted)
            testsupport::SaveRgbPng(shot.rgb, 480, 800, shots + "/" + what + "-last.png");
        EXPECT_TRUE(shot.bAccepted) << what << ": " << nDiffering << " pixels differ " << shot.Describe() << " (the last capture in "
                                    << shots << ")\n" << program.ReadRest();
        return shot;
    };
    auto const home = testsupport::WaitForHandsetWindow(
        display, [](const std::string& rgb) { return rgb[(799 * 480 + 10) * 3 + 2] != 0; }, within);
    ASSERT_TRUE(home.bAccepted) << home.Describe() << "\n" << program.ReadRest();
    std::string const& window = home.window;
    auto send = [&](const std::string& what) {
        ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + display + " xdotool mousemove --window " + window + " " + what + " 2>&1").nStatus, 0);
    };
    auto moved = [&](const std::string& before, const char* pszWheel, int nDirection, const std::string& name) {
        send("240 400 click --repeat 3 --delay 60 " + std::string(pszWheel));
        std::string after;
        int const nShift = testsupport::WaitForPictureShift(display, window, before, 480, 0, 480, nDirection, within, after);
        testsupport::SaveRgbPng(before, 480, 800, shots + "/" + name + "-before.png");
        testsupport::SaveRgbPng(after, 480, 800, shots + "/" + name + "-after.png");
        EXPECT_EQ(nShift > 0 ? 1 : nShift < 0 ? -1 : 0, nDirection)
            << name << ": the picture did not move " << (nDirection > 0 ? "up" : "down") << " (" << shots << ")\n" << program.ReadRest();
        return after;
    };
    // The record button (sing mode is the first).
    send("240 675 click 1");
    auto const list = shows(results, "results");
    ASSERT_TRUE(list.bAccepted);
    std::string const down = moved(list.rgb, "5", 1, "results-wheel-down");
    ASSERT_FALSE(HasFailure());
    moved(down, "4", -1, "results-wheel-up");
    shows(results, "results-again");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20000), 0) << program.ReadRest();
}

} // namespace
