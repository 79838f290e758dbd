/*
 * Tests previews played from the device's cache folder: the byte rate and length found in the MP3
 * data, the file as a source, and the player's states, events and use of power. A test writes a
 * fixture into a temporary device and opens it by its device path; the file speaker records the
 * sound as a WAV, which is compared with mpg123's samples. Player events are collected as the
 * application pumps, so the tests pump before they check the list.
 */
#include "audio/FileSoundPlayer.h"

#include "audio/AudioBuffer.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

using namespace platform::testing;

namespace {

class CachedPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_buffer.Allocate();
        m_wav = UseFileSpeaker();
    }
    void TearDown() override
    {
        m_app.Pump();
        ForgetFileSpeaker();
    }
    // Puts bytes into the cache folder; answers the device path.
    std::u16string Cache(const std::string& name, const std::vector<BYTE>& bytes)
    {
        CTempDevice::WriteHostFile(m_device.DeviceRoot() + "/virekostore/" + name,
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return u"\\virekostore\\" + std::u16string(name.begin(), name.end());
    }

    CTempDevice m_device;
    CTestAppUi m_app;
    CAudioBuffer m_buffer;
    // Declared after m_app, so it subscribes once the application exists and unsubscribes before
    // it is destroyed.
    CPlayerEvents m_events;
    std::string m_wav;
};

TEST_F(CachedPreview, DurationFollowsTheTrueByteRate)
{
    // 480000 bytes at 128000 / 8 = 16000 bytes a second make 30 s. The header at the front is the
    // only one; the rest is zero.
    std::vector<BYTE> thirtySeconds(480000, 0);
    const BYTE header[4] = { 0xFF, 0xFB, 0x90, 0x44 }; // 128 kbit/s
    std::copy(header, header + 4, thirtySeconds.begin());
    // Without a frame header the expected rate is 1024 bytes a second: 5000 / 1024, rounded down,
    // is 4 s.
    std::vector<BYTE> text(5000, 'x');
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        DWORD byteRate;
        DWORD seconds;
    } cases[] = {
        { "thirty.mp3", thirtySeconds, 16000, 30 },
        // The tag (12 KB and more) is not played time; the first frame is lame's Info frame.
        { "tagged.mp3", ReadFixture("id3_44s.mp3"), 0, 3 },
        { "cbr.mp3", ReadFixture("cbr_44s.mp3"), 0, 3 },
        { "vbr.mp3", ReadFixture("vbr_44m.mp3"), 0, 2 },
        { "text.mp3", text, 1024, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMP3File file;
        ASSERT_EQ(file.Open(Cache(c.name, c.bytes).c_str()), 0u);
        // 0 means that the case does not check the rate.
        if (c.byteRate) {
            EXPECT_EQ(file.GetByteRate(), c.byteRate);
        }
        EXPECT_EQ(file.GetDuration(), c.seconds);
    }
}

TEST_F(CachedPreview, AFreeFormatFileHasTheLengthMpg123Finds)
{
    for (const CFreeFormatFixture& f : FREE_FORMAT_FIXTURES) {
        SCOPED_TRACE(f.name);
        std::string name = std::string(f.name) + ".mp3";
        CMP3File file;
        ASSERT_EQ(file.Open(Cache(name, ReadFixture(name.c_str())).c_str()), 0u);
        // A rate of 441 kbit/s gives 441 * 1000 / 8 = 55125 bytes a second.
        EXPECT_EQ(file.GetByteRate(), f.kbits * 1000 / 8);
        EXPECT_TRUE(IsLengthLikeMpg123(f, file.GetDuration()));
    }
}

TEST_F(CachedPreview, FileSourceReadsToItsEnd)
{
    auto bytes = ReadFixture("cbr_22m_bare.mp3");
    CMP3File file;
    ASSERT_EQ(file.Open(Cache("a.mp3", bytes).c_str()), 0u);
    EXPECT_NE(file.GetReadyEvent(), nullptr);
    // Ten bytes of extra room make the second read ask for more than is left, and that short read
    // marks the end.
    std::vector<BYTE> got(bytes.size() + 10);
    EXPECT_EQ(file.Read(got.data(), 100), 100u);
    EXPECT_FALSE(file.IsAtEnd());
    EXPECT_FALSE(file.IsEmpty());
    EXPECT_EQ(file.Read(got.data() + 100, static_cast<DWORD>(got.size() - 100)), bytes.size() - 100);
    EXPECT_TRUE(file.IsAtEnd());
    got.resize(bytes.size());
    EXPECT_EQ(got, bytes);

    CMP3File small;
    EXPECT_EQ(small.Open(Cache("small.mp3", { 0xFF, 0xFB, 0x90 }).c_str()), static_cast<DWORD>(-1));
    // The tag takes 12 of the 13 bytes, a header of 10 and a body of 2, so one byte is left, too
    // few for a frame header.
    CMP3File onlyTag;
    EXPECT_EQ(onlyTag.Open(Cache("tag.mp3", { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 2, 0, 0, 0xFF }).c_str()),
              static_cast<DWORD>(-1));
    CMP3File missing;
    EXPECT_EQ(missing.Open(u"\\virekostore\\none.mp3"), ERROR_FILE_NOT_FOUND);
}

TEST_F(CachedPreview, PlaysACachedFileAndIsDrivenThroughThePlayer)
{
    DebugCapture log;
    std::u16string path = Cache("cached.mp3", ReadFixture("vbr_22s_bare.mp3"));
    {
        CFileSoundPlayer player(&m_buffer);
        EXPECT_EQ(player.Resume(), CSoundCore::EStateNone);
        // This Open answers 1 for success and 0 for failure, unlike the HTTP player's, which
        // answers 0 and -1.
        ASSERT_EQ(player.Open(path.c_str()), 1);
        ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundEnded) == 1; }));
        EXPECT_EQ(player.GetState(), CSoundCore::EStateEnded);
        EXPECT_EQ(player.GetPosition(), 2u);
        EXPECT_EQ(player.Pause(), CSoundCore::EStateEnded);
    }
    m_app.Pump();
    EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundEnded }));
    EXPECT_TRUE(log.Contains("[VIREKO] File sound player url: \\virekostore\\cached.mp3\n")) << log.Text();
    auto ours = ReadWavSamples(m_wav);
    auto reference = ReadReference("vbr_22s_bare");
    // Lengths first: SignalToNoise stops without a word at the end of the shorter vector.
    ASSERT_EQ(ours.size(), reference.size());
    EXPECT_GE(SignalToNoise(ours, 0, reference, 0, reference.size()), 60);
}

TEST_F(CachedPreview, PauseAndResumeWhilePlayingThenStopByDestruction)
{
    // Real-time pace on a clock that stands still keeps the sound from ending before the pause and
    // resume below.
    SetDeviceSetting("SPEAKER_PACE", "realtime");
    EnableFakeClock(0);
    {
        CFileSoundPlayer player(&m_buffer);
        ASSERT_EQ(player.Open(Cache("cached.mp3", ReadFixture("cbr_44s.mp3")).c_str()), 1);
        ASSERT_TRUE(m_app.PumpUntil([&] { return m_events.Count(ESoundPlaying) == 1; }));
        EXPECT_EQ(player.Pause(), CSoundCore::EStatePaused);
        EXPECT_EQ(player.Pause(), CSoundCore::EStatePaused);
        EXPECT_EQ(player.Resume(), CSoundCore::EStatePlaying);
    }
    DisableFakeClock();
    m_app.Pump();
    // The repeated pause adds no event, and destroying the player in mid-play still delivers
    // ESoundEnded.
    EXPECT_EQ(m_events.m_events,
              (std::vector<int32_t> { ESoundOpened, ESoundPlaying, ESoundPaused, ESoundResumed, ESoundEnded }));
    EXPECT_EQ(OpenWaveOutCount(), 0);
    EXPECT_EQ(PowerRequirementCount(u"WAV1:"), 0);
    EXPECT_EQ(m_app.BusyCount(), 0);
}

TEST_F(CachedPreview, AFileThatDoesNotOpenIsOneErrorAndNoPlayback)
{
    // One path names no file, the other climbs above the device's root; both have to end alike.
    for (const char16_t* path : { u"\\virekostore\\missing.mp3", u"\\virekostore\\..\\..\\etc\\passwd" }) {
        m_events.m_events.clear();
        CFileSoundPlayer player(&m_buffer);
        EXPECT_EQ(player.Open(path), 0);
        m_app.Pump();
        EXPECT_EQ(m_events.m_events, (std::vector<int32_t> { ESoundError }));
        EXPECT_EQ(player.GetState(), CSoundCore::EStateNone);
    }
    // The open has to fail before power or wave-out is touched.
    EXPECT_TRUE(PowerLog().empty());
    EXPECT_TRUE(WaveOutJournal().empty());
    EXPECT_EQ(m_app.BusyCount(), 0);
}

} // namespace
