// What the catapult tests share: the faces items stand on and their angles.
#pragma once

#include "cellwright/core/orientation.h"

namespace catapulttest {

const IntVector3D kFloor(0, 0, 1);
const IntVector3D kCeiling(0, 0, -1);
const IntVector3D kEast(1, 0, 0);
const IntVector3D kNorth(0, 1, 0);

// A forward axis that lies in the face with that normal.
inline IntVector3D ForwardOn(const IntVector3D& up) { return up.z != 0 ? kEast : IntVector3D(0, 0, 1); }

inline IntVector3D AnglesFor(const IntVector3D& forward, const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    return angles;
}

}  // namespace catapulttest
