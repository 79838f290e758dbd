// The program's start: from exec to the first frame on the headless screen, and the peak
// resident memory at that moment. Each run starts the program afresh on a device of its
// own, waits for the platform's first-frame line on its standard error, reads its peak
// resident set (VmHWM) and closes it. The goal is under 150 ms to the first frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures launches of a separate process by watching its standard error through a pipe.
// BM_StartToFirstFrame clears a scratch folder before each iteration, and StartOnce spawns the
// program there, times it and ends it. The seconds go to the benchmark as manual time, so clean-up
// and shutdown stay out of the figure. A negative time means no frame was seen and stops the
// benchmark.
extern char** environ;

namespace {

constexpr const char* FIRST_FRAME_LINE = "[platform] First frame shown";

struct Start {
    double m_nSeconds { -1 };
    double m_nPeakMiB { 0 };
};

// The kernel gives the figure in kB: "VmHWM: 51200 kB" yields 50. Answers 0 when the status file
// or the line is absent, so the process must still be running.
double PeakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

Start StartOnce(const std::string& root)
{
    // Inherited VIREKO_ variables are dropped, so the caller's settings neither alter the run nor
    // duplicate the entries added below.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VIREKO_", 0) != 0)
            env.emplace_back(*e);
    for (const char* entry : { "VIREKO_DISPLAY=headless", "VIREKO_TRACE_FIRST_FRAME=1", "VIREKO_LOG=on",
             "VIREKO_INSTANCE_SCOPE=process", "VIREKO_MIC=none", "VIREKO_SPEAKER=null" })
        env.emplace_back(entry);
    env.push_back("VIREKO_CONFIG_ROOT=" + root + "/config");
    env.push_back("VIREKO_DEVICE_ROOT=" + root + "/device");
    // Pointers are taken only once env is complete: a later push_back could move the strings and
    // leave them dangling.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VIREKO_PROGRAM;
    char* argv[] = { program.data(), nullptr };

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    auto const begin = std::chrono::steady_clock::now();
    int const spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read reports end of file if the child exits early,
    // instead of poll waiting out its timeout.
    close(pipeFds[1]);
    Start start;
    if (spawned == 0) {
        std::string seen;
        char buffer[512];
        pollfd fd { pipeFds[0], POLLIN, 0 };
        // The line may arrive split over several reads, so all text so far is searched. The 20 s
        // limit applies to each wait, not to the whole start.
        while (seen.find(FIRST_FRAME_LINE) == std::string::npos && poll(&fd, 1, 20000) > 0) {
            ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            seen.append(buffer, static_cast<size_t>(n));
        }
        if (seen.find(FIRST_FRAME_LINE) != std::string::npos) {
            // The clock is read before PeakMiB, keeping the /proc lookup out of the time.
            start.m_nSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            start.m_nPeakMiB = PeakMiB(pid);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    close(pipeFds[0]);
    return start;
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    std::string const root = std::filesystem::temp_directory_path() / ("vireko-startup-" + std::to_string(getpid()));
    double nPeak = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(root);
        Start start = StartOnce(root);
        if (start.m_nSeconds < 0) {
            state.SkipWithError("the program showed no frame");
            break;
        }
        state.SetIterationTime(start.m_nSeconds);
        nPeak = std::max(nPeak, start.m_nPeakMiB);
    }
    std::filesystem::remove_all(root);
    state.counters["peak_rss_MiB"] = nPeak;
}

BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
