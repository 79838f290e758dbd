#pragma once
// This process's memory as the kernel counts it (/proc/self/status), for tests that show
// that hostile input costs no memory: address space counts too, so a block that was only
// reserved, never touched, still shows.

#include <fstream>
#include <string>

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

} // namespace testsupport
