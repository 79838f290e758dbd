/*
 * Builds trees of elements whose edges follow rules, solves them into whole-pixel rectangles and
 * tells attached clients about the result. Builder calls take a context node and mostly act on the
 * element at its cursor, storing edge and size rules in that element's variants.
 * SetLayoutCondition switches variants; SolveLayout then clears the solved flags of the whole
 * tree, computes rectangles from the root down and notifies the subtree it was called for.
 * Rectangle queries and scrolling use the stored results and assert that the element is solved. A
 * rule can name only elements solved earlier in the same pass, so declaration order matters.
 */
#include "shell/layout.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int32_t> s_nUnresolvedIds { 0 };

// Where the point (0, 0) of a frame of the element lies in the outer frame.
bool FrameOrigin(const CLayoutNode* pElement, int32_t nFrame, int32_t& nX, int32_t& nY)
{
    // m_rcRect is relative to the parent, so the walk up adds each ancestor's corner and takes
    // away its scroll. Example: an unscrolled root at (0, 20) and a child at (10, 5) scrolled by
    // (0, 30) give the child's element frame the origin (10, 25) and its content frame (10, -5).
    int32_t nAncestorX = 0, nAncestorY = 0;
    for (const CLayoutNode* p = pElement->m_pParent; p; p = p->m_pParent) {
        nAncestorX += p->m_rcRect.left - p->m_nScrollX;
        nAncestorY += p->m_rcRect.top - p->m_nScrollY;
    }
    bool bRoot = pElement->m_pParent == nullptr;
    int32_t nOwnX = pElement->m_rcRect.left, nOwnY = pElement->m_rcRect.top;
    switch (nFrame) {
    case LayoutFrameOuter:
        nX = 0;
        nY = 0;
        return true;
    case LayoutFrameElement:
        nX = nOwnX + nAncestorX;
        nY = nOwnY + nAncestorY;
        return true;
    case LayoutFrameContent:
        nX = nOwnX - pElement->m_nScrollX + nAncestorX;
        nY = nOwnY - pElement->m_nScrollY + nAncestorY;
        return true;
    // A root has no parent content, so its own corner stands in; for other elements this and the
    // scrolled-root frame coincide.
    case LayoutFrameParentContent:
        nX = bRoot ? nOwnX : nAncestorX;
        nY = bRoot ? nOwnY : nAncestorY;
        return true;
    case LayoutFrameScrolledRoot:
        nX = bRoot ? nOwnX - pElement->m_nScrollX : nAncestorX;
        nY = bRoot ? nOwnY - pElement->m_nScrollY : nAncestorY;
        return true;
    default:
        return false;
    }
}

// Both origins are measured in the outer frame, so their difference is the shift: from origin (10,
// 25) to origin (10, -5) a rectangle's coordinates grow by 30 downwards. An unknown frame gives an
// empty rectangle.
RECT ConvertRect(const CLayoutNode* pElement, const RECT& rc, int32_t nFrom, int32_t nTo)
{
    int32_t nFromX, nFromY, nToX, nToY;
    if (!FrameOrigin(pElement, nFrom, nFromX, nFromY) || !FrameOrigin(pElement, nTo, nToX, nToY))
        return { 0, 0, 0, 0 };
    int32_t nDx = nFromX - nToX, nDy = nFromY - nToY;
    return { rc.left + nDx, rc.top + nDy, rc.right + nDx, rc.bottom + nDy };
}

// Several variants may be active at once; the earliest in the list wins, so the order
// AppendVariant keeps decides.
CLayoutVariant* FirstActiveVariant(const CLayoutNode* pElement)
{
    for (CLayoutVariant* v = pElement->m_pFirstVariant; v; v = v->m_pNext)
        if (v->m_bActive)
            return v;
    return nullptr;
}

// The solver's arithmetic: the same exact rationals as Fraction, reduced only when they
// grow past 32 bits instead of after every step. Truncation of an unreduced value gives
// the same integer, and a value whose reduced form leaves 32 bits is the same assertion
// failure, so the results are those of the reduced arithmetic at a fraction of its cost.
struct Exact {
    int64_t n;
    int64_t d; // at least 1
};

// Numerators and denominators up to this size give cross products below 2^62, so the sum of two
// still fits in 64 bits.
constexpr int64_t kExactBound = INT32_MAX;

// The denominator is at least 1, so g is too. Example: 3000000000 / 2 becomes 1500000000 / 1 and
// is kept; 3000000000 / 7 cannot be reduced and fails the assertion.
[[gnu::noinline]] Exact Reduced(int64_t n, int64_t d)
{
    int64_t g = Gcd(n, d);
    n /= g;
    d /= g;
    Assert(n >= INT32_MIN && n <= INT32_MAX && d <= INT32_MAX, u"basetypes", 38);
    return { n, d };
}

inline Exact Tidy(int64_t n, int64_t d)
{
    if (n > kExactBound || n < -kExactBound || d > kExactBound) [[unlikely]]
        return Reduced(n, d);
    return { n, d };
}

// a * b / d for a coordinate length a, whose product with b may pass 64 bits on an
// absurd rectangle: then the factors are reduced first.
[[gnu::always_inline]] inline Exact TidyProduct(int64_t a, int64_t b, int64_t d)
{
    int64_t p;
    if (!__builtin_mul_overflow(a, b, &p)) [[likely]] {
        // Shares of whole screens mostly come out whole; kept so, later steps stay cheap.
        if (d == 1 || p % d == 0)
            return { p / d, 1 };
        return Tidy(p, d);
    }
    int64_t g = Gcd(a, d);
    a /= g;
    d /= g;
    g = Gcd(b, d);
    b /= g;
    d /= g;
    Assert(!__builtin_mul_overflow(a, b, &p), u"basetypes", 38);
    return Tidy(p, d);
}

inline Exact ExactOf(const Fraction& f) { return { f.num, f.den }; }
inline Exact ExactAdd(const Exact& x, const Exact& y)
{
    if (x.d == y.d)
        return Tidy(x.n + y.n, x.d);
    return Tidy(x.n * y.d + y.n * x.d, x.d * y.d);
}
inline Exact ExactSubtract(const Exact& x, const Exact& y)
{
    if (x.d == y.d)
        return Tidy(x.n - y.n, x.d);
    return Tidy(x.n * y.d - y.n * x.d, x.d * y.d);
}
inline Exact ExactMultiply(const Exact& x, const Exact& y) { return Tidy(x.n * y.n, x.d * y.d); }
// Dividing by a negative value negates both halves, so the denominator stays at least 1: -20
// divided by -1/2 is formed as 40/1.
inline Exact ExactDivide(const Exact& x, const Exact& y)
{
    Assert(y.n != 0, u"basetypes", 38);
    return y.n > 0 ? Tidy(x.n * y.d, x.d * y.n) : Tidy(-(x.n * y.d), -(x.d * y.n));
}
inline int32_t ExactToInt(const Exact& x)
{
    if (x.d == 1)
        return static_cast<int32_t>(x.n);
    // Both halves are within 32 bits here, and the narrower division is the faster one.
    return static_cast<int32_t>(x.n) / static_cast<int32_t>(x.d);
}

// ResolveLayoutValue in the solver's arithmetic.
[[gnu::always_inline]] inline Exact ResolveExact(const LayoutValue& v, const CLayoutNode* pReference, const RECT& rcPass)
{
    if (v.kind == LayoutValueKind::Pixels)
        return { FractionToInt(v.value), 1 };
    // Without a reference the pass rectangle is measured. A reference must already be solved;
    // SolveLayout clears the flags first, so a pass cannot pick up a rectangle left from the
    // previous one.
    RECT rc = rcPass;
    if (pReference) {
        Assert(pReference->m_bSolved, u"layout", 61);
        rc = pReference->m_rcOuter;
    }
    int64_t w = static_cast<int64_t>(rc.right) - rc.left;
    int64_t h = static_cast<int64_t>(rc.bottom) - rc.top;
    // Example with a reference 240 wide and 320 high: a height share of 1/4 gives 80, a long-side
    // share of 1/2 gives 160, and a width share of 1/7 stays 240/7 until the coordinate is
    // truncated.
    switch (v.kind) {
    case LayoutValueKind::HeightShare:
        return TidyProduct(h, v.value.num, v.value.den);
    case LayoutValueKind::WidthShare:
        return TidyProduct(w, v.value.num, v.value.den);
    case LayoutValueKind::ShortSideShare:
        return TidyProduct(h < w ? h : w, v.value.num, v.value.den);
    case LayoutValueKind::LongSideShare:
        return TidyProduct(w < h ? h : w, v.value.num, v.value.den);
    case LayoutValueKind::PointX:
    case LayoutValueKind::PointY: {
        bool bX = v.kind == LayoutValueKind::PointX;
        int64_t nLow = bX ? rc.left : rc.top;
        int64_t nHigh = bX ? rc.right : rc.bottom;
        // The two ends, which almost every rule names, need no arithmetic.
        if (v.value.num == 0)
            return { nLow, 1 };
        if (v.value.num == v.value.den)
            return { nHigh, 1 };
        // low (1 - v) + high v = low + (high - low) v, in one step unless a rectangle
        // so large that the products would pass 64 bits asks for the long way.
        int64_t nScaledLow, nScaledSpan, nSum;
        // Example: low 10, high 250 and 1/4 give 10 * 4 + 240 * 1 = 280 over 4, which is 70.
        if (!__builtin_mul_overflow(nLow, static_cast<int64_t>(v.value.den), &nScaledLow)
            && !__builtin_mul_overflow(nHigh - nLow, static_cast<int64_t>(v.value.num), &nScaledSpan)
            && !__builtin_add_overflow(nScaledLow, nScaledSpan, &nSum)) [[likely]]
            return Tidy(nSum, v.value.den);
        Exact rest = ExactSubtract({ 1, 1 }, ExactOf(v.value));
        return ExactAdd(ExactMultiply({ nLow, 1 }, rest), ExactMultiply({ nHigh, 1 }, ExactOf(v.value)));
    }
    default:
        return { FractionToInt(v.value), 1 };
    }
}

// The rule's offset plus its point on the anchor, the way ResolveLayoutValue measures
// both, with the plain cases (no offset, an anchor's edge) taken without arithmetic.
[[gnu::always_inline]] inline Exact EdgeTarget(const LayoutEdgeRule& rule, LayoutValueKind pointKind, const RECT& rcPass)
{
    const RECT* pRect = &rcPass;
    if (const CLayoutNode* pAnchor = rule.m_pAnchor) {
        Assert(pAnchor->m_bSolved, u"layout", 61);
        pRect = &pAnchor->m_rcOuter;
    }
    bool bX = pointKind == LayoutValueKind::PointX;
    const Fraction& at = rule.m_anchorFraction;
    Exact point;
    if (at.num == 0)
        point = { bX ? pRect->left : pRect->top, 1 };
    else if (at.num == at.den)
        point = { bX ? pRect->right : pRect->bottom, 1 };
    else
        point = ResolveExact({ pointKind, at }, rule.m_pAnchor, rcPass);
    const LayoutValue& v = rule.m_value;
    if (v.kind == LayoutValueKind::Pixels) {
        int32_t nPixels = FractionToInt(v.value);
        return nPixels == 0 ? point : ExactAdd(point, { nPixels, 1 });
    }
    return ExactAdd(ResolveExact(v, rule.m_pValueReference, rcPass), point);
}

// Low and high coordinate of one axis: two edges, or an edge and a size.
void SolveAxis(const LayoutAxisRules& axis, LayoutValueKind pointKind, const RECT& rcPass, int32_t nAxisLine,
    int32_t nEqualLine, int32_t& nLow, int32_t& nHigh)
{
    // An axis needs a first edge plus exactly one of a second edge and a size: an edge alone
    // leaves it open, all three would fix it twice.
    Assert(axis.m_bFirstUsed && axis.m_bSecondUsed != axis.m_bSizeUsed, u"layout", nAxisLine);
    Exact t1 = EdgeTarget(axis.m_first, pointKind, rcPass);
    const Fraction& s1 = axis.m_first.m_selfFraction;
    const Fraction kZero(0), kOne(1);
    Exact low, high;
    if (axis.m_bSecondUsed) {
        Exact t2 = EdgeTarget(axis.m_second, pointKind, rcPass);
        const Fraction& s2 = axis.m_second.m_selfFraction;
        // Two rules for the same point of the element say nothing about its size, and the general
        // case below would divide by zero.
        Assert(!(s1 == s2), u"layout", nEqualLine);
        if (s1 == kZero && s2 == kOne) {
            // The two outer edges, as most rules give them: the targets are the coordinates.
            low = t1;
            high = t2;
        } else if (s1 == kOne && s2 == kZero) {
            low = t2;
            high = t1;
        } else {
            // An edge target is low + s * (high - low). Two of them solve to low = (s1 * t2 - s2 *
            // t1) / (s1 - s2) and high = low + (t1 - t2) / (s1 - s2). Example: 1/2 at 120 and 1 at
            // 200 give d = -1/2 and n = 100 - 120 = -20, so low is 40 and high is -100 / (-1/2) =
            // 200.
            Exact d = ExactSubtract(ExactOf(s1), ExactOf(s2));
            Exact n = ExactSubtract(ExactMultiply(ExactOf(s1), t2), ExactMultiply(ExactOf(s2), t1));
            low = ExactDivide(n, d);
            high = ExactDivide(ExactAdd(n, ExactSubtract(t1, t2)), d);
        }
    } else {
        Exact w = ResolveExact(axis.m_size.m_value, axis.m_size.m_pReference, rcPass);
        if (s1 == kZero) {
            low = t1;
            high = ExactAdd(t1, w);
        } else if (s1 == kOne) {
            low = ExactSubtract(t1, w);
            high = t1;
        } else {
            low = ExactSubtract(t1, ExactMultiply(ExactOf(s1), w));
            high = ExactAdd(low, w);
        }
    }
    // Each coordinate is truncated by itself, not the size: low 32/3 with size 32/3 gives 10 and
    // 21, so 11 pixels rather than 10. Elements whose edges come to the same exact value therefore
    // meet without a gap.
    nLow = ExactToInt(low);
    nHigh = ExactToInt(high);
}

void SolveLayoutElement(CLayoutNode* pElement, const RECT& rcPass)
{
    const CLayoutVariant* v = FirstActiveVariant(pElement);
    Assert(v != nullptr, u"layout", 876);
    int32_t nLeft, nRight, nTop, nBottom;
    SolveAxis(v->m_x, LayoutValueKind::PointX, rcPass, 894, 908, nLeft, nRight);
    SolveAxis(v->m_y, LayoutValueKind::PointY, rcPass, 926, 940, nTop, nBottom);
    RECT r = NormalizeRect({ nLeft, nTop, nRight, nBottom });

    if (pElement->m_pfnMeasure) {
        // The callback sees the solved size at (0, 0) and answers relative to that corner, through
        // the rectangle it is given or its return value. Example: solved {10, 20, 110, 60} is
        // passed as {0, 0, 100, 40}; the answer {0, 0, 100, 25} makes it {10, 20, 110, 45}.
        pElement->m_rcMeasured = { 0, 0, r.right - r.left, r.bottom - r.top };
        RECT rcOut = pElement->m_rcMeasured;
        RECT* pResult = pElement->m_pfnMeasure(&pElement->m_measure, &rcOut, pElement->m_measure.GetTarget());
        const RECT& m = pResult ? *pResult : rcOut;
        pElement->m_rcMeasured = m;
        r = { r.left + m.left, r.top + m.top, r.left + m.right, r.top + m.bottom };
    }

    pElement->m_bSolved = 1;
    int32_t nParentX = 0, nParentY = 0;
    // The rules work in outer coordinates; the stored rectangle is relative to the parent, which
    // must therefore be solved first.
    if (CLayoutNode* pParent = pElement->m_pParent) {
        Assert(pParent->m_bSolved, u"layout", 842);
        nParentX = pParent->m_rcOuter.left;
        nParentY = pParent->m_rcOuter.top;
        r = { r.left - nParentX, r.top - nParentY, r.right - nParentX, r.bottom - nParentY };
    }

    pElement->m_bShown = v->m_bShown;
    pElement->m_bVisibilityUnmanaged = v->m_bVisibilityUnmanaged;
    // A hidden parent hides the whole subtree, because the flags set here are what the element's
    // own children test. A parent with unmanaged visibility passes nothing down.
    if (const CLayoutNode* pParent = pElement->m_pParent) {
        if (!pParent->m_bShown && !pParent->m_bVisibilityUnmanaged) {
            pElement->m_bShown = 0;
            pElement->m_bVisibilityUnmanaged = 0;
        }
    }

    // Added after the rules, so the offset leaves the size alone; m_rcOuter includes it, so
    // elements solved later that anchor here move along.
    r.left += pElement->m_nOffsetX;
    r.right += pElement->m_nOffsetX;
    r.top += pElement->m_nOffsetY;
    r.bottom += pElement->m_nOffsetY;
    pElement->m_rcRect = r;
    pElement->m_rcOuter = { r.left + nParentX, r.top + nParentY, r.right + nParentX, r.bottom + nParentY };
}

// The lower limit comes last and wins when the content is smaller than the element. Example: width
// 240, content right 500, scroll 300 becomes 260.
void ClampLayoutScroll(CLayoutNode* pElement)
{
    int32_t nWidth = RectWidth(pElement->m_rcRect);
    int32_t nHeight = RectHeight(pElement->m_rcRect);
    if (pElement->m_nScrollX + nWidth > pElement->m_rcContent.right)
        pElement->m_nScrollX = pElement->m_rcContent.right - nWidth;
    if (pElement->m_nScrollX < 0)
        pElement->m_nScrollX = 0;
    if (pElement->m_nScrollY + nHeight > pElement->m_rcContent.bottom)
        pElement->m_nScrollY = pElement->m_rcContent.bottom - nHeight;
    if (pElement->m_nScrollY < 0)
        pElement->m_nScrollY = 0;
}

// A depth-first element solves each child's subtree before the next sibling, so a sibling may
// anchor to elements inside an earlier one. Otherwise all children are solved before any
// grandchild, so a grandchild may anchor to a later sibling of its parent.
void SolveLayoutChildren(CLayoutNode* pElement, const RECT& rcPass)
{
    Assert(FirstActiveVariant(pElement) != nullptr, u"layout", 999);
    int32_t nRight = 0, nBottom = 0;
    for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling) {
        SolveLayoutElement(c, rcPass);
        if (pElement->m_bDepthFirst)
            SolveLayoutChildren(c, rcPass);
        // Children reaching out to the left or top do not enlarge the content box; hidden ones
        // count like shown ones.
        nRight = std::max(nRight, c->m_rcRect.right);
        nBottom = std::max(nBottom, c->m_rcRect.bottom);
    }
    const RECT& r = pElement->m_rcRect;
    pElement->m_rcContent = { 0, 0, std::max(nRight, r.right - r.left), std::max(nBottom, r.bottom - r.top) };
    // Clamping needs the content box just computed, so a shorter content pulls an old scroll
    // position back.
    ClampLayoutScroll(pElement);
    if (!pElement->m_bDepthFirst)
        for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling)
            SolveLayoutChildren(c, rcPass);
}

template <class F>
void ForSubtree(CLayoutNode* pElement, F&& f)
{
    f(pElement);
    for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling)
        ForSubtree(c, f);
}

// Tells the element's client, keeping the first error code a client throws.
void Tell(CLayoutNode* pElement, int& nFirstError)
{
    if (CLayoutClient* pClient = pElement->m_pClient) {
        // Only error codes are held back, so that the remaining clients still hear of the layout;
        // a panic or other exception ends the walk at once.
        try {
            pClient->OnLayout(pElement);
        } catch (Env::TSysErrorCode code) {
            if (nFirstError == 0)
                nFirstError = code;
        }
    }
}

// A client must leave its own element in the sibling list: the link to the next sibling is read
// after the recursion returns.
void NotifySubtree(CLayoutNode* pElement, int& nFirstError)
{
    Tell(pElement, nFirstError);
    // Read after the client ran: it may have rebuilt this element's children.
    for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling)
        NotifySubtree(c, nFirstError);
}

// Tells the clients below the element, parents before children, whose rectangles share
// area with either window; (nDx, nDy) takes the children's rectangles into the frame of the
// windows.
void NotifyInWindows(CLayoutNode* pElement, int32_t nDx, int32_t nDy, const RECT& rcBefore, const RECT& rcAfter, int& nFirstError)
{
    for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling) {
        RECT const& r = c->m_rcRect;
        RECT const rc { r.left + nDx, r.top + nDy, r.right + nDx, r.bottom + nDy };
        if (RectsOverlap(rc, rcBefore) || RectsOverlap(rc, rcAfter))
            Tell(c, nFirstError);
        // Recursion does not depend on the overlap, since a descendant may reach outside its
        // parent's rectangle. Example: a child at top 100 scrolled by 20 gives its own children a
        // shift of 80.
        NotifyInWindows(c, rc.left - c->m_nScrollX, rc.top - c->m_nScrollY, rcBefore, rcAfter, nFirstError);
    }
}

// The scroll of both setters, clamped; whether the clients are to be told of it (it moved
// and notifications are not suspended).
bool MoveLayoutScroll(CLayoutNode* pElement, int32_t nX, int32_t nY)
{
    int32_t const nOldX = pElement->m_nScrollX, nOldY = pElement->m_nScrollY;
    pElement->m_nScrollX = nX;
    pElement->m_nScrollY = nY;
    ClampLayoutScroll(pElement);
    // Compared after clamping, so asking to scroll past the end while already there tells nobody.
    return (pElement->m_nScrollX != nOldX || pElement->m_nScrollY != nOldY) && !pElement->m_bNotificationsSuspended;
}

void Notify(CLayoutNode* pElement)
{
    int nFirstError = 0;
    NotifySubtree(pElement, nFirstError);
    CheckError(nFirstError);
}

// Switches only the variants of this condition and the defaults (condition -1), then does the same
// for the children. A default is active when no variant of this condition matched.
void ApplyCondition(CLayoutNode* pElement, int32_t nCondition, int32_t nValue)
{
    CLayoutVariant* pLastActive = nullptr;
    for (CLayoutVariant* v = pElement->m_pFirstVariant; v; v = v->m_pNext)
        if (v->m_bActive)
            pLastActive = v;
    CLayoutVariant* pLastMatched = nullptr;
    bool bMatched = false;
    for (CLayoutVariant* v = pElement->m_pFirstVariant; v; v = v->m_pNext) {
        if (v->m_nCondition == nCondition) {
            // Example: mask 1 and value 1 match nValue 5, since 5 & 1 is 1, but not nValue 4.
            v->m_bActive = (nValue & v->m_nMask) == v->m_nValue;
            if (v->m_bActive) {
                pLastMatched = v;
                bMatched = true;
            }
        }
    }
    for (CLayoutVariant* v = pElement->m_pFirstVariant; v; v = v->m_pNext) {
        if (v->m_nCondition == -1) {
            v->m_bActive = !bMatched;
            if (v->m_bActive)
                pLastMatched = v;
        }
    }
    // The parent was handled before its children, so an unsolved parent marks everything below it
    // unsolved as well.
    if (pLastMatched != pLastActive || (pElement->m_pParent && !pElement->m_pParent->m_bSolved))
        pElement->m_bSolved = 0;
    for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling)
        ApplyCondition(c, nCondition, nValue);
}

// The element a rule names: a holder wins, then a pointer, then an id (-2 = the parent of
// the element being built), searched from the root of the context's tree.
CLayoutNode* ResolveReference(CLayoutNode* pContext, CLayoutNode** ppHolder, CLayoutNode* pElement, int32_t nId,
    int32_t nInstance)
{
    // The holder is read now, at build time, so it must have been filled before, for example by
    // CaptureLayoutElement; a null in it means the pass rectangle, as id -1 does.
    if (ppHolder)
        return *ppHolder;
    if (pElement)
        return pElement;
    if (nId == -1)
        return nullptr;
    if (nId == -2)
        return pContext->m_pBuildCursor->m_pParent;
    // Finds only what has been declared so far: an element must be built and given its id before a
    // rule names it.
    CLayoutNode* pFound = FindLayoutElement(pContext->m_pRoot, nId, nInstance);
    if (!pFound) {
#ifndef NDEBUG
        Panic(u"layout", LAYOUT_UNRESOLVED_ID_LINE);
#else
        s_nUnresolvedIds.fetch_add(1, std::memory_order_relaxed);
        DebugLog(u"[VIREKO] Layout element %d/%d not found, measuring from the screen\n", nId, nInstance);
#endif
    }
    return pFound;
}

void AddEdge(CLayoutNode* pContext, const EdgeConstraint& rule, LayoutAxisRules CLayoutVariant::*pAxis)
{
    CLayoutNode* pAnchor = ResolveReference(pContext, rule.m_ppAnchorHolder, rule.m_pAnchor, rule.m_nAnchorId,
        rule.m_nAnchorInstance);
    CLayoutNode* pReference = ResolveReference(pContext, rule.m_ppValueReferenceHolder, rule.m_pValueReference,
        rule.m_nValueReferenceId, rule.m_nValueReferenceInstance);
    LayoutAxisRules& axis = CurrentLayoutVariant(pContext->m_pBuildCursor)->*pAxis;
    const Fraction& f = rule.m_selfFraction;

    // A rule that does not fit beside those stored starts the axis afresh instead of failing.
    // Example: edges for self fractions 0 and 1 are stored and one for 1/2 arrives: both are
    // dropped and 1/2 becomes the first edge, so another edge or a size must follow.
    auto clear = [&axis] { axis.m_bFirstUsed = axis.m_bSecondUsed = axis.m_bSizeUsed = 0; };
    if (axis.m_bSizeUsed && axis.m_bFirstUsed && !(axis.m_first.m_selfFraction == f)) {
        clear();
    } else {
        // The first edge's self fraction on another anchor also discards the stored rules; on the
        // same anchor that edge is merely replaced.
        if (axis.m_bFirstUsed && axis.m_first.m_selfFraction == f && axis.m_first.m_pAnchor != pAnchor)
            clear();
        if (axis.m_bFirstUsed && axis.m_bSecondUsed && !(axis.m_first.m_selfFraction == f)
            && !(axis.m_second.m_selfFraction == f))
            clear();
    }

    // When a first edge at another self fraction remains, the rule goes to the second slot,
    // replacing what was there.
    bool bFirst = !axis.m_bFirstUsed || (axis.m_first.m_pAnchor == pAnchor && axis.m_first.m_selfFraction == f);
    LayoutEdgeRule& slot = bFirst ? axis.m_first : axis.m_second;
    slot.m_value = rule.m_value;
    slot.m_anchorFraction = rule.m_anchorFraction;
    slot.m_selfFraction = f;
    slot.m_pAnchor = pAnchor;
    slot.m_pValueReference = pReference;
    (bFirst ? axis.m_bFirstUsed : axis.m_bSecondUsed) = 1;
}

void SetSize(CLayoutNode* pContext, const SizeConstraint& rule, LayoutAxisRules CLayoutVariant::*pAxis)
{
    CLayoutNode* pReference = ResolveReference(pContext, rule.m_ppReferenceHolder, rule.m_pReference,
        rule.m_nReferenceId, rule.m_nReferenceInstance);
    LayoutAxisRules& axis = CurrentLayoutVariant(pContext->m_pBuildCursor)->*pAxis;
    // Two edges already give the size, so both are discarded and a new edge has to follow. With
    // one edge stored, or none yet, the size simply joins the axis.
    if (axis.m_bFirstUsed && axis.m_bSecondUsed)
        axis.m_bFirstUsed = axis.m_bSecondUsed = axis.m_bSizeUsed = 0;
    axis.m_size.m_value = { rule.m_kind, rule.m_value };
    axis.m_size.m_pReference = pReference;
    axis.m_bSizeUsed = 1;
}

CLayoutVariant* AppendVariant(CLayoutNode* pElement)
{
    auto* pVariant = new CLayoutVariant;
    CLayoutVariant** ppLink = &pElement->m_pFirstVariant;
    while (*ppLink)
        ppLink = &(*ppLink)->m_pNext;
    *ppLink = pVariant;
    return pVariant;
}

// Direct children are all compared before any deeper element; after that, an earlier child's
// subtree is searched to its end before the next one. Instance -1 accepts any instance.
CLayoutNode* FindInChildren(CLayoutNode* pElement, int32_t nId, int32_t nInstance)
{
    for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling)
        if (c->m_nId == nId && (nInstance == -1 || c->m_nInstance == nInstance))
            return c;
    for (CLayoutNode* c = pElement->m_pFirstChild; c; c = c->m_pNextSibling)
        if (CLayoutNode* pFound = FindInChildren(c, nId, nInstance))
            return pFound;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------

Fraction ResolveLayoutValue(const LayoutValue& v, const CLayoutNode* pReference, const RECT& rcPass)
{
    Exact x = ResolveExact(v, pReference, rcPass);
    return Fraction(x.n, x.d);
}

RECT IntersectRects(const RECT& a, const RECT& b)
{
    // Empty means both extents are zero. A rectangle of zero width but some height still counts
    // and can intersect; rectangles that only touch, such as 0 to 10 and 10 to 20, give the zero
    // rectangle.
    auto empty = [](const RECT& r) { return r.right - r.left == 0 && r.bottom - r.top == 0; };
    auto wellFormed = [](const RECT& r) { return r.left <= r.right && r.top <= r.bottom; };
    if (empty(a) || empty(b) || !wellFormed(a) || !wellFormed(b))
        return { 0, 0, 0, 0 };
    if (!(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom))
        return { 0, 0, 0, 0 };
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

void IntersectRectInPlace(RECT& a, const RECT& b) { a = IntersectRects(a, b); }

RECT UnionRects(const RECT& a, const RECT& b)
{
    // An empty rectangle adds nothing wherever it lies, so a union can be gathered starting from
    // the zero rectangle.
    if (a.right - a.left == 0 && a.bottom - a.top == 0)
        return b;
    if (b.right - b.left == 0 && b.bottom - b.top == 0)
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

void UnionRectInPlace(RECT& a, const RECT& b) { a = UnionRects(a, b); }

// ---------------------------------------------------------------------------------------

CLayoutNode::CLayoutNode()
    : m_pRoot(this)
    , m_pBuildCursor(this)
{
}

// Does not unlink the element from its parent; ClearLayoutChildren empties the parent's list
// before it deletes children.
CLayoutNode::~CLayoutNode()
{
    if (CLayoutClient* pClient = m_pClient) {
        // Cleared before the call, so that during Detach the element no longer names the client.
        m_pClient = nullptr;
        pClient->Detach(this);
    }
    for (CLayoutVariant* v = m_pFirstVariant; v;) {
        CLayoutVariant* pNext = v->m_pNext;
        delete v;
        v = pNext;
    }
    ClearLayoutChildren(this);
    // m_measure leaves any list it is in on its own destruction.
}

// ---------------------------------------------------------------------------------------

void SolveLayout(CLayoutNode* pElement, const RECT& rcPass)
{
    // The whole tree is solved whichever element is given, since rules may point anywhere in it.
    CLayoutNode* pRoot = pElement->m_pRoot;
    ForSubtree(pRoot, [](CLayoutNode* p) { p->m_bSolved = 0; });
    SolveLayoutElement(pRoot, rcPass);
    SolveLayoutChildren(pRoot, rcPass);
    if (!pElement->m_bNotificationsSuspended)
        Notify(pElement);
}

void ResetLayoutConditions(CLayoutNode* pElement)
{
    ForSubtree(pElement, [](CLayoutNode* p) {
        for (CLayoutVariant* v = p->m_pFirstVariant; v; v = v->m_pNext)
            v->m_bActive = v->m_nCondition == -1;
        p->m_bSolved = 0;
    });
}

void SetLayoutCondition(CLayoutNode* pElement, int32_t nCondition, int32_t nValue)
{
    ApplyCondition(pElement, nCondition, nValue);
}

// Gives elements without an active variant their default back, because SolveLayoutElement asserts
// that one is active. An element that has no default stays without.
void EnsureLayoutVariants(CLayoutNode* pElement)
{
    ForSubtree(pElement, [](CLayoutNode* p) {
        if (!FirstActiveVariant(p))
            for (CLayoutVariant* v = p->m_pFirstVariant; v; v = v->m_pNext)
                if (v->m_nCondition == -1)
                    v->m_bActive = 1;
        p->m_bSolved = 0;
    });
}

RECT GetLayoutRect(const CLayoutNode* pElement, int32_t nFrame)
{
    Assert(pElement->m_bSolved, u"layout", 1239);
    return ConvertRect(pElement, GetLayoutBounds(pElement), LayoutFrameElement, nFrame);
}

RECT GetLayoutContentBounds(const CLayoutNode* pElement, int32_t nFrame)
{
    Assert(pElement->m_bSolved, u"layout", 1252);
    return ConvertRect(pElement, pElement->m_rcContent, LayoutFrameContent, nFrame);
}

int32_t GetLayoutWidth(const CLayoutNode* pElement)
{
    Assert(pElement->m_bSolved, u"layout", 1265);
    return RectWidth(pElement->m_rcRect);
}

int32_t GetLayoutHeight(const CLayoutNode* pElement)
{
    Assert(pElement->m_bSolved, u"layout", 1274);
    return RectHeight(pElement->m_rcRect);
}

RECT GetLayoutBounds(const CLayoutNode* pElement)
{
    Assert(pElement->m_bSolved, u"layout", 1283);
    return { 0, 0, RectWidth(pElement->m_rcRect), RectHeight(pElement->m_rcRect) };
}

bool IsLayoutShown(const CLayoutNode* pElement)
{
    Assert(pElement->m_bSolved, u"layout", 1292);
    return pElement->m_bShown != 0;
}

bool IsLayoutVisibilityUnmanaged(const CLayoutNode* pElement)
{
    Assert(pElement->m_bSolved, u"layout", 1301);
    return pElement->m_bVisibilityUnmanaged != 0;
}

// Both frames are those of pElement; to go from one element to another, convert through the outer
// frame, which a tree's elements share.
RECT ConvertLayoutRect(const CLayoutNode* pElement, const RECT& rc, int32_t nFrom, int32_t nTo)
{
    Assert(pElement->m_bSolved, u"layout", 1197);
    return ConvertRect(pElement, rc, nFrom, nTo);
}

void SetLayoutScroll(CLayoutNode* pElement, int32_t nX, int32_t nY)
{
    Assert(pElement->m_bSolved, u"layout", 1310);
    if (MoveLayoutScroll(pElement, nX, nY))
        Notify(pElement);
}

void SetLayoutScrollInView(CLayoutNode* pElement, int32_t nX, int32_t nY)
{
    Assert(pElement->m_bSolved, u"layout", 1310);
    // In the content frame the element's bounds are the visible window, so this must be taken
    // before the move. Example: height 100 scrolled from 0 to 30 gives the windows 0 to 100 and 30
    // to 130; a row at 110 to 130 is told because it came in, one at 0 to 20 because it left.
    RECT const rcBefore = GetLayoutRect(pElement, LayoutFrameContent);
    if (!MoveLayoutScroll(pElement, nX, nY))
        return;
    int nFirstError = 0;
    Tell(pElement, nFirstError);
    NotifyInWindows(pElement, 0, 0, rcBefore, GetLayoutRect(pElement, LayoutFrameContent), nFirstError);
    CheckError(nFirstError);
}

// Stores the offset and tells the clients of a solved element; m_rcRect and m_rcOuter take it up
// at the next solve.
void SetLayoutOffset(CLayoutNode* pElement, int32_t nDx, int32_t nDy)
{
    if (pElement->m_nOffsetX == nDx && pElement->m_nOffsetY == nDy)
        return;
    pElement->m_nOffsetX = nDx;
    pElement->m_nOffsetY = nDy;
    if (pElement->m_bSolved && !pElement->m_bNotificationsSuspended)
        Notify(pElement);
}

void SetLayoutNotifications(CLayoutNode* pElement, bool bEnabled) { pElement->m_bNotificationsSuspended = !bEnabled; }

void NotifyLayoutChanged(CLayoutNode* pElement)
{
    if (!pElement->m_bNotificationsSuspended)
        Notify(pElement);
}

void SetLayoutMeasureCallback(CLayoutNode* pElement, const LayoutMeasureCallback& callback)
{
    pElement->m_measure = CDelegate(callback.m_pTarget, callback.m_nArg, nullptr);
    pElement->m_pfnMeasure = callback.m_pfnMeasure;
}

// Asks whether pOther is pElement or lies above it; a null pOther counts as above everything.
bool IsLayoutAncestorOrSelf(const CLayoutNode* pElement, const CLayoutNode* pOther)
{
    if (!pOther)
        return true;
    for (const CLayoutNode* p = pElement; p; p = p->m_pParent)
        if (p == pOther)
            return true;
    return false;
}

void SetLayoutClient(CLayoutNode* pElement, CLayoutClient* pClient)
{
    CLayoutClient* pOld = pElement->m_pClient;
    // Stored before the old client is detached, so a Detach that looks at the element finds the
    // new client. Setting the same client again detaches nobody.
    pElement->m_pClient = pClient;
    if (pOld && pOld != pClient)
        pOld->Detach(pElement);
}

// ---------------------------------------------------------------------------------------

CLayoutNode* CreateLayoutRoot()
{
    // The caller owns the root. Its variant is made current, so rules given before any
    // BeginLayoutElement go to the root itself.
    auto* pRoot = new CLayoutNode;
    pRoot->m_pCurrentVariant = AppendVariant(pRoot);
    return pRoot;
}

CLayoutNode* ClearLayoutChildren(CLayoutNode* pContext)
{
    CLayoutNode* c = pContext->m_pFirstChild;
    // The list is emptied before the deletes, so code reached through a client's Detach cannot
    // find children that are being destroyed. Rules elsewhere that point to a removed child are
    // not adjusted and must be built again.
    pContext->m_pFirstChild = nullptr;
    pContext->m_pLastChild = nullptr;
    while (c) {
        CLayoutNode* pNext = c->m_pNextSibling;
        delete c;
        c = pNext;
    }
    return pContext;
}

// Links the new element behind its last sibling and makes it the cursor. Each call needs its
// EndLayoutElement: without it the next element becomes a child instead of a sibling. The new
// element has no variant until a rule, a visibility call or SelectLayoutVariant creates one.
CLayoutNode* BeginLayoutElement(CLayoutNode* pContext)
{
    CLayoutNode* pParent = pContext->m_pBuildCursor;
    auto* pElement = new CLayoutNode;
    pElement->m_pParent = pParent;
    pElement->m_pRoot = pContext->m_pRoot;
    if (pParent->m_pLastChild)
        pParent->m_pLastChild->m_pNextSibling = pElement;
    else
        pParent->m_pFirstChild = pElement;
    pParent->m_pLastChild = pElement;
    pContext->m_buildStack.push_back(pParent);
    pContext->m_pBuildCursor = pElement;
    return pContext;
}

CLayoutNode* EndLayoutElement(CLayoutNode* pContext)
{
    if (!pContext->m_buildStack.empty()) {
        pContext->m_pBuildCursor = pContext->m_buildStack.back();
        pContext->m_buildStack.pop_back();
    }
    return pContext;
}

CLayoutNode* SetLayoutElementId(CLayoutNode* pContext, int32_t nId, int32_t nInstance)
{
    pContext->m_pBuildCursor->m_nId = nId;
    pContext->m_pBuildCursor->m_nInstance = nInstance;
    return pContext;
}

// Later rules go to the chosen variant. It replaces the default rather than adding to it, since
// the solver reads one variant, so it needs complete rules for both axes.
CLayoutNode* SelectLayoutVariant(CLayoutNode* pContext, const VariantKey& key)
{
    CLayoutNode* pElement = pContext->m_pBuildCursor;
    CLayoutVariant* pVariant = FindLayoutVariant(pElement, key.m_nCondition, key.m_nValue, key.m_nMask);
    if (!pVariant) {
        pVariant = AppendVariant(pElement);
        // A new conditional variant stays inactive until SetLayoutCondition matches it.
        pVariant->m_bActive = key.m_nCondition == -1;
    }
    pVariant->m_nCondition = key.m_nCondition;
    pVariant->m_nValue = key.m_nValue;
    pVariant->m_nMask = key.m_nMask;
    pElement->m_pCurrentVariant = pVariant;
    return pContext;
}

CLayoutNode* AddLayoutEdgeX(CLayoutNode* pContext, const EdgeConstraint& rule)
{
    AddEdge(pContext, rule, &CLayoutVariant::m_x);
    return pContext;
}

CLayoutNode* AddLayoutEdgeY(CLayoutNode* pContext, const EdgeConstraint& rule)
{
    AddEdge(pContext, rule, &CLayoutVariant::m_y);
    return pContext;
}

CLayoutNode* SetLayoutWidth(CLayoutNode* pContext, const SizeConstraint& rule)
{
    SetSize(pContext, rule, &CLayoutVariant::m_x);
    return pContext;
}

CLayoutNode* SetLayoutHeight(CLayoutNode* pContext, const SizeConstraint& rule)
{
    SetSize(pContext, rule, &CLayoutVariant::m_y);
    return pContext;
}

CLayoutNode* SetLayoutShown(CLayoutNode* pContext, BYTE bShown)
{
    CLayoutVariant* v = CurrentLayoutVariant(pContext->m_pBuildCursor);
    v->m_bShown = bShown;
    // Setting the flag also takes visibility back under the layout's control.
    v->m_bVisibilityUnmanaged = 0;
    return pContext;
}

CLayoutNode* SetLayoutVisibilityUnmanaged(CLayoutNode* pContext)
{
    CurrentLayoutVariant(pContext->m_pBuildCursor)->m_bVisibilityUnmanaged = 1;
    return pContext;
}

CLayoutNode* CaptureLayoutElement(CLayoutNode* pContext, CLayoutNode** ppElement)
{
    *ppElement = pContext->m_pBuildCursor;
    return pContext;
}

// Acts on the context itself rather than on the element at its cursor.
CLayoutNode* SetDepthFirstLayout(CLayoutNode* pContext, BYTE bDepthFirst)
{
    pContext->m_bDepthFirst = bDepthFirst;
    return pContext;
}

CLayoutVariant* CurrentLayoutVariant(CLayoutNode* pElement)
{
    // Without a selected variant the last one declared is taken; an element with none gets its
    // first here.
    if (!pElement->m_pCurrentVariant) {
        CLayoutVariant* pLast = pElement->m_pFirstVariant;
        while (pLast && pLast->m_pNext)
            pLast = pLast->m_pNext;
        pElement->m_pCurrentVariant = pLast ? pLast : AppendVariant(pElement);
    }
    return pElement->m_pCurrentVariant;
}

CLayoutVariant* FindLayoutVariant(CLayoutNode* pElement, int32_t nCondition, int32_t nValue, int32_t nMask)
{
    for (CLayoutVariant* v = pElement->m_pFirstVariant; v; v = v->m_pNext)
        if (v->m_nCondition == nCondition && v->m_nValue == nValue && v->m_nMask == nMask)
            return v;
    return nullptr;
}

// Uses two edges per axis and no size, one of the two forms SolveAxis accepts. A finished element
// can be passed as its own context, because the constructor makes each node its own cursor.
CLayoutNode* PinLayoutElement(CLayoutNode* pContext, const RECT& rc)
{
    EdgeConstraint left, right, top, bottom;
    AddLayoutEdgeX(pContext, SetXEdgeValue(left.At(Fraction(0)), MakePixelValue(rc.left)).Relative().At(Fraction(0)));
    AddLayoutEdgeX(pContext, SetXEdgeValue(right.At(Fraction(1)), MakePixelValue(rc.right)).Relative().At(Fraction(0)));
    AddLayoutEdgeY(pContext, SetYEdgeValue(top.At(Fraction(0)), MakePixelValue(rc.top)).Relative().At(Fraction(0)));
    AddLayoutEdgeY(pContext, SetYEdgeValue(bottom.At(Fraction(1)), MakePixelValue(rc.bottom)).Relative().At(Fraction(0)));
    return pContext;
}

CLayoutNode* FindLayoutElement(CLayoutNode* pElement, int32_t nId, int32_t nInstance)
{
    if (pElement->m_nId == nId && (nInstance == -1 || pElement->m_nInstance == nInstance))
        return pElement;
    return FindInChildren(pElement, nId, nInstance);
}

// Stays 0 in builds without NDEBUG, where an id that is not found panics instead of being counted.
int32_t GetUnresolvedLayoutIdCount() { return s_nUnresolvedIds.load(std::memory_order_relaxed); }
