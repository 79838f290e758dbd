#pragma once
// The four capture headers of one recording. They rotate over the shared audio buffer:
// each covers the next 4000 bytes (250 ms) after those queued before, so the recording
// lies contiguous from the buffer's start while at most four buffers are queued.

#include "platform/audio/wave.h"

class CWaveInBuffers {
public:
    static constexpr DWORD HEADER_COUNT = 4;
    static constexpr DWORD BUFFER_BYTES = 4000;

    enum TQueueResult {
        EQueued,
        // The next header has not come back yet.
        ENextInUse,
        // The limit or the stop flag: no more buffer is queued for this recording.
        ENoMore,
    };

    // Over the buffer, nothing recorded or queued, every header free.
    void Reset(BYTE* pBase, DWORD nSize);
    // The limit counts bytes from the buffer's start; the buffer's end bounds it as well.
    TQueueResult QueueNext(HWAVEIN hDevice, DWORD nLimit);
    // Takes back every header the device marked done; their bytes count as recorded.
    void Collect(HWAVEIN hDevice);
    bool AnyInUse() const;

    void SetStop() { m_bStop = true; }
    DWORD GetRecorded() const { return m_nRecorded; }
    DWORD GetQueued() const { return m_nQueued; }

private:
    bool InUse(DWORD nIndex) const;

    DWORD m_nNext { 0 };
    DWORD m_nRecorded { 0 };
    DWORD m_nQueued { 0 };
    BYTE* m_pBase { nullptr };
    DWORD m_nSize { 0 };
    bool m_bStop { false };
    WAVEHDR m_headers[HEADER_COUNT] {};
};
