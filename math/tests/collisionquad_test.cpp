#include <gtest/gtest.h>

#include "math/collision.h"
#include "math/tests/mathtestutil.h"

namespace {

using mathtest::ExpectVec3Near;
using mathtest::Random;

TEST(QuadPoints, BilinearAndParallelogramPoints)
{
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

    const float a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {6, 2}, d[2] = {0, 2};
    float out2[2];
    QuadPointBilinear2D(a, b, c, d, 0.25f, 0.5f, out2);
    QuadPointBilinear(Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(6, 2, 0), Vec3(0, 2, 0), 0.25f, 0.5f, out);
    EXPECT_FLOAT_EQ(out2[0], out.x);
    EXPECT_FLOAT_EQ(out2[1], out.y);

    ParallelogramPoint(Vec3(1, 1, 1), Vec3(3, 1, 1), Vec3(1, 1, 4), 0.5f, 2, out);
    ExpectVec3Near(out, Vec3(2, 1, 7), 0);
    const float o[2] = {1, 1}, pa[2] = {3, 1}, pb[2] = {1, 4};
    ParallelogramPoint2D(o, pa, pb, 0.5f, 2, out2);
    EXPECT_EQ(out2[0], 2.0f);
    EXPECT_EQ(out2[1], 7.0f);
}

TEST(QuadPoints, ProjectionAxesDropTheLargestComponent)
{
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
        int axes[2] = {-1, -1};
        PickProjectionAxes(c.normal, axes);
        EXPECT_EQ(axes[0], c.first);
        EXPECT_EQ(axes[1], c.second);
    }
}

TEST(QuadParams, RecoverTheParametersOfQuadPoints)
{
    // Squares, parallelograms, trapezoids (parallel edges of different
    // lengths, where the equation becomes linear) and general quads, each
    // turned into space.
    const Vec3 shapes[][4] = {
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)},
        {Vec3(0, 0, 0), Vec3(3, 0, 0), Vec3(4, 2, 0), Vec3(1, 2, 0)},
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 2, 0), Vec3(0, 1, 0)},
        {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(3, 1, 0), Vec3(1, 1, 0)},
        {Vec3(0, 0, 0), Vec3(5, -1, 0), Vec3(4, 3, 0), Vec3(-1, 2, 0)},
        {Vec3(0, 0, 0), Vec3(0.01f, 0, 0), Vec3(0.012f, 0.01f, 0), Vec3(0, 0.008f, 0)},
    };
    Random random(12);
    for (const auto& shape : shapes)
    {
        for (int trial = 0; trial < 40; ++trial)
        {
            const Matrix3x4 placement = mathtest::RandomRigid(random, 20);
            Vec3 q[4];
            for (int i = 0; i < 4; ++i)
                Matrix3x4TransformPoint(shape[i], placement, q[i]);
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

TEST(QuadParams, DegenerateQuadHasNoSolution)
{
    // All four corners on one line.
    float s = 0, t = 0;
    EXPECT_EQ(PointToQuadParams(Vec3(1, 1, 0), Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0), s, t),
              QUAD_PARAMS_NO_SOLUTION);
    EXPECT_EQ(s, kNoQuadParam);
    EXPECT_EQ(t, kNoQuadParam);
}

}  // namespace
