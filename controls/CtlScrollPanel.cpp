/*
 * Shows a window onto a content panel that may be taller, and keeps the scroll offset, the focus
 * and the bar in step. The offset lives in the content's layout element, and the window and
 * content rectangles are read back from there. Requests set flags and post one message; Relayout
 * consumes the flags in a fixed order: solve the layout, restore the focus, scroll the focused
 * child into view, place the bar. Keys and ScrollBy change the offset at once. Much of this needs
 * a solved layout and does nothing, or yields an empty rectangle, without one.
 */
#include "controls/CtlScrollPanel.h"

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "layouts/ScreenLayouts.h"

#include <algorithm>

namespace {

// OnBarTick counts this down to 0 and hides the bar on the tick after that, the 21st with no
// scrolling in between.
constexpr int32_t BAR_SHOWN_TICKS = 20;

} // namespace

CtlScrollPanel::CtlScrollPanel() = default;

CtlScrollPanel::~CtlScrollPanel()
{
    BeginDestroy();
    UnsubscribeTick();
    // The watch is a member, so it has to leave the tracked control's list before this object
    // goes; otherwise that control's end would call into freed memory.
    if (m_trackedWatch.IsConnected())
        m_trackedWatch.GetList()->Disconnect(&m_trackedWatch);
    m_layoutHandler.Clear();
    m_pTracked = nullptr;
    // The scrolled controls let go of their elements before the tree goes.
    DeleteOwnedObject(m_pContent);
    DeleteOwnedObject(m_pBar);
    m_innerLayout = nullptr;
    // The message is a member too and may still be queued.
    if (CAppUi* pApp = GetAppUi())
        pApp->RemoveMessage(&m_relayoutMessage);
}

CtlScrollPanel* CtlScrollPanel::Create(CControl* pParent) { return CreateControl<CtlScrollPanel>(pParent); }

void CtlScrollPanel::Init(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    SetDefaultBackground();
    m_innerLayout = CreateLayoutRoot();
    LayoutScrollPanel(m_innerLayout.Get());
    // Both elements are borrowed from the inner tree and are valid only as long as m_innerLayout
    // holds it.
    m_pBarElement = FindLayoutElement(m_innerLayout.Get(), 27, -1);
    m_pContentElement = FindLayoutElement(m_innerLayout.Get(), 28, -1);
    ResetLayoutConditions(m_innerLayout.Get());

    m_pContent = CtlPanel::Create(this);
    m_pContent->BindLayout(m_pContentElement);
    m_pContent->SetDefaultBackground();
    // The up and down keys have to reach this panel's OnInput, which scrolls as well as moving the
    // focus; the content panel would only move the focus.
    m_pContent->DisableFocusKeys();

    m_pBar = CtlScrollBar::Create(this, 0, 100, 0, 30, CtlScrollBar::VERTICAL, 0);
    m_pBar->BindLayout(m_pBarElement);
    m_pBar->SetTransparent(1);
    m_pBar->Show(false);

    m_trackedWatch = CDelegate(this, 0, &TrackedDied);
    // From here on OnChildAdded panics on a further direct child: the content and the bar are the
    // only ones, and rows belong under the content.
    m_bBuilding = 0;
}

// ---------------------------------------------------------------------------------------
// Operations

void CtlScrollPanel::RequestRelayout()
{
    m_bRelayoutRequested = 1;
    PostRelayout();
}

void CtlScrollPanel::PostRelayout()
{
    // Several requests before the message runs end in one relayout.
    if (!m_relayoutMessage.IsQueued())
        m_relayoutMessage.Post();
}

void CtlScrollPanel::SetScrollBarImages(int32_t nThumbBegin, int32_t nThumbMiddle, int32_t nThumbEnd,
    int32_t nTrackBegin, int32_t nTrackMiddle, int32_t nTrackEnd)
{
    m_pBar->SetImages(nThumbBegin, nThumbMiddle, nThumbEnd, nTrackBegin, nTrackMiddle, nTrackEnd);
}

void CtlScrollPanel::SetLayoutHandler(const CDelegate& handler) { m_layoutHandler = handler; }

// In the content's own frame, so the top is the scroll offset: a window 400 high scrolled by 300
// gives 300 to 700.
RECT CtlScrollPanel::GetWindowOnContent() const
{
    if (!m_pContentElement || !IsLayoutSolved(m_pContentElement))
        return {};
    return GetLayoutRect(m_pContentElement, LayoutFrameContent);
}

RECT CtlScrollPanel::GetContentExtent() const
{
    if (!m_pContentElement || !IsLayoutSolved(m_pContentElement))
        return {};
    return GetLayoutContentBounds(m_pContentElement, LayoutFrameContent);
}

int32_t CtlScrollPanel::GetScrollOffset() const { return m_pContentElement ? m_pContentElement->m_nScrollY : 0; }

// Only the scrolled controls that were in view or come into view move: the others keep
// their windows where they were, out of sight and out of the pen's reach, until a scroll or
// a relayout brings them into view. A step of a long list thus costs what the rows in view
// cost, not what all of them do.
void CtlScrollPanel::ScrollTo(int32_t nTop) { SetLayoutScrollInView(m_pContentElement, 0, nTop); }

void CtlScrollPanel::UpdateBarPosition()
{
    RECT const v = GetWindowOnContent();
    RECT const e = GetContentExtent();
    m_pBar->SetContentOffset(RectHeight(e), v.top, RectHeight(v));
}

void CtlScrollPanel::ScrollBy(int32_t dy)
{
    if (!IsLayoutSolved(m_pContentElement))
        return;
    int32_t const nOld = GetScrollOffset();
    int32_t const y = nOld + dy;
    if (y < 0) {
        ScrollTo(0);
        PlayFeedback(5);
    } else {
        ScrollTo(y);
        // The lower end shows only by its effect: a step that leaves the offset as it was has
        // reached it and gets feedback 5, like one running past the top. A step of 0 counts as a
        // normal one.
        PlayFeedback(dy != 0 && GetScrollOffset() == nOld ? 5 : 4);
    }
    if (m_bBarNeeded) {
        UpdateBarPosition();
        m_nBarCountdown = BAR_SHOWN_TICKS;
        m_pBar->Show(true);
    }
    Invalidate();
}

void CtlScrollPanel::ScrollByThunk(CDelegate* pDelegate, void* pTarget)
{
    static_cast<CtlScrollPanel*>(pTarget)->ScrollBy(pDelegate->GetArg());
}

// ---------------------------------------------------------------------------------------
// Relayout

CControl* CtlScrollPanel::ContentChildOf(CControl* pControl) const
{
    // The focus may sit deep inside a row, but scrolling works on whole rows, so this climbs to
    // the direct child of the content. A null control or one outside the content gives null.
    for (CControl* c = pControl; c; c = c->GetParent())
        if (c->GetParent() == m_pContent)
            return c;
    return nullptr;
}

RECT CtlScrollPanel::PlaceOf(CControl* pChild) const
{
    CLayoutNode* pElement = pChild ? pChild->GetLayout() : nullptr;
    if (!pElement || !IsLayoutSolved(pElement) || !IsLayoutSolved(m_pContentElement))
        return {};
    // In the frame of the window onto the content, whatever the element's depth below #28.
    RECT const rcOuter = GetLayoutRect(pElement, LayoutFrameOuter);
    return ConvertLayoutRect(m_pContentElement, rcOuter, LayoutFrameOuter, LayoutFrameContent);
}

void CtlScrollPanel::Relayout()
{
    for (CControl* c = m_pContent->GetFirstChild(); c; c = c->GetNextSibling())
        Assert(c->GetLayout() != nullptr && IsLayoutAncestorOrSelf(c->GetLayout(), m_pContentElement),
            u"CtlScrollPanel", 110);
    RECT const rcOld = GetWindowOnContent();
    CLayoutNode* pRoot = m_innerLayout.Get();

    if (m_bRelayoutRequested) {
        // Cleared before the work, so that a request made by the layout handler below survives for
        // the next pass.
        m_bRelayoutRequested = 0;
        SetLayoutCondition(pRoot, 1, 0);
        m_bBarNeeded = 0;
        // Notifications are held back until the bar knows its new page, then sent by
        // NotifyLayoutChanged. They have to be on again on both ways out, or later layout changes
        // would go unheard.
        SetLayoutNotifications(pRoot, false);
        try {
            ApplyInnerLayout(this, pRoot);
        } catch (...) {
            SetLayoutNotifications(pRoot, true);
            throw;
        }
        SetLayoutNotifications(pRoot, true);
        RECT const v = GetWindowOnContent();
        RECT const e = GetContentExtent();
        m_pBar->SetContentSize(RectHeight(e), RectHeight(v));
        m_bBarNeeded = RectHeight(e) > RectHeight(v) ? 1 : 0;
        m_pBar->SetChangeHandler(CDelegate());
        NotifyLayoutChanged(pRoot);
        m_layoutHandler.Invoke();
        if (m_bBarNeeded) {
            SubscribeTick();
        } else {
            UnsubscribeTick();
            m_nBarCountdown = 0;
            m_pBar->Show(false);
        }
    }

    if (m_bRefocusTracked) {
        // The flag is cleared first because SetFocus can lead to OnFocus, which may set it again.
        // This step precedes the scrolling below, which looks up the focused control.
        m_bRefocusTracked = 0;
        if (m_pTracked)
            m_pTracked->SetFocus();
    }

    if (!IsLayoutSolved(m_pContentElement))
        return;
    bool bScrolled = false;
    if (m_bScrollFocusIntoView) {
        m_bScrollFocusIntoView = 0;
        bScrolled = true;
        CAppUi* pShell = GetAppUi();
        // Moves the window only as far as the child needs. With the window at 300 to 700, a child
        // at 650 to 750 gives top 350 and one at 250 to 290 gives 250; a child without an area
        // leaves the top alone.
        CControl* pChild = ContentChildOf(pShell ? pShell->GetFocusedControl() : nullptr);
        RECT const r = PlaceOf(pChild);
        RECT const v = GetWindowOnContent();
        int32_t nTop = v.top;
        if (RectHasArea(r)) {
            if (r.top < nTop)
                nTop = r.top;
            // Then the bottom, so that a child taller than the window ends at its bottom.
            if (r.bottom > nTop + RectHeight(v))
                nTop = r.bottom - RectHeight(v);
        }
        ScrollTo(nTop);
    }
    UpdateBarPosition();
    // rcOld was taken before the layout was solved, so a change from either the relayout or the
    // scroll counts.
    if (bScrolled && RectDiffers(GetWindowOnContent(), rcOld))
        Invalidate();
}

// ---------------------------------------------------------------------------------------
// Tick and tracking

void CtlScrollPanel::SubscribeTick()
{
    if (!m_tickListener.IsSubscribed())
        GetTickChannel()->Subscribe(&m_tickListener);
}

void CtlScrollPanel::UnsubscribeTick()
{
    // The destructor comes through here too, possibly when the application's UI no longer exists;
    // the channel is then left alone.
    if (m_tickListener.IsSubscribed() && AppUiExists())
        GetTickChannel()->Unsubscribe(&m_tickListener);
}

void CtlScrollPanel::OnBarTick()
{
    if (m_nBarCountdown <= 0)
        m_pBar->Show(false);
    else
        --m_nBarCountdown;
}

void CtlScrollPanel::Track(CControl* pControl)
{
    // There is a single watch, so it has to leave the old control's list before it joins the new
    // one's. A null control just ends the tracking.
    if (m_trackedWatch.IsConnected())
        m_trackedWatch.GetList()->Disconnect(&m_trackedWatch);
    m_pTracked = pControl;
    if (pControl)
        pControl->AddDestroyHandler(&m_trackedWatch);
}

void CtlScrollPanel::TrackedDied(CDelegate*, void* pTarget) { static_cast<CtlScrollPanel*>(pTarget)->m_pTracked = nullptr; }

// ---------------------------------------------------------------------------------------
// Notifications

void CtlScrollPanel::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    if (!RectSizeDiffers(rcNew, rcOld))
        return;
    m_bRelayoutRequested = 1;
    m_bScrollFocusIntoView = 1;
    // Run directly rather than posted, so that the content fits the new size before the next
    // drawing. The layout handler runs inside it and once more below, after the scroll and the bar
    // are settled, so it has to bear being called twice.
    Relayout();
    m_layoutHandler.Invoke();
    Invalidate();
}

void CtlScrollPanel::OnFocus(bool bGained, CControl* pPrevious, CControl* pNew)
{
    if (bGained) {
        // A new focus without a visible area does not replace the tracked control; the posted
        // relayout gives the focus back to that one instead.
        if (!m_pTracked || (pNew && pNew->HasVisibleArea()))
            Track(pNew);
        else
            m_bRefocusTracked = 1;
        m_bScrollFocusIntoView = 1;
        PostRelayout();
        return;
    }
    if (pPrevious && m_pContent && pPrevious->IsDescendantOf(m_pContent))
        Track(pPrevious);
}

void CtlScrollPanel::OnChildAdded(CControl* pChild)
{
    // Only the panel's own children: the rows created under the content come through here
    // too, passed on by the content panel.
    if (!m_bBuilding && pChild->GetParent() == this)
        Panic(u"CtlScrollPanel", 49);
    CtlPanel::OnChildAdded(pChild);
}

// Leaves out the base class's work: removing rows neither disables this panel nor reaches the
// enclosing controls.
void CtlScrollPanel::OnChildRemoved(CControl*) { }

void CtlScrollPanel::OnDisplayChange(const RECT&)
{
    if (GetLayout())
        return;
    ApplyInnerLayout(this, m_innerLayout.Get());
    m_layoutHandler.Invoke();
}

// ---------------------------------------------------------------------------------------
// Keys

bool CtlScrollPanel::OnInput(const InputEvent* pEvent)
{
    if (pEvent->m_nCode == INPUT_PEN)
        return true;
    bool const bUp = pEvent->m_nCode == VK_UP;
    // Everything else (Escape, Enter, the soft keys, releases) belongs to the enclosing
    // controls and the application.
    if (!pEvent->m_bDown || (!bUp && pEvent->m_nCode != VK_DOWN))
        return false;
    if (!IsLayoutSolved(m_pContentElement))
        return false;

    // An eighth of the application window or a quarter of this panel, whichever is less: 800 and
    // 300 high give min(100, 75) = 75. The floor of 1 keeps a tiny panel scrolling.
    int32_t const nStep = std::max(1, std::min(RectHeight(GetAppWindowRect()) / 8, RectHeight(GetClientRect()) / 4));
    RECT const v = GetWindowOnContent();
    int32_t const nHeight = RectHeight(v);
    CAppUi* pShell = GetAppUi();
    CControl* pChild = ContentChildOf(pShell ? pShell->GetFocusedControl() : nullptr);
    RECT const r = PlaceOf(pChild);
    CControl* pNext = nullptr;
    if (pChild) {
        pNext = bUp ? pChild->PreviousFocusable() : pChild->NextFocusable();
        if (pNext && !pNext->IsDescendantOf(this))
            pNext = nullptr;
    }
    RECT const q = PlaceOf(ContentChildOf(pNext));
    // v is the window now, w the window after one plain step; the next control's row q is compared
    // with both.
    RECT w = v;
    w.top += bUp ? -nStep : nStep;
    w.bottom += bUp ? -nStep : nStep;

    bool bFocusMoved = false;
    auto MoveFocus = [&] {
        pNext->SetFocus();
        // OnFocus can keep the earlier control when pNext is still out of view; tracking pNext
        // afterwards makes a pending refocus go to it.
        Track(pNext);
        bFocusMoved = true;
    };
    // The plain step stands when there is no next control or it lies beyond the step: the content
    // scrolls and the focus stays. A missing pNext gives an empty q, so the branches that move the
    // focus have a control to move to.
    int32_t nTop = w.top;
    if (!RectHasArea(q)) {
        nTop = w.top;
    } else if (RectsOverlap(q, v) || RectsOverlap(q, w)) {
        MoveFocus();
        // Scrolls just enough to show the row: with v at 300 to 700 and q at 720 to 780, the top
        // goes from 300 to 380.
        nTop = q.top < v.top ? q.top : v.top;
        if (q.bottom > nTop + nHeight)
            nTop += q.bottom - (nTop + nHeight);
    } else if (RectHasArea(r) && r.bottom <= v.top && q.bottom <= v.top && !bUp) {
        // The focus was left behind above the window: pressing down takes it to the next row and
        // puts that row at the window's top.
        MoveFocus();
        nTop = q.top;
    } else if (RectHasArea(r) && r.top >= v.bottom && q.top >= v.bottom && bUp) {
        MoveFocus();
        // The mirror case for up. It comes to q.bottom less the window's height, so the row ends
        // at the window's bottom.
        nTop = w.top + (q.bottom - w.bottom);
    }

    int32_t const nOld = GetScrollOffset();
    ScrollTo(nTop);
    // Neither the offset nor the focus moved, so the end is reached and the key is left to the
    // enclosing controls.
    if (GetScrollOffset() == nOld && !bFocusMoved)
        return false;
    UpdateBarPosition();
    // What no control covers after the step (the space between and after them) would keep
    // what was drawn there before.
    if (GetScrollOffset() != nOld)
        Invalidate();
    return true;
}
