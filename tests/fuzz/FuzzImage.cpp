// A hostile picture through the framework's image layer: the bytes become an "IIMAGE"
// resource of a module, CIImage loads it from its stream, and draws it scaled into the
// back buffer twice (blended at one size, then at another size opaque or blended) and
// once outside a frame. No pixel outside what a draw may touch changes.
//
// Input: flags, global alpha, destination left, top, width, height (signed bytes), source
// left, top, right, bottom (signed bytes), then the picture. Flags: 1 a source rectangle,
// 2 the second draw opaque (blended all the same below a full global alpha), 4 the
// rectangles' numbers taken as hostile extremes.

#include "framework/CIImage.h"
#include "platform/gdi/gdi.h"
#include "platform/windows/window.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzModule.h"
#include "tools/ResourceWriter.h"

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr UINT PICTURE_ID = 7;
constexpr uint16_t BACKGROUND = 0x5A5A;

LRESULT PlainWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

HWND Window()
{
    static HWND const hWnd = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = u"FuzzImageWindow";
        RegisterClassW(&wc);
        return CreateWindowW(u"FuzzImageWindow", u"", WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr, nullptr, nullptr);
    }();
    return hWnd;
}

// The picture as the only resource of a module, loaded; null when it cannot be.
HMODULE LoadPictureModule(std::string_view picture)
{
    tools::CResourceWriter writer;
    std::string error;
    if (!writer.AddData(0, u"IIMAGE", PICTURE_ID, std::vector<uint8_t>(picture.begin(), picture.end()), error))
        return nullptr;
    std::vector<uint8_t> bytes = writer.Build();
    return fuzz::LoadModuleBytes(bytes.data(), bytes.size(), "image.res");
}

// A signed byte as a coordinate: small, or with the extremes flag spread over the whole range.
LONG Coordinate(uint8_t nByte, int nScale, bool bExtreme)
{
    int const n = static_cast<int8_t>(nByte);
    if (!bExtreme)
        return n * nScale;
    if (n == 127)
        return INT_MAX;
    if (n == -128)
        return INT_MIN;
    return n * (1 << 24);
}

// Fills the back buffer, draws, and checks that nothing changed outside what the draw may
// touch: an opaque draw stretches into dst; a blend puts a block of the source's size (the
// image's without a source) at dst's corner, dst's right and bottom unused.
void DrawChecked(HDC hMem, CIImage& image, const RECT& dst, const RECT* pSrc, BOOL bForce)
{
    uint16_t* pPixels = CIImage::GetBackPixels();
    int const w = CIImage::GetBackWidth(), h = CIImage::GetBackHeight(), stride = CIImage::GetBackStride();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pPixels[size_t(y) * stride + x] = BACKGROUND;
    image.Draw(hMem, &dst, pSrc, bForce);
    int64_t const x0 = dst.left, y0 = dst.top;
    int64_t x1 = dst.right, y1 = dst.bottom;
    if (bForce || GetGlobalAlpha() < 255) {
        x1 = x0 + (pSrc ? int64_t(pSrc->right) - pSrc->left : image.GetWidth());
        y1 = y0 + (pSrc ? int64_t(pSrc->bottom) - pSrc->top : image.GetHeight());
    }
    for (int y = 0; y < h; ++y) {
        // Row y from the top lies h - y - 1 rows into the bottom-up buffer.
        const uint16_t* pRow = pPixels + size_t(h - y - 1) * stride;
        bool const bRowInside = y >= y0 && y < y1;
        for (int x = 0; x < w; ++x)
            if (!bRowInside || x < x0 || x >= x1)
                fuzz::Check(pRow[x] == BACKGROUND, "a draw leaves the back buffer outside what it draws alone");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::CInput input(pData, nSize);
    uint8_t const nFlags = input.Byte();
    uint8_t const nAlpha = input.Byte();
    bool const bExtreme = (nFlags & 4) != 0;
    uint8_t d[4], s[4];
    for (uint8_t& b : d)
        b = input.Byte();
    for (uint8_t& b : s)
        b = input.Byte();
    LONG const left = Coordinate(d[0], 2, bExtreme), top = Coordinate(d[1], 2, bExtreme);
    RECT const dst { left, top, static_cast<LONG>(int64_t(left) + Coordinate(d[2], 2, bExtreme)),
        static_cast<LONG>(int64_t(top) + Coordinate(d[3], 2, bExtreme)) };
    RECT const src { Coordinate(s[0], 1, bExtreme), Coordinate(s[1], 1, bExtreme), Coordinate(s[2], 1, bExtreme),
        Coordinate(s[3], 1, bExtreme) };
    const RECT* pSrc = (nFlags & 1) ? &src : nullptr;

    HMODULE hModule = LoadPictureModule(input.Rest());
    if (!hModule)
        return 0;
    int const nLive = CIImage::GetLiveValueCount();
    {
        CIImage image;
        HRESULT const hr = image.Load(hModule, PICTURE_ID);
        // The picture was copied: nothing is read from the module once it is gone.
        FreeLibrary(hModule);
        if (SUCCEEDED(hr))
            fuzz::Check(image.GetWidth() > 0 && image.GetHeight() > 0, "a decoded picture has a size");
        HWND hWnd = Window();
        HDC hdc = GetDC(hWnd);
        SetGlobalAlpha(nAlpha);
        if (HDC hMem = CIImage::CreateMemDC(hWnd, hdc)) {
            if (CIImage::GetBackPixels()) {
                DrawChecked(hMem, image, dst, pSrc, TRUE);
                // Scaled again: half the size, from the same corner.
                RECT const half { dst.left, dst.top, static_cast<LONG>(dst.left + (int64_t(dst.right) - dst.left) / 2),
                    static_cast<LONG>(dst.top + (int64_t(dst.bottom) - dst.top) / 2) };
                DrawChecked(hMem, image, half, pSrc, (nFlags & 2) ? FALSE : TRUE);
            }
            CIImage::DeleteMemDC(hMem);
        }
        // Outside a frame the blend falls back to the platform's drawing.
        image.Draw(hdc, &dst, pSrc, TRUE);
        ReleaseDC(hWnd, hdc);
        SetGlobalAlpha(255);
    }
    fuzz::Check(CIImage::GetLiveValueCount() == nLive, "the image's value goes with its last handle");
    return 0;
}
