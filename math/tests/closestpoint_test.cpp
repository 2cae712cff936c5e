/*
 * Checks closest-point queries on lines and segments, with results given as a point, a distance or
 * a parameter t that runs from 0 at the first point to 1 at the second. The 3D forms are pinned to
 * hand-worked cases first; the 2D and four-lane forms are then compared with them on random input.
 * Line-to-line queries are judged by geometry, since the joining segment must be perpendicular to
 * both lines, and by leaving outputs alone when they reject their input.
 */
#include "math/closestpoint.h"

#include <gtest/gtest.h>
#include <math.h>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::ExpectVec3Near;
using mathtest::Random;

TEST(ClosestPoint, LineAndSegmentOnTheXAxis)
{
    // The segment has length 2, so t is half the x coordinate: a point at x = 5 gives 2.5 on the
    // line. The segment form clamps that to 1 and returns b.
    const Vec3 a(0, 0, 0), b(2, 0, 0);
    struct Case
    {
        Vec3 p;
        Vec3 onLine;
        float lineT;
        Vec3 onSegment;
        float segmentT;
    };
    const Case cases[] = {
        {Vec3(5, 1, 0), Vec3(5, 0, 0), 2.5f, Vec3(2, 0, 0), 1.0f},
        {Vec3(-1, 0, 3), Vec3(-1, 0, 0), -0.5f, Vec3(0, 0, 0), 0.0f},
        {Vec3(0.5f, -4, 0), Vec3(0.5f, 0, 0), 0.25f, Vec3(0.5f, 0, 0), 0.25f},
    };
    for (const Case& c : cases)
    {
        Vec3 out;
        // A value that no case expects, so a parameter left unwritten would fail the first
        // comparison.
        float t = -99;
        LineClosestPoint(c.p, a, b, out, &t);
        ExpectVec3Near(out, c.onLine, 1e-6f);
        EXPECT_FLOAT_EQ(t, c.lineT);
        SegmentClosestPoint(c.p, a, b, out, &t);
        ExpectVec3Near(out, c.onSegment, 1e-6f);
        EXPECT_FLOAT_EQ(t, c.segmentT);

        // The parameter output is optional in the distance forms; some calls here pass null and
        // others a pointer.
        EXPECT_FLOAT_EQ(LineDistanceSquared(c.p, a, b, nullptr), Vec3LengthSqr(c.p - c.onLine));
        EXPECT_FLOAT_EQ(SegmentDistance(c.p, a, b, &t), Vec3Length(c.p - c.onSegment));
        EXPECT_FLOAT_EQ(t, c.segmentT);
        EXPECT_FLOAT_EQ(LineDistance(c.p, a, b, nullptr), Vec3Length(c.p - c.onLine));
        EXPECT_FLOAT_EQ(SegmentDistanceSquared(c.p, a, b, nullptr), Vec3LengthSqr(c.p - c.onSegment));
    }

    Vec3 direction;
    // The direction comes back as b - a, not normalised. The parameter relies on that scale: (1,
    // 7, 7) projects to x = 1, half of the length 2.
    EXPECT_FLOAT_EQ(LineClosestPointParam(Vec3(1, 7, 7), a, b, direction), 0.5f);
    ExpectVec3Near(direction, Vec3(2, 0, 0), 0);
}

TEST(ClosestPoint, ShortLinesCountAsTheirStartPoint)
{
    // Squared length 9e-6, below the 1e-5 threshold.
    const Vec3 a(1, 1, 1), b(1.003f, 1, 1);
    Vec3 out;
    float t = -1;
    LineClosestPoint(Vec3(5, 0, 0), a, b, out, &t);
    // Dividing by the tiny squared length would give 4 * 0.003 / 9e-6, about 1333, and a point far
    // from a. Below the threshold t is exactly 0 instead, and the 2D inputs further down are
    // chosen to give the same quotient.
    EXPECT_EQ(t, 0.0f);
    ExpectVec3Near(out, a, 0);
    SegmentClosestPoint(Vec3(5, 0, 0), a, b, out, &t);
    EXPECT_EQ(t, 0.0f);

    const float a2[2] = {1, 1}, b2[2] = {1, 1.003f}, p2[2] = {0, 5};
    float out2[2];
    LineClosestPoint2D(p2, a2, b2, out2, &t);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(out2[0], 1.0f);
    EXPECT_EQ(out2[1], 1.0f);
}

TEST(ClosestPoint, TwoDimensionalFormsAgreeWithThreeDimensionalOnes)
{
    Random random(21);
    for (int trial = 0; trial < 100; ++trial)
    {
        // With z = 0 throughout, the 3D query solves the same planar problem, so its answers can
        // serve as the reference for the 2D forms.
        const Vec3 p(random.Uniform(-5, 5), random.Uniform(-5, 5), 0);
        const Vec3 a(random.Uniform(-5, 5), random.Uniform(-5, 5), 0);
        const Vec3 b(random.Uniform(-5, 5), random.Uniform(-5, 5), 0);
        const float p2[2] = {p.x, p.y}, a2[2] = {a.x, a.y}, b2[2] = {b.x, b.y};

        float t3, t2;
        EXPECT_NEAR(LineDistance2D(p2, a2, b2, &t2), LineDistance(p, a, b, &t3), 1e-5f);
        EXPECT_FLOAT_EQ(t2, t3);
        // Squaring a distance of several units multiplies its rounding error, hence a tolerance
        // ten times that of the plain distance.
        EXPECT_NEAR(LineDistanceSquared2D(p2, a2, b2, &t2), LineDistanceSquared(p, a, b, &t3), 1e-4f);
        EXPECT_NEAR(SegmentDistance2D(p2, a2, b2, &t2), SegmentDistance(p, a, b, &t3), 1e-5f);
        EXPECT_FLOAT_EQ(t2, t3);
        EXPECT_NEAR(SegmentDistanceSquared2D(p2, a2, b2, &t2), SegmentDistanceSquared(p, a, b, &t3), 1e-4f);

        float out2[2], direction2[2];
        Vec3 out3, direction3;
        SegmentClosestPoint2D(p2, a2, b2, out2, nullptr);
        SegmentClosestPoint(p, a, b, out3, nullptr);
        EXPECT_FLOAT_EQ(out2[0], out3.x);
        EXPECT_FLOAT_EQ(out2[1], out3.y);
        EXPECT_FLOAT_EQ(LineClosestPointParam2D(p2, a2, b2, direction2), LineClosestPointParam(p, a, b, direction3));
        EXPECT_EQ(direction2[0], direction3.x);
        EXPECT_EQ(direction2[1], direction3.y);
    }
}

TEST(ClosestPoint, LineLineClosestPoints)
{
    Vec3 onA, onB;
    float ta = 99, tb = 99;
    // The first line is the x axis; the second runs along y at x = 0, z = 1 and starts at y = 1.
    // Its closest point has y = 0, one whole direction step before its start, so tb is -1. Nothing
    // is clamped, as these are infinite lines.
    ASSERT_TRUE(LineLineClosestPoints(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 1), Vec3(0, 2, 1), &onA, &onB, ta, tb));
    ExpectVec3Near(onA, Vec3(0, 0, 0), 1e-6f);
    ExpectVec3Near(onB, Vec3(0, 0, 1), 1e-6f);
    EXPECT_FLOAT_EQ(ta, 0);
    EXPECT_FLOAT_EQ(tb, -1);

    // Skew lines at random: the joining segment is perpendicular to both.
    Random random(5);
    for (int trial = 0; trial < 100; ++trial)
    {
        const Vec3 a1 = random.InBox(10), a2 = random.InBox(10), b1 = random.InBox(10), b2 = random.InBox(10);
        // Random lines may be too close to parallel. The query then returns false without results,
        // so there is nothing to check.
        if (!LineLineClosestPoints(a1, a2, b1, b2, &onA, &onB, ta, tb))
            continue;
        const Vec3 join = onB - onA;
        // Unit directions make the dot products below lengths, so one tolerance serves for short
        // and long lines alike. The parameters still refer to the full a2 - a1 and b2 - b1.
        Vec3 da = a2 - a1, db = b2 - b1;
        NormalizeVec3(da);
        NormalizeVec3(db);
        EXPECT_NEAR(Vec3Dot(join, da), 0, 2e-3f);
        EXPECT_NEAR(Vec3Dot(join, db), 0, 2e-3f);
        ExpectVec3Near(onA, a1 + (a2 - a1) * ta, 1e-4f);
        ExpectVec3Near(onB, b1 + (b2 - b1) * tb, 1e-4f);
    }
}

TEST(ClosestPoint, LineLineRejectsParallelAndDegenerateLinesWithoutWriting)
{
    struct Case
    {
        const char* what;
        Vec3 a1, a2, b1, b2;
    };
    // The degenerate a is about 5e-7 long rather than zero, so the rejection has to work by a
    // threshold and not by comparing with zero.
    const Case cases[] = {
        {"parallel", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(3, 1, 0)},
        {"antiparallel", Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(5, 5, 5), Vec3(5, 5, -2)},
        {"same line", Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2), Vec3(3, 3, 3)},
        {"degenerate a", Vec3(1, 1, 1), Vec3(1, 1, 1.0000005f), Vec3(0, 1, 0), Vec3(3, 1, 0)},
        {"degenerate b", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 2, 2), Vec3(2, 2, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Filled with 7 beforehand, so that a write on the rejecting path shows up.
        Vec3 onA(7, 7, 7), onB(7, 7, 7);
        float ta = 7, tb = 7;
        EXPECT_FALSE(LineLineClosestPoints(c.a1, c.a2, c.b1, c.b2, &onA, &onB, ta, tb));
        EXPECT_EQ(ta, 7);
        EXPECT_EQ(tb, 7);
        ExpectVec3Near(onA, Vec3(7, 7, 7), 0);
    }

    // Without point outputs only the parameters are written.
    float ta = 0, tb = 0;
    // The second line passes over the x axis at x = 1, half of the first line's length 2, and
    // meets y = 0 one step before its start at y = 1.
    EXPECT_TRUE(
        LineLineClosestPoints(Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(1, 1, 1), Vec3(1, 2, 1), nullptr, nullptr, ta, tb));
    EXPECT_FLOAT_EQ(ta, 0.5f);
    EXPECT_FLOAT_EQ(tb, -1.0f);
}

TEST(ClosestPoint, FourLaneFormMatchesTheScalarQuery)
{
    Random random(9);
    Vec3Lanes points, starts, ends, closest, directions;
    Vec3 p[4], a[4], b[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        p[lane] = random.InBox(10);
        a[lane] = random.InBox(10);
        b[lane] = random.InBox(10);
        // Each coordinate has its own four-wide vector, and lane i across the three of them is
        // query i. Indexing from the address of x relies on x, y and z lying next to each other in
        // that order.
        for (int axis = 0; axis < 3; ++axis)
        {
            (&points.x)[axis][lane] = p[lane][axis];
            (&starts.x)[axis][lane] = a[lane][axis];
            (&ends.x)[axis][lane] = b[lane][axis];
        }
    }

    Vec4 parameters;
    // The parameter is available both as the return value and through the optional pointer, and
    // the two must be equal to the bit. Only the comparison with the scalar query has a tolerance.
    const Vec4 returned = LineClosestPointSimd(points, starts, ends, closest, &parameters);
    const Vec4 params = LineClosestPointParamSimd(points, starts, ends, directions);
    for (int lane = 0; lane < 4; ++lane)
    {
        Vec3 expected, direction;
        float t;
        LineClosestPoint(p[lane], a[lane], b[lane], expected, &t);
        EXPECT_NEAR(returned[lane], t, 1e-5f);
        EXPECT_EQ(parameters[lane], returned[lane]);
        EXPECT_EQ(params[lane], returned[lane]);
        ExpectVec3Near(Vec3(closest.x[lane], closest.y[lane], closest.z[lane]), expected, 1e-4f);
        LineClosestPointParam(p[lane], a[lane], b[lane], direction);
        ExpectVec3Near(Vec3(directions.x[lane], directions.y[lane], directions.z[lane]), direction, 0);
    }
}

}  // namespace
