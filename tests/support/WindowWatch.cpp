/*
 * Records what a window on an X server looks like at each ConfigureNotify, from a thread with its
 * own display connection. The constructor starts that thread and blocks until it reports success
 * or the reason for its failure. From then on the thread alone touches the captures, sleeping in
 * poll on the X connection and on a pipe. Stop writes one byte to the pipe, joins the thread and
 * only then takes the captures, so they need no lock.
 */
#include "tests/support/WindowWatch.h"

#include <cstdlib>
#include <future>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A request of the watch's that fails (the window went away) ends that capture, not the test.
int g_nErrors = 0;
int OnError(Display*, XErrorEvent*)
{
    ++g_nErrors;
    return 0;
}

// Counts the zero bits below a colour mask: 0xFF0000 gives 16. A mask of 0 gives 0 instead of
// looping for ever.
int ShiftOf(unsigned long nMask)
{
    int n = 0;
    while (nMask && !(nMask & 1)) {
        nMask >>= 1;
        ++n;
    }
    return n;
}

// The window as it is now, with no other client served meanwhile.
bool CaptureHeld(Display* pDisplay, Window window, CWindowWatch::Capture& capture)
{
    XGrabServer(pDisplay);
    g_nErrors = 0;
    XWindowAttributes attributes {};
    XImage* pImage = nullptr;
    // XGetImage raises an error for a window that is not viewable, so the state is checked first,
    // under the same grab.
    if (XGetWindowAttributes(pDisplay, window, &attributes) && attributes.map_state == IsViewable)
        pImage = XGetImage(pDisplay, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    XUngrabServer(pDisplay);
    // Sends the ungrab at once and collects errors still on their way, which decide the result
    // below.
    XSync(pDisplay, False);
    if (!pImage)
        return false;
    capture.nWidth = attributes.width;
    capture.nHeight = attributes.height;
    capture.rgb.resize(static_cast<size_t>(capture.nWidth) * capture.nHeight * 3);
    unsigned long const masks[3] = { pImage->red_mask, pImage->green_mask, pImage->blue_mask };
    size_t i = 0;
    for (int y = 0; y < capture.nHeight; ++y)
        for (int x = 0; x < capture.nWidth; ++x) {
            unsigned long const pixel = XGetPixel(pImage, x, y);
            for (unsigned long mask : masks)
                capture.rgb[i++] = static_cast<char>((pixel & mask) >> ShiftOf(mask));
        }
    XDestroyImage(pImage);
    return g_nErrors == 0;
}

} // namespace

CWindowWatch::CWindowWatch(const std::string& display, const std::string& window)
{
    if (pipe(m_stopPipe) != 0) {
        m_why = "no pipe";
        return;
    }
    // Base 0 takes hexadecimal with its 0x prefix as well as decimal.
    unsigned long const nWindow = std::strtoul(window.c_str(), nullptr, 0);
    std::promise<std::string> ready;
    std::future<std::string> said = ready.get_future();
    m_thread = std::thread([this, display, nWindow, ready = std::move(ready)]() mutable {
        Display* pDisplay = XOpenDisplay(display.c_str());
        if (!pDisplay) {
            ready.set_value("the display " + display + " does not answer");
            return;
        }
        // Xlib's handler is the process's: the one before comes back with the watch's end.
        XErrorHandler const previous = XSetErrorHandler(&OnError);
        g_nErrors = 0;
        XSelectInput(pDisplay, nWindow, StructureNotifyMask);
        // XSelectInput has no reply; this round trip brings the error for a bad window id in
        // before the check.
        XSync(pDisplay, False);
        if (g_nErrors) {
            XCloseDisplay(pDisplay);
            XSetErrorHandler(previous);
            ready.set_value("no window " + std::to_string(nWindow));
            return;
        }
        ready.set_value({});
        for (;;) {
            // Xlib may already hold events read from the socket, which poll would not report, so
            // its queue is emptied before sleeping.
            while (XPending(pDisplay)) {
                XEvent event;
                XNextEvent(pDisplay, &event);
                Capture capture;
                if (event.type == ConfigureNotify && event.xconfigure.window == nWindow && CaptureHeld(pDisplay, nWindow, capture))
                    m_captures.push_back(std::move(capture));
            }
            pollfd fds[2] = { { ConnectionNumber(pDisplay), POLLIN, 0 }, { m_stopPipe[0], POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0 || fds[1].revents)
                break;
        }
        XCloseDisplay(pDisplay);
        XSetErrorHandler(previous);
    });
    m_why = said.get();
    if (!m_why.empty())
        m_thread.join();
}

CWindowWatch::~CWindowWatch()
{
    // The thread polls the pipe, so it must have ended before the descriptors are closed.
    Stop();
    for (int fd : m_stopPipe)
        if (fd >= 0)
            close(fd);
}

std::vector<CWindowWatch::Capture> CWindowWatch::Stop()
{
    if (m_thread.joinable()) {
        char c = 0;
        [[maybe_unused]] ssize_t n = write(m_stopPipe[1], &c, 1);
        m_thread.join();
    }
    return std::move(m_captures);
}

} // namespace testsupport
