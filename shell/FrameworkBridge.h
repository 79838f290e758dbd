#pragma once
// What the shell asks of the handset UI framework: the options popup (a screen of the
// framework's screen stack) through which the main menu shows, its skin, and the
// forwarding of the main window's messages to the framework's current screen while the
// popup is shown. The framework implements this and installs it; until it does, a
// stand-in answers: it has no screen, never shows a popup and does nothing.
//
// The popup's shown byte is the shell's (CAppUi::IsOptionsPopupShown); the framework sets
// it through CAppUi::SetOptionsPopupShown when it opens and closes the popup. UI thread
// only.

#include "platform/window.h"

class CFrameworkBridge {
public:
    virtual ~CFrameworkBridge() = default;

    // Run once by the shell's run operation: the module the framework loads its images
    // from, then the popup's skin (the highlight frame, the menu metrics and skin images)
    // with the popup's screen loaded on the main window and opened without a transition.
    virtual void SetImageInstance(HINSTANCE hInstance) = 0;
    virtual void LoadOptionsPopupSkin(HWND hMainWindow) = 0;

    // Whether the framework has a current screen, and whether the popup's screen is loaded.
    virtual bool HasCurrentScreen() = 0;
    virtual bool IsPopupLoaded() = 0;

    // Forwarded to the current screen while the popup is shown (timers always).
    virtual void Paint(HWND hWnd, HDC hdc) = 0;
    virtual void OnSize(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnKeyDown(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnKeyUp(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnLButtonDown(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnMouseMove(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnLButtonUp(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnTimer(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnCommand(WPARAM wParam, LPARAM lParam) = 0;
    // The main window was activated: WA_ACTIVE reopens the rendering, WA_CLICKACTIVE
    // restarts the current screen's timers.
    virtual void ResumeRender() = 0;
    virtual void RestartTimers() = 0;

    // WM_APP+3: the menu chose the 1-based entry (0: none); runs it and closes the popup.
    virtual void RunPopupItem(int32_t nCommandId) = 0;
    // WM_APP+4 and the shell's own closing: the popup opens (true) or closes (false) at once.
    virtual void ShowOptionsPopup(bool bShow) = 0;
    // While the popup is shown: its menu closes as the user would close it (it slides out,
    // then WM_APP+4 arrives).
    virtual void DismissOptionsPopup() = 0;
    // The main window is being destroyed: the framework's screen caches go.
    virtual void ReleaseAllCapturedDC() = 0;
    // The shell is being destroyed: the popup's screen is unloaded.
    virtual void UnloadPopup() = 0;
};

// The bridge in use: the installed one, else the stand-in; never none. The caller keeps
// an installed bridge alive until it installs none again.
CFrameworkBridge* GetFrameworkBridge();
void SetFrameworkBridge(CFrameworkBridge* pBridge);
