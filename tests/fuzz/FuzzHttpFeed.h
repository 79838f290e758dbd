#pragma once
// A slot of the HTTP core reading a response that comes from the network, without a
// socket: the bytes go to its readers in pieces of one size, as receives deliver them.

#include "net/HTTPEntry.h"
#include "net/HTTPGzipSink.h"
#include "tests/fuzz/FuzzInput.h"

#include <memory>
#include <string_view>
#include <vector>

namespace fuzz {

// The first byte chooses the piece size (1 to 7939 bytes) and, by its top bit, the gzip
// sink in place of the memory sink; the bytes after it follow the prefix.
inline void FeedResponse(std::string_view prefix, const uint8_t* pData, size_t nSize)
{
    class CQuietListener : public CHTTPListener {
    public:
        void OnHTTPEvent(int32_t, int32_t) override { }
    } listener;
    CInput input(pData, nSize);
    uint8_t nMode = input.Byte();
    size_t nPiece = 1 + static_cast<size_t>(nMode % 64) * (nMode % 64) * 2;
    auto pEntry = std::make_unique<CHTTPEntry>();
    pEntry->Open(1, 0, u"fuzz.example", 80, u"/");
    pEntry->SetListener(&listener);
    if (nMode & 0x80)
        pEntry->AttachSink(new CHTTPGzipSink);
    std::string bytes(prefix);
    bytes += input.Rest();
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(nPiece, bytes.size() - at);
        // Each piece in a block of its own size, so that a read past it shows.
        std::vector<BYTE> piece(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (!pEntry->ProcessReceived(piece.data(), static_cast<int32_t>(n)))
            break;
        at += n;
    }
    if (CHTTPBodySink* pSink = pEntry->m_pSink) {
        Check(pSink->GetLength() >= 0 && static_cast<size_t>(pSink->GetLength()) <= CHTTPMemorySink::MAX_LENGTH,
              "a body beyond the memory sink's limit was kept");
    }
}

} // namespace fuzz
