/*
 * Spawns a child process with its standard input and one chosen output descriptor on pipes, then
 * exchanges text with it under time limits. The reading methods all append to one buffer, so text
 * gathered while Wait polls for the end is still there for a later ReadLine or ReadRest. The pid
 * is above zero only while the child has not been collected; whichever method collects it sets the
 * pid to -1, which keeps later signals away from a pid the system may have reused.
 */
#include "tests/platform/PeerProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wmtest {

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int outputFd)
{
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child. With a copy of its own input's write
    // end it would never see the end of that input.
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    // "NAME=value" replaces NAME, a bare "NAME" leaves it out.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // Whole names are compared, so an entry for PATH drops PATH=/bin but leaves PATHEXT=x
        // alone.
        for (auto& mine : environment)
            replaced = replaced || nameOf(entry) == nameOf(mine);
        if (!replaced)
            env.push_back(entry);
    }
    for (auto& mine : environment)
        if (mine.find('=') != std::string::npos)
            env.push_back(mine);
    // These pointers lead into the strings of argv and env, so neither may change before the
    // spawn. Both lists end with a null pointer, which marks their length.
    std::vector<char*> args, envp;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], outputFd);
    // The error comes back as the return value, not in errno. The path is used as given, with no
    // search through PATH.
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must let go of the child's ends: while it held out[1] itself, reading m_out would
    // never report the end of output.
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
}

PeerProcess::~PeerProcess()
{
    Kill();
    if (m_in >= 0)
        close(m_in);
    if (m_out >= 0)
        close(m_out);
}

std::string PeerProcess::ReadLine(int milliseconds)
{
    // One deadline covers the whole call, so output that trickles in without a newline cannot
    // stretch the wait.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        auto newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            // Text behind the newline stays for the next call: "a\nb\nc" returns "a" and leaves
            // "b\nc".
            m_buffer.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The buffer is searched before the time is checked, so a complete line already held is
        // returned even with a time-out of 0. An unfinished line stays buffered.
        if (left.count() <= 0 || m_out < 0)
            return {};
        pollfd fd { m_out, POLLIN, 0 };
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char chunk[256];
        ssize_t n = read(m_out, chunk, sizeof(chunk));
        if (n <= 0)
            return {};
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string PeerProcess::ReadRest(int milliseconds)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (m_out >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd { m_out, POLLIN, 0 };
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char chunk[4096];
        ssize_t n = read(m_out, chunk, sizeof(chunk));
        if (n <= 0)
            break;
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
    std::string rest;
    rest.swap(m_buffer);
    return rest;
}

void PeerProcess::Drain()
{
    pollfd fd { m_out, POLLIN, 0 };
    char chunk[4096];
    // A time-out of 0 makes poll answer at once, so read is called only when there is something to
    // take.
    while (m_out >= 0 && poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
        ssize_t n = read(m_out, chunk, sizeof(chunk));
        if (n <= 0)
            break;
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

void PeerProcess::WriteLine(const std::string& line)
{
    std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = write(m_in, text.data(), text.size());
}

int PeerProcess::Wait(int milliseconds)
{
    if (m_pid <= 0)
        return m_exitStatus;
    // Time is counted in steps of 5 ms: 10000 allows 2000 looks at the child, while 0 goes
    // straight to the kill.
    for (int waited = 0; waited < milliseconds; waited += 5) {
        // What it writes meanwhile is kept: a full pipe would stop it on its way out.
        Drain();
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // A death by signal is reported as shells do it: SIGKILL, number 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Kill();
    return -1;
}

bool PeerProcess::Signal(int nSignal) { return m_pid > 0 && kill(m_pid, nSignal) == 0; }

bool PeerProcess::IsRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // A child can be collected only once, so the status is kept here for a later Wait, which
        // finds no pid any more.
        m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_pid = -1;
        return false;
    }
    return true;
}

void PeerProcess::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait has no time limit; it also removes the
    // zombie.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace wmtest
