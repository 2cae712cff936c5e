/*
 * Carries out the float and integer arithmetic behind vectors, boxes and curve fits, handing
 * results back by return value or reference and sharing no state between calls. Boxes begin
 * inverted and are widened point by point; the containment, distance and clamping routines then
 * read the finished corners. The monotonic fit sorts its points and calls the plain three-point
 * fit repeatedly, relying on it to reject equal x values.
 */
#include "math/vector.h"

#include <math.h>
#include <string.h>

float Vec3Length(const Vec3& v)
{
    return sqrtf(Vec3LengthSqr(v));
}

// --- Normalisation and roots -------------------------------------------------

float NormalizeVec3(Vec3& v)
{
    // The epsilon goes in unconditionally: that is what keeps this branch-free.
    const float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero length gives a scale of 2^23, which is finite, so the zero components stay zero. In
    // single precision the epsilon vanishes in rounding from length 4 up: (3, 4, 0) is scaled by
    // 1/5.
    const float scale = 1.0f / (length + kNormalizeEpsilon);
    v.x *= scale;
    v.y *= scale;
    v.z *= scale;
    return length;
}

void NormalizeVec3InPlace(Vec3& v)
{
    NormalizeVec3(v);
}

float FloatSqrt(float value)
{
    return sqrtf(value);
}

float FloatInvSqrt(float value)
{
    return 1.0f / sqrtf(value);
}

// The clamp keeps the result at 1 or below: (0, 0, 2) gives 0.25, while (0.5, 0, 0) and the zero
// vector both give 1.
float Vec3InvLengthSqrClamped(const Vec3& v)
{
    const float lengthSqr = Vec3LengthSqr(v);
    return 1.0f / (lengthSqr < 1.0f ? 1.0f : lengthSqr);
}

// --- Comparisons and products ------------------------------------------------

bool Vec3Equal(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool FloatTripleEqual(const float* a, const float* b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

void Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out)
{
    // Each line reads components of a and b that an earlier line would already have overwritten if
    // out were one of them.
    out.x = a.y * b.z - a.z * b.y;
    out.y = a.z * b.x - a.x * b.z;
    out.z = a.x * b.y - a.y * b.x;
}

// Components (-1, 2, -3) set bits 0 and 2, giving 5. Not-a-number fails the comparison and sets no
// bit.
int Vec3NegativeSignBits(const float* components)
{
    int bits = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (components[i] < 0.0f)
            bits |= 1 << i;
    }
    return bits;
}

bool IsFloatDenormal(const float* value)
{
    uint32_t bits;
    // Copying the bits avoids reading a float through an integer pointer. The sign bit is in
    // neither mask, so negative denormals count too.
    memcpy(&bits, value, sizeof(bits));
    return (bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0;
}

// --- Integer routines --------------------------------------------------------

int FloorLog2(unsigned int n)
{
    int halvings = 0;
    while (n > 1)
    {
        n >>= 1;
        ++halvings;
    }
    return halvings;
}

int CeilPowerOfTwo(int n)
{
    // Unsigned so that the loop also ends above 2^30, where the answer 2^31
    // only fits as INT_MIN's bit pattern.
    unsigned int power = 1;
    // Comparing in 64 bits keeps a negative n negative; converted to unsigned it would look huge.
    // For n = 5 the power runs 1, 2, 4, 8.
    while (static_cast<int64_t>(power) < n)
        power <<= 1;
    return static_cast<int>(power);
}

int PowerOfTwoBelow(int n)
{
    if (n <= 1)
        return 0;
    // 64 bits keep the doubling from overflowing near the top of the int range. The strict test
    // makes n = 8 give 4, not 8.
    int64_t power = 1;
    while (power * 2 < n)
        power *= 2;
    return static_cast<int>(power);
}

int IntGcd(int a, int b)
{
    // Work on the magnitudes: remainders of negative operands keep their sign
    // and the plain loop would never settle.
    uint32_t larger = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    uint32_t smaller = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
    if (larger < smaller)
    {
        const uint32_t swap = larger;
        larger = smaller;
        smaller = swap;
    }
    // Each round replaces the pair by the smaller number and the remainder, which have the same
    // common divisors: (18, 12), (12, 6), (6, 0) gives 6.
    while (smaller != 0)
    {
        const uint32_t remainder = larger % smaller;
        larger = smaller;
        smaller = remainder;
    }
    return static_cast<int>(larger);
}

// Casting to int rounds toward zero, so a negative a is divided by magnitude and then corrected.
// Expects b above 0 and a quotient that fits an int.
void DivideFloored(double a, double b, int& quotient, int& remainder)
{
    if (a >= 0.0)
    {
        quotient = static_cast<int>(floor(a / b));
        remainder = static_cast<int>(floorf(static_cast<float>(a - quotient * b)));
        return;
    }
    const double whole = floor(-a / b);
    const int left = static_cast<int>(floorf(static_cast<float>(-a - whole * b)));
    if (left != 0)
    {
        // Something is left over, so the quotient steps one further down and the remainder is
        // counted up from there: -7 by 3 has whole 2 and left 1, giving -3 and 2, as -9 + 2 = -7.
        quotient = -static_cast<int>(whole) - 1;
        remainder = static_cast<int>(b) - left;
    }
    else
    {
        quotient = -static_cast<int>(whole);
        remainder = 0;
    }
}

// --- Axis-aligned boxes ------------------------------------------------------

void ResetBounds(Vec3& mins, Vec3& maxs)
{
    mins = Vec3(kFloatMax, kFloatMax, kFloatMax);
    maxs = Vec3(-kFloatMax, -kFloatMax, -kFloatMax);
}

void ExtendBoundsByPoint(const Vec3& point, Vec3& mins, Vec3& maxs)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Both tests on purpose: right after a reset the first point sets both.
        if (point[axis] < mins[axis])
            mins[axis] = point[axis];
        if (point[axis] > maxs[axis])
            maxs[axis] = point[axis];
    }
}

bool Vec3AllLessOrEqual(const Vec3& a, const Vec3& b)
{
    return a.x <= b.x && a.y <= b.y && a.z <= b.z;
}

// Bounds that were reset but never extended contain no point, since their mins lie above their
// maxs.
bool BoxContainsPoint(const Vec3& point, const Vec3& mins, const Vec3& maxs)
{
    return Vec3AllLessOrEqual(mins, point) && Vec3AllLessOrEqual(point, maxs);
}

// Only axes on which the point lies outside add to the sum: for the box 0..1 and the point (3, -1,
// 0.5) it is 4 + 1 + 0 = 5. A point inside gives 0.
float BoxPointDistanceSquared(const Vec3& mins, const Vec3& maxs, const Vec3& point)
{
    float distanceSquared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < mins[axis])
        {
            const float gap = mins[axis] - point[axis];
            distanceSquared += gap * gap;
        }
        else if (point[axis] > maxs[axis])
        {
            const float gap = point[axis] - maxs[axis];
            distanceSquared += gap * gap;
        }
    }
    return distanceSquared;
}

void ClosestPointInBox(const Vec3& mins, const Vec3& maxs, const Vec3& point, Vec3& out)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Read before out is written, so out may be the same vector as point.
        const float p = point[axis];
        out[axis] = p < mins[axis] ? mins[axis] : (maxs[axis] < p ? maxs[axis] : p);
    }
}

void ClosestPointInBoxWithDistance(const Vec3& mins, const Vec3& maxs, const Vec3& point, Vec3& out,
                                   float& distanceSquared)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float p = point[axis];
        float clamped = p;
        if (p < mins[axis])
            clamped = mins[axis];
        else if (p > maxs[axis])
            clamped = maxs[axis];
        else
        {
            out[axis] = p;
            continue;
        }
        sum += (clamped - p) * (clamped - p);
        out[axis] = clamped;
    }
    distanceSquared = sum;
}

// --- Quadratics and three-point fits -----------------------------------------

bool SolveQuadraticRoots(float a, float b, float c, float& root1, float& root2)
{
    // Without the squared term the equation is linear, and dividing by a + a would fail. With it,
    // 1, -3, 2 has discriminant 1 and roots 2 and 1.
    if (a != 0.0f)
    {
        const float discriminant = b * b - 4.0f * a * c;
        if (discriminant < 0.0f)
            return false;
        const float root = sqrtf(discriminant);
        root1 = (root - b) / (a + a);
        root2 = (-b - root) / (a + a);
        return true;
    }
    if (b != 0.0f)
    {
        root1 = root2 = -c / b;
        return true;
    }
    if (c != 0.0f)
        return false;  // 0 = c has no solution
    // With all three coefficients zero every x is a solution; 0 stands for them.
    root1 = root2 = 0.0f;
    return true;
}

bool FitQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float& A,
                               float& B, float& C)
{
    const float denominator = (x1 - x2) * (x1 - x3) * (x2 - x3);
    if (denominator == 0.0f)
        return false;
    // The points (0, 0), (1, 1), (2, 4) have denominator -2 and give A = -2 / -2 = 1, with B and C
    // zero.
    A = ((y2 - y1) * x3 + (y1 - y3) * x2 + (y3 - y2) * x1) / denominator;
    B = ((y1 - y2) * x3 * x3 + (y2 - y3) * x1 * x1 + (y3 - y1) * x2 * x2) / denominator;
    C = (x1 * x3 * (x3 - x1) * y2 + x2 * x2 * (x3 * y1 - x1 * y3) + (y3 * x1 * x1 - y1 * x3 * x3) * x2) /
        denominator;
    return true;
}

bool FitInverseQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3,
                                      float& A, float& B, float& C)
{
    // The reciprocal fit multiplied through by y1*y2*y3, so no reciprocal is taken.
    const float denominator = (x1 - x2) * (x1 - x3) * (x2 - x3) * y1 * y2 * y3;
    if (denominator == 0.0f)
        return false;
    A = (x1 * y1 * (y2 - y3) + (y1 - y2) * x3 * y3 + (y3 - y1) * x2 * y2) / denominator;
    B = (x2 * x2 * y2 * (y1 - y3) + (y2 - y1) * x3 * x3 * y3 + (y3 - y2) * x1 * x1 * y1) / denominator;
    C = (x2 * (x2 - x3) * x3 * y2 * y3 + x1 * x1 * y1 * (x2 * y2 - x3 * y3) +
         (x3 * x3 * y1 * y3 - y1 * x2 * x2 * y2) * x1) /
        denominator;
    return true;
}

namespace {

struct FitPoint
{
    float x, y;
};

// Keeps x and y together while ordering by x; equal x values stay in place and are rejected later
// by the fit.
void SwapPointsIfOutOfOrder(FitPoint& lower, FitPoint& upper)
{
    if (lower.x > upper.x)
    {
        const FitPoint swap = lower;
        lower = upper;
        upper = swap;
    }
}

}  // namespace

bool FitMonotonicQuadratic(float x1, float y1, float x2, float y2, float x3, float y3, float& A,
                           float& B, float& C)
{
    FitPoint p1{x1, y1}, p2{x2, y2}, p3{x3, y3};
    // Three compare-and-swap steps sort three points; the third is needed because the second may
    // bring the smallest x into the middle.
    SwapPointsIfOutOfOrder(p1, p2);
    SwapPointsIfOutOfOrder(p2, p3);
    SwapPointsIfOutOfOrder(p1, p2);

    // Height of the straight line from first to last point at the middle x. If those two x are
    // equal the value is unusable, but the first fit then returns false.
    const float chord = p1.y + (p3.y - p1.y) * (p2.x - p1.x) / (p3.x - p1.x);
    // Strict comparisons: a run with two equal neighbouring heights is neither rising nor falling,
    // so its first fit is accepted.
    const bool rising = p2.y > p1.y && p3.y > p2.y;
    const bool falling = p1.y > p2.y && p2.y > p3.y;

    float pull = 0.0f;
    for (int triesLeft = 20;;)
    {
        const float middle = (1.0f - pull) * p2.y + pull * chord;
        if (!FitQuadraticThroughPoints(p1.x, p1.y, p2.x, middle, p3.x, p3.y, A, B, C))
            return false;
        if (!rising && !falling)
            return true;
        // The derivative 2Ax + B at x = 1. For (0, 0), (0.5, 0.9), (1, 1) it is -0.6 at first; the
        // ninth fit, with pull 0.4 and middle 0.74, brings it to about 0.04 and is accepted.
        const float slopeAtOne = static_cast<float>(2.0 * static_cast<double>(A) + B);
        if (rising ? slopeAtOne >= 0.0f : slopeAtOne <= 0.0f)
            return true;
        // The twentieth fit uses a pull of about 0.95, so the middle point never quite reaches the
        // chord.
        pull = static_cast<float>(static_cast<double>(pull) + 0.05);
        if (--triesLeft == 0)
            return true;  // the last fit stands
    }
}
