#pragma once
// The framework's calls to the handset: the slide-out keyboard, the input panel, touch
// vibration and touch sound as the handset's touch-feedback settings allow, the
// high-resolution test, the process's memory use and the trace of a failed result code.

#include "platform/core/types.h"

class CKyControl;
class CKyPanel;

// The "SlideState" value: non-zero while the keyboard is slid open.
DWORD GetSlideState();
// Shows the input panel (not while the keyboard is open) or hides it (when it is up);
// 1 when it asked the platform to.
int ShowInputPanel(bool bShow);
// Plays a vibration effect file ("windows\press.ivt") when "TouchEvent" is exactly 1 and
// "TouchVibeOn" is set; 1 when it asked for it.
int PlayTouchVibration(const WCHAR* pszFile);
// Plays a sound by file name when "TouchEvent" is exactly 1 and "TouchSoundOn" is set; 1
// when the settings allow it, whether it played or not.
int PlayTaporaSound(const WCHAR* pszFile);
// The shorter side of the screen is at least 241 pixels.
bool IsHighResolution();
// The process's writable memory in bytes.
DWORD GetCurrentMemUsage();
// Traces the system's text of hr and the memory in use.
void PrintHR(HRESULT hr);
// The nearest ancestor of the control that is a panel (the control itself is not asked).
CKyPanel* FindParentPanel(CKyControl* pControl);
