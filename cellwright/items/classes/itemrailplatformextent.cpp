/*
 * Slides a rail platform's handle out from the platform in the direction the handle faces.
 * OrientToSurface walks voxel by voxel toward the requested place and keeps the last one that can
 * carry the rail. A request off that line, or a handle without an owner, changes nothing. OnMoved
 * lets the base finish the move before it marks the owner's occupied voxels stale.
 */
#include "cellwright/items/classes/itemrailplatformextent.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemactions.h"
#include "cellwright/items/base/itemlog.h"
#include "cellwright/items/classes/itemrailplatform.h"
#include "cellwright/items/classes/itemhandlemoves.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

// Instantiated here, where the header above supplies the platform's full type.
template class CItemOwnedHandle<CItemRailPlatform>;

CItemRailPlatformExtent::CItemRailPlatformExtent()
    : CItemOwnedHandle("Rail handle ignores its connection from", ": that is not a rail platform")
{
}

void CItemRailPlatformExtent::OrientToSurface(const IntVector3D& voxel, const IntVector3D& /*normal*/)
{
    if (!m_pOwner)
        return;
    const IntVector3D& base = m_pOwner->GetVoxelPosition();
    const IntVector3D offset = voxel - base;
    // With forward (0,1,0), offset (0,2,0) is accepted, while (0,-2,0) and (1,2,0) are refused. A
    // zero offset passes and brings the handle back to the platform's voxel.
    if (offset.Dot(m_UpVector) != 0 || offset.Dot(GetRightVector()) != 0 || offset.Dot(m_ForwardVector) < 0)
        return;
    IntVector3D reached = base;
    if (offset != IntVector3D())
    {
        const IntVector3D step(Sign(offset.x), Sign(offset.y), Sign(offset.z));
        // The rail needs free room and the mounting surface under every voxel.
        for (IntVector3D next = base + step;; next = next + step)
        {
            // The first bad voxel ends the walk even if later ones would do: asked for 4 voxels
            // out with a hole under the third, the handle stops at 2.
            if (g_VoxelTestChamber.IsSolid(next) || !g_VoxelTestChamber.IsSolid(next - m_UpVector))
                break;
            reached = next;
            if (next == voxel)
                break;
        }
    }
    // Set directly: whoever moved the handle refreshes the platform's voxels.
    m_VoxelPosition = reached;
}

void CItemRailPlatformExtent::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    RecordHandleReslide(*this);
}

void CItemRailPlatformExtent::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    // Has to come after the base update so that placement errors set there are dropped.
    ClearPlacementErrors();
}

void CItemRailPlatformExtent::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                      const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                      const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    // The platform reserves the rail up to its handles.
    if (m_pOwner)
        m_pOwner->InvalidateOccupiedVoxels();
}
