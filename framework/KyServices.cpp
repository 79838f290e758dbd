/*
 * Holds the image module's handle and a touch trail shared by the whole process. With the trail's
 * switch a compile-time false, collecting, offering bounds, finding and drawing all return at
 * once, and only the reset writes to the trail. With it on, a reset at pen-down comes first, then
 * collected moves and offered bounds, which the lookup combines.
 */
#include "framework/KyServices.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <algorithm>
#include <iterator>

namespace {

HINSTANCE s_hImageInstance = nullptr;

struct TrailPoint {
    POINT pt;
    DWORD dwTime;
};

// No operation turns the trail on; with it off only the pen-down point is kept.
constexpr bool s_bTrailOn = false;
// Slot 0 holds the pen-down point, collected moves go into free slots up to 94, and slot 99 takes
// the point being looked up. A slot at (0, 0) counts as free.
TrailPoint s_trail[100] {};
int s_nMovePoints = 0;
RECT s_bounds { 0, 0, 480, 800 };

uint32_t Area(const RECT& r)
{
    return static_cast<uint32_t>(r.right - r.left) * static_cast<uint32_t>(r.bottom - r.top);
}

} // namespace

void SetImageInstance(HINSTANCE hInstance) { s_hImageInstance = hInstance; }
HINSTANCE GetImageInstance() { return s_hImageInstance; }

bool IsTouchTrailOn() { return s_bTrailOn; }

void ResetTouchTrail(int x, int y)
{
    std::fill(std::begin(s_trail), std::end(s_trail), TrailPoint {});
    s_trail[0] = { { x, y }, GetTickCount() };
    s_nMovePoints = 0;
    s_bounds = { 0, 0, 480, 800 };
}

void CollectTouchTrail(HWND hWnd)
{
    if (!s_bTrailOn)
        return;
    int i = 0;
    while (i < 95 && (s_trail[i].pt.x != 0 || s_trail[i].pt.y != 0))
        ++i;
    if (i == 95)
        return;
    POINT points[95] {};
    UINT nGot = 0;
    if (!GetMouseMovePoints(points, static_cast<UINT>(95 - i), &nGot))
        return;
    RECT window {};
    GetWindowRect(hWnd, &window);
    DWORD const now = GetTickCount();
    for (UINT k = 0; k < nGot && i + static_cast<int>(k) < 95; ++k) {
        // Quarter-pixel screen units.
        s_trail[i + k] = { { points[k].x / 4, points[k].y / 4 - window.top }, now };
    }
    s_nMovePoints += static_cast<int>(nGot);
}

void OfferRevisionBounds(const RECT& rect)
{
    if (!s_bTrailOn)
        return;
    // An equal area also replaces the bounds, so the last of several equal offers wins: 480 x 80
    // replaces the initial 480 x 800.
    if (Area(rect) <= Area(s_bounds))
        s_bounds = rect;
}

bool FindRevisedPoint(int x, int y, POINT* pOut)
{
    if (!s_bTrailOn || !pOut)
        return false;
    DWORD const now = GetTickCount();
    s_trail[99] = { { x, y }, now };
    // Only bounds of at most 100 pixels in one direction are revised: 480 x 80 goes on, the
    // initial 480 x 800 stops here.
    if (s_bounds.right - s_bounds.left > 100 && s_bounds.bottom - s_bounds.top > 100)
        return false;
    // Gives 1 for a recent point strictly inside the bounds, -1 for a recent one outside, and 0
    // for one older than 200 ms, which ends the search. *pOut is written in each case, so it means
    // something only when the function returns true.
    auto look = [&](int i) {
        *pOut = s_trail[i].pt;
        if (now - s_trail[i].dwTime > 200)
            return 0;
        return s_trail[i].pt.x > s_bounds.left && s_trail[i].pt.x < s_bounds.right && s_trail[i].pt.y > s_bounds.top
                && s_trail[i].pt.y < s_bounds.bottom
            ? 1
            : -1;
    };
    if (int r = look(99); r >= 0)
        return r == 1;
    int const last = std::min(s_nMovePoints, 98);
    // Runs from the newest move to the oldest; the pen-down point in slot 0 is tried only when no
    // moves were collected.
    for (int i = last; i >= (s_nMovePoints == 0 ? 0 : 1); --i)
        if (int r = look(i); r >= 0)
            return r == 1;
    return false;
}

void DrawTouchTrail(HDC hdc)
{
    if (!s_bTrailOn)
        return;
    for (int i = 1; i <= 98; ++i)
        if (s_trail[i].pt.x != 0 && s_trail[i].pt.y != 0)
            SetPixel(hdc, s_trail[i].pt.x, s_trail[i].pt.y, 0xFF0000);
    SetPixel(hdc, s_trail[0].pt.x, s_trail[0].pt.y, 0x0000FF);
    SetPixel(hdc, s_trail[99].pt.x, s_trail[99].pt.y, 0x00FF00);
}
