// The light strip takes a band of sub-cells on its mounting face only.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/itemclasses/itemlightstrip.h"
#include "tests/support/editorworld.h"

namespace {

using Cell = std::tuple<int, int, int>;

// The cells come back as a set, so the order in which the record lists its surfaces does not
// matter. Each surface's normal is checked on the way, so a cell on a wrong face fails even where
// its position is right.
std::set<Cell> SurfaceCells(const ItemVoxel_t& record, const IntVector3D& normal)
{
    std::set<Cell> cells;
    for (int i = 0; i < record.surfaces.Count(); ++i)
    {
        EXPECT_EQ(record.surfaces[i].normal, normal);
        const IntVector3D& p = record.surfaces[i].pos;
        cells.insert({p.x, p.y, p.z});
    }
    return cells;
}

// Four cells with y from 0 to 3 at a fixed x and z, a band right across the voxel.
std::set<Cell> Row(int x, int z)
{
    std::set<Cell> cells;
    for (int y = 0; y < 4; ++y)
        cells.insert({x, y, z});
    return cells;
}

using LightStrip = EditorWorldTest;

TEST_F(LightStrip, StartsAnEighthOfAVoxelBackFromItsFaceCentre)
{
    CItemLightStrip strip;
    // Exact comparison holds because an eighth has an exact binary value.
    EXPECT_EQ(strip.GetLocalOffset().x, -0.125f);
    EXPECT_EQ(strip.GetLocalOffset().y, 0.0f);
    EXPECT_EQ(strip.GetLocalOffset().z, 0.0f);
}

TEST_F(LightStrip, CoversOneRowOfItsMountingFaceOrTwoAtAQuarterBoundary)
{
    struct Case
    {
        const char* what;
        IntVector3D up, forward;
        float offset;  // along forward
        std::set<Cell> cells;
    };
    std::set<Cell> twoRows = Row(1, 0);
    for (const Cell& c : Row(2, 0))
        twoRows.insert(c);
    // A voxel is four cells wide, so cells meet at each quarter. From the face centre at 0.5,
    // forward +x with -0.125 gives 0.375, in cell 1, while forward -x gives 0.625, in cell 2. With
    // no offset the strip sits at 0.5, where cells 1 and 2 meet, and takes both.
    const Case cases[] = {
        {"floor, forward +x", IntVector3D(0, 0, 1), IntVector3D(1, 0, 0), -0.125f, Row(1, 0)},
        {"floor, forward -x", IntVector3D(0, 0, 1), IntVector3D(-1, 0, 0), -0.125f, Row(2, 0)},
        {"ceiling, forward +x", IntVector3D(0, 0, -1), IntVector3D(1, 0, 0), -0.125f, Row(1, 3)},
        {"floor, on the quarter boundary", IntVector3D(0, 0, 1), IntVector3D(1, 0, 0), 0.0f, twoRows},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CItemLightStrip strip;
        strip.SetVoxelPosition(IntVector3D(2, 3, 1));
        IntVector3D angles;
        IntAxesToAngles(c.forward, c.up, angles);
        strip.SetAngles(angles);
        strip.SetLocalOffset(ToQVector3D(c.forward) * c.offset);
        strip.RefreshOccupiedVoxels();
        const CUtlDynArray<ItemVoxel_t>& voxels = strip.GetOccupiedVoxelsAsComputed();
        // An assertion, since the next line reads the first record.
        ASSERT_EQ(voxels.Count(), 1);
        const ItemVoxel_t& record = voxels[0];
        EXPECT_EQ(record.position, IntVector3D(2, 3, 1));
        EXPECT_FALSE(record.whole) << "the rest of the voxel stays free";
        EXPECT_TRUE(record.anchor);
        EXPECT_FALSE(record.embedded);
        EXPECT_EQ(record.collideType, COLLIDE_SOLID);
        EXPECT_EQ(record.collideAgainst, COLLIDE_SOLID | COLLIDE_ANTLINES);
        EXPECT_EQ(SurfaceCells(record, c.up), c.cells);
    }
}

}  // namespace
