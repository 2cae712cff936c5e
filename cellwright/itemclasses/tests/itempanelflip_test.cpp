// The flip panel over our own item definitions: the voxels it takes, goo
// only in its own voxel as an error, and what it writes into the map: its
// instance, told whether it starts white side out, and the rotating door
// cut from the wall behind it.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itempanelflip.h"
#include "cellwright/itemclasses/tests/surfaceitemtestutil.h"
#include "tests/support/fixturefile.h"

namespace {

using namespace surfaceitemtest;

// Voxels are 128 units to a side, and both constants name the open voxel in front of a surface:
// (1, 2, 2) begins at x = 128, where the wall's face lies, and (2, 2, 1) begins at z = 128, the
// floor's.
const IntVector3D kWallVoxel(1, 2, 2);
const IntVector3D kFloorVoxel(2, 2, 1);

using FlipPanel = WalledRoomTest;

TEST_F(FlipPanel, TakesItsVoxelsAsSolidsThatLetOnlyPhysicsObjectsThrough)
{
    auto* panel = Create<CItemPanelFlip>("ITEM_PANEL_FLIP", kFloorVoxel);
    ASSERT_NE(panel, nullptr);
    const CUtlDynArray<ItemVoxel_t>& voxels = panel->GetOccupiedVoxels();
    // Without at least one voxel the loop below would check nothing and the test would pass on an
    // empty list.
    ASSERT_GE(voxels.Count(), 1);
    for (int i = 0; i < voxels.Count(); ++i)
    {
        EXPECT_EQ(voxels[i].collideType, COLLIDE_SOLID) << i;
        EXPECT_EQ(voxels[i].collideAgainst, -131) << i;
    }
}

TEST_F(FlipPanel, OnlyGooFillingItsOwnVoxelIsAnError)
{
    auto* panel = Create<CItemPanelFlip>("ITEM_PANEL_FLIP", kFloorVoxel);
    ASSERT_NE(panel, nullptr);
    struct Case
    {
        const char* what;
        IntVector3D gooVoxel;
        int gooState;
        bool error;
    } const cases[] = {
        {"own voxel a goo surface", kFloorVoxel, kGooTop, false},
        {"goo beside it", kFloorVoxel + kEast, kGooFilled, false},
        {"no goo", kFloorVoxel, kGooNone, false},
        {"own voxel filled", kFloorVoxel, kGooFilled, true},
    };
    // All cases share one panel, so each puts its goo cell back to kGooNone and refreshes again.
    // That keeps one case from leaking into the next, and it shows that an error once raised goes
    // away with the goo.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_VoxelTestChamber.CellAt(c.gooVoxel).gooState = c.gooState;
        panel->RefreshErrorState();
        EXPECT_EQ(panel->HasErrorFlag(ITEM_ERROR_IN_GOO), c.error);
        g_VoxelTestChamber.CellAt(c.gooVoxel).gooState = kGooNone;
        panel->RefreshErrorState();
        EXPECT_FALSE(panel->HasErrorFlag(ITEM_ERROR_IN_GOO));
    }
}

// The goo error is cleared only after the refresh has shown its icon and
// asked for its sound; the next refresh leaves the icon up and stays quiet.
TEST_F(FlipPanel, GooAtItsSurfaceShowsTheErrorIconOnceThoughTheErrorIsCleared)
{
    auto* panel = Create<CItemPanelFlip>("ITEM_PANEL_FLIP", kFloorVoxel);
    ASSERT_NE(panel, nullptr);
    // Takes any request left over from creating the panel, so that the one found after the first
    // refresh must come from that refresh. Taking uses the request up, which is why the last check
    // can expect none.
    g_EditorItemFactory.TakeErrorSoundRequest();
    g_VoxelTestChamber.CellAt(kFloorVoxel).gooState = kGooTop;

    panel->RefreshErrorState();
    EXPECT_FALSE(panel->HasErrorFlag(ITEM_ERROR_IN_GOO));
    EXPECT_EQ(panel->GetErrorIcon().GetCurrentAnimation(), ANIM_ICON_SHOW);
    EXPECT_TRUE(g_EditorItemFactory.TakeErrorSoundRequest());

    panel->RefreshErrorState();
    EXPECT_FALSE(panel->HasErrorFlag(ITEM_ERROR_IN_GOO));
    EXPECT_EQ(panel->GetErrorIcon().GetCurrentAnimation(), ANIM_ICON_SHOW);
    EXPECT_FALSE(g_EditorItemFactory.TakeErrorSoundRequest());
}

TEST_F(FlipPanel, StartsWhiteSideOutOnQuindleableWallsAndTurnsAboutTheAxisOfItsMounting)
{
    struct Case
    {
        const char* what;
        IntVector3D voxel, forward, up;
        bool quindleable;
        const char* startDeployed;
        // The rows have 32 in common. A panel on the floor adds to it by its facing, 128 when it
        // faces x (160) and 64 when it faces y (96), while both wall rows add nothing.
        const char* spawnFlags;
    } const cases[] = {
        {"quindleable wall", kWallVoxel, kUp, kEast, true, "$start_deployed 1", "32"},
        {"plain wall", kWallVoxel, kNorth, kEast, false, "$start_deployed 0", "32"},
        {"floor facing x", kFloorVoxel, kEast, kUp, true, "$start_deployed 1", "160"},
        {"floor facing y", kFloorVoxel, kNorth, kUp, false, "$start_deployed 0", "96"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* panel = Create<CItemPanelFlip>("ITEM_PANEL_FLIP", c.voxel, c.forward, c.up);
        ASSERT_NE(panel, nullptr);
        SetSurfaceQuindleable(panel, c.quindleable);
        CExportCounts counts{};
        const std::string text = Export(panel, &counts);
        EXPECT_EQ(ValueOf(text, "replace02"), c.startDeployed);
        EXPECT_EQ(CountOf(text, "start_deployed"), 1u) << "written once, by the wall";
        EXPECT_EQ(ValueOf(text, "spawnflags"), c.spawnFlags);
        EXPECT_EQ(counts.entities, 1 + 4 + 1) << "its instance, what that holds, the door";
        EXPECT_EQ(counts.brushes, 1);
        // The first two cases use the same wall voxel and the last two the same floor voxel, so
        // each panel is removed before the next is created.
        g_EditorItemFactory.DeleteItem(panel, true);
    }
}

TEST_F(FlipPanel, TheDoorTurnsAboutAPoint4UnitsBehindTheFace)
{
    struct Case
    {
        IntVector3D voxel, forward, up;
        // Worked for the floor voxel (2, 2, 1): x and y are the middle of the voxel, 2 * 128 + 64
        // = 320, and z is the face plane less 4, 1 * 128 - 4 = 124. On the wall the 4 units come
        // off x instead.
        IntVector3D origin;
    } const cases[] = {
        // The floor's face plane is z = 128, the wall's x = 128.
        {kFloorVoxel, kEast, kUp, {320, 320, 124}},
        {kWallVoxel, kUp, kEast, {124, 320, 320}},
    };
    for (const Case& c : cases)
    {
        auto* panel = Create<CItemPanelFlip>("ITEM_PANEL_FLIP", c.voxel, c.forward, c.up);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetDoorOrigin(), c.origin);
        const std::string text = Export(panel);
        // The text holds several entities, so the origin is looked up from the door's class name
        // on; a search from the start could return another entity's.
        const size_t door = text.find("func_door_rotating");
        ASSERT_NE(door, std::string::npos);
        EXPECT_EQ(ValueOf(text.substr(door), "origin"),
                  std::to_string(c.origin.x) + " " + std::to_string(c.origin.y) + " " + std::to_string(c.origin.z));
        g_EditorItemFactory.DeleteItem(panel, true);
    }
}

TEST_F(FlipPanel, ADefinitionWithoutInstancesWritesNothing)
{
    // The new type uses the panel's class but lists no instance. The counts below then prove that
    // the door is held back as well, not just the instance.
    ReadDefinitionText(g_EditorItemFactory, "ItemData { Item { Type ITEM_BARE_FLIP ItemClass ItemPanelFlip } }");
    auto* panel = Create<CItemPanelFlip>("ITEM_BARE_FLIP", kFloorVoxel);
    ASSERT_NE(panel, nullptr);
    CExportCounts counts{};
    EXPECT_EQ(Export(panel, &counts), "");
    EXPECT_EQ(counts.entities + counts.brushes + counts.brushSides, 0);
}

// Checked once by hand, then pinned: a panel on a quindleable wall and one
// on a plain floor, driven by a button.
TEST_F(FlipPanel, WritesItsInstanceAndDoorAsPinned)
{
    struct Case
    {
        const char* fixture;
        IntVector3D voxel, forward, up;
        bool quindleable;
    } const cases[] = {
        {"items/panel_flip_wall.kmx", kWallVoxel, kUp, kEast, true},
        {"items/panel_flip_floor.kmx", kFloorVoxel, kNorth, kUp, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        // Ids go into the exported text, so each case starts them afresh; otherwise the floor's
        // text would depend on the wall's having been written first.
        g_VoxelTestChamber.ResetExportIDs();
        auto* panel = Create<CItemPanelFlip>("ITEM_PANEL_FLIP", c.voxel, c.forward, c.up);
        ASSERT_NE(panel, nullptr);
        SetSurfaceQuindleable(panel, c.quindleable);
        Connect(Create("ITEM_BUTTON_FLOOR", IntVector3D(3, 4, 1)), panel);
        EXPECT_EQ(Export(panel), ReadFixtureFile(c.fixture));
    }
}

}  // namespace
