// The program with a test subclass of its application object, run as a child process by
// the program's tests:
//   vireko_twin panic     a message that panics runs once the loop runs
//   vireko_twin forward   once running, another window takes the foreground; prints "ready"
//                         on its standard error, then "activated" each time the main window
//                         is brought forward again
//   vireko_twin menu FILE the right soft key opens the main menu; once it rests
//                         over the darkened screen, the whole screen's RGB565 pixels go
//                         to FILE and "menu LEFT TOP RIGHT BOTTOM" to the standard error
//   vireko_twin count     once its screen has been shown, counts the microphones as a
//                         recording does and prints "counted N"; after the platform's end,
//                         names each thread of SDL's that still runs and ends with 3 if
//                         there is one
//   vireko_twin help FILE the help page opens; once the screen rests (the same on two
//                         ticks of its timer), its pixels go to FILE and "help W P T" to the
//                         standard error: the heights of the application's window, of the
//                         page's scroll panel and of the text in it
//   vireko_twin playlist FILE N  a playlist of N rows opens; once it rests, its pixels go to
//                         FILE and "playlist" to the standard error; then each press of Z
//                         prints "row R", the focused row, once the presses before it are
//                         taken

#include "framework/CBasicMenuEx.h"
#include "framework/CKyMenu.h"
#include "framework/COptionsPopup.h"
#include "platform/device/lifetime.h"
#include "platform/device/simulation.h"
#include "platform/storage/resources.h"
#include "platform/core/testing.h"
#include "platform/windows/window.h"
#include "app/VirekoAppUi.h"
#include "screens/HelpView.h"
#include "screens/SoftKeyDefinitions.h"
#include "screens/UserListView.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ReplyReader.h"
#include "tests/support/PlaylistReply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string g_mode;
std::string g_file;
int g_nRows = 0;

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
        if (uMsg == WM_TIMER && wParam == MENU_TIMER) {
            WatchMenu();
            return 0;
        }
        if (uMsg == WM_TIMER && wParam == COUNT_TIMER) {
            if (platform::testing::PresentCount() == 0)
                return 0;
            KillTimer(GetWindow(), COUNT_TIMER);
            std::fprintf(stderr, "counted %u\n", waveInGetNumDevs());
            std::fflush(stderr);
            return 0;
        }
        if (uMsg == WM_TIMER && wParam == PAGE_TIMER) {
            WatchPage();
            return 0;
        }
        if (uMsg == WM_KEYDOWN && wParam == 'Z' && g_mode == "playlist") {
            auto* pView = dynamic_cast<CUserListView*>(GetCurrentView());
            std::fprintf(stderr, "row %d\n", pView ? static_cast<int>(pView->GetList()->GetFocusedRow()) : -1);
            std::fflush(stderr);
            return 0;
        }
        if (uMsg == WM_ACTIVATE && LOWORD(wParam) == WA_ACTIVE && m_bReady) {
            std::fprintf(stderr, "activated\n");
            std::fflush(stderr);
        }
        return CVirekoAppUi::HandleMessage(uMsg, wParam, lParam);
    }

private:
    static constexpr UINT_PTR MENU_TIMER = 0x7A2;
    static constexpr UINT_PTR COUNT_TIMER = 0x7A3;
    static constexpr UINT_PTR PAGE_TIMER = 0x7A4;

    // The whole screen's RGB565 pixels, low byte first.
    static std::string ScreenNow()
    {
        int const w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        std::string pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint16_t const p = platform::testing::ScreenPixel(x, y);
                pixels.push_back(static_cast<char>(p & 0xFF));
                pixels.push_back(static_cast<char>(p >> 8));
            }
        return pixels;
    }
    static void SaveScreen(const std::string& pixels)
    {
        if (FILE* f = std::fopen(g_file.c_str(), "wb")) {
            std::fwrite(pixels.data(), 1, pixels.size(), f);
            std::fclose(f);
        }
    }

    // Once the page of the mode (help or playlist) rests on the screen, the screen as the
    // view drew it.
    void WatchPage()
    {
        std::string const now = ScreenNow();
        bool const bRests = GetCurrentViewId() == (g_mode == "help" ? EViewHelp : EViewUserPlaylist) && now == m_lastScreen;
        m_lastScreen = now;
        if (!bRests)
            return;
        KillTimer(GetWindow(), PAGE_TIMER);
        SaveScreen(now);
        if (auto* pHelp = dynamic_cast<CHelpView*>(GetCurrentView())) {
            CtlScrollPanel* pPanel = pHelp->GetPanel();
            std::fprintf(stderr, "help %d %d %d\n", static_cast<int>(RectHeight(GetRect())),
                static_cast<int>(RectHeight(pPanel->GetClientRect())), static_cast<int>(RectHeight(pPanel->GetContentExtent())));
        } else {
            std::fprintf(stderr, "%s\n", g_mode.c_str());
        }
        std::fflush(stderr);
    }

    // Once the menu rests (risen, fully darkened), the screen as the framework made it.
    void WatchMenu()
    {
        CBasicMenuEx* pMenu = GetOptionsPopup().GetMenu();
        if (!IsOptionsPopupShown() || !pMenu || !pMenu->GetParent() || CKyMenu::GetPhase() != CKyMenu::PHASE_OPEN
            || pMenu->GetOffset().y != 0 || CKyMenu::GetDarkeningLevel() != 115)
            return;
        KillTimer(GetWindow(), MENU_TIMER);
        SaveScreen(ScreenNow());
        RECT const r = pMenu->GetRect();
        std::fprintf(stderr, "menu %d %d %d %d\n", static_cast<int>(r.left), static_cast<int>(r.top),
            static_cast<int>(r.right), static_cast<int>(r.bottom));
        std::fflush(stderr);
    }

    void OnStarted(void*)
    {
        if (g_mode == "count") {
            // Once the screen has been shown, as a user's tap would come.
            SetTimer(GetWindow(), COUNT_TIMER, 50, nullptr);
            return;
        }
        if (g_mode == "menu") {
            // The home view's keys while it is idle in sing mode; the right one opens the menu.
            SetLeftSoftKey(ESoftKeyGrab);
            SetRightSoftKey(ESoftKeyMenu);
            PostMessageW(GetWindow(), WM_COMMAND, MAKEWPARAM(40001, 0), 0);
            SetTimer(GetWindow(), MENU_TIMER, 50, nullptr);
            return;
        }
        if (g_mode == "help") {
            OpenHelpView();
            SetTimer(GetWindow(), PAGE_TIMER, 200, nullptr);
            return;
        }
        if (g_mode == "playlist") {
            GetUserModel()->SelectUser(u"alice");
            GetUserModel()->GetPlaylistReply()->Reparse(testsupport::PlaylistReply({ g_nRows }).c_str());
            ShowView(EViewUserPlaylist);
            SetTimer(GetWindow(), PAGE_TIMER, 200, nullptr);
            return;
        }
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
    std::string m_lastScreen;
};

// The threads of the process that SDL named (it names each it starts "SDL...").
std::vector<std::string> ThreadsOfSdl()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("SDL", 0) == 0)
            names.push_back(name);
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    g_mode = argc > 1 ? argv[1] : "";
    g_file = argc > 2 ? argv[2] : "";
    g_nRows = argc > 3 ? std::atoi(argv[3]) : 0;
    platform::device::CloseWindowsOnTerminationSignals();
    int const code = VirekoMain(GetModuleHandleW(nullptr), SW_SHOW, [] { return static_cast<CVirekoAppUi*>(new CTwin); });
    // As the program ends.
    platform::EndPlatform();
    if (g_mode == "count") {
        std::vector<std::string> const left = ThreadsOfSdl();
        for (const std::string& name : left)
            std::fprintf(stderr, "SDL's thread %s still runs after the end\n", name.c_str());
        if (!left.empty()) {
            std::fflush(nullptr);
            _exit(3);
        }
    }
    return platform::VerifyPlatformEnded(code);
}
