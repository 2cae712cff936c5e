// Which barriers cover each voxel of the chamber, for one map export. The
// frame pieces ask it for every edge of every voxel of every span; a search
// through all barriers for each question made the export grow with the
// barriers squared.
#pragma once

#include <stdint.h>

#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelchamber.h"
#include "foundation/utldynarray.h"

class CEditorItemBase;
class CItemBarrierAnchor;

// One edge of a voxel: the two sides of the voxel that meet there, in
// either order, as one key.
struct BarrierEdgeEntry_t
{
    int key;
};

// The frame edges of one voxel in one export run, the voxel being the
// record's place in the index: bit key is set once that edge is framed.
struct BarrierVoxelEdges_t
{
    uint64_t done;
};

class CBarrierVoxelIndex
{
public:
    // Indexes the chamber's live barriers and clears the edge records.
    // Once warm it allocates nothing.
    void Build();

    // As BarrierCoversVoxel over the live barriers.
    bool Covers(const IntVector3D& voxel, const IntVector3D& facing, int type) const
    {
        const int axis = AxisFacing(facing);
        const int typeBit = TypeBit(type);
        if (axis < 0 || (typeBit < 0 && m_bHasOtherTypes))
            return CoversBySearch(voxel, facing, type);
        if (typeBit < 0 || IsSolid(voxel))
            return false;
        return (m_Cover[CellIndex(voxel)] >> (axis * kCoverBitsPerFacing + typeBit)) & 1;
    }
    // As CItemBarrierAnchor::FindVoxelOwner over them, with no barrier
    // allowed its errors.
    const CItemBarrierAnchor* Owner(const IntVector3D& voxel, const IntVector3D& facing) const;

    // The frame edges of one export run already framed: an edge is the
    // voxel's edge where its sides with those two normals meet. The voxel
    // must lie in the chamber.
    bool IsEdgeFramed(const IntVector3D& voxel, const IntVector3D& normalA, const IntVector3D& normalB) const
    {
        return IsEdgeRecordSet(voxel, EdgeRecord(normalA, normalB));
    }
    void MarkEdgeFramed(const IntVector3D& voxel, const IntVector3D& normalA, const IntVector3D& normalB)
    {
        SetEdgeRecord(voxel, EdgeRecord(normalA, normalB));
    }
    void ClearFramedEdges();
    // The same by an edge's record, for a caller that asks about one edge of
    // many voxels.
    static BarrierEdgeEntry_t EdgeRecord(const IntVector3D& normalA, const IntVector3D& normalB)
    {
        return BarrierEdgeEntry_t{EdgeBit(normalA, normalB)};
    }
    bool IsEdgeRecordSet(const IntVector3D& voxel, BarrierEdgeEntry_t edge) const
    {
        return (m_FramedEdges[CellIndex(voxel)].done >> edge.key) & 1;
    }
    void SetEdgeRecord(const IntVector3D& voxel, BarrierEdgeEntry_t edge)
    {
        m_FramedEdges[CellIndex(voxel)].done |= uint64_t(1) << edge.key;
    }
    // Gives the list of barriers back to the allocator: until the next
    // Build the index answers nothing.
    void Release();

    // As the chamber's IsSolid when built, from a bit per voxel: the frame
    // pass asks for the voxels around every edge, and the chamber's cells
    // are too large to stay in the cache.
    bool IsSolid(const IntVector3D& voxel) const
    {
        if (!CVoxelTestChamber::IsGridIndex(voxel))
            return true;
        const int cell = CellIndex(voxel);
        return !((m_Open[cell / 64] >> (cell % 64)) & 1);
    }

    // The live barriers, as CItemBarrierAnchor::CollectLiveBarriers lists them.
    const CUtlDynArray<CEditorItemBase*>& Barriers() const { return m_Barriers; }

private:
    static constexpr int kCellCount = kVoxelGridCells * kVoxelGridCells * kVoxelGridCells;
    // Per facing, a bit for glass, one for grating and one for any type.
    static constexpr int kCoverBitsPerFacing = 3;

    static int CellIndex(const IntVector3D& voxel)
    {
        return (voxel.x * kVoxelGridCells + voxel.y) * kVoxelGridCells + voxel.z;
    }
    // The orientation whose normal the vector is exactly (0 to 2 the plus
    // axes x, y, z, 3 to 5 the minus ones); -1 for any other vector, which
    // the index does not hold.
    static int AxisFacing(const IntVector3D& v)
    {
        if (v.x != 0)
            return v.y != 0 || v.z != 0 ? -1 : v.x == 1 ? 0 : v.x == -1 ? 3 : -1;
        if (v.y != 0)
            return v.z != 0 ? -1 : v.y == 1 ? 1 : v.y == -1 ? 4 : -1;
        return v.z == 1 ? 2 : v.z == -1 ? 5 : -1;
    }
    // The cover bit of a barrier type within its facing's bits: glass and
    // grating their own, 2 for any type; -1 for other types.
    static int TypeBit(int type) { return type == 0 || type == 1 ? type : type == -1 ? 2 : -1; }
    // An edge names the two sides that meet there, in either order.
    static int EdgeBit(const IntVector3D& normalA, const IntVector3D& normalB)
    {
        const int a = EdgeSide(normalA);
        const int b = EdgeSide(normalB);
        return a < b ? a * kEdgeSides + b : b * kEdgeSides + a;
    }
    // The orientation the edge records have always keyed a normal by, and
    // one more for a vector that names no side. Inline for the unit axes,
    // which are all the frame pass asks about, edge by edge.
    static int EdgeSide(const IntVector3D& normal)
    {
        const int axis = AxisFacing(normal);
        return axis >= 0 ? axis : EdgeSideOfOtherVector(normal);
    }
    static int EdgeSideOfOtherVector(const IntVector3D& normal);
    static constexpr int kEdgeSides = 7;
    bool CoversBySearch(const IntVector3D& voxel, const IntVector3D& facing, int type) const;
    void Add(const CItemBarrierAnchor& barrier, int slot);
    void RecordOpenVoxels();

    CUtlDynArray<CEditorItemBase*> m_Barriers;
    // Types other than glass and grating are asked of the list itself.
    bool m_bHasOtherTypes = false;
    uint32_t m_Cover[kCellCount];
    // Per facing, 1 + the slot in the list of the voxel's owner; 0 for none.
    uint16_t m_Owner[kCellCount][6];
    BarrierVoxelEdges_t m_FramedEdges[kCellCount];
    uint64_t m_Open[(kCellCount + 63) / 64];
};
