#include "shell/basetypes.h"

#include "platform/core/text.h"
#include "platform/kernel/kernel.h"

#include <cstdarg>

void RaiseError(int nCode)
{
    throw static_cast<Env::TSysErrorCode>(nCode);
}

void CheckError(int nCode)
{
    if (nCode != 0)
        RaiseError(nCode);
}

void Panic(const WCHAR* pszFile, int32_t nLine)
{
    throw TPanic { nullptr, pszFile, nLine };
}

CRefCounted::~CRefCounted() = default;

namespace {

// The magnitude as an unsigned value, so that INT64_MIN has one too.
inline uint64_t Magnitude(int64_t n)
{
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

} // namespace

int64_t Gcd(int64_t a, int64_t b)
{
    // Layout numbers are small and mostly share a factor at once, so Euclid's remainders
    // end quickly.
    uint64_t c = Magnitude(a);
    uint64_t d = Magnitude(b);
    if ((c | d) <= UINT32_MAX) {
        uint32_t x = static_cast<uint32_t>(c), y = static_cast<uint32_t>(d);
        while (x != 0 && y != 0) {
            if (x < y)
                y %= x;
            else
                x %= y;
        }
        return static_cast<int64_t>(x) + y;
    }
    while (c != 0 && d != 0) {
        if (c < d)
            d %= c;
        else
            c %= d;
    }
    return static_cast<int64_t>(c + d);
}

int64_t Lcm(int64_t a, int64_t b)
{
    int64_t g = Gcd(a, b);
    if (g == 0)
        return 0;
    return static_cast<int64_t>(Magnitude(b) * (Magnitude(a) / static_cast<uint64_t>(g)));
}

void Fraction::Reduce(int64_t nNumerator, int64_t nDenominator)
{
    Assert(nDenominator >= 1, u"basetypes", 38);
    int64_t g = Gcd(nNumerator, nDenominator);
    if (g > 1) {
        nNumerator /= g;
        nDenominator /= g;
    }
    // Beyond 32 bits the value cannot be kept; the layout never comes near it.
    Assert(nNumerator >= INT32_MIN && nNumerator <= INT32_MAX && nDenominator <= INT32_MAX, u"basetypes", 38);
    num = static_cast<int32_t>(nNumerator);
    den = static_cast<int32_t>(nDenominator);
}

// Both sums go over the least common multiple of the denominators, l = dx / g * dy with g
// their gcd, so l / dx = dy / g and l / dy = dx / g. Each term is at most 2^31 times 2^31
// in magnitude, so the sum of two fits in 64 bits.
Fraction AddFractions(const Fraction& x, const Fraction& y)
{
    if (x.num == 0)
        return y;
    if (y.num == 0)
        return x;
    if (x.den == y.den)
        return Fraction(static_cast<int64_t>(x.num) + y.num, x.den);
    int64_t g = Gcd(x.den, y.den);
    int64_t a = x.den / g, b = y.den / g;
    return Fraction(static_cast<int64_t>(x.num) * b + static_cast<int64_t>(y.num) * a, a * y.den);
}

Fraction SubtractFractions(const Fraction& x, const Fraction& y)
{
    if (y.num == 0)
        return x;
    if (x.den == y.den)
        return Fraction(static_cast<int64_t>(x.num) - y.num, x.den);
    int64_t g = Gcd(x.den, y.den);
    int64_t a = x.den / g, b = y.den / g;
    return Fraction(static_cast<int64_t>(x.num) * b - static_cast<int64_t>(y.num) * a, a * y.den);
}

Fraction MultiplyFractions(const Fraction& x, const Fraction& y)
{
    return Fraction(static_cast<int64_t>(x.num) * y.num, static_cast<int64_t>(x.den) * y.den);
}

Fraction DivideFractions(const Fraction& x, const Fraction& y)
{
    int64_t n = static_cast<int64_t>(x.num) * y.den;
    int64_t d = static_cast<int64_t>(x.den) * y.num;
    if (y.num > 0)
        return Fraction(n, d);
    return Fraction(-n, -d);
}

bool FractionLessEqual(const Fraction& x, const Fraction& y)
{
    // Cross products compare the same values as the common-denominator form.
    return static_cast<int64_t>(x.num) * y.den <= static_cast<int64_t>(y.num) * x.den;
}

void DebugLog(const WCHAR* pszFormat, ...)
{
    WCHAR buffer[256];
    va_list args;
    va_start(args, pszFormat);
    FormatWideV(buffer, 256, pszFormat, args);
    va_end(args);
    OutputDebugStringW(buffer);
}
