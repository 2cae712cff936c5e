/*
 * Turns the live barriers into per-voxel tables, so that asking what covers a voxel on a given
 * facing is a lookup instead of a walk over the barriers. Build collects the list, clears the
 * tables and lets Add stamp each usable barrier over its span. The owner table stores positions in
 * that list, so the list must stay unchanged for as long as owners are looked up.
 */
#include "cellwright/itemclasses/itembarrierindex.h"

#include <string.h>

#include "cellwright/core/orientation.h"
#include "cellwright/itemclasses/itembarrieranchor.h"

namespace {

bool IsInGrid(const IntVector3D& voxel) { return CVoxelTestChamber::IsGridIndex(voxel); }

}  // namespace

static_assert(BARRIER_TYPE_GLASS == 0 && BARRIER_TYPE_GRATING == 1 && BARRIER_TYPE_ANY == -1,
              "the cover bits are the types' own numbers");
// Six orientations plus one side for other vectors make 7 * 7 = 49 side pairs, which fit a 64-bit
// word.
static_assert(kOrientationCount + 1 == 7 && 7 * 7 <= 64, "every edge has a bit");

int CBarrierVoxelIndex::EdgeSideOfOtherVector(const IntVector3D& normal)
{
    const int side = OrientationFromNormal(normal);
    return side >= 0 ? side : kOrientationCount;
}

bool CBarrierVoxelIndex::CoversBySearch(const IntVector3D& voxel, const IntVector3D& facing, int type) const
{
    return BarrierCoversVoxel(m_Barriers, voxel, facing, type);
}

void CBarrierVoxelIndex::Build()
{
    m_Barriers.RemoveAll();
    CItemBarrierAnchor::CollectLiveBarriers(m_Barriers);
    m_bHasOtherTypes = false;
    memset(m_Cover, 0, sizeof(m_Cover));
    memset(m_Owner, 0, sizeof(m_Owner));
    ClearFramedEdges();
    RecordOpenVoxels();
    for (int i = 0; i < m_Barriers.Count(); ++i)
    {
        // Skipped barriers stay in the list, so i remains a valid slot and the searches still see
        // them.
        const CItemBarrierAnchor* barrier = dynamic_cast<const CItemBarrierAnchor*>(m_Barriers[i]);
        if (barrier && barrier->HasNoBlockingErrors() && barrier->HasAllExtents())
            Add(*barrier, i);
    }
}

void CBarrierVoxelIndex::Add(const CItemBarrierAnchor& barrier, int slot)
{
    const int facing = AxisFacing(barrier.GetForwardVector());
    if (facing < 0)
        return;  // no question the export asks names a facing that is not an axis
    const int typeBit = TypeBit(barrier.GetBarrierType());
    m_bHasOtherTypes |= typeBit < 0;
    // Offset 2 in the facing's group is set for every type; a grating, type 1, sets offsets 1 and
    // 2.
    const uint32_t bits = (1u << (facing * kCoverBitsPerFacing + 2)) |
                          (typeBit >= 0 ? 1u << (facing * kCoverBitsPerFacing + typeBit) : 0u);
    IntVector3D mins, maxs;
    barrier.GetSpan(mins, maxs);
    ForEachVoxelInBox(mins, maxs, [&](const IntVector3D& voxel) {
        if (!IsInGrid(voxel))
            return;
        const int cell = CellIndex(voxel);
        m_Cover[cell] |= bits;
        uint16_t& owner = m_Owner[cell][facing];
        // Slots are stored plus one because the cleared table's 0 means no owner. Where barriers
        // overlap, the lowest ID wins, whatever the list order.
        if (owner == 0 || barrier.GetID() < m_Barriers[owner - 1]->GetID())
            owner = uint16_t(slot + 1);
    });
}

const CItemBarrierAnchor* CBarrierVoxelIndex::Owner(const IntVector3D& voxel, const IntVector3D& facing) const
{
    const int axis = AxisFacing(facing);
    // The table has no entry for a slanted facing or a voxel off the grid, so these search the
    // list.
    if (axis < 0 || !IsInGrid(voxel))
        return CItemBarrierAnchor::FindVoxelOwner(m_Barriers, voxel, facing, nullptr);
    const uint16_t owner = m_Owner[CellIndex(voxel)][axis];
    return owner == 0 ? nullptr : static_cast<const CItemBarrierAnchor*>(m_Barriers[owner - 1]);
}

void CBarrierVoxelIndex::ClearFramedEdges() { memset(m_FramedEdges, 0, sizeof(m_FramedEdges)); }

// Owner slots refer to nothing after this, until the next Build.
void CBarrierVoxelIndex::Release() { m_Barriers.Purge(); }

void CBarrierVoxelIndex::RecordOpenVoxels()
{
    memset(m_Open, 0, sizeof(m_Open));
    // The box includes its upper corner, hence the size minus one.
    ForEachVoxelInBox(IntVector3D(), g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1),
                      [this](const IntVector3D& voxel) {
                          // One bit per voxel: cell 130 is bit 2 of word 2.
                          if (!g_VoxelTestChamber.CellAt(voxel).solid)
                              m_Open[CellIndex(voxel) / 64] |= uint64_t(1) << (CellIndex(voxel) % 64);
                      });
}
