// Collision and intersection tests: rays, segments and swept boxes against
// planes, axis-aligned and oriented boxes, triangles, spheres, cones,
// circles and an upright cylinder; box-against-box and box-against-triangle
// overlap; separating planes; and the point/parameter conversions of quads
// and parallelograms.
//
// Conventions of the whole family:
// - A trace goes from start to start + delta; fractions run along delta, 0 at
//   the start and 1 at the end.
// - A tolerance moves a crossing's entry earlier (never before the start) and
//   its exit later; it does not widen a box for a ray that crosses no face.
// - Boxes are mins and maxs, or centre and half extents in the routines named
//   Centred. Oriented boxes are a box-to-world matrix with local mins and maxs,
//   or an origin and angles with local mins and maxs; angles of exactly
//   (0, 0, 0) switch to the axis-aligned form at origin + mins .. origin + maxs.
// - Overlap tests are inclusive unless a comment says strict.
// - Routines on a CollisionRay use the point form when isRay is set and the
//   swept-box form otherwise.
// Everything is a pure function of its arguments and safe on any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/traceplane.h"
#include "math/vector.h"

// A point ray or a swept box, filled by the caller. Each vector sits in a
// 16-byte slot for the four-lane tests.
struct alignas(16) CollisionRay
{
    Vec3 start;  // for a swept box, the box centre
    float startPad;
    Vec3 delta;  // end minus start
    float deltaPad;
    Vec3 startOffset;  // from the box centre back to the caller's origin
    float startOffsetPad;
    Vec3 extents;  // half size of the swept box; zero for a point ray
    float extentsPad;
    uint32_t reserved;
    bool isRay;    // no extents: the point forms are used
    bool isSwept;  // delta is not zero
};

static_assert(sizeof(Vec3) + sizeof(float) == 16, "each CollisionRay vector fills a 16-byte slot");
static_assert(offsetof(CollisionRay, extents) == 48 && offsetof(CollisionRay, isRay) == 68,
              "CollisionRay layout");

struct TraceResult
{
    Vec3 startPos;
    Vec3 endPos;
    TracePlane plane;
    float fraction;  // 1 means no hit
    int contents;    // 1 on a hit, 0 otherwise
    uint16_t surfaceFlags;
    bool allSolid;    // the trace never leaves the solid it started in
    bool startSolid;  // the trace starts inside the solid
    // What was hit, filled by traces against a model's hit boxes only.
    const char* surfaceName = nullptr;
    int16_t surfaceProperty = 0;
    uint16_t hitSurfaceFlags = 0;
    int hitGroup = 0;
    int16_t physicsBone = 0;
    int hitBox = 0;
};

// The result of the slab test.
struct SlabClip
{
    float enterFraction = -1.0f;
    float exitFraction = 1.0f;
    // 0..2 the minimum face of axis 0..2, 3..5 the maximum face of axis
    // side - 3; -1 while no face has been entered.
    int enterSide = -1;
    bool startsInside = true;
};

// --- Traces ----------------------------------------------------------------------

// startPos = start, endPos = start + delta, fraction 1, nothing hit, no
// plane.
void ResetTrace(const Vec3& start, const Vec3& delta, TraceResult& trace);
// The swept box's extent along the ray per unit of fraction, plus 0.001.
float SweptBoxTolerance(const CollisionRay& ray);

// The slab test: true when the ray enters the box within 0..1 or starts
// inside it.
bool ClipRayToBoxSlabs(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs, float tolerance,
                       SlabClip& clip);
// The same in the space of a box-to-world matrix.
bool ClipRayToOBBSlabs(const Vec3& start, const Vec3& delta, const Matrix3x4& boxToWorld, const Vec3& mins,
                       const Vec3& maxs, float tolerance, SlabClip& clip);

// On entry: the fraction, end position and plane of the entered face. From
// inside: startSolid, fraction 0, endPos = start and startPos moved to the
// exit point; allSolid when the ray never leaves; leaveFraction receives the
// exit fraction when given.
bool TraceRayAgainstAABB(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs, float tolerance,
                         TraceResult& trace, float* leaveFraction);
// A swept box is traced against the box grown by its extents, and the
// positions are moved back to the caller's origin.
bool TraceCollisionRayAgainstAABB(const CollisionRay& ray, const Vec3& mins, const Vec3& maxs, float tolerance,
                                  TraceResult& trace, float* leaveFraction);
// The segment from start to start + delta against an oriented box; the plane
// is the hit face in world space (type 3).
bool TraceSegmentAgainstOBB(const Vec3& start, const Vec3& delta, const Matrix3x4& boxToWorld, const Vec3& mins,
                            const Vec3& maxs, float tolerance, TraceResult& trace);
bool TraceSegmentAgainstOrientedBox(const Vec3& start, const Vec3& delta, const Vec3& origin,
                                    const EulerAngles& angles, const Vec3& mins, const Vec3& maxs, float tolerance,
                                    TraceResult& trace);
bool TraceRayAgainstOBB(const CollisionRay& ray, const Matrix3x4& boxToWorld, const Vec3& mins, const Vec3& maxs,
                        float tolerance, TraceResult& trace);
bool TraceCollisionRayAgainstOrientedBox(const CollisionRay& ray, const Vec3& origin, const EulerAngles& angles,
                                         const Vec3& mins, const Vec3& maxs, float tolerance, TraceResult& trace);
// An upright cylinder (axis along z) of the given height centred on centre,
// caps included. A ray that starts inside reports startSolid at fraction 0.
bool TraceRayAgainstZCylinder(const CollisionRay& ray, const Vec3& centre, float radius, float height,
                              TraceResult& trace);

// --- Planes (the plane is normal . p = dist) --------------------------------------------

// The fraction at which the ray meets the plane; 0 when it runs exactly
// parallel to it.
float RayPlaneFraction(const CollisionRay& ray, const TracePlane& plane);
float SegmentPlaneFraction(const Vec3& start, const Vec3& delta, const TracePlane& plane);
float SegmentPlaneFractionND(const Vec3& start, const Vec3& delta, const Vec3& normal, float dist);
// The plane perpendicular to one axis at dist, coordinates scaled by scale.
float SegmentAxisPlaneFraction(const float start[3], const float end[3], int axis, float scale, float dist);
// The edges of the triangle (origin, origin + e1, origin + e2) that the plane
// cuts, at most two, as barycentric weights (u, v) of the cut: (u, 0) on e1,
// (0, v) on e2, (d, 1 - d) on the third edge. Edges parallel to the plane are
// never cut. Returns the count.
int PlaneCutsTriangleEdges(const Vec3& origin, const Vec3& e1, const Vec3& e2, const TracePlane& plane,
                           float cuts[2][2]);

// --- Triangles ------------------------------------------------------------------------------

// The hit fraction limited to 0..1, or -1 for a miss. With culling, a ray
// that does not run against the normal (B - A) x (C - A) misses. Hits within
// 0.001 (a point ray) or the swept box's tolerance beyond either end count.
float TraceRayTriangle(const CollisionRay& ray, const Vec3& a, const Vec3& b, const Vec3& c, bool cullBackFaces);
// The barycentric weights of the ray's line on the triangle's plane, without
// range tests; false when the ray runs parallel to it. With fraction given,
// it is written and the result is also false when it lies beyond either end.
bool RayTriangleWeights(const CollisionRay& ray, const Vec3& a, const Vec3& b, const Vec3& c, float& u, float& v,
                        float* fraction);
// Separating-axis overlap of a box and a triangle lying in plane, every test
// widened by tolerance.
bool TestBoxTriangle(const Vec3& centre, const Vec3& halfExtents, const Vec3& a, const Vec3& b, const Vec3& c,
                     const TracePlane& plane, float tolerance);

// --- Spheres, cones, circles ------------------------------------------------------------------

bool TestSphereSphere(const Vec3& centreA, float radiusA, const Vec3& centreB, float radiusB);
// Strict: a sphere touching the box does not overlap it.
bool TestBoxSphere(const Vec3& mins, const Vec3& maxs, const Vec3& centre, float radius);
bool TestBoxSphereCentred(const Vec3& boxCentre, const Vec3& halfExtents, const Vec3& centre, float radius);
bool TestRectCircle2D(const float mins[2], const float maxs[2], const float centre[2], float radius);
// A sphere of radiusA moving from start along delta against one of radiusB.
bool TestSweptSphereSphere(const Vec3& start, const Vec3& delta, const Vec3& centre, float radiusA, float radiusB);
// The parameters t1 <= t2 at which the line start + delta*t meets the
// sphere. A zero delta gives both 0 and answers whether start is inside.
bool SolveLineSphere(const Vec3& start, const Vec3& delta, const Vec3& centre, float radius, float& t1, float& t2);
// The same limited to the segment: false when it ends before the sphere or
// starts after it, else the parameters clamped to 0..1.
bool SolveSegmentSphere(const Vec3& start, const Vec3& delta, const Vec3& centre, float radius, float& t1,
                        float& t2);
// A cone of unbounded length from apex along the unit axis, with the sine and
// cosine of its half angle.
bool TestSphereCone(const Vec3& centre, float radius, const Vec3& apex, const Vec3& axis, float sine, float cosine);
bool TestPointInCone(const Vec3& point, const Vec3& apex, const Vec3& axis, float cosine, float length);
// The parameters at which start + direction*t meets the circle, smaller
// first. Within 1e-6 of tangency there is one root, written twice, and the
// result says whether the start lies inside the circle.
bool SolveCircleRay2D(const float centre[2], float radius, const float start[2], const float direction[2], float& t1,
                      float& t2);

// --- Boxes ------------------------------------------------------------------------------------

bool TestPointInBox(const Vec3& point, const Vec3& mins, const Vec3& maxs);
bool TestBoxBox(const Vec3& minsA, const Vec3& maxsA, const Vec3& minsB, const Vec3& maxsB);
bool TestBoxBoxCentred(const Vec3& centreA, const Vec3& extentsA, const Vec3& centreB, const Vec3& extentsB);
// Four-lane segment-against-box tests without hit details, the box widened
// by tolerance: true when the segment overlaps the box within 0..1. A zero
// delta component is replaced by 1.1920929e-7 before its reciprocal is taken.
bool TestSegmentBoxWide(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs, float tolerance);
// The same with the reciprocal of delta given.
bool TestSegmentBoxWideInv(const Vec3& start, const Vec3& inverseDelta, const Vec3& mins, const Vec3& maxs,
                           float tolerance);
// The same with the box grown by extents first.
bool TestSegmentBoxWideExtents(const Vec3& start, const Vec3& delta, const Vec3& mins, const Vec3& maxs,
                               const Vec3& extents, float tolerance);
bool TestCollisionRayBox(const Vec3& mins, const Vec3& maxs, const CollisionRay& ray, float tolerance);
// The same answers through the four-lane forms throughout.
bool TestCollisionRayBoxWide(const Vec3& mins, const Vec3& maxs, const CollisionRay& ray, float extra);
// Rotation from the angles; translation = origin + the rotated box centre.
void BoxToWorldMatrix(const Vec3& origin, const EulerAngles& angles, const Vec3& mins, const Vec3& maxs,
                      Matrix3x4& out);
// Separating-axis search between two centred oriented boxes (their matrices'
// translations are the centres). True with the first separating axis found,
// a unit normal of a separating plane pointing from box a toward box b;
// false when the boxes overlap.
bool FindOBBSeparatingPlane(const Matrix3x4& boxA, const Matrix3x4& boxB, const Vec3& halfExtentsA,
                            const Vec3& halfExtentsB, float tolerance, Vec3& axis);
bool FindOrientedBoxesSeparatingPlane(const Vec3& originA, const EulerAngles& anglesA, const Vec3& minsA,
                                      const Vec3& maxsA, const Vec3& originB, const EulerAngles& anglesB,
                                      const Vec3& minsB, const Vec3& maxsB, float tolerance, Vec3& axis);
bool TestOrientedBoxes(const Vec3& originA, const EulerAngles& anglesA, const Vec3& minsA, const Vec3& maxsA,
                       const Vec3& originB, const EulerAngles& anglesB, const Vec3& minsB, const Vec3& maxsB,
                       float tolerance);
bool TestCollisionRayOrientedBox(const CollisionRay& ray, const Vec3& origin, const EulerAngles& angles,
                                 const Vec3& mins, const Vec3& maxs);
// The box straddles the plane and every point where one of its edges crosses
// the plane lies within the rectangle (centre, axes u and v with their half
// sizes) on it.
bool TestBoxRectOnPlane(const Vec3& boxCentre, const Vec3& halfExtents, const Vec3& planeNormal, float planeDist,
                        const Vec3& rectCentre, const Vec3& u, float halfU, const Vec3& v, float halfV);
// A point ray must cross the plane (or, not swept, lie on it) within the
// rectangle; a box must straddle it at its start or along its sweep with
// every crossing of its edges and corner paths within the rectangle.
bool TestCollisionRayRectOnPlane(const CollisionRay& ray, const TracePlane& plane, const Vec3& rectCentre,
                                 const Vec3& u, float halfU, const Vec3& v, float halfV);

// --- Quads and parallelograms -----------------------------------------------------------------
// A quad q0, q1, q2, q3 maps (s, t) to its bilinear point: s runs from q0
// toward q1 (and q3 toward q2), t from q0 toward q3. A parallelogram with
// origin o and corners a, b maps (s, t) to o + (a - o)s + (b - o)t.

void QuadPointBilinear(const Vec3& q0, const Vec3& q1, const Vec3& q2, const Vec3& q3, float s, float t, Vec3& out);
void QuadPointBilinear2D(const float q0[2], const float q1[2], const float q2[2], const float q3[2], float s, float t,
                         float out[2]);
void ParallelogramPoint(const Vec3& origin, const Vec3& a, const Vec3& b, float s, float t, Vec3& out);
void ParallelogramPoint2D(const float origin[2], const float a[2], const float b[2], float s, float t, float out[2]);
// The two axes to project onto, dropping the normal's largest component:
// (1, 2) when x is largest, (0, 2) when y is, else (0, 1).
void PickProjectionAxes(const Vec3& normal, int axes[2]);

enum QuadParamsResult
{
    QUAD_PARAMS_OUTSIDE = 0,   // solved, but s or t lies outside 0..1
    QUAD_PARAMS_INSIDE = 1,    // both within 0..1
    QUAD_PARAMS_NO_SOLUTION = 2,  // both written as kNoQuadParam
};
constexpr float kNoQuadParam = -99999.0f;

// The (s, t) of p on the quad. A quad with a pair of opposite edges nearly
// parallel (cosine above 0.99) and of nearly the same length (within 0.1) is
// taken as the parallelogram on q0, q1 and q3. Any other is solved on its
// dominant projection plane as a quadratic in t; when that is nearly linear
// (leading coefficient within 0.1 of 0) the quad is taken as the
// parallelogram through the midpoints of its edges. Off the quad, the
// solution nearest to it.
int PointToQuadParams(const Vec3& p, const Vec3& q0, const Vec3& q1, const Vec3& q2, const Vec3& q3, float& s,
                      float& t);
// (s, t) of p on the parallelogram origin + sEdge * s + tEdge * t, from two
// line crossings: p's line along one edge with the other edge's line. A point
// off the plane gives the parameters of its projection along the normal.
// QUAD_PARAMS_NO_SOLUTION for an edge of length 0 or two parallel edges.
int QuadParamsFromParallelEdges(const Vec3& p, const Vec3& origin, const Vec3& sEdge, const Vec3& tEdge, float& s,
                                float& t);
// The closest points of the lines o1 + d1 * t and o2 + d2 * s, with the
// directions normalised first, so that t and s are distances from o1 and o2.
// Parallel lines give t = s = 0 and false; otherwise the result tells
// whether the two closest points are the same point (the lines meet).
bool SolveLineLineClosest(const Vec3& o1, const Vec3& d1, const Vec3& o2, const Vec3& d2, float& t, float& s);
