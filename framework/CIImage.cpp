/*
 * Decodes pictures from resources, files or GDI bitmaps and paints them, either through the
 * platform or by blending 32-bit pixels into a shared 16-bit back buffer. A handle points at a
 * value that holds the decoded image and one bitmap scaled to the size last drawn; Draw loads and
 * rescales on demand and picks the route by its force flag and the global alpha. CreateMemDC opens
 * the buffer for a frame and DeleteMemDC closes it; in between, DrawAlpha and BlendRect write to
 * its pixels. The imaging factory is there from the first value on and, once ReserveDestroy was
 * called, goes with the last.
 */
#include "framework/CIImage.h"

#include "framework/KyDevice.h"
#include "framework/KyServices.h"
#include "framework/KyTrace.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "platform/windows/window.h"
#include "shell/Graphics.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

IImagingFactory* s_pImgFactory = nullptr;
int s_nLiveValues = 0;
std::vector<CIImage::CImageValue*>* s_pLiveValues = nullptr;
bool s_bDestroyReserved = false;
int s_nGlobalAlpha = 255;

// t[a][x] = a * x / 255. Filled when the program's statics are made, so that blending is
// right even before the first image exists; BuildAlphaTable fills it again.
struct AlphaTable {
    uint32_t m_t[256][256];
    AlphaTable() { Fill(); }
    void Fill()
    {
        // Division rounds down: a = 128, x = 200 gives 25600 / 255 = 100. The entries for a = 255
        // are x itself, so full alpha changes nothing.
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t x = 0; x < 256; ++x)
                m_t[a][x] = a * x / 255;
    }
};
AlphaTable s_alphaTable;

// The back buffer of the frame being composed.
uint16_t* s_pRowBack = nullptr;
HWND s_hBackWnd = nullptr;
HBITMAP s_hBackBitmap = nullptr;
HGDIOBJ s_hBackOldBitmap = nullptr;
int s_nBackWidth = 0;
int s_nBackHeight = 0;
int s_nBackStride = 0; // pixels from one row to the next (rows are 4-byte aligned)

inline uint32_t T(uint32_t a, uint32_t x) { return s_alphaTable.m_t[a][x]; }
// Both terms are rounded down on their own, yet the result stays within 0..255 for arguments in
// that range. With d = 100, s = 200 and a = 128 it is 100 - 50 + 100 = 150; a = 0 gives d and a =
// 255 gives s.
inline uint32_t Blend(uint32_t d, uint32_t s, uint32_t a) { return d - T(a, d) + T(a, s); }
inline uint16_t Pack(uint32_t r, uint32_t g, uint32_t b)
{
    // Keeps the top 5, 6 and 5 bits of the channels. Red, Green and Blue put them back without
    // filling the low bits, so white reads as 248, 252, 248, and packing these again gives the
    // same pixel.
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}
inline uint32_t Red(uint16_t p) { return ((p >> 11) & 0x1F) * 8; }
inline uint32_t Green(uint16_t p) { return ((p >> 5) & 0x3F) * 4; }
inline uint32_t Blue(uint16_t p) { return (p & 0x1F) * 8; }

// Spans of hostile rectangles wrap as 32-bit arithmetic does instead of overflowing.
int WidthOf(const RECT& r) { return static_cast<int>(int64_t(r.right) - r.left); }
int HeightOf(const RECT& r) { return static_cast<int>(int64_t(r.bottom) - r.top); }

// The block that a draw at (x, y) of w x h may touch: first and last column and row, held
// to the clip box of the context (with its rule that a block starting at the clip's last
// column or row draws nothing) and to the back buffer. False when nothing is drawn.
struct Block {
    int x0, x1, y0, y1; // inclusive
};

// Works in 64 bits so that x + w cannot overflow for sides taken from 32-bit rectangles. With a
// clip box 0..100 in a wider buffer, x = -10 and w = 50 give columns 0 to 39; a block starting at
// column 99 is refused, though one reaching it from the left draws there.
bool ClipBlock(HDC hdc, int64_t x, int64_t y, int64_t w, int64_t h, Block& block)
{
    RECT clip {};
    if (GetClipBox(hdc, &clip) == ERROR)
        clip = { 0, 0, s_nBackWidth, s_nBackHeight };
    if (x >= int64_t(clip.right) - 1 || y >= int64_t(clip.bottom) - 1 || x + w <= clip.left || y + h <= clip.top)
        return false;
    // The limits of the buffer apply even when the clip box is larger, since the callers turn the
    // result straight into buffer addresses.
    int64_t x0 = std::max<int64_t>({ x, clip.left, 0 });
    int64_t x1 = std::min<int64_t>({ x + w - 1, int64_t(clip.right) - 1, int64_t(s_nBackWidth) - 1 });
    int64_t y0 = std::max<int64_t>({ y, clip.top, 0 });
    int64_t y1 = std::min<int64_t>({ y + h - 1, int64_t(clip.bottom) - 1, int64_t(s_nBackHeight) - 1 });
    if (x0 > x1 || y0 > y1)
        return false;
    block = { static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y0), static_cast<int>(y1) };
    return true;
}

// The rows of BlendRect, which darkens the whole screen on every frame of an open menu.
// They compute t[a][x] as (v + 1 + (v >> 8)) >> 8 with v = a * x, which equals v / 255 for
// every v up to 65534, in 16 bits throughout and eight pixels at a time, so that the
// compiler makes vector code of them.
inline uint16_t Div255(uint16_t v) { return static_cast<uint16_t>(static_cast<uint16_t>(v + 1 + (v >> 8)) >> 8); }

// Here alpha is the share of brightness kept. The largest product, 252 * 255 = 64260, fits in 16
// bits and in the range of Div255. White at a = 128 comes to 124, 126, 124 before packing.
inline uint16_t DimPixel(uint16_t q, uint16_t a)
{
    uint16_t const r = Div255(static_cast<uint16_t>(((q >> 11) << 3) * a));
    uint16_t const g = Div255(static_cast<uint16_t>((((q >> 5) & 0x3F) << 2) * a));
    uint16_t const b = Div255(static_cast<uint16_t>(((q & 0x1F) << 3) * a));
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// blend(d, s, a) = d - t[a][d] + t[a][s], with t[a][s] of each channel given.
struct Tinted {
    // Worked out once per fill, from the same alpha that is then passed to BlendPixel; with
    // another alpha a channel could pass 255 and pack wrongly.
    uint16_t r, g, b;
};

inline uint16_t BlendPixel(uint16_t q, uint16_t a, Tinted s)
{
    uint16_t const qr = static_cast<uint16_t>((q >> 11) << 3);
    uint16_t const qg = static_cast<uint16_t>(((q >> 5) & 0x3F) << 2);
    uint16_t const qb = static_cast<uint16_t>((q & 0x1F) << 3);
    uint16_t const r = static_cast<uint16_t>(qr - Div255(static_cast<uint16_t>(qr * a)) + s.r);
    uint16_t const g = static_cast<uint16_t>(qg - Div255(static_cast<uint16_t>(qg * a)) + s.g);
    uint16_t const b = static_cast<uint16_t>(qb - Div255(static_cast<uint16_t>(qb * a)) + s.b);
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

template <class Op>
void EachPixelOfRow(uint16_t* d, int n, Op op)
{
    // Eight pixels at a time go through a local array, which gives the compiler a loop of fixed
    // length over memory that overlaps nothing else; the rest follow singly. A row of 19 takes two
    // blocks and three single pixels.
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint16_t lane[8];
        std::memcpy(lane, d + i, sizeof lane);
        for (uint16_t& q : lane)
            q = op(q);
        std::memcpy(d + i, lane, sizeof lane);
    }
    for (; i < n; ++i)
        d[i] = op(d[i]);
}

// The back buffer is bottom-up: row y of the screen lies height - y - 1 rows in.
inline uint16_t* BackRow(int y) { return s_pRowBack + size_t(s_nBackHeight - y - 1) * s_nBackStride; }

void AddLiveValue(CIImage::CImageValue* pValue)
{
    if (!s_pLiveValues)
        s_pLiveValues = new std::vector<CIImage::CImageValue*>;
    s_pLiveValues->push_back(pValue);
    ++s_nLiveValues;
}

void RemoveLiveValue(CIImage::CImageValue* pValue)
{
    if (s_pLiveValues) {
        auto it = std::find(s_pLiveValues->begin(), s_pLiveValues->end(), pValue);
        if (it != s_pLiveValues->end())
            s_pLiveValues->erase(it);
    }
    // The count falls before Destroy runs, because Destroy reads it to choose its closing message;
    // an old count of 1 marks the last value. The reservation stays set, so a value made
    // afterwards brings the factory back through its constructor and takes it down again.
    int nBefore = s_nLiveValues--;
    if (s_bDestroyReserved && nBefore == 1) {
        CIImage::Destroy();
        delete s_pLiveValues;
        s_pLiveValues = nullptr;
    }
}

// Lets one interface of a value go. Its release result becomes hr; with a trace, a negative
// one is written under the name.
template <class Interface>
void ReleaseInterface(Interface*& pInterface, const CKyTrace* pTrace, const WCHAR* pszName, HRESULT& hr)
{
    if (!pInterface)
        return;
    hr = static_cast<HRESULT>(pInterface->Release());
    if (hr < 0 && pTrace)
        pTrace->ReleaseObj(pszName);
    pInterface = nullptr;
}

// The cached bitmap goes, unlocked first when its pixels are locked.
void DropBitmap(CIImage::CImageValue& value, const CKyTrace* pTrace, const WCHAR* pszName, HRESULT& hr)
{
    if (!value.m_pBitmap)
        return;
    // Scan0 serves as the mark of a lock: CreateBitmap clears the data when locking fails, and it
    // is cleared here after unlocking, so that DrawAlpha cannot read released pixels.
    if (value.m_bitmapData.Scan0)
        value.m_pBitmap->UnlockBits(&value.m_bitmapData);
    value.m_bitmapData = {};
    ReleaseInterface(value.m_pBitmap, pTrace, pszName, hr);
}

// The value's decoded image, bitmap, stream and memory go; the GDI bitmap stays. The result
// of the last release that ran, E_FAIL when none ran; with a trace, failures are written.
HRESULT DropDecoded(CIImage::CImageValue& value, const CKyTrace* pTrace)
{
    // The order matters: bitmap and image go before the stream, and the memory goes last because
    // the stream was made on it without owning it.
    HRESULT hr = E_FAIL;
    DropBitmap(value, pTrace, u"m_pBitmap", hr);
    ReleaseInterface(value.m_pImg, pTrace, u"m_pImg", hr);
    ReleaseInterface(value.m_pStream, pTrace, u"m_pStream", hr);
    if (value.m_hGlobal) {
        // A failed free keeps the handle.
        if (!LocalFree(value.m_hGlobal))
            value.m_hGlobal = nullptr;
        else if (pTrace)
            pTrace->CBR(u"m_hGlobal == NULL");
    }
    return hr;
}

// Once the factory has made the value's image (hr), the image's size becomes the value's.
// Failures are traced; the result.
HRESULT TakeDecodedSize(CIImage::CImageValue& value, const CKyTrace& trace, HRESULT hr)
{
    ImageInfo info {};
    if (SUCCEEDED(hr))
        hr = value.m_pImg->GetImageInfo(&info);
    if (FAILED(hr)) {
        trace.CHR(u"hr", hr);
        return hr;
    }
    value.m_nWidth = static_cast<int32_t>(info.Width);
    value.m_nHeight = static_cast<int32_t>(info.Height);
    return hr;
}

// A source rectangle in pixels of a picture w x h, in the units of its physical dimension.
RECT ToPhysical(const RECT& src, SIZE physical, int64_t w, int64_t h)
{
    // Multiplies in 64 bits before dividing, to keep the fraction: pixel 50 of a picture 200 wide
    // with a physical width of 2000 becomes 500. The callers pass w and h of at least 1, as they
    // are divisors.
    return { static_cast<LONG>(src.left * int64_t(physical.cx) / w), static_cast<LONG>(src.top * int64_t(physical.cy) / h),
        static_cast<LONG>(src.right * int64_t(physical.cx) / w), static_cast<LONG>(src.bottom * int64_t(physical.cy) / h) };
}

} // namespace

// Values.

CIImage::CImageValue::CImageValue()
{
    CIImage::Init();
    AddLiveValue(this);
}

CIImage::CImageValue::CImageValue(const CImageValue& other)
    : RCObject(other)
{
    // Only the base is copied, not the picture, and the use is traced as an error. The new value
    // is still registered, since its destructor will unregister it.
    CKyTrace(KY_UNIT_IMAGE, u"CIImage::CImageValue::CImageValue").Message(u"Error!\n");
    AddLiveValue(this);
}

CIImage::CImageValue::~CImageValue()
{
    // The interfaces go first: removing the last value may release the factory and close COM,
    // which must not happen while they are still held.
    Release();
    RemoveLiveValue(this);
}

HRESULT CIImage::CImageValue::Release()
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::CImageValue::Release");
    HRESULT const hr = DropDecoded(*this, &trace);
    // A bitmap that belongs to the caller is only forgotten. The returned code speaks of the
    // decoded parts alone, so a value with just a GDI bitmap yields E_FAIL.
    if (m_bOwnsBitmap && m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    return hr;
}

// Handles.

CIImage::CIImage()
    : m_pValue(TakeRCValue(new CImageValue))
{
}

CIImage::CIImage(const CIImage& other)
    : m_pValue(TakeRCValue(other.m_pValue))
{
}

CIImage& CIImage::operator=(const CIImage& other)
{
    AssignRCValue(m_pValue, other.m_pValue);
    return *this;
}

CIImage::~CIImage() { ReleaseRCHandle(m_pValue); }

int CIImage::GetWidth() const { return m_pValue ? m_pValue->m_nWidth : 0; }
int CIImage::GetHeight() const { return m_pValue ? m_pValue->m_nHeight : 0; }
UINT CIImage::GetResourceID() const { return m_pValue ? m_pValue->m_nResourceID : 0; }
// False for a value that knows only its path or resource ID, even though Draw would then try to
// load it.
bool CIImage::IsLoaded() const { return m_pValue && (m_pValue->m_pImg || m_pValue->m_hBitmap); }

// The factory.

HRESULT CIImage::Init()
{
    if (s_pImgFactory)
        return S_OK;
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::Init");
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        trace.CHR(u"hr", hr);
        PrintHR(hr);
        return hr;
    }
    hr = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
        reinterpret_cast<void**>(&s_pImgFactory));
    if (FAILED(hr)) {
        s_pImgFactory = nullptr;
        trace.CHR(u"hr", hr);
        PrintHR(hr);
        return hr;
    }
    BuildAlphaTable();
    return hr;
}

HRESULT CIImage::Destroy()
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::Destroy");
    HRESULT hr = E_FAIL;
    if (s_pImgFactory) {
        hr = static_cast<HRESULT>(s_pImgFactory->Release());
        if (hr < 0)
            trace.ReleaseObj(u"s_pImgFactory");
        s_pImgFactory = nullptr;
    }
    CoUninitialize();
    trace.Message(s_nLiveValues == 0 ? u"CoUninitialize() Finished.\n" : u"Please check again.\n");
    return hr;
}

void CIImage::ReserveDestroy()
{
    CKyTrace(KY_UNIT_IMAGE, u"CIImage::ReserveDestroy").Message(u"\n");
    s_bDestroyReserved = true;
}

int CIImage::GetLiveValueCount() { return s_nLiveValues; }

// Loading.

HRESULT CIImage::Load(HBITMAP hBitmap, BOOL bOwns)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::Load");
    if (!hBitmap) {
        trace.CPR(u"hbitmap");
        return E_FAIL;
    }
    CImageValue* value = m_pValue;
    value->m_hBitmap = hBitmap;
    BITMAP bm {};
    int ret = GetObjectW(hBitmap, sizeof bm, &bm);
    if (ret <= 0) {
        trace.CBR(u"ret > 0");
        return E_FAIL;
    }
    value->m_nWidth = bm.bmWidth;
    value->m_nHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    // With bOwns the value deletes the bitmap in Release; otherwise the caller must keep it alive
    // for as long as this image may draw it.
    value->m_bOwnsBitmap = bOwns;
    return S_OK;
}

HRESULT CIImage::LoadResourceImage(HINSTANCE hInst, UINT nResourceID, IStream** ppStream)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::LoadResourceImage");
    CImageValue* value = m_pValue;
    HRSRC hRsrc = FindResourceW(hInst, MAKEINTRESOURCEW(static_cast<WORD>(nResourceID)), u"IIMAGE");
    // MAKEINTRESOURCEW is given 16 bits, so 0x10005 would find resource 5; the range test turns
    // such IDs away.
    if (!hRsrc || nResourceID > 0xFFFF) {
        trace.CPR(u"hRsrc");
        return E_FAIL;
    }
    HGLOBAL hRes = LoadResource(hInst, hRsrc);
    const void* pData = hRes ? LockResource(hRes) : nullptr;
    if (!pData) {
        trace.CPR(u"hRes");
        return E_FAIL;
    }
    DWORD nSize = SizeofResource(hInst, hRsrc);
    value->m_hGlobal = LocalAlloc(LMEM_MOVEABLE, nSize);
    if (!value->m_hGlobal) {
        trace.CPR(u"value->m_hGlobal");
        return E_FAIL;
    }
    if (void* pCopy = LocalLock(value->m_hGlobal)) {
        std::memcpy(pCopy, pData, nSize);
        LocalUnlock(value->m_hGlobal);
    }
    // FALSE leaves the memory to the value: releasing the stream does not free it, and DropDecoded
    // does so afterwards.
    HRESULT hr = CreateStreamOnHGlobal(value->m_hGlobal, FALSE, ppStream);
    if (FAILED(hr))
        trace.CHR(u"hr", hr);
    return hr;
}

HRESULT CIImage::Load(HINSTANCE hInst, UINT nResourceID)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::Load");
    CImageValue* value = m_pValue;
    // Kept even if the load fails, so that Draw can try again and the failure messages can name
    // the resource.
    value->m_nResourceID = nResourceID;
    HRESULT hr = E_FAIL;
    if (!hInst) {
        trace.CPR(u"hInst");
    } else if (!s_pImgFactory) {
        trace.CPR(u"s_pImgFactory");
    } else {
        // A value loaded again lets its earlier picture go instead of keeping it for ever.
        DropDecoded(*value, nullptr);
        hr = LoadResourceImage(hInst, nResourceID, &value->m_pStream);
        if (SUCCEEDED(hr)) {
            hr = TakeDecodedSize(*value, trace, s_pImgFactory->CreateImageFromStream(value->m_pStream, &value->m_pImg));
            if (SUCCEEDED(hr))
                return hr;
        }
    }
    trace.Message(u"ResourceID(%d): ", static_cast<int>(nResourceID));
    PrintHR(hr);
    return hr;
}

HRESULT CIImage::Load(LPCWSTR pszPath)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::Load");
    if (!pszPath) {
        trace.CPR(u"wszPath");
        return E_FAIL;
    }
    CImageValue* value = m_pValue;
    value->m_path = pszPath;
    HRESULT hr = E_FAIL;
    if (!s_pImgFactory) {
        trace.CPR(u"s_pImgFactory");
    } else {
        DropDecoded(*value, nullptr);
        hr = TakeDecodedSize(*value, trace, s_pImgFactory->CreateImageFromFile(pszPath, &value->m_pImg));
        if (SUCCEEDED(hr))
            return hr;
    }
    trace.Message(u"%s: ", pszPath);
    PrintHR(hr);
    return hr;
}

HRESULT CIImage::CreateBitmap(int nWidth, int nHeight, PixelFormatID format)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::CreateBitmap");
    CImageValue* value = m_pValue;
    if (!value->m_pImg) {
        trace.CPR(u"value->m_pImg");
        return E_FAIL;
    }
    HRESULT hrRelease = S_OK;
    DropBitmap(*value, &trace, u"value->m_pBitmap", hrRelease);
    // A size of zero or less keeps the present one. Otherwise the value takes the new size, so
    // once Draw has scaled a picture, GetWidth and GetHeight report the size last drawn and not
    // that of the original.
    if (nWidth > 0 && nHeight > 0) {
        value->m_nWidth = nWidth;
        value->m_nHeight = nHeight;
    }
    HRESULT hr = E_FAIL;
    if (!s_pImgFactory) {
        trace.CPR(u"s_pImgFactory");
    } else {
        value->m_bitmapFormat = format;
        hr = s_pImgFactory->CreateBitmapFromImage(value->m_pImg, static_cast<UINT>(value->m_nWidth),
            static_cast<UINT>(value->m_nHeight), format, InterpolationHintAveraging, &value->m_pBitmap);
        if (FAILED(hr)) {
            value->m_pBitmap = nullptr;
            trace.CHR(u"hr", hr);
        } else if (format == PixelFormat32bppARGB) {
            RECT whole { 0, 0, value->m_nWidth, value->m_nHeight };
            // The lock is held until DropBitmap, so that DrawAlpha can read the pixels at later
            // draws without locking again. Bitmaps in other formats are not locked.
            hr = value->m_pBitmap->LockBits(&whole, ImageLockModeRead, PixelFormat32bppARGB, &value->m_bitmapData);
            if (FAILED(hr)) {
                value->m_bitmapData = {};
                trace.CHR(u"hr", hr);
            }
        }
        if (SUCCEEDED(hr))
            return hr;
    }
    trace.Message(u"ResourceID(%d): ", static_cast<int>(value->m_nResourceID));
    PrintHR(hr);
    return hr;
}

// Drawing.

HRESULT CIImage::Draw(HDC hdc, const RECT* pDst, const RECT* pSrc, BOOL bForce)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::Draw");
    CImageValue* value = m_pValue;
    if (!pDst)
        return E_FAIL;
    // A GDI bitmap takes precedence over a decoded image and is stretched whole over the
    // destination; pSrc, bForce and the global alpha play no part.
    if (value->m_hBitmap) {
        HDC hMem = CreateCompatibleDC(hdc);
        HGDIOBJ hOld = hMem ? SelectObject(hMem, value->m_hBitmap) : nullptr;
        if (hOld) {
            StretchBlt(hdc, pDst->left, pDst->top, WidthOf(*pDst), HeightOf(*pDst), hMem, 0, 0, value->m_nWidth,
                value->m_nHeight, SRCCOPY);
            SelectObject(hMem, hOld);
        }
        if (hMem)
            DeleteDC(hMem);
        return S_OK;
    }
    // Loads on demand from what an earlier Load recorded, the path first. A value with neither has
    // nothing to draw.
    if (!value->m_pImg) {
        if (!value->m_path.empty())
            Load(value->m_path.c_str());
        else if (value->m_nResourceID != 0)
            Load(GetImageInstance(), value->m_nResourceID);
        else
            return E_FAIL;
        if (!value->m_pImg) {
            trace.CPR(u"value->m_pImg");
            return E_FAIL;
        }
    }
    int const w = WidthOf(*pDst), h = HeightOf(*pDst);
    // An empty destination would keep the bitmap's old size, and the blend would draw
    // the whole picture at its corner.
    if (w <= 0 || h <= 0)
        return S_OK;
    if (bForce || s_nGlobalAlpha < 255) {
        // The one cached bitmap is reused while size and format match. A picture drawn in turn at
        // two sizes, or now blended and now opaque, is scaled anew each time.
        if (!value->m_pBitmap || value->m_nWidth != w || value->m_nHeight != h
            || value->m_bitmapFormat != PixelFormat32bppARGB) {
            HRESULT hr = CreateBitmap(w, h, PixelFormat32bppARGB);
            if (FAILED(hr))
                return hr;
        }
        return DrawAlpha(hdc, pDst, pSrc);
    }
    if (!value->m_pBitmap || value->m_nWidth != w || value->m_nHeight != h
        || value->m_bitmapFormat == PixelFormat32bppARGB) {
        HRESULT hr = CreateBitmap(w, h, PixelFormat16bppRGB565);
        if (FAILED(hr))
            return hr;
    }
    IImage* pNewImage = nullptr;
    HRESULT hr = value->m_pBitmap->QueryInterface(IID_IImage, reinterpret_cast<void**>(&pNewImage));
    if (FAILED(hr)) {
        trace.CHR(u"hr", hr);
        return hr;
    }
    RECT src {};
    if (pSrc) {
        // The image takes its source in the units of its physical dimension.
        SIZE physical {};
        pNewImage->GetPhysicalDimension(&physical);
        // CreateBitmap has set the value's size to the destination's, so pSrc counts in pixels of
        // the scaled picture, not of the original.
        src = ToPhysical(*pSrc, physical, std::max(value->m_nWidth, 1), std::max(value->m_nHeight, 1));
    }
    hr = pNewImage->Draw(hdc, pDst, pSrc ? &src : nullptr);
    if (FAILED(hr))
        trace.CHR(u"hr", hr);
    if (static_cast<HRESULT>(pNewImage->Release()) < 0)
        trace.ReleaseObj(u"pNewImage");
    return hr;
}

HRESULT CIImage::DrawAlpha(HDC hdc, const RECT* pDst, const RECT* pSrc)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::DrawAlpha");
    CImageValue* value = m_pValue;
    if (!pDst)
        return E_FAIL;
    // With no frame being composed the decoded image draws itself, stretched to pDst and without
    // the global alpha. Here pSrc counts in pixels of the original picture, whose size comes from
    // GetImageInfo.
    if (!s_pRowBack) {
        if (!value->m_pImg)
            return E_FAIL;
        // The platform takes the source in physical units, ten a pixel (platform/gdi/imaging.h).
        RECT src {};
        if (pSrc) {
            SIZE physical {};
            value->m_pImg->GetPhysicalDimension(&physical);
            ImageInfo info {};
            value->m_pImg->GetImageInfo(&info);
            src = ToPhysical(*pSrc, physical, std::max<int64_t>(info.Width, 1), std::max<int64_t>(info.Height, 1));
        }
        HRESULT hr = value->m_pImg->Draw(hdc, pDst, pSrc ? &src : nullptr);
        if (FAILED(hr))
            trace.CHR(u"hr", hr);
        return hr;
    }
    const BitmapData& bits = value->m_bitmapData;
    if (!bits.Scan0) {
        trace.CPR(u"value->m_bitmapData.Scan0");
        return E_FAIL;
    }
    RECT client {};
    if (!GetClientRect(s_hBackWnd, &client)) {
        trace.CBR(u"ret");
        return E_FAIL;
    }
    // Only the top left corner of pDst counts: pixels are taken one to one, over the size of pSrc
    // or, without it, of the whole bitmap.
    int64_t const x = pDst->left, y = pDst->top;
    int64_t const srcLeft = pSrc ? pSrc->left : 0, srcTop = pSrc ? pSrc->top : 0;
    int64_t w = pSrc ? int64_t(pSrc->right) - pSrc->left : value->m_nWidth;
    int64_t h = pSrc ? int64_t(pSrc->bottom) - pSrc->top : value->m_nHeight;
    Block block {};
    if (!ClipBlock(hdc, x, y, w, h, block))
        return S_OK;
    // The source must lie in the locked bitmap: columns x - srcLeft .. that + width - 1.
    int64_t const bmpW = bits.Width, bmpH = bits.Height;
    // Narrows the block to the screen columns and rows that have a source pixel. With x = 10,
    // srcLeft = 4 and a bitmap 20 wide, the columns are 6 to 25, so a source rectangle reaching
    // past the bitmap is cut off there.
    int64_t sx0 = std::max<int64_t>(block.x0, x - srcLeft), sx1 = std::min<int64_t>(block.x1, x - srcLeft + bmpW - 1);
    int64_t sy0 = std::max<int64_t>(block.y0, y - srcTop), sy1 = std::min<int64_t>(block.y1, y - srcTop + bmpH - 1);
    if (sx0 > sx1 || sy0 > sy1)
        return S_OK;
    int const stride = bits.Stride / 4;
    const auto* pixels = static_cast<const uint32_t*>(bits.Scan0);
    uint32_t const ga = static_cast<uint32_t>(s_nGlobalAlpha);
    for (int64_t Y = sy0; Y <= sy1; ++Y) {
        uint16_t* d = BackRow(static_cast<int>(Y)) + sx0;
        const uint32_t* s = pixels + size_t(Y - y + srcTop) * stride + size_t(sx0 - x + srcLeft);
        for (int64_t X = sx0; X <= sx1; ++X, ++d, ++s) {
            uint32_t p = *s;
            uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (ga == 255) {
                if (a == 255) {
                    *d = Pack(r, g, b);
                    continue;
                }
            } else {
                // Colour is scaled along with alpha, so a fading picture also darkens: at ga = 128
                // an opaque pixel with red 200 blends as alpha 128 and red 100.
                a = T(ga, a);
                r = T(ga, r);
                g = T(ga, g);
                b = T(ga, b);
            }
            if (a == 0)
                continue;
            uint16_t q = *d;
            *d = Pack(Blend(Red(q), r, a), Blend(Green(q), g, a), Blend(Blue(q), b, a));
        }
    }
    return S_OK;
}

// The back buffer.

HDC CIImage::CreateMemDC(HWND hWnd, HDC hdc)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::CreateMemDC");
    if (!hWnd) {
        trace.CPR(u"hWnd");
        return nullptr;
    }
    if (!hdc) {
        trace.CPR(u"hdc");
        return nullptr;
    }
    s_hBackWnd = hWnd;
    HDC hMemDC = CreateCompatibleDC(hdc);
    RECT client {};
    GetClientRect(hWnd, &client);
    void* pBits = nullptr;
    s_hBackBitmap = CreateRgb565Section(hdc, client.right, client.bottom, &pBits);
    if (!s_hBackBitmap) {
        trace.CPR(u"s_hBackBitmap");
        return hMemDC;
    }
    if (!pBits) {
        trace.CPR(u"s_pRowBack");
        return hMemDC;
    }
    s_pRowBack = static_cast<uint16_t*>(pBits);
    s_nBackWidth = client.right;
    s_nBackHeight = client.bottom;
    // Rows are padded to 4 bytes: a width of 5 takes 10 bytes, rounded up to 12, hence 6 pixels.
    s_nBackStride = ((client.right * 2 + 3) & ~3) / 2;
    s_hBackOldBitmap = hMemDC ? SelectObject(hMemDC, s_hBackBitmap) : nullptr;
    return hMemDC;
}

void CIImage::DeleteMemDC(HDC hMemDC)
{
    if (!hMemDC) {
        CKyTrace(KY_UNIT_IMAGE, u"CIImage::DeleteMemDC").CPR(u"hMemDC");
        return;
    }
    DeleteMemoryBitmap(hMemDC, s_hBackBitmap, s_hBackOldBitmap);
    // A null pointer tells DrawAlpha to draw directly and BlendRect to do nothing until the next
    // CreateMemDC.
    s_pRowBack = nullptr;
    s_hBackBitmap = nullptr;
    s_hBackOldBitmap = nullptr;
    s_nBackWidth = s_nBackHeight = s_nBackStride = 0;
}

// Null while no buffer is open. The first row in memory is the bottom row of the window, and rows
// lie GetBackStride pixels apart, not GetBackWidth.
uint16_t* CIImage::GetBackPixels() { return s_pRowBack; }
int CIImage::GetBackWidth() { return s_nBackWidth; }
int CIImage::GetBackHeight() { return s_nBackHeight; }
int CIImage::GetBackStride() { return s_nBackStride; }

HRESULT CIImage::AlphaBlend(uint16_t* pDst, const RECT* prcDraw, const uint16_t* pSrc1, const uint16_t* pSrc2,
    int nAlpha)
{
    const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::AlphaBlend");
    if (!pDst) {
        trace.CPR(u"pDst");
        return E_FAIL;
    }
    if (!pSrc1) {
        trace.CPR(u"pSrc1");
        return E_FAIL;
    }
    if (!pSrc2) {
        trace.CPR(u"pSrc2");
        return E_FAIL;
    }
    if (!prcDraw) {
        trace.CPR(u"prcDraw");
        return E_FAIL;
    }
    // All three arrays are packed runs of as many pixels as the rectangle's area; its position is
    // not used, and a negative side counts as 0.
    int64_t const n = std::max<int64_t>(WidthOf(*prcDraw), 0) * std::max<int64_t>(HeightOf(*prcDraw), 0);
    uint32_t const a = static_cast<uint32_t>(std::clamp(nAlpha, 0, 255));
    for (int64_t i = 0; i < n; ++i) {
        uint16_t p = pSrc1[i], q = pSrc2[i];
        // Both sources are read before the pixel is written, so pDst may be one of them. Alpha 0
        // gives pSrc1 and 255 gives pSrc2.
        pDst[i] = Pack(Blend(Red(p), Red(q), a), Blend(Green(p), Green(q), a), Blend(Blue(p), Blue(q), a));
    }
    return S_OK;
}

HBITMAP CreateRgb565Section(HDC hdc, int nWidth, int nHeight, void** ppBits)
{
    // At 16 bits BI_RGB would mean 5-5-5, so the 5-6-5 layout that Pack writes has to be asked for
    // with bit fields.
    return CreatePixelSection(hdc, nWidth, nHeight, 16, BI_BITFIELDS, ppBits);
}

void DeleteMemoryBitmap(HDC hMemDC, HBITMAP hBitmap, HGDIOBJ hPrevious)
{
    if (hMemDC && hPrevious)
        SelectObject(hMemDC, hPrevious);
    if (hMemDC)
        DeleteDC(hMemDC);
    if (hBitmap)
        DeleteObject(hBitmap);
}

// The table, the global alpha and the fills.

HRESULT BuildAlphaTable()
{
    s_alphaTable.Fill();
    return S_OK;
}

uint32_t AlphaTableEntry(int a, int x) { return s_alphaTable.m_t[a & 0xFF][x & 0xFF]; }

int SetGlobalAlpha(int v)
{
    // The table is indexed with this, hence the clamp. The return value is v as given: 300 stores
    // 255 and returns 300.
    s_nGlobalAlpha = std::clamp(v, 0, 255);
    return v;
}

int GetGlobalAlpha() { return s_nGlobalAlpha; }

// Blends a colour over a rectangle of the back buffer, or dims what is there by the colour's
// alpha. The blends write to the buffer's pixels and the opaque fill goes through hdc, so hdc must
// be the buffer's own context for both to reach the same picture.
HRESULT BlendRect(HDC hdc, const RECT* pRect, DWORD argb, BOOL bDim)
{
    if (!s_pRowBack || !pRect)
        return S_OK;
    Block block {};
    if (!ClipBlock(hdc, pRect->left, pRect->top, int64_t(pRect->right) - pRect->left,
            int64_t(pRect->bottom) - pRect->top, block))
        return S_OK;
    uint32_t const ga = static_cast<uint32_t>(s_nGlobalAlpha);
    uint32_t a = argb >> 24;
    // An alpha of 200 at a global alpha of 128 becomes 100. The result is then below 255, so the
    // opaque fill further down runs only at full global alpha and can use the colour unscaled.
    if (ga < 255)
        a = a * ga / 255;
    if (bDim) {
        // When dimming, alpha is the brightness kept, so 255 changes nothing; 0 also leaves the
        // pixels as they are.
        if (a >= 255 || a == 0)
            return S_OK;
        auto const dim = [a = static_cast<uint16_t>(a)](uint16_t q) { return DimPixel(q, a); };
        for (int y = block.y0; y <= block.y1; ++y)
            EachPixelOfRow(BackRow(y) + block.x0, block.x1 - block.x0 + 1, dim);
        return S_OK;
    }
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (a == 0)
        return S_OK;
    if (a == 255) {
        HBRUSH hBrush = CreateSolidBrush(RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
        FillRect(hdc, pRect, hBrush);
        DeleteObject(hBrush);
        return S_OK;
    }
    r = T(ga, r);
    g = T(ga, g);
    b = T(ga, b);
    // The colour's share is the same for the whole rectangle, so it is worked out once: a = 128
    // and red 200 add 100 to each pixel's red.
    Tinted const tint { static_cast<uint16_t>(T(a, r)), static_cast<uint16_t>(T(a, g)), static_cast<uint16_t>(T(a, b)) };
    auto const blend = [a = static_cast<uint16_t>(a), tint](uint16_t q) { return BlendPixel(q, a, tint); };
    for (int y = block.y0; y <= block.y1; ++y)
        EachPixelOfRow(BackRow(y) + block.x0, block.x1 - block.x0 + 1, blend);
    return S_OK;
}

void FillSolid(HDC hdc, const RECT* pRect, COLORREF color)
{
    // COLORREF holds red in its low byte where ARGB has blue, hence the reordering. The alpha of
    // 255 makes the fill opaque, except that a lower global alpha turns it into a blend; without a
    // back buffer nothing is drawn.
    DWORD argb = 0xFF000000u | (DWORD(GetRValue(color)) << 16) | (DWORD(GetGValue(color)) << 8) | GetBValue(color);
    BlendRect(hdc, pRect, argb, FALSE);
}
