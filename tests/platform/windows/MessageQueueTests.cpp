/*
 * Checks the order in which a thread's queue gives out messages, and how sends, timers, quits,
 * keys and closes behave, some of them across threads. The usual steps are to create a window,
 * Drain what its creation left, set up several kinds of work and compare what comes out next.
 * Messages dispatched to a window pass through the shared Recorder, whose handler can answer them
 * or post more. Timer tests use a fake clock moved by AdvanceClock, so they do not depend on real
 * time. A second thread creates its own window, because a window's messages are handled by the
 * thread that made it.
 */
#include "platform/kernel/kernel.h"
#include "platform/windows/window_internal.h"
#include "tests/platform/windows/WindowTestSupport.h"

#include <atomic>
#include <thread>

using namespace wmtest;
namespace pt = platform::testing;

namespace {

// Takes every message the queue gives, in order, dispatching each.
std::vector<UINT> Drain(HWND filter = nullptr)
{
    std::vector<UINT> order;
    MSG msg;
    while (PeekMessageW(&msg, filter, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        // The quit ends the drain without being dispatched, as it belongs to no window. Work of
        // lower rank, such as a pending paint, stays for the next call.
        if (msg.message == WM_QUIT)
            break;
        DispatchMessageW(&msg);
    }
    return order;
}

using MessageQueue = WindowTest;

} // namespace

TEST_F(MessageQueue, PostedMessagesComeFirstThenQuitThenPaintThenTimers)
{
    pt::EnableFakeClock(1000);
    HWND w = TopLevel(0, 0, 100, 100);
    Drain();
    ASSERT_NE(SetTimer(w, 7, 50, nullptr), 0u);
    // Makes the timer due before anything is posted, so all the work is ready together and the
    // order can come only from its rank.
    pt::AdvanceClock(50);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageW(w, WM_APP, 1, 0);
    PostMessageW(w, WM_APP + 1, 2, 0);
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_APP, WM_APP + 1, WM_PAINT, WM_TIMER }));

    InvalidateRect(w, nullptr, FALSE);
    PostQuitMessage(3);
    // Posted after the quit, yet given first: the quit waits until the posted messages are gone.
    // The paint invalidated above waits longer still, for the last Drain.
    PostMessageW(w, WM_APP + 2, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 2u);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_PAINT }));
}

TEST_F(MessageQueue, PaintWaitsWhileHandlersKeepPostingAndComesOnceForManyInvalidations)
{
    HWND w = TopLevel(0, 0, 100, 100);
    Drain();
    int posted = 0;
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        // One post from the test and four from the handler make five WM_APP before the counter
        // stops it. The paint yields to each of them, and the two invalidations merge into one.
        if (msg == WM_APP && ++posted < 5)
            PostMessageW(h, WM_APP, 0, 0);
        return false;
    });
    InvalidateRect(w, nullptr, FALSE);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageW(w, WM_APP, 0, 0);
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_APP, WM_APP, WM_APP, WM_APP, WM_APP, WM_PAINT }));

    // Validated before anyone looked: no paint. Hidden: no paint until shown.
    InvalidateRect(w, nullptr, FALSE);
    ValidateRect(w, nullptr);
    EXPECT_TRUE(Drain().empty());
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(Drain().empty());
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_PAINT }));
}

TEST_F(MessageQueue, PaintPeekedWithoutRemovingStaysUntilThePaintValidates)
{
    // The shell's loop: every pending paint first, through a paint-only filter.
    HWND a = TopLevel(0, 0, 100, 100);
    HWND b = TopLevel(0, 100, 100, 100);
    Drain();
    Recorder::Get().Clear();
    RECT part { 10, 20, 30, 40 };
    InvalidateRect(a, &part, FALSE);
    InvalidateRect(b, nullptr, FALSE);
    PostQuitMessage(0);
    PostMessageW(a, WM_APP, 0, 0);
    std::vector<HWND> painted;
    MSG msg;
    int guard = 0;
    // PM_NOREMOVE leaves the paint pending, so the loop moves on only because dispatching
    // validates the window. The guard ends it after a few rounds if that fails.
    while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE | PM_NOYIELD) && ++guard < 10) {
        ASSERT_EQ(msg.message, WM_PAINT);
        RECT update;
        ASSERT_TRUE(GetUpdateRect(msg.hwnd, &update, FALSE));
        if (msg.hwnd == a) {
            EXPECT_EQ(update.left, 10);
            EXPECT_EQ(update.bottom, 40);
        }
        painted.push_back(msg.hwnd);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(painted.size(), 2u);
    EXPECT_TRUE(std::find(painted.begin(), painted.end(), a) != painted.end());
    EXPECT_TRUE(std::find(painted.begin(), painted.end(), b) != painted.end());
    // The posted message and the quit are still there, in that order.
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_APP, WM_QUIT }));
}

TEST_F(MessageQueue, PartialValidationShrinksTheUpdateBand)
{
    HWND w = TopLevel(0, 0, 100, 100);
    Drain();
    RECT area { 0, 0, 100, 50 }, top { 0, 0, 100, 20 }, middle { 40, 10, 60, 30 }, update;
    InvalidateRect(w, &area, FALSE);
    ValidateRect(w, &top);
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.top, 20);
    EXPECT_EQ(update.bottom, 50);
    // Of the remaining rows 20 to 49 this clears 20 to 29, but only for x 40 to 59. The pixels on
    // either side still need row 20, so the bounds do not shrink.
    ValidateRect(w, &middle); // a hole: the bounding rectangle stays
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.top, 20);
    RECT outside { 0, 0, 500, 500 };
    InvalidateRect(w, &outside, FALSE); // clipped to the client area
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.right, 100);
    EXPECT_EQ(update.bottom, 100);
}

TEST_F(MessageQueue, SentMessagesRunAtOnceAndPostedOnesWait)
{
    HWND w = TopLevel(0, 0, 100, 100);
    Drain();
    Recorder::Get().SetHandler([](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
        if (msg != WM_APP + 5)
            return false;
        result = static_cast<LRESULT>(wParam * 2);
        return true;
    });
    Recorder::Get().Clear();
    PostMessageW(w, WM_APP, 0, 0);
    // The send runs the handler at once and returns 21 * 2 = 42, while the message posted earlier
    // stays queued until Drain.
    EXPECT_EQ(SendMessageW(w, WM_APP + 5, 21, 0), 42);
    EXPECT_EQ(Recorder::Get().Messages({ WM_APP, WM_APP + 5 }), (std::vector<UINT> { WM_APP + 5 }));
    Drain();
    EXPECT_EQ(Recorder::Get().Messages({ WM_APP, WM_APP + 5 }), (std::vector<UINT> { WM_APP + 5, WM_APP }));
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueue, SendingAcrossThreadsRunsOnTheOwnerAndAnswersNestedSends)
{
    HWND ui = TopLevel(0, 0, 100, 100);
    DWORD const uiThread = GetCurrentThreadId();
    // Atomic because both threads use them. Zero in handledOn stands for not yet handled, as no
    // thread has that id.
    std::atomic<HWND> workerWindow { nullptr };
    std::atomic<bool> stop { false };
    std::atomic<DWORD> handledOn { 0 };

    // The worker's window asks the UI window something back while the UI waits for it.
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
        if (msg == WM_APP + 1 && h == ui) {
            handledOn = GetCurrentThreadId();
            result = static_cast<LRESULT>(wParam + 1);
            return true;
        }
        if (msg == WM_APP + 2 && h == workerWindow.load()) {
            // Runs on the worker while the UI thread is blocked in its own send. That wait has to
            // serve incoming sends, or the two threads would wait for each other. Sending 3 gives
            // 30 here, and the UI answers 31.
            result = SendMessageW(ui, WM_APP + 1, wParam * 10, 0);
            return true;
        }
        return false;
    });
    std::thread worker([&] {
        workerWindow = TopLevel(0, 0, 10, 10);
        EXPECT_EQ(SendMessageW(ui, WM_APP + 1, 4, 0), 5);
        while (!stop) {
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            else
                Sleep(1);
        }
        DestroyWindow(workerWindow);
    });
    // The worker's send is answered only while this thread handles messages, so it pumps instead
    // of just waiting. workerWindow was stored before that send and is valid once handledOn is
    // set.
    while (handledOn.load() == 0)
        pt::PumpUntilIdle();
    EXPECT_EQ(handledOn.load(), uiThread);
    // The worker's window handles the send on the worker, which sends back to the UI.
    EXPECT_EQ(SendMessageW(workerWindow.load(), WM_APP + 2, 3, 0), 31);
    stop = true;
    worker.join();
}

TEST_F(MessageQueue, ManyThreadsPostAndEveryMessageArrivesOnceInEachThreadsOrder)
{
    HWND w = TopLevel(0, 0, 100, 100);
    constexpr int THREADS = 8, EACH = 250;
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t)
        posters.emplace_back([w, t] {
            // wParam carries the thread and lParam its running number, so the reader can check
            // each thread's order whatever way the threads interleave. A lost or repeated message
            // breaks the run of numbers.
            for (int i = 0; i < EACH; ++i)
                EXPECT_TRUE(PostMessageW(w, WM_APP, static_cast<WPARAM>(t), i));
            // A null window is the poster's own queue, not the UI's.
            PostMessageW(nullptr, WM_APP + 9, 0, 0);
            MSG own;
            EXPECT_TRUE(PeekMessageW(&own, nullptr, WM_APP + 9, WM_APP + 9, PM_REMOVE));
        });
    std::vector<int> next(THREADS, 0);
    int received = 0;
    MSG msg;
    while (received < THREADS * EACH && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_APP + 9)
            ADD_FAILURE() << "a worker's own message reached the UI thread";
        if (msg.message != WM_APP)
            continue;
        ASSERT_EQ(msg.lParam, next[msg.wParam]) << "thread " << msg.wParam;
        ++next[msg.wParam];
        ++received;
    }
    for (auto& poster : posters)
        poster.join();
    EXPECT_EQ(received, THREADS * EACH);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
}

TEST_F(MessageQueue, TimersFireOncePerDuePeriodOnTheTestClock)
{
    pt::EnableFakeClock(0);
    HWND w = TopLevel(0, 0, 100, 100);
    Drain();
    // Static because a timer procedure is a plain function pointer and its lambda cannot capture.
    // It is reset since the value would survive a repeated run.
    static int procCalls = 0;
    procCalls = 0;
    ASSERT_EQ(SetTimer(w, 1, 100, nullptr), 1u);
    ASSERT_EQ(SetTimer(w, 728, 35, [](HWND, UINT, UINT_PTR id, DWORD) { procCalls += id == 728; }), 728u);
    pt::AdvanceClock(34);
    EXPECT_TRUE(Drain().empty());
    pt::AdvanceClock(1);
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_TIMER })); // 728, through its procedure
    EXPECT_EQ(procCalls, 1);
    pt::AdvanceClock(65); // now 100: both are due, once each
    Recorder::Get().Clear();
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_TIMER, WM_TIMER }));
    // DispatchMessageW calls the procedure of 728 instead of the window, so the Recorder sees just
    // the other timer.
    EXPECT_EQ(Recorder::Get().Messages({ WM_TIMER }).size(), 1u); // timer 1 reached the window
    pt::AdvanceClock(1000); // a long stall gives one message per timer, not a burst
    EXPECT_EQ(Drain().size(), 2u);

    EXPECT_TRUE(KillTimer(w, 728));
    EXPECT_FALSE(KillTimer(w, 728));
    SetTimer(w, 1, 10, nullptr); // the same id again: the new period, counted from now
    pt::AdvanceClock(10);
    Recorder::Get().Clear();
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_TIMER }));
    ASSERT_EQ(Recorder::Get().All().size(), 1u);
    EXPECT_EQ(Recorder::Get().All()[0].wParam, 1u);
    DestroyWindow(w);
    pt::AdvanceClock(10);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueue, AWaitingLoopWakesForTimersWhenTheTestClockMoves)
{
    pt::EnableFakeClock(0);
    std::atomic<int> ticks { 0 };
    std::thread ui([&] {
        HWND w = TopLevel(0, 0, 10, 10);
        SetTimer(w, 1, 100, nullptr);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER && ++ticks == 3)
                break;
            DispatchMessageW(&msg);
        }
        DestroyWindow(w);
    });
    for (int tick = 1; tick <= 3; ++tick) {
        // Time may move only once the other thread is waiting, or the clock could jump before
        // SetTimer has counted from it.
        while (pt::TimedWaiterCount() == 0)
            std::this_thread::yield();
        pt::AdvanceClock(100);
        // Waits for the tick before moving on. Two jumps in a row could fall into one WM_TIMER,
        // and the loop, which needs three, would never end. After the last jump join() does the
        // waiting.
        while (ticks.load() < tick && tick < 3)
            std::this_thread::yield();
    }
    ui.join();
    EXPECT_EQ(ticks.load(), 3);
}

TEST_F(MessageQueue, QuitCarriesItsCodeAndHonoursTheFilter)
{
    HWND w = TopLevel(0, 0, 100, 100);
    Drain();
    PostQuitMessage(1);
    MSG msg;
    // Messages of one window never include the quit, nor does a range without it.
    EXPECT_FALSE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    int code = -1;
    // HasQuit looks without taking: the quit is still there for GetMessageW, which removes it.
    EXPECT_TRUE(pt::HasQuit(&code));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(pt::HasQuit());
    // GetMessageW has a third result, -1 for a bad window, which is why the loops here test for >
    // 0 rather than for non-zero.
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x4444), 0, 0), -1);
}

TEST_F(MessageQueue, AcceleratorsTurnKeysIntoCommandsAndOtherKeysIntoCharacters)
{
    HWND w = TopLevel(0, 0, 100, 100);
    SetFocus(w);
    Drain();
    // The handset's table 2: Ctrl+A 40002, Ctrl+Q 40000; and one by character, Ctrl+B.
    platform::SetAcceleratorSource([](HINSTANCE, UINT id, std::vector<ACCEL>& entries) {
        if (id != 2)
            return false;
        // The last entry has no FVIRTKEY, so it matches a character: Ctrl+B gives character 2. It
        // can fire only after TranslateMessage has turned the key into WM_CHAR.
        entries = { { FVIRTKEY | FCONTROL, 'A', 40002 }, { FVIRTKEY | FCONTROL, 'Q', 40000 }, { 0, 2, 40003 } };
        return true;
    });
    HACCEL table = LoadAcceleratorsW(nullptr, reinterpret_cast<LPCWSTR>(2));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, reinterpret_cast<LPCWSTR>(2)), table);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, reinterpret_cast<LPCWSTR>(3)), nullptr);

    auto run = [&] {
        std::vector<std::pair<UINT, WPARAM>> got;
        Recorder::Get().Clear();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A key taken as an accelerator must not be translated too, or it would also produce a
            // character. WM_CHAR from TranslateMessage returns through this same loop, where the
            // Ctrl+B entry can match it.
            if (!TranslateAcceleratorW(w, table, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        for (auto& seen : Recorder::Get().All())
            if (seen.msg == WM_COMMAND || seen.msg == WM_CHAR)
                got.emplace_back(seen.msg, seen.wParam);
        return got;
    };
    pt::KeyDown(VK_CONTROL);
    pt::PressKey('Q');
    pt::PressKey('A');
    pt::PressKey('B');
    pt::KeyUp(VK_CONTROL);
    // All keys are queued before run() reads the first, when Ctrl is already up again. The
    // shortcuts therefore match by the key state at each message's place in the queue.
    pt::PressKey('Q');
    EXPECT_EQ(run(), (std::vector<std::pair<UINT, WPARAM>> { { WM_COMMAND, MAKEWPARAM(40000, 1) },
                                                             { WM_COMMAND, MAKEWPARAM(40002, 1) },
                                                             { WM_COMMAND, MAKEWPARAM(40003, 1) },
                                                             { WM_CHAR, 'q' } }));
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(MessageQueue, WaitUntilIdleSeesAnotherThreadsLoopCatchUp)
{
    std::atomic<HWND> window { nullptr };
    std::atomic<int> handled { 0 };
    std::thread ui([&] {
        window = TopLevel(0, 0, 10, 10);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_APP)
                ++handled;
            DispatchMessageW(&msg);
        }
        DestroyWindow(window);
    });
    // Posting to a null window would go to this thread's own queue, so the handle must be there
    // first.
    while (!window.load())
        std::this_thread::yield();
    for (int i = 0; i < 50; ++i)
        PostMessageW(window, WM_APP, 0, 0);
    ASSERT_TRUE(pt::WaitUntilIdle(window));
    EXPECT_EQ(handled.load(), 50);
    // Closing the window ends the loop: its destruction posts the quit on its own thread.
    Recorder::Get().SetHandler([](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        // WM_DESTROY runs on the thread that owns the window, so the quit reaches that thread's
        // queue and its GetMessageW returns 0.
        if (msg == WM_DESTROY)
            PostQuitMessage(0);
        return false;
    });
    PostMessageW(window, WM_CLOSE, 0, 0);
    ui.join();
}

// A close asked for before the program has a window (a signal early in its start) comes
// to the first window once its loop runs; one asked for with a window goes to it at once.
TEST_F(MessageQueue, ACloseAskedForBeforeAnyWindowComesOnceTheLoopRuns)
{
    platform::wm::CloseProgramWindows();
    HWND w = TopLevel(0, 0, 100, 100);
    Drain();
    MSG msg {};
    // Peeking is not the loop: the close waits for GetMessageW.
    PostMessageW(w, WM_APP, 0, 0);
    // The first GetMessageW still returns the posted message; the close comes with the second,
    // ahead of the WM_APP + 2 already in the queue.
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    PostMessageW(w, WM_APP + 2, 0, 0);
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    // Once only.
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_APP + 2 }));
    // The earlier WM_CLOSE was taken but not dispatched, so the window still exists. With a window
    // present, peeking alone finds the close.
    platform::wm::CloseProgramWindows();
    EXPECT_EQ(Drain(), (std::vector<UINT> { WM_CLOSE }));
}
