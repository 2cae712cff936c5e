/*
 * Places a level handle of a piston lift on the line that runs through its platform along up.
 * OrientToSurface walks from the platform's voxel toward the requested one and keeps the last
 * voxel that IsBlocked lets through, so a handle never lands beyond an obstacle. Without an owner
 * it leaves the handle where it is. Once a move is done, OnMoved marks the owner's occupied voxels
 * stale, since they depend on the handle levels.
 */
#include "cellwright/items/classes/itempistonplatformextent.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemactions.h"
#include "cellwright/items/base/itemlog.h"
#include "cellwright/items/classes/itempistonplatform.h"
#include "cellwright/items/classes/itemhandlemoves.h"
#include "foundation/keyvalues.h"

namespace {

const char* const kEndHandleKey = "EndHandle";

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

// ---- Pairing --------------------------------------------------------------------------------

template class CItemOwnedHandle<CItemPistonPlatform>;

CItemPistonPlatformExtent::CItemPistonPlatformExtent()
    : CItemOwnedHandle("Piston handle ignores its connection from", ": that is not a piston platform")
{
}

void CItemPistonPlatformExtent::SaveExtraKeys(KeyValues* node)
{
    CEditorItemBase::SaveExtraKeys(node);
    node->WriteInt(kEndHandleKey, m_bEndHandle ? 1 : 0);
}

void CItemPistonPlatformExtent::LoadExtraKeys(KeyValues* node)
{
    CEditorItemBase::LoadExtraKeys(node);
    // Data without the key loads as a start handle.
    m_bEndHandle = node->ReadInt(kEndHandleKey, 0) != 0;
}

// ---- Placement ------------------------------------------------------------------------------

bool CItemPistonPlatformExtent::IsBlocked(const IntVector3D& voxel) const
{
    if (g_VoxelTestChamber.IsSolid(voxel))
        return true;
    // An end handle above the start marks the top one level below the highest stop, so the voxel
    // beyond it must be open too.
    if (m_bEndHandle && g_VoxelTestChamber.IsSolid(voxel + m_UpVector))
        return true;
    if (!m_pOwner)
        return false;
    const IntVector3D& up = m_pOwner->GetUpVector();
    // Counted along the owner's up, so a ceiling lift counts downward: from (2,2,5) with up
    // (0,0,-1), voxel (2,2,3) is level 2. Levels below the platform are negative and pass the
    // limit.
    const int level = (voxel - m_pOwner->GetVoxelPosition()).Dot(up);
    return level > (m_bEndHandle ? kEndHandleMaxLevel : kStartHandleMaxLevel);
}

void CItemPistonPlatformExtent::OrientToSurface(const IntVector3D& voxel, const IntVector3D& /*normal*/)
{
    if (!m_pOwner)
        return;
    const IntVector3D& base = m_pOwner->GetVoxelPosition();
    const IntVector3D offset = voxel - base;
    // A voxel off the up line is refused outright rather than projected onto it: offset (0,0,3)
    // goes on, (1,0,3) leaves the handle unmoved.
    if (offset.Dot(m_ForwardVector) != 0 || offset.Dot(GetRightVector()) != 0)
        return;
    // Only one component is left nonzero here, so (0,0,-3) gives the unit step (0,0,-1) and the
    // walk meets voxel exactly.
    const IntVector3D step(Sign(offset.x), Sign(offset.y), Sign(offset.z));
    IntVector3D reached = base;
    if (step != IntVector3D())
    {
        for (IntVector3D next = base + step;; next = next + step)
        {
            if (IsBlocked(next))
                break;
            reached = next;
            if (next == voxel)
                break;
        }
    }
    // Set directly: the lift's column is refreshed by whoever moved the handle.
    m_VoxelPosition = reached;
}

void CItemPistonPlatformExtent::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    RecordHandleReslide(*this);
}

void CItemPistonPlatformExtent::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    // Must follow the base update, or placement errors raised there would stay on the handle.
    ClearPlacementErrors();
}

// ---- Dragging -------------------------------------------------------------------------------

void CItemPistonPlatformExtent::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                        const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                        const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    // The lift's column reaches up to its handles.
    if (m_pOwner)
        m_pOwner->InvalidateOccupiedVoxels();
}
