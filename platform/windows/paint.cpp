// Update regions, paint and window device contexts, and the default window procedure.

#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_surface.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/shell_internal.h"
#include "platform/windows/window_internal.h"

#include <atomic>

using platform::gdi::Intersect;
using platform::gdi::IsEmptyRect;

namespace platform::wm {

namespace {

// Device contexts handed out by GetDC, GetWindowDC and BeginPaint, with their window.
std::map<HDC, HWND> g_dcs;

// Shared edges count as covered, so a rectangle covers itself.
bool Covers(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

// Lock held: the screen rectangles of the visible windows that cover part of this one.
std::vector<RECT> CoveringRects(const Window* pWindow)
{
    // The rectangles may overlap each other or lie outside the window; the caller cuts them to its
    // clip.
    std::vector<RECT> rects;
    for (HWND child : pWindow->m_children)
        if (Window* c = FindWindowObject(child); c && c->m_bVisible)
            rects.push_back(VisibleScreenRect(c));
    // Climbs to the top level, because a window above an ancestor also hides what lies inside that
    // ancestor.
    for (const Window* w = pWindow; w; w = ParentOf(w)) {
        for (HWND sibling : SiblingsOf(w)) {
            // Siblings are listed topmost first, so the walk stops at the window itself; those
            // after it lie below and hide nothing.
            if (sibling == w->m_hWnd)
                break;
            if (Window* s = FindWindowObject(sibling); s && s->m_bVisible)
                rects.push_back(VisibleScreenRect(s));
        }
    }
    return rects;
}

// Lock held. A context on the screen with the window's origin; clip in client coordinates.
HDC MakeWindowDC(HWND hWnd, const RECT* pClientClip)
{
    auto surface = display::ScreenSurface();
    // No window means the whole screen with origin 0, 0, and no window is cut out of it.
    if (!hWnd) {
        HDC hdc = CreateSurfaceDC(surface, 0, 0, RECT { 0, 0, surface->m_nWidth, surface->m_nHeight });
        if (hdc)
            g_dcs[hdc] = nullptr;
        return hdc;
    }
    Window* w = FindWindowObject(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    POINT origin = ScreenOrigin(w);
    RECT clip = VisibleScreenRect(w);
    // Moves the clip from client to screen coordinates: with the origin at (20, 85), { 8, 32, 192,
    // 110 } becomes { 28, 117, 212, 195 }. An empty clip gives a context that draws nothing.
    if (pClientClip)
        clip = Intersect(clip, RECT { pClientClip->left + origin.x, pClientClip->top + origin.y,
                                      pClientClip->right + origin.x, pClientClip->bottom + origin.y });
    HDC hdc = CreateSurfaceDC(surface, origin.x, origin.y, clip);
    if (!hdc)
        return nullptr;
    g_dcs[hdc] = hWnd;
    // As on the handset, a window never draws over its children nor over the windows
    // above it (its own and its ancestors' siblings higher in the z-order).
    for (const RECT& r : CoveringRects(w)) {
        // The overlap is in screen coordinates, but ExcludeClipRect counts from the context's
        // origin, so the origin is subtracted again: left 120 with origin 20 is passed as 100.
        RECT const overlap = Intersect(r, clip);
        if (!IsEmptyRect(overlap))
            ExcludeClipRect(hdc, overlap.left - origin.x, overlap.top - origin.y, overlap.right - origin.x,
                            overlap.bottom - origin.y);
    }
    return hdc;
}

} // namespace

void FillColour(HDC hdc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

// The negative height asks for the character height without internal leading. The caller owns the
// font and must delete it.
HFONT MakeLayerFont(int nPixels, int nWeight)
{
    LOGFONTW font {};
    font.lfHeight = -nPixels;
    font.lfWeight = nWeight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    CopyWide(font.lfFaceName, LF_FACESIZE, u"Tahoma");
    return CreateFontIndirectW(&font);
}

} // namespace platform::wm

using namespace platform::wm;

// Only records the area; painting follows when the queue finds no posted message to return, or
// through UpdateWindow. Without a window, all windows are invalidated and both pRect and bErase
// are ignored.
BOOL InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase)
{
    WmGuard lock(WmLock());
    if (!hWnd) {
        for (Window* w : AllWindows())
            InvalidateTree(w);
        return TRUE;
    }
    Window* w = FindWindowObject(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    AddUpdate(w, pRect ? *pRect : w->ClientRect(), bErase != 0);
    return TRUE;
}

// The update region is a single rectangle, so validating its middle or a corner changes nothing
// and more than needed is repainted. From { 0, 0, 100, 80 }, validating { 0, 0, 100, 30 } moves
// the top to 30; { 0, 30, 50, 80 } then moves the left to 50.
BOOL ValidateRect(HWND hWnd, const RECT* pRect)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!w->m_bHasUpdate)
        return TRUE;
    RECT& u = w->m_update;
    if (!pRect || Covers(*pRect, u)) {
        SetHasUpdate(w, false);
        w->m_bEraseUpdate = false;
        u = RECT {};
        return TRUE;
    }
    // The bounding rectangle shrinks only when a whole band of it is validated.
    RECT const& v = *pRect;
    // Full cover was handled above, so a band leaves a remainder. The tests below also require
    // real overlap: a band ending at 10 above an update that starts at 30 would otherwise move the
    // top up and enlarge it.
    bool const fullWidth = v.left <= u.left && v.right >= u.right;
    bool const fullHeight = v.top <= u.top && v.bottom >= u.bottom;
    if (fullWidth && v.top <= u.top && v.bottom > u.top)
        u.top = v.bottom;
    else if (fullWidth && v.bottom >= u.bottom && v.top < u.bottom)
        u.bottom = v.top;
    else if (fullHeight && v.left <= u.left && v.right > u.left)
        u.left = v.right;
    else if (fullHeight && v.right >= u.right && v.left < u.right)
        u.right = v.left;
    return TRUE;
}

// Leaves the update pending and ignores the erase argument. After BeginPaint it reports nothing,
// since that call has already taken the update.
BOOL GetUpdateRect(HWND hWnd, LPRECT pRect, BOOL)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w)
        return FALSE;
    if (pRect)
        *pRect = w->m_bHasUpdate ? w->m_update : RECT {};
    return w->m_bHasUpdate ? TRUE : FALSE;
}

// Calls for the paint directly, ahead of posted messages. A hidden window keeps its update for
// later and still gets TRUE.
BOOL UpdateWindow(HWND hWnd)
{
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (!w->m_bHasUpdate || !IsVisibleChain(w))
            return TRUE;
    }
    // Sent without the lock: the window may belong to another thread, which needs the lock to
    // handle the message while this one waits.
    SendMessageW(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

// Takes the update and clears it before any drawing, so an InvalidateRect made while painting
// counts as a new update and brings another WM_PAINT.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* pPaint)
{
    if (!pPaint)
        return nullptr;
    *pPaint = PAINTSTRUCT {};
    bool erase = false;
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // With no update pending the rectangle is empty, and so is the clip made from it below.
        pPaint->rcPaint = w->m_bHasUpdate ? w->m_update : RECT {};
        erase = w->m_bEraseUpdate;
        SetHasUpdate(w, false);
        w->m_bEraseUpdate = false;
        w->m_update = RECT {};
        pPaint->hdc = MakeWindowDC(hWnd, &pPaint->rcPaint);
    }
    // The background is erased before the caller gets the context, so its drawing lands on top.
    // fErase stays TRUE when the procedure returned 0, which leaves the erasing to the caller.
    if (erase && pPaint->hdc)
        pPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(pPaint->hdc), 0) ? FALSE : TRUE;
    return pPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* pPaint)
{
    if (pPaint && pPaint->hdc)
        ReleaseDC(hWnd, pPaint->hdc);
    return TRUE;
}

namespace {

// Atomic because GetDC reads it before taking the lock.
std::atomic<bool> g_bScreenContextUnavailable { false };

} // namespace

namespace platform::testing {

void SetScreenContextUnavailable(bool bUnavailable) { g_bScreenContextUnavailable = bUnavailable; }

} // namespace platform::testing

// The test switch fails only the screen context; contexts for windows are still made.
HDC GetDC(HWND hWnd)
{
    if (!hWnd && g_bScreenContextUnavailable.load())
        return nullptr;
    WmGuard lock(WmLock());
    return MakeWindowDC(hWnd, nullptr);
}

HDC GetWindowDC(HWND hWnd) { return GetDC(hWnd); }

// The context is found by its handle alone. Its entry is removed under the lock first, so a second
// release finds none, returns 0 and does not delete it again.
int ReleaseDC(HWND, HDC hDC)
{
    {
        WmGuard lock(WmLock());
        auto it = g_dcs.find(hDC);
        if (it == g_dcs.end())
            return 0;
        g_dcs.erase(it);
    }
    DeleteDC(hDC);
    platform::display::MarkChanged();
    return 1;
}

LRESULT DefWindowProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_PAINT: {
        // Even with nothing to draw the update must be taken, or the queue would keep producing
        // WM_PAINT for this window.
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        RECT client {};
        {
            WmGuard lock(WmLock());
            Window* w = FindWindowObject(hWnd);
            if (!w)
                return 0;
            brush = w->m_pClass->m_class.hbrBackground;
            client = w->ClientRect();
        }
        // Returning 0 without a class brush makes BeginPaint report fErase as TRUE.
        if (!brush)
            return 0;
        // Fills the whole client area, but a context from BeginPaint clips it to the update.
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    // WM_MOVE and WM_SIZE come from here, so a procedure that handles this message without passing
    // it on gets neither. Coordinates are packed as 16-bit words: x of -5 travels as 65531 and
    // reads as -5 again when taken as signed.
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        if (!(pos->flags & SWP_NOMOVE))
            SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(pos->x), static_cast<WORD>(pos->y)));
        if (!(pos->flags & SWP_NOSIZE))
            SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(pos->cx), static_cast<WORD>(pos->cy)));
        return 0;
    }
    case WM_KEYUP:
        if (wParam == VK_F1 || wParam == VK_F2)
            platform::shell::HandleSoftKey(hWnd, static_cast<UINT>(wParam));
        return 0;
    default:
        return 0;
    }
}
