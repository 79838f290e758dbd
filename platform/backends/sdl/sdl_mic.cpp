// Capture from the real microphones through SDL2. SDL converts from whatever the hardware
// records to the format asked for; its callback thread hands sound to the driver thread
// through a bounded queue (an overrun drops the oldest sound, as a sound card does).

#include "platform/audio/capture.h"

#include "platform/backends/sdl/sdl_audio.h"
#include "platform/core/text.h"
#include "platform/device/capture_end.h"
#include "platform/kernel/kernel_objects.h"

#include <SDL.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::capture {

using namespace platform::sdl;

namespace {

SDL_AudioFormat SdlFormat(const WAVEFORMATEX& format)
{
    switch (format.wBitsPerSample) {
    case 8:
        return AUDIO_U8;
    case 16:
        return AUDIO_S16LSB;
    case 32:
        return AUDIO_S32LSB;
    default:
        return 0;
    }
}

class SdlStream final : public CaptureStream {
public:
    SdlStream(const WAVEFORMATEX& format, std::function<void()> wake)
        : m_format(format)
        , m_wake(std::move(wake))
        , m_nLimit(static_cast<size_t>(format.nAvgBytesPerSec) * 2)
    {
    }
    ~SdlStream() override
    {
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
    }

    bool OpenDevice(const char* pszName, std::string& error)
    {
        if (!m_session.IsOk()) {
            error = m_session.Error();
            return false;
        }
        SDL_AudioSpec want {};
        want.freq = static_cast<int>(m_format.nSamplesPerSec);
        want.format = SdlFormat(m_format);
        want.channels = static_cast<Uint8>(m_format.nChannels);
        want.samples = 512;
        want.callback = &SdlStream::OnSound;
        want.userdata = this;
        SDL_AudioSpec have {};
        m_device = SDL_OpenAudioDevice(pszName, 1, &want, &have, 0);
        if (m_device == 0) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }

    void Start() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_sound.clear();
        }
        SDL_PauseAudioDevice(m_device, 0);
    }
    void Stop() override { SDL_PauseAudioDevice(m_device, 1); }

    size_t Take(BYTE* pTarget, size_t nBytes, DWORD& nWaitMs) override
    {
        std::lock_guard lock(m_mutex);
        size_t nReady = m_sound.size() < nBytes ? m_sound.size() : nBytes;
        nReady -= nReady % m_format.nBlockAlign;
        std::copy(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(nReady), pTarget);
        m_sound.erase(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(nReady));
        nWaitMs = nReady < nBytes ? INFINITE : 0;
        return nReady;
    }

private:
    static void SDLCALL OnSound(void* pUser, Uint8* pData, int nBytes)
    {
        auto* self = static_cast<SdlStream*>(pUser);
        {
            std::lock_guard lock(self->m_mutex);
            self->m_sound.insert(self->m_sound.end(), pData, pData + nBytes);
            if (self->m_sound.size() > self->m_nLimit) {
                size_t nDrop = self->m_sound.size() - self->m_nLimit;
                nDrop += (self->m_format.nBlockAlign - nDrop % self->m_format.nBlockAlign) % self->m_format.nBlockAlign;
                self->m_sound.erase(self->m_sound.begin(), self->m_sound.begin() + static_cast<std::ptrdiff_t>(nDrop));
            }
        }
        self->m_wake();
    }

    AudioSession m_session;
    WAVEFORMATEX m_format;
    std::function<void()> m_wake;
    size_t m_nLimit;
    SDL_AudioDeviceID m_device { 0 };
    std::mutex m_mutex;
    std::deque<BYTE> m_sound;
};

// Once SDL's audio has started, counting keeps it up until the platform ends: starting it
// again for every count would reconnect to the sound server each time, and SDL follows
// devices coming and going only while it runs, on threads of its driver (ALSA's device
// watch), which are in the census meanwhile.
struct Count {
    std::mutex mutex;
    std::unique_ptr<AudioSession> session;
    std::optional<CensusEntry> census;
    bool bEnded { false };
};

Count& TheCount()
{
    // Never destroyed: a count may run as the process ends.
    static Count& count = *new Count;
    return count;
}

int CountCaptureDevices()
{
    Count& count = TheCount();
    std::lock_guard lock(count.mutex);
    std::unique_ptr<AudioSession> own;
    AudioSession* pSession = count.session.get();
    if (count.bEnded) {
        own = std::make_unique<AudioSession>();
        pSession = own.get();
    } else if (!pSession || !pSession->IsOk()) {
        count.session = std::make_unique<AudioSession>();
        pSession = count.session.get();
        // One entry stands for the threads SDL's driver runs while the session lives, which
        // the census cannot see one by one: it goes with the session (EndCaptureCount).
        if (pSession->IsOk() && !count.census)
            count.census.emplace("the capture-device count's audio (SDL's audio threads)");
    }
    if (!pSession->IsOk())
        return 0;
    int nDevices = SDL_GetNumAudioDevices(1);
    return nDevices < 0 ? 0 : nDevices;
}

class SdlBackend final : public CaptureBackend {
public:
    UINT DeviceCount() override { return static_cast<UINT>(CountCaptureDevices()); }

    std::u16string DeviceName(UINT nDevice) override
    {
        AudioSession session;
        const char* pszName = session.IsOk() ? SDL_GetAudioDeviceName(static_cast<int>(nDevice), 1) : nullptr;
        return Utf8ToUtf16(pszName ? pszName : "");
    }

    WORD DeviceChannels(UINT) override { return 2; }

    MMRESULT Open(UINT nDevice, const WAVEFORMATEX& format, std::function<void()> wake, std::unique_ptr<CaptureStream>* pStream) override
    {
        if (SdlFormat(format) == 0 || format.nChannels > 8)
            return WAVERR_BADFORMAT;
        if (!pStream)
            return MMSYSERR_NOERROR;
        auto stream = std::make_unique<SdlStream>(format, std::move(wake));
        const char* pszName = SDL_GetAudioDeviceName(static_cast<int>(nDevice), 1);
        if (!pszName) {
            OutputDebugStringW(u"[wave-in] SDL audio: no such capture device\n");
            return MMSYSERR_BADDEVICEID;
        }
        std::string error;
        if (!stream->OpenDevice(pszName, error)) {
            OutputDebugStringW(Utf8ToUtf16("[wave-in] SDL audio: " + error + "\n").c_str());
            return MMSYSERR_ALLOCATED;
        }
        *pStream = std::move(stream);
        return MMSYSERR_NOERROR;
    }
};

} // namespace

std::shared_ptr<CaptureBackend> MakeSdlBackend() { return std::make_shared<SdlBackend>(); }

bool SdlCaptureExists() { return CountCaptureDevices() > 0; }

void EndCaptureCount()
{
    Count& count = TheCount();
    std::lock_guard lock(count.mutex);
    count.bEnded = true;
    // SDL's driver threads end with the subsystem, when this was its last user.
    count.session.reset();
    count.census.reset();
}

} // namespace platform::capture
