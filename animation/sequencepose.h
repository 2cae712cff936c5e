// The local pose of one sequence at one cycle: the cycle it plays at, the
// cell of its blend grid the pose parameters fall into, and the blend of the
// animations at that cell's corners.
#pragma once

#include "math/quaternion.h"
#include "math/vector.h"
#include "studio/studio.h"

// Writes the sequence's pose into the arrays. False, with the arrays left
// as they were, only when the one animation it would play is all-zero (or a
// scratch block could not be had). A sequence number outside the model plays
// sequence 0. With "anim_3wayblend" set, a cell blends the three corners of
// the triangle the pose falls in; otherwise all four.
bool CalcSequenceLocalPose(const CStudioHdr* hdr, Vec3* positions, Quat* rotations,
                           const StudioSequenceDesc& sequenceDesc, int sequence, float cycle,
                           const float* poseParameters, int boneMask, float time);

// The corners and weights of the triangle of grid cell (column, row) that the
// fractions s (along the columns) and t (along the rows) fall in. Each cell is
// cut along a diagonal whose direction alternates from cell to cell, so
// neighbouring cells share their edges. Animation numbers are the grid's,
// local to the sequence's include group; the weights add up to 1.
void ThreeWayBlendWeights(int column, int row, float s, float t, const StudioSequenceDesc& sequenceDesc,
                          int animations[3], float weights[3]);
