/*
 * Checks how an item turns the connection points of its definition into places in the voxel
 * chamber, how connections take those points, and how the overlay draws them. Definitions come
 * from kDefinitions, items are created by type, and the point groups are read back from the item.
 * An item builds its points on demand: MarkConnectionPointsDirty makes the next read build them
 * again, against the chamber as it then stands. A test that wants a change taken into account
 * therefore marks the points dirty before it reads them. One fixture works on the world alone, the
 * other also records draws.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

// ITEM_CORNER's point starts in the item's voxel; ITEM_EDGE's half a voxel
// further back, beyond the face the item stands on. ITEM_SPOTS has three
// priority groups sharing spots 1 and 2. ITEM_ANTLINE_STOP keeps antlines
// off one floor cell, ITEM_SOLID_STOP (colliding with solids only) does not.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_CORNER
        Exporting { ConnectionPoints { Point { Pos "0 0 0" Dir "1 0 0" SignageOffset "0 0 0" GroupID 4 } } }
    }
    Item
    {
        Type ITEM_EDGE
        Exporting { ConnectionPoints { Point { Pos "-4 0 0" Dir "1 0 0" SignageOffset "-4 0 0" } } }
    }
    Item
    {
        Type ITEM_SPOTS
        Exporting
        {
            ConnectionPoints
            {
                Point { Priority 0 GroupID 1 }
                Point { Priority 0 GroupID 2 }
                Point { Priority 1 GroupID 1 }
                Point { Priority 1 GroupID 2 }
                Point { Priority 1 GroupID 1 }
                Point { Priority 2 GroupID 2 }
                Point { Priority 2 GroupID 1 }
                Point { Priority 2 GroupID 1 }
            }
        }
    }
    Item
    {
        Type ITEM_ANTLINE_STOP
        Exporting
        {
            OccupiedVoxels
            {
                Voxel { Pos "0 0 0" CollideAgainst COLLIDE_ANTLINES Surface { Pos "0 0 0" Normal "0 0 1" } }
            }
        }
    }
    Item
    {
        Type ITEM_SOLID_STOP
        Exporting
        {
            OccupiedVoxels
            {
                Voxel { Pos "0 0 0" CollideAgainst COLLIDE_SOLID Surface { Pos "0 0 0" Normal "0 0 1" } }
            }
        }
    }
    Item
    {
        Type ITEM_MARKED
        Exporting
        {
            ConnectionPoints { Point { Pos "0 0 0" Dir "1 0 0" } }
            OccupiedVoxels { Voxel { Pos "0 0 0" } Voxel { Pos "0 0 1" Anchor 0 Surface { Pos "1 2 0" Normal "0 0 1" } } }
        }
    }
})";

// Hands the text to the factory's parser through a memory buffer. The length comes from strlen, so
// the terminating zero is not part of the data.
void ReadDefinitions()
{
    CUtlBuffer buffer;
    buffer.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
    g_EditorItemFactory.ReadItemDefinitions(buffer);
}

// Up is fixed at +z, so forward has to be a horizontal axis; a vertical one would be parallel to
// up and give no orientation. With the default forward of +x the item's axes match the chamber's,
// and definition positions can be read as chamber offsets.
CEditorItemBase* Create(const char* type, const IntVector3D& voxel, const IntVector3D& forward = IntVector3D(1, 0, 0))
{
    IntVector3D angles;
    IntAxesToAngles(forward, IntVector3D(0, 0, 1), angles);
    return g_EditorItemFactory.CreateItemByType(type, voxel, angles);
}

void RebuildGrid()
{
    // The clear has to come before the loop, since afterwards it would wipe what the items have
    // just entered.
    g_VoxelTestChamber.ClearSmallGrid();
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        g_EditorItemFactory.GetItem(i)->RefreshAndAddToVoxelGrid();
}

// For items whose definition yields exactly one point. The result refers into the item's own list,
// so use it before the item rebuilds or edits its points.
const ItemConnectionPoint_t& OnlyPoint(CEditorItemBase* item)
{
    const CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>& groups = item->GetConnectionPoints();
    EXPECT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups[0].Count(), 1);
    return groups[0][0];
}

// Gives the spot numbers in list order, so an expectation checks which points are left and also
// where they have moved. The group must exist, as it indexes the list directly.
std::vector<int> GroupIDs(CEditorItemBase* item, int group)
{
    std::vector<int> ids;
    const CUtlDynArray<ItemConnectionPoint_t>& points = item->GetConnectionPoints()[group];
    for (int i = 0; i < points.Count(); ++i)
        ids.push_back(points[i].groupID);
    return ids;
}

class ItemConnectionPoints : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        ReadDefinitions();
    }

    // An empty chamber with these voxels solid, for the next case of a table.
    static void StartOver(const std::vector<IntVector3D>& solids)
    {
        // Solids are set last because the clear would take them away again.
        editorworld::Clear();
        ReadDefinitions();
        for (const IntVector3D& solid : solids)
            editorworld::SetSolid(solid, true);
    }
};

// Both ends of a point: where the antline meets the item and where its first
// step along the surface starts.
struct Ends
{
    QVector3D position;
    // Runs along the surface back towards the item: +x on the floor for an unturned item, down a
    // wall that rises behind it, up a ledge that drops behind it.
    IntVector3D direction;
    IntVector3D voxel;
    // Faces are counted from the open voxel: in these tables 2 is the floor below it, 0 the
    // surface on its -x side and 3 the one on its +x side. The plane x = 3 is therefore face 0 of
    // voxel 3 3 0 but face 3 of voxel 2 3 0.
    int face;
    QVector3D exitPosition;
    IntVector3D exitDirection;
    IntVector3D exitVoxel;
    int exitFace;
};

void ExpectEnds(const ItemConnectionPoint_t& point, const Ends& expected)
{
    // Positions are floats and get a tolerance; directions, voxels and faces are whole numbers and
    // must match exactly.
    EXPECT_TRUE(coretest::NearlyEqual(point.position, expected.position));
    EXPECT_EQ(point.direction, expected.direction);
    EXPECT_EQ(point.voxel, expected.voxel);
    EXPECT_EQ(point.face, expected.face);
    EXPECT_TRUE(coretest::NearlyEqual(point.exitPosition, expected.exitPosition));
    EXPECT_EQ(point.exitDirection, expected.exitDirection);
    EXPECT_EQ(point.exitVoxel, expected.exitVoxel);
    EXPECT_EQ(point.exitFace, expected.exitFace);
}

// The expected values put a point in the middle of an eighth of a voxel: Pos 0 gives (0 + 0.5) / 8
// = 0.0625, hence 3.0625 in voxel 3.
TEST_F(ItemConnectionPoints, PointInsideTheVoxelExitsPastItsEdge)
{
    // The corner point lies 0.0625 in from the voxel's -x edge; its exit end
    // 0.125 further back, then bent by what lies behind the item.
    struct Case
    {
        const char* name;
        IntVector3D itemVoxel;
        // Turning to +y swings the point about the middle of the voxel. Its offset of -0.4375,
        // -0.4375 from the centre becomes 0.4375, -0.4375, so it lands at 3.9375, 3.0625 and its
        // exit end lies behind it in voxel 3 2 0.
        IntVector3D forward;
        // The exit end overshoots the edge by 0.0625, and that length follows the surface. With 2
        // 3 0 solid it goes up the wall, to z 0.0625. With the item standing on solid 3 3 0 and
        // nothing behind, it goes down the ledge, to z 1 - 0.0625 = 0.9375.
        std::vector<IntVector3D> solids;
        Ends ends;
    } const cases[] = {
        {"floor goes on behind",
         {3, 3, 0},
         {1, 0, 0},
         {},
         {{3.0625f, 3.0625f, 0}, {1, 0, 0}, {3, 3, 0}, 2, {2.9375f, 3.0625f, 0}, {1, 0, 0}, {2, 3, 0}, 2}},
        {"wall rises behind",
         {3, 3, 0},
         {1, 0, 0},
         {{2, 3, 0}},
         {{3.0625f, 3.0625f, 0}, {1, 0, 0}, {3, 3, 0}, 2, {3.0f, 3.0625f, 0.0625f}, {0, 0, -1}, {3, 3, 0}, 0}},
        {"ledge behind",
         {3, 3, 1},
         {1, 0, 0},
         {{3, 3, 0}},
         {{3.0625f, 3.0625f, 1}, {1, 0, 0}, {3, 3, 1}, 2, {3.0f, 3.0625f, 0.9375f}, {0, 0, 1}, {2, 3, 0}, 3}},
        {"item turned to +y",
         {3, 3, 0},
         {0, 1, 0},
         {},
         {{3.9375f, 3.0625f, 0}, {0, 1, 0}, {3, 3, 0}, 2, {3.9375f, 2.9375f, 0}, {0, 1, 0}, {3, 2, 0}, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartOver(c.solids);
        const ItemConnectionPoint_t& point = OnlyPoint(Create("ITEM_CORNER", c.itemVoxel, c.forward));
        ExpectEnds(point, c.ends);
        EXPECT_TRUE(coretest::NearlyEqual(point.signagePosition, point.position));
        EXPECT_EQ(point.groupID, 4);
        EXPECT_EQ(point.occupant, nullptr);
    }
}

// Pos -4 gives (-4 + 0.5) / 8 = -0.4375, and the exit end lies 0.375 further back, 0.8125 past the
// edge, so both ends wrap. On the wall these lengths are heights; below the ledge at z 1 they give
// 0.5625 and 0.1875; on open floor they give x 2.5625 and 2.1875.
TEST_F(ItemConnectionPoints, PointBeyondTheFaceWrapsOverTheEdge)
{
    // The edge point lies 0.4375 past the voxel's -x edge.
    struct Case
    {
        const char* name;
        IntVector3D itemVoxel;
        std::vector<IntVector3D> solids;
        Ends ends;
        // Where the point wraps, the sign stands 0.125 off the surface and 0.125 nearer the far
        // end than the point, at z 0.5625 against 0.4375 on the wall. On flat floor both coincide.
        QVector3D signage;
    } const cases[] = {
        {"onto a rising wall, pointing down it",
         {3, 3, 0},
         {{2, 3, 0}},
         {{3.0f, 3.0625f, 0.4375f}, {0, 0, -1}, {3, 3, 0}, 0, {3.0f, 3.0625f, 0.8125f}, {0, 0, -1}, {3, 3, 0}, 0},
         {3.125f, 3.0625f, 0.5625f}},
        {"down over a ledge, pointing up it",
         {3, 3, 1},
         {{3, 3, 0}},
         {{3.0f, 3.0625f, 0.5625f}, {0, 0, 1}, {2, 3, 0}, 3, {3.0f, 3.0625f, 0.1875f}, {0, 0, 1}, {2, 3, 0}, 3},
         {3.125f, 3.0625f, 0.4375f}},
        {"onto the floor beyond",
         {3, 3, 0},
         {},
         {{2.5625f, 3.0625f, 0}, {1, 0, 0}, {2, 3, 0}, 2, {2.1875f, 3.0625f, 0}, {1, 0, 0}, {2, 3, 0}, 2},
         {2.5625f, 3.0625f, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartOver(c.solids);
        const ItemConnectionPoint_t& point = OnlyPoint(Create("ITEM_EDGE", c.itemVoxel));
        ExpectEnds(point, c.ends);
        EXPECT_TRUE(coretest::NearlyEqual(point.signagePosition, c.signage));
    }
}

// Stepping back moves the point by 0.125, from 3.0625 to 2.9375. That is where the exit end
// already lies, so the two ends then coincide.
TEST_F(ItemConnectionPoints, PointOnAnUnusableCellStepsBack)
{
    struct Case
    {
        const char* name;
        const char* blocker;  // an item at the point's voxel, or null
        bool goo;
        bool pulledBack;
    } const cases[] = {
        {"free floor", nullptr, false, false},
        {"goo", nullptr, true, true},
        {"cell that keeps antlines off", "ITEM_ANTLINE_STOP", false, true},
        {"cell that lets antlines pass", "ITEM_SOLID_STOP", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartOver({});
        if (c.goo)
            g_VoxelTestChamber.CellAt(IntVector3D(3, 3, 0)).gooState = 1;
        CEditorItemBase* item = Create("ITEM_CORNER", {3, 3, 0});
        if (c.blocker)
            Create(c.blocker, {3, 3, 0});
        // The grid takes in the blocker first, and only then are the points marked dirty, so that
        // OnlyPoint builds them against the finished grid.
        RebuildGrid();
        item->MarkConnectionPointsDirty();
        const ItemConnectionPoint_t& point = OnlyPoint(item);
        const QVector3D expected = c.pulledBack ? QVector3D(2.9375f, 3.0625f, 0) : QVector3D(3.0625f, 3.0625f, 0);
        EXPECT_TRUE(coretest::NearlyEqual(point.position, expected));
        EXPECT_TRUE(coretest::NearlyEqual(point.signagePosition, expected));
        EXPECT_TRUE(coretest::NearlyEqual(point.exitPosition, QVector3D(2.9375f, 3.0625f, 0))) << "exit stays";
    }
}

TEST_F(ItemConnectionPoints, BothEndsMustBeFreeForAValidSurface)
{
    // The point is filled in by hand and no item exists, so the answer rests on the point's fields
    // and the chamber's cells. The cells are read at the time of the call: goo added later turns
    // the same point invalid without a rebuild.
    ItemConnectionPoint_t point;
    point.voxel = IntVector3D(3, 3, 0);
    point.face = 2;
    point.position = QVector3D(3.0625f, 3.0625f, 0);
    point.exitVoxel = IntVector3D(2, 3, 0);
    point.exitFace = 2;
    point.exitPosition = QVector3D(2.9375f, 3.0625f, 0);
    EXPECT_TRUE(point.IsOnValidSurface());

    g_VoxelTestChamber.CellAt(IntVector3D(2, 3, 0)).gooState = 1;
    EXPECT_FALSE(point.IsOnValidSurface()) << "exit end in goo";
    // The goo goes away again so that the face alone decides the last check.
    g_VoxelTestChamber.CellAt(IntVector3D(2, 3, 0)).gooState = 0;

    point.face = -1;  // a definition direction that names no face
    EXPECT_FALSE(point.IsOnValidSurface());
}

TEST_F(ItemConnectionPoints, TakingAPointWithdrawsLaterGroupsAtTheSameSpot)
{
    // Priority picks the group and GroupID the spot, so the groups start with spots {1, 2}, {1, 2,
    // 1} and {2, 1, 1}.
    CEditorItemBase* item = Create("ITEM_SPOTS", {3, 3, 0});
    CEditorItemBase* partner = Create("ITEM_CORNER", {5, 3, 0});
    CEditorItemConnection* connection = editorworld::Connect(item, partner, 0);
    ASSERT_EQ(item->GetConnectionPointCount(), 8);

    // Group 0 keeps its points; groups 1 and up give up spot 1.
    item->OccupyConnectionPoint(connection, 0, 0);
    EXPECT_EQ(GroupIDs(item, 0), (std::vector<int>{1, 2}));
    EXPECT_EQ(GroupIDs(item, 1), (std::vector<int>{2}));
    EXPECT_EQ(GroupIDs(item, 2), (std::vector<int>{2}));
    EXPECT_FALSE(item->IsConnectionPointFree(0, 0));
    EXPECT_TRUE(item->IsConnectionPointFree(0, 1));

    // From group 2 the taken point stays, its own group's others go (the
    // point moves up), group 0 keeps its own.
    item->MarkConnectionPointsDirty();
    item->GetConnectionPoints();
    // Index 2 of group 2 is the second of its two points at spot 1. The first, at index 1, is
    // removed, so the taken point slides to index 1, and an index kept from before the call no
    // longer names it.
    item->OccupyConnectionPoint(connection, 2, 2);
    EXPECT_EQ(GroupIDs(item, 0), (std::vector<int>{1, 2}));
    EXPECT_EQ(GroupIDs(item, 1), (std::vector<int>{2}));
    EXPECT_EQ(GroupIDs(item, 2), (std::vector<int>{2, 1}));
    EXPECT_TRUE(item->IsConnectionPointFree(0, 0));
    EXPECT_FALSE(item->IsConnectionPointFree(2, 1));
    EXPECT_EQ(item->GetConnectionPoints()[2][1].occupant, connection);

    // A rebuild brings every point back, free.
    item->MarkConnectionPointsDirty();
    EXPECT_EQ(item->GetConnectionPointCount(), 8);
    // Occupancy is stored in the built points, so a rebuild forgets it: the connection still
    // exists but holds no point until it takes one again.
    EXPECT_TRUE(item->IsConnectionPointFree(2, 1));
}

// A chamber file can give an item any local offset; how many voxels back its
// points lie then has no int, and the sanitizers watch that conversion.
TEST_F(ItemConnectionPoints, FarLocalOffsetStillBuildsItsPoint)
{
    // 1e12 is far beyond the int range of about 2.1e9, and infinity and NaN have no whole value at
    // all. Converting such a float to int is undefined in C++.
    const QVector3D offsets[] = {{1e12f, 0, 0}, {-1e12f, 0, 0}, {0, 0, HUGE_VALF}, {nanf(""), 0, 0}};
    for (const QVector3D& offset : offsets)
    {
        SCOPED_TRACE(testing::Message() << offset.x << " " << offset.z);
        StartOver({});
        CEditorItemBase* item = Create("ITEM_CORNER", {3, 3, 0});
        item->SetLocalOffset(offset);
        item->MarkConnectionPointsDirty();
        EXPECT_EQ(OnlyPoint(item).groupID, 4);
    }
}

TEST_F(ItemConnectionPoints, PointsThatDoNotExistAreNeitherFreeNorTaken)
{
    CEditorItemBase* item = Create("ITEM_SPOTS", {3, 3, 0});
    CEditorItemBase* partner = Create("ITEM_CORNER", {5, 3, 0});
    CEditorItemConnection* connection = editorworld::Connect(item, partner, 0);
    // Each pair is one step outside a bound: groups -1 and 3 of three, index -1, index 2 in a
    // group of two, and index 3 in a group of three.
    const int missing[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {2, 3}};
    for (const auto& at : missing)
    {
        SCOPED_TRACE(testing::Message() << "group " << at[0] << " index " << at[1]);
        EXPECT_FALSE(item->IsConnectionPointFree(at[0], at[1]));
        // Must change nothing: a point withdrawn by mistake would lower the count of 8, and one
        // taken by mistake would no longer be free.
        item->OccupyConnectionPoint(connection, at[0], at[1]);
        EXPECT_EQ(item->GetConnectionPointCount(), 8);
        for (int group = 0; group < 3; ++group)
            for (int index = 0; index < item->GetConnectionPoints()[group].Count(); ++index)
                EXPECT_TRUE(item->IsConnectionPointFree(group, index));
    }
}

TEST_F(ItemConnectionPoints, DeletedItemKeepsEmptyGroups)
{
    CEditorItemBase* item = Create("ITEM_SPOTS", {3, 3, 0});
    item->SetDeleted(true);
    item->MarkConnectionPointsDirty();
    const CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>& groups = item->GetConnectionPoints();
    // The group count stays that of the definition, so indexing by group still works on a deleted
    // item; only the points are gone.
    ASSERT_EQ(groups.Count(), 3);
    for (int group = 0; group < groups.Count(); ++group)
        EXPECT_EQ(groups[group].Count(), 0);
    EXPECT_EQ(item->GetConnectionPointCount(), 0);
    // An empty result still counts as built, so the flag clears.
    EXPECT_FALSE(item->AreConnectionPointsDirty());

    item->SetDeleted(false);
    item->MarkConnectionPointsDirty();
    EXPECT_EQ(item->GetConnectionPointCount(), 8);
}

TEST_F(ItemConnectionPoints, ReplacingAGroupAddsTheEmptyGroupsBeforeIt)
{
    CEditorItemBase* item = Create("ITEM_CORNER", {3, 3, 0});
    CUtlDynArray<ItemConnectionPoint_t> points;
    ItemConnectionPoint_t point;
    point.groupID = 9;
    points.AddToTail(point);
    points.AddToTail(point);
    item->MarkConnectionPointsDirty();
    // The points are still dirty here, so the call has to build group 0 before it stores group 2.
    // Were the flag left set, the next read would rebuild and lose the stored group.
    item->SetConnectionPointGroup(points, 2);
    EXPECT_FALSE(item->AreConnectionPointsDirty());
    const CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>& groups = item->GetConnectionPoints();
    ASSERT_EQ(groups.Count(), 3);
    EXPECT_EQ(groups[0].Count(), 1) << "the built group stays";
    EXPECT_EQ(groups[1].Count(), 0);
    EXPECT_EQ(GroupIDs(item, 2), (std::vector<int>{9, 9}));
}

// Sets the normal pass because the overlay draws nothing in the picking pass, as the last test
// shows.
class ConnectionPointOverlay : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ReadDefinitions();
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
    }
};

TEST_F(ConnectionPointOverlay, DrawsPointEndsSignageAndOccupiedVoxels)
{
    CEditorItemBase* item = Create("ITEM_MARKED", {3, 3, 0});
    item->DrawConnectionPoints();
    ASSERT_EQ(Draws().size(), 2u);

    // Three two-sided squares: first end, exit end, signage.
    const standin::RecordedDraw& markers = Draws()[0];
    // Each square takes 12 vertices, so the three begin at 0, 12 and 24. A square reaches 0.05625
    // from its centre each way and floats 0.01 above the floor; its vertices 0 and 2 are opposite
    // corners.
    ASSERT_EQ(markers.vertices.size(), 3u * 4u * 3u);
    const QVector3D centre(3.0625f, 3.0625f, 0.01f);
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(markers.vertices[0]),
                                      centre - QVector3D(0.05625f, 0.05625f, 0)));
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(markers.vertices[2]),
                                      centre + QVector3D(0.05625f, 0.05625f, 0)));
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(markers.vertices[12]),
                                      QVector3D(2.9375f, 3.0625f, 0.01f) - QVector3D(0.05625f, 0.05625f, 0)));
    EXPECT_EQ(drawtest::UnpackColor(markers.vertices[0].color), (ColorRGBA{0, 0, 255, 255}));
    EXPECT_EQ(drawtest::UnpackColor(markers.vertices[12].color), (ColorRGBA{0, 0, 255, 255}));
    EXPECT_EQ(drawtest::UnpackColor(markers.vertices[24].color), (ColorRGBA{255, 0, 255, 255}));

    // The whole anchor voxel as an inset box, then the one cell of the
    // other voxel.
    const standin::RecordedDraw& voxels = Draws()[1];
    // Six box faces of four vertices fill 0 to 23, and the single cell's square fills 24 to 27.
    ASSERT_EQ(voxels.vertices.size(), 7u * 4u);
    for (int i = 0; i < 24; ++i)
    {
        const QVector3D p = drawtest::Position(voxels.vertices[i]);
        for (int axis = 0; axis < 3; ++axis)
        {
            const float inVoxel = p[axis] - QVector3D(3, 3, 0)[axis];
            // Each coordinate of a box corner lies 0.05 inside one of the two voxel faces on that
            // axis, so the check holds for any order of the vertices.
            EXPECT_TRUE(fabsf(inVoxel - 0.05f) < 1e-5f || fabsf(inVoxel - 0.95f) < 1e-5f) << i << " " << axis;
        }
        EXPECT_EQ(drawtest::UnpackColor(voxels.vertices[i].color), (ColorRGBA{255, 25, 25, 150}));
    }
    // Cell 1 2 0 of the floor of voxel 3 3 1: centred at 0.375, 0.625 across it.
    QVector3D cellCentre;
    for (int i = 24; i < 28; ++i)
        cellCentre += drawtest::Position(voxels.vertices[i]) * 0.25f;
    EXPECT_TRUE(coretest::NearlyEqual(cellCentre, QVector3D(3.375f, 3.625f, 1.0f)));
    // A cell is a quarter of a voxel wide, so its half is 0.125. The square reaches only 0.1125
    // from its centre, 3.375 - 0.1125 = 3.2625, which leaves a gap between neighbouring cells.
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(voxels.vertices[24]), QVector3D(3.2625f, 3.5125f, 1.0f)));
    EXPECT_EQ(drawtest::UnpackColor(voxels.vertices[24].color), (ColorRGBA{255, 100, 100, 75}));
}

TEST_F(ConnectionPointOverlay, TakenPointsShowYellowAndUnusableOnesNothing)
{
    CEditorItemBase* item = Create("ITEM_CORNER", {3, 3, 0});
    CEditorItemBase* partner = Create("ITEM_CORNER", {5, 3, 0});
    item->OccupyConnectionPoint(editorworld::Connect(item, partner, 0), 0, 0);
    item->DrawConnectionPoints();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(drawtest::UnpackColor(Draws()[0].vertices[0].color), (ColorRGBA{255, 255, 0, 255}));

    Render().ClearRecording();
    g_VoxelTestChamber.CellAt(IntVector3D(2, 3, 0)).gooState = 1;  // under the exit end
    partner->DrawConnectionPoints();
    item->DrawConnectionPoints();
    // The item's exit end in voxel 2 3 0 is now in goo, while the partner's in 4 3 0 is free.
    EXPECT_EQ(Draws().size(), 1u) << "only the partner's point";

    Render().ClearRecording();
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    partner->DrawConnectionPoints();
    // The partner has just drawn in the normal pass, so the empty recording comes from the pass
    // alone.
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
