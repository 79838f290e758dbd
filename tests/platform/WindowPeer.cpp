// A second program for the window manager's tests, run as a child process.
//   wm_peer wait CLASS TITLE   makes the window, lets another window take the foreground,
//                              prints "ready", then "activated" once brought forward; "quit"
//                              on its input destroys the window and ends it
//   wm_peer find CLASS TITLE   prints "found" or "none"
//   wm_peer picture            paints a known picture on the screen, prints "ready XID" once
//                              the real window shows it, and ends at "quit" on its input
//   wm_peer box                shows a message box, prints "ready XID" once it is on the real
//                              window; "press" on its input presses Enter, then it prints
//                              "answered N"
//   wm_peer sound NAME         opens the window, plays the touch sound NAME and prints
//                              "played 1" when the speaker started it (else "played 0"), then
//                              waits until "quit" on its input

#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/device/feedback.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

HWND g_main = nullptr;

LRESULT WaitProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_ACTIVATE && hWnd == g_main && LOWORD(wParam) == WA_ACTIVE) {
        std::printf("activated\n");
        std::fflush(stdout);
        return 0;
    }
    if (msg == WM_APP) {
        DestroyWindow(hWnd);
        PostQuitMessage(0);
        return 0;
    }
    if (msg == WM_TIMER) {
        PostQuitMessage(2); // nobody came
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

void Fill(HDC hdc, RECT r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

LRESULT PictureProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT)
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    Fill(hdc, RECT { 0, 0, 240, 400 }, RGB(255, 0, 0));
    Fill(hdc, RECT { 240, 0, 480, 400 }, RGB(0, 255, 0));
    Fill(hdc, RECT { 0, 400, 240, 800 }, RGB(0, 0, 255));
    Fill(hdc, RECT { 240, 400, 480, 800 }, RGB(0x84, 0x82, 0x84));
    Fill(hdc, RECT { 0, 390, 480, 410 }, RGB(255, 255, 255));
    EndPaint(hWnd, &ps);
    return 0;
}

HWND MakeWindow(WNDPROC proc, const WCHAR* className, const WCHAR* title)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           nullptr, nullptr, nullptr, nullptr);
}

// Prints "ready XID" from another thread once the real window has shown a frame. The
// window opens on its own thread, which takes long under the thread sanitizer on a loaded
// machine: the bound is in time, short of the test's own.
void ReportWhenShown(int framesBefore)
{
    std::thread([framesBefore] {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        while (platform::testing::RealWindowFramesShown() <= framesBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Give the X server a moment to have the frame on screen.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("ready %lu\n", platform::testing::RealWindowId());
        std::fflush(stdout);
    }).detach();
}

int Pump()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "wait" || mode == "find") && argc == 4) {
        std::u16string className = platform::Utf8ToUtf16(argv[2]), title = platform::Utf8ToUtf16(argv[3]);
        if (mode == "find") {
            std::printf("%s\n", FindWindowW(className.c_str(), title.c_str()) ? "found" : "none");
            return 0;
        }
        g_main = MakeWindow(WaitProc, className.c_str(), title.c_str());
        HWND other = MakeWindow(WaitProc, u"PeerOther", u"");
        SetForegroundWindow(other);
        SetTimer(g_main, 1, 20000, nullptr);
        std::thread([] {
            std::string line;
            while (std::getline(std::cin, line) && line != "quit") {
            }
            PostMessageW(g_main, WM_APP, 0, 0);
        }).detach();
        std::printf("ready\n");
        std::fflush(stdout);
        return Pump();
    }
    if (mode == "picture") {
        MakeWindow(PictureProc, u"PeerPicture", u"");
        ReportWhenShown(0);
        std::thread([] {
            std::string line;
            while (std::getline(std::cin, line) && line != "quit") {
            }
            std::_Exit(0);
        }).detach();
        return Pump();
    }
    if (mode == "box") {
        HWND owner = MakeWindow(PictureProc, u"PeerPicture", u"");
        ReportWhenShown(0);
        std::thread([] {
            std::string line;
            while (std::getline(std::cin, line))
                if (line == "press")
                    platform::testing::PressKey(VK_RETURN);
        }).detach();
        int answer = MessageBoxW(owner, u"The real window shows this box.", u"Caption", MB_OK);
        std::printf("answered %d\n", answer);
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (mode == "sound" && argc == 3) {
        MakeWindow(PictureProc, u"PeerPicture", u"");
        platform::testing::KeepJournals(true);
        std::u16string name = platform::Utf8ToUtf16(argv[2]);
        PlaySoundW(name.c_str(), nullptr, SND_ASYNC);
        auto journal = platform::testing::FeedbackJournal();
        std::printf("played %d\n", !journal.empty() && journal.back().bPlayed ? 1 : 0);
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line) && line != "quit") {
        }
        std::_Exit(0);
    }
    std::fprintf(stderr, "usage: wm_peer wait|find CLASS TITLE | picture | box | sound NAME\n");
    return 64;
}
