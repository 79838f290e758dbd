#pragma once
// Real peers from Debian for tests: nginx, Python's http.server and tinyproxy, each
// started on a free loopback port with its own configuration in a temporary folder and
// stopped when the object dies. (Plain commands go through tests/support/Process.h.)

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under $TMPDIR, removed with everything in it at destruction.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A file's bytes as text, and back; both throw when the file cannot be used.
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& bytes);
// Runs a shell command with input on its standard input and returns its output; throws
// when it fails.
std::string Filter(const std::string& commandLine, const std::string& input);

// A child process started with its arguments; killed (SIGTERM, then SIGKILL) at destruction.
class CPeerProcess {
public:
    CPeerProcess() = default;
    ~CPeerProcess();
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;
    // stdout and stderr go to logPath. Throws when the program cannot be started.
    void Start(const std::vector<std::string>& arguments, const std::string& logPath);
    void Stop();
    bool IsRunning();
    int Pid() const { return m_pid; }

private:
    int m_pid { -1 };
};

// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForPort(uint16_t port, int timeoutMs = 10000);

// nginx serving a folder, with gzip on for text types (so those come chunked and gzipped
// to a client that accepts gzip), as the current user without any root path.
class CNginxPeer {
public:
    struct Options {
        bool m_bGzip { true };
        // Extra directives inside the server block.
        std::string m_serverExtra;
    };
    CNginxPeer();
    explicit CNginxPeer(Options options);
    ~CNginxPeer();
    const std::string& DocumentRoot() const { return m_documentRoot; }
    uint16_t Port() const { return m_nPort; }
    std::string Url(const std::string& path) const;
    std::string ErrorLog() const;

private:
    CTempDir m_dir;
    std::string m_documentRoot;
    uint16_t m_nPort { 0 };
    CPeerProcess m_process;
};

// Python's http.server with protocol_version "HTTP/1.1" (tests/support/http_peer.py):
// GET serves files of its folder with Content-Length; POST takes a counted or chunked
// body, stores it as uploads/<n>.bin and answers with "length", "chunked" and "sha256"
// lines; GET /echo answers with the request head it received.
class CPythonHttpPeer {
public:
    CPythonHttpPeer();
    ~CPythonHttpPeer();
    const std::string& DocumentRoot() const { return m_documentRoot; }
    uint16_t Port() const { return m_nPort; }
    std::string Url(const std::string& path) const;
    std::string Upload(int n) const;

private:
    CTempDir m_dir;
    std::string m_documentRoot;
    uint16_t m_nPort { 0 };
    CPeerProcess m_process;
};

// tinyproxy on a free port, allowing 127.0.0.1.
class CTinyproxyPeer {
public:
    CTinyproxyPeer();
    ~CTinyproxyPeer();
    uint16_t Port() const { return m_nPort; }
    std::string Log() const;

private:
    CTempDir m_dir;
    uint16_t m_nPort { 0 };
    CPeerProcess m_process;
};

} // namespace testsupport
