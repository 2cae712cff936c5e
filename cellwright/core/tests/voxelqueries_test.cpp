/*
 * Checks what a chamber answers about solidity, goo, bounds, wall flags and wall textures, inside
 * its size, at its edges and beyond. A wall has two names, one from the voxel on either side, and
 * both must lead to the same stored value, which sits in the cell on the wall's higher side. Cells
 * exist beyond the current size and may hold old data, so the queries have to go by the size and
 * not by what a cell contains. Tests that call neither NewChamber nor SetChamberSize rely on the 8
 * x 6 x 4 chamber the fixture provides.
 */
#include <gtest/gtest.h>

#include <random>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "tests/support/editorworld.h"

namespace {

class VoxelQueries : public EditorWorldTest
{
};

TEST_F(VoxelQueries, OutsideTheChamberIsSolidAndDry)
{
    // The cell can be written although the chamber ends at x = 7. IsGoo must still answer false
    // for it below, so the bounds count before the cell's content.
    Chamber().CellAt(IntVector3D(8, 0, 0)).gooState = 1;  // a cell beyond size x
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(-1, 0, 0)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(8, 0, 0)));
    EXPECT_FALSE(Chamber().IsGoo(IntVector3D(-1, 0, 0)));
    EXPECT_FALSE(Chamber().IsGoo(IntVector3D(8, 0, 0)));
    // The size itself is one past the last voxel on each axis, so (8, 6, 4) is out while (7, 5, 3)
    // is in. Both corners of a range are inclusive.
    EXPECT_FALSE(Chamber().IsInBounds(Chamber().ChamberSize()));
    EXPECT_TRUE(Chamber().IsInBounds(IntVector3D(7, 5, 3)));
    EXPECT_TRUE(Chamber().IsRangeInBounds(IntVector3D(0, 0, 0), IntVector3D(7, 5, 3)));
    EXPECT_FALSE(Chamber().IsRangeInBounds(IntVector3D(0, -1, 0), IntVector3D(7, 5, 3)));
    EXPECT_FALSE(Chamber().IsRangeInBounds(IntVector3D(0, 0, 0), IntVector3D(7, 5, 4)));

    // State 2 reads as goo as well, so the query must not compare with 1 alone.
    Chamber().CellAt(IntVector3D(2, 2, 2)).gooState = 2;
    EXPECT_TRUE(Chamber().IsGoo(IntVector3D(2, 2, 2)));
}

TEST_F(VoxelQueries, ChamberSizeIsClampedToOneThroughTwentyFive)
{
    const struct
    {
        // Each axis is clamped on its own: 0 becomes 1 and 30 becomes 25, while the 12 beside them
        // stays.
        IntVector3D asked, kept;
    } cases[] = {
        {IntVector3D(0, 30, 12), IntVector3D(1, 25, 12)},
        {IntVector3D(-4, 26, 25), IntVector3D(1, 25, 25)},
        {IntVector3D(1, 2, 3), IntVector3D(1, 2, 3)},
    };
    for (const auto& c : cases)
    {
        Chamber().SetChamberSize(c.asked);
        EXPECT_EQ(Chamber().ChamberSize(), c.kept) << testing::PrintToString(c.asked);
    }
}

// Both names of a wall, (v, f) and (v - normal(f), opposite f), give the
// same answer everywhere in and around the grid, for any chamber size.
TEST_F(VoxelQueries, BothNamesOfEveryWallAgreeOverTheWholeGrid)
{
    // The fixed seed gives the same flags on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const IntVector3D& size : {IntVector3D(25, 25, 25), IntVector3D(8, 6, 4), IntVector3D(1, 25, 3)})
    {
        // The flags are filled in at full size because SetQuindleable ignores voxels outside the
        // chamber. Shrinking afterwards leaves random flags in the cells beyond the new size,
        // which the queries must not let through.
        Chamber().SetChamberSize(IntVector3D(25, 25, 25));
        for (int x = 0; x < 25; ++x)
            for (int y = 0; y < 25; ++y)
                for (int z = 0; z < 25; ++z)
                    for (int face = 0; face < kOrientationCount; ++face)
                        Chamber().SetQuindleable(IntVector3D(x, y, z), face, random() & 1);
        Chamber().SetChamberSize(size);
        int quindleable = 0;
        // Starting at -2 and ending at 26 takes in walls with one voxel in the chamber as well as
        // walls with both voxels outside, even at size 25.
        for (int x = -2; x <= 26; ++x)
            for (int y = -2; y <= 26; ++y)
                for (int z = -2; z <= 26; ++z)
                    for (int face = 0; face < kOrientationCount; ++face)
                    {
                        const IntVector3D v(x, y, z);
                        const bool flag = Chamber().IsQuindleable(v, face);
                        quindleable += flag;
                        const IntVector3D behind = v - g_OrientationNormals[face];
                        ASSERT_EQ(flag, Chamber().IsQuindleable(behind, OppositeOrientation(face)))
                            << "size " << testing::PrintToString(size) << " voxel " << testing::PrintToString(v)
                            << " face " << face;
                        // Walls away from the chamber's voxels are never quindleable.
                        if (!Chamber().IsInBounds(v) && !Chamber().IsInBounds(v - g_OrientationNormals[face]))
                        {
                            ASSERT_FALSE(flag);
                        }
                    }
        // With all flags false the comparisons above would hold too, so at least one must be set.
        EXPECT_GT(quindleable, 0);
    }
}

TEST_F(VoxelQueries, WallFlagsAreWrittenThroughEitherNameInsideTheChamberOnly)
{
    // Face 6 in a write means all six faces of the voxel. The far x wall is also face 0 of (3, 2,
    // 2), whose own far wall stays unset.
    Chamber().SetQuindleable(IntVector3D(2, 2, 2), 6, true);
    for (int face = 0; face < kOrientationCount; ++face)
        EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(2, 2, 2), face)) << face;
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(3, 2, 2), 0));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(3, 2, 2), 3));

    // The far x wall of the 8-wide chamber lives in cell 8.
    Chamber().SetQuindleable(IntVector3D(7, 1, 1), 3, true);
    EXPECT_TRUE(Chamber().CellAt(IntVector3D(8, 1, 1)).quindleable[0]);
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(8, 1, 1), 0));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(9, 1, 1), 0));

    // This names the same wall as face 0 of (0, 0, 0). Reading accepts the outside name, as the
    // default room test shows with (-1, 3, 1), but writing needs the named voxel in bounds.
    Chamber().SetQuindleable(IntVector3D(-1, 0, 0), 3, true);  // outside: no write
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(-1, 0, 0), 3));
    Chamber().SetQuindleable(IntVector3D(1, 1, 1), 7, true);
    Chamber().SetQuindleable(IntVector3D(1, 1, 1), -1, true);
    for (int face = 0; face < kOrientationCount; ++face)
        EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(1, 1, 1), face)) << face;
    // All six flags of this voxel are set, yet 6 is no face to read: its meaning of all faces
    // holds for writes.
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(2, 2, 2), 6));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(2, 2, 2), -1));
}

TEST_F(VoxelQueries, DefaultRoomWallsAsTheEditorSeesThem)
{
    Chamber().NewChamber();
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(0, 0, 0), 2));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(4, 3, 0), 2));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(4, 3, 3), 5));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(7, 5, 0), 3));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(7, 4, 0), 3));
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(0, 3, 1), 0));
    // The first is the other name of the wall just checked. Face 0 of the same voxel lies between
    // x = -2 and x = -1, both outside, so it is false.
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(-1, 3, 1), 3));
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(-1, 3, 1), 0));
}

TEST_F(VoxelQueries, RecordedWallFlagChangesOnlyWhenTheFlagDiffers)
{
    CEditorActionManager* manager = CEditorActionManager::GetInstance();
    // The flag is already false, so nothing is recorded and no batch opens. The next call does
    // change it, and its batch is flushed before Undo brings the old value back.
    Chamber().RecordSetQuindleable(IntVector3D(1, 1, 0), 2, false);
    EXPECT_EQ(manager->GetOpenBatchCount(), 0);
    Chamber().RecordSetQuindleable(IntVector3D(1, 1, 0), 2, true);
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(1, 1, 0), 2));
    manager->FlushBatches();
    manager->Undo();
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(1, 1, 0), 2));
}

TEST_F(VoxelQueries, WallTextureInfoReadsTheWallsVariation)
{
    VoxelCell_t& cell = Chamber().CellAt(IntVector3D(2, 1, 1));
    // Index 0 to 2 is the axis of the wall on the cell's low side. A high face f is looked up one
    // cell further at index f - 3: face 4 of (2, 1, 1) is held by (2, 2, 1) at index 1.
    cell.wallVariationVariants[0] = 2;
    cell.wallVariationFlags[0] = 0;
    // Variant 1 is stored for this floor, but the cases below expect 3 from above and from below,
    // so the stored variant does not count for floors and ceilings.
    cell.wallVariationVariants[2] = 1;
    cell.wallVariationFlags[2] = 1;
    Chamber().CellAt(IntVector3D(2, 2, 1)).wallVariationVariants[1] = 1;
    Chamber().CellAt(IntVector3D(2, 2, 1)).wallVariationFlags[1] = 1;

    const struct
    {
        IntVector3D voxel;
        int face;
        int variant;
        bool flag;
    } cases[] = {
        {IntVector3D(2, 1, 1), 0, 2, false},  // low x wall of its own cell
        {IntVector3D(1, 1, 1), 3, 2, false},  // the same wall from the other side
        {IntVector3D(2, 1, 1), 4, 1, true},   // high y wall, held by cell (2, 2, 1)
        {IntVector3D(2, 1, 1), 2, 3, true},   // floors always use variant 3
        {IntVector3D(2, 1, 0), 5, 3, true},
        {IntVector3D(-1, 1, 1), 3, 0, true},  // outside: the defaults
        {IntVector3D(2, 1, 1), 6, 0, true},
    };
    for (const auto& c : cases)
    {
        // No case expects -1, so a call that left the variant unset would fail.
        int variant = -1;
        bool flag = false;
        Chamber().GetWallTextureInfo(c.voxel, c.face, variant, flag);
        EXPECT_EQ(variant, c.variant) << testing::PrintToString(c.voxel) << " face " << c.face;
        EXPECT_EQ(flag, c.flag) << testing::PrintToString(c.voxel) << " face " << c.face;
    }
}

TEST_F(VoxelQueries, BorderLayerSolidity)
{
    EXPECT_FALSE(Chamber().IsBorderLayerSolid(2));
    // A side number out of range counts as solid.
    EXPECT_TRUE(Chamber().IsBorderLayerSolid(7));
    // Fills the 8 x 4 voxels at y = 5, the layer inside the chamber along side 4. A single open
    // voxel among these 32, made further down, is enough to turn the answer to false.
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 4; ++z)
            editorworld::SetSolid(IntVector3D(x, 5, z), true);
    EXPECT_TRUE(Chamber().IsBorderLayerSolid(4));
    EXPECT_FALSE(Chamber().IsBorderLayerSolid(1));
    editorworld::SetSolid(IntVector3D(3, 5, 2), false);
    EXPECT_FALSE(Chamber().IsBorderLayerSolid(4));
}

}  // namespace
