/*
 * Formats UTF-16 text in the printf manner, converts between UTF-8 and UTF-16, and supplies the C
 * string functions for WCHAR. FormatWideV does the formatting: it walks the format once, reads
 * each conversion into a Spec, and writes through a WideSink that stops at the buffer's end. The
 * other formatting functions wrap it, and the string versions call it again with a larger buffer
 * while the output may have been cut. The integer parsers share one template that works in
 * unsigned arithmetic. Letter case is folded for ASCII only.
 */
#include "platform/core/text.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// Output buffer that counts what fits and silently drops the rest.
class WideSink {
public:
    // One place is held back for the terminator, which the caller writes. A capacity of 0 gives a
    // limit of 0 instead of wrapping round to a huge one.
    WideSink(WCHAR* buffer, size_t capacity)
        : m_pBuffer(buffer)
        , m_nLimit(capacity > 0 ? capacity - 1 : 0)
    {
    }
    void Put(WCHAR c)
    {
        // With a null buffer the length stays 0, so Length tells what was stored and not what the
        // full text would need.
        if (m_pBuffer && m_nLength < m_nLimit)
            m_pBuffer[m_nLength++] = c;
    }
    void Repeat(WCHAR c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    size_t Length() const { return m_nLength; }

private:
    WCHAR* m_pBuffer;
    size_t m_nLimit;
    size_t m_nLength { 0 };
};

struct Spec {
    bool left { false };
    bool zero { false };
    bool plus { false };
    bool space { false };
    bool alt { false };
    int width { 0 };
    // -1 means no precision was given. That differs from 0, which prints no digits for a zero
    // value and cuts a string to nothing.
    int precision { -1 };
};

// Space padding goes before the prefix and zero padding after it, so the sign stays in front: -42
// with "%05d" has body "42" and prefix "-", pads by 2 and gives "-0042". Left alignment overrides
// the zero flag, and text passed without numeric is padded with spaces only.
void PadAndPut(WideSink& out, const Spec& spec, std::u16string_view body, std::u16string_view prefix = {},
               bool numeric = false)
{
    int len = static_cast<int>(body.size() + prefix.size());
    int pad = spec.width > len ? spec.width - len : 0;
    if (!spec.left && !(spec.zero && numeric))
        out.Repeat(u' ', pad);
    for (WCHAR c : prefix)
        out.Put(c);
    if (!spec.left && spec.zero && numeric)
        out.Repeat(u'0', pad);
    for (WCHAR c : body)
        out.Put(c);
    if (spec.left)
        out.Repeat(u' ', pad);
}

void PutUnsigned(WideSink& out, Spec spec, unsigned long long value, unsigned base, bool upper, std::u16string_view sign)
{
    // Digits are collected lowest first and reversed into body below. A 64-bit value needs at most
    // 22 digits, in octal, so 32 places are enough.
    char16_t digits[32];
    int n = 0;
    char const* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    if (value == 0 && spec.precision != 0)
        digits[n++] = u'0';
    while (value > 0) {
        digits[n++] = static_cast<char16_t>(table[value % base]);
        value /= base;
    }
    std::u16string body;
    for (int i = n; i < spec.precision; ++i)
        body.push_back(u'0');
    for (int i = n - 1; i >= 0; --i)
        body.push_back(digits[i]);
    std::u16string prefix(sign);
    if (spec.alt && base == 16 && !body.empty() && body != u"0")
        prefix += upper ? u"0X" : u"0x";
    // The octal mark is a leading zero, added only where the digits do not already start with one:
    // 8 with "%#o" becomes "010".
    if (spec.alt && base == 8 && (body.empty() || body[0] != u'0'))
        body.insert(body.begin(), u'0');
    // A precision already sets the number of digits, so the rest of the width is filled with
    // spaces: 5 with "%08.3d" gives five spaces and "005".
    if (spec.precision >= 0)
        spec.zero = false;
    PadAndPut(out, spec, body, prefix, true);
}

} // namespace

// Returns the number of units stored, without the terminator; output that was cut therefore
// returns nCapacity - 1. A null format is treated as empty. The arguments must match the
// conversions in type and order, since va_arg cannot check them.
int FormatWideV(WCHAR* pBuffer, size_t nCapacity, const WCHAR* pszFormat, va_list args)
{
    WideSink out(pBuffer, nCapacity);
    if (!pszFormat)
        pszFormat = u"";
    for (const WCHAR* p = pszFormat; *p; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.Put(u'%');
            continue;
        }
        Spec spec;
        for (;; ++p) {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'0')
                spec.zero = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else if (*p == u'#')
                spec.alt = true;
            else
                break;
        }
        if (*p == u'*') {
            spec.width = va_arg(args, int);
            // A negative width passed through "*" means left alignment: -6 acts as "-" with a
            // width of 6.
            if (spec.width < 0) {
                spec.left = true;
                spec.width = -spec.width;
            }
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9')
                spec.width = spec.width * 10 + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            spec.precision = 0;
            if (*p == u'*') {
                // A negative value here acts as no precision, because the later tests treat
                // everything below 0 alike.
                spec.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9')
                    spec.precision = spec.precision * 10 + (*p++ - u'0');
            }
        }
        enum { LEN_NONE, LEN_H, LEN_L, LEN_LL } length = LEN_NONE;
        if (*p == u'h') {
            length = LEN_H;
            ++p;
        } else if (*p == u'l') {
            ++p;
            length = LEN_L;
            if (*p == u'l') {
                length = LEN_LL;
                ++p;
            }
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            length = LEN_LL;
            p += 3;
        } else if (*p == u'z') {
            length = LEN_LL;
            ++p;
        }
        // The format ended inside a conversion. Leaving the loop here keeps its ++p from stepping
        // past the terminator; the unfinished conversion writes nothing.
        if (!*p)
            break;
        switch (*p) {
        case u'd':
        case u'i': {
            long long value;
            if (length == LEN_LL)
                value = va_arg(args, long long);
            else if (length == LEN_L)
                value = va_arg(args, long);
            else
                value = va_arg(args, int);
            // A short arrives promoted to int, so it is read as int and cut back here: 65535 with
            // "%hd" prints -1.
            if (length == LEN_H)
                value = static_cast<short>(value);
            std::u16string_view sign;
            unsigned long long magnitude;
            if (value < 0) {
                sign = u"-";
                // Negating in unsigned arithmetic also works for the lowest long long, whose
                // positive counterpart does not fit the signed type.
                magnitude = 0ull - static_cast<unsigned long long>(value);
            } else {
                sign = spec.plus ? u"+" : (spec.space ? u" " : u"");
                magnitude = static_cast<unsigned long long>(value);
            }
            PutUnsigned(out, spec, magnitude, 10, false, sign);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            unsigned long long value;
            if (length == LEN_LL)
                value = va_arg(args, unsigned long long);
            else if (length == LEN_L)
                value = va_arg(args, unsigned long);
            else
                value = va_arg(args, unsigned int);
            if (length == LEN_H)
                value = static_cast<unsigned short>(value);
            unsigned base = *p == u'u' ? 10 : (*p == u'o' ? 8 : 16);
            PutUnsigned(out, spec, value, base, *p == u'X', u"");
            break;
        }
        case u'p': {
            auto value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            Spec hex = spec;
            // Pointers are filled with zeros to two digits per byte, in capitals: with 8-byte
            // pointers 0x1F prints as 000000000000001F.
            hex.zero = true;
            if (hex.width < static_cast<int>(sizeof(void*) * 2))
                hex.width = static_cast<int>(sizeof(void*) * 2);
            PutUnsigned(out, hex, value, 16, true, u"");
            break;
        }
        case u'c':
        case u'C': {
            // Characters are promoted to int in variadic calls.
            auto c = static_cast<WCHAR>(va_arg(args, int));
            PadAndPut(out, spec, std::u16string_view(&c, 1));
            break;
        }
        case u's':
        case u'S': {
            // "%s" takes WCHAR text and "%S" takes char text. An "h" makes either one narrow and
            // an "l" makes "%S" wide. A wrong choice here would read the argument as the wrong
            // type.
            bool narrow = (*p == u'S' && length != LEN_L) || length == LEN_H;
            std::u16string converted;
            std::u16string_view body;
            if (narrow) {
                const char* s = va_arg(args, const char*);
                converted = platform::Utf8ToUtf16(s ? std::string_view(s) : std::string_view("(null)"));
                body = converted;
            } else {
                const WCHAR* s = va_arg(args, const WCHAR*);
                body = s ? std::u16string_view(s) : std::u16string_view(u"(null)");
            }
            // Precision counts UTF-16 units, after a narrow string has been converted. The length
            // was already measured up to the terminator, so the argument must be terminated even
            // when a precision is given.
            if (spec.precision >= 0 && body.size() > static_cast<size_t>(spec.precision))
                body = body.substr(0, static_cast<size_t>(spec.precision));
            PadAndPut(out, spec, body);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G': {
            double value = va_arg(args, double);
            char format[32];
            char* f = format;
            *f++ = '%';
            if (spec.left)
                *f++ = '-';
            if (spec.zero)
                *f++ = '0';
            if (spec.plus)
                *f++ = '+';
            if (spec.space)
                *f++ = ' ';
            if (spec.alt)
                *f++ = '#';
            // The conversion is rebuilt as a narrow format for snprintf, with the flags written
            // above. Precision defaults to 6 and is capped at 60. Five flags, the width, the
            // precision and the letter fit in the 32 bytes.
            std::snprintf(f, sizeof(format) - static_cast<size_t>(f - format), "%d.%d%c", spec.width,
                          spec.precision < 0 ? 6 : (spec.precision > 60 ? 60 : spec.precision), static_cast<char>(*p));
            char text[128];
            std::snprintf(text, sizeof(text), format, value);
            for (char* c = text; *c; ++c)
                out.Put(static_cast<WCHAR>(static_cast<unsigned char>(*c)));
            break;
        }
        default:
            // Unknown conversions are written as they stand.
            out.Put(u'%');
            out.Put(*p);
            break;
        }
    }
    // Length is at most nCapacity - 1, so the terminator lands inside the buffer.
    if (pBuffer && nCapacity > 0)
        pBuffer[out.Length()] = 0;
    return static_cast<int>(out.Length());
}

int FormatWide(WCHAR* pBuffer, size_t nCapacity, const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int n = FormatWideV(pBuffer, nCapacity, pszFormat, args);
    va_end(args);
    return n;
}

std::u16string FormatWideStringV(const WCHAR* pszFormat, va_list args)
{
    // Grows until the output fits; the formatter never writes past its capacity.
    size_t capacity = 256;
    for (;;) {
        std::u16string buffer(capacity, u'\0');
        va_list copy;
        // Each pass consumes its argument list, so it works on a copy and leaves args at the start
        // for the next one.
        va_copy(copy, args);
        int n = FormatWideV(buffer.data(), capacity, pszFormat, copy);
        va_end(copy);
        // A result that exactly fills the buffer may have been cut, so it is tried again: 255
        // units in 256 places lead to a pass with 1024. Growth stops at 1 << 24 places, and longer
        // output is returned cut to that size.
        if (static_cast<size_t>(n) + 1 < capacity || capacity >= (1u << 24)) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        capacity *= 4;
    }
}

std::u16string FormatWideString(const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::u16string s = FormatWideStringV(pszFormat, args);
    va_end(args);
    return s;
}

namespace platform {

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The second half is skipped because it has been used.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A half without its partner becomes U+FFFD, since surrogates have no valid UTF-8
            // form. The unit after it is then read on its own.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Malformed input never fails the call; it leaves U+FFFD in the output and decoding goes on. The
// lead byte sets the number of continuation bytes and the smallest value that length may encode.
std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    auto const n = text.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        unsigned char b = byte(i);
        char32_t c;
        size_t extra;
        char32_t minimum;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k <= extra; ++k) {
            if (i + k >= n || (byte(i + k) & 0xC0) != 0x80)
                break;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        if (k <= extra) {
            // Truncated sequence: replace what was read and resync at the next byte.
            out.push_back(0xFFFD);
            // k counts the lead byte and the continuation bytes that were good, so the byte that
            // broke the sequence is read afresh: E2 82 41 gives U+FFFD and then "A".
            i += k;
            continue;
        }
        i += extra + 1;
        // Rejects values encoded longer than needed, values beyond Unicode and encoded surrogates.
        // C0 80 decodes to 0, below the minimum of 0x80, and so gives one U+FFFD.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Empty entries are dropped, so "a::b:" split at ":" gives "a" and "b". When no separator is left,
// end becomes the text's size and the next start lies beyond it, which ends the loop.
std::vector<std::string> SplitList(std::string_view text, char separator)
{
    std::vector<std::string> entries;
    for (size_t start = 0; start <= text.size();) {
        size_t const end = std::min(text.find(separator, start), text.size());
        if (end > start)
            entries.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::u16string Fold(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = WideToLower(c);
    return out;
}

} // namespace platform

// WCHAR is char16_t here, a type of its own beside wchar_t, so the C library's functions of these
// names cannot take it. Like those, the ones here expect non-null, terminated strings.
size_t wcslen(const WCHAR* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

int wcscmp(const WCHAR* a, const WCHAR* b)
{
    // Testing a alone is enough: while the units are equal, b has not ended either.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n)
{
    for (; n > 0; --n, ++a, ++b) {
        if (*a != *b || !*a)
            return static_cast<int>(*a) - static_cast<int>(*b);
    }
    return 0;
}

// Only A to Z change, whatever the locale; accented and non-Latin letters stay as they are. Fold
// and the case-blind comparisons inherit this.
WCHAR WideToLower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

WCHAR WideToUpper(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }

int _wcsicmp(const WCHAR* a, const WCHAR* b)
{
    while (*a && WideToLower(*a) == WideToLower(*b)) {
        ++a;
        ++b;
    }
    return static_cast<int>(WideToLower(*a)) - static_cast<int>(WideToLower(*b));
}

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n)
{
    for (; n > 0; --n, ++a, ++b) {
        if (WideToLower(*a) != WideToLower(*b) || !*a)
            return static_cast<int>(WideToLower(*a)) - static_cast<int>(WideToLower(*b));
    }
    return 0;
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src)
{
    WCHAR* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

// Fills exactly n units: a short source is padded with zeros, while one of n units or more leaves
// dst without a terminator. CopyWide is the one that terminates.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n)
{
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    for (; i < n; ++i)
        dst[i] = 0;
    return dst;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c)
{
    for (;; ++s) {
        // The match is tested before the end, so searching for 0 finds the terminator.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c)
{
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* needle)
{
    size_t n = wcslen(needle);
    if (n == 0)
        return s;
    // The comparison stops at the terminator of s, so a needle longer than what is left does not
    // read past it.
    for (; *s; ++s)
        if (wcsncmp(s, needle, n) == 0)
            return s;
    return nullptr;
}

namespace {

// Returns the magnitude and reports the sign apart, so each caller applies it in its own type. T
// must be unsigned: a number too large for it wraps round, which is defined only for unsigned
// types.
template <class T>
T ParseInteger(const WCHAR* s, WCHAR** end, int base, bool& negative)
{
    const WCHAR* p = s;
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r')
        ++p;
    negative = false;
    if (*p == u'-' || *p == u'+') {
        negative = *p == u'-';
        ++p;
    }
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // Base 0 takes the base from the text: "0x10" is 16, "010" is 8 and "10" is 10. The
        // leading 0 is not skipped, so a plain "0" still counts as a digit.
        base = p[0] == u'0' ? 8 : 10;
    }
    T value = 0;
    const WCHAR* digits = p;
    for (;; ++p) {
        int d;
        if (*p >= u'0' && *p <= u'9')
            d = *p - u'0';
        else if (*p >= u'a' && *p <= u'z')
            d = *p - u'a' + 10;
        else if (*p >= u'A' && *p <= u'Z')
            d = *p - u'A' + 10;
        else
            break;
        if (d >= base)
            break;
        value = static_cast<T>(value * static_cast<T>(base) + static_cast<T>(d));
    }
    // Without a digit, end goes back to the very start, before the blanks and sign, so a caller
    // can tell "nothing read" from a real 0.
    if (end)
        *end = const_cast<WCHAR*>(p == digits ? s : p);
    return value;
}

} // namespace

long wcstol(const WCHAR* s, WCHAR** end, int base)
{
    bool negative;
    auto value = ParseInteger<unsigned long>(s, end, base, negative);
    // The sign is applied before the cast, so the lowest long is reached without signed overflow.
    return negative ? static_cast<long>(0ul - value) : static_cast<long>(value);
}

unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base)
{
    bool negative;
    auto value = ParseInteger<unsigned long>(s, end, base, negative);
    // A minus sign is accepted and wraps: "-1" gives the largest unsigned long.
    return negative ? 0ul - value : value;
}

int _wtoi(const WCHAR* s) { return static_cast<int>(wcstol(s, nullptr, 10)); }

// Cuts the text to fit and terminates it, returning the units copied: "hello" into 4 places stores
// "hel" and returns 3. With no room at all it writes nothing and returns 0.
size_t CopyWide(WCHAR* dst, size_t nCapacity, std::u16string_view src)
{
    if (!dst || nCapacity == 0)
        return 0;
    size_t n = src.size() < nCapacity - 1 ? src.size() : nCapacity - 1;
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    dst[n] = 0;
    return n;
}
