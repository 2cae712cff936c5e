// An estimate of how many sides the map compiler gives a brush: each plane
// is cut to a polygon by the others, and the bevel planes the compiler adds
// for collision are added the same way it would.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"

// A convex polygon from the pool; released polygons are handed out again
// to the next request of the same capacity.
struct SidePolygon_t
{
    QVector3D* points;
    int count;
    int capacity;
    SidePolygon_t* nextFree;
};

// One plane of a brush: the brush lies where dot(p, normal) < dist.
struct BrushPlaneSide_t
{
    QVector3D normal;
    float dist;
    SidePolygon_t* polygon;  // null when none
    bool bevel;              // added for collision; cuts no other polygon
};

// A brush that lives for one count; it gives its polygons back to the pool.
struct BrushEstimate_t
{
    BrushEstimate_t() = default;
    ~BrushEstimate_t();
    BrushEstimate_t(const BrushEstimate_t&) = delete;
    BrushEstimate_t& operator=(const BrushEstimate_t&) = delete;

    void AddPlane(const QVector3D& normal, float dist, bool bevel);

    QVector3D mins;
    QVector3D maxs;
    CUtlDynArray<BrushPlaneSide_t> planes;
};

// A polygon of that capacity with no points.
SidePolygon_t* AllocSidePolygon(int capacity);
void FreeSidePolygon(SidePolygon_t* polygon);

// A square of half size 65536 on the plane.
SidePolygon_t* MakeHugePolygonOnPlane(const QVector3D& normal, float dist);
// Keeps the part in front of the plane (dot(p, normal) - dist > epsilon);
// the polygon is replaced, or released and null when nothing is in front.
void ClipSidePolygon(SidePolygon_t*& polygon, const QVector3D& normal, float dist, float epsilon);

// Cuts every plane's polygon by the other planes that are not bevels and
// takes the bounds from the polygons.
bool BuildBrushPolygons(BrushEstimate_t& brush);
// Puts the six axis-aligned planes, added where missing, into slots 0..5
// (-x, +x, -y, +y, -z, +z) and adds the bevels of slanted edges.
void AddBrushBevelPlanes(BrushEstimate_t& brush);
// Adds the plane through three points (PlaneFromThreePoints), not a bevel.
void AddPlaneThroughPoints(BrushEstimate_t& brush, const QVector3D& a, const QVector3D& b, const QVector3D& c);
// Cuts the polygons and adds the bevels; the planes the compiler ends with.
int CountPlanesWithBevels(BrushEstimate_t& brush);
// A pass over the whole chamber starts: the estimates of the hulls the last
// pass counted are kept through this one, whatever else it counts.
void StartCompiledSidesPass();

// A normal within 0.00001 of a unit axis becomes that axis (true).
bool SnapAxialNormal(QVector3D& normal);
// Snaps an almost axial normal, moves its plane onto the points' centroid
// and a dist within 0.01 of a whole number onto it.
void SnapPlaneToAxis(QVector3D& normal, float& dist, const QVector3D& a, const QVector3D& b, const QVector3D& c);
bool PlanesMatch(const BrushPlaneSide_t& plane, const QVector3D& normal, float dist, float normalEpsilon,
                 float distEpsilon);
// The plane through three points, facing where (a - b) x (c - b) points.
void PlaneFromThreePoints(const QVector3D& a, const QVector3D& b, const QVector3D& c, QVector3D& normal,
                          float& dist);
