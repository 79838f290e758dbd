// The icon button's pressed and released callbacks and the scaled picture behind the home
// and searching views.

#include "screens/IconButton.h"
#include "screens/ScaledPicture.h"

#include "controls/CtlPanel.h"
#include "tests/screens/ScreensTesting.h"

using namespace screenstest;

namespace {

// Each test gets a fresh button covering x 100 to 300 and y 100 to 200 of a 480 by 800 view, with
// one counter per callback. No click handler is set here, because one test depends on its absence.
class IconButton : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        m_pView = MakeView({ 0, 0, 480, 800 }, false);
        m_pButton = CIconButton::Create(m_pView);
        m_pButton->SetWindowRect({ 100, 100, 300, 200 });
        m_pButton->SetPressedHandler(CDelegate(&m_nPressed, 0, &Increment));
        m_pButton->SetReleasedHandler(CDelegate(&m_nReleased, 0, &Increment));
        Pump();
    }
    CtlPanel* m_pView { nullptr };
    CIconButton* m_pButton { nullptr };
    int m_nPressed { 0 };
    int m_nReleased { 0 };
};

TEST_F(IconButton, ThePressedAndReleasedCallbacksFollowThePressedLook)
{
    int nClicks = 0;
    m_pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    pt::PenDown(150, 150);
    Pump();
    EXPECT_TRUE(m_pButton->IsPressedLook());
    EXPECT_EQ(m_nPressed, 1);
    EXPECT_EQ(m_nReleased, 0);
    pt::PenMove(150, 150 + 5);
    Pump();
    EXPECT_EQ(m_nPressed, 1); // still pressed: nothing new
    // x = 400 lies beyond the button's right edge at 300, so the look drops and the released
    // callback fires while the pen is still down. Sliding back in presses a second time, yet the
    // whole gesture ends in a single click.
    pt::PenMove(400, 150);
    Pump();
    EXPECT_FALSE(m_pButton->IsPressedLook());
    EXPECT_EQ(m_nReleased, 1);
    pt::PenMove(150, 150);
    Pump();
    EXPECT_EQ(m_nPressed, 2);
    pt::PenUp(150, 150);
    Pump();
    EXPECT_EQ(m_nReleased, 2);
    EXPECT_EQ(nClicks, 1);
    EXPECT_EQ(m_pButton->GetDrawnSet(), &m_pButton->GetFocusedSet());
    // Four entries in the order of the four look changes: press, slide out, slide back in, lift.
    EXPECT_EQ(FeedbackKinds(), (std::vector<int> { 1, 3, 1, 3 }));
}

TEST_F(IconButton, WithoutAClickCallbackThePenIsNotHandledButTheLooksStillChange)
{
    // The events go straight to OnInput, so its return value can be checked. The point 10, 10 is
    // inside the 200 by 100 button only when counted from the button's own corner.
    InputEvent const down { 1, INPUT_PEN, 10, 10 };
    InputEvent const up { 0, INPUT_PEN, 10, 10 };
    EXPECT_FALSE(m_pButton->OnInput(&down));
    EXPECT_EQ(m_nPressed, 1);
    EXPECT_FALSE(m_pButton->OnInput(&up));
    EXPECT_EQ(m_nReleased, 1);
}

TEST_F(IconButton, EnterOnAFocusedButtonIsATapAndEveryKeyReleasesTheLook)
{
    int nClicks = 0;
    m_pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    m_pButton->SetFocus();
    InputEvent const down { 1, VK_RETURN, 0, 0 };
    InputEvent const up { 0, VK_RETURN, 0, 0 };
    InputEvent const other { 1, VK_LEFT, 0, 0 };
    EXPECT_TRUE(m_pButton->OnInput(&down));
    EXPECT_TRUE(m_pButton->IsPressedLook());
    // Enter going down shows the pressed look but fires the released callback, not the pressed
    // one. Three key events therefore end with three releases and no press.
    EXPECT_EQ(m_nReleased, 1);
    EXPECT_TRUE(m_pButton->OnInput(&up));
    EXPECT_EQ(nClicks, 1);
    EXPECT_EQ(m_pButton->GetDrawnSet(), &m_pButton->GetFocusedSet());
    EXPECT_FALSE(m_pButton->OnInput(&other));
    EXPECT_EQ(m_nReleased, 3);
    EXPECT_EQ(m_nPressed, 0);
}

TEST_F(IconButton, ADisabledButtonIgnoresThePen)
{
    int nClicks = 0;
    // With a click handler in place, zero clicks can only come from the button being disabled.
    m_pButton->SetClickHandler(CDelegate(&nClicks, 0, &Increment));
    m_pButton->Enable(false);
    pt::Tap(150, 150);
    Pump();
    EXPECT_EQ(m_nPressed, 0);
    EXPECT_EQ(m_nReleased, 0);
    EXPECT_EQ(nClicks, 0);
    EXPECT_TRUE(FeedbackKinds().empty());
}

// ---------------------------------------------------------------------------------------

class ScaledPicture : public ScreensTest, public ::testing::WithParamInterface<const char*> {
protected:
    ScaledPicture()
        : ScreensTest(GetParam())
    {
    }
};

TEST_P(ScaledPicture, IsATitleBarHighStripAcrossAFullWidthPanel)
{
    RECT const rcScreen = GetScreenRect();
    int32_t const w = RectWidth(rcScreen), h = RectHeight(rcScreen);
    // Red first, so that the painter must cover every pixel of its panel.
    CtlPanel* pPanel = CtlPanel::Create(&Shell());
    pPanel->SetWindowRect(rcScreen);
    pPanel->SetBackgroundColor(0xffff0000);
    Pump();
    // If the red had not reached the far corner, the black expected there later would prove
    // nothing about the painter.
    ASSERT_EQ(pt::ScreenPixel(w - 1, h - 1), Rgb565(0xffff0000));

    CScaledPicture picture;
    picture.SetImageId(149);
    pPanel->SetBackgroundPainter(&picture);
    // 75/800 of the longer side (800 in both orientations).
    EXPECT_FALSE(RectDiffers(picture.GetImageRect(), { 0, 0, w, 75 }));
    Pump();
    SaveScreen(std::string("scaled-picture-") + GetParam());
    ASSERT_NE(picture.GetCachedImage(), nullptr);
    EXPECT_FALSE(RectDiffers(picture.GetCachedImage()->GetRect(), { 0, 0, w, 75 }));
    EXPECT_TRUE(Shows(0, 0, 149));
    // The strip's rows are 0 to 74, so this is its last pixel and row 75, checked next, already
    // belongs to the background.
    EXPECT_TRUE(Shows(w - 1, 74, 149));
    EXPECT_EQ(pt::ScreenPixel(w / 2, 75), Rgb565(0xff000000));
    // The theme's background fills the whole clip, its last column and row too.
    EXPECT_EQ(pt::ScreenPixel(w - 1, h - 1), Rgb565(0xff000000));
    EXPECT_EQ(pt::ScreenPixel(w - 1, h / 2), Rgb565(0xff000000));

    // The same area again keeps the copy; another area drops it.
    CBitmap* pCached = picture.GetCachedImage();
    picture.OnResize(rcScreen, rcScreen);
    EXPECT_EQ(picture.GetCachedImage(), pCached);
    // Only the panel is resized here; the painter hears of it through the panel and drops its
    // copy.
    pPanel->SetWindowRect({ 0, 0, w, h - 10 });
    EXPECT_EQ(picture.GetCachedImage(), nullptr);
    // A dropped copy is not remade until the next paint, so the panel has to be invalidated first.
    pPanel->Invalidate();
    Pump();
    EXPECT_NE(picture.GetCachedImage(), nullptr);
    picture.SetImageId(0);
    EXPECT_EQ(picture.GetCachedImage(), nullptr);
    // The panel was given the address of a local picture, so a plain colour is set before that
    // picture goes out of scope.
    pPanel->SetBackgroundColor(0xff000000);
}

// The first character picks the name: "480x800" becomes Portrait, "800x480" Landscape. Another
// size starting with 4 would repeat Portrait, and googletest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Screens, ScaledPicture, ::testing::Values("480x800", "800x480"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param[0] == '4' ? "Portrait" : "Landscape"); });

} // namespace
