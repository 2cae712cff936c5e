/*
 * Checks what the orbit camera derives from its target, distance, angles, fields of view and
 * height: the axes, eye position, view matrix, pixel scale and clipping planes. Expected values
 * are worked out here with trigonometry and not read back from the camera. A shared helper builds
 * each camera, and the tests then compare single results or test points against the planes.
 */
#include "cellwright/core/editorcamera.h"

#include <gtest/gtest.h>
#include <math.h>

#include "cellwright/core/tests/coretestutil.h"

namespace {

using coretest::NearlyEqual;

constexpr float kRadians = float(M_PI) / 180.0f;

// The forward axis of an orbit camera at that pitch and yaw, worked out by
// hand from its rotations: yaw 0 looks along +y, positive pitch looks down.
QVector3D ForwardAt(float pitch, float yaw)
{
    // At pitch 0 and yaw 0 this is (0, 1, 0); at pitch 90 it is (0, 0, -1), straight down.
    return QVector3D(cosf(pitch * kRadians) * sinf(yaw * kRadians), cosf(pitch * kRadians) * cosf(yaw * kRadians),
                     -sinf(pitch * kRadians));
}

// Positive on the side the normal points to. With a normal that is not of unit length the result
// is scaled, and only its sign can be relied on.
float SignedDistance(const CameraPlane& plane, const QVector3D& point)
{
    return Vec3Dot(plane.normal, point) - plane.distance;
}

CEditorCamera OrbitCamera(const QVector3D& target, float distance, float pitch, float yaw)
{
    CEditorCamera camera;
    camera.m_flDistance = distance;
    camera.m_flPitch = pitch;
    camera.m_flYaw = yaw;
    camera.m_flHorizontalFov = 40.0f;
    camera.m_flVerticalFov = 30.0f;
    camera.m_flNear = 2.0f;
    camera.m_nHeight = 600;
    // Comes last because setting the target also recomputes the derived axes, eye and planes,
    // which need the fields above.
    camera.SetTarget(target);
    return camera;
}

TEST(EditorCamera, OrbitsItsTargetAtItsDistanceWithRightHandedUnitAxes)
{
    struct Case
    {
        float pitch, yaw;
        QVector3D expectedRight;  // horizontal: the camera never rolls
    };
    const Case cases[] = {
        {0.0f, 0.0f, QVector3D(1, 0, 0)},
        {24.0f, 22.5f, QVector3D(cosf(22.5f * kRadians), -sinf(22.5f * kRadians), 0)},
        {65.0f, 135.0f, QVector3D(cosf(135.0f * kRadians), -sinf(135.0f * kRadians), 0)},
        {-90.0f, 400.0f, QVector3D(cosf(40.0f * kRadians), -sinf(40.0f * kRadians), 0)},  // yaw is not wrapped
    };
    const QVector3D target(4, 3, 2);
    for (const Case& c : cases)
    {
        const CEditorCamera camera = OrbitCamera(target, 39.0f, c.pitch, c.yaw);
        const QVector3D forward = ForwardAt(c.pitch, c.yaw);
        EXPECT_TRUE(NearlyEqual(camera.m_Forward, forward)) << c.pitch << " " << c.yaw;
        EXPECT_TRUE(NearlyEqual(camera.m_Right, c.expectedRight)) << c.pitch << " " << c.yaw;
        Vec3 up;
        // Right cross forward gives up: (1, 0, 0) x (0, 1, 0) = (0, 0, 1) for the first case. The
        // other order would point down.
        Vec3Cross(camera.m_Right, camera.m_Forward, up);
        EXPECT_TRUE(NearlyEqual(camera.m_Up, up)) << c.pitch << " " << c.yaw;
        EXPECT_TRUE(NearlyEqual(camera.m_Eye, target - forward * 39.0f, 1e-4f)) << c.pitch << " " << c.yaw;
    }
}

TEST(EditorCamera, ViewMatrixTakesTheTargetOntoTheViewAxis)
{
    const CEditorCamera camera = OrbitCamera(QVector3D(1, 2, 3), 10.0f, 30.0f, 60.0f);
    const Matrix4x4& view = camera.m_ViewMatrix;
    // The target lies 10 in front of the eye: view z is -10, x and y are 0.
    for (int row = 0; row < 3; ++row)
    {
        // One row of the matrix times the target (1, 2, 3, 1), so the last column adds the
        // translation.
        const float coordinate = view[row][0] * 1 + view[row][1] * 2 + view[row][2] * 3 + view[row][3];
        EXPECT_NEAR(coordinate, row == 2 ? -10.0f : 0.0f, 1e-4f) << row;
    }
    EXPECT_EQ(view[3][3], 1.0f);
}

TEST(EditorCamera, PixelScaleAndNearPlaneFollowTheFieldOfViewAndHeight)
{
    const CEditorCamera camera = OrbitCamera(QVector3D(), 20.0f, 10.0f, 0.0f);
    // The height visible at depth 1, shared among the pixel rows: 2 * tan(15) / 600 is about
    // 0.000893.
    EXPECT_NEAR(camera.m_flPixelScale, 2.0f * tanf(15.0f * kRadians) / 600.0f, 1e-9f);
    EXPECT_TRUE(NearlyEqual(camera.m_Planes[0].normal, camera.m_Forward));
    // The plane lies 2 in front of the eye along the view direction, 2 being the near distance set
    // by the helper.
    EXPECT_NEAR(camera.m_Planes[0].distance, Vec3Dot(camera.m_Forward, camera.m_Eye) + 2.0f, 1e-4f);

    CEditorCamera flat = camera;
    flat.m_nHeight = 0;  // a light camera without a shadow map
    // Fields changed directly take effect only through Update. A height of 0 must not end up as a
    // divisor.
    flat.Update();
    EXPECT_TRUE(isfinite(flat.m_flPixelScale));
}

TEST(EditorCamera, SidePlanesKeepWhatTheFieldOfViewShows)
{
    const CEditorCamera camera = OrbitCamera(QVector3D(), 20.0f, 0.0f, 0.0f);
    // Looking along +y from (0, -20, 0): horizontally 20 degrees each side,
    // vertically 15.
    const float depth = 20.0f;
    // At depth 20 the side edge is at 20 * tan(20), about 7.28. A point at 19 degrees (6.89) is
    // just inside, and one at 21 degrees (7.68) just outside. Up and down, the edge is at about
    // 5.36.
    const QVector3D inside[] = {QVector3D(), QVector3D(depth * tanf(19.0f * kRadians), 0, 0),
                                QVector3D(0, 0, -depth * tanf(14.0f * kRadians))};
    const QVector3D outside[] = {QVector3D(depth * tanf(21.0f * kRadians), 0, 0),
                                 QVector3D(-depth * tanf(21.0f * kRadians), 0, 0),
                                 QVector3D(0, 0, depth * tanf(16.0f * kRadians)),
                                 QVector3D(0, 0, -depth * tanf(16.0f * kRadians))};
    for (const QVector3D& point : inside)
        for (int i = 1; i < CEditorCamera::kPlaneCount; ++i)
            EXPECT_GT(SignedDistance(camera.m_Planes[i], point), 0.0f) << testing::PrintToString(point) << i;
    for (const QVector3D& point : outside)
    {
        // An outside point needs to fail only one side plane, whereas an inside point has to pass
        // all of them.
        bool cut = false;
        for (int i = 1; i < CEditorCamera::kPlaneCount; ++i)
            cut = cut || SignedDistance(camera.m_Planes[i], point) < 0.0f;
        EXPECT_TRUE(cut) << testing::PrintToString(point);
    }
    // One unit ahead of the eye is still short of the near plane at 2, so the distance is -1.
    EXPECT_LT(SignedDistance(camera.m_Planes[0], camera.m_Eye + camera.m_Forward), 0.0f) << "before the near plane";
    // Callers compare signs only, so the side normals keep their length.
    EXPECT_GT(fabsf(Vec3Length(camera.m_Planes[1].normal) - 1.0f), 0.01f);
}

}  // namespace
