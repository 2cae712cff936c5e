// The view the item tests draw through: a stand-in behind the view services
// that keeps the cameras, pass bits, caches and pointer state the helpers
// set, projects through its camera without drawing anything, and records
// what reaches it (item meshes, outlines, handler calls, tractor-beam
// menus). The editorworld view helpers set it, or the real viewport a layer
// above makes in its place (see testview.h).
#include <math.h>
#include <strings.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorcamera.h"
#include "cellwright/core/qevents.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/chamberitemoperations.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "math/trig.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"
#include "tests/support/items/testview.h"

// The editorworld functions at the end act on one global view, which ResetViewport makes and View
// creates on first use. RecordingView registers itself as the editor's view services when
// constructed, so editor code that draws, projects or looks up a texture reaches the same object
// the helpers set through ITestView. Drawn items and outlines gather in the ITestView vectors
// until ClearItemDrawing or a reset. Cameras, pass bits and the facing mask are read at the moment
// of each call, so a test sets them before the drawing it wants to examine.
bool ITestView::FacesCamera(const IntVector3D& voxel, int face, float* weight) const
{
    // The range test must come first, because shifting by a negative or too large face is
    // undefined. The bounds test likewise guards the surface query. With a mask of 5, face 2 gives
    // (5 >> 2) & 1 = 1 and passes, while face 1 gives 0.
    const bool facing = face >= 0 && face < kOrientationCount && ((m_nFacingFaces >> face) & 1) &&
                        g_VoxelTestChamber.IsInBounds(voxel) && g_VoxelTestChamber.IsSurfaceFace(voxel, face);
    // The weight is optional, and it is written for a face that fails too, so the caller doesn't
    // read a stale value.
    if (weight)
        *weight = facing ? 1.0f : 0.0f;
    return facing;
}

void ITestView::RecordBackfaceOutline(const editorworld::BackfaceOutline& outline)
{
    // An outline drawn for no item is dropped, so every entry added here has an item to compare
    // against.
    if (outline.item)
        m_BackfaceOutlines.push_back(outline);
}

namespace {

// A texture or model name cache as the view keeps one: names compare
// without regard to case.
struct NoCaseLess
{
    // Two names that differ only in case are neither less than the other, so the map treats them
    // as one key: "Wall.PNG" finds the entry of "wall.png".
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using NameCache = std::map<std::string, int, NoCaseLess>;

// The image of grating panels, the first texture the view's start-up loads.
constexpr const char* kGrateTextureName = "grate_surface.png";

template <class Event>
void Record(const char* handler, const Event* event)
{
    // The template keeps the static type of the pointer, so the type a handler passes in is the
    // type this call is made with.
    editorworld_detail::RecordHandlerCall(handler, event);
}

class RecordingView final : public IEditorViewServices, public ITestView
{
public:
    RecordingView() { SetEditorViewServices(this); }
    ~RecordingView() override
    {
        // Another view may have registered itself since, and its registration must survive the end
        // of this one.
        if (GetEditorViewServices() == this)
            SetEditorViewServices(nullptr);
    }

    // ---- What the helpers set ----

    IEditorViewServices& Services() override { return *this; }
    void UseRenderCamera(const CEditorCamera& camera) override
    {
        // The camera is copied and the current pointer aimed at the copy, so the caller's camera
        // may go away, and later changes to the main camera show in the current one too.
        m_MainCamera = camera;
        m_pCurrentCamera = &m_MainCamera;
    }
    // The main camera keeps its values; only the current one becomes null, and projections then
    // fall back to the main camera.
    void ClearRenderCamera() override { m_pCurrentCamera = nullptr; }
    void SetRenderPassBits(int bits) override { m_nRenderPassBits = bits; }
    void FillTextureCache(int count) override
    {
        // Clearing also forgets names registered earlier, so looking one of them up again goes
        // back to the host services.
        m_Textures.clear();
        for (int id = 0; id < count; ++id)
            m_Textures["cached texture " + std::to_string(id)] = id;
    }
    void SetHoveredItem(CEditorItemBase* item) override { m_pHoveredItem = item; }
    void SetAltHeld(bool held) override { m_bAltHeld = held; }
    void StartUp() override { m_nGrateTexture = GetTextureId(kGrateTextureName); }
    std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> PendingTractorBeamMenus() const override
    {
        return m_TractorBeamMenus;
    }

    // The callback an item link into a tractor beam calls: the menu waits
    // for the last pair asked about.
    static void OpenTractorBeamMenu(void* context, CEditorItemBase* sender, CEditorItemBase* receiver)
    {
        // Assigning the whole list replaces the earlier pair, so it holds one pair at most. The
        // context must have been passed as a RecordingView pointer: with two base classes, an
        // ITestView pointer turned into void* could hold another address.
        static_cast<RecordingView*>(context)->m_TractorBeamMenus = {{sender, receiver}};
    }

    // ---- The view services ----

    QVector3D WorldToScreen(const QVector3D& point, bool useMainCamera) const override
    {
        const CEditorCamera& camera = ProjectionCamera(useMainCamera);
        const QVector3D d = point - camera.m_Eye;
        const float depth = Vec3Dot(d, camera.m_Forward);
        // The pixel scale is the world size of a pixel at depth 1, so it grows linearly with
        // depth.
        const float unitsPerPixel = depth * camera.m_flPixelScale;
        // A point at or behind the eye's plane lands far below the view.
        if (unitsPerPixel <= 0.0f)
            return QVector3D(float(camera.m_nWidth / 2), float(camera.m_nHeight) * 1000.0f, depth);
        // Screen y grows downwards, hence the minus. In an 800 x 600 view with a scale of 0.01, a
        // point at depth 100 has 1 unit per pixel, so 50 units right and 20 up of the axis lands
        // at (450, 280) with 100 as z.
        return QVector3D(float(camera.m_nWidth / 2) + Vec3Dot(d, camera.m_Right) / unitsPerPixel,
                         float(camera.m_nHeight / 2) - Vec3Dot(d, camera.m_Up) / unitsPerPixel, depth);
    }
    float GetZoomFraction() const override { return m_flZoomFraction; }
    int GetTextureId(const char* fileName) override { return CachedId(m_Textures, fileName, true); }

    void mousePressEvent(QMouseEvent* event) override { Record("mousePressEvent", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Record("mouseReleaseEvent", event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Record("mouseDoubleClickEvent", event); }
    void mouseMoveEvent(QMouseEvent* event) override { Record("mouseMoveEvent", event); }
    void keyPressEvent(QKeyEvent* event) override { Record("keyPressEvent", event); }
    void keyReleaseEvent(QKeyEvent* event) override { Record("keyReleaseEvent", event); }
    void enterEvent(QEvent* event) override { Record("enterEvent", event); }
    void leaveEvent(QEvent* event) override { Record("leaveEvent", event); }
    void wheelEvent(QWheelEvent* event) override { Record("wheelEvent", event); }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        Record("contextMenuEvent", static_cast<QInputEvent*>(event));
    }

    const CEditorCamera* GetCurrentCamera() const override { return m_pCurrentCamera; }
    int GetRenderPassBits() const override { return m_nRenderPassBits; }
    CEditorCamera& GetMainCamera() override { return m_MainCamera; }
    // An undoable step, as the view's own is.
    void MoveCameraTargetBy(const QVector3D& offset) override
    {
        // The action takes two absolute targets, before and after, so both ends of the step are
        // fixed when it is recorded.
        const QVector3D target = m_MainCamera.m_Target;
        CEditorActionManager::GetInstance()->RecordAction(new CMoveCamera(target, target + offset));
    }
    // The light looks along the main camera.
    int GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up, QVector3D& forward,
                     float& fovDegrees, float& zNear, float& zFar, ColorRGBA& colour) override
    {
        view = m_MainCamera.m_ViewMatrix;
        eye = m_MainCamera.m_Eye;
        right = m_MainCamera.m_Right;
        up = m_MainCamera.m_Up;
        forward = m_MainCamera.m_Forward;
        fovDegrees = m_MainCamera.m_flVerticalFov;
        zNear = m_MainCamera.m_flNear;
        zFar = m_MainCamera.m_flFar;
        colour = ColorRGBA{255, 255, 255, 255};
        return 1;
    }
    float GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const override
    {
        // The result keeps the sign of the depth: 2.5 at depth 250 with a scale of 0.01, zero in
        // the eye's plane and negative behind it.
        const CEditorCamera& camera = ProjectionCamera(useMainCamera);
        return Vec3Dot(point - camera.m_Eye, camera.m_Forward) * camera.m_flPixelScale;
    }

    int GetTextureCacheCount() const override { return int(m_Textures.size()); }
    int GetGrateTextureId() const override { return m_nGrateTexture; }
    int GetModelId(const char* modelName) override { return CachedId(m_Models, modelName, false); }

    bool IsGeometryDirty() const override { return m_bGeometryDirty; }
    void SetGeometryDirty(bool dirty) override { m_bGeometryDirty = dirty; }
    // Unshaded corners: the stand-in has no ambient occlusion.
    void ComputeFaceCornerOcclusion(const IntVector3D&, int, int* c0, int* c1, int* c2, int* c3) override
    {
        *c0 = *c1 = *c2 = *c3 = 0;
    }
    bool GetFaceCameraFacing(const IntVector3D& voxel, int face, float* weight) const override
    {
        return FacesCamera(voxel, face, weight);
    }

    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        // The pass bits are added as they stand at this call, so a test can tell which pass drew
        // the mesh. The values are given by position and must keep this order.
        RecordItemMesh({mesh, pickMesh, texture, colour, position, angles, renderName, itemId, sequence, cycle,
                        m_nRenderPassBits});
    }
    void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                             const ColorRGBA& colour) override
    {
        RecordBackfaceOutline({voxel, face, item, colour});
    }
    CEditorItemBase* GetHoveredItem() const override { return m_pHoveredItem; }
    // Either condition is enough: releasing Alt does not forbid the guides while the pick mask is
    // non-zero.
    bool AreDragGuidesAllowed() const override { return m_bAltHeld || m_nBackfacePickMask != 0; }
    int GetBackfacePickMask() const override { return m_nBackfacePickMask; }
    void SetBackfacePickMask(int faceMask) override { m_nBackfacePickMask = faceMask; }
    bool IsSelectedItemBeingPlaced() const override
    {
        const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
        return selected && !selected->IsPlaced();
    }

private:
    const CEditorCamera& ProjectionCamera(bool useMainCamera) const
    {
        // The null test protects the dereference, so projection works with no render camera set.
        return useMainCamera || !m_pCurrentCamera ? m_MainCamera : *m_pCurrentCamera;
    }

    // A name seen before keeps its index; a new one is registered with the
    // host services, which hand out the index.
    static int CachedId(NameCache& cache, const char* name, bool texture)
    {
        // The name must not be null, since it is turned into a std::string key.
        const auto found = cache.find(name);
        if (found != cache.end())
            return found->second;
        IEditorHostServices* host = GetEditorHostServices();
        // This -1 is not cached, so the same name is tried again once host services are there.
        if (!host)
            return -1;
        const int id = texture ? host->AddTexture(name) : host->AddModel(name);
        cache[name] = id;
        return id;
    }

    CEditorCamera m_MainCamera;
    // Either null or the address of m_MainCamera; it owns nothing.
    const CEditorCamera* m_pCurrentCamera = nullptr;
    int m_nRenderPassBits = 0;
    NameCache m_Textures;
    NameCache m_Models;
    int m_nGrateTexture = -1;
    // Halfway between the nearest and the farthest orbit.
    float m_flZoomFraction = 0.5f;
    bool m_bGeometryDirty = false;
    // Borrowed: the view hands it back but does not look into it.
    CEditorItemBase* m_pHoveredItem = nullptr;
    bool m_bAltHeld = false;
    int m_nBackfacePickMask = 0;
    std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> m_TractorBeamMenus;
};

std::unique_ptr<ITestView> g_pView;

std::unique_ptr<ITestView> MakeRecordingView()
{
    auto view = std::make_unique<RecordingView>();
    // The raw pointer stays good when the unique_ptr is returned, because moving it does not move
    // the view.
    SetTractorBeamMenuCallback(&RecordingView::OpenTractorBeamMenu, view.get());
    return view;
}

ITestView& View()
{
    // ResetViewport works on g_pView directly until the view exists; calling View() there before
    // that would recurse without end.
    if (!g_pView)
        editorworld::ResetViewport();
    return *g_pView;
}

}  // namespace

namespace editorworld_detail {

ITestView& TestView() { return View(); }

}  // namespace editorworld_detail

namespace editorworld {

void SetRenderCamera(const RenderCameraSpec& spec)
{
    CEditorCamera c;
    c.m_Eye = spec.eye;
    c.m_Forward = Normalized(spec.forward);
    // The given up need not be perpendicular to forward, only not parallel to it, since their
    // cross product would then have no direction. The true up is rebuilt from right and forward,
    // and needs no normalizing because both are perpendicular unit vectors.
    c.m_Right = Normalized(Cross(c.m_Forward, spec.up));
    c.m_Up = Cross(c.m_Right, c.m_Forward);
    c.m_nWidth = spec.width;
    c.m_nHeight = spec.height;
    c.m_flPixelScale = spec.pixelScale;
    c.m_flNear = spec.zNear;
    // Half the image height at depth 1 is the tangent of half the field of view. A scale of 0.0025
    // and a height of 800 give 1, so 45 degrees to each side and a field of 90.
    const float tanV = spec.pixelScale * float(spec.height) * 0.5f;
    const float tanH = spec.pixelScale * float(spec.width) * 0.5f;
    c.m_flVerticalFov = 2.0f * RadiansTimes180OverPi(atanf(tanV));
    c.m_flHorizontalFov = 2.0f * RadiansTimes180OverPi(atanf(tanH));

    // Frustum corners at unit distance, then the near plane and the sides.
    const float rightSign[4] = {1, -1, -1, 1}, upSign[4] = {1, 1, -1, -1};
    // The corners run top right, top left, bottom left, bottom right, so each neighbouring pair
    // spans one side of the frustum.
    QVector3D corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = c.m_Eye + c.m_Forward + c.m_Right * (rightSign[i] * tanH) + c.m_Up * (upSign[i] * tanV);
    // A plane holds the points whose dot product with the normal equals the distance. The near one
    // lies m_flNear ahead of the eye.
    c.m_Planes[0] = CameraPlane{c.m_Forward, Vec3Dot(c.m_Forward, c.m_Eye) + c.m_flNear};
    for (int i = 0; i < 4; ++i)
    {
        // Taking the next corner first turns the normal inwards, as the near plane's is; swapping
        // the operands would flip the sides. The planes come out as top, left, bottom, right. The
        // normals are not unit length, so a dot product minus the distance gives the side of a
        // point but not how far away it is.
        const QVector3D normal = Cross(corner[(i + 1) % 4] - c.m_Eye, corner[i] - c.m_Eye);
        c.m_Planes[1 + i] = CameraPlane{normal, Vec3Dot(normal, c.m_Eye)};
    }
    View().UseRenderCamera(c);
}

void ClearRenderCamera() { View().ClearRenderCamera(); }

void SetRenderPassBits(int bits) { View().SetRenderPassBits(bits); }

void SetTextureCacheCount(int count)
{
    // The same count goes to both: the filled names take 0 to count - 1, and the registration
    // behind new names is restarted with that number.
    View().FillTextureCache(count);
    editorworld_detail::RestartTextureRegistration(count);
}

void StartViewport() { View().StartUp(); }

void SetCameraFacingFaces(int faceMask) { View().SetFacingFaces(faceMask); }

void SetInteractionState(int state) { g_InteractionState = state; }

QVector3D CameraTarget() { return View().Services().GetMainCamera().m_Target; }

// Sets the target directly, without the undoable action MoveCameraTargetBy records.
void SetCameraTarget(const QVector3D& target) { View().Services().GetMainCamera().SetTarget(target); }

// The reference is to the live list: it changes with further drawing and dangles after
// ResetViewport.
const std::vector<ItemMeshDraw>& ItemMeshDraws() { return View().m_ItemMeshDraws; }

const std::vector<BackfaceOutline>& BackfaceOutlines() { return View().m_BackfaceOutlines; }

void ClearItemDrawing()
{
    View().m_ItemMeshDraws.clear();
    View().m_BackfaceOutlines.clear();
}

void SetHoveredItem(CEditorItemBase* item) { View().SetHoveredItem(item); }

void SetDragGuidesAllowed(bool allowed) { View().SetAltHeld(allowed); }

std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> TractorBeamMenus()
{
    return View().PendingTractorBeamMenus();
}

void ResetViewport()
{
    // The old view goes first, so that it does not unregister the new one.
    g_pView.reset();
    // Started quietly, as QuietlyStarted starts a view.
    {
        // The inner block ends the pause as soon as the view is made, so the rest of the reset
        // runs outside it.
        const LogEchoPause quiet;
        // A layer with a real viewport supplies its maker through this hook; without one the
        // recording view is used.
        const auto makeView = editorworld_detail::Hooks().makeView;
        g_pView = makeView ? makeView() : MakeRecordingView();
    }
    g_pView->Services().GetMainCamera().SetTarget(QVector3D());
    // These are globals outside the view, so a new view alone would leave the last test's state in
    // them.
    g_InteractionState = INTERACTION_IDLE;
    g_PreviousInteractionState = INTERACTION_IDLE;
}

}  // namespace editorworld
