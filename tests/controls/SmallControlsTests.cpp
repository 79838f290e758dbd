// The animation's frames on the tick, the link label's look by focus and its clicks, and
// the soft keys: the keys they post, their text box and alignment, and their picture.

#include "controls/CtlAnimation.h"
#include "controls/CtlLinkLabel.h"
#include "controls/CtlPanel.h"
#include "controls/CtlSoftKeyButton.h"
#include "controls/ThemeColours.h"
#include "tests/controls/ToolkitTesting.h"

using namespace toolkittest;

namespace {

// Drives three small controls inside a real view and checks their state and the pixels they leave
// on the screen. Time advances only through Ticks, and simulated taps and keys are followed by
// Pump so that they are handled before the checks. The fixture replaces the usual shell with one
// that records input and then passes it on, which lets the soft key test see what the keys post.
// Layout elements and registered pictures are set up by the tests that need them.
constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kGreen = 0xff00ff00;

// A shell that keeps the input that reaches it.
class CInputShell : public CWindowShell {
public:
    bool OnInput(const InputEvent* pEvent) override
    {
        // Stores a copy, since the pointer is only good for the call, and records before the base
        // class acts on the event.
        m_inputs.push_back(*pEvent);
        return CWindowShell::OnInput(pEvent);
    }
    std::vector<InputEvent> m_inputs;
};

class SmallControls : public ToolkitViewTest {
protected:
    CWindowShell* MakeShell() override { return new CInputShell; }
    // The cast holds only because MakeShell above creates a CInputShell.
    CInputShell& InputShell() { return static_cast<CInputShell&>(Shell()); }
};

TEST_F(SmallControls, AnAnimationShowsEachFrameIntervalPlusOneTicks)
{
    // The id serves as the blue channel, so picture 139 is 0xff00008b, the colour looked for
    // further down.
    for (int32_t nId : { 139, 140, 141 })
        RegisterSolidImage(nId, 20, 20, 0xff000000 | static_cast<uint32_t>(nId));
    CtlAnimation* pAnimation = CtlAnimation::Create(m_pView);
    pAnimation->SetWindowRect({ 10, 10, 50, 50 });
    pAnimation->SetInterval(10);
    for (int32_t nId : { 139, 140, 141 })
        pAnimation->AddFrame(nId);
    EXPECT_TRUE(pAnimation->IsTickSubscribed());

    // With an interval of 10 the first frame is due on tick 11. Until then the frame is -1 and the
    // control still counts as text.
    Ticks(10);
    EXPECT_EQ(pAnimation->GetCurrentFrame(), -1);
    EXPECT_EQ(pAnimation->GetContentKind(), CtlLabel::CONTENT_TEXT);
    struct Step {
        int nTicks;
        int32_t nFrame;
    };
    // Ticks 11, 22, 33, 44.
    for (const Step& s : { Step { 1, 0 }, Step { 11, 1 }, Step { 11, 2 }, Step { 11, 0 } }) {
        // Stops one tick short to show that the frame does not change early; the first step has
        // just one tick to go, so this runs none. The fourth step wraps from frame 2 back to 0.
        Ticks(s.nTicks - 1);
        EXPECT_NE(pAnimation->GetCurrentFrame(), s.nFrame);
        Ticks(1);
        EXPECT_EQ(pAnimation->GetCurrentFrame(), s.nFrame);
        EXPECT_EQ(pAnimation->GetSourcePicture(), pAnimation->GetFrame(static_cast<size_t>(s.nFrame)));
        EXPECT_TRUE(pAnimation->IsScaleToFit());
    }
    Pump();
    // The centre of the 40 by 40 control, which the 20 by 20 picture reaches only because it is
    // scaled to fit.
    EXPECT_EQ(pt::ScreenPixel(30, 30), Rgb565(0xff00008b));

    // Hidden, it leaves the tick and keeps its place; shown again, it comes back.
    pAnimation->Show(false);
    EXPECT_FALSE(pAnimation->IsTickSubscribed());
    pAnimation->Show(true);
    EXPECT_TRUE(pAnimation->IsTickSubscribed());
    EXPECT_EQ(pAnimation->GetCurrentFrame(), 0);
    // A frame added while it runs joins the cycle at once.
    RegisterSolidImage(142, 20, 20, kGreen);
    pAnimation->AddFrame(142);
    // Three periods of 11 ticks lead from frame 0 over 1 and 2 to 3, the new one. Had it not
    // joined, the third change would wrap to 0.
    Ticks(11 * 3);
    EXPECT_EQ(pAnimation->GetCurrentFrame(), 3);
}

TEST_F(SmallControls, AnAnimationWithASingleFrameNeverShowsIt)
{
    RegisterSolidImage(139, 20, 20, kGreen);
    CtlAnimation* pAnimation = CtlAnimation::Create(m_pView);
    pAnimation->SetInterval(1);
    pAnimation->AddFrame(139);
    // At interval 1 a frame would be due every 2 ticks, so 30 ticks leave ample room for a change.
    Ticks(30);
    EXPECT_EQ(pAnimation->GetCurrentFrame(), -1);
    EXPECT_EQ(pAnimation->GetSourcePicture(), nullptr);
}

TEST_F(SmallControls, ALinkLabelUnderlinesAndColoursItselfWhileFocused)
{
    CtlLinkLabel* pLink = CtlLinkLabel::Create(m_pView);
    pLink->SetWindowRect({ 10, 100, 310, 140 });
    pLink->SetText(u"www");
    EXPECT_TRUE(pLink->IsEnabled());
    EXPECT_EQ(pLink->GetTextColor(), GetLinkColour(0));
    ASSERT_NE(pLink->GetFont(), nullptr);
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_nSize, 12);
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_bBold, 1);
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_bUnderline, 0);

    // Replaces the bold default with size 14 italic, so that the checks after the focus change can
    // tell the label's own font from the default: focus may add the underline but must keep the
    // rest.
    pLink->SetFont({ 14, 0, 1, 0 });
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_nSize, 14);
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_bItalic, 1);
    EXPECT_FALSE(pLink->IsMarqueeEnabled());
    pLink->SetFocus();
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_nSize, 14);
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_bItalic, 1);
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_bUnderline, 1);
    EXPECT_EQ(pLink->GetTextColor(), GetLinkPressedColour(0));
    EXPECT_TRUE(pLink->IsMarqueeEnabled());
    // Giving the focus to the parent panel takes it from the link, and the underline and colour
    // must go back.
    m_pView->SetFocus();
    EXPECT_EQ(pLink->GetFont()->GetSpec().m_bUnderline, 0);
    EXPECT_EQ(pLink->GetTextColor(), GetLinkColour(0));
}

TEST_F(SmallControls, ALinkLabelClicksOnATapAndOnEnterUpAndNotWhenDisabled)
{
    int nClicks = 0;
    CtlLinkLabel* pLink = CtlLinkLabel::Create(m_pView);
    pLink->SetWindowRect({ 10, 100, 310, 140 });
    pLink->SetText(u"www");
    // The handler counts through the address of nClicks.
    pLink->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    Pump();
    pt::Tap(50, 120);
    Pump();
    EXPECT_EQ(nClicks, 1);
    // The tap also moved the focus to the link, which is why the Return key below reaches it.
    EXPECT_TRUE(pLink->HasFocus());
    pt::KeyDown(VK_RETURN);
    Pump();
    // Pressing Return does not click yet; the count rises when the key is let go.
    EXPECT_EQ(nClicks, 1);
    pt::KeyUp(VK_RETURN);
    Pump();
    EXPECT_EQ(nClicks, 2);
    InputEvent const other { 1, VK_LEFT, 0, 0 };
    // False means the link did not use the key.
    EXPECT_FALSE(pLink->OnInput(&other));

    pLink->Enable(false);
    InputEvent const down { 1, INPUT_PEN, 5, 5 };
    // The event goes straight to the link, so the refusal is its own and not the view's.
    EXPECT_FALSE(pLink->OnInput(&down));
}

TEST_F(SmallControls, SoftKeysPostTheirKeyToTheApplication)
{
    CtlSoftKeyButton* pLeft = CtlSoftKeyButton::Create(m_pView, 0);
    CtlSoftKeyButton* pRight = CtlSoftKeyButton::Create(m_pView, 1);
    pLeft->SetWindowRect({ 0, 736, 240, 800 });
    pRight->SetWindowRect({ 240, 736, 480, 800 });
    Pump();
    // Drops whatever arrived during set-up, because the number of events is checked below.
    InputShell().m_inputs.clear();
    // The right key is tapped first, so the order of the codes shows which key posted which: 258
    // from key 1, then 257 from key 0.
    pt::Tap(300, 760);
    pt::Tap(20, 760);
    Pump();
    // One event for each tap, with m_bDown 0: only a key release reaches the shell, not the pen
    // input of the tap.
    ASSERT_EQ(InputShell().m_inputs.size(), 2u);
    EXPECT_EQ(InputShell().m_inputs[0].m_nCode, 258);
    EXPECT_EQ(InputShell().m_inputs[0].m_bDown, 0);
    EXPECT_EQ(InputShell().m_inputs[1].m_nCode, 257);
    EXPECT_EQ(InputShell().m_inputs[1].m_bDown, 0);
}

TEST_F(SmallControls, ASoftKeyTakesItsTextBoxAndAlignmentFromItsElement)
{
    // The root window's bottom band in portrait: 64 px high, two halves.
    CRefPtr<CLayoutNode> root(CreateLayoutRoot());
    PinLayoutElement(root.Get(), { 0, 0, 480, 800 });
    CLayoutNode* pElements[2] {};
    for (int i = 0; i < 2; ++i) {
        BeginLayoutElement(root.Get());
        SetLayoutElementId(root.Get(), 4 + i, -1);
        // Keeps a pointer to each half, to bind the matching key to it below.
        CaptureLayoutElement(root.Get(), &pElements[i]);
        PinLayoutElement(root.Get(), { i * 240, 736, i * 240 + 240, 800 });
        EndLayoutElement(root.Get());
    }
    CtlSoftKeyButton* pKeys[2] = { CtlSoftKeyButton::Create(m_pView, 0), CtlSoftKeyButton::Create(m_pView, 1) };
    // The keys let go of the tree before it goes, however the test ends.
    struct Unbind {
        CtlSoftKeyButton** ppKeys;
        // Locals are destroyed in reverse order, so this runs before root releases the tree, even
        // when the ASSERT below leaves the test early.
        ~Unbind()
        {
            for (int i = 0; i < 2; ++i)
                ppKeys[i]->BindLayout(nullptr);
        }
    } unbind { pKeys };
    for (int i = 0; i < 2; ++i)
        pKeys[i]->BindLayout(pElements[i]);
    // The test never adds an element 40: binding the key put it under the key's own element. The
    // tree is therefore solved only after binding, so that this element gets its place too.
    ASSERT_NE(FindLayoutElement(pElements[0], 40, -1), nullptr);
    ResetLayoutConditions(root.Get());
    SolveLayout(root.Get(), { 0, 0, 480, 800 });

    // No rectangle was set on the key; it comes from the solved element.
    EXPECT_FALSE(RectDiffers(pKeys[0]->GetRect(), { 0, 736, 240, 800 }));
    // A third of 64, truncated.
    for (CtlSoftKeyButton* pKey : pKeys) {
        // Both margins follow the height: a third of the 240 width would be 80.
        EXPECT_EQ(pKey->GetHorizontalMargin(), 21);
        EXPECT_EQ(pKey->GetVerticalMargin(), 21);
        EXPECT_TRUE(pKey->IsAutoFontSize());
        EXPECT_FALSE(pKey->IsMarqueeEnabled());
        EXPECT_EQ(pKey->GetTextColor(), GetTextColour(0));
        EXPECT_TRUE(pKey->GetLeadingFactor() == Fraction(1, 2));
    }
    EXPECT_EQ(pKeys[0]->GetAlignment(), TEXT_WRAP_LEFT);
    EXPECT_EQ(pKeys[1]->GetAlignment(), TEXT_WRAP_RIGHT);
}

TEST_F(SmallControls, ASoftKeysPictureIsNotCoveredByItsTextsBackground)
{
    // The keys are children of the application window and paint themselves; whatever of
    // the window's tree lies under a key (here a black band) must not cover its picture.
    RegisterSolidImage(217, 30, 10, kGreen);
    CtlPanel* pBand = CtlPanel::Create(&Shell());
    // The band is made before the key and reaches from 700 to 800, so it lies under the whole key.
    pBand->SetWindowRect({ 0, 700, 480, 800 });
    pBand->SetBackgroundColor(kBlack);
    Pump();
    CtlSoftKeyButton* pKey = CtlSoftKeyButton::Create(&Shell(), 0);
    pKey->SetWindowRect({ 0, 736, 240, 800 });
    // Leaves a text box from x 21 to 219 and y 757 to 779 on the screen.
    pKey->SetMargins(21, 21);
    pKey->SetLabel(u"OK");
    Pump();
    ASSERT_NE(pKey->GetBackgroundPicture(), nullptr);
    EXPECT_FALSE(pKey->IsDrawnByAncestor());
    // Picture 217 stretched over the key shows around the text.
    EXPECT_EQ(pt::ScreenPixel(5, 740), Rgb565(kGreen));
    EXPECT_EQ(pt::ScreenPixel(235, 795), Rgb565(kGreen));
    // This point is inside the text box, so green here means that the text brings no fill of its
    // own. The two points before lie in the margins.
    EXPECT_EQ(pt::ScreenPixel(120, 760), Rgb565(kGreen));
    // Right of the key the band shows, which proves that it was painted and could have covered the
    // picture.
    EXPECT_EQ(pt::ScreenPixel(300, 760), Rgb565(kBlack));
}

} // namespace
