#include "cellwright/itemclasses/itemrailplatformextent.h"

#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemhandlemoves.h"

template class CItemOwnedHandle<CItemRailPlatform>;
template class CItemSlidingHandle<CItemRailPlatform>;

CItemRailPlatformExtent::CItemRailPlatformExtent()
    : CItemSlidingHandle("Rail handle ignores its connection from", ": that is not a rail platform")
{
}

void CItemRailPlatformExtent::OrientToSurface(const IntVector3D& voxel, const IntVector3D& /*normal*/)
{
    if (!m_pOwner)
        return;
    const IntVector3D& base = m_pOwner->GetVoxelPosition();
    const IntVector3D offset = voxel - base;
    if (offset.Dot(m_UpVector) != 0 || offset.Dot(GetRightVector()) != 0 || offset.Dot(m_ForwardVector) < 0)
        return;
    // The rail needs free room and the mounting surface under every voxel.
    const auto refuses = [this](const IntVector3D& next) {
        return g_VoxelTestChamber.IsSolid(next) || !g_VoxelTestChamber.IsSolid(next - m_UpVector);
    };
    // Set directly: whoever moved the handle refreshes the platform's voxels.
    m_VoxelPosition = SlideTowards(base, voxel, refuses);
}

