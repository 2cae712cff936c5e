// The space an item takes up in the voxel grid: whole voxels, or single cells
// of a voxel's faces on a 4 x 4 grid.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

// The COLLIDE_* bits of CollideAgainst and CollideType.
constexpr int COLLIDE_ANTLINES = 4;

// One occupied cell of a voxel face.
struct ItemVoxelSurface_t
{
    IntVector3D normal;  // unit axis of the face
    IntVector3D pos;     // the cell on the voxel's 4 x 4 x 4 grid, 0..3 each
};

// One voxel an item occupies.
struct ItemVoxel_t
{
    IntVector3D position;
    bool whole = true;      // the item fills the voxel; false once a surface is added
    bool anchor = true;     // takes part in the anchoring tests of chamber edits
    bool embedded = false;  // sunk into the solid behind the item
    int collideAgainst = 0;
    int collideType = 0;
    CUtlDynArray<ItemVoxelSurface_t> surfaces;
};
