// The paint pair in the view: the dropper's model by paint type, the guide
// from a ceiling dropper (dashes) or a wall dropper (the blobs' arc) to its
// splat, the error line, and nothing while the dropper is disabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/itemclasses/tests/painttestutil.h"

namespace {

using namespace painttest;

// The two guides differ in alpha alone, 64 against 128, and that is how the tests tell a plain
// guide from a selected one.
constexpr ColorRGBA kGuide = {255, 255, 255, 64};
constexpr ColorRGBA kSelectedGuide = {255, 255, 255, 128};

// A draw is judged by the colour of its first vertex, and one without vertices is not counted.
int CountDrawsIn(const std::vector<standin::RecordedDraw>& draws, const ColorRGBA& colour)
{
    int count = 0;
    for (const standin::RecordedDraw& draw : draws)
        if (!draw.vertices.empty() && drawtest::UnpackColor(draw.vertices[0].color) == colour)
            ++count;
    return count;
}

// The highest and lowest points drawn.
float Extreme(const std::vector<standin::RecordedDraw>& draws, bool highest)
{
    // The start value lies far outside the chamber, so the first point replaces it. With nothing
    // drawn it is returned as it is, and a check against a real height fails.
    float z = highest ? -1e9f : 1e9f;
    for (const standin::RecordedDraw& draw : draws)
        for (const QVector3D& p : drawtest::Positions(draw))
            z = highest ? std::max(z, p.z) : std::min(z, p.z);
    return z;
}

class PaintDrawing : public DrawTest
{
protected:
    // The old definitions are cleared before the project's own are read, so each test finds one
    // fresh set. The camera comes last and stands south of the chamber, looking from a fixed eye.
    void SetUp() override
    {
        DrawTest::SetUp();
        editorworld::ResetChamber(kChamber);
        Factory().ClearItemDefinitions();
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(5, -12, 4);
        editorworld::SetRenderCamera(camera);
    }

    // The recording is emptied first, so what Draws() returns afterwards belongs to this one call
    // and these pass bits.
    void Redraw(CItemPaintDropper* dropper, int passBits)
    {
        Render().ClearRecording();
        editorworld::SetRenderPassBits(passBits);
        dropper->DrawSecondPass();
    }
};

TEST_F(PaintDrawing, TheDropperShowsTheModelOfItsPaintTypeOnlyWhileEnabled)
{
    CItemPaintDropper* dropper = AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    const int definition = Factory().FindItemDefinitionIndex(CUtlText(kPaintDropperItemType));
    // Every slot gets its own number, so a mixed-up model shows: paint type 2 must draw mesh 12
    // with pick mesh 22.
    for (int model = 0; model < 4; ++model)
        Factory().SetSubTypeModelInfo(definition, 0, model, 10 + model, 20 + model, 30 + model);
    for (int paint = 0; paint < 4; ++paint)
    {
        dropper->SetPropertyValue(ITEM_PROPERTY_PAINT_TYPE, CUtlText(std::to_string(paint).c_str()), true);
        editorworld::ClearItemDrawing();
        dropper->DrawModel();
        // Stops the test before the first draw is read from an empty list.
        ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u) << paint;
        const editorworld::ItemMeshDraw& draw = editorworld::ItemMeshDraws()[0];
        EXPECT_EQ(draw.mesh, 10 + paint);
        EXPECT_EQ(draw.pickMesh, 20 + paint);
        EXPECT_EQ(draw.renderName, RENDER_NAME_MODEL);
        EXPECT_EQ(draw.itemId, dropper->GetID());
        EXPECT_EQ(draw.angles, dropper->GetAngles());
    }
    // Disabling must silence both ways of drawing, the model here and the guide in the second pass
    // below.
    dropper->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
    editorworld::ClearItemDrawing();
    dropper->DrawModel();
    EXPECT_TRUE(editorworld::ItemMeshDraws().empty());
    Redraw(dropper, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(PaintDrawing, ACeilingDropperDrawsDashesDownToItsSplatBrighterWhileSelected)
{
    CItemPaintDropper* dropper = AddPair(IntVector3D(4, 4, kTopZ), kCeiling, IntVector3D(4, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    Redraw(dropper, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    EXPECT_GT(CountDrawsIn(Draws(), kGuide), 0);
    EXPECT_EQ(CountDrawsIn(Draws(), kSelectedGuide), 0);
    // The splat is selected and not the dropper, yet the dropper draws the guide, so it has to
    // look at its partner's state.
    dropper->GetSplat()->SetSelectionState(kItemSelected);
    Redraw(dropper, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    EXPECT_GT(CountDrawsIn(Draws(), kSelectedGuide), 0);
    Redraw(dropper, PASS_BIT_GLOW | PASS_BIT_TRANSLUCENT);
    EXPECT_TRUE(Draws().empty()) << "only the normal pass";
}

// The arc leaves the wall level and falls to the splat's floor (the lines
// have a width, hence the margins).
TEST_F(PaintDrawing, AWallDropperDrawsTheBlobsArcAndAMisplacedOneTheErrorLine)
{
    CItemPaintDropper* dropper = AddPair(IntVector3D(0, 4, 3), kWestWall, IntVector3D(5, 4, 0), kFloor);
    ASSERT_NE(dropper, nullptr);
    RefreshItems();
    Redraw(dropper, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    EXPECT_GT(CountDrawsIn(Draws(), kGuide), 0);
    // The wall voxel has z 3, so its centre is at 3.5, where the arc starts level and is highest.
    // The splat lies on the floor at 0.
    EXPECT_NEAR(Extreme(Draws(), true), 3.5f, 0.3f);
    EXPECT_NEAR(Extreme(Draws(), false), 0.0f, 0.3f);

    // The pair itself is well placed, so the flag alone must replace the whole guide with a single
    // line in the error colour.
    dropper->SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, true);
    Redraw(dropper, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    EXPECT_EQ(CountDrawsIn(Draws(), g_ItemColorError), 1);
    EXPECT_EQ(CountDrawsIn(Draws(), kGuide), 0);
}

}  // namespace
