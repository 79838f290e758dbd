#pragma once
// What the benchmarks that race a peer share: the CPU clocks of this process and of its
// children, a tally of CPU seconds per benchmark, a shell line, and runs of a Debian tool
// timed by their CPU time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace bench {

inline double ProcessCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double ChildrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds and runs of one benchmark, for the ratio printed after the run.
struct SCpu {
    double m_nSeconds { 0 };
    int64_t m_nRuns { 0 };
    void Add(double nSeconds)
    {
        m_nSeconds += nSeconds;
        ++m_nRuns;
    }
    double Mean() const { return m_nRuns ? m_nSeconds / static_cast<double>(m_nRuns) : 0; }
};

inline bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Runs the tool (found on PATH, its errors to /dev/null) and waits for it: the CPU seconds
// it took, or -1 when it did not start or did not succeed.
inline double RunPeer(const char* const* argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double start = ChildrenCpuSeconds();
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ChildrenCpuSeconds() - start;
}

// The tool runs in a child process: each iteration's time is its CPU time (the benchmark
// uses manual time). pszError skips the benchmark when a run fails.
inline void TimePeer(benchmark::State& state, const char* const* argv, SCpu& cpu, const char* pszError)
{
    for (auto _ : state) {
        double seconds = RunPeer(argv);
        if (seconds < 0) {
            state.SkipWithError(pszError);
            break;
        }
        state.SetIterationTime(seconds);
        cpu.Add(seconds);
    }
}

} // namespace bench
