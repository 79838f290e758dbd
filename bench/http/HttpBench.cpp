// Wall time and peak memory to download a body over loopback from nginx through the HTTP
// core, against curl fetching the same file in the same run: into a memory sink a body of
// the longest it keeps (32 MiB) beside curl writing it into memory, into a file sink one
// of 64 MiB beside curl writing it to a file, and curl to /dev/null. Needs nginx, curl and
// GNU time.
//
//   build/release/bench/http/bench_http
//
// The summary at the end gives each time as a ratio of curl's (goal: at most 1.5). A
// download that fails ends the bench with status 1 and says which and why.

#include "net/Connection.h"
#include "net/HTTPCore.h"
#include "net/HTTPFileSink.h"
#include "net/HTTPMemorySink.h"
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

// What is downloaded: a file of nginx's.
struct Body {
    const char* m_pszPath;
    size_t m_nSize;
};
// The memory sink keeps bodies up to its limit and refuses longer ones whole.
constexpr Body MEMORY_BODY { "/memory.bin", CHTTPMemorySink::MAX_LENGTH };
constexpr Body FILE_BODY { "/file.bin", 64u << 20 };

struct Figures {
    double m_dSeconds { 0 };
    int64_t m_nRuns { 0 };
    long m_nPeakKiB { 0 };
    size_t m_nBodySize { 0 };
    // Why a run failed; its row shows no figures then.
    std::string m_failure;
};
std::map<std::string, Figures> g_figures;

struct Environment {
    CTempDevice m_device;
    CTestAppUi m_appUi;
    std::unique_ptr<testsupport::CNginxPeer> m_pNginx;
    CHostResolver m_resolver;
    CHTTPCore m_core;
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

struct Downloaded {
    int32_t m_nCode { 0 };
    int64_t m_nLength { -1 };
};

// One download through the core: its last event and the length of the body it took.
Downloaded Download(const Body& body, CHTTPBodySink* pSink)
{
    CHTTPCore& core = g_pEnv->m_core;
    std::string const address = g_pEnv->m_pNginx->Url(body.m_pszPath);
    std::u16string url(address.begin(), address.end());
    CDoneListener listener;
    int32_t nId = core.Open(0, url.c_str());
    core.SetListener(nId, &listener);
    if (pSink)
        core.SetSink(nId, pSink);
    core.Start(nId);
    WaitForSingleObject(listener.m_hDone, INFINITE);
    CHTTPBodySink* pTaken = nullptr;
    core.Close(nId, &pTaken);
    Downloaded const done { listener.m_nCode, pTaken ? pTaken->GetLength() : -1 };
    if (pTaken && pTaken->IsCoreOwned())
        delete pTaken;
    g_pEnv->m_appUi.Pump();
    return done;
}

void Record(benchmark::State& state, const std::string& name, const Body& body, double dSeconds, long nPeakKiB)
{
    Figures& figures = g_figures[name];
    figures.m_dSeconds += dSeconds;
    figures.m_nRuns += 1;
    figures.m_nPeakKiB = std::max(figures.m_nPeakKiB, nPeakKiB);
    figures.m_nBodySize = body.m_nSize;
    state.SetIterationTime(dSeconds);
}

// Stops the row's runs; the bench then ends with status 1 and says why.
void Fail(benchmark::State& state, const std::string& name, const std::string& why)
{
    if (g_figures[name].m_failure.empty())
        g_figures[name].m_failure = why;
    std::fprintf(stderr, "bench_http: %s: %s\n", name.c_str(), why.c_str());
    state.SkipWithError(why.c_str());
}

// A core download that did not end complete with the whole body.
bool Failed(benchmark::State& state, const std::string& name, const Body& body, const Downloaded& done)
{
    if (done.m_nCode == EHttpComplete && done.m_nLength == static_cast<int64_t>(body.m_nSize))
        return false;
    Fail(state, name,
         "download of " + std::to_string(body.m_nSize) + " bytes failed: event " + std::to_string(done.m_nCode) + ", "
             + std::to_string(done.m_nLength) + " bytes taken");
    return true;
}

void BM_CoreMemorySink(benchmark::State& state)
{
    std::string const name = "core, memory sink";
    for (auto _ : state) {
        ResetPeakMemory();
        long nBefore = PeakMemoryKiB();
        auto start = std::chrono::steady_clock::now();
        Downloaded const done = Download(MEMORY_BODY, nullptr);
        double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (Failed(state, name, MEMORY_BODY, done))
            break;
        Record(state, name, MEMORY_BODY, dSeconds, PeakMemoryKiB() - nBefore);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(MEMORY_BODY.m_nSize));
}

void BM_CoreFileSink(benchmark::State& state)
{
    std::string const name = "core, file sink";
    for (auto _ : state) {
        CHTTPFileSink sink;
        sink.Open(u"download.bin");
        ResetPeakMemory();
        long nBefore = PeakMemoryKiB();
        auto start = std::chrono::steady_clock::now();
        Downloaded const done = Download(FILE_BODY, &sink);
        sink.Free();
        double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (Failed(state, name, FILE_BODY, done))
            break;
        Record(state, name, FILE_BODY, dSeconds, PeakMemoryKiB() - nBefore);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FILE_BODY.m_nSize));
}

// curl in a child process, under GNU time for its peak memory: a child spawned straight
// from here would inherit this process's high-water mark.
void RunCurl(benchmark::State& state, const std::string& name, const Body& body, const std::string& output)
{
    std::string statFile = g_pEnv->m_device.Folder() + "/curl.time";
    for (auto _ : state) {
        std::string url = g_pEnv->m_pNginx->Url(body.m_pszPath);
        const char* argv[] = { "/usr/bin/time", "-f", "%M", "-o", statFile.c_str(), "curl", "-s", "-o", output.c_str(),
                               url.c_str(), nullptr };
        auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            Fail(state, name, "/usr/bin/time not found");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            Fail(state, name, "curl failed with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
            break;
        }
        std::ifstream stat(statFile);
        long nPeakKiB = 0;
        stat >> nPeakKiB;
        Record(state, name, body, dSeconds, nPeakKiB);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.m_nSize));
}

void BM_CurlToNull(benchmark::State& state) { RunCurl(state, "curl, /dev/null", FILE_BODY, "/dev/null"); }
// Into memory as well: a file on the shared-memory file system.
void BM_CurlToMemory(benchmark::State& state) { RunCurl(state, "curl, /dev/shm", MEMORY_BODY, g_pEnv->m_memoryFile); }
void BM_CurlToFile(benchmark::State& state) { RunCurl(state, "curl, file", FILE_BODY, g_pEnv->m_outFile); }

BENCHMARK(BM_CurlToNull)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlToMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoreMemorySink)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoreFileSink)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The table; false when a row failed.
bool PrintSummary()
{
    auto mean = [](const std::string& name) {
        const Figures& f = g_figures[name];
        return f.m_nRuns ? f.m_dSeconds / static_cast<double>(f.m_nRuns) : 0.0;
    };
    bool bWhole = true;
    std::printf("\n%-20s %8s %10s %12s %14s\n", "download", "MiB", "mean ms", "vs curl", "peak KiB");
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
        const Figures& figures = g_figures[row.m_pszName];
        if (!figures.m_failure.empty()) {
            std::printf("%-20s FAILED: %s\n", row.m_pszName, figures.m_failure.c_str());
            bWhole = false;
            continue;
        }
        if (figures.m_nRuns == 0) {
            std::printf("%-20s (not run)\n", row.m_pszName);
            continue;
        }
        double dCurl = mean(row.m_pszCurl);
        std::printf("%-20s %8zu %10.1f %11.2fx %14ld\n", row.m_pszName, figures.m_nBodySize >> 20, mean(row.m_pszName) * 1000.0,
                    dCurl > 0 ? mean(row.m_pszName) / dCurl : 0.0, figures.m_nPeakKiB);
    }
    std::printf("(the memory sink is set against curl writing into memory, the file sink against curl writing a\n"
                " file; peak: the core's growth of this process's resident memory during a download, curl's\n"
                " whole process)\n");
    return bWhole;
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
    for (const Body& file : { MEMORY_BODY, FILE_BODY }) {
        std::string body(file.m_nSize, '\0');
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>((i * 2654435761u) >> 13);
        testsupport::WriteFileText(pEnv->m_pNginx->DocumentRoot() + file.m_pszPath, body);
    }
    pEnv->m_outFile = pEnv->m_device.Folder() + "/curl.bin";
    pEnv->m_memoryFile = "/dev/shm/vireko-bench-" + std::to_string(getpid()) + ".bin";
    CreateDirectoryW(u"\\virekostore", nullptr);
    SetFileSinkFolder(u"\\virekostore");
    pEnv->m_resolver.Start();
    pEnv->m_core.StartThread();

    benchmark::RunSpecifiedBenchmarks();
    bool const bWhole = PrintSummary();
    std::remove(pEnv->m_memoryFile.c_str());

    pEnv->m_core.StopThread();
    pEnv->m_resolver.Stop();
    ReleaseConnection();
    benchmark::Shutdown();
    return bWhole ? 0 : 1;
}
