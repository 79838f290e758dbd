#pragma once
// WCAG's contrast ratio of two screen pixels in RGB 565, from 1 (the same) to 21 (black on
// white): a focus indicator should stand out from what it replaces by at least 3.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testsupport {

inline double ContrastRatio(uint16_t a, uint16_t b)
{
    auto Luminance = [](uint16_t p) {
        auto Linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        double const r = ((p >> 11) & 31) / 31.0, g = ((p >> 5) & 63) / 63.0, b = (p & 31) / 31.0;
        return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
    };
    double const la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace testsupport
