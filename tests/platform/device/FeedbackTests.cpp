// Touch feedback: the vibration driver's settings record and the sounds by file name, as
// the journal keeps them.

#include "platform/device/feedback.h"

#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "tests/support/TempDevice.h"
#include "tests/support/VibrationRecord.h"

#include <gtest/gtest.h>

using platform::testing::FeedbackJournal;
using platform::testing::FeedbackRecord;

namespace {

// Journal sizes are asserted as exact counts, so each test must start with an empty journal, and
// the reset afterwards keeps its records from later tests in the same process.
class Feedback : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::ResetFeedback(); }
    void TearDown() override { platform::testing::ResetFeedback(); }
};

TEST_F(Feedback, VibrationKeepsTheWholeSettingsRecordAndReadsThePathThroughItsAddress)
{
    WCHAR path[NLED_EFFECT_PATH_CHARS] = u"\\Windows\\press.ivt";
    // The path travels as an address stored in an integer field, so the array must still be alive
    // when NLedSetDevice reads it.
    NLED_SETTINGS_INFO info { 10, NLED_ON, 0, 0, 0, reinterpret_cast<LONG_PTR>(path), 999 };
    platform::testing::DebugCapture log;
    EXPECT_EQ(NLedSetDevice(NLED_SETTINGS_INFO_ID, &info), TRUE);
    auto journal = FeedbackJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, FeedbackRecord::Kind::Vibration);
    testsupport::ExpectTouchVibration(journal[0], u"\\Windows\\press.ivt");
    EXPECT_TRUE(log.Contains("[platform] Vibration on LED 10: \\Windows\\press.ivt\n"));
}

TEST_F(Feedback, VibrationPathIsNeverReadPastItsBufferAndOtherRequestsFail)
{
    // A path with no terminator in its 512 characters is cut there, not read beyond.
    std::u16string full(NLED_EFFECT_PATH_CHARS + 88, u'x');
    // The string holds 600 characters, 88 more than the limit; a reader that searched for the
    // terminator would journal 600 of them instead of 512.
    NLED_SETTINGS_INFO info { 10, NLED_ON, 0, 0, 0, reinterpret_cast<LONG_PTR>(full.data()), 999 };
    EXPECT_EQ(NLedSetDevice(NLED_SETTINGS_INFO_ID, &info), TRUE);
    ASSERT_EQ(FeedbackJournal().size(), 1u);
    EXPECT_EQ(FeedbackJournal()[0].name, std::u16string(NLED_EFFECT_PATH_CHARS, u'x'));

    // Cleared first, so that the code read below can only come from the refused call.
    SetLastError(0);
    // The record is the one accepted above, so the request number alone causes this refusal.
    EXPECT_EQ(NLedSetDevice(0, &info), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(NLedSetDevice(NLED_SETTINGS_INFO_ID, nullptr), FALSE);
    // Still the single record of the accepted call: refused requests leave no entry.
    EXPECT_EQ(FeedbackJournal().size(), 1u);
}

TEST_F(Feedback, SoundsAreRecordedWithTheFileTheyNameAndAreSilentHeadless)
{
    CTempDevice device;
    // Only the first of the two named sounds exists on the device, which is why journal[1] has an
    // empty hostFile although its call also returns TRUE.
    CTempDevice::WriteHostFile(device.DeviceRoot() + "/02_List Enter.wav", "RIFF");
    platform::testing::DebugCapture log;
    EXPECT_EQ(PlaySoundW(u"02_List Enter.wav", nullptr, SND_ASYNC), TRUE);
    EXPECT_EQ(PlaySoundW(u"26_Tap_touch.wav", nullptr, SND_ASYNC), TRUE);
    // A null name succeeds too and takes its own entry, with an empty name, which makes three.
    EXPECT_EQ(PlaySoundW(nullptr, nullptr, 0), TRUE);
    auto journal = FeedbackJournal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].kind, FeedbackRecord::Kind::Sound);
    EXPECT_EQ(journal[0].name, u"02_List Enter.wav");
    EXPECT_EQ(journal[0].nFlags, SND_ASYNC);
    EXPECT_EQ(journal[0].hModule, nullptr);
    EXPECT_EQ(journal[0].hostFile, device.DeviceRoot() + "/02_List Enter.wav");
    // The TRUE returned above means the request was accepted, not that anything was heard.
    EXPECT_FALSE(journal[0].bPlayed);
    EXPECT_EQ(journal[1].hostFile, "");
    EXPECT_EQ(journal[2].name, u"");
    EXPECT_TRUE(log.Contains("[platform] Sound: 02_List Enter.wav\n"));
}

TEST_F(Feedback, AFailingSoundIsReportedAndStillRecorded)
{
    platform::testing::SetPlaySoundFails(true);
    SetLastError(0);
    EXPECT_EQ(PlaySoundW(u"13_Popup.wav", nullptr, SND_ASYNC), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    ASSERT_EQ(FeedbackJournal().size(), 1u);
    EXPECT_EQ(FeedbackJournal()[0].name, u"13_Popup.wav");
}

} // namespace
