// The editor's 3D view widget, reached through GetEditorViewport. The
// editor's model reaches it through IEditorViewServices, as which it
// registers itself while it exists.
#pragma once

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/linkseam.h"
#include "cellwright/core/viewservices.h"

class CQJqEditorViewport : public IEditorViewServices
{
public:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    const CEditorCamera* GetCurrentCamera() const override { return m_pCurrentCamera; }
    int GetRenderPassBits() const override { return m_nRenderPassBits; }
    CEditorCamera& GetMainCamera() override { return m_MainCamera; }
    void MoveCameraTargetBy(const QVector3D& offset) override;
    int GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up, QVector3D& forward,
                     float& fovDegrees, float& zNear, float& zFar, ColorRGBA& colour) override;
    QVector3D WorldToScreen(const QVector3D& point, bool useMainCamera) const override;
    float GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const override;

    int GetTextureCacheCount() const override;
    int GetTextureId(const char* fileName) override;
    int GetGrateTextureId() const override;
    int GetModelId(const char* modelName) override;

    bool IsGeometryDirty() const override { return m_bGeometryDirty; }
    void SetGeometryDirty(bool dirty) override { m_bGeometryDirty = dirty; }
    void ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2,
                                    int* c3) override;
    bool GetFaceCameraFacing(const IntVector3D& voxel, int face, QVector3D* out) const override;

    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override;
    void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                             const ColorRGBA& colour) override;
    CEditorItemBase* GetHoveredItem() const override;
    bool AreDragGuidesAllowed() const override;
    bool IsSelectedItemBeingPlaced() const override;
    // Handed on to the view's UI manager.
    void ShowTractorBeamConnectionMenu(CEditorItemBase* sender, CEditorItemBase* receiver) override;

protected:
    CEditorCamera m_MainCamera;
    CEditorCamera* m_pCurrentCamera = nullptr;
    int m_nRenderPassBits = 0;
    bool m_bGeometryDirty = true;
};

// The one viewport, held by the main window; only valid while the main
// window exists.
CQJqEditorViewport* GetEditorViewport() CW_LINK_SEAM;
