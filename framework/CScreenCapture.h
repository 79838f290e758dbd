#pragma once
// An RGB565 copy of a window's client area (or of the screen), for the fade of a screen
// that opens over the old one.

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

class CScreenCapture {
public:
    CScreenCapture() = default;
    CScreenCapture(const CScreenCapture&) = delete;
    CScreenCapture& operator=(const CScreenCapture&) = delete;
    ~CScreenCapture();

    // Null window: the whole screen. Rows top-down when asked, else bottom-up as the back
    // buffer lies.
    void Capture(HWND hWnd, bool bTopDown);
    void Release();

    uint16_t* m_pPixels { nullptr };
    HDC m_hDC { nullptr };
    HBITMAP m_hBitmap { nullptr };
    HGDIOBJ m_hOldBitmap { nullptr };
};
