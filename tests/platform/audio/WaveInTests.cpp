/*
 * Tests the waveIn functions with sound files acting as microphones, and once with SDL's disk
 * driver. A test makes its sound with sox, points the device settings at it, opens a device,
 * queues buffers, starts it and compares the recorded bytes with the samples sox reads from the
 * same file. Notices arrive on another thread and are gathered under a lock, so tests wait for a
 * number of them before looking at the buffers. That number includes the open notice, which puts
 * the first data notice at index 1. The pacing tests replace real time with a clock they move by
 * hand.
 */
#include "platform/audio/wave.h"

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using testsupport::Quote;
using testsupport::RunCommand;

namespace {

// The format options stand before the path, so sox applies them to the file it writes; -n tells it
// there is no input file. The function returns void because ASSERT_EQ leaves it with a plain
// return.
void MakeSound(const std::string& path, const std::string& format, const std::string& synth)
{
    ASSERT_EQ(RunCommand("sox -n " + format + " " + Quote(path) + " synth " + synth).nStatus, 0) << path;
}

// The samples of a sound file as sox reads them: signed 16-bit little-endian.
std::vector<unsigned char> RawSamples(const std::string& path)
{
    // Raw output has no header, so byte 0 is the first sample and tests can work out positions
    // from bytes alone.
    auto result = RunCommand("sox " + Quote(path) + " -e signed -b 16 -L -t raw - 2>/dev/null");
    EXPECT_EQ(result.nStatus, 0);
    return std::vector<unsigned char>(result.out.begin(), result.out.end());
}

// One channel of 16 bits makes 2 bytes a sample, and 8000 samples a second make 16000 bytes a
// second. A variant with another rate has to change both numbers, or the format contradicts
// itself.
constexpr WAVEFORMATEX MONO_8K { WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0 };

// What a device's callback saw, in order.
struct Notice {
    UINT nMessage;
    // Compared by address with the headers a test queued, which shows which buffer a WIM_DATA
    // notice returns.
    WAVEHDR* pHeader;
    // Lets a test check that the callback did not run on the test's own thread.
    std::thread::id thread;
};

// Collects notices from the driver's thread for the test's thread. The driver holds this object's
// address as its instance value, so the log must stay in place until the device is closed. Both
// lists grow together under the lock: entry k of each comes from the same call.
class NoticeLog {
public:
    // Static because the API takes a plain function pointer; the object comes back through
    // dwInstance, where Open put it.
    static void CALLBACK_Proc(void* hDevice, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<NoticeLog*>(dwInstance);
        std::lock_guard lock(self->m_mutex);
        self->m_devices.push_back(hDevice);
        self->m_notices.push_back({ uMsg, reinterpret_cast<WAVEHDR*>(dwParam1), std::this_thread::get_id() });
        self->m_changed.notify_all();
    }

    // Waits (real time, bounded) until n notices arrived.
    bool WaitFor(size_t n)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested under the lock before any waiting, so notices that arrived
        // earlier count too. More than n also satisfies it, which is why tests that need an exact
        // number check the size separately.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_notices.size() >= n; });
    }
    std::vector<Notice> Notices()
    {
        // The caller gets a copy made under the lock and can go through it while the driver adds
        // more.
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    std::vector<void*> Devices()
    {
        std::lock_guard lock(m_mutex);
        return m_devices;
    }
    size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_notices.size();
    }

    // The log is in place from the open on, so the open notice is recorded as well and takes index
    // 0.
    MMRESULT Open(HWAVEIN* phwi, UINT nDevice = 0, const WAVEFORMATEX& format = MONO_8K)
    {
        return waveInOpen(phwi, nDevice, &format, reinterpret_cast<DWORD_PTR>(&CALLBACK_Proc),
                          reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Notice> m_notices;
    std::vector<void*> m_devices;
};

// Owns both the headers and the memory they point to. The pointers are set once in the
// constructor, so the storage must not be resized afterwards, and a copy of this object would have
// headers leading into the original's storage.
struct Buffers {
    // The bytes start as 'x' rather than 0, so a part the driver never wrote cannot pass for
    // recorded silence.
    explicit Buffers(size_t nCount, DWORD nLength = 4000)
        : storage(nCount, std::vector<char>(nLength, 'x'))
        , headers(nCount)
    {
        for (size_t i = 0; i < nCount; ++i) {
            headers[i].lpData = storage[i].data();
            headers[i].dwBufferLength = nLength;
        }
    }
    // Prepares every header and hands it to the device, in order.
    void QueueAll(HWAVEIN hwi)
    {
        for (WAVEHDR& header : headers) {
            // Preparing has to come first, as the device refuses an unprepared header. A failed
            // assertion only leaves this function, so callers wrap the call in
            // ASSERT_NO_FATAL_FAILURE to stop the test too.
            ASSERT_EQ(waveInPrepareHeader(hwi, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            ASSERT_EQ(waveInAddBuffer(hwi, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
    }
    // The number n must not exceed the buffer's length, since the range is not checked. After a
    // stop, pass only the bytes recorded.
    std::vector<unsigned char> Bytes(size_t i, size_t n) const
    {
        return std::vector<unsigned char>(storage[i].begin(), storage[i].begin() + static_cast<long>(n));
    }
    std::vector<std::vector<char>> storage;
    std::vector<WAVEHDR> headers;
};

class WaveIn : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The clock, the mute and the settings are shared by the whole process. Googletest runs
        // this after a failed assertion too, so a test that stops halfway does not pass them on to
        // the next one.
        platform::testing::DisableFakeClock();
        platform::testing::MuteWaveInDrivers(false);
        platform::testing::ClearDeviceSettings();
    }
    void UseFiles(const std::string& files, const char* pace)
    {
        // A comma separates several files and each becomes a device, numbered from 0 in that
        // order. The pace is "fast", "realtime" or a speed factor such as "4".
        platform::testing::SetDeviceSetting("MIC", "file:" + files);
        platform::testing::SetDeviceSetting("MIC_PACE", std::string(pace));
    }
    // Waits (real time, bounded) until the driver sits in a timed wait on the test clock.
    static bool DriverWaiting()
    {
        // At most 10000 looks 1 ms apart, about ten seconds. Tests call this before moving the
        // clock, so that the driver is already waiting when the time passes.
        for (int i = 0; i < 10000; ++i) {
            if (platform::testing::TimedWaiterCount() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void SetUp() override { m_dir = testsupport::ScratchDir(); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

std::vector<unsigned char> Slice(const std::vector<unsigned char>& bytes, size_t nFrom, size_t nCount)
{
    // Positions past the end stay 0, which is silence in signed samples and matches what the file
    // microphone delivers there. From 4800 bytes, a slice of 4000 at 4000 has 800 bytes of sound
    // and 3200 zeros; one at 8000 is all zeros.
    std::vector<unsigned char> slice(nCount, 0);
    for (size_t i = 0; i < nCount && nFrom + i < bytes.size(); ++i)
        slice[i] = bytes[nFrom + i];
    return slice;
}

} // namespace

TEST_F(WaveIn, FileMicrophoneFillsBuffersInOrderAndSendsNoticesFromItsOwnThread)
{
    // 0.3 s: the second buffer holds the file's last 800 bytes, then silence.
    std::string mic = Path("mic.wav");
    MakeSound(mic, "-r 8000 -c 1 -b 16", "0.3 sine 440 gain -3");
    auto samples = RawSamples(mic);
    // 0.3 s at 16000 bytes a second. The size matters because the expected contents of the second
    // and third buffers depend on where the file ends.
    ASSERT_EQ(samples.size(), 4800u);
    UseFiles(mic, "fast");

    EXPECT_EQ(waveInGetNumDevs(), 1u);
    NoticeLog log;
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(log.Open(&hwi), MMSYSERR_NOERROR);
    ASSERT_NE(hwi, nullptr);
    Buffers buffers(3);
    for (WAVEHDR& header : buffers.headers) {
        ASSERT_EQ(waveInPrepareHeader(hwi, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(GetWaveHeaderFlags(&header), WHDR_PREPARED);
        ASSERT_EQ(waveInAddBuffer(hwi, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        // Queueing adds WHDR_INQUEUE to the prepared flag; when the buffer comes back, WHDR_DONE
        // has taken its place.
        EXPECT_EQ(GetWaveHeaderFlags(&header), WHDR_PREPARED | WHDR_INQUEUE);
    }
    // Nothing is recorded before the start.
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_EQ(buffers.headers[0].dwBytesRecorded, 0u);
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    // The open notice and three data notices. No buffer is queued after the third, so the number
    // stays at four and can be checked exactly.
    ASSERT_TRUE(log.WaitFor(4));

    auto notices = log.Notices();
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].nMessage, WIM_OPEN);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notices[i + 1].nMessage, WIM_DATA);
        EXPECT_EQ(notices[i + 1].pHeader, &buffers.headers[i]);
        // The end of the file does not shorten a buffer: each one is reported full, with silence
        // making up the rest.
        EXPECT_EQ(buffers.headers[i].dwBytesRecorded, 4000u);
        EXPECT_EQ(GetWaveHeaderFlags(&buffers.headers[i]), WHDR_PREPARED | WHDR_DONE);
        EXPECT_EQ(buffers.Bytes(i, 4000), Slice(samples, i * 4000, 4000));
    }
    for (const Notice& notice : notices)
        EXPECT_NE(notice.thread, std::this_thread::get_id());
    for (void* hDevice : log.Devices())
        EXPECT_EQ(hDevice, hwi);

    // A buffer handed back again is filled afresh from where the sound is now.
    ASSERT_EQ(waveInUnprepareHeader(hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Unpreparing takes away the prepared flag alone and leaves WHDR_DONE, so the header cannot be
    // queued again until it is prepared.
    EXPECT_EQ(GetWaveHeaderFlags(&buffers.headers[0]), WHDR_DONE);
    EXPECT_EQ(waveInAddBuffer(hwi, &buffers.headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    ASSERT_EQ(waveInPrepareHeader(hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.WaitFor(5));
    // The device is still running, so no second start is needed. The three buffers before took
    // 12000 bytes, well past the file's 4800, so silence must replace the sound this buffer held.
    EXPECT_EQ(buffers.Bytes(0, 4000), std::vector<unsigned char>(4000, 0));

    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
    // The close waits for the driver, whose last word is the close notice.
    notices = log.Notices();
    // Open, four data notices and close. The reset adds none, as no buffer was queued at that
    // point.
    ASSERT_EQ(notices.size(), 6u);
    EXPECT_EQ(notices[5].nMessage, WIM_CLOSE);
    EXPECT_NE(notices[5].thread, std::this_thread::get_id());
    EXPECT_EQ(waveInAddBuffer(hwi, &buffers.headers[1], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(hwi), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveIn, DevicesRefuseFormatsTheyDoNotRecordAndTheMapperFindsOne)
{
    std::string stereo = Path("stereo44k.wav");
    std::string mono = Path("mono8k.wav");
    MakeSound(stereo, "-r 44100 -c 2 -b 16", "0.1 sine 440");
    MakeSound(mono, "-r 8000 -c 1 -b 16", "0.5 sine 1000");
    // The stereo file comes first so that the mapper has a device to pass over before it reaches
    // one that fits.
    UseFiles(stereo + "," + mono, "fast");

    ASSERT_EQ(waveInGetNumDevs(), 2u);
    WAVEINCAPSW caps {};
    ASSERT_EQ(waveInGetDevCapsW(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(platform::Utf16ToUtf8(caps.szPname), "File stereo44k.wav");
    EXPECT_EQ(caps.wChannels, 2);
    ASSERT_EQ(waveInGetDevCapsW(1, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(platform::Utf16ToUtf8(caps.szPname), "File mono8k.wav");
    EXPECT_EQ(waveInGetDevCapsW(2, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
    // A size one byte short of the structure is refused.
    EXPECT_EQ(waveInGetDevCapsW(0, &caps, sizeof(caps) - 1), MMSYSERR_INVALPARAM);

    NoticeLog log;
    HWAVEIN hwi = nullptr;
    EXPECT_EQ(log.Open(&hwi, 0), WAVERR_BADFORMAT);
    // A refused open leaves the caller's handle as it was.
    EXPECT_EQ(hwi, nullptr);
    EXPECT_EQ(log.Open(&hwi, 2), MMSYSERR_BADDEVICEID);
    WAVEFORMATEX wrongRate = MONO_8K;
    // Only the rate and the byte rate that follows from it differ from the file's format, so the
    // refusal comes from the rate and not from a contradiction within the format.
    wrongRate.nSamplesPerSec = 16000;
    wrongRate.nAvgBytesPerSec = 32000;
    EXPECT_EQ(log.Open(&hwi, 1, wrongRate), WAVERR_BADFORMAT);
    // A query only asks whether the format would do and opens nothing, so it needs no place for a
    // handle.
    EXPECT_EQ(waveInOpen(nullptr, 1, &MONO_8K, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInOpen(nullptr, 0, &MONO_8K, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    // The handset's window and thread callbacks have no queue to post to here.
    EXPECT_EQ(waveInOpen(&hwi, 1, &MONO_8K, 1, 0, CALLBACK_WINDOW), MMSYSERR_INVALFLAG);
    EXPECT_EQ(waveInOpen(&hwi, 1, &MONO_8K, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
    // Neither the refused opens nor the queries may have called back.
    EXPECT_EQ(log.Count(), 0u);

    // The mapper passes over the stereo device and records the mono file.
    ASSERT_EQ(log.Open(&hwi, WAVE_MAPPER), MMSYSERR_NOERROR);
    Buffers buffers(1);
    ASSERT_NO_FATAL_FAILURE(buffers.QueueAll(hwi));
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(buffers.Bytes(0, 4000), Slice(RawSamples(mono), 0, 4000));
    EXPECT_EQ(waveInUnprepareHeader(hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // No reset is needed before this close, because the only buffer has already come back and
    // nothing is queued.
    EXPECT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
}

TEST_F(WaveIn, NoMicrophoneOrAnUnreadableFileGivesClearErrors)
{
    NoticeLog log;
    HWAVEIN hwi = nullptr;
    platform::testing::SetDeviceSetting("MIC", std::string("none"));
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    EXPECT_EQ(log.Open(&hwi, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(log.Open(&hwi, WAVE_MAPPER), MMSYSERR_NODRIVER);

    // The capture has to exist before the setting is read, or the message about the unknown value
    // would be missed.
    platform::testing::DebugCapture capture;
    platform::testing::SetDeviceSetting("MIC", std::string("microphone"));
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    EXPECT_TRUE(capture.Contains("VIREKO_MIC \"microphone\"")) << capture.Text();

    std::string garbage = Path("garbage.wav");
    std::vector<unsigned char> text(1000, 0x41);
    ASSERT_TRUE(testsupport::WriteFileBytes(garbage, text.data(), text.size()));
    UseFiles(garbage + "," + Path("absent.wav"), "fast");
    // Both names count as devices although neither can be recorded from; the failure shows at the
    // open, with the reason in the debug output.
    EXPECT_EQ(waveInGetNumDevs(), 2u);
    EXPECT_EQ(log.Open(&hwi, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(log.Open(&hwi, 1), MMSYSERR_NODRIVER);
    EXPECT_TRUE(capture.Contains("garbage.wav is not a RIFF WAVE file")) << capture.Text();
    EXPECT_TRUE(capture.Contains("absent.wav: No such file")) << capture.Text();
    EXPECT_EQ(log.Count(), 0u);

    EXPECT_EQ(waveInStart(nullptr), MMSYSERR_INVALHANDLE);
    // The address of the log is not null but belongs to no wave device, so the handle has to be
    // refused by more than a null check.
    EXPECT_EQ(waveInReset(reinterpret_cast<HWAVEIN>(&log)), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveIn, FileMicrophoneIsPacedByTheClock)
{
    std::string mic = Path("mic.wav");
    MakeSound(mic, "-r 8000 -c 1 -b 16", "2 sine 440");
    auto samples = RawSamples(mic);
    UseFiles(mic, "realtime");
    // The test clock is switched on before the open, so the device never measures by real time.
    platform::testing::EnableFakeClock(1000);

    NoticeLog log;
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(log.Open(&hwi), MMSYSERR_NOERROR);
    Buffers buffers(2);
    ASSERT_NO_FATAL_FAILURE(buffers.QueueAll(hwi));
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.WaitFor(1));

    // 4000 bytes are 250 ms of sound at 16000 bytes a second.
    ASSERT_TRUE(DriverWaiting());
    platform::testing::AdvanceClock(249);
    // After 249 ms only 3984 of the 4000 bytes are due, so the buffer must not be done; the next
    // millisecond brings the last 16.
    EXPECT_EQ(GetWaveHeaderFlags(&buffers.headers[0]) & WHDR_DONE, 0u);
    platform::testing::AdvanceClock(1);
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(log.Notices()[1].pHeader, &buffers.headers[0]);
    EXPECT_EQ(buffers.Bytes(0, 4000), Slice(samples, 0, 4000));

    // Stop hands back what the running buffer holds by now; empty buffers stay queued.
    ASSERT_TRUE(DriverWaiting());
    platform::testing::AdvanceClock(100);
    ASSERT_EQ(waveInStop(hwi), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.WaitFor(3));
    // 100 ms at 16 bytes a millisecond.
    EXPECT_EQ(buffers.headers[1].dwBytesRecorded, 1600u);
    EXPECT_EQ(buffers.Bytes(1, 1600), Slice(samples, 4000, 1600));

    // Time while stopped records nothing; the restart goes on where the sound stopped.
    platform::testing::AdvanceClock(5000);
    // Both headers are still prepared from QueueAll, so they can be queued again directly.
    ASSERT_EQ(waveInAddBuffer(hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(hwi, &buffers.headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // With buffers queued, both calls are refused and change nothing: the same device starts and
    // records right after.
    EXPECT_EQ(waveInClose(hwi), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(hwi, &buffers.headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    ASSERT_TRUE(DriverWaiting());
    platform::testing::AdvanceClock(250);
    ASSERT_TRUE(log.WaitFor(4));
    // The first buffer took 4000 bytes and the stopped one 1600, so the sound goes on at 5600. The
    // 5000 ms spent stopped do not count.
    EXPECT_EQ(buffers.Bytes(0, 4000), Slice(samples, 5600, 4000));

    // Reset hands every buffer back at once, so the device closes right after.
    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    EXPECT_EQ(GetWaveHeaderFlags(&buffers.headers[1]), WHDR_PREPARED | WHDR_DONE);
    // The clock has not moved since the other buffer was filled, so this one comes back empty.
    EXPECT_EQ(buffers.headers[1].dwBytesRecorded, 0u);
    ASSERT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
    auto notices = log.Notices();
    // Open, the two buffers of the first run, the two of the second, and close.
    ASSERT_EQ(notices.size(), 6u);
    EXPECT_EQ(notices[4].pHeader, &buffers.headers[1]);
    EXPECT_EQ(notices[5].nMessage, WIM_CLOSE);
}

TEST_F(WaveIn, SpeedFactorShortensThePacing)
{
    std::string mic = Path("mic.wav");
    MakeSound(mic, "-r 8000 -c 1 -b 16", "1 sine 440");
    UseFiles(mic, "4");
    platform::testing::EnableFakeClock(0);

    NoticeLog log;
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(log.Open(&hwi), MMSYSERR_NOERROR);
    Buffers buffers(1);
    ASSERT_NO_FATAL_FAILURE(buffers.QueueAll(hwi));
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    // 250 ms of sound at four times real time: 62.5 ms.
    ASSERT_TRUE(DriverWaiting());
    platform::testing::AdvanceClock(62);
    EXPECT_EQ(GetWaveHeaderFlags(&buffers.headers[0]) & WHDR_DONE, 0u);
    // The buffer's end lies between two steps of the clock. At 62 ms, 62 x 4 x 16 = 3968 bytes are
    // due, still too few; at 63 ms it is 4032, which covers the 4000.
    platform::testing::AdvanceClock(1);
    ASSERT_TRUE(log.WaitFor(2));
    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
}

TEST_F(WaveIn, MutedDriverNeverAnswersAndEventCallbacksAreSet)
{
    std::string mic = Path("mic.wav");
    MakeSound(mic, "-r 8000 -c 1 -b 16", "0.5 sine 440");
    UseFiles(mic, "fast");

    // Muted before the open, so that not even the open notice arrives. The calls themselves must
    // still succeed, and the close must not hang waiting for an answer.
    platform::testing::MuteWaveInDrivers(true);
    NoticeLog log;
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(log.Open(&hwi), MMSYSERR_NOERROR);
    Buffers buffers(1);
    ASSERT_NO_FATAL_FAILURE(buffers.QueueAll(hwi));
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Count(), 0u);
    platform::testing::MuteWaveInDrivers(false);

    // An event callback is set at each notice.
    HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The event resets itself after each successful wait, so the three waits below stand for the
    // open, the data and the close.
    ASSERT_EQ(waveInOpen(&hwi, 0, &MONO_8K, reinterpret_cast<DWORD_PTR>(hEvent), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
    EXPECT_EQ(WaitForSingleObject(hEvent, 10000), WAIT_OBJECT_0);
    // The header is still prepared from the muted device and goes to the new one without another
    // prepare.
    ASSERT_EQ(waveInAddBuffer(hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    EXPECT_EQ(WaitForSingleObject(hEvent, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(buffers.headers[0].dwBytesRecorded, 4000u);
    ASSERT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
    // A time-out of 0 is enough because the close notice has been given by the time waveInClose
    // returns.
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_OBJECT_0);
    CloseHandle(hEvent);
}

TEST_F(WaveIn, CloseFromInsideTheCallbackIsAllowed)
{
    std::string mic = Path("mic.wav");
    MakeSound(mic, "-r 8000 -c 1 -b 16", "0.5 sine 440");
    UseFiles(mic, "fast");
    // The callback gets at the device through this object, so the handle is a member that
    // waveInOpen fills in.
    struct Closer {
        HWAVEIN hwi { nullptr };
        HANDLE hClosed { CreateEventW(nullptr, TRUE, FALSE, nullptr) };
        MMRESULT nResult { MMSYSERR_ERROR };
        static void Proc(void*, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR, DWORD_PTR)
        {
            auto* self = reinterpret_cast<Closer*>(dwInstance);
            // The only buffer has just come back, so nothing is queued and the close is not
            // refused as still playing. The call runs on the driver's own thread, where waiting
            // for that thread to finish would never end.
            if (uMsg == WIM_DATA)
                self->nResult = waveInClose(self->hwi);
            else if (uMsg == WIM_CLOSE)
                SetEvent(self->hClosed);
        }
    } closer;
    Buffers buffers(1);
    // The instance is read by the callback only after the open has returned the handle.
    ASSERT_EQ(waveInOpen(&closer.hwi, 0, &MONO_8K, reinterpret_cast<DWORD_PTR>(&Closer::Proc), reinterpret_cast<DWORD_PTR>(&closer),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    ASSERT_EQ(waveInPrepareHeader(closer.hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(closer.hwi, &buffers.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(closer.hwi), MMSYSERR_NOERROR);
    ASSERT_EQ(WaitForSingleObject(closer.hClosed, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(closer.nResult, MMSYSERR_NOERROR);
    CloseHandle(closer.hClosed);
}

TEST_F(WaveIn, CloseFromTheOpenNoticeIsAllowed)
{
    // The open notice can come before waveInOpen has returned: the callback closes the
    // device it is handed while the open may still be finishing.
    std::string mic = Path("mic.wav");
    MakeSound(mic, "-r 8000 -c 1 -b 16", "0.1 sine 440");
    UseFiles(mic, "fast");
    struct Closer {
        HANDLE hClosed { CreateEventW(nullptr, TRUE, FALSE, nullptr) };
        // Atomic because the callback writes it on the driver's thread and the test reads it on
        // its own.
        std::atomic<MMRESULT> nResult { MMSYSERR_ERROR };
        static void Proc(void* hDevice, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR, DWORD_PTR)
        {
            auto* self = reinterpret_cast<Closer*>(dwInstance);
            // Uses the handle passed to the callback, since the test's hwi may not be filled in
            // yet.
            if (uMsg == WIM_OPEN)
                self->nResult = waveInClose(static_cast<HWAVEIN>(hDevice));
            else if (uMsg == WIM_CLOSE)
                SetEvent(self->hClosed);
        }
    };
    // Whether the notice or the return from waveInOpen comes first can differ from run to run, so
    // twenty rounds give both orders a chance. Each round has its own Closer and thus an event
    // that is not yet set.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        Closer closer;
        HWAVEIN hwi = nullptr;
        ASSERT_EQ(waveInOpen(&hwi, 0, &MONO_8K, reinterpret_cast<DWORD_PTR>(&Closer::Proc), reinterpret_cast<DWORD_PTR>(&closer),
                             CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(WaitForSingleObject(closer.hClosed, 10000), WAIT_OBJECT_0);
        EXPECT_EQ(closer.nResult.load(), MMSYSERR_NOERROR);
        // The open reported success, but the callback has closed the device since, so the returned
        // handle no longer works.
        EXPECT_EQ(waveInStart(hwi), MMSYSERR_INVALHANDLE);
        CloseHandle(closer.hClosed);
    }
}

TEST_F(WaveIn, RealDeviceBackendCapturesThroughSdl)
{
    // SDL's disk driver stands in for a sound card: its one capture device reads raw
    // samples in the format the device was opened with, one block of 512 samples every
    // 64 ms, in real time as a card delivers them. Faster, a driver thread held up on a
    // loaded machine would meet the overrun rule (the oldest sound goes after 2 s of
    // sound not taken) within a fraction of a second.
    std::string raw = Path("sdl-in.raw");
    MakeSound(raw, "-r 8000 -c 1 -b 16 -e signed -L -t raw", "1 sine 330");
    // These variables have to be in place before the first wave call, so that SDL finds the disk
    // driver when it looks for devices.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "64", 1);
    // The file is raw, so its bytes are the samples themselves and need no reading through sox.
    auto samples = testsupport::ReadFileBytes(raw);

    // With no setting, the real device is chosen when there is one.
    platform::testing::SetDeviceSetting("MIC", std::string());
    ASSERT_EQ(waveInGetNumDevs(), 1u);
    platform::testing::SetDeviceSetting("MIC", std::string("sdl"));
    ASSERT_EQ(waveInGetNumDevs(), 1u);
    WAVEINCAPSW caps {};
    ASSERT_EQ(waveInGetDevCapsW(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_FALSE(platform::Utf16ToUtf8(caps.szPname).empty());
    // Consistent in itself, with 3 bytes a sample and 24000 a second, so the refusal is about the
    // 24 bits.
    WAVEFORMATEX s24 { WAVE_FORMAT_PCM, 1, 8000, 24000, 3, 24, 0 };
    EXPECT_EQ(waveInOpen(nullptr, 0, &s24, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);

    NoticeLog log;
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(log.Open(&hwi), MMSYSERR_NOERROR);
    Buffers buffers(2);
    ASSERT_NO_FATAL_FAILURE(buffers.QueueAll(hwi));
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.WaitFor(3));
    EXPECT_EQ(buffers.Bytes(0, 4000), Slice(samples, 0, 4000));
    // A block of 512 samples is 1024 bytes, so a 4000-byte buffer ends inside the fourth block.
    // The second buffer must go on at byte 4000, which shows that the rest of that block is
    // carried over and not dropped.
    EXPECT_EQ(buffers.Bytes(1, 4000), Slice(samples, 4000, 4000));
    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Notices().back().nMessage, WIM_CLOSE);
    // The environment belongs to the whole process, so later tests would otherwise get the disk
    // driver too.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
}
