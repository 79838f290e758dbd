/*
 * Copies a window's pixels into a 16-bit bitmap that stays selected in a memory device context of
 * its own. Each capture releases the one before it, and the destructor releases the last. The
 * pixel pointer is set only when both the context and the bitmap were made.
 */
#include "framework/CScreenCapture.h"

#include "framework/CIImage.h"
#include "platform/gdi/gdi.h"
#include "platform/windows/window.h"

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
    void* pBits = nullptr;
    // A negative height asks for top-down rows: an area 800 pixels high passes -800.
    m_hBitmap = CreateRgb565Section(hdc, area.right, bTopDown ? -area.bottom : area.bottom, &pBits);
    if (m_hDC && m_hBitmap) {
        m_pPixels = static_cast<uint16_t*>(pBits);
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
        BitBlt(m_hDC, 0, 0, area.right, area.bottom, hdc, 0, 0, SRCCOPY);
    }
    ReleaseDC(hWnd, hdc);
}

void CScreenCapture::Release()
{
    DeleteMemoryBitmap(m_hDC, m_hBitmap, m_hOldBitmap);
    // The pixels belong to the bitmap just deleted, so this pointer must go with it.
    m_pPixels = nullptr;
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
}
