#include "audio/HTTPSoundPlayer.h"

#include "net/ClientIdentity.h"
#include "net/HTTPCore.h"

CHTTPSoundPlayer::CHTTPSoundPlayer(CHTTPCore* pCore, CAudioBuffer* pAudioBuffer)
    : m_pCore(pCore)
    , m_core(pAudioBuffer)
{
}

CHTTPSoundPlayer::~CHTTPSoundPlayer()
{
    // The worker stops writing before the reader stops reading; the file goes last.
    CloseRequest();
    m_core.Stop();
}

void CHTTPSoundPlayer::CloseRequest()
{
    if (m_nId > 0 && m_pCore)
        m_pCore->Close(m_nId, nullptr);
    m_nId = -1;
}

int CHTTPSoundPlayer::Open(const WCHAR* pszUrl)
{
    DebugLog(u"[VIREKO] HTTP sound player url: %s\n", pszUrl ? pszUrl : u"");
    if (m_bOpened)
        return -1;
    m_bOpened = 1;
    if (m_file.CreateBufferFile() != 0) {
        PostSoundEvent(ESoundError);
        return -1;
    }
    m_nId = m_pCore && pszUrl ? m_pCore->Open(0, pszUrl) : -1;
    if (m_nId <= 0) {
        // Told as the core would tell a failed transfer; with nothing to download no
        // sound core is started.
        m_nId = -1;
        OnHTTPEvent(-1, EHttpTransferFailed);
        return -1;
    }
    if (CClientIdentity* pIdentity = GetClientIdentity())
        m_pCore->SetHeader(m_nId, u"User-Agent", pIdentity->GetClientId(pszUrl).c_str());
    // The sound core's thread may first look at the file after the first pieces came.
    m_file.HoldUntilStart();
    m_pCore->SetSink(m_nId, &m_file);
    m_pCore->SetListener(m_nId, this);
    // The sound core starts first, so that "opened" comes before any news of the network.
    if (m_core.Start(&m_file) != 0) {
        CloseRequest();
        PostSoundEvent(ESoundError);
        return -1;
    }
    m_pCore->Start(m_nId);
    return 0;
}

int32_t CHTTPSoundPlayer::Pause()
{
    m_core.Pause();
    return m_core.GetState();
}

int32_t CHTTPSoundPlayer::Resume()
{
    m_core.Resume();
    return m_core.GetState();
}

void CHTTPSoundPlayer::OnHTTPEvent(int32_t, int32_t nCode)
{
    if (nCode >= HTTP_FIRST_FAILURE) {
        DebugLog(u"[VIREKO] Player error look to HTTP core\n");
        PostSoundEvent(ESoundError);
    } else if (nCode == EHttpNoNetwork) {
        PostSoundEvent(ESoundWaitingForNetwork);
    } else if (nCode == EHttpNetworkUp) {
        PostSoundEvent(ESoundNetworkUp);
    }
}
