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

inline Bytes Joined(const std::string& text, const Bytes& tail = {})
{
    Bytes out(text.begin(), text.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// An opaque 1 x 1 RGBA picture of red 0x20, green 0x40, blue 0x60, with the chunks given
// before its image data and those after it.
inline Bytes OnePixel(const std::vector<Chunk>& before, const std::vector<Chunk>& after)
{
    std::vector<Chunk> chunks { { "IHDR", Joined(std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13)) } };
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.push_back({ "IDAT", Deflated(std::string("\0\x20\x40\x60\xFF", 5)) });
    chunks.insert(chunks.end(), after.begin(), after.end());
    chunks.push_back({ "IEND", {} });
    return WriteChunks(chunks);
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

} // namespace pngchunks
