#include "audio/WaveInBuffers.h"

void CWaveInBuffers::Reset(BYTE* pBase, DWORD nSize)
{
    *this = CWaveInBuffers();
    m_pBase = pBase;
    m_nSize = nSize;
}

bool CWaveInBuffers::InUse(DWORD nIndex) const
{
    // The driver thread writes the flags of a queued header.
    return GetWaveHeaderFlags(const_cast<WAVEHDR*>(&m_headers[nIndex])) != 0;
}

bool CWaveInBuffers::AnyInUse() const
{
    for (DWORD i = 0; i < HEADER_COUNT; ++i)
        if (InUse(i))
            return true;
    return false;
}

CWaveInBuffers::TQueueResult CWaveInBuffers::QueueNext(HWAVEIN hDevice, DWORD nLimit)
{
    if (InUse(m_nNext))
        return ENextInUse;
    // A limit past the buffer's end would have the device write past it.
    if (nLimit > m_nSize)
        nLimit = m_nSize;
    if (m_bStop || !hDevice || m_nQueued + BUFFER_BYTES > nLimit)
        return ENoMore;

    WAVEHDR& header = m_headers[m_nNext];
    header = WAVEHDR {};
    header.lpData = reinterpret_cast<char*>(m_pBase + m_nQueued);
    header.dwBufferLength = BUFFER_BYTES;
    if (waveInPrepareHeader(hDevice, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        return ENoMore;
    // Counted before the device has it: its notice may reach the capture thread at once.
    m_nQueued += BUFFER_BYTES;
    m_nNext = (m_nNext + 1) % HEADER_COUNT;
    if (waveInAddBuffer(hDevice, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        // A device that takes no more buffers ends the recording with what it gave.
        waveInUnprepareHeader(hDevice, &header, sizeof(WAVEHDR));
        header.dwFlags = 0;
        m_nQueued -= BUFFER_BYTES;
        m_nNext = (m_nNext + HEADER_COUNT - 1) % HEADER_COUNT;
        m_bStop = true;
        return ENoMore;
    }
    return EQueued;
}

void CWaveInBuffers::Collect(HWAVEIN hDevice)
{
    for (WAVEHDR& header : m_headers) {
        if (!(GetWaveHeaderFlags(&header) & WHDR_DONE))
            continue;
        waveInUnprepareHeader(hDevice, &header, sizeof(WAVEHDR));
        m_nRecorded += header.dwBytesRecorded;
        header.dwFlags = 0;
    }
}
