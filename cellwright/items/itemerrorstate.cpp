// An item's error bits: what keeps the chamber from compiling (and the one
// warning), and the error icon that shows them.
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"

// HasNoBlockingErrors looks each set bit up in this table. The false on ITEM_ERROR_UNPOWERED means
// an item with that bit alone still counts as having no blocking errors.
const ItemErrorBit_t g_ItemErrorBits[kItemErrorBitCount] = {
    {ITEM_ERROR_INVALID_POSITION, true}, {ITEM_ERROR_RESERVED, true}, {ITEM_ERROR_IN_GOO, true},
    {ITEM_ERROR_NOT_ALIGNED, true},      {ITEM_ERROR_UNPOWERED, false},
};

namespace {

// Handle items pushed up out of a goo pool stand clear of it this far up.
constexpr float kClearOfGooLift = 0.25f;

// The properties whose value "0" makes an item start inactive.
const int kStartStateProperties[] = {ITEM_PROPERTY_START_ENABLED, ITEM_PROPERTY_START_DEPLOYED,
                                     ITEM_PROPERTY_START_OPEN};

bool IsDragging() { return g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG; }

// An embedded voxel belongs in the solid, any other in the open.
bool SitsWrongWayRound(const ItemVoxel_t& voxel)
{
    // The voxel is wrong when the two answers differ: solid but not embedded gives true != false,
    // and embedded in the open gives false != true.
    return g_VoxelTestChamber.IsSolid(voxel.position) != voxel.embedded;
}

}  // namespace

// The argument is a bit index, not a mask: bit 3 changes the value 8 and leaves the other bits
// alone.
void CEditorItemBase::SetErrorFlag(int bit, bool on)
{
    if (on)
        m_nErrorFlags |= 1 << bit;
    else
        m_nErrorFlags &= ~(1 << bit);
}

bool CEditorItemBase::HasNoBlockingErrors() const
{
    if (m_nErrorFlags == 0)
        return true;
    for (const ItemErrorBit_t& row : g_ItemErrorBits)
        if (row.blocking && HasErrorFlag(row.bit))
            return false;
    return true;
}

void CEditorItemBase::UpdateErrorState()
{
    // Both the goo test and the placement test below walk m_OccupiedVoxels, so a stale list has to
    // be rebuilt first.
    if (m_bOccupiedVoxelsDirty)
        RefreshOccupiedVoxels();

    bool inGoo = false;
    // One open voxel in goo is enough to end the loop; embedded voxels are not tested for goo.
    for (int i = 0; i < m_OccupiedVoxels.Count() && !inGoo; ++i)
        inGoo = !m_OccupiedVoxels[i].embedded && g_VoxelTestChamber.IsGoo(m_OccupiedVoxels[i].position);
    const int handle = GetHandleType();
    if (inGoo && (handle == HANDLE_6_POSITIONS || handle == HANDLE_8_POSITIONS))
    {
        // The lift excuses the item only when the voxel above its own is free of goo. An offset of
        // exactly 0.25 still counts as in goo.
        const bool gooAbove = g_VoxelTestChamber.IsGoo(m_VoxelPosition + IntVector3D(0, 0, 1));
        if (!gooAbove && m_LocalOffset.z > kClearOfGooLift)
            inGoo = false;
    }
    SetErrorFlag(ITEM_ERROR_IN_GOO, inGoo);

    if (IsPseudoHandle())
    {
        // A pseudo handle skips the placement tests, so the bit is cleared here rather than left
        // from an earlier state. Its goo bit has already been set above.
        SetErrorFlag(ITEM_ERROR_INVALID_POSITION, false);
        return;
    }
    const bool anchored = m_pDefinition && m_pDefinition->canAnchorOnBarriers && IsAnchored();
    const IntVector3D behind = m_VoxelPosition - m_UpVector;
    // Anchoring waives only the need for a solid voxel behind the item; collisions and the fit of
    // each occupied voxel still count. A voxel behind that lies out of bounds is not held against
    // the item.
    bool invalid = !anchored && g_VoxelTestChamber.IsInBounds(behind) && !g_VoxelTestChamber.IsSolid(behind);
    invalid = invalid || g_EditorItemFactory.TestItemCollision(this);
    for (int i = 0; i < m_OccupiedVoxels.Count() && !invalid; ++i)
        invalid = SitsWrongWayRound(m_OccupiedVoxels[i]);
    SetErrorFlag(ITEM_ERROR_INVALID_POSITION, invalid);
}

void CEditorItemBase::UpdateUnpoweredError()
{
    RequestItemGridRebuild();
    SetErrorFlag(ITEM_ERROR_UNPOWERED, false);
    // The warning needs an item that has no standard input, could take one, and starts inactive.
    // Clearing the bit first means this early return also removes an old warning.
    if (CountInputsOfType(CONNECTION_STANDARD) > 0 || !CanAcceptInput(false))
        return;
    for (const int property : kStartStateProperties)
        if (const CUtlText* value = m_Properties.Find(property); value && value->EqualsCString("0"))
        {
            SetErrorFlag(ITEM_ERROR_UNPOWERED, true);
            return;
        }
}

void CEditorItemBase::RefreshErrorState()
{
    UpdateErrorState();
    if (HasNoBlockingErrors())
    {
        // Skipping an icon that is already hiding keeps repeated calls from restarting the
        // animation and asking for the sound again.
        if (m_ErrorIcon.IsVisible() && m_ErrorIcon.GetCurrentAnimation() != ANIM_ICON_HIDE)
        {
            m_ErrorIcon.PlayAnimation(ANIM_ICON_HIDE, true);
            g_EditorItemFactory.RequestCorrectionSound();
        }
        return;
    }
    // The icon waits for the drag to end, and does not restart while shown.
    const int current = m_ErrorIcon.GetCurrentAnimation();
    // The error bits are already up to date at this point; only the icon and its sound are held
    // back.
    if (IsDragging() || current == ANIM_ICON_SHOW || current == ANIM_ICON_IDLE)
        return;
    m_ErrorIcon.PlayAnimation(ANIM_ICON_SHOW, false);
    m_ErrorIcon.QueueAnimation(ANIM_ICON_IDLE, false);
    g_EditorItemFactory.RequestErrorSound();
}
