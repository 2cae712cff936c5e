// Connection points: the definition's item-local points laid onto the
// chamber surfaces around the item, their taking by connections, and the
// diagnostic overlay that shows them.
#include <math.h>
#include <stdlib.h>

#include "cellwright/core/batchgeometry.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"

namespace {

// Definition positions count eighths of a voxel; the 0..7 grid across the
// face is centred by this shift.
constexpr float kEighth = 0.125f;
constexpr float kEighthGridCentre = 0.4375f;
// Exit ends step this far off the first end's cell.
constexpr float kSixteenth = 0.0625f;
// The exit end of a point wrapped over an edge lies this far back along it.
constexpr float kWrappedExitBack = 0.375f;

// Overlay sizes, in voxel units.
constexpr float kPointMarkerHalfSize = 0.45f * 0.125f;
constexpr float kPointMarkerLift = 0.01f;
constexpr float kCellMarkerHalfSize = 0.45f * 0.25f;
constexpr float kCellSize = 0.25f;
constexpr float kVoxelBoxInset = 0.05f;

constexpr ColorRGBA kPointFreeColour = {0, 0, 255, 255};
constexpr ColorRGBA kPointTakenColour = {255, 255, 0, 255};
constexpr ColorRGBA kPointBlockedColour = {255, 0, 0, 255};
constexpr ColorRGBA kSignageColour = {255, 0, 255, 255};
constexpr ColorRGBA kEmbeddedVoxelColour = {175, 100, 255, 75};
constexpr ColorRGBA kAnchorVoxelColour = {255, 25, 25, 150};
constexpr ColorRGBA kOtherVoxelColour = {255, 100, 100, 75};

using PointGroup = CUtlDynArray<ItemConnectionPoint_t>;

// A face number worked out from a definition's direction may name no face;
// such a point is on no usable surface.
bool IsFreeSurfacePoint(const IntVector3D& voxel, int face, const QVector3D& point)
{
    return IsOrientation(face) && g_VoxelTestChamber.IsSurfacePointFree(voxel, face, point);
}

bool IsSolid(const IntVector3D& voxel) { return g_VoxelTestChamber.IsSolid(voxel); }

QVector3D Rotated(const Matrix3x4& frame, const QVector3D& v)
{
    Vec3 out;
    Matrix3x4RotateVec3(v, frame, out);
    return out;
}

// Eighths of a voxel across the face and above it, as a local offset from
// the face centre.
QVector3D FromEighths(const QVector3D& eighths)
{
    return QVector3D(eighths.x * kEighth - kEighthGridCentre, eighths.y * kEighth - kEighthGridCentre,
                     eighths.z * kEighth);
}

IntVector3D ComponentAbs(const IntVector3D& v) { return IntVector3D(abs(v.x), abs(v.y), abs(v.z)); }

// A point lying beyond the face it started on carries on over the edge by
// the overshoot: up a wall that rises there, or down one where the surface
// drops away; where the floor simply goes on it stays.
void WrapOverEdge(ItemConnectionPoint_t& point, const IntVector3D& up, float overshoot)
{
    const IntVector3D oldDirection = point.direction;
    if (IsSolid(point.voxel))
    {
        const QVector3D along = ToQVector3D(up + oldDirection);
        point.position += along * overshoot;
        point.signagePosition += along * (overshoot + kEighth);
        point.face = OrientationFromNormal(oldDirection);
        point.voxel = point.voxel + oldDirection;
        point.direction = -up;
    }
    else if (!IsSolid(point.voxel - up))
    {
        const QVector3D along = ToQVector3D(oldDirection - up);
        point.position += along * overshoot;
        point.signagePosition += along * (overshoot + kEighth);
        point.voxel = point.voxel - up;
        point.face = OrientationFromNormal(-oldDirection);
        point.direction = up;
    }
    point.exitDirection = point.direction;
    point.exitPosition = point.position - ToQVector3D(point.direction) * kWrappedExitBack;
    point.exitVoxel = point.voxel;
    point.exitFace = point.face;
}

// The exit end of a point inside its voxel: just past the voxel's edge
// behind the point, bent up a wall or down a drop found there.
void PlaceExitBehind(ItemConnectionPoint_t& point, const IntVector3D& up, const IntVector3D& itemVoxel)
{
    float s = Dot(ComponentAbs(point.direction), point.position - ToQVector3D(point.voxel));
    if (!IsPositiveAxis(point.direction))
        s = 1.0f - s;
    s += kSixteenth;
    point.exitPosition = point.position - ToQVector3D(point.direction) * s;
    const IntVector3D behind = itemVoxel - point.direction;
    if (IsSolid(behind))
    {
        point.exitPosition += ToQVector3D(up + point.direction) * kSixteenth;
        point.exitDirection = -up;
        point.exitFace = OrientationFromNormal(point.direction);
        point.exitVoxel = point.voxel;
    }
    else if (IsSolid(behind - up))
    {
        point.exitDirection = point.direction;
        point.exitFace = point.face;
        point.exitVoxel = behind;
    }
    else
    {
        point.exitPosition += ToQVector3D(point.direction - up) * kSixteenth;
        point.exitDirection = up;
        point.exitFace = OrientationFromNormal(-point.direction);
        point.exitVoxel = behind - up;
    }
}

// ---- The overlay ----------------------------------------------------------------------

// Corners of the square of that half size around the centre, with its
// sides along a and b.
void SquareCorners(const QVector3D& centre, const QVector3D& a, const QVector3D& b, float halfSize,
                   QVector3D corners[4])
{
    const QVector3D sa = a * halfSize, sb = b * halfSize;
    corners[0] = centre - sa - sb;
    corners[1] = centre + sa - sb;
    corners[2] = centre + sa + sb;
    corners[3] = centre - sa + sb;
}

void SetCornerColours(BatchPrimitive& primitive, const ColorRGBA& colour)
{
    for (ColorRGBA& corner : primitive.colors)
        corner = colour;
}

void AddTriangle(CBatchGeometry& triangles, const QVector3D& a, const QVector3D& b, const QVector3D& c,
                 const ColorRGBA& colour)
{
    BatchPrimitive* triangle = triangles.AddPrimitive(0);
    if (!triangle)
        return;
    triangle->vertices[0] = a;
    triangle->vertices[1] = b;
    triangle->vertices[2] = c;
    SetCornerColours(*triangle, colour);
}

// A point marker is seen from both sides of its face.
void AddTwoSidedSquare(CBatchGeometry& triangles, const QVector3D corners[4], const ColorRGBA& colour)
{
    AddTriangle(triangles, corners[0], corners[1], corners[2], colour);
    AddTriangle(triangles, corners[0], corners[2], corners[3], colour);
    AddTriangle(triangles, corners[0], corners[2], corners[1], colour);
    AddTriangle(triangles, corners[0], corners[3], corners[2], colour);
}

void AddQuad(CBatchGeometry& quads, const QVector3D corners[4], const ColorRGBA& colour)
{
    BatchPrimitive* quad = quads.AddPrimitive(0);
    if (!quad)
        return;
    for (int i = 0; i < 4; ++i)
        quad->vertices[i] = corners[i];
    SetCornerColours(*quad, colour);
}

// A small square on the face, just off it, with sides along the direction.
void AddPointMarker(CBatchGeometry& triangles, const QVector3D& position, int face, const IntVector3D& direction,
                    const ColorRGBA& colour)
{
    if (!IsOrientation(face))
        return;
    const QVector3D normal = ToQVector3D(g_OrientationNormals[face]);
    const QVector3D along = ToQVector3D(direction);
    const QVector3D across = ToQVector3D(g_OrientationNormals[face].Cross(direction));
    QVector3D corners[4];
    SquareCorners(position + normal * kPointMarkerLift, along, across, kPointMarkerHalfSize, corners);
    AddTwoSidedSquare(triangles, corners, colour);
}

ColorRGBA EndColour(const ItemConnectionPoint_t& point, const IntVector3D& voxel, int face, const QVector3D& position)
{
    if (!IsFreeSurfacePoint(voxel, face, position))
        return kPointBlockedColour;
    return point.occupant ? kPointTakenColour : kPointFreeColour;
}

void AddConnectionPointMarkers(CBatchGeometry& triangles, const ItemConnectionPoint_t& point)
{
    AddPointMarker(triangles, point.position, point.face, point.direction,
                   EndColour(point, point.voxel, point.face, point.position));
    AddPointMarker(triangles, point.exitPosition, point.exitFace, point.exitDirection,
                   EndColour(point, point.exitVoxel, point.exitFace, point.exitPosition));
    AddPointMarker(triangles, point.signagePosition, point.face, point.direction, kSignageColour);
}

// The square of one face of the box inset in the voxel.
void AddVoxelBoxFace(CBatchGeometry& quads, const IntVector3D& voxel, int face, const ColorRGBA& colour)
{
    const float halfSize = 0.5f - kVoxelBoxInset;
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    const QVector3D centre = VoxelCenter(voxel) + ToQVector3D(g_OrientationNormals[face]) * halfSize;
    QVector3D corners[4];
    SquareCorners(centre, ToQVector3D(u), ToQVector3D(v), halfSize, corners);
    AddQuad(quads, corners, colour);
}

// A quarter-voxel cell of a face, drawn on the side of the cell that faces
// along the normal (the wall itself for a cell at the wall).
void AddSurfaceCell(CBatchGeometry& quads, const IntVector3D& voxel, const ItemVoxelSurface_t& cell,
                    const ColorRGBA& colour)
{
    const int face = OrientationFromNormal(cell.normal);
    if (!IsOrientation(face))
        return;
    const QVector3D half(kCellSize * 0.5f, kCellSize * 0.5f, kCellSize * 0.5f);
    const QVector3D normal = ToQVector3D(cell.normal);
    const QVector3D centre =
        ToQVector3D(voxel) + ToQVector3D(cell.pos) * kCellSize + half - normal * (kCellSize * 0.5f);
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    QVector3D corners[4];
    SquareCorners(centre, ToQVector3D(u), ToQVector3D(v), kCellMarkerHalfSize, corners);
    AddQuad(quads, corners, colour);
}

ColorRGBA VoxelColour(const ItemVoxel_t& voxel)
{
    if (voxel.embedded)
        return kEmbeddedVoxelColour;
    return voxel.anchor ? kAnchorVoxelColour : kOtherVoxelColour;
}

void AddOccupiedVoxelMarkers(CBatchGeometry& quads, const ItemVoxel_t& voxel)
{
    const ColorRGBA colour = VoxelColour(voxel);
    if (voxel.whole)
    {
        for (int face = 0; face < kOrientationCount; ++face)
            AddVoxelBoxFace(quads, voxel.position, face, colour);
        return;
    }
    for (int i = 0; i < voxel.surfaces.Count(); ++i)
        AddSurfaceCell(quads, voxel.position, voxel.surfaces[i], colour);
}

}  // namespace

bool ItemConnectionPoint_t::IsOnValidSurface() const
{
    return IsFreeSurfacePoint(voxel, face, position) && IsFreeSurfacePoint(exitVoxel, exitFace, exitPosition);
}

// ---- Building ---------------------------------------------------------------------------

const CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>& CEditorItemBase::GetConnectionPoints()
{
    if (m_bConnectionPointsDirty)
    {
        m_ConnectionPointGroups.Purge();
        BuildConnectionPoints();
    }
    return m_ConnectionPointGroups;
}

void CEditorItemBase::BuildConnectionPoints()
{
    if (!m_pDefinition)
        return;
    const CUtlDynArray<CUtlDynArray<ItemConnectionPointDef_t>>& definitions = m_pDefinition->connectionPointGroups;
    for (int group = 0; group < definitions.Count(); ++group)
    {
        PointGroup points;
        for (int i = 0; i < definitions[group].Count(); ++i)
            points.AddToTail(BuildConnectionPoint(definitions[group][i]));
        SetConnectionPointGroup(points, group);
    }
}

ItemConnectionPoint_t CEditorItemBase::BuildConnectionPoint(const ItemConnectionPointDef_t& definition) const
{
    const Matrix3x4 frame = RotationFromAxes(m_ForwardVector, m_UpVector);
    const QVector3D faceCentre = VoxelFaceCenter(m_VoxelPosition, m_UpVector);

    ItemConnectionPoint_t point;
    point.groupID = definition.groupID;
    const QVector3D local = Rotated(frame, FromEighths(definition.pos)) + m_LocalOffset;
    point.position = faceCentre + local;
    point.signagePosition = faceCentre + Rotated(frame, FromEighths(definition.signageOffset)) + m_LocalOffset;
    point.direction = TransformIntVector3D(frame, definition.dir);

    // How far behind the voxel's edge, against the direction, the point lies.
    // The item's local offset comes from the chamber file unchecked: the
    // rounding conversion holds a number no int holds to the lowest int.
    const float behind = 0.5f - Dot(point.direction, local);
    const int voxelsBack = RoundHalfAwayFromZero(floorf(behind));
    point.voxel = m_VoxelPosition - point.direction * voxelsBack;
    point.face = OrientationFromNormal(m_UpVector);
    if (behind > 1.0f)
        WrapOverEdge(point, m_UpVector, behind - float(voxelsBack));
    else
        PlaceExitBehind(point, m_UpVector, m_VoxelPosition);

    // Another item's cell or goo under the point: step back off it.
    if (!IsFreeSurfacePoint(point.voxel, point.face, point.position))
    {
        const QVector3D back = ToQVector3D(point.direction) * kEighth;
        point.position -= back;
        point.signagePosition -= back;
    }
    return point;
}

void CEditorItemBase::SetConnectionPointGroup(const CUtlDynArray<ItemConnectionPoint_t>& points, int group)
{
    if (group < 0)
        return;
    if (group >= m_ConnectionPointGroups.Count())
        m_ConnectionPointGroups.SetCount(group + 1);
    if (group >= m_ConnectionPointGroups.Count())
        return;
    PointGroup& target = m_ConnectionPointGroups[group];
    target.RemoveAll();
    if (!m_bDeleted)
        for (int i = 0; i < points.Count(); ++i)
            target.AddToTail(points[i]);
    m_bConnectionPointsDirty = false;
}

int CEditorItemBase::GetConnectionPointCount()
{
    const CUtlDynArray<PointGroup>& groups = GetConnectionPoints();
    int count = 0;
    for (int group = 0; group < groups.Count(); ++group)
        count += groups[group].Count();
    return count;
}

// ---- Taking points --------------------------------------------------------------------------

bool CEditorItemBase::IsConnectionPointFree(int group, int index) const
{
    if (!m_ConnectionPointGroups.IsValidIndex(group) || !m_ConnectionPointGroups[group].IsValidIndex(index))
        return false;
    return m_ConnectionPointGroups[group][index].occupant == nullptr;
}

void CEditorItemBase::OccupyConnectionPoint(CEditorItemConnection* occupant, int group, int index)
{
    if (!m_ConnectionPointGroups.IsValidIndex(group) || !m_ConnectionPointGroups[group].IsValidIndex(index))
        return;
    m_ConnectionPointGroups[group][index].occupant = occupant;
    const int spot = m_ConnectionPointGroups[group][index].groupID;
    // The first group always keeps its points; later groups give up their
    // points at the same spot.
    for (int other = 1; other < m_ConnectionPointGroups.Count(); ++other)
    {
        PointGroup& points = m_ConnectionPointGroups[other];
        for (int i = 0; i < points.Count();)
        {
            const bool taken = other == group && i == index;
            if (!taken && points[i].groupID == spot)
            {
                points.Remove(i);
                if (other == group && i < index)
                    --index;
            }
            else
                ++i;
        }
    }
}

// ---- Overlay --------------------------------------------------------------------------------

void CEditorItemBase::DrawConnectionPoints()
{
    const IEditorViewServices* viewport = GetEditorViewServices();
    if (!viewport || !(viewport->GetRenderPassBits() & PASS_BIT_NORMAL))
        return;
    CBatchGeometryTrianglePrivate triangles;
    CBatchGeometryQuadPrivate quads;
    const CUtlDynArray<PointGroup>& groups = GetConnectionPoints();
    for (int group = 0; group < groups.Count(); ++group)
        for (int i = 0; i < groups[group].Count(); ++i)
            if (groups[group][i].IsOnValidSurface())
                AddConnectionPointMarkers(triangles, groups[group][i]);
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
        AddOccupiedVoxelMarkers(quads, voxels[i]);
    triangles.FlushAll();
    quads.FlushAll();
}
