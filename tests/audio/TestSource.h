#pragma once
// An MP3 source over bytes in memory. As a file it behaves like the cached-file source (a
// short read marks the end, never empty). Streamed, only the bytes released so far can be
// read, it is empty when they are, and it signals its ready event when asked and more come.

#include "audio/MP3Source.h"

#include <mutex>
#include <vector>

class CTestSource : public CMP3Source {
public:
    explicit CTestSource(std::vector<BYTE> data, bool bStreamed = false);
    ~CTestSource() override;

    DWORD Read(BYTE* pBuffer, DWORD nCount) override;
    bool IsAtEnd() override;
    bool IsEmpty() override;
    void RequestReady() override;
    HANDLE GetReadyEvent() override { return m_hReady; }

    // Streamed: makes the first nBytes readable, and signals ready when that was asked.
    void Release(size_t nBytes);
    int ReadyRequests() const;
    size_t ReadPosition() const;

private:
    std::vector<BYTE> m_data;
    bool m_bStreamed;
    HANDLE m_hReady;
    mutable std::mutex m_mutex;
    size_t m_nPosition { 0 };
    size_t m_nReleased { 0 };
    bool m_bEnd { false };
    bool m_bReadyRequested { false };
    int m_nReadyRequests { 0 };
};

std::vector<BYTE> ReadFixture(const char* name);
