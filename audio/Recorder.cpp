#include "audio/Recorder.h"

#include "audio/AudioBuffer.h"
#include "net/ClientIdentity.h"
#include "net/Connection.h"
#include "net/HTTPCore.h"
#include "platform/kernel/kernel.h"
#include "shell/Events.h"

#include <cstdint>

namespace {

constexpr WAVEFORMATEX CAPTURE_FORMAT { WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0 };
// Bytes of sound per hundredth of a second.
constexpr DWORD BYTES_PER_PROGRESS_UNIT = 160;

} // namespace

CRecorder::CRecorder(CHTTPCore& core, CAudioBuffer& buffer, CRecorderHost& host)
    : m_core(core)
    , m_audioBuffer(buffer)
    , m_host(host)
{
}

CRecorder::~CRecorder()
{
    Shutdown();
    CloseHandles();
}

int32_t CRecorder::Start(const WCHAR* pszUrl)
{
    if (m_hCapture)
        return -1;
    BYTE* pBuffer = m_audioBuffer.GetData();
    try {
        m_encoder.Start(pBuffer, m_audioBuffer.GetSize());
    } catch (Env::TSysErrorCode) {
        DebugLog(u"[VIREKO] Recorder: the encoder did not start\n");
        return Fail();
    }
    for (HANDLE* pEvent : { &m_hCapture, &m_hSendNext, &m_hStartCapture, &m_hStop, &m_hQuit, &m_hStarted }) {
        *pEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!*pEvent)
            return Fail();
    }
    m_buffers.Reset(pBuffer, m_audioBuffer.GetSize());

    if (!OpenDevice()) {
        DebugLog(u"[VIREKO] Recorder: no capture device opened\n");
        return Fail();
    }

    int32_t nId = m_core.Open(1, pszUrl);
    if (nId <= 0) {
        DebugLog(u"[VIREKO] Recorder: request not opened: %d\n", nId);
        return Fail();
    }
    {
        CScopedLock lock(&m_slotLock);
        m_nSlotId = nId;
    }
    if (CClientIdentity* pIdentity = GetClientIdentity())
        m_core.SetHeader(nId, u"User-Agent", pIdentity->GetClientId(pszUrl).c_str());
    m_core.SetHeader(nId, u"Content-Type", u"binary/octet-stream");
    m_core.SetListener(nId, this);
    m_core.AcceptGzip(nId);

    // Streamed, the request goes out now and capture begins when the network is up;
    // buffered, the request waits until everything is encoded and its length known.
    m_bBuffered = NeedsBufferedUpload();
    if (!m_bBuffered)
        m_core.Start(nId);

    m_hThread = CreateThread(nullptr, 0, &CRecorder::ThreadProc, this, 0, nullptr);
    if (!m_hThread)
        return Fail();
    WaitForSingleObject(m_hStarted, INFINITE);
    // Buffered, capture begins now, on the capture thread like all buffer work.
    if (m_bBuffered)
        SetEvent(m_hStartCapture);
    return 0;
}

int32_t CRecorder::Fail()
{
    CloseDevice();
    CloseRequest(nullptr);
    m_encoder.Stop();
    PostState(ERecorderFailed);
    return -1;
}

void CRecorder::StopRecording()
{
    if (m_hStop)
        SetEvent(m_hStop);
}

void CRecorder::Shutdown()
{
    if (m_hThread) {
        SetEvent(m_hQuit);
        WaitForSingleObject(m_hThread, INFINITE);
    }
    CloseDevice();
    m_encoder.Stop();
    CloseRequest(nullptr);
}

int32_t CRecorder::TakeResponse(CHTTPBodySink** ppSink)
{
    CScopedLock lock(&m_slotLock);
    if (m_nSlotId < 0) {
        if (ppSink)
            *ppSink = nullptr;
        return 0;
    }
    int32_t nResult = m_core.Close(m_nSlotId, ppSink);
    m_nSlotId = -1;
    return nResult;
}

void CRecorder::CloseRequest(CHTTPBodySink** ppSink) { TakeResponse(ppSink); }

DWORD CRecorder::GetProgress()
{
    CScopedLock lock(&m_dataLock);
    return m_nProgress;
}

void CRecorder::CloseHandles()
{
    for (HANDLE* pHandle : { &m_hThread, &m_hStop, &m_hQuit, &m_hCapture, &m_hSendNext, &m_hStarted, &m_hStartCapture }) {
        if (*pHandle)
            CloseHandle(*pHandle);
        *pHandle = nullptr;
    }
}

// The capture device.

void CRecorder::OnCaptureNotice(void*, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR, DWORD_PTR)
{
    auto* pThis = reinterpret_cast<CRecorder*>(dwInstance);
    if (uMsg == WIM_OPEN)
        pThis->m_bOpenNotice = true;
    else if (uMsg == WIM_CLOSE)
        pThis->m_bCloseNotice = true;
    SetEvent(pThis->m_hCapture);
}

bool CRecorder::OpenDevice()
{
    UINT nDevices = waveInGetNumDevs();
    for (UINT nDevice = 0; nDevice < nDevices; ++nDevice) {
        m_bOpenNotice = false;
        m_bCloseNotice = false;
        HWAVEIN hDevice = nullptr;
        if (waveInOpen(&hDevice, nDevice, &CAPTURE_FORMAT, reinterpret_cast<DWORD_PTR>(&CRecorder::OnCaptureNotice),
                       reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION)
            != MMSYSERR_NOERROR)
            continue;
        m_hDevice = hDevice;
        if (WaitForNotice(m_bOpenNotice))
            return true;
        // A driver that never says it opened counts as one that refused.
        DebugLog(u"[VIREKO] Recorder: capture device %u did not answer\n", nDevice);
        CloseDevice();
    }
    return false;
}

// Data notices share the capture event, so the wait is for the notice itself; a driver
// that never answers must not hold the UI thread or the shutdown.
bool CRecorder::WaitForNotice(const std::atomic<bool>& bArrived)
{
    DWORD nStart = GetTickCount();
    while (!bArrived) {
        DWORD nElapsed = GetTickCount() - nStart;
        if (nElapsed >= DEVICE_NOTICE_TIMEOUT_MS)
            return false;
        WaitForSingleObject(m_hCapture, DEVICE_NOTICE_TIMEOUT_MS - nElapsed);
    }
    return true;
}

void CRecorder::CloseDevice()
{
    if (!m_hDevice)
        return;
    HWAVEIN hDevice = m_hDevice;
    waveInReset(hDevice);
    waveInClose(hDevice);
    m_hDevice = nullptr;
    WaitForNotice(m_bCloseNotice);
}

// The capture thread.

DWORD CRecorder::ThreadProc(LPVOID pParameter) { return static_cast<CRecorder*>(pParameter)->Run(); }

DWORD CRecorder::Run()
{
    SetEvent(m_hStarted);
    const HANDLE handles[] = { m_hStop, m_hQuit, m_hCapture, m_hSendNext, m_encoder.GetSliceDoneEvent(), m_hStartCapture };
    for (;;) {
        switch (WaitForMultipleObjects(6, handles, FALSE, INFINITE)) {
        case WAIT_OBJECT_0:
            m_buffers.SetStop();
            break;
        case WAIT_OBJECT_0 + 1:
            CloseDevice();
            return 0;
        case WAIT_OBJECT_0 + 2:
            OnWaveIn();
            break;
        case WAIT_OBJECT_0 + 3:
            Send();
            break;
        case WAIT_OBJECT_0 + 4:
            OnEncoded();
            break;
        case WAIT_OBJECT_0 + 5:
            StartCapture();
            break;
        default:
            CloseDevice();
            return 1;
        }
    }
}

DWORD CRecorder::GetLengthLimit()
{
    if (m_host.GetSearchMode() == 0)
        return SING_LIMIT;
    uint64_t nLimit = static_cast<uint64_t>(m_host.GetMaximumSearchLength()) * BYTES_PER_SECOND;
    return nLimit > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(nLimit);
}

void CRecorder::StartCapture()
{
    if (m_bCaptureStarted || !m_hDevice)
        return;
    m_bCaptureStarted = true;
    // One buffer; the rest follow as it comes back.
    if (m_buffers.QueueNext(m_hDevice, GetLengthLimit()) == CWaveInBuffers::EQueued)
        waveInStart(m_hDevice);
    else if (!m_buffers.AnyInUse())
        FinishCapture(); // stopped before capture began
}

void CRecorder::QueueBuffers()
{
    DWORD nLimit = GetLengthLimit();
    CWaveInBuffers::TQueueResult nResult;
    do
        nResult = m_buffers.QueueNext(m_hDevice, nLimit);
    while (nResult == CWaveInBuffers::EQueued);
    if (nResult == CWaveInBuffers::ENoMore && !m_buffers.AnyInUse())
        FinishCapture();
}

void CRecorder::FinishCapture()
{
    if (m_bCaptureFinished)
        return;
    m_bCaptureFinished = true;
    PostState(ERecorderCaptureFinished);
    CloseDevice();
    if (!m_bSliceInProgress)
        FinishEncoding();
}

void CRecorder::OnWaveIn()
{
    // Notices before capture began (the open) and after the device closed carry nothing.
    if (!m_bCaptureStarted || !m_hDevice)
        return;
    m_buffers.Collect(m_hDevice);
    if (m_buffers.GetRecorded() > m_nFed && !m_bSliceInProgress)
        FeedNextSlice();
    QueueBuffers();
    PublishProgress();
}

void CRecorder::PublishProgress()
{
    CScopedLock lock(&m_dataLock);
    m_nProgress = m_buffers.GetRecorded() / BYTES_PER_PROGRESS_UNIT;
}

void CRecorder::FeedNextSlice()
{
    DWORD nSlice = m_buffers.GetRecorded() - m_nFed;
    if (nSlice > SLICE_BYTES)
        nSlice = SLICE_BYTES;
    m_bSliceInProgress = true;
    m_nFed += nSlice;
    m_encoder.Feed(nSlice);
}

void CRecorder::OnEncoded()
{
    Send();
    if (m_buffers.GetRecorded() > m_nFed) {
        FeedNextSlice();
        return;
    }
    m_bSliceInProgress = false;
    if (m_bCaptureFinished)
        FinishEncoding();
}

void CRecorder::FinishEncoding()
{
    if (m_bAllEncoded)
        return;
    m_bAllEncoded = true;
    PostState(ERecorderAllEncoded);
    if (m_bBuffered) {
        CScopedLock lock(&m_slotLock);
        if (m_nSlotId > 0) {
            m_core.SetBodyLength(m_nSlotId, static_cast<int32_t>(CSpeexEncoder::GetCountedBodyLength(m_encoder.GetEncodedSize())));
            m_core.Start(m_nSlotId);
        }
    }
    // The last slice may have given no frame to send: nothing else would end the body.
    Send();
}

// One body piece at a time, each written when the one before has gone.
void CRecorder::Send()
{
    if (m_bWriteInFlight)
        return;
    if (m_bHeaderPending) {
        m_bHeaderPending = false;
        Write(CSpeexEncoder::GetHeader(), SPEEX_HEADER_SIZE);
        return;
    }
    DWORD nEncoded = m_encoder.GetEncodedSize();
    if (nEncoded > m_nSent) {
        // The piece lies in the shared buffer below what the encoder writes now.
        Write(m_audioBuffer.GetData() + m_nSent, nEncoded - m_nSent);
        m_nSent = nEncoded;
        return;
    }
    if (m_bAllEncoded && !m_bBodyEnded) {
        m_bBodyEnded = true;
        if (m_bBuffered)
            Write(m_encoder.PlaceTrailer(), SPEEX_TRAILER_SIZE, true);
        else
            Write(nullptr, 0, true);
    }
}

void CRecorder::Write(const BYTE* pData, DWORD nCount, bool bLast)
{
    CScopedLock lock(&m_slotLock);
    // The response may have been taken: the slot is not this request's any more.
    if (m_nSlotId <= 0)
        return;
    // Posted before the last piece goes, so that it always comes before the response.
    if (bLast)
        PostState(ERecorderBodySent);
    m_bWriteInFlight = true;
    m_core.SendBody(m_nSlotId, pData, static_cast<int32_t>(nCount));
}

// The core's worker thread: only events and states, never a command.

void CRecorder::OnHTTPEvent(int32_t, int32_t nCode)
{
    if (nCode >= HTTP_FIRST_FAILURE) {
        StopRecording();
        PostState(ERecorderFailed);
        return;
    }
    switch (nCode) {
    case EHttpReadyForBody:
        m_bWriteInFlight = false;
        if (m_hSendNext)
            SetEvent(m_hSendNext);
        break;
    case EHttpComplete:
        PostState(ERecorderResponseComplete);
        break;
    case EHttpNoNetwork:
        PostState(ERecorderWaitingForNetwork);
        break;
    case EHttpNetworkUp:
        PostState(ERecorderNetworkUp);
        if (!m_bBuffered && m_hStartCapture)
            SetEvent(m_hStartCapture);
        break;
    default:
        break;
    }
}

void CRecorder::PostState(int32_t nState)
{
    CScopedLock lock(&m_stateLock);
    if (m_nFinalState >= ERecorderFailed)
        return;
    if (nState >= ERecorderFailed)
        m_nFinalState = nState;
    CRecorderStatusMessage::PostNew(nState);
}
