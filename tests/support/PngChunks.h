#pragma once
// PNG chunk surgery for the decoders' tests: the chunks of a file, a file of chunks, and
// the hostile and the harmless pictures that both decoders must take alike.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pngchunks {

using Bytes = std::vector<uint8_t>;

// PNG chunks: {length, type, data, crc} after the 8-byte signature.
struct Chunk {
    std::string type;
    Bytes data;
};

inline uint32_t Get32(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

inline void Put32(Bytes& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

inline Bytes Be32(uint32_t v)
{
    Bytes b;
    Put32(b, v);
    return b;
}

inline std::vector<Chunk> ParseChunks(const Bytes& png)
{
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t length = Get32(png, at);
        if (at + 12 + length > png.size())
            break;
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
        chunk.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

inline Bytes WriteChunks(const std::vector<Chunk>& chunks)
{
    Bytes png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    for (const Chunk& chunk : chunks) {
        Put32(png, static_cast<uint32_t>(chunk.data.size()));
        size_t typeAt = png.size();
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.data.begin(), chunk.data.end());
        Put32(png, static_cast<uint32_t>(crc32(0, &png[typeAt], static_cast<uInt>(4 + chunk.data.size()))));
    }
    return png;
}

inline Bytes Deflated(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    Bytes out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytes::value_type*>(text.data()), static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

// A zlib stream of the text that stops where a cut download would: flushed to the last
// byte, never finished.
inline Bytes DeflatedWithoutEnd(const std::string& text)
{
    z_stream z {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    Bytes out(deflateBound(&z, static_cast<uLong>(text.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// What a whole zlib stream inflates to; empty when it does not inflate.
inline std::string Inflated(const Bytes& stream)
{
    z_stream z {};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    int ret = Z_OK;
    while (ret == Z_OK) {
        char buffer[16384];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        ret = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return ret == Z_STREAM_END ? out : std::string();
}

inline Bytes Joined(const std::string& text, const Bytes& tail = {})
{
    Bytes out(text.begin(), text.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The one row of OnePixel: filter byte 0, then red, green, blue, alpha.
inline const std::string ONE_PIXEL_ROW("\0\x20\x40\x60\xFF", 5);

// A 1 x 1 RGBA picture of that image data, with the chunks given before it and after it.
inline Bytes OnePixelOf(const Bytes& imageData, const std::vector<Chunk>& before, const std::vector<Chunk>& after)
{
    std::vector<Chunk> chunks { { "IHDR", Joined(std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13)) } };
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.push_back({ "IDAT", imageData });
    chunks.insert(chunks.end(), after.begin(), after.end());
    chunks.push_back({ "IEND", {} });
    return WriteChunks(chunks);
}

// An opaque 1 x 1 RGBA picture of red 0x20, green 0x40, blue 0x60, with the chunks given
// before its image data and those after it.
inline Bytes OnePixel(const std::vector<Chunk>& before, const std::vector<Chunk>& after)
{
    return OnePixelOf(Deflated(ONE_PIXEL_ROW), before, after);
}

// The picture with a small text chunk of every kind, a palette suggestion and Exif data
// before its pixels and text after them: a whole picture that decodes.
inline Bytes OnePixelWithText()
{
    std::vector<Chunk> before {
        { "tEXt", Joined(std::string("Comment\0a picture", 17)) },
        { "zTXt", Joined(std::string("Title\0\0", 7), Deflated("one pixel")) },
        { "sPLT", Joined(std::string("few\0\x08\x20\x40\x60\xFF\0\x01", 11)) },
        { "eXIf", Joined(std::string("MM\0\x2A\0\0\0\x08\0\0", 10)) },
    };
    std::vector<Chunk> after {
        { "iTXt", Joined(std::string("Author\0\0\0en\0Autor\0", 19) + "Ada") },
        { "tEXt", Joined(std::string("Software\0by hand", 16)) },
    };
    return OnePixel(before, after);
}

struct Claim {
    std::string name;
    Bytes png;
    bool bPixelsBefore; // the whole image data comes before the claim
};

// Pictures whose signature and header are sound and whose next chunk header claims
// 0x7FFFFFFE bytes with none after it: of each kind that libpng reads into memory, before
// the image data, and a text after it.
inline std::vector<Claim> ChunksClaimingMoreThanThereIs()
{
    std::vector<Claim> cases;
    Bytes header = WriteChunks({ { "IHDR", Joined(std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13)) } });
    for (const char* type : { "iTXt", "zTXt", "tEXt", "sPLT", "eXIf", "iCCP", "prVt" }) {
        Bytes png = header;
        Put32(png, 0x7FFFFFFE);
        png.insert(png.end(), type, type + 4);
        cases.push_back({ type, png, false });
    }
    Bytes afterPixels = OnePixel({}, {});
    afterPixels.resize(afterPixels.size() - 12); // without IEND
    Put32(afterPixels, 0x7FFFFFFE);
    afterPixels.insert(afterPixels.end(), { 'i', 'T', 'X', 't' });
    cases.push_back({ "iTXt after the pixels", afterPixels, true });
    return cases;
}

// A zlib stream of the text and then that many MiB of zeros, made at once: after a full
// flush deflate starts afresh, so every MiB of zeros deflates to the same block.
inline Bytes DeflatedWithZerosAfter(const std::string& text, unsigned nMiB)
{
    const Bytes zeros(size_t(1) << 20, 0);
    z_stream z {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    Bytes out;
    auto deflateAll = [&](const uint8_t* p, size_t n) {
        z.next_in = const_cast<Bytef*>(p);
        z.avail_in = static_cast<uInt>(n);
        uint8_t buffer[16384];
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, Z_FULL_FLUSH);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    deflateAll(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    size_t const blockAt = out.size();
    deflateAll(zeros.data(), zeros.size());
    deflateEnd(&z);
    Bytes const block(out.begin() + static_cast<long>(blockAt), out.end());
    uLong const zerosSum = adler32(1, zeros.data(), static_cast<uInt>(zeros.size()));
    uLong sum = adler32_combine(adler32(1, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())),
        zerosSum, static_cast<z_off_t>(zeros.size()));
    for (unsigned i = 1; i < nMiB; ++i) {
        out.insert(out.end(), block.begin(), block.end());
        sum = adler32_combine(sum, zerosSum, static_cast<z_off_t>(zeros.size()));
    }
    // A last, empty block of fixed codes, then the check sum of everything.
    out.insert(out.end(), { 0x03, 0x00 });
    Put32(out, static_cast<uint32_t>(sum));
    return out;
}

struct Swollen {
    std::string name;
    Bytes png;
};

// What the decode of one of them may cost at most: a small constant above its one pixel and
// a few copies of the file's own bytes (a stream over them and what is read from it).
inline long MostKiBToDecode(const Swollen& swollen)
{
    return 4 * 1024 + 6 * static_cast<long>(swollen.png.size() / 1024);
}
constexpr long SWOLLEN_PROCESSOR_MS = 2000;
// Where the child that decodes one is stopped, so that a fault does not take the machine's
// memory with it.
constexpr long SWOLLEN_CEILING_KIB = 256 * 1024;

// Pictures of OnePixel's one pixel whose other chunks cost far more than the file holds when
// libpng reads them: text that inflates a thousandfold, which it keeps until the decode ends
// (up to a thousand chunks); a colour profile that inflates to 7.9 MB; a thousand profiles,
// each inflated in turn though one is kept at most; and image data that goes on inflating
// for 4 GiB after its one row.
inline std::vector<Swollen> PicturesThatSwellWhenRead()
{
    Bytes const text = Deflated(std::string(7900000, 'A'));
    auto many = [](size_t n, const Chunk& chunk) { return std::vector<Chunk>(n, chunk); };
    Chunk const zTXt { "zTXt", Joined(std::string("Comment\0\0", 9), text) };
    Chunk const iTXt { "iTXt", Joined(std::string("Comment\0\1\0\0\0", 12), text) };
    // An ICC header that libpng reads on into the whole profile: 7900000 bytes long, a display
    // profile of RGB against XYZ, the signature, the D50 white and no tags; the rest 'A's.
    std::string profile(132, '\0');
    auto put = [&](size_t at, const std::string& field) { profile.replace(at, field.size(), field); };
    put(0, std::string("\0\x78\x8B\x60", 4));
    put(12, "mntrRGB XYZ ");
    put(36, "acsp");
    put(68, std::string("\0\0\xF6\xD6\0\1\0\0\0\0\xD3\x2D", 12));
    profile.resize(7900000, 'A');
    Chunk const iCCP { "iCCP", Joined(std::string("icc\0\0", 5), Deflated(profile)) };
    return {
        { "100 zTXt before the pixels", OnePixel(many(100, zTXt), {}) },
        { "100 iTXt before the pixels", OnePixel(many(100, iTXt), {}) },
        { "100 zTXt after the pixels", OnePixel({}, many(100, zTXt)) },
        { "a 7.9 MB iCCP", OnePixel({ iCCP }, {}) },
        { "1000 iCCP", OnePixel(many(1000, iCCP), {}) },
        { "4 GiB of image data after the row", OnePixelOf(DeflatedWithZerosAfter(ONE_PIXEL_ROW, 4096), {}, {}) },
    };
}

} // namespace pngchunks
