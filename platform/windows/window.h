#pragma once
// The window manager and message loop of the handset: window classes and procedures,
// top-level and child windows, properties, z-order, capture, focus, timers, per-thread
// message queues, painting, accelerators, message boxes, system metrics and the display
// orientation.
//
// Windows have no frame: the client area is the whole window. A top-level window's
// rectangle is in screen coordinates, a child's in its parent's client coordinates.
// Every window belongs to the thread that created it; its messages are handled there.
// Update regions are kept as one bounding rectangle per window.

#include "platform/core/wintypes.h"

#include <functional>
#include <string_view>
#include <vector>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE, low word of wParam.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// WM_SETTINGCHANGE wParam after a change of the display settings.
inline constexpr WPARAM SETTINGCHANGE_RESET = 0x3002;

// Mouse message wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// Virtual keys. The handset's Back key arrives as VK_ESCAPE, its soft keys as VK_F1/VK_F2.
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F4 = 0x73;

// Window styles.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // erases in DefWindowProc's WM_ERASEBKGND; none: no erase
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
// Signed coordinates of a mouse message's lParam.
inline constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l))); }
inline constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(l))); }

// Classes.
ATOM RegisterClassW(const WNDCLASSW* pClass);
BOOL UnregisterClassW(LPCWSTR pszClassName, HINSTANCE hInstance);

// Windows. A top-level window created with CW_USEDEFAULT covers the screen.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
inline HWND CreateWindowW(LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                          int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowExW(0, pszClassName, pszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,
                           hInstance, lpParam);
}
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
// A child's parent; a top-level window's owner.
HWND GetParent(HWND hWnd);

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;
// Returns whether the window was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// The window and all its ancestors are visible.
BOOL IsWindowVisible(HWND hWnd);

// Z-order and geometry.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<intptr_t>(0xFFFF));
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
// WM_WINDOWPOSCHANGED carries the flags as given: a plain move or resize does not gain
// SWP_NOSIZE or SWP_NOMOVE, so a receiver that skips those always sees real changes.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint);
BOOL GetWindowRect(HWND hWnd, LPRECT pRect);
BOOL GetClientRect(HWND hWnd, LPRECT pRect);
BOOL ClientToScreen(HWND hWnd, LPPOINT pPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT pPoint);

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2; // the sibling below
inline constexpr UINT GW_HWNDPREV = 3; // the sibling above
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5; // the topmost child
// Top-level windows are siblings of each other, the topmost first.
HWND GetWindow(HWND hWnd, UINT uCmd);

// Properties.
BOOL SetPropW(HWND hWnd, LPCWSTR pszName, HANDLE hData);
HANDLE GetPropW(HWND hWnd, LPCWSTR pszName);
HANDLE RemovePropW(HWND hWnd, LPCWSTR pszName);

// Finding windows and the foreground. FindWindowW also finds the top-level window of
// another of the user's processes when both class and title are given; such a handle
// accepts SetForegroundWindow, ShowWindow and IsWindow. SetForegroundWindow ignores the
// handle's lowest bit (set by callers that bring owned windows along, which always
// happens here).
HWND FindWindowW(LPCWSTR pszClassName, LPCWSTR pszWindowName);
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();

// Pen capture and keyboard focus.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hWnd);
HWND GetFocus();
// The state of a key as of the message being handled: bit 15 set while it is down.
SHORT GetKeyState(int nVirtKey);

// Timers: WM_TIMER with the timer id in wParam, generated when the queue holds nothing
// else once the period has passed since the timer was set or last fired.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC pfnTimer);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Message queues. Messages come in this order: messages sent from other threads, posted
// messages (input included) in order, WM_QUIT, WM_PAINT for a window whose update region
// is not empty, then WM_TIMER. WM_QUIT respects the message filter.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
// A null window posts to the calling thread's queue.
BOOL PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Handled at once on the window's thread; from another thread the caller waits, handling
// messages sent to its own thread meanwhile.
LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Returns 0 for WM_QUIT, -1 on an invalid window filter, else non-zero.
BOOL GetMessageW(LPMSG pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessageW(LPMSG pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Posts WM_CHAR for keys that give a character (Ctrl with a letter gives 1 to 26).
BOOL TranslateMessage(const MSG* pMsg);
LRESULT DispatchMessageW(const MSG* pMsg);
void PostQuitMessage(int nExitCode);
LRESULT DefWindowProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Painting. Device contexts draw on the screen with the window's origin, clipped to the
// window's visible part; GetDC(nullptr) and GetWindowDC(nullptr) give the whole screen.
BOOL InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* pRect);
BOOL GetUpdateRect(HWND hWnd, LPRECT pRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* pPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* pPaint);
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

// Accelerators.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt; // FVIRTKEY: key is a virtual key matched on WM_KEYDOWN; else a character on WM_CHAR
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;
HACCEL CreateAcceleratorTableW(const ACCEL* pAccel, int cEntries);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// The table comes from the module's resources (or platform::SetAcceleratorSource). Tables
// are kept for the life of the process, as the handset does with resources.
HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR pszTableName);
// Sends WM_COMMAND (high word 1) to the window when the key message matches an entry.
int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG pMsg);

// Message boxes. With the real window the box is shown and the call returns when it is
// answered; headless (and under a test handler) it is logged and answered at once.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr int IDOK = 1;
int MessageBoxW(HWND hWnd, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType);

// System metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int nIndex);

// Display orientation.
inline constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;
inline constexpr DWORD DMDO_DEFAULT = 0;
inline constexpr DWORD DMDO_90 = 1;
inline constexpr DWORD DMDO_180 = 2;
inline constexpr DWORD DMDO_270 = 4;
inline constexpr DWORD CDS_TEST = 0x00000002;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_BADPARAM = -5;
struct DEVMODEW {
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
    DWORD dmDisplayOrientation;
};
using DEVMODE = DEVMODEW;
// With CDS_TEST and DM_DISPLAYORIENTATION: reads the orientation into the record. Without
// CDS_TEST: turns the screen; when the orientation changed, the screen's width and height
// follow, full-screen windows are resized and every top-level window is sent
// WM_SETTINGCHANGE with SETTINGCHANGE_RESET.
LONG ChangeDisplaySettingsExW(LPCWSTR pszDeviceName, DEVMODEW* pDevMode, HWND hWnd, DWORD dwFlags, LPVOID lParam);
inline LONG ChangeDisplaySettingsEx(LPCWSTR pszDeviceName, DEVMODEW* pDevMode, HWND hWnd, DWORD dwFlags,
                                    LPVOID lParam)
{
    return ChangeDisplaySettingsExW(pszDeviceName, pDevMode, hWnd, dwFlags, lParam);
}

// High-resolution pen points of the last move; the screen here has none to give.
BOOL GetMouseMovePoints(POINT* pptBuf, UINT nBufPoints, UINT* pnPointsRetrieved);

// Last-error values of the window manager.
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;

namespace platform {

// Where accelerator tables come from: given the module and the table's id, the source
// appends the entries and returns true, or returns false when there is no such table.
// Without one set, the module's resources (platform/storage/resources.h) are read.
using AcceleratorSource = std::function<bool(HINSTANCE hInstance, UINT nTableId, std::vector<ACCEL>& entries)>;
void SetAcceleratorSource(AcceleratorSource source);

// One instance a user: takes the lock of a window class and title among the user's
// processes of one group (the group FindWindowW searches, VIREKO_INSTANCE_SCOPE). True when
// this process holds it (now or already), false while another process does. Held until the
// process ends, so a start that loses can rely on the winner's window coming. A process
// kept apart ("process") always holds it.
bool AcquireInstanceLock(std::u16string_view className, std::u16string_view title);

} // namespace platform
