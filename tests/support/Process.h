#pragma once
// Running Debian's tools from tests (sox, lame, mpg123...) and a scratch folder per test.

#include <chrono>
#include <functional>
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
// A display number that no X server has, from nFrom on (spread by the process id), away
// from the low ones that Xvfb's -displayfd hands out.
std::string UnusedDisplay(int nFrom);
// Where the X server has a window ("root" for the root window), in the root window's
// pixels, with its border; the id empty when there is no such window or no server.
struct WindowPlace {
    std::string id;
    int nX { 0 };
    int nY { 0 };
    int nWidth { 0 };
    int nHeight { 0 };
    int nBorder { 0 };
};
WindowPlace PlaceOfWindow(const std::string& display, const std::string& window);
// The handset's real window at whatever size it has, or an empty id while there is none.
WindowPlace PlaceOfHandsetWindow(const std::string& display);
// The window's pixels, 8-bit RGB rows (xwd read back through ImageMagick); empty when it
// failed or did not end within the time.
std::string CaptureWindowRgb(const std::string& display, const std::string& window,
                             std::chrono::milliseconds within = std::chrono::seconds(10));

// How far the picture in a band of columns [nLeft, nRight) moved up (positive) or down
// (negative) from one capture of a window to the next, both 8-bit RGB rows nWidth wide: the
// shift at which the longest run of rows of `after` reads as the rows that far below in
// `before`; 0 when no run of at least nRows rows, a quarter of them with ink (not of one
// colour), matches at any shift but 0.
int PictureShift(const std::string& before, const std::string& after, int nWidth, int nLeft, int nRight, int nRows);
// Captures the window (nWidth wide) until two captures in a row agree on the rows
// [nTop, nBottom), where its picture rests then: the last capture, or empty when it did not
// rest within the time.
std::string CaptureAtRest(const std::string& display, const std::string& window, int nWidth, int nTop, int nBottom,
                          std::chrono::milliseconds within);
// Captures the window until its picture has moved from `before` in the band of columns by a
// shift of the sign of nDirection (PictureShift), or the time is up: the shift, 0 when it never
// moved so; the last capture goes to `last`.
int WaitForPictureShift(const std::string& display, const std::string& window, const std::string& before, int nWidth,
                        int nLeft, int nRight, int nDirection, std::chrono::milliseconds within, std::string& last);
// 8-bit RGB rows as a PNG to look at (through ImageMagick).
bool SaveRgbPng(const std::string& rgb, int nWidth, int nHeight, const std::string& path);

// What a wait for the handset's real window saw: the window last listed, its last whole
// capture and how often each step succeeded, for a failure's message.
struct HandsetWait {
    bool bAccepted { false };
    std::string window;
    std::string rgb;
    int nTries { 0 };
    int nListed { 0 };
    int nCaptured { 0 };
    double seconds { 0 };
    std::string Describe() const;
};
// Looks the handset's window up and captures it until the capture is whole (480x800) and
// accepted, or the time is up. The bound is in time, not tries: on a loaded machine every
// try takes longer. A failed capture never hides the last whole one.
HandsetWait WaitForHandsetWindow(const std::string& display, const std::function<bool(const std::string& rgb)>& accepted,
                                 std::chrono::milliseconds within);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const void* pData, size_t nBytes);

} // namespace testsupport
