/*
 * Plays patterned buffers through the waveOut calls and checks the notices, header flags and
 * journal, and the bytes that reach the output. The fixture sends the speaker to a scratch WAV
 * file at fast pace, and a test that needs timing or another backend changes those settings before
 * it opens the device. Notices arrive on the driver's thread and go into a locked list, which the
 * test thread polls in real time. Tests under the fake clock must first wait until the driver is
 * blocked on that clock, and only then advance it. Played bytes are read back after the close
 * notice has come.
 */
#include "platform/audio/wave.h"

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform::testing;

namespace {

// Collects a device's notices as the driver delivers them.
struct Notices {
    struct Notice {
        UINT nMessage;
        WAVEHDR* pHeader;
        DWORD nThread;
    };

    // Runs on the driver's thread, so the list is changed only under the lock. The instance value
    // must be the address of a Notices that outlives the device.
    static void Callback(void*, UINT nMessage, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<Notices*>(dwInstance);
        std::lock_guard lock(self->m_mutex);
        self->m_list.push_back({ nMessage, reinterpret_cast<WAVEHDR*>(dwParam1), GetCurrentThreadId() });
    }
    // Hands back a copy made under the lock, so a test can walk it while the driver is still
    // adding notices.
    std::vector<Notice> List()
    {
        std::lock_guard lock(m_mutex);
        return m_list;
    }
    size_t Count(UINT nMessage)
    {
        std::lock_guard lock(m_mutex);
        return std::count_if(m_list.begin(), m_list.end(), [&](const Notice& n) { return n.nMessage == nMessage; });
    }
    // Real time, so that it works under the test clock too.
    bool WaitFor(UINT nMessage, size_t nCount, int nMs = 5000)
    {
        // Sleeps about 1 ms a round, so nMs is roughly the limit in milliseconds. More notices
        // than asked for also count as success; a test that needs an exact number checks Count or
        // List afterwards.
        for (int i = 0; i < nMs; ++i) {
            if (Count(nMessage) >= nCount)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::mutex m_mutex;
    std::vector<Notice> m_list;
};

// Derives the alignment and byte rate so that they agree with the other fields. For 22050 Hz,
// mono, 16 bits, the alignment is 1 * 16 / 8 = 2 and the rate 22050 * 2 = 44100 bytes a second.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits = 16)
{
    WORD align = static_cast<WORD>(channels * bits / 8);
    return { WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0 };
}

// A wave header together with the bytes it points to. hdr.lpData points into data's own storage,
// so the object has to stay alive, and data unresized, while the driver holds the header. The seed
// shifts the pattern: seed 1 starts 31, 38, 45 and seed 2 starts 62, 69, 76, so swapped buffers
// show up in the output.
struct Header {
    explicit Header(size_t nBytes, int nSeed)
        : data(nBytes)
    {
        for (size_t i = 0; i < nBytes; ++i)
            data[i] = static_cast<char>(nSeed * 31 + i * 7);
        hdr.lpData = data.data();
        hdr.dwBufferLength = static_cast<DWORD>(nBytes);
    }
    std::vector<char> data;
    WAVEHDR hdr {};
};

class WaveOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests compare the whole journal and expect a count of zero open devices, so each one
        // starts from a reset.
        ResetWaveOut();
        m_dir = testsupport::ScratchDir();
        m_wav = m_dir + "/played.wav";
        SetDeviceSetting("SPEAKER", "file:" + m_wav);
        SetDeviceSetting("SPEAKER_PACE", "fast");
    }
    void TearDown() override
    {
        // GoogleTest runs this after a failed ASSERT too, so a test that stops halfway does not
        // leave its fake clock or settings to the next one.
        DisableFakeClock();
        ClearDeviceSettings();
        ResetWaveOut();
    }
    HWAVEOUT Open(const WAVEFORMATEX& format, UINT id = 0)
    {
        HWAVEOUT hwo = nullptr;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a handle. After a failure the test goes on with whatever hwo holds.
        EXPECT_EQ(waveOutOpen(&hwo, id, &format, reinterpret_cast<DWORD_PTR>(&Notices::Callback),
                              reinterpret_cast<DWORD_PTR>(&m_notices), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return hwo;
    }
    // The driver has taken every header written so far and waits for them to play.
    static void WaitUntilDriverWaits()
    {
        // The wait is in real time because the fake clock stands still until a test moves it. A
        // failed ASSERT here leaves only this helper, not the test that called it.
        for (int i = 0; i < 5000 && TimedWaiterCount() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(TimedWaiterCount(), 0);
    }
    std::vector<unsigned char> PlayedSamples()
    {
        auto bytes = testsupport::ReadFileBytes(m_wav);
        // Drops the 44 bytes of header in front of the samples: a file of 4278 bytes gives 4234. A
        // shorter file gives an empty result instead of an iterator past the end.
        return bytes.size() < 44 ? std::vector<unsigned char>() : std::vector<unsigned char>(bytes.begin() + 44, bytes.end());
    }

    std::string m_dir;
    std::string m_wav;
    Notices m_notices;
};

TEST_F(WaveOut, NoticesComeFromTheDriverThreadInOrderAndTheFileHoldsWhatPlayed)
{
    HWAVEOUT hwo = Open(Pcm(22050, 1));
    ASSERT_TRUE(m_notices.WaitFor(WOM_OPEN, 1));
    // The middle header is empty on purpose: it adds no sound but must still be returned, in its
    // turn.
    Header a(3000, 1), b(0, 2), c(1234, 3);
    for (Header* h : { &a, &b, &c }) {
        ASSERT_EQ(waveOutPrepareHeader(hwo, &h->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        // An exact comparison, so any flag besides WHDR_PREPARED fails too.
        EXPECT_EQ(h->hdr.dwFlags, WHDR_PREPARED);
    }
    for (Header* h : { &a, &b, &c })
        ASSERT_EQ(waveOutWrite(hwo, &h->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_TRUE(m_notices.WaitFor(WOM_DONE, 3));
    for (Header* h : { &a, &b, &c }) {
        EXPECT_EQ(h->hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
        EXPECT_EQ(waveOutUnprepareHeader(hwo, &h->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    // The close notice is the last one, so after this wait the list is complete and its exact size
    // can be checked.
    ASSERT_TRUE(m_notices.WaitFor(WOM_CLOSE, 1));

    auto list = m_notices.List();
    ASSERT_EQ(list.size(), 5u);
    std::vector<UINT> messages;
    for (const auto& n : list) {
        messages.push_back(n.nMessage);
        EXPECT_NE(n.nThread, GetCurrentThreadId());
    }
    EXPECT_EQ(messages, (std::vector<UINT> { WOM_OPEN, WOM_DONE, WOM_DONE, WOM_DONE, WOM_CLOSE }));
    EXPECT_EQ(list[1].pHeader, &a.hdr);
    EXPECT_EQ(list[2].pHeader, &b.hdr);
    EXPECT_EQ(list[3].pHeader, &c.hdr);

    // The empty header adds nothing, so the file must hold 3000 + 1234 = 4234 bytes with no gap
    // between them.
    std::vector<unsigned char> expected(a.data.begin(), a.data.end());
    expected.insert(expected.end(), c.data.begin(), c.data.end());
    EXPECT_EQ(PlayedSamples(), expected);
    EXPECT_EQ(testsupport::RunCommand("soxi -r " + testsupport::Quote(m_wav)).out, "22050\n");
    EXPECT_EQ(testsupport::RunCommand("soxi -c " + testsupport::Quote(m_wav)).out, "1\n");
    EXPECT_EQ(OpenWaveOutCount(), 0);
    // The header is no longer prepared either, yet the error is the one for the handle: a closed
    // handle is reported first.
    EXPECT_EQ(waveOutWrite(hwo, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, CloseFromTheOpenNoticeIsAllowed)
{
    // The open notice can come before waveOutOpen has returned; the close it makes runs
    // on the driver thread and so must not wait for that thread to end.
    struct Closer {
        Notices notices;
        // Starts as an error, so the check below fails if the close never ran. It is atomic
        // because the driver's thread writes it and the test's thread reads it.
        std::atomic<MMRESULT> nResult { MMSYSERR_ERROR };
        static void Proc(void* hDevice, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2)
        {
            // The instance here is the Closer, so its inner Notices has to be passed on explicitly
            // when the notice is forwarded for recording.
            auto* self = reinterpret_cast<Closer*>(dwInstance);
            if (uMsg == WOM_OPEN)
                self->nResult = waveOutClose(static_cast<HWAVEOUT>(hDevice));
            Notices::Callback(hDevice, uMsg, reinterpret_cast<DWORD_PTR>(&self->notices), dwParam1, dwParam2);
        }
    };
    // Whether the notice comes before or after waveOutOpen returns depends on thread timing;
    // several rounds give both orders a chance.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Closer closer;
        HWAVEOUT hwo = nullptr;
        WAVEFORMATEX format = Pcm(8000, 1);
        ASSERT_EQ(waveOutOpen(&hwo, 0, &format, reinterpret_cast<DWORD_PTR>(&Closer::Proc), reinterpret_cast<DWORD_PTR>(&closer),
                              CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        ASSERT_TRUE(closer.notices.WaitFor(WOM_CLOSE, 1));
        EXPECT_EQ(closer.nResult.load(), MMSYSERR_NOERROR);
        EXPECT_EQ(closer.notices.Count(WOM_OPEN), 1u);
        // Pause serves as a probe: the handle that waveOutOpen gave must already be dead, since
        // the callback closed it.
        EXPECT_EQ(waveOutPause(hwo), MMSYSERR_INVALHANDLE);
    }
    EXPECT_EQ(OpenWaveOutCount(), 0);
}

TEST_F(WaveOut, OpenChecksFormatDeviceAndCallback)
{
    // Each refused format breaks one rule and keeps the rest consistent. Three channels, for
    // instance, still get alignment 6 and 48000 bytes a second from Pcm. The last two are written
    // by hand: mono 16-bit needs alignment 2, not 4, and 8000 Hz then needs 16000 bytes a second,
    // not 8000.
    struct Case {
        const char* name;
        WAVEFORMATEX format;
        MMRESULT expected;
    } cases[] = {
        { "8-bit stereo", Pcm(8000, 2, 8), MMSYSERR_NOERROR },
        { "not PCM", { 2, 1, 8000, 16000, 2, 16, 0 }, WAVERR_BADFORMAT },
        { "three channels", Pcm(8000, 3), WAVERR_BADFORMAT },
        { "24 bits", Pcm(8000, 1, 24), WAVERR_BADFORMAT },
        { "wrong alignment", { WAVE_FORMAT_PCM, 1, 8000, 16000, 4, 16, 0 }, WAVERR_BADFORMAT },
        { "wrong byte rate", { WAVE_FORMAT_PCM, 1, 8000, 8000, 2, 16, 0 }, WAVERR_BADFORMAT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWAVEOUT hwo = nullptr;
        EXPECT_EQ(waveOutOpen(&hwo, 0, &c.format, 0, 0, WAVE_FORMAT_QUERY), c.expected);
        // A query only asks about the format, so no device may be left open even when the answer
        // is yes.
        EXPECT_EQ(OpenWaveOutCount(), 0);
    }
    WAVEFORMATEX format = Pcm(44100, 2);
    HWAVEOUT hwo = nullptr;
    // The format is valid in these three calls, so each error comes from the device number, the
    // callback type or the null callback function.
    EXPECT_EQ(waveOutOpen(&hwo, 1, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&hwo, 0, &format, 1, 0, CALLBACK_WINDOW), MMSYSERR_INVALFLAG);
    EXPECT_EQ(waveOutOpen(&hwo, 0, &format, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);

    // An event callback is signalled at each notice.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    // The event resets itself when a wait succeeds. This wait uses up the open signal, so the one
    // after waveOutClose can be met only by a new signal.
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    // The event is released only after the close notice has signalled it, as the driver uses the
    // handle until then.
    CloseHandle(event);

    WAVEOUTCAPSW caps {};
    ASSERT_EQ(waveOutGetDevCapsW(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::u16string(caps.szPname), u"Vireko speaker (file)");
    EXPECT_EQ(waveOutGetDevCapsW(1, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveOut, QueuedHeadersBlockUnprepareAndCloseUntilResetReturnsThem)
{
    // Replaces the fixture's fast pace before the device opens; at fast pace the headers could be
    // finished before the refusals below are checked.
    SetDeviceSetting("SPEAKER_PACE", "realtime");
    EnableFakeClock(1000);
    HWAVEOUT hwo = Open(Pcm(8000, 1));
    // At 8000 Hz, mono, 16 bits, a millisecond takes 16 bytes, so each 1600-byte header lasts 100
    // ms.
    Header a(1600, 1), b(1600, 2), unprepared(10, 3);
    EXPECT_EQ(waveOutWrite(hwo, &unprepared.hdr, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    for (Header* h : { &a, &b }) {
        waveOutPrepareHeader(hwo, &h->hdr, sizeof(WAVEHDR));
        ASSERT_EQ(waveOutWrite(hwo, &h->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // A header already in the queue cannot be queued again, unprepared or left behind by a close;
    // all three calls give the same error.
    EXPECT_EQ(waveOutWrite(hwo, &a.hdr, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(hwo, &a.hdr, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(hwo), WAVERR_STILLPLAYING);

    WaitUntilDriverWaits();
    AdvanceClock(50); // half of the first header has played
    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    // The flags are read without waiting for a notice: the reset must have returned both headers
    // by the time it comes back.
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(b.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(hwo, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Only the first header was unprepared. A close needs the queue to be empty, not every header
    // to be unprepared.
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    ASSERT_TRUE(m_notices.WaitFor(WOM_CLOSE, 1));
    EXPECT_EQ(m_notices.Count(WOM_DONE), 2u);
    // 50 ms at 16 bytes a millisecond is 800 bytes: half of the first header and nothing of the
    // second.
    EXPECT_EQ(PlayedSamples(), std::vector<unsigned char>(a.data.begin(), a.data.begin() + 800));
    // The entry for an open gives the device, then rate/channels/bits. The close that was refused
    // leaves no entry.
    EXPECT_EQ(WaveOutJournal(), (std::vector<std::string> { "open 0 8000/1/16", "reset", "close 0" }));
}

TEST_F(WaveOut, RealTimePlaybackFollowsTheClockAndStopsWhilePaused)
{
    SetDeviceSetting("SPEAKER_PACE", "realtime");
    EnableFakeClock(0);
    HWAVEOUT hwo = Open(Pcm(8000, 1)); // 16 bytes a millisecond
    Header a(1600, 1), b(1600, 2);
    for (Header* h : { &a, &b }) {
        waveOutPrepareHeader(hwo, &h->hdr, sizeof(WAVEHDR));
        waveOutWrite(hwo, &h->hdr, sizeof(WAVEHDR));
    }
    WaitUntilDriverWaits();
    // 99 ms is 1584 of the 1600 bytes, so the header must not be returned yet. The next
    // millisecond completes it.
    AdvanceClock(99);
    // A check that nothing happens: 20 ms of real time gives the driver a chance to send a notice
    // too early.
    EXPECT_FALSE(m_notices.WaitFor(WOM_DONE, 1, 20));
    AdvanceClock(1);
    ASSERT_TRUE(m_notices.WaitFor(WOM_DONE, 1));
    AdvanceClock(30);
    ASSERT_EQ(waveOutPause(hwo), MMSYSERR_NOERROR);
    // The second header has played 30 ms. The 5000 ms that pass during the pause must not count
    // towards its 100.
    AdvanceClock(5000);
    EXPECT_FALSE(m_notices.WaitFor(WOM_DONE, 2, 20));
    EXPECT_EQ(b.hdr.dwFlags & WHDR_DONE, 0u);
    ASSERT_EQ(waveOutRestart(hwo), MMSYSERR_NOERROR);
    // 30 ms before the pause and 69 after it make 99, one short of the end; the last step brings
    // it to 100.
    AdvanceClock(69);
    EXPECT_FALSE(m_notices.WaitFor(WOM_DONE, 2, 20));
    AdvanceClock(1);
    ASSERT_TRUE(m_notices.WaitFor(WOM_DONE, 2));
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    ASSERT_TRUE(m_notices.WaitFor(WOM_CLOSE, 1));
    // All 3200 bytes must be there once and in order, so the pause neither dropped nor repeated
    // any sound.
    std::vector<unsigned char> expected(a.data.begin(), a.data.end());
    expected.insert(expected.end(), b.data.begin(), b.data.end());
    EXPECT_EQ(PlayedSamples(), expected);
}

TEST_F(WaveOut, VolumeBelongsToTheDeviceAndOutlivesItsHandles)
{
    DWORD volume = 0;
    // A null handle is accepted here and reads the volume while nothing is open.
    ASSERT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0xFFFFFFFFu);
    HWAVEOUT hwo = Open(Pcm(8000, 1));
    // The two halves differ, so swapping the channels would show: the low word, 0x8000, is the
    // left one and the high word, 0x4000, the right.
    ASSERT_EQ(waveOutSetVolume(hwo, 0x40008000), MMSYSERR_NOERROR);
    waveOutClose(hwo);
    hwo = Open(Pcm(8000, 1));
    ASSERT_EQ(waveOutGetVolume(hwo, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x40008000u);
    waveOutClose(hwo);
    EXPECT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(7), 0), MMSYSERR_INVALHANDLE);
    auto journal = WaveOutJournal();
    // One set gives one entry, with the device number and the value in hex; closing and reopening
    // do not repeat it.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "volume 0 40008000"), 1);
}

TEST_F(WaveOut, RefusingDevicesAndSilentDriversForTests)
{
    // Three devices, with a mask whose set bits refuse devices 0 and 1. With the flags given here,
    // done notices still arrive but open and close notices do not.
    SetWaveOutTestOptions({ 3, 0b011, true, false, true });
    EXPECT_EQ(waveOutGetNumDevs(), 3u);
    WAVEFORMATEX format = Pcm(8000, 1);
    HWAVEOUT hwo = nullptr;
    EXPECT_EQ(waveOutOpen(&hwo, 1, &format, reinterpret_cast<DWORD_PTR>(&Notices::Callback),
                          reinterpret_cast<DWORD_PTR>(&m_notices), CALLBACK_FUNCTION),
              MMSYSERR_ALLOCATED);
    // The mapper tries the devices in order: 0 and 1 refuse, and 2 opens. The journal below shows
    // these two refusals after the one from the direct attempt on device 1.
    hwo = Open(format, WAVE_MAPPER);
    Header a(100, 1);
    waveOutPrepareHeader(hwo, &a.hdr, sizeof(WAVEHDR));
    waveOutWrite(hwo, &a.hdr, sizeof(WAVEHDR));
    ASSERT_TRUE(m_notices.WaitFor(WOM_DONE, 1));
    waveOutClose(hwo);
    EXPECT_FALSE(m_notices.WaitFor(WOM_CLOSE, 1, 50));
    EXPECT_EQ(m_notices.Count(WOM_OPEN), 0u);
    EXPECT_EQ(WaveOutJournal(),
              (std::vector<std::string> { "refused 1", "refused 0", "refused 1", "open 2 8000/1/16", "close 2" }));
}

TEST_F(WaveOut, SdlBackendPlaysTheQueuedBytes)
{
    // SDL's disk driver writes what reaches the "device" into a file, in real time.
    std::string disk = m_dir + "/sdl.raw";
    // The variables must be in place before the device opens, since SDL picks its driver and
    // output file from them.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    SetDeviceSetting("SPEAKER", "sdl");
    HWAVEOUT hwo = Open(Pcm(16000, 1));
    ASSERT_NE(hwo, nullptr);
    ASSERT_TRUE(m_notices.WaitFor(WOM_OPEN, 1));
    Header a(6400, 5), b(6400, 9); // 0.2 s each
    for (Header* h : { &a, &b }) {
        waveOutPrepareHeader(hwo, &h->hdr, sizeof(WAVEHDR));
        waveOutWrite(hwo, &h->hdr, sizeof(WAVEHDR));
    }
    ASSERT_TRUE(m_notices.WaitFor(WOM_DONE, 2));
    // Index 0 is the open notice, so the first returned header is at index 1.
    EXPECT_EQ(m_notices.List()[1].pHeader, &a.hdr);
    waveOutClose(hwo);
    ASSERT_TRUE(m_notices.WaitFor(WOM_CLOSE, 1));
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    auto written = testsupport::ReadFileBytes(disk);
    std::vector<char> expected(a.data);
    expected.insert(expected.end(), b.data.begin(), b.data.end());
    // Searches instead of comparing whole files, as the device may write silence around the sound.
    // The two buffers must still follow each other without a gap. The cast matters where char is
    // signed: byte 0xF0 would otherwise compare as -16 against 240.
    auto found = std::search(written.begin(), written.end(), expected.begin(), expected.end(),
                             [](unsigned char x, char y) { return x == static_cast<unsigned char>(y); });
    EXPECT_NE(found, written.end()) << "the disk file has " << written.size() << " bytes";
}

} // namespace
