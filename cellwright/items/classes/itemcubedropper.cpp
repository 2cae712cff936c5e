/*
 * Builds a dropper together with its cube and keeps the two in step. CreateLinkedItems makes the
 * cube and a connection from it; AddInputConnection takes the cube from such a connection into
 * m_pCube, through which the other methods reach it. Moving the dropper re-seats the cube under
 * it, and changes to shared properties are passed on. The enabled state also lives in m_bEnabled,
 * with m_bVisible lagging behind until the disappear animation ends. PrepareForExport,
 * ExportInstance and FinishExport must run in that order, since the last turns back what the first
 * rewrites.
 */
#include "cellwright/items/classes/itemcubedropper.h"

#include <string.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemactions.h"
#include "cellwright/items/base/itemlog.h"
#include "cellwright/items/base/itemtables.h"
#include "cellwright/items/classes/itemcube.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"

namespace {

const char* const kCubeType = "ITEM_CUBE";
const IntVector3D kCeilingNormal(0, 0, -1);
// The map's number for the turret variant.
constexpr int kExportedTurretVariantCubeType = 6;
// Editor sounds of switching a dropper on and off.
constexpr int kSoundDropperEnabled = 20;
constexpr int kSoundDropperDisabled = 21;

void Record(IEditorAction* action) { CEditorActionManager::GetInstance()->RecordAction(action); }

// Only the exact text 1 counts as on; 01 or true reads as off.
bool IsOne(const char* value) { return strcmp(value, "1") == 0; }

// The "disable" switch the map wants for an editor option, and back.
CUtlText Inverted(const char* value) { return CUtlText::Borrowed(IsOne(value) ? "0" : "1"); }

bool IsSharedWithCube(int property)
{
    return property == ITEM_PROPERTY_CUBE_TYPE || property == ITEM_PROPERTY_DROPPER_ENABLED ||
           property == ITEM_PROPERTY_AUTO_DROP_CUBE || property == ITEM_PROPERTY_AUTO_RESPAWN_CUBE;
}

}  // namespace

// Weighted to sphere keep their editor number, the turret variant becomes 6, and every other value
// falls back to the weighted cube.
int CItemCubeDropper::ExportedCubeType(int64_t cubeType)
{
    if (cubeType >= kCubeTypeWeighted && cubeType <= kCubeTypeSphere)
        return int(cubeType);
    return cubeType == kCubeTypeTurretVariant ? kExportedTurretVariantCubeType : kCubeTypeWeighted;
}

// ---- Pairing --------------------------------------------------------------------------------

void CItemCubeDropper::CreateLinkedItems()
{
    IntVector3D floor;
    // The trace runs from the dropper and gives the voxel the cube will stand in. Getting the
    // dropper's own voxel back means there is no room below, which is handled once the cube
    // exists.
    g_VoxelTestChamber.TraceItemToObstruction(this, &floor, 0, false);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(kCubeType), floor, IntVector3D(0, 0, 0));
    CItemCube* cube = dynamic_cast<CItemCube*>(item);
    if (!cube)
    {
        // The factory made an item of another class; it is deleted so that no stray stays in the
        // chamber.
        if (item)
            g_EditorItemFactory.DeleteItem(item, true);
        LogItemMessage({"Cube dropper cannot create its cube", kCubeType, "; it stays incomplete"});
        return;
    }
    if (floor == m_VoxelPosition)
    {
        // No room below: the dropper moves up to where the cube has room.
        IntVector3D ceiling;
        g_VoxelTestChamber.TraceItemToObstruction(cube, &ceiling, COLLIDE_BARRIERS_AND_BRIDGES, false);
        OrientToSurface(ceiling, m_UpVector);
    }
    // The cube is the sender and the dropper the receiver. AddInputConnection depends on this
    // direction, since it looks for the cube at the sending end.
    CEditorItemConnection* link =
        g_EditorItemFactory.CreateConnection(cube, this, CONNECTION_BOX_DROPPER, false, true);
    cube->SetPropertyValue(ITEM_PROPERTY_CUBE_TYPE, GetPropertyValue(ITEM_PROPERTY_CUBE_TYPE), true);
    Record(new CAddObject(true, cube));
    Record(new CPlaceConnection(link, true));
    cube->UpdateErrorState();
    // The two drop options are set without notification and the enabled state with it, the same
    // split PassPropertyToCube makes.
    cube->SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, GetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE), false);
    cube->SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, GetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE), false);
    cube->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED), true);
}

void CItemCubeDropper::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CEditorItemBase::AddInputConnection(connection, fromFile);
    if (connection->GetType() != CONNECTION_BOX_DROPPER)
        return;
    CItemCube* cube = dynamic_cast<CItemCube*>(connection->GetSender());
    if (!cube)
    {
        const CUtlText type = connection->GetSender()->GetTypeName();
        LogItemMessage({"Cube dropper ignores its connection from", type.Text(), ": that is not a cube"});
        return;
    }
    m_pCube = cube;
}

void CItemCubeDropper::RemoveInputConnection(CEditorItemConnection* connection)
{
    // The pointer is cleared only when the lost link came from the stored cube, so removing
    // another input leaves the pair whole.
    CEditorItemBase::RemoveInputConnection(connection);
    // A cube destroyed for good takes its link along: never point at it.
    if (connection->GetType() == CONNECTION_BOX_DROPPER && connection->GetSender() == m_pCube)
        m_pCube = nullptr;
}

CEditorItemBase* CItemCubeDropper::GetLinkedItem() { return m_pCube; }

bool CItemCubeDropper::IsFullyFormed() { return m_pCube != nullptr; }

// Copies the dropper through the base class, then cube to cube. If either dropper lacks its cube,
// only the dropper's own part is copied.
void CItemCubeDropper::CopyFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyFrom(source);
    const CItemCubeDropper* original = dynamic_cast<const CItemCubeDropper*>(source);
    if (m_pCube && original && original->m_pCube)
        m_pCube->CopyStateFrom(original->m_pCube);
}

void CItemCubeDropper::CopyStateFrom(CEditorItemBase* source)
{
    CEditorItemBase::CopyStateFrom(source);
    if (const CItemCubeDropper* original = dynamic_cast<const CItemCubeDropper*>(source))
    {
        // The flags are copied separately because they can differ: a dropper just switched off is
        // still visible while its disappear animation runs.
        m_bVisible = original->m_bVisible;
        m_bEnabled = original->m_bEnabled;
    }
}

// ---- Placement ------------------------------------------------------------------------------

void CItemCubeDropper::OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    // Seen from above, a selected dropper is dragged over ceilings only: the
    // floors and walls it would otherwise catch hide them.
    IEditorViewServices* viewport = GetEditorViewServices();
    // The request is dropped and the dropper stays put only if all four conditions hold. A camera
    // forward z of -0.5 looks down and rejects floors and walls; at 0 or above they are accepted.
    if (normal != kCeilingNormal && viewport && viewport->GetMainCamera().m_Forward.z < 0.0f &&
        m_nSelectionState == kItemSelected)
        return;
    CEditorItemBase::OrientToSurface(voxel, normal);
}

void CItemCubeDropper::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    if (IEditorViewServices* viewport = GetEditorViewServices())
        viewport->SetBackfacePickMask(viewport->GetBackfacePickMask() | kDropperCeilingPickFace);
}

void CItemCubeDropper::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    // Ends what OnDragStart began. The whole mask goes to 0, not just the ceiling bit added there.
    if (IEditorViewServices* viewport = GetEditorViewServices())
        viewport->SetBackfacePickMask(0);
}

void CItemCubeDropper::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                               const QVector3D&, const IntVector3D&)
{
    // During undo and redo the cube's own recorded moves put it back.
    if (!m_pCube || CEditorActionManager::GetInstance()->IsBusy())
        return;
    IntVector3D floor;
    g_VoxelTestChamber.TraceItemToObstruction(this, &floor, COLLIDE_BARRIERS_AND_BRIDGES, true);
    // The move action is created before the cube moves and closed with CaptureEnd afterwards, so
    // that it spans the move. The cube's up vector is the dropper's reversed: below a dropper with
    // (0, 0, -1) it stands with (0, 0, 1).
    CMoveObject* move = new CMoveObject(m_pCube, false);
    m_pCube->OrientToSurface(floor, -m_UpVector);
    move->CaptureEnd();
    Record(move);
}

// ---- Enabled state --------------------------------------------------------------------------

void CItemCubeDropper::StartVisibilityAnimation(bool enabled)
{
    // Replaces whatever is queued or playing. Switching on halfway through a disappear animation
    // thereby also discards the pending callback that would hide the dropper.
    m_AnimationQueue.Purge();
    AnimationEntry_t entry;
    entry.sequence = GetAnimationSequence(enabled ? ANIM_REAPPEAR : ANIM_DISAPPEAR);
    if (!enabled)
    {
        entry.target = this;
        entry.handler = static_cast<AnimationFinishedFn>(&CEditorItemBase::OnAnimationFinished);
        entry.argument = kHideWhenDisappeared;
    }
    m_CurrentAnimation = entry;
    m_flCycle = 0.0f;
    QuerySequenceInfo(m_nModelHandle, entry.sequence, m_flPlaybackRate, m_bLooping);
}

void CItemCubeDropper::PassPropertyToCube(int property, const CUtlText& value)
{
    // A value the cube already holds is not set again, so the cube is not notified of a change
    // that is none.
    if (!m_pCube || m_pCube->GetPropertyValue(property).IsEqual(value))
        return;
    // The drop options change nothing the cube shows.
    const bool notify = property == ITEM_PROPERTY_CUBE_TYPE || property == ITEM_PROPERTY_DROPPER_ENABLED;
    m_pCube->SetPropertyValue(property, value, notify);
}

void CItemCubeDropper::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    if (property == ITEM_PROPERTY_DROPPER_ENABLED)
    {
        m_bEnabled = IsOne(newValue);
        g_EditorItemFactory.PlayEditorSound(m_bEnabled ? kSoundDropperEnabled : kSoundDropperDisabled);
        StartVisibilityAnimation(m_bEnabled);
        // A disabled dropper hides only once its disappear animation ends.
        if (m_bEnabled)
            m_bVisible = true;
        // Switching on cuts the standard connections just as switching off does; the cube's link
        // is of another type and survives.
        DisconnectAllOfType(CONNECTION_STANDARD);
        InvalidateOccupiedVoxels();
    }
    if (IsSharedWithCube(property))
        PassPropertyToCube(property, newValue);
}

void CItemCubeDropper::OnAnimationFinished(int argument)
{
    if (argument == kHideWhenDisappeared)
        m_bVisible = false;
}

void CItemCubeDropper::LoadExtraKeys(KeyValues* node)
{
    CEditorItemBase::LoadExtraKeys(node);
    // Loading takes the state straight from the property, so a disabled dropper is hidden at once,
    // without the sound and animation of OnPropertyChanged.
    m_bEnabled = IsOne(GetPropertyText(ITEM_PROPERTY_DROPPER_ENABLED));
    m_bVisible = m_bEnabled;
    InvalidateOccupiedVoxels();
}

// ---- Errors ---------------------------------------------------------------------------------

void CItemCubeDropper::UpdateErrorState()
{
    if (m_bEnabled)
    {
        CEditorItemBase::UpdateErrorState();
        return;
    }
    // A disabled dropper reports no errors: the base checks are skipped and every bit is cleared,
    // including those set while it was enabled.
    for (int bit = 0; bit < kItemErrorBitCount; ++bit)
        SetErrorFlag(bit, false);
}

void CItemCubeDropper::UpdateUnpoweredError()
{
    SetErrorFlag(ITEM_ERROR_UNPOWERED, false);
    // Dropping and respawning on its own, the dropper needs no input.
    const bool automatic = IsOne(GetPropertyText(ITEM_PROPERTY_AUTO_DROP_CUBE)) &&
                           IsOne(GetPropertyText(ITEM_PROPERTY_AUTO_RESPAWN_CUBE));
    // Only standard connections count, so the cube's link never passes for power. Without inputs,
    // auto drop 1 with auto respawn 0 sets the flag, while 1 and 1 leaves it clear.
    if (CountInputsOfType(CONNECTION_STANDARD) == 0 && !automatic)
        SetErrorFlag(ITEM_ERROR_UNPOWERED, true);
}

// ---- Drawing --------------------------------------------------------------------------------

void CItemCubeDropper::DrawStatusIcons()
{
    // Visibility decides here, not the enabled state, so a dropper that is switched off can still
    // be seen disappearing.
    if (m_bVisible)
        CEditorItemBase::DrawStatusIcons();
}

void CItemCubeDropper::DrawModel()
{
    if (m_bVisible)
        CEditorItemBase::DrawModel();
}

// ---- Export ---------------------------------------------------------------------------------

void CItemCubeDropper::PrepareForExport()
{
    // The options are inverted in place, so auto drop 1 reads 0 until FinishExport. Notification
    // stays off because OnPropertyChanged would hand the inverted value to the cube.
    SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_DROP_CUBE)), false);
    SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_RESPAWN_CUBE)),
                     false);
    const int64_t cubeType = V_ParseInt64(GetPropertyText(ITEM_PROPERTY_CUBE_TYPE));
    SetPropertyValue(ITEM_PROPERTY_DROPPER_FALL_STRAIGHT_DOWN,
                     CUtlText::Borrowed(cubeType == kCubeTypeTurretVariant ? "0" : "1"), false);
}

void CItemCubeDropper::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (!m_bEnabled)
        return;
    const int64_t cubeType = V_ParseInt64(GetPropertyText(ITEM_PROPERTY_CUBE_TYPE));
    // The map's number stands in the property only while the instance is written; the turret
    // variant, for example, goes out as 6 and then gets its editor number back.
    SetPropertyInt(ITEM_PROPERTY_CUBE_TYPE, int(ExportedCubeType(cubeType)), false);
    ExportItemInstance(this, counts, output, 0);
    SetPropertyInt(ITEM_PROPERTY_CUBE_TYPE, int(cubeType), false);
}

void CItemCubeDropper::FinishExport()
{
    // Inverting again restores the options: 1 became 0 and is now 1. Without a PrepareForExport
    // before it, this would flip the user's settings.
    SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_DROP_CUBE)), false);
    SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_RESPAWN_CUBE)),
                     false);
}
