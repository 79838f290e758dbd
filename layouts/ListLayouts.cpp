// The frame that six views share, the track list panel's tree and its rows.

#include "layouts/ScreenLayouts.h"

#include "layouts/LayoutNotation.h"

using namespace LayoutNotation;

namespace {

// A list row's height, which the line under a list also takes.
auto RowHeight() { return S(3, 14); }

} // namespace

void LayoutViewFrame(CLayoutNode* pContext)
{
    Builder b(pContext);
    b.Clear();
    b.Begin(114).Right(Parent().Right()).Left(Parent().Left()).Top(Parent().Top()).Height(L(3, 32)).End();
    b.Begin(69).Left(Parent().Left()).Right(Parent().Right()).Top(Id(114).Bottom()).Bottom(Parent().Bottom()).End();
}

// Condition 3 is always 0 in the program: the header strip takes no room.
void LayoutListPanel(CLayoutNode* pRoot)
{
    Builder b(pRoot);
    b.Clear();
    b.Begin(115).Variant(3, 1).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(S(1, 10)).Shown();
    b.Variant(3, 0).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Height(Px(0)).Hidden();
    {
        b.Begin(116).Left(Parent().Left()).Width(H(1, 5, Parent())).Top(Parent().Top()).Height(H(1, 5, Parent())).End();
    }
    b.End();
    // The list area.
    b.Begin().Left(Parent().Left()).Right(Parent().Right()).Top(Id(115).Bottom()).Bottom(Parent().Bottom());
    {
        b.Begin(117).Left(Parent().Left()).Right(Parent().Right()).Top(Parent().Top()).Bottom(Parent().Bottom()).End();
        b.Begin(118).Left(Parent().Left()).Right(Parent().Right()).Middle(Parent().Middle()).Height(L(3, 64)).End();
    }
    b.End();
}

// Each row starts at the truncated bottom of the one before, so n rows are n times the
// whole pixels of one.
void LayoutRows(CLayoutNode* pContext, int32_t nElementId, int32_t nCount, int32_t nAnchorId)
{
    Builder b(pContext);
    for (int32_t i = 0; i < nCount; ++i) {
        b.Begin(nElementId, i).Left(Parent().Left()).Right(Parent().Right());
        if (i > 0)
            b.Top(Id(nElementId, i - 1).Bottom());
        else if (nAnchorId == -2)
            b.Top(Parent().Top());
        else
            b.Top(Id(nAnchorId).Bottom());
        b.Height(RowHeight()).End();
    }
}

void LayoutListEnd(CLayoutNode* pContext, int32_t nRowId, int32_t nLastRow)
{
    Builder b(pContext);
    b.Begin(120).Left(Parent().Left() + S(1, 20)).Right(Parent().Right() - S(1, 20)).Top(Id(nRowId, nLastRow).Bottom());
    b.Height(RowHeight()).End();
}
