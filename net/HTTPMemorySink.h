#pragma once
// The default body sink of every opened slot: the body in one heap block, which always
// has one byte more than the data it holds (kept 0, so the body reads as a C string too).

#include "net/HTTPBodySink.h"

class CHTTPMemorySink : public CHTTPBodySink {
public:
    // The longest body a memory sink keeps; a longer one is refused and nothing is kept.
    static constexpr size_t MAX_LENGTH = 32u << 20;
    // What Begin reserves at most before the first byte: an announced length is only a
    // claim of the server's, so the block grows as the bytes arrive.
    static constexpr size_t FIRST_RESERVE = 64u << 10;

    CHTTPMemorySink() = default;
    ~CHTTPMemorySink() override;

    // -1 for a length beyond MAX_LENGTH.
    int32_t Begin(int32_t nLength, int32_t nStatus) override;
    // -1, and the data freed, once the body would grow beyond MAX_LENGTH.
    int32_t Append(const BYTE* pData, int32_t nCount) override;
    int32_t GetLength() override { return m_nLength; }
    int32_t GetExpectedLength() override { return m_nExpected; }
    void Free() override;
    BYTE* GetData() override { return m_pData; }
    int32_t IsCoreOwned() override { return 1; }
    int32_t OnComplete(const CHTTPHeaderMap&) override { return 0; }

    // The HTTP status the body came with, 0 before a response began: the owner of a taken
    // body tells an error page from a reply by it.
    int32_t GetHttpStatus() const { return m_nHttpStatus; }

protected:
    // Makes room for nLength bytes plus the spare one; false when memory runs out.
    bool Reserve(size_t nLength);
    // Takes over a block of nLength bytes (with room for the spare byte) in place of the data.
    void Adopt(BYTE* pData, size_t nLength, size_t nCapacity);

    BYTE* m_pData { nullptr };
    int32_t m_nLength { 0 };
    int32_t m_nExpected { -1 };

private:
    size_t m_nCapacity { 0 };
    int32_t m_nHttpStatus { 0 };
};
