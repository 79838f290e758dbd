#pragma once
// Running Debian's tools from tests (sox, lame, mpg123...) and a scratch folder per test.

#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
    int nStatus { -1 }; // the exit status, or -1 when the command could not run
    std::string out;    // what it wrote to its standard output
};

// Runs a shell command line; the caller quotes its arguments (Quote).
CommandResult RunCommand(const std::string& commandLine);
std::string Quote(const std::string& argument);

// A fresh, empty folder for the running test under the build tree, named after it.
std::string ScratchDir();

// The id of the handset's real window (its title starts "Vireko handset", 480x800) as the
// X server on the display lists it, or empty while there is none.
std::string FindHandsetWindow(const std::string& display);
// The window's pixels, 8-bit RGB rows, through ImageMagick's import; empty when it failed.
std::string CaptureWindowRgb(const std::string& display, const std::string& window);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const void* pData, size_t nBytes);

} // namespace testsupport
