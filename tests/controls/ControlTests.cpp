// The control base on the headless window manager: pen and key routing across the tree
// and the focus layers, drags told from taps, posted input, the window procedure's
// barrier, the window rectangle and the layout binding.

#include "tests/controls/ControlTesting.h"

#include "platform/storage/registry.h"
#include "tests/support/Raised.h"

#include <stdexcept>

using namespace controltest;
namespace pt = platform::testing;

namespace {

// The part of a Seen that the routing tests compare, without its capture and tap flags, so an
// expected stream can be written as plain braces. The defaulted comparison takes in all four
// fields, and EXPECT_EQ needs it to compare whole vectors.
struct Route {
    uint8_t bDown;
    int32_t nCode;
    int32_t nX;
    int32_t nY;
    bool operator==(const Route&) const = default;
};

std::vector<Route> Routes(const CTestControl* p)
{
    std::vector<Route> out;
    for (const Seen& s : p->m_seen)
        out.push_back({ s.bDown, s.nCode, s.nX, s.nY });
    return out;
}

// Lets a failed EXPECT_EQ print the routes, as {1,1,40,40}. bDown is widened to int because a
// uint8_t would be streamed as a character.
std::ostream& operator<<(std::ostream& os, const Route& r)
{
    return os << "{" << int(r.bDown) << "," << r.nCode << "," << r.nX << "," << r.nY << "}";
}

class ControlInput : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A view over the top of the screen that handles the pen, and a child inside it
        // that handles nothing.
        m_pView = CTestControl::MakeClear(&Shell(), { 0, 0, 480, 700 });
        // OnInput returns this flag for pen events, so the view accepts them. The child keeps the
        // default false, records what it is offered and lets it climb.
        m_pView->m_bHandlesPen = true;
        m_pChild = CTestControl::MakeClear(m_pView, { 10, 10, 110, 110 });
        Pump();
    }

    CTestControl* m_pView { nullptr };
    CTestControl* m_pChild { nullptr };
};

TEST_F(ControlInput, AnUnhandledPressClimbsAndTheFirstHandlerKeepsTheCapture)
{
    // The point lies inside the child, whose corner is at (10, 10), so the child should see (40,
    // 40) and the view, at the screen's origin, (50, 50).
    pt::PenDown(50, 50);
    pt::PenMove(50, 80);
    pt::PenUp(50, 80);
    Pump();
    // The child saw the press in its own coordinates and nothing after it.
    EXPECT_EQ(Routes(m_pChild), (std::vector<Route> { { 1, 1, 40, 40 } }));
    EXPECT_EQ(Routes(m_pView), (std::vector<Route> { { 1, 1, 50, 50 }, { 1, 1, 50, 80 }, { 0, 1, 50, 80 } }));
    // The capture is cleared before the release is offered.
    ASSERT_EQ(m_pView->m_seen.size(), 3u);
    // Entry 1 is the move, which arrives while the view still holds the capture. Entry 2 is the
    // release.
    EXPECT_FALSE(m_pView->m_seen[1].bCaptureClear);
    EXPECT_TRUE(m_pView->m_seen[2].bCaptureClear);
    EXPECT_EQ(GetPenCaptureControl(), nullptr);
}

TEST_F(ControlInput, AMoveToTheSamePointGivesNothing)
{
    pt::PenDown(200, 300);
    // A repeat of the press position, which must leave no entry: four pen calls give three routes.
    pt::PenMove(200, 300);
    pt::PenMove(201, 300);
    pt::PenUp(201, 300);
    Pump();
    EXPECT_EQ(Routes(m_pView), (std::vector<Route> { { 1, 1, 200, 300 }, { 1, 1, 201, 300 }, { 0, 1, 201, 300 } }));
}

TEST_F(ControlInput, AMoveBeyondTwentyPixelsIsADragAndSmallMovesStayATap)
{
    std::vector<int32_t> distances;
    // The delegate gets its target back as a bare pointer, so the cast must name the exact type of
    // distances. GetArg carries the length of the drag step.
    CDelegate handler(&distances, 0, [](CDelegate* pDelegate, void* pTarget) {
        static_cast<std::vector<int32_t>*>(pTarget)->push_back(pDelegate->GetArg());
    });
    CControl::SetScrollHandler(m_pView, handler, false);

    struct Case {
        std::vector<int> moves; // screen y of each move after a press at y 300
        std::vector<int32_t> distances;
        bool bTap;
    };
    // A distance is the previous y less the new one, so upwards is positive: 300 to 270 gives 30,
    // 300 to 321 gives -21, and 298, 296, 294 give 2 each time. The last two cases fix the
    // boundary, where 20 in one move is still a tap and 21 is not.
    const Case cases[] = {
        { { 270 }, { 30 }, false },               // 30 upwards counts 4
        { { 298, 296, 294 }, { 2, 2, 2 }, true }, // three small moves count 3
        { { 321 }, { -21 }, false },              // 21 downwards counts 4 too
        { { 280 }, { 20 }, true },                // exactly 20 is no drag
    };
    for (const Case& c : cases) {
        // The view, the distances and the feedback journal are shared by all cases, so each round
        // empties them before its press.
        distances.clear();
        m_pView->m_seen.clear();
        pt::ResetFeedback();
        pt::PenDown(200, 300);
        for (int y : c.moves)
            pt::PenMove(200, y);
        // Released where the last move ended, so that the release brings no further distance.
        pt::PenUp(200, c.moves.back());
        Pump();
        EXPECT_EQ(distances, c.distances);
        // Drag steps go to the handler, not to OnInput: the press and the release only.
        ASSERT_EQ(m_pView->m_seen.size(), 2u);
        EXPECT_EQ(m_pView->m_seen[1].bTap, c.bTap) << "first move to " << c.moves[0];
        // Feedback 2 at the first drag step (a sound only), 3 when the drag ends (a
        // vibration only).
        auto journal = pt::FeedbackJournal();
        // Both feedbacks are expected in every case, including those whose release still counts as
        // a tap: the first step of any length sets them off.
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(journal[0].name, u"02_List Enter.wav");
        EXPECT_EQ(journal[1].name, u"\\Windows\\release.ivt");
        // The test control records IsTap first and calls EndScroll after it on a pen release, so
        // the count is back at 0 before the next case.
        EXPECT_EQ(m_pView->GetDragCount(), 0);
    }
}

TEST_F(ControlInput, ADialogOfAHigherLayerKeepsInputFromTheLayerBelowExceptAnAnyLayerControl)
{
    // The dialog covers y 400 to 600, away from both taps below. What keeps the view from getting
    // input is therefore the layer and not the dialog lying over it.
    CTestControl* pDialog = CTestControl::MakeClear(&Shell(), { 0, 400, 480, 600 });
    Shell().SetFocusLayer(pDialog, 1);
    CTestControl* pAny = CTestControl::MakeClear(m_pView, { 200, 50, 300, 150 });
    pAny->SetAnyLayerInput(true);
    pAny->m_bHandlesPen = true;
    pAny->m_bHandlesKeys = true;
    Pump();
    ASSERT_EQ(Shell().GetModalLayer(), 1);
    std::vector<UINT> shellSaw;
    // The shell's hook runs before CAppUi handles the message. Only the two down messages are
    // kept, so releases and paints do not disturb the expected list.
    Shell().m_onMessage = [&](UINT uMsg, WPARAM, LPARAM) {
        if (uMsg == WM_KEYDOWN || uMsg == WM_LBUTTONDOWN)
            shellSaw.push_back(uMsg);
    };

    pt::Tap(50, 50);
    ::SetFocus(m_pChild->GetWindow());
    pt::PressKey(VK_RETURN);
    Pump();
    // A test control records an event before it accepts or declines it, so an empty list means
    // that OnInput was never called.
    EXPECT_TRUE(m_pChild->m_seen.empty());
    EXPECT_TRUE(m_pView->m_seen.empty());
    // Neither was offered, yet both climbed to the shell.
    EXPECT_EQ(shellSaw, (std::vector<UINT> { WM_LBUTTONDOWN, WM_KEYDOWN }));

    pt::Tap(250, 100);
    ::SetFocus(pAny->GetWindow());
    pt::PressKey(VK_RETURN);
    Pump();
    // The tap at (250, 100) is (50, 50) from the control's corner at (200, 50). Code 13 is
    // VK_RETURN, and keys carry no position.
    EXPECT_EQ(Routes(pAny), (std::vector<Route> { { 1, 1, 50, 50 }, { 0, 1, 50, 50 }, { 1, 13, 0, 0 }, { 0, 13, 0, 0 } }));

    // Back at layer 0 the view takes input again.
    delete pDialog;
    Pump();
    EXPECT_EQ(Shell().GetModalLayer(), 0);
    pt::Tap(50, 50);
    Pump();
    // The press and the release. The view had seen nothing until now, because the any-layer
    // control handled its own events and they did not climb.
    EXPECT_EQ(Routes(m_pView).size(), 2u);
}

TEST_F(ControlInput, PostedInputClimbsToTheParentsAndIsDroppedWhenItsTargetDies)
{
    m_pView->m_bHandlesKeys = true;
    // Goes straight to the child without a hit test. The child declines it, and a code other than
    // INPUT_PEN is accepted by the view through m_bHandlesKeys.
    PostInputEvent(m_pChild, InputEvent { 0, 113, 0, 0 });
    Pump();
    EXPECT_EQ(Routes(m_pChild), (std::vector<Route> { { 0, 113, 0, 0 } }));
    EXPECT_EQ(Routes(m_pView), (std::vector<Route> { { 0, 113, 0, 0 } }));

    m_pView->m_seen.clear();
    // Two events are waiting when the child is deleted, so both must be dropped and not just the
    // one at the head. The view would have accepted either.
    PostInputEvent(m_pChild, InputEvent { 0, 112, 0, 0 });
    PostInputEvent(m_pChild, InputEvent { 1, 112, 0, 0 });
    delete m_pChild;
    Pump();
    EXPECT_TRUE(m_pView->m_seen.empty());
    EXPECT_EQ(Shell().TakeHeadMessage(), nullptr);
}

// A control that ends a control (itself or an ancestor, as a dialog's button closes its
// dialog) when an event reaches it, and touches nothing of its own afterwards.
class CClosingControl : public CControl {
public:
    // Takes the address of the doomed pointer because the doomed control may be this one, which
    // does not exist yet when the argument is formed. The test fills the pointer in after Create.
    CClosingControl(CControl** ppDoomed, bool bHandled, int* pnSeen)
        : m_ppDoomed(ppDoomed)
        , m_bHandled(bHandled)
        , m_pnSeen(pnSeen)
    {
        InitEnabled();
    }
    ~CClosingControl() override { BeginDestroy(); }
    bool OnInput(const InputEvent*) override
    {
        // Copied to a local because the delete below may free this object, after which no member
        // may be read. For the same reason the count is raised and the caller's pointer is cleared
        // before the delete.
        bool const bHandled = m_bHandled;
        ++*m_pnSeen;
        CControl* pDoomed = *m_ppDoomed;
        *m_ppDoomed = nullptr;
        delete pDoomed;
        return bHandled;
    }

private:
    // Not owned. Both pointers lead to locals of the test, which must outlive the control.
    CControl** m_ppDoomed;
    bool m_bHandled;
    int* m_pnSeen;
};

TEST_F(ControlInput, PostedInputWhoseTargetEndsWhileHandlingItRunsOnceAndGoesNoFurther)
{
    // The view would accept keys and pen alike, so its empty list below proves that the event was
    // not passed on, whatever the target returned.
    m_pView->m_bHandlesKeys = true;
    m_pView->m_bHandlesPen = true;
    struct Case {
        bool bEndsItsPanel; // else itself
        bool bHandled;
    };
    const Case cases[] = { { false, true }, { false, false }, { true, true }, { true, false } };
    for (const Case& c : cases) {
        m_pView->m_seen.clear();
        CTestControl* pPanel = CTestControl::MakeClear(m_pView, { 200, 200, 400, 400 });
        CControl* pDoomed = nullptr;
        int nSeen = 0;
        auto* pTarget = new CClosingControl(&pDoomed, c.bHandled, &nSeen);
        // Never given a rectangle: posted input is addressed to the control and needs no hit test.
        pTarget->Create(pPanel, nullptr, nullptr);
        pDoomed = c.bEndsItsPanel ? static_cast<CControl*>(pPanel) : pTarget;
        // A press cut short by a deactivation, posted to the control that held the pen.
        PostInputEvent(pTarget, InputEvent { 0, INPUT_PEN, -1, -1 });
        Pump();
        EXPECT_EQ(nSeen, 1) << c.bEndsItsPanel << c.bHandled;
        EXPECT_EQ(pDoomed, nullptr);
        // The event went with its target: nothing above it was offered it.
        EXPECT_TRUE(m_pView->m_seen.empty()) << c.bEndsItsPanel << c.bHandled;
        // A target that ended only itself leaves the panel behind, to be removed before the next
        // round. In the other rounds the panel is already gone and a second delete would be an
        // error.
        if (!c.bEndsItsPanel)
            delete pPanel;
        Pump();
        EXPECT_EQ(Shell().TakeHeadMessage(), nullptr);
    }
    // The queue still runs what is posted after.
    PostInputEvent(m_pChild, InputEvent { 0, 113, 0, 0 });
    Pump();
    EXPECT_EQ(Routes(m_pView), (std::vector<Route> { { 0, 113, 0, 0 } }));
}

TEST_F(ControlInput, KeysClimbToTheParentUntilOneHandlesThem)
{
    m_pView->m_bHandlesKeys = true;
    ::SetFocus(m_pChild->GetWindow());
    pt::KeyDown(VK_DOWN);
    Pump();
    // Unlike pen input, a key reaches the child and the view with the same values, as it has no
    // coordinates to translate.
    EXPECT_EQ(Routes(m_pChild), (std::vector<Route> { { 1, VK_DOWN, 0, 0 } }));
    EXPECT_EQ(Routes(m_pView), (std::vector<Route> { { 1, VK_DOWN, 0, 0 } }));
}

// ---------------------------------------------------------------------------------------

class Barrier : public ShellTest {
protected:
    // A control with the keyboard focus that throws what it is given at the next key.
    CTestControl* Thrower(std::function<void()> pfnThrow)
    {
        CTestControl* p = CTestControl::MakeClear(&Shell(), { 0, 0, 100, 100 });
        // The function is captured by value because the control keeps the handler after this call
        // has returned. OnInput runs it without a catch, so the exception leaves the control and
        // reaches the window procedure.
        p->m_onInput = [pfnThrow](const InputEvent*) { pfnThrow(); };
        ::SetFocus(p->GetWindow());
        return p;
    }
};

TEST_F(Barrier, APanicShowsItsFileLineAndMessageAndQuitsWithOne)
{
    struct Case {
        const WCHAR* pszMessage;
        const char16_t* expected;
    };
    // A null message must still give the file and line, with nothing after the colon.
    const Case cases[] = {
        { u"the list is empty", u"Widget, 77: the list is empty" },
        { nullptr, u"Widget, 77: " },
    };
    for (const Case& c : cases) {
        // The old shell must be gone before the next is built: its destructor unregisters the
        // control class, and registering that class twice panics. Assigning the new shell directly
        // would construct it while the old one still lived.
        m_shell.reset();
        pt::ResetWindowManager();
        pt::ClearMessageBoxes();
        m_shell = std::make_unique<CWindowShell>();
        const WCHAR* pszMessage = c.pszMessage;
        Thrower([pszMessage] { throw TPanic { pszMessage, u"Widget", 77 }; });
        pt::KeyDown(VK_RETURN);
        Pump();
        auto boxes = pt::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.expected);
        EXPECT_EQ(boxes[0].caption, u"Runtime Panic");
        EXPECT_EQ(boxes[0].type, MB_ICONHAND);
        EXPECT_EQ(boxes[0].hOwner, nullptr);
        // Starts at -1 so that the 1 expected below can only have come from the quit.
        int nCode = -1;
        EXPECT_TRUE(pt::HasQuit(&nCode));
        EXPECT_EQ(nCode, 1);
    }
}

TEST_F(Barrier, AnyOtherExceptionShowsUnhandledExceptionOwnedByTheRootAndQuitsWithOne)
{
    Thrower([] { throw std::runtime_error("bad"); });
    pt::KeyDown(VK_RETURN);
    Pump();
    auto boxes = pt::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The exception's own text, "bad", is not shown.
    EXPECT_EQ(boxes[0].text, u"Unhandled exception");
    EXPECT_EQ(boxes[0].caption, u"Error");
    EXPECT_EQ(boxes[0].type, MB_ICONHAND);
    EXPECT_EQ(boxes[0].hOwner, Shell().GetWindow());
    int nCode = -1;
    EXPECT_TRUE(pt::HasQuit(&nCode));
    EXPECT_EQ(nCode, 1);
}

TEST_F(Barrier, AnErrorCodeIsLoggedOnceAndTheMessageGetsTheDefaultResult)
{
    Thrower([] { RaiseError(Env::ESysInvalidData); });
    // Capturing starts after the control is set up and before the key, so the log covers the
    // handling of the key.
    pt::DebugCapture log;
    pt::KeyDown(VK_RETURN);
    Pump();
    EXPECT_TRUE(pt::MessageBoxes().empty());
    EXPECT_FALSE(pt::HasQuit());
    auto lines = log.Lines();
    int nErrors = 0;
    // Other debug output may be present, so only lines that begin with the prefix count. In the
    // expected line, 5 is the value of ESysInvalidData and 0x0100 is WM_KEYDOWN.
    for (const auto& line : lines)
        if (line.rfind(u"[VIREKO] ", 0) == 0) {
            ++nErrors;
            EXPECT_EQ(line, u"[VIREKO] Error code 5 dropped while handling window message 0x0100\n");
        }
    EXPECT_EQ(nErrors, 1);
}

// ---------------------------------------------------------------------------------------

TEST_F(ShellTest, APureMoveOrAPureResizeStillUpdatesTheWindowRectangle)
{
    CTestControl* p = CTestControl::MakeClear(&Shell(), { 10, 20, 110, 70 });
    EXPECT_EQ(RectDiffers(p->GetRect(), RECT { 10, 20, 110, 70 }), false);
    // SWP_NOSIZE makes the two zeros ignored, so the 100 by 50 size stays and the rectangle
    // becomes 30, 40, 130, 90. The next call keeps that corner and sets 50 by 60, which gives 30,
    // 40, 80, 100.
    SetWindowPos(p->GetWindow(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_FALSE(RectDiffers(p->GetRect(), RECT { 30, 40, 130, 90 }));
    SetWindowPos(p->GetWindow(), nullptr, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FALSE(RectDiffers(p->GetRect(), RECT { 30, 40, 80, 100 }));
    // Only the z-order: nothing to tell.
    SetWindowPos(p->GetWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // One entry each for the first placing, the move and the resize. Each pair holds the new
    // rectangle first and the old one second.
    ASSERT_EQ(p->m_resizes.size(), 3u);
    EXPECT_FALSE(RectDiffers(p->m_resizes[1].first, RECT { 30, 40, 130, 90 }));
    EXPECT_FALSE(RectDiffers(p->m_resizes[1].second, RECT { 10, 20, 110, 70 }));
    EXPECT_FALSE(RectDiffers(p->m_resizes[2].first, RECT { 30, 40, 80, 100 }));
}

TEST_F(ShellTest, CreateLinksTheTreeAndRefusesWhatTheToolkitForbids)
{
    CTestControl* pView = CTestControl::MakeClear(&Shell(), { 0, 0, 100, 100 });
    // Both children have the same rectangle, so first and last can only come from the order of
    // creation.
    CTestControl* pA = CTestControl::MakeClear(pView, { 0, 0, 10, 10 });
    CTestControl* pB = CTestControl::MakeClear(pView, { 0, 0, 10, 10 });
    EXPECT_EQ(pView->GetFirstChild(), pA);
    EXPECT_EQ(pView->GetLastChild(), pB);
    EXPECT_EQ(pA->GetRootControl(), &Shell());
    EXPECT_TRUE(pA->IsInShellTree());
    EXPECT_TRUE(pA->IsDrawnByAncestor());
    EXPECT_TRUE(pView->IsInShellTree());
    // A direct child of the shell is not drawn by an ancestor, while the controls below it are.
    EXPECT_FALSE(pView->IsDrawnByAncestor());
    EXPECT_EQ(testsupport::PanicOf([&] { pA->Create(pView, nullptr, nullptr); }),
        (std::pair<std::u16string, int> { u"Control", 142 }));
    auto pOrphan = std::make_unique<CTestControl>();
    // The fixture's shell has already registered the class, so this is the second attempt.
    EXPECT_EQ(testsupport::PanicOf([&] { RegisterControlClass(nullptr); }),
        (std::pair<std::u16string, int> { u"Control", 37 }));
    // A control under a disabled parent starts disabled by it.
    pView->Enable(false);
    // Created after the view was disabled, so the state must be set by Create and not by Enable
    // passing down the tree.
    CTestControl* pC = CTestControl::MakeClear(pView, { 0, 0, 10, 10 });
    EXPECT_EQ(pC->GetEnableState(), ENABLE_STATE_PARENT_DISABLED);
    // The view still exists here but has begun its destruction, which is enough for Create to
    // refuse it as a parent.
    pView->BeginDestroy();
    EXPECT_EQ(testsupport::PanicOf([&] { pOrphan->Create(pView, nullptr, nullptr); }),
        (std::pair<std::u16string, int> { u"Control", 822 }));
}

TEST_F(ShellTest, BindingFollowsTheElementsRectangleAndManagedVisibility)
{
    CTestControl* pView = CTestControl::MakeClear(&Shell(), { 0, 100, 480, 700 });
    // Both start as one pixel squares, so the rectangle checked below can only come from the
    // layout.
    CTestControl* pA = CTestControl::MakeClear(pView, { 0, 0, 1, 1 });
    CTestControl* pB = CTestControl::MakeClear(pView, { 0, 0, 1, 1 });
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    PinLayoutElement(root.Get(), { 0, 0, 480, 800 });
    // The calls up to EndLayoutElement are given the root but apply to the element opened here.
    // The same pair of ids, 7 and -1, finds it again afterwards.
    BeginLayoutElement(root.Get());
    SetLayoutElementId(root.Get(), 7, -1);
    PinLayoutElement(root.Get(), { 20, 130, 220, 230 });
    SetLayoutShown(root.Get(), 0);
    EndLayoutElement(root.Get());
    CLayoutNode* pElement = FindLayoutElement(root.Get(), 7, -1);

    pA->BindLayout(pElement);
    EXPECT_EQ(pA->GetLayout(), pElement);
    ResetLayoutConditions(root.Get());
    // The view starts at y 100 on the screen, so the element's 130 to 230 becomes 30 to 130 in the
    // control. The x values stay, as the view starts at x 0.
    SolveLayout(root.Get(), { 0, 0, 480, 800 });
    // The element's screen rectangle, moved into the view's coordinates.
    EXPECT_FALSE(RectDiffers(pA->GetRect(), RECT { 20, 30, 220, 130 }));
    EXPECT_FALSE(pA->IsSelfVisible());

    // Another control taking the element detaches the first.
    pB->BindLayout(pElement);
    EXPECT_EQ(pA->GetLayout(), nullptr);
    EXPECT_EQ(GetLayoutClient(pElement), pB);
    // A deleted control must take itself off its element, or the layout would keep a pointer to
    // freed memory.
    delete pB;
    EXPECT_EQ(GetLayoutClient(pElement), nullptr);
}

TEST_F(ShellTest, DestroyingAControlTellsItsHandlersAndRemovesItFromTheTree)
{
    CTestControl* pView = CTestControl::MakeClear(&Shell(), { 0, 0, 100, 100 });
    CTestControl* pA = CTestControl::MakeClear(pView, { 0, 0, 10, 10 });
    CTestControl::MakeClear(pA, { 0, 0, 5, 5 });
    int nTold = 0;
    // Registered by address, so the delegate and its counter must both outlive the deletion of pA.
    CDelegate told(&nTold, 0, [](CDelegate*, void* p) { ++*static_cast<int*>(p); });
    pA->AddDestroyHandler(&told);
    // Read beforehand, since pA cannot be asked for its window once it is deleted.
    HWND hA = pA->GetWindow();
    delete pA;
    // The handler was added to pA alone, so the end of pA's own child does not add to the count.
    EXPECT_EQ(nTold, 1);
    EXPECT_EQ(pView->GetFirstChild(), nullptr);
    EXPECT_FALSE(IsWindow(hA));
    EXPECT_EQ(CControl::FromWindow(pView->GetWindow()), pView);
}

} // namespace
