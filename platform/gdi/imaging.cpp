// The imaging stand-in: COM start, the imaging factory, PNG decoding with libpng, scaled
// bitmaps and streams over local memory.

#include "platform/gdi/imaging.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/png_read.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// Turns PNG bytes from a stream or a file into straight ARGB pixels, and turns those into scaled
// bitmaps and GDI draws. A caller starts COM on its thread, gets the factory from
// CoCreateInstance, and asks it for an image. Both image routes gather their bytes and meet in
// ImageFromBytes, DecodePng and the libpng callbacks. CreateBitmapFromImage then scales the pixels
// and, for RGB565, packs them into a DIB section. Objects are shared by reference count, and this
// counter follows them across all threads, while COM starts are counted per thread.
std::atomic<int> g_nLiveObjects { 0 };
thread_local int t_nComStarts = 0;

// Pictures larger than this are refused before a byte of their pixels is allocated.
constexpr uint32_t MAX_SIDE = 16384;
// This is 33,554,432 pixels, or 128 MiB at four bytes each. It is needed beside MAX_SIDE, since a
// picture of 16384 by 16384 would pass the side limit and still take 1 GiB. 16384 by 2048 is just
// accepted.
constexpr uint64_t MAX_PIXELS = uint64_t(32) << 20;
// Ten physical units (hundredths of a millimetre at 254 dots per inch) a pixel.
constexpr LONG UNITS_PER_PIXEL = 10;

// Supplies the reference count for one interface. The interfaces have protected, non-virtual
// destructors, so the virtual one here is what lets Release destroy the full derived object and
// run its cleanup.
template <class Interface>
class CCounted : public Interface {
public:
    CCounted() { ++g_nLiveObjects; }
    virtual ~CCounted() { --g_nLiveObjects; }

    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        // The new count is kept in a local because m_nRefs is gone once the object deletes itself.
        ULONG n = --m_nRefs;
        if (n == 0)
            delete this;
        return n;
    }

private:
    // A new object already holds one reference, which belongs to its creator. It must be handed on
    // to the caller or given up with Release.
    std::atomic<ULONG> m_nRefs { 1 };
};

bool SameGuid(const GUID& a, const GUID& b) { return a == b; }

// The end of every query: the interface found, counted, or none.
HRESULT Answer(IUnknown* pFound, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = pFound;
    if (!pFound)
        return E_NOINTERFACE;
    // The caller gets a reference of its own, to be released apart from the one it queried
    // through. When nothing was found, *ppv has been set to null and no count changes.
    pFound->AddRef();
    return S_OK;
}

// Pixels as 0xAARRGGBB, rows top-down, width pixels a row.
struct Pixels {
    UINT m_nWidth { 0 };
    UINT m_nHeight { 0 };
    // Holds m_nWidth * m_nHeight entries for images and ARGB bitmaps. An RGB565 bitmap empties it
    // but keeps the two sizes, so check the format before indexing.
    std::vector<uint32_t> m_argb;
};

// A picture of 320 by 240 pixels reports 3200 by 2400. SourcePixels divides by the same constant,
// so the two must stay in step.
HRESULT PhysicalSize(const Pixels& pixels, SIZE* pSize)
{
    if (!pSize)
        return E_POINTER;
    *pSize = { static_cast<LONG>(pixels.m_nWidth) * UNITS_PER_PIXEL,
        static_cast<LONG>(pixels.m_nHeight) * UNITS_PER_PIXEL };
    return S_OK;
}

HRESULT Info(const Pixels& pixels, PixelFormatID format, ImageInfo* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    *pInfo = { format, pixels.m_nWidth, pixels.m_nHeight, 254.0, 254.0 };
    return S_OK;
}

// Premultiplied 0xAARRGGBB of a straight one.
uint32_t Premultiply(uint32_t argb)
{
    uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    uint32_t r = ((argb >> 16) & 0xFF) * a / 255, g = ((argb >> 8) & 0xFF) * a / 255, b = (argb & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Premultiplying first is the same as laying the pixel over black. Half-transparent white,
// 0x80FFFFFF, becomes 0x80 in each channel and packs to 0x8000 | 0x0400 | 0x0010 = 0x8410.
uint16_t PackRgb565(uint32_t argb)
{
    uint32_t p = Premultiply(argb);
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// libpng requires that an error handler does not return. This one jumps back to the setjmp in
// RunPngReader, abandoning the callback that raised the error, so callbacks must record what they
// need before calling png_error.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// One decode through libpng's progressive reader, handed the whole picture at once. It
// stops at the end of the rows, where the sequential reader would go on inflating whatever
// image data follows the last row: a few MB of it can inflate to gigabytes.
struct PngDecode {
    png_uint_32 m_nWidth;
    png_uint_32 m_nHeight;
    uint8_t* m_pRgba; // m_nHeight rows of m_nWidth pixels of red, green, blue, alpha
    // One for a plain picture and seven for an interlaced one, as libpng reports it.
    int m_nPasses;
    HRESULT m_hr; // the failure when libpng's error path ends the decode
    // The bottom row of the last pass came: the rows come in order, every row in every pass,
    // so the image data did not end before the picture (which libpng only warns of).
    bool m_bLastRow;
    bool m_bEnded; // IEND was read
};

// Sets up the transforms to 8-bit RGBA once the header chunks are read, and the rows.
void OnPngInfo(png_structp png, png_infop info)
{
    auto* decode = static_cast<PngDecode*>(png_get_progressive_ptr(png));
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    // Expansion turns palettes into RGB, widens small grey depths to 8 bits and turns tRNS
    // transparency into an alpha channel. Together with the calls below, every colour type ends up
    // as four bytes a pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // A picture with a tRNS chunk already gains its alpha from the expansion above, so opaque
    // filler is added only when there is no source of alpha at all.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    decode->m_nPasses = png_set_interlace_handling(png);
    // Must follow all the transform requests and precede png_get_rowbytes, which only then reports
    // the size of a transformed row.
    png_read_update_info(png, info);
    // The row size check confirms that the transforms gave exactly four bytes a pixel. OnPngRow
    // relies on it, since libpng writes whole rows into a buffer laid out on that assumption.
    if (width == 0 || height == 0 || uint64_t(width) * height > MAX_PIXELS
        || png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected size");
    // Plain malloc memory held through the decode struct survives a longjmp, and DecodePngRgba can
    // free it whichever way the reader ended.
    decode->m_pRgba = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 4));
    if (!decode->m_pRgba) {
        // Set before png_error, which does not come back, so the caller sees lack of memory
        // instead of the default invalid data.
        decode->m_hr = E_OUTOFMEMORY;
        png_error(png, "out of memory");
    }
    decode->m_nWidth = width;
    decode->m_nHeight = height;
}

void OnPngRow(png_structp png, png_bytep pRow, png_uint_32 nRow, int nPass)
{
    auto* decode = static_cast<PngDecode*>(png_get_progressive_ptr(png));
    if (!decode->m_pRgba || nRow >= decode->m_nHeight)
        return;
    // In an interlaced picture libpng passes a null row when the pass brings nothing new for it.
    // Otherwise the new pixels are merged into what earlier passes left in the buffer, so the rows
    // must persist between passes.
    if (pRow)
        png_progressive_combine_row(png, decode->m_pRgba + size_t(nRow) * decode->m_nWidth * 4, pRow);
    // For an interlaced picture 100 rows high, this is row 99 of pass 6, counting from 0.
    if (nPass == decode->m_nPasses - 1 && nRow == decode->m_nHeight - 1)
        decode->m_bLastRow = true;
}

// DecodePngRgba asks for this flag as well as m_bLastRow, so a picture cut off after its last row
// but before IEND is still refused.
void OnPngEnd(png_structp png, png_infop)
{
    static_cast<PngDecode*>(png_get_progressive_ptr(png))->m_bEnded = true;
}

// Feeds the data to libpng, which on an error returns through longjmp to the setjmp here.
// Nothing of this frame changes after setjmp, and the decode it fills lives in the caller's,
// so nothing that is read after the jump is left indeterminate by it. Holds no C++ object
// with a destructor across the libpng calls.
void RunPngReader(png_structp png, png_infop info, PngDecode* pDecode, const uint8_t* pData, size_t nSize)
{
    // setjmp returns 0 when first called and 1 when OnPngError jumps here. The caller learns of
    // the failure from the flags in the decode struct, not from a return value.
    if (setjmp(png_jmpbuf(png)) != 0)
        return;
    platform::SetPngReadLimits(png, MAX_SIDE);
    png_set_progressive_read_fn(png, pDecode, OnPngInfo, OnPngRow, OnPngEnd);
    // Calls OnPngInfo, OnPngRow and OnPngEnd before it returns. Data that merely stops short
    // raises no error here, since a progressive reader just waits for more, which is why the
    // caller must check both completion flags.
    png_process_data(png, info, const_cast<png_bytep>(pData), nSize);
}

// Decodes to 8-bit RGBA rows; a picture must be whole, up to its IEND.
HRESULT DecodePngRgba(const uint8_t* pData, size_t nSize, UINT* pWidth, UINT* pHeight, uint8_t** ppRgba)
{
    *ppRgba = nullptr;
    // The length test comes first so that png_sig_cmp has its eight signature bytes to read. Empty
    // input ends here.
    if (nSize < 8 || png_sig_cmp(pData, 0, 8) != 0)
        return E_IMAGE_INVALID_DATA;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png)
        return E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    // Starts out as a failure with invalid data, so a truncated picture, which reaches no error
    // handler, still returns a proper error code.
    PngDecode decode { 0, 0, nullptr, 0, E_IMAGE_INVALID_DATA, false, false };
    if (info)
        RunPngReader(png, info, &decode, pData, nSize);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // A buffer may exist even though the decode failed part way, so it is freed here; free accepts
    // null when none was made. On success it passes to the caller, who must release it with
    // std::free.
    if (!decode.m_bEnded || !decode.m_bLastRow) {
        std::free(decode.m_pRgba);
        return decode.m_hr;
    }
    *pWidth = decode.m_nWidth;
    *pHeight = decode.m_nHeight;
    *ppRgba = decode.m_pRgba;
    return S_OK;
}

HRESULT DecodePng(const uint8_t* pData, size_t nSize, Pixels& pixels)
{
    UINT width = 0, height = 0;
    uint8_t* pRgba = nullptr;
    HRESULT hr = DecodePngRgba(pData, nSize, &width, &height, &pRgba);
    if (FAILED(hr))
        return hr;
    pixels.m_nWidth = width;
    pixels.m_nHeight = height;
    // Allocation failure is caught here so that it becomes a result code and the malloc buffer is
    // not lost. Until the copy below is done, both full-size buffers exist at once.
    try {
        pixels.m_argb.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        std::free(pRgba);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < pixels.m_argb.size(); ++i) {
        const uint8_t* p = pRgba + i * 4;
        // Building the value by shifts makes it independent of byte order: the bytes 10 20 30 FF,
        // in hex, become 0xFF102030.
        pixels.m_argb[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    std::free(pRgba);
    return S_OK;
}

// For one axis: the source pixels that each destination pixel covers and how much of each,
// in units of 1/nDst of a source pixel (every destination pixel's weights add up to nSrc).
struct Tap {
    UINT m_nSource;
    UINT m_nWeight;
};

// Both axes are measured on a scale of nSrc * nDst steps, which keeps the shares exact integers.
// From 3 pixels to 2, destination 0 spans 0 to 3 and takes source 0 with weight 2 and source 1
// with weight 1; destination 1 takes source 1 with weight 1 and source 2 with weight 2. When
// enlarging, a destination pixel inside a single source pixel simply repeats it.
std::vector<std::vector<Tap>> AxisTaps(UINT nSrc, UINT nDst)
{
    std::vector<std::vector<Tap>> taps(nDst);
    for (UINT i = 0; i < nDst; ++i) {
        uint64_t from = uint64_t(i) * nSrc, to = uint64_t(i + 1) * nSrc;
        for (uint64_t s = from / nDst; s < nSrc && s * nDst < to; ++s) {
            uint64_t lo = std::max<uint64_t>(from, s * nDst), hi = std::min<uint64_t>(to, (s + 1) * nDst);
            if (hi > lo)
                taps[i].push_back({ static_cast<UINT>(s), static_cast<UINT>(hi - lo) });
        }
    }
    return taps;
}

// Averages the covered source pixels, each weighted by its share and its alpha, so that
// transparent pixels lend no colour.
bool Scale(const Pixels& src, UINT width, UINT height, Pixels& dst)
{
    dst.m_nWidth = width;
    dst.m_nHeight = height;
    try {
        dst.m_argb.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // An equal size is copied exactly. This also keeps the colour of fully transparent pixels,
    // which the averaging below would turn to 0.
    if (width == src.m_nWidth && height == src.m_nHeight) {
        dst.m_argb = src.m_argb;
        return true;
    }
    auto xTaps = AxisTaps(src.m_nWidth, width);
    auto yTaps = AxisTaps(src.m_nHeight, height);
    // The weights of one destination pixel, before alpha, add up to this: the source width from
    // xTaps times the source height from yTaps.
    uint64_t const total = uint64_t(src.m_nWidth) * src.m_nHeight;
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
            for (const Tap& ty : yTaps[y]) {
                const uint32_t* row = &src.m_argb[size_t(ty.m_nSource) * src.m_nWidth];
                for (const Tap& tx : xTaps[x]) {
                    uint32_t p = row[tx.m_nSource];
                    // Sums need 64 bits: at the pixel limit the weights reach 2^25, and alpha and
                    // colour each multiply that by up to 255.
                    uint64_t w = uint64_t(ty.m_nWeight) * tx.m_nWeight * (p >> 24);
                    sa += w;
                    sr += w * ((p >> 16) & 0xFF);
                    sg += w * ((p >> 8) & 0xFF);
                    sb += w * (p & 0xFF);
                }
            }
            uint32_t out = 0;
            // Alpha is divided by the whole area, but colour only by the alpha-weighted part, with
            // half the divisor added to round. Opaque red beside a clear pixel, scaled to one,
            // gives sa = 255 and total = 2, so alpha is 128 and red stays 255. With sa at 0 the
            // pixel stays 0, which also avoids dividing by zero.
            if (sa > 0) {
                uint32_t a = static_cast<uint32_t>((sa + total / 2) / total);
                uint32_t r = static_cast<uint32_t>((sr + sa / 2) / sa), g = static_cast<uint32_t>((sg + sa / 2) / sa),
                         b = static_cast<uint32_t>((sb + sa / 2) / sa);
                out = (a << 24) | (r << 16) | (g << 8) | b;
            }
            dst.m_argb[size_t(y) * width + x] = out;
        }
    }
    return true;
}

// The pixel rectangle of a source given in physical units, held to the image.
RECT SourcePixels(const RECT* src, UINT width, UINT height)
{
    if (!src)
        return { 0, 0, static_cast<LONG>(width), static_cast<LONG>(height) };
    auto clampTo = [](LONG v, UINT limit) { return v < 0 ? 0 : v > static_cast<LONG>(limit) ? static_cast<LONG>(limit) : v; };
    // Division drops part pixels before the clamp. For an image 320 pixels wide, a right edge of
    // 105 becomes 10 and one of 5000 becomes 500, then 320.
    return { clampTo(src->left / UNITS_PER_PIXEL, width), clampTo(src->top / UNITS_PER_PIXEL, height),
        clampTo(src->right / UNITS_PER_PIXEL, width), clampTo(src->bottom / UNITS_PER_PIXEL, height) };
}

// The source pixels a draw takes; false when either side is empty and nothing is drawn.
bool DrawnPart(const Pixels& pixels, const RECT* dst, const RECT* src, RECT& part)
{
    part = SourcePixels(src, pixels.m_nWidth, pixels.m_nHeight);
    return part.right > part.left && part.bottom > part.top && dst->right > dst->left && dst->bottom > dst->top;
}

// Runs blit(hMem) with the bitmap selected into a memory context like hdc's; false when
// the context could not be made or the blit failed.
template <class Blit>
BOOL BlitFrom(HDC hdc, HBITMAP hBitmap, Blit blit)
{
    HDC hMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = hMem ? SelectObject(hMem, hBitmap) : nullptr;
    BOOL ok = FALSE;
    if (hOld) {
        ok = blit(hMem);
        // The bitmap must leave the context before the context is deleted, and before the caller
        // deletes the bitmap, since GDI does not delete one that is still selected.
        SelectObject(hMem, hOld);
    }
    if (hMem)
        DeleteDC(hMem);
    return ok;
}

// A top-down DIB section of the format; null when it cannot be made.
HBITMAP MakeDib(int width, int height, int bits, void** ppBits)
{
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    // A negative height makes the rows run top-down, matching the row order of Pixels, so callers
    // can fill the section without flipping it.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    // A 16-bit DIB with BI_RGB would mean five bits for each channel. BI_BITFIELDS makes GDI read
    // the three masks that follow the header, giving green its sixth bit.
    info.header.biCompression = bits == 16 ? BI_BITFIELDS : BI_RGB;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, ppBits, nullptr, 0);
}

// Blends a part of straight ARGB pixels, stretched, onto the device context.
HRESULT DrawArgb(const Pixels& pixels, HDC hdc, const RECT* dst, const RECT* src)
{
    if (!hdc || !dst)
        return E_INVALIDARG;
    RECT part {};
    if (!DrawnPart(pixels, dst, src, part))
        return S_OK;
    int w = part.right - part.left, h = part.bottom - part.top;
    void* pBits = nullptr;
    HBITMAP hDib = MakeDib(w, h, 32, &pBits);
    if (!hDib)
        return E_OUTOFMEMORY;
    // Rows of 32-bit pixels need no padding, so the section can be indexed as y * w + x. It holds
    // only the drawn part, which is why the blend reads from 0, 0.
    auto* out = static_cast<uint32_t*>(pBits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(y) * w + x] = Premultiply(pixels.m_argb[size_t(part.top + y) * pixels.m_nWidth + part.left + x]);
    BOOL ok = BlitFrom(hdc, hDib, [&](HDC hMem) {
        // A constant alpha of 255 leaves the opacity to the pixels' own alpha, and AC_SRC_ALPHA
        // takes their colours as already premultiplied.
        BLENDFUNCTION blend { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
        return AlphaBlend(hdc, dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top, hMem, 0, 0, w, h,
            blend);
    });
    DeleteObject(hDib);
    return ok ? S_OK : E_FAIL;
}

class CImage final : public CCounted<IImage> {
public:
    // Filled once by ImageFromBytes before the image is handed out. CreateBitmapFromImage reads it
    // directly.
    Pixels m_pixels;

    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        return Answer(SameGuid(iid, IID_IImage) || SameGuid(iid, IID_IUnknown) ? this : nullptr, ppv);
    }
    HRESULT GetPhysicalDimension(SIZE* pSize) override { return PhysicalSize(m_pixels, pSize); }
    HRESULT GetImageInfo(ImageInfo* pInfo) override { return Info(m_pixels, PixelFormat32bppARGB, pInfo); }
    HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src) override { return DrawArgb(m_pixels, hdc, dst, src); }
};

// An ARGB bitmap keeps its straight pixels; an RGB565 one keeps a DIB section that it
// copies from. Both also answer as an image.
class CBitmapImage final : public CCounted<IBitmapImage>, public IImage {
public:
    PixelFormatID m_format { PixelFormat32bppARGB };
    Pixels m_pixels; // ARGB
    HBITMAP m_hDib { nullptr }; // RGB565
    // Points into the memory of m_hDib and is valid only as long as that section lives.
    uint16_t* m_pDibBits { nullptr };
    bool m_bLocked { false };

    ~CBitmapImage() override
    {
        if (m_hDib)
            DeleteObject(m_hDib);
    }

    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        // The object has two IUnknown bases, one through each interface, so the wanted one is
        // chosen by a cast. A caller asking for IImage must receive the address of that part.
        if (SameGuid(iid, IID_IImage))
            return Answer(static_cast<IImage*>(this), ppv);
        return Answer(SameGuid(iid, IID_IUnknown) ? static_cast<IBitmapImage*>(this) : nullptr, ppv);
    }
    // CCounted overrides the count only for the IBitmapImage side. These two overrides serve both
    // interfaces, so a reference taken through either one keeps the same object alive.
    ULONG AddRef() override { return CCounted<IBitmapImage>::AddRef(); }
    ULONG Release() override { return CCounted<IBitmapImage>::Release(); }

    HRESULT GetSize(SIZE* pSize) override
    {
        if (!pSize)
            return E_POINTER;
        *pSize = { static_cast<LONG>(m_pixels.m_nWidth), static_cast<LONG>(m_pixels.m_nHeight) };
        return S_OK;
    }
    HRESULT GetPixelFormatID(PixelFormatID* pFormat) override
    {
        if (!pFormat)
            return E_POINTER;
        *pFormat = m_format;
        return S_OK;
    }
    HRESULT LockBits(const RECT* pRect, UINT flags, PixelFormatID format, BitmapData* pData) override
    {
        // No conversion is offered: the format asked for must be the bitmap's own. A second lock
        // is refused until UnlockBits.
        if (!pData || !(flags & ImageLockModeRead) || format != m_format || m_bLocked)
            return E_INVALIDARG;
        RECT whole { 0, 0, static_cast<LONG>(m_pixels.m_nWidth), static_cast<LONG>(m_pixels.m_nHeight) };
        RECT r = pRect ? *pRect : whole;
        if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom || r.left >= r.right
            || r.top >= r.bottom)
            return E_INVALIDARG;
        pData->Width = r.right - r.left;
        pData->Height = r.bottom - r.top;
        pData->PixelFormat = m_format;
        pData->Reserved = 0;
        if (m_format == PixelFormat32bppARGB) {
            // The stride is that of the full bitmap even when a narrower rectangle is locked, so
            // stepping by it from Scan0 reaches the same column one row down.
            pData->Stride = static_cast<INT>(m_pixels.m_nWidth * 4);
            pData->Scan0 = &m_pixels.m_argb[size_t(r.top) * m_pixels.m_nWidth + r.left];
        } else {
            // DIB rows are padded to four bytes: a width of 3 needs 6 bytes and gets a stride of
            // 8. CreateBitmapFromImage fills the section with the same formula.
            INT stride = static_cast<INT>((m_pixels.m_nWidth * 2 + 3) & ~3u);
            pData->Stride = stride;
            pData->Scan0 = reinterpret_cast<uint8_t*>(m_pDibBits) + size_t(r.top) * stride + size_t(r.left) * 2;
        }
        m_bLocked = true;
        return S_OK;
    }
    HRESULT UnlockBits(const BitmapData* pData) override
    {
        if (!pData || !m_bLocked)
            return E_INVALIDARG;
        m_bLocked = false;
        return S_OK;
    }

    HRESULT GetPhysicalDimension(SIZE* pSize) override { return PhysicalSize(m_pixels, pSize); }
    HRESULT GetImageInfo(ImageInfo* pInfo) override { return Info(m_pixels, m_format, pInfo); }
    HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src) override
    {
        if (m_format == PixelFormat32bppARGB)
            return DrawArgb(m_pixels, hdc, dst, src);
        if (!hdc || !dst)
            return E_INVALIDARG;
        RECT part {};
        if (!DrawnPart(m_pixels, dst, src, part))
            return S_OK;
        int w = part.right - part.left, h = part.bottom - part.top;
        BOOL ok = BlitFrom(hdc, m_hDib, [&](HDC hMem) {
            int dw = dst->right - dst->left, dh = dst->bottom - dst->top;
            // An unscaled copy uses BitBlt and any other size StretchBlt. Neither blends, as these
            // pixels carry no alpha.
            return dw == w && dh == h
                ? BitBlt(hdc, dst->left, dst->top, w, h, hMem, part.left, part.top, SRCCOPY)
                : StretchBlt(hdc, dst->left, dst->top, dw, dh, hMem, part.left, part.top, w, h, SRCCOPY);
        });
        return ok ? S_OK : E_FAIL;
    }
};

class CMemoryStream final : public CCounted<IStream> {
public:
    void* m_hGlobal { nullptr };
    // Stays false until CreateStreamOnHGlobal sets it; when true, the stream owns the block and
    // frees it in its destructor.
    bool m_bDeleteOnRelease { false };
    ULONGLONG m_nAt { 0 };

    ~CMemoryStream() override
    {
        if (m_bDeleteOnRelease)
            LocalFree(m_hGlobal);
    }

    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        return Answer(SameGuid(iid, IID_IUnknown) ? this : nullptr, ppv);
    }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!pv && cb)
            return E_POINTER;
        ULONGLONG size = LocalSize(m_hGlobal);
        // A position at or past the end yields 0 bytes, and the test also keeps the subtraction
        // from wrapping. With 10 bytes, position 8 and a request for 4, it reads 2, moves to 10
        // and returns S_FALSE.
        ULONG n = m_nAt >= size ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(cb, size - m_nAt));
        if (n) {
            auto* data = static_cast<const uint8_t*>(LocalLock(m_hGlobal));
            if (!data)
                return E_FAIL;
            std::memcpy(pv, data + m_nAt, n);
            LocalUnlock(m_hGlobal);
            m_nAt += n;
        }
        if (pcbRead)
            *pcbRead = n;
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Seek(LONGLONG nMove, DWORD dwOrigin, ULONGLONG* pNewPosition) override
    {
        // An unknown origin gives -1, which the next test rejects. Seeking by -4 from the end of a
        // 100-byte block lands on 96; a position past the end is accepted and later reads return
        // nothing.
        LONGLONG base = dwOrigin == STREAM_SEEK_SET ? 0
            : dwOrigin == STREAM_SEEK_CUR            ? static_cast<LONGLONG>(m_nAt)
            : dwOrigin == STREAM_SEEK_END            ? static_cast<LONGLONG>(LocalSize(m_hGlobal))
                                                     : -1;
        if (base < 0 || base + nMove < 0)
            return E_INVALIDARG;
        m_nAt = static_cast<ULONGLONG>(base + nMove);
        if (pNewPosition)
            *pNewPosition = m_nAt;
        return S_OK;
    }
};

HRESULT ImageFromBytes(const std::vector<uint8_t>& bytes, IImage** ppImage)
{
    auto* image = new (std::nothrow) CImage;
    if (!image)
        return E_OUTOFMEMORY;
    HRESULT hr = DecodePng(bytes.data(), bytes.size(), image->m_pixels);
    if (FAILED(hr)) {
        // Dropping the creator's only reference deletes the half-made image. On success that same
        // reference passes to the caller.
        image->Release();
        return hr;
    }
    *ppImage = image;
    return S_OK;
}

class CImagingFactory final : public CCounted<IImagingFactory> {
public:
    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        return Answer(SameGuid(iid, IID_IImagingFactory) || SameGuid(iid, IID_IUnknown) ? this : nullptr, ppv);
    }

    HRESULT CreateImageFromStream(IStream* pStream, IImage** ppImage) override
    {
        if (!pStream || !ppImage)
            return E_POINTER;
        *ppImage = nullptr;
        std::vector<uint8_t> bytes;
        uint8_t chunk[16384];
        for (;;) {
            ULONG n = 0;
            HRESULT hr = pStream->Read(chunk, sizeof chunk, &n);
            if (FAILED(hr))
                return hr;
            bytes.insert(bytes.end(), chunk, chunk + n);
            // A chunk that is not full is taken as the end. 40000 bytes arrive as 16384, 16384 and
            // 7232, while exactly 32768 bytes need a third read that returns 0. S_FALSE from a
            // short read is not a failure, so its bytes are kept.
            if (n < sizeof chunk)
                break;
        }
        return ImageFromBytes(bytes, ppImage);
    }

    HRESULT CreateImageFromFile(LPCWSTR pszFileName, IImage** ppImage) override
    {
        if (!pszFileName || !ppImage)
            return E_POINTER;
        *ppImage = nullptr;
        HANDLE hFile = CreateFileW(pszFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(GetLastError());
        std::vector<uint8_t> bytes;
        uint8_t chunk[16384];
        DWORD n = 0;
        BOOL ok = TRUE;
        while ((ok = ReadFile(hFile, chunk, sizeof chunk, &n, nullptr)) && n > 0) {
            // Caps the file at 134,217,728 bytes before the vector grows past that. The error is
            // set by hand because ReadFile itself succeeded.
            if (bytes.size() + n > MAX_PIXELS * 4) {
                ok = FALSE;
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        // Taken before CloseHandle, which may change the thread's last error.
        DWORD error = GetLastError();
        CloseHandle(hFile);
        // An error of 0 would convert to S_OK and report success without an image, so a read fault
        // stands in for it.
        if (!ok)
            return HRESULT_FROM_WIN32(error ? error : ERROR_READ_FAULT);
        return ImageFromBytes(bytes, ppImage);
    }

    HRESULT CreateBitmapFromImage(IImage* pImage, UINT width, UINT height, PixelFormatID format, InterpolationHint,
        IBitmapImage** ppBitmap) override
    {
        if (!pImage || !ppBitmap)
            return E_POINTER;
        *ppBitmap = nullptr;
        if (format != PixelFormat32bppARGB && format != PixelFormat16bppRGB565)
            return E_INVALIDARG;
        if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE || uint64_t(width) * height > MAX_PIXELS)
            return E_INVALIDARG;
        const Pixels* source = nullptr;
        IImage* pSourceImage = nullptr;
        // Gets the IImage side of whatever was passed in, with a reference that keeps the source
        // alive until scaling and packing are over.
        if (pImage->QueryInterface(IID_IImage, reinterpret_cast<void**>(&pSourceImage)) != S_OK)
            return E_INVALIDARG;
        // The pixels are reached through the concrete classes here, so other implementations of
        // IImage are refused. So is an RGB565 bitmap, whose ARGB pixels were dropped when it was
        // made.
        if (auto* image = dynamic_cast<CImage*>(pSourceImage))
            source = &image->m_pixels;
        else if (auto* bitmap = dynamic_cast<CBitmapImage*>(pSourceImage); bitmap && bitmap->m_format == PixelFormat32bppARGB)
            source = &bitmap->m_pixels;
        HRESULT hr = source ? S_OK : E_INVALIDARG;
        CBitmapImage* result = nullptr;
        if (SUCCEEDED(hr)) {
            result = new (std::nothrow) CBitmapImage;
            if (!result || !Scale(*source, width, height, result->m_pixels))
                hr = E_OUTOFMEMORY;
        }
        // Scaling is done in ARGB first and packed afterwards, so the averaging works on full
        // 8-bit channels and alpha.
        if (SUCCEEDED(hr) && format == PixelFormat16bppRGB565) {
            result->m_format = format;
            void* pBits = nullptr;
            result->m_hDib = MakeDib(static_cast<int>(width), static_cast<int>(height), 16, &pBits);
            if (!result->m_hDib) {
                hr = E_OUTOFMEMORY;
            } else {
                result->m_pDibBits = static_cast<uint16_t*>(pBits);
                size_t const stride = (size_t(width) * 2 + 3) & ~size_t(3);
                for (UINT y = 0; y < height; ++y) {
                    auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pBits) + y * stride);
                    for (UINT x = 0; x < width; ++x)
                        row[x] = PackRgb565(result->m_pixels.m_argb[size_t(y) * width + x]);
                }
                // The pixels live in the section now; the size stays for the queries.
                result->m_pixels.m_argb.clear();
                // clear alone keeps the vector's capacity, so this asks for the memory to be given
                // back.
                result->m_pixels.m_argb.shrink_to_fit();
            }
        }
        // Reached on success and failure alike, to balance the QueryInterface above.
        pSourceImage->Release();
        if (FAILED(hr)) {
            if (result)
                result->Release();
            return hr;
        }
        *ppBitmap = result;
        return S_OK;
    }
};

} // namespace

HRESULT CoInitializeEx(LPVOID, DWORD)
{
    // The first start on a thread returns S_OK and later ones S_FALSE. Both succeed and both
    // count, so each needs its own CoUninitialize.
    return t_nComStarts++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Surplus stops are ignored, so the count cannot go below zero and spoil a later start.
    if (t_nComStarts > 0)
        --t_nComStarts;
}

HRESULT CoCreateInstance(const GUID& clsid, void*, DWORD, const GUID& iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (t_nComStarts == 0)
        return CO_E_NOTINITIALIZED;
    if (!SameGuid(clsid, CLSID_ImagingFactory))
        return REGDB_E_CLASSNOTREG;
    auto* factory = new (std::nothrow) CImagingFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, ppv);
    // A successful query raises the count from 1 to 2, and this leaves the caller's single
    // reference. After a failed query it drops to 0 and deletes the factory.
    factory->Release();
    return hr;
}

HRESULT CreateStreamOnHGlobal(void* hGlobal, BOOL fDeleteOnRelease, IStream** ppStream)
{
    if (!ppStream)
        return E_POINTER;
    *ppStream = nullptr;
    // The stand-in streams only over memory it is given.
    if (!hGlobal || !LocalLock(hGlobal))
        return E_INVALIDARG;
    // The lock above only tests that the handle can be locked. Read takes its own lock for each
    // copy.
    LocalUnlock(hGlobal);
    auto* stream = new (std::nothrow) CMemoryStream;
    // On this failure the block is not freed, even with fDeleteOnRelease set, so it remains the
    // caller's.
    if (!stream)
        return E_OUTOFMEMORY;
    stream->m_hGlobal = hGlobal;
    stream->m_bDeleteOnRelease = fDeleteOnRelease != FALSE;
    *ppStream = stream;
    return S_OK;
}

namespace platform::testing {

int LiveImagingObjects() { return g_nLiveObjects.load(); }

} // namespace platform::testing
