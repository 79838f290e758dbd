// The shell in process: its start on the program's resources, the message loop's order,
// the soft keys and accelerators, activation, the display change and the shutdown.

#include "tests/controls/AppShellTesting.h"

#include "controls/CtlScrollPanel.h"
#include "platform/windows/shell.h"
#include "tests/controls/ControlTesting.h"
#include "tests/support/Raised.h"

using namespace appshell;
namespace pt = platform::testing;

namespace {

TEST_F(AppShellTest, TheStartMakesTheMainWindowAndAMenuBarWithEmptyDisabledKeysAndBackAsEscape)
{
    // The fixture's SetUp has already called Init, so the window and its menu bar exist before
    // anything is placed or run.
    HWND hWnd = App().GetWindow();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(FindWindowW(u"VIREKO", u"Vireko"), hWnd);
    EXPECT_TRUE(App().IsInitialised());
    EXPECT_TRUE(App().IsRunning());
    EXPECT_EQ(GetAppUi(), &App());
    pt::MenuBarState bar;
    ASSERT_TRUE(pt::GetMenuBarState(hWnd, bar));
    EXPECT_EQ(bar.labels[0], u"");
    EXPECT_EQ(bar.labels[1], u"");
    EXPECT_FALSE(bar.enabled[0]);
    EXPECT_FALSE(bar.enabled[1]);
    EXPECT_EQ(bar.commands[0], 40000u);
    EXPECT_EQ(bar.commands[1], 40001u);
    EXPECT_TRUE(bar.bBackOverridden);

    // Placed above the menu bar, which is 52 pixels high at 480 by 800.
    App().PlaceMainWindow();
    EXPECT_FALSE(RectDiffers(GetAppWindowRect(), RECT { 0, 0, 480, 748 }));
    // Placing twice gives the same rectangle: the bar's 52 pixels come off the screen's 800, not
    // off the window's present 748.
    App().PlaceMainWindow();
    EXPECT_FALSE(RectDiffers(GetAppWindowRect(), RECT { 0, 0, 480, 748 }));

    // A second shell in the process is an assertion failure.
    Log other;
    // Constructing a second shell is allowed; it is Init that panics, with the category AppUi and
    // the number 499.
    CTestShellApp second(&other);
    EXPECT_EQ(testsupport::PanicOf([&] { second.Init(GetModuleHandleW(nullptr), SW_SHOW); }),
        (std::pair<std::u16string, int> { u"AppUi", 499 }));
}

TEST_F(AppShellTest, ASoftKeyWithAnEmptyLabelIsDisabledWhateverItsSide)
{
    // The state is a snapshot, so it is fetched again after each group of changes. Index 0 is the
    // left key and index 1 the right.
    pt::MenuBarState bar;
    App().SetLeftSoftKeyLabel(u"Menu");
    App().SetRightSoftKeyLabel(u"");
    ASSERT_TRUE(pt::GetMenuBarState(App().GetWindow(), bar));
    EXPECT_EQ(bar.labels[0], u"Menu");
    EXPECT_TRUE(bar.enabled[0]);
    EXPECT_FALSE(bar.enabled[1]);
    // The right key is asked to be enabled but has no label, so it stays disabled. Disabling the
    // left key leaves its label as it was.
    App().SetSoftKeysEnabled(false, true);
    ASSERT_TRUE(pt::GetMenuBarState(App().GetWindow(), bar));
    EXPECT_FALSE(bar.enabled[0]);
    EXPECT_FALSE(bar.enabled[1]);
    EXPECT_EQ(bar.labels[0], u"Menu");
    App().SetRightSoftKeyLabel(u"Back");
    App().SetSoftKeysEnabled(true, true);
    ASSERT_TRUE(pt::GetMenuBarState(App().GetWindow(), bar));
    EXPECT_TRUE(bar.enabled[0]);
    EXPECT_TRUE(bar.enabled[1]);
}

TEST_F(AppShellTest, TheLoopDispatchesPaintsBeforeOtherMessages)
{
    std::vector<std::string> order;
    // The hook sees a message before the shell handles it, so the order recorded is the order of
    // dispatch.
    App().m_onMessage = [&](UINT uMsg, WPARAM, LPARAM) {
        if (uMsg == WM_PAINT)
            order.push_back("paint");
        else if (uMsg == WM_USER + 5)
            order.push_back("user");
    };
    // The script is set as the init hook because Run calls AppInit before its loop; both messages
    // are then waiting when the loop starts.
    App().m_onInit = [&] {
        // Posted first, painted later: the loop still paints first.
        PostMessageW(App().GetWindow(), WM_USER + 5, 0, 0);
        InvalidateRect(App().GetWindow(), nullptr, FALSE);
        App().QuitWhenIdle();
    };
    EXPECT_EQ(App().Run(), 0);
    auto user = std::find(order.begin(), order.end(), "user");
    ASSERT_NE(user, order.end());
    // The search stops at the user message, so finding nothing returns that same iterator. A paint
    // that came later would not count.
    EXPECT_NE(std::find(order.begin(), user, "paint"), user);
    EXPECT_EQ(m_log.front(), "init");
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "shutdown"), m_log.end());
    EXPECT_FALSE(App().IsInitialised());
    EXPECT_FALSE(App().IsRunning());
}

TEST_F(AppShellTest, SoftKeyCommandsAndCtrlQArriveAsKeyReleasesAndCtrlADoesNothing)
{
    // Five inputs give three releases: 40000 becomes 112, 40001 becomes 113, and of 40002, Ctrl+Q
    // and Ctrl+A just one adds another 112.
    App().m_onInit = [&] {
        PostMessageW(App().GetWindow(), WM_COMMAND, 40000, 0);
        PostMessageW(App().GetWindow(), WM_COMMAND, 40001, 0);
        PostMessageW(App().GetWindow(), WM_COMMAND, 40002, 0);
        pt::KeyDown(VK_CONTROL);
        pt::PressKey('Q');
        pt::PressKey('A');
        pt::KeyUp(VK_CONTROL);
        App().QuitWhenIdle();
    };
    EXPECT_EQ(App().Run(), 0);
    std::vector<std::pair<int, int>> releases;
    // The recorded keys also hold presses and other keys such as Ctrl, so the list is narrowed to
    // releases of the two soft key codes.
    for (const InputEvent& e : App().m_keys)
        if (!e.m_bDown && (e.m_nCode == 112 || e.m_nCode == 113))
            releases.push_back({ e.m_nCode, e.m_nX });
    EXPECT_EQ(releases, (std::vector<std::pair<int, int>> { { 112, 0 }, { 113, 0 }, { 112, 0 } }));
}

TEST_F(AppShellTest, BackArrivesAsEscapeAndThePenIsReleasedWhenTheWindowLosesActivation)
{
    ShowFirstView();
    pt::PressKey(VK_ESCAPE);
    Pump();
    // Stops the test before the indexing below if the press and the release did not both arrive.
    ASSERT_GE(App().m_keys.size(), 2u);
    EXPECT_EQ(App().m_keys[0].m_nCode, VK_ESCAPE);
    EXPECT_EQ(App().m_keys[0].m_bDown, 1);
    EXPECT_EQ(App().m_keys[1].m_bDown, 0);

    auto* pButton = controltest::CTestControl::MakeClear(App().CurrentDummy(), { 10, 10, 110, 110 });
    // The button has to accept the pen, or it would not take the capture that the loss of
    // activation is to release.
    pButton->m_bHandlesPen = true;
    Pump();
    pt::PenDown(50, 50);
    Pump();
    ASSERT_EQ(GetPenCaptureControl(), pButton);
    pt::SetRealWindowFocus(false);
    Pump();
    // Two events are expected: the real press at 50, 50 and a release made by the shell, as the
    // pen itself is never lifted here. The release carries -1, -1, a point outside the button.
    ASSERT_EQ(pButton->m_seen.size(), 2u);
    EXPECT_EQ(pButton->m_seen[1].bDown, 0);
    EXPECT_EQ(pButton->m_seen[1].nCode, INPUT_PEN);
    EXPECT_EQ(pButton->m_seen[1].nX, -1);
    EXPECT_EQ(pButton->m_seen[1].nY, -1);
    EXPECT_FALSE(App().IsActive());
    pt::SetRealWindowFocus(true);
    Pump();
    EXPECT_TRUE(App().IsActive());
}

TEST_F(AppShellTest, ADisplayChangeRebindsTheSameViewWithTheRotationsCondition)
{
    ShowFirstView();
    CDummyView* pView = App().CurrentDummy();
    EXPECT_EQ(ProbeWidth(App().GetRootLayout()), 100);
    SetScreenAngle(90);
    Pump();
    EXPECT_EQ(App().CurrentDummy(), pView);
    // ShowFirstView emptied the log, so these counts belong to the turn alone: no new view, one
    // bind and one showing.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "create 2"), 0);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "bind 2"), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "shown 2"), 1);
    // The turn builds a new root, so the view must now point into that one. For the same reason
    // the root is fetched again at each check instead of being kept in a variable.
    EXPECT_EQ(pView->m_pBoundTo, FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_VIEW_AREA, -1));
    // 90 degrees is condition 3; the window and the view area are landscape.
    EXPECT_EQ(ProbeWidth(App().GetRootLayout()), 130);
    // In landscape the 52 pixels of the menu bar come off a height of 480, which leaves 428.
    EXPECT_FALSE(RectDiffers(GetAppWindowRect(), RECT { 0, 0, 800, 428 }));
    EXPECT_FALSE(RectDiffers(pView->GetRect(), RECT { 0, 0, 800, 428 }));
    SetScreenAngle(270);
    Pump();
    // The probe is 100 + 10 x the condition wide: 90 degrees gave 3 and 130, 270 degrees gives 1
    // and 110, and upright gives 0 and 100.
    EXPECT_EQ(ProbeWidth(App().GetRootLayout()), 110);
    SetScreenAngle(0);
    Pump();
    EXPECT_EQ(ProbeWidth(App().GetRootLayout()), 100);
}

TEST_F(AppShellTest, AnErrorWhileTheDisplayChangeRebuildsIsLogged)
{
    ShowFirstView();
    // Set after the first showing, so the first bind succeeds and the one caused by the turn
    // raises ESysInvalidData, the code 5 in the log line.
    App().CurrentDummy()->m_bThrowOnBind = true;
    pt::DebugCapture log;
    SetScreenAngle(90);
    // The error must not leave the message handling: Pump returns normally and the log line is the
    // trace of it.
    Pump();
    EXPECT_TRUE(log.Contains("[VIREKO] Display change: error code 5 while the root layout was rebuilt\n"));
    SetScreenAngle(0);
}

TEST_F(AppShellTest, APanicInAMessageEndsTheProgramWithOneAfterTheWholeShutdown)
{
    class CPanicMessage : public CEventMessage {
    public:
        CPanicMessage()
            : CEventMessage(false)
        {
        }
        // Throws the panic from inside a message, so that it has to pass through the shell's own
        // handling and not the test's.
        void Execute() override { throw TPanic { nullptr, u"Widget", 12 }; }
    };
    App().m_onInit = [&] { (new CPanicMessage)->Post(); };
    EXPECT_EQ(App().Run(), 1);
    auto boxes = pt::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text joins the category and the number of the panic thrown above, Widget and 12.
    EXPECT_EQ(boxes[0].text, u"Widget, 12: ");
    EXPECT_EQ(boxes[0].caption, u"Runtime Panic");
    // The shutdown ran whole: the view went and the factories with it.
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "shutdown"), m_log.end());
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "delete 2"), m_log.end());
    // Run has ended but the shell object lives until TearDown, so it can still be asked for its
    // factories.
    EXPECT_EQ(App().FindViewFactory(2), nullptr);
}

TEST_F(AppShellTest, ARunWithoutItsFirstViewOrAFailingInitEndsWithOne)
{
    // The fixture registers the views 2, 4 and 5, so 77 has no factory. Run gives up before
    // AppInit, yet still calls AppShutdown once.
    App().SetFirstViewId(77);
    EXPECT_EQ(App().Run(), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "init"), 0);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "shutdown"), 1);
}

TEST_F(AppShellTest, AFailingApplicationInitShutsDownAndEndsWithOne)
{
    // Unlike a missing first view, this failure comes from within AppInit. It ends the same way,
    // with exit code 1 and one shutdown, and no exception reaches the test.
    App().m_onInit = [] { RaiseError(Env::ESysFailure); };
    EXPECT_EQ(App().Run(), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "shutdown"), 1);
    EXPECT_FALSE(App().IsRunning());
}

TEST_F(AppShellTest, TheTickArrivesOnItsChannelAndTheFirstTickAndActivationComeFirst)
{
    struct CTicks : CEventListener {
        int n { 0 };
        void OnEvent(void*) override { ++n; }
    } ticks;
    struct CActivations : CEventListener {
        std::vector<int> seen;
        // The channel passes a pointer to a byte, which is copied at once; 1 stands for active.
        void OnEvent(void* p) override { seen.push_back(*static_cast<uint8_t*>(p)); }
    } activations;
    App().m_onInit = [&] {
        // Subscribing in the init hook is early enough to receive the first tick and the first
        // activation, which come even though the quit is already posted.
        GetTickChannel()->Subscribe(&ticks);
        GetAppActivationChannel()->Subscribe(&activations);
        App().QuitWhenIdle();
    };
    EXPECT_EQ(App().Run(), 0);
    EXPECT_GE(ticks.n, 1);
    ASSERT_FALSE(activations.seen.empty());
    EXPECT_EQ(activations.seen[0], 1);
    // The listeners are locals, so they leave their channels before they go out of scope.
    GetTickChannel()->Unsubscribe(&ticks);
    GetAppActivationChannel()->Unsubscribe(&activations);
}

TEST_F(AppShellTest, TheScreenSizeIsPostedWithEveryNewRoot)
{
    struct CSizes : CEventListener {
        std::vector<std::pair<int, int>> seen;
        void OnEvent(void* p) override
        {
            auto* s = static_cast<SScreenSize*>(p);
            seen.push_back({ s->m_nWidth, s->m_nHeight });
        }
    } sizes;
    // Subscribed before the first view is shown, as that showing already posts a size.
    GetScreenSizeChannel()->Subscribe(&sizes);
    ShowFirstView();
    App().ShowView(4);
    Pump();
    SetScreenAngle(90);
    Pump();
    SetScreenAngle(0);
    Pump();
    // The four entries are the first view, view 4, the turn to 90 degrees and the turn back. They
    // give the whole screen, 480 by 800, not the window's 748 without the menu bar.
    EXPECT_EQ(sizes.seen, (std::vector<std::pair<int, int>> { { 480, 800 }, { 480, 800 }, { 800, 480 }, { 480, 800 } }));
    GetScreenSizeChannel()->Unsubscribe(&sizes);
}

// A view whose scroll panel lays its text out by the root's text size, asked for again on
// every new root as the help page's is.
class CScrolledTextView : public CAppView {
public:
    // The view creates its own control and its panel here, so the factory has just the binding
    // left to do.
    CScrolledTextView(CControl* pParent, Log* pLog)
        : m_pLog(pLog)
    {
        CControl::Create(pParent, nullptr, nullptr);
        m_pPanel = CtlScrollPanel::Create(this);
        m_pPanel->SetLayoutHandler(CDelegate::MakeSimple<CScrolledTextView, &CScrolledTextView::PlaceText>(this));
    }
    ~CScrolledTextView() override
    {
        BeginDestroy();
        m_pLog->push_back("delete text");
    }
    // Binding asks for a relayout and does not lay out at once. PlaceText runs later through the
    // panel's handler, which is what leaves work in the queue when the program closes.
    void BindLayout(CLayoutNode*) override { m_pPanel->RequestRelayout(); }
    void OnHidden() override { m_pLog->push_back("hidden text"); }

private:
    void PlaceText() { m_pLog->push_back("text at " + std::to_string(GetFontSize(2))); }

    Log* m_pLog;
    CtlScrollPanel* m_pPanel { nullptr };
};

class CScrolledTextFactory : public CViewFactory {
public:
    CScrolledTextFactory(int32_t nViewId, Log* pLog)
        : CViewFactory(nViewId)
        , m_pLog(pLog)
    {
    }
    // Binds after construction, because BindLayout uses the panel that the constructor makes.
    CAppView* Create(CControl* pParent, CLayoutNode* pElement) override
    {
        auto* pView = new CScrolledTextView(pParent, m_pLog);
        BindViewLayout(pView, pElement);
        return pView;
    }

private:
    Log* m_pLog;
};

TEST_F(AppShellTest, AViewTurnedAsTheProgramClosesEndsWithTheWholeShutdownAndNoLayoutAfterIt)
{
    // The close comes first, the turn just after it: the window goes with the wake-up that
    // the turn posted, so the panel's relayout is still queued when the shutdown starts.
    constexpr UINT WM_CLOSE_AND_TURN = WM_USER + 9;
    App().RegisterViewFactory(new CScrolledTextFactory(6, &m_log));
    App().SetFirstViewId(6);
    App().m_onInit = [&] { PostMessageW(App().GetWindow(), WM_CLOSE_AND_TURN, 0, 0); };
    App().m_onMessage = [&](UINT uMsg, WPARAM, LPARAM) {
        if (uMsg != WM_CLOSE_AND_TURN)
            return;
        // Posts itself again while work is pending, so the first layout is finished before the
        // turn. Without this wait a "text at" line might not come before "turn".
        if (App().IsWakeUpPending()) {
            PostMessageW(App().GetWindow(), WM_CLOSE_AND_TURN, 0, 0);
            return;
        }
        m_log.push_back("turn");
        // The close has to be posted before the screen turns; the other way round the relayout
        // could be done before the window goes.
        PostMessageW(App().GetWindow(), WM_CLOSE, 0, 0);
        SetScreenAngle(90);
    };
    int const nExitCode = App().Run();
    // The angle is put back before the checks, since a failing ASSERT returns from the test at
    // once.
    SetScreenAngle(0);
    EXPECT_EQ(nExitCode, 0);
    EXPECT_TRUE(pt::MessageBoxes().empty());
    auto const laidOut = [](const std::string& s) { return s.rfind("text at ", 0) == 0; };
    auto const turn = std::find(m_log.begin(), m_log.end(), "turn");
    ASSERT_NE(turn, m_log.end());
    EXPECT_NE(std::find_if(m_log.begin(), turn, laidOut), turn) << "laid out before the turn";
    // The view went in the shutdown's drain, and nothing of it was laid out after the switch.
    auto const hidden = std::find(turn, m_log.end(), "hidden text");
    ASSERT_NE(hidden, m_log.end());
    // Counting from "hidden text" to the end of the log shows one deletion after the view was
    // hidden and no layout among the lines that follow.
    EXPECT_EQ(std::count(hidden, m_log.end(), "delete text"), 1);
    EXPECT_EQ(std::count_if(hidden, m_log.end(), laidOut), 0);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "shutdown"), 1);
    EXPECT_EQ(App().FindViewFactory(6), nullptr);
}

} // namespace
