/*
 * Models a lift by a platform and two handles, whose distances from the platform along its up
 * vector are the start and end levels. CreateLinkedItems or the connections of a loaded chamber
 * supply the handles. Before the platform moves its levels are saved or worked out from the old
 * place, and SetExtentLevels then puts the handles back at those levels. GetTravelRange turns them
 * into the bottom and top used for the occupied voxels and the exported properties.
 */
#include "cellwright/items/classes/itempistonplatform.h"

#include <algorithm>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemactions.h"
#include "cellwright/items/base/itemlog.h"
#include "cellwright/items/base/itemtables.h"
#include "cellwright/items/classes/itempistonplatformextent.h"
#include "foundation/strtools.h"

namespace {

const char* const kExtentType = "ITEM_PISTON_PLATFORM_EXTENT";
const IntVector3D kFloorUp(0, 0, 1);

void Record(IEditorAction* action) { CEditorActionManager::GetInstance()->RecordAction(action); }

// Counts voxels from the given place along up. From (4, 4, 2) with up (0, 0, 1), a handle at (4,
// 4, 5) is at level 3; one on the other side gives a negative level.
int LevelOf(const CEditorItemBase* extent, const IntVector3D& voxel, const IntVector3D& up)
{
    return (extent->GetVoxelPosition() - voxel).Dot(up);
}

}  // namespace

// ---- Levels ---------------------------------------------------------------------------------

void CItemPistonPlatform::ComputeExtentLevels(int& startLevel, int& endLevel, const IntVector3D& voxel,
                                              const IntVector3D& up) const
{
    // Without both handles the outputs stay untouched, so callers have to set them beforehand.
    if (!HasBothExtents())
        return;
    startLevel = LevelOf(m_pStartExtent, voxel, up);
    endLevel = LevelOf(m_pEndExtent, voxel, up);
}

void CItemPistonPlatform::SaveExtentLevels()
{
    ComputeExtentLevels(m_nSavedStartLevel, m_nSavedEndLevel, m_VoxelPosition, m_UpVector);
}

bool CItemPistonPlatform::IsReversed() const
{
    // Needs both handles; callers check HasBothExtents first. Handles at equal height do not count
    // as reversed.
    return m_pEndExtent->GetVoxelPosition().Dot(m_UpVector) - m_pStartExtent->GetVoxelPosition().Dot(m_UpVector) < 0;
}

bool CItemPistonPlatform::IsAnyPartSelected() const
{
    if (m_nSelectionState == kItemSelected)
        return true;
    return HasBothExtents() && (m_pStartExtent->GetSelectionState() == kItemSelected ||
                                m_pEndExtent->GetSelectionState() == kItemSelected);
}

void CItemPistonPlatform::SetExtentLevels(int startLevel, int endLevel, bool recordUndo)
{
    if (!HasBothExtents())
        return;
    // The actions are created before angles and positions change and closed after, so undo covers
    // both. Without undo they stay null and are not touched again.
    CMoveObject* startMove = recordUndo ? new CMoveObject(m_pStartExtent, true) : nullptr;
    CMoveObject* endMove = recordUndo ? new CMoveObject(m_pEndExtent, true) : nullptr;
    m_pStartExtent->SetAngles(m_Angles);
    m_pEndExtent->SetAngles(m_Angles);
    m_pStartExtent->OrientToSurface(m_VoxelPosition + m_UpVector * startLevel, m_UpVector);
    m_pEndExtent->OrientToSurface(m_VoxelPosition + m_UpVector * endLevel, m_UpVector);
    if (recordUndo)
    {
        startMove->CaptureEnd();
        endMove->CaptureEnd();
        Record(startMove);
        Record(endMove);
    }
    InvalidateOccupiedVoxels();
}

void CItemPistonPlatform::GetTravelRange(int& bottom, int& top) const
{
    bottom = 0;
    top = 0;
    if (!HasBothExtents())
        return;
    // The end level counts one voxel more unless the lift is reversed. Start 0 and end 3 give
    // bottom 0 and top 4; start 3 and end 0 give 0 and 3. With both at 0 the top is still 1.
    const int end = LevelOf(m_pEndExtent, m_VoxelPosition, m_UpVector) + (IsReversed() ? 0 : 1);
    const int start = LevelOf(m_pStartExtent, m_VoxelPosition, m_UpVector);
    bottom = std::min(end, start);
    top = std::max(end, start);
}

// ---- Handles --------------------------------------------------------------------------------

bool CItemPistonPlatform::IsFullyFormed() { return HasBothExtents(); }

void CItemPistonPlatform::CreateLinkedItems()
{
    // Handles from an earlier call are removed first, leaving out those already deleted, so the
    // lift never ends up with more than one pair.
    for (CItemPistonPlatformExtent* old : {m_pStartExtent, m_pEndExtent})
        if (old && !old->IsDeleted())
            g_EditorItemFactory.DeleteItem(old, true);
    m_pStartExtent = nullptr;
    m_pEndExtent = nullptr;

    // The new handles wait here until both exist. If one cannot be made, the method returns before
    // the assignments and level setup below.
    CItemPistonPlatformExtent* created[2] = {};
    for (int index = 0; index < 2; ++index)
    {
        CItemPistonPlatformExtent* extent = KeepHandleOfClass<CItemPistonPlatformExtent>(
            g_EditorItemFactory.CreateItemByType(kExtentType, m_VoxelPosition, IntVector3D()));
        if (!extent)
        {
            // Without both handles the lift is not fully formed, which
            // loading and copying clean up.
            LogItemMessage({"Piston platform cannot create its handle", kExtentType, "; it stays incomplete"});
            return;
        }
        created[index] = extent;
        // The end flag has to be set before the link is made, because AddOutputConnection sorts
        // the handle into its place by that flag.
        extent->SetEndHandle(index == 1);
        extent->SetAngles(m_Angles);
        RecordHandleLink(this, extent);
    }
    m_pStartExtent = created[0];
    m_pEndExtent = created[1];
    // Both handles start at the platform's own level. These moves are not recorded, as they belong
    // to the creation.
    SetExtentLevels(0, 0, false);
    SaveExtentLevels();
}

bool CItemPistonPlatform::TestChamberEdit(const IntVector3D& voxel, const IntVector3D& /*voxelBehind*/,
                                          float* distance, int flags)
{
    // The anchor search reads the distance whatever the answer.
    if (distance)
        *distance = 0.0f;
    // True just for the voxel directly below the start handle, measured along z and not along the
    // up vector, and only when solids are asked for. For a start handle at (4, 4, 2) that is (4,
    // 4, 1).
    return m_pStartExtent && voxel == m_pStartExtent->GetVoxelPosition() - IntVector3D(0, 0, 1) &&
           (flags & COLLIDE_SOLID) != 0;
}

void CItemPistonPlatform::AddOutputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::AddOutputConnection(connection);
    if (connection->GetType() == CONNECTION_BARRIER_ANCHOR_TO_EXTENT)
    {
        CItemPistonPlatformExtent* extent = PartnerOfClass<CItemPistonPlatformExtent>(
            connection->GetReceiver(), "Piston platform ignores its connection to", ": that is not a piston handle");
        if (!extent)
            return;
        // The handle's own flag decides which end it sets, not the order of
        // the links in a chamber file.
        (extent->IsEndHandle() ? m_pEndExtent : m_pStartExtent) = extent;
    }
    // Links arrive one at a time, so the levels can only be measured once the second handle is
    // known.
    if (HasBothExtents())
    {
        SaveExtentLevels();
        InvalidateOccupiedVoxels();
    }
}

// ---- Moving, copying and deleting -----------------------------------------------------------

void CItemPistonPlatform::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    m_bDragging = true;
    // These levels stay fixed for the whole drag; OnMoved uses them until OnPlaced clears the
    // flag.
    SaveExtentLevels();
}

void CItemPistonPlatform::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                  const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                  const QVector3D& newOffset, const IntVector3D& newAngles)
{
    // While dragged, the levels from the drag's start survive positions
    // where a low ceiling squeezed the handles.
    int startLevel = m_nSavedStartLevel;
    int endLevel = m_nSavedEndLevel;
    if (!m_bDragging)
    {
        // The handles still stand where they were, so their levels must be taken from the old
        // voxel and old up vector. Moving from z 2 to z 5 with a handle at z 4 gives level 2 and
        // puts it at 7; from the new voxel it would come out as -1.
        IntVector3D forward, right, up;
        AnglesToIntAxes(oldAngles, &forward, &right, &up);
        ComputeExtentLevels(startLevel, endLevel, oldVoxel, up);
    }
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    // During undo and redo the handles' own recorded moves put them back.
    if (!CEditorActionManager::GetInstance()->IsBusy())
        SetExtentLevels(startLevel, endLevel, true);
}

void CItemPistonPlatform::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    m_bDragging = false;
}

void CItemPistonPlatform::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    const CItemPistonPlatform* original = dynamic_cast<const CItemPistonPlatform*>(source);
    if (!original)
        return;
    // Levels are relative, so those of the original fit the copy wherever it stands. They are
    // measured from the original's voxel and up vector, not the copy's.
    original->ComputeExtentLevels(m_nSavedStartLevel, m_nSavedEndLevel, original->GetVoxelPosition(),
                                  original->GetUpVector());
    SetExtentLevels(m_nSavedStartLevel, m_nSavedEndLevel, false);
}

void CItemPistonPlatform::OnDeleted()
{
    CEditorItemBase::OnDeleted();
    // Each handle's removal is recorded as an action of its own, so undo can bring it back.
    for (CItemPistonPlatformExtent* extent : {m_pStartExtent, m_pEndExtent})
        if (extent)
            Record(new CAddObject(false, extent));
}

// ---- Errors and occupied voxels -------------------------------------------------------------

bool CItemPistonPlatform::IsSubmergedInGoo()
{
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    // One open voxel without goo beside it in the up direction is enough to answer no. With a top
    // level of 4 the column covers levels 0 to 3, which are tested at 1 to 4. Embedded voxels are
    // skipped.
    for (int i = 0; i < voxels.Count(); ++i)
        if (!voxels[i].embedded && !g_VoxelTestChamber.IsGoo(voxels[i].position + m_UpVector))
            return false;
    return true;
}

void CItemPistonPlatform::UpdateErrorState()
{
    // The base class runs first because it sets the position flag; the extra room test may add
    // that error but does not clear one.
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

    // The platform's own voxel is always solid, even without handles, when the travel column below
    // is empty.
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
    // This entry blocks antlines only and is itself no obstacle to other items.
    surface.collideType = COLLIDE_NOTHING;
    surface.collideAgainst = COLLIDE_ANTLINES;
    voxels.AddToTail(surface);

    // The column the platform travels through; below its lowest stop the
    // piston itself stands, which nothing physical may share.
    int bottom = 0;
    int top = 0;
    GetTravelRange(bottom, top);
    // The top level itself is left out. With bottom 2 and top 5, levels 0 to 4 are occupied, and 0
    // and 1 also collide with physics.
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
    // The handle check has to come first, since IsReversed dereferences both. Without handles the
    // lift is exported with both levels 0 and not starting up.
    const bool startsUp = HasBothExtents() && IsReversed();
    SetPropertyInt(ITEM_PROPERTY_PISTON_LIFT_BOTTOM_LEVEL, bottom, true);
    SetPropertyInt(ITEM_PROPERTY_PISTON_LIFT_TOP_LEVEL, top, true);
    SetPropertyInt(ITEM_PROPERTY_PISTON_LIFT_START_UP, startsUp ? 1 : 0, true);
    // Only a lift pointing straight up gets the automatic trigger; on walls and ceilings the value
    // is 0.
    SetPropertyInt(ITEM_PROPERTY_PISTON_ALLOW_AUTO_TRIGGER, m_UpVector == kFloorUp ? 1 : 0, true);
}

// Selecting either handle keeps the platform drawn too.
bool CItemPistonPlatform::AlwaysDrawModel() { return IsAnyPartSelected(); }
