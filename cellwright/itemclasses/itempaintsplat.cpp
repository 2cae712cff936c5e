/*
 * Carries the splat's half of a paint pair: making the dropper, keeping it in a fitting place as
 * the splat moves, flagging bad placements and exporting the splat when no enabled dropper pours
 * onto it. PlaceOnSurface drives a move: the splat takes its new face, ComputeDropperTarget picks
 * the dropper's, and the dropper then renews its errors and its launch. The launch-line test reads
 * the noted dropper placement kept by CItemPaintPairEnd, since the dropper itself may be shifted
 * during a drag. Property changes go on to the dropper through OnPropertyChanged.
 */
#include "cellwright/itemclasses/itempaintsplat.h"

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/itemclasses/itempaintdropper.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace {

// CItemPairEnd keeps only a reference to these texts, so they must outlive the splats.
const ItemPairTexts_t kPairTexts = {kPaintDropperItemType, "Paint splat cannot create its dropper",
                                    "Paint splat ignores its connection to", ": that is not a paint dropper"};

// An item is dragged, or a copy or a new item is being placed.
bool IsPlacingOrDragging()
{
    return g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG;
}

}  // namespace

// ---- Pairing --------------------------------------------------------------------------------

template class CItemPairEnd<CEditorItemBase, CItemPaintDropper>;
template class CItemPairSender<CEditorItemBase, CItemPaintDropper>;
template class CItemDropperOwner<CItemPaintDropper>;
template class CItemPaintPairEnd<CItemDropperOwner<CItemPaintDropper>>;

CItemPaintSplat::CItemPaintSplat() : CItemPaintPairEnd(CONNECTION_PAINT_DROPPER, kPairTexts) {}

// If the dropper cannot be made, nothing is linked or recorded and the splat stays without a
// partner.
void CItemPaintSplat::CreateLinkedItems()
{
    IntVector3D mount;
    g_VoxelTestChamber.TraceItemToObstruction(this, &mount, COLLIDE_GLASS, false);
    IntVector3D angles;
    // The dropper's up vector is the splat's reversed: (0, 0, 1) on a floor gives (0, 0, -1).
    IntAxesToAngles(m_ForwardVector, -m_UpVector, angles);
    CItemPaintDropper* dropper = CreatePartner(mount, angles);
    if (!dropper)
        return;
    CEditorItemConnection* link = CreateLinkTo(dropper);
    if (mount == m_VoxelPosition)
    {
        // No room in front: the dropper shares the splat's voxel, facing
        // back at it, and the splat lands where the dropper's gel falls.
        IntVector3D landing;
        g_VoxelTestChamber.TraceItemToObstruction(dropper, &landing, COLLIDE_GLASS, false);
        OrientToSurface(landing, m_UpVector);
    }
    RecordPartnerAdded(dropper, link);
    dropper->UpdateErrorState();
    // Level with the splat a wall dropper has no fall to shoot along.
    if (IsWallMounted())
        SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
}

// False without a partner too, so callers may use m_pPartner after it without a null check.
bool CItemPaintSplat::HasEnabledDropper() const { return m_pPartner && m_pPartner->IsEnabled(); }

void CItemPaintSplat::UpdateAnchorOffset()
{
    CItemPaintPairEnd::UpdateAnchorOffset();
    if (!HasEnabledDropper())
        return;
    m_pPartner->ComputeLaunchParameters();
    NotePartnerPlacement();
}

void CItemPaintSplat::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                              const QVector3D&, const IntVector3D&)
{
    if (HasEnabledDropper())
        m_pPartner->ComputeLaunchParameters();
}

// ---- Placement ------------------------------------------------------------------------------

void CItemPaintSplat::PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    OrientToSurface(voxel, normal);
    if (!m_pPartner)
        return;
    // The dropper learns the splat's new face before it is moved. Its launch comes last, because a
    // blocking error would leave the old launch values in place.
    m_pPartner->SetStoredSplatPlacement(m_VoxelPosition, m_UpVector);
    MovePartnerDropper();
    m_pPartner->UpdateErrorState();
    m_pPartner->ComputeLaunchParameters();
}

void CItemPaintSplat::ComputeDropperTarget(IntVector3D& voxel, IntVector3D& normal) const
{
    if (!m_pPartner)
        return;
    voxel = m_pPartner->GetVoxelPosition();
    normal = m_pPartner->GetUpVector();
    if (!IsPlacingOrDragging())
        return;
    // The noted place wins while its line holds, so a wall dropper that was sent to the ceiling
    // returns to its wall when the splat is dragged back onto the line. A wall splat off the line
    // reaches neither branch and leaves the dropper where it is.
    if (IsOnDropperLine(m_VoxelPosition, m_UpVector))
    {
        voxel = m_StoredPartnerVoxel;
        normal = m_StoredPartnerUp;
    }
    else if (!IsWallMounted())
    {
        g_VoxelTestChamber.TraceItemToObstruction(const_cast<CItemPaintSplat*>(this), &voxel, 0, false);
        normal = -m_UpVector;
    }
}

void CItemPaintSplat::MovePartnerDropper()
{
    // Without a partner the target would stay unset and RecordPartnerMove would use a null
    // pointer.
    if (!m_pPartner)
        return;
    IntVector3D voxel;
    IntVector3D normal;
    ComputeDropperTarget(voxel, normal);
    RecordPartnerMove(voxel, normal);
}

bool CItemPaintSplat::IsOnDropperLine(const IntVector3D& voxel, const IntVector3D& normal) const
{
    // A ceiling dropper has a vertical up vector and no launch line.
    if (!HasEnabledDropper() || m_StoredPartnerUp.z != 0)
        return false;
    // For a dropper facing (1, 0, 0), an offset of (2.5, 0, -1.5) is on the line, while (2.5, 1,
    // -1.5) lies to its side.
    const QVector3D toSplat = VoxelFaceCenter(voxel, normal) - VoxelFaceCenter(m_StoredPartnerVoxel, m_StoredPartnerUp);
    return IsOnWallLaunchLine(m_StoredPartnerUp, toSplat);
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
    // Position and embedded stay as computed, because UpdateErrorState still checks them against
    // the chamber.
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
        NotePartnerPlacement();
    bool misplaced = g_EditorItemFactory.TestItemCollision(this);
    // Embedded parts must lie in solid voxels and the others in open ones; one mismatch is enough.
    for (int i = 0; i < m_OccupiedVoxels.Count() && !misplaced; ++i)
        misplaced = g_VoxelTestChamber.IsSolid(m_OccupiedVoxels[i].position) != m_OccupiedVoxels[i].embedded;
    SetErrorFlag(ITEM_ERROR_INVALID_POSITION, misplaced);
    // A wall splat under an enabled ceiling dropper is flagged as well, as no line exists there; a
    // floor splat is not.
    SetErrorFlag(ITEM_ERROR_NOT_ALIGNED,
                 HasEnabledDropper() && IsWallMounted() && !IsOnDropperLine(m_VoxelPosition, m_UpVector));
}

// ---- Deleting and restoring -----------------------------------------------------------------

void CItemPaintSplat::OnRestored()
{
    CEditorItemBase::OnRestored();
    if (m_pPartner)
        m_pPartner->SetEnabled(GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).EqualsCString("1"));
}

// ---- Properties -----------------------------------------------------------------------------

void CItemPaintSplat::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    // Wire counts and values the dropper already holds are not passed, so a value handed back
    // would stop here.
    PassPropertyToPartner(property, newValue, true);
}

// ---- Drawing and export ---------------------------------------------------------------------

void CItemPaintSplat::DrawModel() { DrawModelMesh(GetPosition(), m_Angles, 0, 0.0f); }

void CItemPaintSplat::PrepareForExport() { PreparePaintExportType(this); }

void CItemPaintSplat::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (HasEnabledDropper())
        return;
    ExportItemInstance(this, counts, output, 0);
}
