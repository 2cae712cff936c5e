/*
 * Checks the quad parameter functions in both directions, from (s, t) to a point and from a point
 * back to (s, t), and the line-line solver beside them. Hand-computed cases pin down the result
 * code and both parameters for each kind of quad; a seeded round trip then feeds points from
 * QuadPointBilinear to PointToQuadParams and expects the same s and t. Corners run around the
 * quad: q0 at (0, 0), q1 at (1, 0), q2 at (1, 1), q3 at (0, 1). The tests share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "math/collision.h"
#include "math/tests/mathtestutil.h"

namespace {

using mathtest::ExpectVec3Near;
using mathtest::Random;

TEST(QuadPoints, BilinearAndParallelogramPoints)
{
    // q3 is lifted out of the plane of the other three, so the quad is not flat. The corners must
    // come out exactly (tolerance 0), and the centre is the average of all four, (2.5, 1, 0.5).
    const Vec3 q0(0, 0, 0), q1(4, 0, 0), q2(6, 2, 0), q3(0, 2, 2);
    Vec3 out;
    QuadPointBilinear(q0, q1, q2, q3, 0, 0, out);
    ExpectVec3Near(out, q0, 0);
    QuadPointBilinear(q0, q1, q2, q3, 1, 0, out);
    ExpectVec3Near(out, q1, 0);
    QuadPointBilinear(q0, q1, q2, q3, 1, 1, out);
    ExpectVec3Near(out, q2, 0);
    QuadPointBilinear(q0, q1, q2, q3, 0, 1, out);
    ExpectVec3Near(out, q3, 0);
    QuadPointBilinear(q0, q1, q2, q3, 0.5f, 0.5f, out);
    ExpectVec3Near(out, (q0 + q1 + q2 + q3) * 0.25f, 1e-6f);

    // At s = 0.25 the q0-q1 edge gives (1, 0) and the q3-q2 edge gives (1.5, 2); half-way between
    // them is (1.25, 1). The 2D form must agree with the 3D one at z = 0.
    const float a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {6, 2}, d[2] = {0, 2};
    float out2[2];
    QuadPointBilinear2D(a, b, c, d, 0.25f, 0.5f, out2);
    QuadPointBilinear(Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(6, 2, 0), Vec3(0, 2, 0), 0.25f, 0.5f, out);
    EXPECT_FLOAT_EQ(out2[0], out.x);
    EXPECT_FLOAT_EQ(out2[1], out.y);

    // The second and third arguments are corner points, not edge vectors: (1, 1, 1) + 0.5 * (2, 0,
    // 0) + 2 * (0, 0, 3) = (2, 1, 7). The parameter 2 is not clamped to the edge.
    ParallelogramPoint(Vec3(1, 1, 1), Vec3(3, 1, 1), Vec3(1, 1, 4), 0.5f, 2, out);
    ExpectVec3Near(out, Vec3(2, 1, 7), 0);
    const float o[2] = {1, 1}, pa[2] = {3, 1}, pb[2] = {1, 4};
    ParallelogramPoint2D(o, pa, pb, 0.5f, 2, out2);
    EXPECT_EQ(out2[0], 2.0f);
    EXPECT_EQ(out2[1], 7.0f);
}

TEST(QuadPoints, ProjectionAxesDropTheLargestComponent)
{
    // Size is judged by magnitude, so -5, -0.9 and -3 count as largest, and the two axes kept are
    // given in ascending order.
    const struct
    {
        Vec3 normal;
        int first, second;
    } cases[] = {
        {Vec3(-5, 1, 2), 1, 2},
        {Vec3(0.1f, -0.9f, 0.2f), 0, 2},
        {Vec3(0, 0, 1), 0, 1},
        {Vec3(1, 1, -3), 0, 1},
    };
    for (const auto& c : cases)
    {
        // -1 is no axis index, so an entry left unwritten fails the comparison.
        int axes[2] = {-1, -1};
        PickProjectionAxes(c.normal, axes);
        EXPECT_EQ(axes[0], c.first);
        EXPECT_EQ(axes[1], c.second);
    }
}

TEST(QuadParams, HandComputedQuads)
{
    const Vec3 parallelogram[4] = {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(6, 2, 0), Vec3(2, 2, 0)};
    // q2 - q3 is 0.05 longer than q1 - q0: within the length band, so taken
    // as the parallelogram on q0, q1, q3 (the bilinear s of (2, 1) is 0.4969).
    const Vec3 nearParallelS[4] = {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4.05f, 2, 0), Vec3(0, 2, 0)};
    // 0.5 longer: outside the band, solved as a bilinear quad (s = 8 / 17).
    const Vec3 outsideBand[4] = {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4.5f, 2, 0), Vec3(0, 2, 0)};
    // The other pair near parallel (q2 - q1 0.08 longer than q3 - q0).
    const Vec3 nearParallelT[4] = {Vec3(0, 0, 0), Vec3(0.2f, 0, 0), Vec3(0.2f, 1.08f, 0), Vec3(0, 1, 0)};
    // Neither this quad nor the next spans an area, so there is no solution even for a point lying
    // on the corners.
    const Vec3 collinear[4] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0)};
    const Vec3 onePoint[4] = {Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)};
    // (s, t) -> (2s + st, 2t + st): leading coefficient 2.
    const Vec3 general[4] = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(3, 3, 0), Vec3(0, 2, 0)};
    // The same with s and t running along the other axes: leading coefficient
    // -2 until the projection's axes are swapped.
    const Vec3 mirrored[4] = {Vec3(0, 0, 0), Vec3(0, 2, 0), Vec3(3, 3, 0), Vec3(2, 0, 0)};
    // The general quad again, standing in the plane x = 5: x is the component to drop, and y and z
    // take the places of x and y.
    const Vec3 upright[4] = {Vec3(5, 0, 0), Vec3(5, 2, 0), Vec3(5, 3, 3), Vec3(5, 0, 2)};
    // Trapezoid whose t edges are parallel but 2 apart in length: the
    // quadratic is linear, and the midpoint parallelogram (origin (0, 0.5),
    // edges (1, -1) and (0, 3)) gives t = 0.2083 where the bilinear t is 0.25.
    const Vec3 flat[4] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 2, 0), Vec3(0, 4, 0)};
    const float kNone = kNoQuadParam;
    // On the general quad the point (-1, 1) gives t = s + 1 and s * s + 3s + 1 = 0, with roots s =
    // -0.382 and s = -2.618. The nearer one is golden - 1, with golden as its t. For (-4, -1) the
    // same steps give s * s + 3.5s + 4 = 0, which has no real root.
    const float golden = (sqrtf(5.0f) - 1.0f) * 0.5f;
    const struct
    {
        const char* name;
        const Vec3* quad;
        Vec3 point;
        // A near parallel quad is solved from q0, q1 and q3 alone, so its own corner q2 can come
        // out as OUTSIDE: 4.05 / 4 gives s = 1.0125.
        int result;
        // Both parameters are checked for every result: OUTSIDE still carries real values, while
        // NO_SOLUTION carries kNoQuadParam in both.
        float s, t;
    } cases[] = {
        {"parallelogram", parallelogram, Vec3(2.5f, 0.5f, 0), QUAD_PARAMS_INSIDE, 0.5f, 0.25f},
        {"parallelogram, point above", parallelogram, Vec3(2.5f, 0.5f, 3), QUAD_PARAMS_INSIDE, 0.5f, 0.25f},
        {"parallelogram, beyond q1", parallelogram, Vec3(5, 0.5f, 0), QUAD_PARAMS_OUTSIDE, 1.125f, 0.25f},
        {"near parallel s edges", nearParallelS, Vec3(2, 1, 0), QUAD_PARAMS_INSIDE, 0.5f, 0.5f},
        {"near parallel s edges, q2", nearParallelS, Vec3(4.05f, 2, 0), QUAD_PARAMS_OUTSIDE, 1.0125f, 1},
        {"edges outside the length band", outsideBand, Vec3(2, 1, 0), QUAD_PARAMS_INSIDE, 8.0f / 17.0f, 0.5f},
        {"near parallel t edges", nearParallelT, Vec3(0.1f, 0.5f, 0), QUAD_PARAMS_INSIDE, 0.5f, 0.5f},
        {"near parallel t edges, q2", nearParallelT, Vec3(0.2f, 1.08f, 0), QUAD_PARAMS_OUTSIDE, 1, 1.08f},
        {"collinear corners", collinear, Vec3(1, 1, 0), QUAD_PARAMS_NO_SOLUTION, kNone, kNone},
        {"one point", onePoint, Vec3(1, 1, 1), QUAD_PARAMS_NO_SOLUTION, kNone, kNone},
        {"general, centre", general, Vec3(1.25f, 1.25f, 0), QUAD_PARAMS_INSIDE, 0.5f, 0.5f},
        {"general", general, Vec3(0.6875f, 1.6875f, 0), QUAD_PARAMS_INSIDE, 0.25f, 0.75f},
        {"general, outside: nearer root", general, Vec3(-1, 1, 0), QUAD_PARAMS_OUTSIDE, golden - 1.0f, golden},
        {"general, no real root", general, Vec3(-4, -1, 0), QUAD_PARAMS_NO_SOLUTION, kNone, kNone},
        {"mirrored", mirrored, Vec3(1.6875f, 0.6875f, 0), QUAD_PARAMS_INSIDE, 0.25f, 0.75f},
        {"upright", upright, Vec3(5, 0.6875f, 1.6875f), QUAD_PARAMS_INSIDE, 0.25f, 0.75f},
        {"flat quadratic", flat, Vec3(0.25f, 0.875f, 0), QUAD_PARAMS_INSIDE, 0.25f, 0.625f / 3.0f},
    };
    for (const auto& c : cases)
    {
        float s = -1, t = -1;
        EXPECT_EQ(PointToQuadParams(c.point, c.quad[0], c.quad[1], c.quad[2], c.quad[3], s, t), c.result) << c.name;
        EXPECT_NEAR(s, c.s, 2e-6f) << c.name;
        EXPECT_NEAR(t, c.t, 2e-6f) << c.name;
    }
}

TEST(QuadParams, LineLineClosest)
{
    float t = -1, s = -1;
    EXPECT_TRUE(SolveLineLineClosest(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, -1, 0), Vec3(0, 3, 0), t, s));
    EXPECT_NEAR(t, 2, 1e-6f);
    EXPECT_NEAR(s, 1, 1e-6f) << "a distance along the normalised direction, not a multiple of it";

    EXPECT_TRUE(SolveLineLineClosest(Vec3(0, 0, 0), Vec3(1, 1, 0), Vec3(3, 0, 0), Vec3(-1, 1, 0), t, s))
        << "diagonal lines meet despite rounding";
    // The lines meet at (1.5, 1.5, 0), which is 1.5 * sqrt(2) from either start.
    EXPECT_NEAR(t, 1.5f * sqrtf(2.0f), 1e-5f);
    EXPECT_NEAR(s, 1.5f * sqrtf(2.0f), 1e-5f);

    EXPECT_FALSE(SolveLineLineClosest(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, -1, 1), Vec3(0, 1, 0), t, s))
        << "skew lines: the closest points are 1 apart";
    // A false result does not leave the outputs unset: they still describe the closest points, (2,
    // 0, 0) and (2, 0, 1).
    EXPECT_NEAR(t, 2, 1e-6f);
    EXPECT_NEAR(s, 1, 1e-6f);

    EXPECT_FALSE(SolveLineLineClosest(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(-2, 0, 0), t, s));
    // Parallel lines have no single closest pair. The zeros must replace the 2 and 1 left by the
    // call before.
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(s, 0.0f);
}

TEST(QuadParams, RecoverTheParametersOfQuadPoints)
{
    // Squares and parallelograms (the parallel-edge path) and quads whose
    // quadratic is far from linear, trapezoids among them, each turned into
    // space: on these every path is exact.
    const Vec3 shapes[][4] = {
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)},
        {Vec3(0, 0, 0), Vec3(3, 0, 0), Vec3(4, 2, 0), Vec3(1, 2, 0)},
        {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(3, 1, 0), Vec3(1, 1, 0)},
        {Vec3(0, 0, 0), Vec3(5, -1, 0), Vec3(4, 3, 0), Vec3(-1, 2, 0)},
    };
    Random random(12);
    for (const auto& shape : shapes)
    {
        for (int trial = 0; trial < 40; ++trial)
        {
            // A rigid move keeps s and t, because the moved point is the same weighted sum of the
            // moved corners.
            const Matrix3x4 placement = mathtest::RandomRigid(random, 20);
            Vec3 q[4];
            for (int i = 0; i < 4; ++i)
                Matrix3x4TransformPoint(shape[i], placement, q[i]);
            // Staying 0.02 away from the edges keeps rounding from turning an INSIDE result into
            // OUTSIDE.
            const float s = random.Uniform(0.02f, 0.98f), t = random.Uniform(0.02f, 0.98f);
            Vec3 p;
            QuadPointBilinear(q[0], q[1], q[2], q[3], s, t, p);

            float outS = -1, outT = -1;
            EXPECT_EQ(PointToQuadParams(p, q[0], q[1], q[2], q[3], outS, outT), QUAD_PARAMS_INSIDE);
            EXPECT_NEAR(outS, s, 2e-3f);
            EXPECT_NEAR(outT, t, 2e-3f);
        }
    }

    // Outside the quad the nearest solution is given, flagged as outside.
    float s = 0, t = 0;
    EXPECT_EQ(PointToQuadParams(Vec3(2, 0.5f, 0), Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), s, t),
              QUAD_PARAMS_OUTSIDE);
    EXPECT_NEAR(s, 2, 1e-5f);
    EXPECT_NEAR(t, 0.5f, 1e-5f);
}

}  // namespace
