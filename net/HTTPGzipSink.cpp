#include "net/HTTPGzipSink.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace {

constexpr BYTE GZIP_ID1 = 0x1F;
constexpr BYTE GZIP_ID2 = 0x8B;
constexpr BYTE GZIP_DEFLATE = 8;
constexpr BYTE FHCRC = 0x02;
constexpr BYTE FEXTRA = 0x04;
constexpr BYTE FNAME = 0x08;
constexpr BYTE FCOMMENT = 0x10;
constexpr BYTE FRESERVED = 0xE0;
constexpr size_t GZIP_FIXED_HEADER = 10;
constexpr size_t GZIP_TRAILER = 8;
constexpr size_t INFLATE_STEP = 16u << 10;

uint32_t ReadLe32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

bool StartsLikeGzip(const BYTE* p, size_t n) { return n > GZIP_FIXED_HEADER && p[0] == GZIP_ID1 && p[1] == GZIP_ID2; }

// Skips one member header; returns its length, or 0 when it is not a valid header.
size_t ParseHeader(const BYTE* p, size_t n)
{
    if (n < GZIP_FIXED_HEADER || p[0] != GZIP_ID1 || p[1] != GZIP_ID2 || p[2] != GZIP_DEFLATE)
        return 0;
    BYTE flags = p[3];
    if (flags & FRESERVED)
        return 0;
    size_t at = GZIP_FIXED_HEADER;
    if (flags & FEXTRA) {
        if (n - at < 2)
            return 0;
        size_t extra = p[at] | (p[at + 1] << 8);
        at += 2;
        if (n - at < extra)
            return 0;
        at += extra;
    }
    for (BYTE flag : { FNAME, FCOMMENT }) {
        if (!(flags & flag))
            continue;
        const void* pEnd = std::memchr(p + at, 0, n - at);
        if (!pEnd)
            return 0;
        at = static_cast<size_t>(static_cast<const BYTE*>(pEnd) - p) + 1;
    }
    if (flags & FHCRC) {
        if (n - at < 2)
            return 0;
        uint32_t crc = crc32(0, p, static_cast<uInt>(at));
        if ((crc & 0xFFFF) != static_cast<uint32_t>(p[at] | (p[at + 1] << 8)))
            return 0;
        at += 2;
    }
    return at;
}

// Raw-inflates one member's deflate data to pOut, or only measures it where pOut is null;
// *pUsed gets the compressed bytes taken, *pLength the inflated ones and *pCrc their CRC-32.
// False for damaged or cut data, and for more than nRoom bytes.
bool InflateMember(const BYTE* p, size_t n, BYTE* pOut, size_t nRoom, size_t* pUsed, size_t* pLength, uint32_t* pCrc)
{
    z_stream stream {};
    if (inflateInit2(&stream, -15) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(p);
    stream.avail_in = static_cast<uInt>(n);
    BYTE step[INFLATE_STEP];
    uint32_t crc = crc32(0, nullptr, 0);
    size_t filled = 0;
    int rc = Z_OK;
    // Every call that returns Z_OK has taken or made bytes; one that can do neither, as at
    // the end of cut data, returns Z_BUF_ERROR.
    while (rc == Z_OK) {
        stream.next_out = step;
        stream.avail_out = sizeof step;
        rc = inflate(&stream, Z_NO_FLUSH);
        size_t const made = sizeof step - stream.avail_out;
        if (made > nRoom - filled) {
            rc = Z_BUF_ERROR;
            break;
        }
        if (pOut && made)
            std::memcpy(pOut + filled, step, made);
        crc = crc32_z(crc, step, made);
        filled += made;
    }
    *pUsed = n - stream.avail_in;
    *pLength = filled;
    *pCrc = crc;
    inflateEnd(&stream);
    return rc == Z_STREAM_END;
}

} // namespace

size_t CHTTPGzipSink::Inflate(const BYTE* pData, size_t nLength, size_t nLimit, BYTE* pOut)
{
    size_t at = 0;
    size_t total = 0;
    do {
        size_t header = ParseHeader(pData + at, nLength - at);
        if (header == 0)
            return INFLATE_FAILED;
        at += header;
        size_t used = 0;
        size_t length = 0;
        uint32_t crc = 0;
        BYTE* pMember = pOut ? pOut + total : nullptr;
        if (!InflateMember(pData + at, nLength - at, pMember, nLimit - total, &used, &length, &crc))
            return INFLATE_FAILED;
        at += used;
        if (nLength - at < GZIP_TRAILER)
            return INFLATE_FAILED;
        if (ReadLe32(pData + at) != crc || ReadLe32(pData + at + 4) != static_cast<uint32_t>(length))
            return INFLATE_FAILED;
        at += GZIP_TRAILER;
        total += length;
        // Members may follow one another; anything else after the trailer is damage.
    } while (at < nLength);
    return total;
}

int32_t CHTTPGzipSink::OnComplete(const CHTTPHeaderMap& headers)
{
    m_bCompleted = 1;
    auto it = headers.find(std::u16string_view(u"Content-Encoding"));
    if (it == headers.end() || it->second != u"gzip")
        return 0;
    if (!m_pData || m_nLength <= static_cast<int32_t>(GZIP_FIXED_HEADER))
        return -1;

    // Each level is inflated twice, first only to learn its length, so that it is held once
    // at that length: a block grown as it fills would be copied on growing, twice the body
    // for a moment.
    BYTE* pLevel = nullptr;
    const BYTE* pInput = m_pData;
    size_t nInput = static_cast<size_t>(m_nLength);
    for (int depth = 0;; ++depth) {
        size_t const nInflated
            = depth < MAX_NESTING ? Inflate(pInput, nInput, MAX_INFLATED_LENGTH, nullptr) : INFLATE_FAILED;
        auto* pInflated = nInflated != INFLATE_FAILED ? static_cast<BYTE*>(std::malloc(nInflated + 1)) : nullptr;
        if (!pInflated || Inflate(pInput, nInput, nInflated, pInflated) != nInflated) {
            std::free(pInflated);
            std::free(pLevel);
            return -1;
        }
        std::free(pLevel);
        pLevel = pInflated;
        pInput = pLevel;
        nInput = nInflated;
        if (!StartsLikeGzip(pInput, nInput))
            break;
    }
    Adopt(pLevel, nInput, nInput + 1);
    return 0;
}
