// What the cube and its dropper draw beyond their models: the drop path
// with its landing mark, the reflector's guide line, and the dropper that
// stops drawing once it has vanished.
#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itemcube.h"
#include "cellwright/itemclasses/itemcubedropper.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace {

// These expected colours are compared exactly, alpha included, with the colour at a segment's
// first end, so they have to change together with the colours the cube draws with.
const ColorRGBA kPathUnselected{115, 115, 115, 75};
const ColorRGBA kPathSelected{225, 225, 115, 128};
const ColorRGBA kGuideRed{225, 24, 24, 110};

// Compares each component with a small tolerance, since the positions come out of float
// arithmetic. A miss is reported under the label in what and the test runs on.
void ExpectNear(const QVector3D& a, const QVector3D& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The default 8 x 6 x 4 chamber: droppers hang at z 3.
class CubeDrawing : public HazardFieldTest<DrawTest>
{
protected:
    // The base fixture is set up first, then the pass and camera are put on top of it. The camera
    // stands outside the chamber at y -6, halfway along its 8 voxels in x, and looks along +y into
    // it. Tests that need another pass replace the bits themselves.
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(4, -6, 3);
        camera.forward = QVector3D(0, 1, 0);
        editorworld::SetRenderCamera(camera);
    }

    // Creates the cube through the palette call, with the cube type as the subtype, and expects
    // its dropper to exist as soon as the call returns. The checks record a failure without ending
    // the test.
    static CItemCube* AddCube(const IntVector3D& voxel, int cubeType = kCubeTypeWeighted)
    {
        const int definition = g_EditorItemFactory.FindItemDefinitionIndex("ITEM_CUBE");
        auto* cube = dynamic_cast<CItemCube*>(g_EditorItemFactory.CreateItemFromPalette(definition, cubeType, voxel));
        EXPECT_NE(cube, nullptr);
        EXPECT_NE(cube ? cube->GetDropper() : nullptr, nullptr);
        return cube;
    }

    // Clears the recording first, so the result holds just the segments of this one second pass,
    // in the order they were drawn. The tests rely on that order when they index into it. The
    // cube's error state is not refreshed here; a caller that changed the surroundings does that
    // beforehand.
    std::vector<drawtest::Segment> Redraw(CItemCube* cube)
    {
        Render().ClearRecording();
        cube->DrawSecondPass();
        std::vector<drawtest::Segment> segments;
        for (const standin::RecordedDraw& draw : Draws())
            for (const drawtest::Segment& segment : drawtest::SegmentsOf(draw))
                segments.push_back(segment);
        return segments;
    }
};

TEST_F(CubeDrawing, TheDropPathRunsFromTheDropperToTheCubeAndMarksWhereAnItemStopsTheFall)
{
    CItemCube* cube = AddCube(IntVector3D(3, 3, 0));
    cube->RefreshErrorState();
    std::vector<drawtest::Segment> path = Redraw(cube);
    ASSERT_EQ(path.size(), 1u) << "nothing in the way: one line";
    // The cube's voxel (3, 3, 0) has its centre at (3.5, 3.5, 0.5), and the dropper hangs in the
    // top layer, z 3, straight above it, which gives 3.5 for its centre.
    ExpectNear(path[0].a, QVector3D(3.5f, 3.5f, 3.5f), "from the dropper's centre");
    ExpectNear(path[0].b, QVector3D(3.5f, 3.5f, 0.5f), "to the cube's centre");
    EXPECT_EQ(path[0].colourA, kPathUnselected);

    // Selecting the dropper alone is enough to brighten the path, although it is the cube that
    // draws it.
    cube->GetDropper()->SetSelectionState(kItemSelected);
    EXPECT_EQ(Redraw(cube).at(0).colourA, kPathSelected);

    // A free cube floating in the way fills its voxel: the fall ends on it.
    CItemCube* blocker = AddCube(IntVector3D(3, 3, 1));
    // Turning its dropper off makes the blocker a free cube at z 1. The factory update then runs
    // before the first cube is refreshed and asked whether its fall has landed.
    blocker->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
    g_EditorItemFactory.Update();
    cube->RefreshErrorState();
    ASSERT_TRUE(cube->HasLanded());
    path = Redraw(cube);
    ASSERT_GE(path.size(), 4u) << "the fall, the cross and the dashes below it";
    // The blocker's voxel centre is at z 1.5, so the mark is expected at 1.5 + 0.75 - 0.15 = 2.1,
    // above that centre and still below the dropper.
    const QVector3D landing(3.5f, 3.5f, 1.5f + 0.75f - 0.15f);
    ExpectNear(path[0].a, QVector3D(3.5f, 3.5f, 3.5f), "the fall starts at the dropper");
    ExpectNear(path[0].b, landing, "and ends at the landing mark");
    // Segments 1 and 2 are the arms of the cross. Checking their midpoints fixes where the cross
    // lies but leaves its size and direction open.
    for (int arm = 1; arm <= 2; ++arm)
        ExpectNear((path[arm].a + path[arm].b) * 0.5f, landing, "the cross is centred on the landing");
    // The dashes run on from the mark down to the cube's centre.
    for (size_t dash = 3; dash < path.size(); ++dash)
        for (const QVector3D& end : {path[dash].a, path[dash].b})
        {
            // Both ends of a dash must lie on the vertical line through the cube, between z 0.5
            // and 2.1. The lengths and gaps of the dashes are left open.
            EXPECT_NEAR(end.x, 3.5f, 1e-4f);
            EXPECT_NEAR(end.y, 3.5f, 1e-4f);
            EXPECT_GE(end.z, 0.5f - 1e-4f);
            EXPECT_LE(end.z, landing.z + 1e-4f);
        }

    // The translucent bit stays set while the normal bit gives way to picking, which shows that
    // the translucent bit alone does not bring the path out.
    editorworld::SetRenderPassBits(PASS_BIT_PICKING | PASS_BIT_TRANSLUCENT);
    EXPECT_TRUE(Redraw(cube).empty()) << "only in the normal pass";
}

TEST_F(CubeDrawing, AFreeReflectorShowsItsGuideWhileSelectedAndAWaitingOneItsDropPath)
{
    CItemCube* cube = AddCube(IntVector3D(3, 2, 0), kCubeTypeReflector);
    cube->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
    EXPECT_TRUE(Redraw(cube).empty()) << "not selected";

    g_EditorItemFactory.SelectItem(cube);
    std::vector<drawtest::Segment> guide = Redraw(cube);
    ASSERT_EQ(guide.size(), 1u);
    // Along -x as far as the chamber's longer side, from the lens height.
    const QVector3D base(3.5f, 2.5f, 0.1625f);
    // With a length of 8 the line starts 8 * 0.0095 = 0.076 from the base, at x 3.424, and ends at
    // x -4.5. It is not cut off at the chamber's edge at x 0.
    ExpectNear(guide[0].a, base + QVector3D(-8.0f * 0.0095f, 0, 0), "starts just off the cube");
    ExpectNear(guide[0].b, base + QVector3D(-8.0f, 0, 0), "reaches the chamber's length");
    EXPECT_EQ(guide[0].colourA, kGuideRed);

    // The reflector is still selected here, so the single segment must now be the drop path in its
    // selected colour, in place of the red guide.
    cube->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("1"), true);
    std::vector<drawtest::Segment> path = Redraw(cube);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].colourA, kPathSelected);
}

TEST_F(CubeDrawing, ACubeWaitingInItsDropperIsPickedByItsInDropperModel)
{
    CItemCube* cube = AddCube(IntVector3D(2, 2, 0));
    ASSERT_TRUE(cube->IsInDropper());
    // Told apart by their model numbers, which no asset load has set here.
    EditorItemSubType_t& subType = cube->GetDefinition()->subTypes[cube->GetSubType()];
    // The subtype belongs to the item definition, not to this cube. Entry 0 stands for the
    // ordinary model and entry 1 for the one used inside the dropper, and the numbers 10 and 11
    // tell which was drawn.
    subType.models.SetCount(2);
    subType.models[0].modelInfo[0] = 10;
    subType.models[1].modelInfo[0] = 11;

    struct Case
    {
        const char* what;
        int passBits;
        bool inDropper;
        int mesh;
    } const cases[] = {
        {"the normal pass", PASS_BIT_NORMAL | PASS_BIT_OPAQUE, true, 10},
        {"picking while in the dropper", PASS_BIT_PICKING, true, 11},
        {"picking once dropped", PASS_BIT_PICKING, false, 10},
    };
    // The order of the cases matters: the last one turns the dropper off and nothing turns it on
    // again, so cases that need the cube in its dropper have to come before it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.inDropper)
            cube->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
        ASSERT_EQ(cube->IsInDropper(), c.inDropper);
        editorworld::SetRenderPassBits(c.passBits);
        editorworld::ClearItemDrawing();
        cube->DrawCubeModel();
        cube->DrawModel();
        ASSERT_EQ(editorworld::ItemMeshDraws().size(), 2u);
        EXPECT_EQ(editorworld::ItemMeshDraws()[0].mesh, c.mesh);
        EXPECT_EQ(editorworld::ItemMeshDraws()[1].mesh, c.mesh) << "DrawModel draws the same";
    }
}

TEST_F(CubeDrawing, AVanishedDropperDrawsNoModelUntilEnabledAgain)
{
    CItemCubeDropper* dropper = AddCube(IntVector3D(2, 2, 0))->GetDropper();
    // The fixture's pass bits lack the opaque one, so they are replaced before a model is drawn.
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
    dropper->DrawModel();
    EXPECT_EQ(editorworld::ItemMeshDraws().size(), 1u);

    dropper->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
    // The end of the vanishing animation is reported by hand, as no animation runs here. The
    // dropper is expected to be hidden after both steps, the disabling and this call.
    dropper->OnAnimationFinished(CItemCubeDropper::kHideWhenDisappeared);
    editorworld::ClearItemDrawing();
    dropper->DrawModel();
    EXPECT_TRUE(editorworld::ItemMeshDraws().empty());

    dropper->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("1"), true);
    // Enabling brings the model back at once, with no animation end reported. The list was empty
    // before this draw, so the one entry comes from it.
    dropper->DrawModel();
    EXPECT_EQ(editorworld::ItemMeshDraws().size(), 1u);
}

}  // namespace
