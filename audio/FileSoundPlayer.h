#pragma once
// Plays a preview from the cache: a CMP3File through a sound core.

#include "audio/MP3File.h"
#include "audio/SoundCore.h"

class CFileSoundPlayer {
public:
    explicit CFileSoundPlayer(CAudioBuffer* pAudioBuffer);
    CFileSoundPlayer(const CFileSoundPlayer&) = delete;
    CFileSoundPlayer& operator=(const CFileSoundPlayer&) = delete;
    ~CFileSoundPlayer();

    // 1 when the file opened and plays, 0 otherwise; a failure is posted as player event 7,
    // and no sound core runs then.
    int Open(LPCWSTR pszPath);
    // Pause while playing, resume while paused; each answers the state after.
    int32_t Pause();
    int32_t Resume();
    DWORD GetPosition() { return m_core.GetPosition(); }
    int32_t GetState() { return m_core.GetState(); }
    // Seconds, worked out when the file opened.
    DWORD GetDuration() const { return m_file.GetDuration(); }

private:
    // Destroyed in the reverse order: the file source goes before the core.
    CSoundCore m_core;
    CMP3File m_file;
};
