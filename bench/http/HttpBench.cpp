// Wall time and peak memory to download a 64 MiB body over loopback from nginx through the
// HTTP core, into a memory sink and into a file sink, against curl fetching the same file
// to /dev/null, into memory and to a file in the same run. Needs nginx, curl and GNU time.
//
//   build/release/bench/http/bench_http
//
// The summary at the end gives each time as a ratio of curl's (goal: at most 1.5).

#include "net/Connection.h"
#include "net/HTTPCore.h"
#include "net/HTTPFileSink.h"
#include "net/HostResolver.h"
#include "platform/storage/files.h"
#include "platform/core/testing.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t BODY_SIZE = 64u << 20;

struct Figures {
    double m_dSeconds { 0 };
    int64_t m_nRuns { 0 };
    long m_nPeakKiB { 0 };
};
std::map<std::string, Figures> g_figures;

struct Environment {
    CTempDevice m_device;
    CTestAppUi m_appUi;
    std::unique_ptr<testsupport::CNginxPeer> m_pNginx;
    CHostResolver m_resolver;
    CHTTPCore m_core;
    std::string m_url;
    std::string m_outFile;
    std::string m_memoryFile;
};
Environment* g_pEnv = nullptr;

// Peak resident memory of this process since the last reset, in KiB.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

class CDoneListener : public CHTTPListener {
public:
    CDoneListener() { m_hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~CDoneListener() override { CloseHandle(m_hDone); }
    void OnHTTPEvent(int32_t, int32_t nCode) override
    {
        if (nCode == EHttpComplete || nCode >= HTTP_FIRST_FAILURE) {
            m_nCode = nCode;
            SetEvent(m_hDone);
        }
    }
    HANDLE m_hDone;
    int32_t m_nCode { 0 };
};

// One download through the core; the body's length, or -1.
int64_t Download(CHTTPBodySink* pSink)
{
    CHTTPCore& core = g_pEnv->m_core;
    std::u16string url(g_pEnv->m_url.begin(), g_pEnv->m_url.end());
    CDoneListener listener;
    int32_t nId = core.Open(0, url.c_str());
    core.SetListener(nId, &listener);
    if (pSink)
        core.SetSink(nId, pSink);
    core.Start(nId);
    WaitForSingleObject(listener.m_hDone, INFINITE);
    CHTTPBodySink* pTaken = nullptr;
    core.Close(nId, &pTaken);
    int64_t nLength = listener.m_nCode == EHttpComplete && pTaken ? pTaken->GetLength() : -1;
    if (pTaken && pTaken->IsCoreOwned())
        delete pTaken;
    g_pEnv->m_appUi.Pump();
    return nLength;
}

void Record(benchmark::State& state, const std::string& name, double dSeconds, long nPeakKiB)
{
    Figures& figures = g_figures[name];
    figures.m_dSeconds += dSeconds;
    figures.m_nRuns += 1;
    figures.m_nPeakKiB = std::max(figures.m_nPeakKiB, nPeakKiB);
    state.SetIterationTime(dSeconds);
}

void BM_CoreMemorySink(benchmark::State& state)
{
    for (auto _ : state) {
        ResetPeakMemory();
        long nBefore = PeakMemoryKiB();
        auto start = std::chrono::steady_clock::now();
        int64_t nLength = Download(nullptr);
        double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (nLength != static_cast<int64_t>(BODY_SIZE))
            state.SkipWithError("download failed");
        Record(state, "core, memory sink", dSeconds, PeakMemoryKiB() - nBefore);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BODY_SIZE));
}

void BM_CoreFileSink(benchmark::State& state)
{
    for (auto _ : state) {
        CHTTPFileSink sink;
        sink.Open(u"download.bin");
        ResetPeakMemory();
        long nBefore = PeakMemoryKiB();
        auto start = std::chrono::steady_clock::now();
        int64_t nLength = Download(&sink);
        sink.Free();
        double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (nLength != static_cast<int64_t>(BODY_SIZE))
            state.SkipWithError("download failed");
        Record(state, "core, file sink", dSeconds, PeakMemoryKiB() - nBefore);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BODY_SIZE));
}

// curl in a child process, under GNU time for its peak memory: a child spawned straight
// from here would inherit this process's high-water mark.
void RunCurl(benchmark::State& state, const std::string& name, const std::string& output)
{
    std::string statFile = g_pEnv->m_device.Folder() + "/curl.time";
    for (auto _ : state) {
        std::string url = g_pEnv->m_url;
        const char* argv[] = { "/usr/bin/time", "-f", "%M", "-o", statFile.c_str(), "curl", "-s", "-o", output.c_str(),
                               url.c_str(), nullptr };
        auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("/usr/bin/time not found");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
        std::ifstream stat(statFile);
        long nPeakKiB = 0;
        stat >> nPeakKiB;
        Record(state, name, dSeconds, nPeakKiB);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BODY_SIZE));
}

void BM_CurlToNull(benchmark::State& state) { RunCurl(state, "curl, /dev/null", "/dev/null"); }
// Into memory as well: a file on the shared-memory file system.
void BM_CurlToMemory(benchmark::State& state) { RunCurl(state, "curl, /dev/shm", g_pEnv->m_memoryFile); }
void BM_CurlToFile(benchmark::State& state) { RunCurl(state, "curl, file", g_pEnv->m_outFile); }

BENCHMARK(BM_CurlToNull)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlToMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoreMemorySink)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoreFileSink)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PrintSummary()
{
    auto mean = [](const std::string& name) {
        const Figures& f = g_figures[name];
        return f.m_nRuns ? f.m_dSeconds / static_cast<double>(f.m_nRuns) : 0.0;
    };
    std::printf("\n%-20s %10s %12s %14s\n", "download of 64 MiB", "mean ms", "vs curl", "peak KiB");
    struct Row {
        const char* m_pszName;
        const char* m_pszCurl;
    } const rows[] = {
        { "curl, /dev/null", "curl, /dev/null" },
        { "curl, /dev/shm", "curl, /dev/shm" },
        { "core, memory sink", "curl, /dev/shm" },
        { "curl, file", "curl, file" },
        { "core, file sink", "curl, file" },
    };
    for (const Row& row : rows) {
        double dCurl = mean(row.m_pszCurl);
        std::printf("%-20s %10.1f %11.2fx %14ld\n", row.m_pszName, mean(row.m_pszName) * 1000.0,
                    dCurl > 0 ? mean(row.m_pszName) / dCurl : 0.0, g_figures[row.m_pszName].m_nPeakKiB);
    }
    std::printf("(the memory sink is set against curl writing into memory, the file sink against curl writing a\n"
                " file; peak: the core's growth of this process's resident memory during a download, curl's\n"
                " whole process)\n");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    auto pEnv = std::make_unique<Environment>();
    g_pEnv = pEnv.get();
    platform::testing::SetDebugSink([](std::u16string_view) {});

    testsupport::CNginxPeer::Options options;
    options.m_bGzip = false;
    pEnv->m_pNginx = std::make_unique<testsupport::CNginxPeer>(options);
    {
        std::string body(BODY_SIZE, '\0');
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>((i * 2654435761u) >> 13);
        testsupport::WriteFileText(pEnv->m_pNginx->DocumentRoot() + "/big.bin", body);
    }
    pEnv->m_url = pEnv->m_pNginx->Url("/big.bin");
    pEnv->m_outFile = pEnv->m_device.Folder() + "/curl.bin";
    pEnv->m_memoryFile = "/dev/shm/vireko-bench-" + std::to_string(getpid()) + ".bin";
    CreateDirectoryW(u"\\virekostore", nullptr);
    SetFileSinkFolder(u"\\virekostore");
    pEnv->m_resolver.Start();
    pEnv->m_core.StartThread();

    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    std::remove(pEnv->m_memoryFile.c_str());

    pEnv->m_core.StopThread();
    pEnv->m_resolver.Stop();
    ReleaseConnection();
    benchmark::Shutdown();
    return 0;
}
