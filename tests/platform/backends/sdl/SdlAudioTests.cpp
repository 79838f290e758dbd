// SDL's audio as the platform starts it, beside the real window's use of SDL's events, on
// SDL's dummy drivers.

#include "platform/backends/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
// Runs in a process of its own, where SDL has not started yet; says on stderr what failed.
[[noreturn]] void PlayWhileTheWindowEnds()
{
    std::string why;
    auto fail = [&why](const std::string& what) {
        std::fputs((why + what + "\n").c_str(), stderr);
        std::_Exit(1);
    };
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) != 0)
        fail("SDL runs in this process already");
    // The window's start: SDL's events, then its video.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        fail(std::string("SDL's events or video did not start: ") + SDL_GetError());
    {
        platform::sdl::AudioSession audio;
        if (!audio.IsOk())
            fail("the audio did not start: " + audio.Error());
        SDL_AudioSpec wanted {}, got {};
        wanted.freq = 8000;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 512;
        wanted.callback = Silence;
        SDL_AudioDeviceID const device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
        if (device == 0)
            why += std::string("no device opened: ") + SDL_GetError() + "; ";
        SDL_PauseAudioDevice(device, 0);
        // The window's end, while the sound plays.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        if (SDL_WasInit(SDL_INIT_EVENTS) != 0)
            why += "the audio counted SDL's event subsystem; ";
        if (device != 0)
            SDL_CloseAudioDevice(device);
    }
    if (SDL_GetCurrentAudioDriver() != nullptr)
        why += "SDL's audio driver runs on after its last user; ";
    std::fputs(why.c_str(), stderr);
    std::_Exit(why.empty() ? 0 : 1);
}

TEST(SdlAudio, TheAudioLeavesTheCountOfSdlsEventsToTheWindow)
{
    // The child runs this test alone from the start, whatever SDL the tests before it began.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlayWhileTheWindowEnds(), ::testing::ExitedWithCode(0), "");
}

} // namespace
