#pragma once
// Inside the platform layer: SDL2's audio subsystem, shared by the microphone and the
// speaker backends. It starts with its first user and stops after the last one.

#include <mutex>
#include <string>

namespace platform::sdl {

// SDL's subsystem and hint calls are not thread-safe: the audio users and the real window,
// each on its own thread, hold this around them. The real window's video start and end are
// the exception: they talk to the display's server and wait for it as long as it takes, so
// they run outside it, after the start SDL's subsystems share (its event queue) was made
// under it. They also count SDL's event subsystem, in the plain count SDL keeps for it, which
// SDL_InitSubSystem of the audio would count too: the audio therefore leaves it alone and
// starts and ends SDL's audio driver only (SDL_AudioInit counts nothing, and devices open
// on the driver it started; tests/platform/backends/sdl/SdlAudioTests.cpp holds SDL to it).
std::mutex& SubsystemMutex();

// False when SDL has no usable audio driver here; pError then says why.
bool AcquireAudio(std::string* pError = nullptr);
void ReleaseAudio();

// Held for the life of one user.
class AudioSession {
public:
    AudioSession() { m_bOk = AcquireAudio(&m_error); }
    ~AudioSession()
    {
        if (m_bOk)
            ReleaseAudio();
    }
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    bool IsOk() const { return m_bOk; }
    const std::string& Error() const { return m_error; }

private:
    bool m_bOk { false };
    std::string m_error;
};

} // namespace platform::sdl
