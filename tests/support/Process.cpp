/*
 * Test helpers that drive X command-line tools through the shell and judge windows by the text and
 * pixels that come back. Every external command goes through RunCommand, with variable strings
 * passed through Quote first. The window lookups pick an id out of xwininfo's listing,
 * CaptureWindowRgb turns that id into raw RGB rows, and the waiting functions poll such captures
 * every 100 ms until a deadline. No state is kept between calls, so failure travels in the results
 * as an empty string, an empty id, a zero shift or a nonzero status.
 */
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// popen hands the line to a shell, so pipes and redirections work in it, and a pipeline reports
// the status of its last command. Standard error is not collected unless the line redirects it.
CommandResult RunCommand(const std::string& commandLine)
{
    CommandResult result;
    std::FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    size_t n;
    // Read to the end before pclose, so that a command with much output is not cut off by a closed
    // pipe.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.out.append(buffer, n);
    int status = pclose(pipe);
    // A shell ended by a signal has no exit status and gives -1, the same as a failed popen.
    result.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string FindHandsetWindow(const std::string& display)
{
    auto tree = RunCommand("xwininfo -display " + Quote(display) + " -root -tree");
    std::smatch match;
    // The [^\n]* keeps title and size on one line of the listing, so one window's title is never
    // paired with another's size.
    if (!std::regex_search(tree.out, match, std::regex("(0x[0-9a-f]+) \"Vireko handset[^\n]*  480x800\\+")))
        return {};
    return match[1];
}

std::string UnusedDisplay(int nFrom)
{
    // With nFrom 200 and process id 12345 the search starts at 245. A number counts as taken when
    // either its socket or its lock file exists.
    int n = nFrom + getpid() % 100;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        ++n;
    return ":" + std::to_string(n);
}

WindowPlace PlaceOfWindow(const std::string& display, const std::string& window)
{
    WindowPlace place;
    auto info = RunCommand("xwininfo -display " + Quote(display) + " " + (window == "root" ? "-root" : "-id " + Quote(window)) + " 2>/dev/null");
    if (info.nStatus != 0)
        return place;
    auto field = [&](const char* pszName, int& value) {
        std::smatch match;
        // The newline and spaces tie the label to the start of its line; the optional minus admits
        // windows that reach past the left or top edge.
        if (!std::regex_search(info.out, match, std::regex(std::string("\\n *") + pszName + ": *(-?[0-9]+)")))
            return false;
        value = std::stoi(match[1]);
        return true;
    };
    // The id is set last, once all five numbers were found, so callers need to test only the id.
    if (field("Absolute upper-left X", place.nX) && field("Absolute upper-left Y", place.nY) && field("Width", place.nWidth)
        && field("Height", place.nHeight) && field("Border width", place.nBorder))
        place.id = window;
    return place;
}

WindowPlace PlaceOfHandsetWindow(const std::string& display)
{
    auto tree = RunCommand("xwininfo -display " + Quote(display) + " -root -tree 2>/dev/null");
    std::smatch match;
    if (!std::regex_search(tree.out, match, std::regex("(0x[0-9a-f]+) \"Vireko handset")))
        return {};
    return PlaceOfWindow(display, match[1]);
}

std::string CaptureWindowRgb(const std::string& display, const std::string& window, std::chrono::milliseconds within)
{
    // xwd reads the window without holding the server, as import does: import's grab met
    // SDL waiting for a GLX reply while it set up its window, and both waited. The bound
    // is for a server that does not answer at all.
    long const seconds = std::max<long>(1, std::chrono::duration_cast<std::chrono::seconds>(within).count());
    auto shot = RunCommand("timeout " + std::to_string(seconds) + " xwd -silent -display " + Quote(display)
                           + " -id " + Quote(window) + " 2>/dev/null | /usr/bin/convert-im6.q16 xwd:- -depth 8 rgb:- 2>/dev/null");
    return shot.nStatus == 0 ? shot.out : std::string();
}

int PictureShift(const std::string& before, const std::string& after, int nWidth, int nLeft, int nRight, int nRows)
{
    // Captures of different sizes or with a broken last row count as no movement. Two empty
    // captures pass this test, but have no rows to compare and also end in 0.
    if (nWidth <= 0 || before.size() != after.size() || before.size() % (static_cast<size_t>(nWidth) * 3) != 0)
        return 0;
    int const nHeight = static_cast<int>(before.size() / (static_cast<size_t>(nWidth) * 3));
    nLeft = std::max(0, nLeft);
    nRight = std::min(nWidth, nRight);
    if (nLeft >= nRight)
        return 0;
    size_t const nBand = static_cast<size_t>(nRight - nLeft) * 3;
    auto band = [&](const std::string& rgb, int y) { return rgb.data() + (static_cast<size_t>(y) * nWidth + nLeft) * 3; };
    // A row has ink when some byte differs from the same channel of the band's first pixel.
    // Without this, blank background would match at almost any shift.
    auto inked = [&](int y) {
        const char* p = band(after, y);
        for (size_t i = 3; i < nBand; ++i)
            if (p[i] != p[i % 3])
                return true;
        return false;
    };
    int nBestShift = 0, nBestRun = 0;
    for (int d = -(nHeight - 1); d < nHeight; ++d) {
        if (d == 0)
            continue;
        int nRun = 0, nInked = 0;
        // The bounds keep both y and y + d inside the picture: at height 800, d = 20 compares rows
        // 0 to 779 of after with 20 to 799 of before.
        for (int y = std::max(0, -d); y < std::min(nHeight, nHeight - d); ++y) {
            if (std::memcmp(band(after, y), band(before, y + d), nBand) != 0) {
                nRun = nInked = 0;
                continue;
            }
            ++nRun;
            nInked += inked(y) ? 1 : 0;
            // A run of 80 rows needs 20 with ink. The strict comparison keeps the first shift
            // found among equal runs, which is the lowest d.
            if (nRun >= nRows && nInked * 4 >= nRun && nRun > nBestRun) {
                nBestRun = nRun;
                nBestShift = d;
            }
        }
    }
    return nBestShift;
}

std::string CaptureAtRest(const std::string& display, const std::string& window, int nWidth, int nTop, int nBottom,
                          std::chrono::milliseconds within)
{
    auto const deadline = std::chrono::steady_clock::now() + within;
    size_t const nRow = static_cast<size_t>(nWidth) * 3;
    std::string previous;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string rgb = CaptureWindowRgb(display, window);
        bool const bWhole = nWidth > 0 && rgb.size() >= nRow * static_cast<size_t>(nBottom) && rgb.size() % nRow == 0;
        if (bWhole && previous.size() == rgb.size()
            && previous.compare(nRow * nTop, nRow * (nBottom - nTop), rgb, nRow * nTop, nRow * (nBottom - nTop)) == 0)
            return rgb;
        // A failed or partial capture clears the previous one, so the two that agree are always
        // consecutive.
        previous = bWhole ? std::move(rgb) : std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

int WaitForPictureShift(const std::string& display, const std::string& window, const std::string& before, int nWidth,
                        int nLeft, int nRight, int nDirection, std::chrono::milliseconds within, std::string& last)
{
    auto const deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        last = CaptureWindowRgb(display, window);
        int const nShift = PictureShift(before, last, nWidth, nLeft, nRight, 80);
        // The product is positive only when both signs agree, so a move the other way keeps the
        // wait going. The deadline is tested afterwards, which guarantees one capture even with no
        // time left.
        if (nShift * nDirection > 0)
            return nShift;
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool SaveRgbPng(const std::string& rgb, int nWidth, int nHeight, const std::string& path)
{
    std::string const raw = path + ".rgb";
    if (!WriteFileBytes(raw, rgb.data(), rgb.size()))
        return false;
    bool const saved = RunCommand("/usr/bin/convert-im6.q16 -size " + std::to_string(nWidth) + "x" + std::to_string(nHeight)
                                  + " -depth 8 rgb:" + Quote(raw) + " " + Quote(path) + " 2>&1")
                           .nStatus
        == 0;
    std::filesystem::remove(raw);
    return saved;
}

std::string HandsetWait::Describe() const
{
    std::ostringstream text;
    text << "after " << seconds << " s and " << nTries << " tries: the window was listed " << nListed
         << " times and captured whole " << nCaptured << " times";
    if (!window.empty())
        text << " (last " << window << ")";
    return text.str();
}

HandsetWait WaitForHandsetWindow(const std::string& display, const std::function<bool(const std::string& rgb)>& accepted,
                                 std::chrono::milliseconds within)
{
    using Clock = std::chrono::steady_clock;
    HandsetWait wait;
    auto const start = Clock::now(), deadline = start + within;
    for (;;) {
        ++wait.nTries;
        // SDL may replace the window it showed first: looked up every time.
        if (std::string id = FindHandsetWindow(display); !id.empty()) {
            ++wait.nListed;
            wait.window = id;
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The time left may be down to nothing here; CaptureWindowRgb still allows a second.
            std::string shot = CaptureWindowRgb(display, id, std::min<std::chrono::milliseconds>(left, std::chrono::seconds(10)));
            // A whole capture is 1152000 bytes; anything else leaves the earlier rgb in place and
            // is not shown to accepted.
            if (shot.size() == 480u * 800 * 3) {
                ++wait.nCaptured;
                wait.rgb = std::move(shot);
                wait.bAccepted = accepted(wait.rgb);
            }
        }
        wait.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (wait.bAccepted || Clock::now() >= deadline)
            return wait;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string Quote(const std::string& argument)
{
    // Inside single quotes the shell expands nothing, so only the quote itself needs care: it's
    // becomes 'it'\''s', and an empty argument stays an argument as ''.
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
    // Parameterized tests have slashes in their names, which would nest folders, so they become
    // underscores. Outside a running test the folder is called scratch.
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
    // A file that cannot be opened reads as an empty vector, just like an empty file.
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
