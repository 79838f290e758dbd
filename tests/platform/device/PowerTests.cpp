/*
 * Exercises the record of power requests: device requirements held by handle, a counted unattended
 * mode, idle timer resets and system state changes. The counts and the log are shared by the whole
 * process and there is no fixture, so each test calls ResetPower first and last. Failures are told
 * apart by return value or last error.
 */
#include "platform/device/power.h"

#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

using namespace platform::testing;

namespace {

TEST(Power, RequirementsAreKeptUntilReleased)
{
    ResetPower();
    HANDLE first = SetPowerRequirement(u"WAV1:", D0, POWER_NAME, nullptr, 0);
    HANDLE second = SetPowerRequirement(u"BKL1:", D0, POWER_NAME, nullptr, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 1);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:", D0), 1);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:", D2), 0);
    EXPECT_EQ(ReleasePowerRequirement(first), ERROR_SUCCESS);
    // A handle is good for one release; the second is refused and adds no line to the log compared
    // below.
    EXPECT_EQ(ReleasePowerRequirement(first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
    EXPECT_EQ(PowerRequirementCount(u"BKL1:"), 1);
    EXPECT_EQ(PowerLog(), (std::vector<std::string> { "require WAV1: D0", "require BKL1: D0", "release WAV1:" }));
    ResetPower();
    EXPECT_EQ(PowerRequirementCount(u"BKL1:"), 0);
}

TEST(Power, UnattendedModeCountsItsHoldersAndFailuresAreReported)
{
    ResetPower();
    EXPECT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE));
    EXPECT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE));
    EXPECT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE));
    EXPECT_EQ(UnattendedModeCount(), 1);
    EXPECT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE));
    // One release more than there were requests: it still succeeds, and the count stays at 0
    // rather than going to -1.
    EXPECT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE));
    EXPECT_EQ(UnattendedModeCount(), 0);

    SetPowerRequirementsFail(true);
    SetLastError(0);
    EXPECT_EQ(SetPowerRequirement(u"WAV1:", D0, POWER_NAME, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // The forced failure is still on, yet a null name gives the parameter error, so the name is
    // checked before the failure applies.
    EXPECT_EQ(SetPowerRequirement(nullptr, D0, POWER_NAME, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ResetPower();
}

} // namespace

namespace {

TEST(Power, IdleResetsAreCountedAndOnlyThePoweredOnStateIsGranted)
{
    ResetPower();
    SystemIdleTimerReset();
    SystemIdleTimerReset();
    EXPECT_EQ(SystemIdleTimerResets(), 2);
    EXPECT_EQ(SetSystemPowerState(nullptr, POWER_STATE_ON, 0), ERROR_SUCCESS);
    // Suspend (0x00200000) is refused: the program never puts the machine to sleep.
    EXPECT_EQ(SetSystemPowerState(nullptr, 0x00200000, 0), ERROR_NOT_SUPPORTED);
    // Two entries only: the idle resets are counted separately and never enter the log.
    EXPECT_EQ(PowerLog(), (std::vector<std::string> { "system state on", "system state refused" }));
    ResetPower();
    EXPECT_EQ(SystemIdleTimerResets(), 0);
}

} // namespace
