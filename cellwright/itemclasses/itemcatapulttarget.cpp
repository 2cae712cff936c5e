/*
 * Keeps a catapult's launch in step with its landing target while the user drags, drops, copies,
 * loads or realigns that target. The arc height and launch speed live in the catapult, so the
 * handlers here look up the partner, do nothing to it when there is none, and otherwise pass the
 * change on. A drag runs through three of them in order: the start captures the arc height, the
 * moves work out the launch again, and the drop records the alignment and the height change for
 * undo.
 */
#include "cellwright/itemclasses/itemcatapulttarget.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlines.h"
#include "cellwright/items/itemtables.h"

namespace {

const ItemPairTexts_t kPairTexts = {kCatapultItemType, "Catapult target cannot create its catapult",
                                    "Catapult target ignores its connection from", ": that is not a catapult"};

}  // namespace

// The header declares these three instantiations extern, so files including it emit no code for
// them; without the definitions here their members would be missing at link time.
template class CItemPairEnd<CEditorItemBase, CItemCatapult>;
template class CItemPairReceiver<CEditorItemBase, CItemCatapult>;
template class CItemCatapultPairEnd<CItemPairReceiver<CEditorItemBase, CItemCatapult>>;

CItemCatapultTarget::CItemCatapultTarget() : CItemCatapultTargetEnd(CONNECTION_CATAPULT_TARGET, kPairTexts) {}

// ---- The pair ----------------------------------------------------------------------------------

bool CItemCatapultTarget::IsOnCatapultsFacingRay() const
{
    return IsOnItemFacingRay(m_VoxelPosition, m_UpVector, GetCatapult());
}

void CItemCatapultTarget::CreateCatapult()
{
    // An existing partner is kept, so a repeated call never links a second catapult.
    if (GetCatapult())
        return;
    // The zero angles are only a start: CopyStateFrom turns the new catapult to the target's
    // angles right after this.
    CItemCatapult* created = CreatePartner(m_VoxelPosition, IntVector3D());
    if (!created)
        return;
    RecordPartnerAdded(created, CreateLinkFrom(created));
    g_EditorItemFactory.SelectItem(created);
    g_InteractionState = INTERACTION_COPY_DRAG;
}

void CItemCatapultTarget::MakeMissingPartners()
{
    if (GetCatapult())
        return;
    CItemCatapult* created = CreatePartner(m_VoxelPosition, m_Angles);
    if (!created)
        return;
    // The link hands the catapult's alignment to its target: the new one
    // takes the target's first.
    created->SetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT, GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT),
                              false);
    RecordPartnerAdded(created, CreateLinkFrom(created));
    // The catapult was made on the target's own voxel and angles, where both faces meet and no
    // launch can be worked out. It has to move away first, and the speed is computed last, from
    // where the pair then stands.
    PutPartnerOnFacingRay();
    created->UpdateLaunchSpeed(nullptr);
}

void CItemCatapultTarget::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    CreateCatapult();
    // Creation can fail, and PlacePartnerHere uses the partner without a check.
    if (!GetCatapult())
        return;
    PlacePartnerHere();
    const auto* target = dynamic_cast<const CItemCatapultTarget*>(source);
    // A source without a catapult has no height to give, so the new catapult keeps the one it was
    // created with.
    if (target && target->GetCatapult())
        GetCatapult()->SetArcHeight(target->GetCatapult()->GetArcHeight());
}

// ---- Moves and drops ---------------------------------------------------------------------------

void CItemCatapultTarget::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    if (GetCatapult())
        GetCatapult()->CaptureDragStartArcHeight();
}

void CItemCatapultTarget::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                                  const QVector3D&, const IntVector3D&)
{
    // Null asks for the current arc height again, clamped for the new position, rather than a new
    // one.
    if (GetCatapult())
        GetCatapult()->UpdateLaunchSpeed(nullptr);
}

void CItemCatapultTarget::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    CItemCatapult* const catapult = GetCatapult();
    if (!catapult)
        return;
    bool vertical = false;
    // A wall target is never vertical. A floor target still on the voxel of its floor catapult,
    // both with up z 1, counts as vertical although no ray joins them; any other floor or ceiling
    // target must stand on the catapult's facing ray.
    if (m_UpVector.z == 0)
        vertical = false;
    else if (m_UpVector.z == catapult->GetUpVector().z && m_VoxelPosition == catapult->GetVoxelPosition())
        vertical = true;
    else
        vertical = IsOnCatapultsFacingRay();
    // Recorded, so that undoing the drop also restores the alignment.
    g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_VERTICAL_ALIGNMENT,
                                        CUtlText(vertical ? kVerticalAlignmentOn : kVerticalAlignmentOff));
    // Stays after the alignment change, because the launch follows the alignment and the height
    // read here must be the final one.
    RecordEditorAction(
        new CAdjustCatapultHeight(catapult, catapult->GetDragStartArcHeight(), catapult->GetArcHeight()));
}

void CItemCatapultTarget::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    if (property != ITEM_PROPERTY_VERTICAL_ALIGNMENT || !GetCatapult())
        return;
    // The catapult holds the pair's alignment; set here, it goes to the
    // catapult, which realigns and works out its launch for it.
    GetCatapult()->SetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT, newValue, false);
    GetCatapult()->FollowAlignment();
}

void CItemCatapultTarget::TakeValuesSharedWithPartner()
{
    if (GetCatapult())
        TakeSharedValuesFrom(*GetCatapult());
}

// ---- Errors ------------------------------------------------------------------------------------

void CItemCatapultTarget::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    // Clears what the base check may have set, so it must follow that call.
    SetErrorFlag(ITEM_ERROR_IN_GOO, false);
    if (!GetCatapult())
        return;
    SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, GetCatapult()->GetUpVector().z == -1 && !IsOnCatapultsFacingRay());
    // Only ever sets the flag, leaving a position error found by the base check in place. Two ends
    // that both face (1, 0, 0) are an example.
    if (m_UpVector.z == 0 && m_UpVector == GetCatapult()->GetUpVector())
        SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
}

// ---- Map export ----------------------------------------------------------------------------------

void CItemCatapultTarget::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    const CItemCatapult* const catapult = GetCatapult();
    if (catapult && m_UpVector.z == -1 &&
        GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT).EqualsCString(kVerticalAlignmentOn))
    {
        const QVector3D launch = VoxelFaceCenter(catapult->GetVoxelPosition(), catapult->GetUpVector());
        const QVector3D landing = VoxelFaceCenter(m_VoxelPosition, m_UpVector);
        const QVector3D apex = catapult->GetTrajectoryApex();
        // With launch z 1 and apex z 4, a landing at z 5 gives 4 > 3 and writes nothing, while one
        // at z 4 is still exported. Without a usable launch speed the apex is the launch face
        // itself, so a target above it is left out.
        if (landing.z - launch.z > apex.z - launch.z)
            return;
    }
    ExportItemInstance(this, counts, output, 0);
}
