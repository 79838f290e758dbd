#pragma once
// The framework's image: a handle to a shared value that decodes a PNG (an "IIMAGE"
// resource of the program, a file, or a GDI bitmap taken as it is) through the platform's
// imaging interfaces, keeps a bitmap of the size it was last drawn at, and draws it either
// through the platform (opaque) or with the framework's own alpha blending into the
// screen's RGB565 back buffer, which exists only while a screen composes a frame
// (CreateMemDC to DeleteMemDC). Blending goes through one 256 x 256 table,
// t[a][x] = a * x / 255, and a global alpha that fades everything drawn.
//
// UI thread only. A failure writes one trace line and returns its result code; a value
// whose decode failed draws nothing and tries again at its next draw.

#include "framework/RCObject.h"
#include "platform/core/types.h"
#include "platform/core/wintypes.h"
#include "platform/gdi/imaging.h"

#include <string>

struct HBITMAP__;

class CIImage {
public:
    class CImageValue : public RCObject {
    public:
        CImageValue();
        // Never used: every value is shareable. It copies nothing and says so.
        CImageValue(const CImageValue& other);
        CImageValue& operator=(const CImageValue&) = delete;
        ~CImageValue() override;

        // Frees what the value holds; the result of the last release that ran.
        HRESULT Release();

        int32_t m_nWidth { 123 };
        int32_t m_nHeight { 123 };
        UINT m_nResourceID { 0 };
        std::u16string m_path;
        IImage* m_pImg { nullptr };
        IBitmapImage* m_pBitmap { nullptr };
        PixelFormatID m_bitmapFormat { 0 };
        IStream* m_pStream { nullptr };
        void* m_hGlobal { nullptr };
        BitmapData m_bitmapData {};
        HBITMAP m_hBitmap { nullptr };
        BOOL m_bOwnsBitmap { FALSE };
    };

    // A new, empty value.
    CIImage();
    CIImage(const CIImage& other);
    CIImage& operator=(const CIImage& other);
    ~CIImage();

    // The imaging factory, made by the first value; released by Destroy.
    static HRESULT Init();
    static HRESULT Destroy();
    // Destroy runs when the last live value goes.
    static void ReserveDestroy();
    static int GetLiveValueCount();

    // The back buffer of one frame: an RGB565 DIB section of the window's client size,
    // bottom-up, selected into a memory device context compatible with hdc.
    static HDC CreateMemDC(HWND hWnd, HDC hdc);
    static void DeleteMemDC(HDC hMemDC);
    // The back buffer's pixels, null outside a frame; its width, height and row length.
    static uint16_t* GetBackPixels();
    static int GetBackWidth();
    static int GetBackHeight();
    static int GetBackStride();
    // (right - left) x (bottom - top) consecutive RGB565 pixels of pDst become pSrc2 blended
    // over pSrc1 with the alpha; pDst may be pSrc1.
    static HRESULT AlphaBlend(uint16_t* pDst, const RECT* prcDraw, const uint16_t* pSrc1, const uint16_t* pSrc2,
        int nAlpha);

    HRESULT Load(HBITMAP hBitmap, BOOL bOwns);
    HRESULT Load(HINSTANCE hInst, UINT nResourceID);
    HRESULT Load(LPCWSTR pszPath);
    HRESULT LoadResourceImage(HINSTANCE hInst, UINT nResourceID, IStream** ppStream);
    HRESULT CreateBitmap(int nWidth, int nHeight, PixelFormatID format);
    // Blends when bForce is set or the global alpha is below 255, else draws opaque through
    // the platform. src (pixels, null for all) is the part of the image drawn.
    HRESULT Draw(HDC hdc, const RECT* pDst, const RECT* pSrc, BOOL bForce);
    HRESULT DrawAlpha(HDC hdc, const RECT* pDst, const RECT* pSrc);

    int GetWidth() const;
    int GetHeight() const;
    UINT GetResourceID() const;
    bool IsLoaded() const;
    CImageValue* GetValue() const { return m_pValue; }

private:
    CImageValue* m_pValue { nullptr };
};

// The back buffer's format: a 16-bit RGB565 DIB section (bit fields 0xF800, 0x07E0,
// 0x001F) of w x h pixels, bottom-up for a positive height and top-down for a negative one.
HBITMAP CreateRgb565Section(HDC hdc, int nWidth, int nHeight, void** ppBits);
// A memory device context and its bitmap go: the bitmap it held before is selected back,
// then the context and the bitmap are deleted. Any of the three may be null.
void DeleteMemoryBitmap(HDC hMemDC, HBITMAP hBitmap, HGDIOBJ hPrevious);

// The alpha table and the global alpha.
HRESULT BuildAlphaTable();
uint32_t AlphaTableEntry(int a, int x);
// Stores v held to 0..255 and returns v as given.
int SetGlobalAlpha(int v);
int GetGlobalAlpha();

// Blends the colour (0xAARRGGBB) over a rectangle of the back buffer, or with bDim darkens
// it to alpha/255. Nothing happens outside a frame.
HRESULT BlendRect(HDC hdc, const RECT* pRect, DWORD argb, BOOL bDim);
// An opaque fill with the platform colour, faded by the global alpha.
void FillSolid(HDC hdc, const RECT* pRect, COLORREF color);
