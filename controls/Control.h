#pragma once
// The base of every control, view and dialog and of the application shell: one window in
// a tree of controls. The shell's main window is the root; its direct children (the view,
// the dialogs, the bars) paint their own windows through the one back buffer, and every
// control below them is drawn into their paint pass. A control has a focus layer: input
// reaches it only while its layer is at least the shell's modal layer (or it takes input
// at any layer). Pen presses that no control handles climb to the parents, keys too; a
// press's moves are offered first as drags (OnScroll), so a drag is told from a tap.
//
// A subclass overrides the virtual operations it needs (they are listed in the order of
// the toolkit's table of operations); the base does nothing in them unless said. Controls
// are made by a static create operation of their class (construct, then Create under the
// parent) and deleted by their parent, their owner or a deferred message; they are never
// deleted by reference counting while in a tree. Every destructor of a subclass begins
// with BeginDestroy. UI thread only.

#include "platform/windows/window.h"
#include "shell/Graphics.h"
#include "shell/Events.h"
#include "shell/layout.h"
#include "shell/wrappers.h"

#include <memory>

class CAppUi;
class CPaintMessage;

// Input codes: 1 the pen; otherwise a virtual key (13 Enter, 0x25 to 0x28 the arrows,
// 112 and 113 the soft keys, 257 and 258 the soft-key buttons).
inline constexpr int32_t INPUT_PEN = 1;
inline constexpr int32_t INPUT_SOFT_KEY_BUTTON_LEFT = 257;
inline constexpr int32_t INPUT_SOFT_KEY_BUTTON_RIGHT = 258;

struct InputEvent {
    uint8_t m_bDown { 0 }; // 1 press, 0 release
    int32_t m_nCode { 0 };
    // Control coordinates for the pen, 0 for keys.
    int32_t m_nX { 0 };
    int32_t m_nY { 0 };
};

// Enable states.
inline constexpr int32_t ENABLE_STATE_ENABLED = 0;
inline constexpr int32_t ENABLE_STATE_SELF_DISABLED = 1;
inline constexpr int32_t ENABLE_STATE_PARENT_DISABLED = 2;

// Directions of the focus links.
enum class FocusDirection : int32_t { Left, Right, Up, Down };

class CControl : public CRefCounted, public CLayoutClient {
public:
    // Disabled (state 1), visible, without a window.
    CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;
    // Destroy signal, parent invalidated, children deleted (last first), focus passed to
    // the parent, unlinked, capture released, layout detached, window destroyed.
    ~CControl() override;

    // --- The virtual operations, in the toolkit's order.
    // Creates the window (class "VIREKOCTL" when none is given) under the parent's window,
    // or a top-level window without a parent, and attaches to the parent. A control that
    // has a parent already is an assertion failure (Control 142); error 7 when the window
    // or its "THIS" property cannot be made.
    virtual void Create(CControl* pParent, const WCHAR* pszClassName, const WCHAR* pszTitle);
    // The message map shared by all controls; an override passes what it does not handle
    // to the base.
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Returns true when the event was handled.
    virtual bool OnInput(const InputEvent* pEvent);
    // A move of the pen while pressed, by nDistance pixels upwards (previous screen y minus
    // current). With a scroll handler: feedback 2 at the first step of a drag, the
    // distance into the handler's bound argument, the handler called, the drag count
    // raised by 1 (by 4 beyond 20 pixels either way); handled. Without one: not handled,
    // so the move reaches OnInput.
    virtual bool OnScroll(int32_t nDistance);
    // Draws the control into the graphics: rc is the control's rectangle and rcClip the
    // clip, both in the graphics' coordinates.
    virtual void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip);
    virtual void OnResize(const RECT& rcNew, const RECT& rcOld);
    virtual void OnShow(bool bShown);
    virtual void OnFocus(bool bGained, CControl* pPrevious, CControl* pNew);
    virtual void OnEnable(bool bEnabled, bool bWasEnabled);
    // Called by BindLayout with the new element.
    virtual void LayoutContent(CLayoutNode* pElement);
    // Called on the parent when a control is created under it or leaves it.
    virtual void OnChildAdded(CControl* pChild);
    virtual void OnChildRemoved(CControl* pChild);
    // The display changed; rcShell is the shell's window rectangle.
    virtual void OnDisplayChange(const RECT& rcShell);
    // Images must be fetched again (the resource registry's caches were emptied).
    virtual void RefreshImages();

    // --- The layout client part.
    // Places the window on the element's outer rectangle (moved into the parent's client
    // coordinates) and follows its managed visibility; invalidates after either change.
    void OnLayout(CLayoutNode* pElement) override;
    void Detach(CLayoutNode* pElement) override;

    // --- Tree and geometry.
    HWND GetWindow() const { return m_hWnd; }
    CControl* GetParent() const { return m_pParent; }
    CControl* GetRootControl() const { return m_pRootControl; }
    CControl* GetFirstChild() const { return m_pFirstChild; }
    CControl* GetLastChild() const { return m_pLastChild; }
    CControl* GetNextSibling() const { return m_pNextSibling; }
    CControl* GetPreviousSibling() const { return m_pPreviousSibling; }
    // The control becomes the last child of pParent (which must not be being destroyed:
    // Control 822), takes its focus layer, and is drawn by its ancestor inside the shell's
    // tree unless it is a direct child of the shell.
    void AttachToParent(CControl* pParent);
    void RemoveFromParent();
    // Flags the control and all its descendants as being destroyed: invalidation,
    // painting and message handling skip them from then on.
    void BeginDestroy();
    bool IsBeingDestroyed() const { return m_bBeingDestroyed != 0; }
    // Last among its siblings (drawn over them), its window restacked, invalidated.
    void BringToFront();
    const RECT& GetRect() const { return m_rcWindow; }
    RECT GetClientRect() const { return { 0, 0, RectWidth(m_rcWindow), RectHeight(m_rcWindow) }; }
    // The window rectangle in screen coordinates.
    RECT GetScreenRect() const;
    // Moves the window (no repaint); the rectangle is stored when the window reports the
    // move. Error 7 on failure.
    void SetWindowRect(const RECT& rc);
    // The part of rc (control coordinates) that the control's and every ancestor's screen
    // rectangle leave visible, in control coordinates; {0, 0, 0, 0} when none.
    RECT GetVisibleRect(const RECT& rc) const;
    bool HasVisibleArea() const;
    // The control itself or one of its ancestors is pAncestor.
    bool IsDescendantOf(const CControl* pAncestor) const;
    // A drawing context on the window's device context; error 7 without one.
    CRefPtr<CGraphics> CreateGraphics();

    // --- Painting.
    // Marks rc (control coordinates; {0, 0, 0, 0} = the whole control) for repainting and
    // posts the paint message to the end of the deferred queue. A control drawn by its
    // ancestor passes the area to its parent. Ignored when hidden or being destroyed.
    void Invalidate(const RECT& rc = RECT {});
    const RECT& GetDirtyRect() const { return m_rcDirty; }
    // The paint pass (what the paint message runs): the dirty area's visible part drawn
    // into the back buffer and copied to the screen in one blit.
    void Paint();
    // Draws the control and, with bRecurse, its visible children (only those drawn by
    // their ancestor when bOnlyAncestorDrawn), each with its clip nested in the parent's.
    static void DrawTree(CControl* pControl, CGraphics* pGraphics, const RECT& rc, const RECT& rcClip, bool bRecurse,
        bool bOnlyAncestorDrawn);
    // Draws what lies under this control: its parent's whole tree placed so that this
    // control's rectangle lands on rc. Without a parent an assertion failure (Control 762).
    void DrawParentBackground(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip);
    // 1: the control has a window for input but is drawn in its ancestor's paint pass.
    void SetTransparent(uint8_t bTransparent);
    bool IsDrawnByAncestor() const { return m_bTransparent != 0; }
    bool PaintsItself() const { return m_bTransparent == 0 || m_pParent == nullptr; }

    // --- State.
    // Only for a control with a parent. Hiding the focused control passes the focus to the
    // next focusable control of its layer, else the previous one, else the shell.
    void Show(bool bShown);
    bool IsSelfVisible() const { return m_bVisible != 0; }
    // The control and all its ancestors are visible.
    bool IsVisible() const;
    // false: state 1. true: state 0 under an enabled parent, else 2. Children follow: 0
    // goes to 2 and back, 1 stays; error codes of the children are combined (first, or 6)
    // and thrown once all were updated.
    void Enable(bool bEnabled);
    void InitEnabled() { m_nEnableState = ENABLE_STATE_ENABLED; }
    int32_t GetEnableState() const { return m_nEnableState; }
    bool IsEnabled() const { return m_nEnableState == ENABLE_STATE_ENABLED; }
    bool IsSelfEnabled() const { return m_nEnableState != ENABLE_STATE_SELF_DISABLED; }
    int32_t GetFocusLayer() const { return m_nFocusLayer; }
    void SetAnyLayerInput(bool bAny) { m_bAnyLayerInput = bAny ? 1 : 0; }
    bool TakesAnyLayerInput() const { return m_bAnyLayerInput != 0; }
    bool IsInShellTree() const { return m_bInShellTree != 0; }
    // Its focus layer is at least the shell's modal layer, it is the shell, or it takes
    // input at any layer.
    bool MayTakeInput() const;

    // --- Focus.
    // A disabled control is ignored; one below the modal layer is only remembered as its
    // layer's focus.
    void SetFocus();
    // On every control of the chain from the root to the focused control.
    bool HasFocus() const { return m_bFocused != 0; }
    // Focus the next or previous focusable control of the layer in tree order; false when
    // there is none.
    bool FocusNext(int32_t nLayer);
    bool FocusPrevious(int32_t nLayer);
    bool FocusNext() { return FocusNext(m_nFocusLayer); }
    bool FocusPrevious() { return FocusPrevious(m_nFocusLayer); }
    // Follows the links of that direction to the first control that is visible and
    // enabled, and focuses it; false when there is none.
    bool FocusLink(FocusDirection direction);
    void SetLeftNeighbor(CControl* pControl) { m_pLinkLeft = pControl; }
    void SetRightNeighbor(CControl* pControl) { m_pLinkRight = pControl; }
    void SetUpNeighbor(CControl* pControl) { m_pLinkUp = pControl; }
    void SetDownNeighbor(CControl* pControl) { m_pLinkDown = pControl; }
    CControl* GetLink(FocusDirection direction) const;
    // The focusable control before or after this one in tree order (siblings of the
    // control and then of each ancestor; an ancestor itself is never the answer).
    CControl* PreviousFocusable() const { return PreviousFocusable(m_nFocusLayer); }
    CControl* NextFocusable() const { return NextFocusable(m_nFocusLayer); }
    CControl* PreviousFocusable(int32_t nLayer) const;
    CControl* NextFocusable(int32_t nLayer) const;

    // --- Input and scrolling.
    // The delegate is connected to the destroy signal, invoked first thing when the
    // control is destroyed.
    void AddDestroyHandler(CDelegate* pDelegate);
    // Copies the delegate (target, bound argument, thunk) into the control's handler and,
    // with bDescendants, into every descendant's.
    static void SetScrollHandler(CControl* pControl, const CDelegate& handler, bool bDescendants);
    const CDelegate& GetScrollHandler() const { return m_scrollHandler; }
    // At pen release: the drag count starts again; feedback 3 when a drag had begun.
    void EndScroll();
    // The press was no drag: its drag count is below 4.
    bool IsTap() const { return m_nDragCount < 4; }
    int32_t GetDragCount() const { return m_nDragCount; }

    // --- Layout.
    // The old element lets go of the control, the new one (none: unbound) takes it, and
    // LayoutContent runs with it.
    void BindLayout(CLayoutNode* pElement);
    CLayoutNode* GetLayout() const { return m_pLayout; }
    // Pins the root of an inner tree to the control's screen rectangle and solves it
    // against the screen.
    static void ApplyInnerLayout(CControl* pControl, CLayoutNode* pRoot);

    // The control whose window this is ("THIS"), or none.
    static CControl* FromWindow(HWND hWnd);

protected:
    // For the shell's window placement: the rectangle it keeps for a top-level control.
    void StoreWindowRect(const RECT& rc) { m_rcWindow = rc; }
    void SetFocusLayerValue(int32_t nLayer) { m_nFocusLayer = nLayer; }
    // Deletes every child, last first.
    void DeleteChildren();

private:
    friend class CAppUi;
    friend class CPaintMessage;
    friend void SchedulePendingPaints(CControl* pControl);

    void InvalidateTree(const RECT& rc);
    void SetEnableState(int32_t nState);
    // Focus moves away from a control that is hidden or disabled.
    void PassFocusOn();
    void LinkAfterLastChild(CControl* pChild);
    void Unlink();

    uint8_t m_bBeingDestroyed { 0 };
    HWND m_hWnd { nullptr };
    uint32_t m_nNextChildId { 0x300 };
    CControl* m_pRootControl { nullptr };
    CControl* m_pParent { nullptr };
    CControl* m_pFirstChild { nullptr };
    CControl* m_pLastChild { nullptr };
    CControl* m_pPreviousSibling { nullptr };
    CControl* m_pNextSibling { nullptr };
    CControl* m_pLinkLeft { nullptr };
    CControl* m_pLinkRight { nullptr };
    CControl* m_pLinkUp { nullptr };
    CControl* m_pLinkDown { nullptr };
    CDelegateList m_destroySignal;
    CDelegate m_scrollHandler;
    RECT m_rcWindow {};
    RECT m_rcDirty {};
    CPaintMessage* m_pPaintMessage { nullptr };
    uint8_t m_bVisible { 1 };
    uint8_t m_bFocused { 0 };
    uint8_t m_bDrawing { 0 };
    uint8_t m_bTransparent { 0 };
    uint8_t m_bInShellTree { 0 };
    int32_t m_nEnableState { ENABLE_STATE_SELF_DISABLED };
    int32_t m_nFocusLayer { 0 };
    uint8_t m_bAnyLayerInput { 0 };
    uint8_t m_bDragBegun { 0 };
    int32_t m_nDragCount { 0 };
    CLayoutNode* m_pLayout { nullptr };
};

// The control window class: "VIREKOCTL", no styles, the white stock brush, ControlWndProc.
// Returns 0, or 7 when the class cannot be registered; registering twice is an assertion
// failure (Control 37). The instance is kept for the windows of controls.
int32_t RegisterControlClass(HINSTANCE hInstance);
void UnregisterControlClass();
HINSTANCE GetControlInstance();
inline constexpr const WCHAR* CONTROL_CLASS_NAME = u"VIREKOCTL";

// The window procedure of every control window and of the shell's main window. It finds
// the control through the window property "THIS" and runs its HandleMessage behind a
// barrier: an error code is logged and the message gets the default result; a TPanic shows
// "Runtime Panic" ("file, line: message") and quits with 1; anything else shows
// "Unhandled exception" and quits with 1.
LRESULT ControlWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Posts the event to the deferred queue for the target, and when it runs offers it to the
// target's OnInput and then to each parent until one handles it. A target destroyed before
// takes the message out of the queue.
void PostInputEvent(CControl* pTarget, const InputEvent& event);

// Re-posts the paint message of every visible control of the subtree that paints itself
// and still has a dirty area (the main loop runs it after the platform's paints).
void SchedulePendingPaints(CControl* pControl);

// Each calls the operation on the control, then on each child in order, recursively.
void BroadcastDisplayChange(CControl* pControl, const RECT& rcShell);
void RefreshImagesInTree(CControl* pControl);

// The focusable controls of a subtree: visible, enabled and in the layer (or the shell).
// FindFirstFocusable also refuses one in a layer below the modal layer.
CControl* FindFirstFocusable(CControl* pControl, int32_t nLayer);
CControl* FindLastFocusable(CControl* pControl, int32_t nLayer);

// The pen state: the control that holds the pen capture, or none.
CControl* GetPenCaptureControl();

// A toolkit control's create operation: a new T built by its Init under the parent; when
// Init throws, the half-built control is deleted before the failure passes on.
template <class T, class... TArgs>
T* CreateControl(CControl* pParent, TArgs... args)
{
    auto pControl = std::make_unique<T>();
    pControl->Init(pParent, args...);
    return pControl.release();
}
