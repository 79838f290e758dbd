/*
 * Keeps a drawing area as a list of non-empty rectangles, half-open so that right and bottom lie
 * just outside, and does set arithmetic on it. Combine cuts the plane along the edges of both
 * operands, asks Apply cell by cell whether the cell belongs to the result, and joins the chosen
 * cells into wide, tall rectangles again. The helpers for single rectangles turn each empty
 * overlap into zeros, so that callers can test the outcome with IsEmptyRect.
 */
#include "platform/gdi/gdi_internal.h"

#include <algorithm>

namespace platform::gdi {

RECT Normalized(const RECT& rect)
{
    return { std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
        std::max(rect.top, rect.bottom) };
}

// Rectangles that merely touch do not overlap: {0,0,10,10} and {10,0,20,10} give left = right =
// 10, and so the zero rectangle.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
    if (r.left >= r.right || r.top >= r.bottom)
        return { 0, 0, 0, 0 };
    return r;
}

bool IsEmptyRect(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

Region::Region(const RECT& rect)
{
    // Swapped corners are put in order first, so {10,10,0,0} covers the same area as {0,0,10,10}.
    // A rectangle without area leaves the region with no rectangles at all.
    RECT r = Normalized(MakeRect(rect.left, rect.top, rect.right, rect.bottom));
    if (!IsEmptyRect(r))
        m_rects.push_back(r);
}

namespace {

bool InAny(const std::vector<const RECT*>& rects, LONG x, LONG y)
{
    for (const RECT* r : rects)
        if (x >= r->left && x < r->right && y >= r->top && y < r->bottom)
            return true;
    return false;
}

// An unknown mode keeps the first operand's cells, so Combine then returns a's area, rebuilt as
// bands.
bool Apply(int mode, bool a, bool b)
{
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return a;
    }
}

} // namespace

// Splits the plane at every edge of both regions; each cell then lies wholly inside or
// outside each operand, so one test per cell decides it. Regions here hold few rectangles.
Region Region::Combine(const Region& a, const Region& b, int mode)
{
    std::vector<LONG> xs, ys;
    for (const Region* region : { &a, &b })
        for (const RECT& r : region->m_rects) {
            xs.push_back(r.left);
            xs.push_back(r.right);
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region result;
    std::vector<RECT> previousBand;
    std::vector<const RECT*> inA, inB;
    // Each pass handles the strip between two neighbouring edges. {0,0,10,10} minus {4,4,6,6} has
    // edges 0, 4, 6, 10 both ways and gives 0..10, then 0..4 with 6..10, then 0..10: four
    // rectangles. Two empty operands have no edges, so the loop does not run.
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        LONG top = ys[j], bottom = ys[j + 1];
        inA.clear();
        inB.clear();
        for (const RECT& r : a.m_rects)
            if (r.top <= top && r.bottom >= bottom)
                inA.push_back(&r);
        for (const RECT& r : b.m_rects)
            if (r.top <= top && r.bottom >= bottom)
                inB.push_back(&r);
        std::vector<RECT> band;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Testing the cell's top-left corner is enough, because no edge passes through a cell.
            if (!Apply(mode, InAny(inA, xs[i], top), InAny(inB, xs[i], top)))
                continue;
            if (!band.empty() && band.back().right == xs[i])
                band.back().right = xs[i + 1];
            else
                band.push_back({ xs[i], top, xs[i + 1], bottom });
        }
        // Extend the previous band downwards when it touches and has the same spans.
        bool same = !band.empty() && band.size() == previousBand.size() && previousBand.front().bottom == top;
        for (size_t k = 0; same && k < band.size(); ++k)
            same = band[k].left == previousBand[k].left && band[k].right == previousBand[k].right;
        if (same) {
            // The rectangles of previousBand are the last ones in the result, so counting back
            // from the end finds them. Their copies must grow too, or the next band would no
            // longer seem to touch.
            size_t first = result.m_rects.size() - previousBand.size();
            for (size_t k = 0; k < band.size(); ++k)
                result.m_rects[first + k].bottom = bottom;
            for (RECT& r : previousBand)
                r.bottom = bottom;
        } else if (!band.empty()) {
            result.m_rects.insert(result.m_rects.end(), band.begin(), band.end());
            previousBand = band;
        } else {
            previousBand.clear();
        }
    }
    return result;
}

void Region::Offset(int dx, int dy)
{
    // The sums are made in 64 bits, so a large offset cannot overflow before MakeRect sees it.
    for (RECT& r : m_rects)
        r = MakeRect(int64_t(r.left) + dx, int64_t(r.top) + dy, int64_t(r.right) + dx, int64_t(r.bottom) + dy);
    // Rectangles pressed together at the limit may have lost their area.
    std::erase_if(m_rects, IsEmptyRect);
}

RECT BoundingBox(const std::vector<RECT>& rects)
{
    if (rects.empty())
        return { 0, 0, 0, 0 };
    RECT box = rects.front();
    for (const RECT& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

RECT Region::Box() const
{
    return BoundingBox(m_rects);
}

int ComplexityOf(const std::vector<RECT>& rects)
{
    if (rects.empty())
        return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace platform::gdi
