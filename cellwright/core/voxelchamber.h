// The voxel chamber: the one box of solid and open voxels the editor edits,
// reached through the global g_VoxelTestChamber.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/linkseam.h"

class CVoxelTestChamber
{
public:
    // The voxel's solid flag inside the chamber; every voxel outside counts as solid.
    bool IsSolid(const IntVector3D& voxel) const CW_LINK_SEAM;
};

extern CVoxelTestChamber g_VoxelTestChamber CW_LINK_SEAM;
