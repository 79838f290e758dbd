#pragma once
// Inside the platform layer: what the window manager asks of the shell's menu bar.

#include "platform/core/wintypes.h"

namespace platform::shell {

// The soft key (VK_F1 or VK_F2) was released in a window: the menu bar of its top-level
// window, if any, sends its button's command. True when a menu bar took the key.
bool HandleSoftKey(HWND hWnd, UINT vk);
// Back was pressed while hWnd had the keys: true when the system's default action applies
// (a menu bar of its top-level window has not taken Back over).
bool BackTakesDefault(HWND hWnd);
void Reset();

} // namespace platform::shell
