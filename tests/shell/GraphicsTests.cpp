// The drawing context on a memory bitmap, with the fixed-metrics test font: a character
// height E advances E / 2 and inks from the top of its cell E rows down and E / 2 - 1
// columns across; the cell is E + E / 4 high with E / 4 of internal leading.

#include "shell/Graphics.h"

#include "platform/core/testing.h"
#include "platform/windows/window.h"
#include "shell/layout.h"
#include "tests/platform/gdi/DibFixture.h"

#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::pair<std::u16string, int> Graphics(int nLine)
{
    return { u"Graphics", nLine };
}

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;

// A 120 by 120 picture, blue, green, red, alpha in memory, bottom row first, all zero.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::SetTestFont(true);
        gditest::BitmapInfo3 info = gditest::MakeInfo(gditest::Kind::Bgra, kSide, kSide);
        m_hBitmap
            = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &m_pBits, nullptr, 0);
        ASSERT_NE(m_hBitmap, nullptr);
        m_graphics = CreateMemoryGraphics(m_hBitmap);
    }
    void TearDown() override
    {
        m_graphics = nullptr;
        DeleteObject(m_hBitmap);
        platform::testing::SetTestFont(false);
    }

    // 0x00RRGGBB of the pixel, or 0xFF000000 outside the picture.
    uint32_t Pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kSide || y >= kSide)
            return 0xFF000000;
        const uint8_t* p = static_cast<const uint8_t*>(m_pBits) + ((kSide - 1 - y) * kSide + x) * 4;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    bool Inked(int x, int y) const { return Pixel(x, y) == 0xFF0000; }
    // Columns of row y in [0, kSide) that hold the colour.
    std::vector<int> Columns(int y, uint32_t rgb) const
    {
        std::vector<int> out;
        for (int x = 0; x < kSide; ++x)
            if (Pixel(x, y) == rgb)
                out.push_back(x);
        return out;
    }
    // First and one past the last row of column x that hold the colour; {0, 0} for none.
    std::pair<int, int> RowsOf(int x, uint32_t rgb) const
    {
        int first = -1, last = -1;
        for (int y = 0; y < kSide; ++y)
            if (Pixel(x, y) == rgb) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return first < 0 ? std::pair { 0, 0 } : std::pair { first, last + 1 };
    }
    void Clear() { std::memset(m_pBits, 0, kSide * kSide * 4); }
    static std::vector<int> Span(int from, int to)
    {
        std::vector<int> out;
        for (int x = from; x < to; ++x)
            out.push_back(x);
        return out;
    }
    static std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    static constexpr int kSide = 120;
    HBITMAP m_hBitmap { nullptr };
    void* m_pBits { nullptr };
    CRefPtr<CGraphics> m_graphics;
};

TEST_F(GraphicsTest, FontsShrinkUntilTheyFitTheirSize)
{
    EXPECT_EQ(testsupport::ErrorCodeOf([] { CreateUIFont(0, false, false, false); }), Env::ESysInvalidData);
    EXPECT_EQ(testsupport::ErrorCodeOf([] { CreateUIFont(-4, false, false, false); }), Env::ESysInvalidData);
    // The test font's cell is 5/4 of the height asked for: 16 asks for -16, measures 20,
    // then asks for -16 * 16 / 20 = -12 (cell 15, which fits).
    struct Case {
        int32_t size;
        LONG height;
    };
    for (Case c : { Case { 16, -12 }, Case { 20, -16 }, Case { 4, -3 }, Case { 1, -1 } }) {
        SCOPED_TRACE(c.size);
        CRefPtr<CUIFont> font = CreateUIFont(c.size, true, false, true);
        ASSERT_NE(font->GetHandle(), nullptr);
        LOGFONTW lf {};
        ASSERT_EQ(GetObjectW(font->GetHandle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, 700);
        EXPECT_EQ(lf.lfUnderline, 1);
        EXPECT_EQ(lf.lfItalic, 0);
        EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
        EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
        FontSpec spec = font->GetSpec();
        EXPECT_EQ(spec.m_nSize, c.size);
        EXPECT_EQ(spec.m_bBold, 1);
        EXPECT_EQ(spec.m_bUnderline, 1);
    }
    m_graphics->SetFont({ 20, 0, 1, 0 });
    EXPECT_EQ(m_graphics->GetFontSpec().m_nSize, 20);
    EXPECT_EQ(m_graphics->GetFontSpec().m_bItalic, 1);
}

TEST_F(GraphicsTest, ColoursAndTheirModes)
{
    EXPECT_FALSE(m_graphics->HasDrawn());
    m_graphics->SetFillColor(0x00FF0000, COLOR_MODE_SET); // the alpha byte is ignored
    m_graphics->SetLineColor(kBlue, COLOR_MODE_SET);
    m_graphics->SetFillColor(kGreen, COLOR_MODE_KEEP);
    m_graphics->SetLineColor(kGreen, COLOR_MODE_KEEP);
    EXPECT_EQ(m_graphics->GetFillColor(), 0x00FF0000u);
    EXPECT_EQ(m_graphics->GetLineColor(), kBlue);
    m_graphics->DrawRectangle({ 2, 2, 8, 8 });
    EXPECT_TRUE(m_graphics->HasDrawn());
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu);
    EXPECT_EQ(Pixel(7, 7), 0x0000FFu);
    EXPECT_EQ(Pixel(4, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(8, 8), 0u);

    // No line: the inside alone, one pixel smaller; no fill: the outline alone.
    Clear();
    m_graphics->SetLineColor(0, COLOR_MODE_NONE);
    EXPECT_FALSE(m_graphics->HasLine());
    m_graphics->DrawRectangle({ 2, 2, 8, 8 });
    EXPECT_EQ(Columns(2, 0xFF0000), Span(2, 7));
    EXPECT_EQ(Columns(7, 0xFF0000), std::vector<int> {});
    Clear();
    m_graphics->SetFillColor(0, COLOR_MODE_NONE);
    m_graphics->SetLineColor(kBlue, COLOR_MODE_SET);
    m_graphics->DrawRectangle({ 2, 2, 8, 8 });
    EXPECT_EQ(Pixel(2, 4), 0x0000FFu);
    EXPECT_EQ(Pixel(4, 4), 0u);
}

TEST_F(GraphicsTest, ClipLevels)
{
    m_graphics->SetFillColor(kRed, COLOR_MODE_SET);
    m_graphics->SetLineColor(kRed, COLOR_MODE_SET);
    auto fillAll = [&] {
        Clear();
        m_graphics->DrawRectangle({ 0, 0, 20, 20 });
    };
    // The first level is recorded (normalised) but does not clip drawing.
    m_graphics->SetClip({ 10, 10, 0, 0 });
    EXPECT_FALSE(RectDiffers(m_graphics->GetClipRect(), RECT { 0, 0, 10, 10 }));
    fillAll();
    EXPECT_TRUE(Inked(15, 15));
    // The second is intersected with it and clips.
    m_graphics->SetClip({ 5, 5, 30, 30 });
    EXPECT_EQ(m_graphics->GetClipDepth(), 1u);
    fillAll();
    EXPECT_EQ(Columns(7, 0xFF0000), Span(5, 10));
    EXPECT_FALSE(Inked(4, 7));
    // One outside it leaves nothing to draw until it is restored.
    m_graphics->SetClip({ 12, 12, 18, 18 });
    fillAll();
    EXPECT_EQ(RowsOf(15, 0xFF0000), (std::pair { 0, 0 }));
    EXPECT_EQ(RowsOf(7, 0xFF0000), (std::pair { 0, 0 }));
    m_graphics->RestoreClip();
    fillAll();
    EXPECT_EQ(RowsOf(7, 0xFF0000), (std::pair { 5, 10 }));
    // Back at the first level, its region is selected now.
    m_graphics->RestoreClip();
    EXPECT_EQ(m_graphics->GetClipDepth(), 0u);
    fillAll();
    EXPECT_EQ(RowsOf(3, 0xFF0000), (std::pair { 0, 10 }));
    // And after the last restore nothing clips, and there is no clip rectangle.
    m_graphics->RestoreClip();
    EXPECT_FALSE(RectDiffers(m_graphics->GetClipRect(), RECT {}));
    fillAll();
    EXPECT_EQ(RowsOf(15, 0xFF0000), (std::pair { 0, 20 }));
}

TEST_F(GraphicsTest, EveryOperationNeedsADeviceContext)
{
    CRefPtr<CGraphics> none(new CGraphics);
    RECT rc { 0, 0, 10, 10 };
    EXPECT_EQ(testsupport::PanicOf([&] { none->SetClip(rc); }), Graphics(231));
    EXPECT_EQ(testsupport::PanicOf([&] { none->RestoreClip(); }), Graphics(283));
    EXPECT_EQ(testsupport::PanicOf([&] { none->MeasureString(u"A", rc, 0); }), Graphics(469));
    EXPECT_EQ(testsupport::PanicOf([&] { DrawText(none.Get(), u"A", rc, 0, Fraction(1), 0); }), Graphics(493));
    EXPECT_EQ(testsupport::PanicOf([&] { none->DrawRectangle(rc); }), Graphics(589));
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { CreateMemoryGraphics(nullptr); }), Env::ESysFailure);
    // A bitmap is selected into one context at a time.
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { CreateMemoryGraphics(m_hBitmap); }), Env::ESysFailure);
}

TEST_F(GraphicsTest, MeasuringUsesTheFontOrTheStockFont)
{
    RECT rc { 10, 10, 200, 100 };
    // The stock font: 12 pixels to the em.
    RECT m = m_graphics->MeasureString(u"AB", rc, TEXT_LINE_LEFT);
    EXPECT_EQ(m.left, 10);
    EXPECT_EQ(m.top, 10);
    EXPECT_EQ(m.right, 22);
    EXPECT_EQ(m.bottom, 25);
    m_graphics->SetFont({ 20, 0, 0, 0 }); // E = 16
    m = m_graphics->MeasureString(u"AB", rc, TEXT_LINE_LEFT);
    EXPECT_EQ(m.right, 26);
    EXPECT_EQ(m.bottom, 30);
    // The pointer form measures only the given length; an empty text is 0 high.
    m = m_graphics->MeasureString(u"ABCD", 1, rc, TEXT_LINE_LEFT);
    EXPECT_EQ(m.right, 18);
    m = m_graphics->MeasureString(u"", rc, TEXT_WRAP_LEFT);
    EXPECT_EQ(m.bottom, 10);
    // Wrapped alignments break lines; single-line ones never do, however narrow.
    RECT narrow { 0, 0, 20, 100 };
    EXPECT_EQ(m_graphics->MeasureString(u"AB CD", narrow, TEXT_WRAP_RIGHT).bottom, 40);
    EXPECT_EQ(m_graphics->MeasureString(u"AB CD", narrow, TEXT_LINE_RIGHT).bottom, 20);
}

TEST_F(GraphicsTest, TextAlignment)
{
    m_graphics->SetFont({ 20, 0, 0, 0 }); // E = 16: glyphs 7 wide on an advance of 8
    m_graphics->SetLineColor(kRed, COLOR_MODE_SET);
    const std::vector<int> leftInk = Join(Span(0, 7), Span(8, 15));
    struct Case {
        int32_t alignment;
        int32_t vertical;
        Fraction leading;
        int left;    // of the text
        int inkTop;  // first inked row
    };
    // R = {0, 10, 100, 111}: the middle is (10 + 111) / 2 = 60, the text 20 high; with a
    // leading factor 1/2 the text moves by (1/2 - 1) x 4 = -2 and counts 18 high.
    for (Case c : { Case { TEXT_LINE_LEFT, TEXT_TOP, Fraction(1), 0, 10 },
             Case { TEXT_LINE_RIGHT, TEXT_TOP, Fraction(1), 84, 10 },
             Case { TEXT_LINE_CENTER, TEXT_TOP, Fraction(1), 42, 10 },
             Case { TEXT_LINE_LEFT, TEXT_MIDDLE, Fraction(1), 0, 50 },
             Case { TEXT_LINE_LEFT, TEXT_BOTTOM, Fraction(1), 0, 91 },
             Case { TEXT_WRAP_CENTER, TEXT_TOP, Fraction(1), 42, 10 },
             Case { TEXT_LINE_LEFT, TEXT_TOP, Fraction(1, 2), 0, 8 },
             Case { TEXT_LINE_LEFT, TEXT_MIDDLE, Fraction(1, 2), 0, 49 },
             Case { TEXT_LINE_LEFT, TEXT_BOTTOM, Fraction(1, 2), 0, 91 } }) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " vertical " << c.vertical << " leading "
                                        << c.leading.num << "/" << c.leading.den);
        Clear();
        DrawText(m_graphics.Get(), u"AB", { 0, 10, 100, 111 }, c.alignment, c.leading, c.vertical);
        std::vector<int> ink;
        for (int x : leftInk)
            ink.push_back(x + c.left);
        EXPECT_EQ(Columns(c.inkTop, 0xFF0000), ink);
        EXPECT_EQ(RowsOf(c.left, 0xFF0000), (std::pair { c.inkTop, c.inkTop + 16 }));
    }
    EXPECT_TRUE(m_graphics->HasDrawn());

    // The vertical middle of {0, 0, 100, 101} for a text 20 high is 50 - 10 = 40.
    Clear();
    DrawText(m_graphics.Get(), u"AB", { 0, 0, 100, 101 }, TEXT_LINE_LEFT, Fraction(1), TEXT_MIDDLE);
    EXPECT_EQ(RowsOf(0, 0xFF0000), (std::pair { 40, 56 }));
    // A wrapped alignment puts the second word on the next line; a single-line one keeps
    // it on the first, however narrow the rectangle.
    Clear();
    DrawText(m_graphics.Get(), u"AB CD", { 0, 0, 20, 60 }, TEXT_WRAP_LEFT, Fraction(1), TEXT_TOP);
    EXPECT_EQ(Columns(20, 0xFF0000), leftInk);
    Clear();
    DrawText(m_graphics.Get(), u"AB CD", { 0, 0, 20, 60 }, TEXT_LINE_RIGHT, Fraction(1), TEXT_TOP);
    EXPECT_EQ(Columns(20, 0xFF0000), std::vector<int> {});
    EXPECT_EQ(Columns(0, 0xFF0000), Join(Span(4, 11), Span(12, 19)));
}

TEST_F(GraphicsTest, TextColoursAndClip)
{
    m_graphics->SetFont({ 20, 0, 0, 0 });
    // Without a line nothing is drawn, and that is no failure.
    m_graphics->SetFillColor(kGreen, COLOR_MODE_SET);
    DrawText(m_graphics.Get(), u"AB", { 0, 0, 100, 40 }, TEXT_LINE_LEFT, Fraction(1), TEXT_TOP);
    EXPECT_FALSE(m_graphics->HasDrawn());
    EXPECT_EQ(Columns(5, 0x00FF00), std::vector<int> {});

    // With a fill the text's cell is painted in it; without, what was there shows.
    m_graphics->SetLineColor(kRed, COLOR_MODE_SET);
    DrawText(m_graphics.Get(), u"AB", { 0, 0, 100, 40 }, TEXT_LINE_LEFT, Fraction(1), TEXT_TOP);
    EXPECT_EQ(Pixel(7, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(3, 18), 0x00FF00u);
    EXPECT_TRUE(Inked(3, 5));
    Clear();
    m_graphics->SetFillColor(0, COLOR_MODE_NONE);
    DrawText(m_graphics.Get(), u"AB", { 0, 0, 100, 40 }, TEXT_LINE_LEFT, Fraction(1), TEXT_TOP);
    EXPECT_EQ(Pixel(7, 5), 0u);
    EXPECT_TRUE(Inked(3, 5));

    // The rectangle is a clip level of its own. A leading factor below 1 lifts the text
    // above it (by 2 rows here): on a context without a clip the rectangle is the first
    // level, only recorded, and the lifted rows show; inside a clip they are cut.
    RECT rc { 0, 10, 100, 60 };
    Clear();
    DrawText(m_graphics.Get(), u"AB", rc, TEXT_LINE_LEFT, Fraction(1, 2), TEXT_TOP);
    EXPECT_EQ(RowsOf(0, 0xFF0000), (std::pair { 8, 24 }));
    EXPECT_EQ(m_graphics->GetClipDepth(), 0u);
    Clear();
    m_graphics->SetClip({ 0, 0, kSide, kSide });
    DrawText(m_graphics.Get(), u"AB", rc, TEXT_LINE_LEFT, Fraction(1, 2), TEXT_TOP);
    EXPECT_EQ(RowsOf(0, 0xFF0000), (std::pair { 10, 24 }));
    EXPECT_EQ(m_graphics->GetClipDepth(), 0u);
    m_graphics->RestoreClip();
}

TEST_F(GraphicsTest, WindowContextsDrawOnTheWindowAndGiveTheirContextBack)
{
    platform::testing::ResetWindowManager();
    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GraphicsTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hWnd = CreateWindowExW(0, u"GraphicsTest", u"", WS_VISIBLE, 10, 20, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    HDC hdc = nullptr;
    {
        CRefPtr<CGraphics> graphics = CreateWindowGraphics(hWnd);
        hdc = graphics->GetDC();
        EXPECT_EQ(graphics->GetWindow(), hWnd);
        graphics->SetFillColor(kRed, COLOR_MODE_SET);
        graphics->SetLineColor(kRed, COLOR_MODE_SET);
        graphics->DrawRectangle({ 0, 0, 5, 5 });
    }
    // In the window's coordinates, on the RGB565 screen.
    EXPECT_EQ(platform::testing::ScreenPixel(14, 24), 0xF800);
    EXPECT_EQ(platform::testing::ScreenPixel(15, 25), 0);
    EXPECT_EQ(ReleaseDC(hWnd, hdc), 0); // given back already
    platform::testing::ResetWindowManager();
}

} // namespace
