/*
 * Looks up settings by name and turns their text into flags, sizes, a density and folder paths.
 * The typed readers all go through Setting, which asks the override map first and the environment
 * second. Nothing is cached, so a changed override shows at the next call. HomeFolder reads its
 * variables straight from the environment, so overrides do not reach them.
 */
#include "platform/core/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include <limits.h>
#include <unistd.h>

namespace {

std::mutex g_overrideMutex;
// Guarded by g_overrideMutex. An entry holding nullopt means "absent", which differs from having
// no entry; std::less<> lets a string_view be looked up without building a string.
std::map<std::string, std::optional<std::string>, std::less<>> g_overrides;

std::string HomeFolder(const char* xdgVariable, const char* fallback)
{
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg)
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/" + fallback;
}

} // namespace

namespace platform::device {

std::optional<std::string> Setting(std::string_view name)
{
    {
        std::lock_guard lock(g_overrideMutex);
        // An entry ends the search even when it holds nullopt, and that is how an override hides a
        // variable that the environment does set.
        if (auto it = g_overrides.find(name); it != g_overrides.end())
            return it->second;
    }
    std::string variable = "VIREKO_" + std::string(name);
    if (const char* value = std::getenv(variable.c_str()))
        return std::string(value);
    return std::nullopt;
}

std::string SettingOr(std::string_view name, std::string_view fallback)
{
    auto value = Setting(name);
    return value ? *value : std::string(fallback);
}

bool SettingFlag(std::string_view name, bool fallback)
{
    auto value = Setting(name);
    if (!value)
        return fallback;
    // Any other text counts as on, the empty string included; the comparison is case-sensitive, so
    // "OFF" is on.
    return !(*value == "0" || *value == "off" || *value == "false" || *value == "no");
}

std::string DeviceRoot()
{
    if (auto root = Setting("DEVICE_ROOT"); root && !root->empty())
        return *root;
    return HomeFolder("XDG_DATA_HOME", ".local/share") + "/vireko/device";
}

std::string ConfigRoot()
{
    if (auto root = Setting("CONFIG_ROOT"); root && !root->empty())
        return *root;
    return HomeFolder("XDG_CONFIG_HOME", ".config") + "/vireko";
}

std::optional<ScreenSize> ScreenSizeSetting()
{
    auto value = Setting("SCREEN_SIZE");
    int w = 0, h = 0;
    if (!value || std::sscanf(value->c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 4096 || h > 4096)
        return std::nullopt;
    return ScreenSize { w, h };
}

int ScreenDpiSetting()
{
    std::string value = SettingOr("SCREEN_DPI", "");
    char* end = nullptr;
    long dpi = std::strtol(value.c_str(), &end, 10);
    // The whole text must be a number: "96dpi" stops at the "d" and falls through to the density
    // worked out from the screen, where 320 x 480 gives 192 * 320 / 480 = 128.
    if (!value.empty() && *end == 0 && dpi > 0 && dpi <= 2400)
        return static_cast<int>(dpi);
    ScreenSize const size = ScreenSizeSetting().value_or(ScreenSize {});
    return std::max(1, 192 * std::min(size.nWidth, size.nHeight) / 480);
}

std::string ProgramDir()
{
    if (auto dir = Setting("PROGRAM_DIR"); dir && !dir->empty())
        return *dir;
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminator, so the string is built from the returned length.
    std::string exe(path, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

} // namespace platform::device

namespace platform::testing {

void SetDeviceSetting(std::string_view name, std::optional<std::string> value)
{
    std::lock_guard lock(g_overrideMutex);
    g_overrides.insert_or_assign(std::string(name), std::move(value));
}

void ClearDeviceSetting(std::string_view name)
{
    std::lock_guard lock(g_overrideMutex);
    if (auto it = g_overrides.find(name); it != g_overrides.end())
        g_overrides.erase(it);
}

void ClearDeviceSettings()
{
    std::lock_guard lock(g_overrideMutex);
    g_overrides.clear();
}

} // namespace platform::testing
