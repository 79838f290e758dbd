/*
 * Lays a stack of children over a scrolling area and shifts them at paint time by the gesture's
 * scroll position plus the panel's own offset. Geometry calls refresh the content extent and hand
 * it to the gesture; pen events feed the gesture and the children in view; each paint advances the
 * gesture one step and places the children before drawing them. Key handling compares the
 * children's layout rects to pick the next focus, then asks the gesture to scroll there. The
 * scroll position is the state that ties these paths together.
 */
#include "framework/CKyPanel.h"

#include "framework/CBaseGUI.h"
#include "framework/CKyPicture.h"
#include "framework/KyDevice.h"
#include "framework/KyMetrics.h"
#include "framework/KyTrace.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr int VK_LEFT_KEY = 0x25;
constexpr int VK_UP_KEY = 0x26;
constexpr int VK_RIGHT_KEY = 0x27;
constexpr int VK_DOWN_KEY = 0x28;

// The four arrow codes run without a gap from 0x25 to 0x28, so one range test covers them.
bool IsArrow(int nKey) { return nKey >= VK_LEFT_KEY && nKey <= VK_DOWN_KEY; }

bool IsAlive(const CKyControl* pControl) { return pControl && !IsBadReadPtr(pControl, sizeof(CKyControl)); }

// Saves the context's clip box and narrows the clip to a rectangle; puts the box back as
// the clip region when it goes, on every path.
class CClipScope {
public:
    CClipScope(HDC hdc, const RECT& rect)
        : m_hdc(hdc)
    {
        // The box has to be read before the clip is narrowed, or the destructor would put back the
        // narrowed one.
        GetClipBox(hdc, &m_saved);
        IntersectClipRect(hdc, rect.left, rect.top, rect.right, rect.bottom);
    }
    ~CClipScope()
    {
        HRGN hRegion = CreateRectRgnIndirect(&m_saved);
        SelectClipRgn(m_hdc, hRegion);
        // SelectClipRgn works on a copy of the region, so this handle is still ours to delete.
        DeleteObject(hRegion);
    }
    // A copy would put the clip back a second time, possibly after other code had changed it.
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

private:
    HDC m_hdc;
    RECT m_saved {};
};

} // namespace

CKyPanel::CKyPanel()
{
    CKyControl::SetEnable(true, true);
    CKyControl::SetVisible(true, true);
    SetFocusable(true);
    // The base version is named so that the panel's own SetOffset, which recomputes the extent and
    // the gesture's viewport, does not run during construction.
    CKyControl::SetOffset(0, 0);
    SetActiveChild(nullptr);
}

CKyPanel::~CKyPanel() { CKyPanel::Destroy(); }

void CKyPanel::Destroy()
{
    // The background is owned and deleted; the popup is not, so it is only forgotten. Nulling both
    // lets the destructor run Destroy again after an explicit call without deleting the background
    // twice.
    delete m_pBackground;
    m_pBackground = nullptr;
    m_pPopup = nullptr;
    SetActiveChild(nullptr);
    CKyControl::Destroy();
    m_deferredDeletes.clear();
}

// Geometry.

void CKyPanel::SetRect(int nLeft, int nTop, int nRight, int nBottom, bool)
{
    if (m_pBackground)
        m_pBackground->SetRect(nLeft, nTop, nRight, nBottom, true);
    CKyControl::SetRect(nLeft, nTop, nRight, nBottom, false);
    // The present width and height are passed back in, so a content size once set survives and
    // only the origin follows m_rcDraw. A size of 0 is worked out afresh: a first draw rect 240
    // wide gives an extent of 240, which stays 240 when the panel later becomes 320 wide.
    // UpdateContentExtent reads m_rcDraw, so it has to follow the base call.
    UpdateContentExtent(m_rcExtent.right - m_rcExtent.left, m_rcExtent.bottom - m_rcExtent.top);
    m_gesture.SetViewport(nLeft, nTop, nRight, nBottom);
}

void CKyPanel::SetOffset(int x, int y)
{
    CKyControl::SetOffset(x, y);
    UpdateContentExtent(m_rcExtent.right - m_rcExtent.left, m_rcExtent.bottom - m_rcExtent.top);
    m_gesture.SetViewport(m_rcDraw.left, m_rcDraw.top, m_rcDraw.right, m_rcDraw.bottom);
}

void CKyPanel::UpdateContentExtent(int nWidth, int nHeight)
{
    m_rcExtent.left = m_rcDraw.left;
    m_rcExtent.top = m_rcDraw.top;
    m_rcExtent.right = nWidth != 0 ? m_rcExtent.left + nWidth : m_rcDraw.right;
    m_rcExtent.bottom = nHeight != 0 ? m_rcExtent.top + nHeight : m_rcExtent.top + GetTotalItemHeight(GetChildCount());
    m_gesture.SetContentRect(m_rcExtent.left, m_rcExtent.top, m_rcExtent.right, m_rcExtent.bottom);
}

// Adds the layout heights of the first nCount children, without regard to gaps or visibility:
// three children of 40 pixels give 120. A missing child is traced and ends the sum, so the result
// then covers only those before it.
int CKyPanel::GetTotalItemHeight(int nCount)
{
    int nSum = 0;
    for (int i = 0; i < nCount; ++i) {
        CKyControl* pControl = GetChildControl(i);
        if (!pControl) {
            CKyTrace(KY_UNIT_PANEL, u"CKyPanel::GetTotalItemHeight").CPR(u"pControl");
            return nSum;
        }
        RECT const r = pControl->GetRect();
        nSum += r.bottom - r.top;
    }
    return nSum;
}

// Compares pointers without touching the control, and gives -1 when it is not a direct child.
int CKyPanel::FindChildIndex(CKyControl* pControl)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (m_children[static_cast<size_t>(i)] == pControl)
            return i;
    return -1;
}

// Shifts each layout rect by y and tests it against the drawn rect, where touching edges count as
// in view. With a drawn rect from 0 to 100, four children of 40 pixels stacked from 0 and y = -50,
// the first ends at -10 and is skipped while the last spans 70 to 110, which gives [1, 4). The
// range is one unbroken run, so children should be stored from top to bottom. With nothing in view
// the end is 0 and loops over the range do nothing.
void CKyPanel::GetUpdateIndexRange(int, int y, int* pFirst, int* pEnd)
{
    int first = -1, end = -1;
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            CKyTrace(KY_UNIT_PANEL, u"CKyPanel::GetUpdateIndexRange").ChildControl(u"pControl", u"this", i);
            break;
        }
        RECT const r = pChild->GetRect();
        int const t = r.top + y, b = r.bottom + y;
        if (first == -1) {
            if (b < m_rcDraw.top)
                continue;
            first = i;
        }
        if (b >= m_rcDraw.top && t <= m_rcDraw.bottom)
            end = i;
    }
    end += 1;
    if (first < 0)
        first = 0;
    if (end > n)
        end = n;
    if (pFirst)
        *pFirst = first;
    if (pEnd)
        *pEnd = end;
}

// Popups, background and focus.

void CKyPanel::SetBackgroundControl(CKyControl* pControl)
{
    if (!pControl) {
        CKyTrace(KY_UNIT_PANEL, u"CKyPanel::SetBackgroundControl").CPR(u"pControl");
        return;
    }
    // Setting the present background again has to stop here, since the delete below would free the
    // very control being kept.
    if (pControl == m_pBackground)
        return;
    delete m_pBackground;
    m_pBackground = pControl;
}

// The colour is carried by a picture control without an image, sized to the layout rect.
// SetBackgroundControl takes ownership of it and deletes the background it replaces.
void CKyPanel::SetBackgroundColor(COLORREF color)
{
    auto* pPicture = new CKyPicture(nullptr);
    pPicture->SetBackColor(color);
    pPicture->SetRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, true);
    SetBackgroundControl(pPicture);
}

// The panel does not own the popup, so the returned one is the caller's to restore or delete. Null
// takes the popup away and lets events reach the children again.
CKyControl* CKyPanel::SetPopup(CKyControl* pControl, bool bExclusive)
{
    CKyControl* pPrevious = m_pPopup;
    m_pPopup = pControl;
    m_bPopupExclusive = bExclusive ? TRUE : FALSE;
    return pPrevious;
}

void CKyPanel::SetStepVibration(bool bOn) { m_bStepVibration = bOn ? TRUE : FALSE; }
// Paints nothing here. Draw calls it after the children and still inside the clip, so an override
// paints on top of them.
void CKyPanel::DrawScrollBar(HDC, int, int) {}

void CKyPanel::SetFocus(bool bFocus, bool bChildren)
{
    CKyControl::SetFocus(bFocus, bChildren);
    // Focus gained is handed to the child at the focus index, and so on down through nested
    // panels. For focus lost, nothing is added to the base call.
    if (bFocus && m_nFocusIndex != -1) {
        if (CKyControl* pChild = GetChildControl(m_nFocusIndex))
            pChild->SetFocus(true, bChildren);
    }
}

int CKyPanel::OnPress()
{
    int const nResult = CKyControl::OnPress();
    // The event fires only when the base accepted the press with 1 and the optional record exists,
    // since both the value and the argument come from that record.
    if (nResult == 1 && m_pExMember1)
        FirePress(m_pExMember1->nPressValue, reinterpret_cast<LPARAM>(m_pExMember1.get()));
    return nResult;
}

// Drawing.

int CKyPanel::Draw(HDC hdc)
{
    if (!IsVisible())
        return 1;
    int x = m_nOffsetX;
    // x is a working copy: on a result of 1 the panel's offset stays as it is and input is
    // enabled, otherwise the new x becomes the offset. The enabling is repeated on each paint
    // without a slide, so a panel disabled from elsewhere is enabled again here.
    if (StepSlide(m_slide, x) == 1) {
        CKyControl::SetEnable(true, false);
    } else {
        m_nOffsetX = x;
        m_rcDraw = { m_rect.left + x, m_rect.top + m_nOffsetY, m_rect.right + x, m_rect.bottom + m_nOffsetY };
        // The next position is worked out on a copy, so the real motion advances once per paint.
        // The old screen is then set edge to edge with this one: with a width of 240 and a next x
        // of 100 it goes to -140 for open type 2 and to 340 for type 1.
        SlideMotion next = m_slide;
        int nextX = x;
        StepSlide(next, nextX);
        int const width = m_rect.right - m_rect.left;
        if (CBaseGUI::GetOpenType() == 2)
            CBaseGUI::SetOldScreenOffsetX(nextX - width);
        else if (CBaseGUI::GetOpenType() == 1)
            CBaseGUI::SetOldScreenOffsetX(nextX + width);
        // The pen handlers test IsEnabled first, so this is what makes them ignore touches while
        // the panel slides.
        CKyControl::SetEnable(false, false);
        // Every child is shifted here, including those out of view that the drawing loop below
        // does not reach. The ones drawn get the scroll added there.
        int const n = GetChildCount();
        for (int i = 0; i < n; ++i) {
            if (CKyControl* pChild = GetChildControl(i))
                pChild->SetOffset(m_nOffsetX, m_nOffsetY);
        }
    }
    // An exclusive popup ends the paint before the gesture is stepped, so scrolling stands still
    // behind it.
    if (m_pPopup && m_bPopupExclusive) {
        m_pPopup->Draw(hdc);
        return 0;
    }
    // The gesture advances here, once per paint; the pen handlers only read its position, through
    // VisibleRange.
    POINT const scroll = m_gesture.StepGesture(nullptr);
    int const dx = scroll.x + m_nOffsetX, dy = scroll.y + m_nOffsetY;
    {
        CClipScope clip(hdc, m_rcDraw);
        // The screen's state 2 follows the gesture on each paint, set while it moves and cleared
        // when it rests.
        if (CBaseGUI* pGui = CBaseGUI::GetCurrentGUI()) {
            if (m_gesture.IsMoving())
                pGui->SetState(2);
            else
                pGui->ClearState(2);
        }
        if (m_pBackground) {
            // The background gets the panel's offset without the scroll, so it slides with the
            // panel but stays put under moving content.
            m_pBackground->SetOffset(m_nOffsetX, m_nOffsetY);
            m_pBackground->Draw(hdc);
        }
        int first = 0, end = 0;
        GetUpdateIndexRange(scroll.x, scroll.y, &first, &end);
        for (int i = std::max(first, 0); i < end; ++i) {
            CKyControl* pChild = GetChildControl(i);
            if (!pChild) {
                // The clip goes back as the scope ends, so the rest of the frame is not cut.
                CKyTrace(KY_UNIT_PANEL, u"CKyPanel::Draw").ChildControl(u"pControl", u"this", i);
                return 0;
            }
            // Preparing and placing come before the visibility test, so a hidden child in the
            // range is kept up to date too.
            pChild->PrepareDraw();
            pChild->SetOffset(dx, dy);
            if (pChild->IsVisible())
                pChild->Draw(hdc);
        }
        DrawScrollBar(hdc, scroll.x, scroll.y);
    }
    if (m_bStepVibration) {
        // Division drops the remainder, so the step changes once per 100 pixels. Content of 1000
        // in a view of 400 gives a limit of 6, and an offset of -250 gives step -2. Steps -1 to -5
        // vibrate on a change, while the two ends, 0 and -6, stay silent, as does any pull beyond
        // them.
        int const step = dy / 100;
        int const limit = ((m_rcExtent.bottom - m_rcExtent.top) - (m_rcDraw.bottom - m_rcDraw.top)) / 100;
        if (step != m_nLastStep && -limit < step && step < 0)
            PlayTouchVibration(u"windows\\itemSearch.ivt");
        // Stored also when nothing vibrated, so the next comparison is with the previous paint and
        // not with the last vibration.
        m_nLastStep = step;
    }
    return 0;
}

// Pen input.

template <class Visit>
void CKyPanel::ForEachInView(Visit visit)
{
    // The range is fixed before the first visit, but each child is looked up by index in its turn,
    // so a visit that changes the child list changes which children the later indexes reach.
    auto const [first, end] = VisibleRange();
    for (int i = first; i < end; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild)
            break;
        visit(pChild);
    }
}

// The popup is tested before the active flag, so it gets the event wherever the touch began. An
// inactive panel without an active child drops the event and still answers 1. An empty result
// tells the caller to go on with its own children.
template <class Pass>
std::optional<int> CKyPanel::PassedOn(Pass pass)
{
    if (m_pPopup) {
        pass(m_pPopup);
        return 0;
    }
    if (!IsActive()) {
        if (m_pActiveChild)
            pass(m_pActiveChild);
        return 1;
    }
    return std::nullopt;
}

int CKyPanel::OnLButtonDown(int x, int y)
{
    if (!IsEnabled())
        return 1;
    if (!CheckPoint(x, y)) {
        // A touch outside ends the claim of any child that an earlier touch had made active.
        SetActiveChild(nullptr);
        return 1;
    }
    // Needed before the popup test and the children: PassedOn checks the active state on the moves
    // and the release that follow.
    Activate();
    if (m_pPopup) {
        m_pPopup->OnLButtonDown(x, y);
        return 0;
    }
    // The gesture and the children in view both receive the press. Whether it was a tap or a drag
    // is settled only in OnLButtonUp.
    m_gesture.Press(m_rcDraw.left, m_rcDraw.top, m_rcDraw.right, m_rcDraw.bottom, m_rcExtent.left, m_rcExtent.top,
        m_rcExtent.right, m_rcExtent.bottom, x, y);
    ForEachInView([&](CKyControl* pChild) {
        if (IsLive(pChild))
            pChild->OnLButtonDown(x, y);
    });
    return 0;
}

int CKyPanel::OnMouseMove(int x, int y)
{
    if (!IsEnabled())
        return 1;
    if (auto nPassed = PassedOn([&](CKyControl* pTo) { pTo->OnMouseMove(x, y); }))
        return *nPassed;
    m_gesture.Move(x, y);
    ForEachInView([&](CKyControl* pChild) {
        if (IsLive(pChild))
            pChild->OnMouseMove(x, y);
    });
    return 0;
}

int CKyPanel::OnLButtonUp(int x, int y, bool)
{
    if (!IsEnabled())
        return 1;
    // PassedOn returns early when there is a popup, so without this call the gesture would keep a
    // press that began before the popup was opened.
    if (m_pPopup)
        m_gesture.Release(x, y);
    if (auto nPassed = PassedOn([&](CKyControl* pTo) { pTo->OnLButtonUp(x, y, false); }))
        return *nPassed;
    SetActiveChild(nullptr);
    int const nTap = m_gesture.Release(x, y);
    // Taken before the children are told, so the whole loop judges by the view as it was at the
    // release.
    auto const [first, end] = VisibleRange();
    int const n = GetChildCount();
    // All children are told, not just those in view, so one that scrolled away while pressed also
    // ends its press. The cancel flag is false only for a child in view when the gesture reports
    // 1; after any other result every child gets a cancelled release.
    for (int i = 0; i < n; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild)
            break;
        if (IsLive(pChild))
            pChild->OnLButtonUp(x, y, !(InRange(i, first, end) && nTap == 1));
    }
    return 0;
}

int CKyPanel::OnLongPress(int x, int y, bool bCancel)
{
    if (!IsEnabled())
        return 1;
    m_gesture.ResetExtremes();
    if (auto nPassed = PassedOn([&](CKyControl* pTo) { pTo->OnLongPress(x, y, bCancel); }))
        return *nPassed;
    // Every child in view hears of it, also after one has taken it.
    bool bTaken = false;
    // A child answers 0 when it takes the press. The call stands to the left of the ||; the other
    // way round, the first taker would keep the rest from being called.
    ForEachInView([&](CKyControl* pChild) { bTaken = pChild->OnLongPress(x, y, bCancel) == 0 || bTaken; });
    if (bTaken)
        return 0;
    if (CheckPoint(x, y)) {
        // The point lives on the stack, so a listener can use its address only during the call.
        POINT pt { x, y };
        FireLongPress(BoundValue(&KyEventRecord::nLongPressValue), &pt);
    }
    return 0;
}

// A key has no position, so the popup is given the middle of its drawn rect: left 20 and right 220
// give x = 120. Without a popup the event goes down through nested panels only, and other children
// do not hear of it.
int CKyPanel::OnKeyLongPress()
{
    if (m_pPopup) {
        RECT const r = m_pPopup->GetDrawRect();
        return m_pPopup->OnLongPress(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2, true);
    }
    ForEachChild(CKyTrace(KY_UNIT_PANEL, u"CKyPanel::OnKeyLongPress"), [](CKyControl* pChild) {
        if (auto* pPanel = dynamic_cast<CKyPanel*>(pChild))
            pPanel->OnKeyLongPress();
    });
    return 0;
}

// Ends the presses in view without choosing, going down into nested panels. The result is the last
// nested panel's answer, set back to 0 by a pressed child released after it.
int CKyPanel::CallOnReleaseToChildcontrol()
{
    m_gesture.Resume();
    auto const [first, end] = VisibleRange();
    int nResult = 0;
    for (int i = first; i < end; ++i) {
        CKyControl* pChild = GetChildControl(i);
        if (!pChild) {
            CKyTrace(KY_UNIT_PANEL, u"CKyPanel::CallOnReleaseToChildcontrol").ChildControl(u"pControl", u"this", i);
            return nResult;
        }
        if (auto* pPanel = dynamic_cast<CKyPanel*>(pChild)) {
            nResult = pPanel->CallOnReleaseToChildcontrol();
        } else if (pChild->IsPressed()) {
            pChild->SetRelease(true, true);
            nResult = 0;
        }
    }
    return nResult;
}

// The popup's answer is final. Unlike OnKeyDown, this does not offer the key to the focused child
// itself.
int CKyPanel::OnKeyUp(int nKey, int nData)
{
    if (m_pPopup)
        return m_pPopup->OnKeyUp(nKey, nData);
    return CKyControl::OnKeyUp(nKey, nData);
}

// Deferred deletions.

void CKyPanel::ScheduleDeferredDelete(CKyControl* pParent, CKyControl* pChild)
{
    if (pParent && pChild)
        m_deferredDeletes.emplace_back(pParent, pChild);
}

void CKyPanel::ProcessDeferredDeletes()
{
    // The index moves on only past a pair that is kept; after an erase the next pair has moved
    // into the same place.
    for (size_t i = 0; i < m_deferredDeletes.size();) {
        // The pair is copied, because after the erase a reference would name a different pair or
        // none.
        auto [pParent, pChild] = m_deferredDeletes[i];
        // A parent or child that is gone is known by the live registry, never by touching it.
        if (!IsAlive(pParent) || !IsAlive(pChild)) {
            m_deferredDeletes.erase(m_deferredDeletes.begin() + static_cast<long>(i));
            continue;
        }
        // The pair waits while its delete frame is still ahead: frame 120 is kept at count 119 and
        // handled at 120. Without a current screen there is no count to wait for, and it is
        // handled at once.
        if (CBaseGUI::GetCurrentGUI() && static_cast<DWORD>(pChild->GetDeleteFrame()) > GetCurrentFrameCount()) {
            ++i;
            continue;
        }
        // Dropped before the child is deleted, so code that runs during the deletion does not find
        // this pair in the list.
        m_deferredDeletes.erase(m_deferredDeletes.begin() + static_cast<long>(i));
        int const nPosition = pParent->FindChild(pChild);
        if (nPosition < pParent->GetChildCount())
            pParent->RemoveChildAt(nPosition, true);
    }
}

// Focus navigation.

bool CKyPanel::IsCandidate(CKyControl* pChild) const
{
    return pChild->IsVisible() && pChild->IsEnabled() && pChild->IsFocusable();
}

// The chain of candidates nearest in one direction: each candidate's distance comes from
// distanceOf (none: passed over); one further than the last taken by more than T is passed
// over, and one nearer by more than T starts the chain again. False when a child was missing.
template <class DistanceOf>
bool CKyPanel::GatherChain(std::vector<int>& list, const CKyTrace& trace, DistanceOf distanceOf)
{
    int const T = GetKyMetrics().m_nPanelFocusTolerance;
    int best = 10000;
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pControl = GetChildControl(i);
        if (!pControl) {
            trace.ChildControl(u"pControl", u"this", i);
            return false;
        }
        if (!IsCandidate(pControl))
            continue;
        std::optional<int> const distance = distanceOf(i, pControl->GetRect());
        // With T = 5, distances 30, 33, 10 and 50 go like this: 30 and 33 are taken, 10 is nearer
        // than 33 by more than 5 and restarts the list, and 50 lies beyond 15 and is passed over,
        // so only the third child remains.
        if (!distance || *distance > best + T)
            continue;
        if (*distance < best && !list.empty() && best - *distance > T)
            list.clear();
        list.push_back(i);
        // The measure is the last distance taken, not the smallest, so a chain can drift: 10, 14
        // and 18 all join with T = 5.
        best = *distance;
    }
    return true;
}

// The listed child whose cross distance wins (better(e, best)), ties to the later one; a
// missing child ends the choice with what it has.
template <class CrossOf, class Better>
int CKyPanel::ChooseAcross(const std::vector<int>& list, const CKyTrace& trace, CrossOf crossOf, Better better)
{
    // An empty list gives -1. The starting value also acts as a ceiling, since a cross distance
    // larger than 10000 does not win.
    int bestE = 10000, result = -1;
    for (int i : list) {
        CKyControl* pControl = GetChildControl(i);
        if (!pControl) {
            trace.ChildControl(u"pControl", u"this", i);
            return result;
        }
        int const e = crossOf(pControl->GetRect());
        if (better(e, bestE)) {
            result = i;
            bestE = e;
        }
    }
    return result;
}

bool CKyPanel::FocusedRect(const CKyTrace& trace, RECT& rect)
{
    CKyControl* pCurControl = GetChildControl(m_nFocusIndex);
    if (!pCurControl) {
        trace.ChildControl(u"pCurControl", u"this", m_nFocusIndex);
        return false;
    }
    rect = pCurControl->GetRect();
    return true;
}

namespace {

// Compares sizes without sign, and equality counts as better: of -20, 15 and -15, the last wins.
bool NearerInSize(int e, int bestE) { return std::abs(e) <= std::abs(bestE); }

} // namespace

int CKyPanel::FindVertical(bool bDown, const WCHAR* pszOperation)
{
    const CKyTrace trace(KY_UNIT_PANEL, pszOperation);
    // Without a focused child the search starts at the edge of the content it moves away from, so
    // down finds the first line and up the last.
    int refX = m_rcExtent.left, refY = bDown ? m_rcExtent.top : m_rcExtent.bottom;
    if (m_nFocusIndex != -1) {
        RECT focused {};
        if (!FocusedRect(trace, focused))
            return -1;
        refX = focused.left;
        refY = bDown ? focused.bottom : focused.top;
    }
    std::vector<int> list;
    bool const bComplete = GatherChain(list, trace, [&](int i, const RECT& r) -> std::optional<int> {
        // The gap between facing edges: a focused bottom of 80 and a child's top of 90 give 10
        // going down. A negative gap means the child overlaps or lies behind, and it is passed
        // over.
        int const d = bDown ? r.top - refY : refY - r.bottom;
        if (i == m_nFocusIndex || d < 0)
            return std::nullopt;
        return d;
    });
    if (!bComplete)
        return -1;
    CBaseGUI* pGui = CBaseGUI::GetCurrentGUI();
    int const nUserValue = pGui ? pGui->GetUserValue() : 0;
    // A user value other than 0 keeps the column, and 0 goes to the left of the line. With a
    // focused left of 120 and candidates at 0 and 110, the first case picks 110 and the second 0.
    return ChooseAcross(
        list, trace, [&](const RECT& r) { return nUserValue != 0 ? r.left - refX : r.left; }, NearerInSize);
}

int CKyPanel::GetDownFocusIndex() { return FindVertical(true, u"CKyPanel::GetDownFocusIndex"); }
int CKyPanel::GetUpFocusIndex() { return FindVertical(false, u"CKyPanel::GetUpFocusIndex"); }

int CKyPanel::FindHorizontal(bool bRight, const WCHAR* pszOperation)
{
    const CKyTrace trace(KY_UNIT_PANEL, pszOperation);
    int refX = 0, refY = 0;
    RECT focused {};
    bool const bFocused = m_nFocusIndex != -1;
    if (bFocused) {
        if (!FocusedRect(trace, focused))
            return -1;
        refX = bRight ? focused.right : focused.left;
        refY = focused.top;
    }
    // No tolerance and no new start: every candidate that was the nearest so far.
    std::vector<int> list;
    int best = 10000;
    int const n = GetChildCount();
    for (int i = 0; i < n; ++i) {
        CKyControl* pControl = GetChildControl(i);
        if (!pControl) {
            trace.ChildControl(u"pControl", u"this", i);
            return -1;
        }
        if (i == m_nFocusIndex || !IsCandidate(pControl))
            continue;
        RECT const r = pControl->GetRect();
        // With a focused child, only those sharing some of its vertical span count as beside it,
        // touching edges included. Without one, every candidate is measured from 0.
        if (bFocused && !(r.bottom >= focused.top && r.top <= focused.bottom))
            continue;
        int const d = bRight ? r.left - refX : refX - r.right;
        if (d < 0 || d > best)
            continue;
        // Earlier, farther ones stay listed: distances 100, 50 and 80 leave the first two.
        // ChooseAcross then goes by the top edge alone, so the farther of them can win.
        list.push_back(i);
        best = d;
    }
    return ChooseAcross(list, trace, [&](const RECT& r) { return r.top - refY; }, NearerInSize);
}

int CKyPanel::GetRightFocusIndex() { return FindHorizontal(true, u"CKyPanel::GetRightFocusIndex"); }
int CKyPanel::GetLeftFocusIndex() { return FindHorizontal(false, u"CKyPanel::GetLeftFocusIndex"); }

bool CKyPanel::GatherLine(Line line, std::vector<int>& list, const WCHAR* pszOperation)
{
    // The focused child is not left out here as it is in the searches, because IsInLine has to be
    // able to find it.
    return GatherChain(list, CKyTrace(KY_UNIT_PANEL, pszOperation), [&](int, const RECT& r) -> std::optional<int> {
        return line == Line::Start ? r.top - m_rcExtent.top : m_rcExtent.bottom - r.bottom;
    });
}

int CKyPanel::ChooseInLine(Line line, const WCHAR* pszOperation)
{
    std::vector<int> list;
    // The result is not tested, so with a missing child the choice is made among those gathered
    // before it. The leftmost wins, and the later of two equals.
    GatherLine(line, list, pszOperation);
    return ChooseAcross(list, CKyTrace(KY_UNIT_PANEL, pszOperation),
        [&](const RECT& r) { return r.left - m_rcExtent.left; }, [](int e, int bestE) { return e <= bestE; });
}

int CKyPanel::GetStartFocusIndex() { return ChooseInLine(Line::Start, u"CKyPanel::GetStartFocusIndex"); }
int CKyPanel::GetEndFocusIndex() { return ChooseInLine(Line::End, u"CKyPanel::GetEndFocusIndex"); }

bool CKyPanel::IsInLine(Line line, int nIndex, const WCHAR* pszOperation)
{
    std::vector<int> list;
    // No focus (-1) belongs to no line, and an incomplete list answers false even when the index
    // is already in it.
    if (nIndex == -1 || !GatherLine(line, list, pszOperation))
        return false;
    return std::find(list.begin(), list.end(), nIndex) != list.end();
}

bool CKyPanel::IsStartLine(int nIndex) { return IsInLine(Line::Start, nIndex, u"CKyPanel::IsStartLine"); }
bool CKyPanel::IsEndLine(int nIndex) { return IsInLine(Line::End, nIndex, u"CKyPanel::IsEndLine"); }

int CKyPanel::OnKeyDown(int nKey, int nData)
{
    if (m_pPopup)
        return m_pPopup->OnKeyDown(nKey, nData);
    if (m_nFocusIndex != -1) {
        // The focused child is asked first, and 0 means it used the key. An inner panel that
        // answers 1 at its edge lets this panel go on and move its own focus.
        if (CKyControl* pFocused = GetChildControl(m_nFocusIndex); pFocused && pFocused->OnKeyDown(nKey, nData) == 0)
            return 0;
    }
    if (!IsArrow(nKey))
        return CKyControl::OnKeyDown(nKey, nData);
    CBaseGUI* pGui = CBaseGUI::GetCurrentGUI();
    int nTarget = -1;
    if (!pGui || !pGui->IsFocusShown()) {
        // The first arrow only shows the focus that the screen already has here.
        if (pGui && pGui->GetFocusControl() && pGui->GetFocusPanel() == this) {
            pGui->ShowFocus(true);
            return 0;
        }
        // With no focus shown, any arrow, whatever its direction, starts at the first line.
        nTarget = GetStartFocusIndex();
    } else if (nKey == VK_LEFT_KEY) {
        nTarget = GetLeftFocusIndex();
    } else if (nKey == VK_RIGHT_KEY) {
        nTarget = GetRightFocusIndex();
    } else {
        // Up or down: past the first or last line the focus leaves an inner panel and
        // wraps round in the outermost.
        bool const bUp = nKey == VK_UP_KEY;
        if (bUp ? IsStartLine(m_nFocusIndex) : IsEndLine(m_nFocusIndex)) {
            if (GetParent()) {
                // Forgetting the index makes the next entry begin at an edge again, and the 1 lets
                // the outer panel carry on with the same key.
                m_nFocusIndex = -1;
                return 1;
            }
            nTarget = bUp ? GetEndFocusIndex() : GetStartFocusIndex();
        } else {
            nTarget = bUp ? GetUpFocusIndex() : GetDownFocusIndex();
        }
    }
    if (nTarget != -1)
        return MoveFocusTo(nTarget, nKey, nData);
    // Up or down without a target takes the focus off the child. Left and right keep it where it
    // is and only report the key as unused.
    if (nKey == VK_UP_KEY || nKey == VK_DOWN_KEY) {
        if (m_nFocusIndex != -1) {
            if (CKyControl* pFocused = GetChildControl(m_nFocusIndex))
                pFocused->SetFocus(false, true);
        }
        m_nFocusIndex = -1;
    }
    return 1;
}

int CKyPanel::MoveFocusTo(int nIndex, int nKey, int nData)
{
    if (nIndex < 0 || nIndex >= GetChildCount() || !m_children[static_cast<size_t>(nIndex)])
        return 1;
    CKyControl* pChild = m_children[static_cast<size_t>(nIndex)];
    if (CBaseGUI* pGui = CBaseGUI::GetCurrentGUI()) {
        pGui->SetFocus(this, pChild);
        pGui->ShowFocus(true);
    } else {
        m_nFocusIndex = nIndex;
    }
    // The same key goes on to a focusable inner panel, which picks its own child. Its answer is
    // returned, and this panel does not scroll.
    if (auto* pInner = dynamic_cast<CKyPanel*>(pChild); pInner && pInner->IsFocusable())
        return pInner->OnKeyDown(nKey, nData);
    auto const [first, end] = VisibleRange();
    int const last = end - 1;
    RECT const child = pChild->GetDrawRect();
    bool const bShown = m_nFocusIndex >= first && m_nFocusIndex <= last && child.top >= m_rcDraw.top
        && child.bottom <= m_rcDraw.bottom;
    int nTarget = 0;
    if (nKey == VK_UP_KEY) {
        if (bShown)
            return 0;
        // Scroll positions are negative as the content moves up. An extent top of 0 and a child
        // top of 300 give -290, which leaves the child 10 pixels below the top edge; the first
        // line goes fully back to 0.
        nTarget = IsStartLine(nIndex) ? 0 : m_rcExtent.top - pChild->GetRect().top + 10;
    } else if (nKey == VK_DOWN_KEY) {
        if (bShown)
            return 0;
        // Below the first line, a drawn bottom of 400 and a child bottom of 500 give -110, so the
        // child ends at 390, 10 pixels above the edge.
        nTarget = IsStartLine(nIndex) ? 0 : m_rcDraw.bottom - pChild->GetRect().bottom - 10;
    } else {
        return 0;
    }
    m_gesture.ScrollGestureTo(nTarget, true, true);
    return 0;
}
