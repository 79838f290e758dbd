// The screen stack on a headless window whose procedure hands its messages to the current
// screen, with the test clock (every paint's 30 ms pacing moves it on): the fade's frames
// against values worked out from the alpha table, slides with the old screen shifted
// beside them, timers and inactivity, pen and keys, closing, and screens, focus controls
// and focus panels that are gone by the time they are asked after.

#include "framework/CBaseGUI.h"
#include "framework/CKyPanel.h"
#include "framework/CKyPicture.h"
#include "tests/framework/FrameworkFixture.h"

#include <map>

namespace {

using namespace fwtest;

std::map<UINT_PTR, int> g_timers;
// Off: paints only validate, so that no paint's pacing moves the clock on.
bool g_bPaint = true;

LRESULT ScreenProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CBaseGUI* pGui = CBaseGUI::GetCurrentGUI();
    switch (uMsg) {
    case WM_PAINT: {
        PAINTSTRUCT ps {};
        HDC hdc = BeginPaint(hWnd, &ps);
        if (pGui && g_bPaint)
            pGui->Paint(hWnd, hdc);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_TIMER:
        ++g_timers[wParam];
        if (pGui)
            pGui->OnTimer(wParam);
        return 0;
    default:
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

// A screen whose frame count a test can set.
class CTestScreen : public CBaseGUI {
public:
    void SetFrameCount(DWORD n) { m_nFrameCount = n; }
    void PaintForeground(HWND, HDC) override
    {
        if (m_nComposeMs)
            pt::AdvanceClock(m_nComposeMs);
    }
    DWORD m_nComposeMs { 0 };
};

class ScreenStack : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        g_timers.clear();
        g_bPaint = true;
        pt::SetSleepAdvancesClock(true);
        m_hWnd = MakeWindow(ScreenProc);
        CBaseGUI::s_vectorGui.clear();
    }
    void TearDown() override
    {
        CBaseGUI::s_vectorGui.clear();
        CBaseGUI::ReleaseCapturedDC();
        FrameworkTest::TearDown();
    }
    void Paint(CBaseGUI& screen) { PaintScreen(m_hWnd, screen); }
    // A white screen opened and drawn, for the next one to come in over.
    void OpenWhite(CBaseGUI& old)
    {
        old.Load(m_hWnd);
        old.GetPanel()->SetBackgroundColor(RGB(255, 255, 255));
        old.Open(0);
        Paint(old);
    }
    void Tick(DWORD ms)
    {
        pt::AdvanceClock(ms);
        pt::PumpUntilIdle();
    }

    // What reached the recorders, less their drawing.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& line : m_log)
            if (line.find(" draw") == std::string::npos)
                events.push_back(line);
        return events;
    }

    HWND m_hWnd { nullptr };
    std::vector<std::string> m_log;
};

TEST_F(ScreenStack, AFadeShowsTheOldScreenOverTheNewInFourFramesAndTheNewAloneFromTheFifth)
{
    CBaseGUI old;
    OpenWhite(old);
    ASSERT_EQ(pt::ScreenPixel(10, 10), 0xFFFF);
    CBaseGUI fresh;
    fresh.Load(m_hWnd);
    fresh.GetPanel()->SetBackgroundColor(RGB(0, 0, 0));
    fresh.Open(3);
    EXPECT_EQ(CBaseGUI::GetOpenType(), 3);
    // Old white (248, 252, 248) over new black: t[a][248] and t[a][252] for a = 205, 155,
    // 105, 55: 205 x 248 / 255 = 199, 205 x 252 / 255 = 202, and so on.
    uint16_t const expected[] = { Pack565(199, 202, 199), Pack565(150, 153, 150), Pack565(102, 103, 102),
        Pack565(53, 54, 53), 0x0000, 0x0000 };
    for (uint16_t value : expected) {
        Paint(fresh);
        EXPECT_EQ(pt::ScreenPixel(10, 10), value);
        EXPECT_EQ(pt::ScreenPixel(479, 799), value);
    }
    EXPECT_EQ(CBaseGUI::GetFadeAlpha(), 255);
}

TEST_F(ScreenStack, ASlideInFromTheLeftShiftsTheOldScreenAndLeavesItsUncoveredStripBlack)
{
    CBaseGUI old;
    OpenWhite(old);
    CBaseGUI fresh;
    fresh.Load(m_hWnd);
    fresh.Open(1);
    EXPECT_EQ(fresh.GetPanel()->GetOffset().x, -480);
    // Frame 1: the panel at -405, the next at -333, so the old screen lies at -333 + 480.
    Paint(fresh);
    EXPECT_EQ(fresh.GetPanel()->GetOffset().x, -405);
    EXPECT_EQ(CBaseGUI::GetOldScreenOffsetX(), 147);
    Paint(fresh);
    // The backdrop is drawn with the offset the previous frame left: 147.
    EXPECT_EQ(pt::ScreenPixel(146, 10), 0x0000);
    EXPECT_EQ(pt::ScreenPixel(147, 10), 0xFFFF);
    EXPECT_EQ(pt::ScreenPixel(479, 10), 0xFFFF);
    std::vector<int> offsets { -405, fresh.GetPanel()->GetOffset().x };
    for (int i = 0; i < 20 && fresh.GetPanel()->GetOffset().x != 0; ++i) {
        Paint(fresh);
        offsets.push_back(fresh.GetPanel()->GetOffset().x);
    }
    EXPECT_EQ(offsets, (std::vector<int> { -405, -333, -263, -196, -131, -69, -9, 15, 8, 3, 0 }));
    EXPECT_FALSE(fresh.GetPanel()->IsEnabled());
    Paint(fresh);
    EXPECT_TRUE(fresh.GetPanel()->IsEnabled());
}

TEST_F(ScreenStack, ASlideInFromTheRightPushesTheOldScreenLeftAndASlidingCloseEndsOffTheRight)
{
    CBaseGUI old;
    OpenWhite(old);
    CBaseGUI fresh;
    fresh.Load(m_hWnd);
    fresh.Open(2);
    Paint(fresh);
    EXPECT_EQ(fresh.GetPanel()->GetOffset().x, 405);
    EXPECT_EQ(CBaseGUI::GetOldScreenOffsetX(), 333 - 480);
    Paint(fresh);
    EXPECT_EQ(pt::ScreenPixel(332, 10), 0xFFFF);
    EXPECT_EQ(pt::ScreenPixel(333, 10), 0x0000);
    for (int i = 0; i < 20; ++i)
        Paint(fresh);
    EXPECT_EQ(fresh.GetPanel()->GetOffset().x, 0);
    // Closing by sliding: it stays on the stack until the paint that sees it at 480.
    auto* pAttached = new CKyControl;
    fresh.GetPanel()->AddControl(pAttached, -1);
    fresh.SetAttachedControl(pAttached);
    fresh.RequestUnLoad();
    fresh.Close(true);
    EXPECT_EQ(CBaseGUI::GetCurrentGUI(), &fresh);
    int frames = 0;
    while (CBaseGUI::GetCurrentGUI() == &fresh && frames < 50) {
        Paint(fresh);
        ++frames;
    }
    EXPECT_EQ(CBaseGUI::GetCurrentGUI(), &old);
    EXPECT_EQ(fresh.GetPanel()->GetOffset().x, 480);
    EXPECT_FALSE(fresh.IsLoaded());
    EXPECT_EQ(fresh.GetAttachedControl(), nullptr);
    EXPECT_EQ(fresh.GetPanel()->GetChildCount(), 0);
}

TEST_F(ScreenStack, EachPaintIsPacedToThirtyMillisecondsThroughTheKernelsSleep)
{
    CTestScreen screen;
    screen.Load(m_hWnd);
    screen.Open(0);
    DWORD const t0 = GetTickCount();
    Paint(screen);
    EXPECT_EQ(GetTickCount() - t0, 30u);
    // A frame that took 40 ms sleeps no more.
    screen.m_nComposeMs = 40;
    Paint(screen);
    EXPECT_EQ(GetTickCount() - t0, 70u);
}

TEST_F(ScreenStack, TheRenderTimerTicksWhileAnythingHappensAndStopsTenSecondsAfter)
{
    CTestScreen screen;
    screen.Load(m_hWnd);
    screen.Open(0);
    EXPECT_TRUE(screen.IsRendering());
    Tick(35);
    EXPECT_EQ(screen.GetFrameCount(), 1u);
    EXPECT_EQ(g_timers[CBaseGUI::TIMERID_RENDER], 1);
    // Ten seconds without a start: the inactivity timer stops rendering.
    for (int i = 0; i < 10; ++i)
        Tick(1000);
    EXPECT_FALSE(screen.IsRendering());
    int const ticks = g_timers[CBaseGUI::TIMERID_RENDER];
    Tick(1000);
    EXPECT_EQ(g_timers[CBaseGUI::TIMERID_RENDER], ticks);
    // While state bit 2 is set (a panel in motion sets it at every frame) the inactivity
    // timer fires and changes nothing.
    screen.SetState(CBaseGUI::STATE_KEEP_RENDERING);
    EXPECT_TRUE(screen.IsRendering());
    pt::AdvanceClock(10001);
    screen.OnTimer(CBaseGUI::TIMERID_INACTIVITY);
    EXPECT_TRUE(screen.IsRendering());
    screen.ClearState(CBaseGUI::STATE_KEEP_RENDERING);
    screen.OnTimer(CBaseGUI::TIMERID_INACTIVITY);
    EXPECT_FALSE(screen.IsRendering());
    // A flick keeps the bit, and the rendering, through its frames; at rest it goes.
    screen.StartTimers(true);
    CKyGesture& gesture = screen.GetPanel()->GetGesture();
    gesture.SetContentRect(0, 0, 480, 100000);
    gesture.ScrollGestureTo(-900, false, false);
    Paint(screen);
    EXPECT_TRUE(screen.GetState() & CBaseGUI::STATE_KEEP_RENDERING);
    for (int i = 0; i < 100 && gesture.IsMoving(); ++i)
        Paint(screen);
    Paint(screen);
    EXPECT_FALSE(screen.GetState() & CBaseGUI::STATE_KEEP_RENDERING);
    // State 1: one more frame, then stop.
    screen.ClearState(CBaseGUI::STATE_KEEP_RENDERING);
    screen.SetState(CBaseGUI::STATE_LAST_FRAME);
    screen.OnTimer(CBaseGUI::TIMERID_RENDER);
    EXPECT_FALSE(screen.IsRendering());
    // The frame count wraps after 999,999,999.
    screen.SetFrameCount(999999998);
    screen.OnTimer(CBaseGUI::TIMERID_RENDER);
    EXPECT_EQ(screen.GetFrameCount(), 999999999u);
    screen.OnTimer(CBaseGUI::TIMERID_RENDER);
    EXPECT_EQ(screen.GetFrameCount(), 0u);
    EXPECT_EQ(GetCurrentFrameCount(), 0u);
}

TEST_F(ScreenStack, ASecondEnterDownWithoutAnUpReachesNothingAndAHeldEnterIsALongPress)
{
    CBaseGUI screen;
    screen.Load(m_hWnd);
    screen.Open(0);
    CKyPanel* pPanel = screen.GetPanel();
    pPanel->AddControl(new CRecorder("child", &m_log, { 0, 0, 480, 100 }), -1);
    auto* pInner = new CKyPanel;
    auto* pPopup = new CRecorder("popup", &m_log, { 0, 0, 10, 10 });
    pInner->AddControl(pPopup, -1);
    pInner->SetPopup(pPopup, false);
    pPanel->AddControl(pInner, -1);
    screen.OnKeyDown(13, 0);
    EXPECT_EQ(screen.OnKeyDown(13, 0), 0);
    EXPECT_EQ(Events(), (std::vector<std::string> { "child keydown 13", "popup keydown 13" }));
    m_log.clear();
    screen.OnKeyDown(65, 0);
    screen.OnKeyDown(65, 0);
    EXPECT_EQ(Events().size(), 4u);
    // Held for 750 ms: the panels get the key long press.
    m_log.clear();
    Tick(750);
    EXPECT_EQ(Events(), (std::vector<std::string> { "popup long" }));
    screen.OnKeyUp(13, 0);
    m_log.clear();
    screen.OnKeyDown(13, 0);
    EXPECT_EQ(Events().size(), 2u);
    // Released in time: no long press.
    screen.OnKeyUp(13, 0);
    m_log.clear();
    Tick(800);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScreenStack, ThePenKeepsItsLongPressWithinTwentyPixelsAndYBeyondTheScreenIsZero)
{
    CBaseGUI screen;
    screen.Load(m_hWnd);
    screen.Open(0);
    screen.GetPanel()->AddControl(new CRecorder("child", &m_log, { 0, 0, 480, 300 }), -1);
    screen.OnLButtonDown(0, MAKELPARAM(100, 100));
    screen.OnMouseMove(0, MAKELPARAM(120, 80));
    m_log.clear();
    Tick(700);
    EXPECT_EQ(Events(), (std::vector<std::string> { "child long" }));
    screen.OnLButtonUp(0, MAKELPARAM(120, 80));
    screen.OnLButtonDown(0, MAKELPARAM(100, 100));
    screen.OnMouseMove(0, MAKELPARAM(100, 121));
    m_log.clear();
    Tick(700);
    EXPECT_TRUE(Events().empty());
    // A captured pen above the window arrives as a large unsigned y: it counts as 0.
    m_log.clear();
    screen.OnLButtonUp(0, MAKELPARAM(100, 65000));
    bool bReleasedAtZero = false;
    for (const std::string& line : m_log)
        bReleasedAtZero = bReleasedAtZero || line.rfind("child release 100,0", 0) == 0;
    EXPECT_TRUE(bReleasedAtZero);
}

TEST_F(ScreenStack, ClosingKillsTheLastScreensTimersOrRestartsTheOneBelow)
{
    CTestScreen lower, upper;
    lower.Load(m_hWnd);
    lower.Open(0);
    lower.StopTimers();
    EXPECT_FALSE(lower.IsRendering());
    upper.Load(m_hWnd);
    upper.Open(0);
    EXPECT_EQ(CBaseGUI::GetCurrentGUI(), &upper);
    upper.Close(false);
    EXPECT_EQ(CBaseGUI::GetCurrentGUI(), &lower);
    EXPECT_TRUE(lower.IsRendering());
    Tick(35);
    EXPECT_EQ(lower.GetFrameCount(), 1u);
    lower.Close(false);
    EXPECT_EQ(CBaseGUI::GetCurrentGUI(), nullptr);
    g_timers.clear();
    Tick(1000);
    Tick(10000);
    EXPECT_TRUE(g_timers.empty());
}

TEST_F(ScreenStack, ClosingAScreenThatIsNotOnTheStackChangesNothing)
{
    CBaseGUI open, absent;
    open.Load(m_hWnd);
    absent.Load(m_hWnd);
    pt::DebugCapture capture;
    EXPECT_EQ(absent.Close(false), E_FAIL);
    EXPECT_TRUE(capture.Contains("[Vireko.exe]CBaseGUI::Close..Error CBR(s_vectorGui.size() > 0):.\\BaseGUI line "));
    open.Open(0);
    capture.Clear();
    EXPECT_EQ(absent.Close(false), E_FAIL);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], u"[Vireko.exe]CBaseGUI::Close..GetCurrentGUI() != this\n");
    EXPECT_EQ(lines[2], u"[Vireko.exe]CBaseGUI::Close..Can not find this GUI!\n");
    EXPECT_EQ(CBaseGUI::s_vectorGui.size(), 1u);
    // Opening an open screen closes it first.
    capture.Clear();
    open.Open(0);
    EXPECT_TRUE(capture.Contains("[Vireko.exe]CBaseGUI::Open..Close() GUI before Open()\n"));
    EXPECT_EQ(CBaseGUI::s_vectorGui.size(), 1u);
    // One below the top is found and taken out.
    absent.Open(0);
    capture.Clear();
    EXPECT_EQ(open.Close(false), 0);
    EXPECT_TRUE(capture.Contains("GetCurrentGUI() != this\n"));
    EXPECT_EQ(CBaseGUI::GetCurrentGUI(), &absent);
}

TEST_F(ScreenStack, AScreenThatIsGoneIsNoCurrentScreenAndIsNeverTouched)
{
    auto* pGone = new CBaseGUI;
    pGone->Load(m_hWnd);
    pGone->Open(0);
    delete pGone;
    pt::DebugCapture capture;
    EXPECT_EQ(CBaseGUI::GetCurrentGUI(), nullptr);
    EXPECT_TRUE(capture.Contains("[Vireko.exe]CBaseGUI::GetCurrentGUI..IsBadReadPtr("));
    EXPECT_TRUE(capture.Contains("), return NULL\n"));
    EXPECT_EQ(CBaseGUI::StartRenderCurrentGUI(1), 0);
    EXPECT_EQ(GetCurrentFrameCount(), 0u);
    // Its timers still arrive at the window and find no screen.
    Tick(1000);
}

TEST_F(ScreenStack, AFocusControlOrPanelThatIsGoneIsLeftAlone)
{
    CBaseGUI screen;
    screen.Load(m_hWnd);
    screen.Open(0);
    CKyPanel* pPanel = screen.GetPanel();
    auto* pInner = new CKyPanel;
    pPanel->AddControl(pInner, -1);
    auto* pFirst = new CKyControl;
    auto* pSecond = new CKyControl;
    pInner->AddControl(pFirst, -1);
    pInner->AddControl(pSecond, -1);
    screen.SetFocus(pInner, pFirst);
    EXPECT_EQ(pPanel->GetFocusIndex(), 0);
    EXPECT_EQ(pInner->GetFocusIndex(), 0);
    // The focused control goes: showing, moving and dropping the focus must not touch it.
    pFirst->RemoveFromParent();
    delete pFirst;
    screen.ShowFocus(true);
    screen.ShowFocus(false);
    screen.SetFocus(pInner, pSecond);
    EXPECT_EQ(pInner->GetFocusIndex(), 0);
    screen.ShowFocus(true);
    EXPECT_TRUE(pSecond->IsFocused());
    // The focus panel goes with its children: the next focus move leaves it alone.
    pInner->RemoveFromParent();
    delete pInner;
    auto* pOther = new CKyControl;
    pPanel->AddControl(pOther, -1);
    screen.SetFocus(pPanel, pOther);
    EXPECT_EQ(pPanel->GetFocusIndex(), 0);
    screen.KillFocus();
    EXPECT_EQ(pPanel->GetFocusIndex(), -1);
    EXPECT_EQ(screen.GetFocusControl(), nullptr);
}

TEST_F(ScreenStack, KeysAndSizesAndTheDebugOverlay)
{
    CBaseGUI screen;
    pt::DebugCapture capture;
    screen.Load(m_hWnd);
    EXPECT_TRUE(capture.Contains("[Vireko.exe]CBaseGUI::Load..hWnd("));
    screen.Open(0);
    // F4 toggles the outline only while the frame rate shows.
    screen.OnKeyUp(0x73, 0);
    EXPECT_FALSE(CBaseGUI::IsDebugOutlineOn());
    screen.SetDebugDisplay(true, true);
    screen.OnKeyUp(0x73, 0);
    EXPECT_TRUE(CBaseGUI::IsDebugOutlineOn());
    screen.OnKeyUp(0x73, 0);
    EXPECT_FALSE(CBaseGUI::IsDebugOutlineOn());
    // The overlay writes the frame rate and the memory in black at the top right.
    screen.GetPanel()->SetBackgroundColor(RGB(255, 255, 255));
    Paint(screen);
    bool bBlack = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 300; x < 480; ++x)
            bBlack = bBlack || pt::ScreenPixel(x, y) == 0x0000;
    EXPECT_TRUE(bBlack);
    EXPECT_EQ(pt::ScreenPixel(10, 60), 0xFFFF);
    // A new size gives the panel the client area; a command restarts the timers.
    screen.StopTimers();
    screen.OnSize(0, MAKELPARAM(480, 800));
    EXPECT_TRUE(screen.IsRendering());
    EXPECT_EQ(screen.GetPanel()->GetRect().bottom, 800);
    EXPECT_EQ(screen.GetPanel()->GetContentExtent().bottom, 800);
    screen.StopTimers();
    EXPECT_EQ(screen.OnCommand(40000, 0), 0);
    EXPECT_TRUE(screen.IsRendering());
    // A key on an idle screen starts rendering at once, at 11 ms a frame.
    g_bPaint = false;
    screen.StopTimers();
    screen.OnKeyDown(0x28, 0);
    EXPECT_TRUE(screen.IsRendering());
    g_timers.clear();
    Tick(11);
    EXPECT_EQ(g_timers[CBaseGUI::TIMERID_RENDER], 1);
    // Rendering again after the window comes back is the render timer's 35 ms.
    screen.StopTimers();
    CBaseGUI::ResumeRender();
    g_timers.clear();
    Tick(11);
    EXPECT_EQ(g_timers[CBaseGUI::TIMERID_RENDER], 0);
    Tick(24);
    EXPECT_EQ(g_timers[CBaseGUI::TIMERID_RENDER], 1);
}

} // namespace
