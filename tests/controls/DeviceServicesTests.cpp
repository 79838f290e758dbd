// The device services against what the platform recorded: touch feedback, the backlight,
// keeping awake, rotation and the image orientation, the font sizes and the back buffer.

#include "controls/DeviceServices.h"

#include "platform/device/feedback.h"
#include "platform/device/power.h"
#include "platform/storage/registry.h"
#include "platform/windows/shell.h"
#include "shell/Resources.h"
#include "tests/controls/ControlTesting.h"
#include "tests/support/Raised.h"

using namespace controltest;
namespace pt = platform::testing;
using platform::registry::GetDword;
using platform::registry::SetDword;

namespace {

// Calls the device services on a live shell window and compares what they return with what they
// leave behind: the test platform's journals and counters, registry values, log lines and the
// properties of a bitmap. The registry serves in both directions, since the tests write switches
// there before a call and read the angle back after one. The journals grow from call to call, so a
// test resets them, takes a baseline or expects the whole list so far. The angle is shared by the
// display, the window's size and the image orientation, so tests that would end on a turned screen
// set it back to 0.
constexpr const WCHAR* FEEDBACK_KEY = u"ControlPanel\\VibeTonz";

// The handset's table of touch feedback, kinds 1 to 15: effect file and sound.
struct Row {
    std::u16string effect;
    std::u16string sound;
};
// Entry 0 is blank so that a kind's number is its index.
const Row kTable[16] = {
    {},
    { u"\\Windows\\press.ivt", u"" },
    { u"", u"02_List Enter.wav" },
    { u"\\Windows\\release.ivt", u"" },
    { u"\\Windows\\itemSearch.ivt", u"" },
    { u"\\Windows\\listEnd.ivt", u"" },
    { u"\\Windows\\tap.ivt", u"26_Tap_touch.wav" },
    { u"\\Windows\\release.ivt", u"25_Tap_take off.wav" },
    { u"", u"12_List Popup.wav" },
    { u"\\Windows\\press.ivt", u"09_Play,Pause.wav" },
    { u"\\Windows\\press.ivt", u"22_Cancel.wav" },
    { u"\\Windows\\press.ivt", u"23_Select.wav" },
    { u"\\Windows\\popup.ivt", u"13_Popup.wav" },
    { u"\\Windows\\release.ivt", u"02_List Enter.wav" },
    { u"\\Windows\\button.ivt", u"22_Cancel.wav" },
    { u"\\Windows\\button.ivt", u"03_Toolbar.wav" },
};

TEST_F(ShellTest, FeedbackPlaysEachKindsVibrationBeforeItsSoundAsTheSwitchesAllow)
{
    for (DWORD dwTouchEvent : { 0u, 1u, 2u }) {
        for (DWORD dwSound : { 0u, 1u }) {
            // TouchVibeOn stays 1 throughout, so the vibration varies with TouchEvent alone.
            SetDword(HKEY_CURRENT_USER, FEEDBACK_KEY, u"TouchEvent", dwTouchEvent);
            SetDword(HKEY_CURRENT_USER, FEEDBACK_KEY, u"TouchVibeOn", 1);
            SetDword(HKEY_CURRENT_USER, FEEDBACK_KEY, u"TouchSoundOn", dwSound);
            // Kinds 0 and 16 lie just outside the table. They get a blank row, so the expected
            // result is 0 and an empty journal.
            for (int32_t nKind = 0; nKind <= 16; ++nKind) {
                SCOPED_TRACE(testing::Message() << "kind " << nKind << ", TouchEvent " << dwTouchEvent
                                                << ", TouchSoundOn " << dwSound);
                // The journal has to hold this call's records alone, because its total size is
                // checked at the end of the pass.
                pt::ResetFeedback();
                Row const row = nKind >= 1 && nKind <= 15 ? kTable[nKind] : Row {};
                // TouchEvent must be exactly 1: the value 2 gives no vibration, whereas the sound
                // plays for any value but 0.
                bool const bVibrates = !row.effect.empty() && dwTouchEvent == 1;
                bool const bSounds = !row.sound.empty() && dwSound != 0;
                // A kind that has a sound reports the sound's outcome alone, and its vibration
                // counts only when it has none. Kind 6 with TouchEvent 1 and TouchSoundOn 0
                // vibrates and leaves one record, yet returns 0; kind 1 with the same switches
                // returns 1.
                int32_t const nExpected = !row.sound.empty() ? (bSounds ? 1 : 0) : (bVibrates ? 1 : 0);
                EXPECT_EQ(PlayFeedback(nKind), nExpected);
                auto journal = pt::FeedbackJournal();
                // Index of the next record expected. It moves on only past an effect that was due,
                // so a sound is looked for at 1 after a vibration and at 0 without one.
                size_t i = 0;
                if (bVibrates) {
                    ASSERT_GT(journal.size(), i);
                    EXPECT_EQ(journal[i].kind, pt::FeedbackRecord::Kind::Vibration);
                    EXPECT_EQ(journal[i].name, row.effect);
                    EXPECT_EQ(journal[i].nLed, 10u);
                    EXPECT_EQ(journal[i].nOffOnBlink, 1);
                    EXPECT_EQ(journal[i].nTotalCycleTime, 0);
                    EXPECT_EQ(journal[i].nOnTime, 0);
                    EXPECT_EQ(journal[i].nOffTime, 0);
                    EXPECT_EQ(journal[i].nMetaCycleOff, 999);
                    ++i;
                }
                if (bSounds) {
                    ASSERT_GT(journal.size(), i);
                    EXPECT_EQ(journal[i].kind, pt::FeedbackRecord::Kind::Sound);
                    EXPECT_EQ(journal[i].name, row.sound);
                    EXPECT_EQ(journal[i].nFlags, SND_ASYNC);
                    EXPECT_EQ(journal[i].hModule, nullptr);
                    ++i;
                }
                // By now i is the number of records due, so one record too many fails here.
                EXPECT_EQ(journal.size(), i);
            }
        }
    }
}

TEST_F(ShellTest, FeedbackSwitchesThatCannotBeReadCountAsOff)
{
    platform::registry::DeleteValue(HKEY_CURRENT_USER, FEEDBACK_KEY, u"TouchVibeOn");
    // The value exists but is a string where a DWORD is read, which is a different failure from
    // the deleted one above. Kind 6 has both an effect and a sound, so the empty journal covers
    // both.
    platform::registry::SetString(HKEY_CURRENT_USER, FEEDBACK_KEY, u"TouchSoundOn", u"1");
    EXPECT_EQ(PlayFeedback(6), 0);
    EXPECT_TRUE(pt::FeedbackJournal().empty());
}

TEST_F(ShellTest, TheBacklightIsAskedForOnceAndReleasedOnceWithItsLogLines)
{
    pt::DebugCapture log;
    // Turning off a backlight that was never requested must not reach the platform.
    SetBacklight(false);
    EXPECT_TRUE(pt::PowerLog().empty());
    SetBacklight(true);
    SetBacklight(true);
    EXPECT_EQ(pt::PowerRequirementCount(u"BKL1:", D0), 1);
    EXPECT_TRUE(IsBacklightHeld());
    SetBacklight(false);
    SetBacklight(false);
    EXPECT_EQ(pt::PowerRequirementCount(u"BKL1:"), 0);
    EXPECT_EQ(pt::PowerLog(), (std::vector<std::string> { "require BKL1: D0", "release BKL1:" }));

    // A refused request is logged with its error and counts as held; its release finds
    // nothing to release.
    pt::SetPowerRequirementsFail(true);
    SetBacklight(true);
    EXPECT_TRUE(IsBacklightHeld());
    pt::SetPowerRequirementsFail(false);
    SetBacklight(false);
    // Six calls on the working platform gave just two lines: the first release and the repeated
    // calls logged nothing. The last two lines come from the refused request and its release.
    EXPECT_EQ(log.Lines(), (std::vector<std::u16string> { u"[VIREKO] * Backlight: power req set OK\n",
                               u"[VIREKO] * Backlight: power req released OK\n",
                               u"[VIREKO] * Backlight: power req set error 50!\n",
                               u"[VIREKO] * Backlight: power req released error!\n" }));
}

TEST_F(ShellTest, KeepingAwakeResetsBothIdleTimersAndAsksForPowerOnlyInTheForeground)
{
    SetForegroundWindow(Shell().GetWindow());
    ASSERT_TRUE(IsAppForeground());
    // The shell's timer is measured from here, so that resets made earlier do not count.
    int const nShellResets = pt::IdleTimerResets();
    KeepDeviceAwake();
    EXPECT_EQ(pt::SystemIdleTimerResets(), 1);
    EXPECT_EQ(pt::IdleTimerResets(), nShellResets + 1);
    EXPECT_EQ(pt::PowerLog(), (std::vector<std::string> { "system state on" }));

    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Other";
    RegisterClassW(&wc);
    // A second top-level window takes the foreground, so the shell is no longer the application in
    // front.
    HWND hOther = CreateWindowExW(0, u"Other", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(hOther);
    EXPECT_FALSE(IsAppForeground());
    KeepDeviceAwake();
    EXPECT_EQ(pt::SystemIdleTimerResets(), 1);
    // The log still holds the entry of the first call, so a size of 1 means that the second call
    // asked for nothing.
    EXPECT_EQ(pt::PowerLog().size(), 1u);
    DestroyWindow(hOther);
}

TEST_F(ShellTest, TheAngleIsWrittenBeforeTheDisplayTurnsAndReadBack)
{
    std::vector<DWORD> anglesSeen;
    // The angle is read while the message is being handled, which is what shows the order. Were
    // the message handled only at the Pump below, all four entries would be 0, the last angle
    // written; were it sent before the write, each entry would be the previous angle. 12345 marks
    // a missing value.
    Shell().m_onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM) {
        if (uMsg == WM_SETTINGCHANGE && wParam == SETTINGCHANGE_RESET)
            anglesSeen.push_back(GetDword(HKEY_LOCAL_MACHINE, u"System\\GDI\\ROTATION", u"Angle").value_or(12345));
    };
    EXPECT_EQ(GetScreenAngle(), 0);
    for (int32_t nDegrees : { 90, 180, 270, 0 }) {
        SetScreenAngle(nDegrees);
        EXPECT_EQ(GetScreenAngle(), nDegrees);
        EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, u"System\\GDI\\ROTATION", u"Angle"), static_cast<DWORD>(nDegrees));
    }
    Pump();
    EXPECT_EQ(anglesSeen, (std::vector<DWORD> { 90, 180, 270, 0 }));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);

    // Any other value turns the display upright; without the key nothing happens at all.
    SetScreenAngle(90);
    SetScreenAngle(45);
    EXPECT_EQ(GetScreenAngle(), 0);
    // The registry keeps the 45 as it was given, although the display is upright.
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, u"System\\GDI\\ROTATION", u"Angle"), 45u);
    // With the key gone there is nowhere to write the angle, and the display must stay at 0 and
    // not go to 270.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"System\\GDI\\ROTATION");
    SetScreenAngle(270);
    EXPECT_EQ(GetScreenAngle(), 0);
}

TEST_F(ShellTest, TheImageOrientationFollowsTheSkinVariantAndTheRotation)
{
    struct Case {
        int32_t nVariant;
        int32_t nDegrees;
        int32_t nExpected; // 7: left alone
    };
    // Variant 0 gives 0 at any of the angles, variant 1 gives 1 on the two sideways ones, and
    // variant 2 writes nothing.
    const Case cases[] = {
        { 0, 0, 0 }, { 0, 90, 0 }, { 0, 180, 0 }, { 0, 270, 0 },
        { 1, 0, 0 }, { 1, 90, 1 }, { 1, 180, 0 }, { 1, 270, 1 },
        { 2, 0, 7 }, { 2, 90, 7 },
    };
    for (const Case& c : cases) {
        Shell().m_nSkinVariant = c.nVariant;
        SetScreenAngle(c.nDegrees);
        // The 7 is neither of the values the update writes, so finding it afterwards proves that
        // the slot was not touched. It is set again for each case, or a result would carry over to
        // the next.
        SetResourceValue(0, 7);
        UpdateImageOrientation();
        EXPECT_EQ(GetResourceValue(0, -1), c.nExpected) << "variant " << c.nVariant << " at " << c.nDegrees;
    }
    // The last case leaves the screen at 90.
    SetScreenAngle(0);
}

TEST_F(ShellTest, TheSlideIsOpenOnlyWhileItsStateIsThereAndNotZero)
{
    EXPECT_FALSE(IsSlideOpen());
    SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 1);
    EXPECT_TRUE(IsSlideOpen());
    // Removes the value instead of writing 0, to cover a state that is missing after having been
    // set.
    platform::registry::DeleteValue(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState");
    EXPECT_FALSE(IsSlideOpen());
}

TEST_F(ShellTest, FontSizesAreTheRootsTextElementsAndAnyOtherKindIsAnAssertion)
{
    CLayoutNode* pRoot = CreateLayoutRoot();
    PinLayoutElement(pRoot, { 0, 0, 480, 800 });
    for (int32_t k = 0; k < 5; ++k) {
        BeginLayoutElement(pRoot);
        // Kind k is read from element 34 + k, and its size is that element's height: kind 2 is
        // element 36, 24 high.
        SetLayoutElementId(pRoot, 34 + k, -1);
        PinLayoutElement(pRoot, { 0, 0, 480, 20 + 2 * k });
        EndLayoutElement(pRoot);
    }
    ResetLayoutConditions(pRoot);
    // The heights exist only once the tree is solved, so this comes before the shell gets the
    // root.
    SolveLayout(pRoot, { 0, 0, 480, 800 });
    Shell().SetRootLayout(pRoot);
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(GetFontSize(k), 20 + 2 * k);
    // One below and one above the range 0 to 4, and 38, which is an element's id and not a kind.
    for (int32_t nKind : { -1, 5, 38 })
        EXPECT_EQ(testsupport::PanicOf([&] { GetFontSize(nKind); }), (std::pair<std::u16string, int> { u"AppUi", 1974 }));
    // From here there is no application. Each call must stop at its own assertion, told apart by
    // the number: 1973 for the missing shell, against 1974 above for a bad kind. This has to stay
    // at the end, since the steps before need the shell.
    m_shell.reset();
    EXPECT_EQ(testsupport::PanicOf([] { GetFontSize(0); }), (std::pair<std::u16string, int> { u"AppUi", 1973 }));
    EXPECT_EQ(testsupport::PanicOf([] { SetBacklight(true); }), (std::pair<std::u16string, int> { u"AppUi", 1883 }));
    EXPECT_EQ(testsupport::PanicOf([] { IsAppForeground(); }), (std::pair<std::u16string, int> { u"AppUi", 1946 }));
}

TEST_F(ShellTest, TheBackBufferFollowsTheWindowsSizeWithPaddedRows)
{
    HDC hScreen = GetWindowDC(nullptr);
    HBITMAP hBuffer = GetBackBuffer(hScreen);
    BITMAP bm {};
    ASSERT_TRUE(GetObjectW(hBuffer, sizeof(bm), &bm));
    EXPECT_EQ(bm.bmWidth, 480);
    EXPECT_EQ(bm.bmHeight, 800);
    EXPECT_EQ(bm.bmBitsPixel, 16);
    // With the size unchanged the same bitmap comes back and no new one is made.
    EXPECT_EQ(GetBackBuffer(hScreen), hBuffer);

    // An odd width: rows of 481 pixels take 964 bytes.
    MoveWindow(Shell().GetWindow(), 0, 0, 481, 700, FALSE);
    hBuffer = GetBackBuffer(hScreen);
    ASSERT_TRUE(GetObjectW(hBuffer, sizeof(bm), &bm));
    EXPECT_EQ(bm.bmWidth, 481);
    EXPECT_EQ(bm.bmHeight, 700);
    // 481 pixels of 2 bytes are 962 bytes, rounded up to the next multiple of 4.
    EXPECT_EQ(bm.bmWidthBytes, 964);
    // A view over the whole window paints without writing past the buffer.
    CTestControl::Make(&Shell(), { 0, 0, 481, 700 }, 0xFF00FF00);
    Pump();
    // The last column of the 480 wide screen in the window's last row; column 480 of the window
    // lies off the screen. 0x07E0 is full green in RGB 565.
    EXPECT_EQ(pt::ScreenPixel(479, 699), 0x07E0);

    // After a rotation the full-screen window, and so the buffer, is 800 by 480.
    MoveWindow(Shell().GetWindow(), 0, 0, 480, 800, FALSE);
    SetScreenAngle(90);
    Pump();
    hBuffer = GetBackBuffer(hScreen);
    ASSERT_TRUE(GetObjectW(hBuffer, sizeof(bm), &bm));
    EXPECT_EQ(bm.bmWidth, 800);
    EXPECT_EQ(bm.bmHeight, 480);
    ReleaseDC(nullptr, hScreen);
    SetScreenAngle(0);
}

} // namespace
