// The progressive reader is handed the whole picture in one call. Once the header is known
// the info callback makes the DIB section, and libpng is asked for rows of blue, green, red
// and alpha, the DIB's own layout, so that the rows go straight into it: each row of a
// plain picture is premultiplied there as it arrives, while it is still in the cache; the
// passes of an interlaced picture are merged there, and premultiplied once the data ends.
// The bitmap is the one copy of the pixels. libpng reports errors by jumping back
// through the decoding state's jump buffer, so the functions that set the jump
// (InitDecoder, RunDecoder) and every callback libpng may leave that way hold nothing with
// a destructor, and everything is released by Cleanup.

#include "shell/readpng2.h"

#include "platform/gdi/png_read.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "shell/Graphics.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One decode. Kept per call rather than process-wide, so that nothing of one decode can
// leak into the next.
struct DecodeState {
    png_uint_32 m_nWidth;
    png_uint_32 m_nHeight;
    png_structp m_pPng;
    png_infop m_pInfo;
    HBITMAP m_hBitmap;
    uint8_t* m_pBits; // the DIB's rows, bottom row first
    std::jmp_buf m_jump;
    size_t m_nRowBytes;
    int m_nChannels; // 4 after the transforms: blue, green, red, alpha
    png_uint_32 m_nRowsReached; // the rows down to the lowest that some pass delivered
    bool m_bInterlaced;
    bool m_bHeaderRead;
};

void Report(const char* pszLine)
{
    std::fputs(pszLine, stderr);
    std::fflush(stderr);
}

[[noreturn]] void ErrorHandler(png_structp pPng, png_const_charp pszMessage)
{
    std::fprintf(stderr, "readpng2 libpng error: %s\n", pszMessage);
    std::fflush(stderr);
    if (std::strstr(pszMessage, "memory"))
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    auto* pState = static_cast<DecodeState*>(png_get_error_ptr(pPng));
    if (!pState) {
        Report("readpng2 severe error:  jmpbuf not recoverable; terminating.\n");
        std::exit(99);
    }
    std::longjmp(pState->m_jump, 1);
}

// Refuses the picture through libpng's error path, which does not return. A message
// that speaks of memory makes the last error ERROR_NOT_ENOUGH_MEMORY, as libpng's own do.
[[noreturn]] void Refuse(DecodeState& state, const char* pszWhy)
{
    png_error(state.m_pPng, pszWhy);
}

// floor(x / 255) for every product of two bytes, without a division.
inline uint8_t Div255(unsigned x)
{
    return static_cast<uint8_t>((x + 1 + (x >> 8)) >> 8);
}

// Row i (0 at the top) of the picture in the bottom-up DIB.
uint8_t* DibRow(const DecodeState& state, size_t i)
{
    return state.m_pBits + (state.m_nHeight - 1 - i) * state.m_nRowBytes;
}

// Premultiplies a row of blue, green, red, alpha in place. An opaque pixel keeps its
// colours; a transparent one becomes all zero.
void PremultiplyRow(const DecodeState& state, uint8_t* d)
{
    for (size_t j = 0; j < state.m_nWidth; ++j, d += 4) {
        unsigned a = d[3];
        if (a != 255) {
            d[0] = Div255(d[0] * a);
            d[1] = Div255(d[1] * a);
            d[2] = Div255(d[2] * a);
        }
    }
}

// Sizes are checked before anything is allocated: the header's sides are already held
// to PNG_MAX_SIDE by libpng, and every product is checked again here. The rows are the
// DIB's: nothing else of the picture's size is allocated.
void SetUpImage(DecodeState& state)
{
    size_t nHeight = state.m_nHeight;
    if (state.m_nChannels != 4 || state.m_nRowBytes != static_cast<size_t>(state.m_nWidth) * 4 || nHeight == 0
        || state.m_nRowBytes > SIZE_MAX / nHeight)
        Refuse(state, "unexpected row layout");
    state.m_hBitmap = Create32BitDib(
        static_cast<int32_t>(state.m_nWidth), static_cast<int32_t>(state.m_nHeight), BI_RGB, state.m_pBits);
    if (!state.m_hBitmap)
        Refuse(state, "insufficient memory for the bitmap");
}

void InfoCallback(png_structp pPng, png_infop pInfo)
{
    auto* pState = static_cast<DecodeState*>(png_get_progressive_ptr(pPng));
    if (!pState) {
        Report("readpng2 error:  main struct not recoverable in info_callback.\n");
        return;
    }
    int nBitDepth = 0, nColorType = 0, nInterlace = 0;
    png_get_IHDR(pPng, pInfo, &pState->m_nWidth, &pState->m_nHeight, &nBitDepth, &nColorType, &nInterlace, nullptr,
        nullptr);
    pState->m_bInterlaced = nInterlace != PNG_INTERLACE_NONE;
    if (nColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(pPng);
    if (nColorType == PNG_COLOR_TYPE_GRAY && nBitDepth < 8)
        png_set_expand(pPng);
    if (png_get_valid(pPng, pInfo, PNG_INFO_tRNS))
        png_set_expand(pPng);
    if (nBitDepth == 16)
        png_set_strip_16(pPng);
    if (nColorType == PNG_COLOR_TYPE_GRAY || nColorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(pPng);
    // Rows in the DIB's layout, an opaque alpha where the picture has none.
    png_set_filler(pPng, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(pPng);
    // No gamma transform: the samples are shown as stored, whatever gAMA says. (A screen
    // exponent of 0, meaning "none", is refused by libpng and would fail every decode.)
    png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);
    pState->m_nRowBytes = png_get_rowbytes(pPng, pInfo);
    pState->m_nChannels = png_get_channels(pPng, pInfo);
    SetUpImage(*pState);
    pState->m_bHeaderRead = true;
}

void RowCallback(png_structp pPng, png_bytep pNewRow, png_uint_32 nRow, int)
{
    auto* pState = static_cast<DecodeState*>(png_get_progressive_ptr(pPng));
    if (!pNewRow || !pState || !pState->m_hBitmap || nRow >= pState->m_nHeight)
        return;
    uint8_t* pRow = DibRow(*pState, nRow);
    png_progressive_combine_row(pPng, pRow, pNewRow);
    if (!pState->m_bInterlaced)
        PremultiplyRow(*pState, pRow);
    if (nRow >= pState->m_nRowsReached)
        pState->m_nRowsReached = nRow + 1;
}

void EndCallback(png_structp, png_infop)
{
}

// 0 when the structures are ready.
int InitDecoder(DecodeState& state)
{
    state.m_pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, ErrorHandler, nullptr);
    if (!state.m_pPng)
        return 4;
    state.m_pInfo = png_create_info_struct(state.m_pPng);
    if (!state.m_pInfo)
        return 4;
    if (setjmp(state.m_jump))
        return 2;
    platform::SetPngReadLimits(state.m_pPng, PNG_MAX_SIDE);
    png_set_progressive_read_fn(state.m_pPng, &state, InfoCallback, RowCallback, EndCallback);
    return 0;
}

bool RunDecoder(DecodeState& state, png_bytep pData, size_t nLength)
{
    if (setjmp(state.m_jump))
        return false;
    png_process_data(state.m_pPng, state.m_pInfo, pData, nLength);
    return true;
}

// The rows that the passes of an interlaced picture reached. A row that no pass reached is
// still all zero, as the DIB section starts, and stays so: transparent.
void PremultiplyMergedRows(const DecodeState& state)
{
    if (!state.m_bInterlaced)
        return;
    for (size_t i = 0; i < state.m_nRowsReached; ++i)
        PremultiplyRow(state, DibRow(state, i));
}

void Cleanup(DecodeState& state)
{
    if (state.m_hBitmap)
        DeleteObject(state.m_hBitmap);
    state.m_hBitmap = nullptr;
    if (state.m_pPng)
        png_destroy_read_struct(&state.m_pPng, state.m_pInfo ? &state.m_pInfo : nullptr, nullptr);
    state.m_pPng = nullptr;
    state.m_pInfo = nullptr;
}

} // namespace

HBITMAP DecodePNG(const void* pData, size_t nLength)
{
    if (!pData || nLength < 8 || !png_check_sig(static_cast<png_const_bytep>(pData), 8)) {
        // A broken resource or a picture from the network: logged, never shown.
        Report("readpng2 error: png_check_sig() failed\n");
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    DecodeState state {};
    SetLastError(ERROR_INVALID_DATA);
    HBITMAP hBitmap = nullptr;
    if (InitDecoder(state) == 0
        && RunDecoder(state, static_cast<png_bytep>(const_cast<void*>(pData)), nLength) && state.m_bHeaderRead) {
        PremultiplyMergedRows(state);
        hBitmap = state.m_hBitmap;
        state.m_hBitmap = nullptr;
        SetLastError(ERROR_SUCCESS);
    }
    Cleanup(state);
    return hBitmap;
}

HBITMAP LoadPNGResource(WORD nResourceId)
{
    HMODULE hModule = GetModuleHandleW(nullptr);
    HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(nResourceId), RT_RCDATA);
    if (!hResource)
        return nullptr;
    HGLOBAL hData = LoadResource(hModule, hResource);
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData)
        return nullptr;
    return DecodePNG(pData, SizeofResource(hModule, hResource));
}
