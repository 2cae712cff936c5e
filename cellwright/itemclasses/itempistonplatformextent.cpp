/*
 * Keeps one handle of a piston lift on the lift's own axis and stores which of the two handles it
 * is. OrientToSurface ignores requests off that axis and otherwise slides from the platform
 * towards the requested voxel, with IsBlocked as the test for the next voxel. The end-handle flag
 * is saved with the item and decides both the height limit and the extra clearance that IsBlocked
 * asks for.
 */
#include "cellwright/itemclasses/itempistonplatformextent.h"

#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itemhandlemoves.h"
#include "foundation/keyvalues.h"

namespace {

const char* const kEndHandleKey = "EndHandle";

}  // namespace

// ---- Pairing --------------------------------------------------------------------------------

template class CItemOwnedHandle<CItemPistonPlatform>;
template class CItemSlidingHandle<CItemPistonPlatform>;

CItemPistonPlatformExtent::CItemPistonPlatformExtent()
    : CItemSlidingHandle("Piston handle ignores its connection from", ": that is not a piston platform")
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
    m_bEndHandle = node->ReadInt(kEndHandleKey, 0) != 0;
}

// ---- Placement ------------------------------------------------------------------------------

bool CItemPistonPlatformExtent::IsBlocked(const IntVector3D& voxel) const
{
    if (g_VoxelTestChamber.IsSolid(voxel))
        return true;
    if (m_bEndHandle && g_VoxelTestChamber.IsSolid(voxel + m_UpVector))
        return true;
    if (!m_pOwner)
        return false;
    const IntVector3D& up = m_pOwner->GetUpVector();
    // With the platform at z 2 and up (0, 0, 1), a voxel at z 6 is level 4: the start handle may
    // stand there, the end handle may not. Voxels below the platform give negative levels and pass
    // this limit.
    const int level = (voxel - m_pOwner->GetVoxelPosition()).Dot(up);
    return level > (m_bEndHandle ? kEndHandleMaxLevel : kStartHandleMaxLevel);
}

void CItemPistonPlatformExtent::OrientToSurface(const IntVector3D& voxel, const IntVector3D& /*normal*/)
{
    if (!m_pOwner)
        return;
    const IntVector3D& base = m_pOwner->GetVoxelPosition();
    const IntVector3D offset = voxel - base;
    if (offset.Dot(m_ForwardVector) != 0 || offset.Dot(GetRightVector()) != 0)
        return;
    // Set directly: the lift's column is refreshed by whoever moved the handle.
    m_VoxelPosition = SlideTowards(base, voxel, [this](const IntVector3D& next) { return IsBlocked(next); });
}
