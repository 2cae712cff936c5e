// One of the four handles that set a rail platform's rail. It moves only
// outward along its own forward vector, over free voxels that still have the
// mounting surface behind them.
#pragma once

#include "cellwright/itemclasses/itemownedhandle.h"

class CItemRailPlatform;
extern template class CItemOwnedHandle<CItemRailPlatform>;
extern template class CItemSlidingHandle<CItemRailPlatform>;

class CItemRailPlatformExtent : public CItemSlidingHandle<CItemRailPlatform>
{
public:
    CItemRailPlatformExtent();

    void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    void DrawWhileEditing() override;

    // The handle model, while the platform or one of its handles is
    // selected and the handle can still set the rail.
    void DrawHandle() override;
    // Whether the handle shows: once a rail is pulled out, only the handles
    // along it do (the one against it only while the platform oscillates),
    // and a handle at the platform needs room ahead to be pulled out.
    bool IsShown() const;

    CItemRailPlatform* GetPlatform() const { return m_pOwner; }
};
