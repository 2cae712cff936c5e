// The route-search graph on the chamber's walls: an 8 x 8 grid of nodes on
// every wall of every open voxel, linked across wall edges. Building it for a
// whole chamber takes longer than a frame, so it is built in two passes (make
// the nodes, then link them) that walk the voxels in slices bounded by the
// frame's time budget and pick up where they stopped on the next tick.
#include "cellwright/core/batchgeometry.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "keel/platform.h"

namespace {

constexpr int kNodesPerSide = 8;
constexpr float kNodeSpacing = 0.125f;
constexpr float kHalfNodeSpacing = 0.0625f;

// Points from the wall into the open voxel; the solid voxel that carries the wall is at voxel
// minus normal.
const IntVector3D& Normal(int face) { return g_OrientationNormals[face]; }

// The wall's in-plane axes, both pointing along positive axes.
void GetWallAxes(int face, IntVector3D& u, IntVector3D& w)
{
    // Rows and columns are counted from the wall's low corner everywhere below, so the signs of
    // the orientation's own axes must go.
    GetOrientationAxes(face, u, w);
    u = AbsAxis(u);
    w = AbsAxis(w);
}

// Row and column of the node nearest to the point, kept on the wall also for
// points on its border lines.
void GetNodeIndex(int face, const QVector3D& point, int& row, int& column)
{
    IntVector3D u, w;
    GetWallAxes(face, u, w);
    // Only the place within a voxel counts, so the caller has to know which voxel the point
    // belongs to.
    const QVector3D local = point - ToQVector3D(FloorToIntVector3D(point));
    auto index = [&](const IntVector3D& axis) {
        // For 0.3 along the axis: (0.3 - 0.0625) * 8 = 1.9, which rounds to node 2 at 0.3125. A
        // point at 0 gives -0.5 and could round to -1, hence the clamp.
        const int i = RoundHalfAwayFromZero((Vec3Dot(ToQVector3D(axis), local) - kHalfNodeSpacing) * 8.0f);
        return i < 0 ? 0 : i >= kNodesPerSide ? kNodesPerSide - 1 : i;
    };
    row = index(u);
    column = index(w);
}

// Where a wall's nodes lie: its plane's corner and its two axes, worked
// out once a wall rather than once a node.
struct WallFrame
{
    QVector3D base, u, w;
};

WallFrame WallFrameOf(const IntVector3D& voxel, int face)
{
    IntVector3D u, w;
    GetWallAxes(face, u, w);
    // A wall with a positive normal lies on the voxel's low side, at the voxel's own coordinate.
    // One with a negative normal lies on the far side: for (0, 0, -1) the subtraction moves the
    // base from z to z + 1.
    QVector3D base = ToQVector3D(voxel);
    if (!IsPositiveAxis(Normal(face)))
        base = base - ToQVector3D(Normal(face));
    return WallFrame{base, ToQVector3D(u), ToQVector3D(w)};
}

QVector3D NodePosition(const WallFrame& wall, int row, int column)
{
    // Row 2, column 0 lies 0.3125 along u and 0.0625 along w.
    return wall.base + (wall.u + wall.w) * kHalfNodeSpacing + wall.u * (float(row) * kNodeSpacing) +
           wall.w * (float(column) * kNodeSpacing);
}

void ResetNodeSearch(SurfacePathNode_t& node)
{
    // Clears only what a search leaves behind; position, links and blocked flags stay. The
    // unreached distance also tells NoteSurfaceNodeSearched that a node isn't listed yet.
    node.distance = kUnreachedNodeDistance;
    node.closed = false;
    node.arrival = -1;
    node.previous = nullptr;
}

// The next voxel of the passes' walk (x outermost, z innermost); false after
// the last one.
bool StepVoxel(IntVector3D& voxel, const IntVector3D& size)
{
    // With size (2, 3, 4), (0, 0, 3) steps to (0, 1, 0) and (0, 2, 3) to (1, 0, 0). After the last
    // voxel x is left equal to size.x, so the caller has to reset it.
    if (++voxel.z < size.z)
        return true;
    voxel.z = 0;
    if (++voxel.y < size.y)
        return true;
    voxel.y = 0;
    return ++voxel.x < size.x;
}

// Editor time of the frame whose budget is running, and when it started.
double s_flBudgetEditorTime = -1.0;
double s_flBudgetSliceStart = 0.0;

}  // namespace

bool IsWithinFrameTimeBudget()
{
    // The clock starts at the first question asked under a new editor time, and everyone who asks
    // during that frame shares the one budget.
    if (g_flEditorTime != s_flBudgetEditorTime)
    {
        s_flBudgetEditorTime = g_flEditorTime;
        s_flBudgetSliceStart = Plat_FloatTime();
    }
    const double share = double(0.3f) * g_flEditorFrameDelta;
    // At least 10 ms: a 0.05 s frame gives 0.015 s, while a 0.016 s frame would give only 0.0048 s
    // and is raised to 0.01.
    const double budget = share > 0.01 ? share : 0.01;
    return Plat_FloatTime() - s_flBudgetSliceStart < budget;
}

// ---- The passes --------------------------------------------------------------------------

void CVoxelTestChamber::UpdateSurfaceCache()
{
    // One call advances one pass at most; linking starts no earlier than the call after the nodes
    // are finished.
    if (!m_bSurfacePass1Done)
        BuildSurfacesStep();
    else if (!m_bSurfacePass2Done)
        LinkSurfacesStep();
}

template <class Fn>
void CVoxelTestChamber::RunSurfacePass(bool& done, SurfacePassPacing pacing, Fn visit)
{
    // Both passes keep their place in this one member, so a pass that ends must set it back to
    // zero for the next.
    IntVector3D& voxel = m_SurfacePassProgress;
    if (voxel.x >= m_ChamberSize.x)
        return;
    // The chamber shrank under a running pass: go on from the next voxel
    // that still exists.
    if (voxel.z >= m_ChamberSize.z)
    {
        voxel.z = 0;
        ++voxel.y;
    }
    // Checked after z because that carry can push y over the end: with size (4, 4, 2), progress
    // (1, 3, 3) becomes (1, 4, 0) and then (2, 0, 0).
    if (voxel.y >= m_ChamberSize.y)
    {
        voxel.y = 0;
        ++voxel.x;
    }
    if (voxel.x >= m_ChamberSize.x)
    {
        voxel = IntVector3D();
        done = true;
        return;
    }
    do
    {
        // Asked before the visit, so the saved progress names a voxel not yet handled and the next
        // call starts with it. A whole pass doesn't ask and runs to the end.
        if (pacing == kFrameSlice && !IsWithinFrameTimeBudget())
            return;
        visit(voxel);
    } while (StepVoxel(voxel, m_ChamberSize));
    voxel = IntVector3D();
    done = true;
}

void CVoxelTestChamber::BuildSurfacesStep() { BuildSurfaces(kFrameSlice); }

void CVoxelTestChamber::LinkSurfacesStep() { LinkSurfaces(kFrameSlice); }

void CVoxelTestChamber::FinishSurfacePasses()
{
    // Goes on from the saved progress, so voxels already handled in frame slices aren't repeated.
    if (!m_bSurfacePass1Done)
        BuildSurfaces(kWholePass);
    // Pass 2 links the nodes of pass 1, so it waits for it as on the ticks.
    if (m_bSurfacePass1Done && !m_bSurfacePass2Done)
        LinkSurfaces(kWholePass);
}

void CVoxelTestChamber::BuildSurfaces(SurfacePassPacing pacing)
{
    RunSurfacePass(m_bSurfacePass1Done, pacing, [this](const IntVector3D& voxel) { BuildVoxelSurfaces(voxel); });
}

void CVoxelTestChamber::LinkSurfaces(SurfacePassPacing pacing)
{
    RunSurfacePass(m_bSurfacePass2Done, pacing, [this](const IntVector3D& voxel) { LinkVoxelSurfaces(voxel); });
}

void CVoxelTestChamber::BuildVoxelSurfaces(const IntVector3D& voxel)
{
    // Walls that still exist keep their surface object and are refreshed in place; the others are
    // deleted.
    VoxelCell_t& cell = CellAt(voxel);
    if (cell.solid)
    {
        ReleaseFaceSurfaces(cell);
        return;
    }
    const bool goo = IsGoo(voxel);
    for (int face = 0; face < kOrientationCount; ++face)
    {
        CVoxelFaceSurface*& surface = cell.surfaces[face];
        // A wall exists only where the voxel behind it is solid.
        if (!IsSolid(voxel - Normal(face)))
        {
            // The searched list holds pointers into this surface's rows. It must be dropped before
            // the delete, or the next reset would write to freed nodes.
            if (surface)
                ForgetSearchedSurfaceNodes();
            delete surface;
            surface = nullptr;
            continue;
        }
        if (!surface)
            surface = new CVoxelFaceSurface;
        // A neighbour may be deleted later in this pass, so old pointers can't be kept; the link
        // pass fills them in again.
        for (CVoxelFaceSurface*& neighbour : surface->neighbours)
            neighbour = nullptr;
        surface->face = face;
        surface->cell = &cell;
        if (goo)
        {
            // Under goo the surface stays but loses its nodes, so links towards it become null. As
            // with the delete, listed nodes are forgotten before their memory goes.
            if (!surface->rows.IsEmpty())
                ForgetSearchedSurfaceNodes();
            surface->rows.Purge();
            continue;
        }
        BuildSurfaceNodes(voxel, *surface);
    }
}

void CVoxelTestChamber::BuildSurfaceNodes(const IntVector3D& voxel, CVoxelFaceSurface& surface) const
{
    // Positions depend only on voxel and face, so they are worked out once, when the rows are
    // made. Everything else in a node is renewed on each build.
    const bool fresh = surface.rows.IsEmpty();
    if (fresh)
    {
        surface.rows.SetCount(kNodesPerSide);
        for (int r = 0; r < kNodesPerSide; ++r)
            surface.rows[r].SetCount(kNodesPerSide);
    }
    // Most walls have no item on them that keeps antlines off: their nodes
    // are free without asking point by point.
    const bool mayBlock = HasAntlineBlocker(voxel);
    const WallFrame wall = WallFrameOf(voxel, surface.face);
    for (int r = 0; r < kNodesPerSide; ++r)
        for (int c = 0; c < kNodesPerSide; ++c)
        {
            SurfacePathNode_t& node = surface.rows[r][c];
            if (fresh)
                node.position = NodePosition(wall, r, c);
            ResetNodeSearch(node);
            for (SurfacePathNode_t*& link : node.links)
                link = nullptr;
            node.surface = &surface;
            // Needs the position set above. Both flags start out equal, and without a blocker in
            // the voxel the point test is skipped.
            node.blockedA = node.blockedB = mayBlock && !IsSurfacePointFree(voxel, surface.face, node.position);
        }
}

bool CVoxelTestChamber::HasAntlineBlocker(const IntVector3D& voxel) const
{
    // Null when there are no entries to look at. The filter below must let through every item that
    // IsSurfacePointFree would count, or blocked nodes would be marked free.
    const CUtlDynArray<SmallGridEntry_t>* entries = GetSmallGridCell(voxel);
    for (int i = 0; entries && i < entries->Count(); ++i)
    {
        const ItemVoxel_t* itemVoxel = (*entries)[i].itemVoxel;
        if (itemVoxel && (itemVoxel->collideAgainst & COLLIDE_ANTLINES))
            return true;
    }
    return false;
}

void CVoxelTestChamber::LinkVoxelSurfaces(const IntVector3D& voxel)
{
    if (CellAt(voxel).solid)
        return;
    for (int face = 0; face < kOrientationCount; ++face)
    {
        CVoxelFaceSurface* surface = CellAt(voxel).surfaces[face];
        if (!surface)
            continue;
        IntVector3D u, w;
        GetWallAxes(face, u, w);
        // This order, u, w, -u, -w, is the index order of neighbours, links and the tables in
        // LinkSurfaceNodes; changing one means changing all.
        const IntVector3D edges[4] = {u, w, -u, -w};
        IntVector3D across[4];
        for (int i = 0; i < 4; ++i)
            surface->neighbours[i] = FindSurfaceAcrossEdge(voxel, face, edges[i], across[i]);
        // A surface under goo has no nodes to link, but its neighbours are still recorded.
        if (!surface->rows.IsEmpty())
            LinkSurfaceNodes(*surface, edges, across);
    }
}

CVoxelFaceSurface* CVoxelTestChamber::FindSurfaceAcrossEdge(const IntVector3D& voxel, int face,
                                                            const IntVector3D& edge, IntVector3D& across) const
{
    const IntVector3D& n = Normal(face);
    int acrossFace;
    // The voxel beside comes first, since if solid it cuts off the wall whatever lies below. Take
    // a floor in voxel (2, 2, 1) and edge (1, 0, 0): if (3, 2, 1) is solid, the route climbs a
    // wall of the same voxel; if only (3, 2, 0) is, the floor goes on; if neither is, it drops to
    // the side of block (2, 2, 0), seen from voxel (3, 2, 0).
    if (IsSolid(voxel + edge))
    {
        across = voxel;  // concave: the wall turns up
        acrossFace = OrientationFromNormal(-edge);
    }
    else if (IsSolid(voxel + edge - n))
    {
        across = voxel + edge;  // the wall continues flat
        acrossFace = face;
    }
    else
    {
        across = voxel + edge - n;  // convex: the wall turns down
        acrossFace = OrientationFromNormal(edge);
    }
    // The step may leave the grid, and the wall there may have no surface; both give null.
    return IsGridIndex(across) ? CellAt(across).surfaces[acrossFace] : nullptr;
}

void CVoxelTestChamber::LinkSurfaceNodes(CVoxelFaceSurface& surface, const IntVector3D edges[4],
                                         const IntVector3D across[4])
{
    const int last = kNodesPerSide - 1;
    for (int r = 0; r < kNodesPerSide; ++r)
        for (int c = 0; c < kNodesPerSide; ++c)
        {
            SurfacePathNode_t& node = surface.rows[r][c];
            // Whether the step in each direction stays on this wall. The next-index tables hold
            // only where this is true, as they run to -1 or 8 elsewhere.
            const bool inside[4] = {r < last, c < last, r > 0, c > 0};
            const int nextRow[4] = {r + 1, r, r - 1, r};
            const int nextColumn[4] = {c, c + 1, c, c - 1};
            // Entry on a flat neighbour: leaving row 7 along u arrives at its row 0 in the same
            // column.
            const int wrapRow[4] = {0, r, last, r};
            const int wrapColumn[4] = {c, 0, c, last};
            for (int i = 0; i < 4; ++i)
            {
                if (inside[i])
                {
                    node.links[i] = &surface.rows[nextRow[i]][nextColumn[i]];
                    continue;
                }
                CVoxelFaceSurface* neighbour = surface.neighbours[i];
                if (!neighbour || neighbour->rows.IsEmpty())
                    node.links[i] = nullptr;
                else if (neighbour->face == surface.face)
                    node.links[i] = &neighbour->rows[wrapRow[i]][wrapColumn[i]];
                else
                {
                    // Shift the border node across the edge onto the next wall's plane.
                    const IntVector3D& nf = Normal(surface.face);
                    const IntVector3D& ng = Normal(neighbour->face);
                    // Half a spacing along the edge reaches the next plane, and half along the
                    // normal reaches its first node. From floor node (2.9375, y, 1) over edge +x,
                    // a wall turning up gives (3, y, 1.0625) and one turning down (3, y, 0.9375).
                    const IntVector3D delta = ng == -edges[i] ? nf - ng : ng - nf;
                    node.links[i] = GetSurfaceNode(across[i], neighbour->face,
                                                   node.position + ToQVector3D(delta) * kHalfNodeSpacing);
                }
            }
        }
}

// ---- Queries --------------------------------------------------------------------------------

void CVoxelTestChamber::ResetSurfaceNodes()
{
    ForEachVoxelInBox(IntVector3D(), m_ChamberSize - IntVector3D(1, 1, 1), [this](const IntVector3D& voxel) {
        if (CellAt(voxel).solid)
            return;
        for (CVoxelFaceSurface* surface : CellAt(voxel).surfaces)
            for (int r = 0; surface && r < surface->rows.Count(); ++r)
                for (int c = 0; c < surface->rows[r].Count(); ++c)
                    ResetNodeSearch(surface->rows[r][c]);
    });
    // After the full sweep no node holds search data, so an empty list is exact again.
    m_SearchedSurfaceNodes.RemoveAll();
    m_bSearchedNodesKnown = true;
}

void CVoxelTestChamber::ResetSearchedSurfaceNodes()
{
    // The list can't be relied on after surfaces were freed or an append failed, so every node is
    // swept instead.
    if (!m_bSearchedNodesKnown)
    {
        ResetSurfaceNodes();
        return;
    }
    for (int i = 0; i < m_SearchedSurfaceNodes.Count(); ++i)
        ResetNodeSearch(*m_SearchedSurfaceNodes[i]);
    m_SearchedSurfaceNodes.RemoveAll();
}

// Call this before writing the node's distance, which is what shows whether it is listed. If the
// append fails, the list is marked incomplete and the next reset sweeps the whole chamber.
void CVoxelTestChamber::NoteSurfaceNodeSearched(SurfacePathNode_t* node)
{
    // A node already written holds a distance, and is listed already.
    if (node->distance == kUnreachedNodeDistance && m_SearchedSurfaceNodes.AddToTail(node) < 0)
        m_bSearchedNodesKnown = false;
}

void CVoxelTestChamber::ForgetSearchedSurfaceNodes()
{
    // Drops the pointers without touching the nodes, so it also works just before they are freed.
    m_SearchedSurfaceNodes.Purge();
    m_bSearchedNodesKnown = false;
}

SurfacePathNode_t* CVoxelTestChamber::GetSurfaceNode(const IntVector3D& voxel, int face, const QVector3D& point) const
{
    if (!IsGridIndex(voxel) || face < 0 || face >= kOrientationCount)
        return nullptr;
    // The point isn't checked against the voxel, which lets LinkSurfaceNodes pass points lying
    // exactly on the border plane.
    CVoxelFaceSurface* surface = CellAt(voxel).surfaces[face];
    if (!surface || surface->rows.IsEmpty())
        return nullptr;
    int row, column;
    GetNodeIndex(face, point, row, column);
    return &surface->rows[row][column];
}

bool CVoxelTestChamber::IsSurfacePointFree(const IntVector3D& voxel, int face, const QVector3D& point) const
{
    if (IsGoo(voxel))
        return false;
    int row, column;
    GetNodeIndex(face, point, row, column);
    IntVector3D u, w;
    GetWallAxes(face, u, w);
    // A small cell spans two nodes each way, four cells to a side: row 5 falls in cell 2. The
    // layer is 0 for a positive normal and 3, at the far side, for a negative one.
    IntVector3D cell = u * (row / 2) + w * (column / 2);
    if (!IsPositiveAxis(Normal(face)))
        cell = cell - Normal(face) * 3;
    const CUtlDynArray<SmallGridEntry_t>* entries = GetSmallGridCell(voxel);
    if (!entries)
        return true;
    for (int i = 0; i < entries->Count(); ++i)
    {
        const ItemVoxel_t* itemVoxel = (*entries)[i].itemVoxel;
        if (!itemVoxel || !(itemVoxel->collideAgainst & COLLIDE_ANTLINES))
            continue;
        // Such an item blocks every wall of the voxel; otherwise only a surface with the same
        // normal and small cell does.
        if (itemVoxel->whole)
            return false;
        for (int k = 0; k < itemVoxel->surfaces.Count(); ++k)
            if (itemVoxel->surfaces[k].normal == Normal(face) && itemVoxel->surfaces[k].pos == cell)
                return false;
    }
    return true;
}

bool CVoxelTestChamber::IsSurfaceNodeFree(const SurfacePathNode_t* node) const
{
    if (!node || !node->surface || !node->surface->cell)
        return false;
    // Asks the items as they are now rather than the node's blocked flags, which date from the
    // build.
    return IsSurfacePointFree(VoxelOfCell(node->surface->cell), node->surface->face, node->position);
}

IntVector3D CVoxelTestChamber::VoxelOfCell(const VoxelCell_t* cell) const
{
    // Undoes the grid's memory order, x outermost; the cell must be an element of m_Grid. If the
    // grid had 10 cells a side, index 345 would be (3, 4, 5).
    const int index = int(cell - &m_Grid[0][0][0]);
    constexpr int kLayer = kVoxelGridCells * kVoxelGridCells;
    return IntVector3D(index / kLayer, (index % kLayer) / kVoxelGridCells, index % kVoxelGridCells);
}

// ---- Debug drawing ----------------------------------------------------------------------------

namespace {

// Just under half the node spacing, so that markers of adjacent nodes leave a gap.
constexpr float kDebugMarkerSize = 0.05625f;

// Clamped first because converting an out-of-range float to a byte is undefined; 0.5 becomes 127.
uint8_t ToColourByte(float value) { return uint8_t(value < 0.0f ? 0.0f : value > 1.0f ? 255.0f : value * 255.0f); }

void SetCornerColours(BatchPrimitive& primitive, int corners, const ColorRGBA& colour)
{
    for (int i = 0; i < corners; ++i)
        primitive.colors[i] = colour;
}

}  // namespace

void CVoxelTestChamber::DrawSurfaceNodeDebug() const
{
    // Nodes are drawn only once both passes are done, so a half-built graph isn't shown.
    if (!(GetEditorViewServices()->GetRenderPassBits() & PASS_BIT_NORMAL) || !m_bSurfacePass1Done || !m_bSurfacePass2Done)
        return;
    ImmDraw_Enable(IMMDRAW_BLEND);
    CBatchGeometryQuadPrivate quads;
    CBatchGeometryTrianglePrivate triangles;
    ForEachVoxelInBox(IntVector3D(), m_ChamberSize - IntVector3D(1, 1, 1), [&](const IntVector3D& voxel) {
        for (const CVoxelFaceSurface* surface : CellAt(voxel).surfaces)
            for (int r = 0; surface && r < surface->rows.Count(); ++r)
                for (int c = 0; c < surface->rows[r].Count(); ++c)
                    if (surface->rows[r][c].closed)
                        AddNodeDebugMarker(surface->rows[r][c], surface->face, quads, triangles);
    });
    // Both batches go out while blending is still on, which the triangles' alpha of 64 needs.
    quads.FlushAll();
    triangles.FlushAll();
    ImmDraw_Disable(IMMDRAW_BLEND);
}

// A yellow square on a blocked node; otherwise a triangle pointing the way
// the search came, from green (near) to red (far), blue where a route runs.
void CVoxelTestChamber::AddNodeDebugMarker(const SurfacePathNode_t& node, int face, CBatchGeometry& quads,
                                           CBatchGeometry& triangles) const
{
    const QVector3D normal = ToQVector3D(Normal(face));
    // Lifted slightly off the wall so that the marker doesn't fight it for depth.
    const QVector3D p = node.position + normal * 0.01f;
    if (node.blockedA && node.blockedB)
    {
        IntVector3D u, w;
        GetOrientationAxes(face, u, w);
        const QVector3D su = ToQVector3D(u) * kDebugMarkerSize;
        const QVector3D sw = ToQVector3D(w) * kDebugMarkerSize;
        BatchPrimitive* quad = quads.AddPrimitive(0);
        if (!quad)
            return;
        quad->vertices[0] = p + sw - su;
        quad->vertices[1] = p - sw - su;
        quad->vertices[2] = p - sw + su;
        quad->vertices[3] = p + sw + su;
        SetCornerColours(*quad, 4, ColorRGBA{255, 255, 0, 255});
        return;
    }
    // A reset node has arrival -1 and no direction to show, so it gets no marker.
    if (node.arrival < 0 || node.arrival >= kOrientationCount)
        return;
    BatchPrimitive* triangle = triangles.AddPrimitive(0);
    if (!triangle)
        return;
    const QVector3D along = ToQVector3D(Normal(node.arrival));
    const QVector3D d = along * kDebugMarkerSize;
    // Perpendicular to both the arrival direction and the wall normal, so the triangle's base lies
    // flat on the wall.
    const QVector3D s = ToQVector3D(Normal(node.arrival).Cross(Normal(face))) * kDebugMarkerSize;
    triangle->vertices[0] = p + d;
    triangle->vertices[1] = p - d - s;
    triangle->vertices[2] = p - d + s;
    // Stays blue when just one of the two flags is set; both set was handled above.
    ColorRGBA colour{0, 0, 255, 64};
    if (!node.blockedA && !node.blockedB)
    {
        // Guards against dividing by zero before a maximum is known. Distance 30 of 120 gives
        // 0.25, so red 63 and green 191.
        const float t = m_nRouteDistanceMax > 0 ? float(node.distance) / float(m_nRouteDistanceMax) : 0.0f;
        const float clamped = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        colour = ColorRGBA{ToColourByte(clamped), ToColourByte(1.0f - clamped), 0, 64};
    }
    SetCornerColours(*triangle, 3, colour);
}
