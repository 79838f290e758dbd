// Pixel tests of the drawing layer on tiny surfaces. Expected values are worked out by
// hand from the pixel formats and the blending rules:
// - RGB565 widens a channel by repeating its high bits (5 bits v: v << 3 | v >> 2) and
//   narrows it by dropping the low bits;
// - premultiplied blending: out = src + dst * (255 - srcAlpha) / 255, rounded, at most 255;
// - stretching picks, for destination pixel i of n, source pixel i * m / n of m.

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_surface.h"
#include "platform/kernel/kernel.h"
#include "tests/platform/gdi/DibFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace gditest;

using Bytes = std::vector<uint8_t>;

TEST(GdiBitmaps, DibSectionsLayOutRowsWithFourByteStrideInTheirDirection)
{
    Dib bottomUp(Kind::Rgb565, 3, 2);
    ASSERT_NE(bottomUp.bitmap, nullptr);
    BITMAP bm {};
    ASSERT_EQ(GetObjectW(bottomUp.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmWidthBytes, 8); // 3 x 2 bytes rounded up to 4
    EXPECT_EQ(bm.bmBitsPixel, 16);
    EXPECT_EQ(bm.bmBits, bottomUp.bits);
    // SetPixel returns the colour actually stored; pure red and pure blue survive RGB565
    // unchanged, so they come back as given.
    EXPECT_EQ(SetPixel(bottomUp.dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(SetPixel(bottomUp.dc, 2, 1, RGB(0, 0, 255)), RGB(0, 0, 255));
    auto* raw = static_cast<uint8_t*>(bottomUp.bits);
    uint16_t topLeft, bottomRight;
    std::memcpy(&topLeft, raw + 8, 2); // the top row is the second in memory
    // The bottom row comes first in memory, and column 2 starts 2 * 2 = 4 bytes into it.
    std::memcpy(&bottomRight, raw + 4, 2);
    EXPECT_EQ(topLeft, 0xF800);
    EXPECT_EQ(bottomRight, 0x001F);

    // A negative height turns the order round, so the top left pixel is at the very start of the
    // memory.
    Dib topDown(Kind::Rgb565, 3, -2);
    SetPixel(topDown.dc, 0, 0, RGB(255, 0, 0));
    std::memcpy(&topLeft, topDown.bits, 2);
    EXPECT_EQ(topLeft, 0xF800);

    Dib bgra(Kind::Bgra, 2, 1);
    SetPixel(bgra.dc, 1, 0, RGB(0x11, 0x22, 0x33));
    // A COLORREF carries no alpha, and the fourth byte is written as 0. Only the order of the
    // three colours differs between this layout and the next.
    EXPECT_EQ(bgra.Get32(1, 0), (Bytes { 0x33, 0x22, 0x11, 0x00 }));
    Dib rgba(Kind::Rgba, 2, 1);
    SetPixel(rgba.dc, 1, 0, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(rgba.Get32(1, 0), (Bytes { 0x11, 0x22, 0x33, 0x00 }));
    EXPECT_EQ(GetPixel(rgba.dc, 1, 0), RGB(0x11, 0x22, 0x33));
}

TEST(GdiBitmaps, UnsupportedOrHostileDescriptionsAreRefused)
{
    struct Case {
        const char* name;
        // Each edit spoils a description that is otherwise valid, a 4 x 4 RGB565 bitmap, so the
        // refusal can be put down to what its name says.
        void (*edit)(BitmapInfo3&);
    } cases[] = {
        { "16 bits without masks", [](BitmapInfo3& i) { i.header.biCompression = BI_RGB; } },
        { "555 masks", [](BitmapInfo3& i) { i.masks[0] = 0x7C00, i.masks[1] = 0x03E0; } },
        { "24 bits", [](BitmapInfo3& i) { i.header.biBitCount = 24; } },
        { "zero width", [](BitmapInfo3& i) { i.header.biWidth = 0; } },
        { "negative width", [](BitmapInfo3& i) { i.header.biWidth = -4; } },
        { "zero height", [](BitmapInfo3& i) { i.header.biHeight = 0; } },
        { "huge", [](BitmapInfo3& i) { i.header.biWidth = i.header.biHeight = 30000; } },
        { "short header", [](BitmapInfo3& i) { i.header.biSize = 12; } },
        { "two planes", [](BitmapInfo3& i) { i.header.biPlanes = 2; } },
    };
    for (const Case& c : cases) {
        BitmapInfo3 info = MakeInfo(Kind::Rgb565, 4, 4);
        c.edit(info);
        // Starts as a non-null value, so that the null found afterwards proves that a failing call
        // clears the caller's pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
            nullptr)
            << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(GdiBitmaps, BlitsConvertByMasksWithoutSwappingRedAndBlue)
{
    Dib bgra(Kind::Bgra, 1, 1);
    bgra.Set32(0, 0, { 0x10, 0x20, 0xF0, 0x80 }); // blue 0x10, green 0x20, red 0xF0, alpha 0x80
    Dib rgba(Kind::Rgba, 1, 1);
    Dib rgb565(Kind::Rgb565, 1, 1);
    Dib back(Kind::Bgra, 1, 1);
    Dib same(Kind::Bgra, 1, 1);

    ASSERT_TRUE(BitBlt(rgba.dc, 0, 0, 1, 1, bgra.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(rgba.Get32(0, 0), (Bytes { 0xF0, 0x20, 0x10, 0x00 })); // the unmasked byte is not carried
    ASSERT_TRUE(BitBlt(rgb565.dc, 0, 0, 1, 1, bgra.dc, 0, 0, SRCCOPY));
    // 0xF0 >> 3 is 30, 0x20 >> 2 is 8 and 0x10 >> 3 is 2; the alpha has no place in this format.
    EXPECT_EQ(rgb565.Get16(0, 0), (30 << 11) | (8 << 5) | 2);
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 1, 1, rgb565.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(back.Get32(0, 0), (Bytes { 0x10, 0x20, 0xF7, 0x00 })); // 30 widens to 0xF7
    ASSERT_TRUE(BitBlt(same.dc, 0, 0, 1, 1, bgra.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(same.Get32(0, 0), (Bytes { 0x10, 0x20, 0xF0, 0x80 })); // same format: bytes as they are
    // This overwrites the original source, and its alpha of 0x80 becomes 0 because the RGBA bitmap
    // had none to give.
    ASSERT_TRUE(BitBlt(bgra.dc, 0, 0, 1, 1, rgba.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(bgra.Get32(0, 0), (Bytes { 0x10, 0x20, 0xF0, 0x00 }));
    // Reading widens the stored channels by the same rule as the blit, so red shows 0xF7 here as
    // well.
    EXPECT_EQ(GetPixel(rgb565.dc, 0, 0), RGB(0xF7, 0x20, 0x10));
    EXPECT_FALSE(BitBlt(rgba.dc, 0, 0, 1, 1, bgra.dc, 0, 0, 0x00EE0086)); // only SRCCOPY
}

TEST(GdiAlphaBlend, PremultipliedSourceOverRgb565)
{
    // Each case blends one pixel. The expected value is the 8-bit result narrowed to RGB565: half
    // red over black is 128, 128 >> 3 is 16, and 16 << 11 is 0x8000.
    struct Case {
        const char* name;
        Bytes source; // blue, green, red, alpha (premultiplied)
        uint16_t dest;
        BYTE constant;
        BYTE format;
        uint16_t expected;
    } cases[] = {
        { "half red over black", { 0, 0, 128, 128 }, 0x0000, 255, AC_SRC_ALPHA, 0x8000 },
        // red 128 + 255 * 127 / 255 = 255; green and blue 127: 31, 31, 15
        { "half red over white", { 0, 0, 128, 128 }, 0xFFFF, 255, AC_SRC_ALPHA, 0xFBEF },
        { "opaque copies", { 0x10, 0x20, 0xF0, 255 }, 0xFFFF, 255, AC_SRC_ALPHA, (30 << 11) | (8 << 5) | 2 },
        { "transparent keeps", { 0, 0, 0, 0 }, 0x1234, 255, AC_SRC_ALPHA, 0x1234 },
        // constant 128 scales red 200 and alpha 200 to 100: 100 + 155 = 255, 155, 155
        { "constant and pixel alpha", { 0, 0, 200, 200 }, 0xFFFF, 128, AC_SRC_ALPHA, (31 << 11) | (38 << 5) | 19 },
        // without pixel alpha: red 255 * 128 / 255 over black
        { "constant alone", { 0, 0, 255, 0 }, 0x0000, 128, 0, 0x8000 },
        // colour above its alpha saturates instead of wrapping
        { "white with alpha 0", { 255, 255, 255, 0 }, 0x8410, 255, AC_SRC_ALPHA, 0xFFFF },
    };
    for (const Case& c : cases) {
        Dib src(Kind::Bgra, 1, 1);
        src.Set32(0, 0, c.source);
        Dib dst(Kind::Rgb565, 1, 1);
        dst.Set16(0, 0, c.dest);
        // The format byte decides whether the source's own alpha counts. With 0, as in "constant
        // alone", the pixel's alpha of 0 is ignored and the constant alone sets the weight.
        BLENDFUNCTION bf { AC_SRC_OVER, 0, c.constant, c.format };
        ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf)) << c.name;
        EXPECT_EQ(dst.Get16(0, 0), c.expected) << c.name;
    }
}

// Blending into RGB565, against the rule written out pixel by pixel: rows of odd widths
// (shorter and longer than eight pixels, partly outside the destination), both 32-bit
// source layouts, every source alpha over random destinations, premultiplied colours and
// colours above their alpha, and several constant alphas. A view repaints its skin
// pictures this way on every change of focus.
TEST(GdiAlphaBlend, EveryPixelIntoRgb565FollowsTheRule)
{
    struct Case {
        Kind source;
        int nDestWidth, nX, nWidth; // the blend covers columns nX .. nX + nWidth - 1
    } const cases[] = {
        { Kind::Bgra, 1, 0, 1 },
        { Kind::Bgra, 7, 0, 7 },
        { Kind::Bgra, 8, 0, 8 },
        { Kind::Rgba, 9, 0, 9 },
        { Kind::Bgra, 40, 3, 33 },
        { Kind::Rgba, 61, 2, 59 },
        { Kind::Bgra, 30, -5, 32 },  // starts left of the destination
        { Kind::Rgba, 20, 11, 17 },  // ends right of it
    };
    int const nHeight = 3;
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    uint32_t seed = 2024;
    // Unsigned arithmetic wraps, which the generator relies on. The low eight bits are dropped
    // because in a generator of this kind they repeat after very few steps.
    auto random = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    // Repeating the high bits maps the largest value to 255: 31 becomes 248 | 7, and 63 becomes
    // 252 | 3. A plain shift would leave white slightly dark.
    auto widen = [](unsigned v, int bits) { return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.nDestWidth << " from " << c.nX << " for " << c.nWidth);
        Dib src(c.source, c.nWidth, nHeight);
        Dib dst(Kind::Rgb565, c.nDestWidth, nHeight);
        // 255 leaves the source as it is, 254 is the smallest step away from that, and 1 makes it
        // nearly vanish.
        for (BYTE constant : { 255, 254, 128, 1 }) {
            for (int round = 0; round < 32; ++round) {
                // alpha, red, green, blue of each source pixel
                std::vector<std::array<unsigned, 4>> source(static_cast<size_t>(c.nWidth) * nHeight);
                for (size_t i = 0; i < source.size(); ++i) {
                    // Alpha counts on from one round to the next: with 21 source pixels, round 0
                    // runs from 0 to 20 and round 1 starts at 21.
                    unsigned const a = static_cast<unsigned>(i + static_cast<size_t>(round) * source.size()) % 256;
                    std::array<unsigned, 4>& p = source[i];
                    p[0] = a;
                    // Even rounds keep each colour at or below its alpha, as premultiplied pixels
                    // should be. Odd rounds allow any colour, which is what drives the sum past
                    // 255.
                    for (int k = 1; k < 4; ++k)
                        p[k] = round % 2 ? random() % 256 : random() % (a + 1);
                    // Scatters fully transparent pixels, at 5, 18, 31 and so on, so that they
                    // stand between visible ones in the same row.
                    if (i % 13 == 5)
                        p = { 0, 0, 0, 0 };
                    int const x = static_cast<int>(i) % c.nWidth, y = static_cast<int>(i) / c.nWidth;
                    // The array holds alpha, red, green, blue; the bytes are put in the order of
                    // the source's layout, so both layouts must give the same result.
                    if (c.source == Kind::Bgra)
                        src.Set32(x, y, { uint8_t(p[3]), uint8_t(p[2]), uint8_t(p[1]), uint8_t(p[0]) });
                    else
                        src.Set32(x, y, { uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3]), uint8_t(p[0]) });
                }
                // The blend overwrites the destination, so its old values are kept here for
                // working out the expected ones.
                std::vector<uint16_t> before(static_cast<size_t>(c.nDestWidth) * nHeight);
                for (size_t i = 0; i < before.size(); ++i) {
                    before[i] = static_cast<uint16_t>(random());
                    dst.Set16(static_cast<int>(i) % c.nDestWidth, static_cast<int>(i) / c.nDestWidth, before[i]);
                }
                ASSERT_TRUE(AlphaBlend(dst.dc, c.nX, 0, c.nWidth, nHeight, src.dc, 0, 0, c.nWidth, nHeight,
                    BLENDFUNCTION { AC_SRC_OVER, 0, constant, AC_SRC_ALPHA }));
                for (int y = 0; y < nHeight; ++y)
                    for (int x = 0; x < c.nDestWidth; ++x) {
                        uint16_t const q = before[static_cast<size_t>(y) * c.nDestWidth + x];
                        uint16_t expected = q;
                        // Columns outside the blended span must keep their old value. For nX = -5
                        // and width 32 the span ends at column 26, and columns 27 to 29 stay as
                        // they were.
                        if (x >= c.nX && x < c.nX + c.nWidth) {
                            // The source is indexed from the start of the blend, not of the
                            // destination: with nX = -5, destination column 0 takes source column
                            // 5.
                            std::array<unsigned, 4> s = source[static_cast<size_t>(y) * c.nWidth + (x - c.nX)];
                            // The constant scales the alpha along with the colours, and this
                            // happens before the blend. Adding 127 rounds to the nearest: 200 *
                            // 128 + 127 is 25727, and divided by 255 that is 100.
                            for (unsigned& v : s)
                                v = (v * constant + 127) / 255;
                            // The destination is widened to 8 bits first; blending the narrow
                            // channels directly would round differently.
                            unsigned const d[3] = { widen(q >> 11, 5), widen((q >> 5) & 0x3F, 6), widen(q & 0x1F, 5) };
                            unsigned out[3];
                            for (int k = 0; k < 3; ++k)
                                out[k] = std::min(255u, s[k + 1] + (d[k] * (255 - s[0]) + 127) / 255);
                            // Going back to RGB565 cuts the low bits off without rounding, so 0xF7
                            // in red becomes 30, not 31.
                            expected = static_cast<uint16_t>(((out[0] >> 3) << 11) | ((out[1] >> 2) << 5) | (out[2] >> 3));
                        }
                        ASSERT_EQ(dst.Get16(x, y), expected) << "pixel " << x << "," << y << " was " << q
                                                             << " constant " << int(constant) << " round " << round;
                    }
            }
        }
    }
}

TEST(GdiAlphaBlend, ThirtyTwoBitDestinationGainsAlphaAndSourceMustBeInside)
{
    Dib src(Kind::Bgra, 2, 2);
    src.Set32(0, 0, { 0, 0, 128, 128 });
    Dib dst(Kind::Rgba, 2, 2);
    dst.Set32(0, 0, { 0, 0, 255, 255 }); // opaque blue
    BLENDFUNCTION bf { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
    // The blue below keeps 255 * 127 / 255 = 127. Bytes are in the destination's order, so red
    // comes first although the source stores blue first.
    EXPECT_EQ(dst.Get32(0, 0), (Bytes { 128, 0, 127, 255 })); // red, green, blue, alpha 128 + 127
    // A 2 x 2 rectangle starting at (1, 1) leaves the 2 x 2 source. AlphaBlend refuses that
    // outright, where BitBlt merely skips the missing pixels.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, 2, 2, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, -1, 0, 1, 1, bf));
    BLENDFUNCTION badOp { 1, 0, 255, AC_SRC_ALPHA };
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, badOp));
}

TEST(GdiStretch, NearestNeighbourAcrossOddAndEvenSizes)
{
    // Source row of distinct 565 values 1..5; each case lists the source index of every
    // destination pixel.
    struct Case {
        int from, to;
        // For example 5 to 3 gives 0 * 5 / 3 = 0, 1 * 5 / 3 = 1 and 2 * 5 / 3 = 3, each rounded
        // down.
        std::vector<int> picks;
    } cases[] = {
        { 2, 4, { 0, 0, 1, 1 } },
        { 4, 2, { 0, 2 } },
        { 3, 2, { 0, 1 } },
        { 2, 3, { 0, 0, 1 } },
        { 5, 3, { 0, 1, 3 } },
        { 1, 3, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        Dib src(Kind::Rgb565, c.from, c.from);
        // The value encodes both coordinates, as column and 16 times row, so a mix-up of the axes
        // shows. The 1 keeps every source pixel different from an empty destination.
        for (int y = 0; y < c.from; ++y)
            for (int x = 0; x < c.from; ++x)
                src.Set16(x, y, static_cast<uint16_t>(1 + x + 16 * y));
        Dib dst(Kind::Rgb565, c.to, c.to);
        // This mode drops or repeats pixels without averaging them, so each result is exactly one
        // of the source values.
        SetStretchBltMode(dst.dc, COLORONCOLOR);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, c.to, c.to, src.dc, 0, 0, c.from, c.from, SRCCOPY));
        for (int y = 0; y < c.to; ++y)
            for (int x = 0; x < c.to; ++x)
                EXPECT_EQ(dst.Get16(x, y), 1 + c.picks[x] + 16 * c.picks[y]) << c.from << "->" << c.to;
    }
    // AlphaBlend stretches the same way.
    Dib src(Kind::Bgra, 2, 1);
    src.Set32(0, 0, { 0, 0, 255, 255 });
    src.Set32(1, 0, { 255, 0, 0, 255 });
    Dib dst(Kind::Rgb565, 4, 1);
    // Two pixels over four give the picks 0, 0, 1, 1: destination pixel 1 is still red and pixel 2
    // is the first blue one.
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, BLENDFUNCTION { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA }));
    EXPECT_EQ(dst.Get16(1, 0), 0xF800);
    EXPECT_EQ(dst.Get16(2, 0), 0x001F);
}

TEST(GdiClipping, EveryOperationStaysInsideItsSurface)
{
    // A 5 x 3 target inside a larger buffer: the guard bytes around it must stay untouched.
    constexpr int kW = 5, kH = 3, kGuard = 16;
    // Room for a 7 x 5 frame around the target with 16 guard values at either end, 67 values in
    // all.
    std::vector<uint16_t> memory((kW + 2) * (kH + 2) + 2 * kGuard, 0xAAAA);
    auto surface = std::make_shared<platform::Surface>();
    // Skips the guard, one frame row of 7 and the left frame pixel, which puts target pixel (0, 0)
    // at index 16 + 7 + 1 = 24.
    surface->m_pPixels = reinterpret_cast<uint8_t*>(memory.data() + kGuard + (kW + 2) + 1);
    surface->m_nWidth = kW;
    surface->m_nHeight = kH;
    // Seven pixels to a row, although only five belong to the target; a write past the right edge
    // therefore lands in the frame, where it is noticed.
    surface->m_nStride = (kW + 2) * 2;
    // The clip is far larger than the target, so only the bounds of the surface itself can hold
    // the drawing in.
    HDC dc = platform::CreateSurfaceDC(surface, 0, 0, RECT { -100, -100, 100, 100 });
    ASSERT_NE(dc, nullptr);
    Dib src(Kind::Bgra, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            src.Set32(x, y, { static_cast<uint8_t>(8 * (x + 1)), 0, static_cast<uint8_t>(8 * (y + 1)), 255 });
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    RECT everything { -3, -3, 9, 7 };
    EXPECT_TRUE(FillRect(dc, &everything, brush));
    // Each of the four positions leaves just one corner pixel of the target covered, and the rest
    // of the copy must be cut off on two sides.
    for (int x : { -2, 4 })
        for (int y : { -2, 2 })
            EXPECT_TRUE(BitBlt(dc, x, y, 3, 3, src.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dc, -4, -4, 12, 12, src.dc, 0, 0, 3, 3, SRCCOPY));
    EXPECT_TRUE(AlphaBlend(dc, -1, -1, 7, 5, src.dc, 0, 0, 3, 3, BLENDFUNCTION { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA }));
    // The outline of this rectangle would run exactly along the one-pixel frame, columns -1 and 5
    // and rows -1 and 3.
    EXPECT_TRUE(Rectangle(dc, -1, -1, 6, 4));
    // The first coordinate past each edge: these single-pixel calls report failure, unlike the
    // shapes and copies, which are cut to fit and succeed.
    EXPECT_EQ(SetPixel(dc, 5, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 0, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 3), CLR_INVALID);
    // Untouched: the guard areas and the one-pixel frame around the target.
    for (int i = 0; i < kGuard; ++i) {
        EXPECT_EQ(memory[i], 0xAAAA);
        EXPECT_EQ(memory[memory.size() - 1 - i], 0xAAAA);
    }
    // The loop also takes in one pixel on every side; adding 1 to both coordinates maps (-1, -1)
    // to index 16, directly after the guard.
    for (int y = -1; y <= kH; ++y)
        for (int x = -1; x <= kW; ++x)
            if (x < 0 || y < 0 || x >= kW || y >= kH) {
                EXPECT_EQ(memory[kGuard + (y + 1) * (kW + 2) + (x + 1)], 0xAAAA) << x << "," << y;
            }
    DeleteDC(dc);
    DeleteObject(brush);
}

TEST(GdiClipping, BlitsAtEachEdgeTakeTheMatchingPartOfTheSource)
{
    Dib src(Kind::Rgb565, 3, 3);
    // Every source pixel has its own value and none is 0, so a wrong pixel is recognised and drawn
    // pixels can be counted below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            src.Set16(x, y, static_cast<uint16_t>(0x100 + 16 * y + x));
    struct Case {
        int x, y; // where the 3 x 3 source lands on the 5 x 3 target
        int dx, dy; // a target pixel
        int sx, sy; // the source pixel that must land there
    } cases[] = {
        { -1, 0, 0, 0, 1, 0 }, // left edge
        { 0, -2, 2, 0, 2, 2 }, // top edge
        { 4, 0, 4, 1, 0, 1 }, // right edge: one column
        { 1, 2, 3, 2, 2, 0 }, // bottom edge: one row
        { -2, -2, 0, 0, 2, 2 }, // corner
    };
    for (const Case& c : cases) {
        Dib dst(Kind::Rgb565, 5, 3);
        ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, 3, 3, src.dc, 0, 0, SRCCOPY));
        // With the source at x = -1, its column 0 falls off the target, and target column 0 must
        // show source column 1.
        EXPECT_EQ(dst.Get16(c.dx, c.dy), 0x100 + 16 * c.sy + c.sx) << c.x << "," << c.y;
        // A new target is all zero, so the number of other values is the number of pixels the copy
        // wrote.
        int drawn = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                drawn += dst.Get16(x, y) != 0;
        // The overlap of the copy and the target: at x = 4 it is min(7, 5) - 4 = 1 column, with 3
        // rows, so 3 pixels.
        int visibleW = std::min(c.x + 3, 5) - std::max(c.x, 0);
        int visibleH = std::min(c.y + 3, 3) - std::max(c.y, 0);
        EXPECT_EQ(drawn, visibleW * visibleH) << c.x << "," << c.y;
    }
    // Source pixels outside the source bitmap are not read: the target keeps its pixels.
    Dib dst(Kind::Rgb565, 3, 1);
    dst.Fill16(0x7777);
    // Columns 2, 3 and 4 are asked for, but the source ends at column 2. The copy still succeeds.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 1, src.dc, 2, 0, SRCCOPY));
    EXPECT_EQ(dst.Get16(0, 0), 0x102);
    EXPECT_EQ(dst.Get16(1, 0), 0x7777);
    EXPECT_EQ(dst.Get16(2, 0), 0x7777);
}

TEST(GdiClipping, ExtremeCoordinatesNeitherOverflowNorWriteOutside)
{
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    Dib d(Kind::Rgb565, 4, 4);
    Dib src(Kind::Bgra, 2, 2);
    src.Set32(0, 0, { 1, 2, 3, 255 });
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    // The width of this rectangle, kMax - kMin, does not fit in an int, so it must be cut to the
    // surface before anything is computed from it.
    RECT huge { kMin, kMin, kMax, kMax };
    EXPECT_TRUE(FillRect(d.dc, &huge, brush));
    EXPECT_EQ(d.Get16(0, 0), 0xFFFF);
    EXPECT_EQ(d.Get16(3, 3), 0xFFFF);
    // Here the position plus the size exceeds the largest int. The call succeeds and has nothing
    // to draw.
    EXPECT_TRUE(BitBlt(d.dc, kMax - 1, kMax - 1, kMax, kMax, src.dc, 0, 0, SRCCOPY));
    // kMin + kMax is -1, so the stretched picture ends to the left of and above the surface,
    // though its size is enormous.
    EXPECT_TRUE(StretchBlt(d.dc, kMin, kMin, kMax, kMax, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(AlphaBlend(d.dc, kMin, 0, kMax, kMax, src.dc, 0, 0, 2, 2, BLENDFUNCTION { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA }));
    // The source position is what is out of range this time, and AlphaBlend refuses it as it does
    // any rectangle outside its source.
    EXPECT_FALSE(AlphaBlend(d.dc, 0, 0, 1, 1, src.dc, kMax, kMax, kMax, kMax, BLENDFUNCTION { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA }));
    HPEN pen = CreatePen(PS_SOLID, kMax, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(d.dc, pen);
    EXPECT_TRUE(Rectangle(d.dc, kMin, kMin, kMax, kMax));
    // The old pen has to go back in before the wide one is deleted below, since a selected pen
    // cannot be deleted.
    SelectObject(d.dc, old);
    EXPECT_EQ(SetPixel(d.dc, kMax, kMax, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(d.dc, kMin, kMin), CLR_INVALID);
    RECT text { kMin, kMin, kMax, kMax };
    // The results of the two text calls are not compared; they only have to return for a rectangle
    // whose width overflows, once drawing and once measuring.
    DrawTextW(d.dc, u"wide", -1, &text, DT_CENTER | DT_WORDBREAK);
    DrawTextW(d.dc, u"wide", -1, &text, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_TRUE(ExtTextOutW(d.dc, kMax, kMax, 0, nullptr, u"x", 1, nullptr));
    EXPECT_NE(IntersectClipRect(d.dc, kMin, kMin, kMax, kMax), ERROR);
    HRGN rgn = CreateRectRgn(kMin, kMin, kMax, kMax);
    // Moves the right and bottom edges past the largest int; the region must stay usable for the
    // selection that follows.
    EXPECT_NE(OffsetRgn(rgn, kMax, kMax), ERROR);
    EXPECT_NE(SelectClipRgn(d.dc, rgn), ERROR);
    DeleteObject(rgn);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiClipping, SurfaceContextsDrawAtTheirOriginInsideTheirClip)
{
    std::vector<uint16_t> pixels(6 * 4, 0);
    auto surface = std::make_shared<platform::Surface>();
    surface->m_pPixels = reinterpret_cast<uint8_t*>(pixels.data());
    surface->m_nWidth = 6;
    surface->m_nHeight = 4;
    surface->m_nStride = 12;
    // A window at (2, 1) whose visible part is {1, 1, 4, 3} of the screen.
    HDC dc = platform::CreateSurfaceDC(surface, 2, 1, RECT { 1, 1, 4, 3 });
    EXPECT_EQ(platform::GetDCSurface(dc), surface);
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    RECT all { -10, -10, 10, 10 };
    FillRect(dc, &all, brush);
    // The rectangle covers the whole surface, so the white pixels are exactly the clip: columns 1
    // to 3 in rows 1 and 2.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pixels[y * 6 + x], (x >= 1 && x < 4 && y >= 1 && y < 3) ? 0xFFFF : 0) << x << "," << y;
    RECT box;
    // The box comes back in the context's own coordinates: {1, 1, 4, 3} less the origin (2, 1) is
    // {-1, 0, 2, 2}.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, -1);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 2);
    EXPECT_EQ(box.bottom, 2);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    DeleteDC(dc);
    DeleteObject(brush);
    EXPECT_EQ(platform::CreateSurfaceDC(nullptr, 0, 0, RECT {}), nullptr);
}

TEST(GdiClipping, ClipRegionsIntersectExcludeAndReset)
{
    Dib d(Kind::Rgb565, 6, 4);
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    RECT all { 0, 0, 6, 4 };
    EXPECT_EQ(IntersectClipRect(d.dc, 1, 0, 5, 4), SIMPLEREGION);
    // Taking the inside out of {1, 0, 5, 4} leaves a ring, which no single rectangle describes;
    // the result changes from SIMPLEREGION to COMPLEXREGION.
    EXPECT_EQ(ExcludeClipRect(d.dc, 2, 1, 4, 3), COMPLEXREGION);
    FillRect(d.dc, &all, brush);
    const char* expected[] = {
        ".####.",
        ".#..#.",
        ".#..#.",
        ".####.",
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(d.Get16(x, y) == 0xFFFF, expected[y][x] == '#') << x << "," << y;
    RECT box;
    // The box encloses the ring with its hole, so it keeps the outer edges and only the return
    // value tells that the clip is not a rectangle.
    EXPECT_EQ(GetClipBox(d.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 5);
    // A region is copied when selected; deleting it afterwards changes nothing.
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(SelectClipRgn(d.dc, rgn), SIMPLEREGION);
    DeleteObject(rgn);
    EXPECT_EQ(GetClipBox(d.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 1);
    // The clip is now {0, 0, 1, 1}, which this rectangle does not touch, so nothing remains to
    // draw on.
    EXPECT_EQ(IntersectClipRect(d.dc, 3, 3, 4, 4), NULLREGION);
    EXPECT_EQ(GetClipBox(d.dc, &box), NULLREGION);
    // The pixel lies inside the bitmap but outside the empty clip, and that is enough for the call
    // to fail.
    EXPECT_EQ(SetPixel(d.dc, 3, 3, 0), CLR_INVALID);
    // A null region lifts the clip altogether, giving back the full 6 x 4 bitmap.
    EXPECT_EQ(SelectClipRgn(d.dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(d.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 4);
    DeleteObject(brush);
}

TEST(GdiRegions, CombineKeepsOneCanonicalForm)
{
    HRGN a = CreateRectRgn(0, 0, 2, 2);
    HRGN b = CreateRectRgn(1, 1, 3, 3);
    // CombineRgn writes into a region that already exists, so an empty one is made to receive the
    // results.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    RECT box;
    // The two squares overlap at one corner, and their union is stepped; its box still spans 0 to
    // 3 both ways.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 3);
    EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), SIMPLEREGION);
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 2);
    EXPECT_EQ(box.bottom, 2);
    EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
    // Two halves that touch join into one rectangle again.
    HRGN left = CreateRectRgn(0, 0, 2, 4);
    HRGN right = CreateRectRgn(2, 0, 5, 4);
    EXPECT_EQ(CombineRgn(r, left, right, RGN_OR), SIMPLEREGION);
    HRGN top = CreateRectRgn(0, 0, 5, 1);
    // The region is source and destination at once, so it must be read before it is replaced.
    // Without its top row, {0, 0, 5, 4} becomes {0, 1, 5, 4}.
    EXPECT_EQ(CombineRgn(r, r, top, RGN_DIFF), SIMPLEREGION);
    // Moving {0, 1, 5, 4} by (10, 20) gives the edges checked below, 10, 21, 15 and 24.
    EXPECT_EQ(OffsetRgn(r, 10, 20), SIMPLEREGION);
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 21);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 24);
    // RGN_COPY uses only the first source and accepts a null second one; the other modes need
    // both.
    EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_OR), ERROR);
    for (HRGN h : { a, b, r, left, right, top })
        EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiObjects, SelectionDeletionAndStaleHandles)
{
    Dib first(Kind::Rgb565, 2, 2);
    HDC other = CreateCompatibleDC(first.dc);
    // A bitmap lives in one memory context at a time and cannot be deleted while there.
    EXPECT_EQ(SelectObject(other, first.bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(first.bitmap));
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
    // A new context holds the stock black pen, and selecting another returns it. That pen has to
    // be kept, as it is needed to free this one again.
    HGDIOBJ oldPen = SelectObject(first.dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(other, pen), GetStockObject(BLACK_PEN)); // pens may be in several
    EXPECT_EQ(SelectObject(first.dc, oldPen), pen);
    // The first context has let the pen go, but the other still holds it, so it cannot be deleted
    // until both have.
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(other, oldPen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)); // stale
    EXPECT_EQ(SelectObject(first.dc, pen), nullptr);
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN))); // stock objects stay
    // The stock pen can still be selected after the deletion above, which reported success without
    // removing anything.
    EXPECT_NE(SelectObject(other, GetStockObject(NULL_PEN)), nullptr);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(other));
    // With the context gone, its handle must be refused by every call, each in its own way of
    // failing.
    EXPECT_EQ(SetPixel(other, 0, 0, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(other, 0, 0, 1, 1, first.dc, 0, 0, SRCCOPY));
    // A surface context takes no bitmap.
    auto surface = std::make_shared<platform::Surface>();
    std::vector<uint16_t> pixels(4);
    surface->m_pPixels = reinterpret_cast<uint8_t*>(pixels.data());
    surface->m_nWidth = surface->m_nHeight = 2;
    surface->m_nStride = 4;
    HDC screen = platform::CreateSurfaceDC(surface, 0, 0, RECT { 0, 0, 2, 2 });
    HBITMAP compatible = CreateCompatibleBitmap(screen, 3, 2);
    // Device-dependent bitmaps take their rows top-down; a 32-bit one keeps its fourth byte.
    const uint16_t rows16[] = { 0xF800, 0x07E0, 0x001F, 0xFFFF };
    HBITMAP ddb16 = CreateBitmap(2, 2, 1, 16, rows16);
    const uint8_t rows32[] = { 1, 2, 3, 4 };
    HBITMAP ddb32 = CreateBitmap(1, 1, 1, 32, rows32);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 24, nullptr), nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ memOld = SelectObject(mem, ddb16);
    // Column 1 of row 0 is the second value, green, and column 0 of row 1 the third, blue, which
    // confirms that the rows run from the top.
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 0, 255));
    Dib copy(Kind::Bgra, 1, 1);
    // Putting the second bitmap in releases the first, so that both can be deleted further down.
    SelectObject(mem, ddb32);
    BitBlt(copy.dc, 0, 0, 1, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(copy.Get32(0, 0), (Bytes { 1, 2, 3, 4 }));
    // The original bitmap goes back in so that neither test bitmap is held when it is deleted.
    SelectObject(mem, memOld);
    DeleteDC(mem);
    DeleteObject(ddb16);
    DeleteObject(ddb32);
    EXPECT_EQ(SelectObject(screen, compatible), nullptr);
    BITMAP bm {};
    GetObjectW(compatible, sizeof bm, &bm);
    // The bitmap takes its depth from the context it was made for, 16 bits here. It reports no
    // pixel address, since only a DIB section gives direct access to its memory.
    EXPECT_EQ(bm.bmBitsPixel, 16);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_TRUE(DeleteObject(compatible));
    DeleteDC(screen);
    EXPECT_EQ(GetDeviceCaps(first.dc, LOGPIXELSX), 192);
}

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    struct Case {
        HGDIOBJ pen, brush;
        const char* rows[5];
    } cases[] = {
        { pen, brush, { "......", ".rrrr.", ".rbbr.", ".rrrr.", "......" } },
        { pen, GetStockObject(NULL_BRUSH), { "......", ".rrrr.", ".r..r.", ".rrrr.", "......" } },
        // without a pen the figure loses its right column and bottom row
        { GetStockObject(NULL_PEN), brush, { "......", ".bbb..", ".bbb..", "......", "......" } },
    };
    for (const Case& c : cases) {
        Dib d(Kind::Rgb565, 6, 5);
        SelectObject(d.dc, c.pen);
        SelectObject(d.dc, c.brush);
        // The right and bottom edges are exclusive: the outline runs along columns 1 and 4 and
        // rows 1 and 3.
        ASSERT_TRUE(Rectangle(d.dc, 1, 1, 5, 4));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                char want = c.rows[y][x];
                uint16_t expected = want == 'r' ? 0xF800 : want == 'b' ? 0x001F : 0;
                EXPECT_EQ(d.Get16(x, y), expected) << x << "," << y;
            }
        // The pen and brush are shared by the cases and deleted after the loop, which works only
        // if no context still holds them.
        SelectObject(d.dc, GetStockObject(BLACK_PEN));
        SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    }
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmapReadsTheOldPixels)
{
    Dib d(Kind::Rgb565, 5, 1);
    for (int x = 0; x < 5; ++x)
        d.Set16(x, 0, static_cast<uint16_t>(x + 1));
    // Source and target overlap by three pixels. Copying from left to right in place would spread
    // the first value and give 1, 1, 1, 1, 1.
    ASSERT_TRUE(BitBlt(d.dc, 1, 0, 4, 1, d.dc, 0, 0, SRCCOPY));
    std::vector<int> got;
    for (int x = 0; x < 5; ++x)
        got.push_back(d.Get16(x, 0));
    EXPECT_EQ(got, (std::vector<int> { 1, 1, 2, 3, 4 }));
}

TEST(GdiPng, SavedSurfaceReadsBackThroughImageMagick)
{
    Dib d(Kind::Rgb565, 3, 2); // odd width, bottom-up
    SetPixel(d.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(d.dc, 1, 0, RGB(0, 255, 0));
    SetPixel(d.dc, 2, 1, RGB(0, 0, 255));
    std::string path = std::string(VIREKO_BINARY_DIR) + "/gdi-save-test.png";
    BITMAP bm {};
    GetObjectW(d.bitmap, sizeof bm, &bm);
    platform::Surface view;
    // The bitmap is bottom-up, so with two rows the top one starts one stride into the memory, and
    // the negative stride set below leads from there back to the other.
    view.m_pPixels = static_cast<uint8_t*>(d.bits) + bm.bmWidthBytes; // top row
    view.m_nWidth = 3;
    view.m_nHeight = 2;
    view.m_nStride = -bm.bmWidthBytes;
    ASSERT_TRUE(platform::SaveSurfacePng(view, path));
    // A separate program decodes the file and writes three raw bytes per pixel to the pipe, so the
    // check does not depend on this library reading its own format.
    std::string command = "/usr/bin/convert-im6.q16 " + path + " -depth 8 rgb:-";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<int> got;
    // The value is held in an int because EOF must stay distinct from the byte 255.
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        got.push_back(c);
    pclose(pipe);
    // Six pixels of three bytes from the top left: red, green, black, then black, black, blue.
    // Swapped rows or leftover row padding would shift these values.
    EXPECT_EQ(got, (std::vector<int> { 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255 }));
    std::remove(path.c_str());
}

} // namespace
