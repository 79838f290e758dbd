#pragma once
// Inside the platform layer: device contexts on a pixel surface that someone else owns,
// such as the screen of the window manager.

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

#include <memory>
#include <string>

namespace platform {

// A device context that draws on the surface. Logical (0, 0) lies at (originX, originY)
// of the surface; nothing is drawn outside clip (surface coordinates), nor outside the
// surface. The context keeps the surface alive; the surface's pixels must live as long as
// the surface object does. DeleteDC releases the context. Null for a missing surface.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, int originX, int originY, const RECT& clip);

// The surface a device context draws on (a surface context's surface, or the bitmap
// selected into a memory context), or null.
std::shared_ptr<Surface> GetDCSurface(HDC hdc);

// Writes the surface as an 8-bit RGB PNG, the colours as they show (alpha left out).
// False on failure.
bool SaveSurfacePng(const Surface& surface, const std::string& path);

} // namespace platform
