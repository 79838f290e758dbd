/*
 * Starts the sound core on a cached file only once that file has opened; failure of either step
 * ends in one posted event.
 */
#include "audio/FileSoundPlayer.h"

CFileSoundPlayer::CFileSoundPlayer(CAudioBuffer* pAudioBuffer)
    : m_core(pAudioBuffer)
{
}

// m_file is destroyed before m_core, so the core must stop reading it first.
CFileSoundPlayer::~CFileSoundPlayer() { m_core.Stop(); }

int CFileSoundPlayer::Open(LPCWSTR pszPath)
{
    DebugLog(u"[VIREKO] File sound player url: %s\n", pszPath);
    if (m_file.Open(pszPath) != 0 || m_core.Start(&m_file) != 0) {
        // Told once, so that the user hears of it; nothing plays.
        PostSoundEvent(ESoundError);
        return 0;
    }
    return 1;
}

int32_t CFileSoundPlayer::Pause()
{
    m_core.Pause();
    return m_core.GetState();
}

int32_t CFileSoundPlayer::Resume()
{
    m_core.Resume();
    return m_core.GetState();
}
