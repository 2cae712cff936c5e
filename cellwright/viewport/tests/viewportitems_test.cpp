/*
 * Draws item meshes, the palette ghost, the soft drop shadow and the background disc through a
 * viewport under test and checks what the recording renderer received. Each fixture builds a fresh
 * viewport on top of DrawTest. A test chooses the pass bits, clears the recording, makes one draw
 * call and reads back the vertices, names, matrices and draw state. Clearing empties the recorded
 * draws but not the list of model renders, so the tests look at that list's last entry or count
 * from its earlier size.
 */
#include <math.h>

#include <algorithm>
#include <map>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

using drawtest::UnpackColor;

class ItemMeshes : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        view = std::make_unique<ViewportUnderTest>();
        editorworld::AddUnloadedModel();  // model 0 stays unused
        // The tests expect mesh 1 to render as this model and mesh 2 as the pick model, and
        // DrawLamp passes the literals 1 and 2, so the order of the three adds matters.
        model = editorworld::AddUnloadedModel();
        pickModel = editorworld::AddUnloadedModel();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order, so that the view is destroyed while what DrawTest set up
        // still stands.
        view.reset();
        DrawTest::TearDown();
    }

    // Clears the recording before it draws, so that Draws() afterwards holds this call alone. The
    // position has fractions and a negative z on purpose: they show how the voxel names are
    // rounded and where the mesh is placed.
    void DrawLamp(int passBits)
    {
        view->SetRenderPassBits(passBits);
        Render().ClearRecording();
        view->DrawItemMesh(1, 2, 0, kColour, QVector3D(2.5f, 3.0f, -0.2f), IntVector3D(0, 90, 0), RENDER_NAME_MODEL,
                           kItemId, 3, 0.0f);
    }

    static constexpr ColorRGBA kColour = {10, 20, 30, 255};
    static constexpr int kItemId = 77;
    std::unique_ptr<ViewportUnderTest> view;
    int model = 0;
    int pickModel = 0;
};

TEST_F(ItemMeshes, PickingDrawsThePickModelUnderTheItemsNames)
{
    ImmDraw_RenderMode(IMMDRAW_SELECT);
    ImmDraw_InitNames();
    // Gives the name stack one entry for the draw to overwrite: afterwards the stack holds
    // RENDER_NAME_MODEL in place of this 0, and the names pushed on top of it are gone.
    ImmDraw_PushName(0);
    const size_t rendersBefore = editorworld::ModelRenders().size();
    DrawLamp(PASS_BIT_OPAQUE | PASS_BIT_PICKING);
    ASSERT_EQ(editorworld::ModelRenders().size(), rendersBefore + 1);
    EXPECT_EQ(editorworld::ModelRenders().back().modelIndex, pickModel);
    EXPECT_FALSE(editorworld::ModelRenders().back().wireframe);
    EXPECT_EQ(editorworld::ModelRenders().back().sequence, 3);
    // The names are the render name, the item id, the voxel, a zero offset and all ones for no
    // face override. A z of -0.2 gives voxel 0, where rounding down would give -1.
    ASSERT_EQ(Draws().size(), 1u);
    // The position (2.5, 3.0, -0.2) is cut toward zero.
    EXPECT_EQ(Draws()[0].names, (std::vector<uint32_t>{RENDER_NAME_MODEL, kItemId, 2, 3, 0, 0, 0xFFFFFFFFu}));
    EXPECT_EQ(Render().NameStack(), (std::vector<uint32_t>{RENDER_NAME_MODEL})) << "the six names are popped";
    ImmDraw_RenderMode(IMMDRAW_RENDER);
}

TEST_F(ItemMeshes, ModelIsPlacedAtItsVoxelCentreAndLeavesTheViewMatrixCurrent)
{
    // Read before the draw, so that the check for a balanced stack does not depend on how deep it
    // was at the start.
    const int modelDepth = Render().StackDepth(HOST_MATRIX_MODEL);
    DrawLamp(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    ASSERT_EQ(Draws().size(), 1u);
    // Turned 90 degrees about z, then moved to the position + 0.5: the box's
    // +x corner lands on +y of the centre.
    const standin::Matrix& m = Draws()[0].model;
    // The matrix is stored by rows, so the translation sits at 3, 7 and 11: 2.5 + 0.5 = 3.0, 3.0 +
    // 0.5 = 3.5 and -0.2 + 0.5 = 0.3. Element 4 is the y part of the turned x axis.
    EXPECT_NEAR(m[3], 3.0f, 1e-5f);
    EXPECT_NEAR(m[7], 3.5f, 1e-5f);
    EXPECT_NEAR(m[11], 0.3f, 1e-5f);
    EXPECT_NEAR(m[4], 1.0f, 1e-5f) << "x turned onto y";
    EXPECT_EQ(UnpackColor(Draws()[0].vertices[0].color), kColour);
    EXPECT_EQ(Render().StackDepth(HOST_MATRIX_MODEL), modelDepth) << "the model matrix is popped";
    EXPECT_EQ(ImmDraw_State().m_nMatrixMode, IMMDRAW_MATRIX_VIEW);
    EXPECT_FALSE(ImmDraw_State().m_bTexturing);
}

TEST_F(ItemMeshes, SelectionMeshesShowARedPickModelFirstInTheNormalPassOnly)
{
    struct Case
    {
        const char* name;
        bool selectionMeshes;
        int passBits;
        // Model indices in the order they must be drawn, so a case fails on a wrong order as well
        // as on a missing or extra mesh.
        std::vector<int> models;
    } const cases[] = {
        {"normal pass", false, PASS_BIT_OPAQUE | PASS_BIT_NORMAL, {model}},
        {"with selection meshes", true, PASS_BIT_OPAQUE | PASS_BIT_NORMAL, {pickModel, model}},
        {"glow pass", true, PASS_BIT_OPAQUE | PASS_BIT_GLOW, {model}},
        {"picking pass", true, PASS_BIT_OPAQUE | PASS_BIT_PICKING, {pickModel}},
    };
    for (const Case& c : cases)
    {
        view->Settings().drawSelectionMeshes = c.selectionMeshes;
        // Model renders pile up over the cases; those of this case are the entries from here on.
        const size_t before = editorworld::ModelRenders().size();
        DrawLamp(c.passBits);
        std::vector<int> drawn;
        for (size_t i = before; i < editorworld::ModelRenders().size(); ++i)
            drawn.push_back(editorworld::ModelRenders()[i].modelIndex);
        EXPECT_EQ(drawn, c.models) << c.name;
        // In the case with two renders the first is the red wireframe and the second the item
        // itself, which must keep its own colour and stay solid.
        if (c.models.size() == 2)
        {
            const editorworld::ModelRender& red = editorworld::ModelRenders()[before];
            EXPECT_EQ(red.colour, (ColorRGBA{255, 0, 0, 255})) << c.name;
            EXPECT_TRUE(red.wireframe) << c.name;
            EXPECT_EQ(editorworld::ModelRenders()[before + 1].colour, kColour) << c.name;
            EXPECT_FALSE(editorworld::ModelRenders()[before + 1].wireframe) << c.name;
        }
    }
}

TEST_F(ItemMeshes, DragGuidesAreAllowedWhileBackFacesArePickable)
{
    EXPECT_FALSE(view->AreDragGuidesAllowed());
    view->SetAltHeld(true);
    EXPECT_TRUE(view->AreDragGuidesAllowed());
    view->SetAltHeld(false);
    // Alt is released first, so here the mask alone has to allow the guides.
    view->SetBackfacePickMask(1 << 5);
    EXPECT_TRUE(view->AreDragGuidesAllowed());
}

// ---- The palette ghost -------------------------------------------------------------------------

TEST_F(ItemMeshes, PaletteGhostHangsBetween15And65UnitsInFrontOfTheEyeByZoom)
{
    view->Palette().cursorGhost.model = 1;
    view->Palette().ghostPulse = 0.5f;
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    const ScreenPoint centre{320, 240};
    for (float distance : {view->GetMinDistance(), view->GetMaxDistance()})
    {
        view->Aim(QVector3D(4, 3, 2), 30.0f, 20.0f, distance);
        Render().ClearRecording();
        view->DrawPaletteGhost(1, 0, centre);
        ASSERT_EQ(Draws().size(), 1u);
        const CEditorCamera& camera = view->GetMainCamera();
        // The exact comparison works because distance was taken from the same getter in the loop
        // header. The nearest camera puts the ghost 15 units away, the farthest 65.
        const float depth = distance == view->GetMinDistance() ? 15.0f : 65.0f;
        // The pointer is at the centre of the view, so the ghost lies on the camera's forward axis
        // and the expected place needs no unprojection. The half unit is added to z alone.
        const QVector3D expected = camera.m_Eye + camera.m_Forward * depth + QVector3D(0, 0, 0.5f);
        const standin::Matrix& m = Draws()[0].model;
        EXPECT_NEAR(m[3], expected.x, 1e-3f) << distance;
        EXPECT_NEAR(m[7], expected.y, 1e-3f) << distance;
        EXPECT_NEAR(m[11], expected.z, 1e-3f) << distance;
        // Alpha trunc(98 x 0.5 + 157).
        EXPECT_EQ(editorworld::ModelRenders().back().colour, (ColorRGBA{255, 247, 219, 206}));
    }
    EXPECT_EQ(ImmDraw_State().m_nMatrixMode, IMMDRAW_MATRIX_VIEW);

    // A model of 0 stands for no ghost, so the same call must now draw nothing.
    view->Palette().cursorGhost.model = 0;
    Render().ClearRecording();
    view->DrawPaletteGhost(1, 0, centre);
    EXPECT_TRUE(Draws().empty()) << "no ghost without a cursor ghost model";
}

// ---- The drop shadow ---------------------------------------------------------------------------

class DropShadow : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        view = std::make_unique<ViewportUnderTest>();
        view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    }

    void TearDown() override
    {
        view.reset();
        DrawTest::TearDown();
    }

    // A 5 x 5 chamber of the height, solid but for the open voxels.
    static void SolidChamber(int height, const std::vector<IntVector3D>& open)
    {
        // The chamber is filled first and the open voxels are carved out afterwards, so the open
        // list wins. The box ends at the last voxel, 4 and height - 1, not at the size.
        editorworld::ResetChamber(IntVector3D(5, 5, height));
        ForEachVoxelInBox(IntVector3D(), IntVector3D(4, 4, height - 1),
                          [](const IntVector3D& voxel) { g_VoxelTestChamber.SetSolid(voxel, true); });
        for (const IntVector3D& voxel : open)
            g_VoxelTestChamber.SetSolid(voxel, false);
    }

    // Summed over the layers: the alpha of every quad corner at a grid point.
    std::map<std::pair<int, int>, int> AlphaByPoint()
    {
        // Corners with alpha 0 get an entry too, so at() finds them and a test can tell an
        // unshaded corner from one that was never drawn. A corner shared by four quads is added
        // four times per layer.
        std::map<std::pair<int, int>, int> alphas;
        for (const standin::RecordedDraw& draw : Draws())
            for (const standin::RecordedVertex& v : draw.vertices)
                alphas[{int(lroundf(v.position[0])), int(lroundf(v.position[1]))}] += UnpackColor(v.color).a;
        return alphas;
    }

    std::unique_ptr<ViewportUnderTest> view;
};

TEST_F(DropShadow, ColumnsSolidUpToTheEighthLayerCastNone)
{
    // Voxels 0 to 7 of the column stay solid and the opening starts at z 8, just above the eight
    // layers that count.
    SolidChamber(10, {IntVector3D(2, 2, 8), IntVector3D(2, 2, 9)});
    view->DrawDropShadowsSoft();
    // The absence of a shadow shows as alpha 0, not as missing quads: the layers are drawn in
    // full, 7 x 7 quads for the 5 x 5 chamber, which leaves a margin of one quad all round.
    ASSERT_EQ(Draws().size(), 8u) << "eight layers";
    for (const standin::RecordedDraw& draw : Draws())
    {
        EXPECT_EQ(draw.vertices.size(), size_t(7 * 7 * 4)) << "(size + 2) squared quads";
        EXPECT_FALSE(draw.depthWrite);
        for (const standin::RecordedVertex& v : draw.vertices)
            EXPECT_EQ(UnpackColor(v.color).a, 0);
    }
    EXPECT_TRUE(ImmDraw_State().m_bDepthWrite);
}

TEST_F(DropShadow, AnOpenColumnCastsAFeatheredFootprintOfEveryLayer)
{
    SolidChamber(4, {IntVector3D(2, 2, 0)});
    view->DrawDropShadowsSoft();
    ASSERT_EQ(Draws().size(), 8u);
    // These add up to 78, the total that the sums over the layers below rely on.
    const int layerAlphas[8] = {18, 15, 13, 11, 9, 6, 4, 2};  // layers 8 .. 1
    for (int i = 0; i < 8; ++i)
    {
        const standin::RecordedDraw& draw = Draws()[size_t(i)];
        // The layers are drawn from the lowest up: the first is layer 8 at -1 - 8 x 0.025 = -1.2,
        // the last is layer 1 at -1.025.
        EXPECT_NEAR(draw.vertices[0].position[2], -1.0f - float(8 - i) * 0.025f, 1e-6f);
        int darkest = 0;
        for (const standin::RecordedVertex& v : draw.vertices)
            darkest = std::max<int>(darkest, UnpackColor(v.color).a);
        EXPECT_EQ(darkest, layerAlphas[i]) << "layer " << 8 - i;
    }

    // Each layer darkens the nine quads of the 3 x 3 footprint: the
    // column's own quad whole, and its eight neighbours at the corners they
    // share with it, so that the shadow fades out over one voxel.
    for (const standin::RecordedDraw& draw : Draws())
    {
        int touched = 0, whole = 0;
        for (size_t q = 0; q + 4 <= draw.vertices.size(); q += 4)
        {
            int dark = 0;
            for (size_t k = 0; k < 4; ++k)
                dark += UnpackColor(draw.vertices[q + k].color).a > 0 ? 1 : 0;
            touched += dark > 0 ? 1 : 0;
            whole += dark == 4 ? 1 : 0;
        }
        EXPECT_EQ(touched, 9);
        EXPECT_EQ(whole, 1);
    }
    // Summed over the layers each corner of the column's cell has alpha 78,
    // at each of the four quads that meet there; nothing else is dark.
    const std::map<std::pair<int, int>, int> alphas = AlphaByPoint();
    for (const auto& point : alphas)
    {
        // The open column (2, 2) spans 2 to 3 on both axes. Each of its corners sums to 4 x 78 =
        // 312 and all other grid points to 0.
        const bool columnCorner = (point.first.first == 2 || point.first.first == 3) &&
                                  (point.first.second == 2 || point.first.second == 3);
        EXPECT_EQ(point.second, columnCorner ? 4 * 78 : 0) << point.first.first << ", " << point.first.second;
    }
}

TEST_F(DropShadow, EachDrawFollowsTheColumnsAsTheyStandThen)
{
    SolidChamber(4, {IntVector3D(2, 2, 0)});
    view->DrawDropShadowsSoft();
    const std::map<std::pair<int, int>, int> first = AlphaByPoint();
    Render().ClearRecording();
    view->DrawDropShadowsSoft();
    // A second draw with nothing changed must give the same alphas, so no darkness is carried over
    // from one draw to the next.
    EXPECT_EQ(AlphaByPoint(), first);

    // The column moves with no cache rebuild between: the shadow moves too.
    g_VoxelTestChamber.SetSolid(IntVector3D(2, 2, 0), true);
    g_VoxelTestChamber.SetSolid(IntVector3D(0, 0, 0), false);
    Render().ClearRecording();
    view->DrawDropShadowsSoft();
    const std::map<std::pair<int, int>, int> moved = AlphaByPoint();
    // Even the chamber's outermost corner is met by four quads, because the grid reaches one quad
    // past the walls.
    EXPECT_EQ(moved.at({0, 0}), 4 * 78);
    EXPECT_EQ(moved.at({2, 2}), 0);

    // A wider chamber: one more row of quads.
    editorworld::ResetChamber(IntVector3D(6, 5, 4));
    Render().ClearRecording();
    view->DrawDropShadowsSoft();
    ASSERT_EQ(Draws().size(), 8u);
    EXPECT_EQ(Draws()[0].vertices.size(), size_t(8 * 7 * 4));
}

TEST_F(DropShadow, OnlyTheNormalPassDrawsIt)
{
    // The same chamber casts a shadow in the tests above, so an empty result here comes from the
    // pass bits.
    SolidChamber(4, {IntVector3D(2, 2, 0)});
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_PICKING);
    view->DrawDropShadowsSoft();
    EXPECT_TRUE(Draws().empty());
}

// ---- The background disc -----------------------------------------------------------------------

TEST_F(ItemMeshes, BackgroundDiscFillsTheWidgetsWidthBehindTheScene)
{
    const int viewDepth = Render().StackDepth(HOST_MATRIX_VIEW);
    view->resizeGL(1280, 480);
    view->UpdateFrame();
    Render().ClearRecording();
    view->DrawBackgroundDisc();
    ASSERT_EQ(Draws().size(), 1u);
    const standin::RecordedDraw& disc = Draws()[0];
    ASSERT_EQ(disc.vertices.size(), 36u * 3u);
    EXPECT_FALSE(disc.depthWrite);
    EXPECT_NEAR(disc.view[11], -25.0f, 1e-6f);
    // The base radius is widened by the aspect ratio: 3.7505 x 1280 / 480 is about 10.0. The 36
    // triangles each start at the centre, followed by two rim vertices, so vertex 1 is the first
    // rim point.
    const float radius = 3.7505f * 1280.0f / 480.0f;
    for (size_t i = 0; i < disc.vertices.size(); i += 3)
    {
        EXPECT_EQ(UnpackColor(disc.vertices[i].color), (ColorRGBA{229, 233, 230, 255}));
        EXPECT_EQ(UnpackColor(disc.vertices[i + 1].color), (ColorRGBA{205, 208, 206, 255}));
        const standin::RecordedVertex& rim = disc.vertices[i + 2];
        EXPECT_NEAR(hypotf(rim.position[0], rim.position[1]), radius, 1e-4f);
    }
    EXPECT_NEAR(disc.vertices[1].position[0], radius, 1e-4f) << "starting at angle 0";

    // 300 / 480 is 0.625, which would shrink the disc; the factor is held at 1 and the base radius
    // stays.
    view->resizeGL(300, 480);
    view->UpdateFrame();
    Render().ClearRecording();
    view->DrawBackgroundDisc();
    EXPECT_NEAR(Draws()[0].vertices[1].position[0], 3.7505f, 1e-5f) << "never narrower than its base radius";
    EXPECT_EQ(Render().StackDepth(HOST_MATRIX_VIEW), viewDepth);
}

}  // namespace
