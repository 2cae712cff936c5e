// Small helpers shared by the collision sources; not part of the library's
// interface.
#pragma once

#include <stdint.h>

#include "math/traceplane.h"
#include "math/vector.h"

namespace collisiondetail {

// Normal, distance and type of a trace plane, with its sign bits kept in
// step with the normal.
inline void SetTracePlane(TracePlane& plane, const Vec3& normal, float dist, int type)
{
    plane.normal = normal;
    plane.dist = dist;
    plane.type = static_cast<uint8_t>(type);
    plane.signBits = static_cast<uint8_t>(Vec3NegativeSignBits(&plane.normal.x));
}

}  // namespace collisiondetail
