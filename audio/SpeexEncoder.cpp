#include "audio/SpeexEncoder.h"

#include "platform/kernel/kernel.h"

#include <speex/speex.h>

#include <array>
#include <cstring>

namespace {

// The service expects exactly these bytes, whatever Speex library is linked: the record
// has the layout of Speex's stream header but is not filled by the library (note the 0
// frames per packet). Numbers are little-endian.
constexpr std::array<BYTE, SPEEX_HEADER_SIZE> MakeHeader()
{
    std::array<BYTE, SPEEX_HEADER_SIZE> header {};
    auto putText = [&](size_t nOffset, const char* pszText) {
        for (size_t i = 0; pszText[i]; ++i)
            header[nOffset + i] = static_cast<BYTE>(pszText[i]);
    };
    auto put32 = [&](size_t nOffset, int32_t nValue) {
        uint32_t v = static_cast<uint32_t>(nValue);
        for (size_t i = 0; i < 4; ++i)
            header[nOffset + i] = static_cast<BYTE>(v >> (8 * i));
    };
    putText(0, "Speex   ");
    putText(8, "1.2beta3");
    put32(28, 1);     // version id
    put32(32, 80);    // header size
    put32(36, 8000);  // sampling rate
    put32(40, 0);     // mode: narrowband
    put32(44, 4);     // mode bitstream version
    put32(48, 1);     // channels
    put32(52, -1);    // bit rate
    put32(56, 160);   // frame size in samples
    put32(60, 0);     // variable bit rate
    put32(64, 0);     // frames per packet
    put32(68, 0);     // extra headers
    put32(72, 0);     // reserved
    put32(76, 0);     // reserved
    return header;
}

constexpr std::array<BYTE, SPEEX_HEADER_SIZE> s_SpeexHeader = MakeHeader();

} // namespace

CSpeexEncoder::CSpeexEncoder() = default;

CSpeexEncoder::~CSpeexEncoder() { Stop(); }

const BYTE* CSpeexEncoder::GetHeader() { return s_SpeexHeader.data(); }

void CSpeexEncoder::Start(BYTE* pBuffer, DWORD nBufferSize)
{
    Stop();
    m_pBuffer = pBuffer;
    m_nBufferSize = nBufferSize;
    m_nPending = m_nEncodedSize = m_nInputPos = m_nCarry = 0;

    m_hSliceReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hSliceDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_pLock = std::make_unique<CLock>();
    m_pState = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    if (!pBuffer || !m_hSliceReady || !m_hSliceDone || !m_hStop || !m_pState) {
        Release();
        RaiseError(Env::ESysFailure);
    }
    spx_int32_t nValue = 0;
    speex_encoder_ctl(m_pState, SPEEX_SET_VBR, &nValue);
    nValue = 8;
    speex_encoder_ctl(m_pState, SPEEX_SET_QUALITY, &nValue);
    nValue = 1;
    speex_encoder_ctl(m_pState, SPEEX_SET_COMPLEXITY, &nValue);
    nValue = 1;
    speex_encoder_ctl(m_pState, SPEEX_SET_HIGHPASS, &nValue);
    m_pBits = std::make_unique<SpeexBits>();
    speex_bits_init(m_pBits.get());

    // The thread says it runs on an event of its own: had it signalled slice ready, its own
    // wait on that event right after could take the signal first, run an empty slice and
    // leave this wait hanging.
    m_hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hStarted)
        m_hThread = CreateThread(nullptr, 0, &CSpeexEncoder::ThreadProc, this, 0, nullptr);
    if (!m_hThread) {
        Release();
        RaiseError(Env::ESysFailure);
    }
    WaitForSingleObject(m_hStarted, INFINITE);
    CloseHandle(m_hStarted);
    m_hStarted = nullptr;
}

void CSpeexEncoder::Feed(DWORD nBytes)
{
    if (!m_hThread)
        return;
    {
        CScopedLock lock(m_pLock.get());
        // PCM past the buffer's end does not exist; it is never read.
        DWORD nRoom = m_nBufferSize - m_nInputPos - m_nCarry;
        m_nPending = nBytes < nRoom ? nBytes : nRoom;
    }
    SetEvent(m_hSliceReady);
}

DWORD CSpeexEncoder::GetEncodedSize()
{
    if (!m_pLock)
        return 0;
    CScopedLock lock(m_pLock.get());
    return m_nEncodedSize;
}

BYTE* CSpeexEncoder::PlaceTrailer()
{
    if (!m_pLock)
        return nullptr;
    CScopedLock lock(m_pLock.get());
    std::memset(m_pBuffer, 0, SPEEX_TRAILER_SIZE);
    return m_pBuffer;
}

void CSpeexEncoder::Stop()
{
    if (m_hThread) {
        SetEvent(m_hStop);
        WaitForSingleObject(m_hThread, INFINITE);
    }
    Release();
}

void CSpeexEncoder::Release()
{
    for (HANDLE* pHandle : { &m_hThread, &m_hStarted, &m_hSliceReady, &m_hSliceDone, &m_hStop }) {
        if (*pHandle)
            CloseHandle(*pHandle);
        *pHandle = nullptr;
    }
    m_pLock.reset();
    if (m_pState)
        speex_encoder_destroy(m_pState);
    m_pState = nullptr;
    if (m_pBits)
        speex_bits_destroy(m_pBits.get());
    m_pBits.reset();
}

DWORD CSpeexEncoder::ThreadProc(LPVOID pParameter) { return static_cast<CSpeexEncoder*>(pParameter)->Run(); }

DWORD CSpeexEncoder::Run()
{
    SetEvent(m_hStarted);
    HANDLE handles[2] = { m_hStop, m_hSliceReady };
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
        EncodeSlice();
    return 0;
}

void CSpeexEncoder::EncodeSlice()
{
    {
        CScopedLock lock(m_pLock.get());
        DWORD n = m_nCarry + m_nPending;
        while (n >= SPEEX_FRAME_PCM_BYTES) {
            // A frame's input is taken before its output is written; each 320 bytes in give
            // at most 202 out, so the write position never passes the read position.
            speex_bits_reset(m_pBits.get());
            speex_encode_int(m_pState, reinterpret_cast<spx_int16_t*>(m_pBuffer + m_nInputPos), m_pBits.get());
            BYTE* pFrame = m_pBuffer + m_nEncodedSize;
            int nCount = speex_bits_write(m_pBits.get(), reinterpret_cast<char*>(pFrame + 2), SPEEX_MAX_FRAME_BYTES);
            pFrame[0] = static_cast<BYTE>(nCount >> 8);
            pFrame[1] = static_cast<BYTE>(nCount & 0xFF);
            m_nEncodedSize += static_cast<DWORD>(nCount) + 2;
            m_nInputPos += SPEEX_FRAME_PCM_BYTES;
            n -= SPEEX_FRAME_PCM_BYTES;
        }
        m_nCarry = n;
        m_nPending = 0;
    }
    SetEvent(m_hSliceDone);
}
