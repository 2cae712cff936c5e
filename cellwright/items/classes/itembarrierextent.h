// One of the three handles that stretch a glass or grating barrier: it stands
// on the barrier's plane (its up is the anchor's forward) and slides only
// along its own forward axis, never behind the anchor.
#pragma once

#include "cellwright/items/base/editoritembase.h"

class CItemBarrierAnchor;

class CItemBarrierExtent : public CEditorItemBase
{
public:
    void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    bool IsFullyFormed() override;
    void RefreshErrorState() override;
    void OnDragStart() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void OnPlaced() override;
    void DrawModel() override;
    void DrawSecondPass() override;
    void DrawThirdPass() override;
    void DrawWhileEditing() override;

    // The handle model, while the extent or its anchor is selected.
    void DrawHandle();
    // The barrier it belongs to, or null.
    CItemBarrierAnchor* GetAnchor() const { return m_pAnchor; }

private:
    CItemBarrierAnchor* m_pAnchor = nullptr;
};
