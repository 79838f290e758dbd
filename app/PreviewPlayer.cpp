/*
 * Puts the audio library's HTTP player and file player behind one preview interface, passing the
 * calls straight on. Each open function builds a wrapper, opens its player on the source and gives
 * the wrapper to the caller, who owns it from then on.
 */
#include "app/PreviewPlayer.h"

#include "audio/FileSoundPlayer.h"
#include "audio/HTTPSoundPlayer.h"

namespace {

class CStreamedPreview final : public CPreviewPlayer {
public:
    CStreamedPreview(CHTTPCore* pCore, CAudioBuffer* pBuffer)
        : m_player(pCore, pBuffer)
    {
    }
    int32_t Pause() override { return m_player.Pause(); }
    int32_t Resume() override { return m_player.Resume(); }
    int32_t GetState() override { return m_player.GetState(); }
    int32_t GetPosition() override { return static_cast<int32_t>(m_player.GetPosition()); }
    int32_t GetDuration() override { return m_player.GetDuration(); }
    bool IsDownloadComplete() override { return m_player.IsDownloadComplete(); }

    // Public so that OpenStreamedPreview can open it; the class is local to this source file.
    CHTTPSoundPlayer m_player;
};

class CCachedPreview final : public CPreviewPlayer {
public:
    explicit CCachedPreview(CAudioBuffer* pBuffer)
        : m_player(pBuffer)
    {
    }
    int32_t Pause() override { return m_player.Pause(); }
    int32_t Resume() override { return m_player.Resume(); }
    int32_t GetState() override { return m_player.GetState(); }
    int32_t GetPosition() override { return static_cast<int32_t>(m_player.GetPosition()); }
    int32_t GetDuration() override { return static_cast<int32_t>(m_player.GetDuration()); }
    // Nothing is downloaded here, so there is never a finished stream to hand to the cache.
    bool IsDownloadComplete() override { return false; }

    CFileSoundPlayer m_player;
};

} // namespace

std::unique_ptr<CPreviewPlayer> OpenStreamedPreview(CHTTPCore* pCore, CAudioBuffer* pBuffer, const std::u16string& url)
{
    auto pPreview = std::make_unique<CStreamedPreview>(pCore, pBuffer);
    // The wrapper is returned whether or not the open worked, so a non-null result does not mean
    // that anything plays.
    pPreview->m_player.Open(url.c_str());
    return pPreview;
}

std::unique_ptr<CPreviewPlayer> OpenCachedPreview(CAudioBuffer* pBuffer, const std::u16string& path)
{
    auto pPreview = std::make_unique<CCachedPreview>(pBuffer);
    pPreview->m_player.Open(path.c_str());
    return pPreview;
}
