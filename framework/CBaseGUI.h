#pragma once
// A screen of the framework: a root panel bound to a window, on a stack of open screens
// whose last one is current. The window's procedure hands the screen its messages: a render
// timer invalidates the window while anything happens, and each paint composes a frame in
// the RGB565 back buffer (a backdrop from the screen caches, the panel, a fade) and paces
// itself to 30 ms. Screens open by sliding in from either side or by fading over the old
// one, close at once or by sliding out, and stop rendering 10 s after the last activity
// unless a panel keeps them moving. UI thread only.
//
// Objects that may be gone by the time they are asked after (the top screen, the focus
// control, the old focus panel) are checked against the platform's live-object registry.

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

#include <vector>

class CKyControl;
class CKyPanel;

class CBaseGUI {
public:
    static constexpr UINT_PTR TIMERID_RENDER = 728;
    static constexpr UINT_PTR TIMERID_LONGPRESS = 729;
    static constexpr UINT_PTR TIMERID_INACTIVITY = 730;
    static constexpr UINT_PTR TIMERID_KEYLONGPRESS = 731;
    static constexpr DWORD INACTIVITY_PERIOD = 10000;
    // State bits: render one more frame then stop; keep rendering.
    static constexpr DWORD STATE_LAST_FRAME = 1;
    static constexpr DWORD STATE_KEEP_RENDERING = 2;

    CBaseGUI();
    CBaseGUI(const CBaseGUI&) = delete;
    CBaseGUI& operator=(const CBaseGUI&) = delete;

    // The 43 operations in the order of the handset framework's table.
    virtual ~CBaseGUI();
    virtual int Load(HWND hWnd);
    virtual int UnLoad();
    virtual void RequestUnLoad();
    // 1 and 2 slide in from the left and the right, 3 fades in, others just show.
    virtual int Open(int nType);
    virtual int Close(bool bSliding);
    virtual void CaptureCurrentDC();
    virtual void CaptureSecondDC();
    virtual void CaptureThirdDC();
    virtual void SetDebugDisplay(bool bFrameRate, bool bMemory);
    virtual void StartTimers(bool bRestart);
    virtual void StopTimers();
    virtual bool IsRendering() const;
    virtual HWND GetHWnd() const;
    virtual CKyPanel* GetPanel() const;
    virtual CKyControl* GetAttachedControl() const;
    virtual void SetAttachedControl(CKyControl* pControl);
    virtual int Paint(HWND hWnd, HDC hdc);
    virtual int PaintBackground(HWND hWnd, HDC hMemDC);
    virtual void PaintForeground(HWND hWnd, HDC hMemDC);
    virtual void PaintOverlay(HWND hWnd, HDC hMemDC);
    virtual int OnKeyUp(int nKey, LPARAM lData);
    virtual int OnKeyDown(int nKey, LPARAM lData);
    virtual int OnLButtonUp(WPARAM wFlags, LPARAM lPoint);
    virtual int OnLButtonDown(WPARAM wFlags, LPARAM lPoint);
    virtual int OnMouseMove(WPARAM wFlags, LPARAM lPoint);
    virtual int OnTimer(UINT_PTR nTimerId);
    virtual int OnSize(WPARAM wFlags, LPARAM lSize);
    virtual int OnCommand(WPARAM wCommand, LPARAM lData);
    virtual bool IsLoaded() const;
    virtual bool IsOpen() const;
    virtual void Invalidate(const RECT* pRect, bool bErase);
    virtual void KillFocus();
    virtual void SetFocus(CKyPanel* pPanel, CKyControl* pControl);
    virtual CKyControl* GetFocusControl() const;
    virtual CKyPanel* GetFocusPanel() const;
    virtual void ShowFocus(bool bOn);
    virtual bool IsFocusShown() const;
    virtual void SetUserValue(int nValue);
    virtual int GetUserValue() const;
    virtual void SetState(DWORD dwBits);
    virtual void ClearState(DWORD dwBits);
    virtual DWORD GetState() const;

    DWORD GetFrameCount() const { return m_nFrameCount; }
    bool IsClosing() const { return m_bClosing != 0; }

    // The screen stack.
    static std::vector<CBaseGUI*> s_vectorGui;
    // The last screen of the stack, null when there is none or it is gone.
    static CBaseGUI* GetCurrentGUI();
    static int StartRenderCurrentGUI(int nFast);
    static void ResumeRender();
    static int GetOpenType();
    // Where the old screen's capture is drawn during a slide.
    static void SetOldScreenOffsetX(int x);
    static int GetOldScreenOffsetX();
    static void ReleaseCapturedDC();
    static void ReleaseThirdDC();
    // Toggled with F4 while the frame rate shows; read by EndDraw.
    static bool IsDebugOutlineOn();
    static void SetDebugOutline(bool bOn);
    static int GetFadeAlpha();

protected:
    struct FocusRecord {
        CKyPanel* m_pPanel { nullptr };
        CKyControl* m_pControl { nullptr };
    };

    POINT PenPoint(LPARAM lPoint, bool bClampY) const;
    void DrawBackdrop(HDC hMemDC, const RECT& client);
    void DrawDebugOverlay(HDC hMemDC, const RECT& client);
    void Fade(const RECT& client);

    int m_nPenDownX { 0 };
    int m_nPenDownY { 0 };
    CKyPanel* m_pPanel { nullptr };
    CKyControl* m_pAttached { nullptr };
    FocusRecord* m_pFocus { nullptr };
    HWND m_hWnd { nullptr };
    BOOL m_bClosing { FALSE };
    BOOL m_bUnloadRequested { FALSE };
    BOOL m_bShowFrameRate { FALSE };
    BOOL m_bShowMemory { FALSE };
    BOOL m_bLoaded { FALSE };
    int m_nCloseTarget { 0 };
    DWORD m_nLastActivity { 0 };
    BOOL m_bEnterArmed { TRUE };
    BOOL m_bRendering { FALSE };
    BOOL m_bFocusShown { FALSE };
    DWORD m_dwState { 0 };
    int m_nUserValue { 0 };
    DWORD m_nFrameCount { 0 };
};

// The current screen's frame count; 0 without a current screen.
DWORD GetCurrentFrameCount();
// Frees the three screen caches and lets the image layer end with its last image.
void ReleaseAllCapturedDC();
