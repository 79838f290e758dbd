#pragma once
// Inside the platform layer: a block of pixels that device contexts draw on. The window
// manager owns the screen's surface (and every window draws on it through a device
// context with the window's origin and clip); DIB sections own theirs.

#include "platform/core/types.h"

#include <memory>

namespace platform {

enum class PixelFormat {
    RGB565,   // 16 bits: red in the high 5 bits, blue in the low 5
    XRGB8888, // 32 bits, little-endian B, G, R, X in memory (BI_RGB)
    ABGR8888, // 32 bits, R, G, B, A in memory (BI_BITFIELDS with red in byte 0)
};

struct Surface {
    uint8_t* m_pPixels { nullptr };
    int m_nWidth { 0 };
    int m_nHeight { 0 };
    int m_nStride { 0 }; // bytes from a row to the one below it; negative when rows lie bottom-up
    PixelFormat m_format { PixelFormat::RGB565 };
};

} // namespace platform
