#include "framework/CScreenCapture.h"

#include "platform/gdi.h"
#include "platform/window.h"

CScreenCapture::~CScreenCapture() { Release(); }

void CScreenCapture::Capture(HWND hWnd, bool bTopDown)
{
    Release();
    HDC hdc = GetDC(hWnd);
    if (!hdc)
        return;
    RECT area {};
    if (hWnd)
        GetClientRect(hWnd, &area);
    else
        area = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    m_hDC = CreateCompatibleDC(hdc);
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = area.right;
    info.header.biHeight = bTopDown ? -area.bottom : area.bottom;
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    void* pBits = nullptr;
    m_hBitmap = CreateDIBSection(hdc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (m_hDC && m_hBitmap) {
        m_pPixels = static_cast<uint16_t*>(pBits);
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
        BitBlt(m_hDC, 0, 0, area.right, area.bottom, hdc, 0, 0, SRCCOPY);
    }
    ReleaseDC(hWnd, hdc);
}

void CScreenCapture::Release()
{
    if (m_hDC && m_hOldBitmap)
        SelectObject(m_hDC, m_hOldBitmap);
    if (m_hDC)
        DeleteDC(m_hDC);
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_pPixels = nullptr;
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
}
