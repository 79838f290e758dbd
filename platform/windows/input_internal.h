#pragma once
// Inside the platform layer: input as the handset's hardware gives it, from the display
// backend or the test API, on any thread. Pen positions are in screen coordinates.

#include "platform/core/wintypes.h"

namespace platform::input {

void PenDown(int x, int y);
void PenMove(int x, int y);
void PenUp(int x, int y);
// A hardware key. VK_ESCAPE is the Back key.
void Key(UINT vk, bool bDown);
// Lock held: the window that takes keys: the focus window, else the foreground window;
// while a message box is up, the box unless the window lies inside it. None while the
// program is in the background.
HWND KeyTarget();
// A turn of the mouse wheel by notches, positive away from the user: the presses of Up
// (away) or Down (towards) that every scrolled list, page and menu takes, three a notch.
// Turns that come faster than the program takes them add up to one move, which it takes
// once it has shown what the move before drew.
void Wheel(int nNotches);
// The real window gained or lost the keyboard focus; a tap that brings the program back
// activates it with WA_CLICKACTIVE.
void RealWindowFocus(bool bFocused, bool bByTap = false);
// While a message box is up, pen and keys go to it alone.
void SetModalWindow(HWND hWnd);
HWND ModalWindow();
void Reset();

} // namespace platform::input
