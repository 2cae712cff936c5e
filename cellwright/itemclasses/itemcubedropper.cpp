/*
 * Runs the dropper half of a cube pair: it creates and places the cube below, shows or hides
 * itself when switched, and writes the cube into the map while enabled. OnPropertyChanged updates
 * m_bEnabled, starts the matching animation and passes shared values to the cube. m_bEnabled
 * decides the export, while m_bVisible decides drawing and stays true until a disappear animation
 * ends in OnAnimationFinished. PrepareForExport must run before ExportInstance and FinishExport
 * after it, because the drop options are held inverted in between.
 */
#include "cellwright/itemclasses/itemcubedropper.h"

#include <string.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/itemclasses/itemcube.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"

namespace {

const ItemPairTexts_t kPairTexts = {"ITEM_CUBE", "Cube dropper cannot create its cube",
                                    "Cube dropper ignores its connection from", ": that is not a cube"};
// A ceiling's surface faces down into the room, hence the negative z.
const IntVector3D kCeilingNormal(0, 0, -1);
// The map's number for the turret variant.
constexpr int kExportedTurretVariantCubeType = 6;
// Editor sounds of switching a dropper on and off.
constexpr int kSoundDropperEnabled = 20;
constexpr int kSoundDropperDisabled = 21;

// Only the exact text "1" counts as on; "01" or an empty text is off. The pointer must not be
// null.
bool IsOne(const char* value) { return strcmp(value, "1") == 0; }

// The "disable" switch the map wants for an editor option, and back.
CUtlText Inverted(const char* value) { return CUtlText::Borrowed(IsOne(value) ? "0" : "1"); }

// Other properties stay with the dropper, among them the fall-straight-down value that
// PrepareForExport sets.
bool IsSharedWithCube(int property)
{
    return property == ITEM_PROPERTY_CUBE_TYPE || property == ITEM_PROPERTY_DROPPER_ENABLED ||
           property == ITEM_PROPERTY_AUTO_DROP_CUBE || property == ITEM_PROPERTY_AUTO_RESPAWN_CUBE;
}

}  // namespace

// The range is tested on the 64-bit value before it is narrowed, so an oversized number cannot
// wrap into a valid type. Types 0 to 3 keep their number, 4 becomes 6, and anything else, such as
// 5 or -1, becomes 0.
int CItemCubeDropper::ExportedCubeType(int64_t cubeType)
{
    if (cubeType >= kCubeTypeWeighted && cubeType <= kCubeTypeSphere)
        return int(cubeType);
    return cubeType == kCubeTypeTurretVariant ? kExportedTurretVariantCubeType : kCubeTypeWeighted;
}

// ---- Pairing --------------------------------------------------------------------------------

template class CItemPairEnd<CItemBaseDropper, CItemCube>;
template class CItemPairReceiver<CItemBaseDropper, CItemCube>;
template class CItemPairedDropper<CItemCube>;

CItemCubeDropper::CItemCubeDropper() : CItemPairedDropper(CONNECTION_BOX_DROPPER, kPairTexts) {}

// Mirrors CItemCube::CreateDropper for a pair that starts from the dropper: the cube is placed
// first, then linked and recorded, and then takes over the drop options and the enabled state.
void CItemCubeDropper::CreateLinkedItems()
{
    IntVector3D floor;
    g_VoxelTestChamber.TraceItemToObstruction(this, &floor, 0, false);
    CItemCube* cube = CreatePartner(floor, IntVector3D(0, 0, 0));
    if (!cube)
        return;
    // The trace ended in the dropper's own voxel, so both halves would share it.
    if (floor == m_VoxelPosition)
    {
        // No room below: the dropper moves up to where the cube has room.
        IntVector3D ceiling;
        g_VoxelTestChamber.TraceItemToObstruction(cube, &ceiling, COLLIDE_BARRIERS_AND_BRIDGES, false);
        // The dropper's own up vector already points down from the ceiling, so the filter in
        // OrientToSurface lets this move through.
        OrientToSurface(ceiling, m_UpVector);
    }
    // The link runs from the cube to the dropper even though the dropper made the cube, since the
    // cube is the sending end.
    CEditorItemConnection* link = CreateLinkFrom(cube);
    cube->SetPropertyValue(ITEM_PROPERTY_CUBE_TYPE, GetPropertyValue(ITEM_PROPERTY_CUBE_TYPE), true);
    RecordPartnerAdded(cube, link);
    cube->UpdateErrorState();
    cube->SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, GetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE), false);
    cube->SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, GetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE), false);
    cube->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED), true);
}

void CItemCubeDropper::CopyStateFrom(CEditorItemBase* source)
{
    // A source of another class leaves the visibility as it was; otherwise a copy of a hidden
    // dropper is hidden too, without playing an animation.
    CItemPairedDropper::CopyStateFrom(source);
    if (const CItemCubeDropper* original = dynamic_cast<const CItemCubeDropper*>(source))
        m_bVisible = original->m_bVisible;
}

// ---- Placement ------------------------------------------------------------------------------

void CItemCubeDropper::OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    // Seen from above, a selected dropper is dragged over ceilings only: the
    // floors and walls it would otherwise catch hide them.
    IEditorViewServices* viewport = GetEditorViewServices();
    // All of these must hold for the surface to be refused; with no view, or with the camera level
    // or looking up, the base class takes any surface.
    if (normal != kCeilingNormal && viewport && viewport->GetMainCamera().m_Forward.z < 0.0f &&
        m_nSelectionState == kItemSelected)
        return;
    CEditorItemBase::OrientToSurface(voxel, normal);
}

void CItemCubeDropper::OnDragStart()
{
    CEditorItemBase::OnDragStart();
    // The ceiling bit is added to the mask, so face bits already set stay set during the drag.
    if (IEditorViewServices* viewport = GetEditorViewServices())
        viewport->SetBackfacePickMask(viewport->GetBackfacePickMask() | kDropperCeilingPickFace);
}

void CItemCubeDropper::OnPlaced()
{
    CEditorItemBase::OnPlaced();
    // Placing clears the whole mask, not just the ceiling bit that OnDragStart added.
    if (IEditorViewServices* viewport = GetEditorViewServices())
        viewport->SetBackfacePickMask(0);
}

void CItemCubeDropper::OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D&,
                               const QVector3D&, const IntVector3D&)
{
    // During undo and redo the cube's own recorded moves put it back.
    if (!m_pPartner || EditorActions().IsBusy())
        return;
    IntVector3D floor;
    g_VoxelTestChamber.TraceItemToObstruction(this, &floor, COLLIDE_BARRIERS_AND_BRIDGES, true);
    // The cube stands opposite to the dropper: a dropper with up (0, 0, -1) gives its cube (0, 0,
    // 1).
    RecordPartnerMove(floor, -m_UpVector);
}

// ---- Enabled state --------------------------------------------------------------------------

void CItemCubeDropper::StartVisibilityAnimation(bool enabled)
{
    // Waiting animations go first, or an older one could play after this and leave the wrong pose.
    m_AnimationQueue.Purge();
    AnimationEntry_t entry;
    entry.sequence = GetAnimationSequence(enabled ? ANIM_REAPPEAR : ANIM_DISAPPEAR);
    if (!enabled)
    {
        // Only disappearing needs a callback. The handler is named through the base class, but the
        // call is virtual and reaches the override here.
        entry.target = this;
        entry.handler = static_cast<AnimationFinishedFn>(&CEditorItemBase::OnAnimationFinished);
        entry.argument = kHideWhenDisappeared;
    }
    // Replacing the current entry also discards its callback, so a dropper switched back on
    // halfway through disappearing is not hidden afterwards.
    m_CurrentAnimation = entry;
    m_flCycle = 0.0f;
    QuerySequenceInfo(m_nModelHandle, entry.sequence, m_flPlaybackRate, m_bLooping);
}

void CItemCubeDropper::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    if (property == ITEM_PROPERTY_DROPPER_ENABLED)
    {
        // This must be set before the sound and the animation are chosen, as both read it.
        m_bEnabled = IsOne(newValue);
        g_EditorItemFactory.PlayEditorSound(m_bEnabled ? kSoundDropperEnabled : kSoundDropperDisabled);
        StartVisibilityAnimation(m_bEnabled);
        // A disabled dropper hides only once its disappear animation ends.
        if (m_bEnabled)
            m_bVisible = true;
        // Switching either way drops the standard connections; the link to the cube is of the
        // dropper type and stays.
        DisconnectAllOfType(CONNECTION_STANDARD);
        InvalidateOccupiedVoxels();
    }
    if (!IsSharedWithCube(property))
        return;
    // The drop options change nothing the cube shows.
    const bool notify = property == ITEM_PROPERTY_CUBE_TYPE || property == ITEM_PROPERTY_DROPPER_ENABLED;
    PassPropertyToPartner(property, newValue, notify);
}

void CItemCubeDropper::OnAnimationFinished(int argument)
{
    if (argument == kHideWhenDisappeared)
        m_bVisible = false;
}

void CItemCubeDropper::LoadExtraKeys(KeyValues* node)
{
    // The base class loads first, so that m_bEnabled is current when it is copied. A loaded
    // dropper takes its final visibility at once, with no animation.
    CItemPairedDropper::LoadExtraKeys(node);
    m_bVisible = m_bEnabled;
}

// ---- Errors ---------------------------------------------------------------------------------

void CItemCubeDropper::UpdateUnpoweredError()
{
    // Clearing first lets an error from an earlier call go away once an input is connected.
    SetErrorFlag(ITEM_ERROR_UNPOWERED, false);
    // Dropping and respawning on its own, the dropper needs no input.
    const bool automatic = IsOne(GetPropertyText(ITEM_PROPERTY_AUTO_DROP_CUBE)) &&
                           IsOne(GetPropertyText(ITEM_PROPERTY_AUTO_RESPAWN_CUBE));
    // Both options are needed: a dropper that drops on its own but does not respawn still wants an
    // input.
    if (CountInputsOfType(CONNECTION_STANDARD) == 0 && !automatic)
        SetErrorFlag(ITEM_ERROR_UNPOWERED, true);
}

// ---- Drawing --------------------------------------------------------------------------------

void CItemCubeDropper::DrawStatusIcons()
{
    // The test is on visibility rather than m_bEnabled, so the icons last as long as the model
    // does while it disappears.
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
    // Until FinishExport turns them back these two hold the map's sense, so code that reads them
    // as editor options, such as UpdateUnpoweredError, would get the opposite answer in between.
    SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_DROP_CUBE)), false);
    SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_RESPAWN_CUBE)),
                     false);
    const int64_t cubeType = V_ParseInt64(GetPropertyText(ITEM_PROPERTY_CUBE_TYPE));
    // This is worked out afresh from the cube type at each export, so FinishExport has nothing to
    // undo for it.
    SetPropertyValue(ITEM_PROPERTY_DROPPER_FALL_STRAIGHT_DOWN,
                     CUtlText::Borrowed(cubeType == kCubeTypeTurretVariant ? "0" : "1"), false);
}

void CItemCubeDropper::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    // A disabled dropper writes nothing; the cube then writes itself in its own ExportInstance.
    if (!m_bEnabled)
        return;
    const int64_t cubeType = V_ParseInt64(GetPropertyText(ITEM_PROPERTY_CUBE_TYPE));
    // The map's number is in place only while the instance is written: a turret variant goes from
    // 4 to 6 and back to 4. Leaving 6 behind would make the next export write type 0.
    SetPropertyInt(ITEM_PROPERTY_CUBE_TYPE, int(ExportedCubeType(cubeType)), false);
    ExportItemInstance(this, counts, output, 0);
    SetPropertyInt(ITEM_PROPERTY_CUBE_TYPE, int(cubeType), false);
}

void CItemCubeDropper::FinishExport()
{
    // Inverting twice brings "1" and "0" back as they were; any other text comes back as "0",
    // which also means off.
    SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_DROP_CUBE)), false);
    SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, Inverted(GetPropertyText(ITEM_PROPERTY_AUTO_RESPAWN_CUBE)),
                     false);
}
