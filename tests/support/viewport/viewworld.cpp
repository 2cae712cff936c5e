// The view of the tests: one real viewport, made afresh for every editor
// world (or on first use) and registered as the view while it exists, with
// hooks that set what picking and the input state would, and that record
// the item drawing and the handler calls. It joins editorworld::Clear with
// what lives above the chamber up to the view: the map export, the items
// and the view itself.
#include <math.h>

#include <memory>
#include <utility>
#include <vector>

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/qevents.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/mapexport.h"
#include "cellwright/items/base/chamberitemoperations.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"

namespace {

float Degrees(float radians) { return radians * 180.0f / float(M_PI); }

template <class Event>
void Record(const char* handler, const Event* event)
{
    editorworld_detail::RecordHandlerCall(handler, event);
}

// A real viewport that lets the editorworld helpers set what the parts not
// built yet (picking, the input state machine, start-up) would set.
class TestViewport final : public CQJqEditorViewport
{
public:
    // The camera serves as the main and the current render camera, in a
    // widget of its image size.
    void UseRenderCamera(const CEditorCamera& camera)
    {
        m_MainCamera = camera;
        m_pCurrentCamera = &m_MainCamera;
        resizeGL(camera.m_nWidth, camera.m_nHeight);
    }
    void ClearRenderCamera() { m_pCurrentCamera = nullptr; }
    void SetRenderPassBits(int bits) { m_nRenderPassBits = bits; }
    // The cache holds count names with the indices 0 .. count - 1.
    void FillTextureCache(int count)
    {
        m_TextureCache.RemoveAll();
        for (int id = 0; id < count; ++id)
        {
            ViewportCacheEntry_t entry;
            entry.name.AssignFormatted("cached texture %d", id);
            entry.id = id;
            m_TextureCache.Insert(entry);
        }
    }
    void SetHoveredItem(CEditorItemBase* item) { m_pHoveredItem = item; }
    void SetAltHeld(bool held) { m_bAltHeld = held; }
    void SetSpaceHeld(bool held) { m_bSpaceHeld = held; }
    void SetFacingFaces(int faceMask) { m_nFacingFaces = faceMask; }
    void SetOrbit(float yaw, float pitch)
    {
        m_flYaw = yaw;
        m_flPitch = pitch;
    }
    float CollisionHintFade() const { return m_flCollisionHintFade; }
    const ViewportCameraMotion& CameraMotion() const { return m_CameraMotion; }

    // The item tests do not aim a camera: the faces of the mask face it
    // wherever they are chamber walls, and the others do not.
    bool GetFaceCameraFacing(const IntVector3D& voxel, int face, float* weight) const override
    {
        const bool facing = face >= 0 && face < kOrientationCount && ((m_nFacingFaces >> face) & 1) &&
                            g_VoxelTestChamber.IsInBounds(voxel) && g_VoxelTestChamber.IsSurfaceFace(voxel, face);
        if (weight)
            *weight = facing ? 1.0f : 0.0f;
        return facing;
    }

    // The item drawing is recorded as it reaches the viewport, which draws it.
    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        m_ItemMeshDraws.push_back(
            {mesh, pickMesh, texture, colour, position, angles, renderName, itemId, sequence, cycle, m_nRenderPassBits});
        CQJqEditorViewport::DrawItemMesh(mesh, pickMesh, texture, colour, position, angles, renderName, itemId,
                                         sequence, cycle);
    }

    void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                             const ColorRGBA& colour) override
    {
        if (item)
            m_BackfaceOutlines.push_back({voxel, face, item, colour});
        CQJqEditorViewport::DrawBackfaceOutline(voxel, face, item, colour);
    }

    int GetPickingInfo(const ScreenPoint& point, unsigned* buffer, int size) override
    {
        int hits = 0;
        if (editorworld::ScriptedPickHits(buffer, size, &hits))
            return hits;
        return CQJqEditorViewport::GetPickingInfo(point, buffer, size);
    }

    // The built handlers are recorded as they are handed their events.
    void mousePressEvent(QMouseEvent* event) override
    {
        Record("mousePressEvent", event);
        CQJqEditorViewport::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        Record("mouseReleaseEvent", event);
        CQJqEditorViewport::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        Record("mouseDoubleClickEvent", event);
        CQJqEditorViewport::mouseDoubleClickEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        Record("mouseMoveEvent", event);
        CQJqEditorViewport::mouseMoveEvent(event);
    }
    void enterEvent(QEvent* event) override
    {
        Record("enterEvent", event);
        CQJqEditorViewport::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        Record("leaveEvent", event);
        CQJqEditorViewport::leaveEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        Record("wheelEvent", event);
        CQJqEditorViewport::wheelEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        Record("keyPressEvent", event);
        CQJqEditorViewport::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        Record("keyReleaseEvent", event);
        CQJqEditorViewport::keyReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        Record("contextMenuEvent", static_cast<QInputEvent*>(event));
        CQJqEditorViewport::contextMenuEvent(event);
    }

    std::vector<editorworld::ItemMeshDraw> m_ItemMeshDraws;
    std::vector<editorworld::BackfaceOutline> m_BackfaceOutlines;

private:
    int m_nFacingFaces = 0x3F;
};

// What the bodies of the operations not built yet record.
struct UnbuiltViewState
{
    // The hit records every pick answers instead of rendering, and their
    // count, while scripted.
    bool pickScripted = false;
    std::vector<unsigned> pickWords;
    int pickHitCount = 0;
    int pickRenders = 0;
};

UnbuiltViewState g_Unbuilt;

std::unique_ptr<TestViewport> g_pViewport;

TestViewport& View()
{
    if (!g_pViewport)
        g_pViewport = std::make_unique<TestViewport>();
    return *g_pViewport;
}

void ClearAboveTheChamber()
{
    // The map export connects to the model as the entry object's start-up
    // connects it; the item classes join when the items are cleared.
    InstallMapExport();
    editorworld_detail::ClearItems();
    editorworld::ResetViewport();
}

// Registered before main, as the chamber's recording host services are.
struct ClearHookRegistration
{
    ClearHookRegistration() { editorworld_detail::Hooks().clearAbove = &ClearAboveTheChamber; }
} g_ClearHookRegistration;

}  // namespace

// ---- The helpers ---------------------------------------------------------------------------------

namespace editorworld {

void SetRenderCamera(const RenderCameraSpec& spec)
{
    CEditorCamera c;
    c.m_Eye = spec.eye;
    c.m_Forward = Normalized(spec.forward);
    c.m_Right = Normalized(Cross(c.m_Forward, spec.up));
    c.m_Up = Cross(c.m_Right, c.m_Forward);
    c.m_nWidth = spec.width;
    c.m_nHeight = spec.height;
    c.m_flPixelScale = spec.pixelScale;
    c.m_flNear = spec.zNear;
    const float tanV = spec.pixelScale * float(spec.height) * 0.5f;
    const float tanH = spec.pixelScale * float(spec.width) * 0.5f;
    c.m_flVerticalFov = 2.0f * Degrees(atanf(tanV));
    c.m_flHorizontalFov = 2.0f * Degrees(atanf(tanH));

    // Frustum corners at unit distance, then the near plane and the sides.
    const float rightSign[4] = {1, -1, -1, 1}, upSign[4] = {1, 1, -1, -1};
    QVector3D corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = c.m_Eye + c.m_Forward + c.m_Right * (rightSign[i] * tanH) + c.m_Up * (upSign[i] * tanV);
    c.m_Planes[0] = CameraPlane{c.m_Forward, Vec3Dot(c.m_Forward, c.m_Eye) + c.m_flNear};
    for (int i = 0; i < 4; ++i)
    {
        const QVector3D normal = Cross(corner[(i + 1) % 4] - c.m_Eye, corner[i] - c.m_Eye);
        c.m_Planes[1 + i] = CameraPlane{normal, Vec3Dot(normal, c.m_Eye)};
    }
    View().UseRenderCamera(c);
}

void ClearRenderCamera() { View().ClearRenderCamera(); }

void SetRenderPassBits(int bits) { View().SetRenderPassBits(bits); }

void SetTextureCacheCount(int count)
{
    View().FillTextureCache(count);
    editorworld_detail::RestartTextureRegistration(count);
}

void StartViewport() { View().initializeGL(); }

void SetCameraFacingFaces(int faceMask) { View().SetFacingFaces(faceMask); }

void SetInteractionState(int state) { g_InteractionState = state; }

QVector3D CameraTarget() { return View().GetMainCamera().m_Target; }

void SetCameraOrbit(float yaw, float pitch) { View().SetOrbit(yaw, pitch); }

float CollisionHintFade() { return View().CollisionHintFade(); }

CameraVelocities CameraVelocitiesNow()
{
    const ViewportCameraMotion& motion = View().CameraMotion();
    CameraVelocities velocities;
    velocities.orbitX = motion.orbitVelocity.x;
    velocities.orbitY = motion.orbitVelocity.y;
    velocities.panX = motion.panVelocity.x;
    velocities.panY = motion.panVelocity.y;
    velocities.zoomY = motion.zoomVelocity.y;
    return velocities;
}

void SetCameraTarget(const QVector3D& target) { View().GetMainCamera().SetTarget(target); }

const std::vector<ItemMeshDraw>& ItemMeshDraws() { return View().m_ItemMeshDraws; }

const std::vector<BackfaceOutline>& BackfaceOutlines() { return View().m_BackfaceOutlines; }

void ClearItemDrawing()
{
    View().m_ItemMeshDraws.clear();
    View().m_BackfaceOutlines.clear();
}

void SetHoveredItem(CEditorItemBase* item) { View().SetHoveredItem(item); }

void SetDragGuidesAllowed(bool allowed) { View().SetAltHeld(allowed); }

void SetSpaceHeld(bool held) { View().SetSpaceHeld(held); }


void SetPickHits(const std::vector<unsigned>& words, int hitCount)
{
    g_Unbuilt.pickScripted = true;
    g_Unbuilt.pickWords = words;
    g_Unbuilt.pickHitCount = hitCount;
}

void ClearPickHits() { g_Unbuilt.pickScripted = false; }

bool ScriptedPickHits(unsigned* buffer, int size, int* hitCount)
{
    if (!g_Unbuilt.pickScripted)
        return false;
    ++g_Unbuilt.pickRenders;
    const std::vector<unsigned>& words = g_Unbuilt.pickWords;
    for (size_t i = 0; i < words.size() && int(i) < size; ++i)
        buffer[i] = words[i];
    *hitCount = g_Unbuilt.pickHitCount;
    return true;
}

std::vector<unsigned> PickBufferWords(const std::vector<PickHit>& hits)
{
    std::vector<unsigned> words;
    for (const PickHit& hit : hits)
    {
        words.push_back(unsigned(hit.names.size()));
        words.push_back(hit.depth);
        words.push_back(hit.depth);
        words.insert(words.end(), hit.names.begin(), hit.names.end());
    }
    words.resize(kPickBufferWords, 0);
    return words;
}

void SetPickedHits(const std::vector<PickHit>& hits) { SetPickHits(PickBufferWords(hits), int(hits.size())); }

int PickRenders() { return g_Unbuilt.pickRenders; }


void ResetViewport()
{
    // The old view goes first, so that it does not unregister the new one.
    g_pViewport.reset();
    g_pViewport = std::make_unique<TestViewport>();
    g_pViewport->GetMainCamera().SetTarget(QVector3D());
    // The view's start-up hands the tractor-beam choice to its widgets.
    SetTractorBeamMenuCallback(&CEditorUIManager::ShowTractorBeamConnectionMenuOf, &g_pViewport->GetUIManager());
    g_InteractionState = INTERACTION_IDLE;
    g_PreviousInteractionState = INTERACTION_IDLE;
    g_Unbuilt = UnbuiltViewState();
}

}  // namespace editorworld

