// Bitmaps, image drawing and scaled copies.

#include "shell/Bitmap.h"

#include "shell/layout.h"
#include "tests/platform/gdi/DibFixture.h"
#include "tests/shell/ImageTesting.h"

#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace imagetest;

namespace {

std::pair<std::u16string, int> Graphics(int nLine)
{
    return { u"Graphics", nLine };
}

using Bgra = std::array<uint8_t, 4>;

// A decoded-style picture: 32 bits BI_RGB, bottom-up, pixel (x, y) from the function as
// blue, green, red, alpha (premultiplied).
CRefPtr<CBitmap> MakePicture(int width, int height, const std::function<Bgra(int, int)>& pixel, bool bHasAlpha)
{
    gditest::BitmapInfo3 info = gditest::MakeInfo(gditest::Kind::Bgra, width, height);
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pBits, nullptr, 0);
    EXPECT_NE(hBitmap, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Bgra p = pixel(x, y);
            std::memcpy(static_cast<uint8_t*>(pBits) + ((height - 1 - y) * width + x) * 4, p.data(), 4);
        }
    CRefPtr<CBitmap> bitmap(new CBitmap);
    bitmap->SetHandle(hBitmap);
    bitmap->SetHasAlpha(bHasAlpha);
    return bitmap;
}

CRefPtr<CBitmap> Uniform(int width, int height, Bgra pixel, bool bHasAlpha)
{
    return MakePicture(width, height, [pixel](int, int) { return pixel; }, bHasAlpha);
}

// Pixel (x, y) of a 32-bit bitmap as its four bytes in memory order.
Bgra BytesAt(CBitmap* pBitmap, int x, int y)
{
    Pixels pixels = DibPixels(pBitmap->GetHandle());
    const uint8_t* p = pixels.At(x, y);
    return { p[0], p[1], p[2], p[3] };
}

// A drawing target: a 32-bit or RGB565 picture of 20 by 20 in a memory context.
struct Target {
    explicit Target(gditest::Kind kind = gditest::Kind::Bgra)
        : dib(kind, 20, 20)
    {
        // Draw through a context of our own on the same bitmap: unselect the fixture's.
        SelectObject(dib.dc, dib.previous);
        graphics = CreateMemoryGraphics(dib.bitmap);
    }
    ~Target()
    {
        graphics = nullptr;
        dib.previous = SelectObject(dib.dc, dib.bitmap);
    }
    Bgra At(int x, int y) const
    {
        std::vector<uint8_t> v = dib.Get32(x, y);
        return { v[0], v[1], v[2], v[3] };
    }
    gditest::Dib dib;
    CRefPtr<CGraphics> graphics;
};

TEST(Bitmap, DownloadedPicturesDecodeOpaqueOrFailWithCode5)
{
    std::string dir = testsupport::ScratchDir();
    Bytes png = MakeImage(dir, "user.png", "-size 7x5 xc:#336699", "PNG24:");
    CRefPtr<CBitmap> bitmap = DecodeImageBytes(png.data(), png.size());
    EXPECT_FALSE(bitmap->HasAlpha());
    EXPECT_TRUE(SameRect(bitmap->GetRect(), { 0, 0, 7, 5 }));
    EXPECT_EQ(BytesAt(bitmap.Get(), 6, 4), (Bgra { 0x99, 0x66, 0x33, 255 }));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { DecodeImageBytes(png.data(), 20); }), Env::ESysInvalidData);
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { DecodeImageBytes("GIF89a..", 8); }), Env::ESysInvalidData);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(SameRect(CBitmap().GetRect(), { 0, 0, 0, 0 }));
}

TEST(DrawImage, DrawsTheSourceClippedToTheClipRectangle)
{
    // Pixel (x, y) of the picture carries its own coordinates.
    CRefPtr<CBitmap> picture = MakePicture(
        6, 4, [](int x, int y) { return Bgra { uint8_t(x), uint8_t(y), 7, 255 }; }, false);
    Target target;
    CGraphics* g = target.graphics.Get();
    // Without a clip rectangle nothing is drawn.
    DrawImage(g, picture.Get(), 0, 0, {});
    EXPECT_FALSE(g->HasDrawn());
    EXPECT_EQ(target.At(0, 0), (Bgra { 0, 0, 0, 0 }));

    g->SetClip({ 0, 0, 20, 20 });
    DrawImage(g, picture.Get(), 2, 3, {});
    EXPECT_TRUE(g->HasDrawn());
    EXPECT_EQ(target.At(2, 3), (Bgra { 0, 0, 7, 255 }));
    EXPECT_EQ(target.At(7, 6), (Bgra { 5, 3, 7, 255 }));
    EXPECT_EQ(target.At(8, 6), (Bgra { 0, 0, 0, 0 }));
    EXPECT_EQ(target.At(7, 7), (Bgra { 0, 0, 0, 0 }));

    // Only the corner inside the clip rectangle, from the matching part of the source.
    g->RestoreClip();
    g->SetClip({ 10, 10, 20, 20 });
    DrawImage(g, picture.Get(), 8, 9, { 1, 1, 5, 4 });
    EXPECT_EQ(target.At(10, 10), (Bgra { 3, 2, 7, 255 }));
    EXPECT_EQ(target.At(11, 11), (Bgra { 4, 3, 7, 255 }));
    EXPECT_EQ(target.At(9, 10), (Bgra { 0, 0, 0, 0 }));
    EXPECT_EQ(target.At(12, 10), (Bgra { 0, 0, 0, 0 })); // past the source's right edge
    EXPECT_EQ(target.At(10, 12), (Bgra { 0, 0, 0, 0 }));
    // A source rectangle reaching out of the picture is cut to it.
    DrawImage(g, picture.Get(), 14, 14, { 4, 2, 30, 30 });
    EXPECT_EQ(target.At(15, 15), (Bgra { 5, 3, 7, 255 }));
    EXPECT_EQ(target.At(16, 15), (Bgra { 0, 0, 0, 0 }));
}

TEST(DrawImage, PicturesWithAlphaBlendOverWhatIsThere)
{
    // Half-transparent red over white: 128 + 255 x 127 / 255 red, 127 green and blue.
    CRefPtr<CBitmap> picture = Uniform(2, 2, { 0, 0, 128, 128 }, true);
    for (gditest::Kind kind : { gditest::Kind::Bgra, gditest::Kind::Rgb565 }) {
        Target target(kind);
        CGraphics* g = target.graphics.Get();
        g->SetFillColor(0xFFFFFFFF, COLOR_MODE_SET);
        g->SetLineColor(0xFFFFFFFF, COLOR_MODE_SET);
        g->DrawRectangle({ 0, 0, 20, 20 });
        g->SetClip({ 0, 0, 20, 20 });
        DrawImage(g, picture.Get(), 1, 1, {});
        COLORREF c = GetPixel(g->GetDC(), 1, 1);
        COLORREF white = GetPixel(g->GetDC(), 3, 3);
        EXPECT_EQ(white, RGB(255, 255, 255));
        EXPECT_EQ(GetRValue(c), 255);
        EXPECT_NEAR(GetGValue(c), 127, kind == gditest::Kind::Bgra ? 1 : 4);
        EXPECT_NEAR(GetBValue(c), 127, kind == gditest::Kind::Bgra ? 1 : 4);
    }
}

TEST(DrawImage, TheOpaqueFormIgnoresAlphaAndTheClipRectangle)
{
    CRefPtr<CBitmap> picture = Uniform(3, 3, { 0, 0, 64, 64 }, true);
    Target target;
    CGraphics* g = target.graphics.Get();
    DrawImageOpaque(g, picture.Get(), 1, 1, {});
    EXPECT_TRUE(g->HasDrawn());
    EXPECT_EQ(target.At(3, 3), (Bgra { 0, 0, 64, 64 }));
    // The device context's own clip still holds (the second level selects it).
    g->SetClip({ 0, 0, 20, 20 });
    g->SetClip({ 10, 10, 20, 20 });
    DrawImageOpaque(g, picture.Get(), 9, 9, { 0, 0, 2, 2 });
    EXPECT_EQ(target.At(9, 9), (Bgra { 0, 0, 0, 0 }));
    EXPECT_EQ(target.At(10, 10), (Bgra { 0, 0, 64, 64 }));
    EXPECT_EQ(target.At(11, 11), (Bgra { 0, 0, 0, 0 }));
}

TEST(DrawImage, EmptyPicturesAndMissingContexts)
{
    CRefPtr<CGraphics> none(new CGraphics);
    CRefPtr<CBitmap> empty(new CBitmap);
    CRefPtr<CBitmap> picture = Uniform(2, 2, { 1, 2, 3, 255 }, false);
    DrawImage(none.Get(), empty.Get(), 0, 0, {});
    DrawImageOpaque(none.Get(), empty.Get(), 0, 0, {});
    DrawImage(none.Get(), nullptr, 0, 0, {});
    EXPECT_EQ(testsupport::PanicOf([&] { DrawImage(none.Get(), picture.Get(), 0, 0, {}); }), Graphics(672));
    EXPECT_EQ(testsupport::PanicOf([&] { DrawImageOpaque(none.Get(), picture.Get(), 0, 0, {}); }), Graphics(738));
    // A bitmap is selected into one context at a time: drawing it from inside its own
    // context fails with code 7.
    Target target;
    CRefPtr<CGraphics> busy = CreateMemoryGraphics(picture->GetHandle());
    target.graphics->SetClip({ 0, 0, 20, 20 });
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { DrawImage(target.graphics.Get(), picture.Get(), 0, 0, {}); }), Env::ESysFailure);
}

TEST(Scaling, FitPlacementKeepsTheAspectAndCentres)
{
    struct Case {
        int sw, sh, w, h;
        RECT picture, bar0, bar1;
    };
    // 100 x 50 in 40 x 40: 40 / 50 would make it 80 wide, so the scale is 40 / 100.
    // 50 x 100 in 40 x 40: 40 / 100 makes it 20 wide, centred at 10.
    // 3 x 2 in 10 x 10: 10 / 3, so 10 by 20/3, top 5 - 10/3 -> 1, bottom 1 2/3 + 6 2/3 + 1/2 -> 8.
    for (const Case& c : { Case { 100, 50, 40, 40, { 0, 10, 40, 30 }, { 0, 0, 40, 10 }, { 0, 30, 40, 40 } },
             Case { 50, 100, 40, 40, { 10, 0, 30, 40 }, { 0, 0, 10, 40 }, { 30, 0, 40, 40 } },
             Case { 3, 2, 10, 10, { 0, 1, 10, 8 }, { 0, 0, 10, 1 }, { 0, 8, 10, 10 } },
             Case { 7, 7, 7, 7, { 0, 0, 7, 7 }, { 0, 0, 0, 7 }, { 7, 0, 7, 7 } } }) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h);
        TFitPlacement fit = FitPlacement(c.sw, c.sh, c.w, c.h);
        EXPECT_TRUE(SameRect(fit.m_rcPicture, c.picture));
        EXPECT_TRUE(SameRect(fit.m_rcBars[0], c.bar0));
        EXPECT_TRUE(SameRect(fit.m_rcBars[1], c.bar1));
    }
}

TEST(Scaling, FittedCopiesHaveOpaqueWhiteBars)
{
    const Bgra colour { 10, 20, 30, 255 };
    for (bool bAlpha : { false, true }) {
        SCOPED_TRACE(bAlpha);
        CRefPtr<CBitmap> picture = Uniform(100, 50, colour, bAlpha);
        for (bool bSmooth : { true, false }) {
            CRefPtr<CScaledBitmap> fitted = ScaleBitmapInto(picture.Get(), { 0, 0, 40, 40 }, SCALE_FIT, bSmooth);
            EXPECT_TRUE(fitted->HasAlpha());
            EXPECT_EQ(fitted->GetSourceWidth(), 100);
            EXPECT_EQ(fitted->GetSourceHeight(), 50);
            EXPECT_EQ(fitted->GetResultWidth(), 40);
            EXPECT_EQ(fitted->GetResultHeight(), 40);
            EXPECT_TRUE(SameRect(fitted->GetRect(), { 0, 0, 40, 40 }));
            // Memory order of a scaled copy: red, green, blue, alpha.
            for (auto [x, y] : { std::pair { 0, 0 }, { 39, 9 }, { 20, 30 }, { 0, 39 } })
                EXPECT_EQ(BytesAt(fitted.Get(), x, y), (Bgra { 255, 255, 255, 255 })) << x << "," << y;
            for (auto [x, y] : { std::pair { 0, 10 }, { 39, 29 }, { 20, 20 } })
                EXPECT_EQ(BytesAt(fitted.Get(), x, y), (Bgra { 30, 20, 10, 255 })) << x << "," << y;
        }
    }
}

TEST(Scaling, ModesSizesAndAlpha)
{
    // The picture: opaque blue on the left half, transparent on the right.
    CRefPtr<CBitmap> picture = MakePicture(
        4, 2, [](int x, int) { return x < 2 ? Bgra { 200, 0, 0, 255 } : Bgra { 0, 0, 0, 0 }; }, true);
    // Stretch: the box's size, the picture's alpha kept.
    CRefPtr<CScaledBitmap> stretched = StretchImage(picture.Get(), { 5, 5, 13, 9 }, SCALE_STRETCH);
    EXPECT_TRUE(SameRect(stretched->GetRect(), { 0, 0, 8, 4 }));
    EXPECT_TRUE(stretched->HasAlpha());
    EXPECT_EQ(BytesAt(stretched.Get(), 3, 3), (Bgra { 0, 0, 200, 255 }));
    EXPECT_EQ(BytesAt(stretched.Get(), 4, 0), (Bgra { 0, 0, 0, 0 }));
    // Natural size whatever the box, as long as it is not empty.
    CRefPtr<CScaledBitmap> natural = ScaleImage(picture.Get(), { 0, 0, 1, 1 }, SCALE_NATURAL);
    EXPECT_TRUE(SameRect(natural->GetRect(), { 0, 0, 4, 2 }));
    EXPECT_EQ(natural->GetResultWidth(), 4);
    EXPECT_EQ(BytesAt(natural.Get(), 1, 1), (Bgra { 0, 0, 200, 255 }));
    // Without alpha every pixel of the copy is opaque, the transparent ones black.
    picture->SetHasAlpha(false);
    CRefPtr<CScaledBitmap> opaque = StretchImage(picture.Get(), { 0, 0, 8, 2 }, SCALE_STRETCH);
    EXPECT_FALSE(opaque->HasAlpha());
    EXPECT_EQ(BytesAt(opaque.Get(), 7, 1), (Bgra { 0, 0, 0, 255 }));
    EXPECT_EQ(BytesAt(opaque.Get(), 0, 1), (Bgra { 0, 0, 200, 255 }));

    // Empty pictures and boxes without area give empty copies.
    CRefPtr<CBitmap> empty(new CBitmap);
    for (CRefPtr<CScaledBitmap> copy : { ScaleImage(empty.Get(), { 0, 0, 10, 10 }, SCALE_STRETCH),
             ScaleImage(picture.Get(), { 0, 0, 0, 10 }, SCALE_NATURAL),
             StretchImage(picture.Get(), { 10, 10, 5, 20 }, SCALE_FIT) }) {
        EXPECT_TRUE(copy->IsEmpty());
        EXPECT_EQ(copy->GetSourceWidth() | copy->GetSourceHeight() | copy->GetResultWidth() | copy->GetResultHeight(),
            0);
    }
}

TEST(Scaling, AveragePassesOfABoxFilter)
{
    // 480 wide into 120: four passes, weights 255, 127, 85, 63, each from one source
    // pixel further right onto a destination 120 x (480 - dx) / 480 wide.
    std::vector<TAveragePass> passes = AveragePasses({ 0, 0, 120, 10 }, { 0, 0, 480, 10 });
    ASSERT_EQ(passes.size(), 4u);
    const BYTE alphas[] = { 255, 127, 85, 63 };
    const LONG widths[] = { 120, 119, 119, 119 };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(passes[i].m_nAlpha, alphas[i]);
        EXPECT_TRUE(SameRect(passes[i].m_rcDest, { 0, 0, widths[i], 10 }));
        EXPECT_TRUE(SameRect(passes[i].m_rcSource, { LONG(i), 0, 480, 10 }));
    }
    // Both axes: rows outside, columns inside.
    passes = AveragePasses({ 2, 3, 12, 13 }, { 5, 5, 25, 35 });
    ASSERT_EQ(passes.size(), 6u);
    EXPECT_EQ(passes[5].m_nAlpha, 42);
    EXPECT_TRUE(SameRect(passes[2].m_rcDest, { 2, 3, 12, 12 })); // 10 x 29 / 30 = 9 high
    EXPECT_TRUE(SameRect(passes[2].m_rcSource, { 5, 6, 25, 35 }));
    EXPECT_TRUE(SameRect(passes[3].m_rcSource, { 6, 6, 25, 35 }));
    // Not smaller than the source: one plain pass.
    passes = AveragePasses({ 0, 0, 50, 50 }, { 0, 0, 30, 40 });
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].m_nAlpha, 255);
    // Past the 255th pass the weight is 0 and nothing would change.
    EXPECT_EQ(AveragePasses({ 0, 0, 1, 1 }, { 0, 0, 4096, 4096 }).size(), 255u);
}

TEST(Scaling, SmoothingAveragesWhatStretchingPicks)
{
    // Black and white columns, 480 wide, into 120: each destination pixel covers two of
    // each. Stretching picks one column; smoothing gives the grey between.
    CRefPtr<CBitmap> stripes = MakePicture(
        480, 4, [](int x, int) { return x % 2 ? Bgra { 255, 255, 255, 255 } : Bgra { 0, 0, 0, 255 }; }, false);
    CRefPtr<CScaledBitmap> picked = StretchImage(stripes.Get(), { 0, 0, 120, 4 }, SCALE_STRETCH);
    CRefPtr<CScaledBitmap> smoothed = ScaleImage(stripes.Get(), { 0, 0, 120, 4 }, SCALE_STRETCH);
    for (int x : { 0, 1, 30, 60 }) {
        SCOPED_TRACE(x);
        EXPECT_EQ(BytesAt(picked.Get(), x, 2), (Bgra { 0, 0, 0, 255 }));
        Bgra grey = BytesAt(smoothed.Get(), x, 2);
        EXPECT_NEAR(grey[0], 128, 4);
        EXPECT_EQ(grey[0], grey[1]);
        EXPECT_EQ(grey[1], grey[2]);
        EXPECT_EQ(grey[3], 255);
    }
    // A uniform picture keeps its colour through the passes.
    CRefPtr<CBitmap> flat = Uniform(90, 60, { 40, 80, 160, 255 }, true);
    CRefPtr<CScaledBitmap> small = ScaleImage(flat.Get(), { 0, 0, 30, 20 }, SCALE_STRETCH);
    Bgra p = BytesAt(small.Get(), 10, 10);
    EXPECT_NEAR(p[0], 160, 2);
    EXPECT_NEAR(p[1], 80, 2);
    EXPECT_NEAR(p[2], 40, 2);
    EXPECT_NEAR(p[3], 255, 2);
}

} // namespace
