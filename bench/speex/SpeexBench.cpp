// CPU time to encode 30 s of speech-like sound through CSpeexEncoder, in the recorder's
// 2000-byte slices, against Debian's speexenc encoding the same WAV at the same settings
// (narrowband, quality 8, complexity 1, no VBR) in the same run. Needs sox and speexenc.
//
//   build/release/bench/speex/bench_speex

#include "audio/AudioBuffer.h"
#include "audio/SpeexEncoder.h"
#include "bench/support/PeerTiming.h"
#include "platform/kernel/kernel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::ProcessCpuSeconds;
using bench::SCpu;
using bench::Shell;

constexpr double SECONDS = 30.0;

std::string g_dir;
std::string g_wav;
std::vector<unsigned char> g_pcm;
SCpu g_encoder, g_whole, g_speexenc;

// A voice-like buzz at syllable rate with a breath of noise, normalised to -3 dB.
bool MakeSpeech()
{
    char pattern[] = "/tmp/vireko-bench-speex-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_dir = pattern;
    g_wav = g_dir + "/speech.wav";
    std::string voiced = g_dir + "/voiced.wav", noise = g_dir + "/noise.wav", raw = g_dir + "/speech.raw";
    bool ok = Shell("sox -n -r 8000 -c 1 -b 16 " + voiced + " synth 30 sawtooth 120 sine amod 3.7 70 gain -6 lowpass 2500 tremolo 0.6 60")
        && Shell("sox -n -r 8000 -c 1 -b 16 " + noise + " synth 30 pinknoise tremolo 5 90 highpass 1500 gain -20")
        && Shell("sox -m " + voiced + " " + noise + " " + g_wav + " gain -n -3")
        && Shell("sox " + g_wav + " -e signed -b 16 -L -t raw " + raw);
    if (!ok)
        return false;
    FILE* pFile = std::fopen(raw.c_str(), "rb");
    if (!pFile)
        return false;
    g_pcm.resize(static_cast<size_t>(SECONDS * 16000));
    bool bRead = std::fread(g_pcm.data(), 1, g_pcm.size(), pFile) == g_pcm.size();
    std::fclose(pFile);
    return bRead;
}

// Slices of nSlice bytes, one in flight, as the recorder hands them over.
void BM_CSpeexEncoder(benchmark::State& state)
{
    const DWORD nSlice = static_cast<DWORD>(state.range(0));
    const bool bRecorderSlices = nSlice == 2000;
    CAudioBuffer buffer;
    buffer.Allocate();
    for (auto _ : state) {
        // The encoder works in place: every run starts from fresh samples.
        state.PauseTiming();
        std::memcpy(buffer.GetData(), g_pcm.data(), g_pcm.size());
        state.ResumeTiming();
        double start = ProcessCpuSeconds();
        CSpeexEncoder encoder;
        encoder.Start(buffer.GetData(), buffer.GetSize());
        for (size_t nFed = 0; nFed < g_pcm.size(); nFed += nSlice) {
            encoder.Feed(nSlice);
            WaitForSingleObject(encoder.GetSliceDoneEvent(), INFINITE);
        }
        benchmark::DoNotOptimize(encoder.GetEncodedSize());
        encoder.Stop();
        (bRecorderSlices ? g_encoder : g_whole).Add(ProcessCpuSeconds() - start);
    }
}
// The encoding runs on the encoder's own thread: count the whole process. The recording in
// one slice shows what the codec alone costs, without the hand-overs between threads.
BENCHMARK(BM_CSpeexEncoder)->Arg(2000)->Arg(480000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Speexenc(benchmark::State& state)
{
    std::string out = g_dir + "/speech.spx";
    const char* argv[] = { "speexenc", "-n", "--quality", "8", "--comp", "1", g_wav.c_str(), out.c_str(), nullptr };
    bench::TimePeer(state, argv, g_speexenc, "speexenc did not run");
}
BENCHMARK(BM_Speexenc)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (!MakeSpeech()) {
        std::fprintf(stderr, "bench_speex: sox could not make the speech sample\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_encoder.m_nRuns > 0 && g_speexenc.m_nRuns > 0) {
        double encoder = g_encoder.Mean();
        double speexenc = g_speexenc.Mean();
        std::printf("\n30 s of speech, CPU per encoding: CSpeexEncoder %.1f ms, speexenc %.1f ms\n", encoder * 1e3, speexenc * 1e3);
        std::printf("ratio CSpeexEncoder / speexenc: %.2f in the recorder's slices (goal: at most 1.00), %.2f fed whole\n",
                    encoder / speexenc, g_whole.Mean() / speexenc);
        std::printf("real-time headroom on one core: %.0fx (goal: at least 50x)\n", SECONDS / encoder);
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
    return 0;
}
