#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/platform/windows/WindowTestSupport.h"

#include <climits>
#include <thread>

using namespace wmtest;
namespace pt = platform::testing;

namespace {

using Windows = WindowTest;
using CaptureAndFocus = WindowTest;
using Foreground = WindowTest;

RECT Rect(HWND hWnd)
{
    RECT r {};
    GetWindowRect(hWnd, &r);
    return r;
}

std::vector<Seen> Only(const std::vector<Seen>& all, std::initializer_list<UINT> messages)
{
    std::vector<Seen> out;
    for (auto& seen : all)
        for (UINT m : messages)
            if (seen.msg == m)
                out.push_back(seen);
    return out;
}

} // namespace

TEST_F(Windows, ClassesAreRegisteredOnceByNameWhateverTheCase)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"testwindow";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND w = CreateWindowExW(0, u"TESTWINDOW", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(UnregisterClassW(TEST_CLASS, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_EQ(CreateWindowExW(0, u"Nobody", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(TEST_CLASS, nullptr));
    EXPECT_FALSE(UnregisterClassW(TEST_CLASS, nullptr));
}

TEST_F(Windows, CreationGivesTheParametersAndCanBeRefused)
{
    int tag = 0;
    Recorder::Get().SetHandler([&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (msg != WM_CREATE || !create->lpCreateParams)
            return false;
        tag = *static_cast<int*>(create->lpCreateParams);
        result = tag == 2 ? -1 : 0;
        return true;
    });
    int one = 1, two = 2;
    HWND w = CreateWindowExW(0, TEST_CLASS, u"one", 0, 5, 6, 7, 8, nullptr, nullptr, nullptr, &one);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(CreateWindowExW(0, TEST_CLASS, u"two", 0, 5, 6, 7, 8, nullptr, nullptr, nullptr, &two), nullptr);
    EXPECT_EQ(tag, 2);
    // A child needs a parent; a top-level window made with CW_USEDEFAULT covers the screen.
    EXPECT_EQ(CreateWindowExW(0, TEST_CLASS, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, &one), nullptr);
    HWND full = FullScreen();
    RECT r = Rect(full);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
}

TEST_F(Windows, DestructionReachesParentThenChildrenAndOwnedWindowsGoFirst)
{
    HWND parent = TopLevel(0, 0, 100, 100);
    HWND child = Child(parent, 0, 0, 10, 10);
    HWND grandchild = Child(child, 0, 0, 5, 5);
    HWND owned = CreateWindowExW(0, TEST_CLASS, u"", WS_VISIBLE, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), parent); // a child owner means its top-level window
    SetTimer(child, 3, 10, nullptr);
    PostMessageW(grandchild, WM_APP, 0, 0);
    Recorder::Get().Clear();
    // A window of this thread cannot be destroyed by another.
    std::thread([&] { EXPECT_FALSE(DestroyWindow(parent)); }).join();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<HWND> order;
    for (auto& seen : Only(Recorder::Get().All(), { WM_DESTROY }))
        order.push_back(seen.hWnd);
    EXPECT_EQ(order, (std::vector<HWND> { owned, parent, child, grandchild }));
    for (HWND h : { parent, child, grandchild, owned })
        EXPECT_FALSE(IsWindow(h));
    // What was queued for them is gone with them.
    EXPECT_EQ(pt::PumpUntilIdle(), 0);
    EXPECT_FALSE(PostMessageW(child, WM_APP, 0, 0));
}

TEST_F(Windows, GeometryIsInParentCoordinatesAndMovesReportWhatWasAsked)
{
    HWND top = TopLevel(10, 20, 200, 300);
    HWND child = Child(top, 5, 6, 50, 60);
    HWND inner = Child(child, 1, 2, 3, 4);
    RECT r = Rect(inner);
    EXPECT_EQ(r.left, 16);
    EXPECT_EQ(r.top, 28);
    EXPECT_EQ(r.right, 19);
    EXPECT_EQ(r.bottom, 32);
    POINT p { 0, 0 };
    ClientToScreen(inner, &p);
    EXPECT_EQ(p.x, 16);
    EXPECT_EQ(p.y, 28);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 60);

    Recorder::Get().Clear();
    MoveWindow(child, 7, 6, 50, 60, FALSE); // a plain move
    MoveWindow(child, 7, 6, 80, 90, FALSE); // a plain resize
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto changes = Only(Recorder::Get().All(), { WM_WINDOWPOSCHANGED });
    ASSERT_EQ(changes.size(), 3u);
    auto moves = Only(Recorder::Get().All(), { WM_MOVE, WM_SIZE });
    ASSERT_EQ(moves.size(), 4u); // the default procedure reports both for each of the two
    EXPECT_EQ(moves[0].msg, WM_MOVE);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 7);
    EXPECT_EQ(moves[3].msg, WM_SIZE);
    EXPECT_EQ(LOWORD(moves[3].lParam), 80);
    EXPECT_EQ(HIWORD(moves[3].lParam), 90);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 17);
    EXPECT_EQ(r.right, 97);
}

TEST_F(Windows, WindowPositionFlagsAreTheCallersOwn)
{
    HWND top = TopLevel(0, 0, 200, 300);
    HWND child = Child(top, 0, 0, 50, 60);
    std::vector<UINT> flags;
    Recorder::Get().SetHandler([&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
        if (msg == WM_WINDOWPOSCHANGED)
            flags.push_back(reinterpret_cast<WINDOWPOS*>(lParam)->flags);
        return false;
    });
    MoveWindow(child, 7, 6, 50, 60, FALSE);
    MoveWindow(child, 7, 6, 80, 90, TRUE);
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(flags, (std::vector<UINT> { SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW, SWP_NOZORDER | SWP_NOACTIVATE,
                                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE }));
}

TEST_F(Windows, ZOrderPutsNewWindowsOnTopAndOwnedWindowsAboveTheirOwner)
{
    HWND parent = TopLevel(0, 0, 100, 100);
    HWND a = Child(parent, 0, 0, 10, 10);
    HWND b = Child(parent, 0, 0, 10, 10);
    HWND c = Child(parent, 0, 0, 10, 10);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); // just below c
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);

    // An owned window (a menu bar) stays above its owner when the owner comes forward.
    HWND bar = CreateWindowExW(0, TEST_CLASS, u"", WS_VISIBLE, 0, 750, 480, 50, parent, nullptr, nullptr, nullptr);
    HWND other = TopLevel(0, 0, 50, 50);
    EXPECT_EQ(GetWindow(other, GW_HWNDFIRST), other);
    SetForegroundWindow(parent);
    EXPECT_EQ(GetWindow(parent, GW_HWNDFIRST), bar);
    EXPECT_EQ(GetWindow(parent, GW_HWNDPREV), bar);
    EXPECT_EQ(GetWindow(parent, GW_HWNDNEXT), other);
}

TEST_F(Windows, PropertiesAreKeptPerWindowByName)
{
    HWND a = TopLevel(0, 0, 10, 10);
    HWND b = TopLevel(0, 0, 10, 10);
    int objectA = 0, objectB = 0;
    EXPECT_TRUE(SetPropW(a, u"THIS", &objectA));
    EXPECT_TRUE(SetPropW(b, u"THIS", &objectB));
    EXPECT_EQ(GetPropW(a, u"THIS"), &objectA);
    EXPECT_EQ(GetPropW(b, u"this"), &objectB);
    EXPECT_EQ(GetPropW(a, u"OTHER"), nullptr);
    EXPECT_EQ(RemovePropW(a, u"THIS"), &objectA);
    EXPECT_EQ(GetPropW(a, u"THIS"), nullptr);
    EXPECT_EQ(RemovePropW(a, u"THIS"), nullptr);
    EXPECT_FALSE(SetPropW(reinterpret_cast<HWND>(0x88), u"THIS", &objectA));
}

TEST_F(Windows, ShowingPaintsAndHidingAChildRepaintsWhatWasBelow)
{
    HWND parent = TopLevel(0, 0, 100, 100);
    HWND child = Child(parent, 10, 20, 30, 40);
    pt::PumpUntilIdle();
    EXPECT_FALSE(ShowWindow(parent, SW_HIDE) == FALSE);
    EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
    EXPECT_EQ(ShowWindow(parent, SW_SHOW), FALSE);
    auto paints = Only(PumpAndRecord(), { WM_PAINT });
    EXPECT_EQ(paints.size(), 2u); // both, as both became visible

    RECT update {};
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_PAINT && h == parent)
            GetUpdateRect(h, &update, FALSE);
        return false;
    });
    ShowWindow(child, SW_HIDE);
    paints = Only(PumpAndRecord(), { WM_PAINT });
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].hWnd, parent);
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 20);
    EXPECT_EQ(update.right, 40);
    EXPECT_EQ(update.bottom, 60);
}

TEST_F(Windows, FindWindowMatchesClassAndTitleOfProgramWindows)
{
    HWND main = TopLevel(0, 0, 10, 10, u"Vireko");
    TopLevel(0, 0, 10, 10, u"Other");
    EXPECT_EQ(FindWindowW(TEST_CLASS, u"Vireko"), main);
    EXPECT_EQ(FindWindowW(u"testwindow", u"Vireko"), main);
    EXPECT_EQ(FindWindowW(nullptr, u"Vireko"), main);
    EXPECT_EQ(FindWindowW(TEST_CLASS, u"vireko"), nullptr); // titles match exactly
    EXPECT_EQ(FindWindowW(u"VIREKO", u"Vireko"), nullptr);
    Child(main, 0, 0, 1, 1);
    DestroyWindow(main);
    EXPECT_EQ(FindWindowW(TEST_CLASS, u"Vireko"), nullptr);
}

TEST_F(CaptureAndFocus, FocusMovesWithKillAndSetFocusAndKeysFollowIt)
{
    HWND top = TopLevel(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 10, 10);
    HWND b = Child(top, 10, 0, 10, 10);
    pt::PumpUntilIdle();
    Recorder::Get().Clear();
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    auto focus = Only(Recorder::Get().All(), { WM_SETFOCUS, WM_KILLFOCUS });
    ASSERT_EQ(focus.size(), 3u);
    EXPECT_EQ(focus[0].msg, WM_SETFOCUS);
    EXPECT_EQ(focus[1].msg, WM_KILLFOCUS);
    EXPECT_EQ(focus[1].hWnd, a);
    EXPECT_EQ(focus[1].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(focus[2].hWnd, b);
    EXPECT_EQ(focus[2].wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(GetFocus(), b);

    pt::PressKey(VK_RETURN);
    auto keys = Only(PumpAndRecord(), { WM_KEYDOWN, WM_KEYUP });
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].hWnd, b);
    EXPECT_EQ(keys[0].wParam, VK_RETURN);
    EXPECT_EQ(keys[1].msg, WM_KEYUP);
    EXPECT_NE(keys[1].lParam & 0x80000000, 0);

    // Without a focus window the keys go to the foreground window.
    SetFocus(nullptr);
    pt::PressKey(VK_DOWN);
    keys = Only(PumpAndRecord(), { WM_KEYDOWN });
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].hWnd, top);
}

// A press goes to the window that takes keys when the press is taken: one that comes while
// the focus passes from one window to the next (away from every window, as the toolkit
// moves it, then to the next), or whose window goes before it is taken, reaches the window
// that has the focus then, not the foreground window that stands in while none has it.
TEST_F(CaptureAndFocus, APressGoesToTheWindowThatHasTheFocusWhenThePressIsTaken)
{
    HWND top = TopLevel(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 10, 10);
    HWND b = Child(top, 10, 0, 10, 10);
    HWND c = Child(top, 20, 0, 10, 10);
    pt::PumpUntilIdle();
    SetFocus(a);
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (msg == WM_KILLFOCUS && h == a && wParam == 0)
            pt::PressKey(VK_DOWN);
        return false;
    });
    SetFocus(nullptr);
    SetFocus(b);
    auto keys = Only(PumpAndRecord(), { WM_KEYDOWN, WM_KEYUP });
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].hWnd, b);
    EXPECT_EQ(keys[1].hWnd, b);

    Recorder::Get().SetHandler(nullptr);
    pt::PressKey(VK_UP);
    DestroyWindow(b);
    SetFocus(c);
    keys = Only(PumpAndRecord(), { WM_KEYDOWN, WM_KEYUP });
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].hWnd, c);
    EXPECT_EQ(keys[0].wParam, VK_UP);
    EXPECT_EQ(keys[1].hWnd, c);
}

// A notch is three presses of Up (away from the user) or Down, to the window the keys go to;
// one turn scrolls by at most 20 notches and says so when it was cut. Turns that wait add
// up either way, and a turn and its way back leave nothing to do.
TEST_F(CaptureAndFocus, TheWheelGivesTheFocusWindowThreePressesOfUpOrDownANotch)
{
    HWND top = TopLevel(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 10, 10);
    pt::PumpUntilIdle();
    SetFocus(a);
    struct Case {
        std::vector<int> turns;
        UINT vk;
        size_t nPresses;
        bool bCut;
    } const cases[] = {
        { { 1 }, VK_UP, 3, false },
        { { -2 }, VK_DOWN, 6, false },
        { { 20 }, VK_UP, 60, false },
        { { 21 }, VK_UP, 60, true },
        { { INT_MIN }, VK_DOWN, 60, true },
        { { INT_MAX }, VK_UP, 60, true },
        { { -3, 1 }, VK_DOWN, 6, false },
        { { 2, 2, -1 }, VK_UP, 9, false },
        { { 1, -3 }, VK_DOWN, 6, false },
        { { -1, 1 }, 0, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.turns));
        pt::DebugCapture capture;
        for (int nNotches : c.turns)
            pt::TurnWheel(nNotches);
        auto keys = Only(PumpAndRecord(), { WM_KEYDOWN, WM_KEYUP });
        ASSERT_EQ(keys.size(), 2 * c.nPresses);
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].hWnd, a);
            EXPECT_EQ(keys[i].msg, i % 2 ? WM_KEYUP : WM_KEYDOWN);
            EXPECT_EQ(keys[i].wParam, c.vk);
        }
        EXPECT_EQ(capture.Contains("scrolls by 20, the most one turn takes"), c.bCut) << capture.Text();
    }
    pt::TurnWheel(0);
    EXPECT_TRUE(Only(PumpAndRecord(), { WM_KEYDOWN, WM_KEYUP }).empty());
}

// Notches that come while the program is busy with a move add up to the next move, of their
// sum: taken once the thread has done what was posted for it and painted, and the screen
// has been shown, so that a list moves by whole turns and is seen between them. Input that
// comes after a waiting move is taken after it; a message of the program's own comes before.
TEST_F(CaptureAndFocus, NotchesThatComeDuringAMoveAddUpToTheNextMoveTakenOnceTheScreenIsShown)
{
    HWND top = TopLevel(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 10, 10);
    pt::PumpUntilIdle();
    SetFocus(a);
    bool bFirst = true;
    std::vector<int> presentsAtPress;
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_KEYDOWN)
            presentsAtPress.push_back(pt::PresentCount());
        if (msg == WM_KEYDOWN && bFirst) {
            bFirst = false;
            pt::TurnWheel(-2);
            pt::TurnWheel(-2);
            pt::TurnWheel(1);
            InvalidateRect(a, nullptr, FALSE);
            PostMessageW(a, WM_USER, 0, 0);
            pt::PressKey(VK_RETURN);
            pt::TurnWheel(-1);
        }
        if (msg == WM_PAINT) {
            // A frame of its own, which the screen is to show.
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x80));
            RECT const r { 0, 0, 10, 10 };
            FillRect(hdc, &r, brush);
            DeleteObject(brush);
            EndPaint(h, &ps);
            return true;
        }
        return false;
    });
    pt::TurnWheel(-1);
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const Seen& s : PumpAndRecord())
        if (s.hWnd == a && (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP || s.msg == WM_USER || s.msg == WM_PAINT))
            seen.emplace_back(s.msg, s.msg == WM_KEYDOWN || s.msg == WM_KEYUP ? s.wParam : 0);
    std::vector<std::pair<UINT, WPARAM>> expected;
    auto presses = [&](int n, WPARAM vk) {
        for (int i = 0; i < n; ++i) {
            expected.emplace_back(WM_KEYDOWN, vk);
            expected.emplace_back(WM_KEYUP, vk);
        }
    };
    presses(3, VK_DOWN);
    expected.emplace_back(WM_USER, 0);
    expected.emplace_back(WM_PAINT, 0);
    presses(9, VK_DOWN);
    presses(1, VK_RETURN);
    presses(3, VK_DOWN);
    EXPECT_EQ(seen, expected);
    // The paint after the first move was on the screen before the second began.
    ASSERT_EQ(presentsAtPress.size(), 16u);
    EXPECT_GT(presentsAtPress[3], presentsAtPress[2]);
}

TEST_F(CaptureAndFocus, ThePenGoesToTheWindowUnderItUnlessOneHoldsTheCapture)
{
    HWND top = TopLevel(0, 0, 480, 800);
    HWND list = Child(top, 100, 100, 200, 200);
    HWND row = Child(list, 0, 50, 200, 50);
    pt::PumpUntilIdle();
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_LBUTTONDOWN && h == row)
            SetCapture(h);
        if (msg == WM_LBUTTONUP && h == row)
            ReleaseCapture();
        return false;
    });
    pt::PenDown(110, 160);
    pt::PenMove(120, 400);
    pt::PenMove(50, 20);
    pt::PenUp(50, 20);
    pt::PenMove(150, 150); // pen lifted: no moves
    pt::PenDown(150, 120);
    auto pen = Only(PumpAndRecord(), { WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP });
    ASSERT_EQ(pen.size(), 5u);
    EXPECT_EQ(pen[0].hWnd, row);
    EXPECT_EQ(pen[0].wParam, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(pen[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(pen[0].lParam), 10);
    EXPECT_EQ(pen[1].hWnd, row);
    EXPECT_EQ(GET_Y_LPARAM(pen[1].lParam), 250);
    // Outside the captured window: negative client coordinates in the signed halves.
    EXPECT_EQ(pen[2].hWnd, row);
    EXPECT_EQ(GET_X_LPARAM(pen[2].lParam), -50);
    EXPECT_EQ(GET_Y_LPARAM(pen[2].lParam), -130);
    EXPECT_EQ(pen[3].msg, WM_LBUTTONUP);
    EXPECT_EQ(pen[3].hWnd, row);
    EXPECT_EQ(pen[4].hWnd, list); // the capture is gone: the window under the pen
    EXPECT_EQ(GET_Y_LPARAM(pen[4].lParam), 20);
    EXPECT_EQ(GetCapture(), nullptr);
    MSG msg {};
    pt::PenUp(150, 120);
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(msg.pt.x, 150);
}

TEST_F(Foreground, ActivationMovesBetweenWindowsAndFollowsTheRealWindow)
{
    HWND first = TopLevel(0, 0, 100, 100);
    HWND second = TopLevel(0, 0, 100, 100);
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_TRUE(Only(PumpAndRecord(), { WM_ACTIVATE }).empty());

    Recorder::Get().Clear();
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(second) | 1)));
    auto activations = Only(Recorder::Get().All(), { WM_ACTIVATE });
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].hWnd, first);
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
    EXPECT_EQ(activations[0].lParam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(activations[1].hWnd, second);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
    EXPECT_EQ(GetForegroundWindow(), second);

    Recorder::Get().Clear();
    pt::SetRealWindowFocus(false);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    pt::SetRealWindowFocus(true);
    EXPECT_EQ(GetForegroundWindow(), second);
    activations = Only(Recorder::Get().All(), { WM_ACTIVATE });
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);

    // A tap on a program in the background brings it back.
    pt::SetRealWindowFocus(false);
    Recorder::Get().Clear();
    pt::Tap(10, 10);
    EXPECT_EQ(GetForegroundWindow(), second);
    activations = Only(Recorder::Get().All(), { WM_ACTIVATE });
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_CLICKACTIVE);
}
