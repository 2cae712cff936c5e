// The antline route search on small rooms with the chamber's real wall
// graph: the shape of found routes, routes laid earlier, the signage
// fallback, receiver groups and the time slicing.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelfacesurface.h"
#include "cellwright/items/tests/antlinetestutil.h"
#include "tests/support/editorworld.h"

namespace {

// Items stand on the floor facing +x. ITEM_EAST's point sends the antline
// off toward +x, ITEM_WEST's toward -x, ITEM_NORTH's toward +y, ITEM_SOUTH's
// toward -y; each lies on node row or column 3 of its voxel's floor.
// ITEM_TIMED carries a timer delay of 3. ITEM_SHUT fills its voxel for
// antlines; its first group's point lies in the voxel ahead in +y, its
// second group's in the voxel behind in -y. ITEM_BLOCK fills its voxel for
// solid items.
const char* const kDefinitions = R"(ItemData
{
    Item { Type ITEM_EAST Exporting { ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } } } }
    Item { Type ITEM_WEST Exporting { ConnectionPoints { Point { Pos "0 3 0" Dir "1 0 0" SignageOffset "0 5 0" } } } }
    Item { Type ITEM_NORTH Exporting { ConnectionPoints { Point { Pos "3 7 0" Dir "0 -1 0" SignageOffset "5 7 0" } } } }
    Item { Type ITEM_SOUTH Exporting { ConnectionPoints { Point { Pos "3 0 0" Dir "0 1 0" SignageOffset "1 0 0" } } } }
    Item
    {
        Type ITEM_TIMED
        Properties { TimerDelay { DefaultValue 3 } }
        Exporting { ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } } }
    }
    Item
    {
        Type ITEM_SHUT
        Exporting
        {
            OccupiedVoxels { Voxel { Pos "0 0 0" CollideAgainst COLLIDE_ANTLINES } }
            ConnectionPoints
            {
                Point { Priority 0 Pos "3 11 0" Dir "0 -1 0" SignageOffset "3 11 0" GroupID 1 }
                Point { Priority 1 Pos "3 -4 0" Dir "0 1 0" SignageOffset "3 -4 0" GroupID 2 }
            }
        }
    }
    Item
    {
        Type ITEM_BLOCK
        Exporting
        {
            OccupiedVoxels { Voxel { Pos "0 0 0" CollideType COLLIDE_SOLID CollideAgainst COLLIDE_SOLID } }
            ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" } }
        }
    }
})";

// Exposes the search's steps, for driving a search by hand.
class SteppedAntLine : public CEditorItemConnectionAntLine
{
public:
    using CEditorItemConnectionAntLine::FinishRoute;
    using CEditorItemConnectionAntLine::SearchStep;
    using CEditorItemConnectionAntLine::StartRoute;
};

float Length(const AntLineSegment_t& segment) { return Vec3Length(segment.end - segment.start); }

std::vector<int> Kinds(const CUtlDynArray<AntLineSegment_t>& segments)
{
    std::vector<int> kinds;
    for (int i = 0; i < segments.Count(); ++i)
        kinds.push_back(segments[i].kind);
    return kinds;
}

using antlinetest::BuildWorld;
using antlinetest::Connect;
using antlinetest::Create;
using antlinetest::RunSearch;

void ReadDefinitions() { antlinetest::ReadDefinitions(kDefinitions); }

class AntLineRoute : public antlinetest::ClockedFixture<EditorWorldTest>
{
protected:
    AntLineRoute() : ClockedFixture(kDefinitions) {}

    // A route from a sender at one voxel to a receiver at another.
    static CEditorItemConnectionAntLine* Route(const char* senderType, const IntVector3D& senderVoxel,
                                               const char* receiverType, const IntVector3D& receiverVoxel)
    {
        CEditorItemConnectionAntLine* antline = Connect(Create(senderType, senderVoxel), Create(receiverType, receiverVoxel));
        BuildWorld();
        RunSearch(antline);
        return antline;
    }
};

// A search run step by step up to its end, between items on the floor of
// row 2 at x = 1 and 5.
void SearchByHand(SteppedAntLine& antline, CEditorItemBase*& sender, CEditorItemBase*& receiver)
{
    sender = Create("ITEM_EAST", {1, 2, 0});
    receiver = Create("ITEM_WEST", {5, 2, 0});
    BuildWorld();
    antline.SetSender(sender);
    antline.SetReceiver(receiver);
    antline.StartRoute();
    for (int step = 0; step < 100000 && !antline.IsRouteDone(); ++step)
        antline.SearchStep();
    ASSERT_TRUE(antline.IsRouteDone());
}

// The node under the sender's point, where the chain of the search starts.
SurfacePathNode_t* SenderStartNode(CEditorItemBase* sender)
{
    const ItemConnectionPoint_t& point = sender->GetConnectionPoints()[0][0];
    return g_VoxelTestChamber.GetSurfaceNode(point.voxel, point.face, point.position);
}

TEST_F(AntLineRoute, StraightFloorRouteIsOneStripAfterTheStartPiece)
{
    CEditorItemConnectionAntLine* antline = Route("ITEM_EAST", {1, 2, 0}, "ITEM_WEST", {5, 2, 0});
    const CUtlDynArray<AntLineSegment_t>& segments = antline->GetSegments();
    ASSERT_EQ(Kinds(segments), (std::vector<int>{kAntLineStraight, kAntLineTurn}));
    // The receiver end comes first; the start piece lies across the node
    // under the sender point, 1/8 voxel along the floor's first axis.
    EXPECT_TRUE(coretest::NearlyEqual(segments[1].start, QVector3D(1.875f, 2.4375f, 0.0f)));
    EXPECT_TRUE(coretest::NearlyEqual(segments[1].end, QVector3D(2.0f, 2.4375f, 0.0f)));
    EXPECT_TRUE(coretest::NearlyEqual(segments[0].start, QVector3D(2.0f, 2.4375f, 0.0f)));
    EXPECT_TRUE(coretest::NearlyEqual(segments[0].end, QVector3D(5.125f, 2.4375f, 0.0f)));
    EXPECT_EQ(segments[0].face, 2);
    EXPECT_EQ(antline->GetRoute().Count(), 2);
    // Both points are taken; only the receiver end has a (hidden) panel set up.
    EXPECT_FALSE(antline->GetSender()->IsConnectionPointFree(0, 0));
    EXPECT_FALSE(antline->GetReceiver()->IsConnectionPointFree(0, 0));
    EXPECT_EQ(antline->GetSenderEnd().indicatorFace, -1);
    EXPECT_EQ(antline->GetReceiverEnd().shape, kSignageNoShape);
    EXPECT_EQ(antline->GetReceiverEnd().indicator, kIndicatorNone);
    EXPECT_EQ(antline->GetReceiverEnd().indicatorFace, 2);
}

TEST_F(AntLineRoute, EachBendAddsOneShortTurnPiece)
{
    // Offset by two voxels in y: the route turns twice on the floor.
    CEditorItemConnectionAntLine* antline = Route("ITEM_EAST", {1, 1, 0}, "ITEM_WEST", {5, 3, 0});
    const CUtlDynArray<AntLineSegment_t>& segments = antline->GetSegments();
    const std::vector<int> kinds = Kinds(segments);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), kAntLineTurn) << "the start piece";
    int turns = 0;
    for (int i = 0; i < segments.Count(); ++i)
    {
        EXPECT_EQ(segments[i].face, 2);
        if (segments[i].kind == kAntLineTurn)
        {
            ++turns;
            EXPECT_NEAR(Length(segments[i]), 0.125f, 1e-5f) << i;
        }
    }
    EXPECT_EQ(turns, 3);
    EXPECT_EQ(kinds.front(), kAntLineStraight) << "the run into the receiver";
}

TEST_F(AntLineRoute, RouteClimbsAWallWithoutATurnPiece)
{
    // A wall between the items, one voxel high in a two-voxel-high room.
    editorworld::ResetChamber(IntVector3D(8, 6, 2));
    for (int y = 0; y < 6; ++y)
        editorworld::SetSolid(IntVector3D(3, y, 0), true);
    CEditorItemConnectionAntLine* antline = Route("ITEM_EAST", {1, 2, 0}, "ITEM_WEST", {5, 2, 0});
    const CUtlDynArray<AntLineSegment_t>& segments = antline->GetSegments();
    const std::vector<int> kinds = Kinds(segments);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), kAntLineTurn);
    int turns = 0;
    for (int kind : kinds)
        turns += kind == kAntLineTurn;
    EXPECT_EQ(turns, 1) << "edges of the wall need no turn pieces";
    // Up the wall, over its top, down the far side and on along the floor.
    EXPECT_EQ(segments.Count(), 6);
}

TEST_F(AntLineRoute, EarlierRouteBlocksRunningAlongButNotCrossing)
{
    CEditorItemConnectionAntLine* first = Route("ITEM_EAST", {2, 2, 0}, "ITEM_WEST", {5, 2, 0});
    ASSERT_EQ(first->GetSegments().Count(), 2);

    // Crossing at a right angle: still straight.
    CEditorItemConnectionAntLine* crossing = Connect(Create("ITEM_NORTH", {4, 0, 0}), Create("ITEM_SOUTH", {4, 5, 0}));
    RunSearch(crossing);
    EXPECT_EQ(Kinds(crossing->GetSegments()), (std::vector<int>{kAntLineStraight, kAntLineTurn}));

    // Along the same row: the route has to go round the first one.
    CEditorItemConnectionAntLine* along = Connect(Create("ITEM_EAST", {0, 2, 0}), Create("ITEM_WEST", {7, 2, 0}));
    RunSearch(along);
    const CUtlDynArray<AntLineSegment_t>& segments = along->GetSegments();
    EXPECT_GT(segments.Count(), 2);
    for (int i = 0; i < segments.Count(); ++i)
    {
        const AntLineSegment_t& s = segments[i];
        const bool onRow = fabsf(s.start.y - 2.4375f) < 0.01f && fabsf(s.end.y - 2.4375f) < 0.01f && s.face == 2;
        const float low = fminf(s.start.x, s.end.x), high = fmaxf(s.start.x, s.end.x);
        EXPECT_FALSE(onRow && s.kind == kAntLineStraight && low < 5.0f && high > 3.0f)
            << "segment " << i << " runs along the earlier route";
    }
}

TEST_F(AntLineRoute, HiddenOrCollidingItemsSettleAtOnce)
{
    struct Case
    {
        const char* name;
        int senderVisibility, receiverVisibility;
        bool colliding;
    } const cases[] = {
        {"sender hides its connections", 2, 0, false},
        {"receiver hides its connections", 0, 2, false},
        {"items in one another", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        editorworld::Clear();
        ReadDefinitions();
        antlinetest::StartEditorClock();
        CEditorItemBase* sender = Create(c.colliding ? "ITEM_BLOCK" : "ITEM_EAST", {1, 2, 0});
        CEditorItemBase* receiver = Create(c.colliding ? "ITEM_BLOCK" : "ITEM_WEST", c.colliding ? IntVector3D(1, 2, 0) : IntVector3D(5, 2, 0));
        sender->SetConnectionVisibility(c.senderVisibility);
        receiver->SetConnectionVisibility(c.receiverVisibility);
        CEditorItemConnectionAntLine* antline = Connect(sender, receiver);
        BuildWorld();
        keeltest::UseSteppingClock(200.0, 1.0);  // no time for a single search step
        g_flEditorTime += 0.01;
        antline->Update();
        EXPECT_TRUE(antline->IsRouteDone()) << c.name;
        EXPECT_FALSE(antline->NeedsRoute()) << c.name;
        EXPECT_EQ(antline->GetSegments().Count(), 0) << c.name;
        EXPECT_EQ(antline->GetReceiverEnd().shape, kSignageNoShape) << c.name;
        EXPECT_EQ(antline->GetReceiverEnd().indicator, kIndicatorNone) << c.name;
        EXPECT_EQ(antline->GetSenderEnd().shape, kSignageNoShape) << c.name;
        EXPECT_TRUE(sender->IsConnectionPointFree(0, 0)) << c.name;
    }
}

TEST_F(AntLineRoute, SignageOnlyShowsOneShapeAtBothEndsAndTheIndicatorAtTheReceiver)
{
    CEditorItemBase* sender = Create("ITEM_TIMED", {1, 2, 0});
    CEditorItemBase* receiver = Create("ITEM_WEST", {5, 2, 0});
    sender->SetConnectionVisibility(1);
    CEditorItemConnectionAntLine* first = Connect(sender, receiver);
    BuildWorld();
    EXPECT_EQ(RunSearch(first), 1);
    EXPECT_EQ(first->GetSegments().Count(), 0);
    EXPECT_EQ(first->GetSenderEnd().shape, 0);
    EXPECT_EQ(first->GetReceiverEnd().shape, 0);
    EXPECT_EQ(first->GetSenderEnd().indicator, kIndicatorNone);
    EXPECT_EQ(first->GetReceiverEnd().indicator, kIndicatorTimer);
    EXPECT_FALSE(sender->IsConnectionPointFree(0, 0));
    EXPECT_FALSE(receiver->IsConnectionPointFree(0, 0));

    // The next connection draws the next shape; the sender's only point is
    // taken, so only the receiver end shows it.
    CEditorItemBase* second = Create("ITEM_WEST", {5, 4, 0});
    CEditorItemConnectionAntLine* next = Connect(sender, second);
    RunSearch(next);
    EXPECT_EQ(next->GetReceiverEnd().shape, 1);
    EXPECT_EQ(next->GetSenderEnd().shape, kSignageNoShape);
    EXPECT_EQ(next->GetSenderEnd().indicatorFace, -1);
}

TEST_F(AntLineRoute, UnreachableReceiverGroupGivesWayToTheNextOneFrameLater)
{
    // The receiver fills its voxel for antlines; its first group's point lies
    // in an alcove reached only through that voxel.
    editorworld::ResetChamber(IntVector3D(8, 4, 1));
    for (const IntVector3D& solid : {IntVector3D(3, 2, 0), IntVector3D(5, 2, 0), IntVector3D(4, 3, 0),
                                     IntVector3D(3, 1, 0), IntVector3D(5, 1, 0)})
        editorworld::SetSolid(solid, true);
    CEditorItemBase* sender = Create("ITEM_EAST", {1, 0, 0});
    CEditorItemBase* receiver = Create("ITEM_SHUT", {4, 1, 0});
    CEditorItemConnectionAntLine* antline = Connect(sender, receiver);
    BuildWorld();

    int frames = 0;
    while (antline->NeedsUpdate() && antline->GetReceiverGroup() == 0 && frames < 1000)
    {
        g_flEditorTime += 0.01;
        antline->Update();
        ++frames;
    }
    EXPECT_EQ(antline->GetReceiverGroup(), 1);
    EXPECT_TRUE(antline->NeedsRoute());
    EXPECT_FALSE(antline->IsRouteDone());
    EXPECT_EQ(antline->GetSegments().Count(), 0);

    g_flEditorTime += 0.01;
    antline->Update();
    EXPECT_TRUE(antline->IsRouteDone());
    ASSERT_GT(antline->GetSegments().Count(), 1);
    EXPECT_EQ(Kinds(antline->GetSegments()).back(), kAntLineTurn);
    EXPECT_FALSE(receiver->IsConnectionPointFree(1, 0));
}

TEST_F(AntLineRoute, SpentFrameBudgetStopsTheSearchAndSlicesEndAlikeUnbounded)
{
    CEditorItemConnectionAntLine* antline = Connect(Create("ITEM_EAST", {1, 1, 0}), Create("ITEM_WEST", {6, 4, 0}));
    BuildWorld();

    keeltest::UseSteppingClock(200.0, 1.0);
    g_flEditorTime += 0.01;
    antline->Update();
    EXPECT_FALSE(antline->NeedsRoute()) << "the search was opened";
    EXPECT_FALSE(antline->IsRouteDone()) << "but no step fitted into the frame";

    keeltest::UseManualClock(300.0);
    RunSearch(antline);
    std::vector<AntLineSegment_t> unbounded(antline->GetSegments().Base(),
                                            antline->GetSegments().Base() + antline->GetSegments().Count());
    ASSERT_FALSE(unbounded.empty());

    // The same search again, a few steps a frame: each clock read moves
    // the time by a third of the frame's budget of 0.03 s.
    g_EditorItemFactory.GetItem(0)->MarkConnectionPointsDirty();
    g_EditorItemFactory.GetItem(1)->MarkConnectionPointsDirty();
    BuildWorld();
    antline->ResetRoute();
    keeltest::UseSteppingClock(400.0, 0.01);
    const int frames = RunSearch(antline, 1000000);
    EXPECT_GT(frames, 10);
    const CUtlDynArray<AntLineSegment_t>& sliced = antline->GetSegments();
    ASSERT_EQ(sliced.Count(), int(unbounded.size()));
    for (int i = 0; i < sliced.Count(); ++i)
    {
        EXPECT_TRUE(coretest::NearlyEqual(sliced[i].start, unbounded[i].start)) << i;
        EXPECT_TRUE(coretest::NearlyEqual(sliced[i].end, unbounded[i].end)) << i;
        EXPECT_EQ(sliced[i].kind, unbounded[i].kind) << i;
    }
}

// What a wire shows once its search has ended.
struct SettledWire
{
    std::vector<AntLineSegment_t> segments;
    int senderShape = -1, receiverShape = -1, indicator = -1;
};

std::vector<SettledWire> Settled(const std::vector<CEditorItemConnectionAntLine*>& wires)
{
    std::vector<SettledWire> settled;
    for (const CEditorItemConnectionAntLine* wire : wires)
    {
        EXPECT_TRUE(wire->IsRouteDone());
        const CUtlDynArray<AntLineSegment_t>& segments = wire->GetSegments();
        settled.push_back({std::vector<AntLineSegment_t>(segments.Base(), segments.Base() + segments.Count()),
                           wire->GetSenderEnd().shape, wire->GetReceiverEnd().shape, wire->GetIndicatorStyle()});
    }
    return settled;
}

// The editor's ticks, the item manager's update and then the chamber's, until
// no wire searches any more; the number of ticks.
int RunTicks()
{
    const auto searching = [] {
        for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
            if (g_EditorItemFactory.GetConnection(i)->NeedsUpdate())
                return true;
        return false;
    };
    int ticks = 0;
    do
    {
        g_flEditorTime += 0.1;
        g_EditorItemFactory.Update();
        g_VoxelTestChamber.Update();
    } while (++ticks < 100000 && searching());
    return ticks;
}

// Right after an open the item grid, the wall graph and every search are
// still to come. Finished at once, in a frame without time for any of it,
// each wire ends as the ticks end it: the route that has to go round one laid
// before it, the route round an item that blocks wires, and the signage
// shapes handed out in the wires' order.
TEST_F(AntLineRoute, PendingSearchesFinishedAtOnceEndAsTheTicksEndThem)
{
    Create("ITEM_SHUT", {3, 4, 0});
    CEditorItemBase* timed = Create("ITEM_TIMED", {1, 6, 0});
    timed->SetConnectionVisibility(1);
    CEditorItemBase* shapeOnly = Create("ITEM_EAST", {1, 7, 0});
    shapeOnly->SetConnectionVisibility(1);
    const std::vector<CEditorItemConnectionAntLine*> wires = {
        Connect(Create("ITEM_EAST", {2, 2, 0}), Create("ITEM_WEST", {5, 2, 0})),
        Connect(Create("ITEM_EAST", {0, 2, 0}), Create("ITEM_WEST", {7, 2, 0})),
        Connect(Create("ITEM_EAST", {1, 4, 0}), Create("ITEM_WEST", {6, 4, 0})),
        Connect(timed, Create("ITEM_WEST", {5, 6, 0})),
        Connect(shapeOnly, Create("ITEM_WEST", {5, 7, 0})),
    };
    g_VoxelTestChamber.MarkGeometryChanged();

    keeltest::UseSteppingClock(200.0, 1.0);
    g_flEditorTime += 0.1;
    g_EditorItemFactory.FinishPendingRouteSearches();
    const std::vector<SettledWire> atOnce = Settled(wires);
    ASSERT_EQ(atOnce.size(), wires.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GT(atOnce[i].segments.size(), 1u) << "wire " << i << " found a route";
    EXPECT_EQ(atOnce[3].indicator, kIndicatorTimer);
    EXPECT_EQ(atOnce[3].senderShape, 0);
    EXPECT_EQ(atOnce[4].senderShape, 1);

    // The same chamber once more, as the ticks settle it a slice at a time.
    g_VoxelTestChamber.MarkGeometryChanged();
    keeltest::UseSteppingClock(300.0, 0.01);
    EXPECT_GT(RunTicks(), 10);
    const std::vector<SettledWire> ticked = Settled(wires);
    for (size_t w = 0; w < wires.size(); ++w)
    {
        EXPECT_EQ(ticked[w].senderShape, atOnce[w].senderShape) << "wire " << w;
        EXPECT_EQ(ticked[w].receiverShape, atOnce[w].receiverShape) << "wire " << w;
        EXPECT_EQ(ticked[w].indicator, atOnce[w].indicator) << "wire " << w;
        ASSERT_EQ(ticked[w].segments.size(), atOnce[w].segments.size()) << "wire " << w;
        for (size_t i = 0; i < ticked[w].segments.size(); ++i)
        {
            EXPECT_TRUE(coretest::NearlyEqual(ticked[w].segments[i].start, atOnce[w].segments[i].start)) << w << ", " << i;
            EXPECT_TRUE(coretest::NearlyEqual(ticked[w].segments[i].end, atOnce[w].segments[i].end)) << w << ", " << i;
            EXPECT_EQ(ticked[w].segments[i].kind, atOnce[w].segments[i].kind) << w << ", " << i;
        }
    }
}

TEST_F(AntLineRoute, WaitsForTheWallGraph)
{
    CEditorItemConnectionAntLine* antline = Connect(Create("ITEM_EAST", {1, 2, 0}), Create("ITEM_WEST", {5, 2, 0}));
    g_VoxelTestChamber.MarkGeometryChanged();
    antline->Update();
    EXPECT_TRUE(antline->NeedsRoute());
    EXPECT_TRUE(antline->NeedsUpdate());
}

TEST_F(AntLineRoute, ChainGoingRoundInACircleEndsWithoutARoute)
{
    SteppedAntLine antline;
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    SearchByHand(antline, sender, receiver);

    // Three nodes behind the sender's start point to one another in turn.
    SurfacePathNode_t* start = SenderStartNode(sender);
    ASSERT_NE(start, nullptr);
    SurfacePathNode_t* second = start->previous;
    ASSERT_NE(second, nullptr);
    SurfacePathNode_t* third = second->previous;
    ASSERT_NE(third, nullptr);
    third->previous = start;
    antline.FinishRoute();
    EXPECT_TRUE(antline.IsRouteDone());
    EXPECT_EQ(antline.GetRoute().Count(), 0);
    EXPECT_TRUE(sender->IsConnectionPointFree(0, 0));
    EXPECT_TRUE(receiver->IsConnectionPointFree(0, 0));
}

TEST_F(AntLineRoute, ChainEndingAwayFromAnyReceiverPointIsNotFound)
{
    SteppedAntLine antline;
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    SearchByHand(antline, sender, receiver);
    // Cut the chain two nodes behind the sender: it now ends on open floor.
    SurfacePathNode_t* start = SenderStartNode(sender);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->previous, nullptr);
    start->previous->previous->previous = start->previous->previous;
    antline.FinishRoute();
    EXPECT_EQ(antline.GetRoute().Count(), 0);
    EXPECT_TRUE(antline.NeedsRoute());
    EXPECT_FALSE(antline.IsRouteDone());
    EXPECT_EQ(antline.GetReceiverGroup(), 1);
    EXPECT_TRUE(sender->IsConnectionPointFree(0, 0));
}

TEST(AntLineRouteHelpers, NeighbourIndexFollowsTheFacesPositiveAxes)
{
    // The floor's axes are +x and +y; a wall facing -x has +y and +z.
    CVoxelFaceSurface floor;
    floor.face = 2;
    CVoxelFaceSurface wall;
    wall.face = 3;
    SurfacePathNode_t onFloor = {};
    onFloor.surface = &floor;
    SurfacePathNode_t onWall = {};
    onWall.surface = &wall;
    const struct
    {
        const SurfacePathNode_t* node;
        int orientation, index;
    } cases[] = {
        {&onFloor, 0, 0}, {&onFloor, 1, 1}, {&onFloor, 3, 2}, {&onFloor, 4, 3}, {&onFloor, 2, -1},
        {&onWall, 1, 0},  {&onWall, 2, 1},  {&onWall, 4, 2},  {&onWall, 5, 3},  {&onWall, 0, -1},
        {&onFloor, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNodeNeighbourIndex(c.node, c.orientation), c.index)
            << "face " << c.node->surface->face << " orientation " << c.orientation;
}

TEST(AntLineRouteHelpers, RouteStepsAvoidRunsAlongEarlierRoutes)
{
    CVoxelFaceSurface floor;
    floor.face = 2;
    CVoxelFaceSurface wall;
    wall.face = 3;
    const IntVector3D east(1, 0, 0), north(0, 1, 0);
    struct Case
    {
        const char* name;
        bool fromU, fromV, toU, toV;
        bool toOnWall;
        IntVector3D step;
        bool allowed;
    } const cases[] = {
        {"free nodes", false, false, false, false, false, east, true},
        {"leaving along a run", true, false, false, false, false, east, false},
        {"leaving across a run", true, false, false, false, false, north, true},
        {"entering along a run", false, false, true, false, false, east, false},
        {"crossing a run", false, false, true, false, false, north, true},
        {"entering a turn piece", false, false, true, true, false, north, false},
        {"onto another face", false, false, true, true, true, east, true},
    };
    for (const Case& c : cases)
    {
        SurfacePathNode_t from = {};
        from.surface = &floor;
        from.blockedA = c.fromU;
        from.blockedB = c.fromV;
        SurfacePathNode_t to = {};
        to.surface = c.toOnWall ? &wall : &floor;
        to.blockedA = c.toU;
        to.blockedB = c.toV;
        EXPECT_EQ(CanRouteStep(c.step, &from, &to), c.allowed) << c.name;
    }
}

}  // namespace
