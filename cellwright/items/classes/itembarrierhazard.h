// The hazard barrier: a fizzler or laser field spanning a column of voxels
// between its two extents.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/linkseam.h"
#include "cellwright/items/base/editoritembase.h"

class CItemBarrierHazard : public CEditorItemBase
{
public:
    // Whether the field covers the wall on the far side of the voxel in
    // direction dir, seen from the open voxel: the map export tiles such
    // walls small.
    bool SpansVoxelFace(const IntVector3D& voxel, const IntVector3D& dir) const CW_LINK_SEAM;
};
