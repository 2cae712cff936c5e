// How the piston lift and its handles draw, as the host's render context
// records it: the piston pieces, the travel line, the handle models and the
// pick targets of a lift and of a dragged handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itempistonplatformextent.h"
#include "cellwright/itemclasses/tests/handledrawtest.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

const IntVector3D kUp(0, 0, 1);
// The travel line and the handle models are drawn under these two bits together; a test that wants
// them recorded sets both before calling a draw slot.
constexpr int kNormalTranslucent = PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT;

// Compares component by component, so a failure names the axis that is off. The tolerance absorbs
// float rounding in the summed offsets, and the text tells apart calls made from a loop.
void ExpectNear(const QVector3D& actual, const QVector3D& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class PistonDrawing : public HandleDrawTest
{
protected:
    // A floor lift facing north at the voxel with its handles at the levels.
    CItemPistonPlatform* AddLift(const IntVector3D& voxel, int startLevel, int endLevel)
    {
        IntVector3D angles;
        // The angles are derived from a forward and an up axis, so the lift's forward vector is
        // north, which fixes its right vector too.
        IntAxesToAngles(IntVector3D(0, 1, 0), kUp, angles);
        auto* lift = dynamic_cast<CItemPistonPlatform*>(
            Factory().CreateItemByType(CUtlText("ITEM_PISTON_PLATFORM"), voxel, angles));
        // This is an EXPECT because gtest's fatal ASSERT macros return void and cannot be used in
        // a function that returns a value; the early return below does the stopping instead.
        EXPECT_NE(lift, nullptr);
        if (!lift)
            return nullptr;
        // The linked items have to exist before the levels are set, because the levels are what
        // position the two handles.
        lift->CreateLinkedItems();
        lift->SetExtentLevels(startLevel, endLevel, false);
        return lift;
    }

    // Looks up the mesh that an entry of the item's own model table stands for; it is the first of
    // the three values filled in. Going through the item keeps mesh numbers out of the tests,
    // which name only table entries.
    static int MeshOf(const CEditorItemBase* item, int model)
    {
        int info[3];
        item->GetSubTypeModelInfo(model, info);
        return info[0];
    }
};

TEST_F(PistonDrawing, ARaisedLiftDrawsItsSegmentsTopAndEndMarker)
{
    const IntVector3D v(2, 3, 0);
    CItemPistonPlatform* lift = AddLift(v, 3, 3);
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
    editorworld::ClearItemDrawing();
    lift->DrawModel();
    struct Expected
    {
        int model;
        // Height above the lift's voxel. The voxel is at z 0 here, so it is also the expected
        // world z.
        float height;
        int renderName;
    };
    // The rows are in drawing order and are compared index by index, so a change in the order of
    // the pieces fails as well as a change in their heights.
    const Expected expected[] = {
        {0, 0.0f, RENDER_NAME_MODEL},          {6, 2.78f, RENDER_NAME_NO_MOVE_MODEL},
        {4, 2.78f, RENDER_NAME_NO_MOVE_MODEL}, {1, 1.3f, RENDER_NAME_NO_MOVE_MODEL},
        {2, 2.25f, RENDER_NAME_NO_MOVE_MODEL}, {3, 2.7f, RENDER_NAME_NO_MOVE_MODEL},
        {5, 4.0f, RENDER_NAME_NONE},
    };
    const std::vector<editorworld::ItemMeshDraw>& draws = editorworld::ItemMeshDraws();
    // Fatal on a mismatch, since the loop below uses the recorded count to index the expected
    // rows.
    ASSERT_EQ(draws.size(), std::size(expected));
    for (size_t i = 0; i < draws.size(); ++i)
    {
        const std::string what = "model entry " + std::to_string(expected[i].model);
        EXPECT_EQ(draws[i].mesh, MeshOf(lift, expected[i].model)) << what;
        // Models are placed at the voxel's corner (2, 3), while the travel line in the next test
        // runs through its centre (2.5, 3.5).
        ExpectNear(draws[i].position, QVector3D(2, 3, expected[i].height), what);
        EXPECT_EQ(draws[i].renderName, expected[i].renderName) << what;
        EXPECT_EQ(draws[i].itemId, lift->GetID()) << what;
        EXPECT_EQ(draws[i].angles, lift->GetAngles()) << what;
    }
    EXPECT_EQ(draws.back().colour.a, 255);

    // Level 1: no extra piece, and the one segment is pulled down nowhere;
    // the glow pass stops before the top.
    lift->SetExtentLevels(1, 1, false);
    editorworld::ClearItemDrawing();
    lift->DrawModel();
    // Seven draws drop to four: entry 6 and two of the three segments are gone. Entry 4 therefore
    // moves up from index 2 to index 1, and the remaining segment follows it at index 2.
    ASSERT_EQ(editorworld::ItemMeshDraws().size(), 4u);
    EXPECT_EQ(editorworld::ItemMeshDraws()[1].mesh, MeshOf(lift, 4));
    ExpectNear(editorworld::ItemMeshDraws()[2].position, QVector3D(2, 3, 1.3f), "single segment");
    editorworld::SetRenderPassBits(PASS_BIT_GLOW);
    editorworld::ClearItemDrawing();
    lift->DrawModel();
    EXPECT_EQ(editorworld::ItemMeshDraws().size(), 1u);
}

TEST_F(PistonDrawing, TheTravelLineIsSolidWhileSelectedAndCrossedFaintlyOtherwise)
{
    const IntVector3D v(2, 3, 0);
    CItemPistonPlatform* lift = AddLift(v, 1, 2);
    editorworld::SetRenderPassBits(kNormalTranslucent);
    Render().ClearRecording();
    lift->DrawThirdPass();
    EXPECT_TRUE(Draws().empty()) << "not selected";
    // The third pass recorded nothing, so the single draw found next comes from this call without
    // clearing again.
    lift->DrawSecondPass();
    ASSERT_EQ(Draws().size(), 1u);
    // One segment for the line plus two for each of the two crosses: 1 + 2 * 2 = 5.
    EXPECT_EQ(drawtest::SegmentsOf(Draws()[0]).size(), 5u) << "the line and a cross at each end";
    EXPECT_EQ(drawtest::UnpackColor(Draws()[0].vertices[0].color).a, 128);

    lift->SetSelectionState(kItemSelected);
    Render().ClearRecording();
    lift->DrawThirdPass();
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<drawtest::Segment> line = drawtest::SegmentsOf(Draws()[0]);
    ASSERT_EQ(line.size(), 1u);
    // With the lift at z 0, the line starts 0.45 above level 1 and ends 0.75 above level 2. That
    // end height, 2.75, is also where the end handle's model is drawn for the same levels.
    ExpectNear(line[0].a, QVector3D(2.5f, 3.5f, 1.45f), "start");
    ExpectNear(line[0].b, QVector3D(2.5f, 3.5f, 2.75f), "end");
    EXPECT_EQ(line[0].colourA.a, 255);
    EXPECT_EQ(g_nLineWidth, 4);

    // Reversed: shifted to the side, ending below the end handle.
    lift->SetExtentLevels(3, 1, false);
    Render().ClearRecording();
    lift->DrawThirdPass();
    const std::vector<drawtest::Segment> reversed = drawtest::SegmentsOf(Draws()[0]);
    ASSERT_EQ(reversed.size(), 1u);
    // Taken from the lift's own axes, so the expected shift holds whichever way its right vector
    // points. It is a quarter voxel along each of the two horizontal axes.
    const QVector3D side = (ToQVector3D(lift->GetForwardVector()) + ToQVector3D(lift->GetRightVector())) * 0.25f;
    // From level 3 down to level 1 the offsets differ from the upward case: 3 + 0.15 = 3.15 and 1
    // + 0.25 = 1.25.
    ExpectNear(reversed[0].a, QVector3D(2.5f, 3.5f, 3.15f) + side, "reversed start");
    ExpectNear(reversed[0].b, QVector3D(2.5f, 3.5f, 1.25f) + side, "reversed end");

    editorworld::SetRenderPassBits(PASS_BIT_GLOW);
    Render().ClearRecording();
    // The lift is still selected, so the third pass would draw its line under the earlier bits;
    // the empty recording comes from the pass bits alone.
    lift->DrawSecondPass();
    lift->DrawThirdPass();
    EXPECT_TRUE(Draws().empty()) << "the normal pass only";
}

TEST_F(PistonDrawing, HandlesShowOnlyWhileAPartOfTheLiftIsSelected)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(2, 3, 0), 1, 2);
    CItemPistonPlatformExtent* start = lift->GetStartExtent();
    CItemPistonPlatformExtent* end = lift->GetEndExtent();
    editorworld::SetRenderPassBits(kNormalTranslucent);
    editorworld::ClearItemDrawing();
    start->DrawSecondPass();
    end->DrawThirdPass();
    EXPECT_TRUE(editorworld::ItemMeshDraws().empty());

    end->SetSelectionState(kItemSelected);
    EXPECT_TRUE(lift->IsAnyPartSelected());
    // Only the end handle is selected, yet the start handle must draw too, because each handle
    // goes by the selection of the whole lift.
    start->DrawSecondPass();
    end->DrawSecondPass();
    const std::vector<editorworld::ItemMeshDraw>& draws = editorworld::ItemMeshDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mesh, MeshOf(start, 0));
    // For levels 1 and 2 the start handle sits 0.2 below its level and the end handle 0.75 above
    // its own.
    ExpectNear(draws[0].position, QVector3D(2, 3, 0.8f), "start handle");
    EXPECT_EQ(draws[1].mesh, MeshOf(end, 1));
    ExpectNear(draws[1].position, QVector3D(2, 3, 2.75f), "end handle");
    for (const editorworld::ItemMeshDraw& draw : draws)
        EXPECT_EQ(draw.renderName, RENDER_NAME_GHOST_MODEL);
    EXPECT_EQ(draws[1].itemId, end->GetID());

    // Outside the picking pass the model slot draws nothing.
    editorworld::ClearItemDrawing();
    end->DrawModel();
    EXPECT_TRUE(editorworld::ItemMeshDraws().empty());
}

TEST_F(PistonDrawing, ADraggedHandleIsPickedOnItsAxisAsItsVoxelOrItsNeighbours)
{
    const IntVector3D v(2, 3, 0);
    CItemPistonPlatform* lift = AddLift(v, 1, 2);
    CItemPistonPlatformExtent* end = lift->GetEndExtent();
    BeginPicking();
    end->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "not selected and not dragged";

    end->SetSelectionState(kItemSelected);
    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    // A placeholder for the draw to replace with its own names. The draw must pop whatever it
    // adds, or the stack would not be empty at the end of the test.
    ImmDraw_PushName(0);
    end->DrawWhileEditing();
    ImmDraw_PopName();
    const IntVector3D voxel = end->GetVoxelPosition();
    // The strips come back in the order of the voxels listed: the handle's own, the one above, the
    // one below. The loop further down relies on that order to match them with their reaches.
    const std::vector<DrawnBounds> strips =
        ExpectPickStrips(unsigned(OrientationFromNormal(kUp)), {voxel, voxel + kUp, voxel - kUp});
    ASSERT_EQ(strips.size(), 3u);
    // Along the axis from the handle's voxel centre (an end handle of a
    // lift that is not reversed is not shifted down).
    const float reaches[3][2] = {{2.0f, 3.5f}, {3.5f, 103.75f}, {-98.25f, 2.0f}};
    for (int i = 0; i < 3; ++i)
    {
        // The reaches are symmetric about z 2.75: 0.75 each way for the handle's own voxel, then
        // on to 101 each way for its neighbours. The strips meet at 2.0 and 3.5, leaving no gap
        // along the axis.
        EXPECT_NEAR(strips[i].low.z, reaches[i][0], 1e-4f) << i;
        EXPECT_NEAR(strips[i].high.z, reaches[i][1], 1e-4f) << i;
        EXPECT_NEAR(strips[i].low.y, 3.5f, 1e-4f) << "across the view, which looks along y";
        EXPECT_NEAR(strips[i].high.y, 3.5f, 1e-4f) << "across the view, which looks along y";
    }
    EXPECT_TRUE(Render().NameStack().empty());
}

TEST_F(PistonDrawing, AnItemThatStandsOnPlatformsIsOfferedThePlatformTop)
{
    CItemPistonPlatform* lift = AddLift(IntVector3D(2, 3, 0), 2, 2);
    CEditorItemBase* cube = AddCube();
    ASSERT_NE(cube, nullptr);
    BeginPicking();
    lift->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "nothing selected";

    // The cube already existed during the empty draw above; making it the current item is what
    // brings out the surface.
    Factory().SetCurrentItem(cube);
    ImmDraw_PushName(0);
    lift->DrawWhileEditing();
    ImmDraw_PopName();
    ASSERT_EQ(Draws().size(), 1u);
    // The names read as surface tag, facing, then voxel. The voxel is (2, 3, 1) because its upper
    // face lies at z 1 + 1 = 2, the height of a top raised to level 2. The pushed 0 is absent,
    // having been replaced.
    EXPECT_EQ(Draws()[0].names,
              (std::vector<uint32_t>{RENDER_NAME_ITEM_SURFACE, unsigned(OrientationFromNormal(kUp)), 2, 3, 1}));
    const std::vector<QVector3D> corners = drawtest::Positions(Draws()[0]);
    ASSERT_EQ(corners.size(), 4u);
    for (const QVector3D& p : corners)
    {
        EXPECT_NEAR(p.z, 2.0f, 1e-4f);
        // Exact comparison works since whole numbers of this size have no rounding in a float. The
        // order of the corners is left open.
        EXPECT_TRUE(p.x == 2.0f || p.x == 3.0f);
        EXPECT_TRUE(p.y == 3.0f || p.y == 4.0f);
    }
}

}  // namespace
