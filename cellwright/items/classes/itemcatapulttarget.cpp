/*
 * Keeps a landing target and its catapult together as a pair: they are linked, copied and deleted
 * together, and a change to the target is passed on to the catapult, which owns the arc height and
 * the launch speed. A drag starts by saving the arc height, moves recompute the speed, and the
 * drop decides the vertical alignment and records the height change against the saved value. The
 * catapult pointer is set and cleared only by the link between the two, so most steps do nothing
 * while it is null.
 */
#include "cellwright/items/classes/itemcatapulttarget.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemactions.h"
#include "cellwright/items/base/itemlines.h"
#include "cellwright/items/base/itemtables.h"
#include "cellwright/items/classes/itemcatapult.h"

namespace {

void Record(IEditorAction* action) { CEditorActionManager::GetInstance()->RecordAction(action); }

bool IsReplayingHistory() { return CEditorActionManager::GetInstance()->IsBusy(); }

// The same text as in itemcatapult.cpp, where IsVerticallyAligned compares the catapult's copy of
// this property; the two must stay equal.
const char* const kVerticalAlignmentOn = "1";
const char* const kVerticalAlignmentOff = "0";

}  // namespace

// ---- The pair ----------------------------------------------------------------------------------

void CItemCatapultTarget::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    // A sender of another class makes the cast give null, which leaves the target not fully
    // formed.
    if (connection->GetType() == CONNECTION_CATAPULT_TARGET)
        m_pCatapult = dynamic_cast<CItemCatapult*>(connection->GetSender());
    CEditorItemBase::AddInputConnection(connection, fromFile);
}

void CItemCatapultTarget::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    if (connection->GetType() == CONNECTION_CATAPULT_TARGET && connection->GetSender() == m_pCatapult)
        m_pCatapult = nullptr;
}

CEditorItemBase* CItemCatapultTarget::GetLinkedItem() { return m_pCatapult; }

bool CItemCatapultTarget::IsFullyFormed() { return m_pCatapult != nullptr; }

bool CItemCatapultTarget::IsOnCatapultsFacingRay() const
{
    return IsOnItemFacingRay(m_VoxelPosition, m_UpVector, m_pCatapult);
}

void CItemCatapultTarget::OnDeleted()
{
    CEditorItemBase::OnDeleted();
    // The catapult goes too, as a recorded step, since neither half is fully formed without the
    // other.
    if (m_pCatapult)
        Record(new CAddObject(false, m_pCatapult));
}

void CItemCatapultTarget::CreateCatapult()
{
    if (m_pCatapult)
        return;
    CEditorItemBase* created = CreateCatapultPartner(kCatapultItemType, this, false);
    if (!created)
        return;
    g_EditorItemFactory.SelectItem(created);
    g_InteractionState = INTERACTION_COPY_DRAG;
}

void CItemCatapultTarget::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    // A copied target needs a catapult of its own. The link made on creation sets m_pCatapult
    // through AddInputConnection, which is why the pointer is tested only afterwards.
    CreateCatapult();
    if (!m_pCatapult)
        return;
    m_pCatapult->SetVoxelPosition(m_VoxelPosition);
    m_pCatapult->SetAngles(m_Angles);
    m_pCatapult->InvalidateOccupiedVoxels();
    const auto* target = dynamic_cast<const CItemCatapultTarget*>(source);
    if (target && target->m_pCatapult)
        m_pCatapult->SetArcHeight(target->m_pCatapult->GetArcHeight());
}

// ---- Moves and drops ---------------------------------------------------------------------------

void CItemCatapultTarget::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    // Moves can raise the arc height for good: with a height of 3, a landing 5 voxels up makes it
    // 5. OnPlaced needs the 3 as the value to undo to.
    if (m_pCatapult)
        m_pCatapult->CaptureDragStartArcHeight();
}

void CItemCatapultTarget::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                                  const QVector3D&, const IntVector3D&)
{
    if (m_pCatapult)
        m_pCatapult->UpdateLaunchSpeed(nullptr);
}

void CItemCatapultTarget::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    if (!m_pCatapult)
        return;
    bool vertical = false;
    // A target on a wall is never vertical. One on the catapult's own voxel with the same floor or
    // ceiling facing counts as vertical although it does not face the catapult.
    if (m_UpVector.z == 0)
        vertical = false;
    else if (m_UpVector.z == m_pCatapult->GetUpVector().z &&
             m_VoxelPosition == m_pCatapult->GetVoxelPosition())
        vertical = true;
    else
        vertical = IsOnCatapultsFacingRay();
    // Recorded, so that undoing the drop also restores the alignment.
    g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_VERTICAL_ALIGNMENT,
                                        CUtlText(vertical ? kVerticalAlignmentOn : kVerticalAlignmentOff));
    // Comes after the property change, which may realign the target and with it change the arc
    // height read here.
    Record(new CAdjustCatapultHeight(m_pCatapult, m_pCatapult->GetDragStartArcHeight(), m_pCatapult->GetArcHeight()));
}

void CItemCatapultTarget::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    if (property != ITEM_PROPERTY_VERTICAL_ALIGNMENT || !m_pCatapult)
        return;
    // The catapult takes the value first: realigning works out the launch
    // speed, which depends on it. An undo or redo replays the alignment's
    // own recorded move.
    m_pCatapult->SetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT, newValue, false);
    // Switching the alignment off leaves the target where it stands.
    if (newValue.EqualsCString(kVerticalAlignmentOn) && !IsReplayingHistory())
        m_pCatapult->AlignTargetWithFacing();
}

// ---- Errors ------------------------------------------------------------------------------------

void CItemCatapultTarget::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    // Goo is no error for a target, so the flag is cleared after the base class has had its say.
    SetErrorFlag(ITEM_ERROR_IN_GOO, false);
    if (!m_pCatapult)
        return;
    SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, m_pCatapult->GetUpVector().z == -1 && !IsOnCatapultsFacingRay());
    // Both on walls and facing the same way, such as (1, 0, 0) for each. The flag is only ever set
    // here, so a position error found by the base class stays.
    if (m_UpVector.z == 0 && m_UpVector == m_pCatapult->GetUpVector())
        SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
}

// ---- Map export ----------------------------------------------------------------------------------

void CItemCatapultTarget::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (m_pCatapult && m_UpVector.z == -1 &&
        GetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT).EqualsCString(kVerticalAlignmentOn))
    {
        const QVector3D launch = VoxelFaceCenter(m_pCatapult->GetVoxelPosition(), m_pCatapult->GetUpVector());
        const QVector3D landing = VoxelFaceCenter(m_VoxelPosition, m_UpVector);
        const QVector3D apex = m_pCatapult->GetTrajectoryApex();
        // The flight tops out below the ceiling the target hangs on, so no instance is written.
        // With the launch at 0, an arc height of 3 and the ceiling at 5, the apex of 3 falls
        // short; an apex level with the landing still exports.
        if (landing.z - launch.z > apex.z - launch.z)
            return;
    }
    ExportItemInstance(this, counts, output, 0);
}
