/*
 * Checks the trace and overlap functions for planes, triangles, spheres, cones, circles, an
 * upright cylinder and rectangles on planes. Most cases are worked by hand and sit just on either
 * side of a limit, which fixes whether touching counts, what a miss returns and which outputs are
 * written anyway. The triangle trace is also compared with an independent double precision
 * computation on seeded random input. Rays are built from a start and an end point, and fractions
 * run from 0 at the start to 1 at the end. Each test builds its own input, so they can run in any
 * order.
 */
#include <gtest/gtest.h>
#include <math.h>

#include "math/collision.h"
#include "math/tests/collisiontestutil.h"
#include "math/tests/mathtestutil.h"
#include "math/trianglemeasures.h"

namespace {

using mathtest::BoxRay;
using mathtest::ExpectVec3Near;
using mathtest::MakePlane;
using mathtest::PointRay;
using mathtest::Random;

// --- Planes ----------------------------------------------------------------------------

TEST(PlaneFractions, WhereSegmentsMeetPlanes)
{
    // The plane z = 2. The first ray climbs from 0 to 8 and meets it at 2 / 8. The second call
    // takes a start and a delta, and z = 4 - t reaches 2 at t = 2, so the fraction is not clamped
    // to the segment.
    const TracePlane plane = MakePlane(Vec3(0, 0, 1), 2);
    EXPECT_FLOAT_EQ(RayPlaneFraction(PointRay(Vec3(0, 0, 0), Vec3(0, 0, 8)), plane), 0.25f);
    EXPECT_FLOAT_EQ(SegmentPlaneFraction(Vec3(5, 5, 4), Vec3(1, 0, -1), plane), 2.0f) << "beyond the end";
    EXPECT_EQ(SegmentPlaneFraction(Vec3(5, 5, 4), Vec3(1, 0, 0), plane), 0.0f) << "parallel";
    EXPECT_FLOAT_EQ(SegmentPlaneFractionND(Vec3(0, 0, 0), Vec3(2, 2, 0), Vec3(0.6f, 0.8f, 0), 1.4f), 0.5f);

    // Only y moves, from 2 to 6, so it reaches 3 after a quarter of the way. With a scale of 2 it
    // runs from 4 to 12 and reaches 6 at the same quarter.
    const float start[3] = {1, 2, 3}, end[3] = {1, 6, 3};
    EXPECT_FLOAT_EQ(SegmentAxisPlaneFraction(start, end, 1, 1, 3), 0.25f);
    EXPECT_FLOAT_EQ(SegmentAxisPlaneFraction(start, end, 1, 2, 6), 0.25f) << "coordinates scaled";
    EXPECT_EQ(SegmentAxisPlaneFraction(start, end, 0, 1, 3), 0.0f) << "no motion on the axis";
}

TEST(PlaneFractions, PlaneCutsTriangleEdges)
{
    // Each cut is a pair of weights on e1 and e2, so a point of the third edge has weights that
    // add up to 1.
    const Vec3 origin(0, 0, 0), e1(2, 0, 0), e2(0, 2, 0);
    float cuts[2][2];

    // x = 1 cuts e1 half-way and the third edge half-way.
    ASSERT_EQ(PlaneCutsTriangleEdges(origin, e1, e2, MakePlane(Vec3(1, 0, 0), 1), cuts), 2);
    // The cut at (1, 0) is half of e1 alone, and the one at (1, 1) is half of each edge. The cut
    // on the third edge comes last.
    EXPECT_FLOAT_EQ(cuts[0][0], 0.5f);
    EXPECT_FLOAT_EQ(cuts[0][1], 0.0f);
    EXPECT_FLOAT_EQ(cuts[1][0], 0.5f);
    EXPECT_FLOAT_EQ(cuts[1][1], 0.5f);

    // y = 0.5 cuts e2 and the third edge near its e1 end.
    ASSERT_EQ(PlaneCutsTriangleEdges(origin, e1, e2, MakePlane(Vec3(0, 1, 0), 0.5f), cuts), 2);
    // The cut at (0, 0.5) is a quarter of e2, and the one at (1.5, 0.5) is 0.75 of e1 plus 0.25 of
    // e2.
    EXPECT_FLOAT_EQ(cuts[0][0], 0.0f);
    EXPECT_FLOAT_EQ(cuts[0][1], 0.25f);
    EXPECT_FLOAT_EQ(cuts[1][0], 0.75f);
    EXPECT_FLOAT_EQ(cuts[1][1], 0.25f);

    EXPECT_EQ(PlaneCutsTriangleEdges(origin, e1, e2, MakePlane(Vec3(1, 0, 0), 3), cuts), 0) << "beyond the corners";
    // In the triangle's own plane no edge is cut, however far the plane is.
    EXPECT_EQ(PlaneCutsTriangleEdges(origin, e1, e2, MakePlane(Vec3(0, 0, 1), 5), cuts), 0);
}

// --- Triangles -------------------------------------------------------------------------------

TEST(TriangleTrace, HitsMissesAndCulling)
{
    // The corners run counter-clockwise seen from +z. Culling therefore drops rays that travel
    // toward +z, and a miss of any kind returns -1.
    const Vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);  // normal +z
    const CollisionRay down = PointRay(Vec3(1, 1, 2), Vec3(1, 1, -2));
    EXPECT_FLOAT_EQ(TraceRayTriangle(down, a, b, c, true), 0.5f);
    const CollisionRay up = PointRay(Vec3(1, 1, -2), Vec3(1, 1, 2));
    EXPECT_FLOAT_EQ(TraceRayTriangle(up, a, b, c, false), 0.5f);
    EXPECT_EQ(TraceRayTriangle(up, a, b, c, true), -1.0f) << "back side culled";

    EXPECT_EQ(TraceRayTriangle(PointRay(Vec3(-1, 1, 1), Vec3(5, 1, 1)), a, b, c, false), -1.0f) << "parallel";
    EXPECT_EQ(TraceRayTriangle(PointRay(Vec3(3, 3, 2), Vec3(3, 3, -2)), a, b, c, false), -1.0f)
        << "beyond the hypotenuse";
    EXPECT_EQ(TraceRayTriangle(PointRay(Vec3(1, 1, 2), Vec3(1, 1, 1)), a, b, c, false), -1.0f) << "stops short";

    // Just short of the plane: within 0.001, the hit counts at the end.
    EXPECT_EQ(TraceRayTriangle(PointRay(Vec3(1, 1, 1), Vec3(1, 1, 0.0005f)), a, b, c, false), 1.0f);
    // A swept box reaches as far as its extent along the ray.
    const CollisionRay box = BoxRay(Vec3(1, 1, 2), Vec3(1, 1, 0.5f), Vec3(0.5f, 0.5f, 0.5f));
    // The box centre would need fraction 2 / 1.5 = 1.333 to reach the plane. Its extent of 0.5
    // over a travel of 1.5 allows 0.333 past the end, and the hit is then reported as 1.
    EXPECT_EQ(TraceRayTriangle(box, a, b, c, false), 1.0f);
    // Here the centre would need fraction 2, but an extent of 0.5 over a travel of 1 reaches only
    // to about 1.5.
    EXPECT_EQ(TraceRayTriangle(BoxRay(Vec3(1, 1, 2), Vec3(1, 1, 1), Vec3(0.5f, 0.5f, 0.5f)), a, b, c, false), -1.0f);
}

TEST(TriangleTrace, WeightsOfTheCrossing)
{
    const Vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    // u is the weight of b and v that of c, with 1 - u - v left for a. The crossing (1, 2) gives u
    // = 1 / 4 and v = 2 / 4.
    float u = -1, v = -1, fraction = -1;
    ASSERT_TRUE(RayTriangleWeights(PointRay(Vec3(1, 2, 2), Vec3(1, 2, -2)), a, b, c, u, v, &fraction));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(fraction, 0.5f);

    // Outside the triangle the weights are still written.
    ASSERT_TRUE(RayTriangleWeights(PointRay(Vec3(8, -4, 2), Vec3(8, -4, -2)), a, b, c, u, v, nullptr));
    // The crossing (8, -4) is 2 * b - 1 * c. The result is true because the plane is reached
    // within the ray, so a caller who needs a hit inside the triangle must check the weights
    // itself.
    EXPECT_FLOAT_EQ(u, 2.0f);
    EXPECT_FLOAT_EQ(v, -1.0f);

    EXPECT_FALSE(RayTriangleWeights(PointRay(Vec3(1, 1, 5), Vec3(1, 1, 3)), a, b, c, u, v, &fraction))
        << "the plane lies beyond the end";
    // The fraction is written even when the answer is false: from z = 5 down to 3 the plane z = 0
    // lies at 5 / 2. The pointer may also be null, as in the neighbouring calls.
    EXPECT_FLOAT_EQ(fraction, 2.5f);
    EXPECT_FALSE(RayTriangleWeights(PointRay(Vec3(1, 1, 1), Vec3(2, 1, 1)), a, b, c, u, v, nullptr)) << "parallel";
}

TEST(TriangleTrace, MatchesAPlaneAndEdgeComputation)
{
    // The crossing with the triangle's plane, then which side of each edge
    // it lies on, in double precision.
    Random random(404);
    // Only trials that reach the final comparison are counted; skipped and culled ones add to
    // neither number.
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        // Slivers have a poorly defined normal and edges too close together for the margins below,
        // so small triangles are left out.
        const Vec3 a = random.InBox(5), b = random.InBox(5), c = random.InBox(5);
        if (Vec3TriangleArea(a, b, c) < 1.0f)
            continue;
        // Toward a point of the triangle, give or take a little.
        const float w1 = random.Uniform(0.01f, 1), w2 = random.Uniform(0.01f, 1), w3 = random.Uniform(0.01f, 1);
        const Vec3 aim = (a * w1 + b * w2 + c * w3) * (1 / (w1 + w2 + w3)) + random.InBox(1.5f);
        const Vec3 start = random.InBox(10);
        // The scale decides whether the ray stops short of the aimed point (below 1) or passes it
        // (above 1), so that both the end of the ray and the edges produce misses.
        const Vec3 delta = (aim - start) * random.Uniform(0.5f, 2.0f);
        const bool cull = trial % 2 == 0;
        const float traced = TraceRayTriangle(PointRay(start, start + delta), a, b, c, cull);

        // The normal is e1 x e2, the same winding that decides the front side in the traced call.
        double n[3], e1[3], e2[3];
        for (int k = 0; k < 3; ++k)
        {
            e1[k] = double(b[k]) - a[k];
            e2[k] = double(c[k]) - a[k];
        }
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        const double nLength = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double dLength = Vec3Length(delta);
        // With n the normal, the crossing solves n . (start + delta * t - a) = 0, which gives t =
        // height / approach. Both sums carry the length of n, and it cancels in the division.
        double approach = 0, height = 0;
        for (int k = 0; k < 3; ++k)
        {
            approach += n[k] * delta[k];
            height += n[k] * (double(a[k]) - start[k]);
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        // This is the sine of the angle between ray and plane falling below 0.001. There t would
        // magnify rounding errors, and the division could even be by zero.
        if (fabs(approach) < 1e-3 * nLength * dLength)
            continue;  // nearly parallel
        // A ray travelling along the normal comes from behind. This has to follow the parallel
        // check, since near zero the sign of approach is unreliable.
        if (cull && approach >= 0)
        {
            EXPECT_EQ(traced, -1.0f) << "back side";
            continue;
        }
        const double t = height / approach;
        const Vec3 corners[3] = {a, b, c};
        // Starts above any distance that can occur, so the first edge always replaces it. The
        // smallest of the three decides, and it is negative as soon as the point lies outside one
        // edge.
        double nearestEdge = 1e30;  // signed distance inside the nearest edge
        for (int i = 0; i < 3; ++i)
        {
            const Vec3& p = corners[i];
            const Vec3& q = corners[(i + 1) % 3];
            double edge[3], toPoint[3], side = 0, edgeLength = 0;
            for (int k = 0; k < 3; ++k)
            {
                edge[k] = double(q[k]) - p[k];
                toPoint[k] = start[k] + delta[k] * t - p[k];
                edgeLength += edge[k] * edge[k];
            }
            // (edge x toPoint) . n, positive inside for counter-clockwise corners.
            side += (edge[1] * toPoint[2] - edge[2] * toPoint[1]) * n[0];
            side += (edge[2] * toPoint[0] - edge[0] * toPoint[2]) * n[1];
            side += (edge[0] * toPoint[1] - edge[1] * toPoint[0]) * n[2];
            // The triple product is edge length times normal length times distance, so dividing by
            // both lengths leaves the distance to the edge line in world units.
            nearestEdge = fmin(nearestEdge, side / (sqrt(edgeLength) * nLength));
        }
        const double reach = 0.001;  // a point ray's allowance beyond either end
        // The larger of the two overshoots, turned into a distance: negative while t lies between
        // -0.001 and 1.001, positive past either limit.
        const double beyond = fmax(-reach - t, t - 1 - reach) * dLength;
        // Within a thousandth of an edge or of the ray's limit, float and double may disagree
        // rightly, so such trials prove nothing.
        if (fabs(nearestEdge) < 1e-3 || fabs(beyond) < 1e-3)
            continue;
        if (nearestEdge > 0 && beyond < 0)
        {
            // A crossing inside the allowance is reported at the nearer end, so t = 1.0005 is
            // expected as 1.
            EXPECT_NEAR(traced, fmin(fmax(t, 0.0), 1.0), 1e-4);
            ++hits;
        }
        else
        {
            EXPECT_EQ(traced, -1.0f);
            ++misses;
        }
    }
    // Guards against a test that passes by skipping nearly everything or by seeing just one of the
    // two outcomes.
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 500);
}

TEST(TriangleOverlap, BoxAgainstTriangle)
{
    // The box runs from -1 to 1 on each axis. Each case aims at one way to separate it from the
    // triangle: a box face, a direction across an edge, or the triangle's plane. Two cases are
    // near twins: the edge x + y = 3.9 clears the corner sum of 2, while x + y = 1.5 cuts it;
    // likewise x + y + z = 3.5 clears the corner sum of 3, while 2.5 cuts it.
    const Vec3 centre(0, 0, 0), half(1, 1, 1);
    struct Case
    {
        const char* what;
        Vec3 a, b, c;
        float tolerance;
        bool overlaps;
    };
    const Case cases[] = {
        {"through the middle", Vec3(-3, -3, 0.5f), Vec3(3, -3, 0.5f), Vec3(0, 3, 0.5f), 0, true},
        {"above", Vec3(-3, -3, 1.5f), Vec3(3, -3, 1.5f), Vec3(0, 3, 1.5f), 0, false},
        {"above within the tolerance", Vec3(-3, -3, 1.05f), Vec3(3, -3, 1.05f), Vec3(0, 3, 1.05f), 0.1f, true},
        {"beside on x", Vec3(1.5f, -1, -1), Vec3(3, 1, 0), Vec3(2, 0, 1), 0, false},
        // Its bounds overlap the box, but its hypotenuse passes the corner.
        {"past the corner", Vec3(0.9f, 3, 0), Vec3(3, 0.9f, 0), Vec3(3, 3, 0), 0, false},
        {"clipping the corner", Vec3(-1, 2.5f, 0), Vec3(2.5f, -1, 0), Vec3(3, 3, 0), 0, true},
        // Large and tilted on x + y + z = 3.5: only its plane misses the
        // corner (1, 1, 1).
        {"tilted past the corner", Vec3(13.5f, -5, -5), Vec3(-5, 13.5f, -5), Vec3(-5, -5, 13.5f), 0, false},
        {"tilted through the corner", Vec3(12.5f, -5, -5), Vec3(-5, 12.5f, -5), Vec3(-5, -5, 12.5f), 0, true},
        {"inside", Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, -0.5f, 0), Vec3(0, 0.5f, 0.2f), 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vec3 normal;
        float dist;
        // The caller supplies the plane, and it must belong to the same three points; a plane that
        // does not match them would make the answer meaningless.
        PlaneThroughPoints(c.a, c.b, c.c, normal, dist);
        EXPECT_EQ(TestBoxTriangle(centre, half, c.a, c.b, c.c, MakePlane(normal, dist), c.tolerance), c.overlaps);
        // Moving everything leaves the answer alone.
        const Vec3 shift(10, -20, 30);
        // The normal stays the same but the distance changes with the shift, so the plane has to
        // be computed again.
        PlaneThroughPoints(c.a + shift, c.b + shift, c.c + shift, normal, dist);
        EXPECT_EQ(TestBoxTriangle(centre + shift, half, c.a + shift, c.b + shift, c.c + shift, MakePlane(normal, dist),
                                  c.tolerance),
                  c.overlaps);
    }
}

// --- Spheres, cones, circles ------------------------------------------------------------------

TEST(SphereTests, OverlapAndSweeps)
{
    // The limits differ between shapes: two spheres exactly 1 + 2 apart overlap, while a sphere
    // that just reaches a box face does not.
    EXPECT_TRUE(TestSphereSphere(Vec3(0, 0, 0), 1, Vec3(3, 0, 0), 2)) << "touching counts";
    EXPECT_FALSE(TestSphereSphere(Vec3(0, 0, 0), 1, Vec3(3.01f, 0, 0), 2));

    // The nearest point of the box decides. For (2, 0, 0) it is the face point (1, 0, 0) at
    // distance 1; for (2, 2, 0) it is the edge point (1, 1, 0) at sqrt(2).
    const Vec3 mins(-1, -1, -1), maxs(1, 1, 1);
    EXPECT_FALSE(TestBoxSphere(mins, maxs, Vec3(2, 0, 0), 1)) << "touching is not overlapping";
    EXPECT_TRUE(TestBoxSphere(mins, maxs, Vec3(2, 0, 0), 1.01f));
    EXPECT_FALSE(TestBoxSphere(mins, maxs, Vec3(2, 2, 0), 1.4f)) << "the corner is 1.414 away";
    EXPECT_TRUE(TestBoxSphereCentred(Vec3(5, 5, 5), Vec3(1, 1, 1), Vec3(7, 5, 5), 1.01f));
    EXPECT_FALSE(TestBoxSphereCentred(Vec3(5, 5, 5), Vec3(1, 1, 1), Vec3(7, 5, 5), 1));
    // The nearest point of the rectangle is its corner (2, 1), sqrt(2) = 1.4142 from the circle's
    // centre, between the two radii tried.
    const float rectMins[2] = {0, 0}, rectMaxs[2] = {2, 1}, circle[2] = {3, 2};
    EXPECT_TRUE(TestRectCircle2D(rectMins, rectMaxs, circle, 1.42f));
    EXPECT_FALSE(TestRectCircle2D(rectMins, rectMaxs, circle, 1.41f));

    // Moving a sphere of 1 past one of 0.5: closest approach 1.4 at t = 0.5.
    EXPECT_FALSE(TestSweptSphereSphere(Vec3(-5, 1.4f, 0), Vec3(10, 0, 0), Vec3(0, 0, 0), 1, 0.3f));
    // The radii add up to 1.5 here and to 1.3 in the call before, on either side of the 1.4
    // approach.
    EXPECT_TRUE(TestSweptSphereSphere(Vec3(-5, 1.4f, 0), Vec3(10, 0, 0), Vec3(0, 0, 0), 1, 0.5f));
    // Moving away (or not at all): only the start counts.
    EXPECT_FALSE(TestSweptSphereSphere(Vec3(2, 0, 0), Vec3(5, 0, 0), Vec3(0, 0, 0), 1, 0.5f));
    // The start is 1 away, within the sum of 1.5, so a zero delta still gives a hit. It must not
    // lead to a division by the squared length of the motion.
    EXPECT_TRUE(TestSweptSphereSphere(Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), 1, 0.5f));
    // Stopping short.
    EXPECT_FALSE(TestSweptSphereSphere(Vec3(-5, 0, 0), Vec3(3, 0, 0), Vec3(0, 0, 0), 1, 0.5f));
}

TEST(SphereTests, LineAndSegmentRoots)
{
    float t1 = -9, t2 = -9;
    ASSERT_TRUE(SolveLineSphere(Vec3(-4, 0, 0), Vec3(8, 0, 0), Vec3(0, 0, 0), 2, t1, t2));
    // The sphere spans x from -2 to 2, so from -4 with a delta of 8 it is entered after 2 / 8 and
    // left after 6 / 8.
    EXPECT_FLOAT_EQ(t1, 0.25f);
    EXPECT_FLOAT_EQ(t2, 0.75f);
    EXPECT_FALSE(SolveLineSphere(Vec3(-4, 3, 0), Vec3(8, 0, 0), Vec3(0, 0, 0), 2, t1, t2));

    // Not moving: whether the start is inside, both parameters 0.
    t1 = t2 = 5;
    // The outputs are set to 5 beforehand so that the zeros can only come from this call. The
    // start is 1.414 from the centre, inside the radius of 2.
    EXPECT_TRUE(SolveLineSphere(Vec3(1, 1, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), 2, t1, t2));
    EXPECT_EQ(t1, 0.0f);
    EXPECT_EQ(t2, 0.0f);
    EXPECT_FALSE(SolveLineSphere(Vec3(3, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), 2, t1, t2));

    // The segment version clamps to the segment or misses.
    ASSERT_TRUE(SolveSegmentSphere(Vec3(0, 0, 0), Vec3(8, 0, 0), Vec3(0, 0, 0), 2, t1, t2));
    // The line enters at -0.25, behind the start, and that is raised to 0.
    EXPECT_EQ(t1, 0.0f);
    EXPECT_FLOAT_EQ(t2, 0.25f);
    ASSERT_TRUE(SolveSegmentSphere(Vec3(-4, 0, 0), Vec3(3, 0, 0), Vec3(0, 0, 0), 2, t1, t2));
    // From -4 with a delta of 3 the sphere is entered after 2 / 3; the exit at 6 / 3 = 2 lies past
    // the end and is lowered to 1.
    EXPECT_FLOAT_EQ(t1, 2.0f / 3);
    EXPECT_EQ(t2, 1.0f);
    // This segment ends at x = -3, before the sphere. The next one starts at 3 and moves away, so
    // both roots are negative. Clamping alone would turn such misses into empty spans, so they
    // must return false.
    EXPECT_FALSE(SolveSegmentSphere(Vec3(-4, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 0), 2, t1, t2));
    EXPECT_FALSE(SolveSegmentSphere(Vec3(3, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 0), 2, t1, t2));
}

TEST(ConeTests, PointsAndSpheres)
{
    // A 45 degree cone along +x from the origin.
    const Vec3 apex(0, 0, 0), axis(1, 0, 0);
    // The point test takes only the cosine and a length, while the sphere test takes sine and
    // cosine and no length. At 45 degrees the two are equal, so these cases would not notice them
    // being swapped.
    const float s = sqrtf(0.5f), c = sqrtf(0.5f);
    EXPECT_TRUE(TestPointInCone(Vec3(5, 4.9f, 0), apex, axis, c, 10));
    EXPECT_FALSE(TestPointInCone(Vec3(5, 5.1f, 0), apex, axis, c, 10));
    EXPECT_FALSE(TestPointInCone(Vec3(11, 0, 0), apex, axis, c, 10)) << "beyond the length";
    EXPECT_FALSE(TestPointInCone(Vec3(-1, 0, 0), apex, axis, c, 10));

    EXPECT_TRUE(TestSphereCone(Vec3(5, 0, 0), 1, apex, axis, s, c));
    // Beside the cone, 1.414 from its surface.
    EXPECT_FALSE(TestSphereCone(Vec3(5, 7, 0), 1, apex, axis, s, c));
    // The cone's surface at x = 5 is at y = 5, and the perpendicular distance is (7 - 5) *
    // sqrt(0.5) = 1.414, between the radii 1 and 1.5.
    EXPECT_TRUE(TestSphereCone(Vec3(5, 7, 0), 1.5f, apex, axis, s, c));
    // Behind the apex only the apex itself is near.
    EXPECT_FALSE(TestSphereCone(Vec3(-2, 0, 0), 1.9f, apex, axis, s, c));
    // The apex is 2 away, between the radii 1.9 and 2.1. Measuring to the side lines extended
    // behind the apex would give 1.414 and wrongly accept 1.9.
    EXPECT_TRUE(TestSphereCone(Vec3(-2, 0, 0), 2.1f, apex, axis, s, c));
}

TEST(CircleTests, RayRootsAndTangents)
{
    const float centre[2] = {1, 1}, start[2] = {-2, 1}, direction[2] = {1, 0};
    float t1 = 0, t2 = 0;
    // The circle spans x from 0 to 2 along this ray, which starts at -2, so the parameters are 2
    // and 4.
    ASSERT_TRUE(SolveCircleRay2D(centre, 1, start, direction, t1, t2));
    EXPECT_FLOAT_EQ(t1, 2);
    EXPECT_FLOAT_EQ(t2, 4);
    const float backwards[2] = {-1, 0};
    ASSERT_TRUE(SolveCircleRay2D(centre, 1, start, backwards, t1, t2));
    // The whole line is solved: roots behind the start are returned as negative values and still
    // count as a hit, so a caller who wants only what lies ahead has to check the signs.
    EXPECT_FLOAT_EQ(t1, -4) << "smaller first";
    EXPECT_FLOAT_EQ(t2, -2);

    // Tangent: the one parameter written twice; outside the circle it is no hit.
    const float tangentStart[2] = {-2, 2};
    t1 = t2 = -1;
    EXPECT_FALSE(SolveCircleRay2D(centre, 1, tangentStart, direction, t1, t2));
    // The line y = 2 touches the circle at (1, 2), 3 units from the start. The output is filled
    // although the result is false.
    EXPECT_FLOAT_EQ(t1, 3);
    EXPECT_EQ(t1, t2);

    const float missStart[2] = {-2, 3};
    EXPECT_FALSE(SolveCircleRay2D(centre, 1, missStart, direction, t1, t2));

    // Not moving: answers whether the start is inside.
    const float still[2] = {0, 0}, inside[2] = {1.5f, 1};
    // The start (1.5, 1) is 0.5 from the centre, inside the radius of 1. The last call starts 3
    // away and gets false.
    EXPECT_TRUE(SolveCircleRay2D(centre, 1, inside, still, t1, t2));
    EXPECT_EQ(t1, 0.0f);
    EXPECT_EQ(t2, 0.0f);
    EXPECT_FALSE(SolveCircleRay2D(centre, 1, start, still, t1, t2));
}

// --- The upright cylinder -------------------------------------------------------------------

TEST(CylinderTrace, SideCapsAndStartsInside)
{
    // The height is centred on this point, so the solid spans x and y from 0 to 2.
    const Vec3 centre(1, 1, 1);
    const float radius = 1, height = 4;  // z from -1 to 3
    TraceResult trace;

    // Through the side: the normal points out from the axis.
    ASSERT_TRUE(TraceRayAgainstZCylinder(PointRay(Vec3(-3, 1, 2), Vec3(5, 1, 2)), centre, radius, height, trace));
    // x runs from -3 to 5 and meets the side at 0, after 3 / 8 of the way. ASSERT_TRUE guards
    // these reads, as a failed trace would leave nothing meaningful to compare.
    EXPECT_FLOAT_EQ(trace.fraction, 0.375f);
    ExpectVec3Near(trace.endPos, Vec3(0, 1, 2), 1e-6f);
    ExpectVec3Near(trace.plane.normal, Vec3(-1, 0, 0), 1e-5f);
    EXPECT_NEAR(trace.plane.dist, 0, 1e-5f);
    EXPECT_EQ(trace.contents, 1);

    EXPECT_FALSE(TraceRayAgainstZCylinder(PointRay(Vec3(-3, 1, 3.5f), Vec3(5, 1, 3.5f)), centre, radius, height, trace))
        << "level and above the top";
    EXPECT_FALSE(TraceRayAgainstZCylinder(PointRay(Vec3(-3, 2.5f, 2), Vec3(5, 2.5f, 2)), centre, radius, height, trace))
        << "beside";
    EXPECT_FALSE(TraceRayAgainstZCylinder(PointRay(Vec3(-3, 1, 2), Vec3(-0.5f, 1, 2)), centre, radius, height, trace))
        << "stops short";

    // Straight down onto the top cap: its flat face.
    ASSERT_TRUE(TraceRayAgainstZCylinder(PointRay(Vec3(1.5f, 1, 7), Vec3(1.5f, 1, -1)), centre, radius, height, trace));
    // From z = 7 to -1 the cap at 3 is half-way. A vertical ray has no motion across the axis, so
    // the side's quadratic has nothing to solve and the cap alone gives the hit.
    EXPECT_FLOAT_EQ(trace.fraction, 0.5f);
    ExpectVec3Near(trace.plane.normal, Vec3(0, 0, 1), 0);
    EXPECT_FLOAT_EQ(trace.plane.dist, 3);
    // Slanting up into the bottom cap.
    ASSERT_TRUE(TraceRayAgainstZCylinder(PointRay(Vec3(0.5f, 1, -3), Vec3(1.5f, 1, 1)), centre, radius, height, trace));
    // z goes from -3 to 1 and reaches -1 half-way, where x = 1 is on the axis and so well within
    // the cap.
    EXPECT_FLOAT_EQ(trace.fraction, 0.5f);
    ExpectVec3Near(trace.plane.normal, Vec3(0, 0, -1), 0);
    // Nearly straight down, still onto the cap.
    ASSERT_TRUE(
        TraceRayAgainstZCylinder(PointRay(Vec3(1, 1, 7), Vec3(1.0001f, 1, -1)), centre, radius, height, trace));
    // The sideways motion of 0.0001 makes the quadratic's leading coefficient about 1e-8, where a
    // careless division would spoil the fraction; hence the wider tolerance.
    EXPECT_NEAR(trace.fraction, 0.5f, 1e-5f);
    // Straight down beside it.
    EXPECT_FALSE(
        TraceRayAgainstZCylinder(PointRay(Vec3(2.1f, 1, 7), Vec3(2.1f, 1, -1)), centre, radius, height, trace));

    // From inside: start solid at fraction 0; all solid when it never leaves.
    ASSERT_TRUE(TraceRayAgainstZCylinder(PointRay(Vec3(1, 1, 1), Vec3(5, 1, 1)), centre, radius, height, trace));
    // A start inside counts as a hit, with the end position left at the start. The first ray
    // leaves at x = 2; the second ends at 1.2, still inside, and only that one sets allSolid.
    EXPECT_TRUE(trace.startSolid);
    EXPECT_FALSE(trace.allSolid);
    EXPECT_EQ(trace.fraction, 0.0f);
    ExpectVec3Near(trace.endPos, Vec3(1, 1, 1), 0);
    ASSERT_TRUE(TraceRayAgainstZCylinder(PointRay(Vec3(1, 1, 1), Vec3(1.2f, 1, 1)), centre, radius, height, trace));
    EXPECT_TRUE(trace.startSolid);
    EXPECT_TRUE(trace.allSolid);
}

// --- Rectangles on planes --------------------------------------------------------------------

TEST(RectOnPlane, BoxesAndRaysAgainstARectangleOnZZero)
{
    const Vec3 normal(0, 0, 1), rectCentre(0, 0, 0), u(1, 0, 0), v(0, 1, 0);
    const float halfU = 2, halfV = 1;
    // The box must touch the plane and also lie wholly within the rectangle along u and v; merely
    // overlapping it is not enough. At x = 1.8 the box reaches 2.3, past halfU = 2, while at 1.5
    // it reaches exactly 2 and passes.
    const auto box = [&](const Vec3& centre, const Vec3& half) {
        return TestBoxRectOnPlane(centre, half, normal, 0, rectCentre, u, halfU, v, halfV);
    };
    EXPECT_TRUE(box(Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f)));
    EXPECT_FALSE(box(Vec3(0, 0, 1), Vec3(0.5f, 0.5f, 0.4f))) << "above the plane";
    EXPECT_FALSE(box(Vec3(1.8f, 0, 0), Vec3(0.5f, 0.5f, 0.5f))) << "sticking out past u";
    EXPECT_TRUE(box(Vec3(1.5f, 0.5f, 0), Vec3(0.5f, 0.5f, 0.5f))) << "reaching the corner exactly";

    const TracePlane plane = MakePlane(normal, 0);
    // Takes point rays and box rays alike, moving or not, so the cases below cover all four
    // combinations.
    const auto ray = [&](const CollisionRay& r) {
        return TestCollisionRayRectOnPlane(r, plane, rectCentre, u, halfU, v, halfV);
    };
    EXPECT_TRUE(ray(PointRay(Vec3(1, 0.5f, 1), Vec3(1, 0.5f, -1))));
    EXPECT_FALSE(ray(PointRay(Vec3(3, 0.5f, 1), Vec3(3, 0.5f, -1)))) << "crossing outside";
    EXPECT_FALSE(ray(PointRay(Vec3(1, 0.5f, 1), Vec3(1, 0.5f, 0.5f)))) << "not reaching the plane";
    // A ray without length has no crossing to compute, so it counts only if its point lies on the
    // plane; the next case is 0.001 off and fails.
    EXPECT_TRUE(ray(PointRay(Vec3(1, 0.5f, 0), Vec3(1, 0.5f, 0)))) << "resting on it";
    EXPECT_FALSE(ray(PointRay(Vec3(1, 0.5f, 0.001f), Vec3(1, 0.5f, 0.001f))));
    EXPECT_FALSE(ray(PointRay(Vec3(5, 0.5f, 0), Vec3(5, 0.5f, 0)))) << "on the plane beside the rectangle";

    const Vec3 half(0.25f, 0.25f, 0.25f);
    // A box that does not move is judged like the overlap test above: at z = 0 it straddles the
    // plane, at z = 1 its lower face is still 0.75 above.
    EXPECT_TRUE(ray(BoxRay(Vec3(0, 0, 0), Vec3(0, 0, 0), half)));
    EXPECT_FALSE(ray(BoxRay(Vec3(0, 0, 1), Vec3(0, 0, 1), half)));
    EXPECT_TRUE(ray(BoxRay(Vec3(0, 0, 1), Vec3(0, 0, -1), half))) << "swept through";
    EXPECT_FALSE(ray(BoxRay(Vec3(0, 0, 1), Vec3(0, 0, 0.5f), half))) << "swept short";
    // The box covers x up to 1.9 + 0.25 = 2.15, past the edge at 2, although its centre crosses
    // inside the rectangle.
    EXPECT_FALSE(ray(BoxRay(Vec3(1.9f, 0, 1), Vec3(1.9f, 0, -1), half))) << "swept through the edge";
    // The box touches the plane from fraction 0.375 to 0.625, while its centre moves from x =
    // 1.125 to 1.875. It fits at first contact and when the centre crosses, but at the end it
    // reaches 2.125, so it has to fit during the whole contact.
    EXPECT_FALSE(ray(BoxRay(Vec3(0, 0, 1), Vec3(3, 0, -1), half))) << "sliding off while passing";
}

}  // namespace
