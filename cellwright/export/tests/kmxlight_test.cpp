// Point light entities and the ambient lighting pass.
#include "cellwright/export/kmxlight.h"

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "tests/support/editorworld.h"

namespace {

// Checks one light entity at a time and then the ambient pass that places many, comparing exact
// text and entity counts. Text output takes ids from the chamber, while counting alone takes none.
// The ambient pass books its lights in g_ExportStats under the point light type, so SetUp fixes
// the item definitions first and resets the statistics afterwards. A test that runs a second pass
// has to reset the statistics itself, and the ids too if it expects 59054 again.
CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }

// The full entity, with only id, colour and origin varying. The fourth number in light is the
// brightness.
std::string LightText(const char* id, const char* light, const char* origin)
{
    return std::string("entity\n{\n\t\"id\" \"") + id + "\"\n\t\"classname\" \"light\"\n\t\"_light\" \"" + light +
           "\"\n\t\"_constant_attn\" \"100000\"\n\t\"_lightHDR\" \"-1 -1 -1 -1\"\n\t\"origin\" \"" + origin +
           "\"\n\teditor\n\t{\n\t\t\"color\" \"220 30 220\"\n\t}\n}\n";
}

class KMXLight : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_POINT_LIGHT"});
        ResetMapExportState(g_ExportStats);
    }
    void TearDown() override
    {
        g_ExportStats.itemTypes.Purge();
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }

    std::string Ambient()
    {
        CUtlText text;
        Chamber().AutoLightAmbient(&text);
        return text.Text();
    }

    // Index 1 is the place of ITEM_POINT_LIGHT in the list given to SetUp, so changing that list's
    // order would break this.
    int LightEntities() const { return g_ExportStats.itemTypes[1].entities; }
};

TEST_F(KMXLight, ALightSitsAtItsVoxelCentreWithItsOwnEditorBlock)
{
    CExportCounts counts{};
    CUtlText text;
    WriteKMXLightEntity(Chamber(), 0, 0, 0, ColorRGBA{10, 20, 30, 40}, 3, &counts, &text);
    // The last number is the brightness argument 3, not the colour's fourth component 40. The
    // origin is 0 * 128 + 64 on each axis.
    EXPECT_EQ(std::string(text.Text()), LightText("59054", "10 20 30 3", "64 64 64"));
    EXPECT_EQ(counts.entities, 1);

    // Counting alone takes no id.
    WriteKMXLightEntity(Chamber(), 2, -1, 5, ColorRGBA{1, 2, 3, 4}, 4, &counts, nullptr);
    EXPECT_EQ(counts.entities, 2);
    EXPECT_EQ(counts.brushes + counts.brushSides + counts.overlays, 0);
    // Light entities are appended, so the first one has to be emptied out before the second is
    // compared alone.
    text = "";
    WriteKMXLightEntity(Chamber(), 2, -1, 5, ColorRGBA{1, 2, 3, 4}, 4, &counts, &text);
    // The centre is voxel * 128 + 64, below zero as well: 2 gives 320, -1 gives -64 and 5 gives
    // 704. The id is 59055 because the counting call took none.
    EXPECT_EQ(std::string(text.Text()), LightText("59055", "1 2 3 4", "320 -64 704"));
}

TEST_F(KMXLight, AmbientBrightnessFollowsTheQuindleableWallsAround)
{
    // This size leaves room for just one ambient light, at voxel (1, 1, 1), whose centre is 128 +
    // 64 = 192.
    editorworld::ResetChamber(IntVector3D(3, 3, 3));
    struct Case
    {
        int flaggedAxes;  // wall flags set on every cell, for axes below this
        const char* light;
    };
    // The colour stays the same while the brightness rises from 2 with no flagged axis to 3 with
    // two and 4 with all three.
    for (const Case& c : {Case{0, "183 204 218 2"}, Case{2, "183 204 218 3"}, Case{3, "183 204 218 4"}})
    {
        SCOPED_TRACE(c.flaggedAxes);
        // Covers the whole grid and not just the 3x3x3 chamber, so walls belonging to cells
        // outside it carry the flags too.
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z)
                    for (int axis = 0; axis < 3; ++axis)
                        Chamber().CellAt(IntVector3D(x, y, z)).quindleable[axis] = axis < c.flaggedAxes;
        // Both resets are needed in each round, as the expected text starts at id 59054 and the
        // count must be 1.
        Chamber().ResetExportIDs();
        ResetMapExportState(g_ExportStats);
        EXPECT_EQ(Ambient(), LightText("59054", c.light, "192 192 192"));
        EXPECT_EQ(LightEntities(), 1);
    }
}

TEST_F(KMXLight, AmbientLightsStandEveryThirdVoxelInTheOpen)
{
    editorworld::ResetChamber(IntVector3D(5, 6, 2));
    editorworld::SetSolid(IntVector3D(4, 1, 1), true);
    const std::string text = Ambient();
    // x and y in {1, 4}, z = 1; (4, 1, 1) is solid.
    EXPECT_EQ(text, LightText("59054", "183 204 218 2", "192 192 192") +
                        LightText("59055", "183 204 218 2", "192 576 192") +
                        LightText("59056", "183 204 218 2", "576 576 192"));
    // Two positions in x, two in y and one in z make four, less the solid voxel.
    EXPECT_EQ(LightEntities(), 3);

    // Without this the counting pass would add to the three lights already booked and give six.
    ResetMapExportState(g_ExportStats);
    Chamber().AutoLightAmbient(nullptr);
    EXPECT_EQ(LightEntities(), 3) << "counted alike without text";

    editorworld::ResetChamber(IntVector3D(5, 1, 5));
    // The first position on each axis is voxel 1, and a chamber with y size 1 has only voxel 0.
    EXPECT_EQ(Ambient(), "") << "no lattice row fits a chamber one voxel deep";
}

}  // namespace
