/*
 * Keeps a piston lift and its two handles in step, and derives the lift's occupied voxels and
 * export properties from where the handles stand. Levels are measured by projecting a handle's
 * position onto the up vector; SetExtentLevels goes the other way and moves the handles to given
 * levels. GetTravelRange turns the two handle positions into one bottom and top, which both
 * RefreshOccupiedVoxels and PrepareForExport use. A change to the handles must therefore be
 * followed by InvalidateOccupiedVoxels, or the column would still show the old range.
 */
#include "cellwright/itemclasses/itempistonplatform.h"

#include <algorithm>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itempistonplatformextent.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "foundation/strtools.h"

namespace {

const HandleOwnerSetup_t kPistonHandles = {
    "ITEM_PISTON_PLATFORM_EXTENT",
    "Piston platform cannot create its handle",
    "; it stays incomplete",
    "Piston platform ignores its connection to",
    ": that is not a piston handle",
    /*keepsDistancesThroughDrag=*/true,
    /*placesNewHandles=*/true,
};
const IntVector3D kFloorUp(0, 0, 1);

// Projects the offset onto up, so sideways distance does not count and up has to be a unit axis.
// With up (0, 0, -1), a handle three voxels below voxel gives level 3.
int LevelOf(const CEditorItemBase* extent, const IntVector3D& voxel, const IntVector3D& up)
{
    return (extent->GetVoxelPosition() - voxel).Dot(up);
}

}  // namespace

// The header declares this instantiation extern, so the template's code is made here, where the
// handle type is complete.
template class CItemHandleOwner<CItemPistonPlatformExtent, 2>;

CItemPistonPlatform::CItemPistonPlatform() : CItemHandleOwner(kPistonHandles) {}

// ---- Levels ---------------------------------------------------------------------------------

void CItemPistonPlatform::ComputeExtentLevels(int& startLevel, int& endLevel, const IntVector3D& voxel,
                                              const IntVector3D& up) const
{
    if (!HasAllHandles())
        return;
    startLevel = LevelOf(GetStartExtent(), voxel, up);
    endLevel = LevelOf(GetEndExtent(), voxel, up);
}

void CItemPistonPlatform::MeasureHandles(int levels[kHandleCount], const IntVector3D& origin,
                                         const IntVector3D& up) const
{
    // Without both handles the array is left as it came, so the caller has to fill it beforehand.
    ComputeExtentLevels(levels[kStartSlot], levels[kEndSlot], origin, up);
}

bool CItemPistonPlatform::IsReversed() const
{
    // Compares the two projections directly, since the lift's own position would cancel out.
    // Handles at the same level count as not reversed.
    return GetEndExtent()->GetVoxelPosition().Dot(m_UpVector) - GetStartExtent()->GetVoxelPosition().Dot(m_UpVector) <
           0;
}

bool CItemPistonPlatform::IsAnyPartSelected() const
{
    return m_nSelectionState == kItemSelected || (HasAllHandles() && IsAnyHandleSelected());
}

void CItemPistonPlatform::SetExtentLevels(int startLevel, int endLevel, bool recordUndo)
{
    if (!HasAllHandles())
        return;
    CItemPistonPlatformExtent* start = GetStartExtent();
    CItemPistonPlatformExtent* end = GetEndExtent();
    // Each move is created before its handle is touched and captures its end afterwards; in
    // another order, undo would not get the true start and end positions.
    CMoveObject* startMove = recordUndo ? new CMoveObject(start, true) : nullptr;
    CMoveObject* endMove = recordUndo ? new CMoveObject(end, true) : nullptr;
    start->SetAngles(m_Angles);
    end->SetAngles(m_Angles);
    // For a lift at (2, 2, 0) with up (0, 0, 1), level 3 aims at voxel (2, 2, 3). The handle may
    // clamp that, so read the level back instead of relying on the one asked for.
    start->OrientToSurface(m_VoxelPosition + m_UpVector * startLevel, m_UpVector);
    end->OrientToSurface(m_VoxelPosition + m_UpVector * endLevel, m_UpVector);
    if (recordUndo)
    {
        startMove->CaptureEnd();
        endMove->CaptureEnd();
        RecordEditorAction(startMove);
        RecordEditorAction(endMove);
    }
    InvalidateOccupiedVoxels();
}

void CItemPistonPlatform::PlaceHandles(const int levels[kHandleCount], bool record)
{
    SetExtentLevels(levels[kStartSlot], levels[kEndSlot], record);
}

void CItemPistonPlatform::GetTravelRange(int& bottom, int& top) const
{
    bottom = 0;
    top = 0;
    if (!HasAllHandles())
        return;
    // The extra 1 makes both directions give the same range. Start 1 and end 3 give 1 and 4;
    // reversed, start 4 and end 1 also give 1 and 4. Handles both at level 2 give 2 and 3.
    const int end = LevelOf(GetEndExtent(), m_VoxelPosition, m_UpVector) + (IsReversed() ? 0 : 1);
    const int start = LevelOf(GetStartExtent(), m_VoxelPosition, m_UpVector);
    bottom = std::min(end, start);
    top = std::max(end, start);
}

// ---- Handles --------------------------------------------------------------------------------

void CItemPistonPlatform::AimHandle(CItemPistonPlatformExtent& handle, int slot)
{
    // The flag set here is what FileHandle later reads to choose the slot.
    handle.SetEndHandle(slot == kEndSlot);
    handle.SetAngles(m_Angles);
}

bool CItemPistonPlatform::TestChamberEdit(const IntVector3D& voxel, const IntVector3D& /*voxelBehind*/,
                                          float* distance, int flags)
{
    // The anchor search reads the distance whatever the answer.
    if (distance)
        *distance = 0.0f;
    // The step down is along world z, not the lift's up vector, and matches the voxel that
    // DrawWhileEditing offers. The start handle alone is enough for an answer.
    return GetStartExtent() && voxel == GetStartExtent()->GetVoxelPosition() - IntVector3D(0, 0, 1) &&
           (flags & COLLIDE_SOLID) != 0;
}

void CItemPistonPlatform::FileHandle(CItemPistonPlatformExtent& handle)
{
    m_pHandles[handle.IsEndHandle() ? kEndSlot : kStartSlot] = &handle;
}

void CItemPistonPlatform::AddOutputConnection(CEditorItemConnection* connection)
{
    // The base call goes first, because the new connection may bring the handle that completes the
    // pair.
    CItemHandleOwner::AddOutputConnection(connection);
    if (HasAllHandles())
    {
        SaveHandleDistances();
        InvalidateOccupiedVoxels();
    }
}

// ---- Errors and occupied voxels -------------------------------------------------------------

bool CItemPistonPlatform::IsSubmergedInGoo()
{
    // One open voxel without goo above it is enough for false. Embedded voxels are passed over,
    // and a list with no open voxels gives true.
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
        if (!voxels[i].embedded && !g_VoxelTestChamber.IsGoo(voxels[i].position + m_UpVector))
            return false;
    return true;
}

void CItemPistonPlatform::UpdateErrorState()
{
    // The base result comes first and is then refined. An invalid position it found is kept, since
    // the test below could otherwise clear it, while its goo result is replaced outright.
    CEditorItemBase::UpdateErrorState();
    // The platform needs room to rise into.
    if (!HasErrorFlag(ITEM_ERROR_INVALID_POSITION))
        SetErrorFlag(ITEM_ERROR_INVALID_POSITION, g_VoxelTestChamber.IsSolid(m_VoxelPosition + m_UpVector));
    SetErrorFlag(ITEM_ERROR_IN_GOO, IsSubmergedInGoo());
}

void CItemPistonPlatform::RefreshOccupiedVoxels()
{
    CUtlDynArray<ItemVoxel_t> voxels;
    ComputeOccupiedVoxels(voxels);

    // The lift's own voxel is the only one added here as an anchor. It is added even without
    // handles, so an incomplete lift still takes up its place.
    ItemVoxel_t base;
    base.position = m_VoxelPosition;
    base.anchor = true;
    base.embedded = false;
    base.collideType = COLLIDE_SOLID;
    base.collideAgainst = COLLIDE_SOLID | COLLIDE_GLASS | COLLIDE_GRATING;
    voxels.AddToTail(base);

    // Antlines may not run under the platform.
    ItemVoxel_t surface;
    surface.position = m_VoxelPosition;
    surface.AddFaceGrid(m_UpVector);
    surface.anchor = false;
    surface.embedded = false;
    // Colliding as nothing keeps this entry from blocking other items, while it still tests for
    // antlines itself.
    surface.collideType = COLLIDE_NOTHING;
    surface.collideAgainst = COLLIDE_ANTLINES;
    voxels.AddToTail(surface);

    // The column the platform travels through; below its lowest stop the
    // piston itself stands, which nothing physical may share.
    int bottom = 0;
    int top = 0;
    GetTravelRange(bottom, top);
    // Starts at 0 rather than at bottom, because the piston fills the space below the lowest stop.
    // With a range of 1 to 4, levels 0 to 3 are added and only level 0 also excludes physics
    // objects. A top of 0 adds nothing.
    for (int level = 0; level < top; ++level)
    {
        ItemVoxel_t column;
        column.position = m_VoxelPosition + m_UpVector * level;
        column.anchor = false;
        column.embedded = false;
        column.collideType = COLLIDE_SOLID;
        column.collideAgainst = COLLIDE_SOLID | COLLIDE_GLASS | COLLIDE_GRATING;
        if (level < bottom)
            column.collideAgainst |= COLLIDE_PHYSICS;
        voxels.AddToTail(column);
    }
    SetOccupiedVoxels(voxels);
}

// ---- Export ---------------------------------------------------------------------------------

void CItemPistonPlatform::PrepareForExport()
{
    int bottom = 0;
    int top = 0;
    GetTravelRange(bottom, top);
    // IsReversed reads both handles without a test, so HasAllHandles has to come first. A reversed
    // lift starts at its upper stop and travels down.
    const bool startsUp = HasAllHandles() && IsReversed();
    SetPropertyInt(ITEM_PROPERTY_PISTON_LIFT_BOTTOM_LEVEL, bottom, true);
    SetPropertyInt(ITEM_PROPERTY_PISTON_LIFT_TOP_LEVEL, top, true);
    SetPropertyInt(ITEM_PROPERTY_PISTON_LIFT_START_UP, startsUp ? 1 : 0, true);
    // Only a lift that points straight up gets 1; one on a wall or ceiling gets 0.
    SetPropertyInt(ITEM_PROPERTY_PISTON_ALLOW_AUTO_TRIGGER, m_UpVector == kFloorUp ? 1 : 0, true);
}
