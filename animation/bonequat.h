// Quaternion operations used by bone blending and bone controllers.
#pragma once

#include "math/quaternion.h"

// out = normalise(QuatScale(p, t) * q).
void QuatScaledPremultiply(float t, const Quat& p, const Quat& q, Quat& out);
// out = normalise(p * QuatScale(q, t)).
void QuatScaledPostmultiply(const Quat& p, float t, const Quat& q, Quat& out);
// out = p + t * (q aligned to p), component by component, not normalised.
void QuatAddScaledAligned(const Quat& p, float t, const Quat& q, Quat& out);

// Whether value occurs in [first, last).
bool ContainsInt(int value, const int* first, const int* last);
