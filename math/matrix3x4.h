// The 3x4 matrix: the library's rigid and affine transform.
//
// Columns 0, 1 and 2 are the images of the x, y and z unit vectors, that is
// the frame's forward, left and up axes (x forward, y left, z up, a
// right-handed frame); column 3 is the translation. Points are column
// vectors and the matrix acts as a 4x4 matrix with fourth row (0, 0, 0, 1),
// so a * b applies b first.
//
// Argument order differs between families and is part of each interface:
// vectors come before the matrix in the transforms, and Matrix3x4Copy takes
// its source first (unlike Matrix4x4Copy).
#pragma once

#include "math/traceplane.h"
#include "math/vector.h"

// Twelve floats, three rows of four, row-major: m[r][c] is row r, column c.
// Scalar routines accept any float alignment; the four-lane routines that
// say "aligned" want 16-byte boundaries.
struct Matrix3x4
{
    float m[3][4];

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};

static_assert(sizeof(Matrix3x4) == 48, "Matrix3x4 must be twelve packed floats");

// Nine floats, three rows of three, row-major.
struct Matrix3x3
{
    float m[3][3];

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};

// --- Construction and access -------------------------------------------------

void Matrix3x4Identity(Matrix3x4& out);
// Diagonal (sx, sy, sz), everything else 0.
void Matrix3x4Scale(float sx, float sy, float sz, Matrix3x4& out);
// The origin comes first, then the three axes for columns 0, 1, 2.
void Matrix3x4FromColumns(Matrix3x4& out, const Vec3& origin, const Vec3& xAxis, const Vec3& yAxis,
                          const Vec3& zAxis);
// Source first.
void Matrix3x4Copy(const Matrix3x4& source, Matrix3x4& destination);
void Matrix3x4GetColumn(const Matrix3x4& matrix, int column, Vec3& out);
// The vector first.
void Matrix3x4SetColumn(const Vec3& value, int column, Matrix3x4& matrix);
// forward = column 0, right = minus column 1, up = column 2.
void Matrix3x4ToBasisVectors(const Matrix3x4& matrix, Vec3& forward, Vec3& right, Vec3& up);
// False as soon as one entry differs by more than the tolerance; a
// not-a-number difference fails that comparison and so counts as equal.
bool Matrix3x4NearlyEqual(const Matrix3x4& a, const Matrix3x4& b, float tolerance);
// Transposes the 3x3 part in place; the translation stays.
Matrix3x4& Matrix3x4TransposeRotationInPlace(Matrix3x4& matrix);
// out's 3x3 part is the source's transpose, its translation 0. out must not
// be the source.
void Matrix3x4TransposeRotation(const Matrix3x4& source, Matrix3x4& out);

// --- Products and inversion --------------------------------------------------

// out = a * b. Any alignment; out may be a or b.
void Matrix3x4Concat(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out);
// The same product, bit for bit, with aligned loads and stores: all three
// matrices must lie on 16-byte boundaries.
void Matrix3x4ConcatAligned(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out);
// out = a * b; out must be neither a nor b.
void Matrix3x3Multiply(const Matrix3x3& a, const Matrix3x3& b, Matrix3x3& out);
// Inverse of a rotation plus translation (no scale or shear): transposed
// rotation, translation -(R^T * t). out may be the source.
void Matrix3x4InvertRigid(const Matrix3x4& source, Matrix3x4& out);

// --- Point and direction transforms (out may be the input) -------------------

// out = R*p + t
void Matrix3x4TransformPoint(const Vec3& point, const Matrix3x4& m, Vec3& out);
// out = R^T * (p - t)
void Matrix3x4InverseTransformPoint(const Vec3& point, const Matrix3x4& m, Vec3& out);
// out = R*v
void Matrix3x4RotateVec3(const Vec3& v, const Matrix3x4& m, Vec3& out);
// out = R^T * v
void Matrix3x4InverseRotateVec3(const Vec3& v, const Matrix3x4& m, Vec3& out);
// x and y turned about z by an angle in degrees; z copied.
void RotateVec3AboutZ(const Vec3& v, float degrees, Vec3& out);

// --- Axis rotation and bases -------------------------------------------------

// Rotation about a unit axis (not normalised here) by an angle in degrees,
// counter-clockwise looking from the axis tip toward the origin; translation 0.
void Matrix3x4FromAxisAngle(const Vec3& axis, float degrees, Matrix3x4& out);
// The same rotation given the sine and cosine of its angle.
void Matrix3x4FromAxisSinCos(const Vec3& axis, float sine, float cosine, Matrix3x4& out);
// right and up for a forward direction. A vertical forward gives right
// (0, -1, 0) and up (-forward.z, 0, 0), not normalised.
void Vec3PerpendicularBasis(const Vec3& forward, Vec3& right, Vec3& up);
// Columns 0..2 = forward, left, up from Vec3PerpendicularBasis; column 3
// keeps what it held.
void Matrix3x4FromForward(const Vec3& forward, Matrix3x4& out);
// A unit vector perpendicular to the unit normal n.
void Vec3AnyPerpendicular(const Vec3& normal, Vec3& out);

// --- Boxes and planes ---------------------------------------------------------

// The box enclosing the transformed box.
void TransformBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins, Vec3& outMaxs);
void InverseTransformBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins,
                         Vec3& outMaxs);
// As TransformBox, without the translation.
void RotateBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins, Vec3& outMaxs);
void InverseRotateBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins,
                      Vec3& outMaxs);

enum BoxPlaneSide
{
    BOX_IN_FRONT_OF_PLANE = 1,
    BOX_BEHIND_PLANE = 2,
    BOX_STRADDLES_PLANE = 3,
};

// 1 when the box lies in front of the plane (touching counts as in front),
// 2 when behind, 3 when it straddles.
int BoxPlaneSideMask(const Vec3& mins, const Vec3& maxs, const TracePlane& plane);

// --- Four-lane array forms ------------------------------------------------------

// Every element P of the 16-byte aligned array becomes rotation(m) * P (P's
// translation is rotated too, m's is ignored). m may be unaligned. Returns the
// address just past the array.
Matrix3x4* Matrix3x4ArrayPreRotateInPlace(Matrix3x4* array, int count, const Matrix3x4& m);
// The same product into a second aligned array of count elements; returns the
// address just past the input array.
const Matrix3x4* Matrix3x4ArrayPreRotate(const Matrix3x4* array, int count, const Matrix3x4& m,
                                         Matrix3x4* out);

// Portable scalar twins of the four-lane routines, lane for lane the same
// operations in the same order. Builds without SSE use them, and the tests
// hold the two forms to bit-identical results.
namespace mathscalar {
void Matrix3x4Concat(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out);
void Matrix3x4PreRotate(const Matrix3x4& m, const Matrix3x4& source, Matrix3x4& out);
}  // namespace mathscalar
