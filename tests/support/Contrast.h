#pragma once
// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white): a text
// should stand out from its background by at least 4.5, a focus indicator from what it
// replaces by at least 3. For screen pixels in RGB 565 and for colours as 0xAARRGGBB.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testsupport {

// Relative luminance of red, green and blue between 0 and 1 (sRGB).
inline double RelativeLuminance(double r, double g, double b)
{
    auto Linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}

inline double RatioOfLuminances(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

inline double ContrastRatio(uint16_t a, uint16_t b)
{
    auto Luminance = [](uint16_t p) {
        return RelativeLuminance(((p >> 11) & 31) / 31.0, ((p >> 5) & 63) / 63.0, (p & 31) / 31.0);
    };
    return RatioOfLuminances(Luminance(a), Luminance(b));
}

inline double ColourContrastRatio(uint32_t a, uint32_t b)
{
    auto Luminance = [](uint32_t c) {
        return RelativeLuminance(((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
    };
    return RatioOfLuminances(Luminance(a), Luminance(b));
}

} // namespace testsupport
