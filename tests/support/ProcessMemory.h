#pragma once
// This process's memory as the kernel counts it (/proc/self/status), for tests that show
// that hostile input costs no memory: address space counts too, so a block that was only
// reserved, never touched, still shows.

#include <functional>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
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

// The sanitizers keep a shadow of the memory the program touches, which the kernel counts
// as resident too: the thread sanitizer four shadow words for every word written (a work
// that writes all it holds, as a decoded bitmap, makes five times its own resident), the
// address sanitizer a byte for every eight. A bound on what a work makes resident allows
// for it.
#if defined(__SANITIZE_THREAD__)
#define VIREKO_TEST_THREAD_SANITIZER 1
#elif defined(__SANITIZE_ADDRESS__)
#define VIREKO_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VIREKO_TEST_THREAD_SANITIZER 1
#elif __has_feature(address_sanitizer)
#define VIREKO_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(VIREKO_TEST_THREAD_SANITIZER)
inline long MostResidentKiB(long nKiB) { return nKiB * 5; }
#elif defined(VIREKO_TEST_ADDRESS_SANITIZER)
inline long MostResidentKiB(long nKiB) { return nKiB + nKiB / 8; }
#else
inline long MostResidentKiB(long nKiB) { return nKiB; }
#endif

struct ChildMemory {
    // What the work returned; -1 when the child did not end by itself in time, or ended
    // without its measures (the work threw, as when an allocation failed under the ceiling).
    int nExit { -1 };
    long nPeakRiseKiB { -1 }; // how far the child's highest address space rose during the work
    // How far its highest resident size rose above what it held when the work began. Unlike
    // the highest address space, which the child takes over from this process, this mark
    // starts afresh in the child, so it shows what the work alone made resident.
    long nResidentRiseKiB { -1 };
    long nProcessorMs { -1 }; // the processor time the child took, in user and kernel mode
};

// Runs the work in a child of this process, so that each case's highest address space is its
// own (the child starts from this process's), and this process keeps none of what it cost.
// With a ceiling the child may grow by no more than that many KiB, so that what a fault would
// cost stays off the machine (the work then fails to allocate, or the child ends).
inline ChildMemory RunMeasuredInChild(
    const std::function<int()>& work, int milliseconds = 30000, long nCeilingKiB = 0)
{
    ChildMemory result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long nPeakBefore = ProcessMemoryKiB("VmPeak");
        // Free memory this process left resident would be written again unseen: it goes back
        // first. Then "5" sets the highest resident size back to the present one.
        malloc_trim(0);
        bool bResidentReset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
        long nResidentBefore = ProcessMemoryKiB("VmHWM");
        if (nCeilingKiB > 0) {
            rlim_t nLimit = static_cast<rlim_t>(ProcessMemoryKiB("VmSize") + nCeilingKiB) * 1024;
            rlimit limit { nLimit, nLimit };
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(124);
        }
        // A failure to allocate that leaves the work as an exception ends the child here,
        // not in the test that forked it, which would run on in the child.
        int nExit = 126;
        try {
            nExit = work();
        } catch (...) {
            _exit(nExit);
        }
        long rises[2] = { ProcessMemoryKiB("VmPeak") - nPeakBefore,
            bResidentReset ? ProcessMemoryKiB("VmHWM") - nResidentBefore : -1 };
        if (write(fds[1], rises, sizeof rises) != sizeof rises)
            _exit(125);
        _exit(nExit);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    pollfd readable { fds[0], POLLIN, 0 };
    long rises[2] = { -1, -1 };
    if (poll(&readable, 1, milliseconds) == 1 && read(fds[0], rises, sizeof rises) == sizeof rises) {
        result.nPeakRiseKiB = rises[0];
        result.nResidentRiseKiB = rises[1];
    } else {
        kill(pid, SIGKILL);
    }
    close(fds[0]);
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) == pid)
        result.nProcessorMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    if (result.nPeakRiseKiB >= 0 && WIFEXITED(status))
        result.nExit = WEXITSTATUS(status);
    return result;
}

// What a measured work may cost; a bound of 0 is not checked. The resident bound is the
// work's own: the sanitizers' shadow is allowed for here.
struct ChildBounds {
    long nMostPeakRiseKiB { 0 };
    long nMostResidentRiseKiB { 0 };
    long nMostProcessorMs { 0 };
};

// Whether the child ended with 0 and within every bound; the failure names the measure
// that broke its bound and shows all of them.
inline ::testing::AssertionResult EndedWithin(const ChildMemory& child, const ChildBounds& bounds)
{
    std::string failed;
    if (child.nExit != 0)
        failed = child.nExit < 0 ? "it did not end by itself with its measures" : "its work returned " + std::to_string(child.nExit);
    else if (bounds.nMostPeakRiseKiB > 0 && !(child.nPeakRiseKiB >= 0 && child.nPeakRiseKiB < bounds.nMostPeakRiseKiB))
        failed = "its address space rose by " + std::to_string(child.nPeakRiseKiB) + " KiB, bound "
            + std::to_string(bounds.nMostPeakRiseKiB);
    else if (bounds.nMostResidentRiseKiB > 0
        && !(child.nResidentRiseKiB >= 0 && child.nResidentRiseKiB < MostResidentKiB(bounds.nMostResidentRiseKiB)))
        failed = "its resident size rose by " + std::to_string(child.nResidentRiseKiB) + " KiB, bound "
            + std::to_string(MostResidentKiB(bounds.nMostResidentRiseKiB));
    else if (bounds.nMostProcessorMs > 0 && !(child.nProcessorMs >= 0 && child.nProcessorMs < bounds.nMostProcessorMs))
        failed = "it took " + std::to_string(child.nProcessorMs) + " ms of processor time, bound "
            + std::to_string(bounds.nMostProcessorMs);
    if (failed.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the measured child: " << failed << " (exit " << child.nExit
                                         << ", address space +" << child.nPeakRiseKiB << " KiB, resident +"
                                         << child.nResidentRiseKiB << " KiB, " << child.nProcessorMs << " ms)";
}

} // namespace testsupport
