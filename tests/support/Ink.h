#pragma once
// A text's or a picture's ink on the screen, found as the pixels that change when it is drawn:
// two captures of one rectangle (RGB 565, row by row), one with it and one without, and
// the pixels that differ between them. Its bounds, and the height of its leading glyph
// (the first run of inked columns from the left, a capital for the galleries' captions),
// give sizes that come from the pixels alone.

#include "tests/support/Contrast.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace testsupport {

struct InkBounds {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
    bool Empty() const { return right <= left || bottom <= top; }
    int Height() const { return Empty() ? 0 : bottom - top; }
    bool operator==(const InkBounds&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const InkBounds& b)
{
    return os << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

class InkMask {
public:
    // The pixels of a width-wide capture that stand out from the capture without the ink
    // by the contrast ratio or more; 1 takes every pixel that differs at all.
    InkMask(const std::vector<uint16_t>& with, const std::vector<uint16_t>& without, int nWidth, double dMinRatio = 1.0)
        : m_nWidth(nWidth)
        , m_nHeight(nWidth > 0 ? static_cast<int>(with.size()) / nWidth : 0)
        , m_on(with.size(), false)
    {
        for (size_t i = 0; i < with.size() && i < without.size(); ++i)
            m_on[i] = with[i] != without[i] && (dMinRatio <= 1.0 || ContrastRatio(with[i], without[i]) >= dMinRatio);
    }

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight && m_on[static_cast<size_t>(y * m_nWidth + x)];
    }
    int Count() const { return static_cast<int>(std::count(m_on.begin(), m_on.end(), true)); }

    InkBounds Bounds() const { return BoundsOfColumns(0, m_nWidth); }

    // The ink inside a rectangle of the capture (in its coordinates), as a capture of its own.
    InkMask Within(const InkBounds& part) const
    {
        InkMask out;
        out.m_nWidth = std::max(0, part.right - part.left);
        out.m_nHeight = std::max(0, part.bottom - part.top);
        out.m_on.assign(static_cast<size_t>(out.m_nWidth * out.m_nHeight), false);
        for (int y = 0; y < out.m_nHeight; ++y)
            for (int x = 0; x < out.m_nWidth; ++x)
                out.m_on[static_cast<size_t>(y * out.m_nWidth + x)] = At(part.left + x, part.top + y);
        return out;
    }

    // The ink's columns from the leftmost inked one up to the first column without ink, and
    // the rows they ink: the first glyph (with any that touches it).
    InkBounds LeadingGlyph() const
    {
        int first = 0;
        while (first < m_nWidth && !ColumnInked(first))
            ++first;
        int end = first;
        while (end < m_nWidth && ColumnInked(end))
            ++end;
        return BoundsOfColumns(first, end);
    }

private:
    InkMask() = default;
    bool ColumnInked(int x) const
    {
        for (int y = 0; y < m_nHeight; ++y)
            if (At(x, y))
                return true;
        return false;
    }
    InkBounds BoundsOfColumns(int nFirst, int nEnd) const
    {
        InkBounds b { m_nWidth, m_nHeight, 0, 0 };
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = nFirst; x < nEnd; ++x)
                if (At(x, y)) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1);
                    b.bottom = std::max(b.bottom, y + 1);
                }
        return b.Empty() ? InkBounds {} : b;
    }

    int m_nWidth { 0 };
    int m_nHeight { 0 };
    std::vector<bool> m_on;
};

} // namespace testsupport
