#pragma once
// What the options popup needs of the application that shows it: its main window and
// that window's rectangle as the application keeps it, the RGB565 back buffer the screen
// is frozen into, the popup-shown flag (the application's own: it routes the main
// window's messages to the popup while set) and its child windows. The shell implements
// it; the framework knows no more of the application than this.

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

class COptionsPopupHost {
public:
    virtual ~COptionsPopupHost() = default;

    virtual HWND GetMainWindow() = 0;
    // The main window's rectangle as the application keeps it (screen coordinates).
    virtual RECT GetMainWindowRect() = 0;
    // The back buffer, made on first use with the device context; throws the error code
    // 7 when it cannot be made.
    virtual HBITMAP GetBackBuffer(HDC hdc) = 0;
    virtual bool IsPopupShown() = 0;
    virtual void SetPopupShown(bool bShown) = 0;
    // Every child control window in child order: all hidden (bShow false), or shown
    // without activation when the control's visible flag is set and hidden otherwise.
    virtual void ShowChildWindows(bool bShow) = 0;
};
