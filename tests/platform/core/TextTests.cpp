/*
 * Pins down the text layer on which the wide-character calls rest. The first tests format into a
 * string and into a bounded buffer, the next converts between UTF-8 and UTF-16 both ways, and the
 * last covers the wide string routines. Expected values are spelled out in full, so a change in
 * any conversion shows as a differing text.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Fmt(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string s = FormatWideStringV(format, args);
    va_end(args);
    return s;
}

TEST(WideFormat, ConversionsFlagsAndWidths)
{
    EXPECT_EQ(Fmt(u"[VIREKO] Starting Vireko %u.%u.%u.\n", 1u, 6u, 57u), u"[VIREKO] Starting Vireko 1.6.57.\n");
    // In a wide format %s and %ls take wide text, %S and %hs narrow text, whose UTF-8 bytes c3 a9
    // become one character.
    EXPECT_EQ(Fmt(u"%s|%ls|%S|%hs", u"wide", u"also", "narrow", "h\xc3\xa9"), u"wide|also|narrow|h\u00e9");
    EXPECT_EQ(Fmt(u"0x%04x/0x%04X", 0x409u, 0xabcu), u"0x0409/0x0ABC");
    // The sign counts towards the width: -42 in %05d gets two zeros, not three.
    EXPECT_EQ(Fmt(u"%d %i %+d % d %5d|%-5d|%05d", -12, 7, 3, 4, 42, 42, -42), u"-12 7 +3  4    42|42   |-0042");
    EXPECT_EQ(Fmt(u"%c%c%%", u'A', 0x416), u"A\u0416%");
    EXPECT_EQ(Fmt(u"%.3s|%6.2s|%-4s|", u"abcdef", u"xyz", u"q"), u"abc|    xy|q   |");
    // Each star takes an int ahead of its value: 4 and 1 give three blanks and a 1.
    EXPECT_EQ(Fmt(u"%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 5), u"   1|2  |005");
    EXPECT_EQ(Fmt(u"%ld %lu %lld %I64d", -1L, 4000000000UL, -9000000000LL, 123LL), u"-1 4000000000 -9000000000 123");
    // The h size keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(Fmt(u"%hd %hu", 70000, 70000), u"4464 4464");
    EXPECT_EQ(Fmt(u"%d", INT32_MIN), u"-2147483648");
    EXPECT_EQ(Fmt(u"%x %#x %o", 0xFFFFFFFFu, 255u, 8u), u"ffffffff 0xff 10");
    // 2.25 is exact in binary, so one decimal is a tie and goes to the even digit, 2.2.
    EXPECT_EQ(Fmt(u"%.2f %5.1f %g", 3.14159, 2.25, 0.5), u"3.14   2.2 0.5");
    EXPECT_EQ(Fmt(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)");
}

TEST(WideFormat, OutputIsCutAtTheCapacityAndAlwaysTerminated)
{
    WCHAR buffer[8];
    for (auto& c : buffer)
        c = u'#';
    // The whole text has 12 characters; a capacity of 8 includes the terminator, so 7 are written,
    // and the result counts those, not the length wanted.
    int n = FormatWide(buffer, 8, u"%s-%d", u"abcdef", 12345);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::u16string(buffer), u"abcdef-");
    WCHAR one[1] = { u'#' };
    EXPECT_EQ(FormatWide(one, 1, u"xyz"), 0);
    EXPECT_EQ(one[0], 0);
    std::u16string longText(5000, u'w');
    EXPECT_EQ(Fmt(u"%s!", longText.c_str()).size(), 5001u);
}

TEST(Utf, RoundTripsAndReplacesInvalidInput)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } const cases[] = {
        { "", u"" },
        { "ascii", u"ascii" },
        { "\xc3\xa9\xe4\xb8\xad", u"\u00e9\u4e2d" },
        { "\xf0\x9f\x8e\xb5", u"\U0001F3B5" },
        { "\xd8\xa7\xd9\x84", u"\u0627\u0644" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8);
    }
    // The literal is split because b is a hex digit and would otherwise join the \xff escape.
    EXPECT_EQ(platform::Utf8ToUtf16("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(platform::Utf8ToUtf16("\xc0\xaf"), u"\uFFFD");          // overlong '/'
    EXPECT_EQ(platform::Utf8ToUtf16("\xed\xa0\x80"), u"\uFFFD");      // encoded surrogate
    EXPECT_EQ(platform::Utf8ToUtf16("\xe4\xb8"), u"\uFFFD");          // cut sequence
    // The cut sequence gives one replacement and the A after it survives.
    EXPECT_EQ(platform::Utf8ToUtf16("\xe4\xb8" "A"), u"\uFFFDA");
    std::u16string lone = u"x";
    // A high surrogate followed by y has no partner; it becomes U+FFFD, in UTF-8 ef bf bd.
    lone.push_back(static_cast<char16_t>(0xD800));
    lone.push_back(u'y');
    EXPECT_EQ(platform::Utf16ToUtf8(lone), "x\xef\xbf\xbdy");
}

TEST(WideRuntime, StringRoutines)
{
    EXPECT_EQ(wcslen(u"abc"), 3u);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_EQ(wcsncmp(u"abcx", u"abcy", 3), 0);
    EXPECT_EQ(_wcsicmp(u"Content-Length", u"content-length"), 0);
    EXPECT_NE(_wcsicmp(u"Content", u"content-length"), 0);
    // Seven characters end at the dot, before the versions differ.
    EXPECT_EQ(_wcsnicmp(u"HTTP/1.1", u"http/1.0", 7), 0);
    EXPECT_EQ(std::u16string(wcsrchr(u"a\\b\\c", u'\\')), u"\\c");
    EXPECT_EQ(std::u16string(wcsstr(u"buffer.dat", u".dat")), u".dat");
    EXPECT_EQ(wcschr(u"abc", u'z'), nullptr);
    WCHAR* end = nullptr;
    EXPECT_EQ(wcstol(u"  -42x", &end, 10), -42);
    EXPECT_EQ(*end, u'x');
    EXPECT_EQ(wcstoul(u"1aF", nullptr, 16), 0x1AFu);
    EXPECT_EQ(_wtoi(u"30"), 30);
    WCHAR small[4];
    EXPECT_EQ(CopyWide(small, 4, u"abcdef"), 3u);
    EXPECT_EQ(std::u16string(small), u"abc");
}

} // namespace
