#include "shell/basetypes.h"

#include "platform/kernel.h"
#include "platform/text.h"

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

int64_t Gcd(int64_t a, int64_t b)
{
    // Magnitudes as unsigned values, so that INT64_MIN has one too.
    uint64_t c = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    uint64_t d = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    if (c == 0 || d == 0)
        return static_cast<int64_t>(c + d);
    int nShift = __builtin_ctzll(c | d);
    c >>= __builtin_ctzll(c);
    do {
        d >>= __builtin_ctzll(d);
        if (c > d) {
            uint64_t t = c;
            c = d;
            d = t;
        }
        d -= c;
    } while (d != 0);
    return static_cast<int64_t>(c << nShift);
}

int64_t Lcm(int64_t a, int64_t b)
{
    int64_t g = Gcd(a, b);
    if (g == 0)
        return 0;
    uint64_t nA = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    uint64_t nB = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    return static_cast<int64_t>(nB * (nA / static_cast<uint64_t>(g)));
}

void Fraction::Reduce(int64_t nNumerator, int64_t nDenominator)
{
    Assert(nDenominator >= 1, u"basetypes", 38);
    int64_t g = Gcd(nNumerator, nDenominator);
    nNumerator /= g;
    nDenominator /= g;
    // Beyond 32 bits the value cannot be kept; the layout never comes near it.
    Assert(nNumerator >= INT32_MIN && nNumerator <= INT32_MAX && nDenominator <= INT32_MAX, u"basetypes", 38);
    num = static_cast<int32_t>(nNumerator);
    den = static_cast<int32_t>(nDenominator);
}

// Both sums go over the least common multiple of the denominators. Each term is at most
// 2^31 times 2^31 in magnitude, so the sum of two fits in 64 bits.
Fraction AddFractions(const Fraction& x, const Fraction& y)
{
    if (x.den == y.den)
        return Fraction(static_cast<int64_t>(x.num) + y.num, x.den);
    int64_t l = Lcm(x.den, y.den);
    return Fraction(static_cast<int64_t>(x.num) * (l / x.den) + static_cast<int64_t>(y.num) * (l / y.den), l);
}

Fraction SubtractFractions(const Fraction& x, const Fraction& y)
{
    if (x.den == y.den)
        return Fraction(static_cast<int64_t>(x.num) - y.num, x.den);
    int64_t l = Lcm(x.den, y.den);
    return Fraction(static_cast<int64_t>(x.num) * (l / x.den) - static_cast<int64_t>(y.num) * (l / y.den), l);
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
