/*
 * Runs window, drawing and display-mode calls against the headless screen and checks what they
 * leave behind: pixels, window rectangles, message order and logged boxes. The painting tests that
 * need chosen colours share one map with the handler they install in the Recorder. They fill the
 * map after creating their windows and then pump, since a window's pixels change once WM_PAINT is
 * handled. The map outlives a test, so its users empty it on leaving. A simulated rotation also
 * needs a pump, because it does not happen inside the call that triggers it.
 */
#include "platform/device/simulation.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/platform/windows/WindowTestSupport.h"
#include "tests/support/Process.h"

using namespace wmtest;
namespace pt = platform::testing;

namespace {

using Painting = WindowTest;
using Orientation = WindowTest;
using MessageBoxes = WindowTest;

// Screen pixels read back as 5-6-5 values: full red is 31 << 11 = 0xF800, full green 63 << 5 =
// 0x07E0. Channels at 0 or 255 convert exactly, so the tests can compare with equality.
constexpr uint16_t RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F;

void FillWith(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

// Paints each window of the test class in the colour it is given.
std::map<HWND, COLORREF>& Colours()
{
    static std::map<HWND, COLORREF> colours;
    return colours;
}

bool PaintInColour(HWND h, UINT msg, WPARAM, LPARAM, LRESULT& result)
{
    if (msg != WM_PAINT || !Colours().count(h))
        return false;
    PAINTSTRUCT ps;
    // BeginPaint validates the update region. Without it the window would keep asking for WM_PAINT
    // and pumping until idle could not settle.
    HDC hdc = BeginPaint(h, &ps);
    // The fill reaches far past every edge of the windows painted here, so where the colour stops
    // is decided by clipping, which is what the tests measure.
    FillWith(hdc, RECT { -1000, -1000, 2000, 2000 }, Colours()[h]); // the context clips
    EndPaint(h, &ps);
    result = 0;
    return true;
}

// dmFields names the orientation as the one valid member, so the zeroed size is not taken as a
// request. With CDS_TEST the call overwrites the orientation with the current one.
DEVMODEW ModeWith(DWORD orientation)
{
    DEVMODEW mode {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    return mode;
}

} // namespace

TEST_F(Painting, WindowsPaintAtTheirPlaceClippedToThemAndToTheUpdate)
{
    Colours().clear();
    Recorder::Get().SetHandler(PaintInColour);
    HWND top = TopLevel(100, 200, 50, 40);
    HWND child = Child(top, 10, 10, 20, 20);
    Colours()[top] = RGB(255, 0, 0);
    Colours()[child] = RGB(0, 0, 255);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::ScreenPixel(100, 200), RED);
    // Right and bottom edges are exclusive: 50 by 40 at 100,200 covers x 100 to 149 and y 200 to
    // 239, so this is the last pixel and 150,239 is outside.
    EXPECT_EQ(pt::ScreenPixel(149, 239), RED);
    EXPECT_EQ(pt::ScreenPixel(150, 239), 0);
    EXPECT_EQ(pt::ScreenPixel(99, 200), 0);
    EXPECT_EQ(pt::ScreenPixel(110, 210), BLUE); // the child paints after its parent
    EXPECT_EQ(pt::ScreenPixel(129, 229), BLUE);
    // A rectangle reads row by row: across the window's corner, and off the screen as 0.
    EXPECT_EQ(pt::ScreenPixels(RECT { 148, 238, 151, 240 }), (std::vector<uint16_t> { RED, RED, 0, RED, RED, 0 }));
    EXPECT_EQ(pt::ScreenPixels(RECT { -1, -1, 1, 0 }), (std::vector<uint16_t> { 0, 0 }));
    EXPECT_TRUE(pt::ScreenPixels(RECT { 5, 5, 5, 9 }).empty());

    Colours()[top] = RGB(0, 255, 0);
    RECT corner { 0, 0, 5, 5 };
    // The handler again fills everything, but only client 0 to 4 is invalid, which is screen 100
    // to 104. Red at 105,205 shows that the paint was clipped to the update region.
    InvalidateRect(top, &corner, FALSE);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::ScreenPixel(104, 204), GREEN);
    EXPECT_EQ(pt::ScreenPixel(105, 205), RED);

    // A window partly off its parent draws only inside the parent.
    HWND overhang = Child(top, 40, 30, 30, 30);
    // 40,30 inside the parent is 140,230 on the screen, and the child would run to 169,259. The
    // parent ends at 149,239, so 145,235 is painted and 151,241 is cut off.
    Colours()[overhang] = RGB(0, 255, 0);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::ScreenPixel(145, 235), GREEN);
    EXPECT_EQ(pt::ScreenPixel(151, 241), 0);
    Colours().clear();
}

TEST_F(Painting, AWindowNeverPaintsOverItsChildrenOrTheWindowsAboveIt)
{
    Colours().clear();
    Recorder::Get().SetHandler(PaintInColour);
    HWND lower = TopLevel(0, 0, 100, 100);
    HWND upper = TopLevel(50, 50, 100, 100);
    HWND child = Child(lower, 0, 0, 20, 20);
    Colours()[lower] = RGB(255, 0, 0);
    Colours()[upper] = RGB(0, 0, 255);
    Colours()[child] = RGB(0, 255, 0);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::ScreenPixel(75, 75), BLUE);
    InvalidateRect(lower, nullptr, FALSE);
    // Only the parent was invalidated. The new colour would show if the child had been sent
    // WM_PAINT, and red would show if the parent had drawn across it; green rules out both.
    Colours()[child] = RGB(0, 0, 255);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::ScreenPixel(75, 75), BLUE);
    EXPECT_EQ(pt::ScreenPixel(49, 49), RED);
    EXPECT_EQ(pt::ScreenPixel(10, 10), GREEN); // the child was not asked to paint again
    // Brought forward, the lower window now covers the other.
    SetForegroundWindow(lower);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::ScreenPixel(75, 75), RED);
    EXPECT_EQ(pt::ScreenPixel(120, 120), BLUE);
    Colours().clear();
}

TEST_F(Painting, TheDefaultProcedureErasesWithTheClassBrushAndScreenContextsCoverAll)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    // The class holds this handle and the erase during painting uses it, so the brush is deleted
    // only after the last check.
    wc.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
    wc.lpszClassName = u"Erased";
    ASSERT_NE(RegisterClassW(&wc), 0);
    CreateWindowExW(0, u"Erased", u"", WS_VISIBLE, 10, 10, 20, 20, nullptr, nullptr, nullptr, nullptr);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::ScreenPixel(10, 10), GREEN);
    EXPECT_EQ(pt::ScreenPixel(30, 30), 0);

    int const presents = pt::PresentCount();
    HDC screen = GetWindowDC(nullptr);
    ASSERT_NE(screen, nullptr);
    FillWith(screen, RECT { 470, 790, 480, 800 }, RGB(0, 0, 255));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    EXPECT_EQ(pt::ScreenPixel(479, 799), BLUE);
    pt::PumpUntilIdle();
    EXPECT_EQ(pt::PresentCount(), presents + 1); // the screen went to the backend once
    EXPECT_STREQ(pt::DisplayBackendName(), "headless");
    DeleteObject(wc.hbrBackground);
}

TEST_F(Painting, TheSavedScreenReadsBackTheSameInImageMagick)
{
    Colours().clear();
    Recorder::Get().SetHandler(PaintInColour);
    Colours()[TopLevel(0, 0, 240, 400)] = RGB(255, 0, 0);
    // 0x84 >> 3 is 16 and 0x82 >> 2 is 32, giving 16 << 11 | 32 << 5 | 16 = 0x8410. Widening
    // returns 132, 130, 132 again, so this grey survives the round trip unchanged.
    Colours()[TopLevel(240, 400, 240, 400)] = RGB(0x84, 0x82, 0x84); // 0x8410 exactly
    pt::PumpUntilIdle();
    std::string png = testsupport::ScratchDir() + "/screen.png";
    ASSERT_TRUE(pt::SaveScreenPng(png));
    EXPECT_EQ(testsupport::RunCommand("pngcheck -q " + testsupport::Quote(png)).nStatus, 0);
    auto rgb = testsupport::RunCommand("/usr/bin/convert-im6.q16 " + testsupport::Quote(png) + " -depth 8 rgb:-");
    ASSERT_EQ(rgb.nStatus, 0);
    ASSERT_EQ(rgb.out.size(), 480u * 800u * 3u);
    auto at = [&](int x, int y) {
        size_t i = (static_cast<size_t>(y) * 480 + x) * 3;
        // Without the cast, bytes above 127 would come out negative where char is signed: 132
        // would read as -124.
        return std::vector<int> { static_cast<unsigned char>(rgb.out[i]), static_cast<unsigned char>(rgb.out[i + 1]),
                                  static_cast<unsigned char>(rgb.out[i + 2]) };
    };
    // 565 widened by repeating the top bits: 31 -> 255, 16 -> 132, 32 (of 63) -> 130.
    EXPECT_EQ(at(0, 0), (std::vector<int> { 255, 0, 0 }));
    EXPECT_EQ(at(239, 399), (std::vector<int> { 255, 0, 0 }));
    EXPECT_EQ(at(240, 400), (std::vector<int> { 132, 130, 132 }));
    EXPECT_EQ(at(479, 0), (std::vector<int> { 0, 0, 0 }));
    Colours().clear();
}

TEST_F(Orientation, TurningTheScreenSwapsItsSizeMovesFullScreenWindowsAndTellsEveryone)
{
    HWND main = FullScreen(u"Vireko");
    HWND fixed = TopLevel(10, 10, 50, 50);
    // Leaves 800 - 748 = 52 rows free. The turn must keep that gap, so the new height is 480 - 52
    // = 428.
    MoveWindow(main, 0, 0, 480, 748, FALSE); // room for a menu bar below
    pt::PumpUntilIdle();
    // An impossible orientation, so finding DMDO_DEFAULT afterwards proves that the query wrote
    // the field.
    DEVMODEW query = ModeWith(12345);
    ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &query, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(query.dmDisplayOrientation, DMDO_DEFAULT);

    std::vector<std::pair<HWND, UINT>> order;
    int width = 800;
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg == WM_WINDOWPOSCHANGED || (msg == WM_SETTINGCHANGE && wParam == SETTINGCHANGE_RESET))
            order.emplace_back(h, msg);
        // The check sits in the handler because the order matters: a window that reads the metrics
        // on this message must see the new size. width is captured by reference so the turn back
        // can expect 480.
        if (msg == WM_SETTINGCHANGE && h == main) {
            // By now the screen has its new size.
            EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
        }
        return false;
    });
    DEVMODEW turn = ModeWith(DMDO_90);
    ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &turn, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 428); // the same room below
    GetWindowRect(fixed, &r);
    EXPECT_EQ(r.right, 60);
    // One move, for the full-screen window alone, and then the setting change for both windows.
    // The order between those two is left open.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], std::make_pair(main, WM_WINDOWPOSCHANGED));
    EXPECT_EQ(order[1].second, WM_SETTINGCHANGE);
    EXPECT_EQ(order[2].second, WM_SETTINGCHANGE);
    query = ModeWith(0);
    ChangeDisplaySettingsEx(nullptr, &query, nullptr, CDS_TEST, nullptr);
    EXPECT_EQ(query.dmDisplayOrientation, DMDO_90);

    // Painting reaches the whole turned screen.
    HDC screen = GetDC(nullptr);
    FillWith(screen, RECT { 799, 479, 800, 480 }, RGB(0, 0, 255));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(pt::ScreenPixel(799, 479), BLUE);

    // No change, no news; a mode the handset does not know is refused.
    order.clear();
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &turn, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    DEVMODEW bad = ModeWith(3);
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &bad, nullptr, 0, nullptr), DISP_CHANGE_BADMODE);
    EXPECT_TRUE(order.empty());
    width = 480;
    DEVMODEW back = ModeWith(DMDO_DEFAULT);
    ChangeDisplaySettingsEx(nullptr, &back, nullptr, 0, nullptr);
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right, 480);
    EXPECT_EQ(r.bottom, 748);
}

TEST_F(Orientation, TheScreenSizeComesFromTheSetting)
{
    // The new size takes effect when the window manager is reset, so each change of the setting is
    // followed by a reset. Text that gives no size brings back 480 rather than keeping 240.
    pt::SetDeviceSetting("SCREEN_SIZE", std::string("240x320"));
    pt::ResetWindowManager();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
    pt::SetDeviceSetting("SCREEN_SIZE", std::string("nonsense"));
    pt::ResetWindowManager();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
}

TEST_F(MessageBoxes, HeadlessBoxesAreLoggedAndAnsweredAtOnce)
{
    pt::DebugCapture capture;
    HWND owner = TopLevel(0, 0, 10, 10);
    pt::PumpUntilIdle();
    EXPECT_EQ(MessageBoxW(nullptr, u"AppUi, 499: ", u"Runtime Panic", MB_ICONHAND), IDOK);
    EXPECT_EQ(MessageBoxW(owner, u"Unhandled exception", u"Error", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_TRUE(capture.Contains("Runtime Panic"));
    EXPECT_TRUE(capture.Contains("AppUi, 499: "));
    auto boxes = pt::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].hOwner, nullptr);
    EXPECT_EQ(boxes[0].caption, u"Runtime Panic");
    EXPECT_EQ(boxes[0].type, MB_ICONHAND);
    EXPECT_EQ(boxes[1].hOwner, owner);
    EXPECT_EQ(boxes[1].text, u"Unhandled exception");
    pt::SetMessageBoxHandler([](const pt::MessageBoxRecord& box) { return box.caption == u":(" ? 2 : IDOK; });
    EXPECT_EQ(MessageBoxW(nullptr, u"png_check_sig() failed", u":(", MB_OK), 2);
    // Nothing was left in the queue by a box.
    EXPECT_EQ(pt::PumpUntilIdle(), 0);
}

TEST_F(Orientation, TheRotateShortcutTurnsTheScreenUnlessASimulationTakesIt)
{
    HWND main = FullScreen(u"Vireko");
    pt::PumpUntilIdle();
    EXPECT_TRUE(platform::device::TriggerSimulation(platform::device::Simulation::RotateScreen));
    pt::PumpUntilIdle(); // it runs on the foreground window's thread
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_TRUE(platform::device::TriggerSimulation(platform::device::Simulation::RotateScreen));
    pt::PumpUntilIdle();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);

    int calls = 0;
    // A hook replaces the built-in rotation, so the width stays 480. Adding 1 here and 10 below
    // gives 11 when each hook runs once.
    platform::device::SetSimulationHook(platform::device::Simulation::RotateScreen, [&] { ++calls; });
    platform::device::SetSimulationHook(platform::device::Simulation::IncomingCall, [&] { calls += 10; });
    EXPECT_TRUE(platform::device::TriggerSimulation(platform::device::Simulation::RotateScreen));
    EXPECT_TRUE(platform::device::TriggerSimulation(platform::device::Simulation::IncomingCall));
    pt::PumpUntilIdle();
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    pt::DebugCapture capture;
    EXPECT_FALSE(platform::device::TriggerSimulation(platform::device::Simulation::NetworkDrop));
    EXPECT_TRUE(capture.Contains("Nothing simulates"));
    // The hooks hold references to the local calls, so they must be removed before it goes out of
    // scope.
    platform::device::SetSimulationHook(platform::device::Simulation::RotateScreen, nullptr);
    platform::device::SetSimulationHook(platform::device::Simulation::IncomingCall, nullptr);
}
