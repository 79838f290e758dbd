#pragma once
// A child process for the window manager's tests, with its input and output on pipes and
// every wait bounded, so that a peer that hangs fails the test instead of stalling it.

#include <string>
#include <vector>

#include <sys/types.h>

namespace wmtest {

class PeerProcess {
public:
    // Starts the program with the arguments (argv[0] included) and the environment given
    // (NAME=value entries added to this process's own, in place of its NAME; a bare NAME
    // leaves this process's NAME out). With outputFd 3 its descriptor 3,
    // not its standard output, is the pipe read back.
    PeerProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int outputFd = 1);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next line it writes, without the newline; empty after the time-out or at its end.
    std::string ReadLine(int milliseconds = 10000);
    // All it wrote that was not read yet, up to the end of its output or the time; blank
    // lines and all (for a failure message).
    std::string ReadRest(int milliseconds = 2000);
    void WriteLine(const std::string& line);
    // Its exit status, or -1 when it did not end in time (it is then killed); the status
    // IsRunning saw when it saw the end. What it writes meanwhile stays to be read.
    int Wait(int milliseconds = 10000);
    void Kill();
    // Sends the signal; false when it ended already.
    bool Signal(int nSignal);
    int Pid() const { return m_pid; }
    // Whether it still runs (not waited for yet and not ended).
    bool IsRunning();

private:
    // Reads what it wrote so far into the buffer, without waiting.
    void Drain();

    pid_t m_pid { -1 };
    // Known once IsRunning saw the end.
    int m_exitStatus { -1 };
    int m_in { -1 };
    int m_out { -1 };
    std::string m_buffer;
};

} // namespace wmtest
