#include "cellwright/items/classes/itemlightstrip.h"

#include <cmath>

#include "cellwright/core/itemvoxel.h"

namespace {

// The strip sits this far off the face centre, against its forward vector.
constexpr float kStripSetBack = 0.125f;
// A sub-cell row is under the strip when the strip's place across the voxel
// is this close to the row's centre.
constexpr float kRowReach = 0.15f;
constexpr int kSubCellsPerAxis = 4;
constexpr float kSubCellSize = 1.0f / kSubCellsPerAxis;

// The axis pointing along the positive direction of the vector's axis.
IntVector3D PositiveAxis(const IntVector3D& v) { return v.x + v.y + v.z >= 0 ? v : -v; }

}  // namespace

CItemLightStrip::CItemLightStrip() { SetLocalOffset(-ToQVector3D(m_ForwardVector) * kStripSetBack); }

void CItemLightStrip::RefreshOccupiedVoxels()
{
    const IntVector3D across = PositiveAxis(m_ForwardVector);
    const IntVector3D along = PositiveAxis(GetRightVector());
    const QVector3D centred = m_LocalOffset + QVector3D(0.5f, 0.5f, 0.5f);
    const float place = float(across.x) * centred.x + float(across.y) * centred.y + float(across.z) * centred.z;
    // A face towards a negative axis lies in the far layer of sub-cells.
    const IntVector3D base = m_UpVector.x + m_UpVector.y + m_UpVector.z < 1 ? m_UpVector * (kSubCellsPerAxis - 1)
                                                                           : IntVector3D(0, 0, 0);

    ItemVoxel_t record;
    record.position = m_VoxelPosition;
    record.anchor = true;
    record.embedded = false;
    record.collideType = COLLIDE_SOLID;
    record.collideAgainst = COLLIDE_SOLID | COLLIDE_ANTLINES;
    record.whole = true;
    for (int row = 0; row < kSubCellsPerAxis; ++row)
    {
        if (std::fabs(place - (kSubCellSize * float(row) + kSubCellSize * 0.5f)) > kRowReach)
            continue;
        for (int cell = 0; cell < kSubCellsPerAxis; ++cell)
            record.AddSurface(m_UpVector, -base + across * row + along * cell);
    }
    CUtlDynArray<ItemVoxel_t> voxels;
    voxels.AddToTail(record);
    SetOccupiedVoxels(voxels);
}
