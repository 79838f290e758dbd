// The program with a test subclass of its application object, run as a child process by
// the program's tests:
//   vireko_twin panic     a message that panics runs once the loop runs
//   vireko_twin forward   once running, another window takes the foreground; prints "ready"
//                         on its standard error, then "activated" each time the main window
//                         is brought forward again

#include "platform/device.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "shell/VirekoAppUi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string g_mode;

class CPanicMessage : public CEventMessage {
public:
    CPanicMessage()
        : CEventMessage(false)
    {
    }
    void Execute() override { throw TPanic { nullptr, u"Twin", 7 }; }
};

LRESULT OtherProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hWnd, uMsg, wParam, lParam); }

class CTwin : public CVirekoAppUi {
public:
    CTwin()
        : m_started(this, GetAppStartChannel, &CTwin::OnStarted)
    {
    }
    void AppInit() override
    {
        CVirekoAppUi::AppInit();
        if (g_mode == "panic")
            (new CPanicMessage)->Post();
        m_started.Subscribe();
    }
    void AppShutdown() override
    {
        m_started.Unsubscribe();
        CVirekoAppUi::AppShutdown();
    }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_ACTIVATE && LOWORD(wParam) == WA_ACTIVE && m_bReady) {
            std::fprintf(stderr, "activated\n");
            std::fflush(stderr);
        }
        return CVirekoAppUi::HandleMessage(uMsg, wParam, lParam);
    }

private:
    void OnStarted(void*)
    {
        if (g_mode != "forward")
            return;
        WNDCLASSW wc {};
        wc.lpfnWndProc = OtherProc;
        wc.lpszClassName = u"TwinOther";
        RegisterClassW(&wc);
        HWND hOther = CreateWindowExW(0, u"TwinOther", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(hOther);
        m_bReady = true;
        std::fprintf(stderr, "ready\n");
        std::fflush(stderr);
    }

    TChannelListener<CTwin> m_started;
    bool m_bReady { false };
};

} // namespace

int main(int argc, char** argv)
{
    g_mode = argc > 1 ? argv[1] : "";
    platform::device::CloseWindowsOnTerminationSignals();
    return VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return static_cast<CVirekoAppUi*>(new CTwin); });
}
