// One full-screen frame of the handset: a 480 x 800 picture with per-pixel alpha blended
// onto the RGB565 back buffer, then a screenful of text, measured against a plain memcpy
// of a frame of the same size. Reports frames per second and the ratio to memcpy; the
// goal is 120 frames a second on one core.

#include "bench/support/FrameTiming.h"
#include "platform/gdi/gdi.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = bench::kScreenWidth;
constexpr int kHeight = bench::kScreenHeight;

using Target = bench::CDibTarget;

// A picture like the skins: opaque areas, transparent areas and soft edges, premultiplied.
void PaintPicture(Target& picture)
{
    auto* p = static_cast<uint8_t*>(picture.bits);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x, p += 4) {
            int band = (x / 40 + y / 40) % 3;
            uint8_t a = band == 0 ? 255 : band == 1 ? 0 : static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
            p[0] = static_cast<uint8_t>((x & 0xFF) * a / 255);
            p[1] = static_cast<uint8_t>((y & 0xFF) * a / 255);
            p[2] = static_cast<uint8_t>(((x + y) & 0xFF) * a / 255);
            p[3] = a;
        }
}

const char16_t* const kLines[] = {
    u"Sing or hum a tune, or let it listen",
    u"Chantez ou fredonnez un air",
    u"Singen oder summen Sie eine Melodie",
    u"Спойте или напойте мелодию",
    u"Τραγουδήστε μια μελωδία",
    u"唱一首歌或哼一段旋律",
    u"노래를 부르거나 흥얼거려 보세요",
    u"غنِّ أو دندن لحنًا قصيرًا",
    u"Bir şarkı söyleyin ya da mırıldanın",
    u"Zaśpiewaj lub zanuć melodię",
};

struct Screen {
    Target back { 16 };
    Target picture { 32 };
    HFONT font { nullptr };

    Screen()
    {
        PaintPicture(picture);
        LOGFONTW lf {};
        lf.lfHeight = -20;
        lf.lfWeight = 400;
        lf.lfQuality = ANTIALIASED_QUALITY;
        std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
        font = CreateFontIndirectW(&lf);
        SelectObject(back.dc, font);
        SetBkMode(back.dc, TRANSPARENT);
        SetTextColor(back.dc, RGB(255, 255, 255));
    }
    ~Screen()
    {
        SelectObject(back.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }

    void Blend()
    {
        AlphaBlend(back.dc, 0, 0, kWidth, kHeight, picture.dc, 0, 0, kWidth, kHeight,
            BLENDFUNCTION { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA });
    }

    // 32 lines of 25 pixels fill the screen.
    void Text()
    {
        for (int line = 0; line < 32; ++line) {
            RECT r { 8, line * 25, kWidth - 8, line * 25 + 25 };
            DrawTextW(back.dc, kLines[line % 10], -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
};

double MemcpyFrameSeconds()
{
    std::vector<uint8_t> from(kWidth * kHeight * 2, 1), to(kWidth * kHeight * 2);
    constexpr int kRounds = 400;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        from[i] = static_cast<uint8_t>(i);
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

template <typename Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    Screen screen;
    // The one unmeasured frame shapes the texts, as the first frame of a screen does.
    double frame = bench::MeasureFrames(state, 1, [&] { draw(screen); });
    state.counters["x_memcpy"] = frame / MemcpyFrameSeconds();
}

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint8_t> from(kWidth * kHeight * 2, 1), to(kWidth * kHeight * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}

void BM_AlphaBlendFrame(benchmark::State& state)
{
    RunFrames(state, [](Screen& s) { s.Blend(); });
}

void BM_TextScreen(benchmark::State& state)
{
    RunFrames(state, [](Screen& s) { s.Text(); });
}

void BM_FullFrame(benchmark::State& state)
{
    RunFrames(state, [](Screen& s) {
        s.Blend();
        s.Text();
    });
}

} // namespace

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_AlphaBlendFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
