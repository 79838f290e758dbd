#pragma once
// Inside the drawing layer: the objects behind the handles, regions and the pixel routines.
// Every entry point takes the drawing lock; handles are checked against the live objects
// before they are used, so a stale or foreign handle fails instead of crashing.

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::gdi {

std::recursive_mutex& Mutex();

// NULLREGION, SIMPLEREGION or COMPLEXREGION for a set of rectangles that do not overlap.
int ComplexityOf(const std::vector<RECT>& rects);

// A set of pixels as non-overlapping rectangles, kept in one canonical form: bands top to
// bottom, rectangles left to right within a band, touching bands with equal spans merged.
class Region {
public:
    Region() = default;
    explicit Region(const RECT& rect);

    static Region Combine(const Region& a, const Region& b, int mode);
    void Offset(int dx, int dy);
    RECT Box() const;
    int Complexity() const { return ComplexityOf(m_rects); }
    bool IsEmpty() const { return m_rects.empty(); }
    const std::vector<RECT>& Rects() const { return m_rects; }

private:
    std::vector<RECT> m_rects;
};

// Coordinates are held to +-2^28, as the handset's drawing calls hold them to 27 bits, so
// that no sum of coordinates overflows.
inline constexpr int64_t kCoordinateLimit = int64_t(1) << 28;
inline LONG ClampCoordinate(int64_t v)
{
    return static_cast<LONG>(v < -kCoordinateLimit ? -kCoordinateLimit : v > kCoordinateLimit ? kCoordinateLimit : v);
}
inline RECT MakeRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return { ClampCoordinate(left), ClampCoordinate(top), ClampCoordinate(right), ClampCoordinate(bottom) };
}

RECT Normalized(const RECT& rect);
RECT Intersect(const RECT& a, const RECT& b);
bool IsEmptyRect(const RECT& rect);
RECT BoundingBox(const std::vector<RECT>& rects);

struct DC;

struct GdiObject {
    virtual ~GdiObject() = default;
    bool m_bStock { false };
    int m_nSelected { 0 }; // device contexts that hold the object
};

struct Bitmap final : HBITMAP__, GdiObject {
    std::shared_ptr<Surface> m_surface;
    int m_nBitsPixel { 0 };
    int m_nWidthBytes { 0 };
    void* m_pBits { nullptr }; // for DIB sections: the first row in memory
    DC* m_pSelectedInto { nullptr };
};

struct Pen final : HPEN__, GdiObject {
    int m_nStyle { PS_SOLID };
    int m_nWidth { 0 };
    COLORREF m_color { 0 };
};

struct Brush final : HBRUSH__, GdiObject {
    bool m_bNull { false };
    COLORREF m_color { 0 };
};

struct RegionObject final : HRGN__, GdiObject {
    Region m_region;
};

class FontInstance;

struct Font final : HFONT__, GdiObject {
    LOGFONTW m_logFont {};
    // What the description resolved to; made again when the test font is switched.
    std::shared_ptr<FontInstance> m_instance;
    unsigned m_nGeneration { 0 };
};

struct DC final : HDC__ {
    bool m_bMemory { false };
    std::shared_ptr<Surface> m_surface;
    Bitmap* m_pBitmap { nullptr }; // memory contexts: the selected bitmap
    int m_nOriginX { 0 };
    int m_nOriginY { 0 };
    RECT m_systemClip {}; // surface coordinates
    std::optional<Region> m_userClip; // logical coordinates
    std::vector<RECT> m_clip; // what may be drawn, surface coordinates
    Pen* m_pPen { nullptr };
    Brush* m_pBrush { nullptr };
    Font* m_pFont { nullptr };
    COLORREF m_textColor { 0x000000 };
    COLORREF m_bkColor { 0xFFFFFF };
    int m_nBkMode { OPAQUE };
    int m_nStretchMode { 1 };

    void UpdateClip();
    // The user clip as it stands, or the whole surface in logical coordinates.
    Region ClipOrBounds() const;
    RECT ToDevice(const RECT& logical) const
    {
        return ToDevice(logical.left, logical.top, logical.right, logical.bottom);
    }
    RECT ToDevice(int64_t left, int64_t top, int64_t right, int64_t bottom) const
    {
        return MakeRect(left + m_nOriginX, top + m_nOriginY, right + m_nOriginX, bottom + m_nOriginY);
    }
};

// Takes ownership and returns the handle; null when the object cannot be kept.
HGDIOBJ RegisterObject(std::unique_ptr<GdiObject> object);
DC* LookupDC(HDC hdc);
GdiObject* LookupObject(const HGDIOBJ__* object);
template <typename T>
T* Lookup(const HGDIOBJ__* object)
{
    return dynamic_cast<T*>(LookupObject(object));
}
Font* StockSystemFont();
Font* SelectedFont(DC* dc);

// Pixels. Colours inside are 0xAARRGGBB.
uint32_t LoadPixel(const Surface& surface, int x, int y);
// Row y of the surface, one 0xAARRGGBB value a pixel.
void LoadRow(const Surface& surface, int y, uint32_t* pOut);
uint32_t ColorRefToArgb(COLORREF color);
COLORREF ArgbToColorRef(uint32_t argb);
// The colour as the format stores it, read back.
COLORREF QuantizeColor(PixelFormat format, COLORREF color);

void FillRects(const Surface& surface, const std::vector<RECT>& clip, const RECT& rect, COLORREF color);
// Copies src (source surface coordinates) onto dst (destination surface coordinates),
// stretching by nearest neighbour; source pixels outside the source surface are skipped.
void CopyPixels(const Surface& dst, const std::vector<RECT>& clip, const RECT& dstRect, const Surface& src,
    const RECT& srcRect);
void BlendPixels(const Surface& dst, const std::vector<RECT>& clip, const RECT& dstRect, const Surface& src,
    const RECT& srcRect, BLENDFUNCTION blend);
// Paints colour through an 8-bit coverage mask placed at (x, y).
void BlendMask(const Surface& dst, const std::vector<RECT>& clip, int x, int y, int width, int height,
    const uint8_t* mask, int pitch, COLORREF color);

// Text, used by the device context code.
void ReleaseFont(Font* font);

} // namespace platform::gdi
