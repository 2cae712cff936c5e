// One of the two handles that set a piston lift's levels. It slides only on
// the lift's axis, no further than the chamber and its own height limit allow.
#pragma once

#include "cellwright/itemclasses/itemownedhandle.h"

class CItemPistonPlatform;
extern template class CItemOwnedHandle<CItemPistonPlatform>;
extern template class CItemSlidingHandle<CItemPistonPlatform>;

class CItemPistonPlatformExtent : public CItemSlidingHandle<CItemPistonPlatform>
{
public:
    // The highest level each handle may reach.
    static constexpr int kStartHandleMaxLevel = 4;
    static constexpr int kEndHandleMaxLevel = 3;

    CItemPistonPlatformExtent();

    void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    void SaveExtraKeys(KeyValues* node) override;
    void LoadExtraKeys(KeyValues* node) override;
    void DrawWhileEditing() override;

    // The handle model, while the lift or one of its handles is selected.
    void DrawHandle() override;

    // The handle may not stand in the voxel: it is solid, it is above the
    // handle's limit, or (end handle) the voxel above it is solid.
    bool IsBlocked(const IntVector3D& voxel) const;

    CItemPistonPlatform* GetPlatform() const { return m_pOwner; }
    bool IsEndHandle() const { return m_bEndHandle; }
    void SetEndHandle(bool endHandle) { m_bEndHandle = endHandle; }

private:
    bool m_bEndHandle = false;
};
