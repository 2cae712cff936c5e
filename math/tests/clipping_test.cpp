/*
 * Checks the segment clip, the base-square builder and the polygon clips against hand-worked
 * tables and against geometric rules that hold for arbitrary planes. A plane is a normal and a
 * distance, and a point is in front when its dot product with the normal exceeds the distance. The
 * polygon table goes through one helper that runs the scalar, four-lane and double forms on the
 * same input; the scalar result, once checked, becomes the reference for the four-lane one. Later
 * tests call the forms directly, for exact landing on axis planes and for clips fed into one
 * another.
 */
#include "math/clipping.h"

#include <float.h>
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <limits>
#include <vector>

#include "math/tests/mathtestutil.h"

namespace {

// --- Segments ---------------------------------------------------------------------------

TEST(ClipSegmentAgainstPlane, KeepsThePartInFront)
{
    struct Case
    {
        const char* name;
        Vec3 a, b;
        // Lowers the kept side's limit along the normal. With offset 1 the limit drops from z = 2
        // to z = 1, so the segment from (0, 0, 4) to (4, 0, 0) is cut three quarters of the way
        // along, at (3, 0, 1).
        float offset;
        Vec3 expectA, expectB;
    };
    // A segment wholly behind the plane comes back with both ends set to this value, so a caller
    // can recognise it by exact comparison.
    const Vec3 invalid(FLT_MAX, FLT_MAX, FLT_MAX);
    // The plane z = 2, front side up.
    const Case cases[] = {
        {"both in front", Vec3(0, 0, 3), Vec3(1, 1, 5), 0, Vec3(0, 0, 3), Vec3(1, 1, 5)},
        {"b behind", Vec3(0, 0, 4), Vec3(4, 0, 0), 0, Vec3(0, 0, 4), Vec3(2, 0, 2)},
        {"a behind", Vec3(4, 0, 0), Vec3(0, 0, 4), 0, Vec3(2, 0, 2), Vec3(0, 0, 4)},
        {"touching counts as in front", Vec3(0, 0, 2), Vec3(0, 0, 1), 0, Vec3(0, 0, 2), Vec3(0, 0, 2)},
        {"offset moves the plane down", Vec3(0, 0, 4), Vec3(4, 0, 0), 1, Vec3(0, 0, 4), Vec3(3, 0, 1)},
        {"both behind", Vec3(0, 0, 1), Vec3(5, 5, -3), 0, invalid, invalid},
    };
    for (const Case& c : cases)
    {
        Vec3 a = c.a, b = c.b;
        // The third argument is a point on the plane. Its x and y are deliberately not zero: with
        // the normal along z only its z of 2 may influence the result.
        ClipSegmentAgainstPlane(Vec3(0, 0, 1), Vec3(7, -3, 2), a, b, c.offset);
        mathtest::ExpectVec3Near(a, c.expectA, 1e-6f);
        mathtest::ExpectVec3Near(b, c.expectB, 1e-6f);
        // The near comparison above works per end with a tolerance; a discarded segment must carry
        // the marker exactly, and in both ends.
        if (Vec3Equal(c.expectA, invalid))
        {
            EXPECT_TRUE(Vec3Equal(a, invalid) && Vec3Equal(b, invalid)) << c.name;
        }
    }
}

// --- Base squares --------------------------------------------------------------------------

// The corners lie on the plane and form a square of side 2h centred on the
// plane's point nearest the origin.
void ExpectSquareOnPlane(const Vec3 corners[4], const Vec3& normal, float distance, float halfSize)
{
    Vec3 centre(0, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        // The allowance grows with the distance, because float rounding in the dot product grows
        // with the size of the coordinates.
        EXPECT_NEAR(Vec3Dot(normal, corners[i]), distance, 1e-4f * (1 + fabsf(distance))) << i;
        centre += corners[i] * 0.25f;
        // Indices wrap modulo 4, so the last edge runs from corner 3 back to corner 0. Four sides
        // of length 2h with a right angle between neighbours leave no shape but a square,
        // whichever corner comes first.
        const Vec3 edge = corners[(i + 1) % 4] - corners[i];
        const Vec3 nextEdge = corners[(i + 2) % 4] - corners[(i + 1) % 4];
        EXPECT_NEAR(Vec3Length(edge), 2 * halfSize, 1e-4f * halfSize) << i;
        EXPECT_NEAR(Vec3Dot(edge, nextEdge), 0, 1e-3f * halfSize * halfSize) << i;
    }
    // normal * distance is the plane's nearest point to the origin only for a unit normal, so
    // callers must pass one.
    mathtest::ExpectVec3Near(centre, normal * distance, 1e-4f * (1 + fabsf(distance)));
}

TEST(PlaneBaseQuad, SquareOnThePlane)
{
    Vec3 corners[4];
    ASSERT_EQ(PlaneBaseQuad(corners, Vec3(0, 0, 1), 5, 10), 4);
    // Comparing against an exact 10 would miss by about 1.2e-6, which the 1e-5 tolerance would
    // hide; the factor keeps the expected corners at the value really computed.
    const float h = 10 * 0.99999988f;  // the seed axis comes back a hair short of unit length
    const Vec3 expected[4] = {Vec3(h, h, 5), Vec3(h, -h, 5), Vec3(-h, -h, 5), Vec3(-h, h, 5)};
    for (int i = 0; i < 4; ++i)
        mathtest::ExpectVec3Near(corners[i], expected[i], 1e-5f);

    mathtest::Random random(3);
    for (int i = 0; i < 50; ++i)
    {
        const Vec3 normal = random.UnitVector();
        const float distance = random.Uniform(-100, 100);
        ASSERT_EQ(PlaneBaseQuad(corners, normal, distance, 1000), 4);
        ExpectSquareOnPlane(corners, normal, distance, 1000);

        alignas(16) Vec4 simd[4];
        // The four-lane form takes the distance in the plane's w and returns the output pointer
        // itself, so this compares addresses and not corners.
        EXPECT_EQ(PlaneBaseQuadSimd(simd, Vec4(normal.x, normal.y, normal.z, distance), 1000), simd);
        Vec3 simdCorners[4];
        for (int k = 0; k < 4; ++k)
        {
            simdCorners[k] = Vec3(simd[k].x, simd[k].y, simd[k].z);
            // The distance travels in the input's w lane and must not leak into the corners.
            EXPECT_EQ(simd[k].w, 0.0f);
            // Away from ties both forms pick the same seed axis.
            mathtest::ExpectVec3Near(simdCorners[k], corners[k], 0.02f);
        }
        ExpectSquareOnPlane(simdCorners, normal, distance, 1000);
    }
}

TEST(PlaneBaseQuad, TiesAndNotANumber)
{
    // x and z tie: the plain form seeds with z, the four-lane form with x;
    // both squares are valid.
    const float h = 0.70710678f;
    Vec3 corners[4];
    ASSERT_EQ(PlaneBaseQuad(corners, Vec3(h, 0, h), 2, 3), 4);
    ExpectSquareOnPlane(corners, Vec3(h, 0, h), 2, 3);
    alignas(16) Vec4 simd[4];
    PlaneBaseQuadSimd(simd, Vec4(h, 0, h, 2), 3);
    Vec3 simdCorners[4];
    for (int k = 0; k < 4; ++k)
        simdCorners[k] = Vec3(simd[k].x, simd[k].y, simd[k].z);
    ExpectSquareOnPlane(simdCorners, Vec3(h, 0, h), 2, 3);
    // The two seeds give opposite up axes, so the corners come round half a
    // turn apart.
    mathtest::ExpectVec3Near(simdCorners[0], corners[2], 1e-5f);
    mathtest::ExpectVec3Near(simdCorners[1], corners[3], 1e-5f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vec3 untouched[4] = {Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(1, 2, 3)};
    // With no usable component there is no seed axis: the count is 0 and the output array keeps
    // its old contents, so a caller must look at the count before reading corners.
    EXPECT_EQ(PlaneBaseQuad(untouched, Vec3(nan, nan, nan), 1, 1), 0);
    EXPECT_TRUE(Vec3Equal(untouched[3], Vec3(1, 2, 3)));
    EXPECT_EQ(PlaneBaseQuad(corners, Vec3(nan, 1, 0), 1, 1), 4) << "one real component is enough";
}

// --- Polygons --------------------------------------------------------------------------------

struct PolygonCase
{
    const char* name;
    std::vector<Vec3> polygon;
    Vec3 normal;
    float distance;
    // Points in output order, starting where the clip starts writing. An empty list means that
    // nothing is left and the count must be 0.
    std::vector<Vec3> expected;
};

// Runs the three forms and checks them against the expected points.
void ExpectClip(const PolygonCase& c, float epsilon = 0.01f)
{
    SCOPED_TRACE(c.name);
    const int count = int(c.polygon.size());

    // One plane adds at most one point to a convex polygon: cutting a single corner off a square
    // removes one point and adds two, 4 - 1 + 2 = 5.
    std::vector<Vec3> out(count + 1);
    // A wrong count ends this helper before the loops below index by the expected size. It does
    // not end the calling test, which goes on to its next case.
    ASSERT_EQ(ClipPolygonByPlane(c.polygon.data(), count, out.data(), c.normal, c.distance, epsilon),
              int(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i)
        mathtest::ExpectVec3Near(out[i], c.expected[i], 1e-5f);

    // Raises the alignment of each element to 16 bytes while leaving the elements packed like an
    // array of Vec4, so a pointer to the first v can be walked as one.
    struct alignas(16) Lanes
    {
        Vec4 v;
    };
    std::vector<Lanes> points(count), simdOut(count + 1);
    for (int i = 0; i < count; ++i)
        points[i].v = Vec4(c.polygon[i].x, c.polygon[i].y, c.polygon[i].z, 0);
    const Vec4 plane(c.normal.x, c.normal.y, c.normal.z, c.distance);
    // Taking the address of element 0 needs a non-empty polygon, so a case must have at least one
    // point.
    ASSERT_EQ(ClipPolygonByPlaneSimd(&points[0].v, count, &simdOut[0].v, plane, epsilon), int(c.expected.size()));
    // Bit equality is stricter than the tolerance used for the scalar form: both forms have to do
    // the same arithmetic in the same order. Reordering operations in just one of them breaks this
    // check.
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_TRUE(mathtest::BitIdentical(Vec3(simdOut[i].v.x, simdOut[i].v.y, simdOut[i].v.z), out[i])) << i;

    std::vector<std::array<double, 3>> doubles(count), doubleOut(count + 1);
    for (int i = 0; i < count; ++i)
        doubles[i] = {c.polygon[i].x, c.polygon[i].y, c.polygon[i].z};
    const double normal[3] = {c.normal.x, c.normal.y, c.normal.z};
    // A vector cannot hold plain arrays, so the points are stored as std::array and viewed here as
    // rows of three doubles.
    ASSERT_EQ(ClipPolygonByPlaneDouble(reinterpret_cast<const double(*)[3]>(doubles.data()), count,
                                       reinterpret_cast<double(*)[3]>(doubleOut.data()), normal, c.distance,
                                       epsilon),
              int(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(doubleOut[i][k], c.expected[i][k], 1e-5) << i;
}

const std::vector<Vec3> kSquare = {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)};

TEST(ClipPolygonByPlane, Cases)
{
    // Points within epsilon (0.01) count as on the plane. A square 0.005 in front therefore has no
    // front point and vanishes, while the last case keeps its two points at -0.001 because the
    // third lies 0.999 in front. In the cut corner, (1, -1) and (-1, 1) have dot product 0 and are
    // kept as they are, so no new points arise.
    const PolygonCase cases[] = {
        {"lying in the plane", kSquare, Vec3(0, 0, 1), 0, {}},
        {"within epsilon of the plane", kSquare, Vec3(0, 0, 1), -0.005f, {}},
        {"wholly in front", kSquare, Vec3(0, 0, 1), -1, kSquare},
        {"wholly behind", kSquare, Vec3(0, 0, 1), 1, {}},
        {"cut through the middle by x = 0",
         kSquare,
         Vec3(1, 0, 0),
         0,
         {Vec3(0, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)}},
        {"corner cut off",
         kSquare,
         Vec3(-0.70710678f, -0.70710678f, 0),
         0,
         {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(-1, 1, 0)}},
        {"one point on the plane, the others on both sides",
         {Vec3(0, 0, 0), Vec3(2, -1, 0), Vec3(2, 1, 0)},
         Vec3(0, 1, 0),
         0,
         {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 1, 0)}},
        {"a front point and points on the plane",
         {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
         Vec3(0, 1, 0),
         0.001f,
         {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}},
    };
    for (const PolygonCase& c : cases)
        ExpectClip(c);
}

TEST(ClipPolygonByPlane, NewPointsLandExactlyOnAxisPlanes)
{
    // x = 0.3 cuts edges whose interpolation does not round to 0.3 exactly.
    const Vec3 polygon[4] = {Vec3(-0.7f, -1.3f, 0.1f), Vec3(1.1f, -1.3f, 0.2f), Vec3(1.1f, 1.7f, 0.3f),
                             Vec3(-0.7f, 1.7f, 0.4f)};
    Vec3 out[5];
    // Points 0 and 3 lie behind, so the output is the cut on edge 0-1, points 1 and 2, then the
    // cut on edge 2-3. The new points are out[0] and out[3].
    ASSERT_EQ(ClipPolygonByPlane(polygon, 4, out, Vec3(1, 0, 0), 0.3f, 0.0f), 4);
    EXPECT_EQ(out[0].x, 0.3f);
    EXPECT_EQ(out[3].x, 0.3f);
    // The flipped plane keeps x <= 0.3, so now points 0 and 3 survive and the new points move to
    // out[1] and out[2].
    ASSERT_EQ(ClipPolygonByPlane(polygon, 4, out, Vec3(-1, 0, 0), -0.3f, 0.0f), 4);
    EXPECT_EQ(out[1].x, 0.3f) << "-d for a normal of -1";

    // The four-lane form treats the w lane alike: a plane whose w is exactly
    // 1 gives new points w = 1.
    alignas(16) Vec4 lanes[4];
    for (int i = 0; i < 4; ++i)
        lanes[i] = Vec4(polygon[i].x * 4, polygon[i].y, polygon[i].z, 0);
    alignas(16) Vec4 laneOut[5];
    // The x values were scaled by 4 to run from -2.8 to 4.4, so that x = 1 crosses the polygon.
    // The plane's w is its distance, 1, and gets the same exact-landing treatment as a normal
    // component of 1.
    ASSERT_EQ(ClipPolygonByPlaneSimd(lanes, 4, laneOut, Vec4(1, 0, 0, 1), 0.0f), 4);
    EXPECT_EQ(laneOut[0].x, 1.0f);
    EXPECT_EQ(laneOut[0].w, 1.0f);
    EXPECT_EQ(laneOut[1].w, 0.0f) << "copied points keep their w";
}

TEST(ClipPolygonByPlane, SuccessiveClipsStayInsideEveryPlane)
{
    // Each result fed into the next clip, as when a face is clipped to a
    // frustum.
    std::vector<Vec3> polygon = {Vec3(-5, -5, 1), Vec3(5, -5, 1), Vec3(5, 5, 1), Vec3(-5, 5, 1)};
    // Each w is a distance, and the kept side has a dot product of at least w: (-1, 0, 0, -3)
    // keeps x <= 3.
    const Vec4 planes[] = {Vec4(0.8f, 0.6f, 0, -1), Vec4(-0.6f, 0.8f, 0, -2), Vec4(-1, 0, 0, -3), Vec4(0, -1, 0, -3)};
    for (const Vec4& plane : planes)
    {
        std::vector<Vec3> out(polygon.size() + 1);
        const int count = ClipPolygonByPlane(polygon.data(), int(polygon.size()), out.data(),
                                             Vec3(plane.x, plane.y, plane.z), plane.w, 1e-4f);
        // Fewer than three points would no longer be a polygon to feed into the next clip.
        ASSERT_GT(count, 2);
        out.resize(count);
        polygon = out;
    }
    for (const Vec3& p : polygon)
        for (const Vec4& plane : planes)
            EXPECT_GE(plane.x * p.x + plane.y * p.y + plane.z * p.z, plane.w - 1e-4f);
    // The corner where x = 3 meets y = 3 is exact: both axis planes put their
    // new points exactly on their distance.
    bool hasCorner = false;
    // The x plane is clipped before the y plane. By the time y = 3 cuts the edge along x = 3, both
    // ends of that edge already have x exactly 3, so exact equality can be asked of the corner.
    for (const Vec3& p : polygon)
        hasCorner |= Vec3Equal(p, Vec3(3, 3, 1));
    EXPECT_TRUE(hasCorner) << "axis planes land exactly";
}

}  // namespace
