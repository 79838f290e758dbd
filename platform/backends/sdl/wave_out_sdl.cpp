/*
 * Plays PCM by pushing it into SDL's queue and tells the play position by counting: the bytes
 * submitted since the last Flush, less those still queued. MillisecondsUntil turns that position
 * into a sleep time, so a driver can poll for the end of a header. Volume is applied to the
 * samples as they are submitted. An audio session is held from Open to Close and has to outlive
 * the device.
 */
#include "platform/audio/wave_out_backend.h"
#include "platform/backends/sdl/sdl_audio.h"

#include "platform/kernel/kernel.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace platform::wave {

namespace {

// How often the driver looks at SDL's queue while it waits for a header to play.
constexpr DWORD POLL_MS = 10;

class SdlOutput final : public OutputBackend {
public:
    ~SdlOutput() override { Close(); }

    bool Open(const WAVEFORMATEX& format, std::string* pError) override
    {
        m_pSession = std::make_unique<sdl::AudioSession>();
        if (!m_pSession->IsOk()) {
            if (pError)
                *pError = m_pSession->Error();
            // Only after the error is copied, as the text lives in the session.
            m_pSession.reset();
            return false;
        }
        SDL_AudioSpec want {};
        want.freq = static_cast<int>(format.nSamplesPerSec);
        want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.nChannels);
        want.samples = 1024;
        SDL_AudioSpec have {};
        // No changes allowed: SDL converts to the device, so the queue keeps our bytes.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            if (pError)
                *pError = SDL_GetError();
            m_pSession.reset();
            return false;
        }
        m_nBytesPerSecond = format.nAvgBytesPerSec;
        m_nChannels = format.nChannels;
        m_b16Bit = format.wBitsPerSample == 16;
        // SDL opens a device paused; without this the queue would never drain.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Submit(const BYTE* pData, size_t nBytes) override
    {
        if (!m_device || nBytes == 0)
            return;
        // Full volume needs no scaling, and 8-bit sound is queued as it is at any volume.
        if (m_nVolume == 0xFFFFFFFFu || !m_b16Bit) {
            SDL_QueueAudio(m_device, pData, static_cast<Uint32>(nBytes));
        } else {
            // The caller's data is const, so a copy is scaled. SDL_QueueAudio copies in turn,
            // which lets the buffer be reused for the next call.
            m_scaled.resize(nBytes);
            std::memcpy(m_scaled.data(), pData, nBytes);
            ScaleSamples(m_scaled.data(), nBytes);
            SDL_QueueAudio(m_device, m_scaled.data(), static_cast<Uint32>(nBytes));
        }
        m_nSubmitted += nBytes;
    }

    uint64_t Played() override
    {
        if (!m_device)
            return m_nSubmitted;
        uint64_t queued = SDL_GetQueuedAudioSize(m_device);
        // Guards the unsigned subtraction, which would wrap to a huge position if the queue held
        // more than was counted.
        return queued > m_nSubmitted ? 0 : m_nSubmitted - queued;
    }

    DWORD MillisecondsUntil(uint64_t nTarget) override
    {
        // A paused queue does not drain, so no sleep would bring the target nearer.
        if (m_bPaused)
            return INFINITE;
        uint64_t played = Played();
        if (nTarget <= played || m_nBytesPerSecond == 0)
            return 0;
        uint64_t ms = (nTarget - played) * 1000 / m_nBytesPerSecond;
        // Kept between 10 and 50 ms. At 176400 bytes a second, 17640 bytes left are 100 ms and
        // give 50; 882 bytes are 5 ms and give 10.
        return ms < POLL_MS ? POLL_MS : static_cast<DWORD>(std::min<uint64_t>(ms, 50));
    }

    void Pause() override
    {
        m_bPaused = true;
        if (m_device)
            SDL_PauseAudioDevice(m_device, 1);
    }

    void Resume() override
    {
        m_bPaused = false;
        if (m_device)
            SDL_PauseAudioDevice(m_device, 0);
    }

    void Flush() override
    {
        if (m_device)
            SDL_ClearQueuedAudio(m_device);
        // Positions start again at zero, so a target computed before the flush no longer fits.
        m_nSubmitted = 0;
    }

    // Touches only later submissions; sound already queued keeps its old volume.
    void SetVolume(DWORD nVolume) override { m_nVolume = nVolume; }

    void Close() override
    {
        // The device goes before the session, whose release may shut SDL's audio down. A second
        // Close does nothing.
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_pSession.reset();
    }

private:
    // The device volume of the handset: the low word scales the left (or only) channel,
    // the high word the right one.
    void ScaleSamples(BYTE* pData, size_t nBytes) const
    {
        uint32_t left = m_nVolume & 0xFFFF;
        uint32_t right = m_nVolume >> 16;
        size_t count = nBytes / 2;
        for (size_t i = 0; i < count; ++i) {
            int16_t sample;
            std::memcpy(&sample, pData + i * 2, 2);
            // Stereo samples alternate left and right, so odd ones are right; mono uses the low
            // word alone.
            uint32_t gain = (m_nChannels == 2 && (i & 1)) ? right : left;
            // Even -32768 * 65535 fits in 32 bits. A gain of 0x8000 turns 10000 into 5000.
            sample = static_cast<int16_t>(sample * static_cast<int32_t>(gain) / 0xFFFF);
            std::memcpy(pData + i * 2, &sample, 2);
        }
    }

    std::unique_ptr<sdl::AudioSession> m_pSession;
    SDL_AudioDeviceID m_device { 0 };
    DWORD m_nBytesPerSecond { 0 };
    WORD m_nChannels { 1 };
    bool m_b16Bit { true };
    bool m_bPaused { false };
    DWORD m_nVolume { 0xFFFFFFFFu };
    uint64_t m_nSubmitted { 0 };
    std::vector<BYTE> m_scaled;
};

} // namespace

std::unique_ptr<OutputBackend> MakeSdlOutput() { return std::make_unique<SdlOutput>(); }

bool SdlOutputAvailable()
{
    // Held for this check only; if it is the sole user, the driver stops again on return.
    sdl::AudioSession session;
    if (!session.IsOk())
        return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    // The dummy and disk drivers play to nothing a person hears.
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)
        return false;
    // SDL gives -1 when it cannot list the devices, though a default one may still open, so that
    // counts as available.
    return SDL_GetNumAudioDevices(0) != 0;
}

} // namespace platform::wave
