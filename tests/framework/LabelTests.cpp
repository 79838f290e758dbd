// Labels and fonts with the fixed-metrics test font at a cell height of 25 pixels: every
// character 10 pixels wide, a glyph inking its cell from 5 to 20 pixels down and one pixel
// narrower than its advance. Positions are worked out by hand from those metrics.

#include "framework/CBaseGUI.h"
#include "framework/CKyLabel.h"
#include "framework/CLabelUnit.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

using namespace fwtest;

constexpr int CELL = 25; // a cell height that gives 10-pixel characters
constexpr COLORREF BLUE = RGB(0, 0, 255);

class Labels : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_hWnd = MakeWindow();
    }
    HWND m_hWnd { nullptr };
};

TEST_F(Labels, TheGlobalAlphaFadesTheTextColourAndDarkFadedTextIsNotDrawn)
{
    CKyFont font(400, CELL, RGB(90, 90, 90), u"Tahoma", FALSE, FALSE);
    CLabelUnit unit(font, u"HHHH", 0, FALSE);
    RECT rect { 0, 0, 200, CELL };
    CBackBuffer frame(m_hWnd);
    frame.Fill(0xFFFF);
    // At 50 each channel fades to 90 x 50 / 255 = 17: all below 50, so nothing is drawn.
    SetGlobalAlpha(50);
    EXPECT_EQ(unit.Draw(frame.Dc(), &rect), 0);
    EXPECT_EQ(frame.At(3, 12), 0xFFFF);
    EXPECT_EQ(frame.At(3, 2), 0xFFFF);
    // At 100: 90 x 100 / 255 = 35.
    SetGlobalAlpha(100);
    unit.Draw(frame.Dc(), &rect);
    EXPECT_EQ(frame.At(3, 12), Pack565(35, 35, 35));
    EXPECT_EQ(frame.At(9, 12), 0xFFFF) << "the column between two glyphs";
    EXPECT_EQ(font.GetColor(), RGB(90, 90, 90));
    // At 0 nothing at any colour.
    frame.Fill(0xFFFF);
    CKyFont white(400, CELL, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
    CLabelUnit bright(white, u"HHHH", 0, FALSE);
    frame.Fill(0x0000);
    SetGlobalAlpha(0);
    EXPECT_EQ(bright.Draw(frame.Dc(), &rect), 0);
    EXPECT_EQ(frame.At(3, 12), 0x0000);
    SetGlobalAlpha(255);
    bright.Draw(frame.Dc(), &rect);
    EXPECT_EQ(frame.At(3, 12), 0xFFFF);
    // Without text there is nothing to draw.
    CLabelUnit none(font, nullptr, 0, FALSE);
    EXPECT_EQ(none.Draw(frame.Dc(), &rect), 1);
    EXPECT_EQ(none.GetText(), nullptr);
    none.SetText(nullptr);
    EXPECT_EQ(none.GetText(), nullptr);
}

TEST_F(Labels, AMarqueeStepsThreePixelsAFrameAndWrapsWithAGapOfFifty)
{
    CKyFont font(400, CELL, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
    std::u16string text(30, u'M');
    CLabelUnit unit(font, text.c_str(), DT_SINGLELINE, FALSE);
    unit.SetMarquee(TRUE);
    RECT box { 100, 0, 300, CELL };
    CBackBuffer frame(m_hWnd);
    for (int k = 1; k <= 100; ++k) {
        unit.Draw(frame.Dc(), &box);
        ASSERT_EQ(unit.GetMarqueeOffset(), -3 * k);
    }
    // Frame 101 draws the first copy at -303, whose right edge is 3 pixels left of the box:
    // the second copy, 50 after it, is drawn at 47 and becomes the offset.
    frame.Fill(0x0000);
    unit.Draw(frame.Dc(), &box);
    EXPECT_EQ(unit.GetMarqueeOffset(), 47);
    EXPECT_EQ(frame.At(120, 12), 0x0000);
    EXPECT_EQ(frame.At(147, 12), 0xFFFF);
    EXPECT_EQ(frame.At(300, 12), 0x0000) << "clipped to the box";
    EXPECT_EQ(frame.At(99, 12), 0x0000);
    unit.Draw(frame.Dc(), &box);
    EXPECT_EQ(unit.GetMarqueeOffset(), 44);
    // A text that fits starts again from its place.
    unit.SetText(u"MM");
    unit.Draw(frame.Dc(), &box);
    EXPECT_EQ(unit.GetMarqueeOffset(), 0);
}

TEST_F(Labels, TheLineCountWrapsWordsAndCutsAWordWiderThanTheBox)
{
    CKyFont font(400, CELL, 0, u"Tahoma", FALSE, FALSE);
    CLabelUnit unit(font, u"abc def ghijk", 0, FALSE);
    struct Case {
        int width;
        int lines;
    } const cases[] = { { 75, 2 }, { 65, 3 }, { 200, 1 }, { 25, 7 } };
    for (const Case& c : cases) {
        RECT rect { 0, 0, c.width, 100 };
        EXPECT_EQ(unit.GetLineCount(&rect), c.lines) << c.width;
    }
    RECT rect { 0, 0, 200, 100 };
    unit.SetText(u"a\nb");
    EXPECT_EQ(unit.GetLineCount(&rect), 2);
    unit.SetText(u"");
    EXPECT_EQ(unit.GetLineCount(&rect), 0);
    // Words and lines far beyond the handset's 260-character buffers.
    std::u16string longText = std::u16string(700, u'w') + u" " + std::u16string(400, u'x');
    unit.SetText(longText.c_str());
    RECT wide { 0, 0, 100000, 100 };
    EXPECT_EQ(unit.GetLineCount(&wide), 1);
    RECT narrow { 0, 0, 2000, 100 };
    // The 700-letter word is cut at its 200th, 399th and 598th letter (4 lines, 103 letters
    // left); with its space that line is 1040 pixels, so the 96th x breaks it (5); the x
    // word is then cut at its 200th and 399th letter (7).
    EXPECT_EQ(unit.GetLineCount(&narrow), 7);
}

TEST_F(Labels, AHighlightSitsBehindItsCharactersWhereTheFormatPutsThem)
{
    CKyFont font(400, CELL, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
    CLabelUnit unit(font, u"abcdefgh", DT_CENTER | DT_VCENTER | DT_SINGLELINE, FALSE);
    EXPECT_EQ(unit.SetHighlight(2, 3, BLUE), 1);
    RECT rect { 100, 0, 300, 50 };
    CBackBuffer frame(m_hWnd);
    frame.Fill(0x0000);
    unit.Draw(frame.Dc(), &rect);
    // 80 pixels of text centred in 200 start at 160; characters 2 to 4 cover 180 to 210,
    // rows (50 - 25) / 2 = 12 to 37. The glyphs ink rows 12 to 32 over it.
    EXPECT_EQ(frame.At(180, 34), 0x001F);
    EXPECT_EQ(frame.At(209, 36), 0x001F);
    EXPECT_EQ(frame.At(189, 12), 0x001F);
    EXPECT_EQ(frame.At(180, 12), 0xFFFF);
    EXPECT_EQ(frame.At(179, 34), 0x0000);
    EXPECT_EQ(frame.At(210, 34), 0x0000);
    EXPECT_EQ(frame.At(189, 11), 0x0000);
    EXPECT_EQ(frame.At(190, 37), 0x0000);
    // Too wide with an ellipsis: the fill ends one "..." (30 pixels) before the box's end.
    std::u16string wide(30, u'n');
    CLabelUnit cut(font, wide.c_str(), DT_END_ELLIPSIS | DT_SINGLELINE, FALSE);
    cut.SetHighlight(15, 10, BLUE);
    frame.Fill(0x0000);
    cut.Draw(frame.Dc(), &rect);
    EXPECT_EQ(frame.At(250, 22), 0x001F);
    EXPECT_EQ(frame.At(269, 22), 0x001F);
    EXPECT_EQ(frame.At(270, 22), 0x0000);
    EXPECT_EQ(frame.At(249, 22), 0x0000);
    // A highlight that starts at the end of the text draws no fill.
    CLabelUnit past(font, u"abc", 0, FALSE);
    past.SetHighlight(3, 2, BLUE);
    frame.Fill(0x0000);
    past.Draw(frame.Dc(), &rect);
    EXPECT_EQ(frame.At(130, 22), 0x0000);
}

TEST_F(Labels, LabelsSharingAFontShareItsColourAndMeasureWithIt)
{
    CKyFont font(400, CELL, RGB(255, 0, 0), u"Tahoma", FALSE, FALSE);
    CKyLabel first(font, u"ab", 0, 0, 100, 30, 0, FALSE);
    CKyLabel second(font, u"cd", 0, 40, 100, 70, 0, FALSE);
    first.SetTextColor(RGB(0, 255, 0));
    EXPECT_EQ(second.GetUnit().GetFont().GetColor(), RGB(0, 255, 0));
    SIZE size {};
    EXPECT_EQ(first.GetTextExtent(&size)->cx, 20);
    EXPECT_EQ(size.cy, CELL);
    CLabelUnit empty(font, u"", 0, FALSE);
    empty.GetTextExtent(&size);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    RECT calc { 10, 10, 500, 500 };
    EXPECT_EQ(first.CalcRect(&calc), CELL);
    EXPECT_EQ(calc.right, 30);
    EXPECT_EQ(calc.bottom, 10 + CELL);
    pt::DebugCapture capture;
    EXPECT_EQ(first.CalcRect(nullptr), 0);
    EXPECT_TRUE(capture.Contains("[Vireko.exe]CLabelUnit::CalcRect..Error CPR(pRect):.\\KyLabel line "));
    EXPECT_EQ(first.GetLineCount(), 1);
    // The children always follow a label's rectangle.
    auto* pChild = new CKyControl;
    first.AddControl(pChild, -1);
    first.SetRect(5, 6, 7, 8, false);
    EXPECT_EQ(pChild->GetRect().left, 5);
    EXPECT_EQ(pChild->GetRect().bottom, 8);
    // Two characters in a box two pixels wide: each is cut onto a line of its own.
    EXPECT_EQ(first.GetLineCount(), 3);
    // A hidden label draws nothing.
    first.SetVisible(false, false);
    CBackBuffer frame(m_hWnd);
    EXPECT_EQ(first.Draw(frame.Dc()), 1);
}

} // namespace
