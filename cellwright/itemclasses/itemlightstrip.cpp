/*
 * Gives a light strip its default place on a face and the sub-cells it occupies there, held in one
 * anchored voxel record built afresh from the current offset and axes.
 */
#include "cellwright/itemclasses/itemlightstrip.h"

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"

namespace {

// The strip sits this far off the face centre, against its forward vector.
constexpr float kStripSetBack = 0.125f;

}  // namespace

// Along the forward axis a positive forward vector puts the strip at 0.5 - 0.125 = 0.375 of the
// voxel, a negative one at 0.625.
CItemLightStrip::CItemLightStrip() { SetLocalOffset(-ToQVector3D(m_ForwardVector) * kStripSetBack); }

void CItemLightStrip::RefreshOccupiedVoxels()
{
    const IntVector3D across = AbsAxis(m_ForwardVector);
    const IntVector3D along = AbsAxis(GetRightVector());
    const QVector3D centred = m_LocalOffset + QVector3D(0.5f, 0.5f, 0.5f);
    const float place = Dot(across, centred);
    // A face towards a negative axis lies in the far layer of sub-cells.
    const IntVector3D base = m_UpVector.x + m_UpVector.y + m_UpVector.z < 1 ? m_UpVector * (kVoxelSubCells - 1)
                                                                           : IntVector3D(0, 0, 0);

    ItemVoxel_t record;
    record.position = m_VoxelPosition;
    record.anchor = true;
    record.embedded = false;
    record.collideType = COLLIDE_SOLID;
    record.collideAgainst = COLLIDE_SOLID | COLLIDE_ANTLINES;
    record.whole = true;
    for (int row = 0; row < kVoxelSubCells; ++row)
    {
        if (!IsSubCellRowUnder(place, row))
            continue;
        // Each covered row is taken over its full length. Negating base turns the offset along a
        // negative axis into a positive sub-cell index.
        for (int cell = 0; cell < kVoxelSubCells; ++cell)
            record.AddSurface(m_UpVector, -base + across * row + along * cell);
    }
    CUtlDynArray<ItemVoxel_t> voxels;
    voxels.AddToTail(record);
    SetOccupiedVoxels(voxels);
}
