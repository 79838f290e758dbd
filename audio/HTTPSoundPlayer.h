#pragma once
// Plays a preview straight from its URL: the HTTP core downloads it into "buffer.dat"
// while a sound core plays it from there, starting once the rest can arrive in time.
// The player hears its request on the core's worker thread and turns what it hears into
// player events.

#include "audio/MP3HTTPFile.h"
#include "audio/SoundCore.h"
#include "net/HTTPListener.h"

class CHTTPCore;

class CHTTPSoundPlayer : public CHTTPListener {
public:
    CHTTPSoundPlayer(CHTTPCore* pCore, CAudioBuffer* pAudioBuffer);
    CHTTPSoundPlayer(const CHTTPSoundPlayer&) = delete;
    CHTTPSoundPlayer& operator=(const CHTTPSoundPlayer&) = delete;
    // Closes the request, stops the sound core, then closes the file.
    ~CHTTPSoundPlayer() override;

    // Starts the download of pszUrl, with the client identity line as "User-Agent", and
    // the sound core on it. 0, or -1 when the file, the request or the sound core cannot
    // be had: that is posted once as player event 7 and nothing plays. One preview per
    // player.
    int Open(const WCHAR* pszUrl);

    // Pause while playing, resume while paused; each answers the state after.
    int32_t Pause();
    int32_t Resume();
    DWORD GetPosition() { return m_core.GetPosition(); }
    int32_t GetState() { return m_core.GetState(); }
    // Whether the whole preview is in "buffer.dat", so that the cache may take it once the
    // player is gone.
    bool IsDownloadComplete() { return m_file.IsDownloadComplete(); }
    // Seconds; -1 while the stream's byte rate is not known.
    int32_t GetDuration() { return m_file.GetDuration(); }
    CMP3HTTPFile& GetFile() { return m_file; }

    // On the core's worker thread: failures (11 and up) are player errors, 8 and 9 tell
    // that the network is awaited or up.
    void OnHTTPEvent(int32_t nId, int32_t nCode) override;

private:
    void CloseRequest();

    CHTTPCore* m_pCore;
    // The core reads the file: it goes first.
    CMP3HTTPFile m_file;
    CSoundCore m_core;
    int32_t m_nId { -1 };
    uint8_t m_bOpened { 0 };
};
