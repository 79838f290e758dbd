#include "platform/backends/sdl/sdl_audio.h"
#include "platform/device/sound_backend.h"
#include "platform/kernel/kernel_objects.h"

#include <SDL.h>

#include <mutex>
#include <optional>

namespace platform::sound {

namespace {

// One sound at a time, as the handset's PlaySound does. The device stays open after the
// sound ends, until the next sound or EndSound.
struct Player {
    std::mutex mutex;
    SDL_AudioDeviceID device { 0 };
    // SDL's audio, from the first sound until EndSound; its threads are in the census.
    std::optional<CensusEntry> session;
};

Player& ThePlayer()
{
    // Never destroyed: the process may end while a sound plays.
    static Player& player = *new Player;
    return player;
}

void CloseLocked(Player& player)
{
    if (player.device) {
        SDL_CloseAudioDevice(player.device);
        player.device = 0;
    }
}

} // namespace

bool PlayWavFile(const std::string& hostPath)
{
    Player& player = ThePlayer();
    std::lock_guard lock(player.mutex);
    CloseLocked(player);
    if (!player.session) {
        if (!sdl::AcquireAudio())
            return false;
        player.session.emplace("the touch sound's audio (SDL's audio threads)");
    }
    SDL_AudioSpec spec {};
    Uint8* pBuffer = nullptr;
    Uint32 nLength = 0;
    if (!SDL_LoadWAV(hostPath.c_str(), &spec, &pBuffer, &nLength))
        return false;
    // SDL converts to what the device plays, so the queued bytes stay the file's.
    player.device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    bool bOk = player.device != 0 && SDL_QueueAudio(player.device, pBuffer, nLength) == 0;
    SDL_FreeWAV(pBuffer);
    if (!bOk) {
        CloseLocked(player);
        return false;
    }
    SDL_PauseAudioDevice(player.device, 0);
    return true;
}

void StopSound()
{
    Player& player = ThePlayer();
    std::lock_guard lock(player.mutex);
    CloseLocked(player);
}

void EndSound()
{
    Player& player = ThePlayer();
    std::lock_guard lock(player.mutex);
    CloseLocked(player);
    if (player.session) {
        // SDL's audio thread ends with the subsystem.
        sdl::ReleaseAudio();
        player.session.reset();
    }
}

} // namespace platform::sound
