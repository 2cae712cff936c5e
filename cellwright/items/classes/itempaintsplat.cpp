/*
 * Pairs a paint splat with the dropper that feeds it and decides where that dropper goes when the
 * splat moves. CreateLinkedItems makes the dropper and a connection to it, from which
 * AddOutputConnection fills m_pDropper. PlaceOnSurface moves the splat first and then its dropper.
 * The splat also keeps a stored copy of the dropper's voxel and up vector; the alignment test
 * works on that copy, so a dropper moved during a drag can return to where it stood. A splat whose
 * dropper is enabled is not exported by itself.
 */
#include "cellwright/items/classes/itempaintsplat.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemactions.h"
#include "cellwright/items/base/itemlog.h"
#include "cellwright/items/base/itemtables.h"
#include "cellwright/items/classes/itempaintdropper.h"

namespace {

// A wall splat must lie more than this many voxels out from its dropper.
constexpr float kMinimumLaunchDistance = 1.0f;

void Record(IEditorAction* action) { CEditorActionManager::GetInstance()->RecordAction(action); }

// An item is dragged, or a copy or a new item is being placed.
bool IsPlacingOrDragging()
{
    return g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG;
}

}  // namespace

// ---- Pairing --------------------------------------------------------------------------------

void CItemPaintSplat::CreateLinkedItems()
{
    IntVector3D mount;
    // The trace runs from the splat to the place where the dropper can be mounted. The angles
    // below reverse the splat's up vector, so the dropper faces back at it.
    g_VoxelTestChamber.TraceItemToObstruction(this, &mount, COLLIDE_GLASS, false);
    IntVector3D angles;
    IntAxesToAngles(m_ForwardVector, -m_UpVector, angles);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(kPaintDropperItemType), mount, angles);
    CItemPaintDropper* dropper = dynamic_cast<CItemPaintDropper*>(item);
    if (!dropper)
    {
        if (item)
            g_EditorItemFactory.DeleteItem(item, true);
        LogItemMessage({"Paint splat cannot create its dropper", kPaintDropperItemType, "; it stays incomplete"});
        return;
    }
    // Here the splat is the sender, which is why the pairing is picked up in AddOutputConnection
    // and not on the input side.
    CEditorItemConnection* link =
        g_EditorItemFactory.CreateConnection(this, dropper, CONNECTION_PAINT_DROPPER, false, true);
    if (mount == m_VoxelPosition)
    {
        // No room in front: the dropper shares the splat's voxel, facing
        // back at it, and the splat lands where the dropper's gel falls.
        IntVector3D landing;
        g_VoxelTestChamber.TraceItemToObstruction(dropper, &landing, COLLIDE_GLASS, false);
        OrientToSurface(landing, m_UpVector);
    }
    Record(new CAddObject(true, dropper));
    Record(new CPlaceConnection(link, true));
    dropper->UpdateErrorState();
    // Level with the splat a wall dropper has no fall to shoot along.
    if (IsWallMounted())
        SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
}

void CItemPaintSplat::AddOutputConnection(CEditorItemConnection* connection)
{
    // The base class takes every connection; only one of the dropper type that ends at a real
    // paint dropper changes m_pDropper. The placement is stored right away, because
    // IsOnDropperLine reads the stored copy.
    CEditorItemBase::AddOutputConnection(connection);
    if (connection->GetType() != CONNECTION_PAINT_DROPPER)
        return;
    CItemPaintDropper* dropper = dynamic_cast<CItemPaintDropper*>(connection->GetReceiver());
    if (!dropper)
    {
        const CUtlText type = connection->GetReceiver()->GetTypeName();
        LogItemMessage({"Paint splat ignores its connection to", type.Text(), ": that is not a paint dropper"});
        return;
    }
    m_pDropper = dropper;
    CopyDropperPlacement();
}

void CItemPaintSplat::RemoveOutputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveOutputConnection(connection);
    // A dropper destroyed for good takes its link along: never point at it.
    if (connection->GetType() == CONNECTION_PAINT_DROPPER && connection->GetReceiver() == m_pDropper)
        m_pDropper = nullptr;
}

CEditorItemBase* CItemPaintSplat::GetLinkedItem() { return m_pDropper; }

bool CItemPaintSplat::IsFullyFormed() { return m_pDropper != nullptr; }

// A missing dropper and a disabled one count the same here, so callers may use m_pDropper without
// a null check once this returns true.
bool CItemPaintSplat::HasEnabledDropper() const { return m_pDropper && m_pDropper->IsEnabled(); }

void CItemPaintSplat::SetStoredDropperPlacement(const IntVector3D& voxel, const IntVector3D& up)
{
    m_DropperVoxel = voxel;
    m_DropperUp = up;
}

void CItemPaintSplat::CopyDropperPlacement()
{
    // Without a dropper the stored placement keeps its last values.
    if (m_pDropper)
        SetStoredDropperPlacement(m_pDropper->GetVoxelPosition(), m_pDropper->GetUpVector());
}

void CItemPaintSplat::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    CopyDropperPlacement();
}

void CItemPaintSplat::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    // Remembers where the dropper stands before the drag moves it; ComputeDropperTarget can send
    // it back there.
    CopyDropperPlacement();
}

void CItemPaintSplat::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    if (!HasEnabledDropper())
        return;
    // The launch parameters are computed before the dropper's placement is stored again.
    m_pDropper->ComputeLaunchParameters();
    CopyDropperPlacement();
}

void CItemPaintSplat::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                              const QVector3D&, const IntVector3D&)
{
    // Only the launch is recomputed here; moving the dropper along is left to PlaceOnSurface.
    if (HasEnabledDropper())
        m_pDropper->ComputeLaunchParameters();
}

void CItemPaintSplat::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    CopyDropperPlacement();
}

void CItemPaintSplat::CopyFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyFrom(source);
    const CItemPaintSplat* original = dynamic_cast<const CItemPaintSplat*>(source);
    if (m_pDropper && original && original->m_pDropper)
        m_pDropper->CopyStateFrom(original->m_pDropper);
}

// ---- Placement ------------------------------------------------------------------------------

void CItemPaintSplat::PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    // The order matters: the splat settles first, the dropper is told the splat's resulting place,
    // then it moves, and its errors and launch are worked out from where both ended up.
    OrientToSurface(voxel, normal);
    if (!m_pDropper)
        return;
    m_pDropper->SetStoredSplatPlacement(m_VoxelPosition, m_UpVector);
    MovePartnerDropper();
    m_pDropper->UpdateErrorState();
    m_pDropper->ComputeLaunchParameters();
}

void CItemPaintSplat::ComputeDropperTarget(IntVector3D& voxel, IntVector3D& normal) const
{
    if (!m_pDropper)
        return;
    // The default is the dropper's present place, so outside a drag it stays put. The same holds
    // for a wall splat dragged off the dropper's line.
    voxel = m_pDropper->GetVoxelPosition();
    normal = m_pDropper->GetUpVector();
    if (!IsPlacingOrDragging())
        return;
    // Back on the line of the stored placement, the dropper returns there. Any other splat not on
    // a wall gets its dropper straight opposite, found by a new trace and facing back.
    if (IsOnDropperLine(m_VoxelPosition, m_UpVector))
    {
        voxel = m_DropperVoxel;
        normal = m_DropperUp;
    }
    else if (!IsWallMounted())
    {
        g_VoxelTestChamber.TraceItemToObstruction(const_cast<CItemPaintSplat*>(this), &voxel, 0, false);
        normal = -m_UpVector;
    }
}

void CItemPaintSplat::MovePartnerDropper()
{
    if (!m_pDropper)
        return;
    // The action must exist before the dropper moves and be closed after it. It is recorded even
    // when the target equals the present place.
    CMoveObject* move = new CMoveObject(m_pDropper, false);
    IntVector3D voxel;
    IntVector3D normal;
    ComputeDropperTarget(voxel, normal);
    m_pDropper->OrientToSurface(voxel, normal);
    move->CaptureEnd();
    Record(move);
}

// Tells whether a splat at this place can be hit by the stored wall dropper. It must lie lower,
// more than one voxel out along the dropper's up vector, and not to either side.
bool CItemPaintSplat::IsOnDropperLine(const IntVector3D& voxel, const IntVector3D& normal) const
{
    if (!HasEnabledDropper() || m_DropperUp.z != 0)
        return false;
    const QVector3D d = VoxelFaceCenter(voxel, normal) - VoxelFaceCenter(m_DropperVoxel, m_DropperUp);
    if (d.z >= 0.0f)
        return false;
    if (float(m_DropperUp.x) * d.x + float(m_DropperUp.y) * d.y <= kMinimumLaunchDistance)
        return false;
    // This cross product is zero only straight ahead. With up (1, 0, 0), an offset of (3, 0, -2)
    // gives 0 and passes; (3, 1, -2) gives -1 and fails.
    return float(m_DropperUp.y) * d.x - float(m_DropperUp.x) * d.y == 0.0f;
}

bool CItemPaintSplat::IsSpecialDropTarget(const IntVector3D& voxel, const IntVector3D& normal)
{
    return IsOnDropperLine(voxel, normal);
}

// ---- Errors and collision -------------------------------------------------------------------

void CItemPaintSplat::RefreshOccupiedVoxels()
{
    CUtlDynArray<ItemVoxel_t> voxels;
    ComputeOccupiedVoxels(voxels);
    // Collision is switched off for each voxel, but positions and embedded flags stay, since
    // UpdateErrorState compares them with the chamber.
    for (int i = 0; i < voxels.Count(); ++i)
    {
        voxels[i].collideType = COLLIDE_NOTHING;
        voxels[i].collideAgainst = COLLIDE_NOTHING;
    }
    SetOccupiedVoxels(voxels);
}

void CItemPaintSplat::UpdateErrorState()
{
    if (m_bOccupiedVoxelsDirty)
        RefreshOccupiedVoxels();
    // Outside a drag the dropper stands where the history last put it, and
    // undo and redo move it without telling the splat.
    if (!IsPlacingOrDragging())
        CopyDropperPlacement();
    // Besides collisions, each voxel is checked against the chamber: an embedded one must be solid
    // and any other must be open. The first mismatch settles it.
    bool misplaced = g_EditorItemFactory.TestItemCollision(this);
    for (int i = 0; i < m_OccupiedVoxels.Count() && !misplaced; ++i)
        misplaced = g_VoxelTestChamber.IsSolid(m_OccupiedVoxels[i].position) != m_OccupiedVoxels[i].embedded;
    SetErrorFlag(ITEM_ERROR_INVALID_POSITION, misplaced);
    // Only a wall splat with an enabled dropper can be out of line; floor and ceiling splats never
    // get this error.
    SetErrorFlag(ITEM_ERROR_NOT_ALIGNED,
                 HasEnabledDropper() && IsWallMounted() && !IsOnDropperLine(m_VoxelPosition, m_UpVector));
}

// ---- Deleting and restoring -----------------------------------------------------------------

void CItemPaintSplat::OnDeleted()
{
    CEditorItemBase::OnDeleted();
    if (!m_pDropper)
        return;
    m_pDropper->RecordRemovalWithPartner();
}

void CItemPaintSplat::OnRestored()
{
    CEditorItemBase::OnRestored();
    // The dropper's enabled state is set again from the splat's own property, where only the text
    // 1 means enabled.
    if (m_pDropper)
        m_pDropper->SetEnabled(GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).EqualsCString("1"));
}

// ---- Properties -----------------------------------------------------------------------------

void CItemPaintSplat::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    // Every property is passed on, not a chosen few, unless the dropper already holds the value.
    if (m_pDropper && !m_pDropper->GetPropertyValue(property).IsEqual(newValue))
        m_pDropper->SetPropertyValue(property, newValue, true);
}

// ---- Drawing and export ---------------------------------------------------------------------

void CItemPaintSplat::DrawModel()
{
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    int modelInfo[3];
    GetSubTypeModelInfo(0, modelInfo);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], GetRenderColor(), GetPosition(), m_Angles,
                           RENDER_NAME_MODEL, m_nID, 0, 0.0f);
}

void CItemPaintSplat::PrepareForExport() { PreparePaintExportType(this); }

void CItemPaintSplat::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    // A splat without a dropper, or with a disabled one, is written as an instance of its own.
    if (HasEnabledDropper())
        return;
    ExportItemInstance(this, counts, output, 0);
}
