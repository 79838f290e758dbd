#include "net/HTTPGzipSink.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <zlib.h>

namespace {

constexpr BYTE GZIP_ID1 = 0x1F;
constexpr BYTE GZIP_ID2 = 0x8B;
constexpr size_t GZIP_FIXED_HEADER = 10;
constexpr size_t INFLATE_STEP = 16u << 10;
// zlib's window bits for a gzip wrapper and nothing else: its header is checked (the id,
// deflate, no reserved flag, the CRC of FHCRC), its optional fields skipped, and its
// trailer's CRC-32 and length checked.
constexpr int GZIP_WINDOW_BITS = 16 + 15;

// Where a level's inflated bytes go: false stops the inflating.
using TakeBytes = std::function<bool(const BYTE* p, size_t n)>;

// One gzip stream, one member or several in a row, inflated piece by piece as it comes.
class CGunzip {
public:
    explicit CGunzip(TakeBytes take)
        : m_take(std::move(take))
    {
        m_bOpen = inflateInit2(&m_stream, GZIP_WINDOW_BITS) == Z_OK;
        m_bFailed = !m_bOpen;
    }
    ~CGunzip()
    {
        if (m_bOpen)
            inflateEnd(&m_stream);
    }
    CGunzip(const CGunzip&) = delete;
    CGunzip& operator=(const CGunzip&) = delete;

    // The next piece of the stream; false once it is damaged, inflates to more than
    // MAX_INFLATED_LENGTH bytes or its bytes were refused.
    bool Feed(const BYTE* p, size_t n);
    // Whether the stream may end here: behind a member's trailer.
    bool Ended() const { return m_bEnded; }

private:
    bool Fail()
    {
        m_bFailed = true;
        return false;
    }

    TakeBytes m_take;
    z_stream m_stream {};
    bool m_bOpen { false };
    bool m_bFailed { false };
    bool m_bEnded { false };
    size_t m_nInflated { 0 };
    BYTE m_step[INFLATE_STEP];
};

bool CGunzip::Feed(const BYTE* p, size_t n)
{
    while (n > 0 && !m_bFailed) {
        // Members may follow one another; anything else after a trailer is damage.
        if (m_bEnded && inflateReset(&m_stream) != Z_OK)
            return Fail();
        m_bEnded = false;
        m_stream.next_in = const_cast<Bytef*>(p);
        m_stream.avail_in = static_cast<uInt>(std::min<size_t>(n, UINT_MAX));
        size_t const nOffered = m_stream.avail_in;
        // Every call that returns Z_OK has taken all it was offered or filled the step; one
        // that can do neither returns Z_BUF_ERROR.
        for (;;) {
            m_stream.next_out = m_step;
            m_stream.avail_out = sizeof m_step;
            int const rc = inflate(&m_stream, Z_NO_FLUSH);
            size_t const made = sizeof m_step - m_stream.avail_out;
            if (made > CHTTPGzipSink::MAX_INFLATED_LENGTH - m_nInflated)
                return Fail();
            m_nInflated += made;
            if (made && !m_take(m_step, made))
                return Fail();
            if (rc == Z_STREAM_END) {
                m_bEnded = true;
                break;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return Fail();
            if (rc == Z_BUF_ERROR || (m_stream.avail_in == 0 && m_stream.avail_out != 0))
                break;
        }
        size_t const taken = nOffered - m_stream.avail_in;
        if (taken == 0)
            return Fail();
        p += taken;
        n -= taken;
    }
    return !m_bFailed;
}

// The levels of a body: the body, then each level that inflates to gzip again, inflated in
// turn as it comes; only the innermost reaches its destination.
class CGzipLevels {
public:
    CGzipLevels(BYTE* pOut, size_t nRoom)
        : m_pOut(pOut)
        , m_nRoom(nRoom)
    {
    }
    size_t Inflate(const BYTE* p, size_t n)
    {
        m_kinds[0] = EKind::Gzip;
        m_gunzips[0] = std::make_unique<CGunzip>([this](const BYTE* q, size_t m) { return Take(1, q, m); });
        return m_gunzips[0]->Feed(p, n) && End() ? m_nOut : CHTTPGzipSink::INFLATE_FAILED;
    }

private:
    enum class EKind { Undecided, Gzip, Innermost };

    // The next bytes of a level; held back until they tell whether the level is gzip.
    bool Take(size_t nLevel, const BYTE* p, size_t n)
    {
        switch (m_kinds[nLevel]) {
        case EKind::Gzip:
            return m_gunzips[nLevel]->Feed(p, n);
        case EKind::Innermost:
            if (n > m_nRoom - m_nOut)
                return false;
            if (m_pOut)
                std::memcpy(m_pOut + m_nOut, p, n);
            m_nOut += n;
            return true;
        case EKind::Undecided:
            break;
        }
        size_t const taken = std::min(n, sizeof m_heads[nLevel] - m_nHeads[nLevel]);
        std::memcpy(m_heads[nLevel] + m_nHeads[nLevel], p, taken);
        m_nHeads[nLevel] += taken;
        if (m_nHeads[nLevel] < sizeof m_heads[nLevel])
            return true;
        return Decide(nLevel) && Take(nLevel, p + taken, n - taken);
    }
    // A level of more than a fixed header's bytes that begins with the gzip id is gzip.
    bool Decide(size_t nLevel)
    {
        const BYTE* pHead = m_heads[nLevel];
        size_t const nHead = m_nHeads[nLevel];
        if (nHead > GZIP_FIXED_HEADER && pHead[0] == GZIP_ID1 && pHead[1] == GZIP_ID2) {
            if (nLevel >= static_cast<size_t>(CHTTPGzipSink::MAX_NESTING))
                return false;
            m_kinds[nLevel] = EKind::Gzip;
            m_gunzips[nLevel]
                = std::make_unique<CGunzip>([this, nLevel](const BYTE* q, size_t m) { return Take(nLevel + 1, q, m); });
        } else {
            m_kinds[nLevel] = EKind::Innermost;
        }
        return Take(nLevel, pHead, nHead);
    }
    // The body has all its bytes: each level of gzip is to end behind a trailer.
    bool End()
    {
        for (size_t nLevel = 0;; ++nLevel) {
            if (m_kinds[nLevel] == EKind::Undecided && !Decide(nLevel))
                return false;
            if (m_kinds[nLevel] == EKind::Innermost)
                return true;
            if (!m_gunzips[nLevel]->Ended())
                return false;
        }
    }

    static constexpr size_t LEVELS = CHTTPGzipSink::MAX_NESTING + 1;
    BYTE* m_pOut;
    size_t m_nRoom;
    size_t m_nOut { 0 };
    EKind m_kinds[LEVELS] {};
    std::unique_ptr<CGunzip> m_gunzips[LEVELS - 1];
    BYTE m_heads[LEVELS][GZIP_FIXED_HEADER + 1] {};
    size_t m_nHeads[LEVELS] {};
};

} // namespace

size_t CHTTPGzipSink::Inflate(const BYTE* pData, size_t nLength, BYTE* pOut, size_t nRoom)
{
    return CGzipLevels(pOut, nRoom).Inflate(pData, nLength);
}

int32_t CHTTPGzipSink::OnComplete(const CHTTPHeaderMap& headers)
{
    m_bCompleted = 1;
    auto it = headers.find(std::u16string_view(u"Content-Encoding"));
    if (it == headers.end() || it->second != u"gzip")
        return 0;
    if (!m_pData || m_nLength <= static_cast<int32_t>(GZIP_FIXED_HEADER))
        return -1;

    // The body is inflated twice, first only to learn the innermost level's length, so
    // that it is held once at that length: a block grown as it fills would be copied on
    // growing, twice the body for a moment.
    size_t const nInflated = Inflate(m_pData, static_cast<size_t>(m_nLength), nullptr, MAX_INFLATED_LENGTH);
    auto* pInflated = nInflated != INFLATE_FAILED ? static_cast<BYTE*>(std::malloc(nInflated + 1)) : nullptr;
    if (!pInflated || Inflate(m_pData, static_cast<size_t>(m_nLength), pInflated, nInflated) != nInflated) {
        std::free(pInflated);
        return -1;
    }
    Adopt(pInflated, nInflated, nInflated + 1);
    return 0;
}
