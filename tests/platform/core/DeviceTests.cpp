/*
 * Checks where a device setting comes from: the test's override first, then the environment
 * variable with VIREKO_ before the name, then the caller's default. The device root obeys an
 * override too, and falls back to the XDG directories. Overrides and variables are shared by the
 * whole process, so each test removes its own before it ends.
 */
#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(DeviceSettings, OverridesWinOverTheEnvironmentAndClear)
{
    setenv("VIREKO_TEST_VALUE", "from-env", 1);
    EXPECT_EQ(platform::device::Setting("TEST_VALUE"), "from-env");
    platform::testing::SetDeviceSetting("TEST_VALUE", "override");
    EXPECT_EQ(platform::device::Setting("TEST_VALUE"), "override");
    // An override of nullopt hides the variable, which still holds "from-env"; only clearing the
    // override lets it show again.
    platform::testing::SetDeviceSetting("TEST_VALUE", std::nullopt);
    EXPECT_FALSE(platform::device::Setting("TEST_VALUE").has_value());
    EXPECT_EQ(platform::device::SettingOr("TEST_VALUE", "fallback"), "fallback");
    platform::testing::ClearDeviceSetting("TEST_VALUE");
    EXPECT_EQ(platform::device::Setting("TEST_VALUE"), "from-env");
    unsetenv("VIREKO_TEST_VALUE");
    EXPECT_TRUE(platform::device::SettingFlag("TEST_VALUE", true));
    platform::testing::SetDeviceSetting("TEST_VALUE", "off");
    EXPECT_FALSE(platform::device::SettingFlag("TEST_VALUE", true));
    platform::testing::ClearDeviceSettings();
}

TEST(DeviceSettings, RootsFollowTheirVariablesThenXdg)
{
    platform::testing::SetDeviceSetting("DEVICE_ROOT", "/tmp/dev-root");
    EXPECT_EQ(platform::device::DeviceRoot(), "/tmp/dev-root");
    // Empty overrides keep variables of the run's own environment from deciding the roots.
    platform::testing::SetDeviceSetting("DEVICE_ROOT", std::nullopt);
    platform::testing::SetDeviceSetting("CONFIG_ROOT", std::nullopt);
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-config", 1);
    EXPECT_EQ(platform::device::DeviceRoot(), "/tmp/xdg-data/vireko/device");
    EXPECT_EQ(platform::device::ConfigRoot(), "/tmp/xdg-config/vireko");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    platform::testing::ClearDeviceSettings();
    EXPECT_FALSE(platform::device::ProgramDir().empty());
}

} // namespace
