// The antline route search as the editor runs it, held to a plain search
// kept here as the reference: the whole wall graph reset before each search,
// each node's neighbour directions worked out from its face's axes at every
// step, and every search expanded until its open list is empty. Both settle
// the same chambers (the two that stand for a user's, and chambers made at
// random from a seed with the shipped item file) in the wires' order, and
// must leave the same routes, chosen points, signage and exported document.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/antlinetestutil.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"
#include "tests/support/shippedchambers.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }

// ---- The reference search ---------------------------------------------------------------

// Reaches the search's own steps and state on any antline the item manager
// made, through members named by this derived class.
class ReferenceSearch : public CEditorItemConnectionAntLine
{
public:
    // The wire's search to its end, as the ticks would run it, but each pass
    // over the whole graph and to an empty open list.
    static void Settle(CEditorItemConnectionAntLine& antline)
    {
        CEditorItemBase* receiver = antline.GetReceiver();
        const int mostPasses = (receiver ? receiver->GetConnectionPoints().Count() : 0) + 2;
        for (int pass = 0; pass < mostPasses && antline.NeedsUpdate(); ++pass)
            RunPass(antline);
        // Nothing of this search stays for the editor's next one to find.
        Chamber().ResetSurfaceNodes();
    }

private:
    static void RunPass(CEditorItemConnectionAntLine& antline)
    {
        if (!Chamber().IsSurfacePassDone(1) || !Chamber().IsSurfacePassDone(2))
            return;
        bool& routeDone = antline.*(&ReferenceSearch::m_bRouteDone);
        if (antline.*(&ReferenceSearch::m_bNeedsRoute))
        {
            Chamber().ResetSurfaceNodes();
            (antline.*(&ReferenceSearch::StartRoute))();
            if (routeDone)
                return;
        }
        if (routeDone)
            return;
        while (!routeDone)
            Step(antline);
        (antline.*(&ReferenceSearch::FinishRoute))();
        (antline.*(&ReferenceSearch::BuildSegments))();
    }

    static IntVector3D NeighbourDirection(int face, int index)
    {
        IntVector3D u, v;
        GetOrientationAxes(face, u, v);
        u = AbsAxis(u);
        v = AbsAxis(v);
        const IntVector3D directions[4] = {u, v, -u, -v};
        return directions[index];
    }

    static void Push(CEditorItemConnectionAntLine& antline, SurfacePathNode_t* node)
    {
        CUtlDynArray<CUtlDynArray<SurfacePathNode_t*>>& open = antline.*(&ReferenceSearch::m_OpenList);
        int& current = antline.*(&ReferenceSearch::m_nCurrentBucket);
        if (node->distance >= open.Count())
            open.SetCount(node->distance + 1);
        open[node->distance].AddToTail(node);
        if (node->distance < current)
            current = node->distance;
    }

    // One node, as the search step reads when written out in full.
    static void Step(CEditorItemConnectionAntLine& antline)
    {
        CUtlDynArray<CUtlDynArray<SurfacePathNode_t*>>& open = antline.*(&ReferenceSearch::m_OpenList);
        int& current = antline.*(&ReferenceSearch::m_nCurrentBucket);
        bool& routeDone = antline.*(&ReferenceSearch::m_bRouteDone);
        while (current < open.Count() && open[current].IsEmpty())
            ++current;
        if (current >= open.Count())
        {
            routeDone = true;
            return;
        }
        SurfacePathNode_t* p = open[current].Tail();
        open[current].Remove(open[current].Count() - 1);
        if (p->closed)
            return;
        const int face = p->surface->face;
        const IntVector3D arrival = IsOrientation(p->arrival) ? g_OrientationNormals[p->arrival] : IntVector3D();
        for (int j = 0; j < 4; ++j)
        {
            const IntVector3D step = NeighbourDirection(face, j);
            if (arrival == -step)
                continue;
            const int cost = arrival == step ? 1 : 10;
            SurfacePathNode_t* s = p->links[j];
            if (!s || s->closed || p->distance + cost >= s->distance || !CanRouteStep(step, p, s))
                continue;
            const IntVector3D& sNormal = g_OrientationNormals[s->surface->face];
            int direction = -1;
            if (s->surface->face == face)
                direction = OrientationFromNormal(step);
            else if (sNormal == -step)
                direction = face;
            else if (sNormal == step)
                direction = OppositeOrientation(face);
            s->arrival = direction;
            s->distance = p->distance + cost;
            s->previous = p;
            Push(antline, s);
        }
        p->closed = true;
    }
};

// ---- What a settled chamber shows -----------------------------------------------------------

// Every field of what a wire shows, compared byte for byte.
template <class Record>
bool SameBytes(const Record& a, const Record& b)
{
    return memcmp(&a, &b, sizeof(Record)) == 0;
}

std::string Describe(const AntLineSegment_t& s)
{
    char text[160];
    snprintf(text, sizeof(text), "(%g %g %g)-(%g %g %g) face %d kind %d", s.start.x, s.start.y, s.start.z, s.end.x,
             s.end.y, s.end.z, s.face, s.kind);
    return text;
}

struct SettledWire
{
    std::vector<AntLineSegment_t> segments;
    AntLineSignage_t senderEnd, receiverEnd;
    bool needsRoute = false, routeDone = false;
    int receiverGroup = 0;
};

// The chamber's wires and, for every item, which connection takes each of
// its points (by index in the item manager's list, -1 for none), and the
// exported document.
struct SettledChamber
{
    std::vector<SettledWire> wires;
    std::vector<int> pointOccupants;
    std::string document;
};

SettledChamber Capture()
{
    SettledChamber settled;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        if (const auto* wire = dynamic_cast<const CEditorItemConnectionAntLine*>(Factory().GetConnection(i)))
        {
            const CUtlDynArray<AntLineSegment_t>& segments = wire->GetSegments();
            settled.wires.push_back({std::vector<AntLineSegment_t>(segments.Base(), segments.Base() + segments.Count()),
                                     wire->GetSenderEnd(), wire->GetReceiverEnd(), wire->NeedsRoute(),
                                     wire->IsRouteDone(), wire->GetReceiverGroup()});
        }
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>& groups = Factory().GetItem(i)->GetConnectionPoints();
        for (int g = 0; g < groups.Count(); ++g)
            for (int p = 0; p < groups[g].Count(); ++p)
                settled.pointOccupants.push_back(groups[g][p].occupant
                                                     ? Factory().IndexOfConnection(groups[g][p].occupant)
                                                     : -1);
    }
    CUtlText document;
    Chamber().GetKMXExportString(&document);
    settled.document = document.Text();
    return settled;
}

// Where two settled chambers part, "" when nowhere.
std::string FirstDifference(const SettledChamber& expected, const SettledChamber& actual)
{
    if (expected.wires.size() != actual.wires.size())
        return "the wire counts differ";
    for (size_t w = 0; w < expected.wires.size(); ++w)
    {
        const SettledWire& e = expected.wires[w];
        const SettledWire& a = actual.wires[w];
        const std::string wire = "wire " + std::to_string(w) + ": ";
        if (e.segments.size() != a.segments.size())
            return wire + std::to_string(a.segments.size()) + " segments, expected " + std::to_string(e.segments.size());
        for (size_t i = 0; i < e.segments.size(); ++i)
            if (!SameBytes(e.segments[i], a.segments[i]))
                return wire + "segment " + std::to_string(i) + " is " + Describe(a.segments[i]) + ", expected " +
                       Describe(e.segments[i]);
        if (!SameBytes(e.senderEnd, a.senderEnd) || !SameBytes(e.receiverEnd, a.receiverEnd))
            return wire + "the signage differs";
        if (e.needsRoute != a.needsRoute || e.routeDone != a.routeDone || e.receiverGroup != a.receiverGroup)
            return wire + "the search's state differs";
    }
    if (expected.pointOccupants != actual.pointOccupants)
        return "the connection points chosen differ";
    if (expected.document != actual.document)
        return "the exported documents differ";
    return "";
}

// ---- Settling a chamber three ways ----------------------------------------------------------

std::vector<CEditorItemConnectionAntLine*> Wires()
{
    std::vector<CEditorItemConnectionAntLine*> wires;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        if (auto* wire = dynamic_cast<CEditorItemConnectionAntLine*>(Factory().GetConnection(i)))
            wires.push_back(wire);
    return wires;
}

// Every wire searched again from the start, over a wall graph built afresh.
void StartOver()
{
    Chamber().MarkGeometryChanged();
    Factory().ServeRequests();
    Chamber().FinishSurfacePasses();
}

SettledChamber SettleByReference()
{
    StartOver();
    for (CEditorItemConnectionAntLine* wire : Wires())
        ReferenceSearch::Settle(*wire);
    return Capture();
}

// As a save settles the wires: every search at once.
SettledChamber SettleAtOnce()
{
    Chamber().MarkGeometryChanged();
    Factory().FinishPendingRouteSearches();
    return Capture();
}

bool IsAWireSearching()
{
    for (CEditorItemConnectionAntLine* wire : Wires())
        if (wire->NeedsUpdate())
            return true;
    return false;
}

// As the editor's ticks settle them, a few search steps a frame: each clock
// read moves the time on by a tenth of the frame's budget, so searches end
// in the middle of frames and go on in the next.
SettledChamber SettleByTicks()
{
    StartOver();
    keeltest::UseSteppingClock(500.0, 0.001);
    g_flEditorFrameDelta = 0.01;
    for (int tick = 0; tick < 1000000 && IsAWireSearching(); ++tick)
    {
        g_flEditorTime += 0.01;
        Factory().Update();
        Chamber().Update();
    }
    keeltest::UseManualClock(100.0);
    EXPECT_FALSE(IsAWireSearching());
    return Capture();
}

// ---- Chambers made at random --------------------------------------------------------------

const char* const kSenders[] = {"ITEM_BUTTON_FLOOR", "ITEM_BUTTON_PEDESTAL"};
const char* const kReceivers[] = {"ITEM_PANEL_FLIP", "ITEM_PANEL_ANGLED", "ITEM_BUTTON_FLOOR"};

// A room of random size with a few solid pillars and ledges, senders and
// receivers on its floor, ceiling and walls facing every way, and wires
// between them: short and across the room, some to items whose every point
// is taken or walled in, some shown as signs only.
void BuildRandomChamber(unsigned seed)
{
    std::mt19937 random(seed);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const IntVector3D size(between(5, 12), between(5, 12), between(3, 6));
    editorworld::ResetChamber(size);
    for (int pillars = between(0, 6); pillars > 0; --pillars)
    {
        const IntVector3D base(between(1, size.x - 2), between(1, size.y - 2), 0);
        for (int z = 0; z < between(1, size.z - 1); ++z)
            editorworld::SetSolid(base + IntVector3D(0, 0, z), true);
    }
    // Walls to stand on: the floor, the ceiling and the four sides.
    const IntVector3D ups[] = {IntVector3D(0, 0, 1), IntVector3D(0, 0, -1), IntVector3D(1, 0, 0),
                               IntVector3D(-1, 0, 0), IntVector3D(0, 1, 0), IntVector3D(0, -1, 0)};
    const auto place = [&](const char* type) -> CEditorItemBase* {
        const IntVector3D& up = ups[between(0, 5)];
        IntVector3D voxel(between(0, size.x - 1), between(0, size.y - 1), between(0, size.z - 1));
        // On the room's wall that the up vector faces away from.
        if (up.x != 0)
            voxel.x = up.x > 0 ? 0 : size.x - 1;
        if (up.y != 0)
            voxel.y = up.y > 0 ? 0 : size.y - 1;
        if (up.z != 0)
            voxel.z = up.z > 0 ? 0 : size.z - 1;
        editorworld::SetSolid(voxel, false);
        IntVector3D forward = up.z != 0 ? IntVector3D(1, 0, 0) : IntVector3D(0, 0, 1);
        if (between(0, 1) == 1)
            forward = -forward;
        IntVector3D angles;
        IntAxesToAngles(forward, up, angles);
        return Factory().CreateItemByType(CUtlText::Borrowed(type), voxel, angles);
    };
    std::vector<CEditorItemBase*> senders, receivers;
    for (int i = between(3, 8); i > 0; --i)
        senders.push_back(place(kSenders[between(0, 1)]));
    for (int i = between(3, 8); i > 0; --i)
        receivers.push_back(place(kReceivers[between(0, 2)]));
    for (int wires = between(4, 12); wires > 0; --wires)
    {
        CEditorItemBase* sender = senders[size_t(between(0, int(senders.size()) - 1))];
        CEditorItemBase* receiver = receivers[size_t(between(0, int(receivers.size()) - 1))];
        if (sender && receiver && sender != receiver)
            Factory().CreateConnection(sender, receiver, CONNECTION_STANDARD, false, false);
    }
    if (!senders.empty() && senders[0] && between(0, 2) == 0)
        senders[0]->SetConnectionVisibility(1);
    CEditorActionManager::GetInstance()->Clear();
}

// ---- Walls that change under a settled route -------------------------------------------

IntVector3D AnglesFor(const IntVector3D& forward, const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    return angles;
}

// A room whose floor lies one voxel up, on a solid slab inside the grid, so
// that digging into the slab takes the floor's walls away, with a button at
// one end wired to a panel at the other: the route runs down the room's
// middle, over the row of voxels the edits below change.
void BuildRoomOverASlab()
{
    editorworld::ResetChamber(IntVector3D(8, 7, 4));
    editorworld::SetFloorSlab(8, 7);
    const IntVector3D up(0, 0, 1), forward(1, 0, 0);
    CEditorItemBase* button =
        Factory().CreateItemByType(CUtlText::Borrowed("ITEM_BUTTON_FLOOR"), IntVector3D(1, 3, 1), AnglesFor(forward, up));
    CEditorItemBase* panel =
        Factory().CreateItemByType(CUtlText::Borrowed("ITEM_PANEL_FLIP"), IntVector3D(6, 3, 1), AnglesFor(forward, up));
    ASSERT_TRUE(button && panel);
    Factory().CreateConnection(button, panel, CONNECTION_STANDARD, false, false);
    CEditorActionManager::GetInstance()->Clear();
}

constexpr int kTrenchX = 3;

// A trench across the room under the route: the floor's walls above it go.
void DigTrenchAcrossTheRoute()
{
    for (int y = 0; y < Chamber().ChamberSize().y; ++y)
        editorworld::SetSolid(IntVector3D(kTrenchX, y, 0), false);
}

// Goo in the trench: the walls at its bottom lose their nodes.
void FillTheTrenchWithGoo() { Chamber().FloodFillGoo(IntVector3D(kTrenchX, 3, 0)); }

// Every node's blocked flags, as the wall graph's pass left them, against
// the plain question asked of every node: is its point free?
std::string FirstNodeUnlikeThePlainPass(int& blockedNodes)
{
    const IntVector3D size = Chamber().ChamberSize();
    for (int x = 0; x < size.x; ++x)
        for (int y = 0; y < size.y; ++y)
            for (int z = 0; z < size.z; ++z)
            {
                const IntVector3D voxel(x, y, z);
                if (Chamber().IsSolid(voxel))
                    continue;
                for (int face = 0; face < kOrientationCount; ++face)
                {
                    const CVoxelFaceSurface* surface = Chamber().GetFaceSurface(voxel, face);
                    for (int r = 0; surface && r < surface->rows.Count(); ++r)
                        for (int c = 0; c < surface->rows[r].Count(); ++c)
                        {
                            const SurfacePathNode_t& node = surface->rows[r][c];
                            const bool blocked = !Chamber().IsSurfacePointFree(voxel, face, node.position);
                            blockedNodes += blocked ? 1 : 0;
                            if (node.blockedA != blocked || node.blockedB != blocked)
                                return "voxel (" + std::to_string(x) + " " + std::to_string(y) + " " +
                                       std::to_string(z) + ") face " + std::to_string(face) + " node " +
                                       std::to_string(r) + "," + std::to_string(c) + ": blocked " +
                                       std::to_string(node.blockedA) + std::to_string(node.blockedB) + ", expected " +
                                       std::to_string(blocked);
                        }
                }
            }
    return "";
}

// The wall graph built afresh, before any search lays a route on it.
std::string FirstNodeUnlikeThePlainPassAfterARebuild(int& blockedNodes)
{
    Chamber().MarkGeometryChanged();
    Chamber().FinishSurfacePasses();
    return FirstNodeUnlikeThePlainPass(blockedNodes);
}

// ---- The tests -----------------------------------------------------------------------------

class RouteEquality : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        WarmUpExportOnce([] {
            shippedchambers::ReadShippedItemDefinitions();
            shippedchambers::BuildDefaultSessionChamber();
            CUtlText document;
            Chamber().GetKMXExportString(&document);
            Factory().Clear();
            Factory().ClearItemDefinitions();
        });
        EditorWorldTest::SetUp();
        ASSERT_TRUE(shippedchambers::ReadShippedItemDefinitions());
        antlinetest::StartEditorClock();
    }
    void TearDown() override
    {
        antlinetest::StopEditorClock();
        Factory().Clear();
        Factory().ClearItemDefinitions();
        EditorWorldTest::TearDown();
    }

    // The reference's outcome, and the editor's at once and by its ticks.
    static void ExpectTheReferencesRoutes(const char* chamber, bool byTicks)
    {
        const SettledChamber reference = SettleByReference();
        EXPECT_EQ(FirstDifference(reference, SettleAtOnce()), "") << chamber << ", settled at once";
        if (byTicks)
        {
            EXPECT_EQ(FirstDifference(reference, SettleByTicks()), "") << chamber << ", settled by the ticks";
        }
    }
};

TEST_F(RouteEquality, TheShippedChambersRouteAsTheFullSearchRoutesThem)
{
    shippedchambers::BuildDefaultSessionChamber();
    ExpectTheReferencesRoutes("the default session's chamber", true);
    ASSERT_TRUE(shippedchambers::BuildFullChamber());
    ExpectTheReferencesRoutes("the largest chamber", false);
    EXPECT_EQ(shippedchambers::CountRoutedWires(), shippedchambers::kFullChamberWires);
}

TEST_F(RouteEquality, ChambersMadeAtRandomRouteAsTheFullSearchRoutesThem)
{
    constexpr unsigned kChambers = 12;
    for (unsigned seed = 1; seed <= kChambers; ++seed)
    {
        Factory().Clear();
        BuildRandomChamber(seed);
        ExpectTheReferencesRoutes(("the chamber of seed " + std::to_string(seed)).c_str(), seed % 3 == 0);
    }
}

// The editor's next search resets only the nodes its last searches wrote; an
// edit that frees walls those searches crossed must leave no node of them
// behind to be written (the sanitizer build stops on such a write), and the
// routes found afterwards are those of a search over a graph reset whole.
TEST_F(RouteEquality, ARouteSearchedAgainAfterItsWallsChangeIsTheFullSearchsRoute)
{
    BuildRoomOverASlab();
    SettleAtOnce();
    ASSERT_GT(shippedchambers::CountRoutedWires(), 0);
    const struct
    {
        const char* edit;
        void (*apply)();
    } kEdits[] = {
        {"a trench dug under the route", DigTrenchAcrossTheRoute},
        {"goo poured into that trench", FillTheTrenchWithGoo},
    };
    for (const auto& edit : kEdits)
    {
        edit.apply();
        const SettledChamber searchedAgain = SettleAtOnce();
        EXPECT_EQ(FirstDifference(SettleByReference(), searchedAgain), "") << edit.edit;
        // The reference leaves the graph reset whole; route once more the
        // editor's way so the next edit finds nodes of its searches listed.
        SettleAtOnce();
    }
}

// The wall graph asks node by node whether a point is free only on walls
// that an item keeping antlines off stands by; every other wall's nodes it
// marks free at once. Both must agree with asking every node.
TEST_F(RouteEquality, TheWallGraphBlocksTheNodesAPlainNodeByNodePassBlocks)
{
    int blockedNodes = 0;
    shippedchambers::BuildDefaultSessionChamber();
    EXPECT_EQ(FirstNodeUnlikeThePlainPassAfterARebuild(blockedNodes), "") << "the default session's chamber";
    ASSERT_TRUE(shippedchambers::BuildFullChamber());
    EXPECT_EQ(FirstNodeUnlikeThePlainPassAfterARebuild(blockedNodes), "") << "the largest chamber";
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        Factory().Clear();
        BuildRandomChamber(seed);
        EXPECT_EQ(FirstNodeUnlikeThePlainPassAfterARebuild(blockedNodes), "") << "the chamber of seed " << seed;
    }
    // Items do keep antlines off some nodes, so both answers were asked for.
    EXPECT_GT(blockedNodes, 0);
}

}  // namespace
