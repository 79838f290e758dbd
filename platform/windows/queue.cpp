// Per-thread message queues: posting from any thread, sending across threads, retrieval
// with filters, synthesised WM_PAINT and WM_TIMER, quit, translation and dispatch.

#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/input_internal.h"
#include "platform/windows/window_internal.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <iterator>

namespace platform::wm {

struct SentMessage {
    HWND m_hWnd { nullptr };
    UINT m_nMsg { 0 };
    WPARAM m_wParam { 0 };
    LPARAM m_lParam { 0 };
    LRESULT m_result { 0 };
    bool m_bDone { false };
    HANDLE m_hDone { CreateEventW(nullptr, TRUE, FALSE, nullptr) };
    ~SentMessage() { CloseHandle(m_hDone); }
};

struct Timer {
    HWND m_hWnd;
    UINT_PTR m_nId;
    UINT m_nPeriod;
    DWORD m_nLast;
    TIMERPROC m_pfnProc;
};

// A posted message. Pen input carries its screen position until it is taken from the
// queue: only then is its window known, as the capture may have changed meanwhile. A key
// goes likewise to the window that takes keys when it is taken, so that a press that comes
// while the focus passes from one window to the next reaches the one that takes it.
struct Posted {
    MSG m_msg;
    bool m_bPen { false };
    bool m_bKey { false };
    // Pen, keys and the wheel: input keeps its order behind a wheel move that waits.
    bool m_bInput { false };
    // A wheel move: that many presses of Up (positive) or Down, taken as one once the thread
    // has done everything else and shown its screen, so that the screen shows each move and
    // the notches that come meanwhile add up to the next.
    int m_nWheelPresses { 0 };
};

struct ThreadQueue {
    explicit ThreadQueue(DWORD nThreadId)
        : m_nThreadId(nThreadId)
    {
    }
    ~ThreadQueue() { CloseHandle(m_hWake); }

    DWORD m_nThreadId;
    HANDLE m_hWake { CreateEventW(nullptr, FALSE, FALSE, nullptr) };
    std::deque<Posted> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_sent;
    std::deque<std::function<void()>> m_tasks;
    bool m_bQuit { false };
    int m_nQuitCode { 0 };
    std::vector<Timer> m_timers;
    UINT_PTR m_nNextThreadTimer { 0x100 };
    bool m_bIdle { false }; // blocked in GetMessageW with nothing to do
};

namespace {

std::map<DWORD, std::shared_ptr<ThreadQueue>> g_queues;
bool g_keyDown[256] {};
POINT g_cursor { 0, 0 };

std::condition_variable_any& IdleCondition()
{
    static std::condition_variable_any condition;
    return condition;
}

bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

bool WindowMatches(HWND hWnd, HWND filter)
{
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
        return hWnd == nullptr;
    return hWnd == filter || (hWnd && IsDescendant(hWnd, filter));
}

MSG MakeMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return MSG { hWnd, uMsg, wParam, lParam, GetTickCount(), g_cursor };
}

// Handles what other threads sent to this one, and the tasks they asked it to run.
void RunIncoming(ThreadQueue& queue)
{
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        std::function<void()> task;
        {
            WmGuard lock(WmLock());
            if (!queue.m_sent.empty()) {
                sent = queue.m_sent.front();
                queue.m_sent.pop_front();
            } else if (!queue.m_tasks.empty()) {
                task = std::move(queue.m_tasks.front());
                queue.m_tasks.pop_front();
            } else {
                return;
            }
        }
        if (sent) {
            LRESULT result = CallProcedure(sent->m_hWnd, sent->m_nMsg, sent->m_wParam, sent->m_lParam);
            WmGuard lock(WmLock());
            sent->m_result = result;
            sent->m_bDone = true;
            SetEvent(sent->m_hDone);
        } else {
            task();
        }
    }
}

// Lock held: the pen message goes to the capture window of this thread when there is one,
// else to the window it was aimed at, in that window's client coordinates.
void ResolvePen(ThreadQueue& queue, Posted& posted)
{
    HWND target = GetCapture();
    Window* w = FindWindowObject(target);
    if (!w || w->m_nThreadId != queue.m_nThreadId) {
        target = posted.m_msg.hwnd;
        w = FindWindowObject(target);
    }
    if (!w)
        return;
    POINT const origin = ScreenOrigin(w);
    POINT const pt = posted.m_msg.pt;
    posted.m_msg.hwnd = target;
    posted.m_msg.lParam = MAKELPARAM(static_cast<WORD>(pt.x - origin.x), static_cast<WORD>(pt.y - origin.y));
    posted.m_bPen = false;
}

// Lock held: the window of this thread that takes keys now, else the one aimed at.
HWND KeyTargetOf(ThreadQueue& queue, HWND aimed)
{
    Window* w = FindWindowObject(input::KeyTarget());
    return w && w->m_nThreadId == queue.m_nThreadId ? w->m_hWnd : aimed;
}

Posted KeyPosted(HWND hWnd, UINT uMsg, WPARAM vk, LPARAM lParam)
{
    Posted posted { MakeMessage(hWnd, uMsg, vk, lParam) };
    posted.m_bKey = true;
    posted.m_bInput = true;
    return posted;
}

// Under the lock: f changes the posted messages of the thread of the window that input is
// aimed at, which is then woken; false for a window on its way out, which takes no more.
template <class F>
bool WithInputQueue(HWND hWnd, F f)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w || w->m_bDestroying)
        return false;
    auto queue = QueueOfThread(w->m_nThreadId, true);
    f(queue->m_posted);
    SetEvent(queue->m_hWake);
    return true;
}

// Lock held: the wheel move becomes its presses in its place, each a key down and up.
void ExpandWheelMove(std::deque<Posted>& posted, std::deque<Posted>::iterator move)
{
    HWND const hWnd = move->m_msg.hwnd;
    int const nPresses = move->m_nWheelPresses;
    WPARAM const vk = nPresses > 0 ? VK_UP : VK_DOWN;
    std::vector<Posted> keys;
    keys.reserve(static_cast<size_t>(std::abs(nPresses)) * 2);
    for (int n = std::abs(nPresses); n > 0; --n) {
        keys.push_back(KeyPosted(hWnd, WM_KEYDOWN, vk, KEY_DOWN_LPARAM));
        keys.push_back(KeyPosted(hWnd, WM_KEYUP, vk, KEY_UP_LPARAM));
    }
    posted.insert(posted.erase(move), keys.begin(), keys.end());
}

// bShown: the screen has been shown since a wheel move was found waiting.
bool PeekCore(ThreadQueue& queue, MSG* pMsg, HWND filter, UINT min, UINT max, bool bRemove, bool bShown = false)
{
    RunIncoming(queue);
    WmGuard lock(WmLock());
    auto move = queue.m_posted.end();
    for (auto it = queue.m_posted.begin(); it != queue.m_posted.end(); ++it) {
        if (it->m_nWheelPresses != 0 || (move != queue.m_posted.end() && it->m_bInput)) {
            if (move == queue.m_posted.end())
                move = it;
            continue;
        }
        if (it->m_bPen)
            ResolvePen(queue, *it);
        HWND const hWnd = it->m_bKey ? KeyTargetOf(queue, it->m_msg.hwnd) : it->m_msg.hwnd;
        if (!InRange(it->m_msg.message, min, max) || !WindowMatches(hWnd, filter))
            continue;
        *pMsg = it->m_msg;
        pMsg->hwnd = hWnd;
        if (bRemove) {
            queue.m_posted.erase(it);
            NoteKeyMessage(*pMsg);
        }
        return true;
    }
    if (queue.m_bQuit && InRange(WM_QUIT, min, max) && WindowMatches(nullptr, filter)) {
        *pMsg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.m_nQuitCode), 0);
        if (bRemove)
            queue.m_bQuit = false;
        return true;
    }
    if (InRange(WM_PAINT, min, max) && AnyWindowHasUpdate()) {
        for (Window* w : AllWindows()) {
            if (w->m_nThreadId != queue.m_nThreadId || !w->m_bHasUpdate || w->m_bDestroying || !IsVisibleChain(w) ||
                !WindowMatches(w->m_hWnd, filter))
                continue;
            *pMsg = MakeMessage(w->m_hWnd, WM_PAINT, 0, 0);
            return true;
        }
    }
    if (move != queue.m_posted.end() && InRange(WM_KEYDOWN, min, max)) {
        HWND const hWnd = KeyTargetOf(queue, move->m_msg.hwnd);
        if (WindowMatches(hWnd, filter)) {
            if (!bRemove) {
                *pMsg = MakeMessage(hWnd, WM_KEYDOWN, move->m_nWheelPresses > 0 ? VK_UP : VK_DOWN, KEY_DOWN_LPARAM);
                return true;
            }
            // What the move before drew is shown first (outside the lock: the display's
            // backend takes the frame); then the move's presses take its place.
            if (bShown)
                ExpandWheelMove(queue.m_posted, move);
            lock.unlock();
            if (!bShown)
                platform::display::PresentIfChanged();
            return PeekCore(queue, pMsg, filter, min, max, bRemove, true);
        }
    }
    if (InRange(WM_TIMER, min, max)) {
        DWORD const now = GetTickCount();
        for (auto& timer : queue.m_timers) {
            if (now - timer.m_nLast < timer.m_nPeriod || !WindowMatches(timer.m_hWnd, filter))
                continue;
            *pMsg = MakeMessage(timer.m_hWnd, WM_TIMER, timer.m_nId, reinterpret_cast<LPARAM>(timer.m_pfnProc));
            if (bRemove)
                timer.m_nLast = now;
            return true;
        }
    }
    return false;
}

// How long the queue may sleep before a timer that the filter accepts falls due.
DWORD TimeToNextTimer(ThreadQueue& queue, HWND filter, UINT min, UINT max)
{
    if (!InRange(WM_TIMER, min, max))
        return INFINITE;
    WmGuard lock(WmLock());
    DWORD const now = GetTickCount();
    DWORD wait = INFINITE;
    for (auto& timer : queue.m_timers) {
        if (!WindowMatches(timer.m_hWnd, filter))
            continue;
        DWORD elapsed = now - timer.m_nLast;
        wait = std::min(wait, elapsed >= timer.m_nPeriod ? 0 : timer.m_nPeriod - elapsed);
    }
    return wait;
}

WCHAR CharacterOf(const MSG& msg)
{
    UINT const vk = static_cast<UINT>(msg.wParam);
    bool const ctrl = g_keyDown[VK_CONTROL];
    bool const shift = g_keyDown[VK_SHIFT];
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            return static_cast<WCHAR>(vk - 'A' + 1);
        return static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9' && !ctrl)
        return static_cast<WCHAR>(vk);
    switch (vk) {
    case VK_RETURN:
        return u'\r';
    case VK_ESCAPE:
        return 0x1B;
    case 0x08:
        return 0x08;
    case 0x20:
        return u' ';
    default:
        return 0;
    }
}

} // namespace

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD nThreadId, bool bCreate)
{
    WmGuard lock(WmLock());
    auto it = g_queues.find(nThreadId);
    if (it != g_queues.end())
        return it->second;
    if (!bCreate)
        return nullptr;
    auto queue = std::make_shared<ThreadQueue>(nThreadId);
    g_queues.emplace(nThreadId, queue);
    return queue;
}

std::shared_ptr<ThreadQueue> CurrentQueue() { return QueueOfThread(GetCurrentThreadId(), true); }

void WakeThread(DWORD nThreadId)
{
    if (auto queue = QueueOfThread(nThreadId, false))
        SetEvent(queue->m_hWake);
}

bool PostToQueue(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool bAtFront)
{
    WmGuard lock(WmLock());
    std::shared_ptr<ThreadQueue> queue;
    if (!hWnd) {
        queue = CurrentQueue();
    } else {
        Window* w = FindWindowObject(hWnd);
        if (!w || w->m_bDestroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        queue = QueueOfThread(w->m_nThreadId, true);
    }
    Posted posted { MakeMessage(hWnd, uMsg, wParam, lParam), false };
    if (bAtFront)
        queue->m_posted.push_front(posted);
    else
        queue->m_posted.push_back(posted);
    SetEvent(queue->m_hWake);
    return true;
}

bool PostPenToQueue(HWND hWnd, UINT uMsg, WPARAM wParam, POINT screen)
{
    return WithInputQueue(hWnd, [&](std::deque<Posted>& posted) {
        Posted pen { MakeMessage(hWnd, uMsg, wParam, 0), true };
        pen.m_msg.pt = screen;
        pen.m_bInput = true;
        posted.push_back(pen);
    });
}

bool PostKeyToQueue(HWND hWnd, UINT uMsg, WPARAM vk, LPARAM lParam)
{
    return WithInputQueue(hWnd, [&](std::deque<Posted>& posted) { posted.push_back(KeyPosted(hWnd, uMsg, vk, lParam)); });
}

int PostWheelToQueue(HWND hWnd, int nPresses, int nMost)
{
    int nDropped = 0;
    WithInputQueue(hWnd, [&](std::deque<Posted>& posted) {
        auto last = std::find_if(posted.rbegin(), posted.rend(), [](const Posted& p) { return p.m_bInput; });
        if (last == posted.rend() || last->m_nWheelPresses == 0) {
            Posted move { MakeMessage(hWnd, WM_KEYDOWN, 0, KEY_DOWN_LPARAM) };
            move.m_bInput = true;
            posted.push_back(move);
            last = posted.rbegin();
        }
        int const nSum = std::clamp(last->m_nWheelPresses + nPresses, -nMost, nMost);
        nDropped = std::abs(last->m_nWheelPresses + nPresses - nSum);
        last->m_nWheelPresses = nSum;
        // A turn and its way back leave nothing to do.
        if (nSum == 0)
            posted.erase(std::next(last).base());
    });
    return nDropped;
}

bool RunOnWindowThread(HWND hWnd, std::function<void()> task)
{
    WmGuard lock(WmLock());
    Window* w = FindWindowObject(hWnd);
    if (!w)
        return false;
    auto queue = QueueOfThread(w->m_nThreadId, true);
    queue->m_tasks.push_back(std::move(task));
    SetEvent(queue->m_hWake);
    return true;
}

void PurgeWindowMessages(HWND hWnd, DWORD nThreadId)
{
    auto queue = QueueOfThread(nThreadId, false);
    if (!queue)
        return;
    // A key or a wheel move not yet taken goes to the window that takes keys then.
    auto& posted = queue->m_posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const Posted& p) { return p.m_msg.hwnd == hWnd && !p.m_bKey && p.m_nWheelPresses == 0; }),
                 posted.end());
    auto& timers = queue->m_timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.m_hWnd == hWnd; }),
                 timers.end());
}

void NoteKeyMessage(const MSG& msg)
{
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
        g_keyDown[msg.wParam & 0xFF] = msg.message == WM_KEYDOWN;
}

void SetCursorPosition(POINT pt)
{
    WmGuard lock(WmLock());
    g_cursor = pt;
}

void ResetQueues()
{
    WmGuard lock(WmLock());
    for (auto& [id, queue] : g_queues) {
        queue->m_posted.clear();
        queue->m_timers.clear();
        queue->m_tasks.clear();
        queue->m_bQuit = false;
        for (auto& sent : queue->m_sent) {
            sent->m_bDone = true;
            SetEvent(sent->m_hDone);
        }
        queue->m_sent.clear();
    }
    std::fill(std::begin(g_keyDown), std::end(g_keyDown), false);
    g_cursor = POINT { 0, 0 };
}

} // namespace platform::wm

using namespace platform::wm;

namespace {

std::vector<HWND> TopLevelSnapshot()
{
    WmGuard lock(WmLock());
    return TopLevelOrder();
}

// Lock held: the queue that keeps the timers of a window (or, for none, of this thread);
// null with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
std::shared_ptr<ThreadQueue> TimerQueue(HWND hWnd)
{
    if (!hWnd)
        return CurrentQueue();
    Window* w = FindWindowObject(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return QueueOfThread(w->m_nThreadId, true);
}

} // namespace

BOOL PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == HWND_BROADCAST) {
        for (HWND h : TopLevelSnapshot())
            PostToQueue(h, uMsg, wParam, lParam);
        return TRUE;
    }
    if (IsRemoteWindow(hWnd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return PostToQueue(hWnd, uMsg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == HWND_BROADCAST) {
        for (HWND h : TopLevelSnapshot())
            if (IsWindow(h))
                SendMessageW(h, uMsg, wParam, lParam);
        return 0;
    }
    std::shared_ptr<SentMessage> sent;
    std::shared_ptr<ThreadQueue> own;
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->m_nThreadId == GetCurrentThreadId()) {
            lock.unlock();
            return CallProcedure(hWnd, uMsg, wParam, lParam);
        }
        sent = std::make_shared<SentMessage>();
        sent->m_hWnd = hWnd;
        sent->m_nMsg = uMsg;
        sent->m_wParam = wParam;
        sent->m_lParam = lParam;
        auto target = QueueOfThread(w->m_nThreadId, true);
        target->m_sent.push_back(sent);
        SetEvent(target->m_hWake);
        own = CurrentQueue();
    }
    HANDLE const handles[2] = { sent->m_hDone, own->m_hWake };
    for (;;) {
        {
            WmGuard lock(WmLock());
            if (sent->m_bDone)
                break;
        }
        // A wake-up meant for a posted message is used up here; the thread's reader looks
        // at its queue before it waits, so nothing is lost.
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
            RunIncoming(*own);
    }
    WmGuard lock(WmLock());
    return sent->m_result;
}

BOOL GetMessageW(LPMSG pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!pMsg || (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(hWnd))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto queue = CurrentQueue();
    PostKeptClose();
    for (;;) {
        if (PeekCore(*queue, pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true))
            return pMsg->message == WM_QUIT ? FALSE : TRUE;
        DWORD const wait = TimeToNextTimer(*queue, hWnd, wMsgFilterMin, wMsgFilterMax);
        if (wait == 0)
            continue;
        platform::display::PresentIfChanged();
        {
            WmGuard lock(WmLock());
            queue->m_bIdle = true;
        }
        IdleCondition().notify_all();
        WaitForSingleObject(queue->m_hWake, wait);
        WmGuard lock(WmLock());
        queue->m_bIdle = false;
    }
}

BOOL PeekMessageW(LPMSG pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!pMsg)
        return FALSE;
    auto queue = CurrentQueue();
    return PeekCore(*queue, pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN)
        return FALSE;
    WCHAR c = 0;
    {
        WmGuard lock(WmLock());
        c = CharacterOf(*pMsg);
    }
    if (!c)
        return FALSE;
    // The character comes before anything queued after its key, as from the keyboard.
    return PostToQueue(pMsg->hwnd, WM_CHAR, c, pMsg->lParam, true) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* pMsg)
{
    if (!pMsg)
        return 0;
    if (pMsg->message == WM_TIMER && pMsg->lParam) {
        reinterpret_cast<TIMERPROC>(pMsg->lParam)(pMsg->hwnd, WM_TIMER, pMsg->wParam, pMsg->time);
        return 0;
    }
    if (!pMsg->hwnd)
        return 0;
    return CallProcedure(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam);
}

void PostQuitMessage(int nExitCode)
{
    auto queue = CurrentQueue();
    WmGuard lock(WmLock());
    queue->m_bQuit = true;
    queue->m_nQuitCode = nExitCode;
    SetEvent(queue->m_hWake);
}

SHORT GetKeyState(int nVirtKey)
{
    WmGuard lock(WmLock());
    return g_keyDown[nVirtKey & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC pfnTimer)
{
    WmGuard lock(WmLock());
    auto queue = TimerQueue(hWnd);
    if (!queue)
        return 0;
    Timer timer { hWnd, nIDEvent, std::max(uElapse, 1u), GetTickCount(), pfnTimer };
    auto existing = std::find_if(queue->m_timers.begin(), queue->m_timers.end(),
                                 [&](const Timer& t) { return t.m_hWnd == hWnd && t.m_nId == nIDEvent; });
    if (!hWnd && existing == queue->m_timers.end())
        timer.m_nId = queue->m_nNextThreadTimer++;
    if (existing != queue->m_timers.end())
        *existing = timer;
    else
        queue->m_timers.push_back(timer);
    SetEvent(queue->m_hWake);
    return timer.m_nId ? timer.m_nId : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    WmGuard lock(WmLock());
    auto queue = TimerQueue(hWnd);
    if (!queue)
        return FALSE;
    auto it = std::find_if(queue->m_timers.begin(), queue->m_timers.end(),
                           [&](const Timer& t) { return t.m_hWnd == hWnd && t.m_nId == uIDEvent; });
    if (it == queue->m_timers.end())
        return FALSE;
    queue->m_timers.erase(it);
    return TRUE;
}

namespace platform::testing {

int PumpUntilIdle(int nMaxMessages)
{
    auto queue = CurrentQueue();
    int count = 0;
    MSG msg;
    while (count < nMaxMessages && PeekCore(*queue, &msg, nullptr, 0, 0, true)) {
        if (msg.message == WM_QUIT) {
            // Left for the program's own loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    platform::display::PresentIfChanged();
    return count;
}

bool HasQuit(int* pExitCode)
{
    auto queue = CurrentQueue();
    WmGuard lock(WmLock());
    if (queue->m_bQuit && pExitCode)
        *pExitCode = queue->m_nQuitCode;
    return queue->m_bQuit;
}

bool WaitUntilIdle(HWND hWnd, DWORD nRealMilliseconds)
{
    DWORD thread = 0;
    {
        WmGuard lock(WmLock());
        Window* w = FindWindowObject(hWnd);
        if (!w)
            return false;
        thread = w->m_nThreadId;
    }
    auto queue = QueueOfThread(thread, true);
    WmGuard lock(WmLock());
    auto idle = [&] {
        if (!queue->m_bIdle || !queue->m_posted.empty() || !queue->m_sent.empty() || !queue->m_tasks.empty())
            return false;
        for (Window* w : AllWindows())
            if (w->m_nThreadId == thread && w->m_bHasUpdate && IsVisibleChain(w))
                return false;
        return true;
    };
    return IdleCondition().wait_for(lock, std::chrono::milliseconds(nRealMilliseconds), idle);
}

} // namespace platform::testing
