/*
 * Runs a screen's life from load to close, paints its frames and passes its input on to its root
 * panel. Open puts the screen on the shared stack and starts a slide or fade; the render timer
 * then invalidates the window, and Paint composes each frame and finishes a close or unload that
 * is waiting. The slide offset, open type, screen caches and fade are file-level state shared by
 * all screens, so one transition runs at a time. Load has to come before Open, which needs the
 * window for its client size, captures and timers. Activity restarts the timers, and the
 * inactivity timer stops them again.
 */
#include "framework/CBaseGUI.h"

#include "framework/CIImage.h"
#include "framework/CKyEdit.h"
#include "framework/CKyPanel.h"
#include "framework/CScreenCapture.h"
#include "framework/KyDevice.h"
#include "framework/KyServices.h"
#include "framework/KyTrace.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <algorithm>
#include <iterator>

// Plain pointers in opening order: Open appends, Close erases, and neither deletes a screen.
std::vector<CBaseGUI*> CBaseGUI::s_vectorGui;

namespace {

constexpr int VK_ENTER = 13;
constexpr int VK_F4_KEY = 0x73;
// At this value the frame counter goes back to 0 at the next render tick, so it stays well inside
// a DWORD.
constexpr DWORD FRAME_COUNT_LIMIT = 999999999;

// A memory DC with a bitmap of the window selected into it. The bitmap that the DC held at first
// is kept because it has to be handed back when the pair is freed.
struct ScreenCache {
    HDC m_hDC { nullptr };
    HBITMAP m_hBitmap { nullptr };
    HGDIOBJ m_hOldBitmap { nullptr };

    bool IsHeld() const { return m_hDC != nullptr; }
    void Release()
    {
        // All three handles go together, and the reset afterwards makes IsHeld false, so freed
        // handles are not drawn from again.
        DeleteMemoryBitmap(m_hDC, m_hBitmap, m_hOldBitmap);
        *this = ScreenCache {};
    }
    // A copy of the window's client area; the client rectangle.
    RECT Capture(HWND hWnd)
    {
        // A repeated capture replaces the earlier one; without this its DC and bitmap would leak.
        Release();
        RECT client {};
        HDC hdc = GetDC(hWnd);
        // Without a window DC the cache stays empty and the caller gets an empty rectangle.
        if (!hdc)
            return client;
        GetClientRect(hWnd, &client);
        m_hDC = CreateCompatibleDC(hdc);
        m_hBitmap = CreateCompatibleBitmap(hdc, client.right, client.bottom);
        if (m_hDC && m_hBitmap) {
            m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
            BitBlt(m_hDC, client.left, client.top, client.right, client.bottom, hdc, client.left, client.top, SRCCOPY);
        }
        // The window's DC is given back whether or not the memory DC and bitmap could be made.
        ReleaseDC(hWnd, hdc);
        return client;
    }
};

// What the screen stack shares: the transition and its backdrops.
struct Transition {
    int m_nOldOffsetX { 0 };
    int m_nOldOffsetY { 0 };
    // The client rectangle at the time of the first cache's capture; DrawBackdrop compares its
    // width with the present one before it uses the cache.
    RECT m_rcCache1 {};
    // Set by the open types 1 to 3; any other type leaves the former value standing.
    int m_nOpenType { 0 };
};

// One set for all screens, since a transition involves two of them: the old one as a picture, the
// new one as a live panel.
Transition s_transition;
ScreenCache s_caches[3];
CScreenCapture s_fadeCapture;
// The weight of the old screen in a fade: 255 at its start, falling by 50 a frame.
int s_nFadeAlpha = 255;
bool s_bDebugOutline = false;
DWORD s_nLastOverlayTick = 0;

// Refuses null before asking the platform about the address, so callers can pass an unset pointer.
bool IsReadable(const void* p, size_t cb) { return p && !IsBadReadPtr(p, cb); }
bool IsReadableControl(const CKyControl* p) { return IsReadable(p, sizeof(CKyControl)); }

} // namespace

CBaseGUI::CBaseGUI()
    : m_pPanel(new CKyPanel)
{
    // The offsets are shared, so constructing any screen sets them back to 0, not only opening
    // one.
    s_transition.m_nOldOffsetX = 0;
    s_transition.m_nOldOffsetY = 0;
    // GetCurrentGUI can only recognise a screen that is registered here; the destructor takes the
    // entry out first, before it frees anything.
    platform::RegisterLiveObject(this, sizeof(CBaseGUI));
}

CBaseGUI::~CBaseGUI()
{
    platform::UnregisterLiveObject(this);
    // Only the record is deleted; the panel and control it names are not owned by it. The root
    // panel below is owned and goes with the screen.
    delete m_pFocus;
    m_pFocus = nullptr;
    delete m_pPanel;
    m_pPanel = nullptr;
}

// The stack.

CBaseGUI* CBaseGUI::GetCurrentGUI()
{
    // Callers get null both for an empty stack and for a top screen that is no longer live. In the
    // second case the entry stays on the stack.
    if (s_vectorGui.empty())
        return nullptr;
    CBaseGUI* pGui = s_vectorGui.back();
    if (!IsReadable(pGui, sizeof(CBaseGUI))) {
        CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::GetCurrentGUI").Message(u"IsBadReadPtr(%p), return NULL\n", static_cast<void*>(pGui));
        return nullptr;
    }
    return pGui;
}

DWORD GetCurrentFrameCount()
{
    CBaseGUI* pGui = CBaseGUI::GetCurrentGUI();
    return pGui ? pGui->GetFrameCount() : 0;
}

int CBaseGUI::GetOpenType() { return s_transition.m_nOpenType; }
void CBaseGUI::SetOldScreenOffsetX(int x) { s_transition.m_nOldOffsetX = x; }
int CBaseGUI::GetOldScreenOffsetX() { return s_transition.m_nOldOffsetX; }
bool CBaseGUI::IsDebugOutlineOn() { return s_bDebugOutline; }
void CBaseGUI::SetDebugOutline(bool bOn) { s_bDebugOutline = bOn; }
int CBaseGUI::GetFadeAlpha() { return s_nFadeAlpha; }

bool CBaseGUI::IsOpen() const
{
    return std::find(s_vectorGui.begin(), s_vectorGui.end(), this) != s_vectorGui.end();
}

int CBaseGUI::Load(HWND hWnd)
{
    CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::Load").Message(u"hWnd(%p), this(%p)\n", static_cast<void*>(hWnd), static_cast<void*>(this));
    m_hWnd = hWnd;
    RECT client {};
    GetClientRect(hWnd, &client);
    // The root panel fills the client area, and clearing its offset and slide below makes a screen
    // that is loaded again start at rest.
    m_pPanel->SetRect(client.left, client.top, client.right, client.bottom, true);
    m_pPanel->SetHWnd(hWnd);
    m_pPanel->SetOffset(0, 0);
    m_pPanel->ResetSlide();
    // Loading already starts the render timer, though the screen joins the stack only in Open.
    StartTimers(true);
    m_bLoaded = TRUE;
    return 0;
}

// Gives up the attached control and the focus but leaves the stack and the root panel alone, so
// the screen can be loaded again.
int CBaseGUI::UnLoad()
{
    CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::UnLoad").Message(u"hWnd(%p), this(%p)\n", static_cast<void*>(m_hWnd), static_cast<void*>(this));
    if (m_pAttached) {
        // The control leaves its parent before it is released, so the parent keeps no pointer to
        // it; the null afterwards keeps a second UnLoad from releasing it twice.
        m_pAttached->RemoveFromParent();
        m_pAttached->Release();
        m_pAttached = nullptr;
    }
    m_bLoaded = FALSE;
    KillFocus();
    return 0;
}

// Only sets a flag. Paint does the unloading at the end of a frame, so a handler running inside
// the screen's own controls can ask for it without pulling them away under itself.
void CBaseGUI::RequestUnLoad() { m_bUnloadRequested = TRUE; }
bool CBaseGUI::IsLoaded() const { return m_bLoaded != 0; }

int CBaseGUI::Open(int nType)
{
    const CKyTrace trace(KY_UNIT_BASEGUI, u"CBaseGUI::Open");
    trace.Message(u"%p, nType(%d)\n", static_cast<void*>(this), nType);
    // A screen that is already open is taken off the stack first, so it is never listed twice and
    // ends up on top.
    if (IsOpen()) {
        trace.Message(u"Close() GUI before Open()\n");
        Close(false);
    }
    s_vectorGui.push_back(this);
    ShowFocus(false);
    RECT client {};
    GetClientRect(m_hWnd, &client);
    int const W = client.right;
    switch (nType) {
    case 1:
        // The capture has to come before the new screen is painted: until then the window still
        // shows the old one, which becomes the backdrop of the slide.
        CaptureCurrentDC();
        m_pPanel->SetOffset(-W, 0);
        // The slide runs from the starting offset to 0. With a client 480 wide, type 1 begins at
        // -480 and moves right; type 2 begins at 480 and moves left.
        StartSlide(m_pPanel->GetSlide(), -W, 0, 1, 50);
        s_transition.m_nOldOffsetX = 0;
        s_transition.m_nOpenType = 1;
        break;
    case 2:
        CaptureCurrentDC();
        m_pPanel->SetOffset(W, 0);
        StartSlide(m_pPanel->GetSlide(), W, 0, 1, 50);
        s_transition.m_nOldOffsetX = client.left;
        s_transition.m_nOpenType = 2;
        break;
    case 3:
        m_pPanel->SetOffset(0, 0);
        // A fade does not move the panel, so its slide has no distance and no duration; the
        // visible change comes from the capture taken below and blended in Fade.
        StartSlide(m_pPanel->GetSlide(), 0, 0, 1, 0);
        s_transition.m_nOldOffsetX = 0;
        s_fadeCapture.Capture(m_hWnd, false);
        // A fade begun over one still running starts from the full old screen.
        s_nFadeAlpha = 255;
        s_transition.m_nOpenType = 3;
        break;
    // Any other type shows the panel in place at once, with no capture and no slide.
    default:
        m_pPanel->SetOffset(0, 0);
        m_pPanel->ResetSlide();
        s_transition.m_nOldOffsetX = 0;
        break;
    }
    // Opening cancels a slide-out that was still under way; with the flag left set, Paint could
    // close the screen again.
    m_bClosing = FALSE;
    // State bits from an earlier showing are dropped, as a remaining STATE_LAST_FRAME would stop
    // the timers at the first render tick.
    m_dwState = 0;
    StartTimers(true);
    return 0;
}

// Closes in one or two steps. A sliding close only starts the slide and returns 0 with the screen
// still on the stack; Paint calls back with false once the offset reaches m_nCloseTarget. The
// direct close takes the screen off the stack, and returns E_FAIL when the stack is empty or does
// not hold it.
int CBaseGUI::Close(bool bSliding)
{
    const CKyTrace trace(KY_UNIT_BASEGUI, u"CBaseGUI::Close");
    trace.Message(u"%p, sliding(%d)\n", static_cast<void*>(this), bSliding ? 1 : 0);
    KillFocus();
    if (bSliding) {
        RECT client {};
        GetClientRect(m_hWnd, &client);
        // The slide starts from the present offset, so a screen closed while still sliding in goes
        // on from where it stands instead of jumping.
        StartSlide(m_pPanel->GetSlide(), m_pPanel->GetOffset().x, client.right, 1, 50);
        m_bClosing = TRUE;
        m_nCloseTarget = client.right;
        return 0;
    }
    if (s_vectorGui.empty()) {
        trace.CBR(u"s_vectorGui.size() > 0");
        return E_FAIL;
    }
    if (s_vectorGui.back() == this) {
        s_vectorGui.pop_back();
    } else {
        trace.Message(u"GetCurrentGUI() != this\n");
        // A screen below the top can be closed too; the order of the others is kept.
        auto it = std::find(s_vectorGui.begin(), s_vectorGui.end(), this);
        if (it == s_vectorGui.end()) {
            trace.Message(u"Can not find this GUI!\n");
            return E_FAIL;
        }
        s_vectorGui.erase(it);
    }
    // Timers belong to the window, not to the screen, so a pending long press would otherwise be
    // delivered to whichever screen handles the window next.
    KillTimer(m_hWnd, TIMERID_LONGPRESS);
    KillTimer(m_hWnd, TIMERID_KEYLONGPRESS);
    // The screen now on top gets its timers back and so is repainted; with none left, rendering
    // ends.
    if (GetCurrentGUI()) {
        StartRenderCurrentGUI(0);
    } else {
        KillTimer(m_hWnd, TIMERID_RENDER);
        KillTimer(m_hWnd, TIMERID_INACTIVITY);
        m_bRendering = FALSE;
    }
    return 0;
}

// Caches.

void CBaseGUI::CaptureCurrentDC()
{
    // The rectangle is stored with the capture, since DrawBackdrop needs it to place the picture.
    s_transition.m_rcCache1 = s_caches[0].Capture(m_hWnd);
    const RECT& r = s_transition.m_rcCache1;
    CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::CaptureCurrentDC").Message(u"%d,%d,%d,%d\n", r.left, r.top, r.right, r.bottom);
}

void CBaseGUI::CaptureSecondDC() { s_caches[1].Capture(m_hWnd); }
void CBaseGUI::CaptureThirdDC() { s_caches[2].Capture(m_hWnd); }

void CBaseGUI::ReleaseCapturedDC()
{
    if (s_caches[0].IsHeld())
        CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::ReleaseCapturedDC").Message(u"\n");
    s_caches[0].Release();
}

void CBaseGUI::ReleaseThirdDC() { s_caches[2].Release(); }

void ReleaseAllCapturedDC()
{
    // The capture of a fade is not among these; Fade releases it when the fade ends.
    for (auto& cache : s_caches)
        cache.Release();
    CIImage::ReserveDestroy();
}

// Timers and rendering.

void CBaseGUI::StartTimers(bool bRestart)
{
    // Noting the activity is all that happens when bRestart is false or no window is set yet.
    m_nLastActivity = GetTickCount();
    if (!bRestart || !m_hWnd)
        return;
    // SetTimer with an id already in use on the window replaces that timer, so repeated calls do
    // not pile up; each one starts the 10 s and the 35 ms anew.
    SetTimer(m_hWnd, TIMERID_INACTIVITY, INACTIVITY_PERIOD, nullptr);
    SetTimer(m_hWnd, TIMERID_RENDER, 35, nullptr);
    m_bRendering = TRUE;
}

void CBaseGUI::StopTimers()
{
    // While STATE_KEEP_RENDERING is set, every request to stop is ignored, including the one from
    // the inactivity timer.
    if (m_dwState & STATE_KEEP_RENDERING)
        return;
    KillTimer(m_hWnd, TIMERID_RENDER);
    KillTimer(m_hWnd, TIMERID_INACTIVITY);
    m_bRendering = FALSE;
}

bool CBaseGUI::IsRendering() const { return m_bRendering != 0; }

int CBaseGUI::StartRenderCurrentGUI(int nFast)
{
    CBaseGUI* pGui = GetCurrentGUI();
    if (!pGui) {
        CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::StartRenderCurrentGUI").CBR(u"pGui != NULL");
        return 0;
    }
    // nFast 0 restarts both timers at the normal 35 ms. Any other value starts a quicker 11 ms
    // render timer, but only when rendering had stopped; a running timer keeps its period and just
    // the activity time is renewed.
    if (nFast == 0) {
        pGui->StartTimers(true);
        return 1;
    }
    if (!pGui->m_bRendering) {
        CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::StartRenderCurrentGUI").Message(u"\n");
        SetTimer(pGui->m_hWnd, TIMERID_INACTIVITY, INACTIVITY_PERIOD, nullptr);
        SetTimer(pGui->m_hWnd, TIMERID_RENDER, 11, nullptr);
        pGui->m_bRendering = TRUE;
    }
    pGui->m_nLastActivity = GetTickCount();
    return 1;
}

void CBaseGUI::ResumeRender() { StartRenderCurrentGUI(0); }

int CBaseGUI::OnTimer(UINT_PTR nTimerId)
{
    switch (nTimerId) {
    case TIMERID_RENDER:
        m_nFrameCount = m_nFrameCount >= FRAME_COUNT_LIMIT ? 0 : m_nFrameCount + 1;
        InvalidateRect(m_hWnd, nullptr, FALSE);
        // Compares the whole state, not the bit: with STATE_KEEP_RENDERING set as well the value
        // is 3 and rendering goes on. The window was invalidated just above, so one last frame is
        // still painted after the timers stop.
        if (m_dwState == STATE_LAST_FRAME)
            StopTimers();
        return 0;
    case TIMERID_LONGPRESS:
        // A window timer repeats until killed; this makes the long press fire once for each
        // pen-down. It is reported at the point where the pen went down.
        KillTimer(m_hWnd, TIMERID_LONGPRESS);
        return m_pPanel->OnLongPress(m_nPenDownX, m_nPenDownY, false);
    case TIMERID_INACTIVITY: {
        DWORD const now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFF000 to 0x1800
        // it is 0x2800, or 10240 ms. Activity that does not restart this timer can delay the stop:
        // with activity 4 s after the timer was set, the first tick finds only 6 s gone, and the
        // next, at 20 s, stops rendering.
        if (now - m_nLastActivity >= INACTIVITY_PERIOD) {
            CKyTrace(KY_UNIT_BASEGUI, u"CBaseGUI::OnTimer")
                .Message(u"TIMERID_INACTIVITY (%d,%d)\n", static_cast<int>(m_nLastActivity), static_cast<int>(now));
            StopTimers();
        }
        return 0;
    }
    case TIMERID_KEYLONGPRESS:
        KillTimer(m_hWnd, TIMERID_KEYLONGPRESS);
        return m_pPanel->OnKeyLongPress();
    default:
        return 0;
    }
}

// Painting.

void CBaseGUI::DrawBackdrop(HDC hMemDC, const RECT& client)
{
    // The third cache goes before the second, and either one hides the first. They are drawn
    // unshifted, because only the first takes part in a slide.
    for (int i : { 2, 1 }) {
        if (s_caches[i].IsHeld()) {
            BitBlt(hMemDC, client.left, client.top, client.right, client.bottom, s_caches[i].m_hDC, client.left,
                client.top, SRCCOPY);
            return;
        }
    }
    if (!s_caches[0].IsHeld())
        return;
    const RECT& cache = s_transition.m_rcCache1;
    // After a change of width the capture no longer fits the window, so it is dropped rather than
    // drawn out of place.
    if (cache.right - cache.left != client.right - client.left) {
        ReleaseCapturedDC();
        return;
    }
    // The old screen moves with the slide: its pixel (x, y) lands at (x + dx, y + dy). Only
    // what the cache holds is copied; the strip it leaves uncovered is black.
    int const dx = s_transition.m_nOldOffsetX, dy = s_transition.m_nOldOffsetY;
    // For a 480 x 800 capture and dx = -100 the shifted picture covers x from -100 to 380. The
    // target is cut to 0 to 380, the copy reads from x = 100 in the cache, and the strip from 380
    // to 480 stays black.
    RECT shifted { cache.left + dx, cache.top + dy, cache.right + dx, cache.bottom + dy };
    RECT const target { std::max(shifted.left, client.left), std::max(shifted.top, client.top),
        std::min(shifted.right, client.right), std::min(shifted.bottom, client.bottom) };
    HBRUSH hBlack = CreateSolidBrush(0);
    FillRect(hMemDC, &client, hBlack);
    DeleteObject(hBlack);
    if (target.right > target.left && target.bottom > target.top)
        BitBlt(hMemDC, target.left, target.top, target.right - target.left, target.bottom - target.top,
            s_caches[0].m_hDC, target.left - dx, target.top - dy, SRCCOPY);
}

void CBaseGUI::DrawDebugOverlay(HDC hMemDC, const RECT& client)
{
    DWORD const now = GetTickCount();
    DWORD ms = now - s_nLastOverlayTick;
    s_nLastOverlayTick = now;
    // Two frames within the same tick count as 1 ms apart, which avoids a division by zero and
    // shows 1000; 40 ms apart shows 25.
    int const fps = static_cast<int>(1000 / (ms == 0 ? 1 : ms));
    WCHAR szText[64];
    if (m_bShowMemory)
        FormatWide(szText, std::size(szText), u"%d,%d\n", fps, static_cast<int>(GetCurrentMemUsage()));
    else
        FormatWide(szText, std::size(szText), u"%d\n", fps);
    RECT box { client.left, client.top, client.right, client.top + 100 };
    // The text colour and background mode are put back afterwards, as the DC is still in use for
    // the rest of the frame.
    COLORREF const oldColor = SetTextColor(hMemDC, 0x000000);
    int const oldMode = SetBkMode(hMemDC, TRANSPARENT);
    DrawTextW(hMemDC, szText, -1, &box, DT_RIGHT);
    SetBkMode(hMemDC, oldMode);
    SetTextColor(hMemDC, oldColor);
}

void CBaseGUI::Fade(const RECT& client)
{
    // Without a capture, or after another kind of opening, there is nothing to fade.
    if (!s_fadeCapture.m_pPixels || s_transition.m_nOpenType != 3)
        return;
    // From 255 the weight falls to 205, 155, 105 and 55, giving four blended frames; the fifth
    // step reaches 5, which is not above 50, so the capture is freed and the weight set back to
    // 255.
    if (s_nFadeAlpha > 0)
        s_nFadeAlpha -= 50;
    uint16_t* pBack = CIImage::GetBackPixels();
    BITMAP bm {};
    GetObjectW(s_fadeCapture.m_hBitmap, sizeof bm, &bm);
    // The capture must lie as the back buffer does, pixel for pixel, or it is dropped.
    bool const bSameSize = pBack && bm.bmWidth == CIImage::GetBackWidth() && bm.bmHeight == CIImage::GetBackHeight()
        && bm.bmWidth == client.right && bm.bmHeight == client.bottom;
    if (s_nFadeAlpha > 50 && bSameSize) {
        // The blend works in place on the finished frame, row by row over the full stride and not
        // only the visible width.
        RECT const whole { 0, 0, CIImage::GetBackStride(), CIImage::GetBackHeight() };
        CIImage::AlphaBlend(pBack, &whole, pBack, s_fadeCapture.m_pPixels, s_nFadeAlpha);
    } else {
        s_fadeCapture.Release();
        s_nFadeAlpha = 255;
    }
}

// Composes a frame from back to front in memory, copies it to the window in one step so that no
// half-drawn state shows, and then completes a pending close or unload. That work waits for the
// end because it can take away the focus, the attached control and the caches the frame uses.
int CBaseGUI::Paint(HWND hWnd, HDC hdc)
{
    m_hWnd = hWnd;
    DWORD const t0 = GetTickCount();
    HDC hMemDC = CIImage::CreateMemDC(hWnd, hdc);
    RECT client {};
    GetClientRect(hWnd, &client);
    if (hMemDC) {
        DrawBackdrop(hMemDC, client);
        PaintBackground(hWnd, hMemDC);
        // Deletions that were put off run before Draw, so the control tree does not change while
        // it is being drawn.
        m_pPanel->ProcessDeferredDeletes();
        m_pPanel->Draw(hMemDC);
        CKyEdit::MovePanelForEdit(false);
        PaintForeground(hWnd, hMemDC);
        PaintOverlay(hWnd, hMemDC);
        DrawTouchTrail(hMemDC);
        if (m_bShowFrameRate)
            DrawDebugOverlay(hMemDC, client);
        // The fade comes after all other drawing, so the old screen covers the overlays as well as
        // the panel.
        Fade(client);
        BitBlt(hdc, client.left, client.top, client.right, client.bottom, hMemDC, client.left, client.top, SRCCOPY);
        CIImage::DeleteMemDC(hMemDC);
    }
    // A frame that took 12 ms sleeps for another 18; one that took 30 or more does not wait. The
    // sleep holds up the UI thread, input included.
    DWORD const elapsed = GetTickCount() - t0;
    if (elapsed < 30)
        Sleep(30 - elapsed);
    // The slide-out is over when the offset equals the target that Close stored. The direct close
    // then takes the screen off the stack before any unloading, and the old screen's capture is
    // freed last.
    if (m_bClosing && m_pPanel->GetOffset().x == m_nCloseTarget) {
        Close(false);
        if (m_bUnloadRequested) {
            m_bUnloadRequested = FALSE;
            UnLoad();
        }
        ReleaseCapturedDC();
    } else if (m_bUnloadRequested) {
        // Cleared before the call, so one request leads to one unload.
        m_bUnloadRequested = FALSE;
        UnLoad();
    }
    return 0;
}

// Hooks for derived screens, called by Paint behind the panel, over it and over the foreground in
// turn. Paint ignores this one's return value.
int CBaseGUI::PaintBackground(HWND, HDC) { return 0; }
void CBaseGUI::PaintForeground(HWND, HDC) {}
void CBaseGUI::PaintOverlay(HWND, HDC) {}

// Input.

POINT CBaseGUI::PenPoint(LPARAM lPoint, bool bClampY) const
{
    int const x = LOWORD(static_cast<uintptr_t>(lPoint));
    // The high word is read as unsigned: a y of -5 arrives as 65531, is larger than the screen
    // height and becomes 0 when clamping is asked for.
    int y = HIWORD(static_cast<uintptr_t>(lPoint));
    // A captured pen above the window arrives as a large unsigned y.
    if (bClampY && y > GetSystemMetrics(SM_CYSCREEN))
        y = 0;
    return { x, y };
}

int CBaseGUI::OnLButtonDown(WPARAM, LPARAM lPoint)
{
    POINT const pt = PenPoint(lPoint, false);
    // With the capture set, moves and the release still reach this window when the pen leaves it.
    // OnLButtonUp gives it back.
    SetCapture(m_hWnd);
    m_nPenDownX = pt.x;
    m_nPenDownY = pt.y;
    // A pen held for 700 ms is a long press, unless it moves too far or is lifted first; both kill
    // this timer.
    SetTimer(m_hWnd, TIMERID_LONGPRESS, 700, nullptr);
    ShowFocus(false);
    StartTimers(true);
    ResetTouchTrail(pt.x, pt.y);
    return m_pPanel->OnLButtonDown(pt.x, pt.y);
}

int CBaseGUI::OnMouseMove(WPARAM, LPARAM lPoint)
{
    POINT const pt = PenPoint(lPoint, true);
    // A shaking pen is tolerated up to 20 pixels on each axis; at 21 on either one the long press
    // is off.
    if (std::abs(pt.x - m_nPenDownX) > 20 || std::abs(pt.y - m_nPenDownY) > 20)
        KillTimer(m_hWnd, TIMERID_LONGPRESS);
    // Moves set the inactivity timer anew without touching m_nLastActivity, so its tick keeps
    // being put off while the pen is moving.
    SetTimer(m_hWnd, TIMERID_INACTIVITY, INACTIVITY_PERIOD, nullptr);
    CollectTouchTrail(m_hWnd);
    return m_pPanel->OnMouseMove(pt.x, pt.y);
}

int CBaseGUI::OnLButtonUp(WPARAM, LPARAM lPoint)
{
    POINT const pt = PenPoint(lPoint, true);
    ReleaseCapture();
    KillTimer(m_hWnd, TIMERID_LONGPRESS);
    StartTimers(true);
    POINT revised {};
    // When a revised release point is found, the panel gets that one in place of the reported
    // point.
    if (FindRevisedPoint(pt.x, pt.y, &revised))
        return m_pPanel->OnLButtonUp(revised.x, revised.y, false);
    return m_pPanel->OnLButtonUp(pt.x, pt.y, false);
}

int CBaseGUI::OnKeyDown(int nKey, LPARAM lData)
{
    if (nKey == VK_ENTER) {
        // A held Enter repeats its key-down; only the first one counts.
        if (!m_bEnterArmed)
            return 0;
        // Enter held for 750 ms becomes a key long press; a release before that kills the timer.
        SetTimer(m_hWnd, TIMERID_KEYLONGPRESS, 750, nullptr);
        m_bEnterArmed = FALSE;
    }
    StartRenderCurrentGUI(1);
    return m_pPanel->OnKeyDown(nKey, static_cast<int>(lData));
}

int CBaseGUI::OnKeyUp(int nKey, LPARAM lData)
{
    if (m_bShowFrameRate && nKey == VK_F4_KEY)
        s_bDebugOutline = !s_bDebugOutline;
    // The release of any key, not just Enter, ends a pending key long press and arms Enter again.
    KillTimer(m_hWnd, TIMERID_KEYLONGPRESS);
    m_bEnterArmed = TRUE;
    StartRenderCurrentGUI(1);
    return m_pPanel->OnKeyUp(nKey, static_cast<int>(lData));
}

int CBaseGUI::OnSize(WPARAM, LPARAM lSize)
{
    RECT client {};
    GetClientRect(m_hWnd, &client);
    // The panel is sized from the real client rectangle, while the edit support gets the size
    // carried by the message.
    m_pPanel->SetRect(client.left, client.top, client.right, client.bottom, true);
    m_pPanel->UpdateContentExtent(client.right, client.bottom);
    CKyEdit::OnSize(LOWORD(static_cast<uintptr_t>(lSize)), HIWORD(static_cast<uintptr_t>(lSize)));
    StartTimers(true);
    return 0;
}

int CBaseGUI::OnCommand(WPARAM, LPARAM)
{
    StartTimers(true);
    return 0;
}

// Focus.

void CBaseGUI::SetFocus(CKyPanel* pPanel, CKyControl* pControl)
{
    if (!m_pFocus)
        m_pFocus = new FocusRecord;
    CKyControl* pOld = m_pFocus->m_pControl;
    // The old control loses its highlight and hot key only when it differs from the new one and is
    // still alive. Setting the same control again leaves it as it is.
    if (pOld && pOld != pControl && IsReadableControl(pOld)) {
        pOld->SetFocus(false, true);
        pOld->ClearHotKey();
    }
    CKyPanel* pOldPanel = m_pFocus->m_pPanel;
    if (pOldPanel && pOldPanel != pPanel && IsReadableControl(pOldPanel)) {
        // When focus moves from a panel into its direct child panel, the outer one keeps its index
        // on that child; in every other case it is reset to -1.
        bool const bInside = pPanel && pPanel->GetParent() == pOldPanel;
        pOldPanel->SetFocusIndex(bInside ? pOldPanel->FindChildIndex(pPanel) : -1);
    }
    if (pPanel) {
        if (auto* pParent = dynamic_cast<CKyPanel*>(pPanel->GetParent()))
            pParent->SetFocusIndex(pParent->FindChildIndex(pPanel));
        pPanel->SetFocusIndex(pPanel->FindChildIndex(pControl));
    }
    // Stored last, since the steps above still need the old pair. The new control is not lit here;
    // ShowFocus does that and gives it the Enter key.
    m_pFocus->m_pPanel = pPanel;
    m_pFocus->m_pControl = pControl;
}

void CBaseGUI::KillFocus()
{
    if (!m_pFocus)
        return;
    // Both pointers may be null or belong to deleted objects, so each is checked by itself before
    // it is used. The record is freed in any case.
    if (IsReadableControl(m_pFocus->m_pControl)) {
        m_pFocus->m_pControl->SetFocus(false, true);
        m_pFocus->m_pControl->ClearHotKey();
    }
    if (IsReadableControl(m_pFocus->m_pPanel))
        m_pFocus->m_pPanel->SetFocusIndex(-1);
    delete m_pFocus;
    m_pFocus = nullptr;
}

CKyControl* CBaseGUI::GetFocusControl() const { return m_pFocus ? m_pFocus->m_pControl : nullptr; }
CKyPanel* CBaseGUI::GetFocusPanel() const { return m_pFocus ? m_pFocus->m_pPanel : nullptr; }

void CBaseGUI::ShowFocus(bool bOn)
{
    // The wish is remembered even when there is no live control to show it on.
    m_bFocusShown = bOn ? TRUE : FALSE;
    if (!m_pFocus || !IsReadableControl(m_pFocus->m_pControl))
        return;
    if (bOn) {
        m_pFocus->m_pControl->SetFocus(true, true);
        // Enter works as the hot key of the focused control only while the focus is shown; hiding
        // the focus takes it away again.
        m_pFocus->m_pControl->SetHotKey(VK_ENTER);
    } else {
        m_pFocus->m_pControl->SetFocus(false, true);
        m_pFocus->m_pControl->ClearHotKey();
    }
}

bool CBaseGUI::IsFocusShown() const { return m_bFocusShown != 0; }

// Plain fields.

void CBaseGUI::SetDebugDisplay(bool bFrameRate, bool bMemory)
{
    // The memory figure is part of the frame rate overlay, so bMemory has no effect without
    // bFrameRate.
    m_bShowFrameRate = bFrameRate ? TRUE : FALSE;
    m_bShowMemory = bMemory ? TRUE : FALSE;
}

HWND CBaseGUI::GetHWnd() const { return m_hWnd; }
CKyPanel* CBaseGUI::GetPanel() const { return m_pPanel; }
CKyControl* CBaseGUI::GetAttachedControl() const { return m_pAttached; }
// Hands the control to the screen: UnLoad takes it out of its parent and releases it.
void CBaseGUI::SetAttachedControl(CKyControl* pControl) { m_pAttached = pControl; }
void CBaseGUI::Invalidate(const RECT* pRect, bool bErase) { InvalidateRect(m_hWnd, pRect, bErase ? TRUE : FALSE); }
void CBaseGUI::SetUserValue(int nValue) { m_nUserValue = nValue; }
int CBaseGUI::GetUserValue() const { return m_nUserValue; }

void CBaseGUI::SetState(DWORD dwBits)
{
    m_dwState |= dwBits;
    // Asking for continuous rendering wakes a screen whose timers have stopped. STATE_LAST_FRAME
    // starts nothing; it acts at the next render tick.
    if ((m_dwState & STATE_KEEP_RENDERING) && !m_bRendering)
        StartTimers(true);
}

// Clearing STATE_KEEP_RENDERING does not stop the timers itself, it only lets the next StopTimers
// take effect.
void CBaseGUI::ClearState(DWORD dwBits) { m_dwState &= ~dwBits; }
DWORD CBaseGUI::GetState() const { return m_dwState; }
