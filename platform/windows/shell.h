#pragma once
// The handset shell: the menu bar with its two soft keys, activation and setting-change
// handling, the idle timer, the input panel, and opening documents and URLs.

#include "platform/windows/window.h"

#include <functional>
#include <string>
#include <vector>

// Menu bar. The buttons come from the menu bar resource of hInstRes (or from
// platform::SetMenuBarSource), labelled with their strings; the bar is a window along the bottom of the screen owned
// by hwndParent, which receives WM_COMMAND with a button's command when it is tapped or
// its soft key (VK_F1 left, VK_F2 right) is released in one of the parent's windows.
inline constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};
BOOL SHCreateMenuBar(SHMENUBARINFO* pInfo);

// Taking a hardware key over: wParam the key (VK_ESCAPE for Back), lParam MAKELPARAM(mask,
// values) of the SHMBOF_ flags. With SHMBOF_NODEFAULT set, Back reaches the program as
// VK_ESCAPE; otherwise Back sends the program to the background.
inline constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;
inline constexpr WORD SHMBOF_NODEFAULT = 0x0001;

// The bar's buttons, by index with TBIF_BYINDEX (0 left, 1 right), else by command.
inline constexpr UINT TB_SETBUTTONINFO = WM_USER + 64;
inline constexpr DWORD TBIF_TEXT = 0x00000002;
inline constexpr DWORD TBIF_STATE = 0x00000004;
inline constexpr DWORD TBIF_BYINDEX = 0x80000000;
inline constexpr BYTE TBSTATE_ENABLED = 0x04;
struct TBBUTTONINFOW {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};
using TBBUTTONINFO = TBBUTTONINFOW;

// Activation and setting changes: the record keeps the input panel's state across
// activations.
struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};
BOOL SHHandleWMActivate(HWND hWnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* pInfo, DWORD dwFlags);
BOOL SHHandleWMSettingChange(HWND hWnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* pInfo);
BOOL SHInitExtraControls();
void SHIdleTimerReset();

// The input panel (software keyboard) along the bottom of the screen, above the menu bar.
inline constexpr DWORD SIPF_OFF = 0x00000000;
inline constexpr DWORD SIPF_ON = 0x00000001;
struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize;
    void* pvImData;
};
BOOL SipGetInfo(SIPINFO* pInfo);
BOOL SipShowIM(DWORD dwFlag);

// Opening a document or URL with the user's desktop (xdg-open, or VIREKO_OPENER), with the
// target as one argument and never through a shell. A path that begins with '\' is a
// handset path under the device root. A handset file ending in ".cab" is an installation
// package: it goes to the installer of VIREKO_INSTALLER (program and first arguments,
// split at blanks, the package's host path last); without one nothing opens it, and the
// call fails with ERROR_NO_ASSOCIATION (hInstApp SE_ERR_NOASSOC).
inline constexpr uintptr_t SE_ERR_NOASSOC = 31;
struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    void* hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
BOOL ShellExecuteEx(SHELLEXECUTEINFO* pInfo);

namespace platform {

// Where menu bars come from: the source gives the menu's buttons in order (left first),
// each a command and a label, and returns true; false when the module has no such menu.
// Without one set, the module's resources (platform/storage/resources.h) are read.
struct MenuBarButton {
    UINT idCommand;
    std::u16string label;
};
using MenuBarSource = std::function<bool(HINSTANCE hInstance, UINT nMenuId, std::vector<MenuBarButton>& buttons)>;
void SetMenuBarSource(MenuBarSource source);

} // namespace platform
