/*
 * Points the device settings at a temporary folder for one test and clears them afterwards. The
 * constructor sets the folders first and reloads the registry last, so that it starts from them;
 * the destructor reloads first and clears after. The setters change one setting while the device
 * lives.
 */
#include "tests/support/TempDevice.h"

#include "platform/core/settings.h"
#include "platform/storage/registry.h"

#include <filesystem>

CTempDevice::CTempDevice()
{
    platform::testing::SetDeviceSetting("DEVICE_ROOT", DeviceRoot());
    platform::testing::SetDeviceSetting("CONFIG_ROOT", ConfigRoot());
    // Set to no value, not cleared, so that the environment's own cards and model do not show
    // through.
    platform::testing::SetDeviceSetting("STORAGE_CARDS", std::nullopt);
    platform::testing::SetDeviceSetting("DEVICE_MODEL", std::nullopt);
    platform::testing::ClearDeviceSetting("PROGRAM_DIR");
    platform::testing::ReloadRegistry();
}

CTempDevice::~CTempDevice()
{
    // The registry lets go of the hive before its folder goes with m_dir.
    platform::testing::ReloadRegistry();
    platform::testing::ClearDeviceSetting("DEVICE_ROOT");
    platform::testing::ClearDeviceSetting("CONFIG_ROOT");
    platform::testing::ClearDeviceSetting("STORAGE_CARDS");
    platform::testing::ClearDeviceSetting("DEVICE_MODEL");
    platform::testing::ClearDeviceSetting("PROGRAM_DIR");
}

void CTempDevice::SetStorageCards(std::string_view cards)
{
    if (cards.empty())
        platform::testing::SetDeviceSetting("STORAGE_CARDS", std::nullopt);
    else
        platform::testing::SetDeviceSetting("STORAGE_CARDS", std::string(cards));
}

void CTempDevice::SetProgramDir(const std::string& folder)
{
    if (folder.empty()) {
        platform::testing::ClearDeviceSetting("PROGRAM_DIR");
        return;
    }
    // The folder is made first, so the setting never names one that does not exist.
    std::filesystem::create_directories(folder);
    platform::testing::SetDeviceSetting("PROGRAM_DIR", folder);
}

void CTempDevice::WriteHostFile(const std::string& path, std::string_view bytes)
{
    // Folders that exist already are no error here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testsupport::WriteFileText(path, std::string(bytes));
}

std::string CTempDevice::ReadHostFile(const std::string& path) { return testsupport::ReadFileText(path); }
