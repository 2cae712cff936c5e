#pragma once
// Value-returning forms of the math library's in-place vector routines, for
// code that composes directions in expressions.

#include "cellwright/core/editorvector.h"
#include "math/matrix4x4.h"
#include "math/vector.h"

inline QVector3D Cross(const QVector3D& a, const QVector3D& b) { return Vec3Cross(a, b); }

// The unit vector along v; a zero vector comes back as NormalizeVec3 leaves it.
inline QVector3D Normalized(QVector3D v)
{
    NormalizeVec3(v);
    return v;
}

inline QVector3D Midpoint(const QVector3D& a, const QVector3D& b) { return (a + b) * 0.5f; }

// The dot product of a grid axis or offset with a point: the point's place
// along the axis.
inline float Dot(const IntVector3D& a, const QVector3D& b) { return Vec3Dot(ToQVector3D(a), b); }

// v turned by the rotation part of a matrix.
inline QVector3D Rotated(const Matrix4x4& rotation, const QVector3D& v)
{
    Vec3 out;
    Matrix4x4RotateVec3(rotation, v, out);
    return out;
}
