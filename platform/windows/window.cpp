// Window classes, the window tree, geometry, z-order, properties, focus, capture and
// the foreground.

#include "platform/windows/window.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/window_internal.h"

#include <algorithm>
#include <unordered_map>

using platform::gdi::Intersect;
using platform::gdi::IsEmptyRect;

namespace platform::wm {

namespace {

// Each window also holds a shared pointer to its class, and m_nWindows counts those windows so
// that UnregisterClassW can refuse a class still in use.
std::map<std::u16string, std::shared_ptr<WindowClass>> g_classes; // by lower-case name
// Starts below 0x10000, so a returned atom passes IsAtom and can stand in for a class name.
ATOM g_nextAtom = 0xC000;
// Owns every window of this process. The objects sit behind unique_ptr, so a Window* stays good
// while other windows are added, until its own entry is erased.
std::unordered_map<HWND, std::unique_ptr<Window>> g_windows;
// The windows of g_windows that have an update region.
size_t g_nWithUpdate = 0;
// Z-order of the top-level windows, topmost first. Children are kept in the same order in their
// parent's m_children.
std::vector<HWND> g_topLevel;
// Goes up by 4 for each window (0x10000, 0x10004, ...). Handles thus stay clear of HWND_BOTTOM (1)
// and HWND_BROADCAST (0xFFFF), and bit 0 is free for SetForegroundWindow to mask off.
uintptr_t g_nextHandle = 0x10000;
HWND g_foreground = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;

// Folds only A to Z, so names differing in the case of other letters stay different names.
std::u16string LowerAscii(std::u16string_view text)
{
    std::u16string lower(text);
    for (auto& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return lower;
}

// A pointer below 0x10000 is a number in disguise and must not be read as text. Null passes this
// test too, so callers rule it out first.
bool IsAtom(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// Takes a name or an atom; null when nothing matches. The caller holds WmLock.
std::shared_ptr<WindowClass> LookUpClass(LPCWSTR name)
{
    if (!name)
        return nullptr;
    if (IsAtom(name)) {
        // The map is keyed by name, so an atom needs a walk over all classes.
        auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, cls] : g_classes)
            if (cls->m_nAtom == atom)
                return cls;
        return nullptr;
    }
    auto it = g_classes.find(LowerAscii(name));
    return it == g_classes.end() ? nullptr : it->second;
}

std::u16string PropKey(LPCWSTR name)
{
    // The id becomes one character after the '#', not digits: id 65 gives "#A". PropKey would be
    // asked to read address 65 as text without this branch.
    if (IsAtom(name))
        return u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<uintptr_t>(name)));
    return LowerAscii(name);
}

auto FindProp(Window& window, LPCWSTR pszName)
{
    std::u16string const key = PropKey(pszName);
    return std::find_if(window.m_props.begin(), window.m_props.end(), [&](const auto& prop) { return prop.first == key; });
}

bool IsTopmost(HWND hWnd)
{
    // A handle with no window counts as not topmost, which ends the scan in TopIndexFor.
    Window* w = FindWindowObject(hWnd);
    return w && w->m_bTopmost;
}

// Where a window goes when it is raised: the top of its siblings, below the topmost
// layer windows unless it is one of them.
size_t TopIndexFor(const std::vector<HWND>& siblings, const Window* pWindow)
{
    // Children have no topmost layer, so a raised child goes straight to the front.
    if (pWindow->IsChild() || pWindow->m_bTopmost)
        return 0;
    // Relies on the topmost windows forming an unbroken run at the front. With [T1, T2, A, B] and
    // T1, T2 topmost, an ordinary window goes in at index 2, just above A.
    size_t index = 0;
    while (index < siblings.size() && IsTopmost(siblings[index]))
        ++index;
    return index;
}

void Unlink(std::vector<HWND>& list, HWND hWnd)
{
    list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
}

// Raises a top-level window and then, above it, the windows it owns.
void RaiseTopLevel(Window* pWindow)
{
    // Taken out before TopIndexFor runs, because the index must be right for the list without this
    // window.
    Unlink(g_topLevel, pWindow->m_hWnd);
    g_topLevel.insert(g_topLevel.begin() + static_cast<long>(TopIndexFor(g_topLevel, pWindow)), pWindow->m_hWnd);
    // Gathered into a copy first, since the recursive calls below reorder g_topLevel.
    std::vector<HWND> owned;
    for (HWND h : g_topLevel)
        if (Window* w = FindWindowObject(h); w && w->m_hOwner == pWindow->m_hWnd)
            owned.push_back(h);
    // Going from the lowest owned window up keeps their order among themselves. With [X, D1, D2,
    // P] and P owning D1 and D2, P is raised first, then D2, then D1, giving [D1, D2, P, X]. The
    // recursion carries along windows owned by D1 or D2.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        if (Window* w = FindWindowObject(*it))
            RaiseTopLevel(w);
}

// Lists the window first and then its children, depth first. Owned windows are not part of the
// tree; DestroyWindow deals with them separately.
void CollectTree(HWND hWnd, std::vector<HWND>& out)
{
    Window* w = FindWindowObject(hWnd);
    if (!w)
        return;
    out.push_back(hWnd);
    for (HWND child : w->m_children)
        CollectTree(child, out);
}

void CollectWindows(const std::vector<HWND>& list, std::vector<Window*>& out)
{
    for (HWND h : list) {
        Window* w = FindWindowObject(h);
        if (!w)
            continue;
        out.push_back(w);
        CollectWindows(w->m_children, out);
    }
}

// Tells the parent before its children, so a parent's WM_DESTROY handler still finds its child
// windows in place.
void SendDestroy(HWND hWnd)
{
    CallProcedure(hWnd, WM_DESTROY, 0, 0);
    // The list is copied after the parent's handler has run and the lock is let go before the
    // children are called, since a handler may change m_children.
    std::vector<HWND> children;
    {
        WmGuard lock(WmLock());
        if (Window* w = FindWindowObject(hWnd))
            children = w->m_children;
    }
    for (HWND child : children)
        SendDestroy(child);
}

// Runs f on the window under the lock; FALSE with ERROR_INVALID_WINDOW_HANDLE when the
// window or the place for the answer is missing.
template <class F>
BOOL OnWindow(HWND hWnd, const void* pOut, F f)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w || !pOut) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    f(*w);
    return TRUE;
}

} // namespace

// Recursive because locked code calls functions that lock again, as CreateLayerWindow does with
// RegisterClassW. A function-local static is built on first use, so the order of static
// initialisation does not matter.
std::recursive_mutex& WmLock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Takes no lock itself: the caller holds WmLock for as long as it uses the pointer, which dies
// when the window is erased. Windows being destroyed are still found; IsWindow is the test that
// leaves them out.
Window* FindWindowObject(HWND hWnd)
{
    auto it = g_windows.find(hWnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

std::vector<HWND>& TopLevelOrder() { return g_topLevel; }

// The one place where the flag and g_nWithUpdate change together. Setting m_bHasUpdate directly
// would put the count out of step with the windows.
void SetHasUpdate(Window* pWindow, bool bHasUpdate)
{
    // Without this, marking a window twice would count it twice while clearing it takes off only
    // one.
    if (pWindow->m_bHasUpdate == bHasUpdate)
        return;
    pWindow->m_bHasUpdate = bHasUpdate;
    if (bHasUpdate)
        ++g_nWithUpdate;
    else
        --g_nWithUpdate;
}

bool AnyWindowHasUpdate() { return g_nWithUpdate > 0; }

// Parents come before their children and higher windows before lower ones. The pointers hold only
// while the caller keeps WmLock.
std::vector<Window*> AllWindows()
{
    std::vector<Window*> out;
    out.reserve(g_windows.size());
    CollectWindows(g_topLevel, out);
    return out;
}

// Null for a top-level window even when it has an owner, so walks up the parents stop at the top
// level and never cross into the owner.
Window* ParentOf(const Window* pWindow)
{
    return pWindow->IsChild() ? FindWindowObject(pWindow->m_hParent) : nullptr;
}

// Gives the live list, not a copy: inserting or erasing through it changes the z-order.
std::vector<HWND>& SiblingsOf(const Window* pWindow)
{
    if (Window* parent = ParentOf(pWindow))
        return parent->m_children;
    return g_topLevel;
}

// Adds up the offsets to the top: a child at (10, 20) in a top-level window at (5, 40) starts at
// (15, 60). There is no frame to add, so this is also the client origin.
POINT ScreenOrigin(const Window* pWindow)
{
    POINT origin { 0, 0 };
    for (const Window* w = pWindow; w; w = ParentOf(w)) {
        origin.x += w->m_rect.left;
        origin.y += w->m_rect.top;
    }
    return origin;
}

RECT ScreenRect(const Window* pWindow)
{
    POINT origin = ScreenOrigin(pWindow);
    return RECT { origin.x, origin.y, origin.x + (pWindow->m_rect.right - pWindow->m_rect.left),
                  origin.y + (pWindow->m_rect.bottom - pWindow->m_rect.top) };
}

bool IsVisibleChain(const Window* pWindow)
{
    for (const Window* w = pWindow; w; w = ParentOf(w))
        if (!w->m_bVisible)
            return false;
    return true;
}

// Clips to the ancestors only; siblings or other windows lying on top are not taken out. A child
// spanning x 80 to 130 in a parent 100 wide at the screen's origin gives 80 to 100. Empty when the
// window or an ancestor is hidden.
RECT VisibleScreenRect(const Window* pWindow)
{
    if (!IsVisibleChain(pWindow))
        return RECT {};
    RECT visible = ScreenRect(pWindow);
    for (const Window* w = ParentOf(pWindow); w; w = ParentOf(w))
        visible = Intersect(visible, ScreenRect(w));
    return visible;
}

// An owned window is its own top-level ancestor. Null for an unknown handle.
HWND TopLevelAncestor(HWND hWnd)
{
    Window* w = FindWindowObject(hWnd);
    while (w && w->IsChild())
        w = ParentOf(w);
    return w ? w->m_hWnd : nullptr;
}

// A window counts as its own descendant, which lets InvalidateScreenArea leave out a window
// together with its children.
bool IsDescendant(HWND hWnd, HWND hAncestor)
{
    for (Window* w = FindWindowObject(hWnd); w; w = ParentOf(w))
        if (w->m_hWnd == hAncestor)
            return true;
    return false;
}

// Runs the procedure on the calling thread, whichever that is; crossing to the window's own thread
// is left to SendMessageW. Returns 0 when the window is gone.
LRESULT CallProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Only the function pointer leaves the locked block. The procedure runs without this lock,
        // as it may take long, send messages to other threads or destroy its own window.
        proc = w->m_pClass->m_class.lpfnWndProc;
    }
    // A class registered without a procedure behaves as if it had the default one.
    return proc ? proc(hWnd, uMsg, wParam, lParam) : DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Adds to what the window still has to paint, in client coordinates. Parts outside the client area
// are cut off, and an area wholly outside leaves the window untouched.
void AddUpdate(Window* pWindow, const RECT& clientRect, bool bErase)
{
    RECT area = Intersect(clientRect, pWindow->ClientRect());
    if (IsEmptyRect(area))
        return;
    if (!pWindow->m_bHasUpdate) {
        pWindow->m_update = area;
        SetHasUpdate(pWindow, true);
    } else {
        // The region is one bounding rectangle, so it can cover more than was asked: (0,0,10,10)
        // joined with (50,50,60,60) becomes (0,0,60,60).
        pWindow->m_update.left = std::min(pWindow->m_update.left, area.left);
        pWindow->m_update.top = std::min(pWindow->m_update.top, area.top);
        pWindow->m_update.right = std::max(pWindow->m_update.right, area.right);
        pWindow->m_update.bottom = std::max(pWindow->m_update.bottom, area.bottom);
    }
    // A request to erase sticks: a later one without erase does not take it back.
    pWindow->m_bEraseUpdate = pWindow->m_bEraseUpdate || bErase;
    WakeThread(pWindow->m_nThreadId);
}

void InvalidateTree(Window* pWindow)
{
    // Checked again at each level of the recursion, so a hidden child is skipped with everything
    // inside it.
    if (!IsVisibleChain(pWindow))
        return;
    AddUpdate(pWindow, pWindow->ClientRect(), true);
    for (HWND child : pWindow->m_children)
        if (Window* c = FindWindowObject(child))
            InvalidateTree(c);
}

// Marks whatever windows lie under a piece of screen, for example the place a window has just
// left. A window covered by another is marked as well, since VisibleScreenRect knows nothing of
// overlap. With except set, that window and its children are passed over.
void InvalidateScreenArea(const RECT& screenRect, HWND except)
{
    if (IsEmptyRect(screenRect))
        return;
    for (Window* w : AllWindows()) {
        if (except && IsDescendant(w->m_hWnd, except))
            continue;
        RECT overlap = Intersect(VisibleScreenRect(w), screenRect);
        if (IsEmptyRect(overlap))
            continue;
        // From screen to client coordinates: an overlap from x 30 to 50 in a window starting at x
        // 20 becomes 10 to 30.
        POINT origin = ScreenOrigin(w);
        AddUpdate(w, RECT { overlap.left - origin.x, overlap.top - origin.y, overlap.right - origin.x, overlap.bottom - origin.y },
                  true);
    }
}

// Clears the roles silently: no WM_KILLFOCUS or WM_ACTIVATE is sent, and no other window takes
// them over. The caller holds WmLock.
void ForgetWindow(HWND hWnd)
{
    if (g_foreground == hWnd)
        g_foreground = nullptr;
    if (g_focus == hWnd)
        g_focus = nullptr;
    if (g_capture == hWnd)
        g_capture = nullptr;
}

HWND CreateLayerWindow(LayerRole role, LPCWSTR pszClass, WNDPROC pfnProc, HWND hOwner, const RECT& rect, bool bTopmost,
                       ScreenAnchor anchor)
{
    {
        // Looking up and registering happen under one lock, so two threads making the first window
        // of a class cannot both try to register it.
        WmGuard lock(WmLock());
        if (!LookUpClass(pszClass)) {
            WNDCLASSW wc {};
            wc.lpfnWndProc = pfnProc;
            wc.lpszClassName = pszClass;
            RegisterClassW(&wc);
        }
    }
    // Created without WS_VISIBLE, so it is not seen before its role and place in the z-order are
    // set. The empty title keeps it out of the instance registration in CreateWindowExW.
    HWND hWnd = CreateWindowExW(0, pszClass, u"", 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                hOwner, nullptr, nullptr, nullptr);
    if (!hWnd)
        return nullptr;
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        w->m_role = role;
        w->m_bTopmost = bTopmost;
        w->m_anchor = anchor;
        // Creation placed the window before m_bTopmost was known, so its place is worked out again
        // here.
        RaiseTopLevel(w);
    }
    // SW_SHOWNA, so that showing a layer window never makes it the foreground.
    ShowWindow(hWnd, SW_SHOWNA);
    return hWnd;
}

void ActivateWindow(HWND hWnd, bool bSendMessages, WORD nHow)
{
    HWND previous = nullptr;
    {
        WmGuard lock(WmLock());
        // Activating a child activates the top-level window around it.
        Window* w = FindWindowObject(TopLevelAncestor(hWnd));
        if (!w)
            return;
        hWnd = w->m_hWnd;
        RaiseTopLevel(w);
        InvalidateTree(w);
        for (Window* other : AllWindows())
            if (!other->IsChild() && other->m_hOwner == hWnd)
                InvalidateTree(other);
        previous = g_foreground;
        // A window already in the foreground is still raised and repainted above, but gets no
        // second WM_ACTIVATE.
        if (previous == hWnd)
            return;
        g_foreground = hWnd;
    }
    if (!bSendMessages)
        return;
    // Sent outside the lock: SendMessageW may wait for another thread, which could itself be
    // waiting for WmLock. The old window hears of its loss before the new one hears of its gain,
    // and lParam names the other window in each case.
    if (previous && IsWindow(previous))
        SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hWnd));
    SendMessageW(hWnd, WM_ACTIVATE, MAKEWPARAM(nHow, 0), reinterpret_cast<LPARAM>(previous));
}

HWND DeactivateForeground()
{
    HWND previous = nullptr;
    {
        WmGuard lock(WmLock());
        previous = g_foreground;
        g_foreground = nullptr;
    }
    // No window takes over, so lParam is 0.
    if (previous && IsWindow(previous))
        SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    return previous;
}

namespace {

// A close asked for before the program had a window (a signal early in the start). Under
// the lock, as the windows are: a window made after the close was kept finds it.
bool g_bCloseKept = false;

// With true, asks all program windows to close and keeps the request when there are none. With
// false, only delivers a request kept earlier. Windows of other layer roles are left alone.
void PostCloses(bool bKeepWhenNone)
{
    std::vector<HWND> windows;
    {
        WmGuard lock(WmLock());
        if (!bKeepWhenNone && !g_bCloseKept)
            return;
        for (HWND h : g_topLevel)
            if (Window* w = FindWindowObject(h); w && w->m_role == LayerRole::Program)
                windows.push_back(h);
        // Kept while no program window exists, dropped once one has been found. A kept close
        // followed by PostKeptClose with still no window stays kept; with one window it is posted
        // there and cleared.
        g_bCloseKept = windows.empty() && (bKeepWhenNone || g_bCloseKept);
    }
    for (HWND h : windows)
        PostMessageW(h, WM_CLOSE, 0, 0);
}

} // namespace

void CloseProgramWindows() { PostCloses(true); }

void PostKeptClose() { PostCloses(false); }

// Drops all state without sending WM_DESTROY. g_nextHandle and g_nextAtom run on, so handles and
// atoms from before are not given out again.
void ResetWindows()
{
    WmGuard lock(WmLock());
    for (auto& [hWnd, w] : g_windows)
        UnregisterInstanceWindow(hWnd);
    g_windows.clear();
    // Set by hand because clearing the map goes past SetHasUpdate.
    g_nWithUpdate = 0;
    g_topLevel.clear();
    g_classes.clear();
    g_foreground = nullptr;
    g_focus = nullptr;
    g_capture = nullptr;
    g_bCloseKept = false;
}

} // namespace platform::wm

using namespace platform::wm;

ATOM RegisterClassW(const WNDCLASSW* pClass)
{
    if (!pClass || !pClass->lpszClassName || IsAtom(pClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WmGuard lock(WmLock());
    std::u16string key = LowerAscii(pClass->lpszClassName);
    if (g_classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->m_class = *pClass;
    // The caller's strings may not outlive the call, so the stored copy does not keep pointers to
    // them. The class name lives on as the map key.
    cls->m_class.lpszClassName = nullptr;
    cls->m_class.lpszMenuName = nullptr;
    cls->m_nAtom = g_nextAtom++;
    g_classes.emplace(key, cls);
    return cls->m_nAtom;
}

BOOL UnregisterClassW(LPCWSTR pszClassName, HINSTANCE)
{
    WmGuard lock(WmLock());
    auto cls = LookUpClass(pszClassName);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->m_nWindows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Searched by object rather than by key, since the class may have been named by its atom.
    for (auto it = g_classes.begin(); it != g_classes.end(); ++it)
        if (it->second == cls) {
            g_classes.erase(it);
            break;
        }
    return TRUE;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    HWND hWnd = nullptr;
    bool const child = (dwStyle & WS_CHILD) != 0;
    {
        WmGuard lock(WmLock());
        auto cls = LookUpClass(pszClassName);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parent = hWndParent ? FindWindowObject(hWndParent) : nullptr;
        // A child needs a parent, and a parent or owner that is given must exist and not be on its
        // way out: a window added to it then would miss the destruction already begun.
        if ((child && !parent) || (hWndParent && !parent) || (parent && parent->m_bDestroying)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        hWnd = reinterpret_cast<HWND>(g_nextHandle);
        g_nextHandle += 4;
        w->m_hWnd = hWnd;
        w->m_pClass = cls;
        w->m_title = pszWindowName ? pszWindowName : u"";
        // Visibility is kept in m_bVisible, not in the style. The window stays hidden until
        // WM_CREATE has succeeded, then ShowWindow does the showing.
        w->m_nStyle = dwStyle & ~WS_VISIBLE;
        w->m_nThreadId = GetCurrentThreadId();
        if (child) {
            w->m_hParent = hWndParent;
            // For a child, the menu argument carries its control id.
            w->m_nId = reinterpret_cast<UINT_PTR>(hMenu);
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (nWidth == CW_USEDEFAULT)
                nWidth = nHeight = 0;
        } else {
            // An owner is always stored as a top-level window, even when a child was passed in.
            w->m_hOwner = hWndParent ? TopLevelAncestor(hWndParent) : nullptr;
            // CW_USEDEFAULT in x makes y default too, whatever y holds; the same goes for nWidth
            // and nHeight.
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (nWidth == CW_USEDEFAULT) {
                nWidth = platform::display::ScreenWidth();
                nHeight = platform::display::ScreenHeight();
                w->m_anchor = ScreenAnchor::Fill;
            }
        }
        // Negative sizes count as zero: x 10 with width -5 gives left and right both 10.
        w->m_rect = RECT { x, y, x + std::max(nWidth, 0), y + std::max(nHeight, 0) };
        std::vector<HWND>& siblings = child ? parent->m_children : g_topLevel;
        siblings.insert(siblings.begin() + static_cast<long>(TopIndexFor(siblings, w.get())), hWnd);
        ++cls->m_nWindows;
        g_windows.emplace(hWnd, std::move(w));
        QueueOfThread(GetCurrentThreadId(), true);
    }

    // The record lists height before width and y before x. Position and size are the resolved
    // ones, no longer CW_USEDEFAULT, while the style still shows WS_VISIBLE as the caller gave it.
    CREATESTRUCTW create { lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, y, x, static_cast<LONG>(dwStyle),
                           pszWindowName, pszClassName, dwExStyle };
    // An answer of -1 to WM_CREATE vetoes the window. It is destroyed in the normal way, so its
    // procedure still gets WM_DESTROY.
    if (CallProcedure(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hWnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window itself.
    if (!IsWindow(hWnd))
        return nullptr;
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hWnd, SW_SHOW);
    // Other processes search by class name and title together, so only a titled top-level window
    // whose class was given by name is registered.
    if (!child && pszWindowName && *pszWindowName && pszClassName && !IsAtom(pszClassName))
        RegisterInstanceWindow(hWnd, pszClassName, pszWindowName);
    return hWnd;
}

// Works in three steps: mark the tree and give up its roles under the lock, send the WM_DESTROY
// messages without it, then remove the objects under the lock again. Only the thread that created
// the window may do this, as its handlers run here.
BOOL DestroyWindow(HWND hWnd)
{
    std::vector<HWND> owned;
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        if (!w || w->m_bDestroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->m_nThreadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        std::vector<HWND> tree;
        CollectTree(hWnd, tree);
        for (HWND h : tree) {
            // From here on IsWindow says no, a second DestroyWindow fails and no new child can be
            // added, yet the procedure can still be called for WM_DESTROY.
            FindWindowObject(h)->m_bDestroying = true;
            ForgetWindow(h);
        }
        // Must come while the window is still visible and in its tree; later there would be no
        // rectangle from which to repaint what lay beneath.
        InvalidateScreenArea(VisibleScreenRect(w), hWnd);
        if (!w->IsChild())
            for (HWND h : g_topLevel)
                if (Window* other = FindWindowObject(h); other && other->m_hOwner == hWnd)
                    owned.push_back(h);
    }
    // Owned windows go first, while their owner still exists.
    for (HWND h : owned)
        DestroyWindow(h);
    SendDestroy(hWnd);

    WmGuard lock(WmLock());
    std::vector<HWND> tree;
    // The tree is read afresh because handlers ran without the lock. If the window has vanished
    // meanwhile, there is nothing left to remove.
    CollectTree(hWnd, tree);
    Window* w = FindWindowObject(hWnd);
    if (!w)
        return TRUE;
    // Only the root has to leave a list that lives on; the lists of its descendants go away with
    // their parents.
    Unlink(SiblingsOf(w), hWnd);
    for (HWND h : tree) {
        Window* dying = FindWindowObject(h);
        // Done a second time because a WM_DESTROY handler may have taken focus or capture again.
        ForgetWindow(h);
        --dying->m_pClass->m_nWindows;
        PurgeWindowMessages(h, dying->m_nThreadId);
        UnregisterInstanceWindow(h);
        // A window erased with its flag set would leave AnyWindowHasUpdate true for good.
        SetHasUpdate(dying, false);
        g_windows.erase(h);
    }
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    if (IsRemoteWindow(hWnd))
        return RemoteIsWindow(hWnd) ? TRUE : FALSE;
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    return w && !w->m_bDestroying ? TRUE : FALSE;
}

HWND GetParent(HWND hWnd)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w)
        return nullptr;
    return w->IsChild() ? w->m_hParent : w->m_hOwner;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    if (IsRemoteWindow(hWnd))
        return RemoteShowWindow(hWnd, nCmdShow) ? TRUE : FALSE;
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool const was = w->m_bVisible;
    bool const show = nCmdShow != SW_HIDE;
    if (show != was) {
        if (!show) {
            // Read before the flag changes: a hidden window has an empty visible rectangle, and
            // nothing beneath would be repainted.
            RECT before = VisibleScreenRect(w);
            w->m_bVisible = false;
            InvalidateScreenArea(before, hWnd);
            if (g_foreground == hWnd)
                g_foreground = nullptr;
        } else {
            w->m_bVisible = true;
            InvalidateTree(w);
        }
    }
    // The first program window shown becomes the foreground; activation messages come
    // only from SetForegroundWindow and from the display.
    if (show && !w->IsChild() && w->m_role == LayerRole::Program && !g_foreground && nCmdShow != SW_SHOWNA)
        g_foreground = hWnd;
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    return w && IsVisibleChain(w) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags)
{
    WINDOWPOS pos {};
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The old place is needed after the move, to repaint what the window uncovers.
        RECT const oldVisible = VisibleScreenRect(w);
        RECT rect = w->m_rect;
        if (!(uFlags & SWP_NOMOVE)) {
            // Right and bottom first, as they need the old left and top. Moving (10,10,60,40) to
            // (100,0) gives (100,0,150,30).
            rect.right = x + (rect.right - rect.left);
            rect.bottom = y + (rect.bottom - rect.top);
            rect.left = x;
            rect.top = y;
        }
        if (!(uFlags & SWP_NOSIZE)) {
            // Measured from the left and top already moved above, so a move and a resize work in
            // one call.
            rect.right = rect.left + std::max(cx, 0);
            rect.bottom = rect.top + std::max(cy, 0);
        }
        bool changed = rect.left != w->m_rect.left || rect.top != w->m_rect.top || rect.right != w->m_rect.right ||
                       rect.bottom != w->m_rect.bottom;
        w->m_rect = rect;
        if (w->m_bHasUpdate) {
            // What is left to paint lies inside the new size.
            w->m_update = Intersect(w->m_update, w->ClientRect());
            SetHasUpdate(w, !IsEmptyRect(w->m_update));
        }
        if (!(uFlags & SWP_NOZORDER)) {
            std::vector<HWND>& siblings = SiblingsOf(w);
            // A top-level window takes its owned windows along and stays below the topmost layer.
            if (hWndInsertAfter == HWND_TOP && !w->IsChild()) {
                RaiseTopLevel(w);
            } else {
                Unlink(siblings, hWnd);
                if (hWndInsertAfter == HWND_TOP)
                    siblings.insert(siblings.begin(), hWnd);
                else if (hWndInsertAfter == HWND_BOTTOM)
                    siblings.push_back(hWnd);
                else {
                    // Puts the window directly below the given one: in [A, B, C], placing C after
                    // A gives [A, C, B]. The search runs after Unlink, since erasing shifts the
                    // positions. A window that is not a sibling puts it at the front.
                    auto it = std::find(siblings.begin(), siblings.end(), hWndInsertAfter);
                    siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, hWnd);
                }
            }
            changed = true;
        }
        if (uFlags & SWP_SHOWWINDOW)
            w->m_bVisible = true;
        if (uFlags & SWP_HIDEWINDOW) {
            w->m_bVisible = false;
            if (g_foreground == hWnd)
                g_foreground = nullptr;
        }
        changed = changed || (uFlags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW));
        if (changed && !(uFlags & SWP_NOREDRAW)) {
            // Two areas need paint: what the old place uncovers, and the window itself with its
            // children at the new place.
            InvalidateScreenArea(oldVisible, hWnd);
            InvalidateTree(w);
        }
        // Holds the resulting position and size even when the flags said to leave them, so a
        // receiver can read them either way.
        pos = WINDOWPOS { hWnd, hWndInsertAfter, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, uFlags };
    }
    // Sent after the lock is released, and also when nothing changed.
    CallProcedure(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    // The null window would mean HWND_TOP, but SWP_NOZORDER keeps it from being looked at.
    return SetWindowPos(hWnd, nullptr, x, y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hWnd, LPRECT pRect)
{
    return OnWindow(hWnd, pRect, [&](Window& w) { *pRect = ScreenRect(&w); });
}

BOOL GetClientRect(HWND hWnd, LPRECT pRect)
{
    return OnWindow(hWnd, pRect, [&](Window& w) { *pRect = w.ClientRect(); });
}

BOOL ClientToScreen(HWND hWnd, LPPOINT pPoint)
{
    return OnWindow(hWnd, pPoint, [&](Window& w) {
        POINT origin = ScreenOrigin(&w);
        pPoint->x += origin.x;
        pPoint->y += origin.y;
    });
}

BOOL ScreenToClient(HWND hWnd, LPPOINT pPoint)
{
    return OnWindow(hWnd, pPoint, [&](Window& w) {
        POINT origin = ScreenOrigin(&w);
        pPoint->x -= origin.x;
        pPoint->y -= origin.y;
    });
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Child and owner are answered before the sibling list is needed.
    if (uCmd == GW_CHILD)
        return w->m_children.empty() ? nullptr : w->m_children.front();
    if (uCmd == GW_OWNER)
        return w->IsChild() ? nullptr : w->m_hOwner;
    std::vector<HWND>& siblings = SiblingsOf(w);
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        // The list is not empty here, since it holds the window itself.
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return it + 1 < siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it > siblings.begin() ? *(it - 1) : nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL SetPropW(HWND hWnd, LPCWSTR pszName, HANDLE hData)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w || !pszName) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Setting a name again replaces the value. The old handle is not released; it belongs to
    // whoever set it.
    if (auto it = FindProp(*w, pszName); it != w->m_props.end())
        it->second = hData;
    else
        w->m_props.emplace_back(PropKey(pszName), hData);
    return TRUE;
}

HANDLE GetPropW(HWND hWnd, LPCWSTR pszName)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w || !pszName)
        return nullptr;
    auto it = FindProp(*w, pszName);
    // Null also comes back for a property stored with a null value.
    return it == w->m_props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hWnd, LPCWSTR pszName)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w || !pszName)
        return nullptr;
    auto it = FindProp(*w, pszName);
    if (it == w->m_props.end())
        return nullptr;
    // Handed back so that the caller can release what it stored.
    HANDLE value = it->second;
    w->m_props.erase(it);
    return value;
}

HWND FindWindowW(LPCWSTR pszClassName, LPCWSTR pszWindowName)
{
    {
        WmGuard lock(WmLock());
        // An unknown class leaves cls null, which no window's class equals, so the loop finds
        // nothing and the search goes on to the other processes.
        auto cls = pszClassName ? LookUpClass(pszClassName) : nullptr;
        for (HWND h : g_topLevel) {
            Window* w = FindWindowObject(h);
            if (!w || w->m_bDestroying || w->m_role != LayerRole::Program)
                continue;
            if (pszClassName && w->m_pClass != cls)
                continue;
            // Titles must match exactly, case included, unlike class names.
            if (pszWindowName && w->m_title != pszWindowName)
                continue;
            return h;
        }
    }
    if (pszClassName && pszWindowName && !IsAtom(pszClassName))
        return FindRemoteWindow(pszClassName, pszWindowName);
    return nullptr;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    // For example 0x10005 becomes 0x10004, the handle as it was given out.
    hWnd = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hWnd) & ~uintptr_t(1));
    if (IsRemoteWindow(hWnd))
        return RemoteSetForeground(hWnd) ? TRUE : FALSE;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ActivateWindow(hWnd, true);
    return TRUE;
}

HWND GetForegroundWindow()
{
    WmGuard lock(WmLock());
    return g_foreground;
}

HWND SetCapture(HWND hWnd)
{
    WmGuard lock(WmLock());
    HWND previous = g_capture;
    // An unknown or null handle ends the capture. SetFocus differs: there an unknown handle is an
    // error and the focus stays where it was.
    g_capture = FindWindowObject(hWnd) ? hWnd : nullptr;
    return previous;
}

BOOL ReleaseCapture()
{
    WmGuard lock(WmLock());
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    WmGuard lock(WmLock());
    return g_capture;
}

HWND SetFocus(HWND hWnd)
{
    HWND previous = nullptr;
    {
        WmGuard lock(WmLock());
        if (hWnd && !FindWindowObject(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        previous = g_focus;
        if (previous == hWnd)
            return previous;
        g_focus = hWnd;
    }
    // The old window is told first. Its handler may destroy the window about to get the focus, so
    // that one is checked only after the first message returns.
    if (previous && IsWindow(previous))
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && IsWindow(hWnd))
        SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus()
{
    WmGuard lock(WmLock());
    return g_focus;
}

BOOL GetMouseMovePoints(POINT*, UINT, UINT* pnPointsRetrieved)
{
    if (pnPointsRetrieved)
        *pnPointsRetrieved = 0;
    return FALSE;
}
