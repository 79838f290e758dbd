/*
 * Runs the shell's deferred messages, its focus layers and its relayouts. The first post after the
 * queue ran dry sends WM_APP, which HandleMessage answers with RunQueue on the window's thread. A
 * change of the top or modal layer, like a layout request, is carried out later by one shared
 * CRelayoutMessage that goes through the same queue. The queue lock guards the links and the
 * pending byte; the channel map, the layers and the layout have no lock and belong to one thread.
 * Posting needs the shell marked initialised.
 */
#include "shell/AppUi.h"

#include "shell/DeviceServices.h"
#include "shell/ScreenLayouts.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

int NextEventChannelId();

namespace {

std::atomic<CAppUi*> s_pAppUi { nullptr };
std::atomic<uint32_t> s_nGenerations { 0 };

} // namespace

CAppUi* GetAppUi() { return s_pAppUi.load(std::memory_order_acquire); }

void CRelayoutMessage::Execute()
{
    if (!m_pShell->IsRunning())
        return;
    if (m_bRestoreFocus) {
        // The flag is cleared before its work: RunQueue has already unlinked the message, so a
        // request made from inside SetFocus can set the flag and post it again.
        m_bRestoreFocus = 0;
        if (CControl* pControl = m_pShell->GetRememberedFocus(m_pShell->GetModalLayer()))
            pControl->SetFocus();
    }
    if (m_bRelayout) {
        m_bRelayout = 0;
        m_pShell->Relayout();
    }
}

CAppUi::CAppUi()
    : m_pRelayoutMessage(new CRelayoutMessage(this))
    , m_nGeneration(s_nGenerations.fetch_add(1) + 1)
{
    // The shell takes input and the focus.
    InitEnabled();
}

CAppUi::~CAppUi()
{
    BeginDestroy();
    DeleteChildren();
    delete m_pRelayoutMessage;
    m_pRelayoutMessage = nullptr;
    SetRootLayout(nullptr);
    if (m_hBackBuffer) {
        DeleteObject(m_hBackBuffer);
        m_hBackBuffer = nullptr;
    }
    // Messages still queued belong to no queue any more; heap ones have no other owner.
    std::vector<CEventMessage*> heap;
    {
        CScopedLock lock(&m_queueLock);
        while (CEventMessage* pMessage = m_pQueueHead) {
            Unlink(pMessage);
            if (!pMessage->IsStatic())
                heap.push_back(pMessage);
        }
    }
    for (CEventMessage* pMessage : heap)
        delete pMessage;
    for (auto& [nId, pChannel] : m_channels)
        pChannel->Release();
    m_channels.clear();
    // A shell that never attached leaves another's registration alone. The exchange overwrites its
    // expected value on failure, hence the local copy.
    CAppUi* pSelf = this;
    s_pAppUi.compare_exchange_strong(pSelf, nullptr);
}

void CAppUi::AttachProcessWide()
{
    CAppUi* pExpected = nullptr;
    if (!s_pAppUi.compare_exchange_strong(pExpected, this))
        Panic(u"AppUi", 499);
}

bool CAppUi::PostWakeUp()
{
    HWND hWnd = GetWindow();
    // Without a window, or when the post fails, the callers leave the pending byte at 0 and the
    // next post tries again; the message itself stays queued.
    return hWnd && PostMessageW(hWnd, WM_APP, 0, 0) != FALSE;
}

void CAppUi::InsertTail(CEventMessage* pMessage)
{
    pMessage->m_pNext = nullptr;
    pMessage->m_pPrev = m_pQueueTail;
    if (m_pQueueTail)
        m_pQueueTail->m_pNext = pMessage;
    else
        m_pQueueHead = pMessage;
    m_pQueueTail = pMessage;
    __atomic_store_n(&pMessage->m_bQueued, 1, __ATOMIC_RELEASE);
}

void CAppUi::Unlink(CEventMessage* pMessage)
{
    if (pMessage->m_pPrev)
        pMessage->m_pPrev->m_pNext = pMessage->m_pNext;
    else
        m_pQueueHead = pMessage->m_pNext;
    if (pMessage->m_pNext)
        pMessage->m_pNext->m_pPrev = pMessage->m_pPrev;
    else
        m_pQueueTail = pMessage->m_pPrev;
    pMessage->m_pPrev = nullptr;
    pMessage->m_pNext = nullptr;
    __atomic_store_n(&pMessage->m_bQueued, 0, __ATOMIC_RELEASE);
}

// One wake-up serves a whole batch: of three posts made before the queue runs, the first sends
// WM_APP and sets the pending byte, and the other two just link their messages.
void CAppUi::PostMessage(CEventMessage* pMessage)
{
    Assert(m_bInitialised != 0, u"AppUi", 1768);
    CScopedLock lock(&m_queueLock);
    Assert(pMessage->m_bQueued == 0, u"Events", 59);
    InsertTail(pMessage);
    if (!m_bWakeUpPending && PostWakeUp())
        m_bWakeUpPending = 1;
}

// Unlike PostMessage this accepts a queued message and moves it to the tail, so it still runs
// once, after everything posted before this call.
void CAppUi::RepostMessage(CEventMessage* pMessage)
{
    Assert(m_bInitialised != 0, u"AppUi", 1768);
    CScopedLock lock(&m_queueLock);
    if (pMessage->m_bQueued)
        Unlink(pMessage);
    InsertTail(pMessage);
    if (!m_bWakeUpPending && PostWakeUp())
        m_bWakeUpPending = 1;
}

bool CAppUi::RemoveMessage(CEventMessage* pMessage)
{
    CScopedLock lock(&m_queueLock);
    if (!pMessage->m_bQueued)
        return false;
    Assert(m_bInitialised != 0, u"AppUi", 1803);
    Unlink(pMessage);
    return true;
}

CEventMessage* CAppUi::TakeHeadMessage()
{
    Assert(m_bInitialised != 0, u"AppUi", 1821);
    CScopedLock lock(&m_queueLock);
    CEventMessage* pMessage = m_pQueueHead;
    if (pMessage)
        Unlink(pMessage);
    return pMessage;
}

bool CAppUi::IsWakeUpPending() const
{
    CScopedLock lock(&m_queueLock);
    return m_bWakeUpPending != 0;
}

int CAppUi::RunQueue()
{
    int nResult = 0;
    for (;;) {
        CEventMessage* pMessage;
        {
            // Finding the queue empty and clearing the pending byte happen in one hold, so
            // a post in between always sends its own wake-up.
            Assert(m_bInitialised != 0, u"AppUi", 1821);
            CScopedLock lock(&m_queueLock);
            pMessage = m_pQueueHead;
            if (!pMessage) {
                m_bWakeUpPending = 0;
                return nResult;
            }
            Unlink(pMessage);
        }
        try {
            // The message is already unlinked and is not touched after Run, so it can post itself
            // again. An error code is folded into the result and the loop goes on to the next
            // message without a new wake-up.
            pMessage->Run();
        } catch (Env::TSysErrorCode code) {
            nResult = CombineErrors(nResult, code);
            continue;
        }
        // Read after Run, so a message that stops the shell turns the loop into a drain of the
        // rest. While running, one success ends the call and the remaining messages wait for the
        // WM_APP posted here.
        if (m_bRunning) {
            CScopedLock lock(&m_queueLock);
            PostWakeUp();
            m_bWakeUpPending = 0;
            return nResult;
        }
    }
}

int CAppUi::RegisterEventChannel(CEventChannel* pChannel)
{
    int nId = NextEventChannelId();
    bool bStored = false;
    try {
        // An id already in the map is refused, as is a map that cannot grow.
        bStored = m_channels.emplace(nId, pChannel).second;
    } catch (const std::bad_alloc&) {
    }
    if (!bStored) {
        // The channel is owned from the call on: refused, it is deleted at once, so the caller
        // must not use it after -1; accepted, it gets the reference that the destructor releases.
        delete pChannel;
        return -1;
    }
    pChannel->AddRef();
    return nId;
}

CEventChannel* CAppUi::FindEventChannel(int nId) const
{
    auto it = m_channels.find(nId);
    return it == m_channels.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------
// Messages and the shell's input

LRESULT CAppUi::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        return 0;
    case WM_APP:
        CheckError(RunQueue());
        return 0;
    default:
        return CControl::HandleMessage(uMsg, wParam, lParam);
    }
}

bool CAppUi::OnInput(const InputEvent* pEvent)
{
    if (pEvent->m_bDown && pEvent->m_nCode != INPUT_PEN)
        MoveFocus(static_cast<UINT>(pEvent->m_nCode));
    return true;
}

// Left and right follow explicit links only. Up and down try the link, then the neighbour in the
// modal layer, then wrap: down on the last control goes to the first. With the shell itself
// focused, down starts at the first control and up at the last.
void CAppUi::MoveFocus(UINT nKey)
{
    CControl* pFocused = m_pFocused ? m_pFocused : this;
    bool const bShell = pFocused == this;
    switch (nKey) {
    case VK_LEFT:
        if (!bShell)
            pFocused->FocusLink(FocusDirection::Left);
        break;
    case VK_RIGHT:
        if (!bShell)
            pFocused->FocusLink(FocusDirection::Right);
        break;
    case VK_UP:
        if (!bShell && (pFocused->FocusLink(FocusDirection::Up) || pFocused->FocusPrevious(m_nModalLayer)))
            break;
        if (CControl* pLast = FindLastFocusable(this, m_nModalLayer))
            pLast->SetFocus();
        break;
    case VK_DOWN:
        if (!bShell && (pFocused->FocusLink(FocusDirection::Down) || pFocused->FocusNext(m_nModalLayer)))
            break;
        if (CControl* pFirst = FindFirstFocusable(this, m_nModalLayer))
            pFirst->SetFocus();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Focus layers

CControl* CAppUi::GetRememberedFocus(int32_t nLayer) const
{
    auto it = m_rememberedFocus.find(nLayer);
    return it == m_rememberedFocus.end() ? nullptr : it->second;
}

void CAppUi::ForgetRememberedFocus(CControl* pControl)
{
    // The entry is pointed at the shell rather than removed, so a later restore still has a target
    // and does not reach a deleted control.
    for (auto& [nLayer, pRemembered] : m_rememberedFocus)
        if (pRemembered == pControl)
            pRemembered = this;
}

void CAppUi::SetLayerInTree(CControl* pControl, int32_t nLayer)
{
    pControl->m_nFocusLayer = nLayer;
    for (CControl* c = pControl->m_pFirstChild; c; c = c->m_pNextSibling)
        SetLayerInTree(c, nLayer);
}

void CAppUi::SetFocusLayer(CControl* pControl, int32_t nLayer)
{
    Assert(pControl && pControl->GetParent() == this, u"AppUi", 1652);
    SetLayerInTree(pControl, nLayer);
    // The layers come first because the test below needs the new modal layer. With the focus on a
    // control in layer 0 and a visible dialog moved to layer 1, the modal layer becomes 1, the
    // control is remembered under 0 and the shell takes the focus. A hidden dialog does not raise
    // the modal layer, so the focus stays.
    RecomputeLayers();
    SetWindowPos(pControl->GetWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (m_pFocused && m_pFocused != this && m_pFocused->GetFocusLayer() < m_nModalLayer) {
        try {
            m_rememberedFocus[m_pFocused->GetFocusLayer()] = m_pFocused;
        } catch (const std::bad_alloc&) {
            RaiseError(Env::ESysInsertFailed);
        }
        SetFocus();
        // Drops what an earlier dialog left under this layer number, or the queued restore would
        // give that control the focus.
        m_rememberedFocus.erase(nLayer);
    }
}

// The top layer counts hidden children, the modal one just the visible: with a visible child in 1
// and a hidden one in 2 they are 2 and 1. A child being destroyed counts for neither, so its layer
// is given up before it is gone.
void CAppUi::RecomputeLayers()
{
    int32_t nTop = 0, nModal = 0;
    for (CControl* c = m_pFirstChild; c; c = c->m_pNextSibling) {
        if (c->m_bBeingDestroyed)
            continue;
        nTop = std::max(nTop, c->m_nFocusLayer);
        if (c->m_bVisible)
            nModal = std::max(nModal, c->m_nFocusLayer);
    }
    if (nTop == m_nTopLayer && nModal == m_nModalLayer)
        return;
    m_nTopLayer = nTop;
    m_nModalLayer = nModal;
    if (IsRunning() && m_pRelayoutMessage) {
        m_pRelayoutMessage->m_bRestoreFocus = 1;
        if (!m_pRelayoutMessage->IsQueued())
            m_pRelayoutMessage->Post();
    }
    RefreshSoftKeys(m_nTopLayer, m_nModalLayer);
}

void CAppUi::RaiseDialogLayers()
{
    // Going upwards and raising each window to the very top leaves the highest layer in front;
    // layer 0 is not moved.
    for (int32_t nLayer = 1; nLayer <= m_nTopLayer; ++nLayer)
        for (CControl* c = m_pFirstChild; c; c = c->m_pNextSibling)
            if (c->m_bVisible && c->m_nFocusLayer == nLayer && c->GetWindow())
                SetWindowPos(c->GetWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void CAppUi::RestackChild(CControl* pControl)
{
    if (!pControl->GetWindow())
        return;
    SetWindowPos(pControl->GetWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (pControl->GetParent() == this)
        RaiseDialogLayers();
}

void CAppUi::ExcludeOverlappingWindows(HDC hdc) const
{
    HWND hWnd = GetWindow();
    if (!hWnd)
        return;
    // GW_HWNDPREV walks upwards from the shell's window. The rectangles are in screen coordinates,
    // so hdc has to use the same ones.
    for (HWND hAbove = ::GetWindow(hWnd, GW_HWNDPREV); hAbove; hAbove = ::GetWindow(hAbove, GW_HWNDPREV)) {
        RECT rc {};
        if (IsWindowVisible(hAbove) && GetWindowRect(hAbove, &rc))
            ExcludeClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
    }
}

// ---------------------------------------------------------------------------------------
// Relayout

void CAppUi::SetRootLayout(CLayoutNode* pRoot)
{
    CLayoutNode* pOld = m_pRootLayout;
    m_pRootLayout = pRoot;
    if (pOld && pOld != pRoot)
        delete pOld;
}

void CAppUi::Relayout()
{
    if (!m_pRootLayout)
        return;
    if (CLayoutNode* pView = FindLayoutElement(m_pRootLayout, ROOT_LAYOUT_VIEW_AREA, -1))
        PinLayoutElement(pView, GetScreenRect());
    SolveLayout(m_pRootLayout, RECT { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) });
}

void CAppUi::RequestRelayout()
{
    if (!IsRunning() || !m_pRelayoutMessage)
        return;
    // Requests made before the message runs merge into one relayout.
    m_pRelayoutMessage->m_bRelayout = 1;
    if (!m_pRelayoutMessage->IsQueued())
        m_pRelayoutMessage->Post();
}
