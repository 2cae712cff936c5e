// Double of the view: one camera that serves as both the main and the
// current render camera, projecting as the view's cameras do, registered as
// the view for as long as the tests run.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorcamera.h"
#include "cellwright/core/qevents.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

// Returns a x b by value, so the calls below can be nested. The order of the operands matters:
// swapping them flips the result, and with it the camera's right and up axes and the side planes
// built from it.
QVector3D Cross(const QVector3D& a, const QVector3D& b)
{
    Vec3 out;
    Vec3Cross(a, b, out);
    return out;
}

// Takes its argument by value, so the caller's vector stays as it was.
QVector3D Normalized(QVector3D v)
{
    NormalizeVec3(v);
    return v;
}

float Degrees(float radians) { return radians * 180.0f / float(M_PI); }

// Holds plain public state that the editorworld functions below write and read directly, while the
// editor reaches the same state through IEditorViewServices. Draw and menu requests are only
// appended to lists for tests to inspect.
class TestView final : public IEditorViewServices
{
public:
    // Registration is a single slot: constructing a second view would take over from the first,
    // and destroying either one would leave no view registered.
    TestView() { SetEditorViewServices(this); }
    ~TestView() override { SetEditorViewServices(nullptr); }

    // The handlers record each call with its event's fields.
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
        // The cast makes Record deduce QInputEvent, so the recorder gets the event as that base
        // type.
        Record("contextMenuEvent", static_cast<QInputEvent*>(event));
    }

    const CEditorCamera* GetCurrentCamera() const override { return m_pCurrentCamera; }
    int GetRenderPassBits() const override { return m_nRenderPassBits; }
    CEditorCamera& GetMainCamera() override { return m_MainCamera; }

    void MoveCameraTargetBy(const QVector3D& offset) override
    {
        // The target is not written here. The move goes to the action manager as an action that
        // holds both the old and the new target.
        const QVector3D target = m_MainCamera.m_Target;
        CEditorActionManager::GetInstance()->RecordAction(new CMoveCamera(target, target + offset));
    }

    // The light sits at the origin with fixed axes. Just its forward vector follows
    // SetLightForward, so right and up need not be perpendicular to it.
    int GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up, QVector3D& forward,
                     float& fovDegrees, float& zNear, float& zFar, ColorRGBA& colour) override
    {
        Matrix4x4Identity(view);
        eye = QVector3D();
        right = QVector3D(1, 0, 0);
        up = QVector3D(0, 0, 1);
        forward = m_LightForward;
        fovDegrees = 31.0f;
        zNear = 1.0f;
        zFar = 100.0f;
        colour = ColorRGBA{255, 255, 255, 255};
        return 1;
    }

    QVector3D WorldToScreen(const QVector3D& point, bool useMainCamera) const override
    {
        const CEditorCamera& camera = CameraFor(useMainCamera);
        const QVector3D d = point - camera.m_Eye;
        // Depth is measured along the view direction, not as the distance to the eye. With the
        // default RenderCameraSpec, whose right axis is +x, the point (1, 10, 2) has depth 10 and
        // lands at x = 320 + 1 / 10 / 0.01 = 330 and y = 240 - 2 / 10 / 0.01 = 220; y grows
        // downwards. Callers must pass a point off the eye's plane, where depth is 0; behind the
        // eye, depth is negative.
        const float depth = Vec3Dot(d, camera.m_Forward);
        const float x = float(camera.m_nWidth / 2) + Vec3Dot(d, camera.m_Right) / depth / camera.m_flPixelScale;
        const float y = float(camera.m_nHeight / 2) - Vec3Dot(d, camera.m_Up) / depth / camera.m_flPixelScale;
        return QVector3D(x, y, depth);
    }

    float GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const override
    {
        const CEditorCamera& camera = CameraFor(useMainCamera);
        // The inverse of the scale used in WorldToScreen: at depth 10 and a pixel scale of 0.01,
        // one pixel covers 0.1 world units.
        return Vec3Dot(point - camera.m_Eye, camera.m_Forward) * camera.m_flPixelScale;
    }

    int GetTextureCacheCount() const override { return m_nTextureCacheCount; }

    // A new name takes the next free index of the cache.
    int GetTextureId(const char* fileName) override
    {
        const std::vector<std::string>::const_iterator known =
            std::find(m_TextureNames.begin(), m_TextureNames.end(), fileName);
        // Named textures hold the last indices of the cache, so an index is counted back from the
        // end. With a count of 5, names A and B get 5 and 6 and the count becomes 7; asking for A
        // again gives 7 - 2 = 5.
        if (known != m_TextureNames.end())
            return m_nTextureCacheCount - int(m_TextureNames.end() - known);
        m_TextureNames.push_back(fileName);
        return m_nTextureCacheCount++;
    }

    int GetGrateTextureId() const override { return m_nGrateTextureId; }

    // Handles count from 1 in the order names are first asked for.
    int GetModelId(const char* modelName) override
    {
        // Names are compared exactly, so a different spelling or case gets a handle of its own.
        // Handle 0 is not given to any model.
        for (size_t i = 0; i < m_LoadedModels.size(); ++i)
            if (m_LoadedModels[i] == modelName)
                return int(i) + 1;
        m_LoadedModels.push_back(modelName);
        return int(m_LoadedModels.size());
    }

    bool IsGeometryDirty() const override { return m_bGeometryDirty; }
    void SetGeometryDirty(bool dirty) override { m_bGeometryDirty = dirty; }

    // Codes that differ by voxel, face and corner, so that tests see them land
    // in the right place.
    void ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2, int* c3) override
    {
        int* codes[4] = {c0, c1, c2, c3};
        // The four sums are consecutive, so the corners of a face get four different codes from 0
        // to 3. Voxel (1, 2, 3) with face 1 sums to 15 at corner 0, giving 3, and corners 1 to 3
        // give 0, 1 and 2. None of the pointers may be null.
        for (int corner = 0; corner < 4; ++corner)
            *codes[corner] = (voxel.x + 2 * voxel.y + 3 * voxel.z + face + corner) & 3;
    }

    bool GetFaceCameraFacing(const IntVector3D& voxel, int face, QVector3D* out) const override
    {
        // Bounds are tested first, so the surface test sees just voxels inside the chamber. On
        // false, out is left untouched.
        if (!g_VoxelTestChamber.IsInBounds(voxel) || !g_VoxelTestChamber.IsSurfaceFace(voxel, face) ||
            !((m_nCameraFacingFaces >> face) & 1))
            return false;
        // The face's centre lies half a unit from the voxel's centre, against the orientation
        // normal. For voxel (2, 3, 1) and normal (0, 0, 1) that is (2.5, 3.5, 1.0). Callers that
        // want just the answer may pass null.
        if (out)
            *out = ToQVector3D(voxel) + QVector3D(0.5f, 0.5f, 0.5f) - ToQVector3D(g_OrientationNormals[face]) * 0.5f;
        return true;
    }

    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        // The values fill ItemMeshDraw by position, so their order must match the struct's
        // members; neighbouring ints swapped by mistake would still compile.
        m_ItemMeshDraws.push_back({mesh, pickMesh, texture, colour, position, angles, renderName, itemId, sequence,
                                   cycle, m_nRenderPassBits});
    }

    void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                             const ColorRGBA& colour) override
    {
        // Outlines drawn without an item are not recorded, so tests see just those that belong to
        // one.
        if (item)
            m_BackfaceOutlines.push_back({voxel, face, item, colour});
    }

    CEditorItemBase* GetHoveredItem() const override { return m_pHoveredItem; }
    bool AreDragGuidesAllowed() const override { return m_bDragGuidesAllowed; }

    // The view clears an item's placed flag for the drag that puts it in, so
    // the item manager's selection tells.
    bool IsSelectedItemBeingPlaced() const override
    {
        const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
        return selected && !selected->IsPlaced();
    }

    void ShowTractorBeamConnectionMenu(CEditorItemBase* sender, CEditorItemBase* receiver) override
    {
        m_TractorBeamMenus.push_back({sender, receiver});
    }

    // Leaves m_TractorBeamMenus alone; ResetUIManager empties that list.
    void Reset()
    {
        m_nCameraFacingFaces = 0x3F;
        m_MainCamera = CEditorCamera();
        m_pCurrentCamera = nullptr;
        m_nRenderPassBits = 0;
        m_bGeometryDirty = true;
        m_nTextureCacheCount = 0;
        m_TextureNames.clear();
        m_nGrateTextureId = 0;
        m_LightForward = QVector3D();
        m_ItemMeshDraws.clear();
        m_BackfaceOutlines.clear();
        m_pHoveredItem = nullptr;
        m_LoadedModels.clear();
        m_bDragGuidesAllowed = true;
    }

    // The main camera also serves as the current render camera.
    CEditorCamera m_MainCamera;
    // Null outside a render pass. It is not owned; SetRenderCamera points it at m_MainCamera.
    const CEditorCamera* m_pCurrentCamera = nullptr;
    int m_nRenderPassBits = 0;
    bool m_bGeometryDirty = true;
    // Counts unnamed images and named textures together, so it is at least the size of
    // m_TextureNames.
    int m_nTextureCacheCount = 0;
    int m_nGrateTextureId = 0;
    // Names the texture cache was asked for, in the order they got their index.
    std::vector<std::string> m_TextureNames;
    QVector3D m_LightForward;
    // One bit for each face, bit f for face f; 0x3F sets all six.
    int m_nCameraFacingFaces = 0x3F;
    std::vector<editorworld::ItemMeshDraw> m_ItemMeshDraws;
    std::vector<editorworld::BackfaceOutline> m_BackfaceOutlines;
    CEditorItemBase* m_pHoveredItem = nullptr;
    std::vector<std::string> m_LoadedModels;
    bool m_bDragGuidesAllowed = true;
    std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> m_TractorBeamMenus;

private:
    template <class Event>
    static void Record(const char* handler, const Event* event)
    {
        editorworld_detail::RecordHandlerCall(handler, event);
    }

    const CEditorCamera& CameraFor(bool useMainCamera) const
    {
        // Without a current camera the main one answers, so projection also works outside a render
        // pass.
        return useMainCamera || !m_pCurrentCamera ? m_MainCamera : *m_pCurrentCamera;
    }
};

TestView g_View;

}  // namespace

void CEditorCamera::SetTarget(const QVector3D& target)
{
    // Stores the target alone; the eye, axes and planes do not follow it.
    m_Target = target;
}

namespace editorworld {

void SetRenderCamera(const RenderCameraSpec& spec)
{
    CEditorCamera& c = g_View.m_MainCamera;
    // Starts from a fresh camera, so a target set earlier is dropped: call SetCameraTarget after
    // SetRenderCamera.
    c = CEditorCamera();
    c.m_Eye = spec.eye;
    c.m_Forward = Normalized(spec.forward);
    // spec.up need not be perpendicular to forward, but must not be parallel to it, or the cross
    // product is zero and gives no direction. The up axis is then rebuilt from two perpendicular
    // unit vectors, so it needs no normalising.
    c.m_Right = Normalized(Cross(c.m_Forward, spec.up));
    c.m_Up = Cross(c.m_Right, c.m_Forward);
    c.m_nWidth = spec.width;
    c.m_nHeight = spec.height;
    c.m_flPixelScale = spec.pixelScale;
    c.m_flNear = spec.zNear;
    // Half the image size at unit depth is the tangent of half the field of view. The defaults
    // give 0.01 * 480 / 2 = 2.4, so a vertical field of about 134.8 degrees.
    const float tanV = spec.pixelScale * float(spec.height) * 0.5f;
    const float tanH = spec.pixelScale * float(spec.width) * 0.5f;
    c.m_flVerticalFov = 2.0f * Degrees(atanf(tanV));
    c.m_flHorizontalFov = 2.0f * Degrees(atanf(tanH));

    // Frustum corners at unit distance, then the near plane and the sides.
    const float rightSign[4] = {1, -1, -1, 1}, upSign[4] = {1, 1, -1, -1};
    QVector3D corner[4];
    // The corners run top right, top left, bottom left, bottom right. The side planes below rely
    // on this order.
    for (int i = 0; i < 4; ++i)
        corner[i] = c.m_Eye + c.m_Forward + c.m_Right * (rightSign[i] * tanH) + c.m_Up * (upSign[i] * tanV);
    // A plane is a normal and its dot product with a point on the plane; points inside the frustum
    // have a dot product at least that large.
    c.m_Planes[0] = CameraPlane{c.m_Forward, Vec3Dot(c.m_Forward, c.m_Eye) + c.m_flNear};
    for (int i = 0; i < 4; ++i)
    {
        // Taking the next corner first turns the normal inwards; planes 1 to 4 are top, left,
        // bottom and right. The normals are not unit length, so they tell the side of a point but
        // not its distance.
        const QVector3D normal = Cross(corner[(i + 1) % 4] - c.m_Eye, corner[i] - c.m_Eye);
        c.m_Planes[1 + i] = CameraPlane{normal, Vec3Dot(normal, c.m_Eye)};
    }
    // Both cameras are the same object, so later changes to the main camera show in the current
    // one too.
    g_View.m_pCurrentCamera = &c;
}

void ClearRenderCamera() { g_View.m_pCurrentCamera = nullptr; }

void SetRenderPassBits(int bits) { g_View.m_nRenderPassBits = bits; }

void SetTextureCacheCount(int count)
{
    g_View.m_nTextureCacheCount = count;
    // The names must go with the old count, since GetTextureId derives their indices from it. A
    // name asked for before gets a new index next time.
    g_View.m_TextureNames.clear();
}

const std::vector<std::string>& TextureNamesRequested() { return g_View.m_TextureNames; }

void SetGrateTextureId(int id) { g_View.m_nGrateTextureId = id; }

void SetLightForward(const QVector3D& forward) { g_View.m_LightForward = forward; }

void SetCameraFacingFaces(int faceMask) { g_View.m_nCameraFacingFaces = faceMask; }

void SetInteractionState(int state) { g_InteractionState = state; }

QVector3D CameraTarget() { return g_View.m_MainCamera.m_Target; }

void SetCameraTarget(const QVector3D& target) { g_View.m_MainCamera.SetTarget(target); }

const std::vector<ItemMeshDraw>& ItemMeshDraws() { return g_View.m_ItemMeshDraws; }

const std::vector<BackfaceOutline>& BackfaceOutlines() { return g_View.m_BackfaceOutlines; }

void ClearItemDrawing()
{
    g_View.m_ItemMeshDraws.clear();
    g_View.m_BackfaceOutlines.clear();
}

void SetHoveredItem(CEditorItemBase* item) { g_View.m_pHoveredItem = item; }

const std::vector<std::string>& LoadedModels() { return g_View.m_LoadedModels; }

void SetDragGuidesAllowed(bool allowed) { g_View.m_bDragGuidesAllowed = allowed; }

const std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>>& TractorBeamMenus()
{
    return g_View.m_TractorBeamMenus;
}

void ResetViewport()
{
    // The interaction state is a global outside the view, so Reset does not cover it.
    g_InteractionState = INTERACTION_IDLE;
    g_View.Reset();
}

}  // namespace editorworld

namespace editorworld_detail {

void ResetUIManager() { g_View.m_TractorBeamMenus.clear(); }

}  // namespace editorworld_detail
