// One of the three handles that stretch a glass or grating barrier: it stands
// on the barrier's plane (its up is the anchor's forward) and slides only
// along its own forward axis, never behind the anchor.
#pragma once

#include "cellwright/itemclasses/itemownedhandle.h"

class CItemBarrierAnchor;
extern template class CItemOwnedHandle<CItemBarrierAnchor>;

class CItemBarrierExtent : public CItemOwnedHandle<CItemBarrierAnchor>
{
public:
    CItemBarrierExtent();

    void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    void RefreshErrorState() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void OnPlaced() override;
    void DrawWhileEditing() override;

    // The handle model, while the extent or its anchor is selected.
    void DrawHandle() override;
    // The barrier it belongs to, or null.
    CItemBarrierAnchor* GetAnchor() const { return m_pOwner; }
};
