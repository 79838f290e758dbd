// The screen: its surface, size and orientation, system metrics, the turn of the display
// and the backend that shows it.

#include "platform/windows/display_internal.h"

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/display_backend.h"
#include "platform/windows/window_internal.h"

#include <mutex>

namespace platform::display {

namespace {

// Holds the one screen of the program: an RGB565 surface, its orientation and the backend that
// shows it, behind one recursive lock. Surface and backend are each made on first need. Drawing
// marks the screen changed, and the next present hands the surface to the backend and clears the
// mark. A turn replaces the surface under the lock, then moves, repaints and notifies the windows
// outside it. Ending a backend likewise takes it out under the lock and shuts it down after.
struct Screen {
    int m_nNaturalWidth { 480 };
    int m_nNaturalHeight { 800 };
    DWORD m_nOrientation { DMDO_DEFAULT };
    std::shared_ptr<Surface> m_pSurface;
    std::unique_ptr<DisplayBackend> m_pBackend;
    bool m_bChanged { true };
    int m_nPresents { 0 };
};

// Recursive because holders call each other: PresentIfChanged keeps it while Backend takes it
// again.
std::recursive_mutex& ScreenLock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

bool IsTurned(DWORD orientation) { return orientation == DMDO_90 || orientation == DMDO_270; }

std::shared_ptr<Surface> MakeSurface(int width, int height)
{
    // Two bytes a pixel, rounded up to a multiple of four: a width of 5 gives 10 bytes, so a
    // stride of 12.
    int const stride = (width * 2 + 3) & ~3;
    auto* pixels = new uint8_t[static_cast<size_t>(stride) * static_cast<size_t>(height)]();
    auto* surface = new Surface { pixels, width, height, stride, PixelFormat::RGB565 };
    // The pixels are freed with the surface, when its last holder lets go, which may be long after
    // a turn has replaced it.
    return std::shared_ptr<Surface>(surface, [](Surface* s) {
        delete[] s->m_pPixels;
        delete s;
    });
}

void ReadScreenSize(Screen& screen)
{
    if (auto size = device::ScreenSizeSetting()) {
        screen.m_nNaturalWidth = size->nWidth;
        screen.m_nNaturalHeight = size->nHeight;
    }
}

// Lock held.
void EnsureScreen()
{
    Screen& screen = TheScreen();
    // The surface doubles as the sign that the size was read, so a changed size setting counts
    // only after Reset.
    if (screen.m_pSurface)
        return;
    ReadScreenSize(screen);
    int w = screen.m_nNaturalWidth, h = screen.m_nNaturalHeight;
    if (IsTurned(screen.m_nOrientation))
        std::swap(w, h);
    screen.m_pSurface = MakeSurface(w, h);
    screen.m_bChanged = true;
}

// Set by EndBackend: the real window is not opened again.
bool g_bEnded = false;

// A choice other than "sdl" or empty means headless, as does a real window that cannot be made.
std::unique_ptr<DisplayBackend> ChooseBackend(int width, int height)
{
    std::string choice = device::SettingOr("DISPLAY", "");
    if (choice == "headless" || g_bEnded)
        return CreateHeadlessBackend();
    // Under the screen's lock, the real window's backend waits for the first try at the
    // display, a few seconds at most (CreateSdlBackend); the window comes when it opens.
    if (choice == "sdl" || choice.empty()) {
        if (auto sdl = CreateSdlBackend(width, height))
            return sdl;
    }
    return CreateHeadlessBackend();
}

// A backend whose thread is left running still uses it: it is never destroyed.
void End(std::unique_ptr<DisplayBackend> backend)
{
    if (backend && !backend->Shutdown())
        static_cast<void>(backend.release());
}

// Moves the windows that follow the screen to their place on a screen of the new size.
void PlaceFollowingWindows(int oldHeight, int newWidth, int newHeight)
{
    struct Move {
        HWND hWnd;
        RECT rect;
    };
    // Moves are gathered under the window lock and made after it, because SetWindowPos can send
    // messages to windows of other threads.
    std::vector<Move> moves;
    {
        wm::WmGuard lock(wm::WmLock());
        for (HWND h : wm::TopLevelOrder()) {
            wm::Window* w = wm::FindWindowObject(h);
            if (!w || w->m_anchor == wm::ScreenAnchor::Fixed)
                continue;
            RECT r = w->m_rect;
            // The gap below the window is kept. From 480x800 to 800x480, a filling window from 26
            // to 748 has a gap of 52 and now ends at 428; a bar from 748 to 800 has none and moves
            // to 428 to 480, its height unchanged.
            int const bottomGap = oldHeight - r.bottom;
            if (w->m_anchor == wm::ScreenAnchor::Fill)
                moves.push_back({ h, RECT { 0, r.top, newWidth, newHeight - bottomGap } });
            else
                moves.push_back({ h, RECT { 0, newHeight - bottomGap - (r.bottom - r.top), newWidth, newHeight - bottomGap } });
        }
    }
    for (auto& move : moves)
        SetWindowPos(move.hWnd, nullptr, move.rect.left, move.rect.top, move.rect.right - move.rect.left,
                     move.rect.bottom - move.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

int ScreenWidth()
{
    std::lock_guard lock(ScreenLock());
    EnsureScreen();
    return TheScreen().m_pSurface->m_nWidth;
}

int ScreenHeight()
{
    std::lock_guard lock(ScreenLock());
    EnsureScreen();
    return TheScreen().m_pSurface->m_nHeight;
}

DWORD Orientation()
{
    std::lock_guard lock(ScreenLock());
    return TheScreen().m_nOrientation;
}

std::shared_ptr<Surface> ScreenSurface()
{
    std::lock_guard lock(ScreenLock());
    EnsureScreen();
    return TheScreen().m_pSurface;
}

void MarkChanged()
{
    std::lock_guard lock(ScreenLock());
    TheScreen().m_bChanged = true;
}

// The reference holds until Reset or EndBackend takes the backend away, so fetch it anew for each
// use.
DisplayBackend& Backend()
{
    std::lock_guard lock(ScreenLock());
    Screen& screen = TheScreen();
    EnsureScreen();
    if (!screen.m_pBackend)
        screen.m_pBackend = ChooseBackend(screen.m_pSurface->m_nWidth, screen.m_pSurface->m_nHeight);
    return *screen.m_pBackend;
}

bool ShowsDialogs() { return Backend().IsInteractive(); }

void PresentIfChanged()
{
    std::lock_guard lock(ScreenLock());
    Screen& screen = TheScreen();
    DisplayBackend& backend = Backend();
    if (!screen.m_bChanged)
        return;
    // Cleared before the frame is handed over, so that a mark set during Present stays for the
    // next call.
    screen.m_bChanged = false;
    ++screen.m_nPresents;
    backend.Present(*screen.m_pSurface);
    // For the start-up benchmark: when the first frame reached the backend.
    static bool s_bFirstShown = false;
    if (!s_bFirstShown) {
        s_bFirstShown = true;
        if (device::SettingFlag("TRACE_FIRST_FRAME", false))
            OutputDebugStringW(u"[platform] First frame shown\n");
    }
}

void Reset()
{
    std::unique_ptr<DisplayBackend> backend;
    {
        std::lock_guard lock(ScreenLock());
        Screen& screen = TheScreen();
        // Moved out first: assigning a fresh Screen would otherwise destroy the backend under the
        // lock and without its Shutdown.
        backend = std::move(screen.m_pBackend);
        screen = Screen {};
        g_bEnded = false;
    }
    End(std::move(backend));
}

void EndBackend()
{
    std::unique_ptr<DisplayBackend> backend;
    {
        std::lock_guard lock(ScreenLock());
        backend = std::move(TheScreen().m_pBackend);
        // Set under the same lock that takes the backend out, so a later call to Backend gets a
        // headless one and no second window.
        g_bEnded = true;
    }
    // Outside the lock: the backend's thread may be waiting for it (a frame it takes).
    End(std::move(backend));
}

} // namespace platform::display

using namespace platform::display;

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXSCREEN:
        return ScreenWidth();
    case SM_CYSCREEN:
        return ScreenHeight();
    default:
        return 0;
    }
}

LONG ChangeDisplaySettingsExW(LPCWSTR, DEVMODEW* pDevMode, HWND, DWORD dwFlags, LPVOID)
{
    if (!pDevMode)
        return DISP_CHANGE_BADPARAM;
    bool const orientation = (pDevMode->dmFields & DM_DISPLAYORIENTATION) != 0;
    // A test changes nothing; it writes the current orientation back when that field is flagged.
    if (dwFlags & CDS_TEST) {
        if (orientation)
            pDevMode->dmDisplayOrientation = Orientation();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!orientation)
        return DISP_CHANGE_SUCCESSFUL;
    DWORD const wanted = pDevMode->dmDisplayOrientation;
    if (wanted != DMDO_DEFAULT && wanted != DMDO_90 && wanted != DMDO_180 && wanted != DMDO_270)
        return DISP_CHANGE_BADMODE;

    int oldHeight = 0, newWidth = 0, newHeight = 0;
    {
        std::lock_guard lock(ScreenLock());
        Screen& screen = TheScreen();
        EnsureScreen();
        // Asking for the present orientation ends here, with no new surface and no broadcast.
        if (screen.m_nOrientation == wanted)
            return DISP_CHANGE_SUCCESSFUL;
        oldHeight = screen.m_pSurface->m_nHeight;
        screen.m_nOrientation = wanted;
        // Sizes start from the natural one, not the current one, so turns do not add up: 480x800
        // becomes 800x480 at DMDO_90 and is 480x800 again at DMDO_180.
        newWidth = screen.m_nNaturalWidth;
        newHeight = screen.m_nNaturalHeight;
        if (IsTurned(wanted))
            std::swap(newWidth, newHeight);
        screen.m_pSurface = MakeSurface(newWidth, newHeight);
        screen.m_bChanged = true;
    }
    // The lock is released by now, since the windows' handlers may ask for the screen from their
    // own threads. The new surface starts zeroed, so every window has to paint again once it is in
    // place.
    PlaceFollowingWindows(oldHeight, newWidth, newHeight);
    InvalidateRect(nullptr, nullptr, TRUE);
    SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    return DISP_CHANGE_SUCCESSFUL;
}

namespace platform::testing {

int PresentCount()
{
    std::lock_guard lock(ScreenLock());
    return TheScreen().m_nPresents;
}

// Makes the backend if there is none yet, so asking for the name can open the real window.
const char* DisplayBackendName() { return Backend().ScreenShownBy(); }

} // namespace platform::testing
