// Finding the top-level windows of the user's other processes and bringing them forward.
//
// Each titled top-level program window listens on a Unix socket named after its class and
// title, in a folder only the user can enter ($XDG_RUNTIME_DIR, else the configuration
// folder's "run", else /tmp/vireko-UID), one per group of processes. A second process connects to ask whether
// the window exists, to bring it to the foreground or to show it. Peers of another user
// are refused.

#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/windows/display_backend.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/window_internal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::wm {

namespace {

struct Listening {
    HWND m_hWnd;
    int m_fd;
    std::string m_path;
};

// State shared by the window threads and the listener thread, guarded by m_mutex. A listening
// socket is closed by the listener thread alone: others move it to m_closing and call Wake, so
// that its number cannot be reused while poll still waits on it.
struct Instances {
    std::mutex m_mutex;
    std::vector<Listening> m_listening;
    std::vector<int> m_closing; // sockets the listener thread closes
    // Ends of a pipe that interrupts poll when the lists change; -1 until StartListener has made
    // it.
    int m_wakeRead { -1 };
    int m_wakeWrite { -1 };
    bool m_bThread { false };
    bool m_bEnd { false };
    std::thread m_thread;
    // Handles made up for windows of other processes, each with the socket path that reaches its
    // owner. The numbers are keys and not addresses, so they must not be dereferenced.
    std::map<HWND, std::string> m_remote;
    uintptr_t m_nextRemote { 0x40000000 };
};

Instances& TheInstances()
{
    // Never destroyed: the listener thread may still run while the process exits.
    static auto* instances = new Instances;
    return *instances;
}

// Mixes in one byte at a time, wrapping modulo 2^64. The result depends on the bytes alone, so two
// processes reach the same file name without talking to each other; changing either constant would
// stop them from meeting.
uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(uint64_t value)
{
    // Sixteen digits and the terminator. Zero padding keeps the length fixed (255 gives
    // 00000000000000ff), which the path length limits count on.
    char buffer[17];
    std::snprintf(buffer, sizeof(buffer), "%016llx", static_cast<unsigned long long>(value));
    return buffer;
}

// A folder that exists (made when asked), is ours and that nobody else can enter.
bool PrivateFolder(const std::string& path, bool bCreate)
{
    // The result is ignored because the folder may exist already; the check below decides in both
    // cases.
    if (bCreate)
        mkdir(path.c_str(), 0700);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused. The mask
    // 077 rejects a folder with group or other permission bits: 0750 leaves 050 and fails.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The group of processes that find each other: by default one configuration; "process"
// keeps this process apart from all others (it then neither listens nor asks).
std::string Scope()
{
    std::string scope = device::SettingOr("INSTANCE_SCOPE", "");
    // An empty setting counts as unset, so processes that use the same configuration folder form
    // one group.
    return scope.empty() ? device::ConfigRoot() : scope;
}

bool Isolated() { return Scope() == "process"; }

// The user's runtime folder; else the configuration folder's "run"; else one in /tmp, when
// the others would make socket paths too long.
std::string BaseFolder(bool bCreate)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && std::strlen(runtime) < 60)
        return runtime;
    std::string config = device::ConfigRoot();
    // At most 49 characters: "/run" adds 4 and the folder and socket names below add 49, which
    // makes 102 and fits the 108 bytes of sun_path on Linux.
    if (config.size() < 50) {
        std::error_code error;
        if (bCreate)
            std::filesystem::create_directories(config, error);
        if (PrivateFolder(config + "/run", bCreate))
            return config + "/run";
    }
    std::string temp = "/tmp/vireko-" + std::to_string(getuid());
    // An empty result means no usable folder; callers then go without sockets and locks instead of
    // failing.
    return PrivateFolder(temp, bCreate) ? temp : std::string();
}

std::string SocketFolder(bool bCreate)
{
    std::string base = BaseFolder(bCreate);
    if (base.empty())
        return {};
    // The hash of the scope gives each group its own folder, so two configurations can share one
    // runtime folder without seeing each other's windows.
    std::string folder = base + "/vireko-wm-" + Hex(Fnv1a(Scope()));
    return PrivateFolder(folder, bCreate) ? folder : std::string();
}

std::string SocketPath(const std::u16string& className, const std::u16string& title, bool bCreate)
{
    if (Isolated())
        return {};
    std::string folder = SocketFolder(bCreate);
    if (folder.empty())
        return {};
    // The class name is folded and the title is not, so "Main" and "MAIN" with the same title
    // meet, but titles that differ in case do not. The newline keeps the pairs "ab", "c" and "a",
    // "bc" apart.
    std::string path = folder + "/" + Hex(Fnv1a(Utf16ToUtf8(Fold(className)) + "\n" + Utf16ToUtf8(title))) + ".sock";
    // A path that is too long yields none at all; a cut one could name another window's socket.
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

// Removes a socket file, and its folder when it was the last one there.
void RemoveSocketFile(const std::string& path)
{
    unlink(path.c_str());
    // rmdir refuses a folder that still holds anything, so another window's socket or a .lock file
    // keeps it in place.
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

bool Address(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    // The size check above leaves room for the terminator, which is copied along.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Asks the kernel for the user id of the other end, so the answer does not depend on what the peer
// sends. Both sides check: Request before it writes, Answer before it reads.
bool PeerIsUs(int fd)
{
    ucred cred {};
    socklen_t length = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == getuid();
}

void SetTimeouts(int fd)
{
    // One second for each blocking read or send. A peer that stays silent then makes ReadLine give
    // up, instead of holding the listener thread forever.
    timeval timeout { 1, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

// Returns the text before the newline, up to 63 characters. A longer line, a closed connection or
// a timeout gives an empty string, never a partial command.
std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    while (line.size() < 64 && read(fd, &c, 1) == 1) {
        if (c == '\n')
            return line;
        line += c;
    }
    return {};
}

void WriteText(int fd, std::string_view text)
{
    while (!text.empty()) {
        // send may take just part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; otherwise SIGPIPE could end the process.
        ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

// One request to a peer; its one-line answer, or empty when it is not there.
std::string Request(const std::string& path, std::string_view command)
{
    sockaddr_un address;
    if (!Address(path, address))
        return {};
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    SetTimeouts(fd);
    std::string answer;
    // A failed connect, a peer of another user and a timeout all leave the answer empty, so
    // callers need a single test.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && PeerIsUs(fd)) {
        WriteText(fd, command);
        answer = ReadLine(fd);
    }
    close(fd);
    return answer;
}

// Serves one client on the listener thread. Work on the window goes through RunOnWindowThread, and
// its result becomes the OK or NO line. The caller closes the socket, also when a foreign peer is
// dropped without an answer.
void Answer(int client, HWND hWnd)
{
    SetTimeouts(client);
    if (!PeerIsUs(client))
        return;
    std::string command = ReadLine(client);
    bool ok = true;
    // Nothing to do: the reply itself tells the asker that a process listens for this window.
    if (command == "PING") {
    } else if (command == "FOREGROUND") {
        ok = RunOnWindowThread(hWnd, [hWnd] {
            SetForegroundWindow(hWnd);
            platform::display::Backend().Raise();
        });
    } else if (command.rfind("SHOW ", 0) == 0) {
        // Skips the five characters of "SHOW ", so "SHOW 5" gives 5; text that is no number gives
        // 0.
        int show = std::atoi(command.c_str() + 5);
        ok = RunOnWindowThread(hWnd, [hWnd, show] { ShowWindow(hWnd, show); });
    } else {
        ok = false;
    }
    WriteText(client, ok ? "OK\n" : "NO\n");
}

// Takes a snapshot of the sockets under the lock, then polls without it, so that windows can come
// and go while it sleeps. A byte in the wake pipe makes it start over with the current list.
void ListenLoop()
{
    Instances& instances = TheInstances();
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<HWND> windows;
        {
            std::lock_guard lock(instances.m_mutex);
            // Done before the next poll set is built, when no poll is using these sockets, and
            // before the end check, so that the last ones are closed too.
            for (int fd : instances.m_closing)
                close(fd);
            instances.m_closing.clear();
            if (instances.m_bEnd)
                return;
            fds.push_back(pollfd { instances.m_wakeRead, POLLIN, 0 });
            // Fills slot 0 beside the wake pipe, so that windows[i] belongs to fds[i].
            windows.push_back(nullptr);
            for (auto& listening : instances.m_listening) {
                fds.push_back(pollfd { listening.m_fd, POLLIN, 0 });
                windows.push_back(listening.m_hWnd);
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            char buffer[64];
            // Empties the pipe; its read end does not block, so the loop stops when nothing is
            // left. Unread bytes would make the next poll return at once, again and again.
            while (read(instances.m_wakeRead, buffer, sizeof(buffer)) > 0) {
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            // The listening socket does not block, so a client that has already gone gives -1 here
            // instead of stalling the loop. On Linux the accepted socket does not inherit that
            // mode, so its reads wait up to the timeout.
            int client = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Answer(client, windows[i]);
            close(client);
        }
    }
}

void Wake(Instances& instances)
{
    if (instances.m_wakeWrite >= 0) {
        char c = 1;
        // The result can be ignored: if the pipe is full, the bytes in it already wake the poll.
        [[maybe_unused]] ssize_t n = write(instances.m_wakeWrite, &c, 1);
    }
}

// Runs at normal process exit so that no socket files stay behind. The descriptors are left to the
// system, and after EndInstances the list is empty.
void UnlinkAll()
{
    Instances& instances = TheInstances();
    std::lock_guard lock(instances.m_mutex);
    for (auto& listening : instances.m_listening)
        RemoveSocketFile(listening.m_path);
}

// Lock held.
bool StartListener(Instances& instances)
{
    if (instances.m_bThread)
        return true;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    instances.m_wakeRead = pipeFds[0];
    instances.m_wakeWrite = pipeFds[1];
    try {
        // The caller holds the mutex, so the new thread waits at its first lock until
        // RegisterInstanceWindow has added its window.
        instances.m_thread = StartCountedThread("the instance listener", ListenLoop);
    } catch (...) {
        return false;
    }
    instances.m_bThread = true;
    std::atexit(UnlinkAll);
    return true;
}

// Returns a listening socket or -1. If the path is taken, it asks the owner: an answer of any kind
// means a live window and ends the try, while silence leads to removing the file and binding once
// more.
int Bind(const std::string& path)
{
    sockaddr_un address;
    if (!Address(path, address))
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Non-blocking for the sake of accept4 in ListenLoop.
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            if (listen(fd, 8) == 0)
                return fd;
            close(fd);
            return -1;
        }
        close(fd);
        // A socket file left by a process that died: nobody answers, so it goes.
        if (errno != EADDRINUSE || !Request(path, "PING\n").empty())
            return -1;
        unlink(path.c_str());
    }
    return -1;
}

} // namespace

void RegisterInstanceWindow(HWND hWnd, const std::u16string& className, const std::u16string& title)
{
    std::string path = SocketPath(className, title, true);
    if (path.empty())
        return;
    // Called before the mutex is taken: Bind may wait for an answer, and that answer may have to
    // come from this process's own listener thread, which needs the mutex on each turn.
    int fd = Bind(path);
    if (fd < 0) {
        OutputDebugStringW(u"[platform] Another process already has a window of this class and title.\n");
        rmdir(path.substr(0, path.rfind('/')).c_str()); // only when nobody else is there
        return;
    }
    Instances& instances = TheInstances();
    std::lock_guard lock(instances.m_mutex);
    if (!StartListener(instances)) {
        close(fd);
        RemoveSocketFile(path);
        return;
    }
    instances.m_listening.push_back(Listening { hWnd, fd, path });
    // The thread may be asleep in a poll that does not include the new socket yet.
    Wake(instances);
}

void UnregisterInstanceWindow(HWND hWnd)
{
    Instances& instances = TheInstances();
    std::lock_guard lock(instances.m_mutex);
    auto& list = instances.m_listening;
    for (auto it = list.begin(); it != list.end();) {
        if (it->m_hWnd != hWnd) {
            ++it;
            continue;
        }
        // The file goes first, so new searches no longer find the window, even though the socket
        // stays open until the listener thread closes it.
        RemoveSocketFile(it->m_path);
        instances.m_closing.push_back(it->m_fd);
        it = list.erase(it);
        Wake(instances);
    }
}

bool IsRemoteWindow(HWND hWnd)
{
    // Made-up handles start at this number, so smaller values need no lock. A larger value may
    // still be something else, so the map decides.
    if (reinterpret_cast<uintptr_t>(hWnd) < 0x40000000)
        return false;
    Instances& instances = TheInstances();
    std::lock_guard lock(instances.m_mutex);
    return instances.m_remote.count(hWnd) != 0;
}

HWND FindRemoteWindow(const std::u16string& className, const std::u16string& title)
{
    // Passes false so that a mere search creates no folders.
    std::string path = SocketPath(className, title, false);
    if (path.empty() || Request(path, "PING\n") != "OK")
        return nullptr;
    Instances& instances = TheInstances();
    std::lock_guard lock(instances.m_mutex);
    // The same path gets the same handle again, so callers can compare handles from repeated
    // searches.
    for (auto& [hWnd, known] : instances.m_remote)
        if (known == path)
            return hWnd;
    HWND hWnd = reinterpret_cast<HWND>(instances.m_nextRemote);
    // Handles run 0x40000000, 0x40000004 and so on. An entry stays when its window closes, which
    // is why RemoteIsWindow asks the peer afresh.
    instances.m_nextRemote += 4;
    instances.m_remote.emplace(hWnd, path);
    return hWnd;
}

namespace {

// Returns a copy so that the lock is free during the request. An unknown handle gives an empty
// path, which Address refuses, so the Remote functions then return false.
std::string RemotePath(HWND hWnd)
{
    Instances& instances = TheInstances();
    std::lock_guard lock(instances.m_mutex);
    auto it = instances.m_remote.find(hWnd);
    return it == instances.m_remote.end() ? std::string() : it->second;
}

} // namespace

bool RemoteSetForeground(HWND hWnd) { return Request(RemotePath(hWnd), "FOREGROUND\n") == "OK"; }

bool RemoteShowWindow(HWND hWnd, int nCmdShow)
{
    return Request(RemotePath(hWnd), "SHOW " + std::to_string(nCmdShow) + "\n") == "OK";
}

bool RemoteIsWindow(HWND hWnd) { return Request(RemotePath(hWnd), "PING\n") == "OK"; }

// Drops the windows on both sides but leaves the listener thread running, which closes the sockets
// handed over here. m_nextRemote is not set back, so a handle from before the reset does not come
// to mean another window.
void ResetInstances()
{
    Instances& instances = TheInstances();
    std::lock_guard lock(instances.m_mutex);
    for (auto& listening : instances.m_listening) {
        RemoveSocketFile(listening.m_path);
        instances.m_closing.push_back(listening.m_fd);
    }
    instances.m_listening.clear();
    instances.m_remote.clear();
    Wake(instances);
}

void EndInstances()
{
    Instances& instances = TheInstances();
    std::thread thread;
    {
        std::lock_guard lock(instances.m_mutex);
        for (auto& listening : instances.m_listening) {
            RemoveSocketFile(listening.m_path);
            instances.m_closing.push_back(listening.m_fd);
        }
        instances.m_listening.clear();
        instances.m_bEnd = true;
        // Moved out so that the join happens after the lock is released: the listener needs the
        // mutex to see m_bEnd, and joining under it would deadlock. If no thread was started, or
        // it was taken earlier, joinable() is false.
        thread = std::move(instances.m_thread);
        Wake(instances);
    }
    if (thread.joinable())
        thread.join();
}

} // namespace platform::wm

namespace platform {

// False means just one thing: another open of the lock file holds the lock. An isolated process,
// or one without a usable folder or lock file, gets true and carries on.
bool AcquireInstanceLock(std::u16string_view className, std::u16string_view title)
{
    using namespace platform::wm;
    if (Isolated())
        return true;
    std::string folder = SocketFolder(true);
    if (folder.empty())
        return true;
    std::string path = folder + "/" + Hex(Fnv1a(Utf16ToUtf8(Fold(className)) + "\n" + Utf16ToUtf8(std::u16string(title)))) + ".lock";
    // The locks this process holds: flock would refuse a second open of our own file.
    static std::mutex& mutex = *new std::mutex;
    static std::set<std::string>& held = *new std::set<std::string>;
    std::lock_guard lock(mutex);
    if (held.count(path))
        return true;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // nothing to lock with: the window search alone decides, as before
    // LOCK_NB makes a taken lock fail at once instead of waiting for the other process to end. The
    // file itself stays on disk and means nothing; what counts is the lock, which the kernel drops
    // even after a crash.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // The descriptor stays open for the life of the process; its end releases the lock.
    held.insert(path);
    return true;
}

} // namespace platform
