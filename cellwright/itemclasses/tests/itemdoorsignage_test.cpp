// What the exit doors show: the open or closed door by their start state,
// the single-player door's signs on two free wall points of one group once
// the antlines have their routes, and the cooperative door's fixed signs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/tests/doortestutil.h"
#include "cellwright/items/tests/antlinetestutil.h"

namespace {

using namespace doortest;

// Tests here add a door pair to a freshly reset chamber, call UpdateSignagePlacement or DrawModel,
// then read either the chosen connection points or the squares recorded by the draw. A groupID of
// -1 on a sign's point means that no spot is chosen for it.
class ExitSignage : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        editorworld::ResetChamber(kChamber);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        // The signs are drawn only in the normal pass, so the tests that count drawn squares
        // depend on this bit being set.
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
        keeltest::ClearLog();
    }

    // The centres of the textured squares drawn, in order.
    std::vector<QVector3D> DrawnSignCentres()
    {
        std::vector<QVector3D> centres;
        // Each square is four vertices in a row, and the midpoint of its opposite corners 0 and 2
        // is its centre. A draw of 8 vertices gives two centres, from i = 0 and i = 4; one with
        // fewer than four vertices gives none.
        for (const standin::RecordedDraw& draw : Draws())
            for (size_t i = 0; i + 3 < draw.vertices.size(); i += 4)
                centres.push_back((drawtest::Position(draw.vertices[i]) + drawtest::Position(draw.vertices[i + 2])) *
                                  0.5f);
        return centres;
    }

    // A sign's square is centred halfway between the point's own position and its signage
    // position.
    static QVector3D Centre(const ItemConnectionPoint_t& point)
    {
        return (point.position + point.signagePosition) * 0.5f;
    }
};

TEST_F(ExitSignage, BothSignsTakeTheFirstGroupWithTwoFreeWallPoints)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    exit->UpdateSignagePlacement();
    const ItemConnectionPoint_t figure = exit->GetFigureSign();
    const ItemConnectionPoint_t arrow = exit->GetArrowSign();
    EXPECT_EQ(figure.groupID, 0);
    EXPECT_EQ(arrow.groupID, 0);
    // Sharing a group is not enough: the two signs must also sit on different points of it, or
    // they would overlap.
    EXPECT_FALSE(coretest::NearlyEqual(Centre(figure), Centre(arrow), 1e-4f));
    // A face whose normal has no z part is neither floor nor ceiling.
    EXPECT_EQ(g_OrientationNormals[figure.face].z, 0) << "on the wall";
    EXPECT_FALSE(exit->IsSignageDirty());

    // The door's points come in pairs, one group id a pair: each pair that
    // loses a point to a wire sends both signs on to the next pair.
    for (int pair = 0; pair < 4; ++pair)
    {
        // Taking point 0, 2, 4 and then 6 leaves one free point in that pair, too few for two
        // signs. Earlier points stay taken, so the choice can only move forward.
        exit->OccupyConnectionPoint(exit->GetOutputConnections()[0], 0, 2 * pair);
        EXPECT_TRUE(exit->IsSignageDirty());
        exit->UpdateSignagePlacement();
        // With pair 0 taken the signs go to group 1, with pair 2 taken to group 3; after pair 3 no
        // group has two free points and both signs report -1.
        const int next = pair < 3 ? pair + 1 : -1;
        EXPECT_EQ(exit->GetFigureSign().groupID, next) << "pair " << pair << " taken";
        EXPECT_EQ(exit->GetArrowSign().groupID, next) << "pair " << pair << " taken";
    }
}

TEST_F(ExitSignage, ASpotInGooIsNoCandidate)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    exit->UpdateSignagePlacement();
    // A copy, so the first choice can still be compared after the second placement replaces it.
    const ItemConnectionPoint_t first = exit->GetFigureSign();
    ASSERT_NE(first.groupID, -1);

    // Goo in the voxel of the first choice: both signs go to the door's other side.
    g_VoxelTestChamber.CellAt(first.voxel).gooState = kGooFilled;
    // Writing the goo state straight into the cell does not mark the placement dirty; this call is
    // what makes the next update choose again.
    exit->InvalidateOccupiedVoxels();
    exit->UpdateSignagePlacement();
    const ItemConnectionPoint_t figure = exit->GetFigureSign();
    const ItemConnectionPoint_t arrow = exit->GetArrowSign();
    // The chamber is global, so the goo is taken out again before the checks, which need only the
    // copied points.
    g_VoxelTestChamber.CellAt(first.voxel).gooState = kGooNone;
    EXPECT_NE(figure.groupID, -1);
    EXPECT_NE(figure.groupID, first.groupID);
    EXPECT_EQ(arrow.groupID, figure.groupID);
    EXPECT_NE(figure.voxel, first.voxel);
    EXPECT_NE(arrow.voxel, first.voxel);
}

TEST_F(ExitSignage, SignsWhoseSpotIsBlockedSinceTheyWereChosenAreNotDrawn)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    exit->UpdateSignagePlacement();
    const ItemConnectionPoint_t figure = exit->GetFigureSign();
    ASSERT_NE(figure.groupID, -1);
    // Both signs must share the voxel, since the goo below fills just that one cell and is
    // expected to hide both.
    ASSERT_EQ(exit->GetArrowSign().voxel, figure.voxel);

    // Nothing marks the placement dirty, so only the drawing's own check
    // keeps the signs off a spot that goo now covers.
    g_VoxelTestChamber.CellAt(figure.voxel).gooState = kGooFilled;
    exit->DrawModel();
    g_VoxelTestChamber.CellAt(figure.voxel).gooState = kGooNone;
    EXPECT_TRUE(DrawnSignCentres().empty());
    // Drawing only skips the blocked signs; it does not drop or move the choice.
    EXPECT_EQ(exit->GetFigureSign().groupID, figure.groupID) << "still chosen";
}

TEST_F(ExitSignage, ADoorOnTheFloorHasNoSigns)
{
    CItemExitDoor* exit = AddPair<CItemExitDoor>("ITEM_EXIT_DOOR", IntVector3D(3, 3, 0), IntVector3D(0, 0, 0));
    ASSERT_NE(exit, nullptr);
    ASSERT_EQ(exit->GetUpVector(), IntVector3D(0, 0, 1));
    // The door does have connection points, so the -1 results below cannot come from an empty
    // list.
    ASSERT_GT(exit->GetConnectionPointCount(), 0);
    exit->UpdateSignagePlacement();
    EXPECT_EQ(exit->GetFigureSign().groupID, -1);
    EXPECT_EQ(exit->GetArrowSign().groupID, -1);
}

TEST_F(ExitSignage, TheSignsWaitForTheInputRoutes)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    CEditorItemConnection* link = ConnectButton(exit, IntVector3D(3, 3, 0));
    auto* antline = dynamic_cast<CEditorItemConnectionAntLine*>(link);
    ASSERT_NE(antline, nullptr);
    ASSERT_FALSE(antline->IsRouteDone());
    EXPECT_FALSE(exit->AreInputRoutesComplete());
    exit->UpdateSignagePlacement();
    // The update leaves the flag set while a route is unfinished, so that a later call still makes
    // the choice.
    EXPECT_TRUE(exit->IsSignageDirty());
    EXPECT_EQ(exit->GetFigureSign().groupID, -1) << "none chosen yet";

    // The search needs the clock running and the world built first. Once it finishes the route,
    // the same update call that chose nothing before can place the signs.
    antlinetest::StartEditorClock();
    antlinetest::BuildWorld();
    antlinetest::RunSearch(antline);
    antlinetest::StopEditorClock();
    ASSERT_TRUE(antline->IsRouteDone());
    EXPECT_TRUE(exit->AreInputRoutesComplete());
    exit->UpdateSignagePlacement();
    EXPECT_FALSE(exit->IsSignageDirty());
    ASSERT_NE(exit->GetFigureSign().groupID, -1);
    EXPECT_EQ(exit->GetFigureSign().groupID, exit->GetArrowSign().groupID);
    // The signs must land on points that no connection occupies, which is why they are chosen
    // after the antline.
    EXPECT_EQ(exit->GetFigureSign().occupant, nullptr);
    EXPECT_EQ(exit->GetArrowSign().occupant, nullptr);
}

TEST_F(ExitSignage, TheDoorModelIsOpenOrClosedByTheStartState)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    CItemBaseDoor* coop = exit->GetPartnerDoor();
    // Every model of the two doors gets a mesh of its own, as the view's
    // start-up loads them.
    int mesh = 100;
    // The exit door gets meshes 100 and 101 and the cooperative one 102 and 103, so a drawn mesh
    // number tells both the door and its state.
    for (const char* type : {"ITEM_EXIT_DOOR", "ITEM_COOP_EXIT_DOOR"})
    {
        const int definition = Factory().FindItemDefinitionIndex(type);
        for (int model = 0; model < 2; ++model, ++mesh)
            Factory().SetSubTypeModelInfo(definition, 0, model, mesh, mesh + 1000, 0);
    }
    int closed[3];
    int open[3];
    exit->GetSubTypeModelInfo(0, closed);
    exit->GetSubTypeModelInfo(1, open);
    ASSERT_NE(closed[0], open[0]) << "two models";
    struct Case
    {
        bool coop;
        const char* value;
        bool open;
    } const cases[] = {
        {false, "1", true},
        {false, "0", false},
        // The cooperative door has no open flag: locked shows it closed.
        {true, "0", true},
        {true, "1", false},
    };
    for (const Case& c : cases)
    {
        CItemBaseDoor* door = c.coop ? coop : static_cast<CItemBaseDoor*>(exit);
        // The switch is always set on the single-player door, even to enable its partner, and only
        // when the wanted door is not already the enabled one. Here that happens once, at the
        // third case.
        if (c.coop != coop->IsEnabled())
            exit->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, CUtlText(c.coop ? "1" : "0"), true);
        door->SetPropertyValue(c.coop ? ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED : ITEM_PROPERTY_START_OPEN,
                               CUtlText(c.value), false);
        int model[3];
        // Model 0 is the closed door and model 1 the open one, for both doors.
        door->GetSubTypeModelInfo(c.open ? 1 : 0, model);
        // Without this the draws of earlier cases would add up and the count of one would fail.
        editorworld::ClearItemDrawing();
        door->DrawModel();
        ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u) << c.coop << c.value;
        EXPECT_EQ(editorworld::ItemMeshDraws()[0].mesh, model[0]) << c.coop << c.value;
        EXPECT_EQ(editorworld::ItemMeshDraws()[0].renderName, RENDER_NAME_MODEL);
    }
}

TEST_F(ExitSignage, TheSignsAreDrawnInTheNormalPassOnly)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    exit->DrawModel();
    const std::vector<QVector3D> centres = DrawnSignCentres();
    ASSERT_EQ(centres.size(), 2u);
    // The signs float 0.02 off the wall along its normal. The figure's face serves for both signs,
    // as they share a wall.
    const QVector3D lift = g_OrientationNormalsFloat[exit->GetFigureSign().face] * 0.02f;
    EXPECT_TRUE(coretest::NearlyEqual(centres[0], Centre(exit->GetFigureSign()) + lift, 1e-4f));
    EXPECT_TRUE(coretest::NearlyEqual(centres[1], Centre(exit->GetArrowSign()) + lift, 1e-4f));

    // The two squares of the first draw would otherwise still be in the recording.
    Render().ClearRecording();
    editorworld::SetRenderPassBits(PASS_BIT_GLOW | PASS_BIT_OPAQUE);
    exit->DrawModel();
    EXPECT_TRUE(DrawnSignCentres().empty());
}

TEST_F(ExitSignage, TheCooperativeDoorShowsItsTwoSignsInFrontOfTheDoor)
{
    CItemExitDoor* exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    exit->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, CUtlText("1"), true);
    CItemBaseDoor* coop = exit->GetPartnerDoor();
    Render().ClearRecording();
    coop->DrawModel();
    const std::vector<QVector3D> centres = DrawnSignCentres();
    ASSERT_EQ(centres.size(), 2u);
    const QVector3D up = ToQVector3D(coop->GetUpVector());
    const QVector3D right = ToQVector3D(coop->GetRightVector());
    // From the voxel centre this goes half a voxel down to the door's base, 0.125 to the left and
    // 0.625 forward, which is 0.125 past the voxel's front side, then up by the 0.02 lift. The
    // second sign is 0.25 further right, so the two lie evenly at 0.125 on either side of the
    // door's middle.
    const QVector3D orange = ToQVector3D(coop->GetVoxelPosition()) + QVector3D(0.5f, 0.5f, 0.5f) - up * 0.5f -
                             right * 0.125f + ToQVector3D(coop->GetForwardVector()) * 0.625f + up * 0.02f;
    EXPECT_TRUE(coretest::NearlyEqual(centres[0], orange, 1e-4f));
    EXPECT_TRUE(coretest::NearlyEqual(centres[1], orange + right * 0.25f, 1e-4f));
}

}  // namespace
