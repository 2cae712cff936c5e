// Euler angles and the frames they describe.
//
// Convention, for pitch p, yaw y and roll r in degrees:
//   forward = (cp*cy, cp*sy, -sp)   yaw turns +x toward +y about +z,
//                                   positive pitch tips forward down;
//   left    = (sp*sr*cy - sy*cr, sp*sr*sy + cy*cr, sr*cp), right = -left;
//   up      = (sp*cr*cy + sy*sr, sp*cr*sy - cy*sr, cr*cp).
// The rotation matrix of the angles has forward, left and up as columns 0, 1
// and 2; zero angles give the identity.
#pragma once

#include "math/matrix3x4.h"
#include "math/vector.h"

// Degrees, in the layout of Vec3: x = pitch, y = yaw, z = roll.
struct EulerAngles
{
    float x, y, z;

    EulerAngles() = default;
    constexpr EulerAngles(float pitch, float yaw, float roll) : x(pitch), y(yaw), z(roll) {}
};

// Radians: x = roll, y = pitch, z = yaw.
struct RadianAngles
{
    float x, y, z;

    RadianAngles() = default;
    constexpr RadianAngles(float roll, float pitch, float yaw) : x(roll), y(pitch), z(yaw) {}
};

static_assert(sizeof(EulerAngles) == sizeof(Vec3), "EulerAngles has the layout of Vec3");
static_assert(sizeof(RadianAngles) == sizeof(Vec3), "RadianAngles has the layout of Vec3");

EulerAngles RadianToEulerAngles(const RadianAngles& radians);
RadianAngles EulerToRadianAngles(const EulerAngles& degrees);

// --- Angles to vectors and matrices ------------------------------------------

void AnglesToForward(const EulerAngles& angles, Vec3& forward);
// Each output may be null and is then skipped.
void AnglesToAxes(const EulerAngles& angles, Vec3* forward, Vec3* right, Vec3* up);
// The rows of the rotation matrix; each output may be null.
void AnglesToAxesTransposed(const EulerAngles& angles, Vec3* row0, Vec3* row1, Vec3* row2);
void Matrix3x4FromAngles(const EulerAngles& angles, Matrix3x4& out);
void Matrix3x4FromAnglesAndOrigin(const EulerAngles& angles, const Vec3& origin, Matrix3x4& out);
void Matrix3x4FromRadianAngles(const RadianAngles& angles, Matrix3x4& out);
void Matrix3x4FromRadianAnglesAndOrigin(const RadianAngles& angles, const Vec3& origin, Matrix3x4& out);
// The transposed rotation: forward, left and up as rows; translation 0.
void Matrix3x4InverseFromAngles(const EulerAngles& angles, Matrix3x4& out);
void Matrix3x4InverseFromRadianAngles(const RadianAngles& angles, Matrix3x4& out);
// World-to-local transform of a frame with these angles standing at origin.
void Matrix3x4InverseFromAnglesAndOrigin(const EulerAngles& angles, const Vec3& origin, Matrix3x4& out);
// out = rotation(angles) * v
void RotateVec3ByAngles(const Vec3& v, const EulerAngles& angles, Vec3& out);

// --- Vectors and matrices to angles ------------------------------------------

// Angles in -180..180; with a nearly vertical forward axis the roll is folded
// into the yaw and comes back 0.
void Matrix3x4ToAngles(const Matrix3x4& m, EulerAngles& out);
void Matrix3x4ToRadianAnglesAndOrigin(const Matrix3x4& m, RadianAngles& angles, Vec3& origin);
// Pitch and yaw in 0..360 (a direction tipped up by 30 degrees gives pitch
// 330), roll 0. Computed in double precision.
void DirectionToAngles(const Vec3& direction, EulerAngles& out);
// Angles of the frame with this forward axis whose up axis leans toward the hint.
void DirectionAndUpToAngles(const Vec3& forward, const Vec3& upHint, EulerAngles& out);

// --- Combining angles ----------------------------------------------------------

// Local angles a expressed in the space of the parent frame m: m * rotation(a).
EulerAngles AnglesLocalToParent(const EulerAngles& angles, const Matrix3x4& parent);
// The reverse for a rigid parent: inverse(m) * rotation(a).
EulerAngles AnglesParentToLocal(const EulerAngles& angles, const Matrix3x4& parent);
// Angles of the rotation that carries a to b, rotation(b) * inverse(rotation(a));
// written only when out is not null.
void AnglesRelativeRotation(const EulerAngles& a, const EulerAngles& b, EulerAngles* out);
// The rotation from one orientation to another as an axis and an angle in degrees.
void AnglesRotationDeltaAxisAngle(const EulerAngles& from, const EulerAngles& to, Vec3& axis, float& degrees);
