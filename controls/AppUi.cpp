/*
 * Runs the application's main window from start to teardown: its message loop, event queue, views,
 * soft keys, focus layers and layout. Init has to succeed before Run, and the first view's factory
 * must be registered by then. Posted event messages wait in a linked list under m_queueLock; a
 * WM_APP message wakes the window, and its handler runs them through RunQueue. A view switch or a
 * display change deletes the root layout and builds a new one, while relayout requests and focus
 * restores are gathered in one shared message. Run ends by clearing the running state and calling
 * Shutdown, and the destructor releases what is left.
 */
#include "controls/AppUi.h"

#include "platform/storage/resources.h"

#include "controls/DeviceServices.h"
#include "shell/LinkedList.h"
#include "shell/FrameworkBridge.h"
#include "shell/Resources.h"
#include "layouts/ScreenLayouts.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

int NextEventChannelId();

namespace {

// Counts the shells made in this process. The first one gets 0 + 1 = 1.
std::atomic<uint32_t> s_nGenerations { 0 };

} // namespace

// Only the shell attaches itself as the host.
CAppUi* GetAppUi() { return static_cast<CAppUi*>(GetShellHost()); }

// Does the work gathered since the message was posted. Each flag is cleared before its work, so a
// request made during that work sets it again and posts the message anew. The focus is restored
// only if the present modal layer has a remembered control.
void CRelayoutMessage::Execute()
{
    if (!m_pShell->IsRunning())
        return;
    if (m_bRestoreFocus) {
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
    if (m_nClassAtom)
        GetFrameworkBridge()->UnloadPopup();
    // What the controls still have queued leaves the queue with them; the teardown may do
    // that whether or not the shell ran.
    SetInitialised(true);
    // Gives back the reference that RegisterEventChannel took for the map.
    for (auto& [nId, pChannel] : m_channels)
        pChannel->Release();
    m_channels.clear();
    if (m_hMenuBar) {
        DestroyWindow(m_hMenuBar);
        m_hMenuBar = nullptr;
    }
    // The children go while the shell still counts as initialised, because RemoveMessage asserts
    // that for a message that is queued.
    DeleteChildren();
    // Messages still queued belong to no queue any more; heap ones have no other owner.
    std::vector<CEventMessage*> heap;
    {
        // Heap messages are only collected under the lock and deleted after it, so no message
        // destructor runs while the lock is held. Static ones are just unlinked, since their
        // owners destroy them.
        CScopedLock lock(&m_queueLock);
        while (CEventMessage* pMessage = m_pQueueHead) {
            Unlink(pMessage);
            if (!pMessage->IsStatic())
                heap.push_back(pMessage);
        }
    }
    for (CEventMessage* pMessage : heap)
        delete pMessage;
    SetInitialised(false);
    m_pCurrentFactory = nullptr;
    m_factories.clear();
    m_history.Clear();
    // RecomputeLayers and RequestRelayout test this pointer for null, so it is cleared as soon as
    // the message is gone.
    delete m_pRelayoutMessage;
    m_pRelayoutMessage = nullptr;
    SetRootLayout(nullptr);
    // The flags and handles from here on tell how far Init came, so a shell whose Init failed
    // halfway undoes only what was made.
    if (m_bRegistryCreated) {
        ReleaseResourceRegistry();
        m_bRegistryCreated = 0;
    }
    if (m_hBackBuffer) {
        DeleteObject(m_hBackBuffer);
        m_hBackBuffer = nullptr;
    }
    // The main window goes before its class; its destruction is no quit any more.
    if (HWND hWnd = GetWindow()) {
        RemovePropW(hWnd, u"THIS");
        DestroyWindow(hWnd);
        m_hWnd = nullptr;
    }
    if (m_bControlClassRegistered) {
        UnregisterControlClass();
        m_bControlClassRegistered = 0;
    }
    if (m_nClassAtom) {
        UnregisterClassW(m_szClassName, m_hInstance);
        m_nClassAtom = 0;
    }
    // Comes last, so GetAppUi still finds this shell during the steps above.
    DetachShellHost(this);
}

void CAppUi::AttachProcessWide()
{
    if (!AttachShellHost(this))
        Panic(u"AppUi", 499);
}

// False without a window or when the post fails. The callers that queue a message then leave the
// pending byte clear, so the next post tries again; the message itself stays queued.
bool CAppUi::PostWakeUp()
{
    HWND hWnd = GetWindow();
    return hWnd && PostMessageW(hWnd, WM_APP, 0, 0) != FALSE;
}

// The caller holds m_queueLock, as for InsertHead and Unlink. The queued flag is stored with
// release order after the linking, so a thread that loads it with acquire order also sees the
// links.
void CAppUi::InsertTail(CEventMessage* pMessage)
{
    LinkAtTail<&CEventMessage::m_pPrev, &CEventMessage::m_pNext>(m_pQueueHead, m_pQueueTail, pMessage);
    __atomic_store_n(&pMessage->m_bQueued, 1, __ATOMIC_RELEASE);
}

void CAppUi::InsertHead(CEventMessage* pMessage)
{
    LinkAtHead<&CEventMessage::m_pPrev, &CEventMessage::m_pNext>(m_pQueueHead, m_pQueueTail, pMessage);
    __atomic_store_n(&pMessage->m_bQueued, 1, __ATOMIC_RELEASE);
}

void CAppUi::Unlink(CEventMessage* pMessage)
{
    UnlinkItem<&CEventMessage::m_pPrev, &CEventMessage::m_pNext>(m_pQueueHead, m_pQueueTail, pMessage);
    __atomic_store_n(&pMessage->m_bQueued, 0, __ATOMIC_RELEASE);
}

// The message must not be queued already; RepostMessage is the way to move one that is. A wake-up
// is sent only when none is pending, so several posts in a row normally cost a single WM_APP.
void CAppUi::Enqueue(CEventMessage* pMessage, bool bAhead)
{
    Assert(m_bInitialised != 0, u"AppUi", 1768);
    CScopedLock lock(&m_queueLock);
    Assert(pMessage->m_bQueued == 0, u"Events", 59);
    if (bAhead)
        InsertHead(pMessage);
    else
        InsertTail(pMessage);
    if (!m_bWakeUpPending && PostWakeUp())
        m_bWakeUpPending = 1;
}

void CAppUi::PostMessage(CEventMessage* pMessage) { Enqueue(pMessage, false); }

void CAppUi::PostAhead(CEventMessage* pMessage) { Enqueue(pMessage, true); }

// A message already waiting moves to the tail instead of failing the assertion in Enqueue, so it
// runs once, at its later place.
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

// A message that is not queued gives false before the state is asserted, so asking to remove an
// idle one also works after the shell has stopped being initialised.
bool CAppUi::RemoveMessage(CEventMessage* pMessage)
{
    CScopedLock lock(&m_queueLock);
    if (!pMessage->m_bQueued)
        return false;
    Assert(m_bInitialised != 0, u"AppUi", 1803);
    Unlink(pMessage);
    return true;
}

// Null when the queue is empty. Unlike RunQueue it leaves the pending byte as it was.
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

// Has two modes. While the shell runs, a call ends after the first message that completes;
// otherwise, as in Shutdown, it goes on until the queue is empty. A message that throws an error
// code does not stop it: the code is combined into the result and the next message follows at
// once.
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
            // Unlinked before it runs, so its handler may post the same message again. The pointer
            // is not touched after Run, which lets a message delete itself there.
            Unlink(pMessage);
        }
        try {
            pMessage->Run();
        } catch (Env::TSysErrorCode code) {
            nResult = CombineErrors(nResult, code);
            continue;
        }
        // The rest of the queue waits for the WM_APP posted here, which gives RunLoop a turn to
        // handle paints in between. If nothing is left by then, that call just finds the queue
        // empty.
        if (m_bRunning) {
            CScopedLock lock(&m_queueLock);
            PostWakeUp();
            m_bWakeUpPending = 0;
            return nResult;
        }
    }
}

// Takes the channel over. On success the map holds a reference until the shell is destroyed; on
// failure the channel is deleted and -1 returned, so the caller must not use the pointer after a
// -1.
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
// Start

namespace {

// The screen was as wide as high when the shell started (the recorder view reads it).
bool s_bSquareScreen = false;

// How long a start that found another starting waits for that one's window.
constexpr DWORD OTHER_INSTANCE_WAIT_MS = 5000;

} // namespace

bool CAppUi::IsSquareScreen() { return s_bSquareScreen; }

// Looks every 20 ms for up to 5000 ms, which makes at most 250 searches. When no window turns up
// it simply returns, and Init still ends with ESysAlreadyExists.
void CAppUi::WaitForOtherInstance(const WCHAR* pszClass, const WCHAR* pszTitle)
{
    // The other start holds the lock but may not have its window yet.
    for (DWORD nWaited = 0; nWaited < OTHER_INSTANCE_WAIT_MS; nWaited += 20) {
        if (HWND hOther = FindWindowW(pszClass, pszTitle)) {
            BringForward(hOther);
            return;
        }
        Sleep(20);
    }
}

// With its owned windows; whether it came is kept for the entry to tell.
void CAppUi::BringForward(HWND hOther)
{
    // The lowest bit set in the handle is how Windows Mobile is asked to bring the owned windows
    // along.
    m_bOtherBroughtForward = SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hOther) | 1)) ? 1 : 0;
    ShowWindow(hOther, SW_SHOW);
}

// Leaves by an error code when a step fails and undoes nothing itself: the steps leave flags and
// handles behind that the destructor checks.
void CAppUi::Init(HINSTANCE hInstance, int nShowCmd)
{
    AttachProcessWide();
    m_hInstance = hInstance;
    CreateResourceRegistry();
    m_bRegistryCreated = 1;
    SHInitExtraControls();
    // Both texts are needed before the window exists, since the instance lock and the search for
    // another instance go by them.
    LoadStringW(hInstance, STRING_WINDOW_TITLE, m_szTitle, 100);
    LoadStringW(hInstance, STRING_WINDOW_CLASS, m_szClassName, 100);

    // One instance a user: the lock first, so that two starts at once cannot both pass
    // the window search.
    if (!platform::AcquireInstanceLock(m_szClassName, m_szTitle)) {
        WaitForOtherInstance(m_szClassName, m_szTitle);
        RaiseError(Env::ESysAlreadyExists);
    }
    // Even with the lock gained, an existing window of this class and title counts as a running
    // instance.
    if (HWND hOther = FindWindowW(m_szClassName, m_szTitle)) {
        BringForward(hOther);
        RaiseError(Env::ESysAlreadyExists);
    }

    CheckError(RegisterControlClass(hInstance));
    m_bControlClassRegistered = 1;
    WNDCLASSW wc {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ControlWndProc;
    wc.hInstance = hInstance;
    // With the null brush Windows erases nothing before a paint, so the painting itself must cover
    // the background.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = m_szClassName;
    m_nClassAtom = RegisterClassW(&wc);
    if (!m_nClassAtom)
        RaiseError(Env::ESysFailure);
    s_bSquareScreen = GetSystemMetrics(SM_CXSCREEN) == GetSystemMetrics(SM_CYSCREEN);

    CControl::Create(nullptr, m_szClassName, m_szTitle);
    ShowWindow(GetWindow(), nShowCmd);

    SHMENUBARINFO info {};
    info.cbSize = sizeof(info);
    info.hwndParent = GetWindow();
    info.dwFlags = SHCMBF_HIDESIPBUTTON;
    info.nToolBarId = MENU_BAR_RESOURCE;
    info.hInstRes = hInstance;
    // Going without a menu bar is no error: the soft-key methods return early while m_hMenuBar is
    // null.
    if (SHCreateMenuBar(&info)) {
        m_hMenuBar = info.hwndMB;
        // Empty labels clear the has-label flags, so both buttons start disabled.
        SetLeftSoftKeyLabel(u"");
        SetRightSoftKeyLabel(u"");
        // Back reaches the program as Escape instead of sending it away.
        SendMessageW(m_hMenuBar, SHCMBM_OVERRIDEKEY, VK_ESCAPE, MAKELPARAM(SHMBOF_NODEFAULT, SHMBOF_NODEFAULT));
    } else {
        m_hMenuBar = nullptr;
    }

    m_activateInfo = SHACTIVATEINFO {};
    m_activateInfo.cbSize = 12;
    // Enqueue asserts this state, so no event message can be queued before this point.
    SetInitialised(true);
    SetRunning(true);
}

void CAppUi::PlaceMainWindow()
{
    HWND hWnd = GetWindow();
    if (!hWnd)
        return;
    RECT rc {};
    ::GetWindowRect(hWnd, &rc);
    // The window is shortened by the menu bar's height just once: a bottom edge at 320 and a bar
    // 26 high leave it at 294. Later calls only read the rectangle again and store it.
    if (!m_bPlaced && m_hMenuBar) {
        RECT bar {};
        ::GetWindowRect(m_hMenuBar, &bar);
        rc.bottom -= RectHeight(bar);
        MoveWindow(hWnd, rc.left, rc.top, RectWidth(rc), RectHeight(rc), FALSE);
        m_bPlaced = 1;
    }
    StoreWindowRect(rc);
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Run

int CAppUi::Run()
{
    // Stays 1 unless RunLoop comes to its end and stores the quit code.
    int nExitCode = 1;
    try {
        RunLoop(nExitCode);
        ShowWindow(GetWindow(), SW_HIDE);
        // Cleared before Shutdown, so that RunQueue there empties the whole queue and new relayout
        // requests are ignored. The initialised state goes only afterwards, because RunQueue
        // asserts it.
        SetRunning(false);
        Shutdown();
        SetInitialised(false);
    } catch (...) {
        // The same teardown after a failure. A second exception is swallowed, so Run still
        // returns, with exit code 1.
        SetRunning(false);
        try {
            Shutdown();
        } catch (...) {
        }
        SetInitialised(false);
        nExitCode = 1;
    }
    m_tickMessage.Cancel();
    m_startMessage.Cancel();
    if (m_pRelayoutMessage)
        m_pRelayoutMessage->Cancel();
    return nExitCode;
}

void CAppUi::RunLoop(int& nExitCode)
{
    CViewFactory* pFirst = FindViewFactory(m_nFirstViewId);
    // The first view's id must be set and its factory registered before Run is called.
    Assert(m_nFirstViewId != -1 && pFirst != nullptr, u"AppUi", 1255);

    PlaceMainWindow();
    SetFocus();
    AppInit();
    GetFrameworkBridge()->SetImageInstance(m_hInstance);
    GetFrameworkBridge()->LoadOptionsPopupSkin(GetWindow());
    UpdateImageOrientation();
    SwitchView(nullptr, pFirst);

    m_nTickTimer = SetTimer(GetWindow(), TICK_TIMER_ID, TICK_PERIOD_MS, nullptr);
    if (!m_nTickTimer)
        RaiseError(Env::ESysFailure);
    // The first tick and the activation run before any other input.
    PostMessageW(GetWindow(), WM_TIMER, TICK_TIMER_ID, 0);
    PostMessageW(GetWindow(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    Invalidate();
    Paint();

    m_startMessage.Post();
    HACCEL hAccel = LoadAcceleratorsW(m_hInstance, MAKEINTRESOURCEW(ACCELERATOR_TABLE));

    MSG msg {};
    for (;;) {
        // Paints first; a window that would not validate cannot hold the loop here.
        int nPaints = 0;
        // The paint message is only peeked at, not removed; it stops coming once its window has
        // validated the area. After 10000 rounds the loop moves on to the other messages
        // regardless.
        while (nPaints < 10000 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE | PM_NOYIELD)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            ++nPaints;
        }
        if (nPaints > 0)
            SchedulePendingPaints(this);
        // GetMessageW returns 0 for WM_QUIT, whose wParam is the exit code: 0 from both
        // QuitApplication and the WM_DESTROY handler.
        if (!GetMessageW(&msg, nullptr, 0, 0))
            break;
        // A key that matched an accelerator has already been sent to the main window as a command,
        // so it must not be dispatched as a key as well.
        if (!hAccel || !TranslateAcceleratorW(GetWindow(), hAccel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    nExitCode = static_cast<int>(msg.wParam);
}

// Each step catches its own error codes, so one that fails does not keep the later ones from
// running; the codes are combined into the result. Other exceptions pass through to Run.
int CAppUi::Shutdown()
{
    int nResult = 0;
    auto step = [&nResult](auto&& f) {
        try {
            f();
        } catch (Env::TSysErrorCode code) {
            nResult = CombineErrors(nResult, code);
        }
    };
    step([&] {
        SetBacklight(false);
        if (m_nTickTimer) {
            KillTimer(GetWindow(), TICK_TIMER_ID);
            m_nTickTimer = 0;
        }
        m_tickMessage.Cancel();
    });
    // The view is left while its factory still exists. The RunQueue steps that follow let the
    // messages queued by one stage run before the next stage destroys more.
    step([&] { SwitchView(m_pCurrentFactory, nullptr); });
    step([&] { AppShutdown(); });
    step([&] { CheckError(RunQueue()); });
    step([&] {
        m_pCurrentFactory = nullptr;
        m_factories.clear();
    });
    step([&] { CheckError(RunQueue()); });
    step([&] { DeleteChildren(); });
    step([&] { CheckError(RunQueue()); });
    return nResult;
}

void QuitApplication() { PostQuitMessage(0); }

CLayoutNode* GetRootLayout()
{
    CAppUi* pShell = GetAppUi();
    return pShell ? pShell->GetRootLayout() : nullptr;
}

int32_t GetCurrentViewId()
{
    CAppUi* pShell = GetAppUi();
    return pShell ? pShell->GetCurrentViewId() : -1;
}

// ---------------------------------------------------------------------------------------
// Messages

LRESULT CAppUi::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Once destruction has begun messages end here, so the destructor's own DestroyWindow posts no
    // second quit.
    if (IsBeingDestroyed())
        return 0;
    CFrameworkBridge* pFramework = GetFrameworkBridge();
    bool const bPopup = IsOptionsPopupShown();
    switch (uMsg) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        pFramework->ReleaseAllCapturedDC();
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (bPopup && pFramework->IsPopupLoaded())
            pFramework->OnSize(wParam, lParam);
        break;
    case WM_ACTIVATE:
        OnActivate(wParam, lParam);
        return 0;
    case WM_PAINT:
        if (bPopup) {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint are called even while the shell is inactive and draws
            // nothing. They validate the area; without them WM_PAINT would come back at once.
            HDC hdc = BeginPaint(GetWindow(), &ps);
            if (IsActive())
                pFramework->Paint(GetWindow(), hdc);
            EndPaint(GetWindow(), &ps);
            return 0;
        }
        break;
    // Of the setting changes, only the reset one rebuilds the layout and images.
    case WM_SETTINGCHANGE:
        SHHandleWMSettingChange(GetWindow(), wParam, lParam, &m_activateInfo);
        if (wParam == SETTINGCHANGE_RESET)
            OnDisplayChanged();
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (bPopup) {
            if (uMsg == WM_KEYDOWN)
                pFramework->OnKeyDown(wParam, lParam);
            else
                pFramework->OnKeyUp(wParam, lParam);
            // Here the soft keys arrive as keys: they still become the menu bar's commands.
            if (wParam == VK_F1 || wParam == VK_F2)
                return DefWindowProcW(GetWindow(), uMsg, wParam, lParam);
            // The framework's menu has no Back key: the application's key handling closes it.
            if (wParam == VK_ESCAPE)
                break;
            return 0;
        }
        break;
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return 0;
    case WM_TIMER:
        OnTimer(wParam, lParam);
        return 0;
    // An open popup takes all pen input; the controls beneath it see none of it.
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (bPopup) {
            if (uMsg == WM_LBUTTONDOWN)
                pFramework->OnLButtonDown(wParam, lParam);
            else if (uMsg == WM_MOUSEMOVE)
                pFramework->OnMouseMove(wParam, lParam);
            else
                pFramework->OnLButtonUp(wParam, lParam);
            return 0;
        }
        break;
    // The wake-up sent by PostWakeUp. CheckError raises a code that a queued message failed with.
    case WM_APP:
        CheckError(RunQueue());
        return 0;
    case WM_APP_SLIDE:
        SetScreenAngle(IsSlideOpen() ? 90 : 0);
        return 0;
    case WM_APP_POPUP_ITEM:
        pFramework->RunPopupItem(static_cast<int32_t>(lParam));
        break;
    // The soft keys are refreshed once the popup is gone, so they follow the current layers again.
    case WM_APP_POPUP_CLOSED:
        pFramework->ShowOptionsPopup(false);
        RefreshSoftKeys(m_nTopLayer, m_nModalLayer);
        break;
    default:
        break;
    }
    return CControl::HandleMessage(uMsg, wParam, lParam);
}

void CAppUi::OnActivate(WPARAM wParam, LPARAM lParam)
{
    SHHandleWMActivate(GetWindow(), wParam, lParam, &m_activateInfo, 0);
    WORD const nHow = LOWORD(wParam);
    if (nHow != WA_INACTIVE) {
        if (GetSkinVariant() == 0)
            SetScreenAngle(0);
        SetActive(true);
        PlaceMainWindow();
        ::SetFocus(nullptr);
        // The focus was just taken away from every window, so giving it back is a real change for
        // Windows even when this window had it before. With no focused control, the shell itself
        // gets it.
        CControl* pFocused = m_pFocused ? m_pFocused : this;
        ::SetFocus(pFocused->GetWindow());
        KeepDeviceAwake();
    } else {
        SetActive(false);
        // A press cut short by the deactivation ends outside every control.
        if (CControl* pCapture = GetPenCaptureControl())
            PostInputEvent(pCapture, InputEvent { 0, INPUT_PEN, -1, -1 });
    }
    CActivationMessage::PostNew(static_cast<uint8_t>(nHow != WA_INACTIVE ? 1 : 0));
    if (IsOptionsPopupShown()) {
        if (nHow == WA_ACTIVE)
            GetFrameworkBridge()->ResumeRender();
        else if (nHow == WA_CLICKACTIVE)
            GetFrameworkBridge()->RestartTimers();
    }
}

void CAppUi::OnDisplayChanged()
{
    // A failure on the way is written down here: the window procedure would only drop it.
    try {
        // The open popup shows the back buffer itself, which goes now: it closes first.
        if (IsOptionsPopupShown()) {
            GetFrameworkBridge()->ShowOptionsPopup(false);
            RefreshSoftKeys(m_nTopLayer, m_nModalLayer);
        }
        // The back buffer and the cached images belong to the old display, so they go before
        // anything is laid out or drawn for the new one.
        DeleteBackBuffer();
        UpdateImageOrientation();
        ClearImageCaches();
        PlaceMainWindow();
        RefreshImagesInTree(this);
        // The old tree is deleted before the new one is built. The view object survives, unlike in
        // SwitchView, and is only bound to its area in the new tree.
        SetRootLayout(nullptr);
        SetRootLayout(BuildRootLayout());
        CLayoutNode* pViewArea = m_pRootLayout ? FindLayoutElement(m_pRootLayout, ROOT_LAYOUT_VIEW_AREA, -1) : nullptr;
        CAppView* pView = GetCurrentView();
        if (pView && pViewArea)
            BindViewLayout(pView, pViewArea);
        if (m_pRootLayout) {
            // Binding and conditions come before OnShown, and OnShown before Relayout, so the tree
            // is solved with its controls attached and the conditions for the new screen angle
            // set.
            BindLayout(m_pRootLayout);
            ResetLayoutConditions(m_pRootLayout);
            PostScreenSize();
        }
        if (pView && pViewArea)
            pView->OnShown(pViewArea);
        Relayout();
        BroadcastDisplayChange(this, GetRect());
    } catch (Env::TSysErrorCode code) {
        DebugLog(u"[VIREKO] Display change: error code %d while the root layout was rebuilt\n", static_cast<int>(code));
    }
}

// The popup sees the command first, yet a soft key still goes on to the application afterwards.
void CAppUi::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (IsOptionsPopupShown())
        GetFrameworkBridge()->OnCommand(wParam, lParam);
    UINT const nCommand = LOWORD(wParam);
    // The soft keys reach the application as key releases.
    if (nCommand == COMMAND_LEFT_SOFT_KEY)
        PostInputEvent(this, InputEvent { 0, VK_F1, 0, 0 });
    else if (nCommand == COMMAND_RIGHT_SOFT_KEY)
        PostInputEvent(this, InputEvent { 0, VK_F2, 0, 0 });
}

void CAppUi::OnTimer(WPARAM wParam, LPARAM lParam)
{
    CFrameworkBridge* pFramework = GetFrameworkBridge();
    // The framework gets each timer message while it has a screen, the shell's own tick included.
    if (pFramework->HasCurrentScreen())
        pFramework->OnTimer(wParam, lParam);
    if (wParam != TICK_TIMER_ID)
        return;
    // A tick still waiting in the queue is not posted again, so a busy queue holds one tick and
    // not a backlog.
    if (!m_tickMessage.IsQueued())
        m_tickMessage.Post();
    if (IsBacklightHeld())
        KeepDeviceAwake();
}

// ---------------------------------------------------------------------------------------
// Views

void CAppUi::RegisterViewFactory(CViewFactory* pFactory)
{
    CRefPtr<CViewFactory> held(pFactory);
    bool bStored = false;
    try {
        // emplace keeps the entry already there, so a second factory for the same view id is
        // refused with ESysAlreadyExists and the first one stays.
        bStored = m_factories.emplace(pFactory->GetViewId(), held).second;
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
    if (!bStored)
        RaiseError(Env::ESysAlreadyExists);
}

CViewFactory* CAppUi::FindViewFactory(int32_t nViewId) const
{
    auto it = m_factories.find(nViewId);
    return it == m_factories.end() ? nullptr : it->second.Get();
}

// An unknown id fails the assertion, and the view already shown is left alone. RebuildView is the
// call that makes it anew.
void CAppUi::ShowView(int32_t nViewId)
{
    CViewFactory* pFactory = FindViewFactory(nViewId);
    Assert(pFactory != nullptr, u"AppUi", 1459);
    if (nViewId == m_nCurrentViewId)
        return;
    SwitchView(m_pCurrentFactory, pFactory);
}

// Also works for the view now shown: SwitchView has the factory forget its old view before it is
// asked to create the next one.
void CAppUi::RebuildView(int32_t nViewId)
{
    CViewFactory* pFactory = FindViewFactory(nViewId);
    Assert(pFactory != nullptr, u"AppUi", 1474);
    SwitchView(m_pCurrentFactory, pFactory);
}

// Either factory may be null: there is no old one at the start and no new one at shutdown.
void CAppUi::SwitchView(CViewFactory* pOld, CViewFactory* pNew)
{
    if (pOld) {
        if (CAppView* pView = pOld->GetView()) {
            pView->OnHidden();
            pOld->ForgetView();
            // The deletion is only scheduled, so a view whose own handler asked for the switch
            // still exists while that handler returns.
            pView->ScheduleDelete();
        }
    }
    SetRootLayout(nullptr);
    m_nPreviousViewId = m_nCurrentViewId;
    // No current view before the new one is made, so that a creation that fails leaves
    // nothing current and a later ShowView builds it.
    if (pOld) {
        m_pCurrentFactory = nullptr;
        m_nCurrentViewId = -1;
        pOld->SetActive(false);
    }
    if (pNew) {
        // The layout comes before the view, because CreateView is handed the view area found in
        // it.
        SetRootLayout(BuildRootLayout());
        CLayoutNode* pViewArea = m_pRootLayout ? FindLayoutElement(m_pRootLayout, ROOT_LAYOUT_VIEW_AREA, -1) : nullptr;
        pNew->CreateView(this, pViewArea);
        BindLayout(m_pRootLayout);
        ResetLayoutConditions(m_pRootLayout);
        PostScreenSize();
        pNew->GetView()->OnShown(pViewArea);

        // Reached only when creation and OnShown did not throw, so a view that failed halfway
        // never becomes the current one.
        m_pCurrentFactory = pNew;
        m_nCurrentViewId = pNew->GetViewId();
        pNew->SetActive(true);
        Relayout();
        RecomputeLayers();
        HideMenu();
        // The new view's windows may lie above open dialogs, so the dialog layers are put on top
        // again.
        RaiseDialogLayers();
    }
    KeepDeviceAwake();
}

void CAppUi::PostScreenSize()
{
    if (m_pRootLayout)
        SetLayoutCondition(m_pRootLayout, 0, LayoutRotationCode(GetScreenAngle()));
    // A size message still waiting is taken back before its payload changes, so just the newest
    // size is delivered.
    m_screenSizeMessage.Cancel();
    m_screenSizeMessage.m_payload = SScreenSize { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    m_screenSizeMessage.Post();
}

// ---------------------------------------------------------------------------------------
// Soft-key bar

void CAppUi::SetSoftKeyButton(int nIndex, const std::u16string* pLabel)
{
    if (!m_hMenuBar)
        return;
    bool const bHasLabel = nIndex == 0 ? m_bLeftHasLabel : m_bRightHasLabel;
    bool const bEnabled = nIndex == 0 ? m_bLeftEnabled : m_bRightEnabled;
    // A local copy, because pszText wants a writable pointer. SendMessageW returns only after the
    // bar has handled the call, so the copy lives long enough.
    std::u16string text = pLabel ? *pLabel : std::u16string();
    TBBUTTONINFOW info {};
    info.cbSize = sizeof(info);
    // A null label changes the state alone and leaves the button's text. By index means that
    // nIndex is the button's position, 0 left and 1 right, not a command id.
    info.dwMask = TBIF_BYINDEX | TBIF_STATE | (pLabel ? TBIF_TEXT : 0);
    // A button needs both a label and its enabled flag: enabling a key with an empty label leaves
    // it disabled.
    info.fsState = bHasLabel && bEnabled ? TBSTATE_ENABLED : 0;
    info.pszText = pLabel ? text.data() : nullptr;
    info.cchText = static_cast<int>(text.size());
    SendMessageW(m_hMenuBar, TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
}

void CAppUi::SetLeftSoftKeyLabel(const std::u16string& label)
{
    if (!m_hMenuBar)
        return;
    // The flag is set first because SetSoftKeyButton reads it to work out the button's state.
    m_bLeftHasLabel = label.empty() ? 0 : 1;
    SetSoftKeyButton(0, &label);
}

void CAppUi::SetRightSoftKeyLabel(const std::u16string& label)
{
    if (!m_hMenuBar)
        return;
    m_bRightHasLabel = label.empty() ? 0 : 1;
    SetSoftKeyButton(1, &label);
}

void CAppUi::SetSoftKeysEnabled(bool bLeft, bool bRight)
{
    if (!m_hMenuBar)
        return;
    m_bLeftEnabled = bLeft ? 1 : 0;
    m_bRightEnabled = bRight ? 1 : 0;
    SetSoftKeyButton(0, nullptr);
    SetSoftKeyButton(1, nullptr);
}

// ---------------------------------------------------------------------------------------
// The shell's input

bool CAppUi::OnInput(const InputEvent* pEvent)
{
    // Only key presses move the focus; releases and pen events do not, though they too count as
    // handled.
    if (pEvent->m_bDown && pEvent->m_nCode != INPUT_PEN)
        MoveFocus(static_cast<UINT>(pEvent->m_nCode));
    return true;
}

// Left and right follow explicit links only. Up and down try a link, then the neighbour within the
// modal layer, and then wrap round: down from the last control goes to the first. When the shell
// itself has the focus, up starts at the last control and down at the first.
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

// The entry is pointed at the shell instead of being erased, so restoring that layer later gives
// the shell the focus and never touches the control that is leaving.
void CAppUi::ForgetRememberedFocus(CControl* pControl)
{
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

// Works on a direct child of the shell and gives its whole subtree the layer. With the focus on
// layer 0 and a visible dialog set to layer 1, the modal layer becomes 1, the focused control is
// remembered under 0 and the shell takes the focus. When the dialog goes, the modal layer falls
// back to 0 and the relayout message restores that control.
void CAppUi::SetFocusLayer(CControl* pControl, int32_t nLayer)
{
    Assert(pControl && pControl->GetParent() == this, u"AppUi", 1652);
    SetLayerInTree(pControl, nLayer);
    RecomputeLayers();
    SetWindowPos(pControl->GetWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (m_pFocused && m_pFocused != this && m_pFocused->GetFocusLayer() < m_nModalLayer) {
        try {
            m_rememberedFocus[m_pFocused->GetFocusLayer()] = m_pFocused;
        } catch (const std::bad_alloc&) {
            RaiseError(Env::ESysInsertFailed);
        }
        SetFocus();
        // An entry left under this layer stems from an earlier control there; without the erase
        // the pending restore would move the focus to it.
        m_rememberedFocus.erase(nLayer);
    }
}

// The top layer counts hidden children too, the modal layer only visible ones: a hidden child on
// layer 2 and a visible one on layer 1 give top 2 and modal 1. Children being destroyed are
// skipped, so a closing dialog stops counting at once.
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
        // The focus is restored later from the queue, not here, so it sees the layers as they are
        // once the message runs.
        m_pRelayoutMessage->m_bRestoreFocus = 1;
        if (!m_pRelayoutMessage->IsQueued())
            m_pRelayoutMessage->Post();
    }
    RefreshSoftKeys(m_nTopLayer, m_nModalLayer);
}

// Goes from the lowest dialog layer up and puts each window on top, so the highest layer ends
// above the others. Layer 0 is not touched.
void CAppUi::RaiseDialogLayers()
{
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
    // Raising a direct child would cover the open dialogs, so they are raised again above it. A
    // deeper control changes the order only among its own siblings.
    if (pControl->GetParent() == this)
        RaiseDialogLayers();
}

// Walks up the window order from the main window and cuts the visible windows above it out of the
// clip region. The rectangles are in screen coordinates, so the origin of hdc must be the corner
// of the screen.
void CAppUi::ExcludeOverlappingWindows(HDC hdc) const
{
    HWND hWnd = GetWindow();
    if (!hWnd)
        return;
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
    // Owns the tree. The member is changed before the old tree is deleted, so GetRootLayout never
    // returns one that is going, and passing the present root again deletes nothing.
    CLayoutNode* pOld = m_pRootLayout;
    m_pRootLayout = pRoot;
    if (pOld && pOld != pRoot)
        delete pOld;
}

void CAppUi::Relayout()
{
    if (!m_pRootLayout)
        return;
    // The view area is pinned to the screen rectangle first; the rest of the tree is then solved
    // around it for the full screen size.
    if (CLayoutNode* pView = FindLayoutElement(m_pRootLayout, ROOT_LAYOUT_VIEW_AREA, -1))
        PinLayoutElement(pView, GetScreenRect());
    SolveLayout(m_pRootLayout, RECT { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) });
}

// Several requests before the message runs cost a single Relayout. The message is shared with the
// focus restore, so it may be queued already and then only the flag is added.
void CAppUi::RequestRelayout()
{
    if (!IsRunning() || !m_pRelayoutMessage)
        return;
    m_pRelayoutMessage->m_bRelayout = 1;
    if (!m_pRelayoutMessage->IsQueued())
        m_pRelayoutMessage->Post();
}
