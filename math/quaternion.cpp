/*
 * Does the arithmetic of rotations held as quaternions: products, blends, angle scaling, averages
 * and conversions. A choice of sign runs through it: QuatAlign picks q or -q, and the public
 * product, the aligned blends and the average apply that choice before combining, while the raw
 * Hamilton product serves where a flipped sign would spoil the answer. Most rotation formulas here
 * expect unit input and do not check it. Conversions to Euler angles go through a Matrix3x4
 * instead of having formulas of their own. No state is kept between calls.
 */
#include "math/quaternion.h"

#include <math.h>

#include "math/trig.h"

namespace {

// The plain Hamilton product p * q, no alignment.
Quat HamiltonProduct(const Quat& p, const Quat& q)
{
    return Quat(p.x * q.w + p.y * q.z - p.z * q.y + p.w * q.x,
                p.y * q.w - p.x * q.z + p.z * q.x + p.w * q.y,
                p.x * q.y - p.y * q.x + p.z * q.w + p.w * q.z,
                -p.x * q.x - p.y * q.y - p.z * q.z + p.w * q.w);
}

// For a unit quaternion this is the sine of half the rotation angle, which QuatScale and QuatLog
// turn back into an angle.
float VectorPartLength(const Quat& q)
{
    return sqrtf(q.x * q.x + q.y * q.y + q.z * q.z);
}

// Hands the aligned operand back by value, so it can be nested in calls and stays intact when the
// caller's out overwrites p or q.
Quat Aligned(const Quat& p, const Quat& q)
{
    Quat out;
    QuatAlign(p, q, out);
    return out;
}

}  // namespace

// --- Basic operations -----------------------------------------------------------

float QuatDot(const Quat& p, const Quat& q)
{
    return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
}

float QuatNormalize(Quat& q)
{
    const float lengthSqr = QuatDot(q, q);
    // Just an exact zero is caught, because the reciprocal below would divide by it.
    if (lengthSqr == 0.0f)
        return 0.0f;
    const float length = sqrtf(lengthSqr);
    const float scale = 1.0f / length;
    q.x *= scale;
    q.y *= scale;
    q.z *= scale;
    q.w *= scale;
    return length;
}

void QuatConjugate(const Quat& q, Quat& out)
{
    out = Quat(-q.x, -q.y, -q.z, q.w);
}

void QuatInvert(const Quat& q, Quat& out)
{
    // Taken before the conjugate is written, since out may be q itself.
    const float lengthSqr = QuatDot(q, q);
    QuatConjugate(q, out);
    if (lengthSqr == 0.0f)
        return;
    for (int i = 0; i < 4; ++i)
        out[i] /= lengthSqr;
}

// The two squared distances differ by 4 times the dot product of p and q, so the sign flips when
// that dot product is negative. Both sums are complete before out is written, so out may alias
// either input.
void QuatAlign(const Quat& p, const Quat& q, Quat& out)
{
    float distanceToQ = 0.0f, distanceToMinusQ = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        distanceToQ += (p[i] - q[i]) * (p[i] - q[i]);
        distanceToMinusQ += (p[i] + q[i]) * (p[i] + q[i]);
    }
    if (distanceToQ > distanceToMinusQ)
        out = Quat(-q.x, -q.y, -q.z, -q.w);
    else
        out = q;
}

// Flipping the sign of q flips the sign of the whole product, which is still the same rotation.
// Callers that need the exact sign must use HamiltonProduct.
void QuatMultiply(const Quat& p, const Quat& q, Quat& out)
{
    const Quat left = p;
    out = HamiltonProduct(left, Aligned(left, q));
}

void QuatAddAligned(const Quat& p, const Quat& q, Quat& out)
{
    const Quat aligned = Aligned(p, q);
    out = Quat(p.x + aligned.x, p.y + aligned.y, p.z + aligned.z, p.w + aligned.w);
}

// Computes q * (v, 0) * conjugate(q). The conjugate stands in for the inverse, so q must be of
// unit length; otherwise the result is also scaled by q's squared length. HamiltonProduct is used
// because the alignment in QuatMultiply could negate an operand and with it the rotated vector.
void QuatRotateVec3(const Vec3& v, const Quat& q, Vec3& out)
{
    Quat conjugate;
    QuatConjugate(q, conjugate);
    const Quat turned = HamiltonProduct(HamiltonProduct(q, Quat(v.x, v.y, v.z, 0.0f)), conjugate);
    out = Vec3(turned.x, turned.y, turned.z);
}

// The vector part of p * conjugate(q) has length sin(a/2) for an angle a between the two. Using
// its length makes the sign chosen by QuatMultiply irrelevant. A length of 0.7071 gives 2 * 45 =
// 90 degrees.
float QuatAngleBetween(const Quat& p, const Quat& q)
{
    Quat conjugate, difference;
    QuatConjugate(q, conjugate);
    QuatMultiply(p, conjugate, difference);
    const double x = difference.x, y = difference.y, z = difference.z;
    const double length = sqrt(x * x + y * y + z * z);
    // Rounding can push the length of a half turn just past 1, where asin has no answer.
    if (length > 1.0)
        return 180.0f;
    return static_cast<float>(2.0 * asin(length)) * kRadiansToDegrees;
}

// --- Blending and interpolation -------------------------------------------------

void QuatBlendNoAlign(const Quat& p, const Quat& q, float t, Quat& out)
{
    const float keep = 1.0f - t;
    out = Quat(p.x * keep + q.x * t, p.y * keep + q.y * t, p.z * keep + q.z * t, p.w * keep + q.w * t);
    QuatNormalize(out);
}

void QuatBlend(const Quat& p, const Quat& q, float t, Quat& out)
{
    QuatBlendNoAlign(p, Aligned(p, q), t, out);
}

// With w = -0.6 and t = 0.5, the new w is -0.3 - 0.5 = -0.8 before normalising. Moving away from
// zero on q's own side keeps the sum from cancelling out.
void QuatBlendTowardIdentity(const Quat& q, float t, Quat& out)
{
    const float keep = 1.0f - t;
    // Toward (0, 0, 0, 1) or (0, 0, 0, -1), whichever shares q's hemisphere.
    const float w = q.w < 0.0f ? q.w * keep - t : q.w * keep + t;
    out = Quat(q.x * keep, q.y * keep, q.z * keep, w);
    QuatNormalize(out);
}

void QuatSlerpNoAlign(const Quat& p, const Quat& q, float t, Quat& out)
{
    const Quat from = p, to = q;  // so out may alias either
    const float cosine = QuatDot(from, to);
    // The two threshold tests also guard acosf: a cosine rounded past 1 falls to the straight line
    // and one past -1 to the perpendicular path, so acosf gets values inside its domain.
    if (1.0f + cosine > 1e-6f)
    {
        float keepFrom, keepTo;
        if (1.0f - cosine > 1e-6f)
        {
            const float angle = acosf(cosine);
            const float sine = sinf(angle);
            // Weights are sin((1-t)a)/sin(a) and sin(ta)/sin(a). For perpendicular inputs at t =
            // 0.5 both are sin(45 degrees) = 0.7071, which keeps the result at unit length.
            keepFrom = static_cast<float>(sin(static_cast<double>((1.0f - t) * angle)) / sine);
            keepTo = static_cast<float>(sin(static_cast<double>(t * angle)) / sine);
        }
        else
        {
            // Nearly equal: a straight line is as good and avoids 0 / 0.
            keepFrom = 1.0f - t;
            keepTo = t;
        }
        for (int i = 0; i < 4; ++i)
            out[i] = from[i] * keepFrom + to[i] * keepTo;
        return;
    }

    // Nearly opposite: travel a quarter turn toward a quaternion perpendicular
    // to q. Only x, y and z are blended; w stays q.z.
    const Quat perpendicular(-to.y, to.x, -to.w, to.z);
    // The weights run along a quarter turn: at t = 0 the blended components are those of p, at t =
    // 1 those of the perpendicular.
    const float keepFrom = static_cast<float>(sin((1.0f - t) * kHalfPi));
    const float keepPerpendicular = static_cast<float>(sin(t * kHalfPi));
    out = perpendicular;
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] * keepFrom + perpendicular[i] * keepPerpendicular;
}

void QuatSlerp(const Quat& p, const Quat& q, float t, Quat& out)
{
    QuatSlerpNoAlign(p, Aligned(p, q), t, out);
}

// Recovers the half angle from the vector part, scales it by t and rescales the vector part to the
// new sine. A 90 degree turn about z, (0, 0, 0.7071, 0.7071), with t = 0.5 has its half angle cut
// from 45 to 22.5 degrees and becomes (0, 0, 0.3827, 0.9239).
void QuatScale(const Quat& q, float t, Quat& out)
{
    float sineOfHalfAngle = VectorPartLength(q);
    float halfAngle;
    if (sineOfHalfAngle < 1.0f)
    {
        halfAngle = static_cast<float>(asin(sineOfHalfAngle));
        // Keeps the division below from being 0 / 0 for the identity; the small offset hardly
        // matters for larger sines.
        sineOfHalfAngle += kNormalizeEpsilon;
    }
    else
    {
        halfAngle = static_cast<float>(kHalfPi);
        sineOfHalfAngle = 1.0000001f;
    }
    const float scaledSine = static_cast<float>(sin(static_cast<double>(t * halfAngle)));
    const float factor = scaledSine / sineOfHalfAngle;
    const float wSqr = 1.0f - scaledSine * scaledSine;
    // w is rebuilt from the new sine so that the result has unit length, with the clamp covering a
    // difference rounded below zero. Its sign is then copied from q.w to stay in the same
    // hemisphere.
    const float w = wSqr < 0.0f ? 0.0f : sqrtf(wSqr);
    out = Quat(q.x * factor, q.y * factor, q.z * factor, q.w < 0.0f ? -w : w);
}

// --- Exponential, logarithm and average ------------------------------------------

void QuatExp(const Quat& q, Quat& out)
{
    const float angle = VectorPartLength(q);
    const float magnitude = static_cast<float>(exp(static_cast<double>(q.w)));
    float sine, cosine;
    SinCos(angle, sine, cosine);
    // Below the threshold the vector part is dropped instead of dividing by a near-zero angle, so
    // a zero input gives exactly (0, 0, 0, 1).
    const float factor = angle >= 1e-5f ? sine * magnitude / angle : 0.0f;
    out = Quat(q.x * factor, q.y * factor, q.z * factor, cosine * magnitude);
}

// Yields axis times half angle in x, y, z and the logarithm of the length in w, which is 0 for a
// unit quaternion. atan2f takes sine and w together, so the input need not be normalised.
void QuatLog(const Quat& q, Quat& out)
{
    const float sine = VectorPartLength(q);
    // A vanishing vector part has no usable axis and gives a zero logarithm vector, for (0, 0, 0,
    // -1) as well as for the identity.
    const float factor = sine > 1e-5f ? atan2f(sine, q.w) / sine : 0.0f;
    const float logLength = 0.5f * static_cast<float>(log(static_cast<double>(q.w * q.w + sine * sine)));
    out = Quat(q.x * factor, q.y * factor, q.z * factor, logLength);
}

// Averages in logarithm space: each element is aligned to the first, its logarithm is summed by
// weight and QuatExp turns the sum back. A single element is copied as it stands, its weight
// unread, and a count of zero or less gives the identity.
void QuatAverage(Quat& out, int count, const Quat* quats, const float* weights)
{
    if (count == 1)
    {
        out = quats[0];
        return;
    }
    if (count <= 0)
    {
        QuatExp(Quat(0, 0, 0, 0), out);
        return;
    }
    float weightSum = 0.0f;
    for (int i = 0; i < count; ++i)
        weightSum += weights ? weights[i] : 1.0f;
    // Weights need not add up to 1: 1 and 3 become 0.25 and 0.75. If their sum is not positive
    // they are used unscaled.
    const float normaliser = weightSum > 0.0f ? 1.0f / weightSum : 1.0f;

    Quat sum(0, 0, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        const float weight = normaliser * (weights ? weights[i] : 1.0f);
        Quat logarithm;
        QuatLog(Aligned(quats[0], quats[i]), logarithm);
        for (int c = 0; c < 4; ++c)
            sum[c] += logarithm[c] * weight;
    }
    QuatExp(sum, out);
}

// --- Conversions -------------------------------------------------------------------

void Matrix3x4FromQuat(const Quat& q, Matrix3x4& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    out[1][0] = 2.0f * x * y + 2.0f * w * z;
    out[2][0] = 2.0f * x * z - 2.0f * w * y;

    out[0][1] = 2.0f * x * y - 2.0f * w * z;
    out[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    out[2][1] = 2.0f * y * z + 2.0f * w * x;

    out[0][2] = 2.0f * x * z + 2.0f * w * y;
    out[1][2] = 2.0f * y * z - 2.0f * w * x;
    out[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;

    out[0][3] = out[1][3] = out[2][3] = 0.0f;
}

void Matrix3x4FromQuatAndOrigin(const Quat& q, const Vec3& origin, Matrix3x4& out)
{
    Matrix3x4FromQuat(q, out);
    // Must follow the conversion, which clears column 3.
    Matrix3x4SetColumn(origin, 3, out);
}

void Matrix3x4ToQuatAndOrigin(const Matrix3x4& m, Quat& q, Vec3& origin)
{
    // Each branch builds 4*c*q from the largest of w, x, y and z (c that
    // component), so no branch divides by a small number.
    const float traceTerm = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    // traceTerm equals 4w² for a rotation matrix. A half turn about x has the diagonal (1, -1,
    // -1), making it 0, so the next branch builds (4, 0, 0, 0).
    if (traceTerm > 1.0000001f)
        q = Quat(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1], traceTerm);
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
        q = Quat(1.0f + m[0][0] - m[1][1] - m[2][2], m[1][0] + m[0][1], m[0][2] + m[2][0], m[2][1] - m[1][2]);
    else if (m[1][1] > m[2][2])
        q = Quat(m[0][1] + m[1][0], 1.0f + m[1][1] - m[0][0] - m[2][2], m[2][1] + m[1][2], m[0][2] - m[2][0]);
    else
        q = Quat(m[0][2] + m[2][0], m[2][1] + m[1][2], 1.0f + m[2][2] - m[0][0] - m[1][1], m[1][0] - m[0][1]);
    // Removes the 4*c factor left by whichever branch ran.
    QuatNormalize(q);
    Matrix3x4GetColumn(m, 3, origin);
}

void Matrix3x4ToQuatViaAngles(const Matrix3x4& m, Quat& out)
{
    EulerAngles angles;
    Matrix3x4ToAngles(m, angles);
    QuatFromAngles(angles, out);
}

namespace {

// The quaternion of roll, pitch and yaw given as half angles in radians.
Quat QuatFromHalfAngles(float halfRoll, float halfPitch, float halfYaw)
{
    // The product of yaw about z, pitch about y and roll about x, multiplied out; roll therefore
    // acts first.
    float sr, cr, sp, cp, sy, cy;
    SinCos(halfRoll, sr, cr);
    SinCos(halfPitch, sp, cp);
    SinCos(halfYaw, sy, cy);
    return Quat(sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy,
                cr * cp * cy + sr * sp * sy);
}

}  // namespace

void QuatFromAngles(const EulerAngles& angles, Quat& out)
{
    // EulerAngles holds pitch in x, yaw in y and roll in z, in degrees, while RadianAngles below
    // holds roll, pitch and yaw in that order.
    out = QuatFromHalfAngles(angles.z * kDegreesToRadians * 0.5f, angles.x * kDegreesToRadians * 0.5f,
                             angles.y * kDegreesToRadians * 0.5f);
}

void QuatFromRadianAngles(const RadianAngles& angles, Quat& out)
{
    out = QuatFromHalfAngles(angles.x * 0.5f, angles.y * 0.5f, angles.z * 0.5f);
}

void QuatToAngles(const Quat& q, EulerAngles& out)
{
    Matrix3x4 rotation;
    Matrix3x4FromQuat(q, rotation);
    Matrix3x4ToAngles(rotation, out);
}

void QuatToRadianAngles(const Quat& q, RadianAngles& out)
{
    EulerAngles degrees;
    QuatToAngles(q, degrees);
    out = EulerToRadianAngles(degrees);
}

// The axis must be a unit vector, since its length carries straight into the result. 90 degrees
// about z gives (0, 0, 0.7071, 0.7071).
void QuatFromAxisAngle(const Vec3& axis, float degrees, Quat& out)
{
    float sine, cosine;
    SinCos(kDegreesToRadians * degrees * 0.5f, sine, cosine);
    out = Quat(axis.x * sine, axis.y * sine, axis.z * sine, cosine);
}

void QuatToAxisAngle(const Quat& q, Vec3& axis, float& degrees)
{
    // A normalised w can round a hair past 1, where acos has no answer.
    double w = q.w;
    w = w > 1.0 ? 1.0 : (w < -1.0 ? -1.0 : w);
    degrees = static_cast<float>(2.0 * acos(w)) * kRadiansToDegrees;
    // acos doubled spans 0 to 360. A w of -0.5 gives 240 degrees, reported as -120 about the same
    // axis.
    if (degrees > 180.0f)
        degrees -= 360.0f;
    axis = Vec3(q.x, q.y, q.z);
    NormalizeVec3(axis);
}

void QuatFromBasisVectors(const Vec3& forward, const Vec3& right, const Vec3& up, Quat& out)
{
    Matrix3x4 frame;
    // Right is negated because the frame's second column points left.
    Matrix3x4FromColumns(frame, Vec3(0, 0, 0), forward, -right, up);
    Matrix3x4ToQuatViaAngles(frame, out);
}

void QuatFromForwardAndUp(const Vec3& forward, const Vec3& up, Quat& out)
{
    Vec3 f = forward;
    NormalizeVec3(f);
    // Removes the part of up that lies along f, leaving a perpendicular. Up must not be parallel
    // to forward, or nothing is left to set the roll.
    Vec3 u = up - f * Vec3Dot(f, up);
    NormalizeVec3(u);
    Vec3 r;
    Vec3Cross(f, u, r);
    NormalizeVec3(r);
    // The trace form of the frame with columns r, f, u.
    out = Quat(f.z - u.y, u.x - r.z, r.y - f.x, r.x + f.y + u.z + 1.0f);
    // The sum above is 4w times the quaternion. Forward +y with up +z gives r = +x and (0, 0, 0,
    // 4), which normalises to the identity.
    QuatNormalize(out);
}
