#pragma once
// The one place where the platform layer's simulations are configured: VIREKO_* environment
// variables, with overrides that tests set through the test API. Every variable is listed
// in the README.

#include <optional>
#include <string>
#include <string_view>

namespace platform::device {

// The value of VIREKO_<name> (name without the prefix, for example "DEVICE_ROOT"): a test
// override when one is set, else the environment.
std::optional<std::string> Setting(std::string_view name);
std::string SettingOr(std::string_view name, std::string_view fallback);
bool SettingFlag(std::string_view name, bool fallback);

// The handset's screen upright, VIREKO_SCREEN_SIZE as WIDTHxHEIGHT (16 to 4096 a side);
// none when it is unset or not of that form (the screen is then 480 x 800).
struct ScreenSize {
    int nWidth { 480 };
    int nHeight { 800 };
};
std::optional<ScreenSize> ScreenSizeSetting();
// The screen's density in dots per inch: VIREKO_SCREEN_DPI (1 to 2400); else that of a
// handset with this screen, 192 for a shorter side of 480 pixels and in proportion to it
// (96 for the 240 x 320 screen), so that the sizes scaled by it keep to the screen.
int ScreenDpiSetting();

// Folder that stands for the handset's file system root ("\" maps here):
// VIREKO_DEVICE_ROOT, else $XDG_DATA_HOME/vireko/device (~/.local/share/vireko/device).
std::string DeviceRoot();
// Folder of persistent configuration (the registry hive): VIREKO_CONFIG_ROOT, else
// $XDG_CONFIG_HOME/vireko (~/.config/vireko).
std::string ConfigRoot();
// Folder that holds the program and its resource files (language modules, resources):
// VIREKO_PROGRAM_DIR, else the folder of the running executable.
std::string ProgramDir();

} // namespace platform::device

namespace platform::testing {

// Overrides VIREKO_<name> for this process; nullopt makes it absent whatever the
// environment says. Clear removes one override, or all of them.
void SetDeviceSetting(std::string_view name, std::optional<std::string> value);
void ClearDeviceSetting(std::string_view name);
void ClearDeviceSettings();

} // namespace platform::testing
