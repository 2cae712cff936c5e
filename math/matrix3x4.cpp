/*
 * Builds, multiplies, inverts and applies transforms of three rows by four columns, where columns
 * 0 to 2 hold the images of the axes and column 3 the translation. Vectors are columns, so the
 * product of a and b applies b first. The products exist as scalar loops and, under SSE, as
 * four-lane code that keeps the same order of operations. The inverse functions use the transpose
 * in place of a true inverse, so they need a rotation without scale or shear. The box functions
 * all go through one helper that moves the centre and recomputes the half extent.
 */
#include "math/matrix3x4.h"

#include <math.h>
#include <string.h>

#include <utility>

#include "math/trig.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#define CW_MATH_SSE 1
#else
#define CW_MATH_SSE 0
#endif

// --- Construction and access -------------------------------------------------

void Matrix3x4Identity(Matrix3x4& out)
{
    // Zero bytes read as 0.0f, so only the diagonal is left to fill and the translation stays 0.
    memset(&out, 0, sizeof(out));
    out[0][0] = out[1][1] = out[2][2] = 1.0f;
}

void Matrix3x4Scale(float sx, float sy, float sz, Matrix3x4& out)
{
    memset(&out, 0, sizeof(out));
    out[0][0] = sx;
    out[1][1] = sy;
    out[2][2] = sz;
}

void Matrix3x4FromColumns(Matrix3x4& out, const Vec3& origin, const Vec3& xAxis, const Vec3& yAxis,
                          const Vec3& zAxis)
{
    Matrix3x4SetColumn(xAxis, 0, out);
    Matrix3x4SetColumn(yAxis, 1, out);
    Matrix3x4SetColumn(zAxis, 2, out);
    Matrix3x4SetColumn(origin, 3, out);
}

void Matrix3x4Copy(const Matrix3x4& source, Matrix3x4& destination)
{
    // memmove, unlike memcpy, allows the source and the destination to be the same matrix.
    memmove(&destination, &source, sizeof(destination));
}

void Matrix3x4GetColumn(const Matrix3x4& matrix, int column, Vec3& out)
{
    out.x = matrix[0][column];
    out.y = matrix[1][column];
    out.z = matrix[2][column];
}

void Matrix3x4SetColumn(const Vec3& value, int column, Matrix3x4& matrix)
{
    matrix[0][column] = value.x;
    matrix[1][column] = value.y;
    matrix[2][column] = value.z;
}

void Matrix3x4ToBasisVectors(const Matrix3x4& matrix, Vec3& forward, Vec3& right, Vec3& up)
{
    Matrix3x4GetColumn(matrix, 0, forward);
    Matrix3x4GetColumn(matrix, 1, right);
    // Column 1 points left, so it is negated to give right; Matrix3x4FromForward makes the
    // opposite change when it stores its basis.
    right = -right;
    Matrix3x4GetColumn(matrix, 2, up);
}

bool Matrix3x4NearlyEqual(const Matrix3x4& a, const Matrix3x4& b, float tolerance)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // A difference of exactly the tolerance still passes, and the translation is held to
            // the same tolerance as the rotation.
            if (fabs(static_cast<double>(a[r][c] - b[r][c])) > tolerance)
                return false;
        }
    }
    return true;
}

// Swaps the three pairs across the diagonal, which inverts a pure rotation. The translation column
// keeps its old value, whereas Matrix3x4TransposeRotation sets it to 0.
Matrix3x4& Matrix3x4TransposeRotationInPlace(Matrix3x4& matrix)
{
    std::swap(matrix[0][1], matrix[1][0]);
    std::swap(matrix[0][2], matrix[2][0]);
    std::swap(matrix[1][2], matrix[2][1]);
    return matrix;
}

void Matrix3x4TransposeRotation(const Matrix3x4& source, Matrix3x4& out)
{
    // The out matrix must not be the source: out[0][1] is written in the first pass, and the
    // second pass still needs source[0][1].
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[r][c] = source[c][r];
        out[r][3] = 0.0f;
    }
}

// --- Products ------------------------------------------------------------------
//
// Every four-lane product row is w0*row0 + (w1*row1 + w2*row2), plus a
// translation term added last. The scalar twins below perform exactly these
// lane operations in this order, which is what makes the forms agree bit for
// bit (the +0 in lanes 0..2 matters: it turns a -0 sum into +0).

namespace mathscalar {

namespace {

// Makes one result row as the weighted sum of three rows. The brackets fix the rounding order and
// must match the four-lane version. A null translation skips the last addition altogether, so a -0
// sum stays -0.
void CombineRows(const float weights[3], const float (&rows)[3][4], const float translation[4],
                 float out[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const float sum = weights[0] * rows[0][lane] + (weights[1] * rows[1][lane] + weights[2] * rows[2][lane]);
        out[lane] = translation ? sum + translation[lane] : sum;
    }
}

}  // namespace

void Matrix3x4Concat(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
    // The copies let out be a or b, since rows are written while both inputs are still needed.
    const Matrix3x4 left = a;
    const Matrix3x4 right = b;
    for (int r = 0; r < 3; ++r)
    {
        // The left translation enters lane 3 only, as if b had a fourth row (0, 0, 0, 1). With
        // identity rotations and x translations of 5 in a and 2 in b, out[0][3] is 1 * 2 + 0 + 5 =
        // 7.
        const float translation[4] = {0.0f, 0.0f, 0.0f, left[r][3]};
        CombineRows(left[r], right.m, translation, out[r]);
    }
}

// Uses only the 3x3 part of m and ignores its translation, but turns the source's translation
// along with its axes. A quarter turn about z moves a source translation of (1, 0, 0) to (0, 1,
// 0).
void Matrix3x4PreRotate(const Matrix3x4& m, const Matrix3x4& source, Matrix3x4& out)
{
    const Matrix3x4 rotation = m;
    const Matrix3x4 rows = source;
    for (int r = 0; r < 3; ++r)
        CombineRows(rotation[r], rows.m, nullptr, out[r]);
}

}  // namespace mathscalar

#if CW_MATH_SSE

namespace {

// These instructions need an address that is a multiple of 16; any other address faults.
struct AlignedAccess
{
    static __m128 Load(const float* p) { return _mm_load_ps(p); }
    static void Store(float* p, __m128 v) { _mm_store_ps(p, v); }
};

struct UnalignedAccess
{
    static __m128 Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, __m128 v) { _mm_storeu_ps(p, v); }
};

// Four-lane twin of the scalar row sum: each weight is spread over all lanes, and the second and
// third products are added before the first joins them. Regrouping the sum could change the last
// bit of a result.
inline __m128 CombineRows(const float* weights, __m128 row0, __m128 row1, __m128 row2)
{
    const __m128 first = _mm_mul_ps(_mm_set1_ps(weights[0]), row0);
    const __m128 rest = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(weights[1]), row1),
                                   _mm_mul_ps(_mm_set1_ps(weights[2]), row2));
    return _mm_add_ps(first, rest);
}

// Access picks the load and store instructions at compile time, so both products share one body
// and cannot drift apart in their arithmetic.
template <class Access>
void ConcatRows(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
    // All of b is in registers, and each row of a is read before its row of
    // out is written, so out may be a or b.
    const __m128 row0 = Access::Load(b[0]);
    const __m128 row1 = Access::Load(b[1]);
    const __m128 row2 = Access::Load(b[2]);
    for (int r = 0; r < 3; ++r)
    {
        // _mm_set_ps takes the highest lane first, so a[r][3] lands in lane 3, the translation
        // column.
        const __m128 translation = _mm_set_ps(a[r][3], 0.0f, 0.0f, 0.0f);
        Access::Store(out[r], _mm_add_ps(CombineRows(a[r], row0, row1, row2), translation));
    }
}

// The rotation is passed as twelve floats in row order, hence the step of 4 per row. All source
// rows are loaded before the first store, so out may be the source, but the rotation must not
// overlap out.
void PreRotateAligned(const float* rotation, const Matrix3x4& source, Matrix3x4& out)
{
    const __m128 row0 = _mm_load_ps(source[0]);
    const __m128 row1 = _mm_load_ps(source[1]);
    const __m128 row2 = _mm_load_ps(source[2]);
    for (int r = 0; r < 3; ++r)
        _mm_store_ps(out[r], CombineRows(rotation + 4 * r, row0, row1, row2));
}

}  // namespace

void Matrix3x4Concat(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
    ConcatRows<UnalignedAccess>(a, b, out);
}

// All three matrices must start on a 16-byte boundary; each row is 16 bytes long, so the later
// rows are then aligned too.
void Matrix3x4ConcatAligned(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
    ConcatRows<AlignedAccess>(a, b, out);
}

// Both array and out must be 16-byte aligned, and out may be array itself. The result points just
// past the last matrix read; a count of zero or less writes nothing and returns array.
const Matrix3x4* Matrix3x4ArrayPreRotate(const Matrix3x4* array, int count, const Matrix3x4& m,
                                         Matrix3x4* out)
{
    const Matrix3x4 rotation = m;  // m may lie inside the array or out
    for (int i = 0; i < count; ++i)
        PreRotateAligned(&rotation[0][0], array[i], out[i]);
    return array + (count > 0 ? count : 0);
}

#else  // no SSE: the scalar twins are the routines

void Matrix3x4Concat(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
    mathscalar::Matrix3x4Concat(a, b, out);
}

void Matrix3x4ConcatAligned(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
    mathscalar::Matrix3x4Concat(a, b, out);
}

const Matrix3x4* Matrix3x4ArrayPreRotate(const Matrix3x4* array, int count, const Matrix3x4& m,
                                         Matrix3x4* out)
{
    const Matrix3x4 rotation = m;
    for (int i = 0; i < count; ++i)
        mathscalar::Matrix3x4PreRotate(rotation, array[i], out[i]);
    return array + (count > 0 ? count : 0);
}

#endif

void Matrix3x3Multiply(const Matrix3x3& a, const Matrix3x3& b, Matrix3x3& out)
{
    // Results go straight into out, so it must be neither a nor b: out[0][0] is stored before
    // a[0][0] is read again for out[0][1].
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
}

// If p' = R * p + t, then p = Rt * p' - Rt * t, with Rt the transpose of R. This holds only while
// the columns of R are perpendicular and of unit length. Without rotation, a translation of (5, 0,
// 0) becomes (-5, 0, 0).
void Matrix3x4InvertRigid(const Matrix3x4& source, Matrix3x4& out)
{
    // Read everything first: out may be the source.
    const Matrix3x4 m = source;
    const Vec3 t(m[0][3], m[1][3], m[2][3]);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[r][c] = m[c][r];
        out[r][3] = -(m[0][r] * t.x + m[1][r] * t.y + m[2][r] * t.z);
    }
}

// --- Point and direction transforms ------------------------------------------

void Matrix3x4TransformPoint(const Vec3& point, const Matrix3x4& m, Vec3& out)
{
    // The copy lets out be the same vector as point; otherwise the new x would feed into y and z.
    const Vec3 p = point;
    out.x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
    out.y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
    out.z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
}

void Matrix3x4InverseTransformPoint(const Vec3& point, const Matrix3x4& m, Vec3& out)
{
    // The translation must come off before the transposed rotation is applied, the reverse of the
    // forward order. Holding the difference in a local also lets out be the point.
    const Vec3 d(point.x - m[0][3], point.y - m[1][3], point.z - m[2][3]);
    out.x = m[0][0] * d.x + m[1][0] * d.y + m[2][0] * d.z;
    out.y = m[0][1] * d.x + m[1][1] * d.y + m[2][1] * d.z;
    out.z = m[0][2] * d.x + m[1][2] * d.y + m[2][2] * d.z;
}

// Leaves out the translation, as suits directions, which have no position.
void Matrix3x4RotateVec3(const Vec3& v, const Matrix3x4& m, Vec3& out)
{
    const Vec3 in = v;
    out.x = m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z;
    out.y = m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z;
    out.z = m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z;
}

void Matrix3x4InverseRotateVec3(const Vec3& v, const Matrix3x4& m, Vec3& out)
{
    const Vec3 in = v;
    out.x = m[0][0] * in.x + m[1][0] * in.y + m[2][0] * in.z;
    out.y = m[0][1] * in.x + m[1][1] * in.y + m[2][1] * in.z;
    out.z = m[0][2] * in.x + m[1][2] * in.y + m[2][2] * in.z;
}

// Positive angles turn +x toward +y: at 90 degrees (1, 0, 0) becomes (0, 1, 0), up to rounding.
void RotateVec3AboutZ(const Vec3& v, float degrees, Vec3& out)
{
    const Vec3 in = v;
    float sine, cosine;
    SinCosDegrees(degrees, sine, cosine);
    out.x = in.x * cosine - in.y * sine;
    out.y = in.x * sine + in.y * cosine;
    out.z = in.z;
}

// --- Axis rotation and bases -------------------------------------------------

void Matrix3x4FromAxisAngle(const Vec3& axis, float degrees, Matrix3x4& out)
{
    float s, c;
    SinCosDegreesPrecise(degrees, s, c);
    Matrix3x4FromAxisSinCos(axis, s, c, out);
}

// The axis must have unit length, and s and c must belong to the same angle. The s terms have
// opposite signs across the diagonal, which sets the direction of the turn: for the z axis with s
// = 1 and c = 0, out[1][0] is 1 and out[0][1] is -1, so +x goes to +y.
void Matrix3x4FromAxisSinCos(const Vec3& axis, float s, float c, Matrix3x4& out)
{
    const float x = axis.x, y = axis.y, z = axis.z;
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float t = 1.0f - c;

    out[0][0] = xx + (1.0f - xx) * c;
    out[1][0] = xy * t + z * s;
    out[2][0] = xz * t - y * s;

    out[0][1] = xy * t - z * s;
    out[1][1] = yy + (1.0f - yy) * c;
    out[2][1] = yz * t + x * s;

    out[0][2] = xz * t + y * s;
    out[1][2] = yz * t - x * s;
    out[2][2] = zz + (1.0f - zz) * c;

    out[0][3] = out[1][3] = out[2][3] = 0.0f;
}

// Expects a unit forward; right and up must be separate from it, because forward is read again
// after right is written.
void Vec3PerpendicularBasis(const Vec3& forward, Vec3& right, Vec3& up)
{
    // A forward along z has no usable cross product with the z axis, so right is fixed instead.
    // For (0, 0, 1) this gives right (0, -1, 0) and up (-1, 0, 0).
    if (fabs(static_cast<double>(forward.x)) < 1e-6 && fabs(static_cast<double>(forward.y)) < 1e-6)
    {
        right = Vec3(0.0f, -1.0f, 0.0f);
        up = Vec3(-forward.z, 0.0f, 0.0f);
        return;
    }
    Vec3Cross(forward, Vec3(0.0f, 0.0f, 1.0f), right);
    NormalizeVec3(right);
    Vec3Cross(right, forward, up);
    NormalizeVec3(up);
}

// Forward is stored as given, so its length carries into column 0, and the translation column is
// not written. A forward of (1, 0, 0) yields right (0, -1, 0) and up (0, 0, 1), hence an identity
// rotation.
void Matrix3x4FromForward(const Vec3& forward, Matrix3x4& out)
{
    Vec3 right, up;
    Vec3PerpendicularBasis(forward, right, up);
    Matrix3x4SetColumn(forward, 0, out);
    Matrix3x4SetColumn(-right, 1, out);
    Matrix3x4SetColumn(up, 2, out);
}

void Vec3AnyPerpendicular(const Vec3& normal, Vec3& out)
{
    const Vec3 n = normal;
    Vec3 v(n.y * n.y * (1.0f - n.z) + n.z, 0.0f, -n.x);
    // The seed vanishes for normals near (0, 0.656, -0.755) (n.x = 0 and
    // z^3 - z^2 + 1 = 0); there n.x is about 0, so +x is itself perpendicular.
    if (NormalizeVec3(v) < 1e-4f)
        v = Vec3(1.0f, 0.0f, 0.0f);
    // Removing the part of v along n makes it perpendicular, provided n has unit length. The step
    // shortens v, so it is normalized again.
    v -= n * Vec3Dot(v, n);
    NormalizeVec3(v);
    out = v;
}

// --- Boxes and planes ---------------------------------------------------------

namespace {

struct BoxCentreExtent
{
    Vec3 centre;
    Vec3 extent;
};

BoxCentreExtent CentreAndExtent(const Vec3& mins, const Vec3& maxs)
{
    BoxCentreExtent box;
    // A box from (0, 0, 0) to (4, 2, 2) gets centre (2, 1, 1) and half extent (2, 1, 1).
    box.centre = (mins + maxs) * 0.5f;
    box.extent = maxs - box.centre;
    return box;
}

// Half extent of the box after the 3x3 part (or its transpose) acts on it.
Vec3 RotatedExtent(const Matrix3x4& m, const Vec3& e, bool transposed)
{
    Vec3 out;
    // Taking absolute values picks the corner that reaches furthest along each output axis,
    // without visiting all eight. A half extent of (1, 1, 0) turned by 45 degrees about z reaches
    // 0.707 + 0.707 = 1.414 in x.
    for (int r = 0; r < 3; ++r)
    {
        const float m0 = transposed ? m[0][r] : m[r][0];
        const float m1 = transposed ? m[1][r] : m[r][1];
        const float m2 = transposed ? m[2][r] : m[r][2];
        out[r] = fabsf(m0 * e.x) + fabsf(m1 * e.y) + fabsf(m2 * e.z);
    }
    return out;
}

using CentreTransform = void (*)(const Vec3&, const Matrix3x4&, Vec3&);

// The function and the flag must agree: inverse transforms go with transposed = true, or the
// centre and the extent would turn in opposite directions. Outputs are written last, so they may
// be the input corners.
void TransformBoxWith(CentreTransform transformCentre, bool transposed, const Matrix3x4& m, const Vec3& mins,
                      const Vec3& maxs, Vec3& outMins, Vec3& outMaxs)
{
    const BoxCentreExtent box = CentreAndExtent(mins, maxs);
    Vec3 centre;
    transformCentre(box.centre, m, centre);
    const Vec3 extent = RotatedExtent(m, box.extent, transposed);
    outMins = centre - extent;
    outMaxs = centre + extent;
}

}  // namespace

void TransformBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins, Vec3& outMaxs)
{
    TransformBoxWith(Matrix3x4TransformPoint, false, m, mins, maxs, outMins, outMaxs);
}

void InverseTransformBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins,
                         Vec3& outMaxs)
{
    TransformBoxWith(Matrix3x4InverseTransformPoint, true, m, mins, maxs, outMins, outMaxs);
}

// The rotate function drops the translation from the centre; the extent never depends on it.
void RotateBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins, Vec3& outMaxs)
{
    TransformBoxWith(Matrix3x4RotateVec3, false, m, mins, maxs, outMins, outMaxs);
}

void InverseRotateBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, Vec3& outMins,
                      Vec3& outMaxs)
{
    TransformBoxWith(Matrix3x4InverseRotateVec3, true, m, mins, maxs, outMins, outMaxs);
}

int BoxPlaneSideMask(const Vec3& mins, const Vec3& maxs, const TracePlane& plane)
{
    const float d = plane.dist;
    // Types 0 to 2 name the axis the plane is perpendicular to, so one coordinate decides and the
    // normal is not read. With x from 0 to 10 and d = 4, neither test holds and the box straddles.
    if (plane.type < 3)
    {
        const int axis = plane.type;
        if (d <= mins[axis])
            return BOX_IN_FRONT_OF_PLANE;
        if (d >= maxs[axis])
            return BOX_BEHIND_PLANE;
        return BOX_STRADDLES_PLANE;
    }

    // With signBits above 7 both distances stay 0, so d alone decides: front for d <= 0, behind
    // for d > 0.
    float farDistance = 0.0f;
    float nearDistance = 0.0f;
    if (plane.signBits <= 7)
    {
        // The corner furthest along the normal, and the one furthest against it.
        Vec3 farCorner, nearCorner;
        for (int axis = 0; axis < 3; ++axis)
        {
            // A set bit stands for a negative normal component, where the smaller coordinate lies
            // further along the normal. With signBits 1 the far corner is (mins.x, maxs.y,
            // maxs.z).
            const bool negative = (plane.signBits >> axis) & 1;
            farCorner[axis] = negative ? mins[axis] : maxs[axis];
            nearCorner[axis] = negative ? maxs[axis] : mins[axis];
        }
        farDistance = Vec3Dot(plane.normal, farCorner);
        nearDistance = Vec3Dot(plane.normal, nearCorner);
    }
    // The far distance is not below the near one, so at least one bit gets set. A near corner
    // exactly on the plane counts as in front, while a far corner exactly on it still sets the
    // front bit.
    int sides = 0;
    if (farDistance >= d)
        sides |= BOX_IN_FRONT_OF_PLANE;
    if (nearDistance < d)
        sides |= BOX_BEHIND_PLANE;
    return sides;
}

// Each matrix is read whole before its result is stored, so the output may
// be the array itself.
Matrix3x4* Matrix3x4ArrayPreRotateInPlace(Matrix3x4* array, int count, const Matrix3x4& m)
{
    // The called function copies m first, so m may be an element of the array; the array needs the
    // same 16-byte alignment under SSE.
    Matrix3x4ArrayPreRotate(array, count, m, array);
    return array + (count > 0 ? count : 0);
}
