// The view of the view's tests: one real viewport, made afresh for every
// editor world (or on first use) in place of the items' recording stand-in
// and registered as the view while it exists, with hooks that set what
// picking and the input state would, and that record the item drawing and
// the handler calls. The helpers both views serve are in
// tests/support/items/recordingview.cpp.
#include <memory>
#include <utility>
#include <vector>

#include "cellwright/core/qevents.h"
#include "cellwright/items/chamberitemoperations.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"
#include "tests/support/items/testview.h"

namespace {

template <class Event>
void Record(const char* handler, const Event* event)
{
    editorworld_detail::RecordHandlerCall(handler, event);
}

// A real viewport that lets the editorworld helpers set what picking, the
// input state machine and start-up would otherwise set, so that a test can
// start from the state it needs.
class TestViewport final : public CQJqEditorViewport, public ITestView
{
public:
    IEditorViewServices& Services() override { return *this; }
    void UseRenderCamera(const CEditorCamera& camera) override
    {
        m_MainCamera = camera;
        m_pCurrentCamera = &m_MainCamera;
        resizeGL(camera.m_nWidth, camera.m_nHeight);
    }
    void ClearRenderCamera() override { m_pCurrentCamera = nullptr; }
    void SetRenderPassBits(int bits) override { m_nRenderPassBits = bits; }
    void FillTextureCache(int count) override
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
    void SetHoveredItem(CEditorItemBase* item) override { m_pHoveredItem = item; }
    void SetAltHeld(bool held) override { m_bAltHeld = held; }
    void StartUp() override { initializeGL(); }
    std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> PendingTractorBeamMenus() const override
    {
        if (!m_UIManager.IsConnectionPending())
            return {};
        return {{m_UIManager.GetPendingSender(), m_UIManager.GetPendingReceiver()}};
    }
    void SetSpaceHeld(bool held) { m_bSpaceHeld = held; }
    void SetOrbit(float yaw, float pitch)
    {
        m_flYaw = yaw;
        m_flPitch = pitch;
    }
    float CollisionHintFade() const { return m_flCollisionHintFade; }
    const ViewportCameraMotion& CameraMotion() const { return m_CameraMotion; }

    bool GetFaceCameraFacing(const IntVector3D& voxel, int face, float* weight) const override
    {
        return FacesCamera(voxel, face, weight);
    }

    // The item drawing is recorded as it reaches the viewport, which draws it.
    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        RecordItemMesh(
            {mesh, pickMesh, texture, colour, position, angles, renderName, itemId, sequence, cycle, m_nRenderPassBits});
        CQJqEditorViewport::DrawItemMesh(mesh, pickMesh, texture, colour, position, angles, renderName, itemId,
                                         sequence, cycle);
    }

    void DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                             const ColorRGBA& colour) override
    {
        RecordBackfaceOutline({voxel, face, item, colour});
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
};

// The hits a test scripts in place of a rendered pick, and how many picks
// they answered.
struct ScriptedPickState
{
    // The hit records every pick answers instead of rendering, and their
    // count, while scripted.
    bool pickScripted = false;
    std::vector<unsigned> pickWords;
    int pickHitCount = 0;
    int pickRenders = 0;
};

ScriptedPickState g_ScriptedPick;

// The tests' view, which the hook below makes a test viewport.
TestViewport& View() { return dynamic_cast<TestViewport&>(editorworld_detail::TestView()); }

std::unique_ptr<ITestView> MakeTestViewport()
{
    auto viewport = std::make_unique<TestViewport>();
    // The view's start-up hands the tractor-beam choice to its widgets.
    SetTractorBeamMenuCallback(&CEditorUIManager::ShowTractorBeamConnectionMenuOf, &viewport->GetUIManager());
    g_ScriptedPick = ScriptedPickState();
    return viewport;
}

// Registered before main, as the chamber's recording host services are.
struct ViewHookRegistration
{
    ViewHookRegistration() { editorworld_detail::Hooks().makeView = &MakeTestViewport; }
} g_ViewHookRegistration;

}  // namespace

// ---- The helpers ---------------------------------------------------------------------------------

namespace editorworld {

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

void SetSpaceHeld(bool held) { View().SetSpaceHeld(held); }


void SetPickHits(const std::vector<unsigned>& words, int hitCount)
{
    g_ScriptedPick.pickScripted = true;
    g_ScriptedPick.pickWords = words;
    g_ScriptedPick.pickHitCount = hitCount;
}

void ClearPickHits() { g_ScriptedPick.pickScripted = false; }

bool ScriptedPickHits(unsigned* buffer, int size, int* hitCount)
{
    if (!g_ScriptedPick.pickScripted)
        return false;
    ++g_ScriptedPick.pickRenders;
    const std::vector<unsigned>& words = g_ScriptedPick.pickWords;
    for (size_t i = 0; i < words.size() && int(i) < size; ++i)
        buffer[i] = words[i];
    *hitCount = g_ScriptedPick.pickHitCount;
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

int PickRenders() { return g_ScriptedPick.pickRenders; }

}  // namespace editorworld
