#include "math/trianglemeasures.h"

#include <gtest/gtest.h>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::ExpectVec3Near;
using mathtest::Random;

TEST(TriangleMeasures, UnitTriangleAndTetrahedron)
{
    const Vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
    EXPECT_FLOAT_EQ(Vec3TriangleArea(a, b, c), 0.5f);
    EXPECT_NEAR(TetrahedronVolume(a, b, c, d), 1.0 / 6, 1e-7);
    // The volume does not depend on the orientation of the corners.
    EXPECT_FLOAT_EQ(TetrahedronVolume(a, c, b, d), TetrahedronVolume(a, b, c, d));

    Vec3 normal;
    float distance = 99;
    PlaneThroughPoints(a, b, c, normal, distance);
    ExpectVec3Near(normal, Vec3(0, 0, 1), 1e-6f);
    EXPECT_EQ(distance, 0.0f);

    // Clockwise seen from +z faces the other way.
    PlaneThroughPoints(a + d, c + d, b + d, normal, distance);
    ExpectVec3Near(normal, Vec3(0, 0, -1), 1e-6f);
    EXPECT_NEAR(distance, -1.0f, 1e-6f);
}

TEST(TriangleMeasures, TextureTangentsFollowTheTextureAxes)
{
    const float uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1};
    Vec3 s, t;
    TriangleTextureTangents(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), uv0, uv1, uv2, s, t);
    ExpectVec3Near(s, Vec3(1, 0, 0), 1e-6f);
    ExpectVec3Near(t, Vec3(0, 1, 0), 1e-6f);

    // A triangle in space whose texture is stretched and sheared: moving along
    // s must leave v unchanged, and moving along t must leave u unchanged.
    Random random(4);
    for (int trial = 0; trial < 50; ++trial)
    {
        const Vec3 a = random.InBox(10), b = random.InBox(10), c = random.InBox(10);
        const float w0[2] = {random.Uniform(-2, 2), random.Uniform(-2, 2)};
        const float w1[2] = {random.Uniform(-2, 2), random.Uniform(-2, 2)};
        const float w2[2] = {random.Uniform(-2, 2), random.Uniform(-2, 2)};
        const float du1 = w1[0] - w0[0], dv1 = w1[1] - w0[1], du2 = w2[0] - w0[0], dv2 = w2[1] - w0[1];
        const float det = du1 * dv2 - dv1 * du2;
        if (fabsf(det) < 0.1f || Vec3TriangleArea(a, b, c) < 1.0f)
            continue;
        TriangleTextureTangents(a, b, c, w0, w1, w2, s, t);
        // Express s in the triangle's edge basis (B - A, C - A), then map it
        // to the change in (u, v).
        const Vec3 e1 = b - a, e2 = c - a;
        const auto uvChange = [&](const Vec3& v, float& du, float& dv) {
            const float g11 = Vec3Dot(e1, e1), g12 = Vec3Dot(e1, e2), g22 = Vec3Dot(e2, e2);
            const float r1 = Vec3Dot(v, e1), r2 = Vec3Dot(v, e2);
            const float g = g11 * g22 - g12 * g12;
            const float x = (r1 * g22 - r2 * g12) / g, y = (r2 * g11 - r1 * g12) / g;
            du = x * du1 + y * du2;
            dv = x * dv1 + y * dv2;
        };
        float du, dv;
        uvChange(s, du, dv);
        EXPECT_NEAR(dv, 0, 1e-3f * fabsf(du));
        EXPECT_GT(du, 0);
        uvChange(t, du, dv);
        EXPECT_NEAR(du, 0, 1e-3f * fabsf(dv));
        EXPECT_GT(dv, 0);
    }

    // Texture coordinates spanning no area give zero tangents.
    const float line[2] = {2, 0};
    TriangleTextureTangents(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), uv0, uv1, line, s, t);
    ExpectVec3Near(s, Vec3(0, 0, 0), 0);
    ExpectVec3Near(t, Vec3(0, 0, 0), 0);
}

}  // namespace
