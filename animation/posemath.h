// Small helpers the bone and IK code share on top of the math library.
#pragma once

#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/quaternion.h"
#include "math/vector.h"

inline Vec3 MatrixTranslation(const Matrix3x4& matrix)
{
    Vec3 origin;
    Matrix3x4GetColumn(matrix, 3, origin);
    return origin;
}

inline Matrix3x4 MatrixFromQuatAndOrigin(const Quat& rotation, const Vec3& position)
{
    Matrix3x4 m;
    Matrix3x4FromQuatAndOrigin(rotation, position, m);
    return m;
}

inline Matrix3x4 MatrixConcat(const Matrix3x4& a, const Matrix3x4& b)
{
    Matrix3x4 out;
    Matrix3x4Concat(a, b, out);
    return out;
}

// The rotation passes through angles on its way into the matrix, which also
// reads a rotation of all zeros as no turn at all.
inline Matrix3x4 MatrixViaAngles(const Quat& rotation, const Vec3& position)
{
    RadianAngles angles;
    QuatToRadianAngles(rotation, angles);
    Matrix3x4 m;
    Matrix3x4FromRadianAnglesAndOrigin(angles, position, m);
    return m;
}

// Smooth step from 0 at s = 0 to 1 at s = 1.
inline float SmoothStep(float s)
{
    return 3.0f * s * s - 2.0f * s * s * s;
}
