#include "audio/MP3Decoder.h"

#include "platform/kernel/kernel.h"

CMP3Decoder::~CMP3Decoder()
{
    Stop();
    CloseHandles();
}

bool CMP3Decoder::Start()
{
    m_hInputReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hOutputReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hNeedsInput = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hOutputTaken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hInputReady || !m_hOutputReady || !m_hNeedsInput || !m_hOutputTaken)
        return false;
    m_hThread = CreateThread(nullptr, 0, &CMP3Decoder::ThreadProc, this, 0, nullptr);
    if (!m_hThread)
        return false;
    // The thread signals output ready once when it runs.
    WaitForSingleObject(m_hOutputReady, INFINITE);
    return true;
}

void CMP3Decoder::GiveData(const BYTE* pBlock, DWORD nLength)
{
    m_pBlock = pBlock;
    m_nBlockLength = nLength;
    m_nCommand = ECommandData;
    SetEvent(m_hInputReady);
}

void CMP3Decoder::TakeFrame() { SetEvent(m_hOutputTaken); }

void CMP3Decoder::RepeatOutputReady() { SetEvent(m_hOutputReady); }

void CMP3Decoder::Stop()
{
    if (!m_hThread)
        return;
    m_nCommand = ECommandStop;
    SetEvent(m_hInputReady);
    // The thread may be waiting for input or for its frame to be taken; answer both until
    // it has ended.
    HANDLE handles[2] = { m_hThread, m_hOutputReady };
    for (;;) {
        SetEvent(m_hOutputTaken);
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0)
            break;
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

void CMP3Decoder::CloseHandles()
{
    for (HANDLE* pHandle : { &m_hInputReady, &m_hOutputReady, &m_hNeedsInput, &m_hOutputTaken }) {
        if (*pHandle)
            CloseHandle(*pHandle);
        *pHandle = nullptr;
    }
}

DWORD CMP3Decoder::ThreadProc(LPVOID pParameter)
{
    static_cast<CMP3Decoder*>(pParameter)->Run();
    return 0;
}

void CMP3Decoder::Run()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    mad_decoder_init(&m_decoder, this, &CMP3Decoder::OnInput, nullptr, nullptr, &CMP3Decoder::OnOutput,
                     &CMP3Decoder::OnError, nullptr);
    SetEvent(m_hOutputReady);
    int result = mad_decoder_run(&m_decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&m_decoder);
    if (result != 0 && m_nCommand != ECommandStop) {
        // Nothing more will be decoded: the sound core hears it as a need for input and
        // finds the failure flag.
        m_bFailed = 1;
        SetEvent(m_hNeedsInput);
    }
}

enum mad_flow CMP3Decoder::OnInput(void* pData, struct mad_stream* pStream)
{
    auto* self = static_cast<CMP3Decoder*>(pData);
    // What libmad has not taken yet begins at next_frame; the sound core moves it to the
    // front of the next block. Also when no frame came out of this block (a long tag or
    // garbage), so that the input always moves on.
    self->m_nBytesConsumed =
        pStream->buffer && pStream->next_frame ? static_cast<DWORD>(pStream->next_frame - pStream->buffer) : 0;
    self->m_nFreeRate = pStream->freerate;
    SetEvent(self->m_hNeedsInput);
    WaitForSingleObject(self->m_hInputReady, INFINITE);
    if (self->m_nCommand != ECommandData)
        return MAD_FLOW_STOP;
    mad_stream_buffer(pStream, self->m_pBlock, self->m_nBlockLength);
    self->m_nCommand = ECommandNone;
    return MAD_FLOW_CONTINUE;
}

enum mad_flow CMP3Decoder::OnOutput(void* pData, const struct mad_header*, struct mad_pcm* pPcm)
{
    auto* self = static_cast<CMP3Decoder*>(pData);
    self->m_nChannels = pPcm->channels;
    self->m_nSampleRate = pPcm->samplerate;
    self->m_nSamples = pPcm->length;
    self->m_pLeft = pPcm->samples[0];
    self->m_pRight = pPcm->samples[1];
    const struct mad_stream& stream = self->m_decoder.sync->stream;
    self->m_nBytesConsumed = static_cast<DWORD>(stream.next_frame - stream.buffer);
    SetEvent(self->m_hOutputReady);
    WaitForSingleObject(self->m_hOutputTaken, INFINITE);
    return self->m_nCommand == ECommandStop ? MAD_FLOW_STOP : MAD_FLOW_CONTINUE;
}

enum mad_flow CMP3Decoder::OnError(void*, struct mad_stream*, struct mad_frame*)
{
    // Only recoverable errors come here (lost sync over a tag or garbage, a bad CRC, a
    // frame whose bit reservoir is missing): libmad skips the frame and goes on.
    return MAD_FLOW_CONTINUE;
}
