// The chamber's composite edits: pushing a selected wall back into the solid
// or pulling it into the room, moving a selected block by one voxel, and
// trimming border layers that have become solid throughout. Each accepted
// step is one extrusion batch of recorded primitives, so that a drag can be
// taken back one step at a time; items standing on moved walls go along.
#include <stdlib.h>

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"

namespace {

CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

bool IsUnitAxis(const IntVector3D& direction) { return direction.LengthSquared() == 1; }

// The normal of the selection's end face: for a wall selection it points
// from the wall into the room. Zero for a face that names no direction.
IntVector3D SelectedDirection(const CVoxelSelection& selection)
{
    const int face = selection.GetEnd().face;
    return IsOrientation(face) ? g_OrientationNormals[face] : IntVector3D(0, 0, 0);
}

// Calls fn(voxel) for each anchor voxel of the item.
template <class Fn>
void ForEachAnchorVoxel(CEditorItemBase* item, Fn fn)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = ChamberItems().GetOccupiedVoxels(item);
    for (int i = 0; i < voxels.Count(); ++i)
        if (voxels[i].anchor)
            fn(voxels[i].position);
}

// The contents moved; the item manager's next tick re-anchors the items and
// rebuilds its grid.
void RequestItemRefresh()
{
    ChamberItems().RequestAnchorUpdate();
    ChamberItems().RequestItemGridRebuild();
}

// The antlines and the camera follow contents that shifted by delta.
void ShiftViewWithContents(const IntVector3D& delta)
{
    ChamberItems().TranslateAntLines(delta);
    if (IEditorViewServices* viewport = FindEditorViewport())
        viewport->MoveCameraTargetBy(ToQVector3D(delta));
}

}  // namespace

// ---- Room along an axis -------------------------------------------------------------------

int CVoxelTestChamber::DistanceToWall(const IntVector3D& voxel, const IntVector3D& direction) const
{
    if (IsPositiveAxis(direction))
        return voxel.Dot(direction);
    return abs(m_ChamberSize.Dot(direction) - voxel.Dot(direction)) - 1;
}

int CVoxelTestChamber::GetExtent(const IntVector3D& direction) const { return abs(m_ChamberSize.Dot(direction)); }

bool CVoxelTestChamber::CanGrowFrom(const IntVector3D& voxel, const IntVector3D& direction) const
{
    return GetExtent(direction) - DistanceToWall(voxel, direction) != kMaxChamberSize;
}

bool CVoxelTestChamber::CanGrowSelection(const IntVector3D& mins, const IntVector3D& direction) const
{
    return m_Selection.IsSet() && CanGrowFrom(mins, direction);
}

// ---- Slabs and the items in them ------------------------------------------------------------

void CVoxelTestChamber::ComputeMoveSlabs(const IntVector3D& mins, const IntVector3D& maxs,
                                         const IntVector3D& direction, IntVector3D* leadingMins,
                                         IntVector3D* leadingMaxs, IntVector3D* trailingMins,
                                         IntVector3D* trailingMaxs)
{
    const IntVector3D depth = direction * (maxs - mins).Dot(direction);
    const bool positive = IsPositiveAxis(direction);
    if (leadingMins)
        *leadingMins = positive ? mins + depth : mins;
    if (leadingMaxs)
        *leadingMaxs = positive ? maxs : maxs - depth;
    if (trailingMins)
        *trailingMins = positive ? mins : mins + depth;
    if (trailingMaxs)
        *trailingMaxs = positive ? maxs - depth : maxs;
}

void CVoxelTestChamber::GetOutsideLayer(const IntVector3D& mins, const IntVector3D& maxs, int side,
                                        IntVector3D& layerMins, IntVector3D& layerMaxs)
{
    const IntVector3D& normal = g_OrientationNormals[side];
    const int depth = abs((maxs - mins).Dot(normal)) + 1;
    if (side < 3)
    {
        layerMins = mins + normal * depth;
        layerMaxs = maxs + normal;
    }
    else
    {
        layerMins = mins + normal;
        layerMaxs = maxs + normal * depth;
    }
}

bool CVoxelTestChamber::CanPullSelection() const
{
    const IntVector3D& mins = m_Selection.GetMins();
    const IntVector3D& maxs = m_Selection.GetMaxs();
    if (!IsRangeInBounds(mins, maxs))
        return false;
    if (mins == IntVector3D(0, 0, 0) && maxs + IntVector3D(1, 1, 1) == m_ChamberSize)
        return false;
    const IntVector3D direction = SelectedDirection(m_Selection);
    if (direction.IsZero())
        return false;
    CUtlDynArray<CEditorItemBase*> items;
    ChamberItems().CollectItemsInBox(mins, maxs, items);
    bool landsInSolid = false;
    for (int i = 0; i < items.Count() && !landsInSolid; ++i)
        ForEachAnchorVoxel(items[i], [&](const IntVector3D& voxel) {
            landsInSolid = landsInSolid || IsSolid(voxel + direction);
        });
    return !landsInSolid;
}

bool CVoxelTestChamber::CanMoveItemsInSlab(const IntVector3D& slabMins, const IntVector3D& slabMaxs,
                                           const IntVector3D& facing, const IntVector3D& delta) const
{
    const IChamberItems& chamberItems = ChamberItems();
    CUtlDynArray<CEditorItemBase*> items;
    chamberItems.CollectItemsInBox(slabMins, slabMaxs, items);
    for (int i = 0; i < items.Count(); ++i)
    {
        CEditorItemBase* item = items[i];
        // The layer the block moves into may hold only items standing on the
        // block's leading face.
        if (facing == delta)
        {
            if (chamberItems.GetUpVector(item) != facing)
                return false;
            continue;
        }
        // Items standing on another outer face move along; they must not
        // land in solid.
        if (chamberItems.GetUpVector(item) != facing)
            continue;
        bool landsInSolid = false;
        ForEachAnchorVoxel(item, [&](const IntVector3D& voxel) {
            landsInSolid = landsInSolid || (IsInsideBox(voxel, slabMins, slabMaxs) && IsSolid(voxel + delta));
        });
        if (landsInSolid)
            return false;
    }
    return true;
}

bool CVoxelTestChamber::CanMoveSelectedVoxels(const IntVector3D& mins, const IntVector3D& maxs,
                                              const IntVector3D& delta) const
{
    if (!IsUnitAxis(delta) || IsWholeChamberSelected())
        return false;
    IntVector3D leadingMins;
    ComputeMoveSlabs(mins, maxs, delta, &leadingMins, nullptr, nullptr, nullptr);
    if (!CanGrowFrom(leadingMins, -delta))
        return false;
    for (int side = 0; side < kOrientationCount; ++side)
    {
        const IntVector3D& facing = g_OrientationNormals[side];
        if (facing == -delta)
            continue;
        IntVector3D layerMins, layerMaxs;
        GetOutsideLayer(mins, maxs, side, layerMins, layerMaxs);
        if (!CanMoveItemsInSlab(layerMins, layerMaxs, facing, delta))
            return false;
    }
    return true;
}

// ---- Recorded moves -------------------------------------------------------------------------

void CVoxelTestChamber::MoveItemsInRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs,
                                                  const IntVector3D& delta, bool all, const IntVector3D* facing)
{
    IChamberItems& items = ChamberItems();
    const int count = items.GetItemCount();
    for (int i = 0; i < count; ++i)
    {
        CEditorItemBase* item = items.GetItem(i);
        if (!item || (!all && items.IsPseudoHandle(item)))
            continue;
        if (facing && items.GetUpVector(item) != *facing)
            continue;
        if (all)
        {
            items.RecordItemMove(item, delta, false);
            continue;
        }
        if (items.OccupiesVoxelInBox(item, mins, maxs))
        {
            items.RecordItemMove(item, delta, true);
            continue;
        }
        if (m_Selection.IsSurface())
            continue;
        // Items standing on one of the block's outer faces go with it.
        for (int side = 0; side < kOrientationCount; ++side)
        {
            IntVector3D layerMins, layerMaxs;
            GetOutsideLayer(mins, maxs, side, layerMins, layerMaxs);
            if (items.GetUpVector(item) == g_OrientationNormals[side] &&
                items.OccupiesVoxelInBox(item, layerMins, layerMaxs))
            {
                items.RecordItemMove(item, delta, true);
                break;
            }
        }
    }
}

void CVoxelTestChamber::MoveRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs,
                                           const IntVector3D& delta, bool all)
{
    IntVector3D leadingMins, leadingMaxs, trailingMins, trailingMaxs;
    ComputeMoveSlabs(mins, maxs, delta, &leadingMins, &leadingMaxs, &trailingMins, &trailingMaxs);
    CarveRegionWithUndo(leadingMins, leadingMaxs, delta, false);
    MoveRegionVoxelsWithUndo(mins, maxs, delta);
    MoveItemsInRegionWithUndo(mins, maxs, delta, all, nullptr);
    CarveRegionWithUndo(trailingMins - delta, trailingMaxs - delta, delta, false);
    FillRegionWithUndo(trailingMins, trailingMaxs, delta);
}

bool CVoxelTestChamber::MakeRoomForMove(const IntVector3D& voxel, const IntVector3D& direction)
{
    if (IsPositiveAxis(direction))
    {
        if (voxel.Dot(direction) != 0 || m_ChamberSize.Dot(direction) >= kMaxChamberSize)
            return false;
        // Grow at the high side, then shift everything up so that the new
        // solid layer ends up at index 0.
        const IntVector3D oldSize = m_ChamberSize;
        ResizeWithUndo(direction);
        MoveRegionWithUndo(IntVector3D(0, 0, 0), oldSize - IntVector3D(1, 1, 1), direction, true);
        MoveSelectionWithUndo(direction);
        ShiftViewWithContents(direction);
        return true;
    }
    const IntVector3D outward = -direction;
    const int extent = m_ChamberSize.Dot(outward);
    if (extent >= kMaxChamberSize || voxel.Dot(outward) != extent - 1)
        return false;
    ResizeWithUndo(outward);
    return true;
}

// ---- Steps ----------------------------------------------------------------------------------

bool CVoxelTestChamber::PushSelectedSurface()
{
    const IntVector3D direction = SelectedDirection(m_Selection);
    if (direction.IsZero() || !CanGrowSelection(m_Selection.GetMins(), direction))
        return false;
    const bool force = m_Selection.IsSurface() && IsSelectionAllSolid();
    Manager().BeginBatch(EXTRUSION_BATCH);
    MakeRoomForMove(m_Selection.GetEnd().voxel, direction);
    // Taken after the growth, which may have shifted the selection.
    const IntVector3D mins = m_Selection.GetMins();
    const IntVector3D maxs = m_Selection.GetMaxs();
    MoveSelectionWithUndo(-direction);
    CarveRegionWithUndo(mins, maxs, -direction, force);
    MoveItemsInRegionWithUndo(mins, maxs, -direction, false, &direction);
    RequestItemRefresh();
    Manager().EndBatch(true);
    return true;
}

bool CVoxelTestChamber::PullSelectedSurface()
{
    if (!CanPullSelection())
        return false;
    const IntVector3D direction = SelectedDirection(m_Selection);
    const IntVector3D mins = m_Selection.GetMins();
    const IntVector3D maxs = m_Selection.GetMaxs();
    Manager().BeginBatch(EXTRUSION_BATCH);
    MoveItemsInRegionWithUndo(mins, maxs, direction, false, nullptr);
    FillRegionWithUndo(mins, maxs, direction);
    MoveSelectionWithUndo(direction);
    TrimSolidBorders();
    RequestItemRefresh();
    Manager().EndBatch(true);
    return true;
}

bool CVoxelTestChamber::MoveSelectedVoxels(const IntVector3D& delta)
{
    IntVector3D mins = m_Selection.GetMins();
    IntVector3D maxs = m_Selection.GetMaxs();
    if (!CanMoveSelectedVoxels(mins, maxs, delta))
        return false;
    IntVector3D leadingMins;
    ComputeMoveSlabs(mins, maxs, delta, &leadingMins, nullptr, nullptr, nullptr);
    Manager().BeginBatch(EXTRUSION_BATCH);
    if (MakeRoomForMove(leadingMins, -delta))
    {
        mins = m_Selection.GetMins();
        maxs = m_Selection.GetMaxs();
    }
    MoveRegionWithUndo(mins, maxs, delta, false);
    MoveSelectionWithUndo(delta);
    TrimSolidBorders();
    RequestItemRefresh();
    Manager().EndBatch(true);
    return true;
}

void CVoxelTestChamber::TrimSolidBorders()
{
    // A chamber solid throughout would meet the condition forever; one voxel
    // on an axis is as small as a chamber gets, so trimming stops there.
    for (int side = 0; side < kOrientationCount; ++side)
    {
        const IntVector3D& normal = g_OrientationNormals[side];
        while (GetExtent(normal) > 1 && IsBorderLayerSolid(side))
        {
            if (side < 3)
            {
                // The layer at index 0 goes: everything above it moves down.
                MoveSelectionWithUndo(-normal);
                MoveRegionWithUndo(normal, m_ChamberSize - IntVector3D(1, 1, 1), -normal, true);
                ResizeWithUndo(-normal);
                ShiftViewWithContents(-normal);
            }
            else
            {
                ResizeWithUndo(normal);
            }
        }
    }
}
