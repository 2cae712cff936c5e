// The catapult's predicted flight in the view: the arc by phase and
// selection, the error line and the straight guide, and nothing without a
// flight or outside the normal pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/tests/catapulttestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"

namespace {

using namespace catapulttest;

// The three arc colours are the same white and differ only in alpha, so alpha alone tells a plain
// arc from a selected one and from its ghost.
constexpr ColorRGBA kArc = {255, 255, 255, 75};
constexpr ColorRGBA kSelectedArc = {255, 255, 255, 255};
constexpr ColorRGBA kSelectedGhostArc = {255, 255, 255, 100};

// Judges each draw by its first vertex alone, so a draw of several colours counts once, under the
// first. Draws without vertices are skipped before vertices[0] is read.
int CountDrawsIn(const std::vector<standin::RecordedDraw>& draws, const ColorRGBA& colour)
{
    int count = 0;
    for (const standin::RecordedDraw& draw : draws)
        if (!draw.vertices.empty() && drawtest::UnpackColor(draw.vertices[0].color) == colour)
            ++count;
    return count;
}

// An empty list passes too, so callers pair this with a check that something was drawn.
bool AllFinite(const std::vector<standin::RecordedDraw>& draws)
{
    for (const standin::RecordedDraw& draw : draws)
        for (const QVector3D& p : drawtest::Positions(draw))
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
    return true;
}

// Each test builds a pair with AddPair, draws its catapult through Redraw and then reads the
// recorded draws.
class CatapultDrawing : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        editorworld::ResetChamber(IntVector3D(8, 8, 6));
        g_EditorItemFactory.ClearItemDefinitions();
        ReadDefinitionText(g_EditorItemFactory, ReadSourceFile("content/editoritems.txt"));
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(4, -8, 3);
        editorworld::SetRenderCamera(camera);
    }

    // The catapult stands on the floor at (1, 2, 0), facing east, in each call; only the target
    // and the alignment vary. A failed creation is recorded and gives null, so callers must check
    // the result before using it.
    CItemCatapult* AddPair(const IntVector3D& targetVoxel, const IntVector3D& targetUp, const char* vertical)
    {
        auto* catapult = dynamic_cast<CItemCatapult*>(g_EditorItemFactory.CreateItemByType(
            CUtlText("ITEM_CATAPULT"), IntVector3D(1, 2, 0), AnglesFor(kEast, kFloor)));
        CEditorItemBase* target = g_EditorItemFactory.CreateItemByType(
            CUtlText("ITEM_CATAPULT_TARGET"), targetVoxel, AnglesFor(ForwardOn(targetUp), targetUp));
        EXPECT_TRUE(catapult && target);
        if (!catapult || !target)
            return nullptr;
        g_EditorItemFactory.CreateConnection(catapult, target, CONNECTION_CATAPULT_TARGET, true, false);
        catapult->SetPropertyValue(ITEM_PROPERTY_VERTICAL_ALIGNMENT, CUtlText(vertical), false);
        // The speed comes last because it depends on the linked target's place and on the
        // alignment as well as on this height.
        const float height = 2.0f;
        catapult->UpdateLaunchSpeed(&height);
        return catapult;
    }

    // Clears the recording first, so a test sees the draws of this call only. The ghost bit picks
    // the third pass; any other bits, glow included, go through the second.
    void Redraw(CItemCatapult* catapult, int passBits)
    {
        Render().ClearRecording();
        editorworld::SetRenderPassBits(passBits);
        if (passBits & PASS_BIT_GHOST)
            catapult->DrawThirdPass();
        else
            catapult->DrawSecondPass();
    }
};

TEST_F(CatapultDrawing, TheArcShowsByPhaseAndSelection)
{
    struct Case
    {
        const char* name;
        int passBits;
        bool selected;
        ColorRGBA colour;  // alpha 0: nothing drawn
    };
    // The glow case lacks the normal bit: it runs the same second pass with a selected target, yet
    // must draw nothing.
    const Case cases[] = {
        {"translucent", PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT, false, kArc},
        {"translucent, selected", PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT, true, kSelectedArc},
        {"ghost", PASS_BIT_NORMAL | PASS_BIT_GHOST, false, {0, 0, 0, 0}},
        {"ghost, selected", PASS_BIT_NORMAL | PASS_BIT_GHOST, true, kSelectedGhostArc},
        {"glow pass", PASS_BIT_GLOW | PASS_BIT_TRANSLUCENT, true, {0, 0, 0, 0}},
    };
    CItemCatapult* catapult = AddPair(IntVector3D(6, 2, 0), kFloor, "0");
    ASSERT_NE(catapult, nullptr);
    for (const Case& c : cases)
    {
        // Selecting the target, not the catapult, is enough to brighten the arc. The state
        // outlasts a case, so each one sets it either way.
        catapult->GetTarget()->SetSelectionState(c.selected ? kItemSelected : kItemNotSelected);
        Redraw(catapult, c.passBits);
        if (c.colour.a == 0)
        {
            EXPECT_TRUE(Draws().empty()) << c.name;
            continue;
        }
        // How many draws make up the arc is left open; one in the right colour is enough.
        EXPECT_GT(CountDrawsIn(Draws(), c.colour), 0) << c.name;
        EXPECT_TRUE(AllFinite(Draws())) << c.name;
    }
}

// A speed of 0 (a vertical launch with no rise) or a foreign text in the
// property has no flight to draw; nothing reaches the drawing.
TEST_F(CatapultDrawing, WithoutAUsableSpeedNoArcIsDrawn)
{
    CItemCatapult* catapult = AddPair(IntVector3D(6, 2, 0), kFloor, "0");
    ASSERT_NE(catapult, nullptr);
    // The pair is well placed, so only the speed can hold the arc back. "nan" and "inf" matter
    // because the standard C number parsers accept them, so a successful parse does not prove a
    // usable speed.
    for (const char* speed : {"0", "-3", "nan", "inf", "fast"})
    {
        catapult->SetPropertyValue(ITEM_PROPERTY_CATAPULT_SPEED, CUtlText(speed), false);
        Redraw(catapult, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
        EXPECT_TRUE(Draws().empty()) << speed;
    }
}

TEST_F(CatapultDrawing, AMisplacedPairShowsTheErrorLineAndAStraightLaunchItsGuide)
{
    CItemCatapult* catapult = AddPair(IntVector3D(6, 2, 0), kFloor, "0");
    ASSERT_NE(catapult, nullptr);
    // Set by hand on a pair that is otherwise fine; the flag alone must replace the arc with a
    // single line in the error colour.
    catapult->SetErrorFlag(ITEM_ERROR_NOT_ALIGNED, true);
    Redraw(catapult, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    EXPECT_EQ(CountDrawsIn(Draws(), g_ItemColorError), 1);
    EXPECT_EQ(CountDrawsIn(Draws(), kArc), 0);

    // The target hangs at (1, 2, 5), straight above the catapult at (1, 2, 0). The first pair
    // stays in the chamber, but Redraw draws only the catapult it is given.
    CItemCatapult* straight = AddPair(IntVector3D(1, 2, 5), kCeiling, "1");
    ASSERT_NE(straight, nullptr);
    Redraw(straight, PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    // The guide's own colour is not pinned: something must be drawn, in neither the arc's colour
    // nor the error's.
    EXPECT_FALSE(Draws().empty());
    EXPECT_EQ(CountDrawsIn(Draws(), kArc), 0);
    EXPECT_EQ(CountDrawsIn(Draws(), g_ItemColorError), 0);
    EXPECT_TRUE(AllFinite(Draws()));
}

}  // namespace
