// One frame of a kinetic scroll at 480 x 800: a screen whose panel holds 20 rows, each a
// skinned strip blended by its alpha under a caption, composed by the screen's paint (the
// gesture's step, the panel's drawing of the rows in view, the copy to the window). The
// 30 ms pacing is taken out of the measure: the test clock runs and each sleep only moves
// it on. Reports frames per second; the goal is 120 frames a second on one core.

#include "bench/support/FrameTiming.h"
#include "framework/CBaseGUI.h"
#include "framework/CKyFont.h"
#include "framework/CKyLabel.h"
#include "framework/CKyPanel.h"
#include "framework/CKyPicture.h"
#include "framework/KyServices.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/storage/resources.h"
#include "platform/windows/window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kRows = 20;
constexpr int kRowHeight = 80;

void BM_KineticFrame(benchmark::State& state)
{
    bench::CPacedClock pacing;
    SetImageInstance(GetModuleHandleW(nullptr));
    HWND hWnd = bench::MakeScreenWindow(u"KineticBench");
    {
        CBaseGUI screen;
        screen.Load(hWnd);
        screen.Open(0);
        CKyPanel& panel = *screen.GetPanel();
        panel.SetBackgroundColor(0x292929);
        CKyFont font(500, 40, RGB(255, 255, 255), u"Tahoma", FALSE, FALSE);
        for (int i = 0; i < kRows; ++i) {
            int const top = i * kRowHeight;
            auto* pRow = new CKyControl;
            pRow->SetRect(0, top, 480, top + kRowHeight, true);
            RECT strip { 10, top + 4, 470, top + kRowHeight - 4 };
            auto* pSkin = new CKyPicture(i % 3 == 0 ? 692 : 555, &strip);
            pSkin->SetDrawFlags(1);
            pRow->AddControl(pSkin, -1);
            std::u16string caption = u"Row " + platform::Utf8ToUtf16(std::to_string(i + 1)) + u" of the list";
            pRow->AddControl(new CKyLabel(font, caption.c_str(), 30, top, 450, top + kRowHeight, 0x8024, FALSE), -1);
            panel.AddControl(pRow, -1);
        }
        panel.UpdateContentExtent(0, 0);
        CKyGesture& gesture = panel.GetGesture();
        int const limit = 800 - kRows * kRowHeight;
        HDC hdc = GetDC(hWnd);
        auto frame = [&] {
            // Back and forth between the ends, always in motion.
            if (!gesture.IsMoving())
                gesture.ScrollGestureTo(gesture.GetOffset(nullptr).y == 0 ? limit : 0, true, false);
            screen.Paint(hWnd, hdc);
        };
        bench::MeasureFrames(state, 5, frame);
        ReleaseDC(hWnd, hdc);
        screen.Close(false);
    }
    DestroyWindow(hWnd);
}

} // namespace

BENCHMARK(BM_KineticFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("VIREKO_PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR, 0);
    return bench::RunHeadless(argc, argv);
}
