/*
 * Checks the surface lists that an item's voxel record builds on its 4 by 4 by 4 grid of cells,
 * and that copies of a record are independent. The helpers reduce a record's surfaces to a set of
 * cells and compare it with a set computed separately by the test. Because a set hides repeats,
 * the tests check the surface count as well. A new record starts as whole, and adding surfaces to
 * it ends that.
 */
#include "cellwright/core/itemvoxel.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "cellwright/core/editorconstants.h"
#include "tests/support/runtimefixture.h"

namespace {

using Cell = std::tuple<int, int, int>;

// A tuple has the ordering that std::set needs for its keys.
Cell AsCell(const IntVector3D& v) { return Cell(v.x, v.y, v.z); }

// The cells of the record's surfaces, each once.
std::set<Cell> SurfaceCells(const ItemVoxel_t& record)
{
    std::set<Cell> cells;
    for (int i = 0; i < record.surfaces.Count(); ++i)
        cells.insert(AsCell(record.surfaces[i].pos));
    return cells;
}

// The two free axes follow the fixed one in cyclic order. For axis 0 and layer 3, c[0] is 3 while
// c[1] and c[2] run from 0 to 3, which gives 16 cells.
std::set<Cell> CellsOfLayer(int axis, int layer)
{
    std::set<Cell> cells;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
        {
            int c[3];
            c[axis] = layer;
            c[(axis + 1) % 3] = a;
            c[(axis + 2) % 3] = b;
            cells.insert(Cell(c[0], c[1], c[2]));
        }
    return cells;
}

using ItemVoxelRecord = RuntimeTest;

TEST_F(ItemVoxelRecord, FaceGridCoversTheNearOrFarLayerOfTheFace)
{
    // A positive normal expects layer 0 on its axis and a negative one layer 3, so the grid lies
    // on the side that the normal points away from.
    struct Case
    {
        IntVector3D normal;
        int axis, layer;
    } const cases[] = {
        {IntVector3D(0, 0, 1), 2, 0},  {IntVector3D(0, 0, -1), 2, 3}, {IntVector3D(1, 0, 0), 0, 0},
        {IntVector3D(-1, 0, 0), 0, 3}, {IntVector3D(0, 1, 0), 1, 0},  {IntVector3D(0, -1, 0), 1, 3},
    };
    for (const Case& c : cases)
    {
        ItemVoxel_t record;
        record.AddFaceGrid(c.normal);
        EXPECT_FALSE(record.whole);
        ASSERT_EQ(record.surfaces.Count(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(record.surfaces[i].normal, c.normal);
        EXPECT_EQ(SurfaceCells(record), CellsOfLayer(c.axis, c.layer)) << c.axis << " " << c.layer;
    }

    // The order runs along the first face axis outermost.
    ItemVoxel_t floor;
    // For this normal, surface i lies at (i / 4, i % 4, 0), so index 1 is (0, 1, 0) and index 4 is
    // (1, 0, 0).
    floor.AddFaceGrid(IntVector3D(0, 0, 1));
    EXPECT_EQ(floor.surfaces[0].pos, IntVector3D(0, 0, 0));
    EXPECT_EQ(floor.surfaces[1].pos, IntVector3D(0, 1, 0));
    EXPECT_EQ(floor.surfaces[4].pos, IntVector3D(1, 0, 0));
}

TEST_F(ItemVoxelRecord, AllNormalsAddsSixSurfacesAtOneCellInOrientationOrder)
{
    ItemVoxel_t record;
    ASSERT_TRUE(record.whole);
    record.AddSurfaceAllNormals(IntVector3D(1, 2, 3));
    EXPECT_FALSE(record.whole);
    ASSERT_EQ(record.surfaces.Count(), 6);
    for (int o = 0; o < kOrientationCount; ++o)
    {
        // Callers may use an orientation number as the index into a freshly filled record, since
        // the order matches g_OrientationNormals.
        EXPECT_EQ(record.surfaces[o].normal, g_OrientationNormals[o]);
        EXPECT_EQ(record.surfaces[o].pos, IntVector3D(1, 2, 3));
    }
}

TEST_F(ItemVoxelRecord, SurfaceBlockRangesFollowTheSideAndExtent)
{
    // Floor normal: u = +x, v = +y.
    struct Case
    {
        // The end values are exclusive. Side (1, -1, 0) with extent 2 gives x 0 to 1 and y 2 to 3,
        // so 4 cells with 24 surfaces.
        IntVector3D side;
        int extent;
        int firstX, endX, firstY, endY;
    } const cases[] = {
        {IntVector3D(1, 0, 0), 2, 0, 2, 0, 4},   // towards +u: the first two columns
        {IntVector3D(-1, 0, 0), 1, 3, 4, 0, 4},  // towards -u: the last column
        {IntVector3D(0, 1, 0), 3, 0, 4, 0, 3},
        {IntVector3D(1, -1, 0), 2, 0, 2, 2, 4},
        {IntVector3D(1, 0, 0), 4, 0, 4, 0, 4},   // extent 4 covers everything whatever the side
        {IntVector3D(-1, 1, 0), 4, 0, 4, 0, 4},
        {IntVector3D(0, 0, 1), 1, 0, 4, 0, 4},   // side across the face: both axes whole
    };
    for (const Case& c : cases)
    {
        ItemVoxel_t record;
        ItemVoxel_t::AddSurfaceBlock(record, IntVector3D(0, 0, 1), IntVector3D(0, 0, 1), c.side, c.extent);
        std::set<Cell> expected;
        for (int x = c.firstX; x < c.endX; ++x)
            for (int y = c.firstY; y < c.endY; ++y)
                expected.insert(Cell(x, y, 1));
        EXPECT_EQ(SurfaceCells(record), expected) << c.side.x << " " << c.side.y << " " << c.extent;
        // A cell gets one surface for each of the six normals. The set cannot show a cell added
        // twice, but this count would.
        EXPECT_EQ(record.surfaces.Count(), int(expected.size()) * 6);
    }
}

TEST_F(ItemVoxelRecord, FaceSurfacesFillTheWholeFaceAtTheBase)
{
    ItemVoxel_t record;
    // The layer comes from the base, here x = 3. The base's other two coordinates are 0 and the
    // full 4 by 4 face is filled from there.
    ItemVoxel_t::AddFaceSurfaces(record, IntVector3D(3, 0, 0), IntVector3D(-1, 0, 0));
    EXPECT_EQ(record.surfaces.Count(), 16 * 6);
    EXPECT_EQ(SurfaceCells(record), CellsOfLayer(0, 3));
}

TEST_F(ItemVoxelRecord, CopiesOwnTheirSurfaces)
{
    ItemVoxel_t original;
    original.position = IntVector3D(1, 2, 3);
    original.anchor = false;
    original.collideType = COLLIDE_GLASS;
    original.AddSurfaceAllNormals(IntVector3D(0, 0, 0));

    ItemVoxel_t copy(original);
    ItemVoxel_t assigned;
    // The target already holds 16 surfaces, so the count of 6 below shows that assignment replaces
    // the old list and does not append to it.
    assigned.AddFaceGrid(IntVector3D(0, 0, 1));
    assigned = original;
    // One surface is changed and then the list is emptied, so a copy that shared the original's
    // memory would show a wrong position or count.
    original.surfaces[0].pos = IntVector3D(3, 3, 3);
    original.surfaces.RemoveAll();

    for (const ItemVoxel_t* record : {&copy, &assigned})
    {
        EXPECT_EQ(record->position, IntVector3D(1, 2, 3));
        EXPECT_FALSE(record->whole);
        EXPECT_FALSE(record->anchor);
        EXPECT_EQ(record->collideType, COLLIDE_GLASS);
        ASSERT_EQ(record->surfaces.Count(), 6);
        EXPECT_EQ(record->surfaces[0].pos, IntVector3D(0, 0, 0));
    }

    // A list of records copies each record deeply.
    CUtlDynArray<ItemVoxel_t> list;
    list.AddToTail(copy);
    // The source is an element of the same list, so the add must still copy it correctly if the
    // list has to grow.
    list.AddToTail(list[0]);
    list[0].surfaces.RemoveAll();
    EXPECT_EQ(list[1].surfaces.Count(), 6);
}

}  // namespace
