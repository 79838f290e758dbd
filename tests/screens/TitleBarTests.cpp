// The title bar built in one place, solved and drawn in both orientations, and its picture
// button. The bar stands where the view frame puts it: full width, 75 px (3/32 of the
// longer side) high, under the 52 px band of the root window. Places below are the
// declared tree's on the 800 px longer side, relative to the bar: the back button 68 x 68
// at (12, 5); the right button 84 x 66 ending 12 px before the bar's right edge; the
// title from 22 px after the back button, 50 px high around 4 px below the bar's middle
// (37.5 + 4 - 25 = 16.5, so 16 to 66), ending at the bar's end or 22 px before the right
// button.

#include "screens/CaptionBinder.h"

#include "controls/CtlPanel.h"
#include "controls/FocusLooks.h"
#include "controls/ThemeColours.h"
#include "tests/screens/ScreensTesting.h"

using namespace screenstest;

namespace {

class TitleBar : public ScreensTest, public ::testing::WithParamInterface<const char*> {
protected:
    TitleBar()
        : ScreensTest(GetParam())
    {
    }
    void SetUp() override
    {
        ScreensTest::SetUp();
        RECT const rc = GetScreenRect();
        m_nWidth = RectWidth(rc);
        m_pView = MakeView(rc);
    }
    void Build(int32_t nTitleId)
    {
        m_holder = new CCaptionBinder;
        BuildTitleBar(m_holder.Get(), m_pView, nTitleId);
        m_holder->GetBar()->SetWindowRect({ 0, 52, m_nWidth, 127 });
    }
    void TearDown() override
    {
        m_holder = nullptr;
        ScreensTest::TearDown();
    }

    int32_t m_nWidth { 0 };
    CtlPanel* m_pView { nullptr };
    CRefPtr<CCaptionBinder> m_holder;
};

TEST_P(TitleBar, TheBackButtonTitleAndHiddenRightButtonStandInTheirPlaces)
{
    Build(1);
    CCaptionBinder* h = m_holder.Get();
    EXPECT_FALSE(RectDiffers(h->GetBackButton()->GetRect(), { 12, 5, 80, 73 }));
    EXPECT_FALSE(RectDiffers(h->GetTitle()->GetRect(), { 102, 16, m_nWidth, 66 }));
    EXPECT_FALSE(h->GetRightButton()->IsSelfVisible());
    EXPECT_EQ(h->GetTitle()->GetText(), u"Results");
    Pump();
    SaveScreen(std::string("title-bar-") + GetParam());
    EXPECT_TRUE(Shows(5, 60, 216));           // the stretched strip
    EXPECT_TRUE(Shows(46, 52 + 39, 219));     // the back button
    EXPECT_TRUE(Shows(m_nWidth - 54, 90, 216)); // no right button yet

    int nClicks = 0;
    ShowTitleButton(h, CDelegate(&nClicks, 0, &Increment));
    EXPECT_TRUE(h->GetRightButton()->IsSelfVisible());
    EXPECT_FALSE(RectDiffers(h->GetRightButton()->GetRect(), { m_nWidth - 96, 5, m_nWidth - 12, 71 }));
    // The title now ends 22 px before the button.
    EXPECT_FALSE(RectDiffers(h->GetTitle()->GetRect(), { 102, 16, m_nWidth - 118, 66 }));
    Pump();
    SaveScreen(std::string("title-bar-button-") + GetParam());
    // The button's normal skin (310 to 318): its centre.
    EXPECT_TRUE(Shows(m_nWidth - 54, 52 + 38, 314));
    pt::Tap(m_nWidth - 54, 52 + 38);
    Pump();
    EXPECT_EQ(nClicks, 1);
}

TEST_P(TitleBar, TheBackButtonTakesItsPicturesByThemeAndGoesBack)
{
    struct Case {
        int32_t nTheme;
        int32_t nNormal, nFocused, nPressed;
    };
    // The focused pictures are our own: the catalogue's (219, and 222 upright) are the normal ones.
    for (const Case& c : { Case { 0, 219, FOCUSED_BACK_THEME0, 218 }, Case { 1, 221, FOCUSED_BACK_THEME1, 220 } }) {
        SCOPED_TRACE(c.nTheme);
        Shell().m_nSkinVariant = c.nTheme;
        Build(0);
        CBackButton* pBack = m_holder->GetBackButton();
        EXPECT_EQ(pBack->GetNormalImage(), c.nNormal);
        EXPECT_EQ(pBack->GetFocusedImage(), c.nFocused);
        EXPECT_EQ(pBack->GetPressedImage(), c.nPressed);
        EXPECT_EQ(pBack->GetPictureId(), c.nNormal);
        EXPECT_EQ(pBack->GetPressFeedback(), 10);
        EXPECT_EQ(pBack->GetReleaseFeedback(), 3);
        // Title id 0: no title.
        EXPECT_EQ(m_holder->GetTitle()->GetText(), u"");
        Pump();
        pt::ResetFeedback();
        int const nBefore = ActionShell().m_nGoBacks;
        pt::PenDown(46, 52 + 39);
        Pump();
        EXPECT_EQ(pBack->GetPictureId(), c.nPressed);
        pt::PenUp(46, 52 + 39);
        Pump();
        EXPECT_EQ(ActionShell().m_nGoBacks, nBefore + 1);
        EXPECT_EQ(pBack->GetPictureId(), c.nFocused);
        EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 10, 3 }));
        m_holder = nullptr;
    }
}

TEST_P(TitleBar, ItsButtonsTakeTheFocusAndTheBarItselfDoesNot)
{
    Build(1);
    CCaptionBinder* h = m_holder.Get();
    ShowTitleButton(h, CDelegate());
    SetTitleButtonTextId(h, 2);
    EXPECT_EQ(h->GetRightButton()->GetFirstText()->GetText(), u"Language");
    EXPECT_TRUE(h->GetBackButton()->IsEnabled());
    EXPECT_TRUE(h->GetRightButton()->IsEnabled());
    EXPECT_EQ(h->GetBackButton()->GetLink(FocusDirection::Right), h->GetRightButton());
    EXPECT_EQ(h->GetRightButton()->GetLink(FocusDirection::Left), h->GetBackButton());
    // The right button's text: one line centred, bold, scrolling without the focus too.
    CtlLabel* pText = h->GetRightButton()->GetFirstText();
    EXPECT_EQ(pText->GetAlignment(), TEXT_LINE_CENTER);
    EXPECT_TRUE(pText->IsMarqueeEnabled());
    EXPECT_TRUE(h->GetRightButton()->IsMarqueeAlways());
    EXPECT_EQ(pText->GetTextColor(), GetTextColour(0));
    // The title's font is its height less 6, the 6 px of a screen whose longer side is 800.
    ASSERT_NE(h->GetTitle()->GetFont(), nullptr);
    EXPECT_EQ(h->GetTitle()->GetFont()->GetSpec().m_nSize, 44);
    EXPECT_EQ(h->GetTitle()->GetAlignment(), TEXT_LINE_LEFT);
    EXPECT_EQ(h->GetTitle()->GetVerticalAlignment(), TEXT_MIDDLE);
    Pump();

    // A tap on the strip beside the title gives the bar nothing.
    pt::Tap(90, 52 + 72);
    Pump();
    EXPECT_FALSE(h->GetBar()->HasFocus());
    // The left and right keys go between the two buttons.
    h->GetBackButton()->SetFocus();
    pt::PressKey(VK_RIGHT);
    Pump();
    EXPECT_TRUE(h->GetRightButton()->HasFocus());
    pt::PressKey(VK_LEFT);
    Pump();
    EXPECT_TRUE(h->GetBackButton()->HasFocus());
    EXPECT_EQ(h->GetBackButton()->GetPictureId(), FOCUSED_BACK_THEME0);
}

// The right button's caption takes the title's font, and the button the width that font
// needs: "Language" (wider than the 84 px of the button's share) fits inside the rim and
// rests; the button keeps its right edge and the title ends 22 px before it, with room
// for "Results". A caption too long for the bar leaves the button at its share.
TEST_P(TitleBar, TheRightButtonTakesTheTitlesFontAndTheWidthItsCaptionNeeds)
{
    RegisterStringSource(3, new CTextSource(u"The language of the search, too long for any bar"));
    Build(1);
    CCaptionBinder* h = m_holder.Get();
    ShowTitleButton(h, CDelegate());
    SetTitleButtonTextId(h, 2);
    Pump();
    CtlButton* pButton = h->GetRightButton();
    CtlLabel* pText = pButton->GetFirstText();
    CtlLabel* pTitle = h->GetTitle();
    ASSERT_NE(pText->GetFont(), nullptr);
    EXPECT_EQ(pText->GetFont()->GetSpec().m_nSize, 44);
    EXPECT_TRUE(pText->GetFont()->GetSpec().m_bBold);
    RECT const rc = pButton->GetRect();
    EXPECT_GT(RectWidth(rc), 84);
    EXPECT_EQ(rc.right, m_nWidth - 12);
    EXPECT_EQ(pTitle->GetRect().right, rc.left - 22);
    EXPECT_LE(pText->GetMeasuredWidth(), RectWidth(pText->GetInnerRect()));
    EXPECT_GE(RectWidth(pTitle->GetRect()), pTitle->GetPreferredRect().right - pTitle->GetRect().left);
    // At rest the offset is 0 or below (the rest before a start): never a shift.
    for (int i = 0; i < 30; ++i) {
        Ticks(1);
        Pump();
        EXPECT_LE(pText->GetMarqueeOffset(), 0) << "tick " << i;
    }

    SetTitleButtonTextId(h, 3);
    Pump();
    EXPECT_FALSE(RectDiffers(pButton->GetRect(), { m_nWidth - 96, 5, m_nWidth - 12, 71 }));
    EXPECT_GT(pText->GetMeasuredWidth(), RectWidth(pText->GetInnerRect()));
}

// A caption wider than the bar leaves it: it scrolls, and through a whole round of the
// marquee no pixel of the text lands on the skin's rim (the corner width on each side).
TEST_P(TitleBar, TheRightButtonsTextScrollsInsideTheRim)
{
    RegisterStringSource(3, new CTextSource(u"The language of the search, too long for any bar"));
    Build(1);
    CCaptionBinder* h = m_holder.Get();
    ShowTitleButton(h, CDelegate());
    SetTitleButtonTextId(h, 3);
    Pump();
    CtlButton* pButton = h->GetRightButton();
    RECT const rc = pButton->GetScreenRect();
    int32_t const nRim = pButton->GetCornerWidth();
    ASSERT_EQ(nRim, 10);
    CtlLabel* pText = pButton->GetFirstText();
    ASSERT_GT(pText->GetMeasuredWidth(), RectWidth(rc));
    uint16_t const nText = Rgb565(GetTextColour(0));
    auto TextIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = x0; x < x1; ++x)
                n += pt::ScreenPixel(x, y) == nText;
        return n;
    };
    int nInside = 0;
    bool bMoved = false;
    // The rest, then the text moved on until it rests again: well over one period.
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TextIn(rc.left, rc.left + nRim), 0);
        EXPECT_EQ(TextIn(rc.right - nRim, rc.right), 0);
        nInside += TextIn(rc.left + nRim, rc.right - nRim);
        bMoved = bMoved || pText->GetMarqueeOffset() > 0;
        Ticks(1);
        Pump();
    }
    EXPECT_GT(nInside, 0);
    EXPECT_TRUE(bMoved);
}

INSTANTIATE_TEST_SUITE_P(Screens, TitleBar, ::testing::Values("480x800", "800x480"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param[0] == '4' ? "Portrait" : "Landscape"); });

// ---------------------------------------------------------------------------------------

class BackButton : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        m_pView = MakeView({ 0, 0, 480, 800 }, false);
        // A panel of labels alone stays disabled; the view here is the button's way to the focus.
        m_pView->Enable(true);
        m_pButton = CBackButton::Create(m_pView);
        m_pButton->SetWindowRect({ 100, 100, 162, 162 });
        m_pButton->SetImages(190, 191, 192);
        m_pButton->Enable(true);
        Pump();
    }
    CtlPanel* m_pView { nullptr };
    CBackButton* m_pButton { nullptr };
};

TEST_F(BackButton, DraggedOutOfItItShowsItsRestingPictureAndRunsNothing)
{
    int nClicks = 0;
    m_pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    pt::PenDown(120, 120);
    Pump();
    EXPECT_EQ(m_pButton->GetPictureId(), 192);
    EXPECT_TRUE(m_pButton->IsPressedLook());
    pt::PenMove(300, 300);
    Pump();
    // Focused by the press: the focused picture.
    EXPECT_EQ(m_pButton->GetPictureId(), 191);
    EXPECT_FALSE(m_pButton->IsPressedLook());
    pt::PenUp(300, 300);
    Pump();
    EXPECT_EQ(nClicks, 0);
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 1 }));
    // Without the focus the picture is the normal one.
    m_pView->SetFocus();
    EXPECT_EQ(m_pButton->GetPictureId(), 190);
}

TEST_F(BackButton, EnterPressesAndClicksAndWithoutACallbackIsHandledAndDoesNothing)
{
    int nClicks = 0;
    m_pButton->SetFocus();
    InputEvent const down { 1, VK_RETURN, 0, 0 };
    InputEvent const up { 0, VK_RETURN, 0, 0 };
    InputEvent const other { 1, VK_LEFT, 0, 0 };
    EXPECT_TRUE(m_pButton->OnInput(&down));
    EXPECT_TRUE(m_pButton->OnInput(&up));
    EXPECT_EQ(m_pButton->GetPictureId(), 191);
    EXPECT_TRUE(FeedbackKinds().empty());
    // The pen without a callback only takes the focus, not handled.
    InputEvent const pen { 1, INPUT_PEN, 5, 5 };
    EXPECT_FALSE(m_pButton->OnInput(&pen));

    m_pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    EXPECT_TRUE(m_pButton->OnInput(&down));
    EXPECT_EQ(m_pButton->GetPictureId(), 192);
    EXPECT_TRUE(m_pButton->OnInput(&up));
    EXPECT_EQ(nClicks, 1);
    EXPECT_EQ(m_pButton->GetPictureId(), 191);
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 1, 3 }));
    EXPECT_FALSE(m_pButton->OnInput(&other));
    // Not focused: Enter is not its.
    m_pView->SetFocus();
    EXPECT_FALSE(m_pButton->OnInput(&up));
}

// A shell alone has no actions: the back button then does nothing.
class BackButtonAlone : public ToolkitTest {
};

TEST_F(BackButtonAlone, DoesNothingWithoutTheApplicationsActions)
{
    EXPECT_EQ(GetAppActions(), nullptr);
    RegisterImageSource(0, new CEmptyPictureSource);
    for (int32_t nId : { 216, 218, 219, 310, 311, 312, 313, 314, 315, 316, 317, 318, 283, 284, 285, 286, 287, 288, 289, 290, 291 })
        RegisterSolidImage(nId, 16, 16, ColourOf(nId));
    RegisterStringSource(0, new CTextSource(u""));
    CtlPanel* pView = CtlPanel::Create(&Shell());
    pView->SetWindowRect({ 0, 0, 480, 800 });
    CRefPtr<CCaptionBinder> holder(new CCaptionBinder);
    BuildTitleBar(holder.Get(), pView, 0);
    holder->GetBar()->SetWindowRect({ 0, 52, 480, 127 });
    Pump();
    pt::Tap(46, 52 + 39);
    Pump();
    EXPECT_TRUE(holder->GetBackButton()->HasFocus());
}

} // namespace
