#pragma once
// The layout engine: exact measures, trees of elements with alternative constraint sets,
// the solver, the builder operations in which every layout declaration is written, and
// the rectangle helpers that the engine, the controls and the drawing layer share.
// Everything here runs on the UI thread.

#include "platform/core/wintypes.h"
#include "shell/basetypes.h"
#include "shell/wrappers.h"

#include <vector>

class CLayoutNode;

// ---------------------------------------------------------------------------------------
// Measures

enum class LayoutValueKind : int32_t {
    Pixels = 0,
    HeightShare = 1,
    WidthShare = 2,
    ShortSideShare = 3,
    LongSideShare = 4,
    // Made only by the solver, for the anchor half of an edge rule.
    PointX = 5,
    PointY = 6,
};

struct LayoutValue {
    LayoutValueKind kind { LayoutValueKind::Pixels };
    Fraction value;
};

inline LayoutValue MakePixelValue(int32_t n) { return { LayoutValueKind::Pixels, Fraction(n) }; }
inline LayoutValue MakeHeightValue(int32_t n, int32_t d) { return { LayoutValueKind::HeightShare, Fraction(n, d) }; }
inline LayoutValue MakeWidthValue(int32_t n, int32_t d) { return { LayoutValueKind::WidthShare, Fraction(n, d) }; }
inline LayoutValue MakeShortSideValue(int32_t n, int32_t d) { return { LayoutValueKind::ShortSideShare, Fraction(n, d) }; }
inline LayoutValue MakeLongSideValue(int32_t n, int32_t d) { return { LayoutValueKind::LongSideShare, Fraction(n, d) }; }
inline LayoutValue NegateLayoutValue(const LayoutValue& v)
{
    return { v.kind, Fraction(-static_cast<int64_t>(v.value.num), v.value.den) };
}
// Half of a twelfth of the shorter side and the like: the kind stays, the share scales.
inline LayoutValue operator*(const LayoutValue& v, const Fraction& f) { return { v.kind, MultiplyFractions(v.value, f) }; }

// Pixels of a measure against a reference element (its rectangle in the outer frame,
// scroll offsets not applied; it must be solved) or, without one, the pass rectangle.
Fraction ResolveLayoutValue(const LayoutValue& v, const CLayoutNode* pReference, const RECT& rcPass);

// ---------------------------------------------------------------------------------------
// Rectangles (right and bottom exclusive)

inline int32_t RectWidth(const RECT& r) { return r.right - r.left; }
inline int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }
inline bool RectDiffers(const RECT& a, const RECT& b)
{
    return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}
inline bool RectSizeDiffers(const RECT& a, const RECT& b)
{
    return a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top;
}
inline bool RectHasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
inline RECT NormalizeRect(const RECT& r)
{
    return { r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom,
        r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top };
}
// {0, 0, 0, 0} unless both are well formed, neither is 0 by 0 and they overlap with
// positive area (touching edges do not overlap).
RECT IntersectRects(const RECT& a, const RECT& b);
inline bool RectsOverlap(const RECT& a, const RECT& b) { return RectHasArea(IntersectRects(a, b)); }
void IntersectRectInPlace(RECT& a, const RECT& b);
// A 0 by 0 rectangle is absent; one of width 0 and some height still widens the union.
RECT UnionRects(const RECT& a, const RECT& b);
void UnionRectInPlace(RECT& a, const RECT& b);

// ---------------------------------------------------------------------------------------
// Builder records

// One vertical or horizontal edge rule of the element being built, filled in two halves:
// first the line of the element it places (At), the offset and the offset's reference;
// after Relative the point of the anchor (At) and the anchor itself.
struct EdgeConstraint {
    CLayoutNode* m_pAnchor { nullptr };
    CLayoutNode* m_pValueReference { nullptr };
    // Read when the rule is added, so that a declaration can name an element it captured.
    CLayoutNode** m_ppAnchorHolder { nullptr };
    CLayoutNode** m_ppValueReferenceHolder { nullptr };
    Fraction m_anchorFraction;
    Fraction m_selfFraction;
    LayoutValue m_value;
    // -1 = none, -2 = the parent of the element being built; instance -1 = any.
    int32_t m_nAnchorId { -1 };
    int32_t m_nAnchorInstance { -1 };
    int32_t m_nValueReferenceId { -1 };
    int32_t m_nValueReferenceInstance { -1 };
    BYTE m_bSecondHalf { 0 };
    // How many numbers AddAnchorId has taken in each half: the id first, then the instance.
    BYTE m_nValueReferenceIds { 0 };
    BYTE m_nAnchorIds { 0 };

    EdgeConstraint& At(const Fraction& f)
    {
        (m_bSecondHalf ? m_anchorFraction : m_selfFraction) = f;
        return *this;
    }
    EdgeConstraint& Relative()
    {
        m_bSecondHalf = 1;
        return *this;
    }
    EdgeConstraint& AddAnchorId(int32_t n)
    {
        BYTE& nCount = m_bSecondHalf ? m_nAnchorIds : m_nValueReferenceIds;
        if (nCount++ == 0)
            (m_bSecondHalf ? m_nAnchorId : m_nValueReferenceId) = n;
        else
            (m_bSecondHalf ? m_nAnchorInstance : m_nValueReferenceInstance) = n;
        return *this;
    }
    EdgeConstraint& AddAnchor(CLayoutNode* p)
    {
        (m_bSecondHalf ? m_pAnchor : m_pValueReference) = p;
        return *this;
    }
    EdgeConstraint& AddAnchorHolder(CLayoutNode** pp)
    {
        (m_bSecondHalf ? m_ppAnchorHolder : m_ppValueReferenceHolder) = pp;
        return *this;
    }
};

// The offset belongs to the first half; giving it later is a slip in a declaration.
inline EdgeConstraint& SetXEdgeValue(EdgeConstraint& rule, const LayoutValue& v)
{
    Assert(rule.m_bSecondHalf == 0, u"layout", 515);
    rule.m_value = v;
    return rule;
}
inline EdgeConstraint& SetYEdgeValue(EdgeConstraint& rule, const LayoutValue& v)
{
    Assert(rule.m_bSecondHalf == 0, u"layout", 587);
    rule.m_value = v;
    return rule;
}

// The width or the height of the element being built.
struct SizeConstraint {
    CLayoutNode* m_pReference { nullptr };
    CLayoutNode** m_ppReferenceHolder { nullptr };
    LayoutValueKind m_kind { LayoutValueKind::Pixels };
    Fraction m_value;
    int32_t m_nReferenceId { -1 };
    int32_t m_nReferenceInstance { -1 };

    SizeConstraint& Assign(const LayoutValue& v)
    {
        m_kind = v.kind;
        m_value = v.value;
        return *this;
    }
    SizeConstraint& Assign(const LayoutValue& v, CLayoutNode* pReference)
    {
        m_pReference = pReference;
        return Assign(v);
    }
    SizeConstraint& Assign(const LayoutValue& v, CLayoutNode** ppReference)
    {
        m_ppReferenceHolder = ppReference;
        return Assign(v);
    }
    SizeConstraint& Assign(const LayoutValue& v, int32_t nId, int32_t nInstance = -1)
    {
        m_nReferenceId = nId;
        m_nReferenceInstance = nInstance;
        return Assign(v);
    }
};

// Names a variant: condition (-1 = the default variant), value and mask.
struct VariantKey {
    int32_t m_nCondition { -1 };
    // Starts at 0, the value of every default variant, so a default key finds it.
    int32_t m_nValue { 0 };
    int32_t m_nMask { -1 };
    BYTE m_bValueGiven { 0 };

    VariantKey& Append(int32_t n)
    {
        if (m_nCondition == -1) {
            m_nCondition = n;
        } else if (!m_bValueGiven) {
            m_nValue = n;
            m_bValueGiven = 1;
        } else {
            m_nMask = n;
        }
        return *this;
    }
};

// ---------------------------------------------------------------------------------------
// Elements

// The object bound to an element, told when its rectangle, scroll or visibility changed.
class CLayoutClient {
public:
    // May throw an Env::TSysErrorCode; the other clients are still told.
    virtual void OnLayout(CLayoutNode* pElement) = 0;
    // The element forgets this client: it is being deleted or bound to another client.
    virtual void Detach(CLayoutNode* pElement) = 0;

protected:
    ~CLayoutClient() = default;
};

// The measure callback: called as pfn(element's delegate, output rectangle, target) with
// the output holding {0, 0, width, height}; returns the rectangle it filled, relative to
// the element's top-left corner.
using LayoutMeasureFunction = RECT* (*)(CDelegate* pDelegate, RECT* pOut, void* pTarget);

struct LayoutMeasureCallback {
    void* m_pTarget { nullptr };
    int32_t m_nArg { 0 };
    LayoutMeasureFunction m_pfnMeasure { nullptr };

    // A callback that runs pTarget->M(delegate, rectangle) and returns the rectangle.
    template <class T, void (T::*M)(CDelegate*, RECT&)>
    static LayoutMeasureCallback Make(T* pTarget, int32_t nArg = 0)
    {
        return { pTarget, nArg, [](CDelegate* pDelegate, RECT* pOut, void* p) {
                    (static_cast<T*>(p)->*M)(pDelegate, *pOut);
                    return pOut;
                } };
    }
};

struct LayoutEdgeRule {
    LayoutValue m_value;
    Fraction m_anchorFraction;
    Fraction m_selfFraction;
    CLayoutNode* m_pAnchor { nullptr };
    CLayoutNode* m_pValueReference { nullptr };
};

struct LayoutSizeRule {
    LayoutValue m_value;
    CLayoutNode* m_pReference { nullptr };
};

// The rules of one axis: the first and second edge and the size, each with its used flag.
struct LayoutAxisRules {
    BYTE m_bFirstUsed { 0 };
    BYTE m_bSecondUsed { 0 };
    BYTE m_bSizeUsed { 0 };
    LayoutEdgeRule m_first;
    LayoutEdgeRule m_second;
    LayoutSizeRule m_size;
};

// One constraint set of an element, in force while it is the element's first active one.
struct CLayoutVariant {
    int32_t m_nCondition { -1 };
    int32_t m_nValue { 0 };
    int32_t m_nMask { -1 };
    BYTE m_bActive { 0 };
    CLayoutVariant* m_pNext { nullptr };
    LayoutAxisRules m_x;
    LayoutAxisRules m_y;
    BYTE m_bShown { 1 };
    BYTE m_bVisibilityUnmanaged { 1 };
};

// An element of a layout tree. A root is held through counted pointers; every other
// element is owned by its parent and deleted with it. The fields are read through the
// functions below; the builder operations and the solver are the only writers.
class CLayoutNode : public CRefCounted {
public:
    CLayoutNode();
    ~CLayoutNode() override;

    CLayoutNode* m_pRoot;
    CLayoutNode* m_pParent { nullptr };
    CLayoutNode* m_pFirstChild { nullptr };
    CLayoutNode* m_pLastChild { nullptr };
    CLayoutNode* m_pNextSibling { nullptr };
    CLayoutNode* m_pBuildCursor;
    int32_t m_nId { -1 };
    int32_t m_nInstance { -1 };
    std::vector<CLayoutNode*> m_buildStack;
    BYTE m_bShown { 0 };
    BYTE m_bVisibilityUnmanaged { 1 };
    BYTE m_bDepthFirst { 0 };
    int32_t m_nScrollX { 0 };
    int32_t m_nScrollY { 0 };
    int32_t m_nOffsetX { 0 };
    int32_t m_nOffsetY { 0 };
    BYTE m_bSolved { 0 };
    BYTE m_bNotificationsSuspended { 0 };
    RECT m_rcMeasured {};
    // Relative to the parent's origin; a root's is in the outer frame.
    RECT m_rcRect {};
    // The same in the outer frame without scroll offsets, as rules measure it; kept by
    // the solver so that a reference need not walk its ancestors.
    RECT m_rcOuter {};
    RECT m_rcContent {};
    CDelegate m_measure;
    LayoutMeasureFunction m_pfnMeasure { nullptr };
    CLayoutVariant* m_pFirstVariant { nullptr };
    CLayoutVariant* m_pCurrentVariant { nullptr };
    CLayoutClient* m_pClient { nullptr };
};

// Coordinate frames of the queries.
enum LayoutFrame : int32_t {
    LayoutFrameOuter = 0,
    LayoutFrameElement = 1,
    LayoutFrameContent = 2,
    LayoutFrameParentContent = 3,
    LayoutFrameScrolledRoot = 4,
};

// ---------------------------------------------------------------------------------------
// Solving and conditions

// Solves the whole tree of the element against the pass rectangle, then tells the clients
// of the element's subtree (unless its notifications are suspended); rethrows the first
// error code a client threw once all have run.
void SolveLayout(CLayoutNode* pElement, const RECT& rcPass);
// Every default variant of the subtree active, every other inactive; all unsolved.
void ResetLayoutConditions(CLayoutNode* pElement);
void SetLayoutCondition(CLayoutNode* pElement, int32_t nCondition, int32_t nValue);
// An element of the subtree without an active variant gets its default ones activated.
void EnsureLayoutVariants(CLayoutNode* pElement);

// Queries on a solved element (an unsolved one is an assertion failure).
RECT GetLayoutRect(const CLayoutNode* pElement, int32_t nFrame);
RECT GetLayoutContentBounds(const CLayoutNode* pElement, int32_t nFrame);
int32_t GetLayoutWidth(const CLayoutNode* pElement);
int32_t GetLayoutHeight(const CLayoutNode* pElement);
RECT GetLayoutBounds(const CLayoutNode* pElement);
bool IsLayoutShown(const CLayoutNode* pElement);
bool IsLayoutVisibilityUnmanaged(const CLayoutNode* pElement);
RECT ConvertLayoutRect(const CLayoutNode* pElement, const RECT& rc, int32_t nFrom, int32_t nTo);
// Without a check: the rectangle the measure callback returned at the last solve.
inline RECT GetLayoutContentRect(const CLayoutNode* pElement) { return pElement->m_rcMeasured; }
inline bool IsLayoutSolved(const CLayoutNode* pElement) { return pElement->m_bSolved != 0; }

// Changes on a tree.
void SetLayoutScroll(CLayoutNode* pElement, int32_t nX, int32_t nY);
// As SetLayoutScroll, but of the element's subtree only the clients whose rectangles share
// area with the element's window onto its content, before or after the scroll, are told;
// the others keep what they were told last, which lay outside the window then and lies
// outside it still. A long list thus scrolls at the cost of what is in view.
void SetLayoutScrollInView(CLayoutNode* pElement, int32_t nX, int32_t nY);
// Takes effect at the next solve; the clients are told at once when the element is solved.
void SetLayoutOffset(CLayoutNode* pElement, int32_t nDx, int32_t nDy);
void SetLayoutNotifications(CLayoutNode* pElement, bool bEnabled);
void NotifyLayoutChanged(CLayoutNode* pElement);
void SetLayoutMeasureCallback(CLayoutNode* pElement, const LayoutMeasureCallback& callback);
// True when pOther is the element, one of its ancestors, or none.
bool IsLayoutAncestorOrSelf(const CLayoutNode* pElement, const CLayoutNode* pOther);

// Binding: a previous, different client is told to detach; none unbinds.
void SetLayoutClient(CLayoutNode* pElement, CLayoutClient* pClient);
inline CLayoutClient* GetLayoutClient(const CLayoutNode* pElement) { return pElement->m_pClient; }

// ---------------------------------------------------------------------------------------
// Builder operations: each works on the context's build cursor and returns the context.

CLayoutNode* CreateLayoutRoot();
CLayoutNode* ClearLayoutChildren(CLayoutNode* pContext);
CLayoutNode* BeginLayoutElement(CLayoutNode* pContext);
CLayoutNode* EndLayoutElement(CLayoutNode* pContext);
CLayoutNode* SetLayoutElementId(CLayoutNode* pContext, int32_t nId, int32_t nInstance);
CLayoutNode* SelectLayoutVariant(CLayoutNode* pContext, const VariantKey& key);
CLayoutNode* AddLayoutEdgeX(CLayoutNode* pContext, const EdgeConstraint& rule);
CLayoutNode* AddLayoutEdgeY(CLayoutNode* pContext, const EdgeConstraint& rule);
CLayoutNode* SetLayoutWidth(CLayoutNode* pContext, const SizeConstraint& rule);
CLayoutNode* SetLayoutHeight(CLayoutNode* pContext, const SizeConstraint& rule);
CLayoutNode* SetLayoutShown(CLayoutNode* pContext, BYTE bShown);
CLayoutNode* SetLayoutVisibilityUnmanaged(CLayoutNode* pContext);
CLayoutNode* CaptureLayoutElement(CLayoutNode* pContext, CLayoutNode** ppElement);
// Sets the flag of the context itself, not of the element being built.
CLayoutNode* SetDepthFirstLayout(CLayoutNode* pContext, BYTE bDepthFirst);
CLayoutVariant* CurrentLayoutVariant(CLayoutNode* pElement);
CLayoutVariant* FindLayoutVariant(CLayoutNode* pElement, int32_t nCondition, int32_t nValue, int32_t nMask);

// Four pixel edge rules at the pass's origin that place the element being built on rc.
CLayoutNode* PinLayoutElement(CLayoutNode* pContext, const RECT& rc);

// The element itself when it matches, else its first matching direct child, else the
// same search in each child's subtree in order; instance -1 matches any instance.
CLayoutNode* FindLayoutElement(CLayoutNode* pElement, int32_t nId, int32_t nInstance);

// An id that a rule names and that is not found leaves the rule measuring from the pass
// rectangle. Debug builds stop there (assertion, line below); others log it and count it
// here, so that a test over the declared trees can prove that every id resolves.
inline constexpr int32_t LAYOUT_UNRESOLVED_ID_LINE = 1362;
int32_t GetUnresolvedLayoutIdCount();
