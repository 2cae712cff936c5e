#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/editoritembase.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

// A 3 x 3 x 3 room over a solid floor layer, every wall accepting quindle
// shots, export ids starting afresh.
class EmbeddingHull : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        editorworld::ResetChamber(IntVector3D(3, 3, 3));
        ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(2, 2, 0),
                          [](const IntVector3D& voxel) { editorworld::SetSolid(voxel, true); });
        ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(2, 2, 2),
                          [](const IntVector3D& voxel) { g_VoxelTestChamber.SetQuindleable(voxel, 6, true); });
        g_VoxelTestChamber.ClearExtraFaceIDs();
        g_VoxelTestChamber.ResetExportIDs();
    }
    void TearDown() override
    {
        g_VoxelTestChamber.ClearExtraFaceIDs();
        EditorWorldTest::TearDown();
    }

    // An item sunk into the floor voxel (1, 1, 0), entered into the item
    // grid as the item manager does.
    CEditorItemBase* AddFloorItem(const std::vector<editorworld::ItemSpec::OccupiedVoxel>& extra = {})
    {
        editorworld::ItemSpec spec;
        spec.voxel = IntVector3D(1, 1, 0);
        spec.embedded = true;
        spec.extraVoxels = extra;
        CEditorItemBase* item = editorworld::AddItem(spec);
        EnterIntoItemGrid(item);
        return item;
    }

    static void EnterIntoItemGrid(CEditorItemBase* item)
    {
        const CUtlDynArray<ItemVoxel_t>& voxels = item->GetOccupiedVoxels();
        for (int i = 0; i < voxels.Count(); ++i)
            g_VoxelTestChamber.AddSmallGridEntry(voxels[i].position,
                                                 SmallGridEntry_t{item, const_cast<ItemVoxel_t*>(&voxels[i])});
    }

    // Writes the item's hulls, checking that counting alone adds the same.
    static std::string WriteHulls(CEditorItemBase* item, CExportCounts& written)
    {
        CExportCounts counted{};
        GenerateEmbeddingHull(item, counted, nullptr);
        written = CExportCounts{};
        CUtlText output;
        GenerateEmbeddingHull(item, written, &output);
        EXPECT_EQ(counted.brushes, written.brushes);
        EXPECT_EQ(counted.brushSides, written.brushSides);
        EXPECT_EQ(written.entities, 0);
        EXPECT_EQ(written.overlays, 0);
        return output.Text();
    }
};

// Checked once by hand, then pinned: six hulls round the one embedded
// voxel; the floor hull's front is the white floor tile with the face's own
// id, its back 120 by 120 four units down, its beams laid along the edges.
TEST_F(EmbeddingHull, HullsOfOneEmbeddedFloorVoxelMatchTheirPinnedText)
{
    CEditorItemBase* item = AddFloorItem();
    CExportCounts counts{};
    const std::string text = WriteHulls(item, counts);
    EXPECT_EQ(counts.brushes, 6);
    EXPECT_EQ(text, ReadFixtureFile("export/embedding_hull_floor.kmx"));
    // The floor face's stable id names the front of the top hull.
    EXPECT_NE(text.find("\"id\" \"" + std::to_string(CVoxelTestChamber::GetFaceID(IntVector3D(1, 1, 0), 2)) + "\""),
              std::string::npos);
}

TEST_F(EmbeddingHull, FloorBesideGooShowsTheDarkFloorMetal)
{
    CEditorItemBase* item = AddFloorItem();
    g_VoxelTestChamber.FloodFillGoo(IntVector3D(1, 1, 1));
    ASSERT_TRUE(g_VoxelTestChamber.IsGoo(IntVector3D(1, 1, 1)));
    CExportCounts counts{};
    const std::string text = WriteHulls(item, counts);
    // Only the floor hull's front changes.
    std::string expected = ReadFixtureFile("export/embedding_hull_floor.kmx");
    const std::string tile = "\"material\" \"tile/white_floor_tile002a\"";
    ASSERT_EQ(CountOf(expected, tile), 1u);
    expected.replace(expected.find(tile), tile.size(), "\"material\" \"metal/black_floor_metal_001c\"");
    EXPECT_EQ(text, expected);
}

TEST_F(EmbeddingHull, FacesTowardsTheSameItemGetNoHull)
{
    // The item also fills the room voxel above its floor voxel.
    CEditorItemBase* item = AddFloorItem({{IntVector3D(0, 0, 1), true}});
    // Another item beside it does not close a face.
    editorworld::ItemSpec other;
    other.voxel = IntVector3D(2, 1, 0);
    EnterIntoItemGrid(editorworld::AddItem(other));

    CExportCounts counts{};
    const std::string text = WriteHulls(item, counts);
    EXPECT_EQ(counts.brushes, 5);
    EXPECT_EQ(CountOf(text, "\tsolid\n"), 5u);
    EXPECT_EQ(CountOf(text, "\"material\" \"tile/white_floor_tile002a\""), 0u);
}

TEST_F(EmbeddingHull, ItemWithoutEmbeddedVoxelsWritesNothing)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(1, 1, 1);
    CEditorItemBase* item = editorworld::AddItem(spec);
    EnterIntoItemGrid(item);
    CExportCounts counts{};
    EXPECT_EQ(WriteHulls(item, counts), "");
    EXPECT_EQ(counts.brushes, 0);
    EXPECT_EQ(counts.brushSides, 0);
}

TEST_F(EmbeddingHull, FlipPanelShowsTilesInFrontAndMetalBehind)
{
    struct Case
    {
        IntVector3D normal;
        const char* front;
        const char* back;
    };
    const Case cases[] = {
        {{0, 0, 1}, "tile/white_floor_tile002a", "metal/black_floor_metal_001c"},
        {{1, 0, 0}, "tile/white_wall_tile003a", "metal/black_wall_metal_002c"},
    };
    for (const Case& c : cases)
    {
        const IntVector3D voxel(1, 1, 0);
        CExportSolid panel;
        GenerateFlipPanelHullSolid(IntVector3D(192, 192, 128), c.normal, GetFaceUpVector(c.normal),
                                   IntVector3D(128, 128, 4), voxel, panel);
        const int side = c.normal.x ? 0 : 2;
        EXPECT_STREQ(panel.m_Sides[0].m_Material.Text(), c.front);
        EXPECT_STREQ(panel.m_Sides[1].m_Material.Text(), c.back);
        EXPECT_EQ(panel.m_Sides[0].m_nID, unsigned(CVoxelTestChamber::GetFaceID(voxel, side)));
        EXPECT_FALSE(panel.m_bInset);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(panel.m_Sides[i].m_nMode, i < 2 ? TEXTURE_MODE_STRETCH : TEXTURE_MODE_FLIP_PANEL_EDGE) << i;
            EXPECT_EQ(panel.m_Sides[i].m_nSmoothingGroups, i < 2 ? 0 : 2) << i;
            if (i >= 2)
            {
                EXPECT_STREQ(panel.m_Sides[i].m_Material.Text(), "ANIM_WP/FRAMEWORK/SQUAREBEAMS");
            }
        }
    }
}

}  // namespace
