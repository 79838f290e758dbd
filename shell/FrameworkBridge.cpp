#include "shell/FrameworkBridge.h"

namespace {

// Until the framework exists: no screen, no popup.
class CStandInBridge final : public CFrameworkBridge {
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
    void RunPopupItem(int32_t) override { }
    void ShowOptionsPopup(bool) override { }
    void DismissOptionsPopup() override { }
    void ReleaseAllCapturedDC() override { }
    void UnloadPopup() override { }
};

CStandInBridge s_standIn;
CFrameworkBridge* s_pBridge = nullptr;

} // namespace

CFrameworkBridge* GetFrameworkBridge() { return s_pBridge ? s_pBridge : &s_standIn; }

void SetFrameworkBridge(CFrameworkBridge* pBridge) { s_pBridge = pBridge; }
