#pragma once
// What the benchmarks of drawn frames share: a handset-sized DIB section selected into a
// memory context, a plain full-screen window, the test clock whose sleeps only move it on,
// the measure of one frame, and a headless main.

#include "platform/core/testing.h"
#include "platform/gdi/gdi.h"
#include "platform/windows/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace bench {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 800;

// A bottom-up DIB section of the screen's size, as the back buffer and decoded pictures
// are: RGB565 at 16 bits, BGRA at 32.
struct CDibTarget {
    HDC dc { nullptr };
    HBITMAP bitmap { nullptr };
    HGDIOBJ previous { nullptr };
    void* bits { nullptr };

    explicit CDibTarget(int nBitCount)
    {
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info {};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = kScreenWidth;
        info.header.biHeight = kScreenHeight;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(nBitCount);
        info.header.biCompression = nBitCount == 16 ? BI_BITFIELDS : BI_RGB;
        info.masks[0] = 0xF800;
        info.masks[1] = 0x07E0;
        info.masks[2] = 0x001F;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~CDibTarget()
    {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    CDibTarget(const CDibTarget&) = delete;
    CDibTarget& operator=(const CDibTarget&) = delete;
};

// A full-screen top-level window of its own plain class.
inline HWND MakeScreenWindow(const WCHAR* pszClass)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = pszClass;
    RegisterClassW(&wc);
    return CreateWindowW(pszClass, u"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
        nullptr, nullptr, nullptr, nullptr);
}

// The test clock for the lifetime: the screens' frame pacing sleeps move it on instead of
// taking time, so that only the drawing is measured.
class CPacedClock {
public:
    CPacedClock()
    {
        platform::testing::EnableFakeClock(1000);
        platform::testing::SetSleepAdvancesClock(true);
    }
    ~CPacedClock()
    {
        platform::testing::SetSleepAdvancesClock(false);
        platform::testing::DisableFakeClock();
    }
    CPacedClock(const CPacedClock&) = delete;
    CPacedClock& operator=(const CPacedClock&) = delete;
};

// Draws nWarmups frames unmeasured, then one a benchmark iteration; sets the "fps" counter
// and answers the seconds of one frame.
template <class Frame>
double MeasureFrames(benchmark::State& state, int nWarmups, Frame frame)
{
    for (int i = 0; i < nWarmups; ++i)
        frame();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    state.counters["fps"] = 1.0 / seconds;
    return seconds;
}

// Runs the benchmarks on the headless screen with the log off, unless the caller's
// environment says otherwise.
inline int RunHeadless(int argc, char** argv)
{
    setenv("VIREKO_DISPLAY", "headless", 0);
    setenv("VIREKO_LOG", "off", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
