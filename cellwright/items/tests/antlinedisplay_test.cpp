// What an antline shows: the receiver's indicator, the signage panels at its
// ends, the strips drawn along its route, and the indicator item of the map
// export.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/antlinetestutil.h"
#include "tests/support/editorworld.h"

namespace {

using antlinetest::Connect;
using antlinetest::Create;
using antlinetest::SettleRoutes;

// Hides the display definitions behind a call without arguments, for cases that start over after
// editorworld::Clear.
void ReadDefinitions() { antlinetest::ReadDefinitions(antlinetest::kDisplayDefinitions); }

// A point on the floor of voxel (3, 3, h) near its -x edge, the antline
// leaving toward -x.
ItemConnectionPoint_t FloorPoint(int height)
{
    ItemConnectionPoint_t point;
    point.voxel = IntVector3D(3, 3, height);
    point.face = 2;
    // Points against the way the antline leaves: +x here for an antline that goes off toward -x.
    point.direction = IntVector3D(1, 0, 0);
    // Middle of a node, an eighth of a voxel wide: 3 + 0.5/8 = 3.0625 and 3 + 3.5/8 = 3.4375. The
    // signage position lies two nodes further in y, at 3 + 5.5/8 = 3.6875.
    point.position = QVector3D(3.0625f, 3.4375f, float(height));
    point.signagePosition = QVector3D(3.0625f, 3.6875f, float(height));
    return point;
}

class AntLineDisplay : public antlinetest::ClockedFixture<EditorWorldTest>
{
protected:
    AntLineDisplay() : ClockedFixture(antlinetest::kDisplayDefinitions) {}
};

TEST_F(AntLineDisplay, IndicatorStyleByTimerReceiverTypeAndInputs)
{
    // The rows together: a timed sender gives the timer, except as the only input of a dropper.
    // Any other sender gives the check box when the receiver is one of the exit doors or has a
    // second input, and nothing otherwise.
    struct Case
    {
        const char* sender;
        const char* receiver;
        int inputs;  // standard connections into the receiver
        int style;
    } const cases[] = {
        {"ITEM_TIMED", "ITEM_DOOR", 1, kIndicatorTimer},
        {"ITEM_UNTIMED", "ITEM_DOOR", 1, kIndicatorNone},
        {"ITEM_PLAIN", "ITEM_DOOR", 1, kIndicatorNone},
        {"ITEM_UNTIMED", "ITEM_DOOR", 2, kIndicatorCheckBox},
        {"ITEM_PLAIN", "ITEM_EXIT_DOOR", 1, kIndicatorCheckBox},
        {"ITEM_UNTIMED", "ITEM_COOP_EXIT_DOOR", 1, kIndicatorCheckBox},
        {"ITEM_TIMED", "ITEM_DROPPER_CUBE", 1, kIndicatorNone},
        {"ITEM_TIMED", "ITEM_DROPPER_CUBE", 2, kIndicatorTimer},
        {"ITEM_TIMED", "ITEM_EXIT_DOOR", 1, kIndicatorTimer},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty world, since all of them put their items into the same
        // voxels.
        editorworld::Clear();
        ReadDefinitions();
        CEditorItemBase* receiver = Create(c.receiver, {5, 2, 0});
        CEditorItemConnectionAntLine* antline = Connect(Create(c.sender, {1, 2, 0}), receiver);
        // Starts at 1 because the antline under test is itself the first input; a row with 2
        // inputs adds one more connection here.
        for (int i = 1; i < c.inputs; ++i)
            Connect(Create("ITEM_PLAIN", {1, 4, 0}), receiver);
        // Computed on the spot from the items and their connections, so no route has to settle
        // first. The extra inputs must be connected by now, as they change the answer.
        EXPECT_EQ(antline->ComputeIndicatorStyle(), c.style) << c.sender << " to " << c.receiver << " x" << c.inputs;
    }
}

TEST_F(AntLineDisplay, ShapePanelBesideTheIndicatorClimbsFoldsOrVanishes)
{
    // Half the side of a panel; opposite corners lie 0.225 apart along each axis.
    const float h = 0.1125f;
    // All shape centres keep the indicator's y of 3.5625. On open floor the shape lies 0.25 beyond
    // the indicator: 3.0625 - 0.25 = 2.8125. At a wall or a ledge it moves onto the upright face
    // at x = 3, its centre 0.09375 from the edge: that far above the floor on the wall, and 1 -
    // 0.09375 = 0.90625 on the side of the ledge.
    struct Case
    {
        const char* name;
        int height;
        std::vector<IntVector3D> solids;
        int shapeFace;
        QVector3D shapeCentre;  // the shape panel's centre; shape 10 when it vanishes
        bool vanishes;
    } const cases[] = {
        {"the floor goes on", 0, {}, 2, QVector3D(2.8125f, 3.5625f, 0.0f), false},
        {"a wall ahead", 0, {{2, 3, 0}}, 0, QVector3D(3.0f, 3.5625f, 0.09375f), false},
        {"a ledge", 1, {{3, 3, 0}}, 3, QVector3D(3.0f, 3.5625f, 0.90625f), false},
        {"a ledge with goo below", 1, {{3, 3, 0}}, 3, QVector3D(), true},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        for (const IntVector3D& solid : c.solids)
            editorworld::SetSolid(solid, true);
        // This is the cell the point itself lies in, above the solid one. It has to be set before
        // Setup, which decides there whether the shape is shown.
        if (c.vanishes)
            g_VoxelTestChamber.CellAt(IntVector3D(3, 3, 1)).gooState = 1;
        AntLineSignage_t end;
        // Setup works from the point and the chamber alone, so the panels are tested without
        // items, a connection or a search.
        end.Setup(4, kIndicatorCheckBox, FloorPoint(c.height));
        // The indicator always lies on the point's own face, between the point
        // and its signage position.
        EXPECT_EQ(end.indicatorFace, 2) << c.name;
        EXPECT_TRUE(coretest::NearlyEqual(end.indicatorCorners[0], QVector3D(3.0625f - h, 3.5625f + h, float(c.height))))
            << c.name;
        EXPECT_TRUE(coretest::NearlyEqual(end.indicatorCorners[2], QVector3D(3.0625f + h, 3.5625f - h, float(c.height))))
            << c.name;
        if (c.vanishes)
        {
            // Only the shape is given up; the indicator stays, and there are no shape corners
            // worth comparing.
            EXPECT_EQ(end.shape, kSignageNoShape) << c.name;
            EXPECT_EQ(end.indicator, kIndicatorCheckBox) << c.name;
            continue;
        }
        EXPECT_EQ(end.shape, 4) << c.name;
        EXPECT_EQ(end.shapeFace, c.shapeFace) << c.name;
        // The middle of two opposite corners is the centre whichever way the panel is turned on
        // its face, so one check serves floor, wall and ledge.
        const QVector3D centre = (end.shapeCorners[0] + end.shapeCorners[2]) * 0.5f;
        EXPECT_TRUE(coretest::NearlyEqual(centre, c.shapeCentre)) << c.name;
    }
}

TEST_F(AntLineDisplay, ShapeWithoutIndicatorSitsOnThePoint)
{
    AntLineSignage_t end;
    // With no indicator to stand beside, the shape takes the indicator's place at x = 3.0625
    // instead of moving on to 2.8125.
    end.Setup(7, kIndicatorNone, FloorPoint(0));
    EXPECT_EQ(end.shape, 7);
    EXPECT_EQ(end.shapeFace, 2);
    const float h = 0.1125f;
    // The order counts as well as the places: the drawing gives the corners their texture
    // coordinates by index, so a shifted order would turn the picture.
    const QVector3D expected[4] = {{3.0625f - h, 3.5625f + h, 0}, {3.0625f - h, 3.5625f - h, 0},
                                   {3.0625f + h, 3.5625f - h, 0}, {3.0625f + h, 3.5625f + h, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(coretest::NearlyEqual(end.shapeCorners[i], expected[i])) << i;
}

TEST_F(AntLineDisplay, IndicatorItemCarriesTheSendersDelayDuringExport)
{
    CEditorItemConnectionAntLine* antline = Connect(Create("ITEM_TIMED", {1, 2, 0}), Create("ITEM_DOOR", {5, 2, 0}));
    // The receiver's end and the stored indicator style, which the panel item is made from, are
    // only settled once the search has ended.
    SettleRoutes();
    ASSERT_EQ(antline->GetIndicatorStyle(), kIndicatorTimer);
    const int itemsBefore = g_EditorItemFactory.GetItemCount();
    CEditorItemBase* panel = antline->CreateIndicatorPanelItem();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), itemsBefore + 1);
    EXPECT_STREQ(panel->GetDefinition()->type.Text(), "ITEM_INDICATOR_PANEL_TIMER");
    EXPECT_STREQ(panel->GetPropertyValue(ITEM_PROPERTY_TIMER_DELAY).Text(), "3");
    EXPECT_STREQ(panel->GetPropertyValue(ITEM_PROPERTY_IS_PANEL_TIMER).Text(), "1");
    // The offset checked next counts from the middle of this voxel's floor: 0.0625 - 0.5 = -0.4375
    // in x and 0.5625 - 0.5 = 0.0625 in y.
    EXPECT_EQ(panel->GetVoxelPosition(), antline->GetReceiverEnd().voxel);
    // On the floor, between the receiver's point and its signage position.
    EXPECT_TRUE(coretest::NearlyEqual(panel->GetLocalOffset(), QVector3D(-0.4375f, 0.0625f, 0.0f)));
}

TEST_F(AntLineDisplay, NoIndicatorItemWithoutIndicatorOrDefinition)
{
    CEditorItemConnectionAntLine* plain = Connect(Create("ITEM_PLAIN", {1, 2, 0}), Create("ITEM_DOOR", {5, 2, 0}));
    CEditorItemConnectionAntLine* checked =
        Connect(Create("ITEM_PLAIN", {1, 4, 0}), Create("ITEM_EXIT_DOOR", {5, 4, 0}));
    SettleRoutes();
    // A single untimed input into a plain door has no indicator style, so there is nothing to make
    // an item for.
    EXPECT_EQ(plain->CreateIndicatorPanelItem(), nullptr);
    // The exit door has no points: its check box comes from the fallback
    // panels only when it has one; here neither end can show anything.
    EXPECT_EQ(checked->CreateIndicatorPanelItem(), nullptr);

    // A check box whose item type is unknown gives no item rather than a crash.
    editorworld::Clear();
    // Both items have connection points, so the receiver's end can show a check box, but no
    // indicator panel type is defined.
    const char* noPanels = R"(ItemData
{
    Item { Type ITEM_A Exporting { ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } } } }
    Item { Type ITEM_EXIT_DOOR Exporting { ConnectionPoints { Point { Pos "0 3 0" Dir "1 0 0" SignageOffset "0 5 0" } } } }
})";
    antlinetest::ReadDefinitions(noPanels);
    CEditorItemConnectionAntLine* door = Connect(Create("ITEM_A", {1, 2, 0}), Create("ITEM_EXIT_DOOR", {5, 2, 0}));
    SettleRoutes();
    // Without this check the null below could just as well come from a link that wants no
    // indicator, as with the plain door above.
    ASSERT_EQ(door->GetIndicatorStyle(), kIndicatorCheckBox);
    EXPECT_EQ(door->CreateIndicatorPanelItem(), nullptr);
}

class AntLineDrawing : public antlinetest::ClockedFixture<DrawTest>
{
protected:
    AntLineDrawing() : ClockedFixture(antlinetest::kDisplayDefinitions) {}
};

// The corners and texture coordinates (t as given) of a recorded quad.
struct QuadCorner
{
    QVector3D position;
    float s, t;
};

std::vector<QuadCorner> Corners(const standin::RecordedDraw& draw)
{
    std::vector<QuadCorner> corners;
    // The recorded second coordinate is 1 - t, so subtracting it from 1 gives t back: a recorded
    // -24 stands for 25 circles.
    for (const standin::RecordedVertex& v : draw.vertices)
        corners.push_back({drawtest::Position(v), v.texCoord[0], 1.0f - v.texCoord[1]});
    return corners;
}

void ExpectQuad(const standin::RecordedDraw& draw, const std::vector<QuadCorner>& expected, const ColorRGBA& colour)
{
    const std::vector<QuadCorner> corners = Corners(draw);
    // Guards the indexing of expected below. A failure leaves only this helper; the calling test
    // goes on.
    ASSERT_EQ(corners.size(), expected.size());
    for (size_t i = 0; i < corners.size(); ++i)
    {
        EXPECT_TRUE(coretest::NearlyEqual(corners[i].position, expected[i].position)) << i;
        EXPECT_NEAR(corners[i].s, expected[i].s, 1e-5f) << i;
        EXPECT_NEAR(corners[i].t, expected[i].t, 1e-5f) << i;
        EXPECT_EQ(drawtest::UnpackColor(draw.vertices[i].color), colour) << i;
    }
}

TEST_F(AntLineDrawing, StripsOfCirclesAndTheReceiversPanel)
{
    CEditorItemConnectionAntLine* antline = Connect(Create("ITEM_TIMED", {1, 2, 0}), Create("ITEM_DOOR", {5, 2, 0}));
    SettleRoutes();
    // The straight strip and the start piece, in that order; the draw indices below rely on it.
    ASSERT_EQ(antline->GetSegments().Count(), 2);
    ASSERT_EQ(antline->GetReceiverEnd().indicator, kIndicatorTimer);

    editorworld::SetRenderPassBits(PASS_BIT_OPAQUE);
    // Draws pile up in the recording, so it is emptied before each Draw whose output is counted.
    Render().ClearRecording();
    antline->Draw();
    EXPECT_TRUE(Draws().empty()) << "only the normal pass shows antlines";

    editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
    Render().ClearRecording();
    antline->Draw();
    // Two quads per segment (circles in front, hollow circles behind), then
    // the receiver's timer; a routed antline shows no shapes.
    ASSERT_EQ(Draws().size(), 5u);
    const ColorRGBA cyan = {77, 238, 255, 225};
    // z is the strip's height above the floor and w half its width. One circle takes an eighth of
    // a voxel, so the length of 3.125 holds 3.125 / 0.125 = 25.
    const float z = 0.01f, w = 0.0625f;
    // The straight strip from x = 2 to 5.125 along y = 2.4375: 25 circles.
    ExpectQuad(Draws()[0],
               {{{5.125f, 2.4375f - w, z}, 0, 25}, {{5.125f, 2.4375f + w, z}, 1, 25},
                {{2.0f, 2.4375f + w, z}, 1, 0}, {{2.0f, 2.4375f - w, z}, 0, 0}},
               cyan);
    // The same rectangle with its corners in the opposite turning order, so that it faces the
    // other way; its circles are counted from the other end.
    ExpectQuad(Draws()[1],
               {{{2.0f, 2.4375f - w, z}, 0, 25}, {{2.0f, 2.4375f + w, z}, 1, 25},
                {{5.125f, 2.4375f + w, z}, 1, 0}, {{5.125f, 2.4375f - w, z}, 0, 0}},
               cyan);
    // The start piece: one circle.
    EXPECT_NEAR(Corners(Draws()[2])[0].t, 1.0f, 1e-5f);
    const ColorRGBA white = {255, 255, 255, 255};
    const AntLineSignage_t& end = antline->GetReceiverEnd();
    // The panel lies twice as high as the strips, so it shows on top where they meet.
    const QVector3D lift(0, 0, 0.02f);
    ExpectQuad(Draws()[4],
               {{end.indicatorCorners[0] + lift, 0, 1}, {end.indicatorCorners[1] + lift, 0, 0},
                {end.indicatorCorners[2] + lift, 1, 0}, {end.indicatorCorners[3] + lift, 1, 1}},
               white);

    // Highlighting changes the colour at the next Draw, with no new search; the alpha stays 225.
    antline->SetHighlighted(true);
    Render().ClearRecording();
    antline->Draw();
    ASSERT_FALSE(Draws().empty());
    EXPECT_EQ(drawtest::UnpackColor(Draws()[0].vertices[0].color), (ColorRGBA{255, 148, 0, 225}));
}

TEST_F(AntLineDrawing, LinkWithNothingToShowIsALineWhileAnItemIsSelected)
{
    CEditorItemBase* sender = Create("ITEM_PLAIN", {1, 2, 0});
    CEditorItemBase* receiver = Create("ITEM_DOOR", {5, 2, 0});
    sender->SetConnectionVisibility(kConnectionShowNothing);
    CEditorItemConnectionAntLine* antline = Connect(sender, receiver);
    SettleRoutes();
    // The normal pass is on, so an empty recording means the link itself shows nothing, not that
    // the pass left it out.
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
    Render().ClearRecording();
    antline->Draw();
    EXPECT_TRUE(Draws().empty());

    // Selecting the receiver is enough, although it is the sender that hides the connection. No
    // new search is needed before the line appears.
    receiver->SetSelectionState(2);
    Render().ClearRecording();
    antline->Draw();
    EXPECT_EQ(Draws().size(), 1u);
}

}  // namespace
