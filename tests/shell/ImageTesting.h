#pragma once
// Pictures for the drawing and decoding tests: PNG files made by ImageMagick, ImageMagick's
// own decoding of them as the expected pixels, and the pixels of the bitmaps under test.

#include "platform/gdi/gdi.h"
#include "shell/layout.h"
#include "tests/support/PngChunks.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

// The real ImageMagick: /usr/local/bin/convert on this machine is a wrapper that changes
// transparency.
inline const std::string kImageMagick = "/usr/bin/convert-im6.q16";

// Runs ImageMagick with the arguments (already quoted where needed) and the output file
// last, written in the format ("PNG32:", "GIF:"; "PNG:" lets ImageMagick choose, or the
// arguments' png:color-type); the file's bytes, empty when it failed.
inline Bytes MakeImage(const std::string& dir, const std::string& name, const std::string& arguments,
    const std::string& format)
{
    std::string path = dir + "/" + name;
    auto result = testsupport::RunCommand(
        kImageMagick + " " + arguments + " " + testsupport::Quote(format + path) + " 2>&1");
    EXPECT_EQ(result.nStatus, 0) << arguments << ": " << result.out;
    return testsupport::ReadFileBytes(path);
}

inline std::string Save(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    std::string path = dir + "/" + name;
    testsupport::WriteFileBytes(path, bytes.data(), bytes.size());
    return path;
}

// A picture as rows of blue, green, red, alpha with the colours premultiplied, the bottom
// row first: what the decoder must produce.
struct Pixels {
    int width { 0 };
    int height { 0 };
    Bytes bgra;
    bool operator==(const Pixels&) const = default;
    const uint8_t* At(int x, int y) const { return &bgra[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; }
    uint8_t* At(int x, int y) { return &bgra[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; }
};

inline uint8_t Premultiply(unsigned value, unsigned alpha)
{
    return static_cast<uint8_t>(value * alpha / 255);
}

// ImageMagick's decoding of the file at 16 bits a sample; the high byte of each sample is
// the 8-bit value (16-bit pictures are stripped, not rounded). ok is false when
// ImageMagick cannot read the file.
inline Pixels ReferenceDecode(const std::string& path, bool* pOk = nullptr)
{
    Pixels pixels;
    auto size = testsupport::RunCommand(kImageMagick + " " + testsupport::Quote(path) + " -format '%w %h' info: 2>/dev/null");
    auto raw = testsupport::RunCommand(
        kImageMagick + " " + testsupport::Quote(path) + " -depth 16 -endian MSB rgba:- 2>/dev/null");
    bool ok = size.nStatus == 0 && raw.nStatus == 0;
    if (ok) {
        std::istringstream(size.out) >> pixels.width >> pixels.height;
        ok = pixels.width > 0 && raw.out.size() == static_cast<size_t>(pixels.width) * pixels.height * 8;
    }
    if (pOk)
        *pOk = ok;
    if (!ok)
        return {};
    pixels.bgra.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const auto* s = reinterpret_cast<const uint8_t*>(raw.out.data()) + (static_cast<size_t>(y) * pixels.width + x) * 8;
            unsigned r = s[0], g = s[2], b = s[4], a = s[6];
            uint8_t* d = &pixels.bgra[(static_cast<size_t>(pixels.height - 1 - y) * pixels.width + x) * 4];
            d[0] = Premultiply(b, a);
            d[1] = Premultiply(g, a);
            d[2] = Premultiply(r, a);
            d[3] = static_cast<uint8_t>(a);
        }
    }
    return pixels;
}

// The pixels of a 32-bit DIB section in memory order (bottom row first for a bottom-up one).
inline Pixels DibPixels(HBITMAP hBitmap)
{
    Pixels pixels;
    BITMAP bm {};
    if (!hBitmap || GetObjectW(hBitmap, sizeof bm, &bm) == 0 || bm.bmBitsPixel != 32 || !bm.bmBits)
        return pixels;
    pixels.width = bm.bmWidth;
    pixels.height = bm.bmHeight;
    const auto* p = static_cast<const uint8_t*>(bm.bmBits);
    pixels.bgra.assign(p, p + static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
    return pixels;
}

// The rectangle of a picture, a fit or a pass compared as a whole.
inline bool SameRect(const RECT& a, const RECT& b)
{
    return !RectDiffers(a, b);
}

using pngchunks::Be32;
using pngchunks::Chunk;
using pngchunks::Get32;
using pngchunks::ParseChunks;
using pngchunks::Put32;
using pngchunks::WriteChunks;

} // namespace imagetest
