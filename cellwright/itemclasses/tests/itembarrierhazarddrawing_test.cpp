// The hazard field in the view: the field's fill, edges, start mark and end
// caps by state, the emitter models at the column ends, the guide between
// the far ends, and nothing in the picking pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/itemtables.h"

namespace {

const IntVector3D kFloor(0, 0, 1);

// Colours are compared exactly, alpha included. The fill and the end cap share red, green and blue
// and differ only in alpha, 24 against 75, so a change to either alpha in the drawing code moves
// draws out of the counts below.
constexpr ColorRGBA kFill = {58, 164, 240, 24};
constexpr ColorRGBA kThinEdge = {193, 240, 255, 60};
constexpr ColorRGBA kWideEdge = {59, 102, 139, 30};
constexpr ColorRGBA kEndCap = {58, 164, 240, 75};
constexpr ColorRGBA kStartMarkNear = {58, 141, 204, 180};
constexpr ColorRGBA kDisabledEdge = {132, 147, 174, 128};
constexpr ColorRGBA kLaserDisabledEdgeHighlighted = {255, 156, 172, 240};
constexpr ColorRGBA kWideGuide = {97, 190, 237, 115};
constexpr ColorRGBA kThinGuide = {224, 239, 246, 225};
constexpr ColorRGBA kOverlayGuide = {178, 216, 234, 70};

// The one colour every vertex of the draw has, or white with alpha 0 when
// they differ.
ColorRGBA ColourOf(const standin::RecordedDraw& draw)
{
    // An empty draw gives the same result as a mixed one, so neither matches any of the colours
    // the tests ask for, all of which have a non-zero alpha.
    if (draw.vertices.empty())
        return ColorRGBA{255, 255, 255, 0};
    const uint32_t first = draw.vertices[0].color;
    for (const standin::RecordedVertex& v : draw.vertices)
        if (v.color != first)
            return ColorRGBA{255, 255, 255, 0};
    return drawtest::UnpackColor(first);
}

// Joins the hazard field helpers to the recording draw fixture. Tests build a field, call Redraw
// and then inspect two separate records: Draws() for immediate geometry and
// editorworld::ItemMeshDraws() for models.
class HazardDrawing : public HazardFieldTest<DrawTest>
{
protected:
    void SetUp() override
    {
        // The base set-up runs first so that the camera and pass bits chosen here are the ones
        // left in force when a test starts.
        HazardFieldTest::SetUp();
        // In front of the field plane of a floor field facing +x.
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(-6, 3, 2);
        camera.forward = QVector3D(1, 0, 0);
        editorworld::SetRenderCamera(camera);
        // The default is an ordinary visible pass. The picking tests replace these bits after
        // creating their field.
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    }

    // The draws whose vertices all have the colour.
    std::vector<standin::RecordedDraw> DrawsIn(const ColorRGBA& colour)
    {
        // The result holds copies in draw order, so it survives the next Redraw and index 0 is the
        // first such draw made. A draw with blended vertex colours is never found this way and has
        // to be searched vertex by vertex.
        std::vector<standin::RecordedDraw> found;
        for (const standin::RecordedDraw& draw : Draws())
            if (ColourOf(draw) == colour)
                found.push_back(draw);
        return found;
    }

    // Draws one pass of the hazard by itself. Both records are cleared first, so counts taken
    // afterwards belong to this call alone and not to an earlier pass or to work done while the
    // field was created.
    void Redraw(CItemBarrierHazard* hazard, bool thirdPass = false)
    {
        Render().ClearRecording();
        editorworld::ClearItemDrawing();
        if (thirdPass)
            hazard->DrawThirdPass();
        else
            hazard->DrawSecondPass();
    }
};

TEST_F(HazardDrawing, AnEnabledFieldFillsEveryColumnWithEdgesAndMarksItsStart)
{
    // The last two arguments extend the field by one voxel on each side of the item's own column.
    // With the item at y = 2 the columns are centred on y = 1.5, 2.5 and 3.5, hence the counts of
    // three.
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor, kFizzlerSubType, 1, 1);
    Redraw(hazard);
    EXPECT_EQ(DrawsIn(kFill).size(), 3u);
    EXPECT_EQ(DrawsIn(kThinEdge).size(), 3u);
    EXPECT_EQ(DrawsIn(kWideEdge).size(), 3u);
    EXPECT_EQ(DrawsIn(kEndCap).size(), 0u) << "unselected: no caps";
    for (const standin::RecordedDraw& draw : Draws())
        EXPECT_FALSE(draw.depthWrite) << "the field writes no depth";

    // The first column's fill runs from just above the floor to just under
    // the ceiling, 0.9 wide about y = 1.5.
    const std::vector<QVector3D> fill = drawtest::Positions(DrawsIn(kFill)[0]);
    ASSERT_FALSE(fill.empty());
    for (const QVector3D& corner : fill)
    {
        // The plane runs through the middle of voxel x = 3. With a centre of 1.5 and a half width
        // of 0.45, the corners lie at y = 1.05 or 1.95, which leaves a small gap between
        // neighbouring columns.
        EXPECT_NEAR(corner.x, 3.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(corner.y - 1.5f), 0.45f, 1e-5f);
        // The corner's own height picks which end it is compared with: below 2 it must be at 0.02,
        // otherwise at 3.98.
        EXPECT_NEAR(corner.z, corner.z < 2.0f ? 0.02f : 3.98f, 1e-5f);
    }
    // The start mark's edge towards the floor is the opaque one.
    const ColorRGBA nearEdge = kStartMarkNear;
    // Without this flag the height check would pass silently if no vertex had the colour.
    bool markFound = false;
    for (const standin::RecordedDraw& draw : Draws())
        for (const standin::RecordedVertex& v : draw.vertices)
            if (drawtest::UnpackColor(v.color) == nearEdge)
            {
                markFound = true;
                EXPECT_NEAR(v.position[2], 0.05f, 1e-5f);
            }
    EXPECT_TRUE(markFound);
}

TEST_F(HazardDrawing, AFieldThatStartsDisabledShowsOnlyItsThinColumnEdges)
{
    // Extended on one side only, so there are two columns.
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor, kFizzlerSubType, 1, 0);
    hazard->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText("0"), false);
    Redraw(hazard);
    // The total is checked, not just one colour, so a fill, wide edge or start mark drawn for a
    // disabled field would fail here.
    ASSERT_EQ(Draws().size(), 2u) << "one draw of edges per column, nothing else";
    for (const standin::RecordedDraw& draw : Draws())
        EXPECT_EQ(ColourOf(draw), kDisabledEdge);

    // Selected, a laser field shows them in its highlighted colour.
    hazard->SetPropertyValue(ITEM_PROPERTY_BARRIER_HAZARD_TYPE, CUtlText("1"), true);
    hazard->SetSelectionState(kItemSelected);
    Redraw(hazard);
    EXPECT_EQ(DrawsIn(kLaserDisabledEdgeHighlighted).size(), 2u);
    // Sizes are unsigned, so a zero sum means that neither colour was drawn.
    EXPECT_EQ(DrawsIn(kFill).size() + DrawsIn(ColorRGBA{255, 96, 32, 24}).size(), 0u);
}

TEST_F(HazardDrawing, ASelectedOneColumnFieldCapsBothSidesAndDrawsItsGuide)
{
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor);
    // Only the far end is selected, not the hazard itself; that is enough for the field to draw
    // its caps and guide.
    hazard->GetExtentB()->SetSelectionState(kItemSelected);
    Redraw(hazard);
    const std::vector<standin::RecordedDraw> caps = DrawsIn(kEndCap);
    ASSERT_EQ(caps.size(), 2u);
    // One cap on each side of the column, 0.3375 to 0.45 off its centre line.
    float sides[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<QVector3D> corners = drawtest::Positions(caps[i]);
        ASSERT_FALSE(corners.empty());
        // The distance check below drops the sign, so the side is kept here as a signed offset
        // from the column centre, and two caps on opposite sides give a negative product.
        sides[i] = corners[0].y - 2.5f;
        for (const QVector3D& corner : corners)
        {
            const float off = std::fabs(corner.y - 2.5f);
            EXPECT_TRUE(std::fabs(off - 0.45f) < 1e-5f || std::fabs(off - 0.3375f) < 1e-5f) << off;
        }
    }
    EXPECT_LT(sides[0] * sides[1], 0.0f) << "the caps lie on opposite sides";
    EXPECT_EQ(DrawsIn(kWideGuide).size(), 1u);
    EXPECT_EQ(DrawsIn(kThinGuide).size(), 1u);

    // The overlay pass dims the caps and draws the guide faintly.
    Redraw(hazard, true);
    // The cap keeps its colour in this pass while its alpha falls from 75 to 23.
    EXPECT_EQ(DrawsIn(ColorRGBA{58, 164, 240, 23}).size(), 2u);
    EXPECT_EQ(DrawsIn(kOverlayGuide).size(), 2u) << "the guide and the column mark";
}

TEST_F(HazardDrawing, AnItemWithoutFarEndsDrawsOneColumnThroughItsVoxelAndNoGuide)
{
    // Built directly instead of through NewField, so no far ends are attached. The item is
    // selected to show that the missing guide and caps come from the missing far ends and not from
    // the selection state.
    CItemBarrierHazard hazard;
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(1, 0, 0), kFloor, angles);
    hazard.Setup(40, IntVector3D(2, 2, 0), angles,
                 g_EditorItemFactory.FindItemDefinition(CUtlText("ITEM_BARRIER_HAZARD")));
    hazard.OnCreated();
    hazard.SetSelectionState(kItemSelected);
    Redraw(&hazard);
    ASSERT_EQ(DrawsIn(kFill).size(), 1u);
    for (const QVector3D& corner : drawtest::Positions(DrawsIn(kFill)[0]))
        EXPECT_NEAR(std::fabs(corner.y - 2.5f), 0.45f, 1e-5f);
    EXPECT_EQ(DrawsIn(kWideGuide).size() + DrawsIn(kThinGuide).size(), 0u);
    EXPECT_EQ(DrawsIn(kEndCap).size(), 0u);
    ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u) << "only the far emitter: the item shows its own model";
    // The far model is placed at the base of the topmost voxel, z = 3, below a ceiling at 4.
    EXPECT_NEAR(editorworld::ItemMeshDraws()[0].position.z, 3.0f, 1e-5f);
}

TEST_F(HazardDrawing, EmittersStandAtBothEndsOfEveryColumnTheFarOnesTurnedBack)
{
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor, kFizzlerSubType, 1, 1);
    Redraw(hazard);
    const std::vector<editorworld::ItemMeshDraw>& meshes = editorworld::ItemMeshDraws();
    // Three columns with two ends each make six emitters, less the one the item shows as its own
    // model.
    ASSERT_EQ(meshes.size(), 5u);
    IntVector3D farAngles;
    // The far emitters keep the same forward axis, +x, and only their up axis is reversed, so they
    // hang from the ceiling.
    IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, -1), farAngles);
    for (const editorworld::ItemMeshDraw& mesh : meshes)
    {
        // Near emitters stand at floor level and far ones at z = 3, so any threshold between the
        // two separates them.
        const bool far = mesh.position.z > 1.0f;
        EXPECT_EQ(mesh.angles, far ? farAngles : hazard->GetAngles());
        EXPECT_EQ(mesh.colour.a, 100);
        EXPECT_EQ(mesh.renderName, RENDER_NAME_NO_MOVE_MODEL);
        EXPECT_EQ(mesh.itemId, hazard->GetID());
    }
}

TEST_F(HazardDrawing, ThePickingPassDrawsNoField)
{
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor, kFizzlerSubType, 1, 1);
    hazard->SetSelectionState(kItemSelected);
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    Render().ClearRecording();
    // DrawField is called directly, with both values of its flag, so the result depends on its own
    // check of the pass bits and not on which pass method called it.
    hazard->DrawField(false);
    hazard->DrawField(true);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(HazardDrawing, AFarEndShowsItsModelFacingTheEmitterOnlyWhileTheFieldIsSelected)
{
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor, kFizzlerSubType, 1, 1);
    CItemBarrierHazardExtent* farEnd = hazard->GetExtentB();
    ASSERT_NE(farEnd, nullptr);
    // The editor's validity pass brings the model position to the far end's
    // place along the field.
    farEnd->RefreshErrorState();
    editorworld::ClearItemDrawing();
    farEnd->DrawSecondPass();
    farEnd->DrawThirdPass();
    EXPECT_TRUE(editorworld::ItemMeshDraws().empty()) << "field not selected";

    hazard->SetSelectionState(kItemSelected);
    farEnd->DrawSecondPass();
    farEnd->DrawModel();
    ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u) << "the model slot draws only in the picking pass";
    // This refers into the recorded list, so its checks must stay ahead of the ClearItemDrawing
    // call below.
    const editorworld::ItemMeshDraw& model = editorworld::ItemMeshDraws()[0];
    // The far end's forward points away from the emitter along the field, here +y, and its up is
    // the normal of the field's plane. Stepping back half a voxel therefore takes y from 3 to 2.5
    // before the local offset is added.
    const QVector3D forward = ToQVector3D(farEnd->GetForwardVector());
    const QVector3D up = ToQVector3D(farEnd->GetUpVector());
    // Half a voxel back towards the emitter from the middle of the column carried to the far
    // end's voxel, a little off the field's plane.
    const QVector3D expected = QVector3D(3, 3, 1.5f) - forward * 0.5f + up * 0.16f + hazard->GetLocalOffset();
    EXPECT_NEAR(model.position.x, expected.x, 1e-5f);
    EXPECT_NEAR(model.position.y, expected.y, 1e-5f);
    EXPECT_NEAR(model.position.z, expected.z, 1e-5f);
    IntVector3D facingBack;
    IntAxesToAngles(-farEnd->GetForwardVector(), farEnd->GetUpVector(), facingBack);
    EXPECT_EQ(model.angles, facingBack);
    EXPECT_EQ(model.renderName, RENDER_NAME_GHOST_MODEL);
    EXPECT_EQ(model.itemId, farEnd->GetID());

    // Cleared so that the single model counted next can only come from DrawModel, which added
    // nothing in the normal pass above.
    editorworld::ClearItemDrawing();
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    farEnd->DrawModel();
    EXPECT_EQ(editorworld::ItemMeshDraws().size(), 1u);
}

TEST_F(HazardDrawing, ADraggedFarEndIsPickedAlongTheFieldAsTheVoxelAheadItsOwnOrTheOneBehind)
{
    CItemBarrierHazard* hazard = NewField(IntVector3D(3, 2, 0), kFloor, kFizzlerSubType, 1, 1);
    CItemBarrierHazardExtent* farEnd = hazard->GetExtentB();
    ASSERT_NE(farEnd, nullptr);
    // The editor's validity pass brings the model position to the far end's
    // place along the field.
    farEnd->RefreshErrorState();
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    ImmDraw_RenderMode(IMMDRAW_SELECT);
    Render().ClearRecording();
    farEnd->SetSelectionState(kItemSelected);
    farEnd->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "selected but not dragged";

    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    // The five names expected below leave no room for an extra leading 0, so this entry must be
    // replaced by the strip's first name.
    ImmDraw_PushName(0);
    farEnd->DrawWhileEditing();
    ImmDraw_PopName();
    ASSERT_EQ(Draws().size(), 3u);
    // The face comes from the normal of the field's plane, not from the floor the emitter stands
    // on.
    const unsigned face = unsigned(OrientationFromNormal(farEnd->GetUpVector()));
    // The names come from the model position, the middle of the column.
    const IntVector3D own(3, 3, 1);
    // Forward is +y, so the voxels are (3, 3, 1), (3, 4, 1) and (3, 2, 1). The loop also fixes the
    // draw order: own, ahead, behind.
    const IntVector3D named[3] = {own, own + farEnd->GetForwardVector(), own - farEnd->GetForwardVector()};
    for (int i = 0; i < 3; ++i)
    {
        const standin::RecordedDraw& strip = Draws()[size_t(i)];
        EXPECT_EQ(strip.names, (std::vector<uint32_t>{RENDER_NAME_ITEM_SURFACE, face, unsigned(named[i].x),
                                                     unsigned(named[i].y), unsigned(named[i].z)}))
            << i;
        // Four corners are given once in each winding, so the strip can be hit from either side of
        // the field.
        EXPECT_EQ(strip.vertices.size(), 8u) << "both windings";
    }
    // The interaction state is set through a free function and not held by the far end, so it is
    // put back to idle after the drag.
    editorworld::SetInteractionState(INTERACTION_IDLE);
}

}  // namespace
