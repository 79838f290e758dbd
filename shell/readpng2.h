#pragma once
// PNG decoding: PNG bytes in memory become a bottom-up, 32 bits a pixel DIB section whose
// pixels are blue, green, red, alpha with the colours premultiplied by alpha, ready for
// AlphaBlend. A thin driver over libpng's progressive reader; the only user of libpng in
// the program. UI thread only.

#include "platform/gdi/gdi.h"

#include <cstddef>
#include <cstdint>

// Larger pictures are refused before anything is allocated for them.
inline constexpr uint32_t PNG_MAX_SIDE = 4096;

// A new DIB section that the caller owns, or null. Data that is not a PNG, a corrupt
// stream and a picture larger than PNG_MAX_SIDE on a side give null with one line on the
// standard error stream; the last error is then ERROR_NOT_ENOUGH_MEMORY when memory ran
// out, else ERROR_INVALID_DATA. A stream that ends after its header gives the rows it
// reached; the rows it never reached stay transparent (all four bytes 0).
HBITMAP DecodePNG(const void* pData, size_t nLength);

// Decodes the program's own resource of type RT_RCDATA with that id; null when there is
// no such resource (the last error is then FindResourceW's) or it does not decode.
HBITMAP LoadPNGResource(WORD nResourceId);
