#pragma once
// The toolkit's scrolling container. It shows a content panel (GetContent, the parent of
// every scrolled control) through a window onto its content: element #28 of its own tree
// (LayoutScrollPanel), below which the owner declares the scrolled elements
// (GetContentLayout) and binds every child of the content panel. It scrolls vertically
// by the up and down keys (which also move the focus among the content's children), by
// the pen drags a view routes to ScrollBy, and by itself whenever the focus moves to a
// child out of view. While the content is taller than the window the vertical bar (#27)
// shows during scrolling and hides 20 ticks after.
//
// Changes to the content are laid out by one deferred relayout however many were asked
// for (RequestRelayout); a resize lays out at once. Every child of the content panel must
// be bound inside #28 by then (assertion CtlScrollPanel 110), and nothing but the content
// panel and the bar may be created directly under the scroll panel (CtlScrollPanel 49).
// The pen and the up and down presses stop at the panel; every other key climbs on to
// its parent. UI thread only.

#include "controls/CtlPanel.h"
#include "controls/CtlScrollBar.h"

class CtlScrollPanel : public CtlPanel {
public:
    CtlScrollPanel();
    ~CtlScrollPanel() override;

    static CtlScrollPanel* Create(CControl* pParent);
    void Init(CControl* pParent);

    CtlPanel* GetContent() const { return m_pContent; }
    // #28 of the panel's tree.
    CLayoutNode* GetContentLayout() const { return m_pContentElement; }
    CLayoutNode* GetInnerLayout() const { return m_innerLayout.Get(); }
    CtlScrollBar* GetScrollBar() const { return m_pBar; }
    // Posts the relayout unless it is queued already.
    void RequestRelayout();
    // The bar's thumb pictures and track (views: 37, 38, 39 and no track).
    void SetScrollBarImages(int32_t nThumbBegin, int32_t nThumbMiddle, int32_t nThumbEnd, int32_t nTrackBegin,
        int32_t nTrackMiddle, int32_t nTrackEnd);
    // Invoke() after every relayout.
    void SetLayoutHandler(const CDelegate& handler);
    // Scrolls by dy pixels (clamped by the layout): feedback 5 at either end, 4 otherwise;
    // shows the bar for 20 ticks while the content is taller than the window.
    void ScrollBy(int32_t dy);
    // The drag-to-scroll handler for CControl::SetScrollHandler (its target is the panel):
    // scrolls by each drag's distance, which arrives in the bound argument (upwards
    // positive, so a drag upwards shows what lies below).
    static void ScrollByThunk(CDelegate* pDelegate, void* pTarget);
    CDelegate MakeScrollHandler() { return CDelegate(this, 0, &ScrollByThunk); }

    // Where the window onto the content lies: its top is the scroll offset.
    RECT GetWindowOnContent() const;
    RECT GetContentExtent() const;
    int32_t GetScrollOffset() const;
    bool IsBarNeeded() const { return m_bBarNeeded != 0; }
    int32_t GetBarCountdown() const { return m_nBarCountdown; }
    CControl* GetTrackedControl() const { return m_pTracked; }
    bool IsRelayoutQueued() const { return m_relayoutMessage.IsQueued(); }

    // Pen events are handled; the up and down presses move the window and the focus and
    // are handled unless neither moved; every other event is left to the parent.
    bool OnInput(const InputEvent* pEvent) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew) override;
    void OnChildAdded(CControl* pChild) override;
    void OnChildRemoved(CControl* pChild) override;
    void OnDisplayChange(const RECT& rcShell) override;

    // The deferred relayout's work; also run at once by a resize.
    void Relayout();

private:
    class CRelayoutMessage : public CEventMessage {
    public:
        explicit CRelayoutMessage(CtlScrollPanel* pPanel)
            : CEventMessage(true)
            , m_pPanel(pPanel)
        {
        }
        void Execute() override { m_pPanel->Relayout(); }

    private:
        CtlScrollPanel* m_pPanel;
    };
    class CBarTickListener : public CEventListener {
    public:
        explicit CBarTickListener(CtlScrollPanel* pPanel)
            : m_pPanel(pPanel)
        {
        }
        void OnEvent(void*) override { m_pPanel->OnBarTick(); }

    private:
        CtlScrollPanel* m_pPanel;
    };

    void OnBarTick();
    static void TrackedDied(CDelegate* pDelegate, void* pTarget);
    void Track(CControl* pControl);
    void PostRelayout();
    void SubscribeTick();
    void UnsubscribeTick();
    // The content panel's direct child that holds the control, or none.
    CControl* ContentChildOf(CControl* pControl) const;
    // Where a content child lies in the coordinates of the window onto the content.
    RECT PlaceOf(CControl* pChild) const;
    void ScrollTo(int32_t nTop);
    void UpdateBarPosition();

    CRelayoutMessage m_relayoutMessage { this };
    CBarTickListener m_tickListener { this };
    CtlPanel* m_pContent { nullptr };
    CtlScrollBar* m_pBar { nullptr };
    CControl* m_pTracked { nullptr };
    CRefPtr<CLayoutNode> m_innerLayout;
    CLayoutNode* m_pBarElement { nullptr };
    CLayoutNode* m_pContentElement { nullptr };
    uint8_t m_bBuilding { 1 };
    uint8_t m_bRelayoutRequested { 0 };
    uint8_t m_bScrollFocusIntoView { 0 };
    uint8_t m_bRefocusTracked { 0 };
    uint8_t m_bBarNeeded { 0 };
    int32_t m_nBarCountdown { 0 };
    CDelegate m_trackedWatch;
    CDelegate m_layoutHandler;
};
