// The real window: an SDL2 window that shows the handset's screen, scaled to the window
// with its aspect kept. The mouse is the stylus, the keyboard gives the hardware keys:
// arrows, Enter, Escape (Back), F1 and F2 (soft keys), F4; F5 to F9 are the shortcuts of
// the handset simulations. SDL runs on a thread of its own, which only shows frames and
// passes input on; it never waits for the program's threads.

#include "platform/windows/display_backend.h"

#include "platform/device/simulation.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/windows/input_internal.h"
#include "platform/windows/window_internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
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

class SdlBackend final : public DisplayBackend {
public:
    SdlBackend(int width, int height)
        : m_nWidth(width)
        , m_nHeight(height)
    {
    }
    ~SdlBackend() override { Shutdown(); }

    bool Start()
    {
        m_thread = StartCountedThread("the real window's display thread", [this] { Run(); });
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_nState != 0; });
        if (m_nState > 0)
            return true;
        lock.unlock();
        m_thread.join();
        return false;
    }

    const char* Name() const override { return "sdl"; }
    bool IsInteractive() const override { return true; }
    unsigned long NativeWindowId() const override { return m_nWindowId.load(); }
    int FramesShown() const override { return m_nFramesShown.load(); }

    void Present(const Surface& screen) override
    {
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

    void Shutdown() override
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_bQuit = true;
        }
        Wake();
        m_thread.join();
    }

private:
    void Wake()
    {
        if (m_nWakeEvent == static_cast<Uint32>(-1))
            return;
        SDL_Event event {};
        event.type = m_nWakeEvent;
        SDL_PushEvent(&event);
    }

    void Report(int state)
    {
        std::lock_guard lock(m_mutex);
        m_nState = state;
        m_ready.notify_all();
    }

    // What SDL said when a step of the opening failed, for the log.
    static bool Failed(const char* pszStep)
    {
        OutputDebugStringW(Utf8ToUtf16(std::string("[platform] The real window could not ") + pszStep + ": " + SDL_GetError() + "\n").c_str());
        return false;
    }

    bool Open()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return Failed("reach the display");
        // After SDL's own, and before the window can be seen.
        if (const char* pszDriver = SDL_GetCurrentVideoDriver(); pszDriver && std::strcmp(pszDriver, "x11") == 0) {
            XSetIOErrorHandler(&OnDisplayLost);
            XSetErrorHandler(&OnDisplayError);
        }
        int width = m_nWidth, height = m_nHeight;
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && height > desktop.h * 9 / 10 && desktop.h > 0) {
            width = width * desktop.h * 9 / 10 / height;
            height = desktop.h * 9 / 10;
        }
        m_pWindow = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!m_pWindow)
            return Failed("be made");
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
        if (!m_pRenderer) {
            Failed("have its renderer");
            m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!m_pRenderer)
            return Failed("have a software renderer");
        if (!MakeTexture(m_nWidth, m_nHeight))
            return Failed("have its texture");
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(m_pWindow, &info) && info.subsystem == SDL_SYSWM_X11)
            m_nWindowId = static_cast<unsigned long>(info.info.x11.window);
        m_nWakeEvent = SDL_RegisterEvents(1);
        return true;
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

    void Close()
    {
        if (m_pTexture)
            SDL_DestroyTexture(m_pTexture);
        if (m_pRenderer)
            SDL_DestroyRenderer(m_pRenderer);
        if (m_pWindow)
            SDL_DestroyWindow(m_pWindow);
        m_pTexture = nullptr;
        m_pRenderer = nullptr;
        m_pWindow = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Keycode const key = event.key.keysym.sym;
            if (event.type == SDL_KEYDOWN && !event.key.repeat && Shortcut(key))
                break;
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
        // A server that comes up after the program, or one too loaded to answer SDL at
        // once, refuses the first tries: the program tries again for a while rather than
        // leave its user without a window.
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10); !Open();) {
            Close();
            if (std::chrono::steady_clock::now() >= deadline) {
                Report(-1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        Report(1);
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
            if (!frame.empty()) {
                if (frameWidth != m_nTextureWidth || frameHeight != m_nTextureHeight) {
                    // The screen turned: so does the window.
                    int w = 0, h = 0;
                    SDL_GetWindowSize(m_pWindow, &w, &h);
                    MakeTexture(frameWidth, frameHeight);
                    SDL_SetWindowSize(m_pWindow, h, w);
                }
                SDL_UpdateTexture(m_pTexture, nullptr, frame.data(), frameWidth * 4);
                redraw = true;
            }
            if (raise)
                SDL_RaiseWindow(m_pWindow);
            if (redraw)
                Render();
            if (!frame.empty())
                ++m_nFramesShown;
        }
        Close();
    }

    int m_nWidth;
    int m_nHeight;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    int m_nState { 0 };
    bool m_bQuit { false };
    bool m_bFrame { false };
    bool m_bRaise { false };
    std::vector<uint32_t> m_frame;
    int m_nFrameWidth { 0 };
    int m_nFrameHeight { 0 };
    std::atomic<Uint32> m_nWakeEvent { static_cast<Uint32>(-1) };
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
    auto backend = std::make_unique<SdlBackend>(width, height);
    if (!backend->Start())
        return nullptr;
    return backend;
}

} // namespace platform::display
