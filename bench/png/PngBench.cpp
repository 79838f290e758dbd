// CPU time to decode every PNG of the program's resources through LoadPNGResource, against
// libpng's simplified API (png_image_begin_read_from_memory, png_image_finish_read to
// BGRA) on the same bytes in the same run. Until the program's resources hold pictures it
// decodes 400 generated ones at the catalogue's reference sizes instead. Reports the ratio;
// the goal is at most 1.2.
//
//   build/release/bench/png/bench_png

#include "bench/support/PeerTiming.h"
#include "platform/core/settings.h"
#include "platform/gdi/gdi.h"
#include "platform/storage/resource_format.h"
#include "platform/storage/resources.h"
#include "shell/readpng2.h"
#include "tools/ResourceWriter.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


namespace {

using Bytes = std::vector<uint8_t>;

// The id is what LoadPNGResource is given; the bytes are the same picture's PNG data, which the
// simplified API decodes straight from memory.
struct Picture {
    WORD nId;
    Bytes bytes;
};

// Filled by main before the benchmarks run, since both loop over it and only read it.
std::vector<Picture> g_pictures;
// Stays empty unless pictures are generated; main removes the folder at the end only when it is
// set.
std::string g_tempDir;
bench::SCpu g_load, g_simplified;

// Little-endian: the bytes 78 56 34 12 give 0x12345678. The top byte is widened first, because
// shifting 0x80 or more into bit 31 would overflow an int. There is no bounds check, so callers
// must know that four bytes exist at the offset.
uint32_t Get32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The RCDATA entries of a resource container that hold PNG data.
std::vector<Picture> ReadPictures(const std::string& path)
{
    namespace format = platform::resources::format;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Picture> pictures;
    // A file that could not be opened reads as empty and leaves here too; the empty list is what
    // makes main generate pictures.
    if (file.size() < format::HEADER_SIZE || std::memcmp(file.data(), format::MAGIC, sizeof format::MAGIC) != 0)
        return pictures;
    uint32_t count = Get32(file, 12);
    // The count comes from the file, so the loop also stops at the first entry that would run past
    // its end.
    for (uint32_t i = 0; i < count && format::HEADER_SIZE + (i + 1) * format::ENTRY_SIZE <= file.size(); ++i) {
        size_t at = format::HEADER_SIZE + i * format::ENTRY_SIZE;
        uint32_t type = Get32(file, at), id = Get32(file, at + 8), offset = Get32(file, at + 12), size = Get32(file, at + 16);
        // The order matters: the signature is compared only once the entry is known to have 8
        // bytes and to lie inside the file. The sum is taken in 64 bits, as offset 0xFFFFFFF0 with
        // size 0x20 would wrap to 0x10 in 32 bits and pass.
        if (type != RT_RCDATA_ID || size < 8 || offset + static_cast<uint64_t>(size) > file.size()
            || png_sig_cmp(file.data() + offset, 0, 8) != 0)
            continue;
        pictures.push_back({ static_cast<WORD>(id), Bytes(file.begin() + offset, file.begin() + offset + size) });
    }
    return pictures;
}

// libpng calls this repeatedly with pieces of the stream; the io pointer is the vector given to
// png_set_write_fn, and the pieces are joined in order.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A skin-like picture: a smooth colour field with a grain, its corners and edges fading
// out; opaque pictures have no alpha channel.
Bytes MakePicture(int width, int height, bool bOpaque, unsigned seed)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    int channels = bOpaque ? 3 : 4;
    Bytes row(static_cast<size_t>(width) * channels);
    // A libpng error jumps back here with a non-zero value, which skips the writing and goes on to
    // the cleanup. The vectors are made before this point, so no destructor is jumped over.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, AppendBytes, nullptr);
        png_set_IHDR(png, info, width, height, 8, bOpaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
            PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The grain depends on the seed alone, so each run makes the same pictures.
        unsigned state = seed * 2654435761u + 1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                state = state * 1103515245u + 12345u;
                // Taken from bits 16 to 18, since the lowest bits of such a generator repeat after
                // very few steps. The grain is 0 to 7.
                int grain = static_cast<int>((state >> 16) & 7);
                uint8_t* p = &row[static_cast<size_t>(x) * channels];
                p[0] = static_cast<uint8_t>((x * 255 / width + seed * 37 + grain) & 0xFF);
                p[1] = static_cast<uint8_t>((y * 255 / height + seed * 11 + grain) & 0xFF);
                p[2] = static_cast<uint8_t>(((x + y) * 128 / (width + height) + seed * 5) & 0xFF);
                if (!bOpaque) {
                    int edge = std::min({ x, y, width - 1 - x, height - 1 - y });
                    // The alpha climbs by 32 per pixel from the border: 0 at the edge, 224 at
                    // distance 7, then 255. Without the switch at 8, 8 * 32 = 256 would wrap to 0.
                    p[3] = static_cast<uint8_t>(edge >= 8 ? 255 : edge * 32);
                }
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

// 400 pictures at the catalogue's reference sizes, in about the share of ids that have
// each size, one in twenty opaque; written as the program's resources in a folder of
// their own, which becomes the program's folder.
bool GeneratePictures()
{
    struct Size {
        int width, height, share;
    };
    const Size sizes[] = { { 240, 320, 90 }, { 240, 400, 210 }, { 480, 800, 46 }, { 480, 640, 13 },
        { 240, 180, 17 }, { 42, 42, 1 } };
    char pattern[] = "/tmp/vireko-bench-png-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_tempDir = pattern;
    tools::CResourceWriter writer;
    std::string error;
    unsigned n = 0;
    // The shares add up to 377, so a second round begins and its first size supplies the last 23,
    // making 113 pictures of 240 x 320.
    while (n < 400) {
        for (const Size& size : sizes) {
            for (int i = 0; i < size.share && n < 400; ++i, ++n) {
                // The ids run from 138 to 537 without gaps, and n also serves as seed, so no two
                // pictures share one.
                Picture picture { static_cast<WORD>(138 + n), MakePicture(size.width, size.height, n % 20 == 0, n) };
                if (!writer.AddData(RT_RCDATA_ID, u"", picture.nId, picture.bytes, error))
                    return false;
                // Moved only after the writer has been given the bytes; moved earlier, the vector
                // would reach it empty.
                g_pictures.push_back(std::move(picture));
            }
        }
    }
    if (!writer.WriteFile(g_tempDir + "/" + platform::resources::PROGRAM_RESOURCE_FILE, error))
        return false;
    // LoadPNGResource looks up ids in the program's resources, so the folder must be switched
    // before the first benchmark runs.
    platform::testing::SetDeviceSetting("PROGRAM_DIR", g_tempDir);
    return true;
}

// One sample is a whole pass over the pictures, including the resource lookup and the freeing of
// each bitmap. The library may call this several times to reach the minimum time, and every
// completed pass goes into g_load.
void BM_LoadPNGResource(benchmark::State& state)
{
    for (auto _ : state) {
        double start = bench::ProcessCpuSeconds();
        for (const Picture& picture : g_pictures) {
            HBITMAP hBitmap = LoadPNGResource(picture.nId);
            if (!hBitmap) {
                state.SkipWithError("a picture did not decode");
                return;
            }
            DeleteObject(hBitmap);
        }
        g_load.Add(bench::ProcessCpuSeconds() - start);
    }
}
BENCHMARK(BM_LoadPNGResource)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The counterpart pass: a fresh pixel buffer is allocated and freed for each picture inside the
// timed span, as a bitmap is in the other benchmark.
void BM_SimplifiedApi(benchmark::State& state)
{
    for (auto _ : state) {
        double start = bench::ProcessCpuSeconds();
        for (const Picture& picture : g_pictures) {
            png_image image {};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, picture.bytes.data(), picture.bytes.size())) {
                state.SkipWithError(image.message);
                return;
            }
            // Set after the header is read, because that call stores the file's own format here,
            // and before PNG_IMAGE_SIZE, which depends on it: 240 x 320 in BGRA takes 307200
            // bytes.
            image.format = PNG_FORMAT_BGRA;
            Bytes pixels(PNG_IMAGE_SIZE(image));
            // A stride of 0 means tightly packed rows; no background colour is needed as the
            // output keeps its alpha.
            if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
                state.SkipWithError(image.message);
                return;
            }
            benchmark::DoNotOptimize(pixels.data());
        }
        g_simplified.Add(bench::ProcessCpuSeconds() - start);
    }
}
BENCHMARK(BM_SimplifiedApi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    std::string resources = std::string(VIREKO_PROGRAM_OUTPUT_DIR) + "/" + platform::resources::PROGRAM_RESOURCE_FILE;
    g_pictures = ReadPictures(resources);
    const char* source = "the program's resources";
    if (g_pictures.empty()) {
        if (!GeneratePictures()) {
            std::fprintf(stderr, "bench_png: could not make the pictures\n");
            return 1;
        }
        source = "generated pictures";
    } else {
        // Points the loader at the file just read, so both decoders work on the same pictures.
        platform::testing::SetDeviceSetting("PROGRAM_DIR", std::string(VIREKO_PROGRAM_OUTPUT_DIR));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one side without runs, and then there is no ratio to print.
    if (g_load.m_nRuns > 0 && g_simplified.m_nRuns > 0) {
        double load = g_load.Mean();
        double simplified = g_simplified.Mean();
        std::printf("\n%zu PNGs (%s), CPU per pass: LoadPNGResource %.1f ms, simplified API %.1f ms\n",
            g_pictures.size(), source, load * 1e3, simplified * 1e3);
        std::printf("ratio LoadPNGResource / simplified API: %.2f (goal: at most 1.20)\n", load / simplified);
    }
    if (!g_tempDir.empty()) {
        std::error_code ignored;
        // The error_code overload does not throw, so a failed removal leaves the results and the
        // exit code as they are.
        std::filesystem::remove_all(g_tempDir, ignored);
    }
    return 0;
}
