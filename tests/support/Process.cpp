#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/wait.h>

namespace testsupport {

CommandResult RunCommand(const std::string& commandLine)
{
    CommandResult result;
    std::FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.out.append(buffer, n);
    int status = pclose(pipe);
    result.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string FindHandsetWindow(const std::string& display)
{
    auto tree = RunCommand("xwininfo -display " + Quote(display) + " -root -tree");
    std::smatch match;
    if (!std::regex_search(tree.out, match, std::regex("(0x[0-9a-f]+) \"Vireko handset[^\n]*  480x800\\+")))
        return {};
    return match[1];
}

std::string CaptureWindowRgb(const std::string& display, const std::string& window)
{
    // import grabs the server while it reads: meeting a client that still sets up its
    // window (SDL waiting for a GLX reply), both wait for ever. Given up, it is tried again.
    auto shot = RunCommand("timeout 10 import -display " + Quote(display) + " -window " + Quote(window)
                           + " -depth 8 rgb:- 2>/dev/null");
    return shot.nStatus == 0 ? shot.out : std::string();
}

std::string Quote(const std::string& argument)
{
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string ScratchDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (char& c : name)
        if (c == '/')
            c = '_';
    std::filesystem::path dir = std::filesystem::path(VIREKO_BINARY_DIR) / "scratch" / name;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const void* pData, size_t nBytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(pData), static_cast<std::streamsize>(nBytes));
    return static_cast<bool>(out);
}

} // namespace testsupport
