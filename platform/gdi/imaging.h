#pragma once
// The handset's imaging interfaces, as far as the framework's image layer calls them: COM
// started per thread, the imaging factory made through it, images decoded from PNG
// streams and files (with libpng), bitmaps made from an image at a size and in a pixel
// format with an averaging scale, the pixels of a bitmap locked for reading, and streams
// over local memory. Our own stand-in, written from what its callers need: each interface
// holds only the operations they call.
//
// Images keep their pixels as 32-bit ARGB, not premultiplied. Bitmaps are ARGB (the same
// layout, locked in place) or RGB565 (a colour stored as its 8-bit channels cut to 5, 6
// and 5 bits, over black where the image is transparent). An image's physical dimension
// is given in hundredths of a millimetre at 254 dots per inch: ten units a pixel, so that
// a source rectangle in those units turns back into whole pixels.

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

// Result codes of the imaging interfaces.
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
// Data that is no PNG, or a PNG that does not decode.
inline constexpr HRESULT E_IMAGE_INVALID_DATA = static_cast<HRESULT>(0x8007000Du);

// COM. Start and stop are counted per thread; objects are made only on a started thread.
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
HRESULT CoInitializeEx(LPVOID pReserved, DWORD dwCoInit);
void CoUninitialize();
// Knows one class: CLSID_ImagingFactory with IID_IImagingFactory (or IID_IUnknown).
HRESULT CoCreateInstance(const GUID& clsid, void* pOuter, DWORD dwClsContext, const GUID& iid, void** ppv);

inline constexpr GUID IID_IUnknown { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
inline constexpr GUID CLSID_ImagingFactory { 0x327ABDA8, 0x072B, 0x11D3, { 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E } };
inline constexpr GUID IID_IImagingFactory { 0x327ABDA7, 0x072B, 0x11D3, { 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E } };
inline constexpr GUID IID_IImage { 0x327ABDA9, 0x072B, 0x11D3, { 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E } };

struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    // Returns the count left; the object is gone at 0.
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// A stream over bytes. Seek origins: 0 from the start, 1 from the position, 2 from the end.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;
struct IStream : IUnknown {
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Seek(LONGLONG nMove, DWORD dwOrigin, ULONGLONG* pNewPosition) = 0;

protected:
    ~IStream() = default;
};

// A stream over the whole of a local memory block (LocalAlloc, platform/kernel/kernel.h). With
// fDeleteOnRelease the block is freed with the stream's last release.
HRESULT CreateStreamOnHGlobal(void* hGlobal, BOOL fDeleteOnRelease, IStream** ppStream);

using PixelFormatID = INT;
inline constexpr PixelFormatID PixelFormat16bppRGB565 = 0x00021006;
inline constexpr PixelFormatID PixelFormat32bppARGB = 0x0026200A;

struct ImageInfo {
    PixelFormatID PixelFormat;
    UINT Width;
    UINT Height;
    double Xdpi;
    double Ydpi;
};

struct IImage : IUnknown {
    // Hundredths of a millimetre, ten a pixel.
    virtual HRESULT GetPhysicalDimension(SIZE* pSize) = 0;
    virtual HRESULT GetImageInfo(ImageInfo* pInfo) = 0;
    // Draws the part src of the image (physical units; null for the whole) stretched
    // onto dst of the device context: blended by its alpha for an ARGB image, copied for
    // an RGB565 bitmap.
    virtual HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src) = 0;

protected:
    ~IImage() = default;
};

inline constexpr UINT ImageLockModeRead = 0x0001;

struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride; // bytes from a row to the one below it; rows run top-down
    PixelFormatID PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

struct IBitmapImage : IUnknown {
    virtual HRESULT GetSize(SIZE* pSize) = 0;
    virtual HRESULT GetPixelFormatID(PixelFormatID* pFormat) = 0;
    // Read-only locks of an ARGB bitmap in its own format; the pixels are the bitmap's
    // own and stay valid until UnlockBits. One lock at a time.
    virtual HRESULT LockBits(const RECT* pRect, UINT flags, PixelFormatID format, BitmapData* pData) = 0;
    virtual HRESULT UnlockBits(const BitmapData* pData) = 0;

protected:
    ~IBitmapImage() = default;
};

enum InterpolationHint {
    InterpolationHintDefault = 0,
    InterpolationHintNearestNeighbor = 1,
    InterpolationHintBilinear = 2,
    InterpolationHintAveraging = 3,
    InterpolationHintBicubic = 4,
};

struct IImagingFactory : IUnknown {
    // Reads the stream from its position to its end and decodes it.
    virtual HRESULT CreateImageFromStream(IStream* pStream, IImage** ppImage) = 0;
    // A handset path (platform/storage/files.h).
    virtual HRESULT CreateImageFromFile(LPCWSTR pszFileName, IImage** ppImage) = 0;
    // Any hint scales by averaging the covered source pixels (weighted by their alpha).
    virtual HRESULT CreateBitmapFromImage(IImage* pImage, UINT width, UINT height, PixelFormatID format,
        InterpolationHint hint, IBitmapImage** ppBitmap) = 0;

protected:
    ~IImagingFactory() = default;
};

namespace platform::testing {

// Imaging objects (factories, streams, images, bitmaps) alive now.
int LiveImagingObjects();

} // namespace platform::testing
