// The editor's 3D view widget, reached through GetEditorViewport.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/linkseam.h"
#include "cellwright/core/editorcamera.h"
#include "cellwright/core/viewservices.h"
#include "math/matrix4x4.h"

class CEditorItemBase;
class QEvent;
class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

class CQJqEditorViewport
{
public:
    // Input handlers. Each is handed one queued event inside a drawing
    // context and does not keep it.
    void mousePressEvent(QMouseEvent* event) CW_LINK_SEAM;
    void mouseReleaseEvent(QMouseEvent* event) CW_LINK_SEAM;
    void mouseDoubleClickEvent(QMouseEvent* event) CW_LINK_SEAM;
    void mouseMoveEvent(QMouseEvent* event) CW_LINK_SEAM;
    void keyPressEvent(QKeyEvent* event) CW_LINK_SEAM;
    void keyReleaseEvent(QKeyEvent* event) CW_LINK_SEAM;
    void enterEvent(QEvent* event) CW_LINK_SEAM;
    void leaveEvent(QEvent* event) CW_LINK_SEAM;
    void wheelEvent(QWheelEvent* event) CW_LINK_SEAM;
    void contextMenuEvent(QContextMenuEvent* event) CW_LINK_SEAM;

    // Brings the light camera up to date from the main camera and returns
    // its view; the answer is always 1.
    int GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up, QVector3D& forward,
                     float& fovDegrees, float& zNear, float& zFar, ColorRGBA& colour) CW_LINK_SEAM;

    // Projection with the main camera (true) or the current render camera
    // (false): screen x, screen y counted from the top, and the depth along
    // the camera's forward axis.
    QVector3D WorldToScreen(const QVector3D& point, bool useMainCamera) const CW_LINK_SEAM;
    // The world size of one screen pixel at the point.
    float GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const CW_LINK_SEAM;

    // The number of names in the image-name-to-texture cache.
    int GetTextureCacheCount() const CW_LINK_SEAM;
    // The cache's index of an image by file name; a name not seen before is
    // loaded and gets the next index.
    int GetTextureId(const char* fileName) CW_LINK_SEAM;
    // The cache's index of "grate_surface.png", the image of grating panels,
    // which the view loads when it sets up its drawing.
    int GetGrateTextureId() const CW_LINK_SEAM;

    // The camera of the render pass being drawn; null outside a pass.
    const CEditorCamera* GetCurrentCamera() const { return m_pCurrentCamera; }
    // The running pass's bit and the phase bits of the step being drawn
    // (PASS_BIT_ values).
    int GetRenderPassBits() const { return m_nRenderPassBits; }

    CEditorCamera& GetMainCamera() { return m_MainCamera; }
    // Records a move of the main camera's target by the offset.
    void MoveCameraTargetBy(const QVector3D& offset) CW_LINK_SEAM;

    // Set while the chamber's cached faces are stale; the scene drawing
    // rebuilds them before its next pass and clears it.
    bool IsGeometryDirty() const { return m_bGeometryDirty; }
    void SetGeometryDirty(bool dirty) { m_bGeometryDirty = dirty; }

    // The four corner shading codes (0..3 each) of face 0..5 of an open
    // voxel, from the solid voxels around it.
    void ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2,
                                    int* c3) CW_LINK_SEAM;

    // Whether face 0..5 of the voxel is a chamber wall that faces the current
    // camera; when it is and out is given, out receives the wall's centre.
    bool GetFaceCameraFacing(const IntVector3D& voxel, int face, QVector3D* out) const CW_LINK_SEAM;

    // ---- Item drawing --------------------------------------------------------------

    // Draws an item model (mesh, pick mesh and texture as the subtype's model
    // entry holds them) posed at the sequence and cycle, at a position in
    // voxel units with integer angles. Outside the picking pass the mesh is
    // drawn in the colour; in the picking pass the pick mesh, under the
    // render name followed by the item id and the position as pick names.
    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence,
                      float cycle) CW_LINK_SEAM;
    // Outlines face 0..5 of the voxel in the colour, on the item's behalf;
    // nothing without an item.
    void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                             const ColorRGBA& colour) CW_LINK_SEAM;
    // The item under the pointer, or null.
    CEditorItemBase* GetHoveredItem() const CW_LINK_SEAM;
    // The model handle of a model file name, loading the model on first use.
    int GetModelId(const char* modelName) CW_LINK_SEAM;
    // Whether a dragged item shows where else it could be dropped: either of
    // the view's two guide switches allows it.
    bool AreDragGuidesAllowed() const CW_LINK_SEAM;

protected:
    CEditorCamera m_MainCamera;
    CEditorCamera* m_pCurrentCamera = nullptr;
    int m_nRenderPassBits = 0;
    bool m_bGeometryDirty = true;
};

// The one viewport, held by the main window; only valid while the main
// window exists.
CQJqEditorViewport* GetEditorViewport() CW_LINK_SEAM;

// An item is selected whose placement is not finished: it was created from
// the palette or copied and has not been dropped yet.
bool IsSelectedItemBeingPlaced() CW_LINK_SEAM;
