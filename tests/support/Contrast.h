#pragma once
// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white): a text
// should stand out from its background by at least 4.5, a focus indicator from what it
// replaces by at least 3. For screen pixels in RGB 565 and for colours as 0xAARRGGBB.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace testsupport {

// A channel's linear level from its sRGB value between 0 and 1.
inline double LinearLevel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Relative luminance of red, green and blue between 0 and 1 (sRGB).
inline double RelativeLuminance(double r, double g, double b)
{
    return 0.2126 * LinearLevel(r) + 0.7152 * LinearLevel(g) + 0.0722 * LinearLevel(b);
}

inline double RatioOfLuminances(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

inline double ContrastRatio(uint16_t a, uint16_t b)
{
    // The linear values of the 32 and 64 levels of a channel, worked out once: the
    // galleries compare every pixel of every focused control.
    struct Levels {
        std::array<double, 32> five;
        std::array<double, 64> six;
        Levels()
        {
            for (int i = 0; i < 32; ++i)
                five[i] = LinearLevel(i / 31.0);
            for (int i = 0; i < 64; ++i)
                six[i] = LinearLevel(i / 63.0);
        }
    };
    static const Levels levels;
    auto Luminance = [](uint16_t p) {
        return 0.2126 * levels.five[(p >> 11) & 31] + 0.7152 * levels.six[(p >> 5) & 63] + 0.0722 * levels.five[p & 31];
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
