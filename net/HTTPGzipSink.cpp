#include "net/HTTPGzipSink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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
constexpr size_t INFLATE_STEP = 10240;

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

// Raw-inflates one member's deflate data onto out; *pUsed gets the compressed bytes taken.
// The output block grows as needed (by 10240 bytes, then by doubling) and the stream
// goes on where it stopped.
bool InflateMember(const BYTE* p, size_t n, size_t nLimit, std::vector<BYTE>& out, size_t* pUsed)
{
    z_stream stream {};
    if (inflateInit2(&stream, -15) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(p);
    stream.avail_in = static_cast<uInt>(n);
    bool ok = false;
    while (out.size() < nLimit) {
        size_t filled = out.size();
        size_t room = std::min(nLimit - filled, std::max(INFLATE_STEP, filled));
        try {
            out.resize(filled + room);
        } catch (const std::bad_alloc&) {
            break;
        }
        stream.next_out = out.data() + filled;
        stream.avail_out = static_cast<uInt>(room);
        int rc = inflate(&stream, Z_FINISH);
        out.resize(filled + room - stream.avail_out);
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Only a full output block is a reason to go on; anything else is damage or a cut.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || stream.avail_out != 0)
            break;
    }
    *pUsed = n - stream.avail_in;
    inflateEnd(&stream);
    return ok;
}

} // namespace

bool CHTTPGzipSink::Inflate(const BYTE* pData, size_t nLength, size_t nLimit, std::vector<BYTE>& out)
{
    out.clear();
    size_t at = 0;
    do {
        size_t header = ParseHeader(pData + at, nLength - at);
        if (header == 0)
            return false;
        at += header;
        size_t const memberStart = out.size();
        size_t used = 0;
        if (!InflateMember(pData + at, nLength - at, nLimit, out, &used))
            return false;
        at += used;
        if (nLength - at < GZIP_TRAILER)
            return false;
        uint32_t crc = crc32(0, nullptr, 0);
        crc = crc32_z(crc, out.data() + memberStart, out.size() - memberStart);
        if (ReadLe32(pData + at) != crc || ReadLe32(pData + at + 4) != static_cast<uint32_t>(out.size() - memberStart))
            return false;
        at += GZIP_TRAILER;
        // Members may follow one another; anything else after the trailer is damage.
    } while (at < nLength);
    return true;
}

int32_t CHTTPGzipSink::OnComplete(const CHTTPHeaderMap& headers)
{
    m_bCompleted = 1;
    auto it = headers.find(std::u16string_view(u"Content-Encoding"));
    if (it == headers.end() || it->second != u"gzip")
        return 0;
    if (!m_pData || m_nLength <= static_cast<int32_t>(GZIP_FIXED_HEADER))
        return -1;

    std::vector<BYTE> current;
    std::vector<BYTE> inflated;
    const BYTE* pInput = m_pData;
    size_t nInput = static_cast<size_t>(m_nLength);
    for (int depth = 0;; ++depth) {
        if (depth >= MAX_NESTING || !Inflate(pInput, nInput, MAX_INFLATED_LENGTH, inflated))
            return -1;
        current.swap(inflated);
        pInput = current.data();
        nInput = current.size();
        if (!StartsLikeGzip(pInput, nInput))
            break;
    }

    auto* pBlock = static_cast<BYTE*>(std::malloc(current.size() + 1));
    if (!pBlock)
        return -1;
    if (!current.empty())
        std::memcpy(pBlock, current.data(), current.size());
    Adopt(pBlock, current.size(), current.size() + 1);
    return 0;
}
