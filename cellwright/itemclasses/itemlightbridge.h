// The light bridge: an emitter that projects a flat bridge of light along its
// up vector to the first obstruction. Its forward vector is the bridge's
// thickness direction and its right vector runs across the bridge, so a
// wall-mounted emitter facing up or down makes a horizontal bridge, which
// other items can stand on: it offers surfaces along its whole length,
// stops the vertical steps of traces that heed bridges, and draws a strip
// that an item being dragged can be dropped onto. Like the laser emitter it
// starts on while nothing drives it.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/items/editoritembase.h"

class CItemLightBridge : public CEditorItemBase
{
public:
    CItemLightBridge();

    // Stops a vertical step between the bridge's row and the row on the side
    // of its offset, anywhere from the emitter to the end, for traces that
    // heed bridges; height receives the surface's height in the voxel.
    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* height,
                         int flags) override;
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    // The path of the bridge may cross goo; only goo at the emitter counts.
    void UpdateErrorState() override;
    // Items standing on the bridge follow it on the next frame.
    void OnDeleted() override;
    void OnRestored() override;
    void RefreshErrorState() override;
    void UpdateAnchorOffset() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void DrawSecondPass() override;
    void DrawWhileEditing() override;
    // The emitter's voxel as a solid collider, then every voxel of the bridge
    // from the emitter's (listed again) to the end, each offering the
    // surfaces of the bridge's rows.
    void RefreshOccupiedVoxels() override;

    // The last free voxel of the bridge as last traced.
    const IntVector3D& GetEndVoxel() const { return m_EndVoxel; }
    // How high in its voxel an item rests on the bridge.
    float GetSurfaceHeight() const;
    // Forward is vertical: the bridge lies flat.
    bool IsHorizontal() const { return m_ForwardVector.z != 0; }
    // The strip along the bridge, one quad per voxel, pickable as a surface
    // while it is a drop target.
    void DrawBridgeSurface();

private:
    void TraceEndVoxel();
    // The bridge starts on and a dragged item that may stand on bridges
    // could stand on the strip's face that looks at the camera.
    bool IsDropTargetFor(const IntVector3D& face) const;

    IntVector3D m_EndVoxel;
};
