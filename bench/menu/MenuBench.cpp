// One frame of the open options popup at 480 x 800: the frozen screen from the third
// cache, its darkening, and the menu of seven rows in the theme-0 skin with the real face,
// composed by the popup screen's paint and copied to the window. The 30 ms pacing is taken
// out of the measure: the test clock runs and each sleep only moves it on. Reports frames
// per second; the goal is 120 frames a second on one core. Apart, the darkening alone as an
// open menu does it on every frame: the whole 480 x 800 back buffer dimmed to the level the
// menu rests at, and a half-transparent colour laid over it.

#include "bench/support/FrameTiming.h"
#include "framework/BasicMenu.h"
#include "framework/CBasicMenuEx.h"
#include "framework/CIImage.h"
#include "framework/CImageBorder.h"
#include "framework/CKyPanel.h"
#include "framework/COptionsPopup.h"
#include "framework/COptionsPopupHost.h"
#include "framework/KyServices.h"
#include "platform/core/testing.h"
#include "platform/gdi/gdi.h"
#include "platform/storage/resources.h"
#include "platform/windows/window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The application's part: the flag, the back buffer and no child windows.
class CBenchHost : public COptionsPopupHost {
public:
    explicit CBenchHost(HWND hWnd)
        : m_hWnd(hWnd)
    {
    }
    ~CBenchHost() override { DeleteObject(m_hBack); }
    HWND GetMainWindow() override { return m_hWnd; }
    RECT GetMainWindowRect() override
    {
        RECT r {};
        GetWindowRect(m_hWnd, &r);
        return r;
    }
    HBITMAP GetBackBuffer(HDC) override
    {
        if (!m_hBack) {
            void* pBits = nullptr;
            m_hBack = CreateRgb565Section(nullptr, 480, 800, &pBits);
        }
        return m_hBack;
    }
    bool IsPopupShown() override { return m_bShown; }
    void SetPopupShown(bool bShown) override { m_bShown = bShown; }
    void ShowChildWindows(bool) override {}

private:
    HWND m_hWnd;
    HBITMAP m_hBack { nullptr };
    bool m_bShown { false };
};

void BM_OptionsPopupFrame(benchmark::State& state)
{
    bench::CPacedClock pacing;
    SetImageInstance(GetModuleHandleW(nullptr));
    SetMenuMetrics(553, 554, 555, 556, 557, 558, 571, 572, 571, 572);
    int const skin[] = { 545, 546, 547, 548, 549, 550, 551, 552, 559, 561, 560, 573, 574, 575, 576, 577, 578, 562, 563,
        564, 565, 566, 567, 568, 569, 570 };
    SetMenuSkinImages(skin);
    GetHighlightBorder().Load(643, 644, 645, 646, 647, 648);
    HWND hWnd = bench::MakeScreenWindow(u"MenuBench");
    {
        // The screen behind: a colour and a frame of text on the window.
        HDC hWindowDC = GetDC(hWnd);
        RECT client { 0, 0, 480, 800 };
        HBRUSH hBrush = CreateSolidBrush(RGB(0x30, 0x60, 0xA0));
        FillRect(hWindowDC, &client, hBrush);
        DeleteObject(hBrush);
        DrawTextW(hWindowDC, u"The screen behind the menu", -1, &client, 0x25);
        ReleaseDC(hWnd, hWindowDC);

        CBenchHost host(hWnd);
        COptionsPopup popup;
        popup.SetHost(&host);
        popup.Load(hWnd);
        popup.Open(0);
        const char16_t* texts[] = { u"Stop preview", u"Search language", u"Back to results", u"Settings", u"Help",
            u"Terms of use", u"Exit" };
        for (const char16_t* text : texts)
            popup.AddItem(text, true, CDelegate());
        popup.Show(true);
        HDC hdc = GetDC(hWnd);
        // Measured once opened, frozen, risen and fully darkened.
        bench::MeasureFrames(state, 20, [&] { popup.Paint(hWnd, hdc); });
        ReleaseDC(hWnd, hdc);
        popup.Show(false);
        popup.Close(false);
        ReleaseAllCapturedDC();
    }
    DestroyWindow(hWnd);
}

// The back buffer of the whole screen, holding a pattern of every colour.
template <class Pass>
void MeasureOnBackBuffer(benchmark::State& state, Pass pass)
{
    HWND hWnd = bench::MakeScreenWindow(u"MenuDarkeningBench");
    HDC hdc = GetDC(hWnd);
    HDC hMem = CIImage::CreateMemDC(hWnd, hdc);
    if (!hMem || !CIImage::GetBackPixels()) {
        state.SkipWithError("no back buffer");
    } else {
        uint16_t* pPixels = CIImage::GetBackPixels();
        size_t const n = size_t(CIImage::GetBackStride()) * CIImage::GetBackHeight();
        for (size_t i = 0; i < n; ++i)
            pPixels[i] = static_cast<uint16_t>(i * 40503u);
        RECT const client { 0, 0, CIImage::GetBackWidth(), CIImage::GetBackHeight() };
        bench::MeasureFrames(state, 3, [&] { pass(hMem, client); });
    }
    CIImage::DeleteMemDC(hMem);
    ReleaseDC(hWnd, hdc);
    DestroyWindow(hWnd);
}

void BM_MenuDarkening(benchmark::State& state)
{
    MeasureOnBackBuffer(state, [](HDC hMem, const RECT& client) { BlendRect(hMem, &client, 0x73000000, TRUE); });
}

void BM_HalfTransparentFill(benchmark::State& state)
{
    MeasureOnBackBuffer(state, [](HDC hMem, const RECT& client) { BlendRect(hMem, &client, 0x80306090, FALSE); });
}

} // namespace

BENCHMARK(BM_OptionsPopupFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuDarkening)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfTransparentFill)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    setenv("VIREKO_PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR, 0);
    return bench::RunHeadless(argc, argv);
}
