// Double of the voxel chamber: a box of open voxels with a set of solid ones.
#include <set>
#include <tuple>

#include "cellwright/core/voxelchamber.h"
#include "tests/support/editorworld.h"

CVoxelTestChamber g_VoxelTestChamber;

namespace {

IntVector3D g_ChamberSize(8, 6, 4);
std::set<std::tuple<int, int, int>> g_SolidVoxels;

std::tuple<int, int, int> Key(const IntVector3D& v) { return {v.x, v.y, v.z}; }

}  // namespace

bool CVoxelTestChamber::IsSolid(const IntVector3D& voxel) const
{
    const bool inside = voxel >= IntVector3D(0, 0, 0) && voxel < g_ChamberSize;
    return !inside || g_SolidVoxels.count(Key(voxel)) > 0;
}

namespace editorworld {

void ResetChamber(const IntVector3D& size)
{
    g_ChamberSize = size;
    g_SolidVoxels.clear();
}

void SetSolid(const IntVector3D& voxel, bool solid)
{
    if (solid)
        g_SolidVoxels.insert(Key(voxel));
    else
        g_SolidVoxels.erase(Key(voxel));
}

}  // namespace editorworld
