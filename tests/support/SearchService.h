#pragma once
// The local search service (tools/search_service/server.py) on a free loopback port, for
// tests: its request log and armed faults are reached through its "/_" test hooks.
// Previews it makes are kept in the build tree, so they are made once per build folder.

#include "tests/support/Peers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class CSearchServicePeer {
public:
    struct Options {
        // Faults armed at start, each as /_control/arm takes it ("match=search.upload&status=500").
        std::vector<std::string> m_faults;
        // Folder whose files /packages/<name> serves; empty: the service's stand-in package.
        std::string m_packagesDir;
        // Another catalogue (JSON); empty: the service's own.
        std::string m_catalogue;
    };
    CSearchServicePeer();
    explicit CSearchServicePeer(Options options);
    ~CSearchServicePeer();
    CSearchServicePeer(const CSearchServicePeer&) = delete;
    CSearchServicePeer& operator=(const CSearchServicePeer&) = delete;

    uint16_t Port() const { return m_nPort; }
    // "http://127.0.0.1:<port>/": what the settings url, singurl and graburl hold.
    std::string BaseUrl() const;

    // A GET of a test hook ("/_control/rules", "/_last?field=upload_ok"): the body of a 200
    // answer; anything else throws std::runtime_error with the service's reason.
    std::string Control(const std::string& pathAndQuery) const;
    // Arms a fault for the next requests of a route: "match=search.upload&count=1&status=500".
    void Arm(const std::string& rule) const;
    // Forgets the armed faults, the request log and the kept uploads.
    void Reset() const;
    // One field of the last request of a route ("" for any route) as text, e.g.
    // LastField("getUserInformation", "params.username"); throws when there is none.
    std::string LastField(const std::string& route, const std::string& field) const;
    // How many requests of a route ("" for any) the log holds.
    int RequestCount(const std::string& route = "") const;
    // Waits (in real time, for the service's own threads) until the log holds n requests of
    // the route; false after the time-out.
    bool WaitForRequests(const std::string& route, int n, int timeoutMs = 10000) const;
    // The body of the upload with that log number, as it arrived.
    std::string Upload(int seq) const;
    // What the service wrote to its standard error (its refusals are in the log as well).
    std::string Output() const;

private:
    CTempDir m_dir;
    uint16_t m_nPort { 0 };
    CPeerProcess m_process;
};

} // namespace testsupport
