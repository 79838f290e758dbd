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

// Where a level's inflated bytes go: false stops the inflating.
using TakeBytes = std::function<bool(const BYTE* p, size_t n)>;

// One gzip stream, one member or several in a row, inflated piece by piece as it comes:
// each member's header with its optional fields, its raw deflate data and its trailer,
// whose CRC-32 and length are checked.
class CGunzip {
public:
    explicit CGunzip(TakeBytes take)
        : m_take(std::move(take))
    {
    }
    ~CGunzip()
    {
        if (m_bInflating)
            inflateEnd(&m_stream);
    }
    CGunzip(const CGunzip&) = delete;
    CGunzip& operator=(const CGunzip&) = delete;

    // The next piece of the stream; false once it is damaged, inflates to more than
    // MAX_INFLATED_LENGTH bytes or its bytes were refused.
    bool Feed(const BYTE* p, size_t n);
    // Whether the stream may end here: behind a member's trailer.
    bool Ended() const { return m_state == EState::Between; }

private:
    enum class EState { Fixed, ExtraLength, Extra, Name, Comment, HeaderCrc, Data, Trailer, Between, Failed };

    size_t Fail()
    {
        m_state = EState::Failed;
        return 0;
    }
    // What follows a part of the header, by its flags.
    EState After(EState part) const;
    // Each takes what it can of the bytes for the state it is named after; how many.
    size_t Header(const BYTE* p, size_t n);
    size_t Data(const BYTE* p, size_t n);
    size_t Trailer(const BYTE* p, size_t n);

    TakeBytes m_take;
    EState m_state { EState::Fixed };
    BYTE m_flags { 0 };
    // The CRC-32 of the member's header so far, which FHCRC checks.
    uint32_t m_headerCrc { 0 };
    // A part of fixed length being collected: the fixed header, a length, a CRC, the trailer.
    BYTE m_part[GZIP_FIXED_HEADER] {};
    size_t m_nPart { 0 };
    size_t m_nExtra { 0 };
    z_stream m_stream {};
    bool m_bInflating { false };
    uint32_t m_crc { 0 };
    size_t m_nMember { 0 };
    size_t m_nInflated { 0 };
    BYTE m_step[INFLATE_STEP];
};

CGunzip::EState CGunzip::After(EState part) const
{
    switch (part) {
    case EState::Fixed:
        if (m_flags & FEXTRA)
            return EState::ExtraLength;
        [[fallthrough]];
    case EState::Extra:
        if (m_flags & FNAME)
            return EState::Name;
        [[fallthrough]];
    case EState::Name:
        if (m_flags & FCOMMENT)
            return EState::Comment;
        [[fallthrough]];
    case EState::Comment:
        if (m_flags & FHCRC)
            return EState::HeaderCrc;
        [[fallthrough]];
    default:
        return EState::Data;
    }
}

size_t CGunzip::Header(const BYTE* p, size_t n)
{
    EState const part = m_state;
    size_t taken = 0;
    bool bDone = false;
    switch (part) {
    case EState::Fixed:
    case EState::ExtraLength:
    case EState::HeaderCrc: {
        size_t const nWanted = part == EState::Fixed ? GZIP_FIXED_HEADER : 2;
        taken = std::min(n, nWanted - m_nPart);
        std::memcpy(m_part + m_nPart, p, taken);
        m_nPart += taken;
        bDone = m_nPart == nWanted;
        break;
    }
    case EState::Extra:
        taken = std::min(n, m_nExtra);
        m_nExtra -= taken;
        bDone = m_nExtra == 0;
        break;
    default: {
        const void* pEnd = std::memchr(p, 0, n);
        taken = pEnd ? static_cast<size_t>(static_cast<const BYTE*>(pEnd) - p) + 1 : n;
        bDone = pEnd != nullptr;
        break;
    }
    }
    if (part != EState::HeaderCrc)
        m_headerCrc = crc32(m_headerCrc, p, static_cast<uInt>(taken));
    if (!bDone)
        return taken;
    m_nPart = 0;
    switch (part) {
    case EState::Fixed:
        if (m_part[0] != GZIP_ID1 || m_part[1] != GZIP_ID2 || m_part[2] != GZIP_DEFLATE || (m_part[3] & FRESERVED))
            return Fail();
        m_flags = m_part[3];
        break;
    case EState::ExtraLength:
        m_nExtra = m_part[0] | (m_part[1] << 8);
        if (m_nExtra) {
            m_state = EState::Extra;
            return taken;
        }
        m_state = After(EState::Extra);
        return taken;
    case EState::HeaderCrc:
        if ((m_headerCrc & 0xFFFF) != static_cast<uint32_t>(m_part[0] | (m_part[1] << 8)))
            return Fail();
        break;
    default:
        break;
    }
    m_state = After(part);
    return taken;
}

size_t CGunzip::Data(const BYTE* p, size_t n)
{
    if (!m_bInflating) {
        m_stream = z_stream {};
        if (inflateInit2(&m_stream, -15) != Z_OK)
            return Fail();
        m_bInflating = true;
        m_crc = crc32(0, nullptr, 0);
        m_nMember = 0;
    }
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
        m_nMember += made;
        m_crc = crc32_z(m_crc, m_step, made);
        if (made && !m_take(m_step, made))
            return Fail();
        if (rc == Z_STREAM_END) {
            inflateEnd(&m_stream);
            m_bInflating = false;
            m_state = EState::Trailer;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return Fail();
        if (rc == Z_BUF_ERROR || (m_stream.avail_in == 0 && m_stream.avail_out != 0))
            break;
    }
    return nOffered - m_stream.avail_in;
}

size_t CGunzip::Trailer(const BYTE* p, size_t n)
{
    size_t const taken = std::min(n, GZIP_TRAILER - m_nPart);
    std::memcpy(m_part + m_nPart, p, taken);
    m_nPart += taken;
    if (m_nPart < GZIP_TRAILER)
        return taken;
    m_nPart = 0;
    if (ReadLe32(m_part) != m_crc || ReadLe32(m_part + 4) != static_cast<uint32_t>(m_nMember))
        return Fail();
    m_state = EState::Between;
    return taken;
}

bool CGunzip::Feed(const BYTE* p, size_t n)
{
    while (n > 0 && m_state != EState::Failed) {
        // Members may follow one another; anything else after a trailer is damage.
        if (m_state == EState::Between) {
            m_state = EState::Fixed;
            m_headerCrc = crc32(0, nullptr, 0);
        }
        size_t const taken = m_state == EState::Data ? Data(p, n)
            : m_state == EState::Trailer             ? Trailer(p, n)
                                                     : Header(p, n);
        if (taken == 0)
            Fail();
        p += taken;
        n -= taken;
    }
    return m_state != EState::Failed;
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
        return m_gunzips[0]->Feed(p, n) && End(0) ? m_nOut : CHTTPGzipSink::INFLATE_FAILED;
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
    // The level has all its bytes.
    bool End(size_t nLevel)
    {
        if (m_kinds[nLevel] == EKind::Undecided && !Decide(nLevel))
            return false;
        if (m_kinds[nLevel] == EKind::Innermost)
            return true;
        return m_gunzips[nLevel]->Ended() && End(nLevel + 1);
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
