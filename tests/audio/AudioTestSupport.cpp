/*
 * Gives the audio tests an MP3 source they can feed by hand, and helpers that send sound to a WAV
 * file and measure it against reference samples. The source keeps its position, release limit and
 * pending request under one mutex, so a test can release bytes while another thread reads.
 * UseFileSpeaker goes before playback and ForgetFileSpeaker after it, so that speaker settings,
 * wave-out and power state do not reach the next test.
 */
#include "tests/audio/AudioTestSupport.h"

#include "platform/backends/file/wav_file.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

CTestSource::CTestSource(std::vector<BYTE> data, bool bStreamed)
    : m_data(std::move(data))
    , m_bStreamed(bStreamed)
    , m_hReady(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    // A file is readable as a whole from the start; a stream gives nothing until Release or a
    // request lets bytes out.
    m_nReleased = bStreamed ? 0 : m_data.size();
}

CTestSource::~CTestSource() { CloseHandle(m_hReady); }

DWORD CTestSource::Read(BYTE* pBuffer, DWORD nCount)
{
    std::lock_guard lock(m_mutex);
    size_t available = m_nReleased - m_nPosition;
    size_t n = nCount < available ? nCount : available;
    std::memcpy(pBuffer, m_data.data() + m_nPosition, n);
    m_nPosition += n;
    // Only a short read ends a file: after a read of exactly the last byte IsAtEnd is still false,
    // and the next read, which gets 0 bytes, sets it.
    if (!m_bStreamed && n < nCount)
        m_bEnd = true;
    return static_cast<DWORD>(n);
}

bool CTestSource::IsAtEnd()
{
    std::lock_guard lock(m_mutex);
    return m_bStreamed ? m_nPosition == m_data.size() : m_bEnd;
}

bool CTestSource::IsEmpty()
{
    std::lock_guard lock(m_mutex);
    // A stream read to its last byte is empty and at its end at once, so empty alone does not
    // promise more.
    return m_bStreamed && m_nPosition == m_nReleased;
}

void CTestSource::RequestReady()
{
    std::lock_guard lock(m_mutex);
    ++m_nReadyRequests;
    if (m_nPieceOnRequest > 0 && m_nReleased < m_data.size()) {
        m_nReleased = std::min(m_nReleased + m_nPieceOnRequest, m_data.size());
        SetEvent(m_hReady);
        return;
    }
    m_bReadyRequested = true;
}

void CTestSource::ReleaseOnRequest(size_t nPiece)
{
    std::lock_guard lock(m_mutex);
    m_nPieceOnRequest = nPiece;
}

void CTestSource::Release(size_t nBytes)
{
    std::lock_guard lock(m_mutex);
    // nBytes counts from the start of the data, not from the last release, and must not fall below
    // what was read, because Read subtracts the two unsigned.
    m_nReleased = nBytes < m_data.size() ? nBytes : m_data.size();
    // One request earns one signal; a release that brings nothing unread leaves the request
    // pending.
    if (m_bReadyRequested && m_nReleased > m_nPosition) {
        m_bReadyRequested = false;
        SetEvent(m_hReady);
    }
}

int CTestSource::ReadyRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_nReadyRequests;
}

size_t CTestSource::ReadPosition() const
{
    std::lock_guard lock(m_mutex);
    return m_nPosition;
}

std::string UseFileSpeaker()
{
    platform::testing::ResetWaveOut();
    platform::testing::ResetPower();
    std::string wav = testsupport::ScratchDir() + "/played.wav";
    platform::testing::SetDeviceSetting("SPEAKER", "file:" + wav);
    platform::testing::SetDeviceSetting("SPEAKER_PACE", "fast");
    return wav;
}

void ForgetFileSpeaker()
{
    platform::testing::ClearDeviceSetting("SPEAKER");
    platform::testing::ClearDeviceSetting("SPEAKER_PACE");
    platform::testing::ResetWaveOut();
    platform::testing::ResetPower();
}

std::vector<BYTE> ReadFixture(const char* name)
{
    auto bytes = testsupport::ReadFileBytes(std::string(AUDIO_FIXTURES) + "/" + name);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::vector<int16_t> ReadReference(const std::string& name)
{
    auto bytes = ReadFixture((name + ".ref.raw").c_str());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

testing::AssertionResult IsLengthLikeMpg123(const CFreeFormatFixture& fixture, int64_t nSeconds)
{
    size_t samples = ReadReference(fixture.name).size();
    size_t frame = fixture.samplesPerFrame;
    // With 44100 samples at 44100 Hz and frames of 1152, both 0 and 1 are accepted: 42948 / 44100
    // rounds down to 0, 45252 / 44100 to 1. The min keeps the unsigned subtraction from wrapping
    // when the sound is shorter than a frame.
    int64_t shortest = static_cast<int64_t>((samples - std::min(samples, frame)) / fixture.sampleRate);
    int64_t longest = static_cast<int64_t>((samples + frame) / fixture.sampleRate);
    if (nSeconds >= shortest && nSeconds <= longest)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << nSeconds << " s, where mpg123 decodes " << samples << " samples at "
                                       << fixture.sampleRate << " Hz";
}

std::vector<int16_t> ReadWavSamples(const std::string& path, DWORD* pRate)
{
    platform::wav::Reader reader;
    EXPECT_TRUE(reader.Open(path)) << reader.Error();
    if (pRate)
        *pRate = reader.GetFormat().nSamplesPerSec;
    EXPECT_EQ(reader.GetFormat().nChannels, 1);
    std::vector<int16_t> samples(reader.DataSize() / 2);
    reader.Read(samples.data(), samples.size() * 2);
    return samples;
}

double SignalToNoise(const std::vector<int16_t>& ours, size_t nOurs, const std::vector<int16_t>& reference,
                     size_t nTheirs, size_t nCount)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < nCount && nOurs + i < ours.size() && nTheirs + i < reference.size(); ++i) {
        double r = reference[nTheirs + i];
        double d = ours[nOurs + i] - r;
        signal += r * r;
        noise += d * d;
    }
    // No difference at all would divide by zero, hence the fixed 200, which an empty range gives
    // too; noise a millionth of the signal gives 60.
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

bool WaitUntil(const std::function<bool()>& pred, int nMs)
{
    // Sleeps without pumping messages, so a condition that depends on a player event needs
    // PumpUntil instead.
    for (int i = 0; i < nMs; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

int CPlayerEvents::Count(int32_t nEvent) const
{
    return static_cast<int>(std::count(m_events.begin(), m_events.end(), nEvent));
}
