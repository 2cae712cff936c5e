// The chamber's voxel brushes in the map source text: the solid and side
// blocks, their ids, the wall materials and the items beside which walls get
// small tiles.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/export/voxelsolid.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }

// Fixture for tests that set up items, goo or solid voxels and then read the brush text.
// CollectSmallGridItems has to run after the last change to the items, because HasSmallGridItem
// walks only the list which that call filled.
class VoxelSolid : public EditorWorldTest
{
protected:
    void TearDown() override
    {
        // Without items a refill releases the list's storage.
        editorworld::Clear();
        // Must come after Clear: the list holds plain pointers to items, and one filled earlier
        // would carry them into the next test.
        CollectSmallGridItems(Chamber());
        EditorWorldTest::TearDown();
    }
};

// The voxel is the open one the item stands in, and up points away from the surface it stands on.
// Up (1, 0, 0) in voxel (0, 1, 0) therefore means side 0 of the solid voxel (-1, 1, 0).
CEditorItemBase* AddItem(const char* type, const IntVector3D& voxel, const IntVector3D& up)
{
    editorworld::ItemSpec spec;
    spec.type = type;
    spec.voxel = voxel;
    spec.up = up;
    return editorworld::AddItem(spec);
}

// Goo belongs to the cell and not to the small grid list. A side looks for it in the voxel it
// faces, so the voxel to mark is the open one in front of the wall.
void SetGoo(const IntVector3D& voxel) { Chamber().CellAt(voxel).gooState = 1; }

// The brush of a voxel just outside the chamber: its one visible side keeps
// the id of the wall it shares with the room, the hidden ones get fresh ids
// after the solid's own.
TEST_F(VoxelSolid, SolidOutsideTheRoomMatchesItsPinnedText)
{
    Chamber().SetQuindleable(IntVector3D(0, 0, 0), 0, true);
    CollectSmallGridItems(Chamber());
    // The four different starting values show that the writer adds to the counts instead of
    // setting them, and that it leaves entities and overlays alone: brushes go from 3 to 4 and
    // sides from 4 to 10.
    CExportCounts counts{2, 3, 4, 5};
    CUtlText output("// before\n");
    Chamber().WriteKMXVoxelSolid(-1, 0, 0, counts, &output);
    EXPECT_EQ(std::string(output.Text()), "// before\n" + ReadFixtureFile("export/voxel_solid_outside.kmx"));
    // Sides run +x, +y, +z, -x, -y, -z, so side 3 is the opposite of side 0. Both calls name the
    // one wall at x = 0, seen from its two voxels.
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(-1, 0, 0, 0), CVoxelTestChamber::GetFaceID(0, 0, 0, 3));
    EXPECT_EQ(counts.entities, 2);
    EXPECT_EQ(counts.brushes, 4);
    EXPECT_EQ(counts.brushSides, 10);
    EXPECT_EQ(counts.overlays, 5);
    // The first free id is 59054, so the solid takes that one and the hidden sides 59055 to 59059.
    // The check itself uses up an id.
    EXPECT_EQ(Chamber().AllocateExportID(), 59060) << "one id for the solid and five for hidden sides";
}

TEST_F(VoxelSolid, SidesOfTheFirstVoxelMatchTheirPinnedText)
{
    // Side 0 of the now solid corner voxel looks into the room and keeps its face id. Side 3 looks
    // at (-1, 0, 0), which lies outside and counts as solid, so it takes a fresh id.
    editorworld::SetSolid(IntVector3D(0, 0, 0), true);
    CollectSmallGridItems(Chamber());
    CUtlText sides = Chamber().FormatKMXVoxelSide(0, 0, 0, 0, true);
    sides.AppendText(Chamber().FormatKMXVoxelSide(0, 0, 0, 3, false));
    EXPECT_EQ(std::string(sides.Text()), ReadFixtureFile("export/voxel_sides_origin.kmx"));
}

// The budget pass runs every tick: it counts the same and hands out no ids.
TEST_F(VoxelSolid, CountingWithoutOutputAddsTheSameAndAllocatesNoIds)
{
    CollectSmallGridItems(Chamber());
    CExportCounts counts{};
    // A null output skips the whole text block, and with it every AllocateExportID call, while the
    // counts are raised after that block either way.
    Chamber().WriteKMXVoxelSolid(-1, 0, 0, counts, nullptr);
    Chamber().WriteKMXVoxelSolid(0, -1, 0, counts, nullptr);
    EXPECT_EQ(counts.entities, 0);
    EXPECT_EQ(counts.brushes, 2);
    EXPECT_EQ(counts.brushSides, 12);
    EXPECT_EQ(counts.overlays, 0);
    // Getting the first free id here proves that the two counting calls took none.
    EXPECT_EQ(Chamber().AllocateExportID(), 59054);
}

TEST_F(VoxelSolid, FaceMaterialsFollowSideFlagAndTileGrid)
{
    struct Case
    {
        int side;
        bool quindleable;
        int grid;
        const char* material;
    } const cases[] = {
        {2, true, WALL_TILE_GRID_DEFAULT, "tile/white_floor_tile002a"},
        {2, true, WALL_TILE_GRID_4X4, "tile/white_floor_tile002a"},
        {2, true, WALL_TILE_GRID_4X4_CHECKERED, "tile/white_floor_tile002b"},
        {5, true, WALL_TILE_GRID_DEFAULT, "tile/white_wall_tile003f"},
        {5, true, WALL_TILE_GRID_1X1, "tile/white_wall_tile003f"},
        {5, true, WALL_TILE_GRID_4X4_CHECKERED, "tile/white_floor_tile002b"},
        {0, true, WALL_TILE_GRID_1X1, "tile/white_wall_tile003h"},
        {1, true, WALL_TILE_GRID_2X1, "tile/white_wall_tile003a"},
        {3, true, WALL_TILE_GRID_2X2, "tile/white_wall_tile003c"},
        {4, true, WALL_TILE_GRID_4X4, "tile/white_wall_tile003f"},
        {0, true, WALL_TILE_GRID_4X4_CHECKERED, "tile/white_floor_tile002b"},
        {1, true, WALL_TILE_GRID_DEFAULT, "tile/white_wall_tile003a"},
        {3, true, 17, "tile/white_wall_tile003a"},
        {2, false, WALL_TILE_GRID_4X4_CHECKERED, "metal/black_floor_metal_001c"},
        {5, false, WALL_TILE_GRID_DEFAULT, "metal/black_floor_metal_001c"},
        {0, false, WALL_TILE_GRID_2X1, "metal/black_wall_metal_002e"},
        {1, false, WALL_TILE_GRID_2X2, "metal/black_wall_metal_002a"},
        {3, false, WALL_TILE_GRID_4X4, "metal/black_wall_metal_002b"},
        {4, false, WALL_TILE_GRID_1X1, "metal/black_wall_metal_002c"},
        {0, false, WALL_TILE_GRID_4X4_CHECKERED, "metal/black_wall_metal_002c"},
        {1, false, WALL_TILE_GRID_DEFAULT, "metal/black_wall_metal_002c"},
        {3, false, -1, "metal/black_wall_metal_002c"},
    };
    // Floors and ceilings (sides 2 and 5) react only to the checkered grid, and only when
    // quindleable. On walls a grid without a material of its own falls to the default one: 2X1 for
    // quindleable walls, 1X1 and checkered for plain ones, and the unknown values 17 and -1.
    for (const Case& c : cases)
        EXPECT_STREQ(CVoxelTestChamber::GetFaceMaterial(c.side, c.quindleable, c.grid).Text(), c.material)
            << "side " << c.side << " quindleable " << c.quindleable << " grid " << c.grid;
}

// What stands in the room in front of a wall decides its tiles; goo in front
// of any side, floors included, decides alone.
TEST_F(VoxelSolid, SideMaterialsFollowWhatIsInFrontOfTheWall)
{
    // Walls on the -x border (solid voxels at x = -1) and the floor (z = -1).
    AddItem("ITEM_LIGHT_PANEL", IntVector3D(0, 1, 0), IntVector3D(1, 0, 0));
    // The panel is also in front of wall (-1, 2, 0), but its up differs from that wall's normal,
    // so the wall keeps its default tiles. The floor below keeps its material too, as
    // SmallTileGrid does not ask for floors.
    AddItem("ITEM_LIGHT_PANEL", IntVector3D(0, 2, 0), IntVector3D(0, 0, 1));  // on the floor, not the wall
    // A button is not among the two item types that are collected, so the wall behind it stays as
    // it was.
    AddItem("ITEM_BUTTON", IntVector3D(0, 3, 0), IntVector3D(1, 0, 0));
    // Until the hazard class stands, a hazard item covers the wall it stands on.
    AddItem("ITEM_BARRIER_HAZARD", IntVector3D(0, 4, 1), IntVector3D(1, 0, 0));
    SetGoo(IntVector3D(0, 5, 0));
    // This goo lies above a floor. The goo material is chosen before the flag, the side or the
    // items are looked at, so both floor rows of the table expect the same wall material.
    SetGoo(IntVector3D(3, 3, 0));
    CollectSmallGridItems(Chamber());
    struct Case
    {
        IntVector3D voxel;
        int side;
        bool quindleable;
        const char* material;
    } const cases[] = {
        {{-1, 0, 0}, 0, true, "tile/white_wall_tile003a"},
        {{-1, 0, 0}, 0, false, "metal/black_wall_metal_002c"},
        {{-1, 1, 0}, 0, true, "tile/white_wall_tile003f"},
        {{-1, 1, 0}, 0, false, "metal/black_wall_metal_002b"},
        {{-1, 2, 0}, 0, true, "tile/white_wall_tile003a"},
        {{0, 2, -1}, 2, true, "tile/white_floor_tile002a"},
        {{0, 2, -1}, 2, false, "metal/black_floor_metal_001c"},
        {{0, 0, 4}, 5, true, "tile/white_wall_tile003f"},
        {{-1, 3, 0}, 0, true, "tile/white_wall_tile003a"},
        {{-1, 4, 1}, 0, true, "tile/white_wall_tile003f"},
        {{-1, 4, 0}, 0, true, "tile/white_wall_tile003a"},
        {{-1, 5, 0}, 0, true, "metal/black_wall_metal_002b"},
        {{3, 3, -1}, 2, true, "metal/black_wall_metal_002b"},
        {{3, 3, -1}, 2, false, "metal/black_wall_metal_002b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaterialOf(Chamber().FormatKMXVoxelSide(c.voxel.x, c.voxel.y, c.voxel.z, c.side, c.quindleable)),
                  c.material)
            << testing::PrintToString(c.voxel) << " side " << c.side << " quindleable " << c.quindleable;
}

TEST_F(VoxelSolid, SmallGridListHoldsLivePanelsThenHazards)
{
    // Added before the panel on purpose: the list is filled type by type, panels first, so the
    // order of adding must not show in it.
    CEditorItemBase* hazard = AddItem("ITEM_BARRIER_HAZARD", IntVector3D(1, 1, 0), IntVector3D(0, 0, 1));
    CEditorItemBase* panel = AddItem("ITEM_LIGHT_PANEL", IntVector3D(2, 1, 0), IntVector3D(0, 0, 1));
    AddItem("ITEM_CUBE", IntVector3D(3, 1, 0), IntVector3D(0, 0, 1));
    CEditorItemBase* removed = AddItem("ITEM_LIGHT_PANEL", IntVector3D(4, 1, 0), IntVector3D(0, 0, 1));
    g_EditorItemFactory.RemoveItem(removed);
    CollectSmallGridItems(Chamber());
    // Without the RemoveAll at the start of each pass the list would hold four entries here.
    CollectSmallGridItems(Chamber());  // a second pass starts afresh
    const CUtlDynArray<CEditorItemBase*>& items = Chamber().GetSmallGridItems();
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0], panel);
    EXPECT_EQ(items[1], hazard);
    // Side 2 of the voxel below looks up into (2, 1, 0), where the panel stands with the same up.
    // The query itself answers for floors as well; it is SmallTileGrid that leaves them out.
    EXPECT_TRUE(Chamber().HasSmallGridItem(IntVector3D(2, 1, -1), 2));
    EXPECT_FALSE(Chamber().HasSmallGridItem(IntVector3D(4, 1, -1), 2)) << "removed items tile nothing";
    // Side 5 of the voxel above looks into the same open voxel, but downwards, against the panel's
    // up.
    EXPECT_FALSE(Chamber().HasSmallGridItem(IntVector3D(2, 1, 1), 5)) << "the panel stands on the floor";
    // Sides run from 0 to 5. Others are turned away before they can index the table of normals.
    EXPECT_FALSE(Chamber().HasSmallGridItem(IntVector3D(2, 1, -1), 6));
    EXPECT_FALSE(Chamber().HasSmallGridItem(IntVector3D(2, 1, -1), -1));
    // An invalid side returns before it takes an id or writes a line, so the text is empty.
    EXPECT_STREQ(Chamber().FormatKMXVoxelSide(2, 1, -1, 6, true).Text(), "");
}

}  // namespace
