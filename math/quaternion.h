// Rotation quaternions: normalisation, hemisphere alignment, products,
// blending and spherical interpolation, angle scaling, exponential and
// logarithm, averaging, and the conversions to and from matrices, Euler
// angles and axis-angle pairs.
//
// A rotation by angle a about the unit axis n is (n*sin(a/2), cos(a/2)); q and
// -q are the same rotation. Products are Hamilton products and p*q applies q
// first. Blending and interpolation align their second operand to the first
// (QuatAlign) so they travel the shorter way; the NoAlign forms leave that to
// the caller.
#pragma once

#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/vector.h"

// x, y, z, w with w the scalar part. Routines that load it with SIMD want it on
// a 16-byte boundary; the type carries no alignment of its own.
struct Quat
{
    float x, y, z, w;

    Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float& operator[](int i) { return this->*kComponents[i]; }
    float operator[](int i) const { return this->*kComponents[i]; }

private:
    static constexpr float Quat::*kComponents[4] = {&Quat::x, &Quat::y, &Quat::z, &Quat::w};
};

static_assert(sizeof(Quat) == 16, "Quat must be four packed floats");

// --- Basic operations -----------------------------------------------------------

float QuatDot(const Quat& p, const Quat& q);
// Returns the length before normalising; a zero quaternion is left as it is
// and gives 0.
float QuatNormalize(Quat& q);
void QuatConjugate(const Quat& q, Quat& out);
// Conjugate over squared length; the plain conjugate for a zero quaternion.
void QuatInvert(const Quat& q, Quat& out);
// q, or -q when -q lies nearer to p (ties keep q).
void QuatAlign(const Quat& p, const Quat& q, Quat& out);
// out = p * aligned q. out may be p or q.
void QuatMultiply(const Quat& p, const Quat& q, Quat& out);
// out = p + aligned q, component by component.
void QuatAddAligned(const Quat& p, const Quat& q, Quat& out);
// v rotated by q; out may be v.
void QuatRotateVec3(const Vec3& v, const Quat& q, Vec3& out);
// Angle in degrees between two orientations.
float QuatAngleBetween(const Quat& p, const Quat& q);

// --- Blending and interpolation (t is the weight of q) --------------------------

void QuatBlendNoAlign(const Quat& p, const Quat& q, float t, Quat& out);
void QuatBlend(const Quat& p, const Quat& q, float t, Quat& out);
// Blends toward the identity of q's own hemisphere; in place is allowed.
void QuatBlendTowardIdentity(const Quat& q, float t, Quat& out);
// Spherical interpolation, not normalised. Nearly opposite p and q take a
// quarter-turn path through a quaternion perpendicular to q, whose w stays q.z.
void QuatSlerpNoAlign(const Quat& p, const Quat& q, float t, Quat& out);
void QuatSlerp(const Quat& p, const Quat& q, float t, Quat& out);
// Scales the rotation angle of a unit quaternion by t (t = -1 inverts).
void QuatScale(const Quat& q, float t, Quat& out);

// --- Exponential, logarithm and average ------------------------------------------

void QuatExp(const Quat& q, Quat& out);
void QuatLog(const Quat& q, Quat& out);
// Weighted average through the logarithms of the elements aligned to the
// first; weights may be null (equal weights).
void QuatAverage(Quat& out, int count, const Quat* quats, const float* weights);

// --- Conversions -------------------------------------------------------------------

void Matrix3x4FromQuat(const Quat& q, Matrix3x4& out);
void Matrix3x4FromQuatAndOrigin(const Quat& q, const Vec3& origin, Matrix3x4& out);
// The rotation as a normalised quaternion (w non-negative when the trace is
// large) and the translation column.
void Matrix3x4ToQuatAndOrigin(const Matrix3x4& m, Quat& q, Vec3& origin);
void Matrix3x4ToQuatViaAngles(const Matrix3x4& m, Quat& out);
void QuatFromAngles(const EulerAngles& angles, Quat& out);
void QuatFromRadianAngles(const RadianAngles& angles, Quat& out);
void QuatToAngles(const Quat& q, EulerAngles& out);
void QuatToRadianAngles(const Quat& q, RadianAngles& out);
void QuatFromAxisAngle(const Vec3& axis, float degrees, Quat& out);
// Angle in -180..180 degrees and the normalised axis (zero for the identity).
void QuatToAxisAngle(const Quat& q, Vec3& axis, float& degrees);
// The frame whose columns are forward, minus right and up.
void QuatFromBasisVectors(const Vec3& forward, const Vec3& right, const Vec3& up, Quat& out);
// The frame whose +y is forward and whose up leans toward the hint.
void QuatFromForwardAndUp(const Vec3& forward, const Vec3& up, Quat& out);
