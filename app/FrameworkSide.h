#pragma once
// The handset framework behind the shell's bridge: the options popup's skin and screen
// (loaded into the main window and opened once, so it is the framework's current screen
// from then on), the messages the shell forwards to that screen while the popup is shown,
// and the popup's view of the application (its main window, its back buffer, its shown
// flag and its child windows). One for the process, installed by the application object.
// UI thread only.

#include "framework/COptionsPopupHost.h"
#include "shell/FrameworkBridge.h"

#include <array>

// The image ids that the popup's skin is loaded with, by screen size and skin variant.
struct OptionsPopupSkin {
    std::array<UINT, 6> border {};
    // Without a table for the variant only the border is loaded.
    bool bMenuTables { false };
    std::array<int, 10> metrics {};
    std::array<int, 26> skinImages {};
};
OptionsPopupSkin GetOptionsPopupSkin(bool bQvga, int32_t nSkinVariant);

class CFrameworkSide : public CFrameworkBridge, public COptionsPopupHost {
public:
    void SetImageInstance(HINSTANCE hInstance) override;
    // The highlight border, the menu's tables, then the popup's screen loaded on the main
    // window and opened without a transition.
    void LoadOptionsPopupSkin(HWND hMainWindow) override;
    bool HasCurrentScreen() override;
    bool IsPopupLoaded() override;
    void Paint(HWND hWnd, HDC hdc) override;
    void OnSize(WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnKeyUp(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonUp(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(WPARAM wParam, LPARAM lParam) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ResumeRender() override;
    void RestartTimers() override;
    void ClearOptionsPopupItems() override;
    void AddOptionsPopupItem(const std::u16string& text, uint8_t bEnabled, const CDelegate& callback) override;
    void RunPopupItem(int32_t nCommandId) override;
    void ShowOptionsPopup(bool bShow) override;
    void DismissOptionsPopup() override;
    void ReleaseAllCapturedDC() override;
    void UnloadPopup() override;

    // What the popup asks of the application.
    HWND GetMainWindow() override;
    RECT GetMainWindowRect() override;
    HBITMAP GetBackBuffer(HDC hdc) override;
    bool IsPopupShown() override;
    void SetPopupShown(bool bShown) override;
    void ShowChildWindows(bool bShow) override;
};

// The process's framework side, installed as the shell's bridge.
CFrameworkSide& GetFrameworkSide();
void InstallFrameworkSide();
