// Reading and writing single voxels and walls of the chamber.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"

namespace {

// Faces 0..2 name the walls on the voxel's low sides, held by its own cell;
// faces 3..5 the walls on its high sides, held by the next cell up that axis.
IntVector3D WallCellOfFace(const IntVector3D& voxel, int face)
{
    // Face 4 of voxel (2, 5, 1) is in cell (2, 6, 1), the same wall as face 1 of voxel (2, 6, 1).
    // For a voxel in the last layer, this gives a cell one past the chamber size.
    return face < 3 ? voxel : voxel + g_OrientationNormals[face - 3];
}

int ClampChamberSize(int size) { return size < 1 ? 1 : (size > kMaxChamberSize ? kMaxChamberSize : size); }

}  // namespace

bool CVoxelTestChamber::IsRangeInBounds(const IntVector3D& mins, const IntVector3D& maxs) const
{
    // maxs is inclusive, so it must stay below the size: on an axis of size 8, 7 passes and 8
    // fails.
    return mins >= IntVector3D(0, 0, 0) && maxs < m_ChamberSize;
}

void CVoxelTestChamber::SetSolid(const IntVector3D& voxel, bool solid)
{
    if (!IsInBounds(voxel))
        return;
    CellAt(voxel).solid = solid;
    // The cell is already written, so without a viewport only the dirty mark is skipped.
    if (IEditorViewServices* viewport = FindEditorViewport())
        viewport->SetGeometryDirty(true);
}

void CVoxelTestChamber::SetChamberSize(const IntVector3D& size)
{
    // A size of 0 or less becomes 1. Only the size changes here; no cell is touched.
    m_ChamberSize = IntVector3D(ClampChamberSize(size.x), ClampChamberSize(size.y), ClampChamberSize(size.z));
}

// The flag is shared by the voxels on both sides of the wall. Nothing is checked here, so callers
// must first make sure of the voxel and the face.
bool& CVoxelTestChamber::WallFlag(const IntVector3D& voxel, int face)
{
    return CellAt(WallCellOfFace(voxel, face)).quindleable[face % 3];
}

bool CVoxelTestChamber::IsQuindleable(const IntVector3D& voxel, int face) const
{
    if (!IsOrientation(face))
        return false;
    if (IsInBounds(voxel))
        return CellAt(WallCellOfFace(voxel, face)).quindleable[face % 3];
    // From outside, ask the voxel behind the wall, which names the same wall
    // by the opposite face.
    const IntVector3D behind = voxel - g_OrientationNormals[face];
    // Voxel (-1, 0, 0) with face 3 asks voxel (0, 0, 0) about face 0. The bounds test comes first,
    // so the call recurses once at most.
    return IsInBounds(behind) && IsQuindleable(behind, OppositeOrientation(face));
}

void CVoxelTestChamber::SetQuindleable(const IntVector3D& voxel, int face, bool value)
{
    if (!IsInBounds(voxel))
        return;
    // A face equal to kOrientationCount sets all the voxel's walls; other values out of range
    // change nothing.
    if (IsOrientation(face))
    {
        WallFlag(voxel, face) = value;
    }
    else if (face == kOrientationCount)
    {
        for (int f = 0; f < kOrientationCount; ++f)
            WallFlag(voxel, f) = value;
    }
}

void CVoxelTestChamber::RecordSetQuindleable(const IntVector3D& voxel, int face, bool value)
{
    CEditorActionManager::GetInstance()->RecordAction(new CSetQuindleable(value, voxel, face));
}

void CVoxelTestChamber::GetWallTextureInfo(const IntVector3D& voxel, int face, int& variant, bool& flag) const
{
    // These defaults are the answer for a voxel out of bounds or an invalid face.
    variant = 0;
    flag = true;
    if (!IsInBounds(voxel) || !IsOrientation(face))
        return;
    const int axis = face % 3;
    const VoxelCell_t& cell = CellAt(WallCellOfFace(voxel, face));
    // Floors and ceilings have one tile set of their own.
    variant = axis == 2 ? 3 : cell.wallVariationVariants[axis];
    flag = cell.wallVariationFlags[axis] != 0;
}

bool CVoxelTestChamber::IsBorderLayerSolid(int side) const
{
    if (!IsOrientation(side))
        return true;
    const int axis = side % 3;
    IntVector3D mins(0, 0, 0);
    IntVector3D maxs = m_ChamberSize - IntVector3D(1, 1, 1);
    // These refer into mins and maxs, so moving one narrows the loops: with size (8, 6, 4) and
    // side 4, y stays at 5 while x runs 0..7 and z 0..3.
    int& layerMin = axis == 0 ? mins.x : (axis == 1 ? mins.y : mins.z);
    int& layerMax = axis == 0 ? maxs.x : (axis == 1 ? maxs.y : maxs.z);
    if (side < 3)
        layerMax = 0;
    else
        layerMin = layerMax;
    for (int x = mins.x; x <= maxs.x; ++x)
        for (int y = mins.y; y <= maxs.y; ++y)
            for (int z = mins.z; z <= maxs.z; ++z)
                if (!CellAt(IntVector3D(x, y, z)).solid)
                    return false;
    return true;
}

void CVoxelTestChamber::GetFaceEdgeCodes(const IntVector3D& voxel, int face, int& c0, int& c1, int& c2,
                                         int& c3) const
{
    // Two bits per edge, lowest first: 0xE4 gives 0, 1, 2, 3. Voxel and face must be valid, as
    // neither is checked.
    const uint8_t codes = CellAt(voxel).edgeCodes[face];
    c0 = codes & 3;
    c1 = (codes >> 2) & 3;
    c2 = (codes >> 4) & 3;
    c3 = (codes >> 6) & 3;
}
