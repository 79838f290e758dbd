// The image layer: the alpha table, blending into the RGB565 back buffer (values worked out
// by hand from t[a][x] = a * x / 255, blend(d, s, a) = d - t[a][d] + t[a][s], channels
// widened as red x 8, green x 4, blue x 8), the global alpha, rectangle fills and dimming,
// clipping (hostile rectangles run under the sanitizers), loads and their traces, the
// highlight frame and the screen capture.

#include "framework/CIImage.h"
#include "framework/CImageBorder.h"
#include "framework/CScreenCapture.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/platform/gdi/DibFixture.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using namespace fwtest;

const std::string kImageMagick = "/usr/bin/convert-im6.q16";

class ImageLayer : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_hWnd = MakeWindow();
    }

    // A picture made by ImageMagick, put in the device root; its handset path.
    std::u16string Picture(const std::string& name, const std::string& arguments)
    {
        std::string host = m_pDevice->DeviceRoot() + "/" + name;
        auto made = testsupport::RunCommand("mkdir -p " + testsupport::Quote(m_pDevice->DeviceRoot()) + " && "
            + kImageMagick + " " + arguments + " " + testsupport::Quote("PNG32:" + host) + " 2>&1");
        EXPECT_EQ(made.nStatus, 0) << made.out;
        return u"\\" + platform::Utf8ToUtf16(name);
    }

    HWND m_hWnd { nullptr };
};

TEST_F(ImageLayer, TheAlphaTableHoldsTheTruncatedProducts)
{
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(AlphaTableEntry(255, x), static_cast<uint32_t>(x));
        EXPECT_EQ(AlphaTableEntry(0, x), 0u);
    }
    EXPECT_EQ(AlphaTableEntry(128, 255), 128u);
    EXPECT_EQ(AlphaTableEntry(1, 254), 0u);
    EXPECT_EQ(AlphaTableEntry(200, 100), 78u); // 20000 / 255
}

TEST_F(ImageLayer, HalfTransparentRedBlendsOverBlackAndWhite)
{
    CIImage image;
    ASSERT_EQ(image.Load(Picture("red.png", "-size 1x1 xc:'rgba(255,0,0,0.5019607843)'").c_str()), S_OK);
    CBackBuffer frame(m_hWnd);
    RECT dst { 5, 7, 6, 8 };
    frame.Fill(0x0000);
    EXPECT_EQ(image.Draw(frame.Dc(), &dst, nullptr, TRUE), S_OK);
    EXPECT_EQ(frame.At(5, 7), 0x8000);
    EXPECT_EQ(frame.At(4, 7), 0x0000);
    // White widens to 248, 252, 248: red 248 - 124 + 128 = 252, green 252 - 126 = 126,
    // blue 248 - 124 = 124.
    frame.Fill(0xFFFF);
    image.Draw(frame.Dc(), &dst, nullptr, TRUE);
    EXPECT_EQ(frame.At(5, 7), 0xFBEF);
    EXPECT_EQ(frame.At(5, 7), Pack565(252, 126, 124));
}

TEST_F(ImageLayer, TheGlobalAlphaFadesEveryBlendAndAtZeroKeepsTheBuffer)
{
    CIImage image;
    ASSERT_EQ(image.Load(Picture("white.png", "-size 2x2 xc:white").c_str()), S_OK);
    CBackBuffer frame(m_hWnd);
    RECT dst { 0, 0, 2, 2 };
    EXPECT_EQ(SetGlobalAlpha(300), 300);
    EXPECT_EQ(GetGlobalAlpha(), 255);
    EXPECT_EQ(SetGlobalAlpha(-5), -5);
    EXPECT_EQ(GetGlobalAlpha(), 0);
    frame.Fill(0x1234);
    image.Draw(frame.Dc(), &dst, nullptr, FALSE);
    image.Draw(frame.Dc(), &dst, nullptr, TRUE);
    EXPECT_EQ(frame.At(0, 0), 0x1234);
    EXPECT_EQ(frame.At(1, 1), 0x1234);
    // At 128 an opaque white pixel blends with a = t[128][255] = 128 and colour 128 over
    // black: t[128][128] = 64 in every channel.
    SetGlobalAlpha(128);
    frame.Fill(0x0000);
    image.Draw(frame.Dc(), &dst, nullptr, FALSE);
    EXPECT_EQ(frame.At(1, 0), Pack565(64, 64, 64));
    SetGlobalAlpha(255);
    // Opaque without forcing: through the platform, the plain colour.
    image.Draw(frame.Dc(), &dst, nullptr, FALSE);
    EXPECT_EQ(frame.At(1, 1), 0xFFFF);
}

TEST_F(ImageLayer, RectanglesDimBlendAndFill)
{
    CBackBuffer frame(m_hWnd);
    RECT rect { 10, 10, 20, 20 };
    frame.Fill(0xFFFF);
    // Dimming with alpha 0 or 255 changes nothing.
    BlendRect(frame.Dc(), &rect, 0x00000000, TRUE);
    BlendRect(frame.Dc(), &rect, 0xFF000000, TRUE);
    EXPECT_EQ(frame.At(15, 15), 0xFFFF);
    // At 128: t[128][248] = 124, t[128][252] = 126.
    BlendRect(frame.Dc(), &rect, 0x80000000, TRUE);
    EXPECT_EQ(frame.At(10, 10), Pack565(124, 126, 124));
    EXPECT_EQ(frame.At(19, 19), Pack565(124, 126, 124));
    EXPECT_EQ(frame.At(20, 19), 0xFFFF);
    EXPECT_EQ(frame.At(9, 10), 0xFFFF);
    // A colour at alpha 64 over black: t[64][255] = 64 in red.
    frame.Fill(0x0000);
    BlendRect(frame.Dc(), &rect, 0x40FF0000, FALSE);
    EXPECT_EQ(frame.At(12, 12), Pack565(64, 0, 0));
    // Opaque: the platform fills; FillSolid takes a colour reference.
    FillSolid(frame.Dc(), &rect, RGB(0, 0, 255));
    EXPECT_EQ(frame.At(12, 12), 0x001F);
    // Under a global alpha of 51 the fill blends blue t[51][255] = 51 with alpha 51.
    frame.Fill(0x0000);
    SetGlobalAlpha(51);
    FillSolid(frame.Dc(), &rect, RGB(0, 0, 255));
    EXPECT_EQ(frame.At(12, 12), Pack565(0, 0, 10)); // t[51][51] = 2601 / 255
    SetGlobalAlpha(255);
}

TEST_F(ImageLayer, ABlockAtTheClipsLastColumnOrRowDrawsNothing)
{
    CIImage image;
    ASSERT_EQ(image.Load(Picture("green.png", "-size 4x4 xc:'rgba(0,255,0,0.5)'").c_str()), S_OK);
    CBackBuffer frame(m_hWnd);
    frame.Fill(0x0000);
    IntersectClipRect(frame.Dc(), 0, 0, 100, 100);
    RECT atLastColumn { 99, 10, 103, 14 }, atLastRow { 10, 99, 14, 103 }, inside { 98, 10, 102, 14 };
    image.Draw(frame.Dc(), &atLastColumn, nullptr, TRUE);
    image.Draw(frame.Dc(), &atLastRow, nullptr, TRUE);
    EXPECT_EQ(frame.At(99, 10), 0x0000);
    EXPECT_EQ(frame.At(10, 99), 0x0000);
    image.Draw(frame.Dc(), &inside, nullptr, TRUE);
    EXPECT_NE(frame.At(98, 10), 0x0000);
    EXPECT_NE(frame.At(99, 10), 0x0000);
    EXPECT_EQ(frame.At(100, 10), 0x0000);
}

TEST_F(ImageLayer, AnEmptyDestinationDrawsNothing)
{
    CIImage image;
    ASSERT_EQ(image.Load(Picture("opaque.png", "-size 4x4 xc:red").c_str()), S_OK);
    CBackBuffer frame(m_hWnd);
    RECT const empty[] = { { 20, 20, 20, 20 }, { 20, 20, 30, 20 }, { 20, 20, 20, 30 }, { 30, 30, 20, 20 } };
    RECT const source { 0, 0, 4, 4 };
    // Fresh, then with a bitmap cached at 10 x 10 by a draw elsewhere.
    for (bool bCached : { false, true }) {
        if (bCached) {
            RECT elsewhere { 200, 200, 210, 210 };
            ASSERT_EQ(image.Draw(frame.Dc(), &elsewhere, nullptr, TRUE), S_OK);
            ASSERT_EQ(frame.At(205, 205), 0xF800);
        }
        for (const RECT& dst : empty) {
            for (BOOL bForce : { TRUE, FALSE }) {
                for (const RECT* pSrc : { static_cast<const RECT*>(nullptr), &source }) {
                    frame.Fill(0x0000);
                    image.Draw(frame.Dc(), &dst, pSrc, bForce);
                    for (int y = 0; y < 60; ++y)
                        for (int x = 0; x < 60; ++x)
                            ASSERT_EQ(frame.At(x, y), 0x0000) << "cached " << bCached << " force " << bForce
                                                              << " source " << (pSrc != nullptr) << " at " << x
                                                              << "," << y << " dst " << dst.left << "," << dst.top
                                                              << "," << dst.right << "," << dst.bottom;
                }
            }
        }
    }
}

TEST_F(ImageLayer, HostileRectanglesStayInsideTheBufferAndTheBitmap)
{
    CIImage image;
    ASSERT_EQ(image.Load(Picture("blue.png", "-size 3x3 xc:'rgba(0,0,255,0.5)'").c_str()), S_OK);
    CBackBuffer frame(m_hWnd);
    frame.Fill(0x0000);
    RECT dst { 0, 0, 3, 3 };
    ASSERT_EQ(image.Draw(frame.Dc(), &dst, nullptr, TRUE), S_OK);
    frame.Fill(0x0000);
    // Sources larger than the 3 x 3 bitmap, before it or far beyond it.
    struct Case {
        RECT dst;
        RECT src;
    } const cases[] = {
        { { 0, 0, 3, 3 }, { 0, 0, 1000, 1000 } },
        { { 50, 50, 53, 53 }, { -40, -40, 3, 3 } },
        { { 0, 0, 3, 3 }, { 2, 2, 2000000000, 2000000000 } },
        { { INT_MIN, INT_MIN, 0, 0 }, { INT_MIN, INT_MIN, INT_MAX, INT_MAX } },
        { { 470, 790, 480, 800 }, { INT_MAX - 1, 0, INT_MAX, 5 } },
        { { -5, -5, 0, 0 }, { 0, 0, 10, 10 } },
    };
    for (const Case& c : cases) {
        image.DrawAlpha(frame.Dc(), &c.dst, &c.src);
        BlendRect(frame.Dc(), &c.dst, 0x80FFFFFF, FALSE);
        BlendRect(frame.Dc(), &c.src, 0x80FFFFFF, TRUE);
    }
    // A drawing target whose clip box is larger than the back buffer: the block is held to
    // the buffer.
    gditest::Dib wide(gditest::Kind::Rgb565, 1000, 1000);
    RECT corner { 470, 790, 490, 810 }, source { 0, 0, 20, 20 };
    image.DrawAlpha(wide.dc, &corner, &source);
    BlendRect(wide.dc, &corner, 0x80FFFFFF, FALSE);
    // What lies inside both the buffer and the bitmap was still drawn.
    EXPECT_NE(frame.At(0, 0), 0x0000);
    EXPECT_NE(frame.At(2, 2), 0x0000);
    EXPECT_NE(frame.At(479, 799), 0x0000);
}

// Dimming and blending a rectangle, against the rule written out pixel by pixel: on back
// buffers of odd sizes (rows padded to four bytes, the padding never touched), rectangles
// inside, across and beyond the clip box, every alpha, several global alphas, and pixels of
// every colour. The menu darkens the whole screen this way on every frame.
TEST_F(ImageLayer, RectanglesDimAndBlendEveryPixelByTheRule)
{
    struct Case {
        int nWidth, nHeight;
        RECT rect;
        RECT clip; // empty: none
    } const cases[] = {
        { 1, 1, { 0, 0, 1, 1 }, {} },
        { 3, 5, { -2, -1, 9, 9 }, {} },
        { 17, 11, { 2, 3, 16, 10 }, {} },
        { 17, 11, { 0, 0, 17, 11 }, { 3, 2, 15, 9 } },
        { 61, 7, { 5, -3, 70, 5 }, { 0, 1, 60, 7 } },
        { 61, 7, { 59, 0, 61, 7 }, { 0, 0, 60, 7 } }, // starts at the clip's last column
    };
    uint32_t seed = 12345;
    auto random = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight << " rect " << c.rect.left << "," << c.rect.top
                                        << "," << c.rect.right << "," << c.rect.bottom);
        HWND hWnd = CreateWindowW(u"FrameworkTestWindow", u"", WS_VISIBLE, 0, 0, c.nWidth, c.nHeight, nullptr,
            nullptr, nullptr, nullptr);
        CBackBuffer frame(hWnd);
        ASSERT_EQ(frame.Width(), c.nWidth);
        ASSERT_EQ(frame.Height(), c.nHeight);
        int const stride = CIImage::GetBackStride();
        ASSERT_GE(stride, c.nWidth);
        ASSERT_EQ(stride % 2, 0);
        RECT clip { 0, 0, c.nWidth, c.nHeight };
        if (c.clip.right > c.clip.left) {
            clip = c.clip;
            IntersectClipRect(frame.Dc(), clip.left, clip.top, clip.right, clip.bottom);
        }
        // The block: from the rectangle's corner at its size, held to the clip box, nothing
        // when it starts at or past the clip's last column or row.
        int const x = c.rect.left, y = c.rect.top, w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
        bool const bDraws = !(x >= clip.right - 1 || y >= clip.bottom - 1 || x + w <= clip.left || y + h <= clip.top);
        int const x0 = std::max(x, clip.left), x1 = std::min(x + w - 1, clip.right - 1);
        int const y0 = std::max(y, clip.top), y1 = std::min(y + h - 1, clip.bottom - 1);
        uint16_t* const pPixels = CIImage::GetBackPixels();
        size_t const nPixels = size_t(stride) * c.nHeight;
        for (int nGlobal : { 255, 254, 128, 1 }) {
            SetGlobalAlpha(nGlobal);
            for (unsigned nAlpha = 0; nAlpha < 256; ++nAlpha) {
                for (BOOL bDim : { TRUE, FALSE }) {
                    std::vector<uint16_t> before(nPixels);
                    for (uint16_t& q : before)
                        q = static_cast<uint16_t>(random());
                    before[0] = 0xFFFF;
                    before[nPixels - 1] = 0x0000;
                    std::copy(before.begin(), before.end(), pPixels);
                    uint32_t const colour = random() & 0xFFFFFF;
                    unsigned a = nAlpha;
                    if (nGlobal < 255)
                        a = a * nGlobal / 255;
                    if (!bDim && a == 255)
                        continue; // an opaque fill goes through the platform
                    BlendRect(frame.Dc(), &c.rect, (nAlpha << 24) | colour, bDim);
                    for (size_t i = 0; i < nPixels; ++i) {
                        int const px = static_cast<int>(i % stride), py = c.nHeight - 1 - static_cast<int>(i / stride);
                        uint16_t const q = before[i];
                        uint16_t expected = q;
                        if (bDraws && px >= x0 && px <= x1 && py >= y0 && py <= y1 && a > 0 && a < 255) {
                            unsigned const d[3] = { ((q >> 11) & 0x1F) * 8u, ((q >> 5) & 0x3F) * 4u, (q & 0x1F) * 8u };
                            unsigned const s[3] = { (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF };
                            unsigned out[3];
                            for (int k = 0; k < 3; ++k)
                                out[k] = bDim ? a * d[k] / 255 : d[k] - a * d[k] / 255 + a * (nGlobal * s[k] / 255) / 255;
                            expected = static_cast<uint16_t>(((out[0] & 0xF8) << 8) | ((out[1] & 0xFC) << 3) | (out[2] >> 3));
                        }
                        ASSERT_EQ(pPixels[i], expected) << "pixel " << px << "," << py << " was " << q << " alpha " << nAlpha
                                                        << " global " << nGlobal << " dim " << bDim << " colour " << colour;
                    }
                }
            }
        }
        SetGlobalAlpha(255);
        DestroyWindow(hWnd);
    }
}

TEST_F(ImageLayer, TheFadeBlendsTheOldScreenOverTheNewPixelByPixel)
{
    uint16_t oldScreen[4] = { 0xFFFF, 0xF800, 0x0000, 0x07E0 };
    uint16_t newScreen[4] = { 0x0000, 0x001F, 0xFFFF, 0x07E0 };
    RECT rect { 0, 0, 2, 2 };
    ASSERT_EQ(CIImage::AlphaBlend(newScreen, &rect, newScreen, oldScreen, 205), S_OK);
    // Old white over new black at 205: each channel t[205][d] - ... = t[205][248] = 199,
    // t[205][252] = 202.
    EXPECT_EQ(newScreen[0], Pack565(199, 202, 199));
    // Old red over new blue: red t[205][248] = 199, blue 248 - 199 = 49.
    EXPECT_EQ(newScreen[1], Pack565(199, 0, 49));
    EXPECT_EQ(newScreen[2], Pack565(248 - 199, 252 - 202, 248 - 199));
    EXPECT_EQ(newScreen[3], 0x07E0);
    pt::DebugCapture capture;
    EXPECT_EQ(CIImage::AlphaBlend(nullptr, &rect, newScreen, oldScreen, 5), E_FAIL);
    EXPECT_EQ(CIImage::AlphaBlend(newScreen, nullptr, newScreen, oldScreen, 5), E_FAIL);
    EXPECT_TRUE(capture.Contains("CIImage::AlphaBlend..Error CPR(pDst)"));
    EXPECT_TRUE(capture.Contains("CIImage::AlphaBlend..Error CPR(prcDraw)"));
}

TEST_F(ImageLayer, ResourcePicturesLoadAndAFailedLoadTracesItsIdAndTheResult)
{
    CIImage image;
    ASSERT_EQ(image.Load(GetImageInstance(), 645), S_OK);
    EXPECT_TRUE(image.IsLoaded());
    EXPECT_EQ(image.GetResourceID(), 645u);
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(image.GetHeight(), 8);

    pt::DebugCapture capture;
    CIImage missing;
    EXPECT_EQ(missing.Load(GetImageInstance(), 1), E_FAIL);
    EXPECT_EQ(missing.GetResourceID(), 1u);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find(u"[Vireko.exe]CIImage::LoadResourceImage..Error CPR(hRsrc):.\\ImageUtil line "), std::u16string::npos);
    EXPECT_EQ(lines[1], u"[Vireko.exe]CIImage::Load..ResourceID(1): ");
    EXPECT_EQ(lines[2], u"[Vireko.exe]PrintHR..Unspecified error.\r\n");
    EXPECT_EQ(lines[3].rfind(u"[Vireko.exe]PrintHR..ERROR:-2147467259 CurrentMemUsage:", 0), 0u);
    capture.Clear();
    EXPECT_EQ(missing.Load(static_cast<HINSTANCE>(nullptr), 645u), E_FAIL);
    EXPECT_TRUE(capture.Contains("CIImage::Load..Error CPR(hInst)"));
    capture.Clear();
    // A value whose load failed tries again at its next draw: now with the instance.
    CBackBuffer frame(m_hWnd);
    RECT dst { 0, 0, 8, 8 };
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.Draw(frame.Dc(), &dst, nullptr, TRUE), S_OK);
    EXPECT_TRUE(missing.IsLoaded());
    // One that cannot load draws nothing and says so at every draw.
    CIImage absent;
    absent.Load(GetImageInstance(), 2);
    capture.Clear();
    EXPECT_EQ(absent.Draw(frame.Dc(), &dst, nullptr, TRUE), E_FAIL);
    EXPECT_TRUE(capture.Contains("CIImage::Load..ResourceID(2): "));
    EXPECT_TRUE(capture.Contains("CIImage::Draw..Error CPR(value->m_pImg)"));
    // A value that holds nothing fails quietly.
    CIImage empty;
    capture.Clear();
    EXPECT_EQ(empty.Draw(frame.Dc(), &dst, nullptr, TRUE), E_FAIL);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(ImageLayer, AFileThatIsNoPictureTracesItsPathWhateverItsLength)
{
    CTempDevice::WriteHostFile(m_pDevice->DeviceRoot() + "/bad.png", "not a png");
    pt::DebugCapture capture;
    CIImage image;
    EXPECT_TRUE(FAILED(image.Load(u"\\bad.png")));
    EXPECT_TRUE(capture.Contains("[Vireko.exe]CIImage::Load..\\bad.png: "));
    EXPECT_TRUE(capture.Contains("PrintHR..The data is not valid."));
    std::u16string longPath = u"\\" + std::u16string(3000, u'd') + u".png";
    EXPECT_TRUE(FAILED(image.Load(longPath.c_str())));
    EXPECT_EQ(image.Load(static_cast<LPCWSTR>(nullptr)), E_FAIL);
    EXPECT_TRUE(capture.Contains("CIImage::Load..Error CPR(wszPath)"));
}

TEST_F(ImageLayer, ABitmapIsDrawnStretchedAsItIs)
{
    gditest::Dib source(gditest::Kind::Rgb565, 2, 1);
    source.Set16(0, 0, 0xF800);
    source.Set16(1, 0, 0x001F);
    // A bitmap is selected into one context at a time: the fixture lets go of it.
    SelectObject(source.dc, source.previous);
    // The value keeps the bitmap's handle; the test keeps the bitmap.
    CIImage image;
    EXPECT_EQ(image.Load(source.bitmap, FALSE), S_OK);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_TRUE(image.IsLoaded());
    CBackBuffer frame(m_hWnd);
    RECT dst { 0, 0, 4, 2 };
    image.Draw(frame.Dc(), &dst, nullptr, FALSE);
    EXPECT_EQ(frame.At(1, 1), 0xF800);
    EXPECT_EQ(frame.At(2, 0), 0x001F);
    pt::DebugCapture capture;
    EXPECT_EQ(image.Load(static_cast<HBITMAP>(nullptr), FALSE), E_FAIL);
    EXPECT_TRUE(capture.Contains("CIImage::Load..Error CPR(hbitmap)"));
}

TEST_F(ImageLayer, TheBackBufferIsTheWindowsSizeInRgb565BottomUp)
{
    pt::DebugCapture capture;
    HDC hdc = GetDC(m_hWnd);
    EXPECT_EQ(CIImage::CreateMemDC(nullptr, hdc), nullptr);
    EXPECT_EQ(CIImage::CreateMemDC(m_hWnd, nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("CIImage::CreateMemDC..Error CPR(hWnd)"));
    EXPECT_TRUE(capture.Contains("CIImage::CreateMemDC..Error CPR(hdc)"));
    HDC hMem = CIImage::CreateMemDC(m_hWnd, hdc);
    ASSERT_NE(hMem, nullptr);
    EXPECT_EQ(CIImage::GetBackWidth(), 480);
    EXPECT_EQ(CIImage::GetBackHeight(), 800);
    // The pixel (x, y) lies at (height - y - 1) x width + x.
    SetPixel(hMem, 3, 0, RGB(255, 0, 0));
    EXPECT_EQ(CIImage::GetBackPixels()[799 * 480 + 3], 0xF800);
    CIImage::DeleteMemDC(hMem);
    EXPECT_EQ(CIImage::GetBackPixels(), nullptr);
    CIImage::DeleteMemDC(nullptr);
    EXPECT_TRUE(capture.Contains("CIImage::DeleteMemDC..Error CPR(hMemDC)"));
    ReleaseDC(m_hWnd, hdc);
}

TEST_F(ImageLayer, TheHighlightFrameOverlapsItsCornersOnANarrowRectangleAndSkipsTheEdges)
{
    CImageBorder border;
    RECT rect { 10, 10, 22, 40 };
    CBackBuffer frame(m_hWnd);
    frame.Fill(0x0000);
    border.Draw(frame.Dc(), &rect);
    EXPECT_EQ(frame.At(10, 10), 0x0000) << "nothing before it is loaded";
    border.Load(643, 644, 645, 646, 647, 648);
    ASSERT_TRUE(border.IsLoaded());
    EXPECT_EQ(border.Image(CImageBorder::EDGE_HORIZONTAL).GetWidth(), 8);
    border.Draw(frame.Dc(), &rect);
    // The top and bottom edges would be 22 - 8 - (10 + 8) = -4 wide: never drawn, so the
    // edge image keeps its own size; the side edges were stretched to 30 - 16 = 14.
    EXPECT_EQ(border.Image(CImageBorder::EDGE_HORIZONTAL).GetWidth(), 8);
    EXPECT_EQ(border.Image(CImageBorder::EDGE_HORIZONTAL).GetHeight(), 3);
    EXPECT_EQ(border.Image(CImageBorder::EDGE_VERTICAL).GetHeight(), 14);
    EXPECT_EQ(border.Image(CImageBorder::TOP_LEFT).GetWidth(), 8);
    // A second load changes nothing.
    border.Load(1, 1, 1, 1, 1, 1);
    EXPECT_EQ(border.Image(CImageBorder::TOP_LEFT).GetResourceID(), 645u);
    EXPECT_EQ(&GetHighlightBorder(), &GetHighlightBorder());
}

TEST_F(ImageLayer, TheScreenCaptureCopiesTheWindowInTheBackBuffersFormat)
{
    HDC hdc = GetDC(m_hWnd);
    SetPixel(hdc, 0, 0, RGB(255, 0, 0));
    SetPixel(hdc, 1, 799, RGB(0, 0, 255));
    ReleaseDC(m_hWnd, hdc);
    CScreenCapture capture;
    capture.Capture(m_hWnd, false);
    ASSERT_NE(capture.m_pPixels, nullptr);
    EXPECT_EQ(capture.m_pPixels[799 * 480 + 0], 0xF800);
    EXPECT_EQ(capture.m_pPixels[1], 0x001F);
    capture.Capture(m_hWnd, true);
    EXPECT_EQ(capture.m_pPixels[0], 0xF800);
    EXPECT_EQ(capture.m_pPixels[799 * 480 + 1], 0x001F);
    capture.Release();
    EXPECT_EQ(capture.m_pPixels, nullptr);
    EXPECT_EQ(capture.m_hDC, nullptr);
    capture.Capture(nullptr, true);
    EXPECT_NE(capture.m_pPixels, nullptr);
}

TEST_F(ImageLayer, ReservedDestructionEndsTheFactoryWithTheLastValue)
{
    pt::DebugCapture capture;
    {
        CIImage image;
        EXPECT_EQ(CIImage::Init(), S_OK);
        CIImage::ReserveDestroy();
        EXPECT_TRUE(capture.Contains("[Vireko.exe]CIImage::ReserveDestroy..\n"));
    }
    if (CIImage::GetLiveValueCount() == 0) {
        EXPECT_TRUE(capture.Contains("[Vireko.exe]CIImage::Destroy..CoUninitialize() Finished.\n"));
    }
    // A later value makes a factory again and loads.
    CIImage again;
    EXPECT_EQ(again.Load(GetImageInstance(), 646), S_OK);
}

} // namespace
