#pragma once
// The MPEG audio decoder thread: libmad's synchronous decoder at the highest priority,
// fed and emptied by the sound core's thread through four auto-reset events. This record
// is the hand-over between the two threads: each field is written by one thread before
// it signals the other.

#include "platform/core/types.h"

#include <mad.h>

#include <atomic>

class CMP3Decoder {
public:
    enum TCommand : int32_t { ECommandNone = 0, ECommandData = 1, ECommandStop = 2 };

    CMP3Decoder() = default;
    CMP3Decoder(const CMP3Decoder&) = delete;
    CMP3Decoder& operator=(const CMP3Decoder&) = delete;
    ~CMP3Decoder();

    // Creates the events, starts the thread and waits until it runs; false when an event
    // or the thread cannot be made.
    bool Start();
    // Hands libmad the next block (what it left unconsumed first, then new bytes).
    void GiveData(const BYTE* pBlock, DWORD nLength);
    // The frame of the last output-ready signal has been copied; decoding goes on.
    void TakeFrame();
    // Ends decoding and waits for the thread; safe whatever the thread is waiting for.
    void Stop();

    HANDLE GetNeedsInputEvent() const { return m_hNeedsInput; }
    HANDLE GetOutputReadyEvent() const { return m_hOutputReady; }
    // Signals output ready again, so that a frame left waiting is looked at once more.
    void RepeatOutputReady();

    // The frame announced by output ready, valid until TakeFrame.
    int32_t GetChannels() const { return m_nChannels; }
    DWORD GetSampleRate() const { return m_nSampleRate; }
    DWORD GetSamples() const { return m_nSamples; }
    const mad_fixed_t* GetLeft() const { return m_pLeft; }
    const mad_fixed_t* GetRight() const { return m_pRight; }
    // How far into the last block libmad has come: the bytes from here on are the start of
    // a frame it could not decode yet and must be given again.
    DWORD GetBytesConsumed() const { return m_nBytesConsumed; }
    // Decoding ended by itself on an error that libmad cannot recover from.
    bool HasFailed() const { return m_bFailed != 0; }
    // The free-format bit rate libmad has learnt from the distance between two headers, 0
    // while it knows none; as it was when libmad last asked for input.
    unsigned long GetFreeRate() const { return m_nFreeRate; }

private:
    static DWORD ThreadProc(LPVOID pParameter);
    void Run();
    static enum mad_flow OnInput(void* pData, struct mad_stream* pStream);
    static enum mad_flow OnOutput(void* pData, const struct mad_header* pHeader, struct mad_pcm* pPcm);
    static enum mad_flow OnError(void* pData, struct mad_stream* pStream, struct mad_frame* pFrame);
    void CloseHandles();

    // Also read by the decoder thread when decoding ends on its own.
    std::atomic<TCommand> m_nCommand { ECommandNone };
    const BYTE* m_pBlock { nullptr };
    DWORD m_nBlockLength { 0 };

    int32_t m_nChannels { 0 };
    DWORD m_nSampleRate { 0 };
    DWORD m_nSamples { 0 };
    const mad_fixed_t* m_pLeft { nullptr };
    const mad_fixed_t* m_pRight { nullptr };
    DWORD m_nBytesConsumed { 0 };
    unsigned long m_nFreeRate { 0 };
    uint8_t m_bFailed { 0 };

    HANDLE m_hThread { nullptr };
    HANDLE m_hInputReady { nullptr };
    HANDLE m_hOutputReady { nullptr };
    HANDLE m_hNeedsInput { nullptr };
    HANDLE m_hOutputTaken { nullptr };
    struct mad_decoder m_decoder {};
};
