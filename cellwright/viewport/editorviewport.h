// The editor's 3D view widget, reached through GetEditorViewport: the orbit
// camera and the square light camera, the render-pass bracket and fog, screen
// projection, the per-tick update, the texture and model caches, the cursors
// and the widgets' 2D drawing. The editor's model reaches it through
// IEditorViewServices, as which it registers itself while it exists; its
// widgets through IEditorUIViewServices, handed to the UI manager it embeds.
#pragma once

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/editorcommands.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelselection.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/uiviewservices.h"
#include "foundation/utldynarray.h"
#include "foundation/utlrbtree.h"
#include "foundation/utltext.h"

class CBatchGeometryQuadPrivate;
class CBatchGeometrySurfaceTexturePrivate;
class CEditorItemBase;
class QInputEvent;

// ---- Render passes ------------------------------------------------------------------------

constexpr int RENDER_PASS_NORMAL = 0;
constexpr int RENDER_PASS_GLOW = 1;
constexpr int RENDER_PASS_PICKING = 2;
constexpr int RENDER_PASS_DEPTH_SHADOW = 3;
constexpr int RENDER_PASS_FLASHLIGHT = 4;
constexpr int kRenderPassCount = 5;

// Per pass, the phases it draws and its own pass bit (PASS_BIT_ values).
extern const int g_RenderPassFlags[kRenderPassCount];

// ---- Assets -------------------------------------------------------------------------------

// A handle model: the model drawn, its "selection_" twin drawn in picking,
// and a third word that is always 0.
struct HandleMesh_t
{
    int modelId = 0;
    int pickModelId = 0;
    int reserved = 0;
};
constexpr int kHandleMeshCount = 12;
// Rows of the handle meshes, in the order the start-up loads them.
enum HandleMeshIndex
{
    HANDLE_MESH_GRIP_SPHERE,
    HANDLE_MESH_GRIP_DIAMOND,
    HANDLE_MESH_GRIP_SQUARE,  // loaded, never drawn
    HANDLE_MESH_GRIP_ARROW,
    HANDLE_MESH_POS_4WAY,
    HANDLE_MESH_ROTATION,
    HANDLE_MESH_ROTATION_45,
    HANDLE_MESH_ROTATION_GRIP,
    HANDLE_MESH_5WAY,
    HANDLE_MESH_6WAY,
    HANDLE_MESH_6WAY_GRIP,
    HANDLE_MESH_GRIP_RESIZE,
};
static_assert(HANDLE_MESH_GRIP_RESIZE + 1 == kHandleMeshCount, "one row per handle mesh");

// The editor's cursors; a cursor's id is its row.
struct EditorCursorRow_t
{
    int id;
    const char* file;
};
constexpr int kEditorCursorCount = 31;
extern const EditorCursorRow_t g_EditorCursors[kEditorCursorCount];

// Rows of the cursor table the pointer code chooses by name.
enum EditorCursorId
{
    CURSOR_ARROW = 0,
    CURSOR_MOVE = 1,
    CURSOR_MOVE_PRESS = 2,
    CURSOR_COPY = 3,
    CURSOR_CROSS = 4,
    CURSOR_POINT = 5,
    CURSOR_MAGNIFY = 6,
    CURSOR_HAND_OPEN = 7,
    CURSOR_HAND_CLOSED = 8,
    CURSOR_ORBIT = 9,
    CURSOR_ORBIT_PRESS = 10,
    CURSOR_DIRECTION_FIRST = 11,  // then one per 9 degrees of screen direction
};
constexpr int kDirectionCursorCount = 20;
static_assert(CURSOR_DIRECTION_FIRST + kDirectionCursorCount == kEditorCursorCount, "direction cursors end the table");

// ---- Picking ------------------------------------------------------------------------------

// What a render name stands for when hits compete (RENDER_NAME_ ids).
struct RENDER_NAME
{
    int id;
    bool overridesNearer;  // chosen over an earlier result of lower or equal id whatever the depths
    bool selectionTarget;  // a pick of it can move the chamber's selection
    CUtlText name;
};
constexpr int kRenderNameCount = 15;
extern const RENDER_NAME g_RenderNames[kRenderNameCount];

// Words in each of the pick hit buffers.
constexpr int kPickBufferWords = 1024;

// An axis whose cosine with the view direction reaches this is seen end-on:
// its handles hide and a drag cannot follow it.
constexpr float kEndOnFacing = 0.97f;

// A refused extrusion shows what blocks it for this long, in seconds.
constexpr float kCollisionHintSeconds = 2.0f;

// The editor's own material folder, which holds the cursor images.
extern const CUtlText g_MaterialsFolder;

// A model drawn at the cursor while an item is placed from the palette.
struct CursorGhostModel_t
{
    int model = 0;
    int secondWord = 0;
    int texture = 0;
};

// A name-to-index cache entry; names compare without regard to letter case.
struct ViewportCacheEntry_t
{
    CUtlText name;
    int id = 0;
};
bool ViewportCacheEntryLess(const ViewportCacheEntry_t& a, const ViewportCacheEntry_t& b);
typedef CUtlRBTree<ViewportCacheEntry_t> ViewportNameCache;

// ---- Parts of the viewport's state --------------------------------------------------------

struct ScreenPoint
{
    int x = 0;
    int y = 0;
};

// What the pixel of a running pick can reach: the pixel's square on the
// widget, widened by a slack for the host's own rounding of its pick
// region, as seen through the pass's camera. Drawing in the picking pass
// leaves out what cannot reach it: what lies wholly outside the square adds
// no hit record. Without a running pick everything can reach.
class CPickReach
{
public:
    CPickReach() = default;
    CPickReach(const CEditorCamera& camera, float pickX, float pickY, float halfSizePixels);

    // Whether the convex shape of these corners can touch the pixel.
    bool CouldHit(const QVector3D* corners, int count) const;

private:
    const CEditorCamera* m_pCamera = nullptr;
    float m_flLeft = 0.0f, m_flRight = 0.0f, m_flTop = 0.0f, m_flBottom = 0.0f;
};

struct ScreenDelta
{
    float x = 0.0f;
    float y = 0.0f;
};

// What the commands toggle about drawing.
struct ViewportRenderSettings
{
    int fogMode = 1;  // 0 off, 1 linear; 2 and 3 are exponential fogs no command sets
    bool itemFog = false;
    bool verticalCue = true;
    bool ambientFloor = true;
    bool ambientWalls = true;
    bool dropShadows = true;
    bool profileLines = true;
    int zoomToMouseMode = 1;  // 0 never, 1 only when zooming in, else always
    bool diagonalSteps = true;
    bool depthKeys = true;
    int facingFadeDistance = 0;  // 0 hard front and back facing
    bool backfaceOutlines = true;
    int profileStyle = 3;  // line width of the profile lines
    bool selectionFaces = true;
    bool drawSelectionMeshes = false;
    bool debugInfo = false;
    bool visibleSelection = false;
};

// The camera's keyboard and flick velocities and the orbit a return eases to.
struct ViewportCameraMotion
{
    ScreenDelta mouseDelta;
    ScreenDelta orbitVelocity;  // x yaw, y pitch
    ScreenDelta panVelocity;
    ScreenDelta zoomVelocity;  // only y is used
    float storedYaw = 0.0f;
    float storedPitch = 0.0f;
    float storedDistance = 0.0f;
    bool easedReturn = false;
    // Whether the wheel zooms toward the pointer in the only-zooming-in
    // mode, decided afresh once the pointer is 20 pixels from the last
    // wheel step's point.
    ScreenPoint lastWheelPoint;
    bool wheelTowardPointer = true;
};

// Placing and dragging items from the palette, and the ghost that shows it.
struct ViewportPaletteState
{
    int placingTypeIndex = -1;
    bool ctrlCopyLatch = false;
    bool copyDrag = false;
    int subtypeIndex = -1;
    CursorGhostModel_t cursorGhost;
    int draggedTypeIndex = -1;
    float ghostPhase = 0.0f;  // degrees; advances by 40 per second
    float ghostPulse = 0.0f;  // 0..1
    bool ghostPulseFalling = false;
};

class CQJqEditorViewport : public IEditorViewServices, public IEditorUIViewServices
{
public:
    // Sizes the widget to 640 x 480, resets the chamber and the camera, and
    // loads the cursors; registers the viewport as the view.
    CQJqEditorViewport();
    ~CQJqEditorViewport() override;
    CQJqEditorViewport(const CQJqEditorViewport&) = delete;
    CQJqEditorViewport& operator=(const CQJqEditorViewport&) = delete;

    // ---- Widget operations ----

    // Registers the textures, models and handle meshes and builds the
    // widgets; once, at start-up.
    virtual void initializeGL();
    // Stores the widget size, a height below 1 as 1; returns the height stored.
    virtual int resizeGL(int width, int height);
    // The host's render passes draw the view; painting does nothing.
    virtual void paintGL() {}
    // Events reach the handlers directly; this only marks them in the profile.
    virtual bool event(QEvent* event);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Keys are not offered to the widgets: a bound key runs its command.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // What a press, release or double click of one button does once the
    // widgets have not taken it.
    virtual void MousePressLMB(QMouseEvent* event);
    virtual void MouseReleaseLMB(QMouseEvent* event);
    virtual void MousePressMMB(QMouseEvent* event);
    virtual void MouseReleaseMMB(QMouseEvent* event);
    virtual void MousePressRMB(QMouseEvent* event);
    virtual void MouseReleaseRMB(QMouseEvent* event);

    // ---- Leaving what the pointer is doing ----

    // Takes back the open undo batches and leaves connection mode and
    // palette placing, idle; true when anything was undone or left.
    bool CancelInteraction();
    // Disarms the context menu; true when a menu was open.
    bool CloseMenus();
    // Cancels, closes the menus and clears the selection, all three.
    bool CancelAll();
    // The context menu a right click armed, of the hovered or selected item
    // or of the chamber.
    void OpenContextMenu();

    // ---- Commands ----

    // Runs an editor command (EDITOR_COMMAND_ values); other numbers do
    // nothing. Unless an item is being placed, each command starts a new
    // undo step.
    void ExecuteCommand(int command) override;
    // Leaves the editor: cancels, has the autosave files removed and asks
    // the host to quit with the code.
    void QuitEditor(int code);
    void CompileAndPublish() override;
    // The starting camera and no selection, as after opening a chamber.
    void ResetView();
    // The current frame as the chamber's preview image; false when it could
    // not be written.
    bool SaveScreenshot(const CUtlText& path);

    // ---- Camera drags ----

    // Each remembers the state to return to (a pan keeps a stored palette
    // drag or placing) and enters its own state.
    void BeginOrbit(bool fromMouse);
    void BeginPan();
    void BeginZoom();
    // Ends the running orbit, pan or zoom; true when the last move leaves
    // the camera moving on.
    bool EndCameraOperation();
    // A mouse delta in pixels turns, slides or moves the camera nearer.
    void OrbitCamera(const ScreenDelta& delta);
    void PanCamera(const ScreenDelta& delta);
    void DollyCamera(const ScreenDelta& delta);
    // Pulls the target back toward the chamber's centre as far as the
    // chamber would leave the view.
    void KeepTargetInChamber();

    // ---- Item drags, placing and connecting ----

    // A palette button was clicked: the item of that type and subtype is
    // placed on the first free face the pointer reaches.
    void BeginPlacingPaletteItem(int typeIndex, int subtypeIndex) override;
    // A palette button was dragged out: the item appears on the first face
    // the pointer reaches and is dragged from there.
    void BeginPaletteDrag(int x, int y, int typeIndex, int subtypeIndex) override;
    // The palette item being placed or dragged and its cursor ghost.
    const ViewportPaletteState& GetPaletteState() const { return m_Palette; }
    // With a single face selected and an item on it, the next left press
    // connects that item to the one under the pointer.
    void BeginConnectionMode();
    // Drags a fresh copy of the selected item, once per copy drag.
    void BeginDuplicateDrag();
    // Ctrl during a drag: the dragged item goes back where the drag began and
    // a copy of it is dragged on instead.
    void ConvertDragToCopy();
    // Ctrl again after that: a further copy is dragged on, the item dragged
    // so far stays where it is.
    void DropCopyDuringDrag();

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // The size taken at the last tick, which the 2D drawing works in.
    int GetWidgetWidth() const { return m_WidgetSize.x; }
    int GetWidgetHeight() const { return m_WidgetSize.y; }
    // The widget tree is painted, thinks and receives events while enabled.
    bool IsUIEnabled() const { return m_bUIEnabled; }
    void SetUIEnabled(bool enabled) { m_bUIEnabled = enabled; }
    CEditorUIManager& GetUIManager() { return m_UIManager; }

    // ---- The UI pass ----

    // The host's UI render pass: the widget tree while the UI is enabled;
    // in every case the pointer's movement starts a new frame at 0.
    void PaintUIPass();
    // The widget tree over the scene, in widget pixels with the depth test
    // off; leaves the depth test on and the projection matrix current.
    void PaintUI();
    // The pointer's movement since the last UI pass.
    const ScreenDelta& GetMouseDelta() const { return m_CameraMotion.mouseDelta; }

    // ---- The orbit ----

    float GetYaw() const { return m_flYaw; }
    float GetPitch() const { return m_flPitch; }
    float GetDistance() const { return m_flDistance; }
    float GetMinDistance() const { return m_flMinDistance; }
    float GetMaxDistance() const { return m_flMaxDistance; }
    float GetZoomFraction() const override;
    // The host's show and hide transition scales the orbit distance by it.
    float GetDistanceScale() const { return m_flDistanceScale; }
    void SetDistanceScale(float scale) { m_flDistanceScale = scale; }
    // 0 never, 1 only when zooming in, other values always.
    int GetZoomToMouseMode() const { return m_RenderSettings.zoomToMouseMode; }
    void SetZoomToMouseMode(int mode) { m_RenderSettings.zoomToMouseMode = mode; }
    // The items' selection meshes drawn in the normal pass too.
    void SetDrawSelectionMeshes(bool draw) { m_RenderSettings.drawSelectionMeshes = draw; }
    const ViewportRenderSettings& GetRenderSettings() const { return m_RenderSettings; }

    // Records a move of the main camera's target by the offset as one undo step.
    void MoveCameraTargetBy(const QVector3D& offset) override;
    // Clears the velocities and keeps the current orbit as the one to return to.
    void StopCameraMotion();
    // The starting orbit around the chamber's centre, idle.
    void ResetCamera();
    // The per-tick camera step: velocities, eased return, both cameras
    // recomputed, ghost phase and pulse.
    void UpdateCameraMotion();

    // ---- Cameras and render passes ----

    const CEditorCamera* GetCurrentCamera() const override { return m_pCurrentCamera; }
    int GetRenderPassBits() const override { return m_nRenderPassBits; }
    CEditorCamera& GetMainCamera() override { return m_MainCamera; }
    const CEditorCamera& GetLightCamera() const { return m_LightCamera; }
    // The running pass 0..4 and its row of g_RenderPassFlags; -1 and 0
    // outside a pass.
    int GetRenderPassIndex() const { return m_nRenderPassIndex; }
    int GetRenderPassFlags() const { return m_nRenderPassFlags; }

    // Fills the main camera from the orbit and the widget size and loads its
    // projection and view matrices into the drawing layer.
    void SetupMainCamera();
    // The same for the light camera.
    void SetupLightCamera();
    int GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up, QVector3D& forward,
                     float& fovDegrees, float& zNear, float& zFar, ColorRGBA& colour) override;
    // The light camera's image size: size, or 0 when disabled.
    void SetLightViewSize(bool enable, int size);

    // Opens render pass 0..4: its flags and pass bit, fresh model and view
    // matrices, and its camera (the light camera for the depth-shadow pass).
    void BeginRenderPass(int pass);
    // Closes the running pass and returns its index.
    int EndRenderPass();
    // Fog of the scene, or of the item phase, by the fog mode.
    void SetupFog(bool itemPhase) const;

    // Screen x and y (from the top-left, in pixels) and depth of a point. A
    // point at or behind the eye's plane, which has no projection, lands far
    // off-screen in the direction it lies from the view axis.
    QVector3D WorldToScreen(const QVector3D& point, bool useMainCamera) const override;
    float GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const override;

    // ---- The tick ----

    // Re-lays the widgets out on a size change, lets them think, and moves
    // the camera.
    void UpdateFrame();

    // ---- The chamber and the selection ----

    // A new default chamber with fresh wall variation, no selection and the
    // starting camera.
    void ResetChamber();
    // Records clearing the selection and deselects the items; true when the
    // selection's end lay inside the chamber.
    bool ClearSelection() override;

    // ---- The scene ----

    // The whole 3D scene for render pass 0..4: chamber, items in their
    // opaque, translucent and ghost phases, carat and handles, connections,
    // hints, status icons and the palette ghost, each step under its phase bit.
    void Draw3DScene(int pass);
    // Clears to the background colour and draws the disc behind the scene.
    void DrawBackground();

    // ---- Handles and the carat ----

    // The selected item's movement handle for the running pass and phase:
    // its meshes, or in picking during a handle drag its pick zones.
    void DrawHandles(CEditorItemBase* item);
    // The corner knobs that resize a block selection.
    void DrawSelectionResizeHandles(bool ghostPhase);
    // The selection's outlines, or its pickable edges in picking.
    void DrawCarat();
    void DrawSurfaceCarat();
    void DrawBlockCarat();
    void DrawCaratPickEdges();
    // The box from a to b grown by inflate, as its twelve edges; dashed
    // with the carat's dash length.
    void DrawSelectionBox(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, float inflate, int width,
                          bool dashed) const;
    // Only the box's rectangle on the selection end's face side.
    void DrawSelectionRect(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, float inflate, int width,
                           bool dashed) const;
    // Four ring sectors around the z axis at height z, one per quarter turn,
    // each under the pick name 9 q + firstName (no name for a dead zone).
    void DrawHandlePickRing(float innerRadius, float outerRadius, float innerInsetDegrees, float outerInsetDegrees,
                            float z, bool deadZone, int firstName) const;
    void DrawPositionHandlePickZones(const QVector3D& point, const IntVector3D& angles) const;
    void DrawFivePositionPickZones(const QVector3D& point, const IntVector3D& angles) const;
    void DrawFourDirectionPickZones(const QVector3D& point, const IntVector3D& angles) const;
    void DrawRotationPickZones(const QVector3D& point, const IntVector3D& angles) const;
    // Whether the carat's edges and knobs are drawn in the running pass.
    bool ShouldDrawCaratHandles() const;
    // Whether the selection can be extruded or moved by dragging now.
    bool CanDragCarat() const;

    // ---- Carat drags and extrusion hints ----

    // Where the eye ray through a widget point meets the plane; the origin
    // when the ray runs parallel to it.
    QVector3D ScreenRayToPlane(const ScreenPoint& point, const QVector3D& planePoint,
                               const QVector3D& planeNormal) const;
    // The widget point on the plane through the axis line that faces the eye.
    QVector3D ScreenPointOnAxisPlane(const ScreenPoint& point, const QVector3D& axisPoint,
                                     const IntVector3D& axis) const;
    // Of the six unit directions, the one pointing most against the camera.
    IntVector3D GetMostFacingAxis() const;
    // The screen directions of +x, +y and +z at the drag anchor; returns the
    // axis whose screen image is shortest.
    int GetScreenAxisDirections(const QVector3D& anchorScreen, QVector3D directions[3]) const;
    // The orientation 0..5 whose screen direction best follows the pointer
    // from the drag anchor; -1 with the pointer right on the anchor.
    int ChooseDragAxis(const ScreenPoint& mouse) const;
    // One pointer move of a carat drag: extrusion or block move steps, each
    // undoable, up to the step count the pointer asks for.
    void UpdateExtrusionDrag(const ScreenPoint& mouse);
    // One pointer move of a corner knob drag: the selection's new box.
    void UpdateCaratResize(const ScreenPoint& mouse);
    void DrawExtrusionHint();
    void DrawExtrusionCollisionHint();
    void DrawExtrusionArrows(int orientation, const QVector3D& q, const QVector3D& r, const ColorRGBA& colour) const;
    void DrawExtrusionSteps(int orientation, const QVector3D& q, const QVector3D& r, const ColorRGBA& colour,
                            int steps) const;

    // ---- Asset caches and cursors ----

    int GetTextureCacheCount() const override { return m_TextureCache.Count(); }
    int GetTextureId(const char* fileName) override;
    int GetTextureId(const CUtlText& fileName) { return GetTextureId(fileName.Text()); }
    int GetGrateTextureId() const override { return m_nGrateTexture; }
    int GetModelId(const char* modelName) override;
    int GetModelId(const CUtlText& modelName) { return GetModelId(modelName.Text()); }
    // The model of that name and its "selection_" twin.
    HandleMesh_t LoadHandleMesh(const char* name);
    // Loads the cursor table's images from the materials folder, in table
    // order; always true.
    bool LoadCursors();
    int GetCursorCount() const { return m_Cursors.Count(); }
    // The cursor of a table id; 0 for an id outside the table.
    EditorCursorHandle GetCursor(int id) const { return m_Cursors.IsValidIndex(id) ? m_Cursors[id] : 0; }

    // ---- 2D drawing of the UI pass, in widget pixels from the top-left ----

    void DrawTexturedRect2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour) const override;
    void DrawTexturedRectPart2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour, float u0, float v0,
                                float u1, float v1) const override;
    void DrawFilledRect2D(int x, int y, int w, int h, const ColorRGBA& colour) const override;
    void DrawLine2D(int x0, int y0, int x1, int y1, const ColorRGBA& colour) const override;
    // An axis-aligned bar thickness pixels across, centred across the line.
    void DrawThickLine2D(int x0, int y0, int x1, int y1, int thickness, const ColorRGBA& colour) const override;
    void DrawRectOutline2D(int x, int y, int w, int h, const ColorRGBA& colour) const override;
    void DrawTriangle2D(int x0, int y0, int x1, int y1, int x2, int y2, const ColorRGBA& colour) const override;
    void DrawGradientRect2D(int x, int y, int w, int h, const ColorRGBA& left, const ColorRGBA& right) const override;

    // ---- The chamber's faces and items ----

    bool IsGeometryDirty() const override { return m_bGeometryDirty; }
    void SetGeometryDirty(bool dirty) override { m_bGeometryDirty = dirty; }
    void ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2,
                                    int* c3) override;
    bool GetFaceCameraFacing(const IntVector3D& voxel, int face, float* weight) const override;
    // Faces seen from behind within this many (a positive value) fade out
    // with their angle to the eye instead of vanishing at once; 0 or less
    // gives hard front and back faces.
    void SetFacingFadeDistance(int distance) { m_RenderSettings.facingFadeDistance = distance; }
    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence,
                      float cycle) override;
    void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                             const ColorRGBA& colour) override;
    // The item under the pointer while idle; none while Space is held over
    // a carat that can be dragged.
    CEditorItemBase* GetHoveredItem() const override;
    bool AreDragGuidesAllowed() const override;
    int GetBackfacePickMask() const override { return m_nBackfacePickMask; }
    void SetBackfacePickMask(int faceMask) override { m_nBackfacePickMask = faceMask; }
    bool IsSelectedItemBeingPlaced() const override;

    // ---- Chamber surfaces ----

    // Every chamber face for the running pass: textured and shaded front
    // faces with their rims, a box behind each face for the depth shadow,
    // pick quads in picking, and back faces where they are pickable.
    void DrawOpaqueVoxels();
    // The faces of a pass other than the depth-shadow one: front faces into
    // the batches (or pick quads), pickable back faces in picking.
    void DrawVisibleFaces(CBatchGeometrySurfaceTexturePrivate& squares, CBatchGeometryQuadPrivate& rims);
    // The depth-shadow pass's box behind every face but the ceilings, in
    // batches as large as 16-bit indices allow.
    void DrawShadowCasterBoxes();
    // Those boxes, drawn again as the last depth-shadow pass drew them while
    // the chamber's faces are unchanged, else worked out and recorded.
    void DrawShadowCasters();
    // One front face of the voxel into the batches, by the running pass.
    void DrawTexturedSquareXYShaded(int face, const IntVector3D& voxel, float facingWeight,
                                    CBatchGeometrySurfaceTexturePrivate& squares, CBatchGeometryQuadPrivate& rims);
    // The bevelled rim along the face's edges where the room is cut open,
    // shrunk towards its outer line as the facing weight falls.
    void DrawOutline(const IntVector3D& voxel, int face, float facingWeight, CBatchGeometryQuadPrivate& rims);
    // The face's colour before corner shading: selection, drop-target and
    // drag states, height cue and shadow-map darkening over the base colour.
    ColorRGBA GetFaceColor(const IntVector3D& voxel, int face, const ColorRGBA& base, bool quindleable) const;
    // The pick quad of a face seen from behind, where back faces are pickable.
    void DrawBackfaceSelection(const IntVector3D& voxel, int face);
    // The normal pass's profile lines of front faces and dotted outlines of
    // the hidden shell.
    void DrawVoxelDecorators();
    void DrawFrontFaceProfile(const IntVector3D& voxel, int face);
    // The hidden shell's dotted outlines show: the setting is on, and the
    // camera orbits, the carat is dragged, back faces are pickable or Alt is
    // held.
    bool AreShellOutlinesShown() const;

    // ---- Items, shadow, ghost and background ----

    // The model that follows the cursor while a palette item is placed.
    void DrawPaletteGhost(int model, int texture, const ScreenPoint& point);
    // The chamber's feathered shadow below its floor slab, normal pass only.
    void DrawDropShadowsSoft();
    // The gradient disc behind the scene.
    void DrawBackgroundDisc();
    // The world point under a widget point at a depth along the main camera
    // (or the current render camera when useMainCamera is false).
    QVector3D ScreenToWorldAtDepth(const ScreenPoint& point, float depth, bool useMainCamera) const;

    // ---- Picking and hover ----

    // Renders the scene for picking at a widget point into the buffer of
    // size words; the number of hit records, -1 when they overflowed it.
    // Virtual so that tests may answer hits of their own.
    virtual int GetPickingInfo(const ScreenPoint& point, unsigned* buffer, int size);
    // The render name under the point (RENDER_NAME_BACKGROUND when nothing
    // was hit), which also becomes the hovered item's pick; the selection
    // stays as it is.
    int PickAt(const ScreenPoint& point);
    // As PickAt, and a selection target under the point becomes the
    // selection's end (newSelection false and a selection set) or the whole
    // selection.
    int ParsePickHits(const ScreenPoint& point, bool newSelection, bool updateSelection);
    // What the running pick's pixel can reach; everything outside a pick.
    CPickReach PickReachOfRunningPick() const;
    // PickAt and ParsePickHits on hits already rendered.
    int ChooseHoverHit(const unsigned* buffer, int hitCount);
    int ChooseSelectionHit(const unsigned* buffer, int hitCount, bool newSelection, bool updateSelection);
    // The world point under a widget point: at the picked depth for depth 0
    // ((-1, -1, -1) when nothing is there), else at that depth.
    QVector3D ScreenToWorld(const ScreenPoint& point, float depth, bool useMainCamera);
    // The cursor and camera zone for the pointer resting at (x, y).
    void UpdateCursor(float x, float y, bool ctrl);
    // The direction cursor whose screen direction is nearest the vector's.
    int GetDirectionCursor(const QVector3D& direction) const;
    const CUtlDynArray<RENDER_NAME>& GetRenderNames() const { return m_RenderNames; }
    int GetHoverPick() const { return m_nHoverPick; }
    int GetCameraZone() const override { return m_nCameraZone; }
    int GetHoveredSurface() const { return m_nHoveredSurface; }
    float GetPickedOffset() const { return m_flPickedOffset; }

protected:
    // ---- The steps of the scene's drawing ----

    // The phases of the scene, in its order: the chamber's surfaces, goo and
    // guide lines; the items' opaque phase (with the handles in picking);
    // the translucent phase with the carat and handles; the ghost phase of
    // what walls hide; the connections.
    void DrawChamberPhase();
    void DrawOpaqueItemPhase(CEditorItemBase* selected, bool picking);
    void DrawTranslucentPhase(CEditorItemBase* selected);
    void DrawGhostPhase(CEditorItemBase* selected);
    void DrawConnections();

    // The faces worked out and drawn for the running pass; the normal pass
    // records what it draws for the flashlight pass after it.
    void DrawFacesOfPass();
    // The faces the normal pass drew just before, drawn again as they were.
    void RedrawRecordedFaces();

    // Where and how strongly a handle's meshes are drawn.
    struct HandleDraw
    {
        int alpha, strongAlpha;
        bool handleDrag;
        QVector3D up, forward;
        QVector3D corner;  // the voxel corner the meshes are placed at
        QVector3D point;   // the handle's centre
        IntVector3D angles;
        // The grip lights up while it is dragged.
        ColorRGBA GripColour() const
        {
            return handleDrag ? ColorRGBA{255, 250, 250, uint8_t(strongAlpha)}
                              : ColorRGBA{255, 255, 255, uint8_t(alpha)};
        }
    };
    HandleDraw HandleDrawOf(const CEditorItemBase& item, float fade) const;
    // The grip sphere at the apex of the linked catapult's arc.
    void DrawCatapultHandle(const CEditorItemBase& item, int alpha, bool picking);
    void DrawHandlePickZones(int type, const QVector3D& point, const IntVector3D& angles) const;
    void DrawHandleMesh(int mesh, const ColorRGBA& colour, const QVector3D& at, const IntVector3D& angles);
    void DrawHandleMeshes(const CEditorItemBase& item, int type, const HandleDraw& draw);
    // The 6- and 8-position handles: the ring while dragged, and the grip.
    void DrawPositionHandleMeshes(const CEditorItemBase& item, int type, const HandleDraw& draw);

    // ---- The steps of the mouse handlers' item flows ----

    // A left press in connection mode connects to what is under it.
    void FinishConnection(const ScreenPoint& point);
    // A left press on an item model starts dragging it, or a copy with Ctrl.
    void BeginItemDrag(const ScreenPoint& point);
    // A left press on a handle of the selected item starts dragging it.
    void BeginHandleDrag(const ScreenPoint& point, int pick);
    // A move while an item is dragged from the palette.
    void UpdatePaletteDrag(const ScreenPoint& point);
    // A move during an item, copy or handle drag, placing or connecting.
    void UpdateItemFlow(const ScreenPoint& point);
    // The left release of a palette drag, and of an item, copy or handle drag.
    void EndPaletteDrag();
    void EndItemDrag();

    // The whole voxels the pointer lies from the drag anchor along the hint
    // face's axis, the axis first chosen anew when asked; false while no
    // axis is chosen.
    bool MeasureDragAlongHintAxis(const ScreenPoint& mouse, bool chooseAxis, int& distance);

    // The camera the projections use: the main camera when asked for, or
    // outside a pass; else the running pass's.
    const CEditorCamera& ProjectionCamera(bool useMainCamera) const;
    // Fills the main camera from the orbit and the widget size and
    // recomputes it, without touching the drawing layer.
    void UpdateMainCamera();
    // Aims the light camera at the main camera's target and recomputes it.
    void UpdateLightCamera();
    // The orbit distance as the show and hide transition scales it.
    float ScaledDistance() const { return m_flDistance * m_flDistanceScale; }
    // The grate, grid, goo and logo textures of the start-up.
    void RegisterChamberTextures();
    // Every model entry of every item subtype, with its pick twin.
    void RegisterItemModels();
    // Shows the operation's cursor and zone and enters its state.
    void EnterCameraOperation(int state, int cursorId, int cameraZone);
    // One tick of the eased return to the stored yaw and pitch.
    void EaseTowardStoredOrbit();
    // One tick of the placing ghost's turn and pulse.
    void AdvanceGhost();
    // Gives every wall of the grid a random tile variant and shading flag.
    static void RandomizeWallVariation();
    // The render-name rows in id order, as the picking reads them.
    void CopyRenderNames();
    // Forgets the item as hovered, and ends connection mode from it, once
    // the item manager lets it go.
    static void OnItemRemoved(void* viewport, const CEditorItemBase* item);
    void ShowCursor(int cursorId) const;
    // Shift, Control and Alt as the event has them.
    void TakeModifiers(const QInputEvent* event);
    // Begins extruding or moving the selection from the point.
    void BeginCaratDrag(const ScreenPoint& point);
    // Begins dragging the selection's minimum (5) or maximum (6) corner.
    void BeginCaratResize(int handle);
    // An orbit, or a pan with Shift, from a press on the background.
    void BeginBackgroundCameraDrag();
    // Shows one of the host's own cursor kinds 0..3.
    void ShowCursorKind(int kind) const;
    // Moves the selected item onto the selection's end face, recorded.
    void MoveSelectedItemToSelectionEnd();
    // Creates the palette item of that type and subtype on the selection's
    // end face, recorded as added and selected; null when the face holds an
    // item standing on it already or the item cannot be created.
    CEditorItemBase* CreatePaletteItemAtSelectionEnd(int typeIndex, int subtypeIndex);
    // The item just made from the palette begins its drag.
    void StartDraggingNewItem();
    // One move of a handle drag onto the position under the pointer.
    void UpdateHandleDrag(const ScreenPoint& point);
    // One move of the catapult target's arc handle: the arc's new height.
    void UpdateCatapultArcDrag(const ScreenPoint& point);
    // Connection mode ends without connecting anything.
    void EndConnectionMode();
    // Clears a wall patch selection that no solid wall backs any more.
    void DropDetachedSelection();
    // A move that continues what the pointer is doing in the chamber
    // (selecting, dragging, placing, connecting, resizing); false when the
    // move is the camera's or the hover's.
    bool MoveInteraction(const ScreenPoint& point);
    // A drag over walls extends the surface selection, at most once a sweep interval.
    void SweepSurfaceSelection(const ScreenPoint& point);
    // Whether a wheel step at the point zooms toward it, as the zoom-to-mouse
    // setting says before Ctrl turns it round; the setting that follows the
    // pointer keeps its decision while the wheel turns at one spot.
    bool WheelZoomsTowardPointer(const ScreenPoint& point, float steps);
    // A move with a button held during a pan, orbit or zoom.
    void MoveCameraOperation(const ScreenPoint& point);
    // The left release of a carat resize and of a surface selection.
    void EndCaratResize();
    void EndSurfaceSelection();

    // ---- What the commands do ----

    // The modifiers a key event leaves held, Space included.
    void TakeKeyModifiers(const QKeyEvent* event, bool pressed);
    // Ctrl just went down: during an item or copy drag it leaves a copy
    // behind; true when it did.
    bool CopyDuringDragOnControl();
    // The command's own work, inside the undo step ExecuteCommand opened.
    void RunCommand(int command);
    // RunCommand's three kinds: saving, leaving, undo and the menus; edits
    // of the selection and its items; the cursor, camera and display
    // settings. The first two answer whether the command was theirs.
    bool RunSessionCommand(int command);
    bool RunSelectionCommand(int command);
    void RunViewCommand(int command);
    void MakeSelectionSolid();
    void MakeSelectionVoid();
    // Makes every face of the selection quindleable when none was, else
    // none; with invert each face flips.
    void EditSelectionQuindleable(bool invert);
    void SetSelectionQuindleable(bool value);
    // Removes the selected item with its partners, or without one (or with
    // one that may not be deleted) the items in the selection.
    void DeleteSelected();
    // The items in the selection, voxels kept; one line saying why when an
    // item was selected and nothing went.
    void ClearSelectedRegionItems(CEditorItemBase* selected);
    // Shifts the selection by the step: Shift and Alt together move it
    // whole within the chamber, Shift moves only its end, Alt only its
    // start, neither collapses it onto the moved end.
    void StepSelection(const IntVector3D& step);
    // Moves the selection's end by the step, clamped to the chamber; Shift
    // keeps the start, else the start joins the end.
    void StepSelectionEnd(const IntVector3D& step);
    void StepCursor(int command);
    // Each axis clamped to the chamber's voxels.
    static IntVector3D ClampToChamber(const IntVector3D& voxel);
    void AddCameraVelocity(int command);
    void ToggleRenderSetting(int command);
    // The cursor over a carat that can be dragged.
    void ShowCaratCursor();
    // The camera zone and cursor of the strip or widget region under the
    // point; false where the pointer is over the chamber.
    bool ShowRegionCursor(const ScreenPoint& point);
    // The cursor for a pointer resting on that render name: over an item's
    // model, and over open space or walls (the default).
    int GetHoverPickCursor(int pick, bool ctrl) const;
    int GetItemModelCursor(bool ctrl) const;
    int GetOpenSpaceCursor(bool ctrl) const;

    // The widget.
    int m_nWidth = 640;
    int m_nHeight = 480;

    // The orbit the main camera follows.
    float m_flYaw = 22.5f;    // degrees, not wrapped
    float m_flPitch = 24.0f;  // degrees, within -90..90
    float m_flDistance = 39.0f;
    float m_flMinDistance = 12.0f;
    float m_flMaxDistance = 140.0f;
    float m_flDistanceScale = 1.0f;

    CEditorCamera m_MainCamera;   // passes 0, 1, 2 and 4
    CEditorCamera m_LightCamera;  // pass 3 and the flashlight
    const CEditorCamera* m_pCurrentCamera = nullptr;
    int m_nRenderPassIndex = -1;
    int m_nRenderPassFlags = 0;
    int m_nRenderPassBits = 0;

    // The pointer: what the press, hover and drag code keeps.
    int m_nCameraZone = 0;  // 0 none, 1 orbit strip, 2 orbit from the mouse, 3 pan, 4 zoom, 6 top, 7 menu, 8 palette
    int m_nDragMarker = 0;  // 2 from a drag's start until the next hover
    int m_nHoverPick = 0;
    bool m_bShiftHeld = false;
    bool m_bControlHeld = false;
    bool m_bAltHeld = false;
    bool m_bSpaceHeld = false;
    ScreenPoint m_PressPoint;
    ScreenPoint m_LastMousePoint;
    ScreenPoint m_PreviousDragPoint;
    ViewportCameraMotion m_CameraMotion;
    bool m_bBackgroundPress = false;
    int m_nHoveredSurface = 0;
    double m_flPressTime = -1.0;  // seconds of editor time

    // Assets the start-up registers.
    CUtlDynArray<int> m_QuindleableGridTextures;
    CUtlDynArray<int> m_PlainGridTextures;
    int m_nGooTexture = 0;
    int m_nGrateTexture = 0;
    int m_nLogoTexture = 0;
    HandleMesh_t m_HandleMeshes[kHandleMeshCount];
    ViewportNameCache m_TextureCache{0, 0, ViewportCacheEntryLess};
    ViewportNameCache m_ModelCache{0, 0, ViewportCacheEntryLess};

    int m_nLastPick = 0;
    CEditorItemBase* m_pConnectionSource = nullptr;
    ViewportRenderSettings m_RenderSettings;
    ViewportPaletteState m_Palette;

    // The widgets, which draw through this view.
    CEditorUIManager m_UIManager{this};
    ScreenPoint m_UISize;      // the size last handed to the UI manager
    ScreenPoint m_WidgetSize;  // the size at the last tick
    bool m_bUITookPress = false;
    bool m_bUIEnabled = true;
    bool m_bContextMenuArmed = true;
    bool m_bContextMenuForChamber = true;

    // Carat drags and extrusion hints.
    QVector3D m_DragAnchorPoint;
    int m_nExtrusionHintCount = 0;
    int m_nExtrusionHintFace = -1;
    bool m_bFreeAxis = false;  // every carat drag sets it before reading it
    IntVector3D m_DragVoxel;
    float m_flCollisionHintFade = 0.0f;
    CVoxelSelection m_DragStartSelection;

    CEditorItemBase* m_pHoveredItem = nullptr;
    CUtlDynArray<RENDER_NAME> m_RenderNames;
    unsigned m_PickAtHits[kPickBufferWords] = {};
    unsigned m_ParsePickHits[kPickBufferWords] = {};
    unsigned m_ScreenToWorldHits[kPickBufferWords] = {};
    // The widget point of the pick that is rendering, while one is.
    bool m_bPickRunning = false;
    ScreenPoint m_RunningPickPoint;
    CUtlDynArray<CEditorItemBase*> m_ItemDrawList;
    // The chamber's faces as the last normal pass drew them, and how many of
    // its batches were drawn while the faces were walked (the rest after).
    CImmDrawRecording m_FaceRecording;
    int m_nFaceBatchesWhileWalking = 0;
    // The depth-shadow pass's boxes as last drawn, and the chamber's face
    // generation and size they were worked out from.
    CImmDrawRecording m_ShadowCasterRecording;
    uint32_t m_nShadowCasterFaceGeneration = 0;
    IntVector3D m_ShadowCasterChamberSize;
    // The soft drop shadow as last drawn, and the chamber size and columns'
    // heights it was worked out from.
    CImmDrawRecording m_DropShadowRecording;
    IntVector3D m_DropShadowChamberSize;
    CUtlDynArray<int> m_DropShadowHeights;
    int m_nBackfacePickMask = 0;
    bool m_bDoubleClickLatch = false;
    bool m_bCopyMadeLatch = false;
    float m_flPickedOffset = 0.0f;
    bool m_bGeometryDirty = true;
    CUtlDynArray<EditorCursorHandle> m_Cursors;
};

// The voxel step of the cursor commands for the orbit's yaw and pitch, in
// degrees as stored: left (right is its opposite), up (down is its
// opposite) and into the screen (out is its opposite) from the selection's
// end. Diagonal steps replace the straight ones within 5 degrees of the
// quarter diagonals.
IntVector3D CursorStepLeft(float yaw, bool diagonalSteps);
IntVector3D CursorStepUp(float yaw, float pitch, bool diagonalSteps);
IntVector3D CursorStepIn(float yaw, float pitch);
// The horizontal part of the step into the screen.
IntVector3D CursorStepInLevel(float yaw);

// An item is selected whose placed flag is still clear: it was created from
// the palette or copied and has not been dropped yet.
bool IsSelectedItemBeingPlaced();

// The one viewport, held by the main window; null while there is none. The
// viewport registers itself when made, as the view below the main window
// cannot ask the window.
CQJqEditorViewport* GetEditorViewport();
