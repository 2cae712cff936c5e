// The 4x4 matrix: the editor's model and view transforms.
//
// Same conventions as the 3x4 matrix extended by a fourth row: for affine
// transforms rows 0-2 hold the rotation (forward, left, up as columns) and
// the translation in column 3, and row 3 is (0, 0, 0, 1). Points are column
// vectors; a * b applies b first.
//
// Argument order is part of each interface: Matrix4x4Copy takes its
// destination first (unlike Matrix3x4Copy), the transforms take the matrix
// first, and names ending in Value return their result by value.
#pragma once

#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/vector.h"

// Sixteen floats, four rows of four, row-major: m[r][c] is row r, column c.
struct Matrix4x4
{
    float m[4][4];

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};

static_assert(sizeof(Matrix4x4) == 64, "Matrix4x4 must be sixteen packed floats");

// --- Construction ---------------------------------------------------------------

void Matrix4x4Identity(Matrix4x4& out);
void Matrix4x4Translation(Matrix4x4& out, const Vec3& translation);
Matrix4x4& Matrix4x4TranslationFromFloats(Matrix4x4& out, float x, float y, float z);
Matrix4x4& Matrix4x4Scale(Matrix4x4& out, const Vec3& scale);
Matrix4x4& Matrix4x4ScaleFromFloats(Matrix4x4& out, float x, float y, float z);
// Right-handed rotation about a unit axis by an angle in degrees.
void Matrix4x4FromAxisAngle(Matrix4x4& out, const Vec3& axis, float degrees);
void Matrix4x4RotationZ(Matrix4x4& out, float degrees);
// The origin comes before the angles here.
void Matrix4x4FromAnglesAndOrigin(Matrix4x4& out, const Vec3& origin, const EulerAngles& angles);
// The angles come first here.
void Matrix4x4FromAngles(const EulerAngles& angles, Matrix4x4& out);
// The rotation that turns the unit vector from onto the unit vector to; a
// half turn about a perpendicular axis when they are (nearly) opposite.
void Matrix4x4RotationBetween(Matrix4x4& out, const Vec3& from, const Vec3& to);
void Matrix4x4ToAngles(const Matrix4x4& m, EulerAngles& out);

// --- Construction by value ------------------------------------------------------

Matrix4x4 Matrix4x4IdentityValue();
Matrix4x4 Matrix4x4TranslationValue(const Vec3& translation);
Matrix4x4 Matrix4x4ScaleValue(const Vec3& scale);
Matrix4x4 Matrix4x4FromAxisAngleValue(const Vec3& axis, float degrees);
// Without tolerance bands: exactly parallel or opposite vectors give the identity.
Matrix4x4 Matrix4x4RotationBetweenValue(const Vec3& from, const Vec3& to);
Matrix4x4 Matrix4x4FromAnglesAndOriginValue(const Vec3& origin, const EulerAngles& angles);
Matrix4x4 Matrix4x4FromAnglesValue(const EulerAngles& angles);
// Mirror image about the plane (unit normal n, distance d in w).
Matrix4x4 Matrix4x4ReflectionValue(const Vec4& plane);
// Planar shadow of a point light: points map (homogeneously) to where the line
// from the light through them meets the plane.
Matrix4x4 Matrix4x4ProjectOntoPlaneValue(const Vec3& light, const Vec4& plane);

// --- Copy, compare, multiply --------------------------------------------------------

// The destination comes first.
void Matrix4x4Copy(Matrix4x4& destination, const Matrix4x4& source);
// The source comes first; nothing happens when both are the same matrix.
void Matrix4x4CopyIfDistinct(const Matrix4x4& source, Matrix4x4& destination);
// Byte-wise: -0 and +0 differ, identical not-a-number patterns are equal.
bool Matrix4x4Equal(const Matrix4x4& a, const Matrix4x4& b);
// out = a * b; out may be a, b or both.
void Matrix4x4Multiply(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out);
void Matrix4x4Product(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out);
Matrix4x4 Matrix4x4ProductValue(const Matrix4x4& a, const Matrix4x4& b);

// --- Inversion ------------------------------------------------------------------------

// General inverse by Gauss-Jordan elimination with partial pivoting. False,
// with out untouched, when no pivot of a column exceeds 1e-6 in magnitude.
bool Matrix4x4InvertGaussJordan(const Matrix4x4& source, Matrix4x4& out);
bool Matrix4x4TryInvert(const Matrix4x4& source, Matrix4x4& out);
// Inverse of a rotation plus translation.
void Matrix4x4InvertRigid(const Matrix4x4& source, Matrix4x4& out);
Matrix4x4 Matrix4x4InvertRigidValue(const Matrix4x4& source);
// Transposed inverse (the matrix that carries normals). A singular source
// gives false and the identity.
bool Matrix4x4InvertTranspose(const Matrix4x4& source, Matrix4x4& out);
// The same for the 3x3 part of a 3x4 matrix, translation 0; a singular source
// gives false and the identity.
bool Matrix3x4InvertTranspose(const Matrix3x4& source, Matrix3x4& out);
// The point on three planes (unit normal and distance each); false when two
// or more are parallel.
bool IntersectThreePlanes(const Vec4& a, const Vec4& b, const Vec4& c, Vec3& out);

// --- Transposes and columns -------------------------------------------------------------

// In place when out is the source.
void Matrix4x4Transpose(const Matrix4x4& source, Matrix4x4& out);
Matrix4x4 Matrix4x4TransposeValue(const Matrix4x4& source);
// Transposes the 3x3 part only.
Matrix4x4 Matrix4x4TransposeRotationValue(const Matrix4x4& source);
// Lengths of columns 0, 1, 2 over rows 0-2.
Vec3 Matrix4x4ColumnScales(const Matrix4x4& source);
// Columns 0, 1, 2 multiplied by scale.x, .y, .z; m[3][3] set to 1.
Matrix4x4 Matrix4x4ScaleColumnsValue(const Matrix4x4& source, const Vec3& scale);
// Columns 0, 1, 2 normalised over rows 0-2; the translation is kept and row 3
// becomes (0, 0, 0, 1).
Matrix4x4 Matrix4x4NormalizeColumnsValue(const Matrix4x4& source);
// Rows 0-2 of the 3x3 part have lengths within 0.01 of 1 and pairwise dot
// products below 0.01 in magnitude.
bool Matrix4x4IsOrthonormal(const Matrix4x4& source);

// --- Transforming vectors and planes (matrix first; out may be the input) --------

void Matrix4x4TransformVec4(const Matrix4x4& m, const Vec4& v, Vec4& out);
void Matrix4x4TransformPointToVec4(const Matrix4x4& m, const Vec3& point, Vec4& out);
// Divides by w; a w of exactly 0 gives (0, 0, 0).
void Matrix4x4TransformPointProjective(const Matrix4x4& m, const Vec3& point, Vec3& out);
void Matrix4x4TransformDirectionProjective(const Matrix4x4& m, const Vec3& direction, Vec3& out);
void Matrix4x4RotateVec3(const Matrix4x4& m, const Vec3& v, Vec3& out);
void Matrix4x4InverseRotateVec3(const Matrix4x4& m, const Vec3& v, Vec3& out);
// out = transpose(m) * v
void Matrix4x4TransposeTransformVec4(const Matrix4x4& m, const Vec4& v, Vec4& out);
// The plane moved by a rigid m.
void Matrix4x4TransformPlane(const Matrix4x4& m, const Vec4& plane, Vec4& out);
Vec4 Matrix4x4TransformPlaneValue(const Matrix4x4& m, const Vec4& plane);
