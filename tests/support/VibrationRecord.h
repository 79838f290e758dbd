#pragma once
// The journal's record of a touch vibration as the handset's feedback sends it: LED 10
// switched on, no cycle times, the effect's path, and 999 as the meta-cycle's off value.

#include "platform/core/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline void ExpectTouchVibration(const platform::testing::FeedbackRecord& record, const std::u16string& path)
{
    EXPECT_EQ(record.name, path);
    EXPECT_EQ(record.nLed, 10u);
    EXPECT_EQ(record.nOffOnBlink, 1);
    EXPECT_EQ(record.nTotalCycleTime, 0);
    EXPECT_EQ(record.nOnTime, 0);
    EXPECT_EQ(record.nOffTime, 0);
    EXPECT_EQ(record.nMetaCycleOff, 999);
}

} // namespace testsupport
