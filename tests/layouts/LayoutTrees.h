#pragma once
// Builds the declared trees the way their owners do, for the layout tests and the
// declaration sweep: a view's tree below the root window's view area, an inner layout on
// its own root pinned to its control's rectangle, and scrolled content below #28 of a
// scroll panel's tree.

#include "layouts/RootWindowLayout.h"

#include "tests/support/LayoutTesting.h"

#include <functional>
#include <utility>
#include <vector>

using LayoutBuilder = std::function<void(CLayoutNode*)>;
// Conditions as {condition, value}, set in this order after the tree's reset.
using LayoutConditions = std::vector<std::pair<int32_t, int32_t>>;

// The screens of the examples that lay a view out on a view area covering the whole screen.
inline const LayoutScreen kPortraitFullView { "480x800 full", { 0, 0, 480, 800 }, { 0, 0, 480, 800 } };
inline const LayoutScreen kLandscapeFullView { "800x480 full", { 0, 0, 800, 480 }, { 0, 0, 800, 480 } };

// The root window with the view's tree built below its view area before the overlays, as
// a view switch does; the view area pinned to the screen's window. Not solved.
inline CRefPtr<CLayoutNode> BuildViewTree(const LayoutScreen& screen, const LayoutBuilder& build)
{
    CRefPtr<CLayoutNode> root(LayoutRootWindow());
    CLayoutNode* pViewArea = FindLayoutElement(root.Get(), ROOT_LAYOUT_VIEW_AREA, -1);
    build(pViewArea);
    LayoutAppOverlays(root.Get());
    PinLayoutElement(pViewArea, screen.window);
    return root;
}

// Built as above and solved: the shell's reset and rotation code 0 on the whole tree, then
// the view's own conditions on the view area.
inline CRefPtr<CLayoutNode> SolveViewTree(const LayoutScreen& screen, const LayoutBuilder& build,
    const LayoutConditions& conditions = {}, int32_t nDegrees = 0)
{
    CRefPtr<CLayoutNode> root = BuildViewTree(screen, build);
    ResetLayoutConditions(root.Get());
    SetLayoutCondition(root.Get(), 0, LayoutRotationCode(nDegrees));
    for (auto [nCondition, nValue] : conditions)
        SetLayoutCondition(FindLayoutElement(root.Get(), ROOT_LAYOUT_VIEW_AREA, -1), nCondition, nValue);
    SolveLayout(root.Get(), screen.pass);
    return root;
}

// A control's inner layout: a new root filled by the builder and pinned to the control's
// rectangle in screen coordinates. Not solved.
inline CRefPtr<CLayoutNode> BuildInnerTree(const RECT& rcControl, const LayoutBuilder& build)
{
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    build(root.Get());
    PinLayoutElement(root.Get(), rcControl);
    return root;
}

inline CRefPtr<CLayoutNode> SolveInnerTree(const RECT& rcPass, const RECT& rcControl, const LayoutBuilder& build,
    const LayoutConditions& conditions = {})
{
    CRefPtr<CLayoutNode> root = BuildInnerTree(rcControl, build);
    ResetLayoutConditions(root.Get());
    for (auto [nCondition, nValue] : conditions)
        SetLayoutCondition(root.Get(), nCondition, nValue);
    SolveLayout(root.Get(), rcPass);
    return root;
}

// A scroll panel's tree on the panel's rectangle with the builder run on its content #28.
// Not solved.
inline CRefPtr<CLayoutNode> BuildScrolledTree(const RECT& rcPanel, const LayoutBuilder& build)
{
    return BuildInnerTree(rcPanel, [&](CLayoutNode* pRoot) {
        LayoutScrollPanel(pRoot);
        build(FindLayoutElement(pRoot, 28, -1));
    });
}

// Solved as the panel does it, with the view's conditions set on #28 and condition 1 at 0.
inline CRefPtr<CLayoutNode> SolveScrolledTree(const RECT& rcPass, const RECT& rcPanel, const LayoutBuilder& build,
    const LayoutConditions& conditions = {})
{
    CRefPtr<CLayoutNode> root = BuildScrolledTree(rcPanel, build);
    ResetLayoutConditions(root.Get());
    for (auto [nCondition, nValue] : conditions)
        SetLayoutCondition(FindLayoutElement(root.Get(), 28, -1), nCondition, nValue);
    SetLayoutCondition(root.Get(), 1, 0);
    SolveLayout(root.Get(), rcPass);
    return root;
}

// The rectangle relative to the element's parent, as the Parts' examples give them.
inline Box RelativeOf(CLayoutNode* pRoot, int32_t nId, int32_t nInstance = -1)
{
    CLayoutNode* p = FindLayoutElement(pRoot, nId, nInstance);
    EXPECT_NE(p, nullptr) << nId;
    return p ? BoxOf(GetLayoutRect(p, LayoutFrameParentContent)) : Box {};
}

// The n-th child of an element (an element without id is reached this way).
inline CLayoutNode* ChildAt(CLayoutNode* pElement, int32_t n)
{
    CLayoutNode* c = pElement ? pElement->m_pFirstChild : nullptr;
    while (c && n-- > 0)
        c = c->m_pNextSibling;
    EXPECT_NE(c, nullptr);
    return c;
}

enum class Visibility { Shown, Hidden, Unmanaged };

// What a bound control would do with the element at the last solve.
inline Visibility VisibilityOf(const CLayoutNode* p)
{
    if (IsLayoutVisibilityUnmanaged(p))
        return Visibility::Unmanaged;
    return IsLayoutShown(p) ? Visibility::Shown : Visibility::Hidden;
}

inline std::ostream& operator<<(std::ostream& os, Visibility v)
{
    return os << (v == Visibility::Shown ? "shown" : v == Visibility::Hidden ? "hidden" : "unmanaged");
}

struct ExpectedElement {
    int32_t id;
    int32_t instance;
    Box rect;
    Visibility visibility { Visibility::Unmanaged };
};

// Each element's rectangle in the frame (the outer frame: screen coordinates) and what a
// bound control would do with it.
inline void ExpectElements(CLayoutNode* pRoot, const std::vector<ExpectedElement>& expected, const std::string& where,
    int32_t nFrame = LayoutFrameOuter)
{
    for (const ExpectedElement& e : expected) {
        CLayoutNode* p = FindLayoutElement(pRoot, e.id, e.instance);
        if (!p) {
            ADD_FAILURE() << where << " #" << e.id << "/" << e.instance << " missing";
            continue;
        }
        EXPECT_EQ(BoxOf(GetLayoutRect(p, nFrame)), e.rect) << where << " #" << e.id << "/" << e.instance;
        EXPECT_EQ(VisibilityOf(p), e.visibility) << where << " #" << e.id << "/" << e.instance;
    }
}
