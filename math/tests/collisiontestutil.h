// Rays for the collision tests.
#pragma once

#include <string.h>

#include "math/collision.h"

namespace mathtest {

// A point ray (extents zero) from start to end.
inline CollisionRay PointRay(const Vec3& start, const Vec3& end)
{
    CollisionRay ray;
    memset(&ray, 0, sizeof(ray));
    ray.start = start;
    ray.delta = end - start;
    ray.extents = Vec3(0, 0, 0);
    ray.startOffset = Vec3(0, 0, 0);
    ray.isRay = true;
    ray.isSwept = !(ray.delta.x == 0 && ray.delta.y == 0 && ray.delta.z == 0);
    return ray;
}

// A box of the given half extents swept from centre start to centre end.
inline CollisionRay BoxRay(const Vec3& start, const Vec3& end, const Vec3& extents,
                           const Vec3& startOffset = Vec3(0, 0, 0))
{
    CollisionRay ray = PointRay(start, end);
    ray.extents = extents;
    ray.startOffset = startOffset;
    ray.isRay = false;
    return ray;
}

inline TracePlane MakePlane(const Vec3& normal, float dist)
{
    TracePlane plane;
    memset(&plane, 0, sizeof(plane));
    plane.normal = normal;
    plane.dist = dist;
    plane.type = 3;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (normal[axis] == 1 && normal[(axis + 1) % 3] == 0 && normal[(axis + 2) % 3] == 0)
            plane.type = static_cast<uint8_t>(axis);
    }
    plane.signBits = static_cast<uint8_t>(Vec3NegativeSignBits(&plane.normal.x));
    return plane;
}

}  // namespace mathtest
