// The scene order: which steps of the scene draw in each render pass, under
// which phase bits, in which order, and what the settings change of it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cellwright/core/voxelfacesurface.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/tests/handlestestutil.h"
#include "standin/keel/testcontrol.h"

namespace {

using handlestest::CaratViewport;
typedef std::vector<std::string> Strings;

// What reached the items' drawing and the viewport's meshes, in order, each
// with the pass bits of that moment.
Strings g_Trace;

// Joins a name and the pass bits into one string, so a whole scene can be compared as a list:
// Step("model3", 0x09) gives "model3:09". The bits are two hex digits padded with zero, so a step
// with no bits set reads ":00".
std::string Step(const std::string& what, int passBits)
{
    char bits[8];
    snprintf(bits, sizeof(bits), "%02x", passBits);
    return what + ":" + bits;
}

// Items hold no pointer to the viewport, so they ask the view services for the bits.
// SceneViewport::DrawItemMesh reads its own member instead, and the traces mix both sources, so
// the services must answer for the viewport that is drawing.
int CurrentPassBits() { return GetEditorViewServices()->GetRenderPassBits(); }

// Each override only writes to the trace and does not call the base class, so these items add no
// model geometry of their own to the recorded draws. What the trace shows is purely which hook the
// scene called, when, and under which bits.
class SceneItem : public CEditorItemBase
{
public:
    void DrawModel() override { g_Trace.push_back(Step("model" + Tag(), CurrentPassBits())); }
    void DrawSecondPass() override { g_Trace.push_back(Step("second" + Tag(), CurrentPassBits())); }
    void DrawThirdPass() override { g_Trace.push_back(Step("third" + Tag(), CurrentPassBits())); }
    void DrawStatusIcons() override { g_Trace.push_back(Step("icons" + Tag(), CurrentPassBits())); }
    bool AlwaysDrawModel() override { return true; }

private:
    // Names an item by the x of its voxel alone: one at (3, 3, 0) traces as "model3". Two items in
    // the same test need different x values, or their steps can't be told apart.
    std::string Tag() const { return std::to_string(GetVoxelPosition().x); }
};

// Watches two virtual calls of the viewport and passes both on to the base class, so picking and
// shading still work while they are observed.
class SceneViewport : public CaratViewport
{
public:
    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        // Traced by render name, not by mesh, because the name tells a handle from the two corner
        // knobs. It is written before the base call, so the trace keeps the order in which the
        // scene asked for the meshes.
        g_Trace.push_back(Step("mesh" + std::to_string(renderName), m_nRenderPassBits));
        CaratViewport::DrawItemMesh(mesh, pickMesh, texture, colour, position, angles, renderName, itemId, sequence,
                                    cycle);
    }
    void SetVisibleSelection(bool on) { m_RenderSettings.visibleSelection = on; }

    // Every corner shading the chamber cache asks for, with the draws
    // recorded by then.
    void ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2, int* c3) override
    {
        // Without a counter set, 0 is stored, which looks the same as "before any draw". A test
        // that reads these numbers must set drawsSoFar and then empty the list first.
        occlusionDrawsBefore.push_back(drawsSoFar ? drawsSoFar() : 0);
        CaratViewport::ComputeFaceCornerOcclusion(voxel, face, c0, c1, c2, c3);
    }
    std::function<size_t()> drawsSoFar;
    std::vector<size_t> occlusionDrawsBefore;
};

class Scene : public DrawTest
{
protected:
    void SetUp() override
    {
        // AddSceneItem and the catapult test ask for these class names and cast the result with
        // static_cast, which checks nothing. The name must therefore stay tied to exactly this
        // type.
        g_EditorItemFactory.RegisterItemClass("sceneitem", &CEditorItemFactory::CreateItemOfClass<SceneItem>);
        g_EditorItemFactory.RegisterItemClass("scenecatapult", &CEditorItemFactory::CreateItemOfClass<CItemCatapult>);
        DrawTest::SetUp();
        // Made and gone within the test, so that its item draw list is too.
        viewport.reset(new SceneViewport);
        g_InteractionState = INTERACTION_IDLE;
        editorworld::ResetChamber(IntVector3D(8, 8, 4));
        viewport->Look(QVector3D(4, 4, 2), 30.0f, 60.0f, 30.0f);
        // Resetting the chamber caches no faces, and with the mark cleared the first pass doesn't
        // build them either. Tests that need chamber faces set the mark themselves; the others see
        // a scene without them.
        viewport->SetGeometryDirty(false);
        g_Trace.clear();
    }
    void TearDown() override
    {
        Strings().swap(g_Trace);  // its memory too, before the leak check
        // The picking tests end with a drag state still in this global, so it is put back for
        // whichever test runs next.
        g_InteractionState = INTERACTION_IDLE;
        // A failed ASSERT leaves the test body at once, but TearDown still runs, so the clock is
        // restored here as well as in the test that changes it.
        keeltest::UseRealClock();
        viewport.reset();
        DrawTest::TearDown();
    }

    // The handle string decides whether the item gets a movement handle once it is the current
    // item. With the default empty string the traces hold only the item's own steps.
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
        // Dropping earlier draws makes the result describe this one pass. There is one inner list
        // per draw, so the outer size is also the number of draws, which the debug test uses as a
        // count.
        Render().ClearRecording();
        viewport->Draw3DScene(pass);
        std::vector<std::vector<QVector3D>> geometry;
        for (const standin::RecordedDraw& draw : Draws())
            geometry.push_back(drawtest::Positions(draw));
        return geometry;
    }

    // The first name of every hit at the point's pixel when the picking
    // pass of the scene is drawn in selection mode.
    std::set<uint32_t> PickedNamesAt(const QVector3D& point)
    {
        // A set, since the picking pass draws the handles in three phases and one handle can be
        // hit several times under the same name. Callers then get a count of 0 or 1. Hits with an
        // empty name stack are skipped because they have no first name to read.
        std::set<uint32_t> names;
        for (const handlestest::PickNames& hit : handlestest::PickPixel(
                 viewport->PixelOf(point), [&] { viewport->Draw3DScene(RENDER_PASS_PICKING); }))
            if (!hit.empty())
                names.insert(hit[0]);
        return names;
    }

    // Picks hit the handle row's meshes as boxes of that size.
    void PickableHandle(int row, const QVector3D& size)
    {
        // Model 0 is what an item without a model names: it hits nothing.
        if (modelCount == 0)
            editorworld::SetModelSize(editorworld::AddUnloadedModel(), QVector3D());
        const int model = editorworld::AddUnloadedModel();
        editorworld::SetModelSize(model, size);
        viewport->SetHandlePickModel(row, model);
        // Holds the last model index, not a tally. Its only use is to be nonzero after the first
        // call, so that the placeholder for model 0 is added just once.
        modelCount = model;
        viewport->drawMeshes = true;
    }

    // Returns a copy, so a trace kept by a test survives the clearing done by the next call.
    Strings TraceOf(int pass)
    {
        g_Trace.clear();
        viewport->Draw3DScene(pass);
        return g_Trace;
    }

    std::unique_ptr<SceneViewport> viewport;
    int modelCount = 0;
};

// The expected bits are a pass bit joined with a phase bit. The normal pass is 0x08 and the phases
// are 0x01 opaque, 0x02 translucent and 0x04 ghost, so a model in the normal pass traces as 0x08 |
// 0x01 = 0x09 and a ghost handle as 0x0C. The flashlight pass has no pass bit of its own, which
// leaves 0x01 for the model and 0x00 for the icons.
TEST_F(Scene, EachPassDrawsItsPhasesInOrderUnderTheirBits)
{
    SceneItem* item = AddSceneItem(IntVector3D(3, 3, 0), "HANDLE_4_DIRECTIONS");
    g_EditorItemFactory.SetCurrentItem(item);
    // This selection is a block, which is what brings up the corner knobs. A flat surface
    // selection would leave mesh5 and mesh6 out of every trace.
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
        // Bits of 0 don't prove that the pass has ended, since the flashlight pass draws its icons
        // under 0 as well. The index going back to -1 does.
        EXPECT_EQ(viewport->GetRenderPassIndex(), -1) << c.pass;
    }

    // With the visible selection the normal view is the picking render.
    const Strings picking = TraceOf(RENDER_PASS_PICKING);
    viewport->SetVisibleSelection(true);
    // The whole trace must match, bits included, so the normal view runs under 0x20 here and not
    // merely with the same steps. The glow pass after it shows that the setting leaves that pass
    // alone.
    EXPECT_EQ(TraceOf(RENDER_PASS_NORMAL), picking);
    EXPECT_EQ(TraceOf(RENDER_PASS_GLOW), (Strings{Step("model3", 0x11), Step("icons3", 0x10)}));
}

TEST_F(Scene, ItemsDrawFarthestFirstInEveryLoop)
{
    AddSceneItem(IntVector3D(1, 1, 0));
    AddSceneItem(IntVector3D(6, 6, 0));
    // The expected order is worked out from the actual camera, so the test still holds if the
    // fixture's view changes. Distances are taken to the voxel centres, hence the added 0.5, and
    // squared lengths are enough to compare them.
    const QVector3D eye = viewport->GetMainCamera().m_Eye;
    const bool sixIsFarther = Vec3LengthSqr(eye - QVector3D(6.5f, 6.5f, 0.5f)) > Vec3LengthSqr(eye - QVector3D(1.5f, 1.5f, 0.5f));
    const std::string far = sixIsFarther ? "6" : "1", near = sixIsFarther ? "1" : "6";
    // The same order is expected in all four loops, the opaque one included: both models, then
    // both second passes, and so on, never one item finished before the next begins.
    EXPECT_EQ(TraceOf(RENDER_PASS_NORMAL),
              (Strings{Step("model" + far, 0x09), Step("model" + near, 0x09), Step("second" + far, 0x0A),
                       Step("second" + near, 0x0A), Step("third" + far, 0x0C), Step("third" + near, 0x0C),
                       Step("icons" + far, 0x08), Step("icons" + near, 0x08)}));
}

// Draws and their vertices must agree in number, order and position, with a tolerance of zero. The
// size checks come first because the loops index both lists with one counter.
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
    // The item at height 1 needs a floor beneath it to cast a shadow on. The slab only becomes
    // drawable faces once the cache is rebuilt, so the geometry is marked and the first pass of
    // the loop does it.
    editorworld::SetFloorSlab(8, 8);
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
        // Takes as many draws from the end as the scene has without the shadow: with 5 draws
        // against 4, the comparison starts at the second. The fatal ASSERT before it keeps the
        // iterator from going in front of the list.
        const std::vector<std::vector<QVector3D>> rest(with.end() - without.size(), with.end());
        EXPECT_TRUE(SameGeometry(rest, without));
    }
}

TEST_F(Scene, AGeometryChangeRebuildsTheChamberOnceBeforeTheNextPass)
{
    const IntVector3D floorVoxel(2, 2, 0);
    // Without this check, the later EXPECT_TRUE on the same face could pass without the scene
    // having rebuilt anything.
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

TEST_F(Scene, TogglingAmbientFloorRebuildsTheCacheOnceBeforeTheNextPass)
{
    // A floor voxel in a corner of walls: its floor face is shaded.
    const IntVector3D floor(1, 1, 0);
    editorworld::SetSolid(IntVector3D(0, 1, 0), true);
    editorworld::SetSolid(IntVector3D(1, 0, 0), true);
    viewport->SetGeometryDirty(true);
    viewport->Draw3DScene(RENDER_PASS_NORMAL);
    auto floorCodes = [&] {
        std::vector<int> codes(4);
        Chamber().GetFaceEdgeCodes(floor, 2, codes[0], codes[1], codes[2], codes[3]);
        return codes;
    };
    // The codes run around the face. The corner where both walls meet has 2, its two neighbours
    // touch one wall each and have 1, and the open corner opposite has 0. This proves there is
    // shading for the toggle to remove.
    ASSERT_EQ(floorCodes(), (std::vector<int>{2, 1, 0, 1}));
    // Counts the cached faces of the whole 8 by 8 by 4 chamber. The setting changes their shading
    // but not which faces exist, so the rebuild must shade exactly this many.
    size_t faces = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 4; ++z)
                for (int face = 0; face < kOrientationCount; ++face)
                    faces += Chamber().IsSurfaceFace(IntVector3D(x, y, z), face) ? 1 : 0;

    // What the toggle command does.
    viewport->Settings().ambientFloor = false;
    viewport->SetGeometryDirty(true);
    viewport->drawsSoFar = [this] { return Draws().size(); };
    // The first draw above also shaded every face and stored 0 for each, as no counter was set
    // then. Left in, those entries would double the totals checked below.
    viewport->occlusionDrawsBefore.clear();
    for (int pass : {RENDER_PASS_NORMAL, RENDER_PASS_GLOW, RENDER_PASS_PICKING, RENDER_PASS_NORMAL})
    {
        // Clearing before each pass makes the counter start at 0, so a stored 0 means the shading
        // came before that pass drew anything.
        Render().ClearRecording();
        viewport->Draw3DScene(pass);
    }
    EXPECT_EQ(floorCodes(), (std::vector<int>{0, 0, 0, 0}));
    // Four passes ran, the normal one twice. A rebuild in each would give four times this number.
    EXPECT_EQ(viewport->occlusionDrawsBefore.size(), faces) << "every face shaded once, in the first pass only";
    EXPECT_EQ(std::count(viewport->occlusionDrawsBefore.begin(), viewport->occlusionDrawsBefore.end(), 0u),
              std::ptrdiff_t(faces))
        << "before the pass draws anything";
    viewport->drawsSoFar = nullptr;
}

TEST_F(Scene, DebugInfoAddsConnectionPointsAndSurfaceNodes)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(3, 3, 0);
    spec.connectionPoints = 4;
    CEditorItemBase* first = editorworld::AddItem(spec);
    spec.voxel = IntVector3D(6, 5, 0);
    CEditorItemBase* second = editorworld::AddItem(spec);
    g_VoxelTestChamber.UpdateVoxelCachedData();
    const size_t plain = GeometryOf(RENDER_PASS_NORMAL).size();
    viewport->Settings().debugInfo = true;
    // Only a first check that the setting adds draws at all; where they go and what they are is
    // compared below.
    EXPECT_GT(GeometryOf(RENDER_PASS_NORMAL).size(), plain);

    // A built wall graph with one node a route search expanded.
    keeltest::UseManualClock(10.0);
    Chamber().MarkGeometryChanged();
    Chamber().UpdateSurfaceCache();
    Chamber().UpdateSurfaceCache();
    keeltest::UseRealClock();
    SurfacePathNode_t& node = Chamber().GetFaceSurface(IntVector3D(1, 1, 0), 2)->rows[0][0];
    node.closed = true;
    node.arrival = 0;

    // The debug drawing as the scene must make it: the items' connection
    // points farthest first, then the nodes.
    const QVector3D eye = viewport->GetMainCamera().m_Eye;
    const bool secondIsFarther =
        Vec3LengthSqr(eye - QVector3D(6.5f, 5.5f, 0.5f)) > Vec3LengthSqr(eye - QVector3D(3.5f, 3.5f, 0.5f));
    Render().ClearRecording();
    // The reference is drawn by hand inside a real pass, so the debug code runs under the normal
    // pass's bits as it does within the scene.
    viewport->BeginRenderPass(RENDER_PASS_NORMAL);
    (secondIsFarther ? second : first)->DrawConnectionPoints();
    const size_t fartherDraws = Draws().size();
    (secondIsFarther ? first : second)->DrawConnectionPoints();
    const size_t itemDraws = Draws().size();
    Chamber().DrawSurfaceNodeDebug();
    viewport->EndRenderPass();
    // Each part must have added at least one draw. If one had drawn nothing, the comparison below
    // would still pass while checking less than it claims.
    ASSERT_GT(fartherDraws, 0u);
    ASSERT_GT(itemDraws, fartherDraws);
    ASSERT_GT(Draws().size(), itemDraws);
    std::vector<std::vector<QVector3D>> debug;
    for (const standin::RecordedDraw& draw : Draws())
        debug.push_back(drawtest::Positions(draw));

    typedef std::vector<std::vector<QVector3D>> Geometry;
    for (int pass = 0; pass < kRenderPassCount; ++pass)
    {
        viewport->Settings().debugInfo = false;
        const Geometry without = GeometryOf(pass);
        viewport->Settings().debugInfo = true;
        const Geometry with = GeometryOf(pass);
        if (pass != RENDER_PASS_NORMAL)
        {
            EXPECT_TRUE(SameGeometry(with, without)) << "no debug drawing in pass " << pass;
            continue;
        }
        // The debug drawing is inserted whole into the rest.
        ASSERT_EQ(with.size(), without.size() + debug.size());
        // Finds the first draw where the two scenes part. If the plain scene is A B C D and the
        // debug drawing X Y, then A B X Y C D stops at 2; the next two draws must be X Y and the
        // rest C D.
        size_t at = 0;
        while (at < without.size() && SameGeometry(Geometry(with.begin() + at, with.begin() + at + 1),
                                                   Geometry(without.begin() + at, without.begin() + at + 1)))
            ++at;
        EXPECT_TRUE(SameGeometry(Geometry(with.begin() + at, with.begin() + at + debug.size()), debug));
        EXPECT_TRUE(SameGeometry(Geometry(with.begin() + at + debug.size(), with.end()),
                                 Geometry(without.begin() + at, without.end())));
    }
}

// Knobs are looked for at the same kind of spot in every case, also where none should be. A
// missing name then means the knob was not drawn, not that the wrong pixel was tried.
TEST_F(Scene, PickingTheSceneFindsTheCornerKnobsOnlyWhereTheyAreShown)
{
    PickableHandle(HANDLE_MESH_GRIP_RESIZE, QVector3D(0.3f, 0.3f, 0.3f));
    struct Case
    {
        const char* name;
        bool surface;
        int state;
        bool knobs;
    } const cases[] = {
        {"a block", false, INTERACTION_IDLE, true},
        {"a surface", true, INTERACTION_IDLE, false},
        {"a handle drag", false, INTERACTION_HANDLE_DRAG, false},
        {"a carat drag", false, INTERACTION_CARAT_DRAG, false},
    };
    for (const Case& c : cases)
    {
        if (c.surface)
            Select(IntVector3D(1, 2, 0), 2, IntVector3D(3, 4, 0), 2);
        else
            Select(IntVector3D(1, 2, 0), 2, IntVector3D(3, 4, 1), 5);
        g_InteractionState = c.state;
        // Where the knobs stand for a block of that extent.
        const CVoxelSelection& selection = Chamber().GetSelection();
        // Knobs sit 0.05 outside the corners. The maximum is a voxel's index, so reaching its far
        // side takes one more unit: for the block from (1, 2, 0) to (3, 4, 1) the knobs are at
        // (0.95, 1.95, -0.05) and (4.05, 5.05, 2.05).
        const QVector3D minsKnob = ToQVector3D(selection.GetMins()) - QVector3D(0.05f, 0.05f, 0.05f);
        const QVector3D maxsKnob = ToQVector3D(selection.GetMaxs()) + QVector3D(1.05f, 1.05f, 1.05f);
        const std::set<uint32_t> atMins = PickedNamesAt(minsKnob), atMaxs = PickedNamesAt(maxsKnob);
        EXPECT_EQ(atMins.count(RENDER_NAME_HANDLE_CARAT_MINS), c.knobs ? 1u : 0u) << c.name;
        EXPECT_EQ(atMaxs.count(RENDER_NAME_HANDLE_CARAT_MAXS), c.knobs ? 1u : 0u) << c.name;
        // Checks that neither knob answers with the other's name, which would make a drag move the
        // opposite corner.
        EXPECT_EQ(atMins.count(RENDER_NAME_HANDLE_CARAT_MAXS), 0u) << c.name;
        EXPECT_EQ(atMaxs.count(RENDER_NAME_HANDLE_CARAT_MINS), 0u) << c.name;
    }
}

TEST_F(Scene, PickingTheSceneFindsTheCatapultSphereAtTheApex)
{
    PickableHandle(HANDLE_MESH_GRIP_SPHERE, QVector3D(0.4f, 0.4f, 0.4f));
    editorworld::ItemSpec spec;
    spec.itemClass = "scenecatapult";
    spec.voxel = IntVector3D(1, 1, 0);
    // Launched from (1.5, 1.5, 0) to (6.5, 6.5, 0) at this speed, the flight
    // tops out at (4, 4, 3).
    spec.properties = {{ITEM_PROPERTY_CATAPULT_SPEED, "400"}};
    CItemCatapult* catapult = static_cast<CItemCatapult*>(editorworld::AddItem(spec));
    SceneItem* target = AddSceneItem(IntVector3D(6, 6, 0), "HANDLE_CATAPULT");
    // The handle belongs to the target, which is the current item, but the sphere stands on the
    // flight of the catapult linked to it. Without the connection there is no flight to place it
    // on.
    editorworld::Connect(catapult, target, CONNECTION_CATAPULT_TARGET);
    const QVector3D apex(4.0f, 4.0f, 3.0f);
    // Fatal, because all the picks below aim at this fixed point. With another flight they would
    // miss for a reason that has nothing to do with the interaction state.
    ASSERT_TRUE(coretest::NearlyEqual(catapult->GetTrajectoryApex(), apex, 1e-4f));
    g_EditorItemFactory.SetCurrentItem(target);
    struct Case
    {
        int state;
        bool sphere;
    } const cases[] = {
        {INTERACTION_HANDLE_DRAG, true},
        {INTERACTION_IDLE, true},
        {INTERACTION_ITEM_DRAG, false},
    };
    for (const Case& c : cases)
    {
        g_InteractionState = c.state;
        EXPECT_EQ(PickedNamesAt(apex).count(RENDER_NAME_HANDLE_DIR), c.sphere ? 1u : 0u) << c.state;
    }
    // The loop ends in the item drag, where the sphere isn't drawn. It has to be visible again, or
    // the miss beside it would prove nothing.
    g_InteractionState = INTERACTION_HANDLE_DRAG;
    // Moving along the camera's right vector shifts the point sideways on the screen. A shift in
    // depth could land on the same pixel and still hit the sphere.
    const QVector3D beside = apex + viewport->GetMainCamera().m_Right * 0.5f;
    EXPECT_EQ(PickedNamesAt(beside).count(RENDER_NAME_HANDLE_DIR), 0u) << "beside the sphere";
}

TEST_F(Scene, TheBackgroundClearsToItsColour)
{
    // The background is drawn alone within a pass, without the rest of the scene. The clear colour
    // stays in the drawing state after the pass ends, so it can be read afterwards.
    viewport->BeginRenderPass(RENDER_PASS_NORMAL);
    viewport->DrawBackground();
    viewport->EndRenderPass();
    EXPECT_EQ(ImmDraw_State().m_ClearColor, (ColorRGBA{205, 208, 206, 255}));
}

}  // namespace
