// SDL's audio as the platform starts it, beside the real window's use of SDL's events, on
// SDL's dummy drivers.

#include "platform/backends/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace {

void Silence(void*, Uint8* pStream, int nBytes) { SDL_memset(pStream, 0, static_cast<size_t>(nBytes)); }

// The SDL lock's design rests on these behaviours of SDL 2 (2.26 here): SDL keeps a plain
// count of each subsystem's users; its video start (SDL_InitSubSystem) counts the event
// subsystem up and its end counts it down, and so does its audio subsystem's; SDL_AudioInit
// starts the audio driver without counting any subsystem, and a device opens on it. The real
// window counts SDL's events outside the lock, since its video start and end wait for the
// display's server: the audio, under the lock, counts nothing, so that no update of the
// count is lost between the two. The window's end is then the end of SDL's events, also
// while a sound plays.
TEST(SdlAudio, TheAudioLeavesTheCountOfSdlsEventsToTheWindow)
{
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL runs in this process already";
    // The window's start: SDL's events, then its video.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        platform::sdl::AudioSession audio;
        ASSERT_TRUE(audio.IsOk()) << audio.Error();
        SDL_AudioSpec wanted {}, got {};
        wanted.freq = 8000;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 512;
        wanted.callback = Silence;
        SDL_AudioDeviceID const device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
        EXPECT_NE(device, 0u) << SDL_GetError();
        SDL_PauseAudioDevice(device, 0);
        // The window's end, while the sound plays.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u) << "the audio counted SDL's event subsystem";
        if (device != 0)
            SDL_CloseAudioDevice(device);
    }
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr) << "SDL's audio driver runs on after its last user";
}

} // namespace
