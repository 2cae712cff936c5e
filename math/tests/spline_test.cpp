/*
 * Checks the four-point spline functions, the shaping curves and the key lookup against values
 * that can be worked out by hand or from a second route. A table of callables gives differently
 * shaped splines one signature, so one loop can test their shared rule. Other tests compare one
 * function with another, such as an integral differenced back into its curve. Random control
 * points come from fixed seeds, and each test owns its generator, so the tests can run in any
 * order.
 */
#include "math/spline.h"

#include <gtest/gtest.h>
#include <math.h>

#include <functional>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::ExpectVec3Near;
using mathtest::Random;

using FourPointSpline = std::function<void(const Vec3&, const Vec3&, const Vec3&, const Vec3&, float, Vec3&)>;

// Pairs a callable with the label that SCOPED_TRACE prints, since a failure inside the shared loop
// would not otherwise show which spline broke.
struct NamedSpline
{
    const char* name;
    FourPointSpline spline;
};

// Every interpolating form, with the control points' x ascending so that the
// equalised forms have something to work on.
const NamedSpline kInterpolatingSplines[] = {
    {"Hermite", [](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3&, float t, Vec3& o) {
         // The Hermite form runs from b to c and uses a only to shape the start, so the fourth
         // point is dropped to fit the common signature.
         HermiteSplineVec3(a, b, c, t, o);
     }},
    {"CatmullRom", CatmullRomPoint},
    {"CatmullRomUniformTangents", CatmullRomPointUniformTangents},
    {"CatmullRomEqualizedX", CatmullRomPointEqualizedX},
    {"KochanekBartels", [](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float t, Vec3& o) {
         // The three shape parameters are nonzero on purpose: they may bend the curve between the
         // middle points but must not move its ends.
         KochanekBartelsPoint(0.3f, -0.4f, 0.7f, a, b, c, d, t, o);
     }},
    {"KochanekBartelsEqualizedX", [](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float t, Vec3& o) {
         KochanekBartelsPointEqualizedX(-0.2f, 0.5f, 0.1f, a, b, c, d, t, o);
     }},
    {"CubicEase", CubicEasePoint},
    {"CubicEaseEqualizedX", CubicEasePointEqualizedX},
};

struct ControlPoints
{
    Vec3 c[4];
};

// Overwrites the random x with a running value that grows by at least 0.5 per point. The x values
// therefore strictly ascend, which keeps the equalised forms away from zero spacing, where they
// would leave the ends alone.
ControlPoints RandomControlPoints(Random& random)
{
    ControlPoints points;
    float x = random.Uniform(-5, 5);
    for (Vec3& c : points.c)
    {
        c = random.InBox(10);
        c.x = x;
        x += random.Uniform(0.5f, 4);
    }
    return points;
}

// At t = 0 the curve must be at the second point and at t = 1 at the third; the outer points only
// shape it. The far end gets twice the tolerance of the start.
TEST(Splines, InterpolatingFormsPassThroughTheMiddlePoints)
{
    Random random(7);
    for (int trial = 0; trial < 50; ++trial)
    {
        const ControlPoints p = RandomControlPoints(random);
        for (const NamedSpline& s : kInterpolatingSplines)
        {
            SCOPED_TRACE(s.name);
            Vec3 start, end;
            s.spline(p.c[0], p.c[1], p.c[2], p.c[3], 0.0f, start);
            s.spline(p.c[0], p.c[1], p.c[2], p.c[3], 1.0f, end);
            ExpectVec3Near(start, p.c[1], 1e-5f);
            ExpectVec3Near(end, p.c[2], 2e-5f);
        }
    }
}

// These curves miss their control points, so the ends are checked as weighted means. For the
// cubic, t = 0 gives (24, 12, 6) / 6 = (4, 2, 1), and t = 1 gives (12, 54, 6) / 6 = (2, 9, 1).
TEST(Splines, BSplinesApproximateWithTheirKnownEndWeights)
{
    const Vec3 c0(0, 0, 6), c1(6, 0, 0), c2(0, 12, 0), c3(6, 6, 6);
    Vec3 out;
    UniformBSplinePoint(c0, c1, c2, c3, 0.0f, out);
    ExpectVec3Near(out, (c0 + c1 * 4 + c2) * (1.0f / 6), 1e-5f);
    UniformBSplinePoint(c0, c1, c2, c3, 1.0f, out);
    ExpectVec3Near(out, (c1 + c2 * 4 + c3) * (1.0f / 6), 1e-5f);

    QuadraticBSplinePoint(c0, c1, c2, c3, 0.0f, out);
    ExpectVec3Near(out, (c0 + c1) * 0.5f, 1e-6f);
    // The fourth point is ignored.
    QuadraticBSplinePoint(c0, c1, c2, Vec3(1e9f, 1e9f, 1e9f), 1.0f, out);
    ExpectVec3Near(out, (c1 + c2) * 0.5f, 1e-6f);

    // Equally spaced x leaves the ends alone, so the equalised forms agree.
    Vec3 equalized;
    UniformBSplinePoint(c0, c1, c2, c3, 0.3f, out);
    // The points repeat the y and z of c0 to c3 but space x evenly by 6. Only y and z can be
    // compared with the plain result, because x differs by construction.
    UniformBSplinePointEqualizedX(Vec3(0, 0, 6), Vec3(6, 0, 0), Vec3(12, 12, 0), Vec3(18, 6, 6), 0.3f, equalized);
    EXPECT_NEAR(equalized.y, out.y, 1e-5f);
    EXPECT_NEAR(equalized.z, out.z, 1e-5f);
    QuadraticBSplinePointEqualizedX(Vec3(0, 0, 6), Vec3(6, 0, 0), Vec3(12, 12, 0), Vec3(18, 6, 6), 0.0f, out);
    ExpectVec3Near(out, Vec3(3, 0, 3), 1e-6f);
}

TEST(Splines, KochanekBartelsReducesToCatmullRomAndCubicEase)
{
    Random random(11);
    for (int trial = 0; trial < 50; ++trial)
    {
        const ControlPoints p = RandomControlPoints(random);
        const float t = random.Uniform(0, 1);
        Vec3 kb, expected;
        KochanekBartelsPoint(0, 0, 0, p.c[0], p.c[1], p.c[2], p.c[3], t, kb);
        CatmullRomPoint(p.c[0], p.c[1], p.c[2], p.c[3], t, expected);
        ExpectVec3Near(kb, expected, 1e-4f);

        // With the first parameter at 1 the other two must have no effect, so they are drawn at
        // random.
        KochanekBartelsPoint(1, random.Uniform(-1, 1), random.Uniform(-1, 1), p.c[0], p.c[1], p.c[2], p.c[3], t, kb);
        CubicEasePoint(p.c[0], p.c[1], p.c[2], p.c[3], t, expected);
        ExpectVec3Near(kb, expected, 1e-4f);
    }
}

TEST(Splines, CatmullRomTangentAndIntegralsMatchTheCurve)
{
    Random random(3);
    for (int trial = 0; trial < 30; ++trial)
    {
        const ControlPoints p = RandomControlPoints(random);
        Vec3 tangent;
        CatmullRomTangent(p.c[0], p.c[1], p.c[2], p.c[3], 0.0f, tangent);
        ExpectVec3Near(tangent, (p.c[2] - p.c[0]) * 0.5f, 1e-5f);

        // Central differences of the point and of the integral.
        const float t = random.Uniform(0.1f, 0.9f), h = 1e-2f;
        Vec3 before, after, point;
        CatmullRomPoint(p.c[0], p.c[1], p.c[2], p.c[3], t - h, before);
        CatmullRomPoint(p.c[0], p.c[1], p.c[2], p.c[3], t + h, after);
        CatmullRomTangent(p.c[0], p.c[1], p.c[2], p.c[3], t, tangent);
        // 0.5 / h is 1 / (2h), or 50 here, so rounding errors in the two samples are magnified 50
        // times and the tolerance has to be loose. With t in 0.1 to 0.9 and h = 0.01, both samples
        // stay inside the segment.
        ExpectVec3Near(tangent, (after - before) * (0.5f / h), 2e-2f);

        CatmullRomIntegral(p.c[0], p.c[1], p.c[2], p.c[3], t - h, before);
        CatmullRomIntegral(p.c[0], p.c[1], p.c[2], p.c[3], t + h, after);
        CatmullRomPoint(p.c[0], p.c[1], p.c[2], p.c[3], t, point);
        ExpectVec3Near(point, (after - before) * (0.5f / h), 2e-2f);

        Vec3 full, upToOne;
        CatmullRomFullIntegral(p.c[0], p.c[1], p.c[2], p.c[3], full);
        CatmullRomIntegral(p.c[0], p.c[1], p.c[2], p.c[3], 1.0f, upToOne);
        ExpectVec3Near(full, upToOne, 1e-4f);
    }

    // Four equal points make the curve constant, so its integral over a parameter range of length
    // 1 is the point itself.
    const Vec3 same(2, -3, 7);
    Vec3 full;
    CatmullRomFullIntegral(same, same, same, same, full);
    ExpectVec3Near(full, same, 1e-5f);
}

TEST(Splines, UniformTangentsRescaleTheOuterPoints)
{
    // The outer points lie on their directions at the middle segment's length
    // (2), so moving them further out along the same line changes nothing.
    const Vec3 c1(0, 0, 0), c2(2, 0, 0);
    Vec3 nearEnds, farEnds;
    CatmullRomPointUniformTangents(Vec3(-1, 1, 0), c1, c2, Vec3(2, 3, 0), 0.4f, nearEnds);
    CatmullRomPointUniformTangents(Vec3(-10, 10, 0), c1, c2, Vec3(2, 30, 0), 0.4f, farEnds);
    ExpectVec3Near(nearEnds, farEnds, 1e-5f);

    Vec3 direct;
    // From c1, (-1, 1) has length sqrt(2) and scaled to 2 becomes (-sqrt(2), sqrt(2)). From c2,
    // the last point is 3 straight up and comes back to 2, which gives (2, 2, 0).
    const float s = sqrtf(2.0f);
    CatmullRomPoint(Vec3(-s, s, 0), c1, c2, Vec3(2, 2, 0), 0.4f, direct);
    ExpectVec3Near(nearEnds, direct, 1e-5f);

    CatmullRomIntegralUniformTangents(Vec3(-1, 1, 0), c1, c2, Vec3(2, 3, 0), 0.4f, nearEnds);
    CatmullRomIntegral(Vec3(-s, s, 0), c1, c2, Vec3(2, 2, 0), 0.4f, direct);
    ExpectVec3Near(nearEnds, direct, 1e-5f);
}

TEST(Splines, EqualizeEndsMatchesTheMiddleSpacing)
{
    Vec3 c0, c3;
    // The middle spacing is 1 and the last point is 8 away in x, so its offset (8, 16) shrinks by
    // 8 to (1, 2), landing on (3, 4).
    SplineEqualizeEnds(Vec3(0, 0, 0), Vec3(1, 1, 0), Vec3(2, 2, 0), Vec3(10, 18, 0), c0, c3);
    ExpectVec3Near(c0, Vec3(0, 0, 0), 0);
    ExpectVec3Near(c3, Vec3(3, 4, 0), 1e-6f);

    // Both directions of scaling: with a middle spacing of 2, the first offset (-4, 8, 1) is
    // halved and the last offset (1, 1, 1) is doubled. All three coordinates scale, not just x.
    SplineEqualizeEnds(Vec3(-4, 8, 1), Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(3, 1, 1), c0, c3);
    ExpectVec3Near(c0, Vec3(-2, 4, 0.5f), 1e-6f);
    ExpectVec3Near(c3, Vec3(4, 2, 2), 1e-6f);

    // No spacing in the middle, or an end on its neighbour's x: left alone.
    SplineEqualizeEnds(Vec3(-4, 8, 1), Vec3(1, 0, 0), Vec3(1, 5, 0), Vec3(3, 1, 1), c0, c3);
    ExpectVec3Near(c0, Vec3(-4, 8, 1), 0);
    ExpectVec3Near(c3, Vec3(3, 1, 1), 0);
    // Here each end shares its neighbour's x, so the scale would need a division by zero.
    SplineEqualizeEnds(Vec3(0, 8, 1), Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 1), c0, c3);
    ExpectVec3Near(c0, Vec3(0, 8, 1), 0);
    ExpectVec3Near(c3, Vec3(1, 1, 1), 0);
}

// q and -q are the same rotation, so negating the first key must not change the result, which
// keeps the sign of the other two. The squared length of q is 0.85, so the test also requires a
// normalised result.
TEST(Splines, HermiteQuatKeepsAConstantRotationWhicheverSignItIsGivenIn)
{
    Quat q(0.2f, -0.4f, 0.1f, 0.8f);
    const Quat negated(-q.x, -q.y, -q.z, -q.w);
    Quat expected = q;
    QuatNormalize(expected);
    for (const Quat& q0 : {q, negated})
    {
        for (float t : {0.0f, 0.35f, 1.0f})
        {
            Quat out;
            HermiteSplineQuat(q0, q, q, t, out);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(out[i], expected[i], 1e-6f);
        }
    }

    // Float forms: ends and the basis weights summing as they should.
    EXPECT_FLOAT_EQ(HermiteSplineFloat(1, 2, 5, 0), 2);
    EXPECT_FLOAT_EQ(HermiteSplineFloat(1, 2, 5, 1), 5);
    Vec4 h;
    // The x and y weights belong to the end values and sum to 1. The tangent weights are t(1 -
    // t)^2 = 0.147 and t^3 - t^2 = -0.063.
    HermiteBasisWeights(0.3f, h);
    EXPECT_FLOAT_EQ(h.x + h.y, 1.0f);
    EXPECT_FLOAT_EQ(h.z, 0.3f * 0.49f);
    EXPECT_FLOAT_EQ(h.w, 0.027f - 0.09f);
}

TEST(Splines, BernsteinWeightsPartitionUnity)
{
    for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(CubicBernstein0(t) + CubicBernstein1(t) + CubicBernstein2(t) + CubicBernstein3(t), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(CubicBernstein1(0.5f), 0.375f);
    EXPECT_FLOAT_EQ(CubicBernstein2(0.25f), 3 * 0.0625f * 0.75f);
}

TEST(ShapingCurves, BiasGainAndEases)
{
    // An amount of 0.5 is the identity. The curves meet at x = 0 and x = 1 whatever the amount, so
    // the one-sided checks need a little slack for rounding.
    for (float x : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
    {
        EXPECT_NEAR(BiasCurve(x, 0.5f), x, 1e-5f);
        EXPECT_LE(BiasCurve(x, 0.2f), x + 1e-7f) << "small amounts bend down";
        EXPECT_GE(BiasCurve(x, 0.8f), x - 1e-7f) << "large amounts bend up";
    }
    for (float a : {0.1f, 0.5f, 0.9f})
        EXPECT_FLOAT_EQ(GainCurve(0.5f, a), 0.5f);
    // The gain curve is point-symmetric about the middle.
    EXPECT_NEAR(GainCurve(0.2f, 0.3f) + GainCurve(0.8f, 0.3f), 1.0f, 1e-6f);

    EXPECT_EQ(CosineEase(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CosineEase(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(CosineEase(1.0f), 1.0f);

    // The knee lands in the middle whatever the gain.
    EXPECT_FLOAT_EQ(KneeGainEase(0.3f, 0.3f, 0.8f), 0.5f);
    EXPECT_EQ(KneeGainEase(0.0f, 0.3f, 0.8f), 0.0f);
    EXPECT_FLOAT_EQ(KneeGainEase(1.0f, 0.3f, 0.8f), 1.0f);
}

TEST(ShapingCurves, SoftRangeCompressIsLinearInTheMiddleAndSaturatesAtTheEdges)
{
    EXPECT_FLOAT_EQ(SoftRangeCompress(1, 0, 10, 5), 1);
    EXPECT_FLOAT_EQ(SoftRangeCompress(-2, 0, 10, 5), -2);
    EXPECT_FLOAT_EQ(SoftRangeCompress(100, 0, 10, 5), 5) << "base + result = high";
    EXPECT_FLOAT_EQ(SoftRangeCompress(-100, 0, 10, 5), -5) << "base + result = low";
    // A base outside the range is clamped into it first.
    EXPECT_FLOAT_EQ(SoftRangeCompress(100, 0, 10, 50), 0);

    // Beyond the linear part the result still grows, but stays in range.
    float previous = SoftRangeCompress(3.75f, 0, 10, 5);
    for (float v = 3.8f; v < 12; v += 0.2f)
    {
        const float r = SoftRangeCompress(v, 0, 10, 5);
        // Equality is allowed because the result stops growing once it reaches 5, the room between
        // the base and the high end.
        EXPECT_GE(r, previous);
        EXPECT_LE(r, 5.0f);
        previous = r;
    }
}

TEST(KeyIntervals, FindsTheSurroundingKeysAndWraps)
{
    const float times[] = {0, 1, 2};
    const uint32_t values[] = {10, 11, 12};
    struct Case
    {
        float time;
        bool looping;
        uint32_t first, second;
        float fraction;
    };
    // The expected pair holds key values, not indices. A time exactly on a key ends the interval
    // before it, hence fraction 1. With a loop length of 4, the wrapping interval from key 2 to
    // key 0 lasts 2, so time 3 is at (3 - 2) / 2 = 0.5, and time -1 falls at the same place.
    const Case cases[] = {
        {1.5f, false, 11, 12, 0.5f},
        {0.25f, false, 10, 11, 0.25f},
        {1.0f, true, 10, 11, 1.0f},
        {3.0f, false, 12, 12, 1.0f},
        {3.0f, true, 12, 10, 0.5f},
        {0.0f, false, 10, 10, 1.0f},
        {-1.0f, false, 10, 10, 1.0f},
        // Before the first key a loop of 4 wraps in from the last key.
        {0.0f, true, 12, 10, 1.0f},
        {-1.0f, true, 12, 10, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "time " << c.time << (c.looping ? " looping" : ""));
        // These starting values match no expected result, so an output left unwritten fails.
        uint32_t first = 0, second = 0;
        float fraction = -1;
        FindKeyInterval(times, values, 3, 4, c.time, c.looping, first, second, fraction);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_FLOAT_EQ(fraction, c.fraction);
    }

    // With no keys the outputs must still be written, so they start at 1 rather than the expected
    // 0.
    uint32_t first = 1, second = 1;
    float fraction = 1;
    FindKeyInterval(times, values, 0, 4, 1.0f, true, first, second, fraction);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(fraction, 0.0f);
}

}  // namespace
