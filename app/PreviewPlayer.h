#pragma once
// What the application object asks of a preview player, over the two players of the audio
// library: the streamed one (the HTTP core downloads into "buffer.dat" while it plays) and
// the one that plays a cached file. Each reports its events on the player-state channel.
// UI thread.

#include <cstdint>
#include <memory>
#include <string>

class CAudioBuffer;
class CHTTPCore;

class CPreviewPlayer {
public:
    virtual ~CPreviewPlayer() = default;

    // Pause while playing, resume while paused; each answers the state after.
    virtual int32_t Pause() = 0;
    virtual int32_t Resume() = 0;
    // 1 open, 2 playing, 3 paused, 4 ended; 0 when nothing plays.
    virtual int32_t GetState() = 0;
    // Seconds.
    virtual int32_t GetPosition() = 0;
    // Seconds; -1 while a stream's length or byte rate is unknown.
    virtual int32_t GetDuration() = 0;
    // The whole stream is in "buffer.dat" (always false for a cached file), so that the
    // cache may take it once the player is gone.
    virtual bool IsDownloadComplete() = 0;
};

// The real players, opened on their source: a failure to open is posted as player event 7
// and the player plays nothing.
std::unique_ptr<CPreviewPlayer> OpenStreamedPreview(CHTTPCore* pCore, CAudioBuffer* pBuffer, const std::u16string& url);
std::unique_ptr<CPreviewPlayer> OpenCachedPreview(CAudioBuffer* pBuffer, const std::u16string& path);
