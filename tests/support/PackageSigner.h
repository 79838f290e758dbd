#pragma once
// Update packages signed as their publisher signs them, by tools/package_signer over PyNaCl
// (Debian python3-nacl), a signer independent of the client's check: each signer makes a
// development key of its own in a temporary folder.

#include "tests/support/Peers.h"

#include <string>

namespace testsupport {

class CPackageSigner {
public:
    // Makes the key; throws std::runtime_error when the signer cannot run.
    CPackageSigner();

    // The public key as 64 hexadecimal digits: what the setting update_public_key holds.
    const std::string& PublicKey() const { return m_strPublicKey; }
    // A folder for the local service's --packages: its stand-in update.cab, update.cab.sig
    // and update.cab.other-key.sig (made with a key of the moment).
    std::string PreparePackages();
    // Writes path + ".sig".
    void Sign(const std::string& path);

private:
    std::string Run(const std::string& arguments);

    CTempDir m_dir;
    std::string m_strKeyPath;
    std::string m_strPublicKey;
};

} // namespace testsupport
