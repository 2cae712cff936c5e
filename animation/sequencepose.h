// The local pose of one sequence at one cycle: the cycle it plays at, the
// cell of its blend grid the pose parameters fall into, and the blend of the
// animations at that cell's corners.
#pragma once

#include "studio/studio.h"

// The corners and weights of the triangle of grid cell (column, row) that the
// fractions s (along the columns) and t (along the rows) fall in. Each cell is
// cut along a diagonal whose direction alternates from cell to cell, so
// neighbouring cells share their edges. Animation numbers are the grid's,
// local to the sequence's include group; the weights add up to 1.
void ThreeWayBlendWeights(int column, int row, float s, float t, const StudioSequenceDesc& sequenceDesc,
                          int animations[3], float weights[3]);
