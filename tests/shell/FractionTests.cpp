// Exact measures: fractions, layout values and the shared rectangle helpers. Expected
// values are worked by hand or with Python's fractions module.

#include "shell/basetypes.h"
#include "shell/layout.h"

#include "tests/support/LayoutTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Held in 64 bits so that kMax + 1 can be formed without overflow and passed to Fraction, which
// has to refuse it.
constexpr int64_t kMax = INT32_MAX;
constexpr int64_t kMin = INT32_MIN;

struct Expect {
    int32_t num;
    int32_t den;
};

// Compares the parts, not the value, so an unreduced 2/4 would fail against 1/2.
void ExpectFraction(const Fraction& f, Expect e, const char* what)
{
    EXPECT_EQ(f.num, e.num) << what;
    EXPECT_EQ(f.den, e.den) << what;
}

TEST(Fractions, ConstructionReducesAndKeepsTheSignOnTheNumerator)
{
    // Reduction divides both parts by their greatest common divisor: 15/480 shares 15 and becomes
    // 1/32, and 0/7 shares 7 and becomes 0/1, which gives zero a single form. INT32_MIN is a valid
    // numerator although its magnitude does not fit in int32_t.
    struct Case {
        int64_t n, d;
        Expect e;
    } cases[] = {
        { -6, 4, { -3, 2 } },
        { 6, 8, { 3, 4 } },
        { -6, 8, { -3, 4 } },
        { 0, 7, { 0, 1 } },
        { 0, 5, { 0, 1 } },
        { 15, 480, { 1, 32 } },
        { 7, 7, { 1, 1 } },
        { kMax, kMax, { 1, 1 } },
        { kMin, 2, { -1073741824, 1 } },
        { kMin, 1, { INT32_MIN, 1 } },
        { -kMax, kMax, { -1, 1 } },
        { kMax, 1, { INT32_MAX, 1 } },
    };
    for (const Case& c : cases)
        ExpectFraction(Fraction(c.n, c.d), c.e, (std::to_string(c.n) + "/" + std::to_string(c.d)).c_str());
    ExpectFraction(Fraction(), { 0, 1 }, "default");
}

TEST(Fractions, DenominatorBelowOneAndValuesBeyond32BitsAreAssertionFailures)
{
    const PanicSite site { u"basetypes", 38 };
    // INT32_MIN over itself is refused for its negative denominator, not reduced to 1/1. The
    // product 65536 x 65536 is 2^32, whose low 32 bits are all zero, so a wrapped result would
    // look like a valid 0. The arithmetic helpers and the constructor are all expected to fail at
    // the one site above.
    std::function<void()> failures[] = {
        [] { Fraction(6, -3); },
        [] { Fraction(1, 0); },
        [] { Fraction(kMin, kMin); },
        [] { DivideFractions(Fraction(1, 2), Fraction(0)); },
        // The first three would wrap silently in 32-bit arithmetic.
        [] { AddFractions(Fraction(kMax), Fraction(1)); },
        [] { SubtractFractions(Fraction(kMin), Fraction(1)); },
        [] { MultiplyFractions(Fraction(65536), Fraction(65536)); },
        [] { Fraction(kMax + 1, 1); },
    };
    for (auto& f : failures)
        EXPECT_EQ(CatchLayoutPanic(f), site);
}

// Dividing by a negative fraction needs care with the sign: 1/2 over -1/4 multiplies out to 4/-2,
// and since a denominator below one is refused, the sign has to move to the numerator to give
// -2/1.
TEST(Fractions, ArithmeticTable)
{
    using Op = Fraction (*)(const Fraction&, const Fraction&);
    // The large rows sit at the edge of 32 bits. 1/46341 + 1/46340 has the denominator 46341 x
    // 46340 = 2147441940, just below INT32_MAX, and nothing to cancel. max/2 + max/2 has a
    // numerator of 2 x max over 2, too big for 32 bits until it is reduced.
    struct Case {
        const char* what;
        Op op;
        Fraction x, y;
        Expect e;
    } cases[] = {
        { "1/2 + 1/3", AddFractions, Fraction(1, 2), Fraction(1, 3), { 5, 6 } },
        { "1/6 + 1/3", AddFractions, Fraction(1, 6), Fraction(1, 3), { 1, 2 } },
        { "-1/2 + 1/2", AddFractions, Fraction(-1, 2), Fraction(1, 2), { 0, 1 } },
        { "1/46341 + 1/46340", AddFractions, Fraction(1, 46341), Fraction(1, 46340), { 92681, 2147441940 } },
        { "max/2 + max/2", AddFractions, Fraction(kMax, 2), Fraction(kMax, 2), { INT32_MAX, 1 } },
        { "1 - 1/3", SubtractFractions, Fraction(1), Fraction(1, 3), { 2, 3 } },
        { "1/4 - 3/4", SubtractFractions, Fraction(1, 4), Fraction(3, 4), { -1, 2 } },
        { "5/7 - 2/3", SubtractFractions, Fraction(5, 7), Fraction(2, 3), { 1, 21 } },
        { "(max-1)/max + 1/max", AddFractions, Fraction(kMax - 1, kMax), Fraction(1, kMax), { 1, 1 } },
        { "2/3 * -3/4", MultiplyFractions, Fraction(2, 3), Fraction(-3, 4), { -1, 2 } },
        { "-5/7 * -14/15", MultiplyFractions, Fraction(-5, 7), Fraction(-14, 15), { 2, 3 } },
        // The product of the numerators passes 2^31 before it is reduced.
        { "65537/2 * 65536/65537", MultiplyFractions, Fraction(65537, 2), Fraction(65536, 65537), { 32768, 1 } },
        { "1/2 / -1/4", DivideFractions, Fraction(1, 2), Fraction(-1, 4), { -2, 1 } },
        { "-3/4 / 3/8", DivideFractions, Fraction(-3, 4), Fraction(3, 8), { -2, 1 } },
        { "0 / 5", DivideFractions, Fraction(0), Fraction(5), { 0, 1 } },
        { "-2/3 / -4/9", DivideFractions, Fraction(-2, 3), Fraction(-4, 9), { 3, 2 } },
    };
    for (const Case& c : cases)
        ExpectFraction(c.op(c.x, c.y), c.e, c.what);
}

TEST(Fractions, ComparisonTruncationGcdAndLcm)
{
    EXPECT_TRUE(FractionLessEqual(Fraction(1, 3), Fraction(1, 2)));
    EXPECT_FALSE(FractionLessEqual(Fraction(1, 2), Fraction(1, 3)));
    EXPECT_FALSE(FractionLessEqual(Fraction(-1, 2), Fraction(-2, 3)));
    EXPECT_TRUE(FractionLessEqual(Fraction(-2, 3), Fraction(-1, 2)));
    EXPECT_TRUE(FractionLessEqual(Fraction(3, 4), Fraction(6, 8)));
    // Cross-multiplied, the sides are (max - 1)^2 and max^2, both close to 2^62, so the comparison
    // needs 64-bit products.
    EXPECT_TRUE(FractionLessEqual(Fraction(kMax - 1, kMax), Fraction(kMax, kMax - 1)));
    EXPECT_FALSE(FractionLessEqual(Fraction(kMax), Fraction(kMin)));

    EXPECT_EQ(FractionToInt(Fraction(7, 2)), 3);
    // Truncation goes toward zero; rounding down would give -4 here and -1 for -1/3.
    EXPECT_EQ(FractionToInt(Fraction(-7, 2)), -3);
    EXPECT_EQ(FractionToInt(Fraction(-1, 3)), 0);
    EXPECT_EQ(FractionToInt(Fraction(1320, 7)), 188);

    EXPECT_EQ(Gcd(0, 9), 9);
    EXPECT_EQ(Gcd(-9, 0), 9);
    EXPECT_EQ(Gcd(0, 0), 0);
    EXPECT_EQ(Gcd(-12, 18), 6);
    // The magnitude of INT32_MIN is 2^31, one more than INT32_MAX, so the result has to be wider
    // than 32 bits.
    EXPECT_EQ(Gcd(kMin, 0), 2147483648LL);
    EXPECT_EQ(Gcd(kMax, kMax - 1), 1);
    EXPECT_EQ(Lcm(4, 6), 12);
    EXPECT_EQ(Lcm(-4, 6), 12);
    // Neighbouring integers share no factor, so the result is their full product.
    EXPECT_EQ(Lcm(46341, 46340), 2147441940LL);
}

TEST(LayoutValues, ResolveEveryKind)
{
    const RECT rcPortrait { 0, 0, 480, 800 };
    // The portrait size turned on its side: the short side stays 480, while the height drops from
    // 800 to 480. This separates values based on a side's length from those based on its
    // direction.
    const RECT rcLandscape { 0, 0, 800, 480 };
    const RECT rcSquare { 0, 0, 300, 300 };
    // Starts at x = 10 so that a point value shows whether the origin is added: x at 1/3 is 10 +
    // 20/3 = 50/3. A negative factor gives a point outside the rectangle, as y at -1/2 is 0 - 5/2.
    const RECT rcSmall { 10, 0, 30, 5 };
    // Pixel values are truncated to whole numbers, 7/2 to 3, and an unknown kind is treated the
    // same way, 9/2 to 4. The other kinds keep the exact fraction: 3/64 of a height of 800 stays
    // 75/2.
    struct Case {
        const char* what;
        LayoutValue v;
        RECT rc;
        Expect e;
    } cases[] = {
        { "7/2 px", { LayoutValueKind::Pixels, Fraction(7, 2) }, rcPortrait, { 3, 1 } },
        { "-7/2 px", { LayoutValueKind::Pixels, Fraction(-7, 2) }, rcPortrait, { -3, 1 } },
        { "unknown kind", { static_cast<LayoutValueKind>(9), Fraction(9, 2) }, rcPortrait, { 4, 1 } },
        { "1/12 S portrait", MakeShortSideValue(1, 12), rcPortrait, { 40, 1 } },
        { "1/12 S landscape", MakeShortSideValue(1, 12), rcLandscape, { 40, 1 } },
        { "1/12 S square", MakeShortSideValue(1, 12), rcSquare, { 25, 1 } },
        { "1/12 L square", MakeLongSideValue(1, 12), rcSquare, { 25, 1 } },
        { "3/80 L landscape", MakeLongSideValue(3, 80), rcLandscape, { 30, 1 } },
        { "3/64 H portrait", MakeHeightValue(3, 64), rcPortrait, { 75, 2 } },
        { "3/64 H landscape", MakeHeightValue(3, 64), rcLandscape, { 45, 2 } },
        { "1/3 W portrait", MakeWidthValue(1, 3), rcPortrait, { 160, 1 } },
        { "-3/14 S", NegateLayoutValue(MakeShortSideValue(3, 14)), rcPortrait, { -720, 7 } },
        { "half of 1/12 S", MakeShortSideValue(1, 12) * Fraction(1, 2), rcPortrait, { 20, 1 } },
        { "x at 1/2", { LayoutValueKind::PointX, Fraction(1, 2) }, rcSmall, { 20, 1 } },
        { "y at 1", { LayoutValueKind::PointY, Fraction(1) }, rcSmall, { 5, 1 } },
        { "x at 1/3", { LayoutValueKind::PointX, Fraction(1, 3) }, rcSmall, { 50, 3 } },
        { "y at -1/2", { LayoutValueKind::PointY, Fraction(-1, 2) }, rcSmall, { -5, 2 } },
    };
    for (const Case& c : cases)
        ExpectFraction(ResolveLayoutValue(c.v, nullptr, c.rc), c.e, c.what);
}

TEST(Rects, IntersectUnionNormalizeAndCompare)
{
    // Rectangles that only touch at x = 10 share no area, and the result is the zero rectangle,
    // not {10, 0, 10, 10}.
    EXPECT_EQ(BoxOf(IntersectRects({ 0, 0, 10, 10 }, { 10, 0, 20, 10 })), (Box { 0, 0, 0, 0 }));
    EXPECT_EQ(BoxOf(IntersectRects({ 0, 0, 10, 10 }, { 5, 5, 20, 20 })), (Box { 5, 5, 10, 10 }));
    EXPECT_EQ(BoxOf(IntersectRects({ 0, 0, 0, 0 }, { -5, -5, 20, 20 })), (Box { 0, 0, 0, 0 }));
    // A rectangle with left and right swapped counts as empty here; it is not normalised first.
    EXPECT_EQ(BoxOf(IntersectRects({ 10, 0, 0, 10 }, { 0, 0, 20, 20 })), (Box { 0, 0, 0, 0 }));
    RECT a { 0, 0, 10, 10 };
    IntersectRectInPlace(a, { 2, 3, 4, 5 });
    EXPECT_EQ(BoxOf(a), (Box { 2, 3, 4, 5 }));

    EXPECT_EQ(BoxOf(UnionRects({ 0, 0, 0, 0 }, { 3, 4, 5, 6 })), (Box { 3, 4, 5, 6 }));
    EXPECT_EQ(BoxOf(UnionRects({ 3, 4, 5, 6 }, { 7, 7, 7, 7 })), (Box { 3, 4, 5, 6 }));
    // A rectangle with neither width nor height, like {7, 7, 7, 7} above, is left out of the
    // union. This one has no width but is 4 high, so its edges still count and give right 5 and
    // bottom 9.
    EXPECT_EQ(BoxOf(UnionRects({ 5, 5, 5, 9 }, { 0, 0, 2, 2 })), (Box { 0, 0, 5, 9 }));
    RECT u { 1, 1, 2, 2 };
    UnionRectInPlace(u, { 0, 5, 1, 6 });
    EXPECT_EQ(BoxOf(u), (Box { 0, 1, 2, 6 }));

    // Each pair is put in order separately: 10 and 0 swap, and so do 20 and 5.
    EXPECT_EQ(BoxOf(NormalizeRect({ 10, 20, 0, 5 })), (Box { 0, 5, 10, 20 }));
    EXPECT_TRUE(RectDiffers({ 0, 0, 1, 1 }, { 0, 0, 1, 2 }));
    EXPECT_FALSE(RectDiffers({ 0, 0, 1, 1 }, { 0, 0, 1, 1 }));
    // Both are 5 by 5, so a move alone is not a difference in size.
    EXPECT_FALSE(RectSizeDiffers({ 0, 0, 5, 5 }, { 10, 10, 15, 15 }));
    EXPECT_TRUE(RectSizeDiffers({ 0, 0, 5, 5 }, { 0, 0, 5, 6 }));
}

} // namespace
