#include "cellwright/core/editorcamera.h"

#include <math.h>

#include "cellwright/core/vectorproducts.h"
#include "math/trig.h"

namespace {

QVector3D RowOf(const Matrix4x4& m, int row) { return QVector3D(m[row][0], m[row][1], m[row][2]); }

// World to view: back off along the view axis, pitch, then yaw about the
// world's z axis, which the -90 degree tilt turns into the view's y axis.
// Each factor is multiplied on the right, so the last one applies first.
Matrix4x4 OrbitViewMatrix(const QVector3D& target, float distance, float pitch, float yaw)
{
    const QVector3D xAxis(1.0f, 0.0f, 0.0f), yAxis(0.0f, 1.0f, 0.0f);
    const Matrix4x4 factors[] = {
        Matrix4x4TranslationValue(QVector3D(0.0f, 0.0f, -distance)),
        Matrix4x4FromAxisAngleValue(xAxis, pitch),
        Matrix4x4FromAxisAngleValue(yAxis, yaw),
        Matrix4x4FromAxisAngleValue(xAxis, -90.0f),
        Matrix4x4TranslationValue(-target),
    };
    Matrix4x4 view = Matrix4x4IdentityValue();
    for (const Matrix4x4& factor : factors)
        Matrix4x4Multiply(view, factor, view);
    return view;
}

}  // namespace

void CEditorCamera::SetTarget(const QVector3D& target)
{
    m_Target = target;
    Update();
}

void CEditorCamera::Update()
{
    m_ViewMatrix = OrbitViewMatrix(m_Target, m_flDistance, m_flPitch, m_flYaw);
    m_Right = RowOf(m_ViewMatrix, 0);
    m_Up = RowOf(m_ViewMatrix, 1);
    m_Forward = -RowOf(m_ViewMatrix, 2);
    Matrix4x4 inverse;
    if (Matrix4x4TryInvert(m_ViewMatrix, inverse))
        m_Eye = QVector3D(inverse[0][3], inverse[1][3], inverse[2][3]);

    const float tanHalfH = tanf(m_flHorizontalFov * 0.5f * kDegreesToRadians);
    const float tanHalfV = tanf(m_flVerticalFov * 0.5f * kDegreesToRadians);
    // A light camera without a shadow map has no height; its pixels are
    // then measured as if it had one row, so the scale stays finite.
    m_flPixelScale = 2.0f * tanHalfV / float(m_nHeight > 0 ? m_nHeight : 1);

    // The frustum's corner rays at unit distance: (+,+), (-,+), (-,-), (+,-)
    // in right and up.
    const float rightSign[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const float upSign[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    QVector3D corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = m_Eye + m_Forward + m_Right * (rightSign[i] * tanHalfH) + m_Up * (upSign[i] * tanHalfV);

    m_Planes[0] = CameraPlane{m_Forward, Vec3Dot(m_Forward, m_Eye) + m_flNear};
    for (int i = 0; i < 4; ++i)
    {
        const QVector3D normal = Cross(corner[(i + 1) % 4] - m_Eye, corner[i] - m_Eye);
        m_Planes[1 + i] = CameraPlane{normal, Vec3Dot(normal, m_Eye)};
    }
}
