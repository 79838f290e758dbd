#pragma once
// A handset of its own for one test: a fresh device root and configuration folder in a
// temporary folder, no storage cards, the program in its own folder, and a registry that starts from a fresh hive
// with the seeded handset model, whatever VIREKO_DEVICE_MODEL of the environment names.
// Everything is removed again when it goes.

#include "tests/support/Peers.h"

#include <string>
#include <string_view>

class CTempDevice {
public:
    CTempDevice();
    ~CTempDevice();
    CTempDevice(const CTempDevice&) = delete;
    CTempDevice& operator=(const CTempDevice&) = delete;

    // The temporary folder that holds everything below.
    const std::string& Folder() const { return m_dir.Path(); }
    std::string DeviceRoot() const { return m_dir.File("device"); }
    std::string ConfigRoot() const { return m_dir.File("config"); }

    // Sets VIREKO_STORAGE_CARDS (see platform/storage/files.h) for this device; empty: no card.
    void SetStorageCards(std::string_view cards);
    // Puts the program in that host folder (created); empty: back in its own folder.
    void SetProgramDir(const std::string& folder);
    // Writes a host file (folders are created), for fixtures, and reads one back; both
    // throw when the file cannot be used.
    static void WriteHostFile(const std::string& path, std::string_view bytes);
    static std::string ReadHostFile(const std::string& path);

private:
    testsupport::CTempDir m_dir;
};
