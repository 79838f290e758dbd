// Device contexts and drawing objects: creation, selection, deletion, clipping, and the
// drawing calls that work on pixels. Text lives in gdi_text.cpp.

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_surface.h"
#include "platform/core/settings.h"
#include "platform/kernel/kernel.h"
#include "platform/core/testing.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

namespace platform::gdi {

namespace {

// A surface that owns its pixel block. m_storage is the start of the memory, while m_pPixels may
// point at the last row in it when the rows run bottom-up, so the two must not be mixed up.
struct OwnedSurface final : Surface {
    std::unique_ptr<uint8_t[]> m_storage;
};

// Both maps are keyed by the handle, which is the object's own address. A handle is looked up
// before it is dereferenced, so an unknown one gives null. Access goes with Mutex() held.
struct Registry {
    std::unordered_map<const HGDIOBJ__*, std::unique_ptr<GdiObject>> objects;
    std::unordered_map<const HDC__*, std::unique_ptr<DC>> dcs;
    // Also tells MakeStockObjects that its work is done, so it is set after the other stock
    // objects exist.
    Bitmap* defaultBitmap { nullptr };
    // Indexed by the stock object constants; numbers for which MakeStockObjects creates nothing
    // stay null.
    HGDIOBJ stock[SYSTEM_FONT + 1] {};
};

// Never destroyed: objects may still be released by other statics at exit.
Registry& Reg()
{
    static Registry* registry = new Registry;
    return *registry;
}

// 0: the density comes from VIREKO_SCREEN_DPI.
std::atomic<int> s_nDpi { 0 };

int DisplayDpi()
{
    // Any nonzero override from SetDisplayDpi wins over the setting.
    if (int dpi = s_nDpi.load())
        return dpi;
    return platform::device::ScreenDpiSetting();
}

int BitsPerPixel(PixelFormat format)
{
    return format == PixelFormat::RGB565 ? 16 : 32;
}

// Pixels for a bitmap; rows aligned to alignment bytes. Null (with the last error set)
// when the size is out of range or the memory cannot be had.
std::shared_ptr<OwnedSurface> MakeSurface(int width, int height, PixelFormat format, bool bottomUp, int alignment)
{
    constexpr int kMaxSide = 32767;
    // 2^28 bytes. The side limit keeps the size arithmetic in range before this test: 32767 x
    // 32767 pixels of 4 bytes make 4,294,705,156 bytes, which still fits in 32 bits and is then
    // refused here.
    constexpr size_t kMaxBytes = size_t(1) << 28;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    size_t rowBytes = static_cast<size_t>(width) * (BitsPerPixel(format) / 8);
    // Rounds the row up to the alignment: 3 pixels of 16 bits take 6 bytes, which become 8 with
    // alignment 4 and stay 6 with alignment 2.
    rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    size_t total = rowBytes * static_cast<size_t>(height);
    if (total > kMaxBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto surface = std::make_shared<OwnedSurface>();
    // The trailing parentheses zero the pixels, so a new bitmap has defined contents. With nothrow
    // a failed allocation gives null and is reported through the last error.
    surface->m_storage.reset(new (std::nothrow) uint8_t[total]());
    if (!surface->m_storage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    surface->m_nWidth = width;
    surface->m_nHeight = height;
    surface->m_format = format;
    int stride = static_cast<int>(rowBytes);
    if (bottomUp) {
        // The top row is the last one in memory and the stride is negative, so code that steps by
        // m_nStride walks down the image either way. With 3 rows of 8 bytes the top row is at
        // offset 16, the next at 8 and the last at 0.
        surface->m_pPixels = surface->m_storage.get() + (static_cast<size_t>(height) - 1) * rowBytes;
        surface->m_nStride = -stride;
    } else {
        surface->m_pPixels = surface->m_storage.get();
        surface->m_nStride = stride;
    }
    return surface;
}

// Wraps a non-null surface in a bitmap object and registers it. Only a DIB section exposes its
// bits, and they begin at the start of the storage, which is the bottom row of a bottom-up image.
HBITMAP RegisterBitmap(std::shared_ptr<OwnedSurface> surface, bool dib)
{
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->m_nBitsPixel = BitsPerPixel(surface->m_format);
    bitmap->m_nWidthBytes = std::abs(surface->m_nStride);
    bitmap->m_pBits = dib ? surface->m_storage.get() : nullptr;
    // Moved last, because the lines above still read the surface.
    bitmap->m_surface = std::move(surface);
    return static_cast<HBITMAP>(RegisterObject(std::move(bitmap)));
}

// Runs once, on the first call that needs a stock object or a context; later calls return at the
// defaultBitmap test. The caller holds Mutex().
void MakeStockObjects(Registry& reg)
{
    if (reg.defaultBitmap)
        return;
    auto stock = [&](std::unique_ptr<GdiObject> object) {
        // The mark makes DeleteObject report success without removing the object, so the pointers
        // kept in the registry stay valid.
        object->m_bStock = true;
        return RegisterObject(std::move(object));
    };
    auto white = std::make_unique<Brush>();
    white->m_color = RGB(255, 255, 255);
    reg.stock[WHITE_BRUSH] = stock(std::move(white));
    auto nullBrush = std::make_unique<Brush>();
    nullBrush->m_bNull = true;
    reg.stock[NULL_BRUSH] = stock(std::move(nullBrush));
    auto black = std::make_unique<Pen>();
    reg.stock[BLACK_PEN] = stock(std::move(black));
    auto nullPen = std::make_unique<Pen>();
    nullPen->m_nStyle = PS_NULL;
    reg.stock[NULL_PEN] = stock(std::move(nullPen));
    auto font = std::make_unique<Font>();
    // The handset's system font: Tahoma, 12 pixels to the em.
    font->m_logFont.lfHeight = -12;
    font->m_logFont.lfWeight = 400;
    font->m_logFont.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"Tahoma";
    // The array's end includes the terminator, so seven characters are copied and the face name is
    // closed.
    std::copy(std::begin(face), std::end(face), font->m_logFont.lfFaceName);
    reg.stock[SYSTEM_FONT] = stock(std::move(font));
    // What a new memory context holds until a bitmap is selected into it.
    auto pixels = MakeSurface(1, 1, PixelFormat::RGB565, false, 2);
    HBITMAP bitmap = RegisterBitmap(std::move(pixels), false);
    reg.defaultBitmap = Lookup<Bitmap>(bitmap);
    // As a stock bitmap it is exempt from the rule of one context per bitmap: each memory context
    // starts with this same 1 x 1 bitmap.
    reg.defaultBitmap->m_bStock = true;
}

// Counts the contexts that have the object selected; DeleteObject refuses while the count is above
// zero. Null is accepted because a surface context has no bitmap. Each Hold needs a matching Drop.
void Hold(GdiObject* object)
{
    if (object)
        ++object->m_nSelected;
}

void Drop(GdiObject* object)
{
    if (object)
        --object->m_nSelected;
}

// Takes the bitmap out of the context so that it can be selected elsewhere or deleted. The
// context's m_surface is left as it was, so the caller must replace it or destroy the context.
void ReleaseBitmap(DC* dc)
{
    if (dc->m_pBitmap && dc->m_pBitmap->m_pSelectedInto == dc)
        dc->m_pBitmap->m_pSelectedInto = nullptr;
    Drop(dc->m_pBitmap);
    dc->m_pBitmap = nullptr;
}

// Needs a non-null bitmap. Selecting the current bitmap again works too: its count falls and rises
// by one under the same lock. The user clip and the origin carry over to the new bitmap.
void SetBitmap(DC* dc, Bitmap* bitmap)
{
    ReleaseBitmap(dc);
    dc->m_pBitmap = bitmap;
    Hold(bitmap);
    // The stock bitmap may sit in many contexts at once, so it records no owner.
    if (!bitmap->m_bStock)
        bitmap->m_pSelectedInto = dc;
    dc->m_surface = bitmap->m_surface;
    dc->m_systemClip = { 0, 0, bitmap->m_surface->m_nWidth, bitmap->m_surface->m_nHeight };
    // Comes last, since it computes the clip from the surface and the system clip set just above.
    dc->UpdateClip();
}

// Creates a context with the stock pen, brush and font, each counted as selected, but with no
// surface. The caller has to attach a surface or a bitmap and update the clip before anything can
// be drawn.
DC* NewDC(Registry& reg)
{
    MakeStockObjects(reg);
    auto dc = std::make_unique<DC>();
    dc->m_pPen = Lookup<Pen>(reg.stock[BLACK_PEN]);
    dc->m_pBrush = Lookup<Brush>(reg.stock[WHITE_BRUSH]);
    dc->m_pFont = Lookup<Font>(reg.stock[SYSTEM_FONT]);
    Hold(dc->m_pPen);
    Hold(dc->m_pBrush);
    Hold(dc->m_pFont);
    // Taken before the move, which empties dc.
    DC* raw = dc.get();
    reg.dcs.emplace(static_cast<HDC__*>(raw), std::move(dc));
    return raw;
}

} // namespace

// Guards the registry and the objects in it; a pointer from a lookup is good only while the lock
// is held. It is recursive, so a thread that holds it may enter another function that locks it.
// Like the registry, it is never destroyed.
std::recursive_mutex& Mutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

HGDIOBJ RegisterObject(std::unique_ptr<GdiObject> object)
{
    // The handle is the address of the object's HGDIOBJ__ part. An object without that part gets
    // no handle and is destroyed with the pointer on return.
    auto* handle = dynamic_cast<HGDIOBJ__*>(object.get());
    if (!handle)
        return nullptr;
    Reg().objects.emplace(handle, std::move(object));
    return handle;
}

// Searches by address without touching the memory behind the handle, so a deleted handle can be
// passed in. The caller holds Mutex().
GdiObject* LookupObject(const HGDIOBJ__* object)
{
    if (!object)
        return nullptr;
    auto& objects = Reg().objects;
    auto it = objects.find(object);
    return it == objects.end() ? nullptr : it->second.get();
}

DC* LookupDC(HDC hdc)
{
    if (!hdc)
        return nullptr;
    auto& dcs = Reg().dcs;
    auto it = dcs.find(hdc);
    return it == dcs.end() ? nullptr : it->second.get();
}

// Creates the stock objects if needed, so it works before any context exists.
Font* StockSystemFont()
{
    MakeStockObjects(Reg());
    return Lookup<Font>(Reg().stock[SYSTEM_FONT]);
}

Font* SelectedFont(DC* dc)
{
    return dc->m_pFont ? dc->m_pFont : StockSystemFont();
}

// Recomputes m_clip, the device rectangles that drawing is limited to. It must run after a change
// to the surface, the origin, the system clip or the user clip, or drawing goes on with the old
// limits.
void DC::UpdateClip()
{
    m_clip.clear();
    if (!m_surface)
        return;
    // Cutting the system clip to the surface keeps every clip rectangle within the pixels that
    // exist.
    RECT visible = Intersect(m_systemClip, RECT { 0, 0, m_surface->m_nWidth, m_surface->m_nHeight });
    if (IsEmptyRect(visible))
        return;
    if (!m_userClip) {
        m_clip.push_back(visible);
        return;
    }
    Region user = *m_userClip;
    // The user clip is kept relative to the origin. With origin (10, 20) a user clip of 0, 0, 50,
    // 50 becomes 10, 20, 60, 70, and within a visible area of 0, 0, 40, 40 it leaves 10, 20, 40,
    // 40.
    user.Offset(m_nOriginX, m_nOriginY);
    m_clip = Region::Combine(user, Region(visible), RGN_AND).Rects();
}

// Gives a region to subtract from even when no user clip is set. The visible area is in device
// coordinates, so it is moved back by the origin to match the coordinates of m_userClip.
Region DC::ClipOrBounds() const
{
    if (m_userClip)
        return *m_userClip;
    RECT visible = m_surface ? Intersect(m_systemClip, RECT { 0, 0, m_surface->m_nWidth, m_surface->m_nHeight })
                             : RECT { 0, 0, 0, 0 };
    Region bounds(visible);
    bounds.Offset(-m_nOriginX, -m_nOriginY);
    return bounds;
}


} // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

namespace platform {

// The context shares ownership of the surface. The clip is in device coordinates and is not moved
// by the origin. m_bMemory is not set here, and SelectObject needs it to accept a bitmap.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, int originX, int originY, const RECT& clip)
{
    if (!surface)
        return nullptr;
    std::lock_guard lock(Mutex());
    DC* dc = NewDC(Reg());
    dc->m_surface = std::move(surface);
    dc->m_nOriginX = originX;
    dc->m_nOriginY = originY;
    dc->m_systemClip = Normalized(MakeRect(clip.left, clip.top, clip.right, clip.bottom));
    dc->UpdateClip();
    return dc;
}

// The returned pointer keeps the pixels alive after the lock is released, even if the context is
// deleted meanwhile.
std::shared_ptr<Surface> GetDCSurface(HDC hdc)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    return dc ? dc->m_surface : nullptr;
}

} // namespace platform

namespace platform::testing {

// Passing 0 goes back to the density from the settings.
void SetDisplayDpi(int dpi)
{
    s_nDpi = dpi;
}

} // namespace platform::testing

// Null is allowed, but a handle that is not a live context fails. The given context is only
// checked: the new one starts with the 1 x 1 RGB565 bitmap whatever the other's format, so a
// bitmap made compatible with it before another is selected is RGB565.
HDC CreateCompatibleDC(HDC hdc)
{
    std::lock_guard lock(Mutex());
    if (hdc && !LookupDC(hdc))
        return nullptr;
    DC* dc = NewDC(Reg());
    dc->m_bMemory = true;
    SetBitmap(dc, Reg().defaultBitmap);
    return dc;
}

BOOL DeleteDC(HDC hdc)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // Deselecting lowers the counts, after which the caller can delete its own objects; none of
    // them is deleted here. This has to come before the erase, which destroys the context.
    ReleaseBitmap(dc);
    Drop(dc->m_pPen);
    Drop(dc->m_pBrush);
    Drop(dc->m_pFont);
    Reg().dcs.erase(hdc);
    return TRUE;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD)
{
    std::lock_guard lock(Mutex());
    // Cleared first, so that a failing call leaves null in the caller's pointer.
    if (ppvBits)
        *ppvBits = nullptr;
    if ((hdc && !LookupDC(hdc)) || !pbmi || usage != DIB_RGB_COLORS || hSection
        || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || pbmi->bmiHeader.biPlanes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    DWORD masks[3] = {};
    if (h.biCompression == BI_BITFIELDS)
        std::memcpy(masks, reinterpret_cast<const BYTE*>(pbmi) + h.biSize, sizeof masks);
    std::optional<PixelFormat> format;
    // A 16-bit image is accepted only with explicit 5-6-5 masks; 16-bit BI_RGB matches no case and
    // is refused. For 32 bits the masks for red and blue decide between XRGB8888 and ABGR8888.
    if (h.biBitCount == 16 && h.biCompression == BI_BITFIELDS && masks[0] == 0xF800 && masks[1] == 0x07E0
        && masks[2] == 0x001F)
        format = PixelFormat::RGB565;
    else if (h.biBitCount == 32 && h.biCompression == BI_RGB)
        format = PixelFormat::XRGB8888;
    else if (h.biBitCount == 32 && h.biCompression == BI_BITFIELDS && masks[1] == 0x0000FF00) {
        if (masks[0] == 0x00FF0000 && masks[2] == 0x000000FF)
            format = PixelFormat::XRGB8888;
        else if (masks[0] == 0x000000FF && masks[2] == 0x00FF0000)
            format = PixelFormat::ABGR8888;
    }
    // The smallest LONG has no positive counterpart, so std::abs below could not represent it.
    if (!format || h.biHeight == std::numeric_limits<LONG>::min()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A positive height means bottom-up rows, a negative one top-down. Rows are aligned to 4
    // bytes: width 3 and height -2 at 16 bits give two rows of 8 bytes, top row first.
    auto surface = MakeSurface(h.biWidth, std::abs(h.biHeight), *format, h.biHeight > 0, 4);
    if (!surface)
        return nullptr;
    // Read before the surface is moved away. The address stays valid afterwards because the bitmap
    // holds the same storage.
    void* bits = surface->m_storage.get();
    HBITMAP bitmap = RegisterBitmap(std::move(surface), true);
    if (bitmap && ppvBits)
        *ppvBits = bits;
    return bitmap;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    std::lock_guard lock(Mutex());
    if (planes != 1 || (bitsPerPixel != 16 && bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface
        = MakeSurface(width, height, bitsPerPixel == 16 ? PixelFormat::RGB565 : PixelFormat::XRGB8888, false, 2);
    if (!surface)
        return nullptr;
    // The caller's rows must be aligned to 2 bytes and cover the full height: 3 x 2 pixels at 16
    // bits read 12 bytes. The stride is positive here because the surface is top-down, so the cast
    // is harmless.
    if (bits)
        std::memcpy(surface->m_storage.get(), bits, static_cast<size_t>(surface->m_nStride) * height);
    return RegisterBitmap(std::move(surface), false);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || !dc->m_surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Follows the format of the surface now in the context, not a fixed screen format.
    auto surface = MakeSurface(width, height, dc->m_surface->m_format, false, 2);
    return surface ? RegisterBitmap(std::move(surface), false) : nullptr;
}

// Answers for bitmaps and fonts; other objects and unknown handles give 0. A null buffer asks for
// the size needed, and a buffer that is too small is left untouched.
int GetObjectW(HGDIOBJ object, int cbBuffer, LPVOID pv)
{
    std::lock_guard lock(Mutex());
    GdiObject* found = LookupObject(object);
    if (auto* bitmap = dynamic_cast<Bitmap*>(found)) {
        if (!pv)
            return sizeof(BITMAP);
        if (cbBuffer < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP bm {};
        bm.bmWidth = bitmap->m_surface->m_nWidth;
        bm.bmHeight = bitmap->m_surface->m_nHeight;
        bm.bmWidthBytes = bitmap->m_nWidthBytes;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(bitmap->m_nBitsPixel);
        // Null unless the bitmap came from CreateDIBSection.
        bm.bmBits = bitmap->m_pBits;
        std::memcpy(pv, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    if (auto* font = dynamic_cast<Font*>(found)) {
        if (!pv)
            return sizeof(LOGFONTW);
        if (cbBuffer < static_cast<int>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(pv, &font->m_logFont, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    return 0;
}

// The object's real type decides which slot it replaces. The returned handle is the object
// replaced, which callers select again before deleting their own, since DeleteObject refuses a
// selected object.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    GdiObject* found = LookupObject(object);
    if (!dc || !found)
        return nullptr;
    if (auto* bitmap = dynamic_cast<Bitmap*>(found)) {
        // Bitmaps go only into memory contexts, and a bitmap that is not stock into one context at
        // a time. Selecting it again into the context that has it is allowed.
        if (!dc->m_bMemory || (bitmap->m_pSelectedInto && bitmap->m_pSelectedInto != dc))
            return nullptr;
        // Read before SetBitmap, which overwrites the slot.
        Bitmap* previous = dc->m_pBitmap;
        SetBitmap(dc, bitmap);
        return previous;
    }
    auto swap = [](auto*& slot, auto* next) -> HGDIOBJ {
        auto* previous = slot;
        Drop(previous);
        slot = next;
        Hold(next);
        return previous;
    };
    if (auto* pen = dynamic_cast<Pen*>(found))
        return swap(dc->m_pPen, pen);
    if (auto* brush = dynamic_cast<Brush*>(found))
        return swap(dc->m_pBrush, brush);
    if (auto* font = dynamic_cast<Font*>(found))
        return swap(dc->m_pFont, font);
    // Regions end up here; a clip is set through SelectClipRgn instead.
    return nullptr;
}

// Stock objects report success but stay, and an object still selected in some context is refused.
// The caller must first select something else there or delete the context.
BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard lock(Mutex());
    GdiObject* found = LookupObject(object);
    if (!found)
        return FALSE;
    if (found->m_bStock)
        return TRUE;
    if (found->m_nSelected > 0)
        return FALSE;
    // Comes before the erase, which destroys the font object.
    if (auto* font = dynamic_cast<Font*>(found))
        ReleaseFont(font);
    Reg().objects.erase(object);
    return TRUE;
}

HGDIOBJ GetStockObject(int object)
{
    std::lock_guard lock(Mutex());
    MakeStockObjects(Reg());
    if (object < 0 || object > SYSTEM_FONT)
        return nullptr;
    return Reg().stock[object];
}

int GetDeviceCaps(HDC hdc, int index)
{
    std::lock_guard lock(Mutex());
    if (!LookupDC(hdc))
        return 0;
    // The density is the same for every valid context, memory contexts included. Other indexes
    // give 0, as an invalid context does.
    if (index == LOGPIXELSX || index == LOGPIXELSY)
        return DisplayDpi();
    return 0;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    std::lock_guard lock(Mutex());
    auto pen = std::make_unique<Pen>();
    // Every style other than PS_NULL becomes a solid pen.
    pen->m_nStyle = style == PS_NULL ? PS_NULL : PS_SOLID;
    // A width of 0 is kept as given; Rectangle draws it one pixel wide.
    pen->m_nWidth = std::clamp(width, 0, 1 << 16);
    pen->m_color = color & 0x00FFFFFF;
    return static_cast<HPEN>(RegisterObject(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    std::lock_guard lock(Mutex());
    auto brush = std::make_unique<Brush>();
    brush->m_color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(RegisterObject(std::move(brush)));
}

// Uses the selected pen for the border and the selected brush for the inside. With neither of them
// drawing it still returns TRUE.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || !dc->m_surface)
        return FALSE;
    RECT r = dc->ToDevice(Normalized(MakeRect(left, top, right, bottom)));
    const Surface& s = *dc->m_surface;
    bool outline = dc->m_pPen && dc->m_pPen->m_nStyle != PS_NULL;
    bool fill = dc->m_pBrush && !dc->m_pBrush->m_bNull;
    if (!outline) {
        // Without a pen the figure is one pixel smaller in each direction.
        if (fill)
            FillRects(s, dc->m_clip, RECT { r.left, r.top, r.right - 1, r.bottom - 1 }, dc->m_pBrush->m_color);
        return TRUE;
    }
    // The border lies wholly inside the rectangle. For 0, 0, 10, 8 and a pen of 2, the inside is
    // 2, 2, 8, 6, the top and bottom bands are rows 0 to 2 and 6 to 8, and the sides fill rows 2
    // to 6 between them.
    int w = std::max(dc->m_pPen->m_nWidth, 1);
    if (fill)
        FillRects(s, dc->m_clip, RECT { r.left + w, r.top + w, r.right - w, r.bottom - w }, dc->m_pBrush->m_color);
    COLORREF c = dc->m_pPen->m_color;
    // The min and max here and below stop a thick pen from leaving the figure: with a height of 3
    // and a pen of 5, both the top and the bottom band cover just rows 0 to 3.
    FillRects(s, dc->m_clip, RECT { r.left, r.top, r.right, std::min(r.top + w, r.bottom) }, c);
    FillRects(s, dc->m_clip, RECT { r.left, std::max(r.bottom - w, r.top), r.right, r.bottom }, c);
    FillRects(s, dc->m_clip, RECT { r.left, r.top + w, std::min(r.left + w, r.right), r.bottom - w }, c);
    FillRects(s, dc->m_clip, RECT { std::max(r.right - w, r.left), r.top + w, r.right, r.bottom - w }, c);
    return TRUE;
}

// Fills with the brush passed in, not the selected one. A null brush draws nothing but counts as
// success.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    auto* b = Lookup<Brush>(brush);
    if (!dc || !rect || !b || !dc->m_surface)
        return 0;
    if (!b->m_bNull)
        FillRects(*dc->m_surface, dc->m_clip, dc->ToDevice(*rect), b->m_color);
    return 1;
}

namespace {

// Takes device coordinates. The right and bottom edges lie outside, so a rectangle 0, 0, 10, 10
// contains 9, 9 but not 10, 10.
bool InClip(const DC* dc, int x, int y)
{
    for (const RECT& r : dc->m_clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

} // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || !dc->m_surface)
        return CLR_INVALID;
    // Widened to 64 bits before adding 1, so the largest int does not overflow.
    RECT at = dc->ToDevice(x, y, int64_t(x) + 1, int64_t(y) + 1);
    if (!InClip(dc, at.left, at.top))
        return CLR_INVALID;
    FillRects(*dc->m_surface, dc->m_clip, at, color & 0x00FFFFFF);
    // Returns the colour as the surface's format can hold it, which may differ from the one asked
    // for.
    return QuantizeColor(dc->m_surface->m_format, color & 0x00FFFFFF);
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || !dc->m_surface)
        return CLR_INVALID;
    RECT at = dc->ToDevice(x, y, int64_t(x) + 1, int64_t(y) + 1);
    // A pixel outside the clip cannot be read either, even if the surface has it.
    if (!InClip(dc, at.left, at.top))
        return CLR_INVALID;
    return ArgbToColorRef(LoadPixel(*dc->m_surface, at.left, at.top));
}

namespace {

struct BlitPair {
    DC* dst { nullptr };
    DC* src { nullptr };
};

// Gives both contexts or neither, so callers need to test only dst.
BlitPair Pair(HDC hdcDest, HDC hdcSrc)
{
    BlitPair pair { LookupDC(hdcDest), LookupDC(hdcSrc) };
    if (!pair.dst || !pair.src || !pair.dst->m_surface || !pair.src->m_surface)
        return {};
    return pair;
}

} // namespace

BOOL BitBlt(HDC hdcDest, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    return StretchBlt(hdcDest, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}


// Only a plain copy with sizes of zero or more is accepted; negative sizes do not mirror the
// image. The destination's clip applies, while the source's clip is not consulted.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
    int hSrc, DWORD rop)
{
    std::lock_guard lock(Mutex());
    BlitPair pair = Pair(hdcDest, hdcSrc);
    if (!pair.dst || rop != SRCCOPY || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Tested after validation, so an empty copy succeeds only with valid contexts and a valid
    // operation.
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;
    // The far edges are summed in 64 bits, since position plus size may exceed an int.
    RECT dst = pair.dst->ToDevice(xDest, yDest, int64_t(xDest) + wDest, int64_t(yDest) + hDest);
    RECT src = pair.src->ToDevice(xSrc, ySrc, int64_t(xSrc) + wSrc, int64_t(ySrc) + hSrc);
    CopyPixels(*pair.dst->m_surface, pair.dst->m_clip, dst, *pair.src->m_surface, src);
    return TRUE;
}

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
    int hSrc, BLENDFUNCTION blend)
{
    std::lock_guard lock(Mutex());
    BlitPair pair = Pair(hdcDest, hdcSrc);
    if (!pair.dst || blend.BlendOp != AC_SRC_OVER || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT src = pair.src->ToDevice(xSrc, ySrc, int64_t(xSrc) + wSrc, int64_t(ySrc) + hSrc);
    const Surface& s = *pair.src->m_surface;
    // The whole source rectangle must lie on the surface: on one 16 pixels wide with no origin
    // offset, xSrc 10 and wSrc 8 reach 18 and fail. This comes before the test for empty sizes, so
    // an empty rectangle outside fails too.
    if (src.left < 0 || src.top < 0 || src.right > s.m_nWidth || src.bottom > s.m_nHeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;
    RECT dst = pair.dst->ToDevice(xDest, yDest, int64_t(xDest) + wDest, int64_t(yDest) + hDest);
    BlendPixels(*pair.dst->m_surface, pair.dst->m_clip, dst, s, src, blend);
    return TRUE;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    std::lock_guard lock(Mutex());
    auto region = std::make_unique<RegionObject>();
    region->m_region = Region(MakeRect(left, top, right, bottom));
    return static_cast<HRGN>(RegisterObject(std::move(region)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect)
        return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// dest must be an existing region, whose contents are replaced. It may also be one of the sources,
// as the result is complete before it is assigned. RGN_COPY ignores src2, which may then be null.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    std::lock_guard lock(Mutex());
    auto* d = Lookup<RegionObject>(dest);
    auto* a = Lookup<RegionObject>(src1);
    auto* b = Lookup<RegionObject>(src2);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY || (mode != RGN_COPY && !b))
        return ERROR;
    d->m_region = mode == RGN_COPY ? a->m_region : Region::Combine(a->m_region, b->m_region, mode);
    return d->m_region.Complexity();
}

int OffsetRgn(HRGN rgn, int x, int y)
{
    std::lock_guard lock(Mutex());
    auto* r = Lookup<RegionObject>(rgn);
    if (!r)
        return ERROR;
    r->m_region.Offset(x, y);
    return r->m_region.Complexity();
}

int GetRgnBox(HRGN rgn, RECT* rect)
{
    std::lock_guard lock(Mutex());
    auto* r = Lookup<RegionObject>(rgn);
    // On failure the caller's rectangle is not written.
    if (!r || !rect)
        return ERROR;
    *rect = r->m_region.Box();
    return r->m_region.Complexity();
}

namespace {

// Applies a change to the context's clip; the complexity of what may then be drawn.
template <typename Change>
int ChangeClip(HDC hdc, Change change)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    // A change that returns false must leave the context as it was, since the clip is then not
    // recomputed.
    if (!dc || !change(dc))
        return ERROR;
    dc->UpdateClip();
    return ComplexityOf(dc->m_clip);
}

} // namespace

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    return ChangeClip(hdc, [rgn](DC* dc) {
        // Null removes the user clip; the system clip still applies.
        if (!rgn) {
            dc->m_userClip.reset();
            return true;
        }
        auto* r = Lookup<RegionObject>(rgn);
        // The region is copied, so the caller may change or delete its own afterwards without
        // affecting the context.
        if (r)
            dc->m_userClip = r->m_region;
        return r != nullptr;
    });
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ChangeClip(hdc, [&](DC* dc) {
        Region rect(MakeRect(left, top, right, bottom));
        // With no user clip yet, the rectangle itself becomes the clip; UpdateClip later cuts it
        // to the visible area.
        dc->m_userClip = dc->m_userClip ? Region::Combine(*dc->m_userClip, rect, RGN_AND) : rect;
        return true;
    });
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ChangeClip(hdc, [&](DC* dc) {
        // On a 100 x 100 surface without a user clip, excluding 0, 0, 100, 40 leaves 0, 40, 100,
        // 100. The visible bounds of this moment become part of the user clip, so a larger bitmap
        // selected later stays limited to them until the clip is reset.
        dc->m_userClip
            = Region::Combine(dc->ClipOrBounds(), Region(MakeRect(left, top, right, bottom)), RGN_DIFF);
        return true;
    });
}

int GetClipBox(HDC hdc, RECT* rect)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || !rect)
        return ERROR;
    RECT box = BoundingBox(dc->m_clip);
    // Turned back from device to the caller's coordinates: with origin (10, 20), a box of 10, 20,
    // 40, 40 is returned as 0, 0, 30, 20. An empty box is returned unshifted.
    if (!IsEmptyRect(box))
        box = { box.left - dc->m_nOriginX, box.top - dc->m_nOriginY, box.right - dc->m_nOriginX,
            box.bottom - dc->m_nOriginY };
    *rect = box;
    return ComplexityOf(dc->m_clip);
}

namespace {

// Sets one value of the context's state and returns the one it replaces, or failed.
template <typename T>
T SwapState(HDC hdc, T DC::*member, T value, T failed)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc)
        return failed;
    // Read and replaced under one lock, so no other caller of these setters can come between.
    // These values do not affect the clip, which is therefore not recomputed.
    T previous = dc->*member;
    dc->*member = value;
    return previous;
}

} // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    // Dropping the top byte keeps a colour set here distinct from CLR_INVALID, which reports a bad
    // context.
    return SwapState(hdc, &DC::m_textColor, color & 0x00FFFFFF, CLR_INVALID);
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    return SwapState(hdc, &DC::m_bkColor, color & 0x00FFFFFF, CLR_INVALID);
}

int SetBkMode(HDC hdc, int mode)
{
    // Both valid modes are nonzero, so 0 can stand for failure. A bad mode leaves the context
    // unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return SwapState(hdc, &DC::m_nBkMode, mode, 0);
}

int SetStretchBltMode(HDC hdc, int mode)
{
    // Modes 1 to 4 are accepted, which again leaves 0 free to report failure.
    if (mode < 1 || mode > 4)
        return 0;
    return SwapState(hdc, &DC::m_nStretchMode, mode, 0);
}
