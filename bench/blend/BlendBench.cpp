// The framework's own blending against the platform's: one full-screen 480 x 800 ARGB
// picture with opaque, transparent and soft areas drawn by CIImage::DrawAlpha into the
// RGB565 back buffer, and the same picture (premultiplied) through the GDI's AlphaBlend
// into an RGB565 DIB section, in the same run. Reports frames per second and the ratio of
// the frame times; the goal is 120 frames a second on one core.

#include "bench/support/FrameTiming.h"
#include "framework/CIImage.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWidth = bench::kScreenWidth;
constexpr int kHeight = bench::kScreenHeight;

uint8_t AlphaAt(int x, int y)
{
    int band = (x / 40 + y / 40) % 3;
    return band == 0 ? 255 : band == 1 ? 0 : static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
}

// Straight (not premultiplied) red, green, blue, alpha.
std::vector<uint8_t> PictureRgba()
{
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[(y * kWidth + x) * 4];
            p[0] = static_cast<uint8_t>((x + y) & 0xFF);
            p[1] = static_cast<uint8_t>(y & 0xFF);
            p[2] = static_cast<uint8_t>(x & 0xFF);
            p[3] = AlphaAt(x, y);
        }
    return rgba;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

double g_nPlatformFrame = 0;

void BM_PlatformAlphaBlend(benchmark::State& state)
{
    bench::CDibTarget back(16), picture(32);
    std::vector<uint8_t> rgba = PictureRgba();
    auto* p = static_cast<uint8_t*>(picture.bits);
    // Bottom-up rows of premultiplied blue, green, red, alpha.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* s = &rgba[(y * kWidth + x) * 4];
            uint8_t* d = p + ((kHeight - 1 - y) * kWidth + x) * 4;
            d[0] = static_cast<uint8_t>(s[2] * s[3] / 255);
            d[1] = static_cast<uint8_t>(s[1] * s[3] / 255);
            d[2] = static_cast<uint8_t>(s[0] * s[3] / 255);
            d[3] = s[3];
        }
    g_nPlatformFrame = bench::MeasureFrames(state, 1, [&] {
        AlphaBlend(back.dc, 0, 0, kWidth, kHeight, picture.dc, 0, 0, kWidth, kHeight,
            BLENDFUNCTION { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA });
    });
}

void BM_DrawAlpha(benchmark::State& state)
{
    std::string root = std::filesystem::temp_directory_path() / ("bench_blend_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    setenv("VIREKO_DEVICE_ROOT", root.c_str(), 1);
    if (!WritePng(root + "/picture.png", PictureRgba())) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    HWND hWnd = bench::MakeScreenWindow(u"BlendBench");
    HDC hdc = GetDC(hWnd);
    HDC hMem = CIImage::CreateMemDC(hWnd, hdc);
    {
        CIImage image;
        if (FAILED(image.Load(u"\\picture.png")) || !hMem) {
            state.SkipWithError("cannot load the picture");
        } else {
            RECT dst { 0, 0, kWidth, kHeight };
            // The first draw makes the locked ARGB bitmap that every frame then blends.
            double frame = bench::MeasureFrames(state, 1, [&] { image.Draw(hMem, &dst, nullptr, TRUE); });
            if (g_nPlatformFrame > 0)
                state.counters["x_platform"] = frame / g_nPlatformFrame;
        }
    }
    CIImage::DeleteMemDC(hMem);
    ReleaseDC(hWnd, hdc);
    DestroyWindow(hWnd);
    std::filesystem::remove_all(root);
}

} // namespace

BENCHMARK(BM_PlatformAlphaBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAlpha)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunHeadless(argc, argv); }
