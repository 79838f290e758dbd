/*
 * Puts a generated shell script first on PATH and reads back what it was called with. The
 * constructor changes PATH for the whole process, so children started afterwards find the script,
 * which reaches the reader only through the m_record file.
 */
#include "tests/support/FakeOpener.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

CFakeOpener::CFakeOpener()
{
    mkdir(m_bin.c_str(), 0755);
    std::string const script = m_bin + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" << m_record
                          << ".part\" && mv \"" << m_record << ".part\" \"" << m_record << "\"\n";
    chmod(script.c_str(), 0755);
    const char* pszPath = std::getenv("PATH");
    m_oldPath = pszPath ? pszPath : "";
    setenv("PATH", (m_bin + ":" + m_oldPath).c_str(), 1);
}

CFakeOpener::~CFakeOpener() { setenv("PATH", m_oldPath.c_str(), 1); }

std::vector<std::string> CFakeOpener::Opened(int nMs)
{
    std::vector<std::string> lines;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (access(m_record.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::ifstream in(m_record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Left in place, this record would satisfy the next call at once.
    std::remove(m_record.c_str());
    return lines;
}

} // namespace testsupport
