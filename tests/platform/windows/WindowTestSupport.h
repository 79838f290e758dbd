#pragma once
// Shared by the window manager's tests: a fresh, headless window manager per test and a
// window class whose procedure records every message and can be told what to do.

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/windows/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wmtest {

struct Seen {
    HWND hWnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages that every window of the class receives, in order, from any thread.
class Recorder {
public:
    static Recorder& Get()
    {
        static Recorder recorder;
        return recorder;
    }
    void Add(const Seen& seen)
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(seen);
    }
    std::vector<Seen> All()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // The messages of interest (no creation, sizing or focus noise), as names.
    std::vector<UINT> Messages(std::initializer_list<UINT> only)
    {
        std::vector<UINT> out;
        for (auto& seen : All())
            for (UINT m : only)
                if (seen.msg == m)
                    out.push_back(seen.msg);
        return out;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }
    // A handler answers a message instead of DefWindowProcW; it returns true when it did.
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
    void SetHandler(Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    Handler GetHandler()
    {
        std::lock_guard lock(m_mutex);
        return m_handler;
    }

private:
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    Handler m_handler;
};

inline LRESULT RecordingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Recorder::Get().Add(Seen { hWnd, msg, wParam, lParam });
    if (auto handler = Recorder::Get().GetHandler()) {
        LRESULT result = 0;
        if (handler(hWnd, msg, wParam, lParam, result))
            return result;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

inline constexpr const WCHAR* TEST_CLASS = u"TestWindow";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::SetDeviceSetting("DISPLAY", std::string("headless"));
        platform::testing::SetDeviceSetting("INSTANCE_SCOPE", std::string("process"));
        platform::testing::SetDeviceSetting("SCREEN_SIZE", std::nullopt);
        platform::testing::ResetWindowManager();
        Recorder::Get().Clear();
        Recorder::Get().SetHandler(nullptr);
        WNDCLASSW wc {};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = TEST_CLASS;
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void TearDown() override
    {
        Recorder::Get().SetHandler(nullptr);
        platform::testing::ResetWindowManager();
        platform::testing::DisableFakeClock();
        platform::testing::ClearDeviceSettings();
    }

    static HWND TopLevel(int x, int y, int w, int h, const WCHAR* title = u"")
    {
        return CreateWindowExW(0, TEST_CLASS, title, WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    static HWND FullScreen(const WCHAR* title = u"")
    {
        return CreateWindowExW(0, TEST_CLASS, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
    static HWND Child(HWND parent, int x, int y, int w, int h, UINT_PTR id = 0)
    {
        return CreateWindowExW(0, TEST_CLASS, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(id), nullptr, nullptr);
    }
    // Pumps and keeps only what reached the windows after the call.
    static std::vector<Seen> PumpAndRecord()
    {
        Recorder::Get().Clear();
        platform::testing::PumpUntilIdle();
        return Recorder::Get().All();
    }
};

} // namespace wmtest
