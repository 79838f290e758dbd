#pragma once
// This process's memory as the kernel counts it (/proc/self/status), for tests that show
// that hostile input costs no memory: address space counts too, so a block that was only
// reserved, never touched, still shows.

#include <functional>
#include <fstream>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// A field of /proc/self/status in KiB: "VmSize" (address space now), "VmPeak" (its
// highest), "VmHWM" (highest resident); -1 when it cannot be read.
inline long ProcessMemoryKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

struct ChildMemory {
    int nExit { -1 }; // what the work returned; -1 when the child did not end by itself in time
    long nPeakRiseKiB { -1 }; // how far the child's highest address space rose during the work
};

// Runs the work in a child of this process, so that each case's highest address space is its
// own (the child starts from this process's), and this process keeps none of what it cost.
inline ChildMemory RunMeasuredInChild(const std::function<int()>& work, int milliseconds = 30000)
{
    ChildMemory result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long nBefore = ProcessMemoryKiB("VmPeak");
        int nExit = work();
        long nRise = ProcessMemoryKiB("VmPeak") - nBefore;
        if (write(fds[1], &nRise, sizeof nRise) != sizeof nRise)
            _exit(125);
        _exit(nExit);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    pollfd readable { fds[0], POLLIN, 0 };
    long nRise = -1;
    if (poll(&readable, 1, milliseconds) == 1 && read(fds[0], &nRise, sizeof nRise) == sizeof nRise)
        result.nPeakRiseKiB = nRise;
    else
        kill(pid, SIGKILL);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (result.nPeakRiseKiB >= 0 && WIFEXITED(status))
        result.nExit = WEXITSTATUS(status);
    return result;
}

} // namespace testsupport
