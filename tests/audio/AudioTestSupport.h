#pragma once
// What the audio tests share: an MP3 source in memory, the fixtures the build made, the
// player events as the UI thread hears them, and ways to compare played sound.
//
// The test source: an MP3 source over bytes in memory. As a file it behaves like the cached-file source (a
// short read marks the end, never empty). Streamed, only the bytes released so far can be
// read, it is empty when they are, and it signals its ready event when asked and more come.

#include "audio/MP3Source.h"
#include "shell/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <mutex>
#include <vector>

class CTestSource : public CMP3Source {
public:
    explicit CTestSource(std::vector<BYTE> data, bool bStreamed = false);
    ~CTestSource() override;

    DWORD Read(BYTE* pBuffer, DWORD nCount) override;
    bool IsAtEnd() override;
    bool IsEmpty() override;
    void RequestReady() override;
    HANDLE GetReadyEvent() override { return m_hReady; }

    // Streamed: makes the first nBytes readable, and signals ready when that was asked.
    void Release(size_t nBytes);
    // Streamed: from now on each request for readiness lets nPiece more bytes out and is
    // answered at once, as a download that the reader always catches up with.
    void ReleaseOnRequest(size_t nPiece);
    int ReadyRequests() const;
    size_t ReadPosition() const;

private:
    std::vector<BYTE> m_data;
    bool m_bStreamed;
    HANDLE m_hReady;
    mutable std::mutex m_mutex;
    size_t m_nPosition { 0 };
    size_t m_nReleased { 0 };
    bool m_bEnd { false };
    bool m_bReadyRequested { false };
    int m_nReadyRequests { 0 };
    size_t m_nPieceOnRequest { 0 };
};

// The build's free-format fixtures (lame --freeformat) and what made them.
struct CFreeFormatFixture {
    const char* name;
    DWORD sampleRate;
    // The bit rate lame was given.
    DWORD kbits;
    DWORD samplesPerFrame;
    // Where the first frame begins: behind the tag and the zero bytes put before it.
    DWORD firstFrame;
};
inline constexpr CFreeFormatFixture FREE_FORMAT_FIXTURES[] = {
    // 1440-byte frames; with padding; mono at MPEG 2, stereo at MPEG 2.5, 2304-byte frames.
    { "free_44s_bare", 44100, 441, 1152, 0 },
    { "free_44s_200", 44100, 200, 1152, 0 },
    { "free_22m_33", 22050, 33, 576, 0 },
    { "free_11s_160", 11025, 160, 576, 0 },
    { "free_8m_256", 8000, 256, 576, 0 },
    // A 1000-byte tag, then 20000 zero bytes.
    { "free_44s_junk", 44100, 441, 1152, 21000 },
    { "free_8m_256_junk", 8000, 256, 576, 21000 },
};
// Whether whole seconds are the fixture's length as mpg123 decodes it, rounded down, give
// or take a frame.
testing::AssertionResult IsLengthLikeMpg123(const CFreeFormatFixture& fixture, int64_t nSeconds);

// Output to the file speaker at full speed, with the wave-out layer and the power
// simulation reset; answers the WAV file's path (in the test's scratch folder).
std::string UseFileSpeaker();
// Forgets the speaker settings and resets the two again.
void ForgetFileSpeaker();

// A file the build made in the fixture folder.
std::vector<BYTE> ReadFixture(const char* name);
// mpg123's decoding of a fixture: mono at the file's rate.
std::vector<int16_t> ReadReference(const std::string& name);
// The mono samples of a WAV file the file speaker wrote.
std::vector<int16_t> ReadWavSamples(const std::string& path, DWORD* pRate = nullptr);
// Signal to noise, in dB, of nCount of our samples from nOurs against the reference's
// from nTheirs.
double SignalToNoise(const std::vector<int16_t>& ours, size_t nOurs, const std::vector<int16_t>& reference,
                     size_t nTheirs, size_t nCount);
// Polls in real time, whatever clock the platform follows.
bool WaitUntil(const std::function<bool()>& pred, int nMs = 10000);

// The player-state channel's events, in the order the UI thread ran them.
class CPlayerEvents : public CEventListener {
public:
    CPlayerEvents() { GetPlayerStateChannel()->Subscribe(this); }
    ~CPlayerEvents() override { GetPlayerStateChannel()->Unsubscribe(this); }
    void OnEvent(void* pPayload) override { m_events.push_back(*static_cast<int32_t*>(pPayload)); }
    int Count(int32_t nEvent) const;

    std::vector<int32_t> m_events;
};
