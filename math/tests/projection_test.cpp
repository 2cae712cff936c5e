#include "math/projection.h"

#include <gtest/gtest.h>
#include <math.h>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::ExpectVec3Near;

Vec3 Project(const Matrix4x4& m, const Vec3& point)
{
    Vec3 out;
    Matrix4x4TransformPointProjective(m, point, out);
    return out;
}

void ExpectMatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], tolerance) << "row " << r << " column " << c;
}

TEST(Projection, PerspectiveMapsTheViewEdgesAndDepthRange)
{
    Matrix4x4 m;
    Matrix4x4Perspective(m, 90, 1, 2, 100);
    EXPECT_NEAR(m[0][0], 1, 1e-6f);
    EXPECT_NEAR(m[1][1], 1, 1e-6f);
    EXPECT_EQ(m[3][2], -1.0f);
    EXPECT_EQ(m[3][3], 0.0f);
    EXPECT_NEAR(Project(m, Vec3(0, 0, -2)).z, 0, 1e-6f);
    EXPECT_NEAR(Project(m, Vec3(0, 0, -100)).z, 1, 1e-6f);
    // At 90 degrees the right edge of the view runs along x = -z.
    ExpectVec3Near(Project(m, Vec3(5, -5, -5)), Vec3(1, -1, Project(m, Vec3(0, 0, -5)).z), 1e-6f);

    // A wide view: the aspect stretches y.
    Matrix4x4Perspective(m, 60, 2, 1, 10);
    const float t = tanf(30 * 3.14159265f / 180);
    EXPECT_NEAR(m[0][0], 1 / t, 1e-5f);
    EXPECT_NEAR(m[1][1], 2 / t, 1e-5f);
}

TEST(Projection, SubRectangleOfTheFullViewIsThatViewOrAPartOfIt)
{
    Matrix4x4 full, sub;
    Matrix4x4Perspective(full, 75, 1.6, 4, 4000);
    Matrix4x4PerspectiveSubRect(sub, 75, 1.6, 4, 4000, 0, 1, 0, 1);
    ExpectMatrixNear(sub, full, 1e-6f);

    Matrix4x4PerspectiveSubRect(sub, 75, 1.6, 4, 4000, 0, 0.5, 0, 0.5);
    EXPECT_FLOAT_EQ(sub[0][2], -1);
    EXPECT_FLOAT_EQ(sub[1][2], -1);
    // The full view's centre is the quarter's top right corner, its bottom
    // left corner the quarter's too; depth is unchanged.
    const Vec3 centre(0, 0, -50);
    const Vec3 inQuarter = Project(sub, centre);
    EXPECT_NEAR(inQuarter.x, 1, 1e-5f);
    EXPECT_NEAR(inQuarter.y, 1, 1e-5f);
    EXPECT_NEAR(inQuarter.z, Project(full, centre).z, 1e-6f);
    const Vec3 fullCorner(-50 / full[0][0], -50 / full[1][1], -50);
    ExpectVec3Near(Project(full, fullCorner), Vec3(-1, -1, inQuarter.z), 1e-5f);
    ExpectVec3Near(Project(sub, fullCorner), Vec3(-1, -1, inQuarter.z), 1e-5f);
}

TEST(Projection, OrthographicBoxAndItsVolume)
{
    Matrix4x4 m;
    Matrix4x4OrthographicOffCentre(m, -1, -1, 1, 1, 0, 1);
    ExpectVec3Near(Project(m, Vec3(0, 0, 0)), Vec3(0, 0, 0), 0);
    ExpectVec3Near(Project(m, Vec3(0, 0, -1)), Vec3(0, 0, 1), 0);

    Matrix4x4OrthographicOffCentre(m, 10, 20, 30, 60, 5, 25);
    ExpectVec3Near(Project(m, Vec3(10, 20, -5)), Vec3(-1, -1, 0), 1e-6f);
    ExpectVec3Near(Project(m, Vec3(30, 60, -25)), Vec3(1, 1, 1), 1e-6f);

    // The volume routines take 0..1 as the output range, so the camera
    // projection's volume is the quarter with positive x and y.
    Matrix4x4OrthographicOffCentre(m, -1, -1, 1, 1, 0, 1);
    Vec3 mins, maxs;
    ASSERT_TRUE(Matrix4x4ProjectionVolumeBounds(m, mins, maxs));
    ExpectVec3Near(mins, Vec3(0, 0, -1), 1e-6f);
    ExpectVec3Near(maxs, Vec3(1, 1, 0), 1e-6f);
}

TEST(Projection, TextureProjectionAndItsFrustum)
{
    Matrix4x4 m;
    Matrix4x4TextureProjection(m, 90, 60, 1, 9);
    const double tanY = tan(30 * M_PI / 180);
    ExpectVec3Near(Project(m, Vec3(0, 0, 3)), Vec3(0.5f, 0.5f, Project(m, Vec3(0, 0, 3)).z), 1e-6f);
    EXPECT_NEAR(Project(m, Vec3(0, 0, 1)).z, 0, 1e-6f);
    EXPECT_NEAR(Project(m, Vec3(0, 0, 9)).z, 1, 1e-6f);
    // +x maps toward u = 0, +y toward v = 0.
    EXPECT_NEAR(Project(m, Vec3(3, 0, 3)).x, 0, 1e-6f);
    EXPECT_NEAR(Project(m, Vec3(-3, 0, 3)).x, 1, 1e-6f);
    EXPECT_NEAR(Project(m, Vec3(0, float(3 * tanY), 3)).y, 0, 1e-6f);

    // The volume is the frustum from z = 1 to 9.
    Vec3 mins, maxs;
    ASSERT_TRUE(Matrix4x4ProjectionVolumeBounds(m, mins, maxs));
    ExpectVec3Near(mins, Vec3(-9, float(-9 * tanY), 1), 1e-4f);
    ExpectVec3Near(maxs, Vec3(9, float(9 * tanY), 9), 1e-4f);

    // The symmetric frustum's sphere passes through all eight corners.
    Vec3 centre;
    float radius = 0;
    ASSERT_TRUE(Matrix4x4ProjectionVolumeBoundingSphere(m, centre, radius));
    EXPECT_NEAR(centre.x, 0, 1e-4f);
    EXPECT_NEAR(centre.y, 0, 1e-4f);
    for (float z : {1.0f, 9.0f})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                EXPECT_NEAR(Vec3Length(Vec3(sx * z, float(sy * z * tanY), z) - centre), radius, 1e-3f);
}

TEST(Projection, SingularProjectionHasNoVolume)
{
    Matrix4x4 flat;
    Matrix4x4OrthographicOffCentre(flat, -1, -1, 1, 1, 0, 1);
    flat[2][2] = flat[2][3] = 0;  // every point lands on one depth

    Vec3 mins(1, 2, 3), maxs(4, 5, 6);
    EXPECT_FALSE(Matrix4x4ProjectionVolumeBounds(flat, mins, maxs));
    EXPECT_FALSE(Vec3AllLessOrEqual(mins, maxs)) << "an empty box";
    EXPECT_FALSE(BoxContainsPoint(Vec3(0, 0, 0), mins, maxs));

    Vec3 centre(1, 2, 3);
    float radius = 5;
    EXPECT_FALSE(Matrix4x4ProjectionVolumeBoundingSphere(flat, centre, radius));
    ExpectVec3Near(centre, Vec3(0, 0, 0), 0);
    EXPECT_EQ(radius, 0.0f);
}

}  // namespace
