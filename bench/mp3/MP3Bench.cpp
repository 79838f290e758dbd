// CPU time to decode 60 s of 128 kbit/s stereo through the decoder thread, its frames
// converted and discarded as the sound core does, against libmad decoding the same file
// alone on one thread with the same conversion, in the same run: what the hand-overs
// between the threads cost. The whole sound core, with a speaker that plays at once, is
// set against the same anchor, and everything against Debian's mpg123 -t. Needs sox, lame
// and mpg123.
//
//   build/release/bench/mp3/bench_mp3

#include "audio/AudioBuffer.h"
#include "audio/MP3Decoder.h"
#include "audio/MP3Source.h"
#include "audio/SoundCore.h"
#include "bench/support/PeerTiming.h"
#include "platform/core/settings.h"
#include "platform/kernel/kernel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::ProcessCpuSeconds;
using bench::SCpu;
using bench::Shell;

std::string g_dir;
std::string g_mp3;
std::vector<BYTE> g_bytes;
SCpu g_libmad, g_libmadConverted, g_floor, g_decoder, g_core, g_mpg123;

// A chord over a noise floor, so that the encoder spends its bits as on music.
bool MakeMusic()
{
    char pattern[] = "/tmp/vireko-bench-mp3-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_dir = pattern;
    std::string chord = g_dir + "/chord.wav", noise = g_dir + "/noise.wav", music = g_dir + "/music.wav";
    g_mp3 = g_dir + "/music.mp3";
    bool ok = Shell("sox -n -r 44100 -c 2 -b 16 " + chord + " synth 60 sine 220 sine 277 tremolo 3 40 gain -9")
        && Shell("sox -n -r 44100 -c 2 -b 16 " + noise + " synth 60 pinknoise gain -30")
        && Shell("sox -m " + chord + " " + noise + " " + music)
        && Shell("lame --quiet --cbr -b 128 " + music + " " + g_mp3);
    if (!ok)
        return false;
    std::ifstream in(g_mp3, std::ios::binary);
    g_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return g_bytes.size() > 900000;
}

// The whole file in memory, read as the cached-file source reads.
class CMemorySource : public CMP3Source {
public:
    CMemorySource()
        : m_hReady(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~CMemorySource() override { CloseHandle(m_hReady); }
    DWORD Read(BYTE* pBuffer, DWORD nCount) override
    {
        size_t n = std::min<size_t>(nCount, g_bytes.size() - m_nPosition);
        std::memcpy(pBuffer, g_bytes.data() + m_nPosition, n);
        m_nPosition += n;
        m_bEnd = m_bEnd || n < nCount;
        return static_cast<DWORD>(n);
    }
    bool IsAtEnd() override { return m_bEnd; }
    bool IsEmpty() override { return false; }
    void RequestReady() override { }
    HANDLE GetReadyEvent() override { return m_hReady; }

private:
    HANDLE m_hReady;
    size_t m_nPosition { 0 };
    bool m_bEnd { false };
};

enum mad_flow OnWholeInput(void* pData, struct mad_stream* pStream)
{
    auto* pGiven = static_cast<bool*>(pData);
    if (*pGiven)
        return MAD_FLOW_STOP;
    *pGiven = true;
    mad_stream_buffer(pStream, g_bytes.data(), g_bytes.size());
    return MAD_FLOW_CONTINUE;
}
enum mad_flow OnAnyOutput(void*, const struct mad_header*, struct mad_pcm* pPcm)
{
    benchmark::DoNotOptimize(pPcm->samples[0][0]);
    return MAD_FLOW_CONTINUE;
}
enum mad_flow OnAnyError(void*, struct mad_stream*, struct mad_frame*) { return MAD_FLOW_CONTINUE; }

// libmad by itself, the whole file in one block: what the decoding costs without threads.
void BM_Libmad(benchmark::State& state)
{
    for (auto _ : state) {
        double start = ProcessCpuSeconds();
        bool bGiven = false;
        struct mad_decoder decoder;
        mad_decoder_init(&decoder, &bGiven, OnWholeInput, nullptr, nullptr, OnAnyOutput, OnAnyError, nullptr);
        mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
        mad_decoder_finish(&decoder);
        g_libmad.Add(ProcessCpuSeconds() - start);
    }
}
BENCHMARK(BM_Libmad)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One plain decoding: the whole file in one block, each frame converted into a slot as the
// sound core converts it.
struct SConvertedRun {
    bool m_bGiven { false };
    std::vector<int16_t> m_slot = std::vector<int16_t>(CSoundCore::SLOT_SIZE / 2);
};
enum mad_flow OnConvertedInput(void* pData, struct mad_stream* pStream)
{
    return OnWholeInput(&static_cast<SConvertedRun*>(pData)->m_bGiven, pStream);
}
enum mad_flow OnConvertedOutput(void* pData, const struct mad_header*, struct mad_pcm* pPcm)
{
    int16_t* pSlot = static_cast<SConvertedRun*>(pData)->m_slot.data();
    if (pPcm->channels == 1)
        ConvertPCMMono(pSlot, pPcm->samples[0], pPcm->length);
    else
        ConvertPCMStereo(pSlot, pPcm->samples[0], pPcm->samples[1], pPcm->length);
    benchmark::DoNotOptimize(pSlot[0]);
    return MAD_FLOW_CONTINUE;
}

// The anchor of the goals: a plain libmad decoding loop on one thread, each frame converted
// as the decoder thread's frames are.
void BM_LibmadConverted(benchmark::State& state)
{
    for (auto _ : state) {
        double start = ProcessCpuSeconds();
        SConvertedRun run;
        struct mad_decoder decoder;
        mad_decoder_init(&decoder, &run, OnConvertedInput, nullptr, nullptr, OnConvertedOutput, OnAnyError,
                         nullptr);
        mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
        mad_decoder_finish(&decoder);
        g_libmadConverted.Add(ProcessCpuSeconds() - start);
    }
}
BENCHMARK(BM_LibmadConverted)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What handing every frame from one thread to another costs at the least on this machine:
// the same decoding on a thread of its own, each frame handed to this thread through the
// standard library's mutex and condition variable, converted here, and handed back. The
// decoder thread cannot do better; the gap between the two is what the platform's events
// add to the hand-overs.
struct SHandOver {
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const struct mad_pcm* m_pFrame { nullptr };
    bool m_bGiven { false };
    bool m_bEnd { false };
};
enum mad_flow OnHandOverInput(void* pData, struct mad_stream* pStream)
{
    return OnWholeInput(&static_cast<SHandOver*>(pData)->m_bGiven, pStream);
}
enum mad_flow OnHandOverOutput(void* pData, const struct mad_header*, struct mad_pcm* pPcm)
{
    auto* pHandOver = static_cast<SHandOver*>(pData);
    std::unique_lock lock(pHandOver->m_mutex);
    pHandOver->m_pFrame = pPcm;
    // Woken once the lock is free, so that the woken thread does not block on it at once.
    lock.unlock();
    pHandOver->m_changed.notify_one();
    lock.lock();
    pHandOver->m_changed.wait(lock, [&] { return pHandOver->m_pFrame == nullptr; });
    return MAD_FLOW_CONTINUE;
}

void BM_HandOverFloor(benchmark::State& state)
{
    std::vector<int16_t> slot(CSoundCore::SLOT_SIZE / 2);
    for (auto _ : state) {
        double start = ProcessCpuSeconds();
        SHandOver handOver;
        std::thread decoding([&] {
            struct mad_decoder decoder;
            mad_decoder_init(&decoder, &handOver, OnHandOverInput, nullptr, nullptr, OnHandOverOutput, OnAnyError,
                             nullptr);
            mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
            mad_decoder_finish(&decoder);
            {
                std::lock_guard lock(handOver.m_mutex);
                handOver.m_bEnd = true;
            }
            handOver.m_changed.notify_one();
        });
        for (;;) {
            std::unique_lock lock(handOver.m_mutex);
            handOver.m_changed.wait(lock, [&] { return handOver.m_pFrame != nullptr || handOver.m_bEnd; });
            if (!handOver.m_pFrame)
                break;
            const struct mad_pcm* pPcm = handOver.m_pFrame;
            if (pPcm->channels == 1)
                ConvertPCMMono(slot.data(), pPcm->samples[0], pPcm->length);
            else
                ConvertPCMStereo(slot.data(), pPcm->samples[0], pPcm->samples[1], pPcm->length);
            benchmark::DoNotOptimize(slot[0]);
            handOver.m_pFrame = nullptr;
            lock.unlock();
            handOver.m_changed.notify_one();
        }
        decoding.join();
        g_floor.Add(ProcessCpuSeconds() - start);
    }
}
BENCHMARK(BM_HandOverFloor)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The decoder thread fed and emptied as the sound core's thread does: blocks of 10240
// bytes, each frame converted to mono into a slot, then handed back.
void BM_DecoderThread(benchmark::State& state)
{
    std::vector<BYTE> input(CSoundCore::INPUT_SIZE + MAD_BUFFER_GUARD);
    std::vector<int16_t> slot(CSoundCore::SLOT_SIZE / 2);
    for (auto _ : state) {
        double start = ProcessCpuSeconds();
        CMP3Decoder decoder;
        decoder.Start();
        HANDLE handles[2] = { decoder.GetNeedsInputEvent(), decoder.GetOutputReadyEvent() };
        size_t position = 0;
        DWORD fill = 0;
        bool bGiven = false, bEnd = false;
        while (!bEnd) {
            if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
                if (bGiven) {
                    DWORD consumed = std::min(decoder.GetBytesConsumed(), fill);
                    std::memmove(input.data(), input.data() + consumed, fill - consumed);
                    fill -= consumed;
                }
                if (position == g_bytes.size() && bGiven && fill <= MAD_BUFFER_GUARD) {
                    bEnd = true;
                    break;
                }
                DWORD n = static_cast<DWORD>(std::min<size_t>(CSoundCore::INPUT_SIZE - fill, g_bytes.size() - position));
                std::memcpy(input.data() + fill, g_bytes.data() + position, n);
                position += n;
                fill += n;
                if (position == g_bytes.size()) {
                    std::memset(input.data() + fill, 0, MAD_BUFFER_GUARD);
                    fill += MAD_BUFFER_GUARD;
                }
                bGiven = true;
                decoder.GiveData(input.data(), fill);
            } else {
                if (decoder.GetChannels() == 1)
                    ConvertPCMMono(slot.data(), decoder.GetLeft(), decoder.GetSamples());
                else
                    ConvertPCMStereo(slot.data(), decoder.GetLeft(), decoder.GetRight(), decoder.GetSamples());
                benchmark::DoNotOptimize(slot[0]);
                decoder.TakeFrame();
            }
        }
        decoder.Stop();
        g_decoder.Add(ProcessCpuSeconds() - start);
    }
}
BENCHMARK(BM_DecoderThread)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The whole sound core, its ring written to a speaker that plays at once.
void BM_SoundCore(benchmark::State& state)
{
    CAudioBuffer buffer;
    buffer.Allocate();
    for (auto _ : state) {
        double start = ProcessCpuSeconds();
        CMemorySource source;
        CSoundCore core(&buffer);
        if (core.Start(&source) != 0) {
            state.SkipWithError("the sound core did not start");
            break;
        }
        while (core.GetState() != CSoundCore::EStateEnded)
            Sleep(5);
        core.Stop();
        g_core.Add(ProcessCpuSeconds() - start);
    }
}
// Decoding runs on the decoder's and the core's threads: count the whole process.
BENCHMARK(BM_SoundCore)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Mpg123(benchmark::State& state)
{
    const char* argv[] = { "mpg123", "-q", "-t", g_mp3.c_str(), nullptr };
    bench::TimePeer(state, argv, g_mpg123, "mpg123 did not run");
}
BENCHMARK(BM_Mpg123)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    if (!MakeMusic()) {
        std::fprintf(stderr, "bench_mp3: sox and lame could not make the sample\n");
        return 1;
    }
    platform::testing::SetDeviceSetting("SPEAKER", "null");
    platform::testing::SetDeviceSetting("SPEAKER_PACE", "fast");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_mpg123.m_nRuns > 0 && g_libmadConverted.m_nRuns > 0) {
        double mpg123 = g_mpg123.Mean();
        double anchor = g_libmadConverted.Mean();
        std::printf("\n60 s at 128 kbit/s stereo, CPU per decoding, as a ratio to libmad alone with the conversion"
                    " (%.1f ms) and to mpg123 -t (%.1f ms):\n",
                    anchor * 1e3, mpg123 * 1e3);
        for (auto [name, cpu] : { std::pair { "decoder thread", &g_decoder }, std::pair { "whole sound core", &g_core },
                                  std::pair { "hand-over floor", &g_floor },
                                  std::pair { "libmad, converted", &g_libmadConverted },
                                  std::pair { "libmad, no conversion", &g_libmad } })
            if (cpu->m_nRuns > 0)
                std::printf("  %-22s %7.1f ms  %.2f  %.2f\n", name, cpu->Mean() * 1e3, cpu->Mean() / anchor,
                            cpu->Mean() / mpg123);
        std::printf("goals: the decoder thread at most 1.05, the whole sound core at most 1.15 (first column)\n");
    }
    std::error_code error;
    std::filesystem::remove_all(g_dir, error);
    return 0;
}
