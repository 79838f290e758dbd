// The shell: the menu bar and its soft keys, the input panel, activation handling, the
// idle timer and opening documents and URLs.

#include "platform/windows/shell.h"

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"
#include "platform/storage/resources.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/shell_internal.h"
#include "platform/windows/window_internal.h"

#include <algorithm>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

// Runs a menu bar and an input panel as layer windows, and starts host programs for documents and
// URLs. SHCreateMenuBar takes buttons from a source, creates the bar's window and files a record
// in g_bars under its handle; taps in MenuBarProc and keys in HandleSoftKey look that record up
// and post WM_COMMAND to the owner. SipShowIM flips the shared panel flag and broadcasts the
// change, which SHHandleWMSettingChange stores in the owner's activation record and
// SHHandleWMActivate plays back. ShellExecuteEx turns its target into an argument list for the
// test hook or a spawned process. The source and the hook are copied under the window manager's
// lock and called after it is released.
extern char** environ;

namespace platform {

namespace {

// Sent to every top-level window when the input panel comes or goes.
constexpr WPARAM SPI_SETSIPINFO = 0xE0;

// What a bar window shows and whom it reports to. m_states runs parallel to m_buttons, so both
// must keep the same length: code checks an index against m_buttons and then uses it on m_states.
struct MenuBar {
    HWND m_hWnd { nullptr };
    HWND m_hParent { nullptr };
    std::vector<MenuBarButton> m_buttons;
    std::vector<BYTE> m_states;
    bool m_bSipButton { true };
    // SHMBOF_ bits merged in by SHCMBM_OVERRIDEKEY; zero leaves Back its default action.
    WORD m_nBackOverride { 0 };
    // The area under the last press: 0 or 1 for a button, 2 for the input panel's button, -1 for
    // none.
    int m_nPressed { -1 };
};

std::map<HWND, MenuBar> g_bars; // guarded by the window manager's lock
MenuBarSource g_menuBarSource;
// The panel's window is hidden rather than destroyed, so this handle stays set while the panel is
// off.
HWND g_hSip = nullptr;
bool g_bSipShown = false;
int g_nIdleResets = 0;
testing::OpenHook g_openHook;

int ShortSide() { return std::min(display::ScreenWidth(), display::ScreenHeight()); }
// Scaled from the shorter side, so turning the screen keeps the height: 480 by 800 and 800 by 480
// both give 52, and a short side of 240 gives 26.
int MenuBarHeight() { return ShortSide() * 52 / 480; }
int SipHeight() { return ShortSide() / 3; }

// The lock must be held for as long as the result is used, because WM_DESTROY erases the record it
// points to.
MenuBar* BarOf(HWND hBar)
{
    auto it = g_bars.find(hBar);
    return it == g_bars.end() ? nullptr : &it->second;
}

// Lock held: the menu bar that belongs to a window's top-level window.
MenuBar* BarFor(HWND hWnd)
{
    HWND top = wm::TopLevelAncestor(hWnd);
    if (!top)
        return nullptr;
    // The owner may itself be a child window, so its top-level ancestor is compared as well. If
    // several bars match, the first in handle order wins.
    for (auto& [hBar, bar] : g_bars)
        if (bar.m_hParent == top || wm::TopLevelAncestor(bar.m_hParent) == top)
            return &bar;
    return nullptr;
}

// The areas of the bar: the buttons share it, with the input panel's button between them.
RECT ButtonRect(const MenuBar& bar, int index, int width, int height)
{
    // With a width of 480 the middle is 96 and each side 192: the buttons cover 0 to 192 and 288
    // to 480, the panel's button 192 to 288. Without that button each side is 240 and the middle
    // is empty.
    int const middle = bar.m_bSipButton ? width / 5 : 0;
    int const side = (width - middle) / 2;
    if (index == 0)
        return RECT { 0, 0, side, height };
    if (index == 1)
        return RECT { width - side, 0, width, height };
    return RECT { side, 0, width - side, height };
}

int HitButton(const MenuBar& bar, int x, int width, int height)
{
    for (int i = 0; i < 3; ++i) {
        RECT r = ButtonRect(bar, i, width, height);
        // A side with no button behind it gives -1, so callers may index m_buttons with a result
        // of 0 or 1. Without the panel's button, an odd width still leaves a middle column one
        // pixel wide, which also gives -1.
        if (x >= r.left && x < r.right)
            return i == 2 ? (bar.m_bSipButton ? 2 : -1) : (i < static_cast<int>(bar.m_buttons.size()) ? i : -1);
    }
    return -1;
}

void PaintMenuBar(HWND hWnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    RECT client;
    GetClientRect(hWnd, &client);
    // The record is copied so that drawing runs without the lock. If none is found, the defaults
    // are drawn: no labels, but the panel's button.
    MenuBar bar;
    {
        wm::WmGuard lock(wm::WmLock());
        if (MenuBar* found = BarOf(hWnd))
            bar = *found;
    }
    int const w = client.right, h = client.bottom;
    wm::FillColour(hdc, client, RGB(28, 30, 36));
    // A lighter line along the top edge, 2 pixels for a height of 52 and never less than 1.
    wm::FillColour(hdc, RECT { 0, 0, w, std::max(1, h / 26) }, RGB(96, 100, 112));
    HFONT font = wm::MakeLayerFont(h * 2 / 5, 700);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < bar.m_buttons.size() && i < 2; ++i) {
        RECT r = ButtonRect(bar, static_cast<int>(i), w, h);
        if (bar.m_nPressed == static_cast<int>(i))
            wm::FillColour(hdc, r, RGB(60, 90, 150));
        bool const enabled = (bar.m_states[i] & TBSTATE_ENABLED) != 0;
        SetTextColor(hdc, enabled ? RGB(255, 255, 255) : RGB(110, 112, 120));
        DrawTextW(hdc, bar.m_buttons[i].label.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (bar.m_bSipButton) {
        // A small keyboard: the input panel's button.
        RECT r = ButtonRect(bar, 2, w, h);
        int const kw = (r.right - r.left) / 2, kh = h / 3;
        RECT key { r.left + (r.right - r.left - kw) / 2, (h - kh) / 2, 0, 0 };
        key.right = key.left + kw;
        key.bottom = key.top + kh;
        wm::FillColour(hdc, key, g_bSipShown ? RGB(120, 160, 230) : RGB(170, 172, 180));
    }
    // The font must be out of the device context before it is deleted.
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    EndPaint(hWnd, &ps);
}

LRESULT MenuBarProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_PAINT:
        PaintMenuBar(hWnd);
        return 0;
    case WM_LBUTTONDOWN:
    // A press only remembers the area it hit; the release acts if it lands on the same one.
    // Sliding off before letting go therefore cancels the tap.
    case WM_LBUTTONUP: {
        RECT client;
        GetClientRect(hWnd, &client);
        int const x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // While the mouse is captured the release can lie outside the bar, even at negative
        // coordinates. HitButton looks at x alone, so y has to be checked here.
        bool const inside = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
        HWND parent = nullptr;
        UINT command = 0;
        // What to do is decided under the lock and done after it, because SipShowIM takes the lock
        // itself and sends a message to other windows.
        bool toggleSip = false;
        {
            wm::WmGuard lock(wm::WmLock());
            MenuBar* bar = BarOf(hWnd);
            if (!bar)
                return 0;
            int const hit = inside ? HitButton(*bar, x, client.right, client.bottom) : -1;
            if (uMsg == WM_LBUTTONDOWN) {
                bar->m_nPressed = hit;
            } else {
                if (hit >= 0 && hit == bar->m_nPressed) {
                    if (hit == 2)
                        toggleSip = true;
                    else if (bar->m_states[hit] & TBSTATE_ENABLED) {
                        parent = bar->m_hParent;
                        command = bar->m_buttons[hit].idCommand;
                    }
                }
                // Cleared on every release, whether or not it fired, so the highlight goes and an
                // old press cannot pair with a later release.
                bar->m_nPressed = -1;
            }
        }
        if (uMsg == WM_LBUTTONDOWN)
            SetCapture(hWnd);
        else
            ReleaseCapture();
        InvalidateRect(hWnd, nullptr, FALSE);
        if (parent)
            PostMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), reinterpret_cast<LPARAM>(hWnd));
        if (toggleSip)
            SipShowIM(g_bSipShown ? SIPF_OFF : SIPF_ON);
        return 0;
    }
    case TB_SETBUTTONINFO: {
        auto* info = reinterpret_cast<const TBBUTTONINFOW*>(lParam);
        if (!info)
            return FALSE;
        {
            wm::WmGuard lock(wm::WmLock());
            MenuBar* bar = BarOf(hWnd);
            if (!bar)
                return FALSE;
            int index = -1;
            if (info->dwMask & TBIF_BYINDEX) {
                index = static_cast<int>(wParam);
            } else {
                // The search does not stop at a match, so if two buttons share a command the last
                // one is changed.
                for (size_t i = 0; i < bar->m_buttons.size(); ++i)
                    if (bar->m_buttons[i].idCommand == wParam)
                        index = static_cast<int>(i);
            }
            // Catches both a command that was not found (-1) and a caller's index beyond the
            // buttons, before either vector is touched.
            if (index < 0 || index >= static_cast<int>(bar->m_buttons.size()))
                return FALSE;
            if (info->dwMask & TBIF_TEXT)
                bar->m_buttons[index].label = info->pszText ? info->pszText : u"";
            if (info->dwMask & TBIF_STATE)
                bar->m_states[index] = info->fsState;
        }
        InvalidateRect(hWnd, nullptr, FALSE);
        return TRUE;
    }
    case SHCMBM_OVERRIDEKEY: {
        wm::WmGuard lock(wm::WmLock());
        MenuBar* bar = BarOf(hWnd);
        if (!bar || wParam != VK_ESCAPE)
            return FALSE;
        WORD const mask = LOWORD(static_cast<uintptr_t>(lParam)), values = HIWORD(static_cast<uintptr_t>(lParam));
        // Only bits named in the mask change. Mask 1 with values 1 sets SHMBOF_NODEFAULT, mask 1
        // with values 0 clears it, and mask 0 changes nothing.
        bar->m_nBackOverride = static_cast<WORD>((bar->m_nBackOverride & ~mask) | (values & mask));
        return TRUE;
    }
    case WM_DESTROY: {
        wm::WmGuard lock(wm::WmLock());
        // The record goes with its window; from here on BarFor no longer finds this bar for soft
        // keys or Back.
        g_bars.erase(hWnd);
        return 0;
    }
    default:
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

// On a screen of 480 by 800 the menu bar takes 52 and the panel 160, so the panel spans 588 to
// 748. Its bottom is the menu bar's top whether or not a bar exists.
RECT SipRect()
{
    int const w = display::ScreenWidth(), h = display::ScreenHeight();
    int const bottom = h - MenuBarHeight();
    return RECT { 0, bottom - SipHeight(), w, bottom };
}

LRESULT SipProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_PAINT)
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    RECT client;
    GetClientRect(hWnd, &client);
    wm::FillColour(hdc, client, RGB(200, 202, 208));
    // Four rows of keys.
    int const rows = 4, columns = 10;
    // For a panel of 480 by 160 each cell is 48 by 40, and the 2 pixel inset leaves a key of 44 by
    // 36. Pixels lost to the division stay background at the right and bottom.
    int const kw = client.right / columns, kh = client.bottom / rows;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            RECT key { column * kw + 2, row * kh + 2, (column + 1) * kw - 2, (row + 1) * kh - 2 };
            wm::FillColour(hdc, key, RGB(250, 250, 252));
        }
    EndPaint(hWnd, &ps);
    return 0;
}

// A handset file whose name ends in ".cab": an installation package.
bool IsPackage(const std::u16string& file)
{
    constexpr std::u16string_view SUFFIX = u".cab";
    // Only handset paths count, so a URL ending in ".cab" goes to the ordinary opener. The length
    // check also keeps the subtraction below from wrapping; the comparison ignores case, so
    // "\a.CAB" is a package.
    if (file.empty() || file[0] != u'\\' || file.size() <= SUFFIX.size())
        return false;
    std::u16string tail = file.substr(file.size() - SUFFIX.size());
    return _wcsicmp(tail.c_str(), std::u16string(SUFFIX).c_str()) == 0;
}

// VIREKO_INSTALLER split at blanks: the program and its first arguments; empty when unset.
std::vector<std::string> InstallerCommand()
{
    std::vector<std::string> words;
    std::string const text = device::SettingOr("INSTALLER", "");
    size_t i = 0;
    while (i < text.size()) {
        size_t const start = text.find_first_not_of(" \t", i);
        if (start == std::string::npos)
            break;
        // The last word has no blank after it, so the search returns npos and the minimum turns
        // that into the end of the text. Quotes have no special meaning: a program path containing
        // a blank would be split.
        size_t const end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, end - start));
        i = end;
    }
    return words;
}

// An empty result means there is nothing to open, either because the path did not map to the host
// or because the input was empty; ShellExecuteEx rejects it. Anything without a leading backslash
// passes through as UTF-8.
std::string HostTarget(const std::u16string& file)
{
    if (!file.empty() && file[0] == u'\\')
        return files::DeviceToHost(file).value_or(std::string());
    return Utf16ToUtf8(file);
}

// Without a source of its own the bar comes from the module's resources: each button's
// command and the string that labels it.
bool ReadResourceMenuBar(HINSTANCE hInstance, UINT nMenuId, std::vector<MenuBarButton>& buttons)
{
    std::vector<resources::MenuBarButton> read;
    // The range is checked before the cast, which would otherwise turn 0x10001 into menu 1.
    if (nMenuId > 0xFFFF || !resources::ReadMenuBar(static_cast<HMODULE>(hInstance), static_cast<WORD>(nMenuId), read))
        return false;
    for (const auto& button : read) {
        // Zeroed for each button, so a string that cannot be loaded leaves an empty label and not
        // the previous button's text.
        WCHAR label[100] = {};
        LoadStringW(hInstance, button.m_nLabelStringId, label, 100);
        buttons.push_back(MenuBarButton { button.m_nCommand, label });
    }
    return true;
}

} // namespace

// An empty source brings back reading from the module's resources. Bars that already exist keep
// their buttons.
void SetMenuBarSource(MenuBarSource source)
{
    wm::WmGuard lock(wm::WmLock());
    g_menuBarSource = std::move(source);
}

namespace shell {

// Returns true whenever the window has a bar, even if the button is absent or disabled and nothing
// is posted; false means only that there is no bar. Any key other than VK_F1 counts as the right
// one.
bool HandleSoftKey(HWND hWnd, UINT vk)
{
    HWND parent = nullptr, hBar = nullptr;
    UINT command = 0;
    {
        wm::WmGuard lock(wm::WmLock());
        MenuBar* bar = BarFor(hWnd);
        if (!bar)
            return false;
        size_t const index = vk == VK_F1 ? 0 : 1;
        if (index < bar->m_buttons.size() && (bar->m_states[index] & TBSTATE_ENABLED)) {
            parent = bar->m_hParent;
            hBar = bar->m_hWnd;
            command = bar->m_buttons[index].idCommand;
        }
    }
    if (parent)
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), reinterpret_cast<LPARAM>(hBar));
    return true;
}

// False has two causes: the owner took Back over, or the window has no menu bar at all.
bool BackTakesDefault(HWND hWnd)
{
    wm::WmGuard lock(wm::WmLock());
    MenuBar* bar = BarFor(hWnd);
    return bar && !(bar->m_nBackOverride & SHMBOF_NODEFAULT);
}

// Forgets the state without destroying any window. With g_hSip null, the next SipShowIM that turns
// the panel on creates a new one.
void Reset()
{
    wm::WmGuard lock(wm::WmLock());
    g_bars.clear();
    g_hSip = nullptr;
    g_bSipShown = false;
    g_nIdleResets = 0;
    g_openHook = nullptr;
    g_menuBarSource = nullptr;
}

} // namespace shell

} // namespace platform

using namespace platform;

BOOL SHCreateMenuBar(SHMENUBARINFO* pInfo)
{
    if (!pInfo || !IsWindow(pInfo->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MenuBarSource source;
    {
        wm::WmGuard lock(wm::WmLock());
        source = g_menuBarSource ? g_menuBarSource : MenuBarSource(ReadResourceMenuBar);
    }
    std::vector<MenuBarButton> buttons;
    if (!source || !source(pInfo->hInstRes, pInfo->nToolBarId, buttons)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    // Index 2 belongs to the input panel's button in ButtonRect and HitButton, so a third menu
    // button would collide with it.
    if (buttons.size() > 2)
        buttons.resize(2);
    int const w = display::ScreenWidth(), h = display::ScreenHeight();
    RECT const rect { 0, h - MenuBarHeight(), w, h };
    HWND hBar = wm::CreateLayerWindow(wm::LayerRole::MenuBar, u"VirekoMenuBar", MenuBarProc, pInfo->hwndParent, rect,
                                      false, wm::ScreenAnchor::Bottom);
    if (!hBar)
        return FALSE;
    wm::WmGuard lock(wm::WmLock());
    // Filed only now because the window's handle is the key. Messages that reach MenuBarProc
    // during creation find no record, and its handlers cope with that.
    MenuBar& bar = g_bars[hBar];
    bar.m_hWnd = hBar;
    bar.m_hParent = pInfo->hwndParent;
    bar.m_buttons = std::move(buttons);
    // Every button starts enabled, and the two vectors start at equal length.
    bar.m_states.assign(bar.m_buttons.size(), TBSTATE_ENABLED);
    bar.m_bSipButton = !(pInfo->dwFlags & SHCMBF_HIDESIPBUTTON);
    pInfo->hwndMB = hBar;
    return TRUE;
}

BOOL SHHandleWMActivate(HWND, WPARAM wParam, LPARAM, SHACTIVATEINFO* pInfo, DWORD)
{
    if (!pInfo)
        return FALSE;
    if (LOWORD(wParam) == WA_INACTIVE) {
        // Clearing this stops SHHandleWMSettingChange from updating fSipUp, so panel changes made
        // for other windows do not overwrite what this one left.
        pInfo->fActive = 0;
        pInfo->fSipOnDeactivation = g_bSipShown ? 1 : 0;
        pInfo->hwndLastFocus = GetFocus();
    } else {
        pInfo->fActive = 1;
        // The input panel comes back as the window last left it.
        if ((pInfo->fSipUp != 0) != g_bSipShown)
            SipShowIM(pInfo->fSipUp ? SIPF_ON : SIPF_OFF);
    }
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM wParam, LPARAM, SHACTIVATEINFO* pInfo)
{
    if (!pInfo)
        return FALSE;
    // Only the active window's record follows the panel; this is the value SHHandleWMActivate
    // restores later.
    if (wParam == SPI_SETSIPINFO && pInfo->fActive)
        pInfo->fSipUp = g_bSipShown ? 1 : 0;
    return TRUE;
}

BOOL SHInitExtraControls() { return TRUE; }

void SHIdleTimerReset()
{
    wm::WmGuard lock(wm::WmLock());
    ++g_nIdleResets;
}

BOOL SipGetInfo(SIPINFO* pInfo)
{
    if (!pInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT const sip = SipRect();
    bool shown = false;
    {
        wm::WmGuard lock(wm::WmLock());
        shown = g_bSipShown;
    }
    pInfo->fdwFlags = shown ? SIPF_ON : SIPF_OFF;
    pInfo->rcSipRect = sip;
    // On a screen of 480 by 800 the visible part ends at 588 with the panel shown and at 748, the
    // menu bar's top, without it.
    pInfo->rcVisibleDesktop = RECT { 0, 0, display::ScreenWidth(), shown ? sip.top : sip.bottom };
    pInfo->dwImDataSize = 0;
    pInfo->pvImData = nullptr;
    return TRUE;
}

BOOL SipShowIM(DWORD dwFlag)
{
    bool const show = (dwFlag & SIPF_ON) != 0;
    HWND hSip = nullptr;
    {
        wm::WmGuard lock(wm::WmLock());
        // A request for the present state does nothing, not even a broadcast, so a window that
        // repeats the request while handling WM_SETTINGCHANGE does not start an endless round.
        if (g_bSipShown == show)
            return TRUE;
        // Set before the window changes and before the broadcast, so a handler that calls
        // SipGetInfo already sees the new state.
        g_bSipShown = show;
        hSip = g_hSip;
        // The window may have been destroyed since it was last used; dropping the dead handle
        // makes the branch below create a fresh one.
        if (hSip && !IsWindow(hSip))
            hSip = g_hSip = nullptr;
    }
    if (show && !hSip) {
        hSip = wm::CreateLayerWindow(wm::LayerRole::InputPanel, u"VirekoInputPanel", SipProc, nullptr, SipRect(), true,
                                     wm::ScreenAnchor::Bottom);
        wm::WmGuard lock(wm::WmLock());
        g_hSip = hSip;
    } else if (hSip) {
        // SW_SHOWNA shows the panel without activating it, so the window being typed into stays
        // active.
        ShowWindow(hSip, show ? SW_SHOWNA : SW_HIDE);
    }
    {
        wm::WmGuard lock(wm::WmLock());
        // The bars draw the panel's button in a colour that depends on g_bSipShown, so they must
        // be repainted when it changes.
        for (auto& [hBar, bar] : g_bars)
            wm::InvalidateTree(wm::FindWindowObject(hBar));
    }
    SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    return TRUE;
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* pInfo)
{
    if (!pInfo || !pInfo->lpFile || !*pInfo->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null or empty verb counts as "open"; any other verb is refused, whatever its case.
    if (pInfo->lpVerb && *pInfo->lpVerb && _wcsicmp(pInfo->lpVerb, u"open") != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::string const target = HostTarget(pInfo->lpFile);
    // The opener would read a leading dash as one of its options.
    if (target.empty() || target[0] == '-') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> argv;
    // Tested on the caller's path, since the leading backslash that marks a handset file is gone
    // once it is a host path.
    if (IsPackage(pInfo->lpFile)) {
        // The handset's default action for an installation package is its installer.
        argv = InstallerCommand();
        if (argv.empty()) {
            // Nothing opens the package: the caller must not act as if it had been installed.
            OutputDebugStringW((u"[platform] No installer is configured (VIREKO_INSTALLER); the package " +
                                Utf8ToUtf16(target) + u" is not opened\n").c_str());
            pInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(SE_ERR_NOASSOC));
            pInfo->hProcess = nullptr;
            SetLastError(ERROR_NO_ASSOCIATION);
            return FALSE;
        }
        OutputDebugStringW((u"[platform] Installing " + Utf8ToUtf16(target) + u"\n").c_str());
    } else {
        argv = { device::SettingOr("OPENER", "xdg-open") };
        OutputDebugStringW((u"[platform] Opening " + Utf8ToUtf16(target) + u"\n").c_str());
    }
    argv.push_back(target);
    testing::OpenHook hook;
    {
        wm::WmGuard lock(wm::WmLock());
        hook = g_openHook;
    }
    bool ok = false;
    if (hook) {
        ok = hook(argv);
    } else {
        // posix_spawnp wants a null-terminated array of pointers. These point into the strings of
        // argv, which must not change until the call returns.
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        // The opener starts with no signal blocked: the program blocks its termination
        // signals in every thread and reads them on one (CloseWindowsOnTerminationSignals).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        // Without this flag the empty mask set above would be ignored and the child would inherit
        // the blocked signals.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        // Success means that the process was started, not that the document opened; its exit
        // status is never looked at.
        ok = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ) == 0;
        posix_spawnattr_destroy(&attributes);
        // Outside the threads' census: the opener may outlive the program, and its waiter
        // touches nothing that exit() destroys.
        if (ok)
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
    // By the ShellExecute convention a value above 32 is success, so 42 reads as opened and 2 as
    // failed.
    pInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(ok ? 42 : 2));
    pInfo->hProcess = nullptr;
    if (!ok)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return ok ? TRUE : FALSE;
}

namespace platform::testing {

// An empty hook restores real process starts. A set hook receives the full argument list, program
// first and target last, and its result decides success.
void SetOpenHook(OpenHook hook)
{
    wm::WmGuard lock(wm::WmLock());
    g_openHook = std::move(hook);
}

bool GetMenuBarState(HWND hOwner, MenuBarState& state)
{
    wm::WmGuard lock(wm::WmLock());
    MenuBar* bar = BarFor(hOwner);
    if (!bar)
        return false;
    // Cleared first, so a bar with fewer than two buttons does not keep labels from an earlier
    // call. When no bar is found, the caller's state is left untouched.
    state = MenuBarState {};
    state.hBar = bar->m_hWnd;
    for (size_t i = 0; i < bar->m_buttons.size() && i < 2; ++i) {
        state.labels[i] = bar->m_buttons[i].label;
        state.commands[i] = bar->m_buttons[i].idCommand;
        state.enabled[i] = (bar->m_states[i] & TBSTATE_ENABLED) != 0;
    }
    state.bBackOverridden = (bar->m_nBackOverride & SHMBOF_NODEFAULT) != 0;
    return true;
}

bool IsInputPanelShown()
{
    wm::WmGuard lock(wm::WmLock());
    return g_bSipShown;
}

int IdleTimerResets()
{
    wm::WmGuard lock(wm::WmLock());
    return g_nIdleResets;
}

} // namespace platform::testing
