/*
 * Builds, combines, inverts and applies 4x4 transforms. Rotations from axes or Euler angles are
 * computed by the 3x4 routines and widened with a fourth row, and the by-value constructors mostly
 * wrap the forms that write to a reference. The products share one plain multiply that cannot work
 * in place, so its callers supply a separate destination. General inversion, normal transforms and
 * three-plane intersection rest on a single Gauss-Jordan routine whose false result must be
 * checked. No state outlives a call.
 */
#include "math/matrix4x4.h"

#include <math.h>
#include <string.h>

#include <utility>

#include "math/trig.h"

namespace {

// Rows 0-2 from a 3x4 matrix, row 3 = (0, 0, 0, 1).
void FromMatrix3x4(const Matrix3x4& rows, Matrix4x4& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = rows[r][c];
    out[3][0] = out[3][1] = out[3][2] = 0.0f;
    out[3][3] = 1.0f;
}

// Row 3 is dropped, so the result stands for the same transform only when that row is (0, 0, 0,
// 1).
void ToMatrix3x4(const Matrix4x4& source, Matrix3x4& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = source[r][c];
}

Matrix4x4 AxisRotation(const Vec3& axis, float sine, float cosine)
{
    Matrix3x4 rotation;
    Matrix3x4FromAxisSinCos(axis, sine, cosine, rotation);
    Matrix4x4 out;
    FromMatrix3x4(rotation, out);
    return out;
}

// Uses the 3x3 part only; translation and row 3 play no role. The result is complete before the
// caller assigns it, so out = RotationTimes(m, v) works even when out and v are the same vector.
Vec3 RotationTimes(const Matrix4x4& m, const Vec3& v)
{
    return Vec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

}  // namespace

// --- Construction ---------------------------------------------------------------

void Matrix4x4Identity(Matrix4x4& out)
{
    memset(&out, 0, sizeof(out));
    out[0][0] = out[1][1] = out[2][2] = out[3][3] = 1.0f;
}

void Matrix4x4Translation(Matrix4x4& out, const Vec3& translation)
{
    Matrix4x4TranslationFromFloats(out, translation.x, translation.y, translation.z);
}

// Builds on the identity, so the rest of the matrix is defined before column 3 is filled in.
Matrix4x4& Matrix4x4TranslationFromFloats(Matrix4x4& out, float x, float y, float z)
{
    Matrix4x4Identity(out);
    out[0][3] = x;
    out[1][3] = y;
    out[2][3] = z;
    return out;
}

Matrix4x4& Matrix4x4Scale(Matrix4x4& out, const Vec3& scale)
{
    return Matrix4x4ScaleFromFloats(out, scale.x, scale.y, scale.z);
}

Matrix4x4& Matrix4x4ScaleFromFloats(Matrix4x4& out, float x, float y, float z)
{
    memset(&out, 0, sizeof(out));
    out[0][0] = x;
    out[1][1] = y;
    out[2][2] = z;
    out[3][3] = 1.0f;
    return out;
}

void Matrix4x4FromAxisAngle(Matrix4x4& out, const Vec3& axis, float degrees)
{
    Matrix3x4 rotation;
    Matrix3x4FromAxisAngle(axis, degrees, rotation);
    FromMatrix3x4(rotation, out);
}

void Matrix4x4RotationZ(Matrix4x4& out, float degrees)
{
    float s, c;
    SinCos(degrees * kDegreesToRadiansDouble, s, c);
    memset(&out, 0, sizeof(out));
    // Counter-clockwise about +z: at 90 degrees c is 0 and s is 1, so (1, 0, 0) goes to column 0,
    // which is (0, 1, 0).
    out[0][0] = c;
    out[0][1] = -s;
    out[1][0] = s;
    out[1][1] = c;
    out[2][2] = 1.0f;
    out[3][3] = 1.0f;
}

void Matrix4x4FromAnglesAndOrigin(Matrix4x4& out, const Vec3& origin, const EulerAngles& angles)
{
    Matrix3x4 rotation;
    // The 3x4 routine takes the angles first and the origin second, the reverse of this function's
    // own order.
    Matrix3x4FromAnglesAndOrigin(angles, origin, rotation);
    FromMatrix3x4(rotation, out);
}

void Matrix4x4FromAngles(const EulerAngles& angles, Matrix4x4& out)
{
    Matrix4x4FromAnglesAndOrigin(out, Vec3(0, 0, 0), angles);
}

void Matrix4x4RotationBetween(Matrix4x4& out, const Vec3& from, const Vec3& to)
{
    const double cosine = double(from.x) * to.x + double(from.y) * to.y + double(from.z) * to.z;
    // A cosine above 0.999, about 2.5 degrees or less between the vectors, counts as parallel.
    // There the cross product is too short to give a dependable axis. Together with the opposite
    // case below, this also keeps the argument of acos inside its domain.
    if (cosine - 1.0 > -0.001)
    {
        Matrix4x4Identity(out);
        return;
    }
    Vec3 axis;
    float degrees;
    if (1.0 + cosine < 0.001)
    {
        // Nearly opposite: any perpendicular axis will do; take the one built
        // from the axis along which to is smallest, made perpendicular to to.
        int smallest = fabsf(to.y) < fabsf(to.x) ? 1 : 0;
        // For to = (0.9, 0.1, 0.4) the first test picks y and this one keeps it, since 0.4 is not
        // below 0.1. The smallest component of a unit vector is at most about 0.58, so the chosen
        // axis is never parallel to to.
        if (fabsf(to.z) < fabsf(to[smallest]))
            smallest = 2;
        Vec3 unit(0, 0, 0);
        unit[smallest] = 1.0f;
        // Subtracting the part of unit that lies along to leaves a vector perpendicular to it;
        // this relies on to having length 1. A half turn about such an axis carries -to onto to.
        axis = unit - to * Vec3Dot(to, unit);
        degrees = 180.0f;
    }
    else
    {
        Vec3Cross(from, to, axis);
        degrees = static_cast<float>(RadiansTimes180OverPi(acos(cosine)));
    }
    // Neither branch yields a unit axis: the cross product has the length of the sine, and the
    // projected axis is shorter than 1 unless to has no part along it. The axis-angle routine does
    // not normalise, so it must happen here.
    NormalizeVec3(axis);
    Matrix4x4FromAxisAngle(out, axis, degrees);
}

void Matrix4x4ToAngles(const Matrix4x4& m, EulerAngles& out)
{
    Matrix3x4 rows;
    ToMatrix3x4(m, rows);
    Matrix3x4ToAngles(rows, out);
}

// --- Construction by value ------------------------------------------------------

Matrix4x4 Matrix4x4IdentityValue()
{
    Matrix4x4 out;
    Matrix4x4Identity(out);
    return out;
}

Matrix4x4 Matrix4x4TranslationValue(const Vec3& translation)
{
    Matrix4x4 out;
    Matrix4x4Translation(out, translation);
    return out;
}

Matrix4x4 Matrix4x4ScaleValue(const Vec3& scale)
{
    Matrix4x4 out;
    Matrix4x4Scale(out, scale);
    return out;
}

Matrix4x4 Matrix4x4FromAxisAngleValue(const Vec3& axis, float degrees)
{
    float s, c;
    SinCos(degrees * kDegreesToRadiansDouble, s, c);
    return AxisRotation(axis, s, c);
}

Matrix4x4 Matrix4x4RotationBetweenValue(const Vec3& from, const Vec3& to)
{
    Vec3 axis;
    Vec3Cross(from, to, axis);
    // For unit inputs the cross product's length is the sine of the angle and the dot product its
    // cosine, so no angle is ever computed. Inputs of other lengths would scale both and spoil the
    // rotation.
    const float sine = Vec3Length(axis);
    // Written as a negation so that a not-a-number length also returns the identity instead of
    // reaching the division.
    if (!(sine > 0.0f))
        return Matrix4x4IdentityValue();
    axis *= 1.0f / sine;
    return AxisRotation(axis, sine, Vec3Dot(from, to));
}

Matrix4x4 Matrix4x4FromAnglesAndOriginValue(const Vec3& origin, const EulerAngles& angles)
{
    Matrix4x4 out;
    Matrix4x4FromAnglesAndOrigin(out, origin, angles);
    return out;
}

Matrix4x4 Matrix4x4FromAnglesValue(const EulerAngles& angles)
{
    Matrix4x4 out;
    Matrix4x4FromAngles(angles, out);
    return out;
}

Matrix4x4 Matrix4x4ReflectionValue(const Vec4& plane)
{
    const Vec3 n(plane.x, plane.y, plane.z);
    // The plane is the set of points with dot(n, p) = w, so for a unit normal n * w is its point
    // nearest the origin.
    const Vec3 onPlane = n * plane.w;
    Matrix4x4 mirror = Matrix4x4IdentityValue();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            mirror[r][c] -= 2.0f * n[r] * n[c];
    // Move the plane to the origin, mirror, move back.
    return Matrix4x4ProductValue(Matrix4x4TranslationValue(onPlane),
                                 Matrix4x4ProductValue(mirror, Matrix4x4TranslationValue(-onPlane)));
}

Matrix4x4 Matrix4x4ProjectOntoPlaneValue(const Vec3& light, const Vec4& plane)
{
    // Signed distance of the light from the plane, scaled by the normal's length.
    const float lightSide = light.x * plane.x + light.y * plane.y + light.z * plane.z - plane.w;
    const float lightPoint[4] = {light.x, light.y, light.z, 1.0f};
    const float planeRow[4] = {plane.x, plane.y, plane.z, -plane.w};
    Matrix4x4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = (i == j ? lightSide : 0.0f) - lightPoint[i] * planeRow[j];
    return out;
}

// --- Copy, compare, multiply --------------------------------------------------------

void Matrix4x4Copy(Matrix4x4& destination, const Matrix4x4& source)
{
    // Unlike memcpy, memmove allows source and destination to be the same matrix.
    memmove(&destination, &source, sizeof(destination));
}

void Matrix4x4CopyIfDistinct(const Matrix4x4& source, Matrix4x4& destination)
{
    if (&source != &destination)
        memcpy(&destination, &source, sizeof(destination));
}

bool Matrix4x4Equal(const Matrix4x4& a, const Matrix4x4& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

namespace {

// out must be neither a nor b.
void MultiplyInto(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
}

}  // namespace

void Matrix4x4Multiply(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out)
{
    // An operand that is also the output is copied first.
    Matrix4x4 leftCopy, rightCopy;
    const Matrix4x4* left = &a;
    const Matrix4x4* right = &b;
    // Both operands are tested separately, so squaring a matrix into itself makes two copies. Both
    // must be taken before MultiplyInto writes its first element.
    if (left == &out)
    {
        Matrix4x4CopyIfDistinct(a, leftCopy);
        left = &leftCopy;
    }
    if (right == &out)
    {
        Matrix4x4CopyIfDistinct(b, rightCopy);
        right = &rightCopy;
    }
    MultiplyInto(*left, *right, out);
}

void Matrix4x4Product(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out)
{
    // The product is finished in a separate value before out is assigned, which permits aliasing
    // without the address tests of Matrix4x4Multiply.
    out = Matrix4x4ProductValue(a, b);
}

Matrix4x4 Matrix4x4ProductValue(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 out;
    MultiplyInto(a, b, out);
    return out;
}

// --- Inversion ------------------------------------------------------------------------

bool Matrix4x4InvertGaussJordan(const Matrix4x4& source, Matrix4x4& out)
{
    // Each row is the source row followed by the identity row; rows are
    // reordered through the permutation, never moved.
    float rows[4][8];
    // order[i] is the index of the row serving as row i of the elimination. Swapping two entries
    // here replaces swapping eight floats.
    int order[4] = {0, 1, 2, 3};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // All input is copied before any output is written, so out may be the source, and a
            // failure leaves out as it was.
            rows[r][c] = source[r][c];
            rows[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    }

    for (int i = 0; i < 4; ++i)
    {
        // Partial pivoting: the largest magnitude in column i wins, and it
        // must exceed 1e-6.
        float largest = 1e-6f;
        int pivotPosition = -1;
        for (int j = i; j < 4; ++j)
        {
            const float magnitude = fabsf(rows[order[j]][i]);
            // The limit is absolute, not relative to the matrix's size: a pure scale of 1e-7 along
            // x is refused although it has an inverse. A not-a-number entry fails the comparison
            // and is never chosen as pivot.
            if (magnitude > largest)
            {
                largest = magnitude;
                pivotPosition = j;
            }
        }
        if (pivotPosition < 0)
            return false;
        const int swap = order[i];
        order[i] = order[pivotPosition];
        order[pivotPosition] = swap;

        float* pivot = rows[order[i]];
        const float reciprocal = 1.0f / pivot[i];
        for (int c = 0; c < 8; ++c)
            pivot[c] *= reciprocal;
        // Multiplying by the rounded reciprocal may miss 1 slightly, so the exact value is stored;
        // the zero stored after each elimination step serves the same purpose.
        pivot[i] = 1.0f;

        // Clears column i in the rows above the pivot as well as below, so the left half ends as
        // the identity and no back substitution is needed.
        for (int k = 0; k < 4; ++k)
        {
            if (k == i)
                continue;
            float* row = rows[order[k]];
            const float factor = row[i];
            for (int c = 0; c < 8; ++c)
                row[c] -= pivot[c] * factor;
            row[i] = 0.0f;
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = rows[order[r]][c + 4];
    return true;
}

bool Matrix4x4TryInvert(const Matrix4x4& source, Matrix4x4& out)
{
    return Matrix4x4InvertGaussJordan(source, out);
}

void Matrix4x4InvertRigid(const Matrix4x4& source, Matrix4x4& out)
{
    const Matrix4x4 m = source;
    Matrix4x4 inverse;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse[r][c] = m[c][r];
    Vec3 translation;
    // Only the 3x3 part of inverse is read here, and it has just been filled; the rest is still
    // unset. For a quarter turn about z with translation (3, 0, 0), the inverse translation is (0,
    // 3, 0).
    Matrix4x4RotateVec3(inverse, Vec3(-m[0][3], -m[1][3], -m[2][3]), translation);
    for (int r = 0; r < 3; ++r)
        inverse[r][3] = translation[r];
    inverse[3][0] = inverse[3][1] = inverse[3][2] = 0.0f;
    inverse[3][3] = 1.0f;
    out = inverse;
}

Matrix4x4 Matrix4x4InvertRigidValue(const Matrix4x4& source)
{
    Matrix4x4 out;
    Matrix4x4InvertRigid(source, out);
    return out;
}

bool Matrix4x4InvertTranspose(const Matrix4x4& source, Matrix4x4& out)
{
    // A singular matrix has no normal transform; hand back the identity
    // rather than whatever out held before.
    if (!Matrix4x4InvertGaussJordan(source, out))
    {
        Matrix4x4Identity(out);
        return false;
    }
    // Relies on the in-place branch of Matrix4x4Transpose, since out already holds the inverse.
    Matrix4x4Transpose(out, out);
    return true;
}

bool Matrix3x4InvertTranspose(const Matrix3x4& source, Matrix3x4& out)
{
    Matrix4x4 extended, inverseTranspose;
    FromMatrix3x4(source, extended);
    const bool inverted = Matrix4x4InvertTranspose(extended, inverseTranspose);
    // Transposing moves the inverse's translation into row 3, which is dropped here, so the
    // source's translation does not affect the result. A scale of (2, 1, 1) yields (0.5, 1, 1).
    ToMatrix3x4(inverseTranspose, out);
    out[0][3] = out[1][3] = out[2][3] = 0.0f;
    return inverted;
}

bool IntersectThreePlanes(const Vec4& a, const Vec4& b, const Vec4& c, Vec3& out)
{
    // Each row times (p, 1) gives p's distance from that plane, so the wanted point satisfies
    // planes * (p, 1) = (0, 0, 0, 1). The solution is therefore column 3 of the inverse: x = 1, y
    // = 2 and z = 3 give (1, 2, 3). Normals lying in one common plane also leave no usable pivot,
    // even when no two are parallel.
    const Matrix4x4 planes = {{{a.x, a.y, a.z, -a.w}, {b.x, b.y, b.z, -b.w}, {c.x, c.y, c.z, -c.w}, {0, 0, 0, 1}}};
    Matrix4x4 inverse;
    if (!Matrix4x4InvertGaussJordan(planes, inverse))
        return false;
    out = Vec3(inverse[0][3], inverse[1][3], inverse[2][3]);
    return true;
}

// --- Transposes and columns -------------------------------------------------------------

void Matrix4x4Transpose(const Matrix4x4& source, Matrix4x4& out)
{
    if (&source == &out)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = r + 1; c < 4; ++c)
                std::swap(out[r][c], out[c][r]);
        return;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = source[c][r];
}

Matrix4x4 Matrix4x4TransposeValue(const Matrix4x4& source)
{
    Matrix4x4 out;
    Matrix4x4Transpose(source, out);
    return out;
}

Matrix4x4 Matrix4x4TransposeRotationValue(const Matrix4x4& source)
{
    // Starting from a copy keeps the translation and row 3, so even for a rigid matrix this is the
    // inverse only when the translation is zero.
    Matrix4x4 out = source;
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
            std::swap(out[r][c], out[c][r]);
    return out;
}

Vec3 Matrix4x4ColumnScales(const Matrix4x4& source)
{
    Vec3 scales;
    for (int c = 0; c < 3; ++c)
        scales[c] = sqrtf(source[0][c] * source[0][c] + source[1][c] * source[1][c] + source[2][c] * source[2][c]);
    return scales;
}

Matrix4x4 Matrix4x4ScaleColumnsValue(const Matrix4x4& source, const Vec3& scale)
{
    Matrix4x4 out = source;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = source[r][c] * scale[c];
    out[3][3] = 1.0f;
    return out;
}

Matrix4x4 Matrix4x4NormalizeColumnsValue(const Matrix4x4& source)
{
    Matrix4x4 out = source;
    for (int c = 0; c < 3; ++c)
    {
        Vec3 column(source[0][c], source[1][c], source[2][c]);
        NormalizeVec3(column);
        for (int r = 0; r < 3; ++r)
            out[r][c] = column[r];
    }
    out[3][0] = out[3][1] = out[3][2] = 0.0f;
    out[3][3] = 1.0f;
    return out;
}

bool Matrix4x4IsOrthonormal(const Matrix4x4& source)
{
    const Vec3 rows[3] = {Vec3(source[0][0], source[0][1], source[0][2]),
                          Vec3(source[1][0], source[1][1], source[1][2]),
                          Vec3(source[2][0], source[2][1], source[2][2])};
    for (const Vec3& row : rows)
    {
        // The negated comparison rejects a not-a-number length too. Handedness is not tested: a
        // mirror such as diag(1, 1, -1) passes, and column 3 and row 3 are not looked at.
        if (!(fabsf(Vec3Length(row) - 1.0f) <= 0.01f))
            return false;
    }
    return fabsf(Vec3Dot(rows[0], rows[1])) < 0.01f && fabsf(Vec3Dot(rows[0], rows[2])) < 0.01f &&
           fabsf(Vec3Dot(rows[1], rows[2])) < 0.01f;
}

// --- Transforming vectors and planes -------------------------------------------------

void Matrix4x4TransformVec4(const Matrix4x4& m, const Vec4& v, Vec4& out)
{
    // The copy matters when out is v, because each output component needs all four inputs.
    const Vec4 in = v;
    for (int r = 0; r < 4; ++r)
        out[r] = m[r][0] * in.x + m[r][1] * in.y + m[r][2] * in.z + m[r][3] * in.w;
}

void Matrix4x4TransformPointToVec4(const Matrix4x4& m, const Vec3& point, Vec4& out)
{
    Matrix4x4TransformVec4(m, Vec4(point.x, point.y, point.z, 1.0f), out);
}

void Matrix4x4TransformPointProjective(const Matrix4x4& m, const Vec3& point, Vec3& out)
{
    Vec4 homogeneous;
    Matrix4x4TransformPointToVec4(m, point, homogeneous);
    // Only an exact zero is special. A negative w is divided through like any other, which flips
    // the signs of x, y and z.
    const float scale = homogeneous.w != 0.0f ? 1.0f / homogeneous.w : 0.0f;
    out = Vec3(homogeneous.x * scale, homogeneous.y * scale, homogeneous.z * scale);
}

void Matrix4x4TransformDirectionProjective(const Matrix4x4& m, const Vec3& direction, Vec3& out)
{
    const Vec3 v = direction;
    // The direction enters with w = 0, so column 3 drops out and g is the resulting w. The
    // quotient is the point toward which lines in this direction converge. An affine m has g = 0
    // for finite directions and so yields the zero vector.
    const float g = m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z;
    if (g == 0.0f)
    {
        out = Vec3(0, 0, 0);
        return;
    }
    out = RotationTimes(m, v) * (1.0f / g);
}

void Matrix4x4RotateVec3(const Matrix4x4& m, const Vec3& v, Vec3& out)
{
    out = RotationTimes(m, v);
}

// Multiplies by the transpose of the 3x3 part, which undoes the rotation only if that part is
// orthonormal.
void Matrix4x4InverseRotateVec3(const Matrix4x4& m, const Vec3& v, Vec3& out)
{
    const Vec3 in = v;
    out = Vec3(m[0][0] * in.x + m[1][0] * in.y + m[2][0] * in.z, m[0][1] * in.x + m[1][1] * in.y + m[2][1] * in.z,
               m[0][2] * in.x + m[1][2] * in.y + m[2][2] * in.z);
}

void Matrix4x4TransposeTransformVec4(const Matrix4x4& m, const Vec4& v, Vec4& out)
{
    const Vec4 in = v;
    for (int c = 0; c < 4; ++c)
        out[c] = m[0][c] * in.x + m[1][c] * in.y + m[2][c] * in.z + m[3][c] * in.w;
}

void Matrix4x4TransformPlane(const Matrix4x4& m, const Vec4& plane, Vec4& out)
{
    out = Matrix4x4TransformPlaneValue(m, plane);
}

Vec4 Matrix4x4TransformPlaneValue(const Matrix4x4& m, const Vec4& plane)
{
    const Vec3 normal = RotationTimes(m, Vec3(plane.x, plane.y, plane.z));
    const Vec3 translation(m[0][3], m[1][3], m[2][3]);
    // The plane's point n * w moves to normal * w + translation, and its dot product with the new
    // normal is the new distance. Normal z at distance 5 moved by (0, 0, 2) gives 7. The squared
    // length keeps the plane equation right under uniform scale: doubling gives normal (0, 0, 2)
    // and distance 20, the plane z = 10.
    const float distance = Vec3LengthSqr(normal) * plane.w + Vec3Dot(normal, translation);
    return Vec4(normal.x, normal.y, normal.z, distance);
}
