// Text of the drawing layer. Layout cases use the fixed-metrics test font, whose values
// follow from its definition (platform/core/testing.h): for an em of E, every character
// advances E / 2, a line is E + E / 4 high, and a visible character inks the box from the
// top of the line to the baseline (E), one pixel narrower than its advance.

#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_surface.h"
#include "tests/platform/gdi/DibFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace gditest;

class TestFont : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::SetTestFont(true); }
    void TearDown() override { platform::testing::SetTestFont(false); }
};

HFONT MakeFont(LONG height, const char16_t* face = u"Tahoma", LONG weight = 400, BYTE underline = 0)
{
    LOGFONTW lf {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfUnderline = underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    CopyWide(lf.lfFaceName, LF_FACESIZE, face);
    return CreateFontIndirectW(&lf);
}

// A white 565 picture with a font selected, black text on a transparent background.
struct Canvas : Dib {
    Canvas(int width, int height, HFONT font)
        : Dib(Kind::Rgb565, width, height)
        , font(font)
    {
        Fill16(0xFFFF);
        old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(font);
    }
    bool Ink(int x, int y) const { return Get16(x, y) != 0xFFFF; }
    // Inked columns of row y, as a string of '#' and '.'.
    std::string Row(int y) const
    {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += Ink(x, y) ? '#' : '.';
        return row;
    }
    HFONT font;
    HGDIOBJ old { nullptr };
};

TEST_F(TestFont, MetricsAndExtentsFollowTheSize)
{
    struct Case {
        LONG height;
        LONG em;
    } cases[] = { { -20, 20 }, { 25, 20 }, { -8, 8 }, { 16, 12 }, { 0, 12 } };
    for (const Case& c : cases) {
        Canvas canvas(4, 4, MakeFont(c.height));
        TEXTMETRICW tm {};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.em + c.em / 4) << c.height;
        EXPECT_EQ(tm.tmAscent, c.em) << c.height;
        EXPECT_EQ(tm.tmDescent, c.em / 4) << c.height;
        EXPECT_EQ(tm.tmInternalLeading, c.em / 4) << c.height;
        EXPECT_EQ(tm.tmExternalLeading, 0) << c.height;
        SIZE size {};
        ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"abc", 3, &size));
        EXPECT_EQ(size.cx, 3 * (c.em / 2)) << c.height;
        EXPECT_EQ(size.cy, tm.tmHeight) << c.height;
    }
    // A surrogate pair is one character; the extents grow with each UTF-16 unit.
    Canvas canvas(4, 4, MakeFont(-20));
    const char16_t text[] = u"a\U0001F600b";
    int fit = -1, dx[4] = {};
    SIZE size {};
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text, 4, 25, &fit, dx, &size));
    EXPECT_EQ(size.cx, 30);
    EXPECT_EQ(dx[0], 10);
    EXPECT_EQ(dx[1], 20);
    EXPECT_EQ(dx[2], 20);
    EXPECT_EQ(dx[3], 30);
    EXPECT_EQ(fit, 3);
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, u"x", -1, &size));
}

TEST_F(TestFont, MeasuredRectanglesOfWrappedAndBrokenText)
{
    // em 20: every character 10 wide, lines 25 high.
    struct Case {
        const char16_t* text;
        UINT format;
        LONG width;
        LONG expectedWidth, expectedHeight;
    } cases[] = {
        { u"abc", DT_SINGLELINE, 0, 30, 25 },
        { u"abc", DT_SINGLELINE | DT_RIGHT | DT_VCENTER, 0, 30, 25 },
        { u"aaa bbb ccccc", DT_WORDBREAK, 75, 70, 50 }, // "aaa bbb" / "ccccc"
        { u"aaa bbb ccccc", DT_WORDBREAK, 65, 50, 75 }, // "aaa" / "bbb" / "ccccc"
        { u"aaa bbb ccccc", DT_WORDBREAK, 25, 50, 75 }, // words are never cut: the width grows
        { u"aaa bbb ccccc", DT_WORDBREAK, 200, 130, 25 },
        { u"aaa bbb ccccc", 0, 20, 130, 25 }, // no word break, one line
        { u"aa  bb", DT_WORDBREAK, 35, 20, 50 }, // spaces at the break vanish
        { u"a\nbb\r\nc", 0, 200, 20, 75 },
        { u"a\n\nb", DT_WORDBREAK, 200, 10, 75 },
        { u"a\nbb", DT_SINGLELINE, 200, 30, 25 },
        { u"一二三四五", DT_WORDBREAK, 25, 20, 75 }, // CJK breaks between characters
        { u"一二，三", DT_WORDBREAK, 25, 20, 75 }, // but not before a comma: "一" / "二，" / "三"
        { u"&File", DT_SINGLELINE, 0, 40, 25 }, // the prefix mark takes no room
        { u"&File", DT_SINGLELINE | DT_NOPREFIX, 0, 50, 25 },
        { u"a&&b", DT_SINGLELINE, 0, 30, 25 },
        { u"", DT_SINGLELINE, 50, 0, 25 },
        { u"", DT_WORDBREAK, 50, 0, 0 },
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4, MakeFont(-20));
        RECT r { 5, 7, 5 + c.width, 7 };
        int height = DrawTextW(canvas.dc, c.text, -1, &r, c.format | DT_CALCRECT);
        std::string name = platform::Utf16ToUtf8(c.text);
        EXPECT_EQ(height, c.expectedHeight) << name << " in " << c.width;
        EXPECT_EQ(r.left, 5) << name;
        EXPECT_EQ(r.top, 7) << name;
        EXPECT_EQ(r.right, 5 + c.expectedWidth) << name << " in " << c.width;
        EXPECT_EQ(r.bottom, 7 + c.expectedHeight) << name << " in " << c.width;
    }
}

TEST_F(TestFont, AlignmentPlacesTheInkAndReturnsTheTextBottom)
{
    // em 8: advance 4, box 3 wide, line 10 high, ink rows 0 to 7 of the line.
    struct Case {
        UINT format;
        const char* row; // the inked columns of the first ink row
        int firstInkRow;
        int result;
    } cases[] = {
        { DT_SINGLELINE, "###.###.............", 0, 10 },
        { DT_SINGLELINE | DT_RIGHT, "............###.###.", 0, 10 },
        { DT_SINGLELINE | DT_CENTER, "......###.###.......", 0, 10 },
        { DT_SINGLELINE | DT_VCENTER, "###.###.............", 5, 15 },
        { DT_SINGLELINE | DT_BOTTOM | DT_CENTER, "......###.###.......", 10, 20 },
        { DT_WORDBREAK | DT_BOTTOM, "###.###.............", 0, 10 }, // vertical flags need single lines
    };
    for (const Case& c : cases) {
        Canvas canvas(20, 20, MakeFont(-8));
        RECT r { 0, 0, 20, 20 };
        EXPECT_EQ(DrawTextW(canvas.dc, u"ab", 2, &r, c.format), c.result) << c.format;
        EXPECT_EQ(canvas.Row(c.firstInkRow), c.row) << c.format;
        EXPECT_EQ(canvas.Row(c.firstInkRow + 7), c.row) << c.format;
        EXPECT_EQ(canvas.Row(c.firstInkRow + 8), std::string(20, '.')) << c.format;
        if (c.firstInkRow > 0) {
            EXPECT_EQ(canvas.Row(c.firstInkRow - 1), std::string(20, '.')) << c.format;
        }
    }
}

TEST_F(TestFont, WrappedLinesAreDrawnOneUnderAnother)
{
    Canvas canvas(20, 40, MakeFont(-8));
    RECT r { 0, 0, 15, 40 };
    EXPECT_EQ(DrawTextW(canvas.dc, u"ab cd e", -1, &r, DT_WORDBREAK | DT_CENTER), 30);
    // (15 - 8) / 2 = 3 and (15 - 4) / 2 = 5
    EXPECT_EQ(canvas.Row(0), "...###.###..........");
    EXPECT_EQ(canvas.Row(10), "...###.###..........");
    EXPECT_EQ(canvas.Row(20), ".....###............");
    EXPECT_EQ(canvas.Row(30), std::string(20, '.'));
}

TEST_F(TestFont, ClippingBackgroundEllipsisPrefixAndUnderline)
{
    // Text is clipped to its rectangle unless DT_NOCLIP says otherwise.
    {
        Canvas canvas(20, 10, MakeFont(-8));
        RECT r { 0, 0, 6, 10 };
        DrawTextW(canvas.dc, u"abc", -1, &r, DT_SINGLELINE);
        EXPECT_EQ(canvas.Row(3), "###.##..............");
        DrawTextW(canvas.dc, u"abc", -1, &r, DT_SINGLELINE | DT_NOCLIP);
        EXPECT_EQ(canvas.Row(3), "###.###.###.........");
    }
    // An opaque background fills the text's cell only.
    {
        Canvas canvas(20, 12, MakeFont(-8));
        SetBkMode(canvas.dc, OPAQUE);
        SetBkColor(canvas.dc, RGB(255, 0, 0));
        RECT r { 2, 1, 20, 12 };
        DrawTextW(canvas.dc, u"a b", -1, &r, DT_SINGLELINE);
        EXPECT_EQ(canvas.Get16(1, 1), 0xFFFF);
        EXPECT_EQ(canvas.Get16(2, 1), 0x0000); // ink
        EXPECT_EQ(canvas.Get16(5, 1), 0xF800); // the gap beside the box
        EXPECT_EQ(canvas.Get16(7, 1), 0xF800); // the space
        EXPECT_EQ(canvas.Get16(13, 1), 0xF800); // last column of the cell
        EXPECT_EQ(canvas.Get16(14, 1), 0xFFFF);
        EXPECT_EQ(canvas.Get16(2, 10), 0xF800); // below the baseline, inside the cell
        EXPECT_EQ(canvas.Get16(2, 11), 0xFFFF);
    }
    // With an end ellipsis, "abcdefgh" in 18 pixels is "a..." (16 wide), not a cut "abcde".
    {
        Canvas canvas(30, 10, MakeFont(-8));
        RECT r { 0, 0, 18, 10 };
        DrawTextW(canvas.dc, u"abcdefgh", -1, &r, DT_SINGLELINE);
        EXPECT_TRUE(canvas.Ink(16, 0));
        canvas.Fill16(0xFFFF);
        DrawTextW(canvas.dc, u"abcdefgh", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
        EXPECT_EQ(canvas.Row(0), "###.###.###.###...............");
        canvas.Fill16(0xFFFF);
        DrawTextW(canvas.dc, u"abcd", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS); // fits: untouched
        EXPECT_EQ(canvas.Row(0), "###.###.###.###...............");
    }
    // The prefix mark underlines the next character on the row under the baseline.
    {
        Canvas canvas(20, 10, MakeFont(-8));
        RECT r { 0, 0, 20, 10 };
        DrawTextW(canvas.dc, u"a&bc", -1, &r, DT_SINGLELINE);
        EXPECT_EQ(canvas.Row(0), "###.###.###.........");
        EXPECT_EQ(canvas.Row(8), "....####............");
        canvas.Fill16(0xFFFF);
        DrawTextW(canvas.dc, u"a&bc", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(canvas.Row(8), std::string(20, '.'));
    }
    // An underlined font underlines the whole text.
    {
        Canvas canvas(20, 10, MakeFont(-8, u"Tahoma", 400, 1));
        ExtTextOutW(canvas.dc, 1, 0, 0, nullptr, u"ab", 2, nullptr);
        EXPECT_EQ(canvas.Row(0), ".###.###............");
        EXPECT_EQ(canvas.Row(8), ".########...........");
    }
}

TEST_F(TestFont, ExtTextOutFillsAndClipsToItsRectangle)
{
    Canvas canvas(20, 10, MakeFont(-8));
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    RECT r { 0, 0, 6, 10 };
    ASSERT_TRUE(ExtTextOutW(canvas.dc, 1, 0, ETO_OPAQUE | ETO_CLIPPED, &r, u"abc", 3, nullptr));
    EXPECT_EQ(canvas.Get16(0, 0), 0x001F);
    EXPECT_EQ(canvas.Get16(1, 0), 0x0000);
    EXPECT_EQ(canvas.Get16(5, 0), 0x0000);
    EXPECT_EQ(canvas.Get16(6, 0), 0xFFFF); // clipped
    int dx[] = { 6, 6 };
    canvas.Fill16(0xFFFF);
    ASSERT_TRUE(ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, u"ab", 2, dx));
    EXPECT_EQ(canvas.Row(0), "###...###...........");
}

TEST_F(TestFont, SwitchingTheTestFontRemeasuresExistingFonts)
{
    Canvas canvas(4, 4, MakeFont(-16));
    TEXTMETRICW tm {};
    GetTextMetricsW(canvas.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    platform::testing::SetTestFont(false);
    GetTextMetricsW(canvas.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 19); // Tahoma: win ascent 2049 and descent 423 per 2048 em units
    platform::testing::SetTestFont(true);
    GetTextMetricsW(canvas.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
}

TEST_F(TestFont, FontsOfOneSizeKeepTheirOwnCharSetAndStrikeOut)
{
    // Both fonts measure alike, but each one's metrics tell its own description.
    LOGFONTW lf {};
    lf.lfHeight = -16;
    lf.lfWeight = 400;
    lf.lfCharSet = DEFAULT_CHARSET;
    CopyWide(lf.lfFaceName, LF_FACESIZE, u"Tahoma");
    LOGFONTW struck = lf;
    struck.lfStrikeOut = 1;
    struck.lfCharSet = 178; // Arabic
    Canvas plain(4, 4, CreateFontIndirectW(&lf));
    Canvas other(4, 4, CreateFontIndirectW(&struck));
    TEXTMETRICW tm {};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(GetTextMetricsW(plain.dc, &tm));
        EXPECT_EQ(tm.tmStruckOut, 0);
        EXPECT_EQ(tm.tmCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(tm.tmHeight, 20);
        ASSERT_TRUE(GetTextMetricsW(other.dc, &tm));
        EXPECT_EQ(tm.tmStruckOut, 1);
        EXPECT_EQ(tm.tmCharSet, 178);
        EXPECT_EQ(tm.tmHeight, 20);
    }
}

TEST(GdiRealFonts, TahomaMetricsComeFromItsWinAscentAndDescent)
{
    // Debian's fonts-wine Tahoma: 2048 units to the em, win ascent 2049, win descent 423.
    struct Case {
        LONG height;
        LONG tmHeight, ascent;
    } cases[] = { { -16, 19, 16 }, { -13, 16, 13 }, { -12, 14, 12 }, { 19, 19, 16 } };
    for (const Case& c : cases) {
        Canvas canvas(4, 4, MakeFont(c.height));
        TEXTMETRICW tm {};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.height;
        EXPECT_EQ(tm.tmAscent, c.ascent) << c.height;
        EXPECT_EQ(tm.tmInternalLeading, c.tmHeight - (c.height < 0 ? -c.height : 16)) << c.height;
        auto glyphs = platform::testing::ShapeText(canvas.font, u"Tahoma");
        ASSERT_FALSE(glyphs.empty());
        EXPECT_NE(glyphs[0].file.find("tahoma.ttf"), std::string::npos) << glyphs[0].file;
    }
}

bool EndsWith(const std::string& s, const char* tail)
{
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

TEST(GdiRealFonts, ScriptsFindTheirFacesAndArabicIsShapedRightToLeft)
{
    HFONT font = MakeFont(-20);
    auto greek = platform::testing::ShapeText(font, u"Ωμέγα");
    ASSERT_EQ(greek.size(), 5u);
    EXPECT_TRUE(EndsWith(greek[0].file, "DejaVuSans.ttf")) << greek[0].file;
    auto han = platform::testing::ShapeText(font, u"歌曲");
    ASSERT_EQ(han.size(), 2u);
    EXPECT_TRUE(EndsWith(han[0].file, "wqy-microhei.ttc")) << han[0].file;
    auto hangul = platform::testing::ShapeText(font, u"노래");
    ASSERT_EQ(hangul.size(), 2u);
    EXPECT_TRUE(EndsWith(hangul[1].file, "wqy-microhei.ttc")) << hangul[1].file;

    // Beh alone, and three behs joined: initial, medial and final forms differ from the
    // isolated one, and the first letter is drawn rightmost.
    auto alone = platform::testing::ShapeText(font, u"\u0628");
    auto joined = platform::testing::ShapeText(font, u"\u0628\u0628\u0628");
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(joined.size(), 3u);
    for (const auto& g : joined) {
        EXPECT_NE(g.glyph, 0u);
        EXPECT_NE(g.glyph, alone[0].glyph);
    }
    EXPECT_EQ(joined[0].cluster, 2); // visual order: the last letter comes first
    EXPECT_EQ(joined[2].cluster, 0);
    EXPECT_LT(joined[0].x, joined[2].x);
    // Digits in Arabic text keep their own left-to-right order.
    auto mixed = platform::testing::ShapeText(font, u"\u0628 12");
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed[0].cluster, 2); // "1", then "2", then the space and beh to the right
    EXPECT_EQ(mixed[1].cluster, 3);
    EXPECT_EQ(mixed[3].cluster, 0);
    DeleteObject(font);
}

TEST(GdiRealFonts, ALineWithEvenLevelsOnlyKeepsItsLogicalOrder)
{
    // A left-to-right embedding in left-to-right text: levels 0 and 2, no odd level, so
    // nothing is reversed, whatever the runs (Latin and Greek at level 2).
    HFONT font = MakeFont(-20);
    std::u16string const text = u"x\u202Aab\u03B1\u03B2\u202Cy";
    auto glyphs = platform::testing::ShapeText(font, text);
    std::vector<int> clusters;
    int x = -1;
    for (const auto& g : glyphs) {
        EXPECT_GE(g.x, x) << g.cluster;
        x = g.x;
        clusters.push_back(g.cluster);
    }
    EXPECT_EQ(clusters, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    DeleteObject(font);
}

// Sample phrases of the 22 interface languages, in the order of the language table.
struct Sample {
    const char* code;
    const char16_t* text;
};
const Sample kSamples[] = {
    { "EN", u"Sing or hum a tune" },
    { "FR", u"Chantez ou fredonnez un air, à vous !" },
    { "IT", u"Canta o canticchia una melodia" },
    { "DE", u"Singen oder summen Sie eine Melodie, bitte größer" },
    { "RU", u"Спойте или напойте мелодию" },
    { "NO", u"Syng eller nynn en melodi, så får du svar" },
    { "NE", u"Zing of neurie een melodie" },
    { "CS", u"Zazpívejte nebo zabručte melodii" },
    { "EL", u"Τραγουδήστε ή σφυρίξτε μια μελωδία" },
    { "SP", u"Canta o tararea una melodía, ¿vale?" },
    { "PT", u"Cante ou trauteie uma melodia" },
    { "FI", u"Laula tai hyräile sävelmä" },
    { "DA", u"Syng eller nyn en melodi på dansk" },
    { "PL", u"Zaśpiewaj lub zanuć melodię" },
    { "SW", u"Sjung eller nynna en melodi" },
    { "pt_BR", u"Cante ou cantarole uma canção" },
    { "CHI_S", u"唱一首歌或哼一段旋律" },
    { "CHI_T", u"請唱一首歌或哼一段旋律" },
    { "KO", u"노래를 부르거나 흥얼거려 보세요" },
    { "TR", u"Bir şarkı söyleyin ya da mırıldanın" },
    { "AR", u"غنِّ أو دندن لحنًا قصيرًا" },
    { "CA", u"Canteu o taral·legeu una melodia" },
};

TEST(GdiRealFonts, EveryInterfaceLanguageRendersWithoutMissingGlyphs)
{
    constexpr int kLine = 32;
    Dib picture(Kind::Rgb565, 480, kLine * 22 + 8);
    picture.Fill16(0xFFFF);
    HFONT font = MakeFont(-20);
    HGDIOBJ old = SelectObject(picture.dc, font);
    SetBkMode(picture.dc, TRANSPARENT);
    SetTextColor(picture.dc, RGB(0, 0, 96));
    int row = 0;
    for (const Sample& s : kSamples) {
        auto glyphs = platform::testing::ShapeText(font, s.text);
        ASSERT_FALSE(glyphs.empty()) << s.code;
        for (const auto& g : glyphs)
            EXPECT_NE(g.glyph, 0u) << s.code << ": unit " << g.cluster << " has no glyph in " << g.file;
        // Arabic right-aligned as an Arabic interface shows it; the others from the left.
        RECT r { 8, 4 + row * kLine, 472, 4 + (row + 1) * kLine };
        UINT align = std::string(s.code) == "AR" ? DT_RIGHT : DT_LEFT;
        EXPECT_GT(DrawTextW(picture.dc, s.text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align), 0);
        int inked = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = 0; x < 480; ++x)
                inked += picture.Get16(x, y) != 0xFFFF;
        EXPECT_GT(inked, 100) << s.code;
        ++row;
    }
    SelectObject(picture.dc, old);
    DeleteObject(font);
    // Kept for a person to look at.
    std::string path = std::string(VIREKO_BINARY_DIR) + "/gdi-languages.png";
    ASSERT_TRUE(platform::SaveSurfacePng(*platform::GetDCSurface(picture.dc), path));
    EXPECT_EQ(std::system(("pngcheck -q " + path + " >/dev/null").c_str()), 0);
}

} // namespace
