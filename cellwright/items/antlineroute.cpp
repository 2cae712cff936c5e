// The antline route search: a shortest path over the surface nodes of the
// chamber's walls, from the receiver's connection points back to the
// sender's, where a straight step costs 1 and a turn 10. The search keeps
// its state in the nodes and runs in time slices over several frames; when
// no route exists the connection falls back to signage panels at both ends.
#include <limits.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/signagetable.h"

namespace {

constexpr int kStraightCost = 1;
constexpr int kTurnCost = 10;
constexpr int kNeighbourCount = 4;
// A connection point's stretch from its first to its second end is a few
// nodes long; the walk along it gives up well beyond that.
constexpr int kMaxStretchNodes = 64;
constexpr float kSamePointTolerance = 0.01f;
constexpr float kHalfStripWidth = 1.0f / 16.0f;

using PointGroups = CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>;

int FaceOf(const SurfacePathNode_t* node) { return node->surface->face; }

// The orientation in which each neighbour of a node lies, U, V, -U, -V of
// its face's axes turned to point along positive axes, for every face.
// Worked out once: the search asks for them at every step.
struct NeighbourOrientations
{
    int ofFace[kOrientationCount][kNeighbourCount];
};

NeighbourOrientations WorkOutNeighbourOrientations()
{
    NeighbourOrientations table;
    for (int face = 0; face < kOrientationCount; ++face)
    {
        IntVector3D u, v;
        GetOrientationAxes(face, u, v);
        u = AbsAxis(u);
        v = AbsAxis(v);
        const IntVector3D directions[kNeighbourCount] = {u, v, -u, -v};
        for (int j = 0; j < kNeighbourCount; ++j)
            table.ofFace[face][j] = OrientationFromNormal(directions[j]);
    }
    return table;
}

const int* NeighbourOrientationsOf(int face)
{
    static const NeighbourOrientations table = WorkOutNeighbourOrientations();
    return table.ofFace[face];
}

// The orientation of a step, -1 for none: what the search keeps of a
// direction, so that it compares directions as numbers.
int StepOrientation(int orientation) { return IsOrientation(orientation) ? orientation : -1; }

IntVector3D DirectionOf(int orientation) { return IsOrientation(orientation) ? g_OrientationNormals[orientation] : IntVector3D(); }

// The direction in which a step of the given orientation from a node on
// one face enters the neighbour: along the step on the same face, up the
// face's normal when it climbs a wall ahead, down against it when it goes
// over an edge; none otherwise.
int EnteringOrientation(int fromFace, int step, int toFace)
{
    if (toFace == fromFace)
        return step;
    if (toFace == OppositeOrientation(step))
        return fromFace;
    if (toFace == step)
        return OppositeOrientation(fromFace);
    return -1;
}

bool SamePoint(const QVector3D& a, const QVector3D& b) { return !DiffersOnSomeAxis(a, b, kSamePointTolerance); }

SurfacePathNode_t* FirstEndNode(const ItemConnectionPoint_t& point)
{
    return g_VoxelTestChamber.GetSurfaceNode(point.voxel, point.face, point.position);
}

SurfacePathNode_t* SecondEndNode(const ItemConnectionPoint_t& point)
{
    return g_VoxelTestChamber.GetSurfaceNode(point.exitVoxel, point.exitFace, point.exitPosition);
}

bool IsFree(const SurfacePathNode_t* node) { return g_VoxelTestChamber.IsSurfaceNodeFree(node); }

// The walk from a point's first end toward its second end: the orientation
// it runs in and the neighbour index that follows it. A point whose
// direction leaves its face's plane has no such walk and is never used.
struct PointWalk
{
    SurfacePathNode_t* first = nullptr;
    SurfacePathNode_t* second = nullptr;
    int orientation = -1;
    int neighbour = -1;
};

bool GetPointWalk(const ItemConnectionPoint_t& point, PointWalk& walk)
{
    walk.first = FirstEndNode(point);
    walk.second = SecondEndNode(point);
    if (!walk.first || !walk.second)
        return false;
    walk.orientation = OrientationFromNormal(-point.direction);
    walk.neighbour = GetNodeNeighbourIndex(walk.first, walk.orientation);
    return walk.neighbour >= 0;
}

// A point an antline may start or end at: not taken, both ends on free surfaces.
bool IsUsablePoint(const CEditorItemBase* item, int group, int index, const ItemConnectionPoint_t& point)
{
    return item->IsConnectionPointFree(group, index) && point.IsOnValidSurface();
}

// The first free point of the item whose first end lies on a free surface.
struct SignagePoint
{
    ItemConnectionPoint_t point;
    int group = -1;
    int index = -1;
};

bool FindSignagePoint(CEditorItemBase* item, SignagePoint& found)
{
    const PointGroups& groups = item->GetConnectionPoints();
    for (int group = 0; group < groups.Count(); ++group)
        for (int i = 0; i < groups[group].Count(); ++i)
        {
            const ItemConnectionPoint_t& point = groups[group][i];
            if (!item->IsConnectionPointFree(group, i) || !IsOrientation(point.face))
                continue;
            if (!g_VoxelTestChamber.IsSurfacePointFree(point.voxel, point.face, point.position))
                continue;
            found.point = point;
            found.group = group;
            found.index = i;
            return true;
        }
    return false;
}

// Every node of the chamber: no chain of previous links can be longer.
int CountChamberNodes()
{
    const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
    return size.x * size.y * size.z * kOrientationCount * 64;
}

// One connection point of an item by group and index; no point when none
// was found.
struct ChosenPoint
{
    int group = -1;
    int index = -1;
    const ItemConnectionPoint_t* point = nullptr;
};

// The sender point whose second end the search reached nearest, among the
// nodes of the first bucketCount distances; the first group that reached
// any decides.
ChosenPoint ChooseSenderPoint(CEditorItemBase& sender, int bucketCount)
{
    const PointGroups& groups = sender.GetConnectionPoints();
    ChosenPoint chosen;
    const SurfacePathNode_t* nearest = nullptr;
    for (int group = 0; group < groups.Count() && !nearest; ++group)
        for (int i = 0; i < groups[group].Count(); ++i)
        {
            const ItemConnectionPoint_t& point = groups[group][i];
            PointWalk walk;
            if (!IsUsablePoint(&sender, group, i, point) || !GetPointWalk(point, walk))
                continue;
            const SurfacePathNode_t* reached = walk.second;
            if (!reached->closed || reached->distance >= bucketCount)
                continue;
            if (!nearest || reached->distance < nearest->distance)
            {
                nearest = reached;
                chosen = ChosenPoint{group, i, &point};
            }
        }
    return chosen;
}

// Where the chain of previous links from the sender leads: back to a
// receiver goal at its end, or to a node that names itself (that link is
// cut).
struct RouteChain
{
    SurfacePathNode_t* end = nullptr;
    bool selfLinked = false;
};

// Follows the chain from start; false when it goes round in a circle, which
// shows as a chain longer than the chamber has nodes.
bool WalkChainToReceiver(SurfacePathNode_t* start, RouteChain& chain)
{
    chain.end = start;
    const int maxLength = CountChamberNodes();
    for (int length = 0; chain.end->previous; ++length)
    {
        if (chain.end->previous == chain.end)
        {
            chain.end->previous = nullptr;
            chain.selfLinked = true;
            return true;
        }
        if (chain.end->previous->previous == chain.end || length > maxLength)
            return false;
        chain.end = chain.end->previous;
    }
    return true;
}

// The item's first free point, in group order, that lies at the position.
ChosenPoint FindFreePointAt(const CEditorItemBase& item, const PointGroups& groups, const QVector3D& position)
{
    for (int group = 0; group < groups.Count(); ++group)
        for (int i = 0; i < groups[group].Count(); ++i)
            if (item.IsConnectionPointFree(group, i) && SamePoint(groups[group][i].position, position))
                return ChosenPoint{group, i, &groups[group][i]};
    return ChosenPoint();
}

}  // namespace

int GetNodeNeighbourIndex(const SurfacePathNode_t* node, int orientation)
{
    if (!node || !node->surface || !IsOrientation(orientation))
        return -1;
    const int* neighbourOrientations = NeighbourOrientationsOf(FaceOf(node));
    int found = -1;
    for (int j = 0; j < kNeighbourCount; ++j)
        if (neighbourOrientations[j] == orientation)
            found = j;
    return found;
}

bool CanRouteStep(const IntVector3D& step, const SurfacePathNode_t* from, const SurfacePathNode_t* to)
{
    IntVector3D u, v;
    GetOrientationAxes(FaceOf(from), u, v);
    if ((from->blockedA && u.Dot(step) != 0) || (from->blockedB && v.Dot(step) != 0))
        return false;
    const IntVector3D d = FaceOf(from) == FaceOf(to) ? step : g_OrientationNormals[FaceOf(from)];
    if (to->blockedA && u.Dot(d) != 0)
        return false;
    if (to->blockedB)
        return v.Dot(d) == 0;
    return true;
}

// ---- The search ---------------------------------------------------------------------------

void CEditorItemConnectionAntLine::Update() { AdvanceSearch(kWithinFrameBudget); }

void CEditorItemConnectionAntLine::FinishSearch()
{
    // Each unbounded pass ends the search or starts it over at the
    // receiver's next group, so the receiver's groups bound the passes; the
    // bound also keeps a search without a surface graph from looping.
    CEditorItemBase* receiver = GetReceiver();
    const int mostPasses = (receiver ? receiver->GetConnectionPoints().Count() : 0) + 2;
    for (int pass = 0; pass < mostPasses && NeedsUpdate(); ++pass)
        AdvanceSearch(kToTheEnd);
}

void CEditorItemConnectionAntLine::AdvanceSearch(SearchPacing pacing)
{
    if (!g_VoxelTestChamber.IsSurfacePassDone(1) || !g_VoxelTestChamber.IsSurfacePassDone(2))
        return;
    if (m_bNeedsRoute)
    {
        StartRoute();
        if (m_bRouteDone)
            return;
    }
    if (m_bRouteDone)
        return;
    while (pacing == kToTheEnd || IsWithinFrameTimeBudget())
    {
        if (IsOutcomeSettled())
            m_bRouteDone = true;
        else
            SearchStep();
        if (m_bRouteDone)
        {
            FinishRoute();
            BuildSegments();
            return;
        }
    }
}

void CEditorItemConnectionAntLine::StartRoute()
{
    g_VoxelTestChamber.ResetSearchedSurfaceNodes();
    m_OpenList.Purge();
    m_nCurrentBucket = INT_MAX;
    m_bRouteDone = false;
    m_bMaySettleEarly = false;

    const int visibility = GetVisibility();
    CEditorItemBase* sender = GetSender();
    CEditorItemBase* receiver = GetReceiver();
    if (!sender || !receiver || visibility == kConnectionShowNothing || sender->CollidesWithItem(receiver))
    {
        SettleWithoutRoute();
        return;
    }
    if (visibility != kConnectionShowAntline || sender->GetConnectionPoints().Count() == 0 || !AddSenderStarts())
    {
        FallBackToSignage();
        return;
    }
    if (!AddReceiverGoals())
    {
        FallBackToSignage();
        return;
    }
    m_bMaySettleEarly = AreOpenNodesAtTheirDistances();
    m_nSettleCheckedBucket = -1;
}

// Nothing shown: no route, no panels.
void CEditorItemConnectionAntLine::SettleWithoutRoute()
{
    m_Route.RemoveAll();
    m_Segments.RemoveAll();
    m_bRouteDone = true;
    m_bNeedsRoute = false;
    m_SenderEnd.Reset();
    m_ReceiverEnd.Reset();
}

// Marks the stretch of every usable sender point from its first end to its
// second: the search, coming from the receiver, ends where it reaches one.
// The second end stays unmarked so that the search can reach it. True when
// some point's stretch is clear.
bool CEditorItemConnectionAntLine::AddSenderStarts()
{
    CEditorItemBase* sender = GetSender();
    const PointGroups& groups = sender->GetConnectionPoints();
    bool anyStart = false;
    m_FirstGroupEnds.RemoveAll();
    int firstGroup = -1;
    for (int group = 0; group < groups.Count(); ++group)
        for (int i = 0; i < groups[group].Count(); ++i)
        {
            const ItemConnectionPoint_t& point = groups[group][i];
            PointWalk walk;
            if (!IsUsablePoint(sender, group, i, point) || !GetPointWalk(point, walk))
                continue;
            if (firstGroup < 0)
                firstGroup = group;
            if (group == firstGroup)
                m_FirstGroupEnds.AddToTail(walk.second);
            const int back = OppositeOrientation(walk.orientation);
            bool reached = walk.first == walk.second;
            SurfacePathNode_t* n = walk.first;
            for (int step = 0; !reached && n && step < kMaxStretchNodes && IsFree(n); ++step)
            {
                SurfacePathNode_t* next = n->links[walk.neighbour];
                g_VoxelTestChamber.NoteSurfaceNodeSearched(n);
                n->closed = true;
                n->distance = 0;
                n->arrival = back;
                n->previous = next;
                reached = next == walk.second;
                n = next;
            }
            anyStart = anyStart || reached;
        }
    return anyStart;
}

// Opens the search at the receiver's points of the group aimed at, or of
// the next group that has a clear point. False when no group has one.
bool CEditorItemConnectionAntLine::AddReceiverGoals()
{
    CEditorItemBase* receiver = GetReceiver();
    const PointGroups& groups = receiver->GetConnectionPoints();
    for (; m_nReceiverGroup < groups.Count(); ++m_nReceiverGroup)
    {
        bool pushed = false;
        const CUtlDynArray<ItemConnectionPoint_t>& points = groups[m_nReceiverGroup];
        for (int i = 0; i < points.Count(); ++i)
        {
            const ItemConnectionPoint_t& point = points[i];
            PointWalk walk;
            if (!IsUsablePoint(receiver, m_nReceiverGroup, i, point) || !GetPointWalk(point, walk))
                continue;
            g_VoxelTestChamber.NoteSurfaceNodeSearched(walk.first);
            walk.first->distance = 0;
            const int k = walk.neighbour;
            // Walk the stretch; it may run into a sender's stretch, which
            // then has to lead straight on to the second end.
            SurfacePathNode_t* pushNode = nullptr;
            SurfacePathNode_t* n = walk.first;
            for (int step = 0; n && step < kMaxStretchNodes; ++step)
            {
                if (n == walk.second)
                {
                    pushNode = walk.second;
                    break;
                }
                if (!IsFree(n))
                    break;
                if (n->closed)
                {
                    if (n->links[k] == walk.second)
                        pushNode = walk.first;
                    break;
                }
                n = n->links[k];
            }
            if (!pushNode)
                continue;
            if (pushNode == walk.second)
            {
                for (SurfacePathNode_t* m = walk.first; m != walk.second; m = m->links[k])
                {
                    m->closed = true;
                    m->arrival = walk.orientation;
                    g_VoxelTestChamber.NoteSurfaceNodeSearched(m->links[k]);
                    m->links[k]->previous = m;
                    m->links[k]->distance = m->distance + 1;
                }
                walk.second->arrival = OrientationFromNormal(-point.exitDirection);
            }
            PushOpenNode(pushNode);
            pushed = true;
        }
        if (pushed)
        {
            m_bNeedsRoute = false;
            return true;
        }
    }
    return false;
}

// The search's pick is made in the sender's first group that has usable
// points, as long as one of its second ends is reached: the one nearest,
// the first on ties. Buckets are taken in order of distance, so once one of
// them has been reached and the bucket taken lies beyond its distance, every
// node reached from then on lies farther, and the nodes of the pick's chain
// are expanded and no longer change: the rest of the search could not
// change the outcome. Checked once a bucket.
bool CEditorItemConnectionAntLine::IsOutcomeSettled()
{
    if (!m_bMaySettleEarly || m_nCurrentBucket == m_nSettleCheckedBucket)
        return false;
    m_nSettleCheckedBucket = m_nCurrentBucket;
    for (int i = 0; i < m_FirstGroupEnds.Count(); ++i)
    {
        const SurfacePathNode_t* end = m_FirstGroupEnds[i];
        if (end->closed && end->distance < m_nCurrentBucket)
            return true;
    }
    return false;
}

// Whether every node the search opened with waits in the bucket of its
// distance (or is expanded already). Points that overlap can leave a node
// in a bucket beyond its distance; expanded later, it would reach nodes
// below the bucket being taken, so such a search runs to its end.
bool CEditorItemConnectionAntLine::AreOpenNodesAtTheirDistances() const
{
    for (int distance = 0; distance < m_OpenList.Count(); ++distance)
        for (int i = 0; i < m_OpenList[distance].Count(); ++i)
        {
            const SurfacePathNode_t* node = m_OpenList[distance][i];
            if (!node->closed && node->distance != distance)
                return false;
        }
    return true;
}

void CEditorItemConnectionAntLine::PushOpenNode(SurfacePathNode_t* node)
{
    const int distance = node->distance;
    if (distance >= m_OpenList.Count())
        m_OpenList.SetCount(distance + 1);
    if (distance >= m_OpenList.Count())
        return;  // out of memory: the node stays unreached
    m_OpenList[distance].AddToTail(node);
    if (distance < m_nCurrentBucket)
        m_nCurrentBucket = distance;
}

void CEditorItemConnectionAntLine::SearchStep()
{
    if (m_nCurrentBucket >= m_OpenList.Count())
    {
        m_bRouteDone = true;
        return;
    }
    while (m_OpenList[m_nCurrentBucket].IsEmpty())
        if (++m_nCurrentBucket >= m_OpenList.Count())
        {
            m_bRouteDone = true;
            return;
        }
    CUtlDynArray<SurfacePathNode_t*>& bucket = m_OpenList[m_nCurrentBucket];
    SurfacePathNode_t* p = bucket.Tail();
    bucket.Remove(bucket.Count() - 1);
    if (p->closed)
        return;

    // Directions as orientation numbers: a direction and its vector are one
    // to one, and the node's face gives the four neighbours' once for all.
    const int face = FaceOf(p);
    const int* neighbourOrientations = NeighbourOrientationsOf(face);
    const int arrival = StepOrientation(p->arrival);
    for (int j = 0; j < kNeighbourCount; ++j)
    {
        const int step = neighbourOrientations[j];
        if (arrival == OppositeOrientation(step))
            continue;  // no U-turns
        const int cost = arrival == step ? kStraightCost : kTurnCost;
        SurfacePathNode_t* s = p->links[j];
        if (!s || s->closed || p->distance + cost >= s->distance)
            continue;
        // Only nodes a route has been laid over can refuse a step.
        const bool underRoute = p->blockedA || p->blockedB || s->blockedA || s->blockedB;
        if (underRoute && !CanRouteStep(g_OrientationNormals[step], p, s))
            continue;
        g_VoxelTestChamber.NoteSurfaceNodeSearched(s);
        s->arrival = EnteringOrientation(face, step, FaceOf(s));
        s->distance = p->distance + cost;
        s->previous = p;
        PushOpenNode(s);
    }
    p->closed = true;
}

// ---- Finishing ----------------------------------------------------------------------------

void CEditorItemConnectionAntLine::FinishRoute()
{
    m_Route.RemoveAll();
    CEditorItemBase* sender = GetSender();
    CEditorItemBase* receiver = GetReceiver();

    const ChosenPoint senderPoint = ChooseSenderPoint(*sender, m_OpenList.Count());
    SurfacePathNode_t* start = senderPoint.point ? FirstEndNode(*senderPoint.point) : nullptr;
    if (!start)
    {
        TryNextReceiverGroup();
        return;
    }
    m_SenderEnd.Reset();
    m_ReceiverEnd.Reset();

    RouteChain chain;
    if (!start->previous || !WalkChainToReceiver(start, chain))
    {
        // No chain, or one that goes round in a circle: the search ends
        // without a route.
        m_bRouteDone = true;
        m_bNeedsRoute = false;
        return;
    }

    const PointGroups& receiverGroups = receiver->GetConnectionPoints();
    const ChosenPoint receiverPoint =
        chain.selfLinked ? ChosenPoint() : FindFreePointAt(*receiver, receiverGroups, chain.end->position);
    if (!receiverPoint.point)
    {
        TryNextReceiverGroup();
        return;
    }

    EmitRouteSegments(start, receiverPoint.point);
    sender->OccupyConnectionPoint(this, senderPoint.group, senderPoint.index);
    receiver->OccupyConnectionPoint(this, receiverPoint.group, receiverPoint.index);
}

// The route found no free receiver point at its end: the search starts over,
// aiming at the receiver's next group of points.
void CEditorItemConnectionAntLine::TryNextReceiverGroup()
{
    ++m_nReceiverGroup;
    m_bNeedsRoute = true;
    m_bRouteDone = false;
}

// Walks the chain from the sender end: a turn piece wherever the route
// changes direction within a face, a straight segment for every run of
// nodes on one face in one direction. The nodes are marked so that later
// routes do not run along them.
void CEditorItemConnectionAntLine::EmitRouteSegments(SurfacePathNode_t* start,
                                                     const ItemConnectionPoint_t* receiverPoint)
{
    const SurfacePathNode_t* last = nullptr;
    SurfacePathNode_t* n = start;
    while (n)
    {
        const bool turn = !last || (last->arrival != n->arrival && FaceOf(last) != n->arrival &&
                                    OppositeOrientation(FaceOf(last)) != n->arrival);
        if (turn)
        {
            AddRouteSegment(n->position, n->position, FaceOf(n), kAntLineTurn);
            n->blockedA = n->blockedB = true;
            last = n;
            n = n->previous;
            continue;
        }
        IntVector3D u, v;
        GetOrientationAxes(FaceOf(n), u, v);
        const IntVector3D direction = DirectionOf(n->arrival);
        const bool alongU = u.Dot(direction) != 0;
        const bool alongV = v.Dot(direction) != 0;
        SurfacePathNode_t* runStart = n;
        SurfacePathNode_t* runEnd = n;
        for (SurfacePathNode_t* m = n; m && FaceOf(m) == FaceOf(n) && m->arrival == n->arrival; m = m->previous)
        {
            m->blockedA = alongU;
            m->blockedB = alongV;
            runEnd = m;
        }
        AddRouteSegment(runStart->position, runEnd->position, FaceOf(n), kAntLineStraight);
        last = runEnd;
        n = runEnd->previous;
        if (!n)
            m_ReceiverEnd.Setup(kSignageNoShape, ComputeIndicatorStyle(), *receiverPoint);
    }
}

void CEditorItemConnectionAntLine::AddRouteSegment(const QVector3D& first, const QVector3D& second, int face,
                                                   int kind)
{
    QVector3D e;
    if (SamePoint(first, second))
    {
        IntVector3D u, v;
        GetOrientationAxes(face, u, v);
        e = ToQVector3D(u) * kHalfStripWidth;
    }
    else
    {
        e = second - first;
        NormalizeVec3(e);
        e = e * kHalfStripWidth;
    }
    AntLineSegment_t segment;
    segment.start = first - e;
    segment.end = second + e;
    segment.face = face;
    segment.kind = kind;
    m_Route.AddToHead(segment);
}

void CEditorItemConnectionAntLine::BuildSegments()
{
    m_Segments.RemoveAll();
    for (int i = 0; i < m_Route.Count(); ++i)
        m_Segments.AddToTail(m_Route[i]);
}

// Both ends get the same shape; only the receiver shows an indicator.
void CEditorItemConnectionAntLine::FallBackToSignage()
{
    SettleWithoutRoute();
    CEditorItemBase* sender = GetSender();
    CEditorItemBase* receiver = GetReceiver();
    SignagePoint receiverPoint, senderPoint;
    const bool hasReceiverPoint = FindSignagePoint(receiver, receiverPoint);
    const bool hasSenderPoint = FindSignagePoint(sender, senderPoint);
    int shape = kSignageNoShape;
    if (hasReceiverPoint)
    {
        shape = GetSignageTable().NextShapeIndex();
        m_ReceiverEnd.Setup(shape, ComputeIndicatorStyle(), receiverPoint.point);
        receiver->OccupyConnectionPoint(this, receiverPoint.group, receiverPoint.index);
    }
    if (hasSenderPoint)
    {
        if (!hasReceiverPoint)
            shape = GetSignageTable().NextShapeIndex();
        m_SenderEnd.Setup(shape, kIndicatorNone, senderPoint.point);
        sender->OccupyConnectionPoint(this, senderPoint.group, senderPoint.index);
    }
}
