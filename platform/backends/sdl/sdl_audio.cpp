#include "platform/backends/sdl/sdl_audio.h"

#include <SDL.h>

#include <mutex>

namespace platform::sdl {

namespace {

// Devices open on whatever thread asks.
int g_nUsers = 0;

} // namespace

std::mutex& SubsystemMutex()
{
    // Never destroyed: a display thread that the end leaves inside SDL takes it once SDL
    // returns, whenever that is, also during or after exit()'s destructors.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

// The audio driver itself, counted here, not through SDL_InitSubSystem: that would count
// SDL's event subsystem too, whose count the real window's video start and end change
// outside the lock.
bool AcquireAudio(std::string* pError)
{
    std::lock_guard lock(SubsystemMutex());
    if (g_nUsers == 0 && SDL_AudioInit(nullptr) != 0) {
        if (pError)
            *pError = SDL_GetError();
        return false;
    }
    ++g_nUsers;
    return true;
}

void ReleaseAudio()
{
    std::lock_guard lock(SubsystemMutex());
    if (g_nUsers > 0 && --g_nUsers == 0)
        SDL_AudioQuit();
}

} // namespace platform::sdl
