// The cached wall faces of every open voxel, and the export ids of voxel
// sides.
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "foundation/profilescope.h"

void CVoxelTestChamber::UpdateVoxelCachedData()
{
    PANELKIT_PROFILE_SCOPE("CVoxelTestChamber::UpdateVoxelCachedData");
    ++m_nFaceBitsGeneration;
    // Without a viewport there is no corner shading to ask for; the codes stay 0.
    IEditorViewServices* viewport = FindEditorViewport();
    ForEachVoxelInBox(IntVector3D(), m_ChamberSize - IntVector3D(1, 1, 1), [this, viewport](const IntVector3D& voxel) {
        VoxelCell_t& cell = CellAt(voxel);
        cell.faceBits = 0;
        for (uint8_t& codes : cell.edgeCodes)
            codes = 0;
        if (cell.solid)
            return;
        for (int face = 0; face < kOrientationCount; ++face)
        {
            if (!IsSolid(voxel - g_OrientationNormals[face]))
                continue;
            cell.faceBits |= uint8_t(1 << face);
            int c[4] = {0, 0, 0, 0};
            if (viewport)
                viewport->ComputeFaceCornerOcclusion(voxel, face, &c[0], &c[1], &c[2], &c[3]);
            cell.edgeCodes[face] = uint8_t(c[0] + 4 * c[1] + 16 * c[2] + 64 * c[3]);
        }
    });
}

int CVoxelTestChamber::GetFaceID(int x, int y, int z, int side)
{
    if (side < 0 || side >= kOrientationCount)
        return 0;
    // Sides 0..2 are the same squares as sides 3..5 of the next voxel up
    // that axis; every square is numbered by that second name.
    if (side < 3)
    {
        const IntVector3D next = IntVector3D(x, y, z) + g_OrientationNormals[side];
        x = next.x;
        y = next.y;
        z = next.z;
        side += 3;
    }
    using namespace editorvector_detail;  // far-away voxels wrap instead of overflowing
    const int cell = WrapAdd(WrapMul(WrapAdd(WrapMul(x, 27), y), 27), z);
    return WrapAdd(WrapMul(cell, 3), side + 1);
}

void CVoxelTestChamber::ResetExportIDs() { m_nExportIDCounter = GetFaceID(26, 26, 26, 5) + 1; }

int CVoxelTestChamber::AllocateExportID() { return ++m_nExportIDCounter; }

int CVoxelTestChamber::AllocateFaceID(const IntVector3D& voxel, int side)
{
    const int id = AllocateExportID();
    m_ExtraFaceIDs.AddToTail(ExtraFaceID_t{id, voxel, side});
    return id;
}

void CVoxelTestChamber::GetFaceIDs(const IntVector3D& voxel, int side, CUtlDynArray<int>& ids) const
{
    ids.AddToTail(GetFaceID(voxel, side));
    for (int i = 0; i < m_ExtraFaceIDs.Count(); ++i)
    {
        const ExtraFaceID_t& extra = m_ExtraFaceIDs[i];
        if (extra.side == side && extra.voxel == voxel)
            ids.AddToTail(extra.id);
    }
}
