#pragma once
// What the shell asks of the handset UI framework: the options popup (a screen of the
// framework's screen stack) through which the main menu shows, its skin, and the
// forwarding of the main window's messages to the framework's current screen while the
// popup is shown. The framework implements this and installs it; until it does, a
// stand-in answers (CRecordingFrameworkBridge): it has no screen and never shows a popup,
// so input never goes to a screen that does not exist; it keeps the popup's entries and
// runs the one that WM_APP+3 names.
//
// The popup's shown byte is the shell's (CAppUi::IsOptionsPopupShown); the framework sets
// it through CAppUi::SetOptionsPopupShown when it opens and closes the popup. UI thread
// only.

#include "platform/windows/window.h"
#include "shell/wrappers.h"

#include <string>
#include <vector>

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

    // The popup's entries, in order; the command id of entry i is i + 1. The text and the
    // callback's target, bound argument and thunk are copied.
    virtual void ClearOptionsPopupItems() = 0;
    virtual void AddOptionsPopupItem(const std::u16string& text, uint8_t bEnabled, const CDelegate& callback) = 0;
    // WM_APP+3: the menu chose the 1-based entry (0, or beyond the last: none); runs it and
    // closes the popup. The callback may change the entries.
    virtual void RunPopupItem(int32_t nCommandId) = 0;
    // WM_APP+4 and the shell's own closing: the popup opens (true) or closes (false) at
    // once; nothing when it is in that state already. Opening sets the shell's shown byte
    // and builds the menu of the entries; closing clears it.
    virtual void ShowOptionsPopup(bool bShow) = 0;
    // While the popup is shown: its menu closes as the user would close it (it slides out,
    // then WM_APP+4 arrives).
    virtual void DismissOptionsPopup() = 0;
    // The main window is being destroyed: the framework's screen caches go.
    virtual void ReleaseAllCapturedDC() = 0;
    // The shell is being destroyed: the popup's screen is unloaded.
    virtual void UnloadPopup() = 0;
};

// One entry of the options popup.
struct PopupItemRecord {
    std::u16string m_strText;
    uint8_t m_bEnabled { 1 };
    CDelegate m_callback;
};

// The stand-in: no screen, no popup; it keeps the entries and runs them by command id.
// Tests derive from it to show a popup of their own (they set the shell's shown byte).
class CRecordingFrameworkBridge : public CFrameworkBridge {
public:
    void SetImageInstance(HINSTANCE) override { }
    void LoadOptionsPopupSkin(HWND) override { }
    bool HasCurrentScreen() override { return false; }
    bool IsPopupLoaded() override { return false; }
    void Paint(HWND, HDC) override { }
    void OnSize(WPARAM, LPARAM) override { }
    void OnKeyDown(WPARAM, LPARAM) override { }
    void OnKeyUp(WPARAM, LPARAM) override { }
    void OnLButtonDown(WPARAM, LPARAM) override { }
    void OnMouseMove(WPARAM, LPARAM) override { }
    void OnLButtonUp(WPARAM, LPARAM) override { }
    void OnTimer(WPARAM, LPARAM) override { }
    void OnCommand(WPARAM, LPARAM) override { }
    void ResumeRender() override { }
    void RestartTimers() override { }
    void ClearOptionsPopupItems() override { m_items.clear(); }
    void AddOptionsPopupItem(const std::u16string& text, uint8_t bEnabled, const CDelegate& callback) override;
    void RunPopupItem(int32_t nCommandId) override;
    void ShowOptionsPopup(bool) override { }
    void DismissOptionsPopup() override { }
    void ReleaseAllCapturedDC() override { }
    void UnloadPopup() override { }

    const std::vector<PopupItemRecord>& GetItems() const { return m_items; }

private:
    std::vector<PopupItemRecord> m_items;
};

// The bridge in use: the installed one, else the stand-in; never none. The caller keeps
// an installed bridge alive until it installs none again.
CFrameworkBridge* GetFrameworkBridge();
void SetFrameworkBridge(CFrameworkBridge* pBridge);
