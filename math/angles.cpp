/*
 * Converts orientations between pitch/yaw/roll degrees, radian triples, axis vectors, rotation
 * matrices and direction vectors, and combines two orientations into one. Conversions out of
 * angles go through AngleTrig, whose forward, left and up vectors form the columns of a rotation
 * matrix, or its rows for the inverse. Conversions back use arctangents and need a special case
 * when forward is nearly vertical. The combining functions build matrices or quaternions, multiply
 * them and convert the product. No state is kept between calls.
 */
#include "math/angles.h"

#include <math.h>

#include "math/quaternion.h"
#include "math/trig.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The two types order their components differently: radian x, y, z hold roll, pitch, yaw, while
// Euler x, y, z hold pitch, yaw, roll. Radians (0, 0, pi/2) therefore become degrees (0, 90, 0).
EulerAngles RadianToEulerAngles(const RadianAngles& radians)
{
    return EulerAngles(radians.y * kRadiansToDegrees, radians.z * kRadiansToDegrees, radians.x * kRadiansToDegrees);
}

RadianAngles EulerToRadianAngles(const EulerAngles& degrees)
{
    return RadianAngles(degrees.z * kDegreesToRadians, degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians);
}

// --- Angles to vectors and matrices ------------------------------------------

namespace {

// Takes each sine and cosine once, so the three axes can be built without repeating the
// trigonometry.
struct AngleTrig
{
    float sp, cp, sy, cy, sr, cr;

    explicit AngleTrig(const EulerAngles& angles)
    {
        SinCosDegrees(angles.x, sp, cp);
        SinCosDegrees(angles.y, sy, cy);
        SinCosDegrees(angles.z, sr, cr);
    }

    // Positive pitch tips forward downwards: pitch 90 gives (0, 0, -1). With all angles zero the
    // axes are forward +x, left +y and up +z.
    Vec3 Forward() const { return Vec3(cp * cy, cp * sy, -sp); }
    Vec3 Left() const { return Vec3(sp * sr * cy - sy * cr, sp * sr * sy + cy * cr, sr * cp); }
    Vec3 Up() const { return Vec3(sp * cr * cy + sy * sr, sp * cr * sy - cy * sr, cr * cp); }
};

// Leaves the fourth column as it was; callers set that themselves.
void SetRow(const Vec3& value, int row, Matrix3x4& matrix)
{
    matrix[row][0] = value.x;
    matrix[row][1] = value.y;
    matrix[row][2] = value.z;
}

}  // namespace

void AnglesToForward(const EulerAngles& angles, Vec3& forward)
{
    forward = AngleTrig(angles).Forward();
}

// Any output may be null. Right is the negated left axis, so these three vectors are not the
// columns that the matrix functions store.
void AnglesToAxes(const EulerAngles& angles, Vec3* forward, Vec3* right, Vec3* up)
{
    const AngleTrig trig(angles);
    if (forward)
        *forward = trig.Forward();
    if (right)
        *right = -trig.Left();
    if (up)
        *up = trig.Up();
}

// Gives the rows of the rotation matrix whose columns are forward, left and up.
void AnglesToAxesTransposed(const EulerAngles& angles, Vec3* row0, Vec3* row1, Vec3* row2)
{
    const AngleTrig trig(angles);
    const Vec3 forward = trig.Forward(), left = trig.Left(), up = trig.Up();
    if (row0)
        *row0 = Vec3(forward.x, left.x, up.x);
    if (row1)
        *row1 = Vec3(forward.y, left.y, up.y);
    if (row2)
        *row2 = Vec3(forward.z, left.z, up.z);
}

void Matrix3x4FromAngles(const EulerAngles& angles, Matrix3x4& out)
{
    const AngleTrig trig(angles);
    Matrix3x4FromColumns(out, Vec3(0, 0, 0), trig.Forward(), trig.Left(), trig.Up());
}

void Matrix3x4FromAnglesAndOrigin(const EulerAngles& angles, const Vec3& origin, Matrix3x4& out)
{
    // This call zeroes the fourth column, so the origin has to be stored after it.
    Matrix3x4FromAngles(angles, out);
    Matrix3x4SetColumn(origin, 3, out);
}

void Matrix3x4FromRadianAngles(const RadianAngles& angles, Matrix3x4& out)
{
    Matrix3x4FromAngles(RadianToEulerAngles(angles), out);
}

void Matrix3x4FromRadianAnglesAndOrigin(const RadianAngles& angles, const Vec3& origin, Matrix3x4& out)
{
    Matrix3x4FromRadianAngles(angles, out);
    Matrix3x4SetColumn(origin, 3, out);
}

void Matrix3x4InverseFromAngles(const EulerAngles& angles, Matrix3x4& out)
{
    const AngleTrig trig(angles);
    // A rotation's inverse is its transpose, so the axes go into rows here instead of columns.
    SetRow(trig.Forward(), 0, out);
    SetRow(trig.Left(), 1, out);
    SetRow(trig.Up(), 2, out);
    Matrix3x4SetColumn(Vec3(0, 0, 0), 3, out);
}

void Matrix3x4InverseFromRadianAngles(const RadianAngles& angles, Matrix3x4& out)
{
    Matrix3x4InverseFromAngles(RadianToEulerAngles(angles), out);
}

void Matrix3x4InverseFromAnglesAndOrigin(const EulerAngles& angles, const Vec3& origin, Matrix3x4& out)
{
    Matrix3x4InverseFromAngles(angles, out);
    // Undoing "rotate, then add origin" means subtracting the origin after it has been turned by
    // the inverse. Yaw 90 with origin (1, 0, 0) turns the origin to (0, -1, 0), so the stored
    // column is (0, 1, 0).
    Vec3 turnedOrigin;
    Matrix3x4RotateVec3(origin, out, turnedOrigin);
    Matrix3x4SetColumn(-turnedOrigin, 3, out);
}

void RotateVec3ByAngles(const Vec3& v, const EulerAngles& angles, Vec3& out)
{
    Matrix3x4 rotation;
    Matrix3x4FromAngles(angles, rotation);
    Matrix3x4RotateVec3(v, rotation, out);
}

// --- Vectors and matrices to angles ------------------------------------------

void Matrix3x4ToAngles(const Matrix3x4& m, EulerAngles& out)
{
    // Length of the forward column in the xy plane, which is the cosine of pitch. Being never
    // negative, it limits pitch to -90 to 90, so a pitch of 100 comes back as 80 with yaw and roll
    // each turned by 180.
    const float horizontal = sqrtf(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    const float pitch = atan2f(-m[2][0], horizontal);
    float yaw, roll;
    if (horizontal > 0.001f)
    {
        yaw = atan2f(m[1][0], m[0][0]);
        // Both elements carry the same cosine-of-pitch factor, which cancels in the quotient.
        roll = atan2f(m[2][1], m[2][2]);
    }
    else
    {
        // Forward is nearly vertical: yaw and roll turn about the same axis,
        // so the whole turn is read from the left axis as yaw.
        yaw = atan2f(-m[0][1], m[1][1]);
        // Pitch 90, yaw 30, roll 10 comes back as yaw 20, roll 0: the same rotation in different
        // angles.
        roll = 0.0f;
    }
    out = EulerAngles(pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, roll * kRadiansToDegrees);
}

void Matrix3x4ToRadianAnglesAndOrigin(const Matrix3x4& m, RadianAngles& angles, Vec3& origin)
{
    Matrix3x4GetColumn(m, 3, origin);
    EulerAngles degrees;
    Matrix3x4ToAngles(m, degrees);
    angles = EulerToRadianAngles(degrees);
}

void DirectionToAngles(const Vec3& direction, EulerAngles& out)
{
    float pitch, yaw;
    // Straight up is 270, the positive form of -90. A zero vector also lands here and yields pitch
    // 90.
    if (direction.x == 0.0f && direction.y == 0.0f)
    {
        yaw = 0.0f;
        pitch = direction.z > 0.0f ? 270.0f : 90.0f;
    }
    else
    {
        const double x = direction.x, y = direction.y, z = direction.z;
        yaw = static_cast<float>(RadiansTimes180OverPi(atan2(y, x)));
        if (yaw < 0.0f)
            yaw += 360.0f;
        // The direction needs no unit length, since only ratios count. (1, 0, 1) gives -45, which
        // the wrap below turns into 315.
        pitch = static_cast<float>(RadiansTimes180OverPi(atan2(-z, sqrt(x * x + y * y))));
        if (pitch < 0.0f)
            pitch += 360.0f;
    }
    out = EulerAngles(pitch, yaw, 0.0f);
}

namespace {

// Reciprocal square root estimate refined by one Newton step.
float RefinedInvSqrt(float value)
{
#if defined(__SSE__)
    float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
#else
    float estimate = 1.0f / sqrtf(value);
#endif
    // For value 4 and an estimate of 0.49, this step gives about 0.4997 against the exact 0.5.
    return 0.5f * estimate * (3.0f - value * estimate * estimate);
}

}  // namespace

// The hint need be neither unit length nor perpendicular to forward, because only its cross
// product is used, normalized. Forward is used as given and must have unit length for roll to be
// right.
void DirectionAndUpToAngles(const Vec3& forward, const Vec3& upHint, EulerAngles& out)
{
    const Vec3 f = forward;
    Vec3 left;
    Vec3Cross(upHint, f, left);
    // The epsilon keeps the reciprocal root finite when the hint is parallel to forward and the
    // cross product vanishes.
    left *= RefinedInvSqrt(Vec3LengthSqr(left) + kNormalizeEpsilon);

    const float horizontal = sqrtf(f.x * f.x + f.y * f.y);
    const float pitch = atan2f(-f.z, horizontal);
    float yaw, roll;
    if (horizontal > 0.001f)
    {
        yaw = atan2f(f.y, f.x);
        // The second argument is the z of forward x left, the rebuilt up axis.
        roll = atan2f(left.z, left.y * f.x - left.x * f.y);
    }
    else
    {
        yaw = atan2f(-left.x, left.y);
        roll = 0.0f;
    }
    out = EulerAngles(pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, roll * kRadiansToDegrees);
}

// --- Combining angles ----------------------------------------------------------

EulerAngles AnglesLocalToParent(const EulerAngles& angles, const Matrix3x4& parent)
{
    Matrix3x4 local, combined;
    Matrix3x4FromAngles(angles, local);
    // Local turns first, then parent. Only the rotation part of the product is read back, so the
    // parent's origin has no effect.
    Matrix3x4Concat(parent, local, combined);
    EulerAngles out;
    Matrix3x4ToAngles(combined, out);
    return out;
}

EulerAngles AnglesParentToLocal(const EulerAngles& angles, const Matrix3x4& parent)
{
    Matrix3x4 inverseParent, world, combined;
    // The rigid inverse requires a parent made of rotation and translation only, without scale.
    Matrix3x4InvertRigid(parent, inverseParent);
    Matrix3x4FromAngles(angles, world);
    Matrix3x4Concat(inverseParent, world, combined);
    EulerAngles out;
    Matrix3x4ToAngles(combined, out);
    return out;
}

void AnglesRelativeRotation(const EulerAngles& a, const EulerAngles& b, EulerAngles* out)
{
    if (!out)
        return;
    Matrix3x4 inverseA, rotationB, combined;
    Matrix3x4InverseFromAngles(a, inverseA);
    Matrix3x4FromAngles(b, rotationB);
    // Yields the turn that, applied after a in the parent's space, gives b: yaw 30 to yaw 90 is
    // yaw 60. The result is written last, so out may point to a or b.
    Matrix3x4Concat(rotationB, inverseA, combined);
    Matrix3x4ToAngles(combined, *out);
}

void AnglesRotationDeltaAxisAngle(const EulerAngles& from, const EulerAngles& to, Vec3& axis, float& degrees)
{
    Quat fromQuat, toQuat, inverseFrom, delta;
    QuatFromAngles(from, fromQuat);
    QuatFromAngles(to, toQuat);
    // Scaling the rotation by -1 reverses it; the product below then has the same order as in
    // AnglesRelativeRotation.
    QuatScale(fromQuat, -1.0f, inverseFrom);
    QuatMultiply(toQuat, inverseFrom, delta);
    QuatNormalize(delta);
    QuatToAxisAngle(delta, axis, degrees);
}
