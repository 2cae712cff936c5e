// The wall route graph: node placement, links across wall edges, the
// time-sliced passes and the per-frame budget.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

// Runs each test on a controlled clock and editor time. The passes stop when the frame budget is
// spent, so with a clock that stands still a pass is never cut short, and with a stepping clock it
// is cut at repeatable places.
class SurfaceGraph : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        keeltest::UseManualClock(100.0);
        g_flEditorTime = 1.0;
        g_flEditorFrameDelta = 0.1;
    }
    void TearDown() override
    {
        // The clock and the editor times are global, so they are put back for the tests that
        // follow.
        keeltest::UseRealClock();
        g_flEditorTime = 0.0;
        g_flEditorFrameDelta = 0.0;
        EditorWorldTest::TearDown();
    }

    // Runs ticks until both passes are done; answers the number of ticks.
    int BuildGraph(double tickClockStep = 0.0)
    {
        // Marking the geometry as changed restarts both passes, even if the graph was complete.
        Chamber().MarkGeometryChanged();
        int ticks = 0;
        while (!Chamber().IsSurfacePassDone(2))
        {
            // With a step the clock moves on during the tick and uses up the budget; with the
            // default 0 the manual clock set earlier stays in force.
            if (tickClockStep > 0.0)
                keeltest::UseSteppingClock(100.0 + ticks, tickClockStep);
            // A new editor time is what opens a new budget slice. Without this the ticks after the
            // first exhausted one would get no time.
            g_flEditorTime += 0.01;
            // Read before the update: a tick that finishes pass 1 must not finish pass 2 as well,
            // so a build takes at least two ticks.
            const bool pass1Before = Chamber().IsSurfacePassDone(1);
            Chamber().UpdateSurfaceCache();
            // Linking starts only once every node exists.
            if (!pass1Before)
            {
                EXPECT_FALSE(Chamber().IsSurfacePassDone(2));
            }
            ++ticks;
            // Ends a build that makes no progress, so the test fails on its checks instead of
            // hanging.
            if (ticks > 100000)
                break;
        }
        return ticks;
    }

    // Answers null both where there is no wall and where a wall has no nodes, as on goo. Rows
    // count along the face's first axis and columns along the second.
    const SurfacePathNode_t* Node(const IntVector3D& voxel, int face, int row, int column)
    {
        const CVoxelFaceSurface* surface = Chamber().GetFaceSurface(voxel, face);
        if (!surface || surface->rows.Count() == 0)
            return nullptr;
        return &surface->rows[row][column];
    }
};

// Every wall, node and link of the chamber, by voxel, face, row and column.
using NodeKey = std::tuple<int, int, int, int, int, int>;
struct GraphNode
{
    float x, y, z;
    bool blocked;
    std::vector<NodeKey> links;
    // The floats are compared exactly, since builds sliced in different ways must agree bit for
    // bit.
    bool operator==(const GraphNode& o) const
    {
        return x == o.x && y == o.y && z == o.z && blocked == o.blocked && links == o.links;
    }
};

std::map<NodeKey, GraphNode> CaptureGraph()
{
    // Nodes get new addresses when a chamber is rebuilt, so links are translated to coordinates
    // before graphs are compared. All keys are gathered first because a link may lead to a wall
    // that the scan reaches later.
    std::map<const SurfacePathNode_t*, NodeKey> keys;
    const IntVector3D& size = Chamber().ChamberSize();
    for (int x = 0; x < size.x; ++x)
        for (int y = 0; y < size.y; ++y)
            for (int z = 0; z < size.z; ++z)
                for (int f = 0; f < 6; ++f)
                {
                    const CVoxelFaceSurface* s = Chamber().GetFaceSurface(IntVector3D(x, y, z), f);
                    for (int r = 0; s && r < s->rows.Count(); ++r)
                        for (int c = 0; c < 8; ++c)
                            keys[&s->rows[r][c]] = NodeKey(x, y, z, f, r, c);
                }
    std::map<NodeKey, GraphNode> graph;
    for (const auto& [node, key] : keys)
    {
        GraphNode entry{node->position.x, node->position.y, node->position.z, node->blockedA, {}};
        // An absent link is recorded as a key of -1s. A link to a node outside the present walls
        // makes at() throw, so a stale pointer cannot go unnoticed.
        for (const SurfacePathNode_t* link : node->links)
            entry.links.push_back(link ? keys.at(link) : NodeKey(-1, -1, -1, -1, -1, -1));
        graph[key] = entry;
    }
    return graph;
}

TEST_F(SurfaceGraph, FloorNodesOfTheDefaultBox)
{
    editorworld::ResetChamber(IntVector3D(8, 6, 4));
    BuildGraph();
    // This voxel lies on the bottom layer away from the side walls, so only its floor borders a
    // solid voxel.
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(Chamber().GetFaceSurface(IntVector3D(3, 3, 0), f) != nullptr, f == 2) << f;
    const SurfacePathNode_t* node = Node(IntVector3D(3, 3, 0), 2, 0, 0);
    ASSERT_NE(node, nullptr);
    // Nodes sit in the middle of an 8 x 8 grid, at (index + 0.5) / 8: index 0 gives 0.0625, index
    // 7 gives 0.9375 and index 2 gives 0.3125.
    EXPECT_TRUE(coretest::NearlyEqual(node->position, QVector3D(3.0625f, 3.0625f, 0.0f)));
    EXPECT_TRUE(coretest::NearlyEqual(Node(IntVector3D(3, 3, 0), 2, 7, 2)->position,
                                      QVector3D(3.9375f, 3.3125f, 0.0f)));
    // A ceiling lies on the voxel's top plane.
    EXPECT_TRUE(coretest::NearlyEqual(Node(IntVector3D(3, 3, 3), 5, 0, 0)->position,
                                      QVector3D(3.0625f, 3.0625f, 4.0f)));

    // Inside a wall, links step one node along u and w.
    const SurfacePathNode_t* inner = Node(IntVector3D(3, 3, 0), 2, 3, 4);
    // The link order is row + 1, column + 1, row - 1, column - 1, and it holds across edges as
    // well.
    EXPECT_EQ(inner->links[0], Node(IntVector3D(3, 3, 0), 2, 4, 4));
    EXPECT_EQ(inner->links[1], Node(IntVector3D(3, 3, 0), 2, 3, 5));
    EXPECT_EQ(inner->links[2], Node(IntVector3D(3, 3, 0), 2, 2, 4));
    EXPECT_EQ(inner->links[3], Node(IntVector3D(3, 3, 0), 2, 3, 3));
    // Across a flat edge, onto the opposite border of the next floor.
    EXPECT_EQ(Node(IntVector3D(3, 3, 0), 2, 7, 5)->links[0], Node(IntVector3D(4, 3, 0), 2, 0, 5));
    EXPECT_EQ(Node(IntVector3D(3, 3, 0), 2, 5, 0)->links[3], Node(IntVector3D(3, 2, 0), 2, 5, 7));
}

TEST_F(SurfaceGraph, LinksTurnUpAtConcaveEdgesAndDownAtConvexOnes)
{
    editorworld::ResetChamber(IntVector3D(8, 6, 4));
    editorworld::SetSolid(IntVector3D(5, 3, 0), true);  // a block on the floor
    BuildGraph();

    // Floor of (7, 2, 0) against the chamber's high x wall (face 3 of the same voxel).
    for (int c = 0; c < 8; ++c)
    {
        const SurfacePathNode_t* link = Node(IntVector3D(7, 2, 0), 2, 7, c)->links[0];
        ASSERT_NE(link, nullptr);
        // At a concave edge the link stays in the same voxel and changes face. The floor's column
        // c becomes the wall's row c, and column 0 is the wall's lowest line of nodes.
        EXPECT_EQ(link, Node(IntVector3D(7, 2, 0), 3, c, 0)) << c;
        EXPECT_TRUE(coretest::NearlyEqual(link->position, QVector3D(8.0f, 2.0625f + 0.125f * c, 0.0625f)));
    }
    // And back: the wall's bottom row links down onto the floor's border.
    EXPECT_EQ(Node(IntVector3D(7, 2, 0), 3, 4, 0)->links[3], Node(IntVector3D(7, 2, 0), 2, 7, 4));

    // Over the top of the block: its top (face 2 of (5, 3, 1)) turns down onto
    // its side (face 0 of (6, 3, 0)) at the convex edge.
    const SurfacePathNode_t* top = Node(IntVector3D(5, 3, 1), 2, 7, 3);
    // At a convex edge the link changes voxel too. Row 7 is the high x border of the top, and
    // column 7 is the upper border of the side, so column 3 carries over as row 3.
    EXPECT_EQ(top->links[0], Node(IntVector3D(6, 3, 0), 0, 3, 7));
    // Whole walls keep neighbours under the same direction numbers as the links of their nodes.
    EXPECT_EQ(Chamber().GetFaceSurface(IntVector3D(5, 3, 1), 2)->neighbours[0],
              Chamber().GetFaceSurface(IntVector3D(6, 3, 0), 0));
}

TEST_F(SurfaceGraph, SlicedBuildEqualsOneRun)
{
    editorworld::ResetChamber(IntVector3D(7, 5, 4));
    editorworld::SetSolid(IntVector3D(2, 2, 0), true);
    editorworld::SetSolid(IntVector3D(2, 2, 1), true);
    editorworld::SetSolid(IntVector3D(4, 1, 3), true);
    Chamber().CellAt(IntVector3D(5, 3, 0)).gooState = 2;
    // One tick for each pass is the minimum.
    EXPECT_EQ(BuildGraph(), 2);  // the manual clock never runs out of time
    // The capture holds coordinates and no pointers, so it outlives the resets below.
    const auto whole = CaptureGraph();

    // A rebuild over the same surfaces, each slice a few voxels long.
    g_flEditorFrameDelta = 0.01;
    // A frame of 0.01 s allows a slice of 10 ms, which a clock step of 4 ms spends after a few
    // readings. The rebuild also has to clear whatever the previous build left in the reused
    // surfaces.
    EXPECT_GT(BuildGraph(0.004), 20);
    EXPECT_TRUE(CaptureGraph() == whole);

    // And from nothing.
    editorworld::ResetChamber(IntVector3D(7, 5, 4));
    editorworld::SetSolid(IntVector3D(2, 2, 0), true);
    editorworld::SetSolid(IntVector3D(2, 2, 1), true);
    editorworld::SetSolid(IntVector3D(4, 1, 3), true);
    Chamber().CellAt(IntVector3D(5, 3, 0)).gooState = 2;
    // A different step cuts the passes at other voxels than before.
    BuildGraph(0.003);
    EXPECT_TRUE(CaptureGraph() == whole);
}

// Whatever the ticks have left of the passes, finishing them at once in a
// frame without time for a single voxel gives the graph the ticks build.
TEST_F(SurfaceGraph, PassesFinishedAtOnceGiveTheGraphOfTheTicks)
{
    // Each case starts from a fresh chamber, so a half-built graph cannot borrow nodes from the
    // complete one.
    const auto makeChamber = [] {
        editorworld::ResetChamber(IntVector3D(6, 5, 3));
        editorworld::SetSolid(IntVector3D(2, 2, 0), true);
        editorworld::SetSolid(IntVector3D(3, 1, 2), true);
    };
    makeChamber();
    BuildGraph();
    const auto whole = CaptureGraph();

    const struct
    {
        const char* where;
        int slicedTicks;  // ticks of a few voxels each before the finish
        bool pass1Done;
    } cases[] = {{"before the first voxel", 0, false}, {"within pass 1", 10, false}, {"within pass 2", 70, true}};
    // The tick counts 10 and 70 fit this chamber size, this frame length and the 4 ms step. If one
    // of them changes, the counts may need changing too; the two ASSERTs on the passes show
    // whether a case still stops where its name says.
    g_flEditorFrameDelta = 0.01;
    for (const auto& c : cases)
    {
        makeChamber();
        Chamber().MarkGeometryChanged();
        for (int tick = 0; tick < c.slicedTicks; ++tick)
        {
            keeltest::UseSteppingClock(200.0 + tick, 0.004);
            g_flEditorTime += 0.01;
            Chamber().UpdateSurfaceCache();
        }
        ASSERT_EQ(Chamber().IsSurfacePassDone(1), c.pass1Done) << c.where;
        ASSERT_FALSE(Chamber().IsSurfacePassDone(2)) << c.where;
        // A step of a whole second exceeds any slice at the first reading, so finishing has to
        // work without regard to the budget.
        keeltest::UseSteppingClock(300.0, 1.0);
        g_flEditorTime += 0.01;
        Chamber().FinishSurfacePasses();
        EXPECT_TRUE(Chamber().IsSurfacePassDone(1)) << c.where;
        EXPECT_TRUE(Chamber().IsSurfacePassDone(2)) << c.where;
        EXPECT_TRUE(CaptureGraph() == whole) << c.where;
    }
}

TEST_F(SurfaceGraph, RebuildDropsWallsThatAreGone)
{
    editorworld::ResetChamber(IntVector3D(4, 4, 3));
    editorworld::SetSolid(IntVector3D(1, 1, 0), true);
    BuildGraph();
    // The block's top is the floor of the voxel above it, while the block itself is solid and has
    // no faces of its own.
    EXPECT_NE(Chamber().GetFaceSurface(IntVector3D(1, 1, 1), 2), nullptr);
    EXPECT_EQ(Chamber().GetFaceSurface(IntVector3D(1, 1, 0), 2), nullptr);
    // Opening the voxel moves the floor back down, and the rebuild must drop the old surface as
    // well as add the new one.
    editorworld::SetSolid(IntVector3D(1, 1, 0), false);
    BuildGraph();
    EXPECT_EQ(Chamber().GetFaceSurface(IntVector3D(1, 1, 1), 2), nullptr);
    EXPECT_NE(Chamber().GetFaceSurface(IntVector3D(1, 1, 0), 2), nullptr);
}

TEST_F(SurfaceGraph, GooWallsHaveNoNodes)
{
    editorworld::ResetChamber(IntVector3D(8, 6, 4));
    Chamber().CellAt(IntVector3D(3, 3, 0)).gooState = 1;
    BuildGraph();
    ASSERT_NE(Chamber().GetFaceSurface(IntVector3D(3, 3, 0), 2), nullptr);
    // The wall still exists but holds no rows, so code that indexes rows must check the count
    // first.
    EXPECT_EQ(Chamber().GetFaceSurface(IntVector3D(3, 3, 0), 2)->rows.Count(), 0);
    EXPECT_EQ(Chamber().GetSurfaceNode(IntVector3D(3, 3, 0), 2, QVector3D(3.5f, 3.5f, 0.0f)), nullptr);
    // The dry floor next to the goo gets a null link at that border, so code that follows links
    // has to allow for null.
    EXPECT_EQ(Node(IntVector3D(2, 3, 0), 2, 7, 3)->links[0], nullptr);
    EXPECT_FALSE(Chamber().IsSurfacePointFree(IntVector3D(3, 3, 0), 2, QVector3D(3.5f, 3.5f, 0.0f)));
}

TEST_F(SurfaceGraph, NearestNodeStaysOnTheWallForBorderPoints)
{
    editorworld::ResetChamber(IntVector3D(8, 6, 4));
    BuildGraph();
    const IntVector3D voxel(3, 3, 0);
    struct Case
    {
        QVector3D point;
        int row, column;
    };
    // Undoing the node placement gives offset x 8 - 0.5. For 3.5 that is 3.5, rounded to row 4,
    // and for 3.30 it is 1.9, rounded to column 2. At 3.0 it is -0.5, which would round to -1 and
    // must be held at 0.
    const Case cases[] = {
        {{3.0625f, 3.0625f, 0.0f}, 0, 0},
        {{3.5f, 3.30f, 0.0f}, 4, 2},  // halves round away from zero
        {{3.0f, 3.0f, 0.0f}, 0, 0},    // on the border lines
        {{3.999f, 3.9999f, 0.0f}, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chamber().GetSurfaceNode(voxel, 2, c.point), Node(voxel, 2, c.row, c.column))
            << testing::PrintToString(c.point);
    EXPECT_EQ(Chamber().GetSurfaceNode(voxel, 1, QVector3D(3.5f, 3.0f, 0.5f)), nullptr);  // no wall there
}

TEST_F(SurfaceGraph, ItemsBlockingAntlinesBlockTheirFaceCells)
{
    editorworld::ResetChamber(IntVector3D(8, 6, 4));
    ItemVoxel_t floorPatch;
    floorPatch.whole = false;
    floorPatch.collideAgainst = COLLIDE_ANTLINES;
    // Item cells divide a face 4 x 4, so each covers 2 x 2 nodes. Cell (1, 2) blocks rows 2 and 3
    // and columns 4 and 5.
    floorPatch.surfaces.AddToTail(ItemVoxelSurface_t{IntVector3D(0, 0, 1), IntVector3D(1, 2, 0)});
    ItemVoxel_t ignored;
    ignored.collideAgainst = 1;  // whole voxel, but not against antlines
    ItemVoxel_t ceiling;
    ceiling.whole = false;
    ceiling.collideAgainst = COLLIDE_ANTLINES;
    ceiling.surfaces.AddToTail(ItemVoxelSurface_t{IntVector3D(0, 0, -1), IntVector3D(0, 0, 3)});
    // The grid entries hold pointers to the local items above, which must stay alive until the
    // grid is cleared.
    Chamber().AddSmallGridEntry(IntVector3D(3, 3, 0), SmallGridEntry_t{nullptr, &floorPatch});
    Chamber().AddSmallGridEntry(IntVector3D(3, 3, 0), SmallGridEntry_t{nullptr, &ignored});
    Chamber().AddSmallGridEntry(IntVector3D(3, 3, 3), SmallGridEntry_t{nullptr, &ceiling});
    BuildGraph();

    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
        {
            // If the second item counted despite its collision mask, all 64 floor nodes would be
            // blocked.
            const bool floorBlocked = (r == 2 || r == 3) && (c == 4 || c == 5);
            EXPECT_EQ(Node(IntVector3D(3, 3, 0), 2, r, c)->blockedA, floorBlocked) << r << "," << c;
            EXPECT_EQ(Node(IntVector3D(3, 3, 0), 2, r, c)->blockedB, floorBlocked);
            EXPECT_EQ(Chamber().IsSurfaceNodeFree(Node(IntVector3D(3, 3, 0), 2, r, c)), !floorBlocked);
            EXPECT_EQ(Node(IntVector3D(3, 3, 3), 5, r, c)->blockedA, r < 2 && c < 2) << r << "," << c;
        }
    EXPECT_FALSE(Chamber().IsSurfaceNodeFree(nullptr));
    // Must run before the local items go out of scope. A failing ASSERT placed between here and
    // the first entry would skip it.
    Chamber().ClearSmallGrid();
}

TEST_F(SurfaceGraph, ResetSurfaceNodesKeepsLinksAndBlocking)
{
    editorworld::ResetChamber(IntVector3D(4, 4, 3));
    BuildGraph();
    SurfacePathNode_t* node = Chamber().GetSurfaceNode(IntVector3D(1, 1, 0), 2, QVector3D(1.5f, 1.5f, 0.0f));
    SurfacePathNode_t* const link = node->links[0];
    // Fills the fields a route search writes with values that differ from their reset state.
    node->distance = 5;
    node->closed = true;
    node->arrival = 2;
    node->previous = link;
    node->blockedA = true;
    Chamber().ResetSurfaceNodes();
    // The largest int marks a node as not reached yet, so that any real distance is shorter.
    EXPECT_EQ(node->distance, 2147483647);
    EXPECT_FALSE(node->closed);
    EXPECT_EQ(node->arrival, -1);
    EXPECT_EQ(node->previous, nullptr);
    // Blocking and links belong to the graph, not to one search, so clearing them here would force
    // a rebuild before each route.
    EXPECT_TRUE(node->blockedA);
    EXPECT_EQ(node->links[0], link);
}

TEST_F(SurfaceGraph, FrameBudget)
{
    keeltest::UseManualClock(50.0);
    g_flEditorTime = 7.0;
    g_flEditorFrameDelta = 0.1;
    // The first question in a new frame starts the slice, so it has to come before the clock is
    // advanced.
    EXPECT_TRUE(IsWithinFrameTimeBudget());
    keeltest::AdvanceClock(0.029);
    EXPECT_TRUE(IsWithinFrameTimeBudget());
    keeltest::AdvanceClock(0.002);
    EXPECT_FALSE(IsWithinFrameTimeBudget());  // 31 ms: at most 30 ms a frame

    g_flEditorTime = 7.01;  // the next frame starts a new slice
    g_flEditorFrameDelta = 0.01;
    // The clock already stands at 50.031, so this succeeds only because the slice is measured from
    // the first call of the new frame.
    EXPECT_TRUE(IsWithinFrameTimeBudget());
    keeltest::AdvanceClock(0.0099);
    EXPECT_TRUE(IsWithinFrameTimeBudget());
    keeltest::AdvanceClock(0.0002);
    EXPECT_FALSE(IsWithinFrameTimeBudget());  // at least 10 ms
}

}  // namespace
