// The real window: an SDL2 window that shows the handset's screen, scaled to the window
// with its aspect kept. The mouse is the stylus (its wheel scrolls as Up and Down do), the
// keyboard gives the hardware keys: arrows, Enter, Escape (Back), F1 and F2 (soft keys),
// F4; F5 to F9 are the shortcuts of the handset simulations. SDL runs on a thread of its
// own, which only shows frames and passes input on; of the program's threads it waits only
// for the locks that hand those over.

#include "platform/windows/display_backend.h"

#include "platform/backends/sdl/sdl_audio.h"
#include "platform/backends/sdl/display_probe.h"
#include "platform/backends/sdl/window_fit.h"
#include "platform/device/lifetime.h"
#include "platform/device/simulation.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/windows/input_internal.h"
#include "platform/windows/window_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
// Mesa's software rasteriser (what draws the window under Xvfb) hands its fences between
// its own threads through atomics that the thread sanitizer cannot see in that
// uninstrumented library; its reports are about Mesa's fences, not this program. Its
// frames have no names and it is unloaded with the display, which called_from_lib does not
// survive, so the whole library it is. That hides a race at exit too when it passes through
// Mesa: the program's end checks its own threads (VerifyPlatformEnded).
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }
#endif

namespace platform::display {

namespace {

char const* const WINDOW_TITLE =
    "Vireko handset - F1/F2 soft keys, Esc Back, F4, F5 rotate, F6 keyboard, F7 call, F8/F9 network off/on";

UINT KeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    switch (key) {
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_F1:
        return VK_F1;
    case SDLK_F2:
        return VK_F2;
    case SDLK_F4:
        return VK_F4;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_SPACE:
        return 0x20;
    default:
        return 0;
    }
}

bool Shortcut(SDL_Keycode key)
{
    using device::Simulation;
    switch (key) {
    case SDLK_F5:
        device::TriggerSimulation(Simulation::RotateScreen);
        return true;
    case SDLK_F6:
        device::TriggerSimulation(Simulation::SlideKeyboard);
        return true;
    case SDLK_F7:
        device::TriggerSimulation(Simulation::IncomingCall);
        return true;
    case SDLK_F8:
        device::TriggerSimulation(Simulation::NetworkDrop);
        return true;
    case SDLK_F9:
        device::TriggerSimulation(Simulation::NetworkRestore);
        return true;
    default:
        return false;
    }
}

// Xlib's own handlers end the process with exit() on this thread when the display goes
// away or a request fails (the window destroyed by another client). exit() would run the
// static destructors while the program's threads still use them, and abort. End at once
// with 1, as a failing start does; the settings on disk are always whole.
[[noreturn]] void EndWithoutDisplay(const char* pszWhy)
{
    ssize_t const written = write(STDERR_FILENO, pszWhy, std::strlen(pszWhy));
    (void)written;
    _exit(1);
}

int OnDisplayLost(Display*) { EndWithoutDisplay("[platform] The X display went away; the program ends\n"); }

int OnDisplayError(Display* pDisplay, XErrorEvent* pError)
{
    char text[128] = {};
    XGetErrorText(pDisplay, pError->error_code, text, sizeof text);
    char line[256];
    std::snprintf(line, sizeof line, "[platform] X error %s (request %d.%d); the program ends\n", text,
                  pError->request_code, pError->minor_code);
    EndWithoutDisplay(line);
}

bool IsSet(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue && *pszValue;
}

// The video drivers to try, one at a time and in order: those the user lists in
// SDL_VIDEODRIVER (comma-separated, as SDL reads it), else those of the displays the session
// names. Left to itself, SDL falls back to its offscreen driver when the X server does not
// answer, a window nobody sees.
std::vector<std::string> SessionDrivers()
{
    if (IsSet("SDL_VIDEODRIVER"))
        return platform::SplitList(std::getenv("SDL_VIDEODRIVER"));
    std::vector<std::string> drivers;
    if (IsSet("DISPLAY"))
        drivers.emplace_back("x11");
    if (IsSet("WAYLAND_DISPLAY"))
        drivers.emplace_back("wayland");
    return drivers;
}

// Asks the server of the driver's display for an answer within the wait: Unreached for a
// driver with no server here to ask, which SDL is left to find out about.
ServerAnswer AskServerOf(const std::string& driver, std::chrono::milliseconds wait, int nQuitFd)
{
    if (strcasecmp(driver.c_str(), "x11") == 0 && IsSet("DISPLAY"))
        return AskXServer(std::getenv("DISPLAY"), wait, nQuitFd);
    if (strcasecmp(driver.c_str(), "wayland") == 0)
        if (std::optional<std::string> const path = WaylandSocketPath())
            return AskWaylandServer(*path, wait, nQuitFd);
    return {};
}

// The display as the user's environment names it, for the log.
std::string NamedDisplay()
{
    std::string text;
    for (const char* pszName : { "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER" })
        if (IsSet(pszName))
            text += (text.empty() ? "" : " with ") + std::string(pszName) + "=" + std::getenv(pszName);
    return text;
}

void SayInLog(const std::string& line) { OutputDebugStringW(Utf8ToUtf16("[platform] " + line + "\n").c_str()); }

// What the user is to know of a screen without a window: on stderr also when the debug
// output is silenced, in one write so that it stays one line beside the log's.
void SayOnStderr(const std::string& line) { TellUser("[platform] " + line); }

char const* const HEADLESS_ADVICE = "Start the display's server (or point DISPLAY or WAYLAND_DISPLAY at one that runs), "
                                    "or set VIREKO_DISPLAY=headless to run the program without a window.";

// How long a display that does not answer is tried again: a server that comes up after the
// program, or one too loaded to answer at once.
constexpr std::chrono::seconds DISPLAY_WAIT { 10 };
// How long an X server is given to answer the protocol's opening, each try.
constexpr std::chrono::milliseconds PROBE_WAIT { 2000 };
// How long the caller waits for the first try at SDL's video start: the probe's time and
// SDL's own start on a server that answered it.
constexpr std::chrono::seconds FIRST_TRY_WAIT { 5 };
// How long the end waits for the display thread's last steps, which may wait for a server
// that stopped answering after it took the window.
constexpr std::chrono::seconds END_WAIT { 2 };

// The part of the desktop windows may take on the display.
DesktopRect Desktop(int nDisplay)
{
    SDL_Rect bounds {};
    if (SDL_GetDisplayUsableBounds(nDisplay, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        SDL_GetDisplayBounds(nDisplay, &bounds);
    return { bounds.x, bounds.y, bounds.w, bounds.h };
}

// While it lives, the X server serves no other client: they see the window's changes of
// size, place and pixels as one. Held only where no window manager takes the window's
// changes (ServerToHold), so that nothing the window does meanwhile needs another client.
class HeldServer {
public:
    explicit HeldServer(Display* pDisplay)
        : m_pDisplay(pDisplay)
    {
        if (m_pDisplay)
            XGrabServer(m_pDisplay);
    }
    ~HeldServer()
    {
        if (m_pDisplay) {
            XUngrabServer(m_pDisplay);
            XFlush(m_pDisplay);
        }
    }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

private:
    Display* m_pDisplay;
};

// The X display to hold while the window turns, or null: none off X11, and none under a
// window manager, which would only get to the window's new size once the server is let go
// (it redirects the window's changes to itself), while SDL waits for them.
Display* ServerToHold(SDL_Window* pWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return nullptr;
    Display* pDisplay = info.info.x11.display;
    XWindowAttributes root {};
    if (!XGetWindowAttributes(pDisplay, DefaultRootWindow(pDisplay), &root) || (root.all_event_masks & SubstructureRedirectMask))
        return nullptr;
    return pDisplay;
}

class SdlBackend final : public DisplayBackend {
public:
    SdlBackend(int width, int height, std::vector<std::string> drivers)
        : m_nWidth(width)
        , m_nHeight(height)
        , m_drivers(std::move(drivers))
    {
    }
    ~SdlBackend() override
    {
        Shutdown();
        if (m_nQuitFd >= 0)
            close(m_nQuitFd);
    }

    // The window opens on the backend's own thread. Its first try at SDL's video start is
    // waited for: SDL sets the process's locale while it opens the X display (for its input
    // method), which the caller's text layout reads. The wait is bounded: a display's server
    // that does not answer is found so before SDL is given it, and SDL's start on a server
    // that answered and then stops is given up after FIRST_TRY_WAIT. The tries again, and a
    // start that outlasts the wait, run beside the program, which meanwhile runs as on a
    // headless screen; the newest frame waits for the window. Such a start, once its server
    // answers again, sets the locale while the program lays out text: a race only a server
    // that answers and then stalls for seconds brings about, which nothing here can prevent.
    // When the display's time is up before SDL has started, the watch gives the display up,
    // also while SDL's start still waits for its server (for ever, for one that never
    // answers): the screen is headless from then on, boxes that wait for the window get a
    // headless screen's answer, and SDL's start, should it end after all, opens no window.
    void Start()
    {
        m_deadline = std::chrono::steady_clock::now() + DISPLAY_WAIT;
        m_thread = StartCountedThread("the real window's display thread", [this] { Run(); }, &m_nCensusId);
        m_watch = StartCountedThread("the real window's display watch", [this] { Watch(); });
        {
            std::unique_lock lock(m_mutex);
            if (m_tried.wait_for(lock, FIRST_TRY_WAIT, [this] { return m_bTried; }))
                return;
        }
        if (ClaimSaying())
            SayOnStderr("No real window yet: SDL has not opened the display " + NamedDisplay() + " in " + Seconds(FIRST_TRY_WAIT)
                        + " (it waits for the display's server); the screen is headless while it is waited for. " + HEADLESS_ADVICE);
    }

    const char* ScreenShownBy() const override { return m_stage.load() == Stage::GaveUp ? "headless" : "sdl"; }
    // Also while the window is on its way: a box waits for it, and gets a headless screen's
    // answer when it does not come.
    bool IsInteractive() const override { return m_stage.load() != Stage::GaveUp; }
    unsigned long NativeWindowId() const override { return m_nWindowId.load(); }
    int FramesShown() const override { return m_nFramesShown.load(); }

    void Present(const Surface& screen) override
    {
        if (m_stage.load() == Stage::GaveUp)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_nFrameWidth = screen.m_nWidth;
            m_nFrameHeight = screen.m_nHeight;
            m_frame.resize(static_cast<size_t>(screen.m_nWidth) * static_cast<size_t>(screen.m_nHeight));
            for (int y = 0; y < screen.m_nHeight; ++y)
                gdi::LoadRow(screen, y, m_frame.data() + static_cast<size_t>(y) * static_cast<size_t>(screen.m_nWidth));
            m_bFrame = true;
        }
        Wake();
    }

    void Raise() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_bRaise = true;
        }
        Wake();
    }

    // At once while the display is asked or tried again. A step of SDL's that is under way
    // is waited for END_WAIT: one that waits for a server that stopped answering may never
    // end, and its thread is then left to the end of the process, named in the census.
    bool Shutdown() override
    {
        if (!m_thread.joinable())
            return true;
        {
            std::lock_guard lock(m_mutex);
            m_bQuit = true;
        }
        m_wake.notify_all();
        uint64_t const one = 1;
        ssize_t const written = write(m_nQuitFd, &one, sizeof one);
        (void)written;
        Wake();
        EndWatch();
        bool bEnded = false;
        {
            std::unique_lock lock(m_mutex);
            bEnded = m_ended.wait_for(lock, END_WAIT, [this] { return m_bEnded; });
        }
        if (bEnded) {
            m_thread.join();
            return true;
        }
        LeaveInCensus(m_nCensusId, "inside SDL, which waits for the display " + NamedDisplay() + " (its server no longer answers)");
        m_thread.detach();
        return false;
    }

private:
    // How far the display thread got: set by it and the watch under m_mutex, and read
    // without it too (a display given up is a headless screen).
    enum class Stage {
        Trying,  // asking the display, or SDL's video start
        Started, // SDL's video has started: the window is being made
        Open,
        GaveUp
    };

    // Under the lock that the window's close clears the wake event under, just before SDL's
    // event queue ends: a post into an ended queue would use SDL's freed lock.
    void Wake()
    {
        std::lock_guard lock(m_wakeMutex);
        if (m_nWakeEvent == static_cast<Uint32>(-1))
            return;
        SDL_Event event {};
        event.type = m_nWakeEvent;
        SDL_PushEvent(&event);
    }

    // The video subsystem on a driver that shows a window; why not, else. The display's
    // server is asked first whether it answers at all, within the time left of the
    // display's: an X server that does not is never given to SDL, whose connect would wait
    // for it for ever, nor is a Wayland compositor that does not answer as SDL needs.
    std::string InitVideo()
    {
        {
            // What SDL's subsystems share (its start, the event queue) starts under the lock,
            // before the video start, which runs outside it: it connects to the display and
            // waits for its server, which the question below bounds only for its opening.
            // So a sound or a microphone that starts does not wait for a display's server.
            std::lock_guard lock(sdl::SubsystemMutex());
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
            if (!m_bEvents && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
                return "SDL: " + std::string(SDL_GetError());
            m_bEvents = true;
            // SDL's video start adds its keyboard's, mouse's and touch's hints to the list
            // that every SDL call reads (the audio's too) before it picks a driver: a start
            // for no driver makes them here, so that the start outside the lock finds them.
            SDL_VideoInit("none");
        }
        std::string why;
        auto const add = [&why](const std::string& text) { why += (why.empty() ? "" : "; ") + text; };
        for (const std::string& driver : m_drivers) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
            ServerAnswer const answer = AskServerOf(driver, std::clamp(left, std::chrono::milliseconds(100), PROBE_WAIT), m_nQuitFd);
            if (answer.state == ServerAnswer::State::Interrupted)
                return "the program ends";
            if (answer.state == ServerAnswer::State::Silent || answer.state == ServerAnswer::State::Unfit) {
                add(m_drivers.size() > 1 ? driver + ": " + answer.why : answer.why);
                continue;
            }
            {
                std::lock_guard lock(sdl::SubsystemMutex());
                // This one driver, over the user's own SDL_VIDEODRIVER too, which lists it.
                SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
            }
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                add("SDL: " + std::string(SDL_GetError()));
                continue;
            }
            const char* pszDriver = SDL_GetCurrentVideoDriver();
            if (pszDriver && strcasecmp(pszDriver, driver.c_str()) == 0)
                return {};
            add("SDL took " + std::string(pszDriver ? pszDriver : "no driver"));
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        return why;
    }

    // What SDL said when a step of the opening failed.
    static std::string Failed(const char* pszStep) { return std::string(pszStep) + ": " + SDL_GetError(); }

    // Once SDL's video has started: empty when the window is open, else why not.
    std::string OpenWindow()
    {
        // After SDL's own, and before the window can be seen.
        if (const char* pszDriver = SDL_GetCurrentVideoDriver(); pszDriver && std::strcmp(pszDriver, "x11") == 0) {
            XSetIOErrorHandler(&OnDisplayLost);
            XSetErrorHandler(&OnDisplayError);
        }
        int width = m_nWidth, height = m_nHeight;
        FitToDesktop(Desktop(0), width, height);
        m_pWindow = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!m_pWindow)
            return Failed("the window could not be made");
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
        if (!m_pRenderer) {
            SayInLog("The real window has no accelerated renderer (" + std::string(SDL_GetError()) + "); it draws in software.");
            m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!m_pRenderer)
            return Failed("the window has no software renderer");
        if (!MakeTexture(m_nWidth, m_nHeight))
            return Failed("the window has no texture");
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(m_pWindow, &info) && info.subsystem == SDL_SYSWM_X11)
            m_nWindowId = static_cast<unsigned long>(info.info.x11.window);
        std::lock_guard lock(m_wakeMutex);
        m_nWakeEvent = SDL_RegisterEvents(1);
        return {};
    }

    // Until the window opens (true), the program ends or the display's time is up. The user
    // is told once that the screen is headless meanwhile, and again when it stays so or the
    // window comes.
    bool OpenInTime()
    {
        for (;;) {
            std::string why = InitVideo();
            if (why.empty()) {
                // SDL has set the locale back: the program goes on while the window is made.
                Tried();
                if (Reach(Stage::Started)) {
                    why = OpenWindow();
                    if (why.empty() && Reach(Stage::Open)) {
                        EndWatch();
                        if (Said())
                            SayOnStderr("The display " + NamedDisplay() + " answered: the real window shows the screen.");
                        return true;
                    }
                }
            }
            Close();
            // Ended, or given up by the watch while SDL was starting.
            if (Quitting() || !Reach(Stage::Trying)) {
                Tried();
                return false;
            }
            // Said before the program goes on, so that the line comes before its first frame.
            if (ClaimSaying())
                SayOnStderr("No real window yet: the display " + NamedDisplay() + " does not answer (" + why
                            + "); the screen is headless while it is tried again for " + Seconds(DISPLAY_WAIT) + ". " + HEADLESS_ADVICE);
            Tried();
            auto const now = std::chrono::steady_clock::now();
            std::unique_lock lock(m_mutex);
            auto const stopped = [this] { return m_bQuit || m_stage == Stage::GaveUp; };
            if (stopped())
                return false;
            if (now >= m_deadline)
                break;
            if (m_wake.wait_until(lock, std::min(now + std::chrono::milliseconds(250), m_deadline), stopped))
                return false;
        }
        GiveUp();
        return false;
    }

    // The display's time, from beside the display thread: a window that SDL has not begun
    // to make by then is given up; one it is making is waited for.
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        auto const settled = [this] { return m_bQuit || m_stage == Stage::Open || m_stage == Stage::GaveUp; };
        if (m_wake.wait_until(lock, m_deadline, settled))
            return;
        m_wake.wait(lock, [&] { return settled() || m_stage != Stage::Started; });
        if (settled())
            return;
        lock.unlock();
        GiveUp();
    }

    // Once the window is open or the program ends. The watch waits for nothing but the
    // display thread's stages and the time: it ends as soon as either says so.
    void EndWatch()
    {
        std::lock_guard lock(m_watchMutex);
        if (m_watch.joinable())
            m_watch.join();
    }

    // The display thread's stage, unless the display was given up (false).
    bool Reach(Stage stage)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stage == Stage::GaveUp)
                return false;
            m_stage = stage;
        }
        m_wake.notify_all();
        return true;
    }

    bool Quitting()
    {
        std::lock_guard lock(m_mutex);
        return m_bQuit;
    }

    // Whether the user has been told that the screen is headless meanwhile.
    bool Said()
    {
        std::lock_guard lock(m_mutex);
        return m_bSaid;
    }

    // True for the one caller that is to say so: the display thread, or the caller that
    // waited for it in vain.
    bool ClaimSaying()
    {
        std::lock_guard lock(m_mutex);
        return !std::exchange(m_bSaid, true);
    }

    void Tried()
    {
        std::lock_guard lock(m_mutex);
        if (!m_bTried) {
            m_bTried = true;
            m_tried.notify_all();
        }
    }

    // The screen stays headless: no frame is kept any more, and a box that waits for the
    // window gets the answer a headless screen gives. Once, by the display thread or the
    // watch, and not once the window is open or the program ends.
    void GiveUp()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_bQuit || m_stage == Stage::Open || m_stage == Stage::GaveUp)
                return;
            m_stage = Stage::GaveUp;
            std::vector<uint32_t>().swap(m_frame);
            m_bFrame = false;
        }
        m_wake.notify_all();
        SayOnStderr("No real window could be opened on " + NamedDisplay() + " in " + Seconds(DISPLAY_WAIT)
                    + "; the screen is headless and the program runs on without a window. End it with Ctrl+C in its terminal, "
                      "or with SIGTERM to its process "
                    + std::to_string(getpid()) + " (kill " + std::to_string(getpid()) + ").");
        wm::AnswerMessageBoxes();
    }

    bool MakeTexture(int width, int height)
    {
        if (m_pTexture)
            SDL_DestroyTexture(m_pTexture);
        m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        m_nTextureWidth = width;
        m_nTextureHeight = height;
        // The screen keeps its aspect inside the window; mouse positions come back in
        // screen pixels, outside the screen too.
        SDL_RenderSetLogicalSize(m_pRenderer, width, height);
        return m_pTexture != nullptr;
    }

    // After a turn: the window takes the turned screen's size fitted to the desktop as at
    // its opening, turned about its middle and kept on the desktop, frame and all.
    void Turn(int frameWidth, int frameHeight)
    {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(m_pWindow, &x, &y);
        SDL_GetWindowSize(m_pWindow, &w, &h);
        int nDisplay = SDL_GetWindowDisplayIndex(m_pWindow);
        DesktopRect const desktop = Desktop(nDisplay < 0 ? 0 : nDisplay);
        int width = frameWidth, height = frameHeight;
        FitToDesktop(desktop, width, height);
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(m_pWindow, &top, &left, &bottom, &right);
        int newX = x + w / 2 - width / 2, newY = y + h / 2 - height / 2;
        newX = std::max(desktop.x + left, std::min(newX, desktop.x + desktop.w - right - width));
        newY = std::max(desktop.y + top, std::min(newY, desktop.y + desktop.h - bottom - height));
        SDL_SetWindowSize(m_pWindow, width, height);
        SDL_SetWindowPosition(m_pWindow, newX, newY);
    }

    void Close()
    {
        {
            std::lock_guard lock(m_wakeMutex);
            m_nWakeEvent = static_cast<Uint32>(-1);
        }
        if (m_pTexture)
            SDL_DestroyTexture(m_pTexture);
        if (m_pRenderer)
            SDL_DestroyRenderer(m_pRenderer);
        if (m_pWindow)
            SDL_DestroyWindow(m_pWindow);
        m_pTexture = nullptr;
        m_pRenderer = nullptr;
        m_pWindow = nullptr;
        // Outside the lock: closing the display waits for its server.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (m_bEvents) {
            std::lock_guard lock(sdl::SubsystemMutex());
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
            m_bEvents = false;
        }
    }

    void Render()
    {
        SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
        SDL_RenderClear(m_pRenderer);
        SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
        SDL_RenderPresent(m_pRenderer);
    }

    void Handle(const SDL_Event& event, bool& redraw)
    {
        switch (event.type) {
        case SDL_QUIT:
            // Closing the real window closes the program's windows.
            wm::CloseProgramWindows();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                input::RealWindowFocus(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                input::RealWindowFocus(false);
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                input::PenDown(event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.state & SDL_BUTTON_LMASK)
                input::PenMove(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                input::PenUp(event.button.x, event.button.y);
            break;
        case SDL_MOUSEWHEEL:
            // SDL adds up a touchpad's fractions into whole notches. The handset has no
            // sideways scroll: a turn across goes nowhere.
            if (event.wheel.y != 0)
                input::Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Keycode const key = event.key.keysym.sym;
            if (event.type == SDL_KEYDOWN && !event.key.repeat && Shortcut(key))
                break;
            // Every press, repeats included, of a key the handset has; the others (and a
            // shortcut held down) go nowhere.
            if (UINT vk = KeyOf(key))
                input::Key(vk, event.type == SDL_KEYDOWN);
            break;
        }
        default:
            break;
        }
    }

    void Run()
    {
        ShowFrames();
        {
            std::lock_guard lock(m_mutex);
            m_bEnded = true;
        }
        m_ended.notify_all();
    }

    void ShowFrames()
    {
        if (!OpenInTime())
            return;
        for (;;) {
            bool redraw = false;
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 100)) {
                Handle(event, redraw);
                while (SDL_PollEvent(&event))
                    Handle(event, redraw);
            }
            std::vector<uint32_t> frame;
            int frameWidth = 0, frameHeight = 0;
            bool raise = false;
            {
                std::lock_guard lock(m_mutex);
                if (m_bQuit)
                    break;
                if (m_bFrame) {
                    frame.swap(m_frame);
                    frameWidth = m_nFrameWidth;
                    frameHeight = m_nFrameHeight;
                    m_bFrame = false;
                }
                raise = m_bRaise;
                m_bRaise = false;
            }
            if (raise)
                SDL_RaiseWindow(m_pWindow);
            if (!frame.empty()) {
                bool const bTurned = frameWidth != m_nTextureWidth || frameHeight != m_nTextureHeight;
                // The screen turned (also while the window was on its way): so does the window,
                // which nobody sees at its new size or place before it shows the turned screen.
                HeldServer const held(bTurned ? ServerToHold(m_pWindow) : nullptr);
                if (bTurned) {
                    MakeTexture(frameWidth, frameHeight);
                    Turn(frameWidth, frameHeight);
                }
                SDL_UpdateTexture(m_pTexture, nullptr, frame.data(), frameWidth * 4);
                Render();
                ++m_nFramesShown;
            } else if (redraw) {
                Render();
            }
        }
        Close();
    }

    int m_nWidth;
    int m_nHeight;
    std::vector<std::string> const m_drivers;
    std::thread m_thread;
    std::thread m_watch;
    std::mutex m_watchMutex;
    uint64_t m_nCensusId { 0 };
    // When the display's time is up.
    std::chrono::steady_clock::time_point m_deadline;
    // Readable once the program ends: a question to the X server is given up.
    int m_nQuitFd { eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) };
    // The events subsystem this backend started (display thread only).
    bool m_bEvents { false };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_tried;
    std::condition_variable m_ended;
    std::atomic<Stage> m_stage { Stage::Trying };
    bool m_bTried { false };
    bool m_bSaid { false };
    bool m_bQuit { false };
    bool m_bEnded { false };
    bool m_bFrame { false };
    bool m_bRaise { false };
    std::vector<uint32_t> m_frame;
    int m_nFrameWidth { 0 };
    int m_nFrameHeight { 0 };
    // The wake event, posted and cleared under its own lock.
    std::mutex m_wakeMutex;
    Uint32 m_nWakeEvent { static_cast<Uint32>(-1) };
    std::atomic<unsigned long> m_nWindowId { 0 };
    std::atomic<int> m_nFramesShown { 0 };
    SDL_Window* m_pWindow { nullptr };
    SDL_Renderer* m_pRenderer { nullptr };
    SDL_Texture* m_pTexture { nullptr };
    int m_nTextureWidth { 0 };
    int m_nTextureHeight { 0 };
};

} // namespace

std::unique_ptr<DisplayBackend> CreateSdlBackend(int width, int height)
{
    std::vector<std::string> drivers = SessionDrivers();
    if (drivers.empty()) {
        SayOnStderr("No display is set (neither DISPLAY nor WAYLAND_DISPLAY), so there is no real window and the screen is "
            "headless. Start the program in a desktop session, or set VIREKO_DISPLAY=headless to run it without a window.");
        return nullptr;
    }
    auto backend = std::make_unique<SdlBackend>(width, height, std::move(drivers));
    backend->Start();
    return backend;
}

} // namespace platform::display
