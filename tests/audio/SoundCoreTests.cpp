#include "audio/SoundCore.h"

#include "audio/AudioBuffer.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/device/power.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace platform::testing;

namespace {

class SoundCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_buffer.Allocate();
        m_wav = UseFileSpeaker();
    }
    void TearDown() override
    {
        m_app.Pump();
        DisableFakeClock();
        ClearDeviceSettings();
        ForgetFileSpeaker();
    }
    // Under the test clock with real-time pacing: lets 27 ms play (a little more than a
    // frame) until the device has marked at least one more header done, then waits until
    // the decoder has filled the ring again or the source is read. A header that reaches
    // the driver only after the clock moved starts playing from then, so the clock may
    // have to move again.
    static void PlayStep(CTestSource& source)
    {
        int before = WaveOutDoneCount();
        if (WaveOutQueuedHeaders() == 0) {
            // The decoder may still be on its way to the next frame.
            AdvanceClock(27);
            WaitUntil([] { return WaveOutQueuedHeaders() > 0; }, 20);
        } else {
            for (int i = 0; i < 100 && WaveOutDoneCount() == before; ++i) {
                AdvanceClock(27);
                WaitUntil([&] { return WaveOutDoneCount() > before; }, 200);
            }
            ASSERT_GT(WaveOutDoneCount(), before);
        }
        ASSERT_TRUE(WaitUntil([&] { return WaveOutQueuedHeaders() == 15 || source.IsAtEnd(); }));
    }

    struct DecodeCase {
        const char* name;
        DWORD rate;
        // lame's Info or Xing frame decodes as one frame of silence; mpg123 skips it.
        size_t leadingSilence;
        // mpg123 keeps the time line over damage with silence where libmad skips the
        // frames it cannot decode: the sound before and after the damage must match.
        size_t maxMissing;
        // Streamed: the bytes there at first; the rest comes once the core has asked again.
        size_t firstPiece = 0;
        // Streamed in pieces of this size, one each time the core has read all there is.
        size_t piece = 0;
    };
    // Plays each fixture to its end and compares the sound with mpg123's decoding: the
    // same sample count and 60 dB or better. A case that fails stops there, and the next
    // case still runs.
    void DecodeAllLikeMpg123(const std::vector<DecodeCase>& cases)
    {
        for (const DecodeCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (c.firstPiece ? ", streamed from " + std::to_string(c.firstPiece) : "") +
                         (c.piece ? ", streamed in pieces of " + std::to_string(c.piece) : ""));
            DecodeLikeMpg123(c);
        }
    }
    void DecodeLikeMpg123(const DecodeCase& c)
    {
        m_events.m_events.clear();
        auto data = ReadFixture((std::string(c.name) + ".mp3").c_str());
        CTestSource source(data, c.firstPiece > 0 || c.piece > 0);
        if (c.piece > 0)
            source.ReleaseOnRequest(c.piece);
        {
            CSoundCore core(&m_buffer);
            ASSERT_EQ(core.Start(&source), 0);
            if (c.firstPiece > 0) {
                ASSERT_TRUE(WaitUntil([&] { return source.ReadyRequests() == 1; }));
                source.Release(c.firstPiece);
                ASSERT_TRUE(WaitUntil([&] { return source.ReadyRequests() == 2; }));
                source.Release(data.size());
            }
            // A stream in pieces of a header goes round the decoder some 50000 times.
            DWORD deadline = c.piece > 0 ? 120000 : 10000;
            ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundEnded) > 0; }, deadline))
                << "no end; " << m_events.m_events.size() << " events, the stream read to byte "
                << source.ReadPosition() << " of " << data.size();
            EXPECT_EQ(core.GetState(), CSoundCore::EStateEnded);
            core.Stop();
        }
        m_app.Pump();
        EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundEnded }));

        DWORD rate = 0;
        auto ours = ReadWavSamples(m_wav, &rate);
        auto reference = ReadReference(c.name);
        EXPECT_EQ(rate, c.rate);
        ASSERT_GE(ours.size(), c.leadingSilence);
        for (size_t i = 0; i < c.leadingSilence; ++i)
            ASSERT_LE(std::abs(ours[i]), 1) << "sample " << i;
        size_t ourCount = ours.size() - c.leadingSilence;
        ASSERT_LE(ourCount, reference.size());
        EXPECT_LE(reference.size() - ourCount, c.maxMissing);
        size_t third = reference.size() / 3;
        EXPECT_GE(SignalToNoise(ours, c.leadingSilence, reference, 0, third), 60);
        EXPECT_GE(SignalToNoise(ours, ours.size() - third, reference, reference.size() - third, third), 60);
    }

    CTestAppUi m_app;
    CAudioBuffer m_buffer;
    CPlayerEvents m_events;
    std::string m_wav;
};

TEST_F(SoundCore, DecodesLikeMpg123)
{
    DecodeAllLikeMpg123({
        { "cbr_44s", 44100, 1152, 0 },
        { "cbr_22m_bare", 22050, 0, 0 },
        { "vbr_44m", 44100, 1152, 0 },
        { "vbr_22s_bare", 22050, 0, 0 },
        { "id3_44s", 44100, 1152, 0 },
        { "hide_44s", 44100, 1152, 0 },
        { "cut_44s", 44100, 1152, 0 },
        { "garbage_44s", 44100, 1152, 3 * 1152 },
        // libmad learns a free-format rate from the next frame's header, which its first
        // block must hold, however little of the block a tag left or the stream had yet.
        { "free_44s_bare", 44100, 0, 0 },
        { "free_44s_bare_tag9216", 44100, 0, 0 },
        { "free_44s_bare_tag8796", 44100, 0, 0 },
        { "free_44s_bare_tag10240", 44100, 0, 0 },
        { "free_44s_bare_tag20000", 44100, 0, 0 },
        { "free_44s_bare_tag20480", 44100, 0, 0 },
        { "free_44s_bare", 44100, 0, 0, 1000 },
        { "free_44s_bare_tag9216", 44100, 0, 0, 9216 + 1000 },
    });
}

// Every shape of free format plays whole, from a file and as a download that the core
// keeps up with: libmad learns the rate from the next header, which the block it looks for
// a frame in must hold, also when the first frame lies behind more than a block of junk.
TEST_F(SoundCore, FreeFormatPlaysWholeFromAFileAndStreamedInPieces)
{
    std::vector<DecodeCase> cases;
    for (const CFreeFormatFixture& f : FREE_FORMAT_FIXTURES) {
        cases.push_back({ f.name, f.sampleRate, 0, 0 });
        cases.push_back({ f.name, f.sampleRate, 0, 0, 0, 97 });
    }
    DecodeAllLikeMpg123(cases);
}

// Each piece goes round the decoder: the two bare streams whose frames the junk ones hold
// are left to the pieces of 97.
TEST_F(SoundCore, FreeFormatPlaysWholeStreamedInPiecesOfAHeader)
{
    std::vector<DecodeCase> cases;
    for (const CFreeFormatFixture& f : FREE_FORMAT_FIXTURES) {
        if (std::string(f.name) != "free_44s_bare" && std::string(f.name) != "free_8m_256")
            cases.push_back({ f.name, f.sampleRate, 0, 0, 0, 4 });
    }
    DecodeAllLikeMpg123(cases);
}

} // namespace

namespace {

TEST(SoundConversion, RoundsClipsAndMixes)
{
    const mad_fixed_t one = MAD_F_ONE;
    struct Case {
        mad_fixed_t in;
        int16_t out;
    } cases[] = {
        { one, 32767 }, { -one, -32768 }, { one / 2, 16384 }, { 0, 0 }, { 4095, 0 }, { 4096, 1 },
        { -4096, 0 }, { -4097, -1 }, { 8 * (one - 1), 32767 }, { -8 * one, -32768 }, { 0x7FFFFFFF, 32767 },
    };
    for (const Case& c : cases) {
        int16_t out = 0;
        ConvertPCMMono(&out, &c.in, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
    const mad_fixed_t left[4] = { one, one, 3 * 8192, -one };
    const mad_fixed_t right[4] = { -one, one, 0, -one };
    int16_t mixed[4];
    ConvertPCMStereo(mixed, left, right, 4);
    EXPECT_EQ(mixed[0], -1); // (32767 - 32768) >> 1
    EXPECT_EQ(mixed[1], 32767);
    EXPECT_EQ(mixed[2], 1); // (3 + 0) >> 1
    EXPECT_EQ(mixed[3], -32768);
}

TEST_F(SoundCore, PlayPauseResumeStopAtEveryState)
{
    SetDeviceSetting("SPEAKER_PACE", "realtime");
    EnableFakeClock(0);
    DebugCapture log;
    CTestSource source(ReadFixture("cbr_44s.mp3"));
    CSoundCore core(&m_buffer);
    ASSERT_EQ(core.Start(&source), 0);
    // The first frame may reach the device at once (state 1 is looked at with a source that
    // has nothing yet): the power is held in either state.
    EXPECT_EQ(PowerRequirementCount(u"WAV1:", D0), 1);
    EXPECT_EQ(UnattendedModeCount(), 1);

    ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
    EXPECT_EQ(core.GetState(), CSoundCore::EStatePlaying);
    EXPECT_EQ(m_app.BusyCount(), 0);
    EXPECT_EQ(core.GetPosition(), 0u);
    // The clock stands still, so nothing plays: the decoder fills all but one slot, then waits.
    ASSERT_TRUE(WaitUntil([] { return WaveOutQueuedHeaders() == 15; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(WaveOutQueuedHeaders(), 15);

    core.Pause();
    EXPECT_EQ(core.GetState(), CSoundCore::EStatePaused);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
    EXPECT_EQ(UnattendedModeCount(), 0);
    core.Pause();
    AdvanceClock(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(WaveOutQueuedHeaders(), 15);

    core.Resume();
    core.Resume();
    EXPECT_EQ(core.GetState(), CSoundCore::EStatePlaying);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:", D0), 1);
    for (int i = 0; i < 42; ++i) // 1.13 seconds at least
        PlayStep(source);
    // Whole seconds of the frames played (1152 samples at 44100 Hz each).
    DWORD seconds = static_cast<DWORD>(WaveOutDoneCount()) * 1152 / 44100;
    EXPECT_GE(seconds, 1u);
    EXPECT_TRUE(WaitUntil([&] { return core.GetPosition() == seconds; })) << core.GetPosition() << " " << seconds;

    core.Stop();
    EXPECT_EQ(core.GetState(), CSoundCore::EStateEnded);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
    EXPECT_EQ(UnattendedModeCount(), 0);
    core.Pause();
    core.Resume();
    EXPECT_EQ(core.GetState(), CSoundCore::EStateEnded);
    m_app.Pump();
    EXPECT_EQ(m_events.m_events,
              (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundPaused, ESoundResumed, ESoundEnded }));
    EXPECT_EQ(WaveOutJournal(),
              (std::vector<std::string> { "open 0 44100/1/16", "pause", "restart", "reset", "close 0" }));
    EXPECT_EQ(OpenWaveOutCount(), 0);
    EXPECT_EQ(PowerLog(), (std::vector<std::string> { "require WAV1: D0", "unattended on", "unattended off",
                                                      "release WAV1:", "require WAV1: D0", "unattended on",
                                                      "unattended off", "release WAV1:" }));
    auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"[VIREKO] * PowerPolicyNotify (PPN_UNATTENDEDMODE,TRUE)\n"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"[VIREKO] * PowerPolicyNotify (PPN_UNATTENDEDMODE,FALSE)\n"), 2);
}

TEST_F(SoundCore, EndedComesOnceAfterTheLastBufferHasPlayed)
{
    SetDeviceSetting("SPEAKER_PACE", "realtime");
    EnableFakeClock(0);
    auto data = ReadFixture("cbr_22m_bare.mp3");
    CTestSource source(data);
    CSoundCore core(&m_buffer);
    ASSERT_EQ(core.Start(&source), 0);
    ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
    for (int steps = 0; m_events.Count(ESoundEnded) == 0 && steps < 2000; ++steps) {
        PlayStep(source);
        m_app.Pump();
        // Once the source is read no header is added: one still queued when "ended" has
        // arrived was queued when it was posted.
        if (m_events.Count(ESoundEnded) > 0) {
            EXPECT_EQ(WaveOutQueuedHeaders(), 0);
        }
    }
    ASSERT_EQ(m_events.Count(ESoundEnded), 1);
    EXPECT_EQ(core.GetState(), CSoundCore::EStateEnded);
    EXPECT_EQ(core.GetPosition(), 3u); // 3.06 seconds
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
    AdvanceClock(5000);
    core.Stop();
    m_app.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundEnded }));
    EXPECT_EQ(ReadWavSamples(m_wav).size(), ReadReference("cbr_22m_bare").size());
}

TEST_F(SoundCore, AStreamThatRunsDryWaitsForItsSourceAndGoesOn)
{
    auto data = ReadFixture("cbr_44s.mp3");
    CTestSource source(data, true);
    CSoundCore core(&m_buffer);
    ASSERT_EQ(core.Start(&source), 0);
    // Nothing has arrived: the core asks to be told and waits, busy.
    ASSERT_TRUE(WaitUntil([&] { return source.ReadyRequests() == 1; }));
    EXPECT_EQ(core.GetState(), CSoundCore::EStateOpen);
    core.Pause();
    source.Release(5); // not even a tag's header
    ASSERT_TRUE(WaitUntil([&] { return source.ReadyRequests() == 2; }));
    source.Release(data.size() * 2 / 5);
    ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return source.ReadyRequests() == 3; }));
    EXPECT_EQ(source.ReadPosition(), data.size() * 2 / 5);
    m_app.Pump();
    EXPECT_EQ(m_events.Count(ESoundEnded), 0);
    EXPECT_EQ(core.GetState(), CSoundCore::EStatePlaying);
    source.Release(data.size());
    ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
    core.Stop();
    m_app.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundEnded }));
    auto ours = ReadWavSamples(m_wav);
    auto reference = ReadReference("cbr_44s");
    ASSERT_EQ(ours.size(), reference.size() + 1152);
    EXPECT_GE(SignalToNoise(ours, 1152, reference, 0, reference.size()), 60);
}

TEST_F(SoundCore, StopBeforeAnySoundEndsOnceWithoutADevice)
{
    CTestSource source(ReadFixture("cbr_44s.mp3"), true);
    {
        CSoundCore core(&m_buffer);
        ASSERT_EQ(core.Start(&source), 0);
        ASSERT_TRUE(WaitUntil([&] { return source.ReadyRequests() == 1; }));
        core.Stop();
        EXPECT_EQ(core.GetState(), CSoundCore::EStateEnded);
        EXPECT_EQ(m_app.BusyCount(), 1);
    }
    EXPECT_EQ(m_app.BusyCount(), 0);
    m_app.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundEnded }));
    EXPECT_TRUE(WaveOutJournal().empty());
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
    EXPECT_EQ(UnattendedModeCount(), 0);
}

TEST_F(SoundCore, NoDeviceThatOpensIsAnError)
{
    SetWaveOutTestOptions({ 2, 0b11 });
    DebugCapture log;
    CTestSource source(ReadFixture("cbr_44s.mp3"));
    CSoundCore core(&m_buffer);
    ASSERT_EQ(core.Start(&source), 0);
    ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundError) == 1; }));
    EXPECT_EQ(core.GetState(), CSoundCore::EStateOpen);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
    EXPECT_EQ(log.Text().find("[VIREKO] Sound core error\n[VIREKO] Sound core: No free sound devices\n") !=
                  std::string::npos,
              true)
        << log.Text();
    core.Stop();
    m_app.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundError, ESoundEnded }));
    EXPECT_EQ(WaveOutJournal(), (std::vector<std::string> { "refused 0", "refused 1" }));
}

TEST_F(SoundCore, ADriverThatNeverAnswersCannotHoldThePlayerOrStop)
{
    EnableFakeClock(0);
    CTestSource source(ReadFixture("cbr_44s.mp3"));
    {
        // No open notice: after the wait the device counts as none.
        SetWaveOutTestOptions({ 1, 0, true, false, false });
        CSoundCore core(&m_buffer);
        ASSERT_EQ(core.Start(&source), 0);
        ASSERT_TRUE(WaitUntil([] { return TimedWaiterCount() > 0; }));
        AdvanceClock(CSoundCore::DEVICE_NOTICE_TIMEOUT);
        ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundError) == 1; }));
        core.Stop();
        EXPECT_EQ(WaveOutJournal(), (std::vector<std::string> { "open 0 44100/1/16", "close 0" }));
    }
    ResetWaveOut();
    CTestSource again(ReadFixture("cbr_44s.mp3"));
    {
        // No close notice: Stop, which the UI thread calls, still returns.
        SetWaveOutTestOptions({ 1, 0, false, false, true });
        CSoundCore core(&m_buffer);
        ASSERT_EQ(core.Start(&again), 0);
        ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
        std::atomic<bool> stopped { false };
        std::thread ui([&] {
            core.Stop();
            stopped = true;
        });
        ASSERT_TRUE(WaitUntil([] { return TimedWaiterCount() > 0; }));
        EXPECT_FALSE(stopped);
        AdvanceClock(CSoundCore::DEVICE_NOTICE_TIMEOUT);
        ui.join();
        EXPECT_TRUE(stopped);
        EXPECT_EQ(core.GetState(), CSoundCore::EStateEnded);
    }
}

TEST_F(SoundCore, LeavesTheUsersVolumeAlone)
{
    ASSERT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(0), 0x40004000), MMSYSERR_NOERROR);
    CTestSource source(ReadFixture("cbr_22m_bare.mp3"));
    CSoundCore core(&m_buffer);
    ASSERT_EQ(core.Start(&source), 0);
    ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
    core.Stop();
    EXPECT_EQ(core.Start(&source), -1);
    DWORD volume = 0;
    waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &volume);
    EXPECT_EQ(volume, 0x40004000u);
    auto journal = WaveOutJournal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& e) { return e.rfind("volume", 0) == 0; }),
              1);
}

TEST_F(SoundCore, StartNeedsTheSharedBuffer)
{
    CAudioBuffer none;
    CTestSource source(ReadFixture("cbr_22m_bare.mp3"));
    CSoundCore core(&none);
    EXPECT_EQ(core.Start(&source), -1);
    m_app.Pump();
    EXPECT_TRUE(m_events.m_events.empty());
}

} // namespace

TEST_F(SoundCore, EventsStillQueuedCanBeDroppedWithTheirPlayer)
{
    PostSoundEvent(ESoundOpened);
    PostSoundEvent(ESoundError);
    std::thread([] { PostSoundEvent(ESoundPlaying); }).join();
    CancelQueuedSoundEvents();
    m_app.Pump();
    EXPECT_TRUE(m_events.m_events.empty());

    // Only what is still queued goes: an event that runs may drop the others, not itself.
    class CDropper : public CEventListener {
    public:
        void OnEvent(void* pPayload) override
        {
            if (*static_cast<int32_t*>(pPayload) == ESoundError)
                CancelQueuedSoundEvents();
        }
    } dropper;
    GetPlayerStateChannel()->Subscribe(&dropper);
    PostSoundEvent(ESoundError);
    PostSoundEvent(ESoundEnded);
    m_app.Pump();
    GetPlayerStateChannel()->Unsubscribe(&dropper);
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundError }));
    PostSoundEvent(ESoundPaused);
    m_app.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundError, ESoundPaused }));
}

namespace {

// A free-format frame (bit rate index 0) takes the rate libmad learnt from the distance
// between the frames before it. Two MPEG-1 layer II frames at 48 kHz, 9000 bytes apart,
// teach it 3000 kbit/s; a free-format header at a lower sampling rate then claims a frame
// far longer than the core's block of input, which libmad waits to see whole. The stream
// plays on past it to its end, as over other garbage, where the block came back to libmad
// for ever at full speed and the preview never ended.
TEST_F(SoundCore, AFrameLongerThanTheBlockIsPassedOverAsGarbage)
{
    const struct {
        const char* m_pszName;
        std::vector<BYTE> m_header; // of the long frame
    } cases[] = {
        { "MPEG-2 at 16 kHz, 27000 bytes", { 0xFF, 0xF5, 0x08, 0xC0 } },
        { "MPEG-2.5 at 8 kHz, 54000 bytes", { 0xFF, 0xE5, 0x08, 0xC0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        m_events.m_events.clear();
        const std::vector<BYTE> layer2At48 { 0xFF, 0xFD, 0x04, 0xC0 };
        std::vector<BYTE> data(64 * 1024, 0);
        std::copy(layer2At48.begin(), layer2At48.end(), data.begin());
        std::copy(layer2At48.begin(), layer2At48.end(), data.begin() + 9000);
        std::copy(c.m_header.begin(), c.m_header.end(), data.begin() + 18000);
        CTestSource source(data);
        CSoundCore core(&m_buffer);
        ASSERT_EQ(core.Start(&source), 0);
        EXPECT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundEnded) > 0; }))
            << "no end after 10 s; " << m_events.m_events.size() << " events, the stream read to byte "
            << source.ReadPosition();
        EXPECT_EQ(source.ReadPosition(), data.size());
        core.Stop();
        m_app.Pump();
        EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundEnded }));
    }
}

} // namespace
