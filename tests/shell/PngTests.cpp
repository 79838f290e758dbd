// PNG decoding against ImageMagick: every kind of PNG that ImageMagick writes decodes to
// ImageMagick's own reading of the same file, premultiplied and laid out bottom-up.

#include "shell/readpng2.h"

#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "tests/shell/ImageTesting.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace imagetest;

namespace {

struct Decoded {
    HBITMAP hBitmap { nullptr };
    Decoded(const Bytes& bytes)
        : hBitmap(DecodePNG(bytes.data(), bytes.size()))
    {
    }
    explicit Decoded(HBITMAP h)
        : hBitmap(h)
    {
    }
    ~Decoded()
    {
        if (hBitmap)
            DeleteObject(hBitmap);
    }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    Pixels Get() const { return DibPixels(hBitmap); }
};

// A picture of many colours of that size ("37x23"), and the same with its alpha a ramp
// across it at an angle, from 255 in the bottom left corner to 0 in the top right: every
// row and every column holds alphas between, so that a row or a column premultiplied
// twice, never, or before its passes were merged shows.
std::string Colours(const std::string& size)
{
    return "-size " + size + " -seed 5 plasma:";
}
std::string WithAlpha(const std::string& size)
{
    return Colours(size) + " ( -size " + size
        + " -define gradient:angle=60 gradient:white-black ) -alpha off -compose CopyOpacity -composite";
}
const std::string kColours = Colours("37x23");
const std::string kWithAlpha = WithAlpha("37x23");

struct Kind {
    const char* name;
    std::string arguments;
    int bitDepth;
    int colourType;
    bool interlaced;
    bool transparency; // a tRNS chunk
};

// Every kind of PNG at that size.
std::vector<Kind> Kinds(const std::string& size = "37x23")
{
    std::string const colours = Colours(size), withAlpha = WithAlpha(size);
    return {
        { "rgba8.png", withAlpha + " PNG32:", 8, 6, false, false },
        { "rgb8.png", colours + " -alpha off PNG24:", 8, 2, false, false },
        { "rgb8-trns.png", withAlpha + " PNG24:", 8, 2, false, true },
        { "palette.png", colours + " -alpha off -colors 12 PNG8:", 8, 3, false, false },
        { "palette-trns.png", withAlpha + " -colors 12 PNG8:", 8, 3, false, true },
        { "grey8.png", colours + " -alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=8", 8, 0,
            false, false },
        { "grey4.png", colours + " -alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=4", 4, 0,
            false, false },
        { "grey1.png",
            colours + " -alpha off -colorspace Gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1", 1,
            0, false, false },
        { "grey-alpha8.png", withAlpha + " -colorspace Gray -define png:color-type=4 -define png:bit-depth=8", 8, 4,
            false, false },
        { "grey-alpha16.png", withAlpha + " -colorspace Gray -depth 16 -define png:color-type=4 -define png:bit-depth=16",
            16, 4, false, false },
        { "rgba16.png", withAlpha + " -depth 16 -define png:color-type=6 -define png:bit-depth=16", 16, 6, false, false },
        { "rgb16.png", colours + " -alpha off -depth 16 -define png:color-type=2 -define png:bit-depth=16", 16, 2, false,
            false },
        { "rgba8-interlaced.png", withAlpha + " -interlace PNG PNG32:", 8, 6, true, false },
        { "palette-trns-interlaced.png", withAlpha + " -colors 12 -interlace PNG PNG8:", 8, 3, true, true },
        { "grey1-interlaced.png",
            colours
                + " -alpha off -colorspace Gray -threshold 50% -interlace PNG -define png:color-type=0 "
                  "-define png:bit-depth=1",
            1, 0, true, false },
    };
}

// The kind's arguments with the picture written interlaced.
std::string Interlaced(const std::string& arguments)
{
    size_t space = arguments.rfind(' ');
    if (arguments.back() != ':' || space == std::string::npos)
        return arguments + " -interlace PNG";
    return arguments.substr(0, space) + " -interlace PNG" + arguments.substr(space);
}

std::string Quoted(const std::string& arguments)
{
    // Parentheses reach ImageMagick through the shell.
    std::string out;
    for (char c : arguments) {
        if (c == '(' || c == ')')
            out += '\\';
        out += c;
    }
    return out;
}

class PngDecoding : public ::testing::Test {
protected:
    void SetUp() override { m_dir = testsupport::ScratchDir(); }
    // The arguments' last word, when it ends in ':', is the output format.
    Bytes Make(const std::string& name, const std::string& arguments)
    {
        std::string format = "PNG:";
        std::string rest = arguments;
        size_t space = arguments.rfind(' ');
        if (!arguments.empty() && arguments.back() == ':' && space != std::string::npos) {
            format = arguments.substr(space + 1);
            rest = arguments.substr(0, space);
        }
        return MakeImage(m_dir, name, Quoted(rest), format);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

TEST_F(PngDecoding, EveryKindDecodesAsImageMagickReadsIt)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        Bytes png = Make(kind.name, kind.arguments);
        ASSERT_GT(png.size(), 33u);
        // The fixture really is of that kind.
        EXPECT_EQ(png[24], kind.bitDepth);
        EXPECT_EQ(png[25], kind.colourType);
        EXPECT_EQ(png[28], kind.interlaced ? 1 : 0);
        bool trns = false;
        for (const Chunk& chunk : ParseChunks(png))
            trns = trns || chunk.type == "tRNS";
        EXPECT_EQ(trns, kind.transparency);

        bool ok = false;
        Pixels expected = ReferenceDecode(Path(kind.name), &ok);
        ASSERT_TRUE(ok);
        Decoded decoded(png);
        ASSERT_NE(decoded.hBitmap, nullptr);
        Pixels actual = decoded.Get();
        EXPECT_EQ(actual.width, 37);
        EXPECT_EQ(actual.height, 23);
        EXPECT_TRUE(actual == expected);
    }
}

TEST_F(PngDecoding, InterlacedTwinsDecodeAlike)
{
    Decoded plain(Make("plain.png", kWithAlpha + " PNG32:"));
    Decoded interlaced(Make("interlaced.png", kWithAlpha + " -interlace PNG PNG32:"));
    ASSERT_NE(plain.hBitmap, nullptr);
    EXPECT_TRUE(plain.Get() == interlaced.Get());
}

// Pictures so small or so narrow that some of the seven passes hold no pixel, of every
// kind, decode as their whole.
TEST_F(PngDecoding, InterlacedPicturesOfEverySizeDecodeAsImageMagickReadsThem)
{
    for (const char* size : { "1x1", "3x5", "9x9", "1x9", "9x1", "37x23" }) {
        for (const Kind& kind : Kinds(size)) {
            if (kind.interlaced)
                continue;
            SCOPED_TRACE(std::string(size) + " " + kind.name);
            Bytes png = Make(kind.name, Interlaced(kind.arguments));
            ASSERT_GT(png.size(), 33u);
            EXPECT_EQ(png[24], kind.bitDepth);
            EXPECT_EQ(png[25], kind.colourType);
            ASSERT_EQ(png[28], 1);
            bool ok = false;
            Pixels expected = ReferenceDecode(Path(kind.name), &ok);
            ASSERT_TRUE(ok);
            Decoded decoded(png);
            ASSERT_NE(decoded.hBitmap, nullptr);
            EXPECT_TRUE(decoded.Get() == expected);
        }
    }
}

TEST_F(PngDecoding, PremultipliedBottomUpPixels)
{
    // (200, 100, 50, 128) above an opaque and a fully transparent pixel.
    Bytes png = Make("three.png",
        "-size 1x1 xc:#C8643280 -size 1x1 xc:#0A141EFF -size 1x1 xc:#FFFFFF00 -append PNG32:");
    Decoded decoded(png);
    Pixels pixels = decoded.Get();
    ASSERT_EQ(pixels.height, 3);
    // The first row of the PNG is the last in memory.
    EXPECT_EQ(Bytes(pixels.bgra.begin() + 8, pixels.bgra.end()), (Bytes { 25, 50, 100, 128 }));
    EXPECT_EQ(Bytes(pixels.bgra.begin() + 4, pixels.bgra.begin() + 8), (Bytes { 30, 20, 10, 255 }));
    EXPECT_EQ(Bytes(pixels.bgra.begin(), pixels.bgra.begin() + 4), (Bytes { 0, 0, 0, 0 }));
}

TEST_F(PngDecoding, GammaOfTheFileChangesNothing)
{
    // The same samples stored with gAMA 1.0, gAMA 0.45455 and without gAMA.
    Bytes png = Make("base.png", kWithAlpha + " -define png:exclude-chunks=gAMA,cHRM,sRGB,iCCP PNG32:");
    std::vector<Chunk> chunks = ParseChunks(png);
    for (const Chunk& chunk : chunks)
        ASSERT_NE(chunk.type, "gAMA");
    auto withGamma = [&](uint32_t gamma) {
        std::vector<Chunk> edited = chunks;
        edited.insert(edited.begin() + 1, Chunk { "gAMA", Be32(gamma) });
        return WriteChunks(edited);
    };
    Decoded linear(withGamma(100000));
    Decoded usual(withGamma(45455));
    ASSERT_NE(linear.hBitmap, nullptr);
    ASSERT_NE(usual.hBitmap, nullptr);
    EXPECT_TRUE(linear.Get() == usual.Get());
    EXPECT_TRUE(linear.Get() == ReferenceDecode(Path("base.png")));
}

TEST_F(PngDecoding, WhatIsNotAPngIsLoggedAndRefused)
{
    Bytes gif = Make("picture.gif", kColours + " GIF:");
    Bytes png = Make("picture.png", kColours + " PNG24:");
    Bytes shortPng(png.begin(), png.begin() + 7);
    Bytes five = { 0x89, 'P', 'N', 'G', '\r' };
    for (const Bytes* bytes : { &gif, &shortPng, &five }) {
        ::testing::internal::CaptureStderr();
        SetLastError(0);
        Decoded decoded(*bytes);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(decoded.hBitmap, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
        EXPECT_NE(log.find("png_check_sig() failed"), std::string::npos) << log;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DecodePNG(nullptr, 100), nullptr);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(PngDecoding, CorruptStreamsAreRefusedAsImageMagickRefusesThem)
{
    Bytes png = Make("rgba.png", kWithAlpha + " PNG32:");
    std::vector<Chunk> chunks = ParseChunks(png);
    // A changed byte under a chunk's CRC: in the header, and in the image data.
    auto corrupt = [&](const std::string& type, size_t offsetInData) {
        Bytes bytes = png;
        size_t at = 8;
        for (const Chunk& chunk : chunks) {
            if (chunk.type == type) {
                bytes[at + 8 + offsetInData] ^= 0x40;
                break;
            }
            at += 12 + chunk.data.size();
        }
        return bytes;
    };
    Bytes badHeader = corrupt("IHDR", 9);
    Bytes badData = corrupt("IDAT", 20);
    for (const Bytes* bytes : { &badHeader, &badData }) {
        std::string path = Save(m_dir, "corrupt.png", *bytes);
        bool ok = true;
        ReferenceDecode(path, &ok);
        EXPECT_FALSE(ok);
        ::testing::internal::CaptureStderr();
        Decoded decoded(*bytes);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(decoded.hBitmap, nullptr);
        EXPECT_NE(log.find("readpng2 libpng error: "), std::string::npos) << log;
        EXPECT_NE(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    }
}

// The rows a truncated stream reached are those of the whole picture, from the top; the
// rows it never reached are transparent, also in a picture without alpha.
void ExpectTopRowsThenTransparent(const Pixels& actual, const Pixels& whole, int& reached)
{
    ASSERT_EQ(actual.width, whole.width);
    ASSERT_EQ(actual.height, whole.height);
    size_t rowBytes = static_cast<size_t>(whole.width) * 4;
    reached = 0;
    while (reached < whole.height
        && std::equal(actual.At(0, reached), actual.At(0, reached) + rowBytes, whole.At(0, reached)))
        ++reached;
    for (int y = reached; y < whole.height; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            ASSERT_EQ(actual.At(0, y)[i], 0) << "row " << y;
}

TEST_F(PngDecoding, TruncatedStreamsShowTheRowsTheyReached)
{
    for (const char* kind : { "PNG32:", "PNG24:" }) {
        SCOPED_TRACE(kind);
        Bytes png = Make("big.png", "-size 64x96 -seed 9 plasma: -alpha off " + std::string(kind));
        Pixels whole = ReferenceDecode(Path("big.png"));
        // Without IEND: every row is there.
        {
            Decoded decoded(Bytes(png.begin(), png.end() - 12));
            int reached = 0;
            ExpectTopRowsThenTransparent(decoded.Get(), whole, reached);
            EXPECT_EQ(reached, 96);
        }
        // Cut in the middle of the image data.
        size_t dataAt = 8, dataLength = 0;
        for (const Chunk& chunk : ParseChunks(png)) {
            if (chunk.type == "IDAT") {
                dataLength = chunk.data.size();
                break;
            }
            dataAt += 12 + chunk.data.size();
        }
        ASSERT_GT(dataLength, 100u);
        Decoded decoded(Bytes(png.begin(), png.begin() + dataAt + 8 + dataLength / 2));
        ASSERT_NE(decoded.hBitmap, nullptr);
        int reached = 0;
        ExpectTopRowsThenTransparent(decoded.Get(), whole, reached);
        EXPECT_GT(reached, 0);
        EXPECT_LT(reached, 96);
        // Cut before the header was complete: nothing.
        EXPECT_EQ(Decoded(Bytes(png.begin(), png.begin() + 30)).hBitmap, nullptr);
        EXPECT_EQ(Decoded(Bytes(png.begin(), png.begin() + dataAt)).hBitmap, nullptr);
    }
}

// The seven passes of an interlaced picture: where a pass's pixels start and how far apart
// they lie, across and down, and the block that each of its pixels fills until the later
// passes come, as libpng's progressive reader combines them.
struct Pass {
    int x0, y0, dx, dy, blockWidth, blockHeight;
    int Columns(int width) const { return width > x0 ? (width - x0 + dx - 1) / dx : 0; }
    int Rows(int height) const { return height > y0 ? (height - y0 + dy - 1) / dy : 0; }
};
constexpr Pass kAdam7[7] = { { 0, 0, 8, 8, 8, 8 }, { 4, 0, 8, 8, 4, 8 }, { 0, 4, 4, 8, 4, 4 }, { 2, 0, 4, 4, 2, 4 },
    { 0, 2, 2, 4, 2, 2 }, { 1, 0, 2, 2, 1, 2 }, { 0, 1, 1, 2, 1, 1 } };

// What the whole picture shows when its image data stops after nPasses whole passes and
// nRows rows of the next: each pixel that came fills its block, the rest is transparent.
Pixels ShownAfter(const Pixels& whole, int nPasses, int nRows)
{
    Pixels shown = whole;
    std::fill(shown.bgra.begin(), shown.bgra.end(), 0);
    for (int p = 0; p < 7 && p <= nPasses; ++p) {
        const Pass& pass = kAdam7[p];
        int const rows = p < nPasses ? pass.Rows(whole.height) : std::min(nRows, pass.Rows(whole.height));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < pass.Columns(whole.width); ++c) {
                int const x = pass.x0 + c * pass.dx, y = pass.y0 + r * pass.dy;
                for (int by = y; by < std::min(y + pass.blockHeight, whole.height); ++by)
                    for (int bx = x; bx < std::min(x + pass.blockWidth, whole.width); ++bx)
                        std::copy_n(whole.At(x, y), 4, shown.At(bx, by));
            }
        }
    }
    return shown;
}

// The bytes of the inflated image data that a pass's row takes: its filter byte and its
// pixels of that many bits.
size_t PassRowBytes(const Pass& pass, int width, int bitsPerPixel)
{
    return 1 + (static_cast<size_t>(pass.Columns(width)) * bitsPerPixel + 7) / 8;
}

// The picture with its image data cut after that many inflated bytes, in a stream that
// stops there, without IEND.
Bytes CutAfter(const Bytes& png, size_t nBytes)
{
    Bytes stream;
    std::vector<Chunk> chunks;
    for (const Chunk& chunk : ParseChunks(png)) {
        if (chunk.type == "IDAT")
            stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
        else if (stream.empty())
            chunks.push_back(chunk);
    }
    std::string rows = pngchunks::Inflated(stream);
    EXPECT_GE(rows.size(), nBytes);
    rows.resize(std::min(rows.size(), nBytes));
    chunks.push_back({ "IDAT", pngchunks::DeflatedWithoutEnd(rows) });
    return WriteChunks(chunks);
}

// An interlaced picture whose image data stops in a pass, or after one, shows the passes
// that came, each pixel filling its block; the rows that no pass reached are transparent.
TEST_F(PngDecoding, ACutInterlacedPictureShowsThePassesItReached)
{
    struct Cut {
        int nPasses, nRows; // whole passes, then rows of the next
    };
    for (const Kind& kind : Kinds()) {
        if (!kind.interlaced)
            continue;
        SCOPED_TRACE(kind.name);
        Bytes png = Make(kind.name, kind.arguments);
        Pixels whole = ReferenceDecode(Path(kind.name));
        int const channels[] = { 1, 0, 3, 1, 2, 0, 4 };
        int const bitsPerPixel = kind.bitDepth * channels[kind.colourType];
        for (Cut cut : { Cut { 0, 1 }, Cut { 0, 2 }, Cut { 1, 0 }, Cut { 2, 1 }, Cut { 3, 2 }, Cut { 5, 0 },
                 Cut { 6, 3 }, Cut { 7, 0 } }) {
            SCOPED_TRACE(std::to_string(cut.nPasses) + " passes and " + std::to_string(cut.nRows) + " rows");
            size_t nBytes = 0;
            for (int p = 0; p < cut.nPasses; ++p)
                nBytes += kAdam7[p].Rows(whole.height) * PassRowBytes(kAdam7[p], whole.width, bitsPerPixel);
            // Half a row more, which shows nothing until its row is whole.
            if (cut.nPasses < 7) {
                size_t const rowBytes = PassRowBytes(kAdam7[cut.nPasses], whole.width, bitsPerPixel);
                nBytes += cut.nRows * rowBytes + rowBytes / 2;
            }
            Decoded decoded(CutAfter(png, nBytes));
            ASSERT_NE(decoded.hBitmap, nullptr);
            EXPECT_TRUE(decoded.Get() == ShownAfter(whole, cut.nPasses, cut.nRows));
        }
        EXPECT_TRUE(ShownAfter(whole, 7, 0) == whole);
    }
}

// The header of a picture of 8-bit samples.
Chunk Header(uint32_t width, uint32_t height, uint8_t colourType = 6, bool interlaced = false)
{
    Bytes header = Be32(width);
    Bytes h = Be32(height);
    header.insert(header.end(), h.begin(), h.end());
    header.insert(header.end(), { 8, colourType, 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0) });
    return { "IHDR", header };
}

// A picture of that header whose image data never comes.
Bytes HeaderOnly(uint32_t width, uint32_t height)
{
    return WriteChunks({ Header(width, height), Chunk { "IDAT", { 0x78, 0x9C } } });
}

TEST_F(PngDecoding, HeaderSizesAreCheckedBeforeAnythingIsAllocated)
{
    struct Case {
        uint32_t width, height;
        bool accepted;
    };
    for (Case c : { Case { 4096, 4096, true }, Case { 4097, 1, false }, Case { 1, 4097, false },
             Case { 0x7FFFFFFF, 0x7FFFFFFF, false }, Case { 0xFFFFFFFF, 1, false }, Case { 0, 5, false } }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ::testing::internal::CaptureStderr();
        Decoded decoded(HeaderOnly(c.width, c.height));
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(decoded.hBitmap != nullptr, c.accepted);
        if (c.accepted) {
            Pixels pixels = decoded.Get();
            EXPECT_EQ(pixels.width, 4096);
            EXPECT_EQ(std::count(pixels.bgra.begin(), pixels.bgra.end(), 0), static_cast<ptrdiff_t>(pixels.bgra.size()));
        }
    }
    // A real picture at the limit.
    Decoded wide(Make("wide.png", "-size 4096x2 xc:#204060 PNG24:"));
    ASSERT_NE(wide.hBitmap, nullptr);
    Pixels pixels = wide.Get();
    EXPECT_EQ(pixels.width, 4096);
    EXPECT_EQ(Bytes(pixels.bgra.begin(), pixels.bgra.begin() + 4), (Bytes { 0x60, 0x40, 0x20, 255 }));
}

// A 4096 x 4096 picture of one colour (the samples of one pixel), interlaced, whose image
// data stops after the first pass: its 512 rows of 512 pixels show as blocks of 8 x 8.
Bytes FirstPassOnly(uint8_t colourType, const std::string& pixel)
{
    std::string row(1, '\0');
    for (int i = 0; i < 512; ++i)
        row += pixel;
    std::string rows;
    for (int i = 0; i < 512; ++i)
        rows += row;
    return WriteChunks({ Header(4096, 4096, colourType, true), { "IDAT", pngchunks::DeflatedWithoutEnd(rows) } });
}

// A whole picture of a few dozen bytes that claims 4096 x 4096 RGBA: its image data ends
// before the first row.
Bytes Claiming(bool interlaced)
{
    return WriteChunks({ Header(4096, 4096, 6, interlaced), { "IDAT", pngchunks::Deflated(std::string(100, '\0')) },
        { "IEND", {} } });
}

// Whether every pixel of the DIB section is those four bytes, read where they lie.
bool EveryPixelIs(HBITMAP hBitmap, const Bytes& bgra)
{
    BITMAP bm {};
    if (!hBitmap || GetObjectW(hBitmap, sizeof bm, &bm) == 0 || bm.bmBitsPixel != 32 || !bm.bmBits)
        return false;
    const auto* p = static_cast<const uint8_t*>(bm.bmBits);
    for (size_t i = 0; i < static_cast<size_t>(bm.bmWidth) * bm.bmHeight; ++i, p += 4)
        if (!std::equal(bgra.begin(), bgra.end(), p))
            return false;
    return true;
}

// A picture holds one copy of its pixels: one whose image data stops after the first pass,
// and one that claims the largest size in a few dozen bytes, cost their bitmap and a small
// constant, the first showing its colour everywhere, the second nothing.
TEST_F(PngDecoding, ACutOrClaimingPictureHoldsOnlyItsBitmap)
{
    struct Case {
        const char* name;
        Bytes png;
        Bytes bgra;
    };
    const Case cases[] = {
        { "the first pass of an RGBA picture", FirstPassOnly(6, "\xC8\x64\x32\x80"), { 25, 50, 100, 128 } },
        { "the first pass of an RGB picture", FirstPassOnly(2, "\x20\x40\x60"), { 0x60, 0x40, 0x20, 255 } },
        { "an interlaced claim", Claiming(true), { 0, 0, 0, 0 } },
        { "a claim", Claiming(false), { 0, 0, 0, 0 } },
    };
    constexpr long ONE_BITMAP_KIB = long(PNG_MAX_SIDE) * PNG_MAX_SIDE * 4 / 1024;
    constexpr long MOST_KIB = ONE_BITMAP_KIB + 4 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (" of " + std::to_string(c.png.size()) + " bytes"));
        testsupport::ChildMemory child = testsupport::RunMeasuredInChild(
            [&] { return EveryPixelIs(Decoded(c.png).hBitmap, c.bgra) ? 0 : 1; }, 30000, 3 * ONE_BITMAP_KIB);
        EXPECT_TRUE(testsupport::EndedWithin(child, { .nMostPeakRiseKiB = MOST_KIB, .nMostResidentRiseKiB = MOST_KIB }));
    }
}

// A chunk header that claims 2 GiB with nothing after it costs no more than the bytes there
// are: before the pixels the picture is refused, after them its pixels show; small text
// chunks of every kind are read past.
TEST_F(PngDecoding, AChunkClaimingMoreThanThereIsCostsNoMemory)
{
    Bytes text = pngchunks::OnePixelWithText();
    Pixels expected = ReferenceDecode(Save(m_dir, "text.png", text));
    EXPECT_EQ(Decoded(text).Get(), expected);
    for (const pngchunks::Claim& claim : pngchunks::ChunksClaimingMoreThanThereIs()) {
        SCOPED_TRACE(claim.name);
        testsupport::ChildMemory child = testsupport::RunMeasuredInChild([&] {
            ::testing::internal::CaptureStderr();
            Decoded decoded(claim.png);
            ::testing::internal::GetCapturedStderr();
            bool bAsExpected = claim.bPixelsBefore ? decoded.Get() == expected : decoded.hBitmap == nullptr;
            return bAsExpected ? 0 : 1;
        });
        EXPECT_TRUE(testsupport::EndedWithin(child, { .nMostPeakRiseKiB = 64 * 1024 }));
    }
}

// Text, profiles and image data that inflate far beyond the file cost neither the memory
// nor the time they would: the decode stays within a small constant, and the one pixel shows.
TEST_F(PngDecoding, WhatSwellsWhenReadCostsNoMoreThanThePixels)
{
    Pixels expected = ReferenceDecode(Save(m_dir, "one.png", pngchunks::OnePixel({}, {})));
    for (const pngchunks::Swollen& swollen : pngchunks::PicturesThatSwellWhenRead()) {
        SCOPED_TRACE(swollen.name);
        testsupport::ChildMemory child = testsupport::RunMeasuredInChild(
            [&] { return Decoded(swollen.png).Get() == expected ? 0 : 1; }, 30000, pngchunks::SWOLLEN_CEILING_KIB);
        long const nMostKiB = pngchunks::MostKiBToDecode(swollen);
        EXPECT_TRUE(testsupport::EndedWithin(child,
            { .nMostPeakRiseKiB = nMostKiB, .nMostResidentRiseKiB = nMostKiB, .nMostProcessorMs = pngchunks::SWOLLEN_PROCESSOR_MS }));
    }
}

TEST_F(PngDecoding, ProgramResourcesDecodeByTheirId)
{
    CTempDevice device;
    std::string program = device.Folder() + "/program";
    device.SetProgramDir(program);
    Bytes png = Make("rgba.png", kWithAlpha + " PNG32:");
    testsupport::CModuleImage module;
    module.Add(RT_RCDATA_ID, u"", 600, png);
    module.Add(RT_RCDATA_ID, u"", 601, Bytes { 'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0 });
    module.Add(RT_MENU_ID, u"", 602, png);
    testsupport::CModuleImage::Write(program + "/" + platform::resources::PROGRAM_RESOURCE_FILE, module.Bytes());

    Decoded loaded(LoadPNGResource(600));
    ASSERT_NE(loaded.hBitmap, nullptr);
    EXPECT_TRUE(loaded.Get() == ReferenceDecode(Path("rgba.png")));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadPNGResource(601), nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // Only RCDATA resources are pictures.
    EXPECT_EQ(LoadPNGResource(602), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadPNGResource(603), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

} // namespace
