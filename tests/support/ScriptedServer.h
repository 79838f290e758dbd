#pragma once
// A scripted HTTP peer on 127.0.0.1 for protocol tests: it records the exact bytes a
// client sends and answers with canned bytes, split into pieces at chosen offsets (each
// piece goes out only after the client took the one before), and can close early.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class CServerScript {
public:
    // Reads one whole request: the head, then a body by Content-Length or chunked framing.
    CServerScript& ReadRequest();
    // Reads (and so holds the connection) until the client closes its side.
    CServerScript& ReadUntilClose();
    // Sends bytes in pieces cut at the given offsets (ascending, within the text).
    CServerScript& Send(std::string bytes, std::vector<size_t> splits = {});
    // Sends bytes that a file of the fixtures folder holds (path relative to the source tree).
    CServerScript& SendFile(const std::string& relativePath, std::vector<size_t> splits = {});
    // Waits until the test has called CScriptedServer::Release nReleases times in all, so
    // that a test can let a body out piece by piece.
    CServerScript& WaitForRelease(int nReleases = 1);

    struct Step {
        enum Kind { READ_REQUEST, READ_UNTIL_CLOSE, SEND, WAIT_RELEASE } m_kind;
        std::string m_bytes;
        std::vector<size_t> m_splits;
        int m_nReleases { 0 };
    };
    const std::vector<Step>& Steps() const { return m_steps; }

private:
    std::vector<Step> m_steps;
};

class CScriptedServer {
public:
    // Listens at once on a free port; every accepted connection runs the next script in
    // order (the last one again once they run out) and is closed after it.
    CScriptedServer();
    explicit CScriptedServer(CServerScript script);
    ~CScriptedServer();
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;

    void AddScript(CServerScript script);
    uint16_t Port() const { return m_nPort; }
    std::string Url(const std::string& path = "/") const;

    // What each connection received, in order of acceptance.
    std::vector<std::string> Received() const;
    // The request bytes of connection index, once its script read them (waits a while).
    std::string Request(size_t index = 0) const;
    int Connections() const;
    // Waits until n connections have finished their script.
    bool WaitFinished(int n, int timeoutMs = 10000) const;
    void Release();

private:
    void Run();
    void Serve(int fd, size_t index, const CServerScript& script);

    int m_listenFd { -1 };
    uint16_t m_nPort { 0 };
    std::vector<CServerScript> m_scripts;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_received;
    std::vector<bool> m_requestRead;
    int m_nFinished { 0 };
    bool m_bStop { false };
    int m_nReleases { 0 };
    std::thread m_thread;
};

// A listener whose accept queue is full: a connect to its port stays pending (the SYN is
// dropped) until the client gives up. For tests that close a request during its connect.
class CBlackHoleListener {
public:
    CBlackHoleListener();
    ~CBlackHoleListener();
    CBlackHoleListener(const CBlackHoleListener&) = delete;
    CBlackHoleListener& operator=(const CBlackHoleListener&) = delete;
    uint16_t Port() const { return m_nPort; }

private:
    int m_listenFd { -1 };
    std::vector<int> m_fillers;
    uint16_t m_nPort { 0 };
};

// A free TCP port on 127.0.0.1 at the time of the call (for peers started as processes).
uint16_t FreeLoopbackPort();

} // namespace testsupport
