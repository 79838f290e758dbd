#pragma once
// The shell's services around the handset: display rotation and screen size, the slide
// keyboard, the backlight, keeping the device awake, touch feedback (vibration effects and
// sounds as the handset's settings allow) and the one 16-bit back buffer through which all
// painting goes. Plain functions over the application shell and the platform; UI thread
// only. Those that need the shell fail an assertion without one (source "AppUi").

#include "platform/core/wintypes.h"
#include "platform/gdi/gdi.h"

// Rotation and screen.
// The display orientation in degrees: 90, 180 or 270, else 0.
int32_t GetScreenAngle();
// Writes the degrees to HKEY_LOCAL_MACHINE "System\GDI\ROTATION" "Angle" first (nothing at
// all happens when that key cannot be opened), then turns the display: 90, 180, 270, or
// upright for any other value.
void SetScreenAngle(int32_t nDegrees);
// Property 0 of the resource registry, which picks an image's landscape or portrait
// resource: 0 with skin variant 0; with skin variant 1, 1 at 90 or 270 degrees, else 0;
// left alone with any other skin variant.
void UpdateImageOrientation();
// HKEY_CURRENT_USER "\ControlPanel\MotionSensor" "SlideState" exists and is not 0.
bool IsSlideOpen();
// {0, 0, screen width, screen height}.
RECT GetScreenRect();
int32_t GetScreenShortSide();
int32_t GetScreenLongSide();
// A size written for the 480 x 800 screen, in proportion to this screen's longer side as the
// views' layouts scale theirs (truncated): 6 is 6 at 800, 4 at 640, 1 at 220.
int32_t ScaleToScreen(int32_t nPixels);
// The shell's window rectangle (screen coordinates); empty without a shell.
RECT GetAppWindowRect();
// Text size 0 to 4: the solved height of root layout element 34 + kind. A kind outside 0
// to 4 is an assertion failure (AppUi 1974), as is a missing shell (AppUi 1973).
int32_t GetFontSize(int32_t nKind);

// Power.
// Holds ("BKL1:" at full power) or releases the backlight, with one log line each way;
// nothing when the state does not change. A failed request is logged and counts as held.
void SetBacklight(bool bOn);
bool IsBacklightHeld();
// The main window is the foreground window.
bool IsAppForeground();
// While in the foreground: both idle timers reset, and the powered-on system state asked
// for (when still in the foreground).
void KeepDeviceAwake();

// Touch feedback kinds 1 to 15: the vibration effect (only while "TouchEvent" is exactly 1
// and "TouchVibeOn" is not 0) and then the sound (while "TouchSoundOn" is not 0), all under
// HKEY_CURRENT_USER "ControlPanel\VibeTonz". Returns the last step's result (1 when it
// played, 0 when switched off); other kinds do nothing and return 0.
int32_t PlayFeedback(int32_t nKind);
// The table of kind 1 to 15: the effect file and the sound (none: empty); false for others.
bool GetFeedbackEntry(int32_t nKind, const WCHAR*& pszEffect, const WCHAR*& pszSound);

// The back buffer: a 16-bit RGB565 bottom-up DIB section as large as the shell's window,
// made on first use on that device context and made again whenever the window's size no
// longer matches it. Error 7 when it cannot be made.
HBITMAP GetBackBuffer(HDC hdc);
// Drops the back buffer (the next GetBackBuffer makes a new one).
void DeleteBackBuffer();
