// Pixel routines of the drawing layer: fills, copies with format conversion and nearest
// neighbour stretching, alpha blending and coverage masks. Every routine writes only
// inside the clip rectangles it is given, which the device context keeps inside its
// surface.

#include "platform/gdi/gdi_internal.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace platform::gdi {

namespace {

inline uint32_t Div255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

inline uint8_t* Row(const Surface& s, int y)
{
    return s.m_pPixels + static_cast<ptrdiff_t>(y) * s.m_nStride;
}

// Format traits: pixels load as 0xAARRGGBB and store from it. RGB565 has no alpha and
// loads as opaque; its channels widen by repeating their high bits, so white stays white.
template <PixelFormat F>
struct Format;

template <>
struct Format<PixelFormat::RGB565> {
    static constexpr int kBytes = 2;
    static uint32_t Load(const uint8_t* p)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    static void Store(uint8_t* p, uint32_t argb)
    {
        uint16_t v = static_cast<uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
        std::memcpy(p, &v, 2);
    }
};

template <>
struct Format<PixelFormat::XRGB8888> {
    static constexpr int kBytes = 4;
    static uint32_t Load(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4); // little-endian: B, G, R, X is 0xXXRRGGBB
        return v;
    }
    static void Store(uint8_t* p, uint32_t argb) { std::memcpy(p, &argb, 4); }
};

template <>
struct Format<PixelFormat::ABGR8888> {
    static constexpr int kBytes = 4;
    static uint32_t Load(const uint8_t* p)
    {
        return (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16)
            | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    static void Store(uint8_t* p, uint32_t argb)
    {
        p[0] = static_cast<uint8_t>(argb >> 16);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb);
        p[3] = static_cast<uint8_t>(argb >> 24);
    }
};

int BytesPerPixel(PixelFormat format)
{
    return format == PixelFormat::RGB565 ? 2 : 4;
}

// Calls f.template operator()<Format<F>>() for the surface's format.
template <typename F>
void WithFormat(PixelFormat format, F&& f)
{
    switch (format) {
    case PixelFormat::RGB565:
        f.template operator()<Format<PixelFormat::RGB565>>();
        break;
    case PixelFormat::XRGB8888:
        f.template operator()<Format<PixelFormat::XRGB8888>>();
        break;
    case PixelFormat::ABGR8888:
        f.template operator()<Format<PixelFormat::ABGR8888>>();
        break;
    }
}

// Source columns (or rows) for destination positions first..last-1 of a destination span
// that starts at dstStart and is dstLength long, mapped onto srcLength source pixels from
// srcStart: the pixel whose left edge the destination position maps to.
inline int MapCoordinate(int pos, int dstStart, int dstLength, int srcStart, int srcLength)
{
    return srcStart + static_cast<int>((static_cast<int64_t>(pos - dstStart) * srcLength) / dstLength);
}

struct Mapping {
    RECT area {}; // destination pixels to visit
    std::vector<int> columns; // source column of each destination column in area
    std::vector<int> rows;
};

// Along one axis: the source pixel of each destination position in [from, to) whose
// source lies inside [0, srcLimit); from and to shrink to the positions that have one.
bool MapAxis(LONG& from, LONG& to, int dstStart, int dstLength, int srcStart, int srcLength, int srcLimit,
    std::vector<int>& out)
{
    out.clear();
    int first = -1, last = -1;
    for (int p = from; p < to; ++p) {
        int s = MapCoordinate(p, dstStart, dstLength, srcStart, srcLength);
        if (s >= 0 && s < srcLimit) {
            if (first < 0)
                first = p;
            last = p;
        }
    }
    if (first < 0)
        return false;
    from = first;
    to = last + 1;
    for (int p = from; p < to; ++p)
        out.push_back(MapCoordinate(p, dstStart, dstLength, srcStart, srcLength));
    return true;
}

// The destination pixels inside clip whose source pixel exists.
bool BuildMapping(const RECT& clipRect, const RECT& dstRect, const Surface& src, const RECT& srcRect, Mapping& m)
{
    RECT area = Intersect(clipRect, dstRect);
    if (IsEmptyRect(area))
        return false;
    if (!MapAxis(area.left, area.right, dstRect.left, dstRect.right - dstRect.left, srcRect.left,
            srcRect.right - srcRect.left, src.m_nWidth, m.columns)
        || !MapAxis(area.top, area.bottom, dstRect.top, dstRect.bottom - dstRect.top, srcRect.top,
            srcRect.bottom - srcRect.top, src.m_nHeight, m.rows))
        return false;
    m.area = area;
    return true;
}

// A copy of the source pixels when source and destination share memory, so that an
// overlapping blit reads what was there before it began.
struct Detached {
    std::vector<uint8_t> storage;
    Surface surface;
    RECT srcRect {};
};

void Detach(const Surface& src, const RECT& srcRect, Detached& out)
{
    RECT bounds = Intersect(srcRect, RECT { 0, 0, src.m_nWidth, src.m_nHeight });
    int bpp = BytesPerPixel(src.m_format);
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    out.storage.assign(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * bpp, 0);
    out.surface.m_pPixels = out.storage.data();
    out.surface.m_nWidth = w;
    out.surface.m_nHeight = h;
    out.surface.m_nStride = w * bpp;
    out.surface.m_format = src.m_format;
    for (int y = 0; y < h; ++y)
        std::memcpy(out.storage.data() + static_cast<size_t>(y) * w * bpp,
            Row(src, bounds.top + y) + static_cast<size_t>(bounds.left) * bpp, static_cast<size_t>(w) * bpp);
    out.srcRect = { srcRect.left - bounds.left, srcRect.top - bounds.top, srcRect.right - bounds.left,
        srcRect.bottom - bounds.top };
}

// Points src and srcRect at a copy when the source shares its pixels with the destination.
void DetachIfShared(const Surface& dst, const Surface*& src, RECT& srcRect, Detached& detached)
{
    if (src->m_pPixels != dst.m_pPixels)
        return;
    Detach(*src, srcRect, detached);
    src = &detached.surface;
    srcRect = detached.srcRect;
}

} // namespace

uint32_t ColorRefToArgb(COLORREF color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

COLORREF ArgbToColorRef(uint32_t argb)
{
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

uint32_t LoadPixel(const Surface& surface, int x, int y)
{
    uint32_t value = 0;
    WithFormat(surface.m_format, [&]<typename F>() { value = F::Load(Row(surface, y) + x * F::kBytes); });
    return value;
}

void LoadRow(const Surface& surface, int y, uint32_t* pOut)
{
    WithFormat(surface.m_format, [&]<typename F>() {
        const uint8_t* p = Row(surface, y);
        for (int x = 0; x < surface.m_nWidth; ++x, p += F::kBytes)
            pOut[x] = F::Load(p);
    });
}

COLORREF QuantizeColor(PixelFormat format, COLORREF color)
{
    uint8_t pixel[4];
    uint32_t argb = 0;
    WithFormat(format, [&]<typename F>() {
        F::Store(pixel, ColorRefToArgb(color));
        argb = F::Load(pixel);
    });
    return ArgbToColorRef(argb);
}

// Drawing in colour writes 0 in the byte that no colour mask covers.
void FillRects(const Surface& surface, const std::vector<RECT>& clip, const RECT& rect, COLORREF color)
{
    uint32_t argb = ColorRefToArgb(color);
    WithFormat(surface.m_format, [&]<typename F>() {
        uint8_t pixel[4];
        F::Store(pixel, argb);
        for (const RECT& c : clip) {
            RECT r = Intersect(c, rect);
            if (IsEmptyRect(r))
                continue;
            // One row pixel by pixel, the others copied from it: views fill whole screens.
            uint8_t* first = Row(surface, r.top) + r.left * F::kBytes;
            uint8_t* p = first;
            for (int x = r.left; x < r.right; ++x, p += F::kBytes)
                std::memcpy(p, pixel, F::kBytes);
            size_t const bytes = static_cast<size_t>(r.right - r.left) * F::kBytes;
            for (int y = r.top + 1; y < r.bottom; ++y)
                std::memcpy(Row(surface, y) + r.left * F::kBytes, first, bytes);
        }
    });
}

void CopyPixels(const Surface& dst, const std::vector<RECT>& clip, const RECT& dstRect, const Surface& srcIn,
    const RECT& srcRectIn)
{
    if (IsEmptyRect(dstRect) || IsEmptyRect(srcRectIn))
        return;
    Detached detached;
    const Surface* src = &srcIn;
    RECT srcRect = srcRectIn;
    DetachIfShared(dst, src, srcRect, detached);
    bool sameFormat = src->m_format == dst.m_format;
    bool unscaled = (dstRect.right - dstRect.left) == (srcRect.right - srcRect.left)
        && (dstRect.bottom - dstRect.top) == (srcRect.bottom - srcRect.top);
    Mapping m;
    for (const RECT& c : clip) {
        if (!BuildMapping(c, dstRect, *src, srcRect, m))
            continue;
        int width = m.area.right - m.area.left;
        WithFormat(dst.m_format, [&]<typename D>() {
            WithFormat(src->m_format, [&]<typename S>() {
                for (size_t j = 0; j < m.rows.size(); ++j) {
                    uint8_t* d = Row(dst, m.area.top + static_cast<int>(j)) + m.area.left * D::kBytes;
                    const uint8_t* srow = Row(*src, m.rows[j]);
                    if (sameFormat && unscaled) {
                        std::memcpy(d, srow + m.columns[0] * S::kBytes, static_cast<size_t>(width) * S::kBytes);
                        continue;
                    }
                    for (int i = 0; i < width; ++i, d += D::kBytes) {
                        const uint8_t* s = srow + m.columns[i] * S::kBytes;
                        if (sameFormat)
                            std::memcpy(d, s, D::kBytes);
                        else
                            D::Store(d, S::Load(s) & 0x00FFFFFFu); // only the masked channels convert
                    }
                }
            });
        });
    }
}

namespace {

enum class BlendMode { PixelAlpha, PixelAndConstantAlpha, ConstantAlpha };

template <typename D, BlendMode M>
inline void BlendOne(uint8_t* d, uint32_t s, uint32_t sca)
{
    uint32_t sa = s >> 24, sr = (s >> 16) & 0xFF, sg = (s >> 8) & 0xFF, sb = s & 0xFF;
    if constexpr (M == BlendMode::ConstantAlpha) {
        uint32_t v = D::Load(d);
        uint32_t inv = 255 - sca;
        uint32_t r = Div255(sr * sca + ((v >> 16) & 0xFF) * inv);
        uint32_t g = Div255(sg * sca + ((v >> 8) & 0xFF) * inv);
        uint32_t b = Div255(sb * sca + (v & 0xFF) * inv);
        uint32_t a = Div255(sa * sca + (v >> 24) * inv);
        D::Store(d, (a << 24) | (r << 16) | (g << 8) | b);
        return;
    }
    if constexpr (M == BlendMode::PixelAlpha) {
        if (sa == 255) {
            D::Store(d, s);
            return;
        }
        if (s == 0)
            return;
    } else {
        sr = Div255(sr * sca);
        sg = Div255(sg * sca);
        sb = Div255(sb * sca);
        sa = Div255(sa * sca);
    }
    // Premultiplied source over destination; colour bytes above the alpha (not valid
    // premultiplied data) saturate.
    uint32_t v = D::Load(d);
    uint32_t inv = 255 - sa;
    uint32_t r = std::min<uint32_t>(255, sr + Div255(((v >> 16) & 0xFF) * inv));
    uint32_t g = std::min<uint32_t>(255, sg + Div255(((v >> 8) & 0xFF) * inv));
    uint32_t b = std::min<uint32_t>(255, sb + Div255((v & 0xFF) * inv));
    uint32_t a = std::min<uint32_t>(255, sa + Div255((v >> 24) * inv));
    D::Store(d, (a << 24) | (r << 16) | (g << 8) | b);
}

// Div255 in 16 bits: exact for every v up to 255 * 255, whose sums stay below 65536.
inline uint16_t Div255Narrow(uint16_t v)
{
    v = static_cast<uint16_t>(v + 128);
    return static_cast<uint16_t>(static_cast<uint16_t>(v + (v >> 8)) >> 8);
}

// At most 255, of a sum of two channels; compared as signed, which the vector units
// every x86-64 has can do on 16-bit lanes.
inline uint16_t Saturate(uint16_t v)
{
    return static_cast<uint16_t>(std::min<int16_t>(255, static_cast<int16_t>(v)));
}

// BlendOne with source alpha into RGB565, eight pixels at a time in 16-bit lanes without
// branches, so that the compiler makes vector code of it: every repaint of a view blends
// its skin pictures this way. An opaque or an empty source pixel comes out as BlendOne's
// shortcuts give it, and the alpha, which RGB565 drops, is not computed.
template <typename S, BlendMode M>
void BlendRowInto565(uint8_t* d, const uint8_t* s, int n, uint32_t sca)
{
    using D = Format<PixelFormat::RGB565>;
    int i = 0;
    for (; i + 8 <= n; i += 8, d += 8 * D::kBytes, s += 8 * S::kBytes) {
        uint16_t q[8], sa[8], sr[8], sg[8], sb[8];
        std::memcpy(q, d, sizeof q);
        for (int k = 0; k < 8; ++k) {
            uint32_t const v = S::Load(s + k * S::kBytes);
            sa[k] = static_cast<uint16_t>(v >> 24);
            sr[k] = static_cast<uint16_t>((v >> 16) & 0xFF);
            sg[k] = static_cast<uint16_t>((v >> 8) & 0xFF);
            sb[k] = static_cast<uint16_t>(v & 0xFF);
        }
        if constexpr (M == BlendMode::PixelAndConstantAlpha) {
            for (int k = 0; k < 8; ++k) {
                sa[k] = Div255Narrow(static_cast<uint16_t>(sa[k] * sca));
                sr[k] = Div255Narrow(static_cast<uint16_t>(sr[k] * sca));
                sg[k] = Div255Narrow(static_cast<uint16_t>(sg[k] * sca));
                sb[k] = Div255Narrow(static_cast<uint16_t>(sb[k] * sca));
            }
        }
        for (int k = 0; k < 8; ++k) {
            uint16_t const inv = static_cast<uint16_t>(255 - sa[k]);
            uint16_t r = static_cast<uint16_t>(q[k] >> 11), g = static_cast<uint16_t>((q[k] >> 5) & 0x3F),
                     b = static_cast<uint16_t>(q[k] & 0x1F);
            r = static_cast<uint16_t>((r << 3) | (r >> 2));
            g = static_cast<uint16_t>((g << 2) | (g >> 4));
            b = static_cast<uint16_t>((b << 3) | (b >> 2));
            r = Saturate(static_cast<uint16_t>(sr[k] + Div255Narrow(static_cast<uint16_t>(r * inv))));
            g = Saturate(static_cast<uint16_t>(sg[k] + Div255Narrow(static_cast<uint16_t>(g * inv))));
            b = Saturate(static_cast<uint16_t>(sb[k] + Div255Narrow(static_cast<uint16_t>(b * inv))));
            q[k] = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
        }
        std::memcpy(d, q, sizeof q);
    }
    for (; i < n; ++i, d += D::kBytes, s += S::kBytes)
        BlendOne<D, M>(d, S::Load(s), sca);
}

template <typename D, typename S, BlendMode M>
void BlendRows(const Surface& dst, const Surface& src, const Mapping& m, bool contiguous, uint32_t sca)
{
    int width = m.area.right - m.area.left;
    for (size_t j = 0; j < m.rows.size(); ++j) {
        uint8_t* d = Row(dst, m.area.top + static_cast<int>(j)) + m.area.left * D::kBytes;
        const uint8_t* srow = Row(src, m.rows[j]);
        if constexpr (std::is_same_v<D, Format<PixelFormat::RGB565>> && M != BlendMode::ConstantAlpha) {
            if (contiguous) {
                BlendRowInto565<S, M>(d, srow + m.columns[0] * S::kBytes, width, sca);
                continue;
            }
        }
        if (contiguous) {
            const uint8_t* s = srow + m.columns[0] * S::kBytes;
            for (int i = 0; i < width; ++i, d += D::kBytes, s += S::kBytes)
                BlendOne<D, M>(d, S::Load(s), sca);
        } else {
            for (int i = 0; i < width; ++i, d += D::kBytes)
                BlendOne<D, M>(d, S::Load(srow + m.columns[i] * S::kBytes), sca);
        }
    }
}

} // namespace

void BlendPixels(const Surface& dst, const std::vector<RECT>& clip, const RECT& dstRect, const Surface& srcIn,
    const RECT& srcRectIn, BLENDFUNCTION blend)
{
    if (IsEmptyRect(dstRect) || IsEmptyRect(srcRectIn))
        return;
    Detached detached;
    const Surface* src = &srcIn;
    RECT srcRect = srcRectIn;
    DetachIfShared(dst, src, srcRect, detached);
    uint32_t sca = blend.SourceConstantAlpha;
    BlendMode mode = !(blend.AlphaFormat & AC_SRC_ALPHA) ? BlendMode::ConstantAlpha
        : sca == 255                                      ? BlendMode::PixelAlpha
                                                          : BlendMode::PixelAndConstantAlpha;
    bool contiguous = (dstRect.right - dstRect.left) == (srcRect.right - srcRect.left);
    Mapping m;
    for (const RECT& c : clip) {
        if (!BuildMapping(c, dstRect, *src, srcRect, m))
            continue;
        WithFormat(dst.m_format, [&]<typename D>() {
            WithFormat(src->m_format, [&]<typename S>() {
                switch (mode) {
                case BlendMode::PixelAlpha:
                    BlendRows<D, S, BlendMode::PixelAlpha>(dst, *src, m, contiguous, sca);
                    break;
                case BlendMode::PixelAndConstantAlpha:
                    BlendRows<D, S, BlendMode::PixelAndConstantAlpha>(dst, *src, m, contiguous, sca);
                    break;
                case BlendMode::ConstantAlpha:
                    BlendRows<D, S, BlendMode::ConstantAlpha>(dst, *src, m, contiguous, sca);
                    break;
                }
            });
        });
    }
}

void BlendMask(const Surface& dst, const std::vector<RECT>& clip, int x, int y, int width, int height,
    const uint8_t* mask, int pitch, COLORREF color)
{
    uint32_t argb = ColorRefToArgb(color);
    uint32_t tr = (argb >> 16) & 0xFF, tg = (argb >> 8) & 0xFF, tb = argb & 0xFF;
    RECT box { x, y, x + width, y + height };
    WithFormat(dst.m_format, [&]<typename D>() {
        for (const RECT& c : clip) {
            RECT r = Intersect(c, box);
            for (int py = r.top; py < r.bottom; ++py) {
                const uint8_t* cov = mask + static_cast<ptrdiff_t>(py - y) * pitch + (r.left - x);
                uint8_t* d = Row(dst, py) + r.left * D::kBytes;
                for (int px = r.left; px < r.right; ++px, ++cov, d += D::kBytes) {
                    uint32_t k = *cov;
                    if (k == 0)
                        continue;
                    if (k == 255) {
                        D::Store(d, argb);
                        continue;
                    }
                    uint32_t v = D::Load(d), inv = 255 - k;
                    uint32_t rr = Div255(tr * k + ((v >> 16) & 0xFF) * inv);
                    uint32_t gg = Div255(tg * k + ((v >> 8) & 0xFF) * inv);
                    uint32_t bb = Div255(tb * k + (v & 0xFF) * inv);
                    D::Store(d, (rr << 16) | (gg << 8) | bb);
                }
            }
        }
    });
}

} // namespace platform::gdi
