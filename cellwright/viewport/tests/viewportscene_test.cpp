// The scene order: which steps of the scene draw in each render pass, under
// which phase bits, in which order, and what the settings change of it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/viewport/tests/handlestestutil.h"

namespace {

using handlestest::CaratViewport;
typedef std::vector<std::string> Strings;

// What reached the items' drawing and the viewport's meshes, in order, each
// with the pass bits of that moment.
Strings g_Trace;

std::string Step(const std::string& what, int passBits)
{
    char bits[8];
    snprintf(bits, sizeof(bits), "%02x", passBits);
    return what + ":" + bits;
}

int CurrentPassBits() { return GetEditorViewServices()->GetRenderPassBits(); }

class SceneItem : public CEditorItemBase
{
public:
    void DrawModel() override { g_Trace.push_back(Step("model" + Tag(), CurrentPassBits())); }
    void DrawSecondPass() override { g_Trace.push_back(Step("second" + Tag(), CurrentPassBits())); }
    void DrawThirdPass() override { g_Trace.push_back(Step("third" + Tag(), CurrentPassBits())); }
    void DrawStatusIcons() override { g_Trace.push_back(Step("icons" + Tag(), CurrentPassBits())); }
    bool AlwaysDrawModel() override { return true; }

private:
    std::string Tag() const { return std::to_string(GetVoxelPosition().x); }
};

class SceneViewport : public CaratViewport
{
public:
    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        g_Trace.push_back(Step("mesh" + std::to_string(renderName), m_nRenderPassBits));
        CaratViewport::DrawItemMesh(mesh, pickMesh, texture, colour, position, angles, renderName, itemId, sequence,
                                    cycle);
    }
    void SetVisibleSelection(bool on) { m_RenderSettings.visibleSelection = on; }
};

class Scene : public DrawTest
{
protected:
    void SetUp() override
    {
        g_EditorItemFactory.RegisterItemClass("sceneitem", &CEditorItemFactory::CreateItemOfClass<SceneItem>);
        DrawTest::SetUp();
        // Made and gone within the test, so that its item draw list is too.
        viewport.reset(new SceneViewport);
        g_InteractionState = INTERACTION_IDLE;
        editorworld::ResetChamber(IntVector3D(8, 8, 4));
        viewport->Look(QVector3D(4, 4, 2), 30.0f, 60.0f, 30.0f);
        viewport->SetGeometryDirty(false);
        g_Trace.clear();
    }
    void TearDown() override
    {
        Strings().swap(g_Trace);  // its memory too, before the leak check
        viewport.reset();
        DrawTest::TearDown();
    }

    SceneItem* AddSceneItem(const IntVector3D& voxel, const char* handle = "")
    {
        editorworld::ItemSpec spec;
        spec.itemClass = "sceneitem";
        spec.voxel = voxel;
        spec.movementHandle = handle;
        return static_cast<SceneItem*>(editorworld::AddItem(spec));
    }

    // The vertices of every draw of the pass, in order.
    std::vector<std::vector<QVector3D>> GeometryOf(int pass)
    {
        Render().ClearRecording();
        viewport->Draw3DScene(pass);
        std::vector<std::vector<QVector3D>> geometry;
        for (const standin::RecordedDraw& draw : Draws())
            geometry.push_back(drawtest::Positions(draw));
        return geometry;
    }

    Strings TraceOf(int pass)
    {
        g_Trace.clear();
        viewport->Draw3DScene(pass);
        return g_Trace;
    }

    std::unique_ptr<SceneViewport> viewport;
};

TEST_F(Scene, EachPassDrawsItsPhasesInOrderUnderTheirBits)
{
    SceneItem* item = AddSceneItem(IntVector3D(3, 3, 0), "HANDLE_4_DIRECTIONS");
    g_EditorItemFactory.SetCurrentItem(item);
    Select(IntVector3D(1, 1, 1), 2, IntVector3D(2, 2, 2), 5);
    // Handle (7) and corner knobs (5, 6): translucent, then ghost.
    const Strings handles0 = {Step("mesh7", 0x0A), Step("mesh5", 0x0A), Step("mesh6", 0x0A)};
    const Strings ghostHandles0 = {Step("mesh7", 0x0C), Step("mesh5", 0x0C), Step("mesh6", 0x0C)};
    const Strings picked = {Step("mesh7", 0x20), Step("mesh5", 0x20), Step("mesh6", 0x20)};
    struct Case
    {
        int pass;
        Strings trace;
    } const cases[] = {
        {RENDER_PASS_NORMAL,
         {Step("model3", 0x09), handles0[0], handles0[1], handles0[2], Step("second3", 0x0A), Step("third3", 0x0C),
          ghostHandles0[0], ghostHandles0[1], ghostHandles0[2], Step("icons3", 0x08)}},
        // Translucent and ghost loops find no phase bit outside the normal pass.
        {RENDER_PASS_GLOW, {Step("model3", 0x11), Step("icons3", 0x10)}},
        // Picking draws the handles in the opaque phase too.
        {RENDER_PASS_PICKING,
         {Step("model3", 0x21), Step("mesh7", 0x21), Step("mesh5", 0x21), Step("mesh6", 0x21), picked[0], picked[1],
          picked[2], picked[0], picked[1], picked[2], Step("icons3", 0x20)}},
        {RENDER_PASS_DEPTH_SHADOW, {Step("model3", 0x41), Step("icons3", 0x40)}},
        {RENDER_PASS_FLASHLIGHT, {Step("model3", 0x01), Step("icons3", 0x00)}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TraceOf(c.pass), c.trace) << "pass " << c.pass;
        EXPECT_EQ(viewport->GetRenderPassBits(), 0) << c.pass;
        EXPECT_EQ(viewport->GetRenderPassIndex(), -1) << c.pass;
    }

    // With the visible selection the normal view is the picking render.
    const Strings picking = TraceOf(RENDER_PASS_PICKING);
    viewport->SetVisibleSelection(true);
    EXPECT_EQ(TraceOf(RENDER_PASS_NORMAL), picking);
    EXPECT_EQ(TraceOf(RENDER_PASS_GLOW), (Strings{Step("model3", 0x11), Step("icons3", 0x10)}));
}

TEST_F(Scene, ItemsDrawFarthestFirstInEveryLoop)
{
    AddSceneItem(IntVector3D(1, 1, 0));
    AddSceneItem(IntVector3D(6, 6, 0));
    const QVector3D eye = viewport->GetMainCamera().m_Eye;
    const bool sixIsFarther = Vec3LengthSqr(eye - QVector3D(6.5f, 6.5f, 0.5f)) > Vec3LengthSqr(eye - QVector3D(1.5f, 1.5f, 0.5f));
    const std::string far = sixIsFarther ? "6" : "1", near = sixIsFarther ? "1" : "6";
    EXPECT_EQ(TraceOf(RENDER_PASS_NORMAL),
              (Strings{Step("model" + far, 0x09), Step("model" + near, 0x09), Step("second" + far, 0x0A),
                       Step("second" + near, 0x0A), Step("third" + far, 0x0C), Step("third" + near, 0x0C),
                       Step("icons" + far, 0x08), Step("icons" + near, 0x08)}));
}

bool SameGeometry(const std::vector<std::vector<QVector3D>>& a, const std::vector<std::vector<QVector3D>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t j = 0; j < a[i].size(); ++j)
            if (!coretest::NearlyEqual(a[i][j], b[i][j], 0.0f))
                return false;
    }
    return true;
}

TEST_F(Scene, DropShadowsOffRemoveOnlyTheShadow)
{
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            editorworld::SetSolid(IntVector3D(x, y, 0), true);
    viewport->SetGeometryDirty(true);
    AddSceneItem(IntVector3D(3, 3, 1));
    for (int pass = 0; pass < kRenderPassCount; ++pass)
    {
        viewport->Settings().dropShadows = true;
        const std::vector<std::vector<QVector3D>> with = GeometryOf(pass);
        viewport->Settings().dropShadows = false;
        const std::vector<std::vector<QVector3D>> without = GeometryOf(pass);
        if (pass != RENDER_PASS_NORMAL)
        {
            EXPECT_TRUE(SameGeometry(with, without)) << "no shadow in pass " << pass;
            continue;
        }
        // The shadow is the scene's first step: the rest follows unchanged.
        ASSERT_GT(with.size(), without.size());
        const std::vector<std::vector<QVector3D>> rest(with.end() - without.size(), with.end());
        EXPECT_TRUE(SameGeometry(rest, without));
    }
}

TEST_F(Scene, AGeometryChangeRebuildsTheChamberOnceBeforeTheNextPass)
{
    const IntVector3D floorVoxel(2, 2, 0);
    ASSERT_FALSE(Chamber().IsSurfaceFace(floorVoxel, 2)) << "the test chamber starts without cached faces";
    viewport->SetGeometryDirty(true);  // as toggling ambient floor marks it
    viewport->Draw3DScene(RENDER_PASS_NORMAL);
    EXPECT_FALSE(viewport->IsGeometryDirty());
    EXPECT_TRUE(Chamber().IsSurfaceFace(floorVoxel, 2));
    // Until marked again, the cached faces stay as they are.
    Chamber().CellAt(IntVector3D(2, 2, 1)).solid = true;
    viewport->Draw3DScene(RENDER_PASS_GLOW);
    EXPECT_TRUE(Chamber().IsSurfaceFace(floorVoxel, 2));
}

TEST_F(Scene, DebugInfoAddsConnectionPointsAndSurfaceNodes)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(3, 3, 0);
    spec.connectionPoints = 4;
    editorworld::AddItem(spec);
    g_VoxelTestChamber.UpdateVoxelCachedData();
    const size_t plain = GeometryOf(RENDER_PASS_NORMAL).size();
    viewport->Settings().debugInfo = true;
    EXPECT_GT(GeometryOf(RENDER_PASS_NORMAL).size(), plain);
}

TEST_F(Scene, TheBackgroundClearsToItsColour)
{
    viewport->BeginRenderPass(RENDER_PASS_NORMAL);
    viewport->DrawBackground();
    viewport->EndRenderPass();
    EXPECT_EQ(ImmDraw_State().m_ClearColor, (ColorRGBA{205, 208, 206, 255}));
}

}  // namespace
