#pragma once
// The display servers the real window's tests start: the scripted ones of
// tests/support/display_peers.py, and libwayland's own server (wayland_peer, whose path the
// test program is built with as WAYLAND_PEER).

#include "tests/platform/PeerProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace wmtest {

inline std::string DisplayPeersScript() { return std::string(VIREKO_SOURCE_DIR) + "/tests/support/display_peers.py"; }

struct WaylandPeer {
    std::unique_ptr<PeerProcess> process;
    std::string name; // its socket's name in the folder; empty when it did not start
};

// A Wayland socket in the folder: with a delay (seconds, or "never"), one of the test's own,
// named as asked, that closes each connection that long after it took it (or holds it);
// without, libwayland's server offering the globals (compositor, shm, seat, output), under
// the name it picks.
inline WaylandPeer StartWaylandPeer(const std::string& folder, const char* pszDelay, const std::string& name,
                                    const std::vector<std::string>& globals = {})
{
    WaylandPeer peer;
    if (pszDelay) {
        peer.process = std::make_unique<PeerProcess>(
            std::vector<std::string> { "/usr/bin/python3", DisplayPeersScript(), "closing", folder + "/" + name, pszDelay }, std::vector<std::string> {});
        if (peer.process->ReadLine(20000) == "ready")
            peer.name = name;
    } else {
        std::vector<std::string> command { WAYLAND_PEER };
        command.insert(command.end(), globals.begin(), globals.end());
        peer.process = std::make_unique<PeerProcess>(command, std::vector<std::string> { "XDG_RUNTIME_DIR=" + folder });
        peer.name = peer.process->ReadLine(20000);
    }
    return peer;
}

} // namespace wmtest
