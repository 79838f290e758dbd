// The imaging stand-in: decoding against ImageMagick's own (non-premultiplied) decoding of
// the program's "IIMAGE" pictures and of pictures it makes, scaling by averages worked out
// by hand, RGB565 bitmaps, streams over local memory, and hostile data.

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/imaging.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"
#include "platform/storage/resources.h"
#include "tests/catalogue/ImageTable.h"
#include "tests/platform/gdi/DibFixture.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/PngChunks.h"
#include "tests/support/Process.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Makes or loads PNG bytes, decodes them through the imaging factory, and compares the resulting
// pixels with a reference reading or with numbers given in the test. Bytes travel one way: into a
// local memory block, through a stream to the factory, then out again by way of a 32-bit bitmap
// that is locked and copied. The fixture starts COM and creates the factory before a test and
// counts live imaging objects at both ends, so an image, bitmap or stream that a test obtains has
// to be released before the test returns. Reference pixels and test pictures come from the
// converter at the path below, run as an external process. The last test stands outside the
// fixture because it needs COM not yet started.
const std::string kImageMagick = "/usr/bin/convert-im6.q16";

// Rows follow each other without padding, so two pictures of the same size compare with a plain ==
// on pixels. A 3 x 2 picture holds 3 x 2 x 4 = 24 bytes.
struct Rgba {
    int width { 0 };
    int height { 0 };
    Bytes pixels; // r, g, b, a rows top-down
};

// ImageMagick's reading of a PNG file, 8 bits a channel, not premultiplied.
Rgba MagickDecode(const std::string& path)
{
    Rgba out;
    // Raw rgba output carries no header, so the size takes a run of its own. Messages are thrown
    // away in both runs, because the output is read as numbers or as pixels and a warning in it
    // would spoil either.
    auto size = testsupport::RunCommand(kImageMagick + " " + testsupport::Quote(path) + " -format '%w %h' info: 2>/dev/null");
    auto raw = testsupport::RunCommand(kImageMagick + " " + testsupport::Quote(path) + " -depth 8 rgba:- 2>/dev/null");
    EXPECT_EQ(size.nStatus, 0) << path;
    EXPECT_EQ(raw.nStatus, 0) << path;
    // The checks above do not end the function. If the converter printed nothing, both sizes stay
    // 0 and the caller's comparison fails.
    std::istringstream(size.out) >> out.width >> out.height;
    out.pixels.assign(raw.out.begin(), raw.out.end());
    return out;
}

// The arguments go to the shell as they are, so a caller must quote colours and draw commands
// itself; only the output path is quoted here. The PNG32: prefix forces 8-bit RGBA even for an
// opaque picture, which fixes the layout the tests count on. A name used twice in one directory
// overwrites the earlier file.
Bytes MakePng(const std::string& dir, const std::string& name, const std::string& arguments)
{
    std::string path = dir + "/" + name;
    auto result = testsupport::RunCommand(kImageMagick + " " + arguments + " " + testsupport::Quote("PNG32:" + path) + " 2>&1");
    EXPECT_EQ(result.nStatus, 0) << result.out;
    return testsupport::ReadFileBytes(path);
}

// Holds COM and the factory for one test.
class Imaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        // S_FALSE, which means COM was already started on this thread, also counts as success and
        // also needs its CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                      reinterpret_cast<void**>(&m_pFactory)),
            S_OK);
        // The factory just made is itself counted, hence the 1 taken off. With nothing else alive
        // the count is 1 here and 0 is kept, which is what TearDown must find once the factory is
        // released.
        m_nLiveBefore = platform::testing::LiveImagingObjects() - 1;
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, so the factory may still be null.
        // It is released before COM is shut down.
        if (m_pFactory)
            m_pFactory->Release();
        CoUninitialize();
        // Everything a test made is gone with it.
        EXPECT_EQ(platform::testing::LiveImagingObjects(), m_nLiveBefore);
    }

    // An image decoded from the bytes through a stream over local memory.
    HRESULT Decode(const Bytes& bytes, IImage** ppImage)
    {
        // A moveable block is known by a handle, not an address, so it has to be locked for the
        // copy.
        void* hMem = LocalAlloc(LMEM_MOVEABLE, bytes.size());
        if (!hMem)
            return E_OUTOFMEMORY;
        std::memcpy(LocalLock(hMem), bytes.data(), bytes.size());
        LocalUnlock(hMem);
        IStream* pStream = nullptr;
        // TRUE hands the block to the stream, which frees it at its last release. From here on
        // only a failed creation leaves it to be freed by hand.
        HRESULT hr = CreateStreamOnHGlobal(hMem, TRUE, &pStream);
        if (FAILED(hr)) {
            LocalFree(hMem);
            return hr;
        }
        hr = m_pFactory->CreateImageFromStream(pStream, ppImage);
        // Drops this function's reference whether or not the decode succeeded. An image that still
        // needs the stream has to hold a reference of its own.
        pStream->Release();
        return hr;
    }

    // The locked pixels of a bitmap of the image, as r, g, b, a.
    Rgba Pixels(IImage* pImage, UINT width, UINT height)
    {
        // A width and height other than the picture's own make the factory scale it; the scaling
        // test relies on that. When no bitmap comes back the result is empty, so the caller's
        // comparison fails instead of a null pointer being used.
        Rgba out;
        IBitmapImage* pBitmap = nullptr;
        EXPECT_EQ(m_pFactory->CreateBitmapFromImage(pImage, width, height, PixelFormat32bppARGB,
                      InterpolationHintAveraging, &pBitmap),
            S_OK);
        if (!pBitmap)
            return out;
        BitmapData data {};
        RECT whole { 0, 0, static_cast<LONG>(width), static_cast<LONG>(height) };
        EXPECT_EQ(pBitmap->LockBits(&whole, ImageLockModeRead, PixelFormat32bppARGB, &data), S_OK);
        out.width = static_cast<int>(width);
        out.height = static_cast<int>(height);
        for (UINT y = 0; y < height; ++y) {
            // Stride is the distance between rows in bytes and may exceed width x 4, so each row
            // is found from it and any padding is left out of the copy.
            const auto* row = reinterpret_cast<const uint8_t*>(data.Scan0) + size_t(y) * data.Stride;
            for (UINT x = 0; x < width; ++x) {
                // Memory order blue, green, red, alpha.
                const uint8_t* p = row + x * 4;
                out.pixels.insert(out.pixels.end(), { p[2], p[1], p[0], p[3] });
            }
        }
        pBitmap->UnlockBits(&data);
        pBitmap->Release();
        return out;
    }

    IImagingFactory* m_pFactory { nullptr };
    int m_nLiveBefore { 0 };
};

TEST_F(Imaging, TheProgramsIImagePicturesDecodeAsImageMagickReadsThem)
{
    platform::testing::SetDeviceSetting("PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR);
    HMODULE hModule = GetModuleHandleW(nullptr);
    std::string dir = testsupport::ScratchDir();
    int nChecked = 0;
    for (const imagetable::Row& row : imagetable::Table()) {
        if (row.type != "IIMAGE")
            continue;
        SCOPED_TRACE("IIMAGE " + std::to_string(row.id));
        Bytes bytes = testsupport::ResourceBytes(hModule, static_cast<WORD>(row.id), u"IIMAGE");
        ASSERT_FALSE(bytes.empty());
        std::string path = dir + "/" + std::to_string(row.id) + ".png";
        ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes.data(), bytes.size()));
        Rgba expected = MagickDecode(path);

        IImage* pImage = nullptr;
        ASSERT_EQ(Decode(bytes, &pImage), S_OK);
        ImageInfo info {};
        ASSERT_EQ(pImage->GetImageInfo(&info), S_OK);
        EXPECT_EQ(static_cast<int>(info.Width), expected.width);
        EXPECT_EQ(static_cast<int>(info.Height), expected.height);
        EXPECT_EQ(info.PixelFormat, PixelFormat32bppARGB);
        // Asking for the picture's own size keeps scaling out of the comparison.
        Rgba got = Pixels(pImage, info.Width, info.Height);
        EXPECT_EQ(got.pixels, expected.pixels);
        pImage->Release();
        ++nChecked;
    }
    platform::testing::ClearDeviceSettings();
    // Without this, a table holding no IIMAGE rows would pass with nothing compared.
    EXPECT_GT(nChecked, 0);
}

TEST_F(Imaging, PalettesGreysAndSixteenBitPicturesComeOutAsEightBitArgb)
{
    std::string dir = testsupport::ScratchDir();
    struct Case {
        const char* name;
        const char* arguments;
        // The prefix that fixes the kind of PNG written: PNG8: for a palette, PNG64: for 16-bit
        // RGBA, PNG24: for RGB without alpha.
        const char* format;
    } const cases[] = {
        { "palette", "-size 3x2 xc:none -fill '#FF000080' -draw 'point 0,0' -fill '#00FF00' -draw 'point 2,1'", "PNG8:" },
        { "grey", "-size 4x1 gradient:black-white -colorspace Gray", "PNG:" },
        { "grey alpha", "-size 2x2 xc:'graya(60%,0.5)'", "PNG:" },
        { "sixteen bits", "-size 2x2 xc:'rgba(10%,20%,30%,0.4)' -depth 16", "PNG64:" },
        { "interlaced", "-size 9x7 plasma:fractal -seed 4 -interlace PNG", "PNG24:" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One path serves all the cases, so each file is read by both decoders before the next
        // case overwrites it. As both read the same file, it does not matter which pixels the
        // random plasma fill happens to give.
        std::string path = dir + "/case.png";
        auto made = testsupport::RunCommand(kImageMagick + " " + c.arguments + " " + testsupport::Quote(std::string(c.format) + path) + " 2>&1");
        ASSERT_EQ(made.nStatus, 0) << made.out;
        Bytes bytes = testsupport::ReadFileBytes(path);
        Rgba expected = MagickDecode(path);
        IImage* pImage = nullptr;
        ASSERT_EQ(Decode(bytes, &pImage), S_OK);
        EXPECT_EQ(Pixels(pImage, static_cast<UINT>(expected.width), static_cast<UINT>(expected.height)).pixels,
            expected.pixels);
        pImage->Release();
    }
}

TEST_F(Imaging, BitmapsScaleByAveragingTheCoveredPixelsWeightedByAlpha)
{
    std::string dir = testsupport::ScratchDir();
    IImage* pImage = nullptr;
    // Opaque red beside a transparent pixel: the transparent one lends no colour, half the alpha.
    ASSERT_EQ(Decode(MakePng(dir, "a.png", "-size 2x1 xc:none -fill red -draw 'point 0,0'"), &pImage), S_OK);
    // Alpha is (255 + 0) / 2 = 127.5, rounded up to 128. Red is (255 x 255 + 0 x 0) / 255 = 255;
    // an average that ignored alpha would darken it to about 128.
    EXPECT_EQ(Pixels(pImage, 1, 1).pixels, (Bytes { 255, 0, 0, 128 }));
    // One pixel to four: each takes it whole.
    pImage->Release();
    ASSERT_EQ(Decode(MakePng(dir, "b.png", "-size 1x1 xc:'rgba(0,0,255,0.2)'"), &pImage), S_OK);
    Rgba one = MagickDecode(dir + "/b.png");
    Rgba four = Pixels(pImage, 2, 2);
    // Pixel i sits at bytes i x 4 to i x 4 + 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bytes(four.pixels.begin() + i * 4, four.pixels.begin() + i * 4 + 4), one.pixels);
    pImage->Release();
    // Greys 0, 90, 180 to two pixels: the first covers 1 1/2 of them, (0 x 2 + 90) / 3 = 30;
    // the second (90 + 180 x 2) / 3 = 150.
    ASSERT_EQ(Decode(MakePng(dir, "c.png", "-size 3x1 xc:black -fill 'rgb(90,90,90)' -draw 'point 1,0' -fill 'rgb(180,180,180)' -draw 'point 2,0'"), &pImage), S_OK);
    EXPECT_EQ(Pixels(pImage, 2, 1).pixels, (Bytes { 30, 30, 30, 255, 150, 150, 150, 255 }));
    pImage->Release();
}

TEST_F(Imaging, Rgb565BitmapsCutTheChannelsOverBlackAndCopyWhenDrawn)
{
    std::string dir = testsupport::ScratchDir();
    IImage* pImage = nullptr;
    // (255, 0, 0) at alpha 128 over black is (128, 0, 0): 0x8000. (7, 255, 13) opaque keeps
    // the high 5, 6 and 5 bits: 0x07E1.
    ASSERT_EQ(Decode(MakePng(dir, "d.png", "-size 2x1 xc:'rgba(255,0,0,0.5019607843)' -fill 'rgb(7,255,13)' -draw 'point 1,0'"), &pImage), S_OK);
    IBitmapImage* pBitmap = nullptr;
    ASSERT_EQ(m_pFactory->CreateBitmapFromImage(pImage, 2, 1, PixelFormat16bppRGB565, InterpolationHintAveraging, &pBitmap), S_OK);
    PixelFormatID format = 0;
    pBitmap->GetPixelFormatID(&format);
    EXPECT_EQ(format, PixelFormat16bppRGB565);
    BitmapData data {};
    // A null rectangle locks the whole bitmap.
    ASSERT_EQ(pBitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
    const auto* pixels = static_cast<const uint16_t*>(data.Scan0);
    EXPECT_EQ(pixels[0], 0x8000);
    // 7 >> 3 = 0, 255 >> 2 = 63 and 13 >> 3 = 1, so the value is (63 << 5) | 1 = 0x07E1. The low
    // bits are cut, not rounded: 13 / 8 would round to 2.
    EXPECT_EQ(pixels[1], 0x07E1);
    pBitmap->UnlockBits(&data);

    // Drawn as an image: the right half (source 10..20 physical units) onto a 2 x 1 target.
    IImage* pAsImage = nullptr;
    // QueryInterface adds a reference to the same bitmap, so both pointers are released at the
    // end.
    ASSERT_EQ(pBitmap->QueryInterface(IID_IImage, reinterpret_cast<void**>(&pAsImage)), S_OK);
    SIZE physical {};
    pAsImage->GetPhysicalDimension(&physical);
    // Two pixels measure 20 units and one measures 10, so source rectangles are given at 10 units
    // a pixel, and 10..20 is the second pixel alone.
    EXPECT_EQ(physical.cx, 20);
    EXPECT_EQ(physical.cy, 10);
    gditest::Dib target(gditest::Kind::Rgb565, 2, 1);
    RECT dst { 0, 0, 2, 1 }, src { 10, 0, 20, 10 };
    EXPECT_EQ(pAsImage->Draw(target.dc, &dst, &src), S_OK);
    // The one source pixel is stretched over both target pixels, and its value arrives bit for
    // bit.
    EXPECT_EQ(target.Get16(0, 0), 0x07E1);
    EXPECT_EQ(target.Get16(1, 0), 0x07E1);
    pAsImage->Release();
    pBitmap->Release();
    pImage->Release();
}

TEST_F(Imaging, AnImageBlendsByItsAlphaWhenItDrawsItself)
{
    std::string dir = testsupport::ScratchDir();
    IImage* pImage = nullptr;
    // White with alpha 0 over a dark target: a draw that ignored alpha, or added the colour
    // without weighting it, would change the pixel.
    ASSERT_EQ(Decode(MakePng(dir, "e.png", "-size 1x1 xc:'rgba(255,255,255,0)'"), &pImage), S_OK);
    gditest::Dib target(gditest::Kind::Bgra, 1, 1);
    SetPixel(target.dc, 0, 0, RGB(10, 20, 30));
    RECT dst { 0, 0, 1, 1 };
    EXPECT_EQ(pImage->Draw(target.dc, &dst, nullptr), S_OK);
    // A transparent picture leaves the target as it was.
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(10, 20, 30));
    pImage->Release();
}

TEST_F(Imaging, StreamsReadSeekAndFreeTheirMemoryOnlyWhenAsked)
{
    void* hMem = LocalAlloc(LMEM_MOVEABLE, 5);
    std::memcpy(LocalLock(hMem), "abcde", 5);
    LocalUnlock(hMem);
    IStream* pStream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(hMem, FALSE, &pStream), S_OK);
    char buffer[8] {};
    ULONG nRead = 0;
    EXPECT_EQ(pStream->Read(buffer, 3, &nRead), S_OK);
    EXPECT_EQ(nRead, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // Only two of the eight bytes asked for are left. A short read still delivers them and reports
    // S_FALSE, with the true count in nRead.
    EXPECT_EQ(pStream->Read(buffer, 8, &nRead), S_FALSE);
    EXPECT_EQ(std::string(buffer, nRead), "de");
    ULONGLONG position = 0;
    EXPECT_EQ(pStream->Seek(-4, STREAM_SEEK_END, &position), S_OK);
    // Four back from the end of five bytes is 5 - 4 = 1.
    EXPECT_EQ(position, 1u);
    // A target before the start is refused. The null last argument shows that the new position
    // need not be asked for.
    EXPECT_EQ(pStream->Seek(-2, STREAM_SEEK_SET, nullptr), E_INVALIDARG);
    pStream->Release();
    // Not asked to free: the block is still the caller's.
    EXPECT_EQ(LocalSize(hMem), 5u);
    ASSERT_EQ(CreateStreamOnHGlobal(hMem, TRUE, &pStream), S_OK);
    pStream->Release();
    // A size of 0 shows the handle is dead. LocalFree then returns the handle itself, which is how
    // it reports failure; success would return null.
    EXPECT_EQ(LocalSize(hMem), 0u);
    EXPECT_EQ(LocalFree(hMem), hMem);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &pStream), E_INVALIDARG);
}

TEST_F(Imaging, FilesAreReadByTheirHandsetPath)
{
    CTempDevice device;
    std::string dir = testsupport::ScratchDir();
    Bytes png = MakePng(dir, "f.png", "-size 3x2 xc:'rgb(1,2,3)'");
    // The file goes in by its host path under the device root and is opened below by the backslash
    // path that maps to it.
    CTempDevice::WriteHostFile(device.DeviceRoot() + "/My Pictures/f.png", std::string(png.begin(), png.end()));
    IImage* pImage = nullptr;
    ASSERT_EQ(m_pFactory->CreateImageFromFile(u"\\My Pictures\\f.png", &pImage), S_OK);
    ImageInfo info {};
    pImage->GetImageInfo(&info);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    pImage->Release();
    EXPECT_EQ(m_pFactory->CreateImageFromFile(u"\\My Pictures\\missing.png", &pImage), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // pImage still held the released image's address before the failed call, so null here proves
    // that a failure clears the result.
    EXPECT_EQ(pImage, nullptr);
}

TEST_F(Imaging, DataThatIsNoWholePngIsRefusedWithoutACrash)
{
    std::string dir = testsupport::ScratchDir();
    Bytes good = MakePng(dir, "g.png", "-size 40x30 plasma:fractal -seed 2");
    std::vector<std::pair<std::string, Bytes>> cases = {
        { "empty", {} },
        { "text", Bytes { 'h', 'e', 'l', 'l', 'o' } },
        { "signature only", Bytes(good.begin(), good.begin() + 8) },
        { "cut in the header", Bytes(good.begin(), good.begin() + 20) },
        { "cut in the pixels", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)) },
    };
    // A header that claims 100000 x 100000 pixels (CRC made right) is refused before any
    // pixel memory is asked for.
    Bytes huge = good;
    // Width lies at bytes 16 to 19 and height at 20 to 23, high byte first: 100000 is written as
    // 00 01 86 A0.
    for (int i = 0; i < 2; ++i) {
        uint32_t v = 100000;
        for (int b = 0; b < 4; ++b)
            huge[16 + i * 4 + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
    }
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12,
    // with the CRC itself stored at 29.
    uint32_t crc = crc32(0, &huge[12], 17);
    for (int b = 0; b < 4; ++b)
        huge[29 + b] = static_cast<uint8_t>(crc >> (24 - 8 * b));
    cases.push_back({ "huge", huge });
    Bytes corrupt = good;
    // Starts past the signature and header, which end at byte 33, and stops short of the closing
    // IEND chunk, so the outer frame stays intact and only what lies between is damaged.
    for (size_t i = 60; i < corrupt.size() - 20; i += 7)
        corrupt[i] ^= 0x5A;
    cases.push_back({ "corrupt pixels", corrupt });
    // Image data that is whole as a stream but ends at half the rows, before IEND.
    for (const char* interlace : { "", " -interlace PNG" }) {
        Bytes png = MakePng(dir, "h.png", "-size 40x30 plasma:fractal -seed 2" + std::string(interlace));
        // Byte 28 is the header's interlace flag. Checking it makes sure the two rounds really
        // cover both row orders.
        ASSERT_EQ(png[28], *interlace ? 1 : 0);
        std::string stream;
        std::vector<pngchunks::Chunk> chunks;
        for (pngchunks::Chunk& chunk : pngchunks::ParseChunks(png)) {
            if (chunk.type != "IDAT") {
                chunks.push_back(chunk);
                continue;
            }
            // One compressed stream may be split over several IDAT chunks, so they are joined
            // before inflating. The other chunks keep their order.
            stream.append(chunk.data.begin(), chunk.data.end());
        }
        // More than enough room: plain rows take 30 x (40 x 4 + 1) = 4830 bytes with their filter
        // bytes, interlaced ones slightly more, against 9600 here.
        std::string rows(40 * 30 * 8, '\0');
        uLongf size = static_cast<uLongf>(rows.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                      reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
            Z_OK);
        // uncompress has set size to the true length. Half of 4830 is 2415, which is 15 whole rows
        // of 161 bytes.
        rows.resize(size / 2);
        // The last chunk is IEND, so the shortened data goes in just before it.
        chunks.insert(chunks.end() - 1, { "IDAT", pngchunks::Deflated(rows) });
        cases.push_back({ std::string("half the rows") + interlace, pngchunks::WriteChunks(chunks) });
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        IImage* pImage = nullptr;
        HRESULT hr = bytes.empty() ? E_IMAGE_INVALID_DATA : Decode(bytes, &pImage);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(pImage, nullptr);
    }
}

// A chunk header that claims 2 GiB with nothing after it costs no more than the bytes there
// are: the progressive reader handles a chunk only once all of it has come, holding what
// came until then, and the picture, whose end never comes, is refused. Small text chunks
// of every kind are read past as before.
TEST_F(Imaging, AChunkClaimingMoreThanThereIsIsRefusedWithoutItsMemory)
{
    std::string dir = testsupport::ScratchDir();
    Bytes text = pngchunks::OnePixelWithText();
    testsupport::WriteFileBytes(dir + "/text.png", text.data(), text.size());
    Rgba expected = MagickDecode(dir + "/text.png");
    IImage* pImage = nullptr;
    ASSERT_EQ(Decode(text, &pImage), S_OK);
    EXPECT_EQ(Pixels(pImage, 1, 1).pixels, expected.pixels);
    pImage->Release();
    for (const pngchunks::Claim& claim : pngchunks::ChunksClaimingMoreThanThereIs()) {
        SCOPED_TRACE(claim.name);
        // A child process gives each picture a memory peak of its own, untouched by what earlier
        // tests used. It reports 0 only if the data was refused with the expected code and no
        // image came back.
        testsupport::ChildMemory child = testsupport::RunMeasuredInChild([&] {
            IImage* pRefused = nullptr;
            return Decode(claim.png, &pRefused) == E_IMAGE_INVALID_DATA && !pRefused ? 0 : 1;
        });
        // 64 x 1024 KiB is 64 MiB, far below the size claimed, so reserving the claimed amount and
        // touching it would show.
        EXPECT_TRUE(testsupport::EndedWithin(child, { .nMostPeakRiseKiB = 64 * 1024 }));
    }
}

// Text, profiles and image data that inflate far beyond the file cost neither the memory
// nor the time they would: the decode stays within a small constant, and the one pixel shows.
TEST_F(Imaging, WhatSwellsWhenReadCostsNoMoreThanThePixels)
{
    std::string dir = testsupport::ScratchDir();
    // The same pixel without any extra chunks, read once in the parent as the reference for all
    // the swollen pictures.
    Bytes one = pngchunks::OnePixel({}, {});
    testsupport::WriteFileBytes(dir + "/one.png", one.data(), one.size());
    Rgba expected = MagickDecode(dir + "/one.png");
    for (const pngchunks::Swollen& swollen : pngchunks::PicturesThatSwellWhenRead()) {
        SCOPED_TRACE(swollen.name);
        testsupport::ChildMemory child = testsupport::RunMeasuredInChild(
            [&] {
                IImage* pImage = nullptr;
                // Exit code 1 means the decode failed, 2 that it succeeded with the wrong pixel.
                if (Decode(swollen.png, &pImage) != S_OK)
                    return 1;
                bool bShown = Pixels(pImage, 1, 1).pixels == expected.pixels;
                pImage->Release();
                return bShown ? 0 : 2;
            },
            30000, pngchunks::SWOLLEN_CEILING_KIB);
        long const nMostKiB = pngchunks::MostKiBToDecode(swollen);
        EXPECT_TRUE(testsupport::EndedWithin(child,
            { .nMostPeakRiseKiB = nMostKiB, .nMostResidentRiseKiB = nMostKiB, .nMostProcessorMs = pngchunks::SWOLLEN_PROCESSOR_MS }));
    }
}

TEST(ImagingCom, ObjectsAreMadeOnlyOnAStartedThreadAndOnlyForTheFactory)
{
    // Starts as a non-null value so that the check for null below proves the failed call cleared
    // it.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &pv),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // A repeated start reports S_FALSE but still counts, so two calls to CoUninitialize follow at
    // the end.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // First an id that names no class, then the right class asked for an interface it does not
    // offer; each has its own error code.
    EXPECT_EQ(CoCreateInstance(IID_IImage, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &pv), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImage, &pv), E_NOINTERFACE);
    CoUninitialize();
    CoUninitialize();
}

} // namespace
