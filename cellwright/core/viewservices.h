// What the editor's model and drawing code asks of the 3D view: its cameras
// and projection, its texture and model caches, face queries, item mesh
// drawing and what the pointer is doing. The view lives above the model, so
// it registers itself here while it exists; code below it asks
// GetEditorViewServices and copes with null.
#pragma once

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "math/matrix4x4.h"

class CEditorItemBase;
class QContextMenuEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

// Bits of the view's render pass bits. The phase bits say which step of the
// scene is drawn; the pass bits which render pass is running.
constexpr int PASS_BIT_OPAQUE = 0x01;
constexpr int PASS_BIT_TRANSLUCENT = 0x02;
constexpr int PASS_BIT_GHOST = 0x04;
constexpr int PASS_BIT_NORMAL = 0x08;
constexpr int PASS_BIT_GLOW = 0x10;
constexpr int PASS_BIT_PICKING = 0x20;
constexpr int PASS_BIT_DEPTH_SHADOW = 0x40;

// Values of g_InteractionState. The numbers are fixed: code outside the
// view compares against them.
constexpr int INTERACTION_IDLE = 0;
constexpr int INTERACTION_CONNECTING = 2;
constexpr int INTERACTION_HANDLE_DRAG = 3;
constexpr int INTERACTION_CARAT_DRAG = 4;
constexpr int INTERACTION_CARAT_RESIZE = 5;
constexpr int INTERACTION_PALETTE_DRAG = 6;
constexpr int INTERACTION_SURFACE_SELECTION = 8;
constexpr int INTERACTION_ITEM_DRAG = 9;
constexpr int INTERACTION_COPY_DRAG = 10;
constexpr int INTERACTION_ORBIT = 13;
constexpr int INTERACTION_PAN = 14;
constexpr int INTERACTION_ZOOM = 15;
constexpr int INTERACTION_PLACING = 18;
// No operation enters these; the carat's handles still hide in 12 and
// carat drags are still refused in 19 and 20.
constexpr int INTERACTION_RESERVED_12 = 12;
constexpr int INTERACTION_RESERVED_19 = 19;
constexpr int INTERACTION_RESERVED_20 = 20;
// Left in the cancel mask though no operation enters them.
constexpr int INTERACTION_RESERVED_1 = 1;
constexpr int INTERACTION_RESERVED_7 = 7;
constexpr int INTERACTION_RESERVED_11 = 11;
// A selection sweep as 8 is, but no operation enters it.
constexpr int INTERACTION_RESERVED_16 = 16;

// The first pick name loaded before a thing is drawn, which tells the
// picking what kind of thing was hit. The numbers are fixed: items and
// widgets load them, the view's pick handling compares against them.
constexpr int RENDER_NAME_NONE = 0;
constexpr int RENDER_NAME_BACKGROUND = 1;
constexpr int RENDER_NAME_SURFACE = 2;
constexpr int RENDER_NAME_HANDLE_EXTRUDE = 3;
constexpr int RENDER_NAME_NO_MOVE_MODEL = 4;
constexpr int RENDER_NAME_HANDLE_CARAT_MINS = 5;
constexpr int RENDER_NAME_HANDLE_CARAT_MAXS = 6;
constexpr int RENDER_NAME_ITEM_HANDLE = 7;
constexpr int RENDER_NAME_HANDLE_DIR = 8;
constexpr int RENDER_NAME_MODEL = 9;
constexpr int RENDER_NAME_DEADZONE = 10;
constexpr int RENDER_NAME_CENTER = 11;
constexpr int RENDER_NAME_GHOST_MODEL = 12;
constexpr int RENDER_NAME_ITEM_SURFACE = 13;
constexpr int RENDER_NAME_UI = 14;

// A surface an item offers for picking names its height within the voxel as
// an offset in these units per voxel.
constexpr float kPickUnitsPerVoxel = 128.0f;

// What the player's pointer is doing in the view: one of the INTERACTION_
// values, written by the view. Items, widgets and the chamber compare
// against it.
extern int g_InteractionState;
// The state a camera operation (orbit, pan, zoom) returns to when it ends.
extern int g_PreviousInteractionState;

// What both the model and the widgets ask of the view, declared once for
// the two interfaces the view serves them through.
class IEditorViewBasics
{
public:
    // Projection with the main camera (true) or the current render camera
    // (false; the main camera outside a pass): screen x, screen y counted
    // from the top, and the depth along the camera's forward axis. A point at
    // or behind the eye's plane lands far off-screen, still finite, in the
    // direction it lies from the view axis.
    virtual QVector3D WorldToScreen(const QVector3D& point, bool useMainCamera) const = 0;
    // Where the main camera's orbit distance lies between its nearest (0)
    // and farthest (1) limit.
    virtual float GetZoomFraction() const = 0;
    // The cache's index of an image by file name; a name not seen before is
    // loaded and gets the next index.
    virtual int GetTextureId(const char* fileName) = 0;

protected:
    ~IEditorViewBasics() = default;
};

class IEditorViewServices : public IEditorViewBasics
{
public:
    virtual ~IEditorViewServices() = default;

    // ---- Input handlers. Each is handed one queued event inside a drawing
    // context and does not keep it. ----
    virtual void mousePressEvent(QMouseEvent* event) = 0;
    virtual void mouseReleaseEvent(QMouseEvent* event) = 0;
    virtual void mouseDoubleClickEvent(QMouseEvent* event) = 0;
    virtual void mouseMoveEvent(QMouseEvent* event) = 0;
    virtual void keyPressEvent(QKeyEvent* event) = 0;
    virtual void keyReleaseEvent(QKeyEvent* event) = 0;
    virtual void enterEvent(QEvent* event) = 0;
    virtual void leaveEvent(QEvent* event) = 0;
    virtual void wheelEvent(QWheelEvent* event) = 0;
    virtual void contextMenuEvent(QContextMenuEvent* event) = 0;

    // ---- Cameras and projection ----

    // The camera of the render pass being drawn; null outside a pass.
    virtual const CEditorCamera* GetCurrentCamera() const = 0;
    // The running pass's bit and the phase bits of the step being drawn
    // (PASS_BIT_ values).
    virtual int GetRenderPassBits() const = 0;
    virtual CEditorCamera& GetMainCamera() = 0;
    // Records a move of the main camera's target by the offset.
    virtual void MoveCameraTargetBy(const QVector3D& offset) = 0;
    // Brings the light camera up to date from the main camera and returns
    // its view; the answer is always 1.
    virtual int GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up, QVector3D& forward,
                             float& fovDegrees, float& zNear, float& zFar, ColorRGBA& colour) = 0;
    // The world size of one screen pixel at the point.
    virtual float GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const = 0;

    // ---- Texture and model caches ----

    // The number of names in the image-name-to-texture cache.
    virtual int GetTextureCacheCount() const = 0;
    // The cache's index of "grate_surface.png", the image of grating panels,
    // which the view loads when it sets up its drawing.
    virtual int GetGrateTextureId() const = 0;
    // The model handle of a model file name, loading the model on first use.
    virtual int GetModelId(const char* modelName) = 0;

    // ---- The chamber's faces ----

    // Set while the chamber's cached faces are stale; the scene drawing
    // rebuilds them before its next pass and clears it.
    virtual bool IsGeometryDirty() const = 0;
    virtual void SetGeometryDirty(bool dirty) = 0;
    // The four corner shading codes (0..3 each) of face 0..5 of an open
    // voxel, from the solid voxels around it.
    virtual void ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2,
                                            int* c3) = 0;
    // Whether face 0..5 of the voxel is a chamber wall drawn as a front face
    // for the running pass; when weight is given it receives how far the
    // wall faces the eye (1 seen from the front, falling towards 0 as a wall
    // seen from behind turns away). The depth-shadow pass leaves it alone.
    virtual bool GetFaceCameraFacing(const IntVector3D& voxel, int face, float* weight) const = 0;

    // ---- Items ----

    // Draws an item model (mesh, pick mesh and texture as the subtype's model
    // entry holds them) posed at the sequence and cycle, at a position in
    // voxel units with integer angles. Outside the picking pass the mesh is
    // drawn in the colour; in the picking pass the pick mesh, under the
    // render name followed by the item id and the position as pick names.
    virtual void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                              const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) = 0;
    // Outlines face 0..5 of the voxel in the colour, on the item's behalf;
    // nothing without an item.
    virtual void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                                     const ColorRGBA& colour) = 0;
    // The item under the pointer, or null.
    virtual CEditorItemBase* GetHoveredItem() const = 0;
    // Whether a dragged item shows where else it could be dropped: while
    // back faces are pickable during a drag, that is with Alt held or a
    // non-zero back-face pick mask.
    virtual bool AreDragGuidesAllowed() const = 0;
    // Faces (bit f for face f) whose chamber walls may be picked from behind,
    // from a camera on their far side: an item dragged onto faces of one
    // kind sets them while the drag lasts and clears them when dropped.
    virtual int GetBackfacePickMask() const = 0;
    virtual void SetBackfacePickMask(int faceMask) = 0;
    // An item is selected whose placement is not finished: it was created
    // from the palette or copied and has not been dropped yet.
    virtual bool IsSelectedItemBeingPlaced() const = 0;
};

// Whether the pass being drawn has that PASS_BIT_ value set.
inline bool PassHas(const IEditorViewServices& viewport, int bit) { return (viewport.GetRenderPassBits() & bit) != 0; }

// The view registered now, or null while there is none.
IEditorViewServices* GetEditorViewServices();
// The view registers itself when it is made and passes null when it goes.
void SetEditorViewServices(IEditorViewServices* view);

// The view while the main window and its view exist, else null: the
// editor's model is built and edited before either is created.
IEditorViewServices* FindEditorViewport();
