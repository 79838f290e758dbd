// The journals of device calls: kept while a test turns them on, as every test program does
// as it starts; off, as in the program itself, a long run of calls leaves them as they were.

#include "platform/audio/wave.h"
#include "platform/core/testing.h"
#include "platform/device/feedback.h"
#include "platform/device/power.h"
#include "platform/device/telephony.h"
#include "platform/windows/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace pt = platform::testing;

namespace {

// One journal under test: a way to fill it, to count it and to empty it, so that a single test
// body serves them all. nEntries must change with the calls in the round.
struct JournalCase {
    const char* pszName;
    // One round of calls, and the entries it writes while the journals are kept.
    std::function<void()> call;
    size_t nEntries;
    std::function<size_t()> size;
    std::function<void()> reset;
};

// GoogleTest finds this by the argument's type and prints the name in its messages, instead of the
// bytes of the struct.
void PrintTo(const JournalCase& journal, std::ostream* pOut) { *pOut << journal.pszName; }

const JournalCase JOURNALS[] = {
    { "feedback",
      [] {
          WCHAR path[] = u"\\Windows\\tap.ivt";
          // The sound's path travels as an integer holding a pointer, so the array must live until
          // NLedSetDevice returns.
          NLED_SETTINGS_INFO info { 1, NLED_ON, 0, 0, 0, reinterpret_cast<LONG_PTR>(path), 0 };
          NLedSetDevice(NLED_SETTINGS_INFO_ID, &info);
          PlaySoundW(u"26_Tap_touch.wav", nullptr, SND_ASYNC);
      },
      2, [] { return pt::FeedbackJournal().size(); }, pt::ResetFeedback },
    { "power",
      [] {
          // Setting and releasing the requirement make two entries; the two notifications and the
          // power state bring the round to five.
          ReleasePowerRequirement(SetPowerRequirement(u"WAV1:", D0, POWER_NAME, nullptr, 0));
          PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE);
          PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE);
          SetSystemPowerState(nullptr, POWER_STATE_ON, 0);
      },
      5, [] { return pt::PowerLog().size(); }, pt::ResetPower },
    { "wave out", [] { waveOutSetVolume(nullptr, 0xFFFFFFFF); }, 1, [] { return pt::WaveOutJournal().size(); },
      pt::ResetWaveOut },
    { "telephony",
      [] {
          HLINEAPP hApp = 0;
          DWORD nDevices = 0, dwVersion = TAPI_VERSION_2_0;
          LINEINITIALIZEEXPARAMS params {};
          params.dwTotalSize = sizeof(params);
          params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
          // Only an application handle that was really opened is shut down, and the expected two
          // entries need both calls.
          if (lineInitializeEx(&hApp, nullptr, nullptr, u"test", &nDevices, &dwVersion, &params) == 0)
              lineShutdown(hApp);
      },
      2, [] { return pt::TelephonyJournal().size(); }, pt::ResetTelephony },
    { "message boxes", [] { MessageBoxW(nullptr, u"The search failed", u"Vireko", MB_OK); }, 1,
      [] { return pt::MessageBoxes().size(); }, pt::ClearMessageBoxes },
};

// The journals and their switch are shared by the process: each case starts from an empty journal,
// and keeping is turned on again afterwards even when an assertion ended the test early, or later
// tests would find nothing recorded.
class Journals : public ::testing::TestWithParam<JournalCase> {
protected:
    void SetUp() override { GetParam().reset(); }
    void TearDown() override
    {
        pt::KeepJournals(true);
        GetParam().reset();
    }
};

constexpr int ROUNDS = 2000;

TEST_P(Journals, KeepEveryCallWhileOnAndNothingMoreWhileOff)
{
    const JournalCase& journal = GetParam();
    journal.call();
    ASSERT_EQ(journal.size(), journal.nEntries) << "a test program keeps the journals";

    pt::KeepJournals(false);
    for (int i = 0; i < ROUNDS; ++i)
        journal.call();
    // Equality checks two things: no entry was added, and those made before the switch were not
    // dropped. For power, 2000 rounds would otherwise add 10000 entries to its five.
    EXPECT_EQ(journal.size(), journal.nEntries) << "off, " << ROUNDS << " rounds of calls add to the journal";

    pt::KeepJournals(true);
    journal.call();
    // Recording resumes behind the old entries, so power now holds 5 + 5 = 10.
    EXPECT_EQ(journal.size(), 2 * journal.nEntries);
    journal.reset();
    EXPECT_EQ(journal.size(), 0u);
}

// GoogleTest allows no spaces in a parameter's name, so "wave out" becomes "waveout"; the names
// must stay distinct without their spaces.
INSTANTIATE_TEST_SUITE_P(Platform, Journals, ::testing::ValuesIn(JOURNALS), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.pszName; *p; ++p)
        if (*p != ' ')
            name += *p;
    return name;
});

} // namespace
