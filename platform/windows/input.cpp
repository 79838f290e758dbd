// Hardware input: the pen goes to the window under it (or the one holding the capture),
// keys to the focus window (or the foreground window), each posted to its thread.

#include "platform/windows/input_internal.h"

#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/shell_internal.h"
#include "platform/windows/window_internal.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace platform::input {

namespace {

// A notch scrolls three lines on a desktop; a press of Up or Down is a line here.
constexpr int KEYS_PER_NOTCH = 3;
// The most notches one wheel event scrolls by: a driver's burst does not flood the queue.
constexpr int MOST_NOTCHES = 20;
// The most notches that add up while the program is behind: a move of more presses than any
// list has rows. A stuck wheel while the program hangs thus costs a bounded move.
constexpr int MOST_MERGED_NOTCHES = 1000;

bool g_bPenDown = false;
std::vector<HWND> g_modal;
HWND g_lastForeground = nullptr;

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

wm::Window* DeepestAt(wm::Window* pWindow, int x, int y)
{
    for (HWND child : pWindow->m_children) {
        wm::Window* c = wm::FindWindowObject(child);
        if (c && c->m_bVisible && !c->m_bDestroying && Contains(wm::ScreenRect(c), x, y))
            return DeepestAt(c, x, y);
    }
    return pWindow;
}

// Lock held.
HWND WindowAt(int x, int y)
{
    for (HWND h : wm::TopLevelOrder()) {
        wm::Window* w = wm::FindWindowObject(h);
        if (w && w->m_bVisible && !w->m_bDestroying && Contains(w->m_rect, x, y))
            return DeepestAt(w, x, y)->m_hWnd;
    }
    return nullptr;
}

// Lock held: input outside the top message box goes nowhere.
bool BlockedByModal(HWND hWnd)
{
    while (!g_modal.empty() && !wm::FindWindowObject(g_modal.back()))
        g_modal.pop_back();
    return !g_modal.empty() && !wm::IsDescendant(hWnd, g_modal.back());
}

void PostPen(UINT uMsg, int x, int y, WPARAM wParam)
{
    wm::WmGuard lock(wm::WmLock());
    wm::SetCursorPosition(POINT { x, y });
    HWND target = GetCapture();
    if (!target)
        target = WindowAt(x, y);
    if (!target || BlockedByModal(target))
        return;
    wm::PostPenToQueue(target, uMsg, wParam, POINT { x, y });
}

} // namespace

void PenDown(int x, int y)
{
    bool reactivate = false;
    {
        wm::WmGuard lock(wm::WmLock());
        g_bPenDown = true;
        reactivate = !GetForegroundWindow() && g_lastForeground;
    }
    // A tap on a program sent to the background brings it back.
    if (reactivate)
        RealWindowFocus(true, true);
    PostPen(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
}

void PenMove(int x, int y)
{
    {
        wm::WmGuard lock(wm::WmLock());
        // A stylus does not hover.
        if (!g_bPenDown)
            return;
    }
    PostPen(WM_MOUSEMOVE, x, y, MK_LBUTTON);
}

void PenUp(int x, int y)
{
    {
        wm::WmGuard lock(wm::WmLock());
        if (!g_bPenDown)
            return;
        g_bPenDown = false;
    }
    PostPen(WM_LBUTTONUP, x, y, 0);
}

HWND KeyTarget()
{
    HWND target = GetFocus();
    if (!target || !wm::FindWindowObject(target))
        target = GetForegroundWindow();
    if (!g_modal.empty() && BlockedByModal(target ? target : g_modal.back()))
        target = g_modal.back();
    return target;
}

namespace {

// KeyTarget with the lock taken for the look only.
HWND KeyTargetNow()
{
    wm::WmGuard lock(wm::WmLock());
    return KeyTarget();
}

} // namespace

void Key(UINT vk, bool bDown)
{
    HWND const target = KeyTargetNow();
    // No window of the program takes keys (it is in the background, or has none yet): the
    // press goes nowhere, as on the handset.
    if (!target)
        return;
    if (vk == VK_ESCAPE && shell::BackTakesDefault(target)) {
        if (bDown) {
            OutputDebugStringW(u"[platform] Back: the program goes to the background.\n");
            RealWindowFocus(false);
        }
        return;
    }
    // Fails only for a window on its way out, which takes no more input.
    wm::PostKeyToQueue(target, bDown ? WM_KEYDOWN : WM_KEYUP, vk, bDown ? wm::KEY_DOWN_LPARAM : wm::KEY_UP_LPARAM);
}

void Wheel(int nNotches)
{
    int nTurned = nNotches == INT_MIN ? MOST_NOTCHES + 1 : std::abs(nNotches);
    if (nTurned > MOST_NOTCHES) {
        OutputDebugStringW(Utf8ToUtf16("[platform] A wheel turn of " + std::to_string(nNotches) + " notches scrolls by "
                                       + std::to_string(MOST_NOTCHES) + ", the most one turn takes.\n")
                               .c_str());
        nTurned = MOST_NOTCHES;
    }
    if (nTurned == 0)
        return;
    HWND const target = KeyTargetNow();
    // As for a key: nowhere while no window of the program takes keys.
    if (!target)
        return;
    int const nPresses = (nNotches > 0 ? nTurned : -nTurned) * KEYS_PER_NOTCH;
    int const nDropped = wm::PostWheelToQueue(target, nPresses, MOST_MERGED_NOTCHES * KEYS_PER_NOTCH);
    if (nDropped > 0)
        OutputDebugStringW(Utf8ToUtf16("[platform] The program is behind by a wheel move of "
                                       + std::to_string(MOST_MERGED_NOTCHES) + " notches, the most that add up: "
                                       + std::to_string(nDropped / KEYS_PER_NOTCH) + " more are dropped.\n")
                               .c_str());
}

void RealWindowFocus(bool bFocused, bool bByTap)
{
    // Activation messages are sent on the foreground window's own thread, so that a
    // backend thread never waits for the program.
    HWND owner = nullptr;
    {
        wm::WmGuard lock(wm::WmLock());
        owner = bFocused ? g_lastForeground : GetForegroundWindow();
        wm::Window* w = wm::FindWindowObject(owner);
        if (!w)
            return;
        if (w->m_nThreadId != GetCurrentThreadId()) {
            wm::RunOnWindowThread(owner, [bFocused, bByTap] { RealWindowFocus(bFocused, bByTap); });
            return;
        }
        if (bFocused) {
            g_lastForeground = nullptr;
            if (GetForegroundWindow())
                return;
        }
    }
    if (bFocused) {
        wm::ActivateWindow(owner, true, bByTap ? WA_CLICKACTIVE : WA_ACTIVE);
        return;
    }
    HWND previous = wm::DeactivateForeground();
    wm::WmGuard lock(wm::WmLock());
    if (previous)
        g_lastForeground = previous;
}

void SetModalWindow(HWND hWnd)
{
    wm::WmGuard lock(wm::WmLock());
    if (hWnd)
        g_modal.push_back(hWnd);
    else if (!g_modal.empty())
        g_modal.pop_back();
}

HWND ModalWindow()
{
    wm::WmGuard lock(wm::WmLock());
    return g_modal.empty() ? nullptr : g_modal.back();
}

void Reset()
{
    wm::WmGuard lock(wm::WmLock());
    g_bPenDown = false;
    g_modal.clear();
    g_lastForeground = nullptr;
}

} // namespace platform::input
