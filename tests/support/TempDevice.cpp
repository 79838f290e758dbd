#include "tests/support/TempDevice.h"

#include "platform/device.h"
#include "platform/registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

CTempDevice::CTempDevice()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vireko-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
    platform::testing::SetDeviceSetting("DEVICE_ROOT", DeviceRoot());
    platform::testing::SetDeviceSetting("CONFIG_ROOT", ConfigRoot());
    platform::testing::SetDeviceSetting("STORAGE_CARDS", std::nullopt);
    platform::testing::ClearDeviceSetting("PROGRAM_DIR");
    platform::testing::ReloadRegistry();
}

CTempDevice::~CTempDevice()
{
    platform::testing::ReloadRegistry();
    platform::testing::ClearDeviceSetting("DEVICE_ROOT");
    platform::testing::ClearDeviceSetting("CONFIG_ROOT");
    platform::testing::ClearDeviceSetting("STORAGE_CARDS");
    platform::testing::ClearDeviceSetting("PROGRAM_DIR");
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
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
    std::filesystem::create_directories(folder);
    platform::testing::SetDeviceSetting("PROGRAM_DIR", folder);
}

void CTempDevice::WriteHostFile(const std::string& path, std::string_view bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CTempDevice::ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}
