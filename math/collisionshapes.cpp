// Planes, triangles, spheres, cones, circles, the upright cylinder and
// rectangles on planes.
#include <float.h>
#include <math.h>

#include "math/closestpoint.h"
#include "math/collision.h"
#include "math/collisiondetail.h"

namespace {

using collisiondetail::SetTracePlane;

// --- Triangles ----------------------------------------------------------------------

// Where the ray's line crosses the triangle's plane: the barycentric weights
// u (toward B) and v (toward C) and the fraction t along the ray.
struct TriangleCrossing
{
    // CrossTrianglePlane checks none of these against a range. Inside the triangle, u and v are at
    // least 0 and u + v is at most 1; on the ray, t runs from 0 at the start to 1 at the end of
    // delta.
    float u, v, t;
};

// False when the ray runs (nearly) parallel to the triangle.
bool CrossTrianglePlane(const CollisionRay& ray, const Vec3& a, const Vec3& b, const Vec3& c,
                        TriangleCrossing& crossing)
{
    // Solves start + t * delta = a + u * e1 + v * e2 by Cramer's rule. The three unknowns share
    // the denominator det, and the cross products p and q each serve two of the numerators.
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = Vec3Cross(ray.delta, e2);
    const float det = Vec3Dot(e1, p);
    // det grows with the ray's length and the triangle's size as well as with the angle between
    // them, so this is no pure angle test. A ray with zero delta gives 0 and is refused here,
    // before the divisions.
    if (fabsf(det) < 1e-6f)
        return false;
    const Vec3 fromA = ray.start - a;
    const Vec3 q = Vec3Cross(fromA, e1);
    crossing.u = Vec3Dot(fromA, p) / det;
    crossing.v = Vec3Dot(ray.delta, q) / det;
    crossing.t = Vec3Dot(e2, q) / det;
    return true;
}

// How far beyond either end of the ray a triangle hit still counts.
float TriangleHitTolerance(const CollisionRay& ray)
{
    // The value is compared with t, so it is a share of the ray's length: 0.001 on a ray 1000
    // units long lets a hit lie one unit beyond an end.
    return ray.isRay ? 0.001f : SweptBoxTolerance(ray);
}

// The projection of the points onto an axis.
void ProjectOnto(const Vec3& axis, const Vec3* points, int count, float& low, float& high)
{
    // The first point seeds both bounds, so count must be at least 1. The results carry the length
    // of the axis, which need not be 1.
    low = high = Vec3Dot(axis, points[0]);
    for (int i = 1; i < count; ++i)
    {
        const float along = Vec3Dot(axis, points[i]);
        low = fminf(low, along);
        high = fmaxf(high, along);
    }
}

// --- Rectangles on planes ----------------------------------------------------------------

struct PlaneRect
{
    Vec3 normal;
    float dist;
    Vec3 centre;
    // u and v span the rectangle from its centre. Contains compares plain dot products with halfU
    // and halfV, so these are true half sizes only when u and v have unit length.
    Vec3 u;
    float halfU;
    Vec3 v;
    float halfV;

    float DistanceOf(const Vec3& p) const { return Vec3Dot(normal, p) - dist; }

    bool Contains(const Vec3& p) const
    {
        // Just the components along u and v are looked at. How far p lies off the plane is not
        // checked, so callers pass points that are on it, or nearly so.
        const Vec3 offset = p - centre;
        return fabsf(Vec3Dot(offset, u)) <= halfU && fabsf(Vec3Dot(offset, v)) <= halfV;
    }

    // False when the segment from p0 to p1 crosses the plane outside the
    // rectangle; a segment on one side is no objection.
    bool CrossingInside(const Vec3& p0, const Vec3& p1) const
    {
        const float d0 = DistanceOf(p0), d1 = DistanceOf(p1);
        // A distance of 0 counts as the front side, as in StraddlesPlane. Past this line one
        // distance is negative and the other is not, so d0 - d1 cannot be 0. With d0 = 3 and d1 =
        // -1 the crossing is at 3 / 4 = 0.75 of the way to p1.
        if ((d0 >= 0.0f) == (d1 >= 0.0f))
            return true;
        return Contains(p0 + (p1 - p0) * (d0 / (d0 - d1)));
    }
};

// The corners of a box, corner i taking the maximum on axis k when bit k of i
// is set.
void BoxCorners(const Vec3& centre, const Vec3& halfExtents, Vec3 corners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        // Corner 5, binary 101, takes the maximum on x and z and the minimum on y.
        // BoxEdgeCrossingsInside relies on this numbering to find the edges.
        for (int axis = 0; axis < 3; ++axis)
            corners[i][axis] = centre[axis] + ((i >> axis) & 1 ? halfExtents[axis] : -halfExtents[axis]);
    }
}

// Every crossing of the box's twelve edges lies within the rectangle.
bool BoxEdgeCrossingsInside(const Vec3 corners[8], const PlaneRect& rect)
{
    // Two corners share an edge when their numbers differ in one bit. Starting only from the
    // corner with that bit clear visits each edge once: corner 0 leads to 1, 2 and 4, corner 7 to
    // none. A box wholly on one side also answers true, so callers pair this with StraddlesPlane.
    for (int i = 0; i < 8; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            const int bit = 1 << axis;
            if (!(i & bit) && !rect.CrossingInside(corners[i], corners[i | bit]))
                return false;
        }
    }
    return true;
}

// Whether the points lie on both sides of the plane. Points exactly on it count as front, so a box
// resting on the plane from the front does not straddle, while one touching it from behind does.
bool StraddlesPlane(const Vec3* points, int count, const PlaneRect& rect)
{
    bool front = false, behind = false;
    for (int i = 0; i < count; ++i)
    {
        if (rect.DistanceOf(points[i]) >= 0.0f)
            front = true;
        else
            behind = true;
    }
    return front && behind;
}

// --- The upright cylinder ------------------------------------------------------------------

// The fractions at which the ray lies inside the infinite upright cylinder of
// the radius around the origin, from the ray's start relative to the axis.
// A ray without horizontal motion is inside for all or for no fractions.
bool CylinderSideInterval(const Vec3& relativeStart, const Vec3& delta, float radius, float& enter, float& exit)
{
    // Coefficients of a t^2 + b t + c = 0, the horizontal distance from the axis set equal to the
    // radius. With start x = -4, delta x = 8, y at 0 and radius 2: a = 64, b = -64, c = 12, the
    // root is 32, and the ray is inside from 0.25 to 0.75.
    const float a = delta.x * delta.x + delta.y * delta.y;
    const float c = relativeStart.x * relativeStart.x + relativeStart.y * relativeStart.y - radius * radius;
    if (a == 0.0f)
    {
        // An unbounded interval leaves the cap interval as it is when the caller intersects the
        // two.
        enter = -FLT_MAX;
        exit = FLT_MAX;
        return c <= 0.0f;
    }
    const float b = 2.0f * (delta.x * relativeStart.x + delta.y * relativeStart.y);
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return false;
    const float root = sqrtf(discriminant);
    // a is positive here, so enter is never above exit. Neither is held to 0..1; the caller checks
    // that.
    enter = (-b - root) / (2.0f * a);
    exit = (-b + root) / (2.0f * a);
    return true;
}

// The fractions at which the ray lies between the caps at -halfHeight and
// +halfHeight.
bool CylinderCapInterval(const Vec3& relativeStart, const Vec3& delta, float halfHeight, float& enter, float& exit)
{
    if (fabsf(delta.z) < 1e-8f)
    {
        // Level motion stays between the caps throughout or never gets there.
        enter = -FLT_MAX;
        exit = FLT_MAX;
        return relativeStart.z >= -halfHeight && relativeStart.z <= halfHeight;
    }
    const float below = (-halfHeight - relativeStart.z) / delta.z;
    const float above = (halfHeight - relativeStart.z) / delta.z;
    // A ray going down meets the upper cap first, so the two fractions have to be sorted.
    enter = fminf(below, above);
    exit = fmaxf(below, above);
    // Unlike CylinderSideInterval, this already refuses an interval that misses the ray's own
    // 0..1.
    return exit >= 0.0f && enter <= 1.0f;
}

}  // namespace

// --- Planes ---------------------------------------------------------------------------

float RayPlaneFraction(const CollisionRay& ray, const TracePlane& plane)
{
    return SegmentPlaneFractionND(ray.start, ray.delta, plane.normal, plane.dist);
}

float SegmentPlaneFraction(const Vec3& start, const Vec3& delta, const TracePlane& plane)
{
    return SegmentPlaneFractionND(start, delta, plane.normal, plane.dist);
}

// The fraction is in units of delta and is not clamped: with normal (0, 0, 1), dist 10, start z 4
// and delta z 12 it is 6 / 12 = 0.5. A parallel segment answers 0, the same as one starting on the
// plane, so a caller that must tell them apart tests the dot product first, as
// PlaneCutsTriangleEdges does.
float SegmentPlaneFractionND(const Vec3& start, const Vec3& delta, const Vec3& normal, float dist)
{
    const float approach = Vec3Dot(normal, delta);
    if (approach == 0.0f)
        return 0.0f;
    return (dist - Vec3Dot(normal, start)) / approach;
}

// The same fraction for a plane whose normal is scale along one axis, taking the end point instead
// of a delta. With scale -1, dist -10, start 4 and end 16 it is (-10 + 4) / -12 = 0.5.
float SegmentAxisPlaneFraction(const float start[3], const float end[3], int axis, float scale, float dist)
{
    const float approach = (end[axis] - start[axis]) * scale;
    if (approach == 0.0f)
        return 0.0f;
    return (dist - start[axis] * scale) / approach;
}

// e1 and e2 are edge vectors from origin, not corner points. Each cut is a (u, v) pair for origin
// + u * e1 + v * e2; the return value tells how many rows of cuts were written, and later rows are
// left untouched.
int PlaneCutsTriangleEdges(const Vec3& origin, const Vec3& e1, const Vec3& e2, const TracePlane& plane,
                           float cuts[2][2])
{
    // Each edge from its start along its vector, and how a fraction f along it
    // becomes (u, v).
    struct Edge
    {
        Vec3 start, vector;
        float u0, uPerF, v0, vPerF;
    };
    // The third edge runs from (u, v) = (1, 0) to (0, 1), so f = 0.25 on it gives (0.75, 0.25).
    const Edge edges[3] = {
        {origin, e1, 0, 1, 0, 0},
        {origin, e2, 0, 0, 0, 1},
        {origin + e1, e2 - e1, 1, -1, 0, 1},
    };
    int count = 0;
    for (const Edge& edge : edges)
    {
        // A plane through a corner can meet all three edges, and cuts has room for two.
        if (count == 2)
            break;
        if (Vec3Dot(plane.normal, edge.vector) == 0.0f)
            continue;  // parallel: no cut
        const float f = SegmentPlaneFractionND(edge.start, edge.vector, plane.normal, plane.dist);
        if (f < 0.0f || f > 1.0f)
            continue;
        cuts[count][0] = edge.u0 + edge.uPerF * f;
        cuts[count][1] = edge.v0 + edge.vPerF * f;
        ++count;
    }
    return count;
}

// --- Triangles ------------------------------------------------------------------------

float TraceRayTriangle(const CollisionRay& ray, const Vec3& a, const Vec3& b, const Vec3& c, bool cullBackFaces)
{
    // The cross product is the face normal given by the order a, b, c. A ray that moves along it
    // comes from behind; one with no motion across the face is dropped as well.
    if (cullBackFaces && Vec3Dot(ray.delta, Vec3Cross(b - a, c - a)) >= 0.0f)
        return -1.0f;
    TriangleCrossing crossing;
    if (!CrossTrianglePlane(ray, a, b, c, crossing))
        return -1.0f;
    // v needs no upper test of its own: u is not negative and the sum is at most 1.
    if (crossing.u < 0.0f || crossing.u > 1.0f || crossing.v < 0.0f || crossing.u + crossing.v > 1.0f)
        return -1.0f;
    const float tolerance = TriangleHitTolerance(ray);
    if (crossing.t < -tolerance || crossing.t > 1.0f + tolerance)
        return -1.0f;
    // A hit accepted through the tolerance is pulled onto the ray, so t = -0.0005 returns 0. Hits
    // thus stay within 0..1 and cannot be mistaken for the -1 of a miss.
    return fminf(fmaxf(crossing.t, 0.0f), 1.0f);
}

// The weights are not tested against the triangle; that is left to the caller. Without fraction,
// the answer says only that the line is not parallel. With it, the crossing must also lie on the
// ray within the tolerance, and all outputs are written even when that fails. A parallel ray
// leaves them unset.
bool RayTriangleWeights(const CollisionRay& ray, const Vec3& a, const Vec3& b, const Vec3& c, float& u, float& v,
                        float* fraction)
{
    TriangleCrossing crossing;
    if (!CrossTrianglePlane(ray, a, b, c, crossing))
        return false;
    u = crossing.u;
    v = crossing.v;
    if (!fraction)
        return true;
    *fraction = crossing.t;
    const float tolerance = TriangleHitTolerance(ray);
    return crossing.t >= -tolerance && crossing.t <= 1.0f + tolerance;
}

// A separating axis test: the box's three axes, the nine cross products of triangle edges and
// world axes, then the triangle's normal. One axis on which the two do not overlap is enough to
// answer false. The plane must be the triangle's own, in the same space as a, b and c.
bool TestBoxTriangle(const Vec3& centre, const Vec3& halfExtents, const Vec3& a, const Vec3& b, const Vec3& c,
                     const TracePlane& plane, float tolerance)
{
    // Everything relative to the box centre.
    const Vec3 corners[3] = {a - centre, b - centre, c - centre};
    float low, high;
    for (int axis = 0; axis < 3; ++axis)
    {
        low = fminf(corners[0][axis], fminf(corners[1][axis], corners[2][axis]));
        high = fmaxf(corners[0][axis], fmaxf(corners[1][axis], corners[2][axis]));
        if (low > halfExtents[axis] + tolerance || high < -halfExtents[axis] - tolerance)
            return false;
    }

    // The triangle's edges crossed with the world axes.
    const Vec3 edges[3] = {corners[1] - corners[0], corners[2] - corners[1], corners[0] - corners[2]};
    for (const Vec3& edge : edges)
    {
        for (int k = 0; k < 3; ++k)
        {
            Vec3 unit(0, 0, 0);
            unit[k] = 1.0f;
            const Vec3 axis = Vec3Cross(edge, unit);
            // The axis is not normalised: the tolerance scales with it.
            const float reach = halfExtents.x * fabsf(axis.x) + halfExtents.y * fabsf(axis.y) +
                                halfExtents.z * fabsf(axis.z) + tolerance * Vec3Length(axis);
            // The box is centred on 0 here, so its projection is simply -reach to reach. An edge
            // parallel to the world axis gives a zero axis; then everything projects to 0 and
            // nothing is ruled out.
            ProjectOnto(axis, corners, 3, low, high);
            if (low > reach || high < -reach)
                return false;
        }
    }

    // The plane was not moved with the corners, so this last step goes back to the box's real
    // position.
    const Vec3 grow = halfExtents + Vec3(tolerance, tolerance, tolerance);
    return BoxPlaneSideMask(centre - grow, centre + grow, plane) == BOX_STRADDLES_PLANE;
}

// --- Spheres, cones, circles ---------------------------------------------------------------

bool TestSphereSphere(const Vec3& centreA, float radiusA, const Vec3& centreB, float radiusB)
{
    // Spheres that just touch count as overlapping. Comparing squares avoids the square root.
    const float reach = radiusA + radiusB;
    return Vec3LengthSqr(centreB - centreA) <= reach * reach;
}

bool TestBoxSphere(const Vec3& mins, const Vec3& maxs, const Vec3& centre, float radius)
{
    // The comparison is strict, so a sphere that only touches the box misses, unlike in
    // TestSphereSphere.
    return BoxPointDistanceSquared(mins, maxs, centre) < radius * radius;
}

bool TestBoxSphereCentred(const Vec3& boxCentre, const Vec3& halfExtents, const Vec3& centre, float radius)
{
    return TestBoxSphere(boxCentre - halfExtents, boxCentre + halfExtents, centre, radius);
}

bool TestRectCircle2D(const float mins[2], const float maxs[2], const float centre[2], float radius)
{
    // The squared distance to the nearest point of the rectangle. An axis on which the centre lies
    // between the bounds adds nothing. For the rectangle 0..2 and the centre (5, 6) it is 9 + 16 =
    // 25, which a radius of 5 does not reach, since touching is no hit.
    float distanceSqr = 0.0f;
    for (int axis = 0; axis < 2; ++axis)
    {
        if (centre[axis] < mins[axis])
            distanceSqr += (mins[axis] - centre[axis]) * (mins[axis] - centre[axis]);
        else if (centre[axis] > maxs[axis])
            distanceSqr += (centre[axis] - maxs[axis]) * (centre[axis] - maxs[axis]);
    }
    return distanceSqr < radius * radius;
}

bool TestSweptSphereSphere(const Vec3& start, const Vec3& delta, const Vec3& centre, float radiusA, float radiusB)
{
    // Finds the point of the path nearest to centre and tests the spheres there. With delta (10,
    // 0, 0) and centre 4 units ahead, along is 40 and t is 0.4.
    const float along = Vec3Dot(centre - start, delta);
    float t = 0.0f;
    // A positive dot product means delta is not zero, which keeps the division valid. Without
    // motion, or moving away, the start is the nearest point.
    if (along > 0.0f)
        t = fminf(along / Vec3LengthSqr(delta), 1.0f);
    return TestSphereSphere(start + delta * t, radiusA, centre, radiusB);
}

bool SolveLineSphere(const Vec3& start, const Vec3& delta, const Vec3& centre, float radius, float& t1, float& t2)
{
    const Vec3 fromCentre = start - centre;
    const float c = Vec3LengthSqr(fromCentre) - radius * radius;
    const float a = Vec3LengthSqr(delta);
    if (a == 0.0f)
    {
        // Without motion there is no quadratic to solve: the answer is whether the start lies in
        // the sphere.
        t1 = t2 = 0.0f;
        return c <= 0.0f;
    }
    const float b = 2.0f * Vec3Dot(delta, fromCentre);
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return false;
    const float root = sqrtf(discriminant);
    t1 = (-b - root) / (2.0f * a);
    t2 = (-b + root) / (2.0f * a);
    return true;
}

bool SolveSegmentSphere(const Vec3& start, const Vec3& delta, const Vec3& centre, float radius, float& t1,
                        float& t2)
{
    if (!SolveLineSphere(start, delta, centre, radius, t1, t2))
        return false;
    // t1 is never above t2, so these two tests tell whether the inside stretch meets the segment.
    // On this return t1 and t2 still hold the unclamped roots.
    if (t1 > 1.0f || t2 < 0.0f)
        return false;
    // A segment starting inside the sphere reports t1 = 0, one ending inside reports t2 = 1.
    t1 = fmaxf(t1, 0.0f);
    t2 = fminf(t2, 1.0f);
    return true;
}

// The cone has no far end. axis must have unit length, and sine and cosine belong to the angle
// between the axis and the cone's side; sine must not be 0. At 30 degrees, sine 0.5, a radius of 2
// moves the apex back by 4, which shifts the side outward by exactly 2.
bool TestSphereCone(const Vec3& centre, float radius, const Vec3& apex, const Vec3& axis, float sine, float cosine)
{
    // The cone widened by the radius: its apex moved back along the axis.
    const Vec3 widenedApex = apex - axis * (radius / sine);
    const Vec3 fromWidened = centre - widenedApex;
    // The dot product is the length times the cosine of the angle to the axis, so this compares
    // angles without an inverse cosine.
    if (Vec3Dot(fromWidened, axis) < Vec3Length(fromWidened) * cosine)
        return false;

    // Behind the real apex only the apex itself can be near enough.
    const Vec3 fromApex = centre - apex;
    const float distance = Vec3Length(fromApex);
    // In this region the apex is the cone's nearest point, so the widened cone, which has a sharp
    // tip instead of a rounded one, would accept too much. The plain distance to the apex decides.
    if (-Vec3Dot(axis, fromApex) >= sine * distance)
        return radius >= distance;
    return true;
}

bool TestPointInCone(const Vec3& point, const Vec3& apex, const Vec3& axis, float cosine, float length)
{
    Vec3 direction = point - apex;
    const float distance = NormalizeVec3(direction);
    // direction and axis have unit length, so along is the cosine of the angle between them.
    // Multiplied by distance it becomes the depth along the axis, which makes the far end flat: 10
    // units away at a cosine of 0.8 is a depth of 8.
    const float along = Vec3Dot(direction, axis);
    return along >= cosine && along * distance <= length;
}

bool SolveCircleRay2D(const float centre[2], float radius, const float start[2], const float direction[2], float& t1,
                      float& t2)
{
    const float offset[2] = {start[0] - centre[0], start[1] - centre[1]};
    const float a = direction[0] * direction[0] + direction[1] * direction[1];
    const float b = 2.0f * (direction[0] * offset[0] + direction[1] * offset[1]);
    const float c = offset[0] * offset[0] + offset[1] * offset[1] - radius * radius;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < -1e-6f)
        return false;

    if (discriminant < 1e-6f)
    {
        // Tangent (or not moving): one root.
        float t = 0.0f;
        if (a != 0.0f)
        {
            // The discriminant may be slightly negative within the tangent band, and sqrtf would
            // then give NaN.
            const float root = sqrtf(fmaxf(discriminant, 0.0f));
            const float smaller = (-b - root) / (2.0f * a);
            t = smaller < 0.0f ? (-b + root) / (2.0f * a) : smaller;
        }
        t1 = t2 = t;
        return c <= 0.0f;
    }

    // direction cannot be zero here: a and b would both be 0, and so would the discriminant, which
    // the branch above has taken.
    const float root = sqrtf(discriminant);
    const float first = (-b - root) / (2.0f * a);
    const float second = (-b + root) / (2.0f * a);
    t1 = fminf(first, second);
    t2 = fmaxf(first, second);
    return true;
}

// --- The upright cylinder --------------------------------------------------------------------

bool TraceRayAgainstZCylinder(const CollisionRay& ray, const Vec3& centre, float radius, float height,
                              TraceResult& trace)
{
    // Done before any test, so each miss below leaves a reset trace. Only the ray's start and
    // delta are used, not its extents; centre is the middle of the cylinder's height.
    ResetTrace(ray.start, ray.delta, trace);
    const float halfHeight = height * 0.5f;
    const Vec3 relativeStart = ray.start - centre;

    float capEnter, capExit, sideEnter, sideExit;
    if (!CylinderCapInterval(relativeStart, ray.delta, halfHeight, capEnter, capExit))
        return false;
    if (!CylinderSideInterval(relativeStart, ray.delta, radius, sideEnter, sideExit))
        return false;
    if (sideExit < 0.0f || sideEnter > 1.0f)
        return false;
    // The ray is inside the cylinder where it is inside both the side and the caps: from the later
    // entry to the earlier exit. Side 0.25..0.75 and caps 0.4..0.9 give 0.4..0.75. Both entries
    // are at most 1 by now, so enter is too.
    const float enter = fmaxf(sideEnter, capEnter);
    const float exit = fminf(sideExit, capExit);
    if (enter > exit)
        return false;

    trace.contents = 1;
    if (enter < 0.0f)
    {
        // Starting inside: no surface is crossed on the way in.
        trace.startSolid = true;
        // Solid throughout only if the ray does not leave before its end.
        trace.allSolid = exit >= 1.0f;
        trace.fraction = 0.0f;
        trace.endPos = ray.start;
        SetTracePlane(trace.plane, Vec3(1, 0, 0), ray.start.x, 0);
        return true;
    }

    trace.fraction = enter;
    trace.endPos = ray.start + ray.delta * enter;
    // The boundary entered last is the one the ray hits; a tie at the rim goes to the cap.
    if (capEnter >= sideEnter)
    {
        // Through a cap: its flat face, up for the top, down for the bottom.
        const Vec3 normal(0, 0, ray.delta.z < 0.0f ? 1.0f : -1.0f);
        SetTracePlane(trace.plane, normal, Vec3Dot(normal, trace.endPos), 2);
        return true;
    }
    Vec3 onAxis;
    SegmentClosestPoint(trace.endPos, centre - Vec3(0, 0, halfHeight), centre + Vec3(0, 0, halfHeight), onAxis,
                        nullptr);
    // The hit lies between the caps, so its nearest axis point is level with it and the normal
    // points straight outward.
    Vec3 normal = trace.endPos - onAxis;
    NormalizeVec3(normal);
    SetTracePlane(trace.plane, normal, Vec3Dot(normal, trace.endPos), 3);
    return true;
}

// --- Rectangles on planes ------------------------------------------------------------------------

bool TestBoxRectOnPlane(const Vec3& boxCentre, const Vec3& halfExtents, const Vec3& planeNormal, float planeDist,
                        const Vec3& rectCentre, const Vec3& u, float halfU, const Vec3& v, float halfV)
{
    const PlaneRect rect = {planeNormal, planeDist, rectCentre, u, halfU, v, halfV};
    Vec3 corners[8];
    BoxCorners(boxCentre, halfExtents, corners);
    // Both parts are needed, since the edge test also passes a box that never reaches the plane.
    // The rectangle is convex, so with all edge crossings inside it the box's whole cross-section
    // is too; a box whose cross-section reaches past the rectangle's border answers false.
    return StraddlesPlane(corners, 8, rect) && BoxEdgeCrossingsInside(corners, rect);
}

bool TestCollisionRayRectOnPlane(const CollisionRay& ray, const TracePlane& plane, const Vec3& rectCentre,
                                 const Vec3& u, float halfU, const Vec3& v, float halfV)
{
    const PlaneRect rect = {plane.normal, plane.dist, rectCentre, u, halfU, v, halfV};
    const Vec3 end = ray.start + ray.delta;
    if (ray.isRay)
    {
        // A single point has no sides to compare, so it must lie on the plane itself, within a
        // small margin.
        if (!ray.isSwept)
            return fabsf(rect.DistanceOf(ray.start)) < 1e-6f && rect.Contains(ray.start);
        const Vec3 ends[2] = {ray.start, end};
        // CrossingInside accepts a segment that stays on one side, so the straddle test has to
        // come with it.
        return StraddlesPlane(ends, 2, rect) && rect.CrossingInside(ray.start, end);
    }

    // Corners 0..7 at the start, 8..15 at the end of the sweep.
    Vec3 corners[16];
    BoxCorners(ray.start, ray.extents, corners);
    if (!ray.isSwept)
        return StraddlesPlane(corners, 8, rect) && BoxEdgeCrossingsInside(corners, rect);
    BoxCorners(end, ray.extents, corners + 8);
    // All 16 corners together: the box may cross the plane at either end or only on the way
    // between.
    if (!StraddlesPlane(corners, 16, rect))
        return false;
    if (!BoxEdgeCrossingsInside(corners, rect) || !BoxEdgeCrossingsInside(corners + 8, rect))
        return false;
    // The edges joining each start corner to its end corner. With the twelve edges of each box
    // they include every edge of the swept volume, so all corners of its cross-section have been
    // tested.
    for (int i = 0; i < 8; ++i)
    {
        if (!rect.CrossingInside(corners[i], corners[i + 8]))
            return false;
    }
    return true;
}
