// What the simple controls look like on the handset's screen, upright and turned: a panel
// of labels, skinned buttons (one focused, one pressed, one disabled), lines, a tiled and
// a filled picture. The frames are saved as PNG beside the test's scratch folder for a
// person to look at; the checks here are what a glance would notice.

#include "framework/CBaseGUI.h"
#include "framework/CImageBorder.h"
#include "framework/CKyButton.h"
#include "framework/CKyFont.h"
#include "framework/CKyLabel.h"
#include "framework/CKyLine.h"
#include "framework/CKyPanel.h"
#include "framework/CKyPicture.h"
#include "platform/core/text.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/support/Process.h"

namespace {

using namespace fwtest;

// Draws sample screens with the real font, saves them as PNG and checks a few pixels and scroll
// offsets. One test calls DrawSample on the same window upright and turned; it draws a panel
// straight into a back buffer and keeps sampled colours in the fixture for the test to compare.
// The other test runs two real screens through opening, sliding and flicking, moving the test
// clock by hand and pumping messages after each step so that the animation can advance. Both turn
// the display only after the upright pass is finished.
class Looks : public FrameworkTest {
protected:
    // Lays the sample out in a client area of w x h and draws one frame of it.
    void DrawSample(HWND hWnd, int w, int h, const std::string& png)
    {
        // The real face, as a user sees it.
        pt::SetTestFont(false);
        GetHighlightBorder().Load(643, 644, 645, 646, 647, 648);
        // The panel is drawn directly, without a CBaseGUI around it, so the sample appears at once
        // with no opening animation to wait for.
        CKyPanel panel;
        panel.SetRect(0, 0, w, h, true);
        panel.SetBackgroundColor(0x292929);
        CKyFont title(500, 50, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
        CKyFont caption(500, 36, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
        CKyFont grey(400, 30, RGB(0xA5, 0xA5, 0xA5), u"Tahoma", FALSE, FALSE);
        panel.AddControl(new CKyLabel(title, u"Framework", 0, 10, w, 70, 0x8025, FALSE), -1);
        panel.AddControl(new CKyLine(20, 80, w - 20, 82, 0x545454), -1);
        int const bw = 62, bh = 92, gap = 30;
        const WCHAR* names[] = { u"Up", u"Down", u"Off" };
        CKyButton* buttons[3] {};
        for (int i = 0; i < 3; ++i) {
            auto* pButton = new CKyButton;
            // Buttons are 62 wide with 30 between them, so the left edges fall at 30, 122 and 214.
            int const left = 30 + i * (bw + gap);
            pButton->SetRect(left, 100, left + bw, 100 + bh, true);
            // The picture numbers alternate with i: the first and third buttons take 573, 575,
            // 577, 573 and the middle one 574, 576, 578, 574.
            pButton->SetPictures(573 + (i % 2), 575 + (i % 2), 577 + (i % 2), 573 + (i % 2), 1);
            pButton->SetText(names[i], &caption, nullptr, TRUE, &grey, 0x8025, 0, 0);
            panel.AddControl(pButton, -1);
            buttons[i] = pButton;
        }
        // One button is put in each state: focused, pressed and disabled.
        buttons[0]->SetFocus(true, true);
        buttons[1]->OnPress();
        buttons[2]->SetEnable(false, true);
        auto* pHighlighted = new CKyLabel(caption, u"a highlighted word", 20, 220, w - 20, 270, 0x8024, FALSE);
        // The range is a start and a length: skipping "a " gives 2, and "highlighted" has 11
        // letters.
        pHighlighted->SetHighlight(2, 11, RGB(0x30, 0x60, 0xC0));
        panel.AddControl(pHighlighted, -1);
        panel.AddControl(new CKyLabel(grey, u"left aligned, ending in an ellipsis when it is far too long", 20, 280,
                             w - 20, 320, 0x8024, FALSE),
            -1);
        // The strip is 16 wide and its height follows the screen: 340 to 780 upright, but only 340
        // to 460 when turned.
        RECT tiles { 20, 340, 36, h - 20 };
        auto* pTiled = new CKyPicture(644, &tiles);
        pTiled->SetTiled(true);
        pTiled->SetDrawFlags(1);
        panel.AddControl(pTiled, -1);
        RECT filled { 60, 340, w - 20, 400 };
        auto* pFilled = new CKyPicture(&filled);
        pFilled->SetBackColor(RGB(0x20, 0x80, 0x40));
        panel.AddControl(pFilled, -1);
        CBackBuffer frame(hWnd);
        frame.Fill(0x0000);
        panel.Draw(frame.Dc());
        // This point lies outside every control, since they end at least 20 pixels short of the
        // bottom edge, so it shows the bare panel colour.
        m_background = frame.At(w - 5, h - 5);
        // One pixel inside the left edge of the focused button, which starts at x 30, and halfway
        // down it: 100 + 92 / 2 = 146.
        m_focusCorner = frame.At(31, 146);
        m_disabledCaption = frame.At(30 + 2 * (bw + gap) + bw / 2, 100 + bh / 2);
        frame.Show();
        pt::PumpUntilIdle();
        ASSERT_TRUE(pt::SaveScreenPng(m_dir + "/" + png));
    }

    std::string m_dir { testsupport::ScratchDir() };
    // Samples come from the back buffer before it is shown, and the next DrawSample overwrites
    // them, so they must be checked between calls.
    uint16_t m_background { 0 };
    uint16_t m_focusCorner { 0 };
    uint16_t m_disabledCaption { 0 };
};

TEST_F(Looks, TheSampleUprightAndTurned)
{
    HWND hWnd = MakeWindow();
    DrawSample(hWnd, 480, 800, "portrait.png");
    EXPECT_EQ(m_background, Pack565(0x29, 0x29, 0x29));
    EXPECT_NE(m_focusCorner, Pack565(0x29, 0x29, 0x29));

    ASSERT_EQ(TurnDisplay(DMDO_90), DISP_CHANGE_SUCCESSFUL);
    // The queue is emptied before the client area is measured, so that the window has handled the
    // turn.
    pt::PumpUntilIdle();
    RECT client {};
    GetClientRect(hWnd, &client);
    ASSERT_EQ(client.right, 800);
    ASSERT_EQ(client.bottom, 480);
    DrawSample(hWnd, 800, 480, "landscape.png");
    EXPECT_EQ(m_background, Pack565(0x29, 0x29, 0x29));
}

// A list of rows, each a skinned strip with a caption, as a scrolling screen shows them.
void FillRows(CKyPanel& panel, int w, const CKyFont& font)
{
    for (int i = 0; i < 20; ++i) {
        int const top = i * 80;
        auto* pRow = new CKyControl;
        // The children added below use the same coordinates as the row itself, not offsets within
        // it: for row 2 both the row and its caption start at y 160.
        pRow->SetRect(0, top, w, top + 80, true);
        // The 4-pixel inset above and below leaves 8 pixels of background between neighbouring
        // strips.
        RECT strip { 10, top + 4, w - 10, top + 76 };
        auto* pSkin = new CKyPicture(i % 3 == 0 ? 692 : 555, &strip);
        pSkin->SetDrawFlags(1);
        pRow->AddControl(pSkin, -1);
        std::u16string caption = u"Row " + platform::Utf8ToUtf16(std::to_string(i + 1)) + u" of the list";
        pRow->AddControl(new CKyLabel(font, caption.c_str(), 30, top, w - 30, top + 80, 0x8024, FALSE), -1);
        panel.AddControl(pRow, -1);
    }
}

TEST_F(Looks, AScreenSlidesInOverTheOldAndItsListScrolls)
{
    pt::SetTestFont(false);
    pt::SetSleepAdvancesClock(true);
    HWND hWnd = MakeWindow(CurrentScreenProc);
    std::string dir = testsupport::ScratchDir();
    // Labels refer to the font they are given instead of keeping a copy, so it is declared outside
    // the loop and outlives the screens of both passes.
    CKyFont font(500, 40, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
    for (bool bTurned : { false, true }) {
        // The screens are local to the loop body, so none exists while the display turns and the
        // pump has none to render.
        if (bTurned) {
            ASSERT_EQ(TurnDisplay(DMDO_90), DISP_CHANGE_SUCCESSFUL);
            pt::PumpUntilIdle();
        }
        RECT client {};
        GetClientRect(hWnd, &client);
        std::string const name = bTurned ? "landscape" : "portrait";
        CBaseGUI old;
        old.Load(hWnd);
        old.GetPanel()->SetBackgroundColor(RGB(0x30, 0x50, 0x80));
        old.GetPanel()->AddControl(new CKyLabel(font, u"The old screen", 0, 0, client.right, client.bottom, 0x8025, FALSE), -1);
        old.Open(0);
        // The old screen gets a frame of its own first, so there is something for the list to
        // slide over.
        pt::AdvanceClock(35);
        pt::PumpUntilIdle();
        CBaseGUI list;
        list.Load(hWnd);
        list.GetPanel()->SetBackgroundColor(0x292929);
        FillRows(*list.GetPanel(), client.right, font);
        // Called once the rows are in, because the scroll limit checked below depends on their
        // full height of 1600 pixels.
        list.GetPanel()->UpdateContentExtent(0, 0);
        list.Open(2);
        for (int i = 0; i < 4; ++i) {
            pt::AdvanceClock(35);
            pt::PumpUntilIdle();
        }
        ASSERT_TRUE(pt::SaveScreenPng(dir + "/" + name + "-sliding.png"));
        // After four steps the list is still to the right of its resting place; twenty more bring
        // it to 0.
        EXPECT_GT(list.GetPanel()->GetOffset().x, 0);
        for (int i = 0; i < 20; ++i) {
            pt::AdvanceClock(35);
            pt::PumpUntilIdle();
        }
        EXPECT_EQ(list.GetPanel()->GetOffset().x, 0);
        // A flick up the list, caught mid-flight.
        list.OnLButtonDown(0, MAKELPARAM(200, 400));
        // Four moves of 40 pixels, 20 ms apart, make a flick of 160 pixels in 80 ms. The pen lifts
        // at the last point with no further clock step, so no pause slows it.
        for (int y : { 360, 320, 280, 240 }) {
            pt::AdvanceClock(20);
            list.OnMouseMove(0, MAKELPARAM(200, y));
        }
        list.OnLButtonUp(0, MAKELPARAM(200, 240));
        for (int i = 0; i < 2; ++i) {
            pt::AdvanceClock(35);
            pt::PumpUntilIdle();
        }
        // The drag itself accounts for only 160 pixels, so passing -300 shows that the list kept
        // flying after the pen was lifted.
        EXPECT_LT(list.GetPanel()->GetGesture().GetOffset(nullptr).y, -300);
        ASSERT_TRUE(pt::SaveScreenPng(dir + "/" + name + "-flying.png"));
        // It flies past the end, brakes, turns back and rests at the limit.
        for (int i = 0; i < 400 && list.GetPanel()->GetGesture().IsMoving(); ++i) {
            pt::AdvanceClock(35);
            pt::PumpUntilIdle();
        }
        // At the limit the last row ends at the bottom edge: 800 - 1600 = -800 upright and 480 -
        // 1600 = -1120 turned. A list still moving when the 400 steps run out would most likely
        // fail here.
        EXPECT_EQ(list.GetPanel()->GetGesture().GetOffset(nullptr).y, client.bottom - 20 * 80);
        ASSERT_TRUE(pt::SaveScreenPng(dir + "/" + name + "-at-the-end.png"));
        list.Close(false);
        old.Close(false);
        // The captured DC belongs to the class, not to one screen, so it is released here before
        // the next pass works at another screen size.
        CBaseGUI::ReleaseCapturedDC();
    }
}

} // namespace
