// The results view at 480 x 800 with 20 rows, the first focused with a title too long for
// its row, so that its marquee moves: one full repaint through the paint pass (the tick
// that moves the marquee, the whole view invalidated, drawn into the back buffer and copied
// to the screen), and one scroll of the list by 10 pixels with its repaint. The program's
// own pictures, strings and fonts, headless, on a device of its own. Reports frames per
// second; the goal is 120 frames a second on one core.

#include "bench/support/ProgramScene.h"
#include "screens/ResultsView.h"
#include "service/AppModel.h"
#include "service/ReplyReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kRows = 20;

std::string Reply()
{
    std::string xml = "<brenvik search_id=\"b\" total_records=\"20\" records_start=\"1\" records_end=\"20\"><tracks>";
    for (int i = 0; i < kRows; ++i) {
        std::string const n = std::to_string(i);
        std::string const name = i == 0 ? "A title much too long for one row of the list, so that it scrolls along" : "Track " + n;
        xml += "<track track_id=\"t" + n + "\" track_name=\"" + name + "\" audio_preview_url=\"http://127.0.0.1:9/p" + n
            + ".mp3\"><artists><artist artist_name=\"Artist " + n + "\"/></artists><recordings><recording recording_id=\"r" + n
            + "\" full_url=\"\" matched_url=\"\"><users><user username=\"u\"/></users></recording></recordings></track>";
    }
    return xml + "</tracks></brenvik>";
}

// The application started as the program starts it, showing the results of a grab search.
class CResultsScene {
public:
    CResultsScene()
    {
        GetResultsList()->Reparse(Reply().c_str());
        *GetLastSearchMode() = 1;
        m_pView = static_cast<CResultsView*>(m_scene.Show(EViewResults));
    }
    CResultsView* View() const { return m_pView; }

private:
    bench::CProgramScene m_scene;
    CResultsView* m_pView { nullptr };
};

void BM_ResultsRepaint(benchmark::State& state)
{
    CResultsScene scene;
    CResultsView* pView = scene.View();
    SNoPayload tick;
    bench::MeasureFrames(state, 5, [&] {
        GetTickChannel()->Fire(&tick);
        pView->Invalidate();
        pView->Paint();
    });
    state.counters["marquee"] = pView->GetList()->GetRow(0)->GetTitle()->GetMarqueeOffset();
}

void BM_ResultsScrollBy10(benchmark::State& state)
{
    CResultsScene scene;
    CResultsView* pView = scene.View();
    CtlScrollPanel* pScroll = pView->GetList()->GetScrollPanel();
    int32_t nStep = 10;
    bench::MeasureFrames(state, 5, [&] {
        // Back and forth between the ends of the list.
        int32_t const nBefore = pScroll->GetScrollOffset();
        pScroll->ScrollBy(nStep);
        if (pScroll->GetScrollOffset() == nBefore) {
            nStep = -nStep;
            pScroll->ScrollBy(nStep);
        }
        pView->Paint();
    });
}

} // namespace

BENCHMARK(BM_ResultsRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultsScrollBy10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunOnOwnDevice(argc, argv, "bench-results"); }
