#pragma once
// What any other client of an X server can see of a window while it changes: a capture at
// each change of its size or place that the server reports, each taken with the server held
// from the report on, so that the window's own client cannot draw between the change and
// the capture unless it held the server itself across both.

#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class CWindowWatch {
public:
    struct Capture {
        int nWidth { 0 };
        int nHeight { 0 };
        std::string rgb; // 8-bit RGB rows
    };
    // Watches the window (an id as xwininfo prints it) on the display until Stop.
    CWindowWatch(const std::string& display, const std::string& window);
    ~CWindowWatch();
    CWindowWatch(const CWindowWatch&) = delete;
    CWindowWatch& operator=(const CWindowWatch&) = delete;

    // Whether the watch got the server and the window; why not, else.
    bool Watches() const { return m_why.empty(); }
    const std::string& Why() const { return m_why; }
    // Ends the watch: the captures in the order of the changes.
    std::vector<Capture> Stop();

private:
    void Run(const std::string& display, unsigned long nWindow, int nReadyFd);

    std::string m_why;
    std::vector<Capture> m_captures;
    int m_stopPipe[2] { -1, -1 };
    std::thread m_thread;
};

} // namespace testsupport
