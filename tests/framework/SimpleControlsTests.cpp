// Pictures (fills, tiling), buttons (parts, looks, clicks, long press, sliding off), lines
// and the scroll bar's thumb, drawn into the back buffer and checked pixel by pixel.

#include "framework/CKyButton.h"
#include "framework/CKyFont.h"
#include "framework/CKyLine.h"
#include "framework/CKyPanel.h"
#include "framework/CKyPicture.h"
#include "framework/CKyScrollBar.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/support/Process.h"

namespace {

using namespace fwtest;

// Controls are drawn into an off-screen frame, and single pixels are compared with packed 16-bit
// colours, so a wrong edge, look or strip shows at a known coordinate. The fixture makes the
// window each frame belongs to and turns ImageMagick arguments into pictures loaded through the
// device's own file paths. Input is simulated by calling the pen handlers directly; its effects
// are read back from the control's state, the feedback log and the thread's message queue. Many
// tests carry one control through several states, so their steps depend on the order in which they
// stand.
const std::string kImageMagick = "/usr/bin/convert-im6.q16";
// Packed as 5-6-5 bits: full red fills the top five bits, full blue the lowest five. Both channels
// are at full strength, so the conversion from a picture's pure colours leaves no rounding to
// allow for.
constexpr uint16_t RED = 0xF800;
constexpr uint16_t BLUE = 0x001F;

class SimpleControls : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_hWnd = MakeWindow();
    }

    // The same file is named twice: by its host path for the shell command, then as a path from
    // the device's root for Load. The arguments reach the shell unquoted, so a caller must quote
    // within them, as the draw command does. Failures use EXPECT because gtest's ASSERT macros
    // cannot return from a function with a value; the test then goes on with whatever the image
    // holds.
    CIImage Image(const std::string& name, const std::string& arguments)
    {
        std::string host = m_pDevice->DeviceRoot() + "/" + name;
        // PNG32 forces an alpha channel whatever colours the picture has, and 2>&1 brings the
        // tool's error text into the failure message.
        auto made = testsupport::RunCommand("mkdir -p " + testsupport::Quote(m_pDevice->DeviceRoot()) + " && "
            + kImageMagick + " " + arguments + " " + testsupport::Quote("PNG32:" + host) + " 2>&1");
        EXPECT_EQ(made.nStatus, 0) << made.out;
        CIImage image;
        EXPECT_EQ(image.Load((u"\\" + platform::Utf8ToUtf16(name)).c_str()), S_OK);
        return image;
    }
    // Red above blue, one pixel each.
    CIImage RedOverBlue() { return Image("redblue.png", "-size 1x2 xc:red -fill blue -draw 'point 0,1'"); }
    // The colour is also the file name, so asking for the same colour again simply writes the same
    // picture over itself.
    CIImage Solid(const std::string& colour) { return Image(colour + ".png", "-size 4x4 xc:" + colour); }

    HWND m_hWnd { nullptr };
};

TEST_F(SimpleControls, ATiledPictureRepeatsItsImageInTwentyPixelStrips)
{
    CIImage image = RedOverBlue();
    RECT rect { 0, 0, 10, 50 };
    CKyPicture picture(image, &rect);
    CBackBuffer frame(m_hWnd);
    picture.Draw(frame.Dc());
    // Untiled, the two source pixels stretch over all 50 rows and the colours meet at row 25, so
    // rows 20 and 30 lie on either side.
    EXPECT_EQ(frame.At(5, 20), RED);
    EXPECT_EQ(frame.At(5, 30), BLUE);
    // Strips 0-20, 20-40 and the rest, 40-50: each gets the whole picture.
    picture.SetTiled(true);
    picture.Draw(frame.Dc());
    // Each full strip is red for ten rows and blue for ten. The last one squeezes the whole
    // picture into ten rows, red 40-45 and blue 45-50, hence the closer samples at 42 and 47.
    for (auto [y, colour] : std::vector<std::pair<int, uint16_t>> {
             { 5, RED }, { 15, BLUE }, { 25, RED }, { 35, BLUE }, { 42, RED }, { 47, BLUE } })
        EXPECT_EQ(frame.At(5, y), colour) << y;
    // Above the screen the strips start at 0; below it they stop at its height.
    RECT above { 20, -30, 30, 30 }, below { 40, 780, 50, 830 };
    // For the upper picture the visible strips are 0-20 and 20-30. Had they started at the
    // rectangle's top, -30, a strip would cover -10 to 10 and row 5 would be blue instead of red.
    // The lower one shows a single full strip, 780-800.
    CKyPicture high(image, &above), low(image, &below);
    high.SetTiled(true);
    low.SetTiled(true);
    // Clears what the first picture left, so the pixels checked next can only come from these two
    // draws.
    frame.Fill(0x0000);
    high.Draw(frame.Dc());
    low.Draw(frame.Dc());
    EXPECT_EQ(frame.At(25, 5), RED);
    EXPECT_EQ(frame.At(25, 15), BLUE);
    EXPECT_EQ(frame.At(25, 22), RED);
    EXPECT_EQ(frame.At(25, 27), BLUE);
    EXPECT_EQ(frame.At(45, 785), RED);
    EXPECT_EQ(frame.At(45, 795), BLUE);
}

TEST_F(SimpleControls, ATiledPictureDrawsNothingBelowItsRectangle)
{
    // Heights of whole strips leave no remainder; blended or opaque, the row under the
    // rectangle stays as it was.
    CIImage image = RedOverBlue();
    for (int nFlags : { 1, 0 }) {
        for (int height : { 40, 20, 0 }) {
            RECT rect { 0, 100, 10, 100 + height };
            CKyPicture picture(image, &rect);
            picture.SetDrawFlags(nFlags);
            picture.SetTiled(true);
            CBackBuffer frame(m_hWnd);
            frame.Fill(0x0000);
            picture.Draw(frame.Dc());
            // Thirty rows are more than one strip, so a surplus strip of the full 20 rows would be
            // caught along its whole height.
            for (int y = 100 + height; y < 130 + height; ++y)
                EXPECT_EQ(frame.At(5, y), 0x0000) << "flags " << nFlags << " height " << height << " y " << y;
            if (height > 0) {
                // Both samples lie in the last strip, which starts 20 rows above the bottom: for
                // height 40 it covers 120-140, and rows 125 and 135 fall in its red and blue
                // halves.
                EXPECT_EQ(frame.At(5, 100 + height - 15), RED) << height;
                EXPECT_EQ(frame.At(5, 100 + height - 5), BLUE) << height;
            }
        }
    }
}

TEST_F(SimpleControls, APictureFillsItsBackgroundFirstAndHidesWhenHidden)
{
    RECT rect { 0, 0, 20, 20 };
    CKyPicture picture(&rect);
    picture.SetBackColor(0x292929);
    CBackBuffer frame(m_hWnd);
    frame.Fill(0x0000);
    EXPECT_EQ(picture.Draw(frame.Dc()), 0);
    EXPECT_EQ(frame.At(10, 10), Pack565(0x29, 0x29, 0x29));
    // The right edge is exclusive: column 19 is the last one filled and 20 the first left alone.
    EXPECT_EQ(frame.At(20, 10), 0x0000);
    // A picture from a resource id draws that picture; a hidden one nothing.
    CKyPicture corner(645, &rect);
    EXPECT_EQ(corner.GetImage()->GetResourceID(), 645u);
    EXPECT_TRUE(corner.GetImage()->IsLoaded());
    corner.SetVisible(false, false);
    EXPECT_EQ(corner.Draw(frame.Dc()), 1);
    // The image is shared with its handle.
    CIImage image = RedOverBlue();
    picture.SetImage(image);
    // Equal values mean that both handles refer to one image, not to two copies with the same
    // pixels.
    EXPECT_EQ(picture.GetImage()->GetValue(), image.GetValue());
    std::u16string dump;
    picture.Dump(dump);
    // The dump writes the colour as decimal channels, 0x29 being 41. With a background colour set,
    // the picture also reports itself as not transparent.
    EXPECT_NE(dump.find(u"<m_colorBack value=\"41,41,41\"/>\n"), std::u16string::npos);
    EXPECT_NE(dump.find(u"<m_bTransparent value=\"0\"/>\n"), std::u16string::npos);
}

TEST_F(SimpleControls, ANewButtonVibratesSoundsOnClickTakesTheFocusAndReleasesAtItsPaint)
{
    CKyButton button;
    // The whole value is compared, so a default flag added or dropped fails here.
    EXPECT_EQ(button.GetFlags(), 0x1u | 0x40 | 0x80 | 0x200 | 0x4000 | 0x8000);
    // With vibration off and sound on: the press plays nothing, the click its sound.
    SetTouchSettings(1, 0, 1);
    button.SetRect(0, 0, 100, 100, true);
    button.OnLButtonDown(10, 10);
    EXPECT_TRUE(Feedback().empty());
    button.OnLButtonUp(10, 10, false);
    // Release is deferred by default: lifting the pen leaves the button pressed, and the next Draw
    // ends it. Tests that need the release at once call SetDeferredRelease(false).
    EXPECT_TRUE(button.IsPressed());
    CBackBuffer frame(m_hWnd);
    button.Draw(frame.Dc());
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(Feedback(), (std::vector<std::string> { "sound 02_List Enter.wav" }));
}

TEST_F(SimpleControls, APressedButtonLooksPressedUntilItsListMovesItMoreThanTwentyPixels)
{
    auto button = std::make_unique<CKyButton>();
    RECT rect { 0, 0, 100, 100 };
    button->SetControl(CKyButton::NORMAL_PICTURE, new CKyPicture(Solid("red"), &rect));
    button->SetControl(CKyButton::PRESSED_PICTURE, new CKyPicture(Solid("blue"), &rect));
    button->SetRect(0, 0, 100, 100, true);
    CBackBuffer frame(m_hWnd);
    button->Draw(frame.Dc());
    EXPECT_EQ(frame.At(50, 50), RED);
    button->OnLButtonDown(50, 50);
    // An offset of exactly 20 is still within the tolerance. The button now covers rows 20 to 120,
    // so row 60 is inside it both here and at offset 21, where the look changes.
    button->SetOffset(0, 20);
    button->Draw(frame.Dc());
    EXPECT_EQ(frame.At(50, 60), BLUE);
    EXPECT_FALSE(button->IsMoved());
    button->SetOffset(0, 21);
    button->Draw(frame.Dc());
    EXPECT_EQ(frame.At(50, 60), RED);
    EXPECT_TRUE(button->IsMoved());
    // Back in place it stays normal until it is released.
    button->SetOffset(0, 0);
    // The moved state is latched: returning to offset 0 does not bring the pressed look back, and
    // only SetRelease clears it.
    button->Draw(frame.Dc());
    EXPECT_EQ(frame.At(50, 50), RED);
    button->SetRelease(true, false);
    EXPECT_FALSE(button->IsMoved());
    // Focused and disabled looks fall back to the normal picture when theirs is missing.
    button->SetFocus(true, false);
    button->Draw(frame.Dc());
    EXPECT_EQ(frame.At(50, 50), RED);
    // Blue is also the pressed picture's colour, but the red seen just before shows that the press
    // is over, so blue now can only come from the disabled slot.
    button->SetControl(CKyButton::DISABLED_PICTURE, new CKyPicture(Solid("blue"), &rect));
    button->SetEnable(false, false);
    button->Draw(frame.Dc());
    EXPECT_EQ(frame.At(50, 50), BLUE);
}

TEST_F(SimpleControls, AButtonWithoutTextPartsDrawsItsPictureAlone)
{
    // The menus' page buttons have pictures only.
    CKyButton button;
    RECT rect { 0, 0, 60, 90 };
    button.SetControl(CKyButton::NORMAL_PICTURE, new CKyPicture(Solid("red"), &rect));
    button.SetRect(0, 0, 60, 90, true);
    CBackBuffer frame(m_hWnd);
    EXPECT_EQ(button.Draw(frame.Dc()), 0);
    EXPECT_EQ(frame.At(30, 45), RED);
    CKyButton bare;
    // A button without any parts still counts as drawn: 0 is returned, not the 1 that hidden
    // controls give.
    EXPECT_EQ(bare.Draw(frame.Dc()), 0);
}

TEST_F(SimpleControls, PartsGoIntoTheirSlotsAndReplaceWhatWasThere)
{
    CKyButton button;
    button.SetRect(10, 20, 110, 60, true);
    pt::DebugCapture capture;
    RECT rect { 0, 0, 1, 1 };
    auto* pPicture = new CKyPicture(&rect);
    // Slots run from 0 to 7, so 8 is the first refused. A refused control does not become a child,
    // which is why pPicture can still be put into slot 1 below.
    EXPECT_EQ(button.SetControl(8, pPicture), 0);
    EXPECT_EQ(button.SetControl(3, nullptr), 0);
    EXPECT_EQ(button.GetChildCount(), 0);
    EXPECT_TRUE(capture.Contains("CKyButton::SetControl..Error CBR(nType >= 0 && nType < MAX_CONTROL)"));
    EXPECT_TRUE(capture.Contains("CKyButton::SetControl..Error CPR(pControl)"));
    button.SetControl(1, pPicture);
    auto* pOther = new CKyPicture(&rect);
    button.SetControl(1, pOther);
    EXPECT_EQ(button.GetChildCount(), 1);
    // A part is found by its slot number, which the button keeps as the child's reserved value.
    EXPECT_EQ(button.GetChildControlByReservedValue(1), pOther);
    capture.Clear();
    // Putting a part into the slot it already holds is refused; treating it as a replacement would
    // remove the very control being set.
    button.SetControl(1, pOther);
    EXPECT_EQ(button.GetChildCount(), 1);
    EXPECT_TRUE(capture.Contains("Error CBR(pControl != pDeletingControl && L\"Please check again!\")"));
    // Pictures from ids (normal, pressed, disabled, focused) with the button's rect.
    capture.Clear();
    CKyButton pictures;
    pictures.SetRect(0, 0, 50, 50, true);
    // Only the normal picture is required. An id of -1 for another look just leaves its slot
    // empty, as in the next call, which yields three children.
    EXPECT_EQ(pictures.SetPictures(-1, 644, 645, 646, 1), 0);
    EXPECT_TRUE(capture.Contains("CKyButton::SetPictures..Error CBR(nNormalPictureID != -1)"));
    EXPECT_EQ(pictures.GetChildCount(), 0);
    pictures.SetPictures(643, 644, -1, 646, 1);
    ASSERT_EQ(pictures.GetChildCount(), 3);
    // The arguments and the slots are ordered differently: the focused picture is the fourth
    // argument but goes into slot 2.
    EXPECT_EQ(static_cast<CKyPicture*>(pictures.GetChildControlByReservedValue(2))->GetImage()->GetResourceID(), 646u);
    EXPECT_EQ(pictures.GetChildControlByReservedValue(0)->GetRect().right, 50);
    // Texts in the rect less the insets: normal, pressed and, when asked, disabled.
    CKyFont font(400, 25, 0, u"Tahoma", FALSE, FALSE);
    EXPECT_EQ(button.SetText(u"OK", nullptr, nullptr, FALSE, nullptr, 0, 0, 0), 0);
    button.SetText(u"OK", &font, nullptr, TRUE, nullptr, DT_CENTER, 5, 3);
    for (int slot : { 4, 5, 7 })
        ASSERT_NE(button.GetChildControlByReservedValue(slot), nullptr) << slot;
    EXPECT_EQ(button.GetChildControlByReservedValue(6), nullptr);
    // The button's rectangle is 10,20-110,60 and the insets are 5 and 3: 10 + 5 = 15, 20 + 3 = 23,
    // 110 - 5 = 105, 60 - 3 = 57.
    RECT text = button.GetChildControlByReservedValue(5)->GetRect();
    EXPECT_EQ(text.left, 15);
    EXPECT_EQ(text.top, 23);
    EXPECT_EQ(text.right, 105);
    EXPECT_EQ(text.bottom, 57);
    // A new rectangle keeps the insets for the texts only.
    button.SetRect(0, 0, 40, 40, true);
    EXPECT_EQ(button.GetChildControlByReservedValue(4)->GetRect().left, 5);
    EXPECT_EQ(button.GetChildControlByReservedValue(1)->GetRect().left, 0);
}

TEST_F(SimpleControls, ALongPressFiresItsMessageAndTheReleaseMakesNoClick)
{
    SetTouchSettings(1, 1, 1);
    CKyButton button;
    button.SetRect(0, 0, 100, 100, true);
    button.SetDeferredRelease(false);
    button.SetClickMessage(nullptr, WM_APP + 3, 0, 0);
    button.SetLongPressMessage(nullptr, WM_APP + 6, 0, 0);
    button.OnLButtonDown(20, 30);
    // Vibration is on here, so whatever the press itself logged is dropped; the later check then
    // covers only the long press and the release.
    pt::ResetFeedback();
    EXPECT_EQ(button.OnLongPress(20, 30, false), 0);
    // x = 200 lies outside the 100 pixel wide button, so the long press is not taken.
    EXPECT_EQ(button.OnLongPress(200, 30, false), 1);
    button.OnLButtonUp(20, 30, false);
    MSG msg {};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 6, WM_APP + 6, PM_REMOVE));
    // The position is packed with x in the low word and y in the high one. It is that of the first
    // call, not of the refused one at 200.
    EXPECT_EQ(msg.lParam, 20 | (30 << 16));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    EXPECT_TRUE(Feedback().empty());
    // The next press clears it: a plain tap clicks again.
    button.OnLButtonDown(20, 30);
    // The click message is filtered by its own number, so it must come from this tap: the earlier
    // check found the queue without one.
    button.OnLButtonUp(20, 30, false);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
}

TEST_F(SimpleControls, SlidingThePenOffAPressedButtonEndsThePressWithoutAClick)
{
    CKyButton button;
    button.SetRect(0, 0, 100, 100, true);
    button.SetDeferredRelease(false);
    button.SetClickMessage(nullptr, WM_APP + 3, 0, 0);
    button.OnLButtonDown(50, 50);
    button.OnMouseMove(60, 60);
    EXPECT_TRUE(button.IsPressed());
    button.OnMouseMove(150, 60);
    EXPECT_FALSE(button.IsPressed());
    // Coming back inside does not resume the press; only a new pen-down can, so the release at
    // 60,60 makes no click.
    button.OnMouseMove(60, 60);
    EXPECT_FALSE(button.IsPressed());
    button.OnLButtonUp(60, 60, false);
    MSG msg {};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    // A release outside makes no click either.
    button.OnLButtonDown(50, 50);
    // There is no move in between, so the release must test its own position instead of relying on
    // an earlier slide.
    button.OnLButtonUp(150, 50, false);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
}

TEST_F(SimpleControls, ALineFillsItsRectangleWithItsColour)
{
    CKyLine line(10, 10, 40, 12, 0x545454);
    CBackBuffer frame(m_hWnd);
    frame.Fill(0x0000);
    EXPECT_EQ(line.Draw(frame.Dc()), 0);
    EXPECT_EQ(frame.At(10, 10), Pack565(0x54, 0x54, 0x54));
    // The last pixel inside: right and bottom are exclusive, so column 40 and row 12 keep the
    // background.
    EXPECT_EQ(frame.At(39, 11), Pack565(0x54, 0x54, 0x54));
    EXPECT_EQ(frame.At(40, 11), 0x0000);
    EXPECT_EQ(frame.At(10, 12), 0x0000);
    line.SetVisible(false, false);
    EXPECT_EQ(line.Draw(frame.Dc()), 1);
}

TEST_F(SimpleControls, TheScrollBarsThumbShowsTheShareOfTheContentInView)
{
    CKyPanel panel;
    panel.SetRect(0, 0, 480, 300, true);
    // From the values checked below, 20 is the smallest thumb height and 4 the margin. The height
    // of the view, 300, comes from the panel.
    auto* pBar = new CKyScrollBar(20, 4);
    panel.AddControl(pBar, -1);
    auto* pParts = new CKyControl;
    pBar->AddControl(pParts, -1);
    auto* pTop = new CKyPicture(645, nullptr);
    auto* pMiddle = new CKyPicture(nullptr);
    auto* pBottom = new CKyPicture(646, nullptr);
    // The reserved values tell the bar which picture is the top cap, the middle and the bottom
    // cap.
    pTop->SetReservedValue(0);
    pMiddle->SetReservedValue(1);
    pBottom->SetReservedValue(2);
    pParts->AddControl(pTop, -1);
    pParts->AddControl(pMiddle, -1);
    pParts->AddControl(pBottom, -1);
    // 300 of 1200: 75 pixels, below the margin at the top.
    pBar->SetOffset(0, 0, 480, 1200, 0, 0);
    // The thumb's height is 300 x 300 / 1200 = 75, so it spans 4 to 79.
    EXPECT_EQ(pBar->GetThumbRect().top, 4);
    EXPECT_EQ(pBar->GetThumbRect().bottom, 79);
    EXPECT_EQ(pBar->GetThumbRect().left, 480 - 4 - 8);
    // Scrolled by -600: 150 further down; the caps are the pictures' 8 pixels.
    pBar->SetOffset(0, 0, 480, 1200, 0, -600);
    // The shift is 600 x 300 / 1200 = 150, giving a thumb from 154 to 229. Each cap takes 8 pixels
    // and the middle stretches over what is left, 162 to 221.
    EXPECT_EQ(pBar->GetThumbRect().top, 154);
    EXPECT_EQ(pTop->GetRect().top, 154);
    EXPECT_EQ(pTop->GetRect().bottom, 162);
    EXPECT_EQ(pMiddle->GetRect().top, 162);
    EXPECT_EQ(pMiddle->GetRect().bottom, 221);
    EXPECT_EQ(pBottom->GetRect().bottom, 229);
    // Past the end the thumb is held above the bottom margin.
    pBar->SetOffset(0, 0, 480, 1200, 0, -1200);
    // Unclamped, the thumb would start at 4 + 300 = 304. It is held at 300 - 4 = 296 and keeps its
    // height of 75, so its top is 221.
    EXPECT_EQ(pBar->GetThumbRect().bottom, 296);
    EXPECT_EQ(pBar->GetThumbRect().top, 221);
    // A thumb below the minimum is the minimum, centred: 300 x 300 / 30000 = 3.
    pBar->SetOffset(0, 0, 480, 30000, 0, -3000);
    EXPECT_EQ(pBar->GetThumbRect().bottom - pBar->GetThumbRect().top, 20);
    // The true thumb would start at 4 + 3000 x 300 / 30000 = 34. Growing it from 3 to 20 adds 17
    // pixels, and half of that, rounded down to 8, goes above it, giving 26.
    EXPECT_EQ(pBar->GetThumbRect().top, 4 + 30 - 8);
    // Content that fits collapses the bar and its parts.
    pBar->SetOffset(0, 0, 480, 300, 0, 0);
    // Content exactly as high as the view already counts as fitting. The parts must collapse too,
    // or the rectangles of the previous thumb would remain.
    EXPECT_EQ(pBar->GetRect().right, 0);
    EXPECT_EQ(pTop->GetRect().bottom, 0);
    EXPECT_EQ(pBottom->GetRect().top, 0);
}

} // namespace
