/*
 * Supplies the small drawing surfaces for the pixel tests. MakeInfo describes one of three pixel
 * formats, and Dib builds a bitmap from that description, selects it into a memory context and
 * keeps the pointer to its pixels. Tests can so draw through the context and read the bytes
 * directly, or the reverse. Coordinates are not checked, so callers must stay within the picture.
 */
#pragma once
// A DIB section selected into a memory device context, with direct access to its pixels,
// for the drawing layer's pixel tests.

#include "platform/gdi/gdi.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace gditest {

enum class Kind { Rgb565, Bgra, Rgba };

// The masks must directly follow the header, since CreateDIBSection receives this as a BITMAPINFO
// and looks for them there when the compression is BI_BITFIELDS.
struct BitmapInfo3 {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

inline BitmapInfo3 MakeInfo(Kind kind, int width, int height)
{
    BitmapInfo3 info {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    switch (kind) {
    case Kind::Rgb565:
        info.header.biBitCount = 16;
        info.header.biCompression = BI_BITFIELDS;
        info.masks[0] = 0xF800;
        info.masks[1] = 0x07E0;
        info.masks[2] = 0x001F;
        break;
    case Kind::Bgra:
        info.header.biBitCount = 32;
        // No masks are needed: a 32-bit BI_RGB pixel is by definition stored as blue, green, red
        // and an unused byte.
        info.header.biCompression = BI_RGB;
        break;
    case Kind::Rgba:
        info.header.biBitCount = 32;
        info.header.biCompression = BI_BITFIELDS;
        info.masks[0] = 0x000000FF;
        info.masks[1] = 0x0000FF00;
        info.masks[2] = 0x00FF0000;
        break;
    }
    return info;
}

// A memory device context with a DIB section selected; height > 0 is bottom-up.
struct Dib {
    Dib(Kind kind, int width, int height)
        : width(width)
        , height(height)
        , bytes(kind == Kind::Rgb565 ? 2 : 4)
    {
        BitmapInfo3 info = MakeInfo(kind, width, height);
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        // Rows are padded to four bytes: 3 pixels of 2 bytes are 48 bits, (48 + 31) / 32 is 2, and
        // 2 * 4 gives 8 bytes.
        stride = ((width * bytes * 8) + 31) / 32 * 4;
    }
    ~Dib()
    {
        // The bitmap must leave the context first, because a selected bitmap cannot be deleted.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Address of pixel (x, y), y counted from the top of the picture.
    uint8_t* At(int x, int y) const
    {
        // A bottom-up bitmap stores its last row first: with height 2, y = 0 is row 1 in memory.
        int row = height > 0 ? height - 1 - y : y;
        return static_cast<uint8_t*>(bits) + row * stride + x * bytes;
    }
    uint16_t Get16(int x, int y) const
    {
        uint16_t v;
        std::memcpy(&v, At(x, y), 2);
        return v;
    }
    void Set16(int x, int y, uint16_t v) const { std::memcpy(At(x, y), &v, 2); }
    std::vector<uint8_t> Get32(int x, int y) const { return { At(x, y), At(x, y) + 4 }; }
    void Set32(int x, int y, std::vector<uint8_t> v) const { std::memcpy(At(x, y), v.data(), 4); }
    void Fill16(uint16_t v) const
    {
        for (int y = 0; y < std::abs(height); ++y)
            for (int x = 0; x < width; ++x)
                Set16(x, y, v);
    }

    int width, height, bytes, stride;
    void* bits { nullptr };
    HBITMAP bitmap { nullptr };
    HDC dc { nullptr };
    HGDIOBJ previous { nullptr };
};

} // namespace gditest
