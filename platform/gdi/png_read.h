#pragma once
// What both readers of PNG pictures, the imaging stand-in's and the program's own, set up
// before a picture is read. For the files that use libpng anyway.

#include <png.h>

#include <cstdint>

namespace platform {

// Refuses a picture wider or higher than nMaxSide before anything is allocated for it, and
// reads only the chunks its pixels are made of: libpng would otherwise inflate every text
// and profile chunk and keep up to a thousand of them until the read ends, so a few hundred
// KB of zTXt would cost gigabytes; passed over, they cost nothing. Called where libpng's
// error path can return.
inline void SetPngReadLimits(png_structp pPng, uint32_t nMaxSide)
{
    png_set_user_limits(pPng, nMaxSide, nMaxSide);
    png_set_keep_unknown_chunks(pPng, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

} // namespace platform
