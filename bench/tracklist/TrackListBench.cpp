// One press of Down on a user's playlist at 480 x 800, taken from the window's queue with
// the frame it paints: on a list of 1000 rows (the most a page holds) beside one of 10. The
// focus walks down to the last row and back up, so that every step moves the focus and
// scrolls where the row leaves the window. The program's own pictures, strings and fonts,
// headless, on a device of its own. The goal: a step of the long list costs at most 1 ms
// and at most twice a step of the short one.

#include "bench/support/ProgramScene.h"
#include "screens/UserListView.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"
#include "service/ReplyReader.h"
#include "service/ServiceHost.h"

#include "tests/support/PlaylistReply.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The application started as the program starts it, showing the playlist.
class CPlaylistScene {
public:
    explicit CPlaylistScene(int nRows)
    {
        GetUserModel()->GetPlaylistReply()->Reparse(testsupport::PlaylistReply({ nRows }).c_str());
        m_pView = static_cast<CUserListView*>(m_scene.Show(EViewUserPlaylist));
    }
    CTrackListPanel* List() const { return m_pView->GetList(); }

private:
    bench::CProgramScene m_scene;
    CUserListView* m_pView { nullptr };
};

// One press and what it brings about, apart for a profiler.
[[gnu::noinline]] void Step(UINT key)
{
    platform::testing::PressKey(key);
    platform::testing::PumpUntilIdle();
}

void BM_PlaylistDownStep(benchmark::State& state)
{
    int const nRows = static_cast<int>(state.range(0));
    bench::CPacedClock pacing;
    CPlaylistScene scene(nRows);
    CTrackListPanel* pList = scene.List();
    if (pList->GetRowCount() != nRows) {
        state.SkipWithError("the playlist has not the rows asked for");
        return;
    }
    UINT key = VK_DOWN;
    bench::MeasureFrames(state, 5, [&] {
        int32_t const nFocused = pList->GetFocusedRow();
        if (nFocused == nRows - 1)
            key = VK_UP;
        else if (nFocused == 0)
            key = VK_DOWN;
        Step(key);
    });
    state.counters["row"] = pList->GetFocusedRow();
}

} // namespace

BENCHMARK(BM_PlaylistDownStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunOnOwnDevice(argc, argv, "bench-tracklist"); }
