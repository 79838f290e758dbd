// The layout engine and its builder operations, driven through the raw operations (the
// declarations' notation has its own tests). Expected rectangles are worked by hand or
// with Python's fractions module.

#include "shell/layout.h"

#include "tests/support/LayoutTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Builds small layout trees through the raw operations, solves them against a pass rectangle and
// compares the resulting boxes, notifications and panic sites with fixed expectations. A solver
// test usually declares its tree first, closing the elements it opens, then resets the conditions
// and solves; rectangles are read after that, because asking an unsolved element panics. The root
// is the context for the builder calls: it carries the cursor to the open element and the
// depth-first flag, and conditions are set through it. The randomized test gets its expected
// numbers from a second computation in reduced fractions. The builder tests mostly read the
// recorded rules and variants directly, without solving.
const RECT kPortrait { 0, 0, 480, 800 };

// The record has two halves and the order of calls picks the one being filled: the self fraction
// and the value go in before Relative, the anchor's fraction and id after it. The rule puts the
// point at fraction self of the element v away from the point at fraction at of the anchor. Id -1
// names no anchor, which means the pass, and -2 names the parent. For example, self 0, 10 px, at 1
// and id 10 start the element 10 px right of element 10's right edge.
EdgeConstraint XRule(Fraction self, LayoutValue v, Fraction at, int32_t nAnchorId = -1, int32_t nInstance = -1)
{
    EdgeConstraint r;
    SetXEdgeValue(r.At(self), v).Relative().At(at);
    if (nAnchorId != -1)
        r.AddAnchorId(nAnchorId).AddAnchorId(nInstance);
    return r;
}

// The vertical twin of XRule, with fraction 0 at the top and 1 at the bottom: self 1, -3 px, at 1
// puts the bottom edge 3 px above the anchor's bottom. The id goes to the anchor alone, so a share
// in v is still measured on the pass; a share of another element needs a record built by hand.
EdgeConstraint YRule(Fraction self, LayoutValue v, Fraction at, int32_t nAnchorId = -1, int32_t nInstance = -1)
{
    EdgeConstraint r;
    SetYEdgeValue(r.At(self), v).Relative().At(at);
    if (nAnchorId != -1)
        r.AddAnchorId(nAnchorId).AddAnchorId(nInstance);
    return r;
}

// Without a reference id a share is taken of the pass and not of the parent. Tests that measure
// another element call Assign with that element's id instead.
SizeConstraint Size(LayoutValue v)
{
    SizeConstraint s;
    return s.Assign(v);
}

// As a self fraction these pick the left or top edge, the middle, and the right or bottom edge of
// the element being placed; as an anchor fraction they pick the same points of the anchor.
const Fraction kZero(0);
const Fraction kHalf(1, 2);
const Fraction kOne(1);

// A root spanning the pass, for the tests' elements to hang from.
CLayoutNode* NewScreenRoot()
{
    CLayoutNode* pRoot = CreateLayoutRoot();
    // A new root's build cursor is the root itself, so these four rules land on it. Once an
    // element is open the same calls would go to that element, so the root's own rules have to
    // come first. They name no anchor and therefore follow whatever pass is given to the solve.
    AddLayoutEdgeX(pRoot, XRule(kZero, MakePixelValue(0), kZero));
    AddLayoutEdgeX(pRoot, XRule(kOne, MakePixelValue(0), kOne));
    AddLayoutEdgeY(pRoot, YRule(kZero, MakePixelValue(0), kZero));
    AddLayoutEdgeY(pRoot, YRule(kOne, MakePixelValue(0), kOne));
    return pRoot;
}

// Opens an element {id} with a box of pixel rules relative to the parent.
void BeginBox(CLayoutNode* ctx, int32_t nId, int32_t x, int32_t y, int32_t w, int32_t h, int32_t nInstance = -1)
{
    // The element is still open on return, so the caller can nest boxes in it or add settings, and
    // owes one EndLayoutElement for it. Each axis gets one edge and a size. The offsets add up
    // through the parents: a box at 5, 5 inside one at 20, 30 lands at 25, 35.
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, nId, nInstance);
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(x), kZero, -2));
    SetLayoutWidth(ctx, Size(MakePixelValue(w)));
    AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(y), kZero, -2));
    SetLayoutHeight(ctx, Size(MakePixelValue(h)));
}

void Solve(CLayoutNode* pRoot, const RECT& rcPass = kPortrait)
{
    // The reset makes the default variants active; solving a freshly built root without it panics,
    // as PanicsNameTheLayoutSourceAndLine checks. Tests that set conditions reset once themselves,
    // before setting them, and then call SolveLayout directly.
    ResetLayoutConditions(pRoot);
    SolveLayout(pRoot, rcPass);
}

// An axis is determined by two edges or by one edge with a size. The three elements mix both
// forms, use pixels and shares, and anchor on the parent as well as on the pass.
TEST(LayoutSolver, TwoEdgesAndEdgeWithSize)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    // left and right at the parent's edges, top at the parent's top, 100 high.
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 1, -1);
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(0), kZero, -2));
    AddLayoutEdgeX(ctx, XRule(kOne, MakePixelValue(0), kOne, -2));
    AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kZero, -2));
    SetLayoutHeight(ctx, Size(MakePixelValue(100)));
    EndLayoutElement(ctx);
    // Centred on the parent, 3/14 of the pass's shorter side wide (720/7): left 1320/7 and
    // right 2040/7 truncate to 188 and 291, 103 wide rather than the truncated 102.
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 2, -1);
    AddLayoutEdgeX(ctx, XRule(kHalf, MakePixelValue(0), kHalf, -2));
    SetLayoutWidth(ctx, Size(MakeShortSideValue(3, 14)));
    // Bottom 1/4 of the parent's height above the parent's bottom, top at its middle.
    {
        // Built by hand because the value needs a reference of its own: the id given before
        // Relative makes the share a quarter of the parent's height, and the id given after it
        // makes the parent the anchor. With a parent 800 high the bottom is 800 - 200 = 600.
        EdgeConstraint bottom;
        SetYEdgeValue(bottom.At(kOne), NegateLayoutValue(MakeHeightValue(1, 4))).AddAnchorId(-2);
        bottom.Relative().At(kOne).AddAnchorId(-2);
        AddLayoutEdgeY(ctx, bottom);
    }
    AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kHalf, -2));
    EndLayoutElement(ctx);
    // Self fraction 1/3 at the point 1/3 across, with the right edge at the parent's right:
    // x + w/3 = 160 and x + w = 480 give x = 0.
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 3, -1);
    AddLayoutEdgeX(ctx, XRule(Fraction(1, 3), MakePixelValue(0), Fraction(1, 3), -2));
    AddLayoutEdgeX(ctx, XRule(kOne, MakePixelValue(0), kOne, -2));
    AddLayoutEdgeY(ctx, YRule(kOne, { LayoutValueKind::Pixels, Fraction(-7, 2) }, kOne));
    SetLayoutHeight(ctx, Size(MakePixelValue(10)));
    EndLayoutElement(ctx);

    Solve(root.Get());
    EXPECT_EQ(BoxOf(GetLayoutRect(root.Get(), LayoutFrameOuter)), (Box { 0, 0, 480, 800 }));
    EXPECT_EQ(OuterOf(ctx, 1), (Box { 0, 0, 480, 100 }));
    EXPECT_EQ(OuterOf(ctx, 2), (Box { 188, 400, 291, 600 }));
    // Pixel values truncate before use: -7/2 px is -3.
    EXPECT_EQ(OuterOf(ctx, 3), (Box { 0, 787, 480, 797 }));
}

TEST(LayoutSolver, AnchorsOnOtherElementsAndTheOrderOfSolving)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    // 11 is opened while 10 is still open, which makes it 10's child; the two EndLayoutElement
    // calls close 11 first and then 10.
    BeginBox(ctx, 10, 20, 30, 100, 50);
    BeginBox(ctx, 11, 5, 5, 10, 10);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    // 12 starts 10 px right of 10's right edge and is as tall as 10 is wide / 4.
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 12, -1);
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(10), kOne, 10));
    // The id given to Assign makes element 10 the reference of the share, so the width is half of
    // 10's 100 px, not half of the pass. The height below uses the same reference: 100 / 4 = 25,
    // which gives 30 to 55.
    SetLayoutWidth(ctx, SizeConstraint().Assign(MakeWidthValue(1, 2), 10));
    AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kZero, 10));
    SetLayoutHeight(ctx, SizeConstraint().Assign(MakeWidthValue(1, 4), 10));
    EndLayoutElement(ctx);
    // 13 anchors on 11, inside an earlier sibling's subtree: only depth-first order has
    // solved 11 by then.
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 13, -1);
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(0), kOne, 11));
    SetLayoutWidth(ctx, Size(MakePixelValue(1)));
    AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kOne, 11));
    SetLayoutHeight(ctx, Size(MakePixelValue(1)));
    EndLayoutElement(ctx);

    // In the default order 13 is reached while 11 is still unsolved, and resolving a rule against
    // an unsolved element panics. The tree stays usable afterwards: the same rules solve once the
    // flag is set.
    EXPECT_EQ(CatchLayoutPanic([&] { Solve(root.Get()); }), (PanicSite { u"layout", 61 }));

    SetDepthFirstLayout(ctx, 1);
    Solve(root.Get());
    EXPECT_EQ(OuterOf(ctx, 10), (Box { 20, 30, 120, 80 }));
    EXPECT_EQ(OuterOf(ctx, 11), (Box { 25, 35, 35, 45 }));
    EXPECT_EQ(OuterOf(ctx, 12), (Box { 130, 30, 180, 55 }));
    EXPECT_EQ(OuterOf(ctx, 13), (Box { 35, 45, 36, 46 }));
    // Stored rectangles are relative to the parent.
    EXPECT_EQ(BoxOf(FindLayoutElement(ctx, 11, -1)->m_rcRect), (Box { 5, 5, 15, 15 }));
}

TEST(LayoutSolver, VariantsFollowConditionValueAndMask)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginBox(ctx, 1, 0, 0, 10, 10);
    VariantKey key;
    // Successive Append calls fill condition, value and mask, so this variant applies when
    // condition 0, masked with 1, equals 1. The box that BeginBox declared before the selection
    // stays in the default variant; the rules after it go to the new one.
    SelectLayoutVariant(ctx, key.Append(0).Append(1).Append(1));
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(100), kZero));
    SetLayoutWidth(ctx, Size(MakePixelValue(20)));
    AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kZero));
    SetLayoutHeight(ctx, Size(MakePixelValue(20)));
    EndLayoutElement(ctx);
    CLayoutNode* pElement = FindLayoutElement(ctx, 1, -1);
    CLayoutVariant* pDefault = pElement->m_pFirstVariant;
    CLayoutVariant* pOdd = pDefault->m_pNext;
    ASSERT_NE(pOdd, nullptr);
    EXPECT_EQ(pOdd->m_bActive, 0) << "a conditional variant starts inactive";

    // Needed before the first condition is set, so that the default variant is active and the
    // element has rules to solve with in the even cases.
    ResetLayoutConditions(ctx);
    struct Case {
        int32_t value;
        bool odd;
    } cases[] = { { 1, true }, { 3, true }, { 0, false }, { 2, false } };
    // Only the lowest bit counts: 3 masked with 1 is 1 and picks the odd variant, 2 masked with 1
    // is 0 and leaves the default in force. Exactly one of the two variants is active in each
    // case, and the solve takes its box from that one.
    for (const Case& c : cases) {
        SetLayoutCondition(ctx, 0, c.value);
        EXPECT_EQ(pOdd->m_bActive != 0, c.odd) << c.value;
        EXPECT_EQ(pDefault->m_bActive != 0, !c.odd) << c.value;
        SolveLayout(ctx, kPortrait);
        EXPECT_EQ(OuterOf(ctx, 1), c.odd ? (Box { 100, 0, 120, 20 }) : (Box { 0, 0, 10, 10 })) << c.value;
    }

    // Only an element whose variant in force changed, and what lies below it, is unsolved.
    SetLayoutCondition(ctx, 0, 0);
    EXPECT_TRUE(IsLayoutSolved(ctx));
    EXPECT_TRUE(IsLayoutSolved(pElement));
    SetLayoutCondition(ctx, 0, 1);
    EXPECT_TRUE(IsLayoutSolved(ctx));
    EXPECT_EQ(CatchLayoutPanic([&] { GetLayoutRect(pElement, LayoutFrameOuter); }), (PanicSite { u"layout", 1239 }));
}

TEST(LayoutSolver, FirstActiveVariantInCreationOrderWins)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 1, -1);
    // Each variant places the element at an x equal to its condition number, so the left
    // coordinate read back tells which variant was used.
    for (int32_t nCondition : { 5, 6 }) {
        VariantKey key;
        SelectLayoutVariant(ctx, key.Append(nCondition).Append(1));
        AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(nCondition), kZero));
        SetLayoutWidth(ctx, Size(MakePixelValue(1)));
        AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kZero));
        SetLayoutHeight(ctx, Size(MakePixelValue(1)));
    }
    EndLayoutElement(ctx);
    ResetLayoutConditions(ctx);
    // Condition 6 is set before 5 on purpose. Both variants are then active, and the result 5
    // shows that the order in which the variants were created decides, not the order in which
    // their conditions were set.
    SetLayoutCondition(ctx, 6, 1);
    SetLayoutCondition(ctx, 5, 1);
    SolveLayout(ctx, kPortrait);
    EXPECT_EQ(OuterOf(ctx, 1)[0], 5);
    // Turning the first variant off lets the second, still active, take over at x = 6.
    SetLayoutCondition(ctx, 5, 0);
    SolveLayout(ctx, kPortrait);
    EXPECT_EQ(OuterOf(ctx, 1)[0], 6);
    // Neither active and no default: nothing to solve with.
    SetLayoutCondition(ctx, 6, 0);
    EXPECT_EQ(CatchLayoutPanic([&] { SolveLayout(ctx, kPortrait); }), (PanicSite { u"layout", 876 }));
    EnsureLayoutVariants(ctx);
    EXPECT_EQ(CatchLayoutPanic([&] { SolveLayout(ctx, kPortrait); }), (PanicSite { u"layout", 876 }))
        << "no default variant to fall back on";
}

TEST(LayoutSolver, ScrollIsClampedToTheContentAndNotifiesOnlyOnChange)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    // The view is 200 high and its child 600, so the vertical scroll can run from 0 to 600 - 200 =
    // 400. Both are 100 wide, which leaves no horizontal scroll.
    BeginBox(ctx, 1, 0, 0, 100, 200);
    BeginBox(ctx, 2, 0, 0, 100, 600);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    Solve(root.Get());
    CLayoutNode* pView = FindLayoutElement(ctx, 1, -1);
    CLayoutNode* pContent = FindLayoutElement(ctx, 2, -1);
    // Both clients append to the same list, so it shows who was told and also in which order.
    std::vector<CLayoutNode*> log;
    CRecordingLayoutClient viewClient(&log), contentClient(&log);
    viewClient.Bind(pView);
    contentClient.Bind(pContent);

    EXPECT_EQ(BoxOf(GetLayoutContentBounds(pView, LayoutFrameContent)), (Box { 0, 0, 100, 600 }));
    // 500 is beyond the range and is stored as 400. The view's client is told first and the
    // content's client after it, because the content moves with the scroll.
    SetLayoutScroll(pView, 0, 500);
    EXPECT_EQ(pView->m_nScrollY, 400);
    EXPECT_EQ(log, (std::vector<CLayoutNode*> { pView, pContent }));
    // Frames: the content moved up by the scroll; the view did not.
    EXPECT_EQ(BoxOf(GetLayoutRect(pContent, LayoutFrameOuter)), (Box { 0, -400, 100, 200 }));
    // In this frame the parent's scroll is added back, so the content starts at 0 again. The
    // view's own content frame shows the other side of it: the visible part of the content runs
    // from 400 to 600.
    EXPECT_EQ(BoxOf(GetLayoutRect(pContent, LayoutFrameScrolledRoot)), (Box { 0, 0, 100, 600 }));
    EXPECT_EQ(BoxOf(GetLayoutRect(pView, LayoutFrameContent)), (Box { 0, 400, 100, 600 }));
    EXPECT_EQ(BoxOf(GetLayoutRect(pView, LayoutFrameElement)), (Box { 0, 0, 100, 200 }));

    log.clear();
    SetLayoutScroll(pView, 0, 400);
    EXPECT_TRUE(log.empty()) << "the same scroll again";
    // Negative values clamp to 0 on both axes. The two entries in the log are the view and the
    // content, told once each for the whole call.
    SetLayoutScroll(pView, -5, -30);
    EXPECT_EQ(pView->m_nScrollX, 0);
    EXPECT_EQ(pView->m_nScrollY, 0);
    EXPECT_EQ(log.size(), 2u);

    // A re-solve clamps again: the content shrinks under a scroll that it no longer allows.
    SetLayoutScroll(pView, 0, 300);
    // Edits the recorded size directly, past the builder operations, so nothing changes until the
    // solve below. The range then shrinks to 350 - 200 = 150, and the stored scroll of 300 is cut
    // back to that.
    pContent->m_pFirstVariant->m_y.m_size.m_value = MakePixelValue(350);
    SolveLayout(ctx, kPortrait);
    EXPECT_EQ(pView->m_nScrollY, 150);

    // After the reset there has been no new solve, and setting a scroll in that state panics
    // instead of taking the value.
    SetLayoutCondition(ctx, 9, 0);
    ResetLayoutConditions(ctx);
    EXPECT_EQ(CatchLayoutPanic([&] { SetLayoutScroll(pView, 0, 1); }), (PanicSite { u"layout", 1310 }));
}

// Stands in for the owner of an element with a measure callback. The callback gets the solved
// rectangle in the element's own coordinates and may change it; what it leaves in rc becomes the
// element's size. pElement has to be set before the solve, since the callback reads it.
struct MeasureTarget {
    RECT seen {};
    CLayoutNode* pElement { nullptr };
    void Measure(CDelegate* pDelegate, RECT& rc)
    {
        seen = rc;
        // The element's content rectangle is already readable during the callback and agrees with
        // the one passed in.
        EXPECT_EQ(BoxOf(GetLayoutContentRect(pElement)), BoxOf(rc));
        EXPECT_EQ(pDelegate->GetArg(), 7);
        // Keeps the width that the rules gave and replaces only the height, so a declared height
        // of 0 becomes 37.
        rc = { 0, 0, rc.right, 37 };
    }
};

TEST(LayoutSolver, MeasureCallbackDecidesTheRectangle)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginBox(ctx, 1, 10, 20, 300, 400);
    // The height of 0 is a placeholder for the callback to replace. Box 2 is closed before 3 is
    // declared, which makes the two siblings inside 1.
    BeginBox(ctx, 2, 5, 5, 200, 0);
    EndLayoutElement(ctx);
    // 3 follows 2's bottom, so it moves with the measured height.
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 3, -1);
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(0), kZero, -2));
    SetLayoutWidth(ctx, Size(MakePixelValue(10)));
    AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kOne, 2));
    SetLayoutHeight(ctx, Size(MakePixelValue(500)));
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);

    MeasureTarget target;
    target.pElement = FindLayoutElement(ctx, 2, -1);
    // The callback holds the target's address, so target must outlive the solve. The 7 is the
    // argument that GetArg hands back inside Measure.
    SetLayoutMeasureCallback(target.pElement, LayoutMeasureCallback::Make<MeasureTarget, &MeasureTarget::Measure>(&target, 7));
    Solve(root.Get());
    EXPECT_EQ(BoxOf(target.seen), (Box { 0, 0, 200, 0 }));
    // The parent's origin 10, 20 plus the offset 5, 5 gives 15, 25, and the measured height ends
    // the box at 25 + 37 = 62. Element 3 starts at that same 62, so the measure has taken effect
    // before 3 is solved.
    EXPECT_EQ(OuterOf(ctx, 2), (Box { 15, 25, 215, 62 }));
    EXPECT_EQ(BoxOf(GetLayoutContentRect(target.pElement)), (Box { 0, 0, 200, 37 }));
    EXPECT_EQ(OuterOf(ctx, 3), (Box { 10, 62, 20, 562 }));
    // The parent's content extent reaches the lowest child: 3 ends at 542 below 1's top.
    EXPECT_EQ(BoxOf(GetLayoutContentBounds(FindLayoutElement(ctx, 1, -1), LayoutFrameContent)), (Box { 0, 0, 300, 542 }));
}

TEST(LayoutSolver, VisibilityPassesDownFromHiddenManagedParents)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginBox(ctx, 1, 0, 0, 10, 10);
    SetLayoutShown(ctx, 0);
    // 2 asks to be shown but sits in the hidden 1, and 3 has no setting of its own. Both end up
    // hidden, 3 through 2's solved state and not its declared one.
    BeginBox(ctx, 2, 0, 0, 10, 10);
    SetLayoutShown(ctx, 1);
    BeginBox(ctx, 3, 0, 0, 10, 10);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    BeginBox(ctx, 4, 0, 0, 10, 10);
    SetLayoutShown(ctx, 0);
    // This follows SetLayoutShown, after which the flag reads 0, as VariantSelection checks. Being
    // unmanaged, 4 keeps its hidden state to itself, so 5 inside it can still be shown.
    SetLayoutVisibilityUnmanaged(ctx);
    BeginBox(ctx, 5, 0, 0, 10, 10);
    SetLayoutShown(ctx, 1);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    Solve(root.Get());
    struct Case {
        int32_t id;
        bool shown, unmanaged;
    } cases[] = {
        { 1, false, false },
        { 2, false, false },
        { 3, false, false },
        { 4, false, true },
        { 5, true, false },
    };
    for (const Case& c : cases) {
        CLayoutNode* p = FindLayoutElement(ctx, c.id, -1);
        EXPECT_EQ(IsLayoutShown(p), c.shown) << c.id;
        EXPECT_EQ(IsLayoutVisibilityUnmanaged(p), c.unmanaged) << c.id;
    }
    EXPECT_TRUE(IsLayoutShown(root.Get())) << "a variant shows by default";
    EXPECT_TRUE(IsLayoutVisibilityUnmanaged(root.Get()));
}

TEST(LayoutSolver, ClientsAreToldInPreOrderAndTheFirstErrorComesLast)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginBox(ctx, 1, 0, 0, 10, 10);
    BeginBox(ctx, 2, 0, 0, 10, 10);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    BeginBox(ctx, 3, 0, 0, 10, 10);
    EndLayoutElement(ctx);
    CLayoutNode* p1 = FindLayoutElement(ctx, 1, -1);
    CLayoutNode* p2 = FindLayoutElement(ctx, 2, -1);
    CLayoutNode* p3 = FindLayoutElement(ctx, 3, -1);
    std::vector<CLayoutNode*> log;
    // The second argument is the code that the client throws when it is told, so 1 fails with 5
    // and 3 fails with 7. The log is declared before the clients because they keep its address.
    CRecordingLayoutClient c0(&log), c1(&log, 5), c2(&log), c3(&log, 7);
    c0.Bind(ctx);
    c1.Bind(p1);
    c2.Bind(p2);
    c3.Bind(p3);

    ResetLayoutConditions(ctx);
    // The failure in 1 does not stop the round: 2 and 3 are still told, and only then does the
    // solve report an error. 3's code 7 is dropped in favour of the earlier 5.
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { SolveLayout(ctx, kPortrait); }), 5) << "the first code, not a combination";
    EXPECT_EQ(log, (std::vector<CLayoutNode*> { ctx, p1, p2, p3 }));

    // Solving through an element tells only its subtree; suspended, it tells nobody.
    c1.m_nThrow = c3.m_nThrow = 0;
    log.clear();
    SolveLayout(p1, kPortrait);
    EXPECT_EQ(log, (std::vector<CLayoutNode*> { p1, p2 }));
    log.clear();
    SetLayoutNotifications(p1, false);
    SolveLayout(p1, kPortrait);
    // While suspended, neither the solve nor an explicit notification reaches the log. Nothing is
    // queued either: after switching back on, one call gives exactly one entry for each of the two
    // elements.
    NotifyLayoutChanged(p1);
    EXPECT_TRUE(log.empty());
    SetLayoutNotifications(p1, true);
    NotifyLayoutChanged(p1);
    EXPECT_EQ(log, (std::vector<CLayoutNode*> { p1, p2 }));

    // The offset is told at once and placed at the next solve; the subtree moves with it.
    log.clear();
    // The clients hear of the new offset while the solved rectangle still shows the old place.
    // Setting the same offset again adds nothing to the log, even though the first has not been
    // solved in yet.
    SetLayoutOffset(p1, 3, 4);
    EXPECT_EQ(log, (std::vector<CLayoutNode*> { p1, p2 }));
    EXPECT_EQ(OuterOf(ctx, 1), (Box { 0, 0, 10, 10 }));
    SetLayoutOffset(p1, 3, 4);
    EXPECT_EQ(log.size(), 2u) << "an unchanged offset";
    SolveLayout(ctx, kPortrait);
    EXPECT_EQ(OuterOf(ctx, 1), (Box { 3, 4, 13, 14 }));
    EXPECT_EQ(OuterOf(ctx, 2), (Box { 3, 4, 13, 14 }));

    // Binding another client detaches the first; deleting the element detaches its client.
    CRecordingLayoutClient other;
    other.Bind(p2);
    EXPECT_EQ(c2.m_nDetaches, 1);
    EXPECT_EQ(c2.m_pElement, nullptr);
    // Deletes 1, 2 and 3, so p1, p2 and p3 must not be used from here on. The checks read only the
    // clients and the root.
    ClearLayoutChildren(ctx);
    EXPECT_EQ(other.m_nDetaches, 1);
    EXPECT_EQ(c1.m_nDetaches, 1);
    EXPECT_EQ(c3.m_nDetaches, 1);
    EXPECT_EQ(ctx->m_pFirstChild, nullptr);
}

TEST(LayoutSolver, FramesAndConversions)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginBox(ctx, 1, 10, 20, 100, 100);
    BeginBox(ctx, 2, 5, 6, 50, 300);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    Solve(root.Get());
    CLayoutNode* p1 = FindLayoutElement(ctx, 1, -1);
    CLayoutNode* p2 = FindLayoutElement(ctx, 2, -1);
    // The content of 1 reaches down to 6 + 300 = 306 and the box is 100 high, so a scroll of 30
    // lies within the range of 206 and is stored as given.
    SetLayoutScroll(p1, 0, 30);
    // The outer frame includes the parent's scroll: y is 20 + 6 - 30 = -4, and 300 lower is 296.
    // The two parent frames leave the scroll out and give the plain offset 5, 6. A frame number
    // outside the known ones gives an empty rectangle instead of a panic.
    struct Case {
        int32_t frame;
        Box rect;
    } cases[] = {
        { LayoutFrameOuter, { 15, -4, 65, 296 } },
        { LayoutFrameElement, { 0, 0, 50, 300 } },
        { LayoutFrameContent, { 0, 0, 50, 300 } },
        { LayoutFrameParentContent, { 5, 6, 55, 306 } },
        { LayoutFrameScrolledRoot, { 5, 6, 55, 306 } },
        { 5, { 0, 0, 0, 0 } },
        { -1, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxOf(GetLayoutRect(p2, c.frame)), c.rect) << c.frame;
    // A root's parent-content frames: its origin, and with the scroll for frame 4.
    SetLayoutScroll(ctx, 0, 0);
    EXPECT_EQ(BoxOf(GetLayoutRect(ctx, LayoutFrameParentContent)), (Box { 0, 0, 480, 800 }));
    EXPECT_EQ(BoxOf(ConvertLayoutRect(p2, { 1, 1, 2, 2 }, LayoutFrameElement, LayoutFrameContent)), (Box { 1, 1, 2, 2 }));
    // From outer to content the origin of 1 is subtracted and its scroll added: x is 0 - 10 = -10
    // and y is 0 - 20 + 30 = 10.
    EXPECT_EQ(BoxOf(ConvertLayoutRect(p1, { 0, 0, 1, 1 }, LayoutFrameOuter, LayoutFrameContent)), (Box { -10, 10, -9, 11 }));
    EXPECT_EQ(BoxOf(GetLayoutBounds(p2)), (Box { 0, 0, 50, 300 }));
    EXPECT_EQ(GetLayoutWidth(p2), 50);
    EXPECT_EQ(GetLayoutHeight(p2), 300);
    // The second argument is the possible ancestor. An element counts as its own ancestor, and
    // null counts as an ancestor of the element asked about.
    EXPECT_TRUE(IsLayoutAncestorOrSelf(p2, p1));
    EXPECT_TRUE(IsLayoutAncestorOrSelf(p2, p2));
    EXPECT_TRUE(IsLayoutAncestorOrSelf(p2, nullptr));
    EXPECT_FALSE(IsLayoutAncestorOrSelf(p1, p2));
}

TEST(LayoutSolver, PanicsNameTheLayoutSourceAndLine)
{
    // Builds a new tree for each case, so a panic in one cannot affect the next. The declaration
    // runs while the element is still open, which is why it can pass the root and yet add its
    // rules to the element.
    auto oneElement = [](auto&& declare) {
        CRefPtr<CLayoutNode> root(NewScreenRoot());
        BeginLayoutElement(root.Get());
        declare(root.Get());
        EndLayoutElement(root.Get());
        ResetLayoutConditions(root.Get());
        SolveLayout(root.Get(), kPortrait);
    };
    auto yBox = [](CLayoutNode* ctx) {
        AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(0), kZero));
        SetLayoutHeight(ctx, Size(MakePixelValue(1)));
    };
    auto xBox = [](CLayoutNode* ctx) {
        AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(0), kZero));
        SetLayoutWidth(ctx, Size(MakePixelValue(1)));
    };
    // X is solved before Y, so these two cases use complete Y rules and fail on X alone: the first
    // has no X rule, the second one edge without a size or a second edge. The third has a complete
    // X and only a height on Y, which gives the matching site for that axis.
    EXPECT_EQ(CatchLayoutPanic([&] { oneElement([&](CLayoutNode* ctx) { yBox(ctx); }); }), (PanicSite { u"layout", 894 }));
    EXPECT_EQ(CatchLayoutPanic([&] {
        oneElement([&](CLayoutNode* ctx) {
            AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(0), kZero));
            yBox(ctx);
        });
    }),
        (PanicSite { u"layout", 894 }));
    EXPECT_EQ(CatchLayoutPanic([&] {
        oneElement([&](CLayoutNode* ctx) {
            xBox(ctx);
            SetLayoutHeight(ctx, Size(MakePixelValue(1)));
        });
    }),
        (PanicSite { u"layout", 926 }));
    // Equal self fractions cannot be built with the operations; a variant edited by hand can.
    auto equal = [&](bool bX) {
        oneElement([&](CLayoutNode* ctx) {
            xBox(ctx);
            yBox(ctx);
            LayoutAxisRules& axis = bX ? CurrentLayoutVariant(ctx->m_pBuildCursor)->m_x : CurrentLayoutVariant(ctx->m_pBuildCursor)->m_y;
            axis.m_bSizeUsed = 0;
            axis.m_bSecondUsed = 1;
            axis.m_second = axis.m_first;
        });
    };
    EXPECT_EQ(CatchLayoutPanic([&] { equal(true); }), (PanicSite { u"layout", 908 }));
    EXPECT_EQ(CatchLayoutPanic([&] { equal(false); }), (PanicSite { u"layout", 940 }));
    // Built but never reset: the root's default variant is still inactive.
    EXPECT_EQ(CatchLayoutPanic([] {
        CRefPtr<CLayoutNode> root(NewScreenRoot());
        SolveLayout(root.Get(), kPortrait);
    }),
        (PanicSite { u"layout", 876 }));

    // These queries run on a root that was never solved, and each panics at a site of its own, so
    // the site tells which query was called too early.
    CRefPtr<CLayoutNode> unsolved(NewScreenRoot());
    CLayoutNode* p = unsolved.Get();
    EXPECT_EQ(CatchLayoutPanic([&] { GetLayoutContentBounds(p, 0); }), (PanicSite { u"layout", 1252 }));
    EXPECT_EQ(CatchLayoutPanic([&] { GetLayoutWidth(p); }), (PanicSite { u"layout", 1265 }));
    EXPECT_EQ(CatchLayoutPanic([&] { GetLayoutHeight(p); }), (PanicSite { u"layout", 1274 }));
    EXPECT_EQ(CatchLayoutPanic([&] { GetLayoutBounds(p); }), (PanicSite { u"layout", 1283 }));
    EXPECT_EQ(CatchLayoutPanic([&] { IsLayoutShown(p); }), (PanicSite { u"layout", 1292 }));
    EXPECT_EQ(CatchLayoutPanic([&] { IsLayoutVisibilityUnmanaged(p); }), (PanicSite { u"layout", 1301 }));
    EXPECT_EQ(CatchLayoutPanic([&] { ConvertLayoutRect(p, {}, 0, 1); }), (PanicSite { u"layout", 1197 }));
    EXPECT_EQ(CatchLayoutPanic([&] { ResolveLayoutValue(MakeHeightValue(1, 2), p, kPortrait); }), (PanicSite { u"layout", 61 }));
    // An empty PanicSite means that no panic happened. The share above does read its reference and
    // fails because the reference is unsolved.
    EXPECT_EQ(CatchLayoutPanic([&] { ResolveLayoutValue(MakePixelValue(3), p, kPortrait); }), PanicSite {})
        << "a pixel value does not look at its reference";

    // After Relative the record is filling its anchor half, which has no value, so setting one
    // there panics on either axis.
    EdgeConstraint r;
    r.Relative();
    EXPECT_EQ(CatchLayoutPanic([&] { SetXEdgeValue(r, MakePixelValue(1)); }), (PanicSite { u"layout", 515 }));
    EXPECT_EQ(CatchLayoutPanic([&] { SetYEdgeValue(r, MakePixelValue(1)); }), (PanicSite { u"layout", 587 }));
}

// The solver takes shortcuts through its arithmetic; over many random rules it must land
// on the coordinates that the reduced fraction arithmetic of the measures gives.
struct RandomRule {
    // self is the fraction of the element and at the fraction of its anchor. parentAnchor and
    // parentReference choose parent or pass separately, the first for the anchor point and the
    // second for the rectangle that value is a share of.
    Fraction self, at;
    LayoutValue value;
    bool parentAnchor, parentReference;
};

// With size set, only rules[0] and sizeValue describe the axis; rules[1] is still drawn but not
// used.
struct RandomAxis {
    RandomRule rules[2];
    bool size;
    LayoutValue sizeValue;
    bool sizeParent;
};

// The measure of a value as the arithmetic of fractions states it.
Fraction ReferenceResolve(const LayoutValue& v, const RECT& rc)
{
    // The extents are widened to 64 bits so that the products with the numerators below cannot
    // overflow before Fraction reduces them.
    int64_t w = rc.right - rc.left, h = rc.bottom - rc.top;
    switch (v.kind) {
    case LayoutValueKind::HeightShare:
        return Fraction(h * v.value.num, v.value.den);
    case LayoutValueKind::WidthShare:
        return Fraction(w * v.value.num, v.value.den);
    case LayoutValueKind::ShortSideShare:
        return Fraction((h < w ? h : w) * v.value.num, v.value.den);
    case LayoutValueKind::LongSideShare:
        return Fraction((w < h ? h : w) * v.value.num, v.value.den);
    case LayoutValueKind::PointX:
    case LayoutValueKind::PointY: {
        bool bX = v.kind == LayoutValueKind::PointX;
        // A point is the mix of the two edges, (1 - v) * low + v * high. With edges at 100 and 300
        // and v = 1/4 that is 75 + 75 = 150. It also holds when the rectangle does not start at 0
        // and when v lies outside 0 to 1.
        Fraction rest = SubtractFractions(Fraction(1), v.value);
        return AddFractions(Fraction(int64_t(bX ? rc.left : rc.top) * rest.num, rest.den),
            Fraction(int64_t(bX ? rc.right : rc.bottom) * v.value.num, v.value.den));
    }
    default:
        // Pixels lose their fraction here, before entering any sum: -7/2 counts as -3. Shares and
        // points keep theirs until the final coordinates.
        return Fraction(FractionToInt(v.value));
    }
}

// Low and high coordinate of one axis by the solver's formulas in reduced fractions.
std::pair<int32_t, int32_t> ReferenceAxis(const RandomAxis& axis, bool bX, const RECT& rcPass, const RECT& rcParent)
{
    LayoutValueKind pointKind = bX ? LayoutValueKind::PointX : LayoutValueKind::PointY;
    // The coordinate at which the element's own line has to lie: the anchor point plus the offset,
    // each taken from the parent or the pass by its own flag.
    auto target = [&](const RandomRule& r) {
        return AddFractions(ReferenceResolve(r.value, r.parentReference ? rcParent : rcPass),
            ReferenceResolve({ pointKind, r.at }, r.parentAnchor ? rcParent : rcPass));
    };
    Fraction t1 = target(axis.rules[0]);
    const Fraction& s1 = axis.rules[0].self;
    Fraction low, high;
    if (!axis.size) {
        Fraction t2 = target(axis.rules[1]);
        const Fraction& s2 = axis.rules[1].self;
        // Both rules state t = low + s * (high - low). Eliminating the extent gives low = (s1 * t2
        // - s2 * t1) / (s1 - s2), and high adds (t1 - t2) / (s1 - s2). With s1 = 1/3, t1 = 160, s2
        // = 1 and t2 = 480, n is 0 and d is -2/3, so low is 0 and high is -320 / (-2/3) = 480.
        // Equal self fractions would make d zero; the caller avoids them.
        Fraction d = SubtractFractions(s1, s2);
        Fraction n = SubtractFractions(MultiplyFractions(s1, t2), MultiplyFractions(s2, t1));
        low = DivideFractions(n, d);
        high = DivideFractions(AddFractions(n, SubtractFractions(t1, t2)), d);
    } else {
        Fraction w = ReferenceResolve(axis.sizeValue, axis.sizeParent ? rcParent : rcPass);
        // high is built from the untruncated low. Truncating low first could lose a pixel: 1320/7
        // + 720/7 is 2040/7, which truncates to 291, while 188 + 102 is only 290.
        low = SubtractFractions(t1, MultiplyFractions(s1, w));
        high = AddFractions(low, w);
    }
    // Each coordinate is truncated only now, and then the two are put in order. A negative size
    // turns the pair round: from 10 with a width of -4 the edges are 10 and 6, returned as 6 and
    // 10.
    int32_t a = FractionToInt(low), b = FractionToInt(high);
    return { std::min(a, b), std::max(a, b) };
}

TEST(LayoutSolver, MatchesTheReducedArithmeticOnRandomRules)
{
    // The fixed seed lets a failing case number be run again. All cases share this one sequence,
    // so adding or removing a draw anywhere changes every later case.
    uint32_t nSeed = 12345;
    auto next = [&nSeed](uint32_t n) {
        // Unsigned arithmetic wraps, so the multiplication is well defined. The shift drops the
        // lowest bits, which repeat with short periods in a generator of this kind, before the
        // remainder brings the result into 0 to n - 1.
        nSeed = nSeed * 1103515245u + 12345u;
        return static_cast<int32_t>((nSeed >> 8) % n);
    };
    const Fraction fractions[] = { Fraction(0), Fraction(1), Fraction(1, 2), Fraction(1, 3), Fraction(2, 3),
        Fraction(3, 7), Fraction(-1, 2), Fraction(5, 4), Fraction(13, 96), Fraction(1, 800) };
    // The table includes values below 0 and above 1, so lines and points outside the rectangle are
    // tried too.
    auto anyFraction = [&] { return fractions[next(std::size(fractions))]; };
    auto anyValue = [&] {
        auto kind = static_cast<LayoutValueKind>(next(5));
        // Pixels run from -20 to 20 over a denominator of 1 to 3, so truncation is exercised on
        // both sides of zero. The other kinds run from -12 to 12 over 1 to 40; denominators start
        // at 1 and are never 0.
        if (kind == LayoutValueKind::Pixels)
            return LayoutValue { kind, Fraction(next(41) - 20, 1 + next(3)) };
        return LayoutValue { kind, Fraction(next(25) - 12, 1 + next(40)) };
    };

    int nBeyond = 0;
    for (int nCase = 0; nCase < 3000; ++nCase) {
        int32_t nLeft = next(4001) - 2000, nTop = next(4001) - 2000;
        // The added 1 keeps the pass at least one pixel wide and high, while its origin may be
        // negative.
        RECT rcPass { nLeft, nTop, nLeft + 1 + next(1500), nTop + 1 + next(1500) };
        CRefPtr<CLayoutNode> root(CreateLayoutRoot());
        CLayoutNode* ctx = root.Get();
        // The parent sits inside the pass by a random margin, so that the two differ.
        AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(next(100)), kZero));
        AddLayoutEdgeX(ctx, XRule(kOne, MakePixelValue(-next(100)), kOne));
        AddLayoutEdgeY(ctx, YRule(kZero, MakePixelValue(next(100)), kZero));
        AddLayoutEdgeY(ctx, YRule(kOne, MakePixelValue(-next(100)), kOne));
        BeginLayoutElement(ctx);
        RandomAxis axes[2];
        for (int nAxis = 0; nAxis < 2; ++nAxis) {
            RandomAxis& axis = axes[nAxis];
            for (RandomRule& r : axis.rules)
                r = { anyFraction(), anyFraction(), anyValue(), next(2) == 0, next(2) == 0 };
            // Equal self fractions on both rules would leave the two-edge form unsolvable, so such
            // an axis is forced to use a size. The draw comes first in the condition and therefore
            // happens every time.
            axis.size = next(2) == 0 || axis.rules[0].self == axis.rules[1].self;
            axis.sizeValue = anyValue();
            axis.sizeParent = next(2) == 0;
            for (int i = 0; i < (axis.size ? 1 : 2); ++i) {
                const RandomRule& r = axis.rules[i];
                EdgeConstraint e;
                SetXEdgeValue(e.At(r.self), r.value);
                // Before Relative the id names the reference of the value, after it the anchor.
                // The two calls look alike but fill different fields, so the order must stay as it
                // is.
                if (r.parentReference)
                    e.AddAnchorId(-2);
                e.Relative().At(r.at);
                if (r.parentAnchor)
                    e.AddAnchorId(-2);
                nAxis == 0 ? AddLayoutEdgeX(ctx, e) : AddLayoutEdgeY(ctx, e);
            }
            if (axis.size) {
                SizeConstraint sc;
                axis.sizeParent ? sc.Assign(axis.sizeValue, -2) : sc.Assign(axis.sizeValue);
                nAxis == 0 ? SetLayoutWidth(ctx, sc) : SetLayoutHeight(ctx, sc);
            }
        }
        ResetLayoutConditions(ctx);
        PanicSite site = CatchLayoutPanic([&] { SolveLayout(ctx, rcPass); });
        // The parent has whole-pixel rules, so it always solves; the reference needs it.
        RECT rcParent = GetLayoutRect(ctx, LayoutFrameOuter);
        Box expected {};
        // The reference can panic as well, when a reduced fraction no longer fits. A nonzero line
        // in its site marks such a case, which is counted and skipped whatever the solver did with
        // it.
        PanicSite referenceSite = CatchLayoutPanic([&] {
            auto [nX0, nX1] = ReferenceAxis(axes[0], true, rcPass, rcParent);
            auto [nY0, nY1] = ReferenceAxis(axes[1], false, rcPass, rcParent);
            expected = { nX0, nY0, nX1, nY1 };
        });
        if (referenceSite.line) {
            ++nBeyond;
            continue;
        }
        // Asserted before the rectangle is read, since asking an unsolved element for its
        // rectangle would panic.
        ASSERT_EQ(site, PanicSite {}) << "case " << nCase;
        EXPECT_EQ(BoxOf(GetLayoutRect(ctx->m_pFirstChild, LayoutFrameOuter)), expected) << "case " << nCase;
    }
    // Chains of odd denominators can pass 32 bits in the reduced arithmetic as well; those
    // cases prove nothing, so they must stay few.
    EXPECT_LT(nBeyond, 150);
}

// ---------------------------------------------------------------------------------------
// Builder operations

TEST(LayoutBuilder, RecordsFillTheirTwoHalves)
{
    EdgeConstraint r;
    EXPECT_EQ(r.m_nAnchorId, -1);
    EXPECT_EQ(r.m_nValueReferenceInstance, -1);
    EXPECT_EQ(r.m_value.kind, LayoutValueKind::Pixels);
    CLayoutNode* pHeld = nullptr;
    // Before Relative the ids go to the value's reference, first the id and then the instance;
    // after it they go to the anchor. The second Relative changes nothing. The anchor gets one id
    // here, so its instance stays -1.
    r.At(kHalf).AddAnchorId(48).AddAnchorId(2).Relative().Relative().At(kOne).AddAnchorId(-2).AddAnchorHolder(&pHeld);
    EXPECT_EQ(r.m_selfFraction, kHalf);
    EXPECT_EQ(r.m_anchorFraction, kOne);
    EXPECT_EQ(r.m_nValueReferenceId, 48);
    EXPECT_EQ(r.m_nValueReferenceInstance, 2);
    EXPECT_EQ(r.m_nAnchorId, -2);
    EXPECT_EQ(r.m_nAnchorInstance, -1);
    EXPECT_EQ(r.m_ppAnchorHolder, &pHeld);
    EXPECT_EQ(r.m_ppValueReferenceHolder, nullptr);

    VariantKey key;
    EXPECT_EQ(key.m_nCondition, -1);
    EXPECT_EQ(key.m_nValue, 0);
    EXPECT_EQ(key.m_nMask, -1);
    // A value of 0 looks the same as the default, so m_bValueGiven records that it was set. The
    // third Append can then go to the mask instead of filling the value again.
    key.Append(9).Append(0).Append(4);
    EXPECT_EQ(key.m_nCondition, 9);
    EXPECT_EQ(key.m_nValue, 0);
    EXPECT_EQ(key.m_bValueGiven, 1);
    EXPECT_EQ(key.m_nMask, 4);

    SizeConstraint s;
    s.Assign(MakeShortSideValue(2, 4), 48, 1);
    // 2/4 is stored reduced to 1/2.
    EXPECT_EQ(s.m_kind, LayoutValueKind::ShortSideShare);
    EXPECT_EQ(s.m_value, Fraction(1, 2));
    EXPECT_EQ(s.m_nReferenceId, 48);
    EXPECT_EQ(s.m_nReferenceInstance, 1);
}

TEST(LayoutBuilder, CursorStackIdsAndDepthFirstFlag)
{
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    CLayoutNode* ctx = root.Get();
    EXPECT_EQ(EndLayoutElement(ctx), ctx);
    EXPECT_EQ(ctx->m_pBuildCursor, ctx) << "an empty stack leaves the cursor";
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 5, 2);
    CLayoutNode* pOuter = ctx->m_pBuildCursor;
    BeginLayoutElement(ctx);
    // Called on the context while the inner element is open, yet it sets the flag of the context
    // and not of the open element.
    SetDepthFirstLayout(ctx, 1);
    CLayoutNode* pInner = nullptr;
    CaptureLayoutElement(ctx, &pInner);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    EXPECT_EQ(ctx->m_pBuildCursor, ctx);
    EXPECT_EQ(pOuter->m_nId, 5);
    EXPECT_EQ(pOuter->m_nInstance, 2);
    EXPECT_EQ(pInner->m_pParent, pOuter);
    EXPECT_EQ(pInner->m_pRoot, ctx);
    EXPECT_EQ(pInner->m_nId, -1);
    EXPECT_EQ(ctx->m_bDepthFirst, 1) << "the context's flag, set from inside a nested part";
    EXPECT_EQ(pInner->m_bDepthFirst, 0);
    EXPECT_EQ(pInner->m_bShown, 0) << "a new element is not shown until solved";
    EXPECT_EQ(pInner->m_bVisibilityUnmanaged, 1);

    // A builder running on an inner element searches ids from the tree's root.
    BeginLayoutElement(pOuter);
    SetLayoutElementId(pOuter, 6, -1);
    EXPECT_EQ(pOuter->m_pBuildCursor->m_pRoot, ctx);
    EXPECT_EQ(pOuter->m_pBuildCursor->m_pParent, pOuter);
}

TEST(LayoutBuilder, EdgeRulesReplaceCompleteOrRestartTheAxis)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    // Boxes 1 and 2 serve only as anchors for later rules. They must exist by then, because ids
    // are looked up when a rule is added.
    BeginBox(ctx, 1, 0, 0, 10, 10);
    EndLayoutElement(ctx);
    BeginBox(ctx, 2, 0, 0, 10, 10);
    EndLayoutElement(ctx);
    BeginLayoutElement(ctx);
    CLayoutNode* e = ctx->m_pBuildCursor;
    // No variant is selected later in this test, so x goes on referring to the axis that all the
    // rules below change.
    LayoutAxisRules& x = CurrentLayoutVariant(e)->m_x;
    auto used = [&x] { return std::array<int, 3> { x.m_bFirstUsed, x.m_bSecondUsed, x.m_bSizeUsed }; };

    // left, right, width: the width clears both edges.
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(0), kZero, -2));
    AddLayoutEdgeX(ctx, XRule(kOne, MakePixelValue(0), kOne, -2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 1, 0 }));
    SetLayoutWidth(ctx, Size(MakePixelValue(5)));
    EXPECT_EQ(used(), (std::array<int, 3> { 0, 0, 1 }));

    // An edge and the size; the same left edge with the same anchor replaces it.
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(1), kZero, -2));
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(2), kZero, -2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 0, 1 }));
    EXPECT_EQ(x.m_first.m_value.value, Fraction(2));
    // Another line of the element beside a size restarts the axis.
    AddLayoutEdgeX(ctx, XRule(kOne, MakePixelValue(3), kOne, -2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 0, 0 }));
    EXPECT_EQ(x.m_first.m_selfFraction, kOne);

    // Two edges; re-pinning either keeps the other.
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(4), kZero, -2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 1, 0 }));
    // This line is held by the first slot, and its rule is replaced there: the first value becomes
    // 5 while the second stays 4. The slots keep their order of arrival and are not sorted into
    // left and right.
    AddLayoutEdgeX(ctx, XRule(kOne, MakePixelValue(5), kOne, -2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 1, 0 }));
    EXPECT_EQ(x.m_first.m_value.value, Fraction(5));
    EXPECT_EQ(x.m_second.m_value.value, Fraction(4));
    // The second slot's line is replaced whatever its anchor.
    AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(6), kZero, 1));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 1, 0 }));
    EXPECT_EQ(x.m_second.m_pAnchor, FindLayoutElement(ctx, 1, -1));
    // A third line starts the axis afresh.
    AddLayoutEdgeX(ctx, XRule(kHalf, MakePixelValue(7), kHalf, -2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 0, 0 }));
    EXPECT_EQ(x.m_first.m_selfFraction, kHalf);
    // The first slot's line at another anchor clears the axis and keeps only the new rule.
    AddLayoutEdgeX(ctx, XRule(kOne, MakePixelValue(0), kOne, -2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 1, 0 }));
    // The first slot holds this line anchored on the parent, and the new rule anchors on 2. Unlike
    // the second slot above, that discards the other edge too.
    AddLayoutEdgeX(ctx, XRule(kHalf, MakePixelValue(8), kHalf, 2));
    EXPECT_EQ(used(), (std::array<int, 3> { 1, 0, 0 }));
    EXPECT_EQ(x.m_first.m_pAnchor, FindLayoutElement(ctx, 2, -1));
    EXPECT_EQ(x.m_first.m_value.value, Fraction(8));
}

TEST(LayoutBuilder, ReferencesResolveWhenTheRuleIsAdded)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginBox(ctx, 1, 0, 0, 10, 10);
    CLayoutNode* pFirst = nullptr;
    CaptureLayoutElement(ctx, &pFirst);
    EndLayoutElement(ctx);
    BeginBox(ctx, 2, 0, 0, 10, 10);
    EndLayoutElement(ctx);

    CLayoutNode* pHeld = pFirst;
    BeginLayoutElement(ctx);
    CLayoutNode* e = ctx->m_pBuildCursor;
    // XRule has already moved on to the anchor half, so both calls below fill the anchor: a holder
    // for element 1 and a pointer to element 2. Clearing pHeld after the rule is added shows that
    // the element itself was stored and not the holder's address.
    EdgeConstraint byHolder = XRule(kZero, MakePixelValue(0), kOne);
    byHolder.AddAnchorHolder(&pHeld).AddAnchor(FindLayoutElement(ctx, 2, -1));
    AddLayoutEdgeX(ctx, byHolder);
    pHeld = nullptr;
    EXPECT_EQ(CurrentLayoutVariant(e)->m_x.m_first.m_pAnchor, pFirst) << "the holder is read once, and wins";
    EdgeConstraint byPointer = XRule(kOne, MakePixelValue(0), kOne);
    // Gives a pointer to 2 and the id of 1 together; the pointer wins. With the case above, the
    // order of preference is holder, then pointer, then id.
    byPointer.AddAnchor(FindLayoutElement(ctx, 2, -1)).AddAnchorId(1);
    AddLayoutEdgeX(ctx, byPointer);
    EXPECT_EQ(CurrentLayoutVariant(e)->m_x.m_second.m_pAnchor, FindLayoutElement(ctx, 2, -1));
    SizeConstraint parentHeight;
    parentHeight.Assign(MakeHeightValue(1, 2), -2);
    SetLayoutHeight(ctx, parentHeight);
    EXPECT_EQ(CurrentLayoutVariant(e)->m_y.m_size.m_pReference, ctx);
    SizeConstraint emptyHolder;
    emptyHolder.Assign(MakeHeightValue(1, 2), &pHeld);
    SetLayoutHeight(ctx, emptyHolder);
    EXPECT_EQ(CurrentLayoutVariant(e)->m_y.m_size.m_pReference, nullptr) << "an empty holder means the pass";
    EndLayoutElement(ctx);

    // An id that names nothing: an assertion in debug builds, counted and logged otherwise.
    BeginLayoutElement(ctx);
    // The count does not belong to one tree, so earlier lookups may already have raised it; only
    // the difference is checked.
    int32_t nBefore = GetUnresolvedLayoutIdCount();
    PanicSite site = CatchLayoutPanic([&] { AddLayoutEdgeX(ctx, XRule(kZero, MakePixelValue(0), kZero, 77)); });
#ifdef NDEBUG
    // The rule is still recorded in this build, but with no anchor element, the same as a rule
    // that named none.
    EXPECT_EQ(site, PanicSite {});
    EXPECT_EQ(GetUnresolvedLayoutIdCount(), nBefore + 1);
    EXPECT_EQ(CurrentLayoutVariant(ctx->m_pBuildCursor)->m_x.m_first.m_pAnchor, nullptr);
#else
    EXPECT_EQ(site, (PanicSite { u"layout", LAYOUT_UNRESOLVED_ID_LINE }));
    EXPECT_EQ(GetUnresolvedLayoutIdCount(), nBefore);
#endif
    EndLayoutElement(ctx);
}

TEST(LayoutBuilder, VariantSelection)
{
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    CLayoutNode* ctx = root.Get();
    CLayoutVariant* pRootDefault = ctx->m_pCurrentVariant;
    ASSERT_NE(pRootDefault, nullptr);
    EXPECT_EQ(pRootDefault->m_bActive, 0) << "the root's default waits for a reset";

    // A rule on an element without a selection makes an inactive default variant.
    BeginLayoutElement(ctx);
    CLayoutNode* e = ctx->m_pBuildCursor;
    // No variant has been selected on this element, so the call has to make the default one to
    // store the setting in. Made this way it starts inactive, unlike the one made by
    // SelectLayoutVariant at the end of this test.
    SetLayoutShown(ctx, 0);
    CLayoutVariant* pDefault = e->m_pFirstVariant;
    ASSERT_NE(pDefault, nullptr);
    EXPECT_EQ(pDefault->m_nCondition, -1);
    EXPECT_EQ(pDefault->m_nValue, 0);
    EXPECT_EQ(pDefault->m_nMask, -1);
    EXPECT_EQ(pDefault->m_bActive, 0);
    EXPECT_EQ(pDefault->m_bShown, 0);
    EXPECT_EQ(pDefault->m_bVisibilityUnmanaged, 0);
    SetLayoutVisibilityUnmanaged(ctx);
    EXPECT_EQ(pDefault->m_bVisibilityUnmanaged, 1);

    // A default key finds that variant instead of making a second one.
    SelectLayoutVariant(ctx, VariantKey());
    EXPECT_EQ(e->m_pCurrentVariant, pDefault);
    EXPECT_EQ(pDefault->m_pNext, nullptr);
    EXPECT_EQ(pDefault->m_bActive, 0) << "selecting keeps the active flag";

    VariantKey odd;
    // Only the condition and the value are given, so the mask keeps its default of -1.
    odd.Append(15).Append(1);
    SelectLayoutVariant(ctx, odd);
    CLayoutVariant* pOdd = e->m_pCurrentVariant;
    EXPECT_EQ(pDefault->m_pNext, pOdd);
    EXPECT_EQ(pOdd->m_nCondition, 15);
    EXPECT_EQ(pOdd->m_nValue, 1);
    EXPECT_EQ(pOdd->m_nMask, -1);
    EXPECT_EQ(pOdd->m_bActive, 0);
    // Switches away and back with the same key. The existing variant is found again and the list
    // does not grow.
    SelectLayoutVariant(ctx, VariantKey());
    SelectLayoutVariant(ctx, odd);
    EXPECT_EQ(e->m_pCurrentVariant, pOdd);
    EXPECT_EQ(pOdd->m_pNext, nullptr);
    EXPECT_EQ(FindLayoutVariant(e, 15, 1, -1), pOdd);
    // A variant is found only when condition, value and mask all match, so the same condition and
    // value with mask 1 name another variant.
    EXPECT_EQ(FindLayoutVariant(e, 15, 1, 1), nullptr);
    EndLayoutElement(ctx);

    // A default variant made by a selection starts active.
    BeginLayoutElement(ctx);
    SelectLayoutVariant(ctx, VariantKey());
    EXPECT_EQ(ctx->m_pBuildCursor->m_pFirstVariant->m_bActive, 1);
    EndLayoutElement(ctx);
}

TEST(LayoutBuilder, FindSearchesSelfThenChildrenThenEachSubtree)
{
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    CLayoutNode* ctx = root.Get();
    SetLayoutElementId(ctx, 100, -1);
    // Leaves the element open so that the next call nests inside it; each call needs its own
    // EndLayoutElement.
    auto element = [ctx](int32_t nId, int32_t nInstance) {
        BeginLayoutElement(ctx);
        SetLayoutElementId(ctx, nId, nInstance);
        return ctx->m_pBuildCursor;
    };
    CLayoutNode* a = element(1, -1);
    CLayoutNode* aDeep = element(7, 0);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    CLayoutNode* b = element(2, -1);
    CLayoutNode* bDeep = element(7, 1);
    EndLayoutElement(ctx);
    EndLayoutElement(ctx);
    // Comes last in the tree, after two deeper elements with the same id, so finding it first
    // cannot be due to plain pre-order.
    CLayoutNode* cShallow = element(7, 2);
    EndLayoutElement(ctx);
    (void)a;
    (void)b;

    // In a search, instance -1 accepts any instance: 7 with -1 finds the element whose instance is
    // 2. It does not work the other way round, and an element stored with instance -1 is not found
    // when 3 is asked for.
    EXPECT_EQ(FindLayoutElement(ctx, 100, -1), ctx);
    EXPECT_EQ(FindLayoutElement(ctx, 100, 3), nullptr);
    EXPECT_EQ(FindLayoutElement(ctx, 7, -1), cShallow) << "direct children come before deeper elements";
    EXPECT_EQ(FindLayoutElement(ctx, 7, 0), aDeep);
    EXPECT_EQ(FindLayoutElement(ctx, 7, 1), bDeep);
    EXPECT_EQ(FindLayoutElement(ctx, 7, 5), nullptr);
    EXPECT_EQ(FindLayoutElement(ctx, 8, -1), nullptr);
    // The search starts at the element given and stays inside its subtree, so from b the shallower
    // match under the root is not considered.
    EXPECT_EQ(FindLayoutElement(b, 7, -1), bDeep);
}

TEST(LayoutBuilder, PinPlacesAnElementOnARectangleAgainAndAgain)
{
    CRefPtr<CLayoutNode> root(NewScreenRoot());
    CLayoutNode* ctx = root.Get();
    BeginLayoutElement(ctx);
    SetLayoutElementId(ctx, 6, -1);
    EndLayoutElement(ctx);
    CLayoutNode* pView = FindLayoutElement(ctx, 6, -1);
    PinLayoutElement(pView, { 0, 52, 480, 736 });
    Solve(root.Get());
    EXPECT_EQ(OuterOf(ctx, 6), (Box { 0, 52, 480, 736 }));
    // The second rectangle takes the place of the first, with no trace of the old edges. No reset
    // is needed between the solves, since the active variant has not changed.
    PinLayoutElement(pView, { 10, 0, 300, 400 });
    SolveLayout(ctx, kPortrait);
    EXPECT_EQ(OuterOf(ctx, 6), (Box { 10, 0, 300, 400 }));
    // Against a pass that does not start at 0, the pixels count from its origin.
    SolveLayout(ctx, { 100, 100, 580, 900 });
    EXPECT_EQ(OuterOf(ctx, 6), (Box { 110, 100, 400, 500 }));
}

} // namespace
