#pragma once
// Value-returning forms of the math library's in-place vector routines, for
// code that composes directions in expressions.

#include "cellwright/core/editorvector.h"
#include "math/vector.h"

inline QVector3D Cross(const QVector3D& a, const QVector3D& b) { return Vec3Cross(a, b); }

// The unit vector along v; a zero vector comes back as NormalizeVec3 leaves it.
inline QVector3D Normalized(QVector3D v)
{
    NormalizeVec3(v);
    return v;
}
