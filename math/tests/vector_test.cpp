/*
 * Pins down the exact results of the vector, integer, box and quadratic helpers, especially at
 * edges where a plausible rewrite would differ: zeros, not-a-number, INT_MIN, boundary points and
 * repeated x values. Most tests run a local table of inputs and expected outputs through one loop.
 * Outputs are often preset to values that cannot be right, which shows whether a call wrote them.
 * The monotonic fit is checked through the plain fit, which must hold first.
 */
#include "math/vector.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The length returned excludes the epsilon, but the divisor includes it. For 1e-8 the scale is 1 /
// (1e-8 + 2^-23), so x becomes about 0.0774. For a zero vector the epsilon prevents a division by
// zero and the result stays zero.
TEST(NormalizeVec3, ReturnsLengthAndAlwaysAddsTheEpsilon)
{
    struct Case
    {
        Vec3 in;
        float length;
        Vec3 out;
    };
    const Case cases[] = {
        {Vec3(3, 4, 0), 5.0f, Vec3(0.6f, 0.8f, 0.0f)},
        // A unit vector comes back a hair short: 1 / (1 + 2^-23).
        {Vec3(1, 0, 0), 1.0f, Vec3(0.99999988f, 0.0f, 0.0f)},
        {Vec3(0, 0, 0), 0.0f, Vec3(0, 0, 0)},
        // Tiny vectors are not blown up to unit length.
        {Vec3(1e-8f, 0, 0), 1e-8f, Vec3(0.0774f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        Vec3 v = c.in;
        EXPECT_FLOAT_EQ(NormalizeVec3(v), c.length);
        // Looser than the other axes because the expected 0.0774 is rounded to a few digits.
        EXPECT_NEAR(v.x, c.out.x, 1e-4f);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
    }

    Vec3 unit(1, 0, 0);
    NormalizeVec3(unit);
    EXPECT_EQ(unit.x, 0.99999988f) << "exactly one step below 1";

    Vec3 same(-2, 7, 0.5f), other = same;
    NormalizeVec3(same);
    NormalizeVec3InPlace(other);
    EXPECT_TRUE(Vec3Equal(same, other));
}

TEST(VectorScalars, RootsAndClampedInverseLength)
{
    EXPECT_EQ(FloatSqrt(16.0f), 4.0f);
    EXPECT_EQ(FloatInvSqrt(4.0f), 0.5f);
    EXPECT_EQ(FloatInvSqrt(0.0f), std::numeric_limits<float>::infinity());
    // The squared length is raised to at least 1 before inverting: 0.25 becomes 1, while 4 gives
    // 0.25. A zero vector therefore yields 1, not infinity.
    EXPECT_EQ(Vec3InvLengthSqrClamped(Vec3(0.5f, 0, 0)), 1.0f);
    EXPECT_EQ(Vec3InvLengthSqrClamped(Vec3(2, 0, 0)), 0.25f);
    EXPECT_EQ(Vec3InvLengthSqrClamped(Vec3(0, 0, 0)), 1.0f);
}

TEST(VectorComparisons, ExactEqualityTreatsSignedZerosAlikeAndNaNAsUnequal)
{
    const Vec3 zero(0, 0, 0), negativeZero(-0.0f, 0, 0), nan(kNaN, 0, 0);
    EXPECT_TRUE(Vec3Equal(zero, negativeZero));
    EXPECT_FALSE(Vec3Equal(nan, nan));
    // 3.0000002f is the next float above 3, so this fails if any tolerance is introduced.
    EXPECT_FALSE(Vec3Equal(Vec3(1, 2, 3), Vec3(1, 2, 3.0000002f)));
    EXPECT_TRUE(FloatTripleEqual(&zero.x, &negativeZero.x));
    EXPECT_FALSE(FloatTripleEqual(&nan.x, &nan.x));
    const Vec3 up(0, 0, 1);
    // The two differ only in z, which proves that the third float is read.
    EXPECT_FALSE(FloatTripleEqual(&zero.x, &up.x));
}

TEST(VectorComparisons, CrossProductIsRightHanded)
{
    Vec3 out;
    Vec3Cross(Vec3(1, 0, 0), Vec3(0, 1, 0), out);
    EXPECT_TRUE(Vec3Equal(out, Vec3(0, 0, 1)));
    Vec3Cross(Vec3(2, 3, 4), Vec3(5, 6, 7), out);
    EXPECT_TRUE(Vec3Equal(out, Vec3(3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5)));
}

// Bit i is set when component i is below zero, with x as bit 0, so (-1, 2, -0.5) gives 1 + 4 = 5.
// It is a comparison rather than a copy of the sign bits: -0.0 and a negated not-a-number both
// leave their bit clear.
TEST(VectorComparisons, SignBitsAndDenormals)
{
    const float mixed[3] = {-1.0f, 2.0f, -0.5f};
    const float zeros[3] = {-0.0f, 0.0f, 0.0f};
    const float allNegative[3] = {-1.0f, -1e-30f, -kNaN};
    EXPECT_EQ(Vec3NegativeSignBits(mixed), 5);
    EXPECT_EQ(Vec3NegativeSignBits(zeros), 0);
    EXPECT_EQ(Vec3NegativeSignBits(allNegative), 3) << "not-a-number is not below 0";

    struct Case
    {
        float value;
        bool denormal;
    };
    // Zero has the same empty exponent as a denormal but does not count as one, and the smallest
    // normal value is just outside the range.
    const Case cases[] = {{1e-40f, true}, {-1e-40f, true}, {0.0f, false}, {-0.0f, false},
                          {std::numeric_limits<float>::min(), false}, {1.0f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsFloatDenormal(&c.value), c.denormal) << c.value;
}

TEST(IntegerRoutines, PowersOfTwo)
{
    struct Case
    {
        int n;
        int floorLog2, ceilPower, powerBelow;
    };
    // The last column is strictly below n, so 8 gives 4 while its ceiling stays 8. Zero and
    // negative inputs give a ceiling of 1. INT_MAX would need 2^31, which wraps to INT_MIN. The
    // logarithm takes an unsigned value, so -5 becomes 4294967291 and gives 31.
    const Case cases[] = {
        {0, 0, 1, 0},      {1, 0, 1, 0},      {2, 1, 2, 1},        {3, 1, 4, 2},
        {5, 2, 8, 4},      {8, 3, 8, 4},      {9, 3, 16, 8},       {1023, 9, 1024, 512},
        {1024, 10, 1024, 512}, {-5, 31, 1, 0}, {INT_MAX, 30, INT_MIN, 1 << 30},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FloorLog2(static_cast<unsigned int>(c.n)), c.floorLog2) << c.n;
        EXPECT_EQ(CeilPowerOfTwo(c.n), c.ceilPower) << c.n;
        EXPECT_EQ(PowerOfTwoBelow(c.n), c.powerBelow) << c.n;
    }
}

TEST(IntegerRoutines, GcdEndsForEverySignCombination)
{
    struct Case
    {
        int a, b, gcd;
    };
    // The result is non-negative except for INT_MIN with 0, whose divisor 2^31 does not fit in an
    // int and comes back as INT_MIN.
    const Case cases[] = {
        {12, 18, 6},  {18, 12, 6},   {7, 0, 7},   {0, 7, 7},          {0, 0, 0},
        {-12, 18, 6}, {12, -18, 6},  {-12, -18, 6}, {-7, 0, 7},       {17, 5, 1},
        {INT_MIN, 6, 2}, {INT_MAX, INT_MIN, 1}, {INT_MIN, 0, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntGcd(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

// The quotient rounds down, not toward zero: -7 / 2 is -3.5, which floors to -4 and leaves -7 + 8
// = 1. The divisors here are all positive.
TEST(IntegerRoutines, DivideFlooredKeepsTheRemainderNonNegative)
{
    struct Case
    {
        double a, b;
        int q, r;
    };
    const Case cases[] = {{7, 2, 3, 1}, {-7, 2, -4, 1}, {-6, 2, -3, 0}, {6, 2, 3, 0}, {0, 3, 0, 0}, {-1, 3, -1, 2}};
    for (const Case& c : cases)
    {
        int q = 99, r = 99;
        DivideFloored(c.a, c.b, q, r);
        EXPECT_EQ(q, c.q) << c.a << " / " << c.b;
        EXPECT_EQ(r, c.r) << c.a << " / " << c.b;
    }
}

// Reset leaves the box inside out, with mins above maxs, so the first point replaces both corners
// without a special case.
TEST(BoxRoutines, ResetThenOnePointSetsBothCorners)
{
    Vec3 mins, maxs;
    ResetBounds(mins, maxs);
    EXPECT_EQ(mins.x, kFloatMax);
    EXPECT_EQ(maxs.z, -kFloatMax);
    const Vec3 p(-3, 4, 0.5f);
    ExtendBoundsByPoint(p, mins, maxs);
    EXPECT_TRUE(Vec3Equal(mins, p));
    EXPECT_TRUE(Vec3Equal(maxs, p));
    ExtendBoundsByPoint(Vec3(1, -2, 0.5f), mins, maxs);
    EXPECT_TRUE(Vec3Equal(mins, Vec3(-3, -2, 0.5f)));
    EXPECT_TRUE(Vec3Equal(maxs, Vec3(1, 4, 0.5f)));
}

TEST(BoxRoutines, ContainmentAndDistances)
{
    const Vec3 mins(0, 0, 0), maxs(1, 1, 1);
    EXPECT_TRUE(BoxContainsPoint(Vec3(1, 0, 0.5f), mins, maxs)) << "the boundary is inside";
    EXPECT_FALSE(BoxContainsPoint(Vec3(1.0001f, 0, 0.5f), mins, maxs));
    EXPECT_TRUE(Vec3AllLessOrEqual(Vec3(1, 1, 1), Vec3(1, 2, 1)));
    EXPECT_FALSE(Vec3AllLessOrEqual(Vec3(1, 1, 1), Vec3(1, 2, 0.5f)));

    const Vec3 point(2, 0.5f, -1);
    Vec3 closest;
    float distance = -1;
    // The distance output is squared: the point is 1 outside in x and 1 in z, giving 2 rather than
    // 1.414.
    ClosestPointInBoxWithDistance(mins, maxs, point, closest, distance);
    EXPECT_TRUE(Vec3Equal(closest, Vec3(1, 0.5f, 0)));
    EXPECT_EQ(distance, 2.0f);
    EXPECT_EQ(BoxPointDistanceSquared(mins, maxs, point), 2.0f);
    ClosestPointInBox(mins, maxs, point, closest);
    EXPECT_TRUE(Vec3Equal(closest, Vec3(1, 0.5f, 0)));

    for (const Vec3& onSurface : {Vec3(0, 0.3f, 0.7f), Vec3(1, 1, 1), Vec3(0.5f, 0.5f, 0)})
    {
        EXPECT_EQ(BoxPointDistanceSquared(mins, maxs, onSurface), 0.0f);
        ClosestPointInBoxWithDistance(mins, maxs, onSurface, closest, distance);
        EXPECT_TRUE(Vec3Equal(closest, onSurface));
        EXPECT_EQ(distance, 0.0f);
    }
}

TEST(Quadratics, RootsTable)
{
    struct Case
    {
        float a, b, c;
        bool solvable;
        float root1, root2;
    };
    // root1 takes the positive square root, so it is not always the larger: with a = -1 it is 4 /
    // -2 = -2. When a is 0 the single linear root fills both outputs, and an equation of all zeros
    // counts as solved with 0.
    const Case cases[] = {
        {1, -3, 2, true, 2, 1}, {1, 0, 1, false, 0, 0}, {0, 2, -4, true, 2, 2},
        {0, 0, 0, true, 0, 0},  {0, 0, 5, false, 0, 0}, {-1, 0, 4, true, -2, 2},
    };
    for (const Case& c : cases)
    {
        float root1 = 42, root2 = 43;
        EXPECT_EQ(SolveQuadraticRoots(c.a, c.b, c.c, root1, root2), c.solvable) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(root1, c.solvable ? c.root1 : 42.0f);
        EXPECT_EQ(root2, c.solvable ? c.root2 : 43.0f) << "untouched when there is no answer";
    }
}

TEST(Quadratics, FitsThroughThreePoints)
{
    float A = 7, B = 8, C = 9;
    ASSERT_TRUE(FitQuadraticThroughPoints(0, 1, 1, 2, 2, 5, A, B, C));
    EXPECT_FLOAT_EQ(A, 1);
    EXPECT_EQ(B, 0);
    EXPECT_FLOAT_EQ(C, 1);

    // A repeated x must fail before A is written, so the preset 7 has to survive.
    A = 7;
    EXPECT_FALSE(FitQuadraticThroughPoints(1, 1, 1, 2, 2, 5, A, B, C));
    EXPECT_EQ(A, 7);

    // The reciprocal fit: 1/y on the parabola at each point.
    const float xs[3] = {-1.0f, 0.5f, 3.0f}, ys[3] = {2.0f, 0.25f, 4.0f};
    ASSERT_TRUE(FitInverseQuadraticThroughPoints(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], A, B, C));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(A * xs[i] * xs[i] + B * xs[i] + C, 1.0f / ys[i], 1e-5f);
    A = 7;
    EXPECT_FALSE(FitInverseQuadraticThroughPoints(-1, 2, 0.5f, 0, 3, 4, A, B, C)) << "a zero y has no reciprocal";
    EXPECT_EQ(A, 7);
}

// The derivative 2Ax + B at x = 1, where the tests below measure whether a fit still rises.
float SlopeAtOne(float A, float B)
{
    return 2 * A + B;
}

TEST(Quadratics, MonotonicFitAcceptsStraightRunAndUnsortedInput)
{
    float A, B, C;
    ASSERT_TRUE(FitMonotonicQuadratic(0, 1, 1, 2, 2, 3, A, B, C));
    EXPECT_NEAR(A, 0, 1e-6f);
    EXPECT_NEAR(B, 1, 1e-6f);
    EXPECT_NEAR(C, 1, 1e-6f);

    // The same points in another order must give identical coefficients, not merely close ones.
    float A2, B2, C2;
    ASSERT_TRUE(FitMonotonicQuadratic(2, 3, 0, 1, 1, 2, A2, B2, C2));
    EXPECT_EQ(A, A2);
    EXPECT_EQ(B, B2);
    EXPECT_EQ(C, C2);

    // Neither rising nor falling: the first fit stands.
    float expectA, expectB, expectC;
    ASSERT_TRUE(FitQuadraticThroughPoints(0, 1, 1, 3, 2, 2, expectA, expectB, expectC));
    ASSERT_TRUE(FitMonotonicQuadratic(0, 1, 1, 3, 2, 2, A, B, C));
    EXPECT_EQ(A, expectA);
    EXPECT_EQ(B, expectB);
    EXPECT_EQ(C, expectC);

    EXPECT_FALSE(FitMonotonicQuadratic(0, 1, 0, 2, 2, 3, A, B, C));
}

TEST(Quadratics, MonotonicFitPullsTheMiddlePointTowardTheChord)
{
    // A rising run whose plain fit slopes down at x = 1.
    const float x1 = -2, y1 = 0, x2 = -1.8f, y2 = 0.95f, x3 = 0, y3 = 1;
    float A, B, C;
    ASSERT_TRUE(FitQuadraticThroughPoints(x1, y1, x2, y2, x3, y3, A, B, C));
    ASSERT_LT(SlopeAtOne(A, B), 0);

    // At x2 the chord is at 0.1, so the middle point starts 0.85 above it. The slope at 1 turns
    // non-negative once that gap is at most 0.045. After 18 steps it is 0.085, and after 19 it is
    // 0.0425, so 19 steps are needed.
    ASSERT_TRUE(FitMonotonicQuadratic(x1, y1, x2, y2, x3, y3, A, B, C));
    EXPECT_GE(SlopeAtOne(A, B), 0);
    EXPECT_NEAR(A * x1 * x1 + B * x1 + C, y1, 1e-4f);
    EXPECT_NEAR(A * x3 * x3 + B * x3 + C, y3, 1e-4f);

    // The middle point moved a whole number of 5% steps toward the chord, and
    // one step less would still slope down.
    const float chord = y1 + (y3 - y1) * (x2 - x1) / (x3 - x1);
    const float middle = A * x2 * x2 + B * x2 + C;
    // The fit does not report its steps, so the pull is recovered by reading the curve at x2: 0
    // means the original point and 1 the chord.
    const float pull = (middle - y2) / (chord - y2);
    const int steps = static_cast<int>(lroundf(pull / 0.05f));
    EXPECT_NEAR(pull, steps * 0.05f, 1e-3f);
    ASSERT_GE(steps, 1);
    const float previousMiddle = (1 - (steps - 1) * 0.05f) * y2 + (steps - 1) * 0.05f * chord;
    float pA, pB, pC;
    ASSERT_TRUE(FitQuadraticThroughPoints(x1, y1, x2, previousMiddle, x3, y3, pA, pB, pC));
    EXPECT_LT(SlopeAtOne(pA, pB), 0);
}

TEST(Quadratics, MonotonicFitGivesUpAfterTwentyFits)
{
    // So far left of x = 1 that no pull short of the chord helps: the 20th fit
    // (19 steps, 95% of the way) stands.
    const float x1 = -10, y1 = 0, x2 = -9.9f, y2 = 0.95f, x3 = -9, y3 = 1;
    float A, B, C;
    ASSERT_TRUE(FitMonotonicQuadratic(x1, y1, x2, y2, x3, y3, A, B, C));
    // Giving up still returns true, so success alone does not promise a rising slope at x = 1.
    EXPECT_LT(SlopeAtOne(A, B), 0);
    const float chord = y1 + (y3 - y1) * (x2 - x1) / (x3 - x1);
    const float middle = A * x2 * x2 + B * x2 + C;
    // Near x = -10 large terms cancel to leave a small value, so this tolerance is wider than in
    // the test above.
    EXPECT_NEAR((middle - y2) / (chord - y2), 0.95f, 0.02f);
}

}  // namespace
