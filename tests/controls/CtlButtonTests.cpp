// The skinned push button: its nine parts on the screen (corners halved on a button
// smaller than two corners), its looks under the pen and Enter with their callbacks and
// feedback, clicks while disabled, the skin tree's edit, and the skin presets by theme.
// Parts are solid-colour pictures: corners 16 by 16 with a red left half (columns 0 to 7)
// and a green right half, edges and centre blue.

#include "controls/CtlButton.h"

#include "controls/CtlPanel.h"
#include "controls/FocusLooks.h"
#include "layouts/LayoutNotation.h"
#include "tests/controls/ToolkitTesting.h"
#include "tests/support/Raised.h"

using namespace toolkittest;
using namespace LayoutNotation;

namespace {

constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kGreen = 0xff00ff00;
constexpr uint32_t kBlue = 0xff0000ff;

class Button : public ToolkitViewTest {
protected:
    void SetUp() override
    {
        ToolkitViewTest::SetUp();
        for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart) {
            bool const bCorner = nPart == 0 || nPart == 2 || nPart == 6 || nPart == 8;
            m_sources[nPart] = bCorner ? RegisterSolidImage(100 + nPart, 16, 16, kRed, kGreen)
                                       : RegisterSolidImage(100 + nPart, 16, 16, kBlue);
        }
    }
    // A button under the view whose normal set holds the nine parts, at rc.
    CtlButton* Make(const RECT& rc)
    {
        CtlButton* pButton = CtlButton::Create(m_pView);
        pButton->SelectSkinSet2();
        for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
            pButton->SetSkinPart(nPart, 100 + nPart);
        pButton->SetWindowRect(rc);
        return pButton;
    }
    // The skin tree of a button with 16 px corners and its three children out of the way.
    static void SixteenPixelCorners(CtlButton* pButton)
    {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        Builder b(edit.GetRoot());
        b.Begin(7).Left(Parent().Left()).Width(Px(16)).Top(Parent().Top()).Height(Px(16)).End();
        for (int32_t nId : { 8, 9, 10 })
            b.Begin(nId).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).Hidden().End();
        edit.Finish();
    }

    CSolidImageSource* m_sources[SKIN_PART_COUNT] {};
};

TEST_F(Button, ANarrowButtonDrawsTheNearHalfOfEachCorner)
{
    // 20 px wide: 10 px of each corner. The left corner shows columns 0 to 9 of its
    // picture, the right corner columns 6 to 15; no top edge and no centre between them.
    CtlButton* pEven = Make({ 100, 100, 120, 140 });
    SixteenPixelCorners(pEven);
    ASSERT_EQ(pEven->GetCornerWidth(), 16);
    // 21 px wide: 11 and 10.
    CtlButton* pOdd = Make({ 200, 100, 221, 140 });
    SixteenPixelCorners(pOdd);
    Pump();

    struct Column {
        int x;
        uint32_t nColor;
    };
    for (const Column& c : { Column { 100, kRed }, Column { 107, kRed }, Column { 108, kGreen }, Column { 109, kGreen },
             Column { 110, kRed }, Column { 111, kRed }, Column { 112, kGreen }, Column { 119, kGreen },
             Column { 120, kBlack } }) {
        EXPECT_EQ(pt::ScreenPixel(c.x, 105), Rgb565(c.nColor)) << "20 px, x " << c.x;
        EXPECT_EQ(pt::ScreenPixel(c.x, 135), Rgb565(c.nColor)) << "20 px bottom, x " << c.x;
    }
    for (const Column& c : { Column { 200, kRed }, Column { 207, kRed }, Column { 208, kGreen }, Column { 210, kGreen },
             Column { 211, kRed }, Column { 212, kRed }, Column { 213, kGreen }, Column { 220, kGreen },
             Column { 221, kBlack } }) {
        EXPECT_EQ(pt::ScreenPixel(c.x, 105), Rgb565(c.nColor)) << "21 px, x " << c.x;
    }
    // Between the corners the side edges (40 - 2 x 16 = 8 px high) in their halves too.
    EXPECT_EQ(pt::ScreenPixel(100, 120), Rgb565(kBlue));
    EXPECT_EQ(pt::ScreenPixel(119, 120), Rgb565(kBlue));
    SaveScreen("button-halves");
}

TEST_F(Button, AWideButtonDrawsCornersEdgesAndCentre)
{
    CtlButton* pButton = Make({ 100, 100, 300, 160 });
    Pump();
    // The default tree: 12 px corners (1/40 of the 480 px shorter side).
    EXPECT_EQ(pButton->GetCornerWidth(), 12);
    EXPECT_EQ(pButton->GetCornerHeight(), 12);
    EXPECT_EQ(pt::ScreenPixel(100, 100), Rgb565(kRed));   // corner scaled to 12: columns 0 to 5 red
    EXPECT_EQ(pt::ScreenPixel(111, 100), Rgb565(kGreen));
    EXPECT_EQ(pt::ScreenPixel(200, 100), Rgb565(kBlue));  // top edge
    EXPECT_EQ(pt::ScreenPixel(200, 130), Rgb565(kBlue));  // centre
    EXPECT_EQ(pt::ScreenPixel(299, 159), Rgb565(kGreen)); // bottom-right corner's right half
}

TEST_F(Button, PressOutAndBackInCallsPressTwiceAndStateOnceThenATapClicks)
{
    CtlButton* pButton = Make({ 100, 300, 300, 400 });
    int nPress = 0, nState = 0, nClicks = 0;
    const SkinSet* pSeenByState = nullptr;
    pButton->SetPressHandler(CDelegate(&nPress, 0, &Increment));
    struct StateSeen {
        int* pCount;
        const SkinSet** ppSet;
        int32_t nArg;
    } stateSeen { &nState, &pSeenByState, 0 };
    // The state callback is given the newly drawn set beside its bound argument.
    pButton->SetStateHandler(&stateSeen, 7, [](CDelegate* pDelegate, void* p, const SkinSet* pDrawn) {
        auto* s = static_cast<StateSeen*>(p);
        ++*s->pCount;
        *s->ppSet = pDrawn;
        s->nArg = pDelegate->GetArg();
    });
    pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    Pump();

    pt::PenDown(150, 350);

    Pump();
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetPressedSet());
    EXPECT_EQ(Shell().GetFocusedControl(), pButton);
    pt::PenMove(350, 350);
    Pump();
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetFocusedSet());
    EXPECT_EQ(pSeenByState, &pButton->GetFocusedSet());
    EXPECT_EQ(stateSeen.nArg, 7);
    pt::PenMove(150, 350);
    Pump();
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetPressedSet());
    EXPECT_EQ(nPress, 2);
    EXPECT_EQ(nState, 1);
    EXPECT_EQ(nClicks, 0);
    pt::PenUp(150, 350);
    Pump();
    EXPECT_EQ(nClicks, 1);
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetFocusedSet());
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 1, 1, 3 }));

    // A release outside after a press is no click.
    pt::PenDown(150, 350);
    Pump();
    pt::PenUp(350, 350);
    Pump();
    EXPECT_EQ(nClicks, 1);
}

TEST_F(Button, EnterPressesOnceAndClicksOnRelease)
{
    CtlButton* pButton = Make({ 100, 300, 300, 400 });
    int nClicks = 0;
    pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    pButton->SetFocus();
    Pump();
    pt::ResetFeedback();
    pt::KeyDown(VK_RETURN);
    pt::KeyDown(VK_RETURN); // the key repeats while held
    Pump();
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetPressedSet());
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 1 }));
    EXPECT_EQ(nClicks, 0);
    pt::KeyUp(VK_RETURN);
    Pump();
    EXPECT_EQ(nClicks, 1);
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetFocusedSet());
    // No release feedback for the key.
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 1 }));
}

TEST_F(Button, ADisabledButtonIgnoresThePenUnlessClickableAndThenTakesNoFocus)
{
    CtlButton* pButton = Make({ 100, 300, 300, 400 });
    int nClicks = 0;
    pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    EXPECT_TRUE(pButton->IsEnabled());
    pButton->Enable(false);
    Pump();
    pt::Tap(150, 350);
    Pump();
    EXPECT_EQ(nClicks, 0);
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetNormalSet());

    pButton->SetClickableWhenDisabled(true);
    pt::Tap(150, 350);
    Pump();
    EXPECT_EQ(nClicks, 1);
    EXPECT_NE(Shell().GetFocusedControl(), pButton);
    EXPECT_FALSE(pButton->HasFocus());
}

TEST_F(Button, AfterTheCachesAreClearedTheNextPaintFetchesEveryPartAgain)
{
    Make({ 100, 100, 300, 160 });
    Pump();
    for (CSolidImageSource* pSource : m_sources)
        EXPECT_EQ(pSource->m_nLoads, 1);
    ClearImageCaches();
    RefreshImagesInTree(m_pView);
    Pump();
    for (CSolidImageSource* pSource : m_sources)
        EXPECT_EQ(pSource->m_nLoads, 2);
}

TEST_F(Button, FocusAndEnablingChooseTheLookAndTheMarquees)
{
    CtlButton* pButton = Make({ 100, 100, 300, 160 });
    pButton->EnableMarquee(true);
    EXPECT_FALSE(pButton->GetFirstText()->IsMarqueeEnabled());
    pButton->SetFocus();
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetFocusedSet());
    EXPECT_TRUE(pButton->GetFirstText()->IsMarqueeEnabled());
    EXPECT_TRUE(pButton->GetSecondText()->IsMarqueeEnabled());
    m_pView->SetFocus();
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetNormalSet());
    EXPECT_FALSE(pButton->GetFirstText()->IsMarqueeEnabled());
    EXPECT_FALSE(pButton->GetSecondText()->IsMarqueeEnabled());
    // Always: the texts scroll without the focus too.
    pButton->SetMarqueeAlways(true);
    EXPECT_TRUE(pButton->GetFirstText()->IsMarqueeEnabled());
    EXPECT_TRUE(pButton->GetSecondText()->IsMarqueeEnabled());
    pButton->SetFocus();
    pButton->Enable(false);
    EXPECT_EQ(pButton->GetDrawnSet(), &pButton->GetNormalSet());
}

TEST_F(Button, TheDefaultTreeBindsTheThreeChildren)
{
    CtlButton* pButton = Make({ 100, 100, 300, 160 });
    // 200 x 60 less 12 px on every side: a 36 px square icon, a 12 px gap, then the
    // texts of half the 36 px box each.
    EXPECT_FALSE(RectDiffers(pButton->GetIcon()->GetRect(), { 12, 12, 48, 48 }));
    EXPECT_FALSE(RectDiffers(pButton->GetFirstText()->GetRect(), { 60, 12, 188, 30 }));
    EXPECT_FALSE(RectDiffers(pButton->GetSecondText()->GetRect(), { 60, 30, 188, 48 }));
    EXPECT_TRUE(pButton->GetFirstText()->IsAutoFontSize());
    EXPECT_FALSE(pButton->GetFirstText()->IsMarqueeEnabled());
    EXPECT_TRUE(pButton->GetIcon()->IsDrawnByAncestor());
    // Without an icon the texts start at the box's left edge.
    pButton->SetContentLayout(1, 0, 0);
    EXPECT_FALSE(RectDiffers(pButton->GetFirstText()->GetRect(), { 12, 12, 188, 48 }));
}

TEST_F(Button, BrokenSkinsAndCornersAreAssertionFailures)
{
    using testsupport::PanicOf;
    CtlButton* pButton = CtlButton::Create(m_pView);
    for (int32_t nPart = 0; nPart < SKIN_PART_COUNT; ++nPart)
        EXPECT_EQ(PanicOf([&] { pButton->SetSkinPart(nPart, 1); }), std::make_pair(std::u16string(u"CtlButton"), 155 + 9 * nPart));
    EXPECT_EQ(PanicOf([&] { pButton->SetCornerSize(-1, 0); }), std::make_pair(std::u16string(u"CtlButton"), 236));
    EXPECT_EQ(PanicOf([&] { pButton->SetCornerSize(0, -1); }), std::make_pair(std::u16string(u"CtlButton"), 236));
    // A tree without a place for the icon.
    EXPECT_EQ(PanicOf([&] {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        Builder b(edit.GetRoot());
        for (int32_t nId : { 7, 8, 9 })
            b.Begin(nId).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).End();
        edit.Finish();
    }),
        std::make_pair(std::u16string(u"CtlButton"), 114));
    // Nor without #7.
    EXPECT_EQ(PanicOf([&] {
        CLayoutEdit edit = pButton->SkinLayoutHook();
        Builder b(edit.GetRoot());
        for (int32_t nId : { 8, 9, 10 })
            b.Begin(nId).Left(Parent().Left()).Width(Px(0)).Top(Parent().Top()).Height(Px(0)).End();
        edit.Finish();
    }),
        std::make_pair(std::u16string(u"CtlButton"), 114));
}

const std::vector<int32_t> kNone(9, -1);

TEST_F(Button, SkinPresetsFillTheSetsByTheme)
{
    ExpectSkinPresets<CtlButton>(m_pView, {
        { "active tab", ApplyActiveTabSkin, 0, Range(171), Range(171), Range(171) },
        { "active tab", ApplyActiveTabSkin, 1, Range(171), Range(171), Range(171) },
        { "inactive tab", ApplyInactiveTabSkin, 0, Range(162), Range(180), Range(162) },
        { "inactive tab", ApplyInactiveTabSkin, 1, Range(162), Range(180), Range(162) },
        { "flat", ApplyFlatButtonSkin, 0, CentreOnly(FOCUSED_FLAT_THEME0), CentreOnly(212), CentreOnly(214) },
        { "flat", ApplyFlatButtonSkin, 1, CentreOnly(213), CentreOnly(212), CentreOnly(215) },
        { "flat", ApplyFlatButtonSkin, 2, CentreOnly(-1), CentreOnly(212), CentreOnly(-1) },
        { "title", ApplyTitleButtonSkin, 0, Range(FOCUSED_TITLE_BUTTON_THEME0), Range(310), Range(283) },
        { "title", ApplyTitleButtonSkin, 1, Range(FOCUSED_TITLE_BUTTON_THEME1), Range(310), Range(292) },
        // Another theme leaves the focused and pressed sets empty: no skin while focused.
        { "title", ApplyTitleButtonSkin, 2, kNone, Range(310), kNone },
    });
}

} // namespace
