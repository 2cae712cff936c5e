// The plane record that traces report and the box side test reads.
#pragma once

#include <stdint.h>

#include "math/vector.h"

// The plane is the set of points p with normal . p = dist; in front of it is
// the side the normal points to.
struct TracePlane
{
    Vec3 normal;
    float dist;
    // 0, 1 or 2 for a plane perpendicular to the x, y or z axis (the axis);
    // 3 for any other.
    uint8_t type;
    // Vec3NegativeSignBits of the normal.
    uint8_t signBits;
    uint8_t reserved[2];
};

static_assert(sizeof(TracePlane) == 20, "TracePlane is 20 bytes");
