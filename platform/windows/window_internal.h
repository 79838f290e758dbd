#pragma once
// Inside the platform layer: the window manager's state, shared by the window, queue,
// display, input and shell sources. Everything here is guarded by WmLock(); window
// procedures are always called with the lock released.

#include "platform/windows/window.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::wm {

std::recursive_mutex& WmLock();
using WmGuard = std::unique_lock<std::recursive_mutex>;

struct WindowClass {
    WNDCLASSW m_class {};
    ATOM m_nAtom { 0 };
    int m_nWindows { 0 };
};

// Windows that the layer itself makes (menu bar, input panel, message boxes).
enum class LayerRole { Program, MenuBar, InputPanel, MessageBox };

// How a top-level window follows the screen when it turns: Fill keeps its top and its
// distance from the bottom (windows made with CW_USEDEFAULT), Bottom keeps its height and
// its distance from the bottom (the menu bar, the input panel); both span the width.
enum class ScreenAnchor { Fixed, Fill, Bottom };

struct Window {
    HWND m_hWnd { nullptr };
    std::shared_ptr<WindowClass> m_pClass;
    std::u16string m_title;
    DWORD m_nStyle { 0 };
    HWND m_hParent { nullptr }; // child windows
    HWND m_hOwner { nullptr };  // top-level windows
    UINT_PTR m_nId { 0 };
    RECT m_rect {}; // parent client coordinates, or screen coordinates when top-level
    std::vector<HWND> m_children; // topmost first
    bool m_bVisible { false };
    bool m_bHasUpdate { false };
    bool m_bEraseUpdate { false };
    RECT m_update {}; // client coordinates
    std::vector<std::pair<std::u16string, HANDLE>> m_props;
    DWORD m_nThreadId { 0 };
    bool m_bDestroying { false };
    ScreenAnchor m_anchor { ScreenAnchor::Fixed };
    bool m_bTopmost { false };
    LayerRole m_role { LayerRole::Program };
    bool IsChild() const { return (m_nStyle & WS_CHILD) != 0; }
    RECT ClientRect() const { return RECT { 0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top }; }
};

Window* FindWindowObject(HWND hWnd);
// The parent of a child window; null for a top-level one.
Window* ParentOf(const Window* pWindow);
// The list the window has its place in, topmost first: its parent's children, or the
// top-level windows.
std::vector<HWND>& SiblingsOf(const Window* pWindow);
// The top-level windows, topmost first.
std::vector<HWND>& TopLevelOrder();
// Every window, parents before children, in z-order (topmost first) among siblings.
std::vector<Window*> AllWindows();
// Lock held: gives the window an update region or takes it away, keeping the count of the
// windows that have one.
void SetHasUpdate(Window* pWindow, bool bHasUpdate);
// Lock held: whether any window has an update region, so that the paint synthesis need not
// look through every window of a long list when none has.
bool AnyWindowHasUpdate();

// Geometry helpers (lock held).
POINT ScreenOrigin(const Window* pWindow);
RECT ScreenRect(const Window* pWindow);
// The part of the window on screen once every ancestor has clipped it; empty when it or
// an ancestor is hidden.
RECT VisibleScreenRect(const Window* pWindow);
bool IsVisibleChain(const Window* pWindow);
HWND TopLevelAncestor(HWND hWnd);
bool IsDescendant(HWND hWnd, HWND hAncestor);

// Calls the window's procedure without the lock; 0 when the window is gone.
LRESULT CallProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Invalidation (lock held): the whole window and its visible descendants, or every
// visible window but `except` and its descendants that shows part of a screen rectangle.
void InvalidateTree(Window* pWindow);
void InvalidateScreenArea(const RECT& screenRect, HWND except);
void AddUpdate(Window* pWindow, const RECT& clientRect, bool bErase);

// Drawing of the layer's own windows: a solid fill, and the handset's face at a pixel height.
void FillColour(HDC hdc, const RECT& rect, COLORREF colour);
HFONT MakeLayerFont(int nPixels, int nWeight);

// Makes a layer window (menu bar, input panel, message box) on the calling thread.
HWND CreateLayerWindow(LayerRole role, LPCWSTR pszClass, WNDPROC pfnProc, HWND hOwner, const RECT& rect,
                       bool bTopmost, ScreenAnchor anchor);

// Makes the window's top-level window the foreground (raised with the windows it owns);
// with bSendMessages the old and new foreground get WM_ACTIVATE, the new one with nHow
// (WA_ACTIVE, or WA_CLICKACTIVE when a tap brought it back). Lock not held.
void ActivateWindow(HWND hWnd, bool bSendMessages, WORD nHow = WA_ACTIVE);
// The real window lost the keyboard focus: no foreground; returns the one there was.
HWND DeactivateForeground();
// Forgets the foreground, focus and capture that name a dying window (lock held).
void ForgetWindow(HWND hWnd);

// The message queues.
struct ThreadQueue;
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD nThreadId, bool bCreate);
std::shared_ptr<ThreadQueue> CurrentQueue();
// Posts a message to the window's (or, for a null window, the calling thread's) queue.
bool PostToQueue(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool bAtFront = false);
// Posts pen input aimed at a window; the window that gets it is settled when it is taken
// from the queue (the capture then decides).
bool PostPenToQueue(HWND hWnd, UINT uMsg, WPARAM wParam, POINT screen);
// The lParam of a hardware key's press (repeat count 1) and of its release (with the
// previous-state and transition bits).
constexpr LPARAM KEY_DOWN_LPARAM = 1;
constexpr LPARAM KEY_UP_LPARAM = static_cast<LPARAM>(0xC0000001u);
// Posts a hardware key aimed at a window; the window that gets it is settled when it is
// taken from the queue (the one that takes keys then, input::KeyTarget).
bool PostKeyToQueue(HWND hWnd, UINT uMsg, WPARAM vk, LPARAM lParam);
// Posts a turn of the wheel as presses of Up (positive) or Down aimed at a window, added to
// the wheel move that waits when no other input has come since; a move holds at most nMost
// presses either way. Answers how many presses did not fit; a window on its way out takes
// none, as PostKeyToQueue.
int PostWheelToQueue(HWND hWnd, int nPresses, int nMost);
// Wakes the thread of the window so that it looks again (a paint or a timer is due).
void WakeThread(DWORD nThreadId);
// Runs a task on the thread of the window, from inside its message retrieval.
bool RunOnWindowThread(HWND hWnd, std::function<void()> task);
// Drops what a destroyed window left in its thread's queue and timers (lock held).
void PurgeWindowMessages(HWND hWnd, DWORD nThreadId);
// Key state as the queue reader last saw it.
void NoteKeyMessage(const MSG& msg);
// The last pen position, in screen coordinates, that messages carry in pt.
void SetCursorPosition(POINT pt);

// Cross-process registration of top-level program windows (instance.cpp).
void RegisterInstanceWindow(HWND hWnd, const std::u16string& className, const std::u16string& title);
void UnregisterInstanceWindow(HWND hWnd);
bool IsRemoteWindow(HWND hWnd);
HWND FindRemoteWindow(const std::u16string& className, const std::u16string& title);
bool RemoteSetForeground(HWND hWnd);
bool RemoteShowWindow(HWND hWnd, int nCmdShow);
bool RemoteIsWindow(HWND hWnd);
void ResetInstances();
// Ends the thread that answers other instances; no other start finds this one after it.
void EndInstances();

// Posts WM_CLOSE to every top-level program window, as switching the handset off would
// (the real window closed, a termination signal). With none yet, the close is kept for
// the first message loop that runs while one exists. Lock not held.
void CloseProgramWindows();
// For the message loop: posts the close that was kept, once there is a window for it.
void PostKeptClose();
// The real window will not come: every message box that waits for its answer gets the one
// a headless screen gives at once. Lock not held.
void AnswerMessageBoxes();

// Resets everything (tests).
void ResetWindows();
void ResetQueues();

} // namespace platform::wm
