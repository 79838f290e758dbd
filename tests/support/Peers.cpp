/*
 * Runs real servers as child processes, each with its configuration, logs and documents in a
 * temporary folder of its own. CPeerProcess owns the child from spawn to reaping. nginx and
 * tinyproxy are told a free port and retried on another if they fail to come up, while the Python
 * peer reports its port through a file. Constructors return only once the port is known, so Url
 * can be used straight away.
 */
#include "tests/support/Peers.h"

#include "tests/support/Process.h"
#include "tests/support/ScriptedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; passing it to the spawn gives the child our
// current environment, earlier setenv calls included.
extern char** environ;

namespace testsupport {

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts a peer that takes its port from us; a port taken meanwhile by someone else
// gives a peer that dies or never listens, and the next free port is tried.
template <class StartFn>
uint16_t StartOnFreePort(CPeerProcess& process, StartFn start)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        uint16_t port = FreeLoopbackPort();
        start(port);
        // An answer on the port may come from a stranger that took it first, in which case our own
        // child has failed to bind and exited; hence the second check.
        if (WaitForPort(port) && process.IsRunning())
            return port;
        process.Stop();
    }
    throw std::runtime_error("peer did not start");
}

} // namespace

CTempDir::CTempDir()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X in place, so it needs a writable buffer, which afterwards holds
    // the real path. An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vireko-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp");
    m_path = pattern;
}

CTempDir::~CTempDir()
{
    // The overload with an error code reports a failed removal without throwing, as a destructor
    // must not throw.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFileText(const std::string& path, const std::string& bytes)
{
    if (!WriteFileBytes(path, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

std::string Filter(const std::string& commandLine, const std::string& input)
{
    CTempDir dir;
    std::string in = dir.File("in");
    WriteFileText(in, input);
    // The parentheses give the input to the whole command line: in "a | b" without them, the
    // redirection would feed b instead of a.
    CommandResult result = RunCommand("(" + commandLine + ") < " + Quote(in));
    if (result.nStatus != 0)
        throw std::runtime_error("command failed: " + commandLine);
    return result.out;
}

CPeerProcess::~CPeerProcess() { Stop(); }

void CPeerProcess::Start(const std::vector<std::string>& arguments, const std::string& logPath)
{
    // An object holds one child at a time, so a running one is ended before its pid is
    // overwritten.
    Stop();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order added: descriptor 1 must already be the log when it is copied
    // to 2. Appending keeps the output of earlier attempts in the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // The pointers borrow from arguments, which outlives the spawn call; the list must not be
    // empty, since argv[0] names the program.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    m_pid = pid;
}

bool CPeerProcess::IsRunning()
{
    if (m_pid <= 0)
        return false;
    int status;
    // A successful waitpid reaps the child, after which the system may reuse its pid; clearing
    // m_pid keeps Stop from signalling an unrelated process.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void CPeerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Allows about two seconds (200 waits of 10 ms) for an orderly exit before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        int status;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        SleepMs(10);
    }
    kill(m_pid, SIGKILL);
    int status;
    // This wait can block without a limit because SIGKILL cannot be caught or ignored; it also
    // keeps the child from staying a zombie.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

bool WaitForPort(uint16_t port, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try takes a new socket, as one whose connect failed is not reliably reusable. With
        // a timeout of zero the loop ends before any try.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (ok)
            return true;
        SleepMs(10);
    }
    return false;
}

CNginxPeer::CNginxPeer()
    : CNginxPeer(Options {})
{
}

CNginxPeer::CNginxPeer(Options options)
{
    m_documentRoot = m_dir.File("www");
    std::filesystem::create_directories(m_documentRoot);
    // nginx creates the folders named below inside temp, but not temp itself.
    std::filesystem::create_directories(m_dir.File("temp"));
    m_nPort = StartOnFreePort(m_process, [&](uint16_t port) {
        std::ostringstream conf;
        // These two settings keep the server in the very process that was spawned, so the pid held
        // by m_process is the one to signal and to wait for.
        conf << "daemon off;\n"
             << "master_process off;\n"
             << "worker_processes 1;\n"
             << "pid " << m_dir.File("nginx.pid") << ";\n"
             << "error_log " << ErrorLog() << " info;\n"
             << "events { worker_connections 64; }\n"
             << "http {\n"
             << "  access_log off;\n"
             << "  client_body_temp_path " << m_dir.File("temp/body") << ";\n"
             << "  proxy_temp_path " << m_dir.File("temp/proxy") << ";\n"
             << "  fastcgi_temp_path " << m_dir.File("temp/fastcgi") << ";\n"
             << "  uwsgi_temp_path " << m_dir.File("temp/uwsgi") << ";\n"
             << "  scgi_temp_path " << m_dir.File("temp/scgi") << ";\n"
             << "  types { text/xml xml; text/plain txt; application/octet-stream bin; audio/mpeg mp3; }\n"
             << "  default_type application/octet-stream;\n"
             << "  sendfile on;\n"
             << "  gzip " << (options.m_bGzip ? "on" : "off") << ";\n"
             << "  gzip_types text/xml text/plain;\n"
             << "  gzip_min_length 1;\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << port << ";\n"
             << "    root " << m_documentRoot << ";\n"
             << options.m_serverExtra << "\n"
             << "  }\n"
             << "}\n";
        // Rewritten on each attempt, because the port is part of the configuration.
        WriteFileText(m_dir.File("nginx.conf"), conf.str());
        m_process.Start({ "nginx", "-p", m_dir.Path(), "-e", ErrorLog(), "-c", m_dir.File("nginx.conf") },
                        m_dir.File("nginx.out"));
    });
}

// Stopping here, before the members are destroyed, ends the server while its folder still exists,
// whatever the members' order.
CNginxPeer::~CNginxPeer() { m_process.Stop(); }

std::string CNginxPeer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

std::string CNginxPeer::ErrorLog() const { return m_dir.File("error.log"); }

CPythonHttpPeer::CPythonHttpPeer()
{
    m_documentRoot = m_dir.File("www");
    std::filesystem::create_directories(m_documentRoot);
    std::string portFile = m_dir.File("port");
    std::string script = std::string(VIREKO_SOURCE_DIR) + "/tests/support/http_peer.py";
    m_process.Start({ "python3", script, m_documentRoot, portFile }, m_dir.File("server.log"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(portFile)) {
        // Checking the child as well ends the wait as soon as the script dies, instead of after
        // the full ten seconds. The destructor does not run after this throw, but that of
        // m_process does and cleans up the child.
        if (std::chrono::steady_clock::now() > deadline || !m_process.IsRunning())
            throw std::runtime_error("python peer did not start");
        SleepMs(10);
    }
    m_nPort = static_cast<uint16_t>(std::stoi(ReadFileText(portFile)));
}

CPythonHttpPeer::~CPythonHttpPeer() { m_process.Stop(); }

std::string CPythonHttpPeer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

std::string CPythonHttpPeer::Upload(int n) const
{
    // Upload(3) reads uploads/3.bin under the document root, and throws when that file cannot be
    // opened.
    return ReadFileText(m_documentRoot + "/uploads/" + std::to_string(n) + ".bin");
}

CTinyproxyPeer::CTinyproxyPeer()
{
    m_nPort = StartOnFreePort(m_process, [&](uint16_t port) {
        std::ostringstream conf;
        conf << "Port " << port << "\n"
             << "Listen 127.0.0.1\n"
             << "Timeout 30\n"
             << "MaxClients 20\n"
             << "Allow 127.0.0.1\n"
             << "DisableViaHeader Yes\n"
             << "LogLevel Info\n"
             << "PidFile \"" << m_dir.File("tinyproxy.pid") << "\"\n";
        WriteFileText(m_dir.File("tinyproxy.conf"), conf.str());
        // With -d tinyproxy stays in the foreground, so its pid remains ours, and having no log
        // file configured it writes to the output that Log reads back.
        m_process.Start({ "tinyproxy", "-d", "-c", m_dir.File("tinyproxy.conf") }, m_dir.File("tinyproxy.log"));
    });
}

CTinyproxyPeer::~CTinyproxyPeer() { m_process.Stop(); }

std::string CTinyproxyPeer::Log() const { return ReadFileText(m_dir.File("tinyproxy.log")); }

} // namespace testsupport
