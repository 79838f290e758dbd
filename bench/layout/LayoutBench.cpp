// Solving the largest layout the program makes: the root window tree with its overlays
// at 480 by 800 and the option menu's 255-row tree pinned to its slot. Reports the time
// per solve and the heap allocations per solve (the goal is none, and well under 50
// microseconds on one core).

#include "layouts/RootWindowLayout.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> s_nAllocations { 0 };

} // namespace

void* operator new(std::size_t nSize)
{
    s_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(nSize ? nSize : 1))
        return p;
    throw std::bad_alloc();
}
// The counting new above takes its memory from malloc, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

const RECT kScreen { 0, 0, 480, 800 };
const RECT kWindow { 0, 52, 480, 736 };
constexpr int32_t kMenuRows = 255;

struct Trees {
    CRefPtr<CLayoutNode> root;
    CRefPtr<CLayoutNode> menu;

    explicit Trees(int32_t nRows = kMenuRows)
    {
        root = LayoutRootWindow();
        LayoutAppOverlays(root.Get());
        ResetLayoutConditions(root.Get());
        SetLayoutCondition(root.Get(), 0, 0);
        menu = CreateLayoutRoot();
        LayoutPopupMenu(menu.Get(), nRows);
        ResetLayoutConditions(menu.Get());
    }

    void Solve()
    {
        PinLayoutElement(FindLayoutElement(root.Get(), ROOT_LAYOUT_VIEW_AREA, -1), kWindow);
        SolveLayout(root.Get(), kScreen);
        PinLayoutElement(menu.Get(), GetLayoutRect(FindLayoutElement(root.Get(), ROOT_LAYOUT_OPTION_MENU, -1), LayoutFrameOuter));
        SolveLayout(menu.Get(), kScreen);
    }
};

void ReportAllocations(benchmark::State& state, long nBefore)
{
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(s_nAllocations.load() - nBefore) / static_cast<double>(state.iterations()));
}

void BM_SolveRootWithOptionMenu(benchmark::State& state)
{
    Trees trees(static_cast<int32_t>(state.range(0)));
    trees.Solve();
    long nBefore = s_nAllocations.load();
    for (auto _ : state) {
        trees.Solve();
        benchmark::DoNotOptimize(trees.menu->m_rcContent);
    }
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_SolveRootWithOptionMenu)->Arg(kMenuRows)->Arg(64)->Arg(16);

void BM_SolveRootOnly(benchmark::State& state)
{
    Trees trees;
    trees.Solve();
    long nBefore = s_nAllocations.load();
    for (auto _ : state) {
        PinLayoutElement(FindLayoutElement(trees.root.Get(), ROOT_LAYOUT_VIEW_AREA, -1), kWindow);
        SolveLayout(trees.root.Get(), kScreen);
        benchmark::DoNotOptimize(trees.root->m_rcContent);
    }
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_SolveRootOnly);

// What a view switch costs: both trees declared afresh, then solved.
void BM_BuildAndSolveRootWithOptionMenu(benchmark::State& state)
{
    long nBefore = s_nAllocations.load();
    for (auto _ : state) {
        Trees trees;
        trees.Solve();
        benchmark::DoNotOptimize(trees.menu->m_rcContent);
    }
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_BuildAndSolveRootWithOptionMenu);

} // namespace

BENCHMARK_MAIN();
