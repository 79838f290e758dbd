// Saving a surface as PNG, for tests and for looking at what was drawn.

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_surface.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {

bool SaveSurfacePng(const Surface& surface, const std::string& path)
{
    if (!surface.m_pPixels || surface.m_nWidth <= 0 || surface.m_nHeight <= 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(surface.m_nWidth) * 3);
    bool ok = false;
    // Nothing with a destructor may be created between here and the libpng calls below,
    // which return here on error.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, surface.m_nWidth, surface.m_nHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < surface.m_nHeight; ++y) {
            for (int x = 0; x < surface.m_nWidth; ++x) {
                uint32_t argb = gdi::LoadPixel(surface, x, y);
                row[x * 3] = static_cast<png_byte>(argb >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(argb >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(argb);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace platform
