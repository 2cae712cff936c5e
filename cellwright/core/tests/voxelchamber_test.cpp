/*
 * Takes a chamber through construction, the default room, a grid reset, compile times and two
 * developer fill patterns, and checks the text of the editor's log lines. The chamber tests change
 * the grid and read it back through queries, or straight from CellAt where the chamber's size
 * would hide the cell. Since a position outside the chamber reads as solid, the size a test sets
 * decides what its solidity checks can prove. The log tests let the line objects go out of scope
 * first and then look at what was printed.
 */
#include "cellwright/core/voxelchamber.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelfacesurface.h"
#include "tests/support/editorworld.h"

namespace {

// Adds nothing to EditorWorldTest; TEST_F names the suite after the fixture class, so this gives
// the tests below a suite of their own.
class VoxelChamber : public EditorWorldTest
{
};

TEST_F(VoxelChamber, ConstructionGivesTheDefaultSizeAndNoItemGrid)
{
    // Built directly rather than taken from Chamber(), so the values below are what the
    // constructor leaves.
    auto chamber = std::make_unique<CVoxelTestChamber>();
    EXPECT_EQ(chamber->ChamberSize(), IntVector3D(8, 6, 4));
    EXPECT_EQ(chamber->GetCompileTimeMs(), 0);
    EXPECT_EQ(chamber->AllocateExportID(), 59054);
    EXPECT_FALSE(chamber->IsModified());
    EXPECT_EQ(chamber->GetSmallGridCell(IntVector3D(0, 0, 0)), nullptr);
    EXPECT_EQ(chamber->GetSelection().GetMins(), IntVector3D(0, 0, 0));
}

// ---- The default room ---------------------------------------------------------------------

// Whether a wall of the default 8 x 6 x 4 room accepts quindle shots, by the
// room's published layout. The wall is face `face` of the open voxel v.
bool DefaultRoomWallIsQuindleable(const IntVector3D& v, int face)
{
    // Each case tests the two coordinates that run along its wall and trusts the caller that v
    // touches it. On the floor, the 3 x 3 corner and the strip x 5 to 7 at y = 5 refuse shots, 12
    // of 48 squares: (1, 1, 0) gives false and (4, 3, 0) true.
    switch (face)
    {
    case 2:  // floor
        return !((v.x <= 2 && v.y <= 2) || (v.x >= 5 && v.y == 5));
    case 5:  // ceiling
        return false;
    case 0:  // x = 0 side
        return !(v.y <= 2 && v.z <= 2);
    case 1:  // y = 0 side
        return !(v.x <= 2 && v.z <= 2);
    case 3:  // far x side
        return !(v.y == 5 && v.z <= 1);
    case 4:  // far y side
        return !(v.x >= 5 && v.z <= 1);
    }
    return false;
}

TEST_F(VoxelChamber, DefaultRoomReproducesTheWallFlagTableUnderBothNamesOfEveryWall)
{
    Chamber().NewChamber();
    ASSERT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 4));
    int walls = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 0; z < 4; ++z)
            {
                const IntVector3D v(x, y, z);
                ASSERT_FALSE(Chamber().IsSolid(v));
                for (int face = 0; face < kOrientationCount; ++face)
                {
                    // The normals point into the room, so subtracting one steps into the wall:
                    // face 0 of (0, 3, 1) leads to (-1, 3, 1), which is outside and therefore
                    // solid.
                    const IntVector3D behind = v - g_OrientationNormals[face];
                    if (!Chamber().IsSolid(behind))
                        continue;
                    ++walls;
                    const bool expected = DefaultRoomWallIsQuindleable(v, face);
                    EXPECT_EQ(Chamber().IsQuindleable(v, face), expected)
                        << testing::PrintToString(v) << " face " << face;
                    EXPECT_EQ(Chamber().IsQuindleable(behind, OppositeOrientation(face)), expected)
                        << testing::PrintToString(behind) << " face " << OppositeOrientation(face);
                }
            }
    // The checks above run just where a solid voxel lies behind the face. The total of 208 squares
    // shows that no wall was passed over.
    EXPECT_EQ(walls, 2 * (8 * 6 + 8 * 4 + 6 * 4));
}

TEST_F(VoxelChamber, ResetGridOpensTheCellsReleasesSurfacesAndKeepsWallFlags)
{
    // The cells used here have z 5 and 6, beyond the default height of 4, and SetQuindleable
    // writes nothing outside the chamber.
    Chamber().SetChamberSize(IntVector3D(20, 20, 20));
    Chamber().SetSolid(IntVector3D(3, 4, 5), true);
    Chamber().SetQuindleable(IntVector3D(3, 4, 6), 2, true);
    VoxelCell_t& cell = Chamber().CellAt(IntVector3D(3, 4, 6));
    cell.gooState = 1;
    for (int face : {2, 4})
    {
        // Once stored in the cell, the surfaces belong to the chamber: the test never deletes
        // them, and ResetGrid has to free them along with their rows.
        cell.surfaces[face] = new CVoxelFaceSurface();
        cell.surfaces[face]->rows.SetCount(8);
        for (int row = 0; row < 8; ++row)
            cell.surfaces[face]->rows[row].SetCount(8);
    }

    Chamber().ResetGrid();  // the balance check of the fixture sees the rows go

    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(8, 6, 4));
    // After the reset z = 5 is out of bounds again, where IsSolid would answer true whatever the
    // cell holds. So the cell is read directly, as is the wall flag below.
    EXPECT_FALSE(Chamber().CellAt(IntVector3D(3, 4, 5)).solid);
    EXPECT_EQ(cell.gooState, 0);
    for (CVoxelFaceSurface* surface : cell.surfaces)
        EXPECT_EQ(surface, nullptr);
    EXPECT_TRUE(Chamber().CellAt(IntVector3D(3, 4, 6)).quindleable[2]);
}

// ---- State flags ----------------------------------------------------------------------------

TEST_F(VoxelChamber, CompileTimeInWholeMilliseconds)
{
    Chamber().SetCompileTime(15.0f);
    EXPECT_EQ(Chamber().GetCompileTimeMs(), 15000);
    // 1.5 milliseconds are kept as 1: the fraction is dropped, not rounded.
    Chamber().SetCompileTime(0.0015f);
    EXPECT_EQ(Chamber().GetCompileTimeMs(), 1);
    Chamber().SetCompileTime(0.0f);
}

TEST_F(VoxelChamber, LogLinePrintsOnlyText)
{
    {
        // A line is printed when its object is destroyed, so the inner block must end before the
        // log is counted. The line without text adds nothing to the count.
        CEditorLogLine empty;
        CEditorLogLine line("hello");
    }
    ASSERT_EQ(keeltest::LogCount(), 1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT] hello\n"), 1u);
}

TEST_F(VoxelChamber, LogLinePiecesFollowOneBlankEach)
{
    {
        // Each piece brings its own leading blank on top of the one after the prefix, which is why
        // two blanks come before "Compilation". Two empty pieces, null included, therefore leave
        // three blanks. A CUtlText argument adds no blank, so "path:" and "/no/blank" join up.
        CEditorLogLine timing;
        timing.AppendText("Compilation time (after export):").AppendInt64(1234).AppendText("(ms)");
        CEditorLogLine blanks;
        blanks.AppendText("").AppendText(nullptr);
        CEditorLogLine extremes;
        extremes.AppendInt64(INT64_MIN).AppendInt64(0);
        CEditorLogLine joined;
        joined.AppendText("path:").AppendText(CUtlText("/no/blank"));
    }
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  Compilation time (after export): 1234 (ms)\n"), 1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]   \n"), 1u) << "empty pieces still print their blanks";
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  -9223372036854775808 0\n"), 1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  path:/no/blank\n"), 1u) << "a text is appended as it is";
}

// ---- Developer fixtures -------------------------------------------------------------------------

TEST_F(VoxelChamber, AxisPatternShowsInTheSliceDump)
{
    Chamber().SetChamberSize(IntVector3D(3, 4, 4));
    Chamber().FillAxisTestPattern();
    // The comparison is exact, with the leading line break and the trailing blanks of each row.
    // There are three rows of four characters, three being the size in x.
    EXPECT_STREQ(Chamber().DumpSliceText().Text(), "\n ***\n*   \n*   \n");
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(1, 0, 3)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(1, 0, 2)));
}

TEST_F(VoxelChamber, InitializeBoxLogsTheSizeAndBuildsItsBlocks)
{
    // The size keeps all sampled positions in bounds. In the default 8 x 6 x 4 chamber (9, 11, 5)
    // would lie outside and read as solid without any block there.
    Chamber().SetChamberSize(IntVector3D(10, 12, 8));
    Chamber().InitializeBox();
    EXPECT_EQ(LogCountContaining(" CVoxelTestChamber::InitializeBox() 10 12 8\n"), 1u);
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(3, 3, 1)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(0, 0, 2)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 7, 4)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(9, 11, 5)));
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(9, 3, 6)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(4, 4, 0)));
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(9, 3, 7)));
}

}  // namespace
