#pragma once
// A cached preview as the sound core's source: a local MP3 file read from its start.

#include "audio/MP3Source.h"

class CMP3File : public CMP3Source {
public:
    CMP3File() = default;
    ~CMP3File() override;

    // 0, or the system error of the open; -1 when the file has fewer than 4 bytes of audio.
    // Works out the byte rate and the duration from the file's first frame (past an ID3v2
    // tag, and past bytes that are no frame, as the decoder passes them).
    DWORD Open(LPCWSTR pszPath);

    DWORD Read(BYTE* pBuffer, DWORD nCount) override;
    bool IsAtEnd() override { return m_bEnd != 0; }
    bool IsEmpty() override { return false; }
    void RequestReady() override { }
    HANDLE GetReadyEvent() override { return m_hReady; }

    // Seconds, as the byte rate gives them.
    DWORD GetDuration() const { return m_nDuration; }
    // Bytes per second (kbit/s x 1000 / 8; for free format as the distance between the first
    // headers gives it), 1024 when no frame is found.
    DWORD GetByteRate() const { return m_nByteRate; }

private:
    void Close();

    HANDLE m_hFile { INVALID_HANDLE_VALUE };
    HANDLE m_hReady { nullptr };
    uint8_t m_bEnd { 0 };
    DWORD m_nByteRate { 0 };
    DWORD m_nDuration { 0 };
};
