/*
 * Implements the tree of windowed controls: window messages reach one procedure, find their object
 * through a window property, and climb from child to parent until a control handles them. Drawing
 * is deferred: Invalidate gathers a dirty rectangle on the nearest opaque control and queues its
 * paint message, whose run composes that control and its transparent descendants in the back
 * buffer and copies the result to the screen. Focus and layers are shared through the shell, pen
 * capture through file-level variables. A control needs Create before it has a window or a place
 * in the tree, and its destructor takes these apart in a fixed order.
 */
#include "controls/Control.h"

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "platform/core/text.h"
#include "shell/LinkedList.h"

#include <algorithm>
#include <cstdlib>
#include <set>

// The paint message of a control: a member message whose run is the control's paint pass.
class CPaintMessage : public CEventMessage {
public:
    // The true marks a message that belongs to its control, which deletes it in its destructor;
    // the input message below passes false and is left to the queue.
    explicit CPaintMessage(CControl* pControl)
        : CEventMessage(true)
        , m_pControl(pControl)
    {
    }
    void Execute() override { m_pControl->Paint(); }

private:
    // Not owned. It stays valid because the control deletes this message before it is gone itself.
    CControl* m_pControl;
};

namespace {

// The window property that leads from a window handle back to its control. Create sets it, and
// either WM_DESTROY or the destructor removes it.
constexpr const WCHAR* THIS_PROPERTY = u"THIS";

// The pen state, one for the process.
CControl* s_pCapture = nullptr;
// Screen coordinates, since the scroll distance must not change when the content moves under the
// pen.
POINT s_ptLastScreen {};
// In the client coordinates of the control that has the pen capture; an equal position means the
// pen has not moved for that control.
POINT s_ptLastClient {};

bool s_bClassRegistered = false;
HINSTANCE s_hInstance = nullptr;

// The top-level control whose window is being made: its messages come before "THIS" is set.
CControl* s_pCreating = nullptr;

// An inverted rectangle counts as empty too, so an intersection without overlap needs no special
// case.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Invalidate takes the all-zero rectangle to mean the whole client area, which is a different
// question from being empty.
bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
RECT Offset(const RECT& r, int32_t dx, int32_t dy) { return { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy }; }

// The screen origin of a control's client area.
POINT ScreenOrigin(const CControl* pControl)
{
    // The window's top left serves as the client origin, which holds for the child windows Create
    // makes: their style has neither border nor caption.
    RECT const rc = pControl->GetScreenRect();
    return { rc.left, rc.top };
}

void ReleasePenCapture()
{
    // Cleared before the platform call, so that a message sent by the release already finds no
    // owner.
    s_pCapture = nullptr;
    ::ReleaseCapture();
}

// The shell when it exists and is not being torn down, else none.
CAppUi* LiveShell()
{
    // While the shell goes down its children still run their destructors, and these must not make
    // it restack windows or recompute layers.
    CAppUi* pShell = GetAppUi();
    return pShell && !pShell->IsBeingDestroyed() ? pShell : nullptr;
}

// The null test matters when there is no shell: two null pointers would otherwise compare equal.
bool IsShell(const CControl* pControl) { return pControl && pControl == static_cast<CControl*>(GetAppUi()); }

int32_t ModalLayer()
{
    // Without a shell the modal layer is 0, so controls of layer 0 and above may take input.
    CAppUi* pShell = GetAppUi();
    return pShell ? pShell->GetModalLayer() : 0;
}

// A candidate for the focus: visible, enabled, and in the layer (the shell always is).
bool IsCandidate(const CControl* pControl, int32_t nLayer)
{
    // The shell passes whatever its layer, so that a search for a dialog's layer that starts at
    // the shell can get down to its children.
    return pControl->IsVisible() && pControl->IsEnabled() && (pControl->GetFocusLayer() == nLayer || IsShell(pControl));
}

// The input message that waits in the queue for its target.
class CInputEventMessage : public CEventMessage {
public:
    CInputEventMessage(CControl* pTarget, const InputEvent& event)
        : CEventMessage(false)
        , m_event(event)
        , m_pTarget(pTarget)
        , m_targetDied(this, 0, &TargetDied)
    {
        // Ties the message to its target: if the control goes while the event still waits,
        // TargetDied removes the event from the queue.
        pTarget->AddDestroyHandler(&m_targetDied);
    }
    ~CInputEventMessage() override
    {
        // The delegate is a member of this message, so the target's list must let go of it before
        // its memory is freed.
        if (m_targetDied.IsConnected())
            m_targetDied.GetList()->Disconnect(&m_targetDied);
    }
    void Execute() override
    {
        // Set before the first handler runs. A target that dies from here on makes TargetDied
        // clear the pointer instead of cancelling, and so deleting, the message that is running.
        m_bDone = 1;
        // A handler may end its control (a button that closes its dialog): the event goes
        // with it, and every control above was the dead one's ancestor or is gone too.
        for (CControl* pControl = m_pTarget; pControl && m_pTarget; pControl = pControl->GetParent())
            if (pControl->OnInput(&m_event) || !m_pTarget)
                break;
    }

private:
    static void TargetDied(CDelegate*, void* pTarget)
    {
        auto* pMessage = static_cast<CInputEventMessage*>(pTarget);
        // While it runs, the queue deletes it when it is done.
        if (pMessage->m_bDone) {
            // Execute tests this pointer after every handler and ends its climb when it is null.
            pMessage->m_pTarget = nullptr;
            return;
        }
        // Cancelling a heap message deletes it, which disconnects this delegate.
        pMessage->Cancel();
    }

    // A copy, since the caller's event may be gone by the time the queue runs the message.
    InputEvent m_event;
    CControl* m_pTarget;
    CDelegate m_targetDied;
    uint8_t m_bDone { 0 };
};

} // namespace

// ---------------------------------------------------------------------------------------
// Class and procedure

int32_t RegisterControlClass(HINSTANCE hInstance)
{
    // Registering again is allowed after UnregisterControlClass, not before.
    Assert(!s_bClassRegistered, u"Control", 37);
    WNDCLASSW wc {};
    wc.lpfnWndProc = ControlWndProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = CONTROL_CLASS_NAME;
    // A failure comes back as a code and leaves the flag clear, so a later UnregisterControlClass
    // does nothing.
    if (!RegisterClassW(&wc))
        return Env::ESysFailure;
    s_bClassRegistered = true;
    // Kept for Create, which passes it for every window, and for the unregistering.
    s_hInstance = hInstance;
    return 0;
}

void UnregisterControlClass()
{
    if (!s_bClassRegistered)
        return;
    UnregisterClassW(CONTROL_CLASS_NAME, s_hInstance);
    s_bClassRegistered = false;
}

HINSTANCE GetControlInstance() { return s_hInstance; }

// None for a null handle and for a window without the property, such as one still being created.
CControl* CControl::FromWindow(HWND hWnd) { return hWnd ? static_cast<CControl*>(GetPropW(hWnd, THIS_PROPERTY)) : nullptr; }

// No exception may pass through the platform's frames that call this procedure, so each kind ends
// here. A system error is logged and the message gets its default handling; a panic or an unknown
// exception is shown in a message box and ends the message loop with exit code 1.
LRESULT ControlWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CControl* pControl = CControl::FromWindow(hWnd);
    if (!pControl) {
        // The shell's own window talks before its property is set.
        CAppUi* pShell = GetAppUi();
        // During CreateWindowExW the shell has no handle stored yet, so its window cannot be told
        // by handle; s_pCreating stands in until Create has set the property.
        if (pShell && (pShell->GetWindow() == hWnd || s_pCreating == pShell))
            pControl = pShell;
        else
            return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    try {
        return pControl->HandleMessage(uMsg, wParam, lParam);
    } catch (Env::TSysErrorCode code) {
        DebugLog(u"[VIREKO] Error code %d dropped while handling window message 0x%04X\n", static_cast<int>(code), uMsg);
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    } catch (const TPanic& panic) {
        std::u16string text = panic.m_pszFile ? panic.m_pszFile : u"";
        text += FormatWideString(u", %d: ", panic.m_nLine);
        if (panic.m_pszMessage)
            text += panic.m_pszMessage;
        MessageBoxW(nullptr, text.c_str(), u"Runtime Panic", MB_ICONHAND);
        PostQuitMessage(1);
        return 0;
    } catch (...) {
        CControl* pRoot = pControl->GetRootControl();
        MessageBoxW(pRoot ? pRoot->GetWindow() : nullptr, u"Unhandled exception", u"Error", MB_ICONHAND);
        PostQuitMessage(1);
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------
// Life

CControl::CControl() = default;

// The derived destructors have already run, so virtual calls from here reach this class's
// versions. The control stays linked to its parent until the focus has been handed over, and its
// window goes after its children and its links.
CControl::~CControl()
{
    // Marks the whole subtree first, so that messages, invalidations and paints set off by the
    // steps below find the mark and return.
    BeginDestroy();
    // The handlers run while the parent and child links still stand.
    m_destroySignal.InvokeAll();
    if (m_pParent)
        m_pParent->Invalidate(m_rcWindow);
    // A queued paint message leaves the queue as it goes.
    delete m_pPaintMessage;
    // InvalidateTree and SchedulePendingPaints test this pointer before they post.
    m_pPaintMessage = nullptr;
    // Must precede DestroyWindow, which takes the child windows with it: each child object first
    // removes its own property and window.
    DeleteChildren();

    CAppUi* pShell = GetAppUi();
    if (pShell && pShell != this) {
        if (pShell->m_pFocused == this && m_pParent) {
            // The parent takes the focus over, and the layer remembers it (not the shell)
            // where it remembered this control. A control the layer took in the meantime
            // under a dialog (the next view's, built before this one went) stays remembered.
            pShell->m_pFocused = m_pParent;
            auto it = pShell->m_rememberedFocus.find(m_nFocusLayer);
            if (it == pShell->m_rememberedFocus.end() || it->second == this || it->second == pShell) {
                // A button that dies with the focus in a layer 1 dialog leaves the dialog
                // remembered for layer 1. When the parent is the root itself, as for a dying view,
                // the entry is erased instead.
                if (m_pParent->m_pParent)
                    pShell->m_rememberedFocus[m_nFocusLayer] = m_pParent;
                else
                    pShell->m_rememberedFocus.erase(m_nFocusLayer);
            }
            // Moves the keyboard focus before this window is destroyed, so that key messages keep
            // reaching the tree.
            if (m_hWnd && ::GetFocus() == m_hWnd && m_pParent->m_hWnd)
                ::SetFocus(m_pParent->m_hWnd);
        } else {
            if (pShell->m_pFocused == this)
                pShell->m_pFocused = nullptr;
            // Needed for controls without the focus as well, since a layer under a dialog may
            // remember this one.
            pShell->ForgetRememberedFocus(this);
        }
    }

    // Kept because Unlink clears m_pParent, and the steps below still ask whether there was a
    // parent.
    CControl* pParent = m_pParent;
    if (pParent) {
        Unlink();
        // A parent that is being destroyed itself is not told of children leaving.
        if (!pParent->m_bBeingDestroyed)
            pParent->OnChildRemoved(this);
    }
    // Later pen messages would otherwise be sent to a dead control.
    if (s_pCapture == this)
        ReleasePenCapture();
    // Without this the layout element would go on naming this control as its client.
    if (m_pLayout)
        SetLayoutClient(m_pLayout, nullptr);
    m_pLayout = nullptr;
    if (m_hWnd) {
        // The handle and the property go before DestroyWindow, so the WM_DESTROY it sends no
        // longer finds this half-destroyed object.
        HWND hWnd = m_hWnd;
        m_hWnd = nullptr;
        RemovePropW(hWnd, THIS_PROPERTY);
        DestroyWindow(hWnd);
    }
    if (pParent) {
        // Comes after the unlinking, so the control no longer counts: closing a dialog can lower
        // the modal layer and hand the focus back to the layer below.
        if (CAppUi* pLive = LiveShell())
            pLive->RecomputeLayers();
    }
    m_scrollHandler.Clear();
}

void CControl::BeginDestroy()
{
    // Setting the mark on every descendant before any of them is deleted lets a child see that its
    // parent is going too.
    m_bBeingDestroyed = 1;
    for (CControl* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->BeginDestroy();
}

void CControl::DeleteChildren()
{
    // Each child's destructor unlinks it, which moves m_pLastChild to the previous sibling and so
    // ends the loop. Children go from last to first.
    while (CControl* pChild = m_pLastChild)
        delete pChild;
}

// Makes the window, ties it to this object and, given a parent, links the control in as its last
// child. A failure raises ESysFailure before anything is linked. A control that already has a
// parent may not be created again.
void CControl::Create(CControl* pParent, const WCHAR* pszClassName, const WCHAR* pszTitle)
{
    Assert(m_pParent == nullptr, u"Control", 142);
    const WCHAR* pszClass = pszClassName ? pszClassName : CONTROL_CLASS_NAME;
    HWND hWnd = nullptr;
    if (pParent) {
        // For a child window the menu argument is its identifier; counting up keeps it unique
        // among the siblings.
        UINT_PTR nId = pParent->m_nNextChildId++;
        // The window starts at zero size; SetWindowRect gives it its place later.
        hWnd = CreateWindowExW(0, pszClass, pszTitle, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, pParent->m_hWnd,
            reinterpret_cast<HMENU>(nId), s_hInstance, nullptr);
    } else {
        CControl* pPrevious = s_pCreating;
        // Saved and restored rather than just cleared, so that one creation may run inside
        // another.
        s_pCreating = this;
        hWnd = CreateWindowExW(0, pszClass, pszTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
            CW_USEDEFAULT, nullptr, nullptr, s_hInstance, nullptr);
        s_pCreating = pPrevious;
    }
    if (!hWnd)
        RaiseError(Env::ESysFailure);
    m_hWnd = hWnd;
    if (!SetPropW(hWnd, THIS_PROPERTY, this)) {
        // With the handle cleared, the destructor does not destroy the same window a second time.
        m_hWnd = nullptr;
        DestroyWindow(hWnd);
        RaiseError(Env::ESysFailure);
    }
    // Until this exists, InvalidateTree gathers the dirty rectangle without posting anything.
    m_pPaintMessage = new CPaintMessage(this);

    if (!pParent) {
        m_nFocusLayer = 0;
        m_bInShellTree = 0;
        return;
    }
    AttachToParent(pParent);
    // A child made under a disabled parent starts as disabled by the parent, so enabling the
    // parent later enables it. A child that was disabled itself keeps that state.
    if (m_nEnableState == ENABLE_STATE_ENABLED && !pParent->IsEnabled())
        m_nEnableState = ENABLE_STATE_PARENT_DISABLED;
    if (CAppUi* pShell = LiveShell())
        pShell->RestackChild(this);
}

void CControl::AttachToParent(CControl* pParent)
{
    Assert(!pParent->m_bBeingDestroyed, u"Control", 822);
    pParent->LinkAfterLastChild(this);
    // A parent without a root control is itself the root.
    m_pRootControl = pParent->m_pRootControl ? pParent->m_pRootControl : pParent;
    // Decides who paints. A view directly under the shell gets the tree flag below but stays
    // opaque and paints itself; a button in that view finds the flag set on its parent and becomes
    // transparent, drawn in the view's paint pass.
    if (pParent->m_bInShellTree) {
        m_bInShellTree = 1;
        m_bTransparent = 1;
    }
    pParent->OnChildAdded(this);
    // Inherited after OnChildAdded has run, so an override of that hook sees the layer the child
    // had before.
    m_nFocusLayer = pParent->m_nFocusLayer;
    if (IsShell(pParent))
        m_bInShellTree = 1;
}

void CControl::LinkAfterLastChild(CControl* pChild)
{
    pChild->m_pParent = this;
    // Sibling order is drawing order: DrawTree goes from first to last, so the last child ends on
    // top. The forward focus search uses the same order.
    LinkAtTail<&CControl::m_pPreviousSibling, &CControl::m_pNextSibling>(m_pFirstChild, m_pLastChild, pChild);
}

// Changes the links and tells no one. The destructor and RemoveFromParent call OnChildRemoved
// themselves; BringToFront does not, as the control stays with its parent.
void CControl::Unlink()
{
    if (!m_pParent)
        return;
    UnlinkItem<&CControl::m_pPreviousSibling, &CControl::m_pNextSibling>(m_pParent->m_pFirstChild,
        m_pParent->m_pLastChild, this);
    m_pParent = nullptr;
}

void CControl::RemoveFromParent()
{
    // Takes the control out of the object tree alone: its window, layer and root pointer stay as
    // they were. The parent will no longer delete it, so that falls to the caller.
    CControl* pParent = m_pParent;
    if (!pParent)
        return;
    Unlink();
    if (!pParent->m_bBeingDestroyed)
        pParent->OnChildRemoved(this);
}

void CControl::BringToFront()
{
    if (!m_pParent)
        return;
    CControl* pParent = m_pParent;
    // A control that is already last keeps its link, but its window is still restacked below,
    // since the window order is kept apart from the sibling order.
    if (pParent->m_pLastChild != this) {
        Unlink();
        pParent->LinkAfterLastChild(this);
    }
    if (CAppUi* pShell = LiveShell())
        pShell->RestackChild(this);
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Geometry

RECT CControl::GetScreenRect() const
{
    // m_rcWindow is in the parent's client coordinates, or in screen coordinates for a top-level
    // control. A control at {10, 20, 60, 50} in a parent whose client area starts at (0, 26) gives
    // {10, 46, 60, 76}.
    if (!m_pParent || !m_pParent->m_hWnd)
        return m_rcWindow;
    POINT pt { m_rcWindow.left, m_rcWindow.top };
    ClientToScreen(m_pParent->m_hWnd, &pt);
    return { pt.x, pt.y, pt.x + RectWidth(m_rcWindow), pt.y + RectHeight(m_rcWindow) };
}

void CControl::SetWindowRect(const RECT& rc)
{
    // m_rcWindow is not written here: MoveWindow sends WM_WINDOWPOSCHANGED, and that case stores
    // the rectangle and calls OnResize. FALSE keeps the platform from repainting, so the caller
    // has to invalidate, as OnLayout does.
    if (!MoveWindow(m_hWnd, rc.left, rc.top, RectWidth(rc), RectHeight(rc), FALSE))
        RaiseError(Env::ESysFailure);
}

RECT CControl::GetVisibleRect(const RECT& rc) const
{
    // Cuts the rectangle by this control and each ancestor in screen coordinates, then converts
    // back. A 50 wide control at x = -10 in its parent spans -10 to 40, is cut to 0 to 40, and
    // gives 10 to 50 in its own coordinates. Siblings lying over it are not considered.
    POINT const origin = ScreenOrigin(this);
    RECT visible = Offset(rc, origin.x, origin.y);
    for (const CControl* c = this; c; c = c->m_pParent) {
        visible = IntersectRects(visible, c->GetScreenRect());
        if (IsEmpty(visible))
            return RECT {};
    }
    return Offset(visible, -origin.x, -origin.y);
}

bool CControl::HasVisibleArea() const { return !IsEmpty(GetVisibleRect(GetClientRect())); }

bool CControl::IsDescendantOf(const CControl* pAncestor) const
{
    // A control counts as its own descendant; a null ancestor gives false.
    for (const CControl* c = this; c; c = c->m_pParent)
        if (c == pAncestor)
            return true;
    return false;
}

CRefPtr<CGraphics> CControl::CreateGraphics()
{
    if (!m_hWnd)
        RaiseError(Env::ESysFailure);
    return CreateWindowGraphics(m_hWnd);
}

bool CControl::IsVisible() const
{
    // m_bVisible is the control's own flag; a hidden ancestor hides everything below it without
    // changing the flags there.
    for (const CControl* c = this; c; c = c->m_pParent)
        if (!c->m_bVisible)
            return false;
    return true;
}

bool CControl::MayTakeInput() const
{
    // With a visible dialog in layer 1 a view in layer 0 fails the first test. The shell passes
    // regardless, so input that climbs to it can still be handled there.
    return m_nFocusLayer >= ModalLayer() || IsShell(this) || m_bAnyLayerInput;
}

// ---------------------------------------------------------------------------------------
// Virtual operations' defaults

bool CControl::OnInput(const InputEvent*) { return false; }

bool CControl::OnScroll(int32_t nDistance)
{
    // Returning false lets the pen move go to OnInput as an ordinary pen event.
    if (m_scrollHandler.IsEmpty())
        return false;
    // The feedback plays once per drag; EndScroll clears the flag for the next one.
    if (!m_bDragBegun) {
        PlayFeedback(2);
        m_bDragBegun = 1;
    }
    m_scrollHandler.SetArg(nDistance);
    m_scrollHandler.Invoke();
    // Moves of more than 20 weigh four times as much: distances 5, 30 and -25 add 1 + 4 + 4 = 9.
    m_nDragCount += std::abs(nDistance) > 20 ? 4 : 1;
    return true;
}

void CControl::Draw(CGraphics*, const RECT&, const RECT&) { }
void CControl::OnResize(const RECT&, const RECT&) { }
void CControl::OnShow(bool) { }
// Called for each control whose part of the focus chain changes, not just for the end of it; the
// pointers are the control that had the focus and the one that asked for it.
void CControl::OnFocus(bool, CControl*, CControl*) { }
void CControl::OnEnable(bool, bool) { }
// BindLayout passes null when the control loses its element, so an override must accept null.
void CControl::LayoutContent(CLayoutNode*) { }
void CControl::OnChildAdded(CControl*) { }
void CControl::OnChildRemoved(CControl*) { }
void CControl::OnDisplayChange(const RECT&) { }
void CControl::RefreshImages() { }

// ---------------------------------------------------------------------------------------
// Messages

LRESULT CControl::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_bBeingDestroyed)
        return 0;
    CAppUi* pShell = GetAppUi();
    bool const bPopup = pShell && pShell->IsOptionsPopupShown();
    // While the popup is open the shell gets the keys and pen moves in the control's place. The
    // shell itself is left out, or it would call itself without end.
    if (bPopup && !IsShell(this)) {
        if (uMsg == WM_KEYDOWN || uMsg == WM_KEYUP)
            return pShell->HandleMessage(uMsg, wParam, lParam);
        if ((uMsg == WM_MOUSEMOVE || uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP) && (wParam & MK_LBUTTON)) {
            // The pen position is relative to this window and has to become relative to the
            // shell's window before it is passed on.
            POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            ClientToScreen(m_hWnd, &pt);
            ScreenToClient(pShell->GetWindow(), &pt);
            return pShell->HandleMessage(uMsg, wParam, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        }
    }

    switch (uMsg) {
    case WM_DESTROY:
        // The destructor removes the property first, so this is reached when the window is
        // destroyed while its object still lives.
        RemovePropW(m_hWnd, THIS_PROPERTY);
        return 0;
    // Position and size are taken from WM_WINDOWPOSCHANGED instead. For the background, a nonzero
    // result means it has been erased, which keeps the white class brush from flashing up before
    // the paint.
    case WM_MOVE:
    case WM_SIZE:
    case WM_ERASEBKGND:
        return 1;
    case WM_WINDOWPOSCHANGED: {
        auto* pPos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pPos)
            return 0;
        // A pure move keeps the size and a pure resize the position: only the part that
        // did not change is skipped.
        RECT const rcOld = m_rcWindow;
        // With the old rectangle {10, 10, 60, 40}, a pure move to (5, 5) gives {5, 5, 55, 35} and
        // a pure resize to 80 by 40 gives {10, 10, 90, 50}. A change of stacking order alone
        // leaves the rectangle equal and calls nothing.
        RECT rcNew = rcOld;
        if (!(pPos->flags & SWP_NOMOVE))
            rcNew = { pPos->x, pPos->y, pPos->x + RectWidth(rcOld), pPos->y + RectHeight(rcOld) };
        if (!(pPos->flags & SWP_NOSIZE)) {
            rcNew.right = rcNew.left + pPos->cx;
            rcNew.bottom = rcNew.top + pPos->cy;
        }
        if (RectDiffers(rcNew, rcOld)) {
            // Stored before the call, so that an override of OnResize reads the new geometry.
            m_rcWindow = rcNew;
            OnResize(rcNew, rcOld);
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Begin and end draw nothing: they validate the window and yield the update rectangle,
        // which becomes an invalidation for the queued paint.
        BeginPaint(m_hWnd, &ps);
        EndPaint(m_hWnd, &ps);
        if (bPopup)
            return 0;
        RECT const rcUpdate = ps.rcPaint;
        if (!IsEmpty(rcUpdate)) {
            if (m_bTransparent && m_pParent)
                m_pParent->Invalidate(Offset(rcUpdate, m_rcWindow.left, m_rcWindow.top));
            else
                Invalidate(rcUpdate);
        }
        ValidateRect(m_hWnd, nullptr);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
        // With a menu bar these two keys are left to the default procedure, and OnInput does not
        // see them.
        if ((wParam == VK_F1 || wParam == VK_F2) && pShell && pShell->HasMenuBar())
            return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
        InputEvent event { static_cast<uint8_t>(uMsg == WM_KEYDOWN ? 1 : 0), static_cast<int32_t>(wParam), 0, 0 };
        // A key that is not handled goes to the parent's window. The layer test bars this control
        // but not the climb, so a key pressed over a blocked view still reaches the shell.
        if (MayTakeInput() && OnInput(&event))
            return 0;
        if (m_pParent && m_pParent->m_hWnd)
            return ControlWndProc(m_pParent->m_hWnd, uMsg, wParam, lParam);
        return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
        if (!(wParam & MK_LBUTTON))
            break;
        int32_t const x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        ::SetCapture(m_hWnd);
        // Set at every level of the climb, before OnInput is asked, so the capture ends with the
        // control that took the press. Moves and the release then go there.
        s_pCapture = this;
        s_ptLastClient = { x, y };
        s_ptLastScreen = { x, y };
        ClientToScreen(m_hWnd, &s_ptLastScreen);
        InputEvent event { 1, INPUT_PEN, x, y };
        if (MayTakeInput() && OnInput(&event))
            return 0;
        if (m_pParent && m_pParent->m_hWnd) {
            // From this client area to the parent's: (5, 5) in a child at (10, 20) becomes (15,
            // 25). The WORD casts keep negative values intact, as GET_X_LPARAM extends the sign.
            int32_t const px = x + m_rcWindow.left, py = y + m_rcWindow.top;
            return ControlWndProc(m_pParent->m_hWnd, WM_LBUTTONDOWN, wParam,
                MAKELPARAM(static_cast<WORD>(px), static_cast<WORD>(py)));
        }
        return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
    }
    case WM_MOUSEMOVE: {
        CControl* pCapture = s_pCapture;
        if (!(wParam & MK_LBUTTON) || !pCapture)
            break;
        POINT screen { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        ClientToScreen(m_hWnd, &screen);
        POINT client = screen;
        ScreenToClient(pCapture->m_hWnd, &client);
        if (client.x == s_ptLastClient.x && client.y == s_ptLastClient.y)
            return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
        // Positive when the pen moves up: from y = 200 to 180 gives 20.
        int32_t const nDistance = s_ptLastScreen.y - screen.y;
        s_ptLastScreen = screen;
        s_ptLastClient = client;
        if (MayTakeInput() || pCapture == this) {
            // Scrolling comes first; a move that a scroll handler takes does not reach OnInput.
            if (pCapture->OnScroll(nDistance))
                return 0;
            InputEvent event { 1, INPUT_PEN, client.x, client.y };
            // The scroll handler may have ended the capture's owner.
            if (s_pCapture == pCapture && pCapture->OnInput(&event))
                return 0;
        }
        return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
    }
    case WM_LBUTTONUP: {
        CControl* pCapture = s_pCapture;
        if (!pCapture)
            break;
        POINT client { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        ClientToScreen(m_hWnd, &client);
        ScreenToClient(pCapture->m_hWnd, &client);
        // Released before the handler runs, so a button that opens a dialog or ends its control
        // does so without holding the pen. The release position may lie outside the owner, so a
        // handler has to test it.
        ReleasePenCapture();
        InputEvent event { 0, INPUT_PEN, client.x, client.y };
        if (MayTakeInput() && pCapture->OnInput(&event))
            return 0;
        return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

CControl* GetPenCaptureControl() { return s_pCapture; }

// ---------------------------------------------------------------------------------------
// Input and scrolling

void CControl::AddDestroyHandler(CDelegate* pDelegate) { m_destroySignal.Connect(pDelegate); }

void CControl::SetScrollHandler(CControl* pControl, const CDelegate& handler, bool bDescendants)
{
    // The descendants need the handler because the capture, and with it OnScroll, belongs to the
    // child under the pen. Children attached after this call do not get it.
    pControl->m_scrollHandler = handler;
    if (bDescendants)
        for (CControl* c = pControl->m_pFirstChild; c; c = c->m_pNextSibling)
            SetScrollHandler(c, handler, true);
}

void CControl::EndScroll()
{
    // Ends the drag that OnScroll began. Without one this clears the count and plays nothing.
    m_nDragCount = 0;
    if (m_bDragBegun) {
        PlayFeedback(3);
        m_bDragBegun = 0;
    }
}

void PostInputEvent(CControl* pTarget, const InputEvent& event)
{
    auto* pMessage = new CInputEventMessage(pTarget, event);
    try {
        // Once posted, the message is the queue's to delete; when posting fails it is still ours.
        pMessage->Post();
    } catch (...) {
        delete pMessage;
        throw;
    }
}

// ---------------------------------------------------------------------------------------
// Layout

void CControl::BindLayout(CLayoutNode* pElement)
{
    if (m_pLayout && m_pLayout != pElement) {
        CLayoutNode* pOld = m_pLayout;
        m_pLayout = nullptr;
        // The old element may have been given to another control in the meantime, whose binding
        // must stay.
        if (GetLayoutClient(pOld) == this)
            SetLayoutClient(pOld, nullptr);
    }
    m_pLayout = pElement;
    if (pElement)
        SetLayoutClient(pElement, this);
    LayoutContent(pElement);
}

void CControl::Detach(CLayoutNode* pElement)
{
    // A late call for an element this control has since exchanged leaves the new binding alone.
    if (m_pLayout == pElement)
        m_pLayout = nullptr;
}

void CControl::OnLayout(CLayoutNode* pElement)
{
    RECT target = GetLayoutRect(pElement, LayoutFrameOuter);
    if (m_pParent) {
        // Layout rectangles are in screen coordinates and window rectangles in the parent's, hence
        // the subtraction.
        POINT const origin = ScreenOrigin(m_pParent);
        target = Offset(target, -origin.x, -origin.y);
    }
    // A solution with its edges crossed becomes an empty rectangle: left 100 and right 90 give
    // right 100, not a negative width.
    target.right = std::max(target.right, target.left);
    target.bottom = std::max(target.bottom, target.top);
    bool bChanged = false;
    if (RectDiffers(target, m_rcWindow)) {
        SetWindowRect(target);
        bChanged = true;
    }
    // Runs after the move, so that a control being shown appears in its new place. An element that
    // does not manage visibility leaves it to direct calls of Show.
    if (!IsLayoutVisibilityUnmanaged(pElement) && IsLayoutShown(pElement) != (m_bVisible != 0)) {
        Show(IsLayoutShown(pElement));
        bChanged = true;
    }
    if (bChanged)
        Invalidate();
}

void CControl::ApplyInnerLayout(CControl* pControl, CLayoutNode* pRoot)
{
    // The inner root is pinned in screen coordinates, the system in which OnLayout expects its
    // results.
    PinLayoutElement(pRoot, pControl->GetScreenRect());
    SolveLayout(pRoot, RECT { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) });
}

// ---------------------------------------------------------------------------------------
// Tree walks

void BroadcastDisplayChange(CControl* pControl, const RECT& rcShell)
{
    // Parent first, then the children. An override must not delete its control, because the walk
    // reads the control's links afterwards; the same holds for RefreshImagesInTree.
    pControl->OnDisplayChange(rcShell);
    for (CControl* c = pControl->GetFirstChild(); c; c = c->GetNextSibling())
        BroadcastDisplayChange(c, rcShell);
}

void RefreshImagesInTree(CControl* pControl)
{
    pControl->RefreshImages();
    for (CControl* c = pControl->GetFirstChild(); c; c = c->GetNextSibling())
        RefreshImagesInTree(c);
}

// ---------------------------------------------------------------------------------------
// Painting

void CControl::SetTransparent(uint8_t bTransparent) { m_bTransparent = bTransparent ? 1 : 0; }

void CControl::Invalidate(const RECT& rc)
{
    // A hidden control adds nothing, which is why Show and the destructor invalidate the parent
    // for the area left behind.
    if (!m_bVisible || m_bBeingDestroyed)
        return;
    RECT area = IsZero(rc) ? GetClientRect() : rc;
    // A transparent control shows what lies behind it, so the nearest opaque ancestor has to
    // repaint. {0, 0, 20, 10} in a child at (30, 40) becomes {30, 40, 50, 50} in the parent.
    if (m_bTransparent && m_pParent) {
        m_pParent->Invalidate(Offset(area, m_rcWindow.left, m_rcWindow.top));
        return;
    }
    InvalidateTree(area);
}

void CControl::InvalidateTree(const RECT& rc)
{
    RECT const clipped = IntersectRects(rc, GetClientRect());
    if (IsEmpty(clipped))
        return;
    // One bounding rectangle for all the changes since the last paint; it may cover more than they
    // do.
    m_rcDirty = IsEmpty(m_rcDirty) ? clipped : UnionRects(m_rcDirty, clipped);
    CAppUi* pShell = GetAppUi();
    // Before the shell is initialised the dirty area is just kept; SchedulePendingPaints can post
    // for it later.
    if (m_pPaintMessage && pShell && pShell->IsInitialised())
        m_pPaintMessage->Repost();
    // A paint pass leaves out opaque children yet copies its whole rectangle to the screen, so
    // each of them under the dirty area must paint again. The overlap is taken with the gathered
    // rectangle rather than the new part, since all of it will be copied.
    for (CControl* c = m_pFirstChild; c; c = c->m_pNextSibling) {
        if (!c->m_bVisible || c->m_bTransparent || c->m_bBeingDestroyed)
            continue;
        RECT const overlap = IntersectRects(m_rcDirty, c->m_rcWindow);
        if (!IsEmpty(overlap))
            c->InvalidateTree(Offset(overlap, -c->m_rcWindow.left, -c->m_rcWindow.top));
    }
}

void SchedulePendingPaints(CControl* pControl)
{
    if (pControl->m_bVisible && pControl->PaintsItself() && !IsEmpty(pControl->m_rcDirty) && pControl->m_pPaintMessage) {
        CAppUi* pShell = GetAppUi();
        if (pShell && pShell->IsInitialised())
            pControl->m_pPaintMessage->Repost();
    }
    for (CControl* c = pControl->m_pFirstChild; c; c = c->m_pNextSibling)
        SchedulePendingPaints(c);
}

void CControl::Paint()
{
    CAppUi* pShell = GetAppUi();
    // Returning here keeps m_rcDirty, so the area is not lost and can be painted after the popup
    // closes or the control is shown.
    if ((pShell && pShell->IsOptionsPopupShown()) || m_bBeingDestroyed || !IsVisible() || !PaintsItself())
        return;
    // A window the platform does not show (the main window hidden at shutdown) would blit
    // over whatever the screen shows there.
    if (m_hWnd && !IsWindowVisible(m_hWnd))
        return;
    // Taken and cleared before drawing, so that an invalidation made by a Draw counts for the next
    // pass.
    RECT const dirty = m_rcDirty;
    m_rcDirty = RECT {};
    RECT const v = GetVisibleRect(dirty);
    if (IsEmpty(v))
        return;
    int32_t const w = RectWidth(v), h = RectHeight(v);

    // The device context of the whole screen: the result is copied there directly, so the clipping
    // against other windows has to be done by hand below.
    HDC hScreen = GetWindowDC(nullptr);
    if (!hScreen)
        RaiseError(Env::ESysFailure);
    // Restores the context when drawing throws as well. Declared before the graphics object, it is
    // destroyed after it.
    struct ScreenRelease {
        HDC hdc;
        ~ScreenRelease()
        {
            SelectClipRgn(hdc, nullptr);
            ReleaseDC(nullptr, hdc);
        }
    } screenRelease { hScreen };

    HBITMAP hBuffer = GetBackBuffer(hScreen);
    CRefPtr<CGraphics> graphics = CreateBitmapGraphics(hScreen, hBuffer);
    RECT const clip { 0, 0, w, h };
    graphics->SetClip(clip);
    // Shifts the control so that the corner of the visible part lands at the buffer's origin. For
    // a 100 by 50 control with v = {20, 10, 60, 30} this is {-20, -10, 80, 40}, with the clip {0,
    // 0, 40, 20}.
    RECT const rcControl { -v.left, -v.top, RectWidth(m_rcWindow) - v.left, RectHeight(m_rcWindow) - v.top };
    DrawTree(this, graphics.Get(), rcControl, clip, true, true);
    graphics->RestoreClip();

    // Dialogs above this control's layer and the windows above the main window keep
    // their pixels.
    if (pShell) {
        for (CControl* c = pShell->m_pFirstChild; c; c = c->m_pNextSibling) {
            if (c->m_bVisible && c->m_nFocusLayer > m_nFocusLayer) {
                RECT const r = c->GetScreenRect();
                ExcludeClipRect(hScreen, r.left, r.top, r.right, r.bottom);
            }
        }
        pShell->ExcludeOverlappingWindows(hScreen);
    }
    // When nothing was drawn, the buffer may still hold what an earlier paint left there.
    if (graphics->HasDrawn()) {
        POINT const origin = ScreenOrigin(this);
        BitBlt(hScreen, origin.x + v.left, origin.y + v.top, w, h, graphics->GetDC(), 0, 0, SRCCOPY);
    }
}

void CControl::DrawTree(CControl* pControl, CGraphics* pGraphics, const RECT& rc, const RECT& rcClip, bool bRecurse,
    bool bOnlyAncestorDrawn)
{
    // Both rectangles are in the target's coordinates. The drawing flag stops the recursion that
    // arises when a Draw asks for its parent's background and the parent's children include that
    // same control.
    if (IsEmpty(rcClip) || !pControl->IsVisible() || pControl->m_bDrawing)
        return;
    struct DrawingFlag {
        CControl* p;
        ~DrawingFlag() { p->m_bDrawing = 0; }
    } flag { pControl };
    pControl->m_bDrawing = 1;
    pControl->Draw(pGraphics, rc, rcClip);
    if (!bRecurse)
        return;
    // Child rectangles are relative to this control, so the clip is brought there first. With rc
    // at (-20, -10) and the clip {0, 0, 40, 20} this is {20, 10, 60, 30}; a child at {50, 0, 90,
    // 20} overlaps it in {50, 10, 60, 20}, which is {30, 0, 40, 10} in the target.
    RECT const clipInControl = Offset(rcClip, -rc.left, -rc.top);
    for (CControl* c = pControl->m_pFirstChild; c; c = c->m_pNextSibling) {
        // In a paint pass the opaque children are left out, as they paint themselves; for a
        // background they are drawn too.
        if (!c->m_bVisible || c->m_bDrawing || (bOnlyAncestorDrawn && !c->m_bTransparent))
            continue;
        RECT const overlap = IntersectRects(c->m_rcWindow, clipInControl);
        if (IsEmpty(overlap))
            continue;
        RECT const childClip = Offset(overlap, rc.left, rc.top);
        pGraphics->SetClip(childClip);
        // Undoes the child's clip at the end of each round, also when a Draw throws.
        struct ClipRestore {
            CGraphics* g;
            ~ClipRestore() { g->RestoreClip(); }
        } restore { pGraphics };
        DrawTree(c, pGraphics, Offset(c->m_rcWindow, rc.left, rc.top), childClip, bRecurse, bOnlyAncestorDrawn);
    }
}

void CControl::DrawParentBackground(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    Assert(m_pParent != nullptr, u"Control", 762);
    // The parent has already been drawn beneath a transparent control in the same pass.
    if (m_bTransparent)
        return;
    // Where the parent lies in the target: with rc at (0, 0) and this control at (30, 40) in its
    // parent, the parent starts at (-30, -40).
    RECT const rcParent { rc.left - m_rcWindow.left, rc.top - m_rcWindow.top,
        rc.left - m_rcWindow.left + RectWidth(m_pParent->m_rcWindow),
        rc.top - m_rcWindow.top + RectHeight(m_pParent->m_rcWindow) };
    // To be called from within Draw: the drawing flag set there keeps this control out of its own
    // background.
    DrawTree(m_pParent, pGraphics, rcParent, rcClip, true, false);
}

// ---------------------------------------------------------------------------------------
// Visibility and enabling

void CControl::PassFocusOn()
{
    // Looks forward, then backward, and falls back on the shell so that the focus does not stay on
    // a control being hidden or disabled.
    if (FocusNext())
        return;
    if (FocusPrevious())
        return;
    if (CAppUi* pShell = LiveShell())
        pShell->SetFocus();
}

void CControl::Show(bool bShown)
{
    if (!m_pParent)
        return;
    // Runs even when the flag already agrees, which brings the window back in step with it.
    ShowWindow(m_hWnd, bShown ? SW_SHOW : SW_HIDE);
    if ((m_bVisible != 0) == bShown)
        return;
    m_bVisible = bShown ? 1 : 0;
    // m_bFocused is set along the whole chain from the root, so hiding a panel passes the focus on
    // from a button inside it.
    if (!bShown && m_bFocused)
        PassFocusOn();
    if (!bShown)
        m_pParent->Invalidate(m_rcWindow);
    // Modal layers count visible controls, so showing or hiding a dialog can change which layer
    // takes input.
    if (CAppUi* pShell = LiveShell())
        pShell->RecomputeLayers();
    OnShow(bShown);
}

void CControl::Enable(bool bEnabled)
{
    int32_t nState = ENABLE_STATE_SELF_DISABLED;
    // Under a disabled parent the wish is recorded as disabled by the parent and takes effect once
    // the parent is enabled.
    if (bEnabled)
        nState = !m_pParent || m_pParent->IsEnabled() ? ENABLE_STATE_ENABLED : ENABLE_STATE_PARENT_DISABLED;
    SetEnableState(nState);
}

void CControl::SetEnableState(int32_t nState)
{
    if (nState != ENABLE_STATE_ENABLED && m_bFocused)
        PassFocusOn();
    int nResult = 0;
    for (CControl* c = m_pFirstChild; c; c = c->m_pNextSibling) {
        // Children swap between enabled and disabled by the parent. One that was disabled itself
        // matches neither case and stays so, whatever happens above it.
        int32_t nChild = c->m_nEnableState;
        if (nState == ENABLE_STATE_ENABLED && nChild == ENABLE_STATE_PARENT_DISABLED)
            nChild = ENABLE_STATE_ENABLED;
        else if (nState != ENABLE_STATE_ENABLED && nChild == ENABLE_STATE_ENABLED)
            nChild = ENABLE_STATE_PARENT_DISABLED;
        if (nChild == c->m_nEnableState)
            continue;
        try {
            c->SetEnableState(nChild);
        } catch (Env::TSysErrorCode code) {
            // One child's error does not keep its siblings from being updated; the combined code
            // is raised at the end, after this control has changed too.
            nResult = CombineErrors(nResult, code);
        }
    }
    bool const bWas = m_nEnableState == ENABLE_STATE_ENABLED;
    m_nEnableState = nState;
    bool const bNow = nState == ENABLE_STATE_ENABLED;
    // A change between the two disabled states is not reported, since the control was disabled
    // before and still is.
    if (bWas != bNow)
        OnEnable(bNow, bWas);
    CheckError(nResult);
}

// ---------------------------------------------------------------------------------------
// Focus

void CControl::SetFocus()
{
    if (m_nEnableState != ENABLE_STATE_ENABLED)
        return;
    CAppUi* pShell = GetAppUi();
    if (!pShell)
        return;
    // Under a dialog the request is only remembered, and the layer gets its focus back when it is
    // modal again. A control without a parent is exempt.
    if (m_pParent && m_nFocusLayer < pShell->m_nModalLayer) {
        pShell->m_rememberedFocus[m_nFocusLayer] = this;
        return;
    }
    CControl* pOld = pShell->m_pFocused;
    // Both chains run from the root down to the control, so that their common start can be
    // compared index by index.
    std::vector<CControl*> oldChain, newChain;
    for (CControl* c = pOld; c; c = c->m_pParent)
        oldChain.insert(oldChain.begin(), c);
    for (CControl* c = this; c; c = c->m_pParent)
        newChain.insert(newChain.begin(), c);
    if (oldChain == newChain)
        return;
    size_t nCommon = 0;
    while (nCommon < oldChain.size() && nCommon < newChain.size() && oldChain[nCommon] == newChain[nCommon])
        ++nCommon;
    // Index of the last common element, or none.
    size_t const nFirstNew = nCommon == 0 ? 0 : nCommon - 1;

    // Controls lose the focus from the innermost outward. The shell's pointer moves to the parent
    // first, so a handler does not find the losing control still named there.
    for (size_t i = oldChain.size(); i > nCommon; --i) {
        CControl* c = oldChain[i - 1];
        pShell->m_pFocused = c->m_pParent;
        c->m_bFocused = 0;
        c->OnFocus(false, pOld, this);
    }
    ::SetFocus(nullptr);
    ::SetFocus(m_hWnd);
    // Starts at the last shared control, which is told again. From root, view, A to root, view, B,
    // A loses the focus, then view and B gain it. Moving to an ancestor of the old control would
    // otherwise notify no one.
    for (size_t i = nFirstNew; i < newChain.size(); ++i) {
        CControl* c = newChain[i];
        c->m_bFocused = 1;
        pShell->m_pFocused = c;
        // Overwritten on the way down, so the target is what stays remembered for its layer. The
        // root is not remembered.
        if (c->m_pParent)
            pShell->m_rememberedFocus[m_nFocusLayer] = c;
        c->OnFocus(true, pOld, this);
    }
}

CControl* FindLastFocusable(CControl* pControl, int32_t nLayer)
{
    // A control that fails ends the search for its whole subtree. Otherwise the deepest hit among
    // the children wins, tried from the last, and the control itself serves when none of them
    // qualifies.
    if (!IsCandidate(pControl, nLayer))
        return nullptr;
    for (CControl* c = pControl->GetLastChild(); c; c = c->GetPreviousSibling())
        if (CControl* pHit = FindLastFocusable(c, nLayer))
            return pHit;
    return pControl;
}

CControl* FindFirstFocusable(CControl* pControl, int32_t nLayer)
{
    if (!IsCandidate(pControl, nLayer))
        return nullptr;
    // Rules out layers under a dialog; the root, having no parent, is exempt.
    if (pControl->GetParent() && pControl->GetFocusLayer() < ModalLayer())
        return nullptr;
    for (CControl* c = pControl->GetFirstChild(); c; c = c->GetNextSibling())
        if (CControl* pHit = FindFirstFocusable(c, nLayer))
            return pHit;
    return pControl;
}

CControl* CControl::PreviousFocusable(int32_t nLayer) const
{
    // Searches the earlier siblings, then those of each ancestor, without wrapping and without
    // offering the ancestors themselves. With a1 and a2 in A, and b1 in B after it, going back
    // from b1 gives a2.
    for (const CControl* c = this; c; c = c->m_pParent)
        for (CControl* s = c->m_pPreviousSibling; s; s = s->m_pPreviousSibling)
            if (CControl* pHit = FindLastFocusable(s, nLayer))
                return pHit;
    return nullptr;
}

CControl* CControl::NextFocusable(int32_t nLayer) const
{
    // The mirror of PreviousFocusable: from a2, the last child of A, the search climbs to A, goes
    // on to its sibling B and enters it at b1.
    for (const CControl* c = this; c; c = c->m_pParent)
        for (CControl* s = c->m_pNextSibling; s; s = s->m_pNextSibling)
            if (CControl* pHit = FindFirstFocusable(s, nLayer))
                return pHit;
    return nullptr;
}

bool CControl::FocusNext(int32_t nLayer)
{
    CControl* pHit = NextFocusable(nLayer);
    if (!pHit)
        return false;
    pHit->SetFocus();
    return true;
}

bool CControl::FocusPrevious(int32_t nLayer)
{
    CControl* pHit = PreviousFocusable(nLayer);
    if (!pHit)
        return false;
    pHit->SetFocus();
    return true;
}

CControl* CControl::GetLink(FocusDirection direction) const
{
    switch (direction) {
    case FocusDirection::Left:
        return m_pLinkLeft;
    case FocusDirection::Right:
        return m_pLinkRight;
    case FocusDirection::Up:
        return m_pLinkUp;
    case FocusDirection::Down:
        return m_pLinkDown;
    }
    return nullptr;
}

bool CControl::FocusLink(FocusDirection direction)
{
    if (!m_pParent)
        return false;
    // A ring of links that holds no control to focus ends where it began.
    std::set<const CControl*> seen { this };
    // Passes over hidden and disabled controls in the same direction: if A links to a hidden B and
    // B to C, the focus goes from A to C. A control met a second time ends the walk.
    for (CControl* c = GetLink(direction); c && seen.insert(c).second; c = c->GetLink(direction)) {
        if (c->IsVisible() && c->IsEnabled()) {
            c->SetFocus();
            return true;
        }
    }
    return false;
}
