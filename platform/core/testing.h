#pragma once
// The test API of the platform layer: hooks that tests use to observe and drive it.
// Nothing in the program itself calls these.

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

// The journals of device calls (PowerLog, WaveOutJournal, FeedbackJournal, MessageBoxes,
// TelephonyJournal) are kept only while this is on; off, as in the program, they keep
// nothing new and what they hold stays. Every test program turns it on as it starts
// (tests/support/TestEnvironment.cpp).
void KeepJournals(bool bKeep);

// Debug output. The sink receives each OutputDebugStringW text as given.
using DebugSink = std::function<void(std::u16string_view)>;
DebugSink SetDebugSink(DebugSink sink);

// Collects the debug output while it lives; restores the previous sink after.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::u16string> Lines() const;
    // Every text written, in UTF-8, joined.
    std::string Text() const;
    bool Contains(std::string_view utf8) const;
    void Clear();

private:
    struct State;
    State* m_pState;
    DebugSink m_previous;
};

// The test clock. While enabled, GetTickCount, Sleep and every wait time-out follow it:
// time moves only when a test advances it.
void EnableFakeClock(DWORD startTicks = 0);
void DisableFakeClock();
bool IsFakeClock();
void AdvanceClock(DWORD milliseconds);
// Number of threads now blocked in a wait or Sleep with a finite time-out; lets a test
// advance the clock only once a worker is known to be waiting.
int TimedWaiterCount();
// Timed waits and sleeps begun under the test clock so far: a test that advanced the clock
// sees the count grow once the waiter has handled its time-out and waits again.
uint64_t TimedWaitsBegun();
// While set (with the test clock on), Sleep moves the test clock on by its time and
// returns instead of waiting for a test to move it: a thread that paces itself, as a
// screen's paint does, runs on. Off unless set.
void SetSleepAdvancesClock(bool bAdvances);

// Capture devices opened while this is set never send a notice (open, data or close): a
// driver that never answers.
void MuteWaveInDrivers(bool bMute);
// Capture devices open now (opened and not yet closed).
int OpenWaveInCount();

} // namespace platform::testing

namespace platform::testing {

// Drawing. The density every device context reports (LOGPIXELSX, LOGPIXELSY); 0 returns
// to VIREKO_SCREEN_DPI (unset: that of a handset of the screen's size, 192 at 480 x 800).
void SetDisplayDpi(int dpi);
// While set, GetDC(nullptr) finds no screen context and returns null.
void SetScreenContextUnavailable(bool bUnavailable);
// While on, every font, whatever its face, is the fixed-metrics test font, so that
// measured layouts have exact values. For a character height (em) E: advance of every
// character E / 2 (surrogate pairs count once), ascent E, descent E / 4, internal leading
// E / 4, no external leading; a positive (cell) height H gives E = H * 4 / 5. A visible
// character inks the box from the top of the em to the baseline, one pixel narrower than
// its advance; spaces and control characters ink nothing.
void SetTestFont(bool on);
bool IsTestFont();

// The glyphs a line of text shapes to with the font, in visual order: the font file each
// comes from, its glyph id (0 is the missing-glyph box), the first UTF-16 unit it shows
// and its position from the start of the line.
struct ShapedGlyph {
    std::string file;
    uint32_t glyph;
    int cluster;
    int x;
};
std::vector<ShapedGlyph> ShapeText(HFONT font, std::u16string_view text);

// Power (platform/device/power.h). Live requirements for a device, at one state or at any (-1).
int PowerRequirementCount(std::u16string_view device, int state = -1);
// Holders of unattended mode (PowerPolicyNotify with PPN_UNATTENDEDMODE).
int UnattendedModeCount();
// Every request in order: "require WAV1: D0", "release WAV1:", "unattended on", "unattended off",
// "system state on" (SetSystemPowerState with POWER_STATE_ON), "system state refused".
std::vector<std::string> PowerLog();
// SystemIdleTimerReset calls (the shell's own idle timer counts in IdleTimerResets).
int SystemIdleTimerResets();
// Releases every requirement and clears the log, the counts and the failure switch.
void ResetPower();
// While set, SetPowerRequirement fails with ERROR_NOT_SUPPORTED.
void SetPowerRequirementsFail(bool bFail);

// Waveform output (platform/audio/wave.h). The backend itself is chosen by VIREKO_SPEAKER.
struct WaveOutTestOptions {
    int nDevices { -1 };        // devices counted; -1 keeps the layer's own count (1)
    uint32_t nRefuseMask { 0 }; // bit n set: opening device n fails with MMSYSERR_ALLOCATED
    bool bNoOpenNotice { false };
    bool bNoDoneNotice { false };
    bool bNoCloseNotice { false };
};
// Applies to devices opened from now on.
void SetWaveOutTestOptions(const WaveOutTestOptions& options);
// Default options, full device volumes and an empty journal.
void ResetWaveOut();
// Every open, refusal, pause, restart, reset, volume change and close in order:
// "open 0 22050/1/16", "refused 1", "pause", "restart", "reset", "volume 0 ffffffff", "close 0".
std::vector<std::string> WaveOutJournal();
// Output devices open now.
int OpenWaveOutCount();
// Headers written to the open output devices that are not done yet.
int WaveOutQueuedHeaders();
// Headers that output devices have played and marked done since ResetWaveOut.
int WaveOutDoneCount();

// Touch feedback (platform/device/feedback.h): every NLedSetDevice and PlaySoundW call, in order.
struct FeedbackRecord {
    enum class Kind { Vibration, Sound };
    Kind kind { Kind::Sound };
    // The effect path read through MetaCycleOn, or the sound's name (empty: stop).
    std::u16string name;
    // The settings record of a vibration.
    UINT nLed { 0 };
    INT nOffOnBlink { 0 };
    LONG nTotalCycleTime { 0 };
    LONG nOnTime { 0 };
    LONG nOffTime { 0 };
    INT nMetaCycleOff { 0 };
    // A sound's flags and module, the host file it names (empty when there is none) and
    // whether the real window's speaker started it.
    DWORD nFlags { 0 };
    void* hModule { nullptr };
    std::string hostFile;
    bool bPlayed { false };
};
std::vector<FeedbackRecord> FeedbackJournal();
// Clears the journal and the failure switch.
void ResetFeedback();
// While set, PlaySoundW fails (FALSE, ERROR_GEN_FAILURE); the call is still recorded.
void SetPlaySoundFails(bool bFail);

// Resource modules loaded through LoadLibraryW and not yet freed (the program's own
// resources are not counted).
int LoadedModuleCount();

} // namespace platform::testing

namespace platform::testing {

// The window manager. Reset destroys every window, class, timer, menu bar, queued message
// and accelerator table without sending messages, and forgets the accelerator and menu-bar
// sources, the open hook and the message-box handler; the screen returns to its first size
// (VIREKO_SCREEN_SIZE) and orientation, and the backend is chosen again.
void ResetWindowManager();
// Handles the calling thread's messages, paints and due timers (with the test clock:
// those due at its time) until there are none left, then shows the screen. A quit message
// stops the pump and stays queued (HasQuit). Returns the number of messages handled.
int PumpUntilIdle(int nMaxMessages = 100000);
bool HasQuit(int* pExitCode = nullptr);
// Waits (real time) until the thread of the window waits for messages with none pending.
bool WaitUntilIdle(HWND hWnd, DWORD nRealMilliseconds = 5000);

// Input as the hardware gives it; pen positions are screen coordinates. VK_ESCAPE is the
// Back key; VK_F1 and VK_F2 the soft keys.
void PenDown(int x, int y);
void PenMove(int x, int y);
void PenUp(int x, int y);
void Tap(int x, int y);
void KeyDown(UINT vk);
void KeyUp(UINT vk);
void PressKey(UINT vk);
// The mouse wheel of the real window, by notches (positive away from the user).
void TurnWheel(int nNotches);
// The real window gains or loses the keyboard focus (activation of the foreground window).
void SetRealWindowFocus(bool bFocused);

// The screen: RGB565 pixels, saved as PNG.
uint16_t ScreenPixel(int x, int y);
// The pixels of a rectangle row by row, 0 where it lies off the screen; one read of the
// screen for what would be a read per pixel.
std::vector<uint16_t> ScreenPixels(const RECT& rect);
bool SaveScreenPng(const std::string& path);
// How many times the screen was handed to the backend, and which backend that is.
int PresentCount();
const char* DisplayBackendName();
// The real window: its X11 window id (0 when there is none) and the frames it showed.
unsigned long RealWindowId();
int RealWindowFramesShown();

// Message boxes: every one shown is recorded; a handler answers them instead of the user.
struct MessageBoxRecord {
    HWND hOwner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();
using MessageBoxHandler = std::function<int(const MessageBoxRecord&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// The shell.
struct MenuBarState {
    HWND hBar { nullptr };
    std::u16string labels[2];
    UINT commands[2] {};
    bool enabled[2] {};
    bool bBackOverridden { false };
};
// The menu bar of a window's top-level window.
bool GetMenuBarState(HWND hWnd, MenuBarState& state);
bool IsInputPanelShown();
int IdleTimerResets();
// Receives the argument vector of every ShellExecuteEx instead of starting it; its
// result is the call's.
using OpenHook = std::function<bool(const std::vector<std::string>& argv)>;
void SetOpenHook(OpenHook hook);

} // namespace platform::testing
