#include "cellwright/itemclasses/itemcube.h"

#include <stdlib.h>

#include <algorithm>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/itemclasses/itemcubedropper.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/strtools.h"

namespace {

const ItemPairTexts_t kPairTexts = {"ITEM_DROPPER_CUBE", "Cube cannot create its dropper",
                                    "Cube ignores its connection to", ": that is not a cube dropper"};
// A new dropper hangs upside down: its up vector points at the floor.
const IntVector3D kHangingAngles(0, 180, 180);
// Probe cells span the two middle cells of each horizontal axis.
constexpr int kProbeFirstCell = 1;
constexpr int kProbeLastCell = 2;
constexpr float kLandingLevelStep = 1.0f / kCubeLandingLevels;

bool IsOne(const CUtlText& value) { return value.EqualsCString("1"); }

bool IsDropperProperty(int property)
{
    return property == ITEM_PROPERTY_DROPPER_ENABLED || property == ITEM_PROPERTY_AUTO_DROP_CUBE ||
           property == ITEM_PROPERTY_AUTO_RESPAWN_CUBE;
}

// The animations that leave the cube in its menu pose: the transition
// between ground and dropper keeps that pose.
bool IsEditingPose(int animation)
{
    return animation == ANIM_EDITING_ACTIVATE || animation == ANIM_FALLING_EDITING_ACTIVATE ||
           animation == ANIM_FALLING_TO_GROUND_EDITING || animation == ANIM_GROUND_TO_FALLING_EDITING;
}

}  // namespace

CItemCube::CItemCube() : CItemDropperOwner(CONNECTION_BOX_DROPPER, kPairTexts)
{
    for (int level = 0; level < kCubeLandingLevels; ++level)
    {
        ItemVoxel_t& probe = m_Probes[level];
        probe.anchor = true;
        probe.embedded = false;
        probe.collideAgainst = COLLIDE_EVERYTHING;
        probe.collideType = COLLIDE_NOTHING;
        for (int x = kProbeFirstCell; x <= kProbeLastCell; ++x)
            for (int y = kProbeFirstCell; y <= kProbeLastCell; ++y)
                probe.AddSurfaceAllNormals(IntVector3D(x, y, level));
    }
}

int CItemCube::GetCubeType() const { return int(V_ParseInt64(GetPropertyText(ITEM_PROPERTY_CUBE_TYPE))); }

int CItemCube::MapAnimation(int animation) const
{
    if (!m_bInDropper)
        return animation;
    switch (animation)
    {
    case ANIM_IDLE:
        return ANIM_FALLING_IDLE;
    case ANIM_EDITING_ACTIVATE:
        return ANIM_FALLING_EDITING_ACTIVATE;
    case ANIM_EDITING_DEACTIVATE:
        return ANIM_FALLING_EDITING_DEACTIVATE;
    default:
        return animation;
    }
}

void CItemCube::PlayAnimation(int animation) { CEditorItemBase::PlayAnimation(MapAnimation(animation)); }

void CItemCube::QueueAnimation(int animation) { CEditorItemBase::QueueAnimation(MapAnimation(animation)); }

// ---- Pairing --------------------------------------------------------------------------------

template class CItemPairEnd<CEditorItemBase, CItemCubeDropper>;
template class CItemPairSender<CEditorItemBase, CItemCubeDropper>;
template class CItemDropperOwner<CItemCubeDropper>;

void CItemCube::CreateLinkedItems() { m_pPartner = CreateDropper(); }

CItemCubeDropper* CItemCube::CreateDropper()
{
    IntVector3D ceiling;
    g_VoxelTestChamber.TraceItemToObstruction(this, &ceiling, 0, false);
    CItemCubeDropper* dropper = CreatePartner(ceiling, kHangingAngles);
    if (!dropper)
        return nullptr;
    if (ceiling == m_VoxelPosition)
    {
        // No room above: the cube moves down onto the surface below the dropper.
        IntVector3D floor;
        g_VoxelTestChamber.TraceItemToObstruction(dropper, &floor, COLLIDE_BARRIERS_AND_BRIDGES, false);
        OrientToSurface(floor, m_UpVector);
    }
    dropper->SetPropertyValue(ITEM_PROPERTY_CUBE_TYPE, GetPropertyValue(ITEM_PROPERTY_CUBE_TYPE), true);
    CEditorItemConnection* link = CreateLinkTo(dropper);
    RecordPartnerAdded(dropper, link);
    dropper->UpdateErrorState();
    dropper->SetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE, GetPropertyValue(ITEM_PROPERTY_AUTO_DROP_CUBE), false);
    dropper->SetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE, GetPropertyValue(ITEM_PROPERTY_AUTO_RESPAWN_CUBE),
                              false);
    dropper->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED), true);
    SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED), true);
    return dropper;
}

void CItemCube::CopyStateFrom(CEditorItemBase* source)
{
    CItemDropperOwner::CopyStateFrom(source);
    // The properties come over without notice, so the flag that mirrors the
    // dropper's is read again, as a chamber file's is; a flag left from the
    // new pair's making would bring the copied dropper back switched on
    // when an undone copy is redone.
    m_bInDropper = IsOne(GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED));
}

void CItemCube::TakeValuesSharedWithPartner()
{
    if (!m_pPartner)
        return;
    CItemDropperOwner::TakeValuesSharedWithPartner();
    const bool wasInDropper = m_bInDropper;
    m_bInDropper = IsOne(GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED));
    // The idle pose, mapped to the falling one while in the dropper.
    if (m_bInDropper != wasInDropper)
        PlayAnimation(ANIM_IDLE);
}

void CItemCube::LoadExtraKeys(KeyValues* node)
{
    CEditorItemBase::LoadExtraKeys(node);
    m_bInDropper = IsOne(GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED));
    if (m_bInDropper)
        PlayAnimation(ANIM_FALLING_IDLE);
}

// ---- Deleting and restoring -----------------------------------------------------------------

void CItemCube::OnRestored()
{
    CEditorItemBase::OnRestored();
    if (m_pPartner)
        m_pPartner->SetEnabled(m_bInDropper);
}

// ---- Properties -----------------------------------------------------------------------------

void CItemCube::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    if (property == ITEM_PROPERTY_CUBE_TYPE)
    {
        PassPropertyToPartner(property, newValue, true);
        return;
    }
    if (!IsDropperProperty(property))
        return;
    PassPropertyToPartner(property, newValue, true);
    const bool wasInDropper = m_bInDropper;
    // Without a dropper (only while a pair is being made) the cube's own value counts.
    const CEditorItemBase* holder = m_pPartner ? static_cast<const CEditorItemBase*>(m_pPartner) : this;
    m_bInDropper = IsOne(holder->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED));
    if (m_bInDropper != wasInDropper)
        QueueDropperTransition();
}

void CItemCube::QueueDropperTransition()
{
    const int current = GetCurrentAnimation();
    int next;
    if (IsEditingPose(current))
        next = m_bInDropper ? ANIM_GROUND_TO_FALLING_EDITING : ANIM_FALLING_TO_GROUND_EDITING;
    else
        next = m_bInDropper ? ANIM_GROUND_TO_FALLING : ANIM_FALLING_TO_GROUND;
    m_AnimationQueue.Purge();
    if (current != next)
        QueueAnimation(next);
}

int CItemCube::GetHandleType()
{
    if (m_bInDropper)
        return HANDLE_NONE;
    if (GetCubeType() == kCubeTypeReflector)
        return HANDLE_36_DIRECTIONS;
    return CEditorItemBase::GetHandleType();
}

// ---- Collision and errors -------------------------------------------------------------------

void CItemCube::RefreshOccupiedVoxels()
{
    CUtlDynArray<ItemVoxel_t> voxels;
    ComputeOccupiedVoxels(voxels);
    // Waiting in its dropper the cube is not in the room yet.
    const int collide = m_bInDropper ? COLLIDE_NOTHING : COLLIDE_PHYSICS;
    for (int i = 0; i < voxels.Count(); ++i)
    {
        voxels[i].collideType = collide;
        voxels[i].collideAgainst = collide;
    }
    SetOccupiedVoxels(voxels);
}

void CItemCube::UpdateErrorState()
{
    if (m_bOccupiedVoxelsDirty)
        RefreshOccupiedVoxels();
    bool misplaced = g_EditorItemFactory.TestItemCollision(this);
    for (int i = 0; i < m_OccupiedVoxels.Count() && !misplaced; ++i)
        misplaced = g_VoxelTestChamber.IsSolid(m_OccupiedVoxels[i].position) != m_OccupiedVoxels[i].embedded;
    SetErrorFlag(ITEM_ERROR_INVALID_POSITION, misplaced);
}

void CItemCube::RefreshErrorState()
{
    CEditorItemBase::RefreshErrorState();
    FindLandingPoint();
}

// ---- Following the dropper ------------------------------------------------------------------

void CItemCube::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    AlignDropperWithFacing();
    FindLandingPoint();
}

void CItemCube::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                        const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    AlignDropperWithFacing();
    FindLandingPoint();
}

void CItemCube::AlignDropperWithFacing()
{
    // During undo and redo the dropper's own recorded moves put it back.
    if (!m_pPartner || EditorActions().IsBusy())
        return;
    IntVector3D ceiling;
    g_VoxelTestChamber.TraceItemToObstruction(this, &ceiling, 0, false);
    RecordPartnerMove(ceiling, -m_UpVector);
}

// ---- Landing --------------------------------------------------------------------------------

bool CItemCube::ProbeClashesAt(const IntVector3D& voxel, int level)
{
    const CUtlDynArray<SmallGridEntry_t>* cell = g_VoxelTestChamber.GetSmallGridCell(voxel);
    if (!cell)
        return false;
    ItemVoxel_t& probe = m_Probes[level];
    probe.position = voxel;
    for (int i = 0; i < cell->Count(); ++i)
    {
        const SmallGridEntry_t& entry = (*cell)[i];
        if (entry.item == this || entry.item == m_pPartner || !entry.itemVoxel)
            continue;
        if (ItemVoxelsClash(probe, *entry.itemVoxel))
            return true;
    }
    return false;
}

void CItemCube::FindLandingPoint()
{
    m_bLanded = false;
    m_flLandingLevel = 0.0f;
    if (!m_pPartner || m_VoxelPosition == m_pPartner->GetVoxelPosition())
        return;
    const IntVector3D& start = m_pPartner->GetVoxelPosition();
    const IntVector3D offset = m_VoxelPosition - start;
    const IntVector3D step = SignOf(offset);
    // Unit steps reach the cube only along an axis or a true diagonal; a
    // pair from a chamber file that is apart by unequal amounts would never
    // get there. Such a pair does not land, and no walk is longer than the
    // larger distance between the two.
    const int distance = std::max({abs(offset.x), abs(offset.y), abs(offset.z)});
    for (const int component : {offset.x, offset.y, offset.z})
        if (component != 0 && abs(component) != distance)
            return;
    for (int walked = 0; walked <= distance; ++walked)
    {
        const IntVector3D voxel = start + step * walked;
        for (int level = kCubeLandingLevels - 1; level >= 0; --level)
        {
            if (!ProbeClashesAt(voxel, level))
                continue;
            m_bLanded = true;
            m_LandingVoxel = voxel;
            m_flLandingLevel = kLandingLevelStep * float(level);
            return;
        }
    }
}

// ---- Export ---------------------------------------------------------------------------------

void CItemCube::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (m_bInDropper)
        return;
    ExportItemInstance(this, counts, output, GetCubeType());
}
