#pragma once
// A memory sink that inflates a gzip-encoded body once it is complete.

#include "net/HTTPMemorySink.h"

#include <cstddef>

class CHTTPGzipSink : public CHTTPMemorySink {
public:
    // Limits against hostile bodies: the inflated size of each level, and how often a body
    // that inflates to gzip again is inflated.
    static constexpr size_t MAX_INFLATED_LENGTH = MAX_LENGTH;
    static constexpr int MAX_NESTING = 4;

    BYTE* GetData() override { return m_bCompleted ? m_pData : nullptr; }
    // Inflates when "Content-Encoding" is exactly "gzip"; -1 when the body is not a sound
    // gzip stream (header, deflate data, CRC-32 and length), nests too deep or inflates
    // past the limit, and the undecoded body is then kept.
    int32_t OnComplete(const CHTTPHeaderMap& headers) override;

    // A gzip stream (one member or several in a row) inflated, and each level of it that
    // is gzip again (more than a fixed header's bytes, beginning with the gzip id) inflated
    // in turn as it comes, so that no level is held but the innermost: that one is written
    // to pOut, or only measured where pOut is null. Its length, or INFLATE_FAILED for a
    // stream that is not sound, nests beyond MAX_NESTING, has a level beyond
    // MAX_INFLATED_LENGTH or an innermost level of more than nRoom bytes.
    static constexpr size_t INFLATE_FAILED = static_cast<size_t>(-1);
    static size_t Inflate(const BYTE* pData, size_t nLength, BYTE* pOut, size_t nRoom);

private:
    uint8_t m_bCompleted { 0 };
};
