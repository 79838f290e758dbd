/*
 * Exercises the shell layer through its Win32-style calls: menu bars with soft keys, the input
 * panel, and handing URLs or files to an outside program. The tests drive it with simulated keys
 * and pen taps. They read the outcome from the calls' output fields, from testing hooks such as
 * GetMenuBarState, and from the messages that RecordingProc stores in the shared Recorder. That
 * record spans the windows of the test class, so tests clear it, or use PumpAndRecord, just before
 * the input they want to judge. Menu data comes either from a callback or from a resource module
 * built on disk.
 */
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "platform/windows/shell.h"
#include "tests/platform/windows/WindowTestSupport.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"

#include <filesystem>
#include <fstream>

using namespace wmtest;
namespace pt = platform::testing;

namespace {

// Starts each test with a full-screen owner window that has the focus and a two-button bar from
// menu 102. The bar's handle comes from SHCreateMenuBar, and its life is tied to m_main, so no
// test destroys it directly.
class MenuBar : public WindowTest {
protected:
    void SetUp() override
    {
        // Must come first: it resets the window manager and registers the class that FullScreen
        // creates its window from.
        WindowTest::SetUp();
        // Menu 102 of the handset: the left and right soft keys.
        platform::SetMenuBarSource([](HINSTANCE, UINT id, std::vector<platform::MenuBarButton>& buttons) {
            // Refusing other ids is what lets a test see SHCreateMenuBar fail for a menu that does
            // not exist.
            if (id != 102)
                return false;
            buttons = { { 40000, u"OK" }, { 40001, u"HELP" } };
            return true;
        });
        m_main = FullScreen(u"Vireko");
        SHMENUBARINFO info {};
        info.cbSize = sizeof(info);
        info.hwndParent = m_main;
        info.nToolBarId = 102;
        info.dwFlags = SHCMBF_HIDESIPBUTTON;
        ASSERT_TRUE(SHCreateMenuBar(&info));
        m_bar = info.hwndMB;
        // The soft keys travel through the focused window, so the owner needs the focus before a
        // test presses one. Pumping then drains the messages left from creation.
        SetFocus(m_main);
        pt::PumpUntilIdle();
    }
    void TearDown() override
    {
        // The base TearDown does not remove this callback, so it is taken out here; otherwise
        // later tests would get menu 102 from it instead of from their own module.
        platform::SetMenuBarSource(nullptr);
        WindowTest::TearDown();
    }

    // Changes one button by position, with mask choosing which fields apply. The state follows
    // from the text: null or empty gives 0, a disabled button, and other text gives an enabled
    // one. A failed ASSERT leaves only this helper, and the calling test carries on.
    void SetButton(int index, const WCHAR* text, DWORD mask)
    {
        TBBUTTONINFO info {};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_BYINDEX | mask;
        info.pszText = const_cast<WCHAR*>(text);
        info.fsState = text && *text ? TBSTATE_ENABLED : 0;
        ASSERT_TRUE(SendMessageW(m_bar, TB_SETBUTTONINFO, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)));
    }
    // Pumps the queue and returns the command ids the owner received, in order. PumpAndRecord
    // clears the record first, so input queued earlier counts here if it is still waiting, and a
    // second call does not repeat the first one's commands.
    std::vector<WORD> Commands()
    {
        std::vector<WORD> commands;
        for (auto& seen : PumpAndRecord())
            if (seen.msg == WM_COMMAND && seen.hWnd == m_main)
                commands.push_back(LOWORD(seen.wParam));
        return commands;
    }

    HWND m_main { nullptr };
    HWND m_bar { nullptr };
};

using MenuBarResources = WindowTest;
using InputPanel = WindowTest;
using OpeningUrls = WindowTest;

} // namespace

TEST_F(MenuBar, SitsAlongTheBottomAboveItsOwnerAndNeedsItsResource)
{
    RECT r;
    GetWindowRect(m_bar, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 480);
    EXPECT_EQ(r.bottom, 800);
    EXPECT_EQ(r.bottom - r.top, 52);
    // GW_HWNDPREV is the next window up in the z-order, so the bar lies directly above its owner.
    EXPECT_EQ(GetWindow(m_main, GW_HWNDPREV), m_bar); // the shell's paint leaves it out
    pt::MenuBarState state;
    ASSERT_TRUE(pt::GetMenuBarState(m_main, state));
    EXPECT_EQ(state.labels[0], u"OK");
    EXPECT_EQ(state.commands[1], 40001u);
    EXPECT_TRUE(state.enabled[0]);
    EXPECT_FALSE(state.bBackOverridden);
    EXPECT_EQ(FindWindowW(nullptr, u""), nullptr); // the bar is not a program window

    // The callback refuses 103, so creation must fail and leave the handle null.
    SHMENUBARINFO missing {};
    missing.cbSize = sizeof(missing);
    missing.hwndParent = m_main;
    missing.nToolBarId = 103;
    EXPECT_FALSE(SHCreateMenuBar(&missing));
    EXPECT_EQ(missing.hwndMB, nullptr);

    // It turns with the screen and goes with its owner.
    DEVMODEW turn {};
    turn.dmSize = sizeof(turn);
    turn.dmFields = DM_DISPLAYORIENTATION;
    turn.dmDisplayOrientation = DMDO_270;
    // The turn makes the 480 by 800 screen 800 by 480. The bar keeps its height of 52, so its top
    // moves from 748 to 480 - 52 = 428.
    ChangeDisplaySettingsEx(nullptr, &turn, nullptr, 0, nullptr);
    GetWindowRect(m_bar, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.top, 428);
    EXPECT_EQ(r.bottom, 480);
    DestroyWindow(m_main);
    EXPECT_FALSE(IsWindow(m_bar));
}

TEST_F(MenuBar, ButtonsTakeLabelsAndStatesByIndexAndSoftKeysSendTheirCommands)
{
    // The empty label also disables button 0 through SetButton, which is why the F1 press below
    // yields no command and only 40001 arrives.
    SetButton(0, u"", TBIF_TEXT | TBIF_STATE);
    SetButton(1, u"Back", TBIF_TEXT | TBIF_STATE);
    pt::MenuBarState state;
    ASSERT_TRUE(pt::GetMenuBarState(m_main, state));
    EXPECT_EQ(state.labels[0], u"");
    EXPECT_FALSE(state.enabled[0]);
    EXPECT_EQ(state.labels[1], u"Back");
    EXPECT_TRUE(state.enabled[1]);

    // The soft keys reach the focused window, whose default procedure gives them to the bar.
    pt::PressKey(VK_F1);
    pt::PressKey(VK_F2);
    EXPECT_EQ(Commands(), (std::vector<WORD> { 40001 }));

    // A state alone, keeping the label; by command instead of index.
    TBBUTTONINFO info {};
    info.cbSize = sizeof(info);
    // Without TBIF_BYINDEX the wParam is a command id, so 40001 picks the second button. With the
    // flag it is a position, and 2 is past the last button, which has index 1.
    info.dwMask = TBIF_STATE;
    info.fsState = 0;
    ASSERT_TRUE(SendMessageW(m_bar, TB_SETBUTTONINFO, 40001, reinterpret_cast<LPARAM>(&info)));
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    EXPECT_FALSE(SendMessageW(m_bar, TB_SETBUTTONINFO, 2, reinterpret_cast<LPARAM>(&info)));
    ASSERT_TRUE(pt::GetMenuBarState(m_main, state));
    EXPECT_EQ(state.labels[1], u"Back");
    EXPECT_FALSE(state.enabled[1]);
    pt::PressKey(VK_F2);
    EXPECT_TRUE(Commands().empty());

    // Tapping a button sends its command; a press that slides off does not.
    SetButton(0, u"Menu", TBIF_TEXT | TBIF_STATE);
    // The bar covers y from 748 to 799, so 780 is on the left button and 600 is above the bar.
    // Only the tap may produce 40000; the second press ends off the button.
    pt::Tap(20, 780);
    pt::PenDown(20, 780);
    pt::PenMove(20, 600);
    pt::PenUp(20, 600);
    EXPECT_EQ(Commands(), (std::vector<WORD> { 40000 }));
}

TEST_F(MenuBar, BackIsTheSystemsUntilTheProgramTakesItOver)
{
    // The focus goes to a recording child, so an Escape key that was passed on to the program
    // would show up in the record.
    HWND child = Child(m_main, 0, 0, 10, 10);
    SetFocus(child);
    pt::PumpUntilIdle();
    pt::DebugCapture capture;
    Recorder::Get().Clear();
    pt::PressKey(VK_ESCAPE);
    pt::PumpUntilIdle();
    auto seen = Recorder::Get().All();
    bool keyArrived = false, deactivated = false;
    for (auto& s : seen) {
        keyArrived = keyArrived || (s.msg == WM_KEYDOWN && s.wParam == VK_ESCAPE);
        deactivated = deactivated || (s.msg == WM_ACTIVATE && LOWORD(s.wParam) == WA_INACTIVE && s.hWnd == m_main);
    }
    EXPECT_FALSE(keyArrived);
    EXPECT_TRUE(deactivated); // the default action: the program goes to the background
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_TRUE(capture.Contains("background"));

    // The point is outside both the small child and the bar, so the tap only brings the program
    // forward.
    pt::Tap(100, 100); // back to the front
    // The low word selects the flags to change and the high word gives their values, so naming
    // SHMBOF_NODEFAULT in both turns it on for this key.
    ASSERT_TRUE(SendMessageW(m_bar, SHCMBM_OVERRIDEKEY, VK_ESCAPE, MAKELPARAM(SHMBOF_NODEFAULT, SHMBOF_NODEFAULT)));
    pt::MenuBarState state;
    ASSERT_TRUE(pt::GetMenuBarState(m_main, state));
    EXPECT_TRUE(state.bBackOverridden);
    // Set again so that the key's target does not depend on where reactivation left the focus.
    SetFocus(child);
    pt::PressKey(VK_ESCAPE);
    std::vector<UINT> keys;
    for (auto& s : PumpAndRecord())
        if ((s.msg == WM_KEYDOWN || s.msg == WM_KEYUP) && s.hWnd == child)
            keys.push_back(s.msg);
    EXPECT_EQ(keys, (std::vector<UINT> { WM_KEYDOWN, WM_KEYUP }));
    EXPECT_EQ(GetForegroundWindow(), m_main);
}

TEST_F(MenuBarResources, TheBarAndTheAcceleratorsComeFromTheModulesResources)
{
    // Menu 102 (40000 labelled by string 103, 40001 by 104) and table 2 (Ctrl+A 40002,
    // Ctrl+Q 40000), laid out as the resource container holds them.
    auto little = [](std::initializer_list<int> words) {
        // Writes each number as 16 bits, low byte first: 40000 is 0x9C40 and becomes 0x40, 0x9C.
        // Higher bits are lost, so the values must fit in a word.
        std::vector<uint8_t> bytes;
        for (int w : words) {
            bytes.push_back(static_cast<uint8_t>(w & 0xFF));
            bytes.push_back(static_cast<uint8_t>(w >> 8));
        }
        return bytes;
    };
    testsupport::CModuleImage image;
    image.Strings({ { 103, u"OK" }, { 104, u"HELP" } });
    // The leading 2 is the button count; a command id and a label's string id follow for each
    // button.
    image.Add(4, u"", 102, little({ 2, 40000, 103, 40001, 104 }));
    // Each entry is four words: flags, key, command and padding. 0x09 means a virtual key with
    // Ctrl, and 0x80 added to it marks the last entry.
    image.Add(9, u"", 2, little({ 0x09, 'A', 40002, 0, 0x89, 'Q', 40000, 0 }));
    testsupport::CTempDir dir;
    testsupport::CModuleImage::Write(dir.File("Program.res"), image.Bytes());
    std::u16string path = platform::Utf8ToUtf16(dir.File("Program.res"));
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);

    HWND main = FullScreen(u"Vireko");
    SHMENUBARINFO info {};
    info.cbSize = sizeof(info);
    info.hwndParent = main;
    info.nToolBarId = 102;
    info.hInstRes = module;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    pt::MenuBarState state;
    ASSERT_TRUE(pt::GetMenuBarState(main, state));
    EXPECT_EQ(state.labels[0], u"OK");
    EXPECT_EQ(state.labels[1], u"HELP");
    EXPECT_EQ(state.commands[0], 40000u);
    // 103 exists in the module as a string but not as a menu, so the bar must be refused.
    info.nToolBarId = 103;
    EXPECT_FALSE(SHCreateMenuBar(&info));

    HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(2));
    ASSERT_NE(table, nullptr);
    SetFocus(main);
    pt::PumpUntilIdle();
    pt::KeyDown(VK_CONTROL);
    pt::PressKey('Q');
    pt::KeyUp(VK_CONTROL);
    // The keys are queued but not yet dispatched, so clearing here leaves the record with just
    // what the loop below delivers.
    Recorder::Get().Clear();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!TranslateAcceleratorW(main, table, &msg))
            DispatchMessageW(&msg);
    std::vector<WPARAM> commands;
    for (auto& seen : Recorder::Get().All())
        if (seen.msg == WM_COMMAND)
            commands.push_back(seen.wParam);
    // The high word 1 marks a command that came from an accelerator. One entry shows that
    // releasing Q and Ctrl adds no further command.
    EXPECT_EQ(commands, (std::vector<WPARAM> { MAKEWPARAM(40000, 1) }));
    EXPECT_EQ(LoadAcceleratorsW(module, MAKEINTRESOURCEW(3)), nullptr);
    DestroyWindow(main);
    FreeLibrary(module);
}

TEST_F(InputPanel, ShowsAboveTheMenuBarAndComesBackWithItsWindow)
{
    HWND w = FullScreen(u"Vireko");
    SIPINFO info {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
    int settingChanges = 0;
    // Returning false lets the default procedure still handle the message; the handler only
    // counts.
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        settingChanges += msg == WM_SETTINGCHANGE && h == w;
        return false;
    });
    ASSERT_TRUE(SipShowIM(SIPF_ON));
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_NE(info.fdwFlags & SIPF_ON, 0u);
    // No bar is created in this test, yet the panel leaves its 52 rows free: it spans 588 to 748,
    // and the visible desktop ends where it begins.
    EXPECT_EQ(info.rcSipRect.bottom, 800 - 52);
    EXPECT_EQ(info.rcSipRect.top, 800 - 52 - 160);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, info.rcSipRect.top);
    // The test has not pumped since SipShowIM, so the notification was delivered without waiting
    // for the queue.
    EXPECT_EQ(settingChanges, 1);
    EXPECT_TRUE(pt::IsInputPanelShown());

    // The activation record keeps the panel's state across a deactivation.
    SHACTIVATEINFO activation {};
    activation.cbSize = 12;
    SHHandleWMActivate(w, MAKEWPARAM(WA_ACTIVE, 0), 0, &activation, 0); // was down: goes down
    EXPECT_FALSE(pt::IsInputPanelShown());
    SipShowIM(SIPF_ON);
    SHHandleWMSettingChange(w, 0xE0, 0, &activation);
    SHHandleWMActivate(w, MAKEWPARAM(WA_INACTIVE, 0), 0, &activation, 0);
    EXPECT_EQ(activation.fSipOnDeactivation, 1u);
    // Hiding the panel first proves that the next activation raises it from the record, not that
    // it merely stayed up.
    SipShowIM(SIPF_OFF);
    SHHandleWMActivate(w, MAKEWPARAM(WA_ACTIVE, 0), 0, &activation, 0);
    EXPECT_TRUE(pt::IsInputPanelShown());

    int const before = pt::IdleTimerResets();
    SHIdleTimerReset();
    EXPECT_EQ(pt::IdleTimerResets(), before + 1);
    EXPECT_TRUE(SHInitExtraControls());
}

TEST_F(OpeningUrls, TheOpenerGetsTheTargetAsOneArgumentWithoutAShell)
{
    // A stand-in for xdg-open that writes its argument count and arguments, and renames the
    // file into place only once it is whole.
    std::string dir = testsupport::ScratchDir();
    std::string opener = dir + "/opener";
    std::string out = dir + "/args";
    {
        // The inner scope closes the script before it is run: its text must be flushed, and Linux
        // refuses to execute a file still open for writing.
        std::ofstream script(opener);
        std::string part = testsupport::Quote(out + ".part");
        // Writes the argument count on the first line and each argument on its own line after it.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " << part << " && mv " << part << " " << testsupport::Quote(out)
               << "\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    pt::SetDeviceSetting("OPENER", opener);
    // The space, semicolon, ampersand and command substitution would be split or run by a shell.
    // Arriving as one unchanged argument shows that none was involved.
    std::string const hostile = "http://example.test/a b?x=1;touch " + dir + "/pwned&y=$(id)";
    std::u16string url(hostile.begin(), hostile.end());
    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof(info);
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteEx(&info));
    // By the ShellExecute convention, values above 32 mean success.
    EXPECT_GT(reinterpret_cast<uintptr_t>(info.hInstApp), 32u);
    // The opener runs as its own process, so the test polls for up to 500 waits of 10 ms, about
    // five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        Sleep(10);
    // Leaves time for a stray touch command to create its file before the check that it is absent.
    Sleep(50);
    std::ifstream written(out);
    std::string count, argument;
    std::getline(written, count);
    std::getline(written, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, hostile);
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));

    // The test hook sees the vector; handset paths become host paths; options are refused.
    std::vector<std::string> argv;
    pt::SetOpenHook([&](const std::vector<std::string>& a) {
        argv = a;
        return true;
    });
    pt::SetDeviceSetting("DEVICE_ROOT", dir);
    info.lpFile = u"\\virekostore\\notes.txt";
    ASSERT_TRUE(ShellExecuteEx(&info));
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[0], opener);
    EXPECT_EQ(argv[1], dir + "/virekostore/notes.txt");
    // Emptied so that the check below can tell whether the hook was called for the refused option.
    argv.clear();
    info.lpFile = u"--help";
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_TRUE(argv.empty());
    info.lpFile = u"http://example.test/";
    info.lpVerb = u"print";
    EXPECT_FALSE(ShellExecuteEx(&info));
    // A hook that returns false stands for an opener that could not start, and the call must pass
    // the failure on.
    pt::SetOpenHook([](const std::vector<std::string>&) { return false; });
    info.lpVerb = nullptr;
    EXPECT_FALSE(ShellExecuteEx(&info));
    // The earlier hook held a reference to a local, and TearDown does not remove hooks, so it must
    // not outlive the test.
    pt::SetOpenHook(nullptr);
}

TEST_F(OpeningUrls, APackageGoesToTheConfiguredInstallerAndWithoutOneOpensNothing)
{
    std::vector<std::vector<std::string>> opened;
    pt::SetOpenHook([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    std::string dir = testsupport::ScratchDir();
    pt::SetDeviceSetting("DEVICE_ROOT", dir);
    pt::SetDeviceSetting("OPENER", "the-opener");
    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof(info);
    info.nShow = SW_SHOWNORMAL;
    info.lpFile = u"\\virekostore\\Update.CAB";

    // The setting is split at runs of spaces, with those at the ends dropped, and the file's host
    // path is added as the last argument. The upper-case extension shows that case does not
    // matter.
    pt::SetDeviceSetting("INSTALLER", " /opt/installer/bin/install  --from vireko ");
    ASSERT_TRUE(ShellExecuteEx(&info));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::vector<std::string> { "/opt/installer/bin/install", "--from", "vireko",
                                                    dir + "/virekostore/Update.CAB" }));

    // Without an installer the package opens nothing: that is a failure, and the log says why.
    for (std::optional<std::string> none : { std::optional<std::string>(), std::optional<std::string>("  ") }) {
        // An unset value and one of only blanks both count as no installer.
        pt::SetDeviceSetting("INSTALLER", none);
        pt::DebugCapture log;
        // Cleared so that the code read below comes from this call. info is reused too, so
        // hInstApp must be overwritten for the failure to show.
        SetLastError(0);
        EXPECT_FALSE(ShellExecuteEx(&info));
        EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
        EXPECT_LE(reinterpret_cast<uintptr_t>(info.hInstApp), 32u);
        EXPECT_TRUE(log.Contains("No installer is configured (VIREKO_INSTALLER)")) << log.Text();
        // Still the one call from the installer case: a package does not fall back to the opener.
        EXPECT_EQ(opened.size(), 1u);
    }

    // Only a handset file ending in ".cab" is a package; anything else goes to the opener.
    for (const char16_t* pszOther : { u"http://svc/update.cab", u"\\virekostore\\update.cab.sig" }) {
        // The installer setting is still blank here. The first name ends in .cab but is a web
        // address; the second is a handset file with another ending.
        info.lpFile = pszOther;
        ASSERT_TRUE(ShellExecuteEx(&info));
        EXPECT_EQ(opened.back().front(), "the-opener");
    }
    EXPECT_EQ(opened.size(), 3u);
    pt::SetOpenHook(nullptr);
    pt::ClearDeviceSettings();
}
