#pragma once
// The recorder's encoding thread. It turns the PCM the recorder captured into Speex
// narrowband frames in place in the shared audio buffer: each frame of 160 samples
// becomes a two-byte big-endian length and the packed bits, written from the buffer's
// start behind the PCM it reads. The upload body is the fixed 80-byte header, the frames,
// and, when its length is announced, 40 zero bytes.

#include "platform/core/types.h"
#include "shell/wrappers.h"

#include <memory>

struct SpeexBits;

inline constexpr DWORD SPEEX_HEADER_SIZE = 80;
inline constexpr DWORD SPEEX_TRAILER_SIZE = 40;
// PCM bytes of one frame: 160 samples of 16 bits, 20 ms at 8000 Hz.
inline constexpr DWORD SPEEX_FRAME_PCM_BYTES = 320;
inline constexpr DWORD SPEEX_MAX_FRAME_BYTES = 200;

class CSpeexEncoder {
public:
    CSpeexEncoder();
    CSpeexEncoder(const CSpeexEncoder&) = delete;
    CSpeexEncoder& operator=(const CSpeexEncoder&) = delete;
    ~CSpeexEncoder();

    // Encodes the PCM that lies from pBuffer on and writes the frames from pBuffer on.
    // Creates the events, the lock and the Speex encoder and starts the thread; throws 7
    // when any of them cannot be made (nothing is left behind then).
    void Start(BYTE* pBuffer, DWORD nBufferSize);
    // Hands over the next nBytes of PCM, which lie right after those handed over before.
    // The caller hands over the next slice only after slice done.
    void Feed(DWORD nBytes);
    // Bytes of frames written so far; waits while a slice is being encoded.
    DWORD GetEncodedSize();
    // Signalled (auto-reset) once per slice handed over, when it is encoded.
    HANDLE GetSliceDoneEvent() const { return m_hSliceDone; }
    // Ends the thread and frees everything Start made; also when Start never ran. Outside
    // Start and Stop, Feed does nothing, the encoded size is 0 and there is no trailer.
    void Stop();

    // The fixed header record that opens the upload body.
    static const BYTE* GetHeader();
    // The counted form's trailer: zeroes SPEEX_TRAILER_SIZE bytes at the buffer's start,
    // whose frames have gone out by the time the body ends, and answers where they are.
    BYTE* PlaceTrailer();
    static DWORD GetCountedBodyLength(DWORD nEncodedSize) { return SPEEX_HEADER_SIZE + nEncodedSize + SPEEX_TRAILER_SIZE; }

private:
    static DWORD ThreadProc(LPVOID pParameter);
    DWORD Run();
    void EncodeSlice();
    void Release();

    HANDLE m_hStarted { nullptr };
    HANDLE m_hSliceReady { nullptr };
    HANDLE m_hSliceDone { nullptr };
    HANDLE m_hStop { nullptr };
    HANDLE m_hThread { nullptr };
    std::unique_ptr<CLock> m_pLock;

    // Guarded by m_pLock.
    DWORD m_nPending { 0 };
    DWORD m_nEncodedSize { 0 };
    BYTE* m_pBuffer { nullptr };
    DWORD m_nBufferSize { 0 };
    std::unique_ptr<SpeexBits> m_pBits;
    void* m_pState { nullptr };
    DWORD m_nInputPos { 0 };
    DWORD m_nCarry { 0 };
};
