/*
 * Checks ray, swept-box and overlap tests against axis-aligned and oriented boxes, and the search
 * for a plane separating two oriented boxes. Hand-worked cases fix the details of a trace result:
 * fraction, positions, plane and solid flags. Random cases then compare the traces with slower
 * computations done here in double precision, face by face for segments and by sampled overlap
 * along the path for swept boxes. Those comparisons leave a margin around edges and faces, and the
 * random tests count their hits so that they cannot pass without having met any.
 */
#include <gtest/gtest.h>
#include <math.h>

#include "math/angles.h"
#include "math/collision.h"
#include "math/tests/collisiontestutil.h"
#include "math/tests/mathtestutil.h"

namespace {

using mathtest::BoxRay;
using mathtest::ExpectVec3Near;
using mathtest::PointRay;
using mathtest::Random;

const Vec3 kUnitMins(-1, -1, -1), kUnitMaxs(1, 1, 1);

Matrix3x4 BoxMatrix(const EulerAngles& angles, const Vec3& origin)
{
    Matrix3x4 m;
    Matrix3x4FromAnglesAndOrigin(angles, origin, m);
    return m;
}

Matrix3x4 Identity()
{
    Matrix3x4 m;
    Matrix3x4Identity(m);
    return m;
}

// The type is the axis index, 0 to 2, for planes found by the axis-aligned trace. Traces in a
// box's own space report 3, even if the turned normal happens to lie along a world axis.
void ExpectPlane(const TracePlane& plane, const Vec3& normal, float dist, int type)
{
    ExpectVec3Near(plane.normal, normal, 1e-5f);
    EXPECT_NEAR(plane.dist, dist, 1e-5f);
    EXPECT_EQ(plane.type, type);
}

// --- The slab test and the axis-aligned trace ----------------------------------------

TEST(BoxTrace, EntersTheFaceItCrossesLast)
{
    struct Case
    {
        Vec3 start, delta;
        float fraction;
        Vec3 normal;
        int type;
    };
    // The fraction is the share of delta covered at entry: from x = -2 by 4, the face at -1 is
    // reached at 0.25. In the last case x = 1 is crossed at 0.5 with y still 1.5, and y = 1 at 2/3
    // with x already 1/3, so the later crossing is the entry.
    const Case cases[] = {
        {Vec3(-2, 0, 0), Vec3(4, 0, 0), 0.25f, Vec3(-1, 0, 0), 0},
        {Vec3(0, 3, 0.5f), Vec3(0, -4, 0), 0.5f, Vec3(0, 1, 0), 1},
        {Vec3(0.5f, 0.5f, -3), Vec3(0, 0, 8), 0.25f, Vec3(0, 0, -1), 2},
        // Reaches x = 1 first (outside in y), then enters through y = 1.
        {Vec3(3, 3, 0), Vec3(-4, -3, 0), 2.0f / 3, Vec3(0, 1, 0), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta.x << " " << c.delta.y << " " << c.delta.z);
        TraceResult trace;
        // Set to a value no trace produces, so the check below can tell that a start outside
        // leaves it unwritten.
        float leave = -5;
        ASSERT_TRUE(TraceRayAgainstAABB(c.start, c.delta, kUnitMins, kUnitMaxs, 0, trace, &leave));
        EXPECT_FLOAT_EQ(trace.fraction, c.fraction);
        ExpectPlane(trace.plane, c.normal, 1, c.type);
        ExpectVec3Near(trace.endPos, c.start + c.delta * c.fraction, 1e-6f);
        ExpectVec3Near(trace.startPos, c.start, 0);
        EXPECT_EQ(trace.contents, 1);
        EXPECT_FALSE(trace.startSolid);
        EXPECT_FALSE(trace.allSolid);
        EXPECT_EQ(leave, -5) << "only a start inside reports its exit";
    }

    TraceResult trace;
    EXPECT_FALSE(TraceRayAgainstAABB(Vec3(-3, 0, 0), Vec3(1.5f, 0, 0), kUnitMins, kUnitMaxs, 0, trace, nullptr));
    // A miss still fills in the result: the fraction is 1 and the end position is the end of the
    // ray, here -3 + 1.5 = -1.5.
    EXPECT_EQ(trace.fraction, 1.0f);
    EXPECT_EQ(trace.contents, 0);
    ExpectVec3Near(trace.endPos, Vec3(-1.5f, 0, 0), 0);
}

TEST(BoxTrace, StartingInsideMovesTheStartToTheExit)
{
    TraceResult trace;
    float leave = -1;
    ASSERT_TRUE(TraceRayAgainstAABB(Vec3(0, 0, 0), Vec3(4, 0, 0), kUnitMins, kUnitMaxs, 0, trace, &leave));
    EXPECT_TRUE(trace.startSolid);
    EXPECT_FALSE(trace.allSolid);
    EXPECT_EQ(trace.fraction, 0.0f);
    // The exit is at x = 1, a quarter of the delta of 4. It goes to the optional output, while the
    // fraction of the trace itself stays 0.
    EXPECT_FLOAT_EQ(leave, 0.25f);
    ExpectVec3Near(trace.startPos, Vec3(1, 0, 0), 1e-6f);
    ExpectVec3Near(trace.endPos, Vec3(0, 0, 0), 0);
    // The plane differs from that of a normal hit: its normal points along the travel, and its
    // distance is 0 rather than the 1 of the face.
    ExpectPlane(trace.plane, Vec3(1, 0, 0), 0, 0);
    EXPECT_EQ(trace.contents, 1);

    // Ending inside as well: the ray never leaves.
    ASSERT_TRUE(TraceRayAgainstAABB(Vec3(0, 0, 0), Vec3(0.5f, 0.2f, 0), kUnitMins, kUnitMaxs, 0, trace, &leave));
    EXPECT_TRUE(trace.startSolid);
    EXPECT_TRUE(trace.allSolid);
    // A ray that ends inside reports 1, its full length, as the exit. That is also what separates
    // allSolid from startSolid.
    EXPECT_EQ(leave, 1.0f);
}

TEST(BoxTrace, ToleranceMovesEntryEarlierAndExitLaterButNeverWidensTheBox)
{
    TraceResult trace;
    EXPECT_FALSE(TraceRayAgainstAABB(Vec3(-2, 1.05f, 0), Vec3(4, 0, 0), kUnitMins, kUnitMaxs, 0.1f, trace, nullptr))
        << "parallel to a face, 0.05 outside it";

    ASSERT_TRUE(TraceRayAgainstAABB(Vec3(-2, 0, 0), Vec3(4, 0, 0), kUnitMins, kUnitMaxs, 0.1f, trace, nullptr));
    // The tolerance brings the entry face from -1 to -1.1, so the ray covers 0.9 of its 4 units.
    EXPECT_FLOAT_EQ(trace.fraction, 0.225f);
    ASSERT_TRUE(TraceRayAgainstAABB(Vec3(-1.05f, 0, 0), Vec3(4, 0, 0), kUnitMins, kUnitMaxs, 0.1f, trace, nullptr));
    // From -1.05 the shifted face at -1.1 already lies behind the start, which would give -0.0125.
    // The fraction is held at 0, and the start does not count as solid, since it is outside the
    // real box.
    EXPECT_EQ(trace.fraction, 0.0f) << "never before the start";
    EXPECT_FALSE(trace.startSolid);

    float leave = 0;
    ASSERT_TRUE(TraceRayAgainstAABB(Vec3(0, 0, 0), Vec3(4, 0, 0), kUnitMins, kUnitMaxs, 0.1f, trace, &leave));
    // The exit face moves outward in the same way, from 1 to 1.1, giving 1.1 / 4.
    EXPECT_FLOAT_EQ(leave, 0.275f);
    // Just inside, the exit still lies ahead of the start.
    ASSERT_TRUE(TraceRayAgainstAABB(Vec3(0.95f, 0, 0), Vec3(4, 0, 0), kUnitMins, kUnitMaxs, 0.1f, trace, &leave));
    // Measured from 0.95 to the shifted exit at 1.1.
    EXPECT_NEAR(leave, 0.15f / 4, 1e-6f);
    EXPECT_FALSE(trace.allSolid);
}

TEST(BoxTrace, SlabClipRecordsTheEnteredSide)
{
    SlabClip clip;
    ASSERT_TRUE(ClipRayToBoxSlabs(Vec3(0, 0, 5), Vec3(0, 0, -10), kUnitMins, kUnitMaxs, 0, clip));
    // Sides 0 to 2 are the lower x, y and z faces and 3 to 5 the upper ones. Coming down from z =
    // 5 the ray enters through the upper z face at z = 1 and leaves at z = -1, after 4 and 6 of
    // its 10 units.
    EXPECT_EQ(clip.enterSide, 5);
    EXPECT_FLOAT_EQ(clip.enterFraction, 0.4f);
    EXPECT_FLOAT_EQ(clip.exitFraction, 0.6f);
    EXPECT_FALSE(clip.startsInside);

    // The same in the space of a box turned a quarter about z and moved.
    const Matrix3x4 m = BoxMatrix(EulerAngles(0, 90, 0), Vec3(10, 0, 0));
    ASSERT_TRUE(ClipRayToOBBSlabs(Vec3(10, -5, 0), Vec3(0, 10, 0), m, kUnitMins, kUnitMaxs, 0, clip));
    EXPECT_EQ(clip.enterSide, 0) << "world +y is the box's +x";
    EXPECT_FLOAT_EQ(clip.enterFraction, 0.4f);
    // At x = 12 the ray passes 2 units from the box's centre, outside its half width of 1.
    EXPECT_FALSE(ClipRayToOBBSlabs(Vec3(12, -5, 0), Vec3(0, 10, 0), m, kUnitMins, kUnitMaxs, 0, clip));
}

TEST(BoxTrace, SweptBoxTracesAgainstTheGrownBoxFromTheCallersOrigin)
{
    const CollisionRay ray = BoxRay(Vec3(-3, 0, 0), Vec3(1, 0, 0), Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 0, -0.5f));
    TraceResult trace;
    ASSERT_TRUE(TraceCollisionRayAgainstAABB(ray, kUnitMins, kUnitMaxs, 0, trace, nullptr));
    // The box is grown by the extents to a half width of 1.5, and the ray's centre reaches -1.5
    // after 1.5 of its 4 units. The last argument of the ray is an offset that is added to the
    // reported positions but plays no part in the fraction.
    EXPECT_FLOAT_EQ(trace.fraction, 0.375f);
    ExpectVec3Near(trace.endPos, Vec3(-1.5f, 0, -0.5f), 1e-6f);
    ExpectVec3Near(trace.startPos, Vec3(-3, 0, -0.5f), 0);
    // The distance is that of the grown face, 1.5, not the 1 of the box itself.
    ExpectPlane(trace.plane, Vec3(-1, 0, 0), 1.5f, 0);

    // The point form ignores the offset.
    ASSERT_TRUE(TraceCollisionRayAgainstAABB(PointRay(Vec3(-3, 0, 0), Vec3(1, 0, 0)), kUnitMins, kUnitMaxs, 0, trace,
                                             nullptr));
    // Without extents the face stays at -1, which is 2 of the 4 units away.
    EXPECT_FLOAT_EQ(trace.fraction, 0.5f);
}

TEST(BoxTrace, SweptBoxToleranceIsTheBoxExtentAlongTheRay)
{
    // Extent 0.5 along a delta of length 4: 2 / 16 per unit fraction.
    EXPECT_FLOAT_EQ(SweptBoxTolerance(BoxRay(Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(0.5f, 1, 1))), 0.125f + 0.001f);
    // Short rays are not divided up.
    EXPECT_FLOAT_EQ(SweptBoxTolerance(BoxRay(Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0), Vec3(1, 2, 3))), 1.5f + 0.001f);
}

// --- Oriented boxes ----------------------------------------------------------------------

TEST(OrientedBoxTrace, HitsTheFaceOfATurnedOffCentreBox)
{
    // Turned a quarter about z: local +x is world +y, local +y world -x, so
    // the box covers x -1..1 and y 0..2.
    const EulerAngles angles(0, 90, 0);
    const Vec3 mins(0, -1, -1), maxs(2, 1, 1), origin(0, 0, 0);
    const Vec3 start(0.25f, -5, 0), delta(0, 10, 0);

    // The turned box begins at y = 0, which the segment reaches after 5 of its 10 units.
    TraceResult trace;
    ASSERT_TRUE(TraceSegmentAgainstOBB(start, delta, BoxMatrix(angles, origin), mins, maxs, 0, trace));
    EXPECT_FLOAT_EQ(trace.fraction, 0.5f);
    ExpectVec3Near(trace.endPos, Vec3(0.25f, 0, 0), 1e-5f);
    ExpectVec3Near(trace.startPos, start, 0);
    ExpectPlane(trace.plane, Vec3(0, -1, 0), 0, 3);
    EXPECT_EQ(trace.contents, 1);

    // The entry points that take angles, a ray or a matrix must arrive at exactly the same
    // fraction, so they are compared without a tolerance.
    TraceResult viaAngles;
    ASSERT_TRUE(TraceSegmentAgainstOrientedBox(start, delta, origin, angles, mins, maxs, 0, viaAngles));
    EXPECT_EQ(viaAngles.fraction, trace.fraction);
    ASSERT_TRUE(TraceCollisionRayAgainstOrientedBox(PointRay(start, start + delta), origin, angles, mins, maxs, 0,
                                                    viaAngles));
    EXPECT_EQ(viaAngles.fraction, trace.fraction);
    ASSERT_TRUE(TraceRayAgainstOBB(PointRay(start, start + delta), BoxMatrix(angles, origin), mins, maxs, 0,
                                   viaAngles));
    EXPECT_EQ(viaAngles.fraction, trace.fraction);

    // Zero angles take the axis-aligned path at origin + mins .. origin + maxs.
    const Vec3 shifted(0, 3, 0);
    ASSERT_TRUE(TraceSegmentAgainstOrientedBox(Vec3(1, -5, 0), delta, shifted, EulerAngles(0, 0, 0), mins, maxs, 0,
                                               trace));
    // The shifted box covers y from 2 to 4, so the ray meets it after 7 of 10 units. The plane has
    // type 1 this time, and its distance is -2 because the normal points toward -y.
    EXPECT_FLOAT_EQ(trace.fraction, 0.7f);
    ExpectPlane(trace.plane, Vec3(0, -1, 0), -2, 1);
}

TEST(OrientedBoxTrace, ReportsOnlyHitsWithinTheSegment)
{
    const Matrix3x4 m = BoxMatrix(EulerAngles(20, 30, 40), Vec3(5, 5, 5));
    // Cases are written in the box's own coordinates and carried into world space, so their
    // fractions can be read off directly even though the box is turned about three axes.
    const auto world = [&](const Vec3& local) {
        Vec3 out;
        Matrix3x4TransformPoint(local, m, out);
        return out;
    };
    // A delta is a direction, so it is rotated but not moved by the box's origin.
    const auto worldDelta = [&](const Vec3& local) {
        Vec3 out;
        Matrix3x4RotateVec3(local, m, out);
        return out;
    };

    // Stops half-way to the box: twice the delta would reach it.
    TraceResult trace;
    EXPECT_FALSE(TraceSegmentAgainstOBB(world(Vec3(-3, 0.2f, 0)), worldDelta(Vec3(1.5f, 0, 0)), m, kUnitMins,
                                        kUnitMaxs, 0, trace));
    // The segment ends at local x = -1.5, half a unit before the face. Doubled, it would end at 0,
    // inside the box.
    EXPECT_EQ(trace.fraction, 1.0f);

    ASSERT_TRUE(TraceSegmentAgainstOBB(world(Vec3(-3, 0.2f, 0)), worldDelta(Vec3(2.5f, 0, 0)), m, kUnitMins,
                                       kUnitMaxs, 0, trace));
    // The face at -1 is 2 units from the start, and the delta is 2.5 long.
    EXPECT_NEAR(trace.fraction, 0.8f, 1e-5f);
    Vec3 axis;
    Matrix3x4GetColumn(m, 0, axis);
    // The segment enters through the lower x face, so the normal is the box's first axis reversed.
    // The distance is taken from the end position, which must lie on that plane.
    ExpectPlane(trace.plane, -axis, Vec3Dot(-axis, trace.endPos), 3);

    // Starting and ending inside: all solid, though twice the delta would leave.
    ASSERT_TRUE(TraceSegmentAgainstOBB(world(Vec3(0, 0, 0)), worldDelta(Vec3(0.6f, 0, 0)), m, kUnitMins, kUnitMaxs, 0,
                                       trace));
    // The segment ends at local x = 0.6; at 1.2 it would already be outside.
    EXPECT_TRUE(trace.startSolid);
    EXPECT_TRUE(trace.allSolid);
    EXPECT_EQ(trace.fraction, 0.0f);
}

TEST(OrientedBoxTrace, SweptBoxFindsATurnedBoxAwayFromItsOrigin)
{
    // The box lies at local x 10..12, turned half round: world x -12..-10.
    const Matrix3x4 m = BoxMatrix(EulerAngles(0, 180, 0), Vec3(0, 0, 0));
    const Vec3 mins(10, -1, -1), maxs(12, 1, 1);
    const CollisionRay ray = BoxRay(Vec3(-11, -5, 0), Vec3(-11, 5, 0), Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 0, 1));
    TraceResult trace;
    ASSERT_TRUE(TraceRayAgainstOBB(ray, m, mins, maxs, 0, trace));
    // The swept box stands 0.5 out from its centre, so it touches the face at y = -1 when the
    // centre is at -1.5, after 3.5 of 10 units.
    EXPECT_NEAR(trace.fraction, 0.35f, 1e-5f);
    ExpectVec3Near(trace.endPos, Vec3(-11, -1.5f, 1), 1e-4f);
    ExpectVec3Near(trace.startPos, Vec3(-11, -5, 1), 0);
    // The distance of 1 belongs to the box's real face. The axis-aligned trace reports the grown
    // face instead, so the two differ for swept boxes.
    ExpectPlane(trace.plane, Vec3(0, -1, 0), 1, 3);
    EXPECT_FALSE(trace.startSolid);

    // Mirrored at the world origin there is nothing.
    const CollisionRay elsewhere = BoxRay(Vec3(11, -5, 0), Vec3(11, 5, 0), Vec3(0.5f, 0.5f, 0.5f));
    // Placing the box by its matrix origin without turning its off-centre middle would make this
    // ray hit and the one before miss.
    EXPECT_FALSE(TraceRayAgainstOBB(elsewhere, m, mins, maxs, 0, trace));

    // Overlapping at the start: start solid, the start stays where it is.
    const CollisionRay inside = BoxRay(Vec3(-10.2f, 0, 0), Vec3(-10.2f, 0.5f, 0), Vec3(0.5f, 0.5f, 0.5f));
    // The swept box covers x from -10.7 to -9.7 and so overlaps the face at -10 although its
    // centre is inside as well. Both positions stay at the start, unlike the segment trace above,
    // which moves the start to the exit.
    ASSERT_TRUE(TraceRayAgainstOBB(inside, m, mins, maxs, 0, trace));
    EXPECT_TRUE(trace.startSolid);
    EXPECT_TRUE(trace.allSolid);
    EXPECT_EQ(trace.fraction, 0.0f);
    ExpectVec3Near(trace.startPos, inside.start, 0);
    ExpectVec3Near(trace.endPos, inside.start, 0);
}

// --- Box overlap tests ------------------------------------------------------------------------

TEST(BoxOverlap, PointsBoxesAndRays)
{
    // Faces belong to the box, so a point lying exactly on two of them is inside.
    EXPECT_TRUE(TestPointInBox(Vec3(1, -1, 0), kUnitMins, kUnitMaxs));
    EXPECT_FALSE(TestPointInBox(Vec3(1.001f, 0, 0), kUnitMins, kUnitMaxs));
    EXPECT_TRUE(TestBoxBox(kUnitMins, kUnitMaxs, Vec3(1, 1, 1), Vec3(2, 2, 2))) << "touching counts";
    EXPECT_FALSE(TestBoxBox(kUnitMins, kUnitMaxs, Vec3(1, 1, 1.01f), Vec3(2, 2, 2)));
    // The centres are 3 apart and the half widths along x add up to 1 + 2 = 3, so the boxes just
    // touch.
    EXPECT_TRUE(TestBoxBoxCentred(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(3, 0, 0), Vec3(2, 1, 1)));
    EXPECT_FALSE(TestBoxBoxCentred(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(3.1f, 0, 0), Vec3(2, 1, 1)));

    struct Case
    {
        const char* what;
        CollisionRay ray;
        float tolerance;
        bool hit;
    };
    // Swept boxes are decided by the grown half width of 1.5: a path at y = 1.4 hits and one at
    // 1.6 misses. Rays with equal start and end are plain overlap tests; the box at x = 1.6
    // reaches back to 1.1, a gap of 0.1 that a tolerance of 0.2 bridges.
    const Case cases[] = {
        {"segment through", PointRay(Vec3(-3, 0.5f, 0), Vec3(3, 0.5f, 0)), 0, true},
        {"segment short", PointRay(Vec3(-3, 0.5f, 0), Vec3(-1.1f, 0.5f, 0)), 0, false},
        {"segment reaching with tolerance", PointRay(Vec3(-3, 0.5f, 0), Vec3(-1.1f, 0.5f, 0)), 0.2f, true},
        {"segment beside", PointRay(Vec3(-3, 1.5f, 0), Vec3(3, 1.5f, 0)), 0, false},
        {"segment still outside", PointRay(Vec3(-3, 0, 0), Vec3(-3, 0, 0)), 0, false},
        {"point inside", PointRay(Vec3(0.5f, 0.5f, 0.5f), Vec3(0.5f, 0.5f, 0.5f)), 0, true},
        {"swept box grazing by its extents", BoxRay(Vec3(-3, 1.4f, 0), Vec3(3, 1.4f, 0), Vec3(0.5f, 0.5f, 0.5f)), 0,
         true},
        {"swept box beside", BoxRay(Vec3(-3, 1.6f, 0), Vec3(3, 1.6f, 0), Vec3(0.5f, 0.5f, 0.5f)), 0, false},
        {"box resting on the corner", BoxRay(Vec3(1.5f, 1.5f, 1.5f), Vec3(1.5f, 1.5f, 1.5f), Vec3(0.5f, 0.5f, 0.5f)),
         0, true},
        {"box apart", BoxRay(Vec3(1.6f, 0, 0), Vec3(1.6f, 0, 0), Vec3(0.5f, 0.5f, 0.5f)), 0, false},
        {"box apart by less than the tolerance", BoxRay(Vec3(1.6f, 0, 0), Vec3(1.6f, 0, 0), Vec3(0.5f, 0.5f, 0.5f)),
         0.2f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both forms answer from the same table, so a change to one has to be matched in the
        // other.
        EXPECT_EQ(TestCollisionRayBox(kUnitMins, kUnitMaxs, c.ray, c.tolerance), c.hit);
        EXPECT_EQ(TestCollisionRayBoxWide(kUnitMins, kUnitMaxs, c.ray, c.tolerance), c.hit);
    }
}

TEST(BoxOverlap, WideSegmentFormsAgree)
{
    Random random(31);
    for (int trial = 0; trial < 500; ++trial)
    {
        const Vec3 start = random.InBox(4);
        Vec3 delta = random.InBox(6);
        if (trial % 5 == 0)
            delta.y = 0;  // a still axis
        const Vec3 extents(random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1));
        // A zero component would divide by zero, so the small constant takes its place, and the
        // inverse then describes a tiny motion along that axis.
        const Vec3 inverse(1 / (delta.x == 0 ? kNormalizeEpsilon : delta.x),
                           1 / (delta.y == 0 ? kNormalizeEpsilon : delta.y),
                           1 / (delta.z == 0 ? kNormalizeEpsilon : delta.z));
        // The extents can be added to the box beforehand or passed separately. Both ways must
        // agree on every trial, still axes included.
        const bool plain = TestSegmentBoxWide(start, delta, kUnitMins - extents, kUnitMaxs + extents, 0.1f);
        EXPECT_EQ(TestSegmentBoxWideExtents(start, delta, kUnitMins, kUnitMaxs, extents, 0.1f), plain);
        // For an axis without motion the inverse stands for a small movement, not for none. The
        // form that takes the inverse is therefore compared only if the start lies within the
        // slab, tolerance included, on that axis.
        if (delta.y != 0 || fabsf(start.y) <= 1 + extents.y + 0.1f)
        {
            EXPECT_EQ(TestSegmentBoxWideInv(start, inverse, kUnitMins - extents, kUnitMaxs + extents, 0.1f), plain);
        }
    }
}

TEST(BoxOverlap, OrientedBoxTestAgreesWithTheTrace)
{
    Random random(8);
    int hits = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const Vec3 origin = random.InBox(3);
        const EulerAngles angles(random.Uniform(-90, 90), random.Uniform(-180, 180), random.Uniform(-180, 180));
        const Vec3 mins(random.Uniform(-2, 0), random.Uniform(-2, 0), random.Uniform(-2, 0));
        const Vec3 maxs(random.Uniform(0.2f, 2), random.Uniform(0.2f, 2), random.Uniform(0.2f, 2));
        const Vec3 start = random.InBox(6), end = random.InBox(6);
        const Vec3 extents(random.Uniform(0.1f, 1), random.Uniform(0.1f, 1), random.Uniform(0.1f, 1));
        // The same path is tried as a bare segment and as a swept box, so both branches see the
        // same boxes.
        for (const CollisionRay& ray : {PointRay(start, end), BoxRay(start, end, extents)})
        {
            TraceResult trace;
            const bool traced = TraceCollisionRayAgainstOrientedBox(ray, origin, angles, mins, maxs, 0, trace);
            const bool tested = TestCollisionRayOrientedBox(ray, origin, angles, mins, maxs);
            EXPECT_EQ(tested, traced) << "trial " << trial << (ray.isRay ? " point" : " box");
            hits += traced;
        }
    }
    // Agreement on misses alone would prove little, so a fair number of the 800 traces has to hit.
    EXPECT_GT(hits, 80);

    // A box standing still against a turned box.
    const CollisionRay still = BoxRay(Vec3(1.8f, 0, 0), Vec3(1.8f, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
    // The still box reaches from its centre at 1.8 back to 1.3. Turned by 45 degrees the unit box
    // extends to 1.414 and overlaps it; unturned it ends at 1.
    EXPECT_TRUE(TestCollisionRayOrientedBox(still, Vec3(0, 0, 0), EulerAngles(0, 45, 0), kUnitMins, kUnitMaxs))
        << "the turned box's edge reaches x = 1.414, past 1.3";
    EXPECT_FALSE(TestCollisionRayOrientedBox(still, Vec3(0, 0, 0), EulerAngles(0, 0, 0), kUnitMins, kUnitMaxs));
}

TEST(SeparatingPlane, FoundForApartBoxesAndNotForOverlappingOnes)
{
    Random random(17);
    for (int trial = 0; trial < 200; ++trial)
    {
        const Matrix3x4 a = mathtest::RandomRigid(random, 5), b = mathtest::RandomRigid(random, 5);
        const Vec3 extentsA(random.Uniform(0.2f, 2), random.Uniform(0.2f, 2), random.Uniform(0.2f, 2));
        const Vec3 extentsB(random.Uniform(0.2f, 2), random.Uniform(0.2f, 2), random.Uniform(0.2f, 2));

        Vec3 axis;
        // There is no check for the other outcome here, because the random boxes may really
        // overlap. The second half of the loop builds a pair that must.
        if (FindOBBSeparatingPlane(a, b, extentsA, extentsB, 0, axis))
        {
            // The axis really separates: every corner of a lies below every
            // corner of b along it.
            EXPECT_NEAR(Vec3Length(axis), 1, 1e-3f);
            float highestA = -1e30f, lowestB = 1e30f;
            // The three bits of the counter choose the sign on each axis: corner 5, binary 101, is
            // +x, -y, +z. A box is convex, so its corners give its full range along any axis.
            for (int corner = 0; corner < 8; ++corner)
            {
                Vec3 local, world;
                for (int k = 0; k < 3; ++k)
                    local[k] = (corner >> k) & 1 ? extentsA[k] : -extentsA[k];
                Matrix3x4TransformPoint(local, a, world);
                highestA = fmaxf(highestA, Vec3Dot(world, axis));
                for (int k = 0; k < 3; ++k)
                    local[k] = (corner >> k) & 1 ? extentsB[k] : -extentsB[k];
                Matrix3x4TransformPoint(local, b, world);
                lowestB = fminf(lowestB, Vec3Dot(world, axis));
            }
            // The order matters as well as the gap: the axis has to point from a toward b.
            EXPECT_LT(highestA, lowestB + 1e-4f) << "trial " << trial;
        }

        // Move b so that a point inside it lands on a point inside a: they
        // overlap, whatever their turns.
        Vec3 insideA, insideB, localA, localB;
        for (int k = 0; k < 3; ++k)
        {
            localA[k] = random.Uniform(-extentsA[k], extentsA[k]);
            localB[k] = random.Uniform(-extentsB[k], extentsB[k]);
        }
        Matrix3x4TransformPoint(localA, a, insideA);
        Matrix3x4TransformPoint(localB, b, insideB);
        // Only the translation column changes. Shifting b by the difference of the two points puts
        // its inner point onto that of a and leaves its rotation as it was.
        Matrix3x4 moved = b;
        for (int r = 0; r < 3; ++r)
            moved[r][3] += insideA[r] - insideB[r];
        EXPECT_FALSE(FindOBBSeparatingPlane(a, moved, extentsA, extentsB, 0, axis)) << "trial " << trial;
    }
}

TEST(SeparatingPlane, OrientedBoxesFromAnglesAndTolerance)
{
    // Two unit boxes side by side, one turned 45 degrees: its corner reaches
    // 1.414 toward the other.
    const EulerAngles none(0, 0, 0), turned(0, 45, 0);
    Vec3 axis;
    // The half widths along x add up to 1 + 1.414 = 2.414. Centres 2.5 apart leave a gap of 0.086
    // and 2.3 apart an overlap, and a tolerance of 0.1 is enough to close the gap.
    EXPECT_TRUE(FindOrientedBoxesSeparatingPlane(Vec3(0, 0, 0), none, kUnitMins, kUnitMaxs, Vec3(2.5f, 0, 0), turned,
                                                 kUnitMins, kUnitMaxs, 0, axis));
    ExpectVec3Near(axis, Vec3(1, 0, 0), 1e-5f);
    EXPECT_FALSE(TestOrientedBoxes(Vec3(0, 0, 0), none, kUnitMins, kUnitMaxs, Vec3(2.5f, 0, 0), turned, kUnitMins,
                                   kUnitMaxs, 0));
    EXPECT_TRUE(TestOrientedBoxes(Vec3(0, 0, 0), none, kUnitMins, kUnitMaxs, Vec3(2.3f, 0, 0), turned, kUnitMins,
                                  kUnitMaxs, 0));
    EXPECT_TRUE(TestOrientedBoxes(Vec3(0, 0, 0), none, kUnitMins, kUnitMaxs, Vec3(2.5f, 0, 0), turned, kUnitMins,
                                  kUnitMaxs, 0.1f))
        << "within the tolerance";

    // Off-centre local boxes are placed by their rotated centre.
    Matrix3x4 m;
    BoxToWorldMatrix(Vec3(1, 2, 3), EulerAngles(0, 90, 0), Vec3(2, 0, 0), Vec3(4, 2, 2), m);
    // The local centre (3, 1, 1) turns into (-1, 3, 1), and adding the origin (1, 2, 3) gives (0,
    // 5, 4).
    ExpectVec3Near(Vec3(m[0][3], m[1][3], m[2][3]), Vec3(0, 5, 4), 1e-5f);
}

// --- Cross-checks against a face-by-face computation ------------------------------------------

enum class Expected
{
    Miss,
    Hit,
    StartsInside,
    Unclear,  // within rounding of an edge, a face or an end: either answer is right
};

struct BruteForceResult
{
    Expected kind = Expected::Miss;
    // Starts beyond the segment's end at 1, so the first accepted crossing is always smaller.
    double fraction = 2;
    Vec3 normal{0, 0, 0};
};

// The segment against the six faces of the box m * (mins..maxs), each face a
// rectangle in world space, in double precision.
BruteForceResult BruteForceSegmentBox(const Matrix3x4& m, const Vec3& mins, const Vec3& maxs, const Vec3& start,
                                      const Vec3& delta)
{
    // A distance in world units. Results closer than this to a boundary are reported as unclear,
    // as float rounding in the trace could tip them either way.
    const double margin = 1e-3;
    // The matrix columns are the box's axes in world space. Distances along them are true lengths
    // only if the matrix neither scales nor shears, which the callers keep to.
    double axes[3][3], centre[3], half[3];
    for (int k = 0; k < 3; ++k)
    {
        half[k] = (double(maxs[k]) - mins[k]) / 2;
        for (int r = 0; r < 3; ++r)
            axes[k][r] = m[r][k];
    }
    for (int r = 0; r < 3; ++r)
    {
        // The box need not be centred on its origin, so the middle of mins and maxs is turned and
        // added to the translation.
        centre[r] = m[r][3];
        for (int k = 0; k < 3; ++k)
            centre[r] += m[r][k] * (double(mins[k]) + maxs[k]) / 2;
    }
    // Gives the position of a world point along box axis k, measured from the box's centre.
    const auto along = [&](int k, const double p[3]) {
        return axes[k][0] * (p[0] - centre[0]) + axes[k][1] * (p[1] - centre[1]) + axes[k][2] * (p[2] - centre[2]);
    };
    const double s[3] = {start.x, start.y, start.z};
    const double d[3] = {delta.x, delta.y, delta.z};

    BruteForceResult result;
    // The smallest remaining room over the three axes: positive when the start is inside, negative
    // when it is outside on at least one axis.
    double depth = 1e30;
    for (int k = 0; k < 3; ++k)
        depth = fmin(depth, half[k] - fabs(along(k, s)));
    if (fabs(depth) < margin)
        return {Expected::Unclear};
    if (depth > 0)
        return {Expected::StartsInside};

    const double length = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int face = 0; face < 6; ++face)
    {
        // Faces 0 to 2 are the lower sides and 3 to 5 the upper ones, and sign turns the axis into
        // the outward normal.
        const int k = face % 3;
        const double sign = face < 3 ? -1 : 1;
        const double approach = sign * (axes[k][0] * d[0] + axes[k][1] * d[1] + axes[k][2] * d[2]);
        if (approach >= 0)
            continue;  // only faces the segment runs into
        // The signed position along the outward normal is sign * along(k, s) + approach * t, and
        // it equals half[k] on the face. Division by zero cannot occur, since approach is negative
        // here.
        const double t = (half[k] - sign * along(k, s)) / approach;
        const double p[3] = {s[0] + d[0] * t, s[1] + d[1] * t, s[2] + d[2] * t};
        double outside = -1e30;  // how far the crossing lies outside the face
        for (int other = 0; other < 3; ++other)
        {
            if (other != k)
                outside = fmax(outside, fabs(along(other, p)) - half[other]);
        }
        // Positive if the crossing lies before the start or past the end. The length turns the
        // fraction into a distance, so that it can be compared with the same margin as the
        // position on the face.
        const double beyondEnds = fmax(-t, t - 1) * length;
        // One doubtful crossing makes the whole answer unclear, even if another face was hit
        // plainly before.
        if (fabs(outside) < margin || fabs(beyondEnds) < margin)
            return {Expected::Unclear};
        if (outside < 0 && beyondEnds < 0 && t < result.fraction)
        {
            result.kind = Expected::Hit;
            result.fraction = t;
            for (int r = 0; r < 3; ++r)
                result.normal[r] = float(sign * axes[k][r]);
        }
    }
    return result;
}

// Compares one trace with the face-by-face answer; counts the clear hits.
void CheckAgainstBruteForce(const BruteForceResult& expected, bool hit, const TraceResult& trace, int& hits,
                            int& misses, const char* what, int trial)
{
    SCOPED_TRACE(testing::Message() << what << " trial " << trial);
    // Unclear cases are dropped and starts inside are checked but not counted, so the two totals
    // cover only plain hits and misses.
    switch (expected.kind)
    {
    case Expected::Unclear:
        return;
    case Expected::Miss:
        EXPECT_FALSE(hit);
        ++misses;
        return;
    case Expected::StartsInside:
        EXPECT_TRUE(hit);
        EXPECT_TRUE(trace.startSolid);
        return;
    case Expected::Hit:
        // Stops this check on a wrong miss, since the trace's fraction and normal would only add
        // follow-on failures.
        ASSERT_TRUE(hit);
        EXPECT_FALSE(trace.startSolid);
        EXPECT_NEAR(trace.fraction, expected.fraction, 1e-4);
        ExpectVec3Near(trace.plane.normal, expected.normal, 1e-4f);
        ++hits;
        return;
    }
}

// A segment that often passes through the box: from a random point toward a
// point near the box, running on past it or stopping short.
void RandomSegment(Random& random, const Vec3& boxCentre, Vec3& start, Vec3& delta)
{
    start = boxCentre + random.InBox(12);
    const Vec3 target = boxCentre + random.InBox(3);
    // A factor of 1 would end exactly at the target. Smaller ones stop short of it and larger ones
    // run past, which yields hits, misses and starts inside from one recipe.
    delta = (target - start) * random.Uniform(0.3f, 2.5f);
}

TEST(TraceCrossCheck, AxisAlignedBoxMatchesFaceByFaceComputation)
{
    Random random(101);
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        const Vec3 centre = random.InBox(5);
        const Vec3 half(random.Uniform(0.2f, 3), random.Uniform(0.2f, 3), random.Uniform(0.2f, 3));
        Vec3 start, delta;
        RandomSegment(random, centre, start, delta);
        // Since 7 and 3 share no factor, the zeroed axis changes from one such trial to the next:
        // trial 0 clears x, trial 7 y and trial 14 z.
        if (trial % 7 == 0)
            delta[trial % 3] = 0;  // parallel to a pair of faces

        TraceResult trace;
        const bool hit = TraceRayAgainstAABB(start, delta, centre - half, centre + half, 0, trace, nullptr);
        CheckAgainstBruteForce(BruteForceSegmentBox(Identity(), centre - half, centre + half, start, delta), hit,
                               trace, hits, misses, "aabb", trial);
        // A solid start reports the exit and the start instead of a point at the fraction, so only
        // hits from outside follow this formula.
        if (!trace.startSolid && hit)
            ExpectVec3Near(trace.endPos, start + delta * trace.fraction, 1e-5f);

        // The overlap-only forms give the same answer away from the edges.
        const BruteForceResult expected =
            BruteForceSegmentBox(Identity(), centre - half, centre + half, start, delta);
        if (expected.kind != Expected::Unclear)
        {
            EXPECT_EQ(TestSegmentBoxWide(start, delta, centre - half, centre + half, 0), hit) << "trial " << trial;
        }
    }
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 500);
}

TEST(TraceCrossCheck, OrientedBoxMatchesFaceByFaceComputation)
{
    Random random(202);
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        const Matrix3x4 m = mathtest::RandomRigid(random, 5);
        const Vec3 mins(random.Uniform(-3, 0), random.Uniform(-3, 0), random.Uniform(-3, 0));
        // The size is drawn separately from mins, so the box may lie wholly to one side of its
        // origin. Segments are therefore aimed at its transformed centre.
        const Vec3 maxs = mins + Vec3(random.Uniform(0.2f, 4), random.Uniform(0.2f, 4), random.Uniform(0.2f, 4));
        Vec3 centre;
        Matrix3x4TransformPoint((mins + maxs) * 0.5f, m, centre);
        Vec3 start, delta;
        RandomSegment(random, centre, start, delta);

        TraceResult trace;
        const bool hit = TraceSegmentAgainstOBB(start, delta, m, mins, maxs, 0, trace);
        CheckAgainstBruteForce(BruteForceSegmentBox(m, mins, maxs, start, delta), hit, trace, hits, misses, "obb",
                               trial);
        // This holds for unclear cases too, which the comparison above lets through unchecked.
        if (hit)
        {
            EXPECT_GE(trace.fraction, 0.0f);
            EXPECT_LE(trace.fraction, 1.0f);
        }
    }
    EXPECT_GT(hits, 400);
    EXPECT_GT(misses, 500);
}

// How deeply two boxes overlap (negative: how far apart they are) along the
// axis that separates them best, in double precision. a is oriented with
// half extents ha; b is axis-aligned around cb with half extents hb.
double OverlapDepth(const Matrix3x4& a, const Vec3& centreA, const Vec3& ha, const Vec3& cb, const Vec3& hb)
{
    // Two boxes are apart exactly when one of 15 axes separates them: three face normals from each
    // box and nine cross products of their edges.
    double axes[15][3];
    int count = 0;
    for (int k = 0; k < 3; ++k)
    {
        // Writes one axis of a and the matching world axis in turn; b is axis-aligned, so its axes
        // are the unit vectors.
        for (int r = 0; r < 3; ++r)
            axes[count][r] = a[r][k];
        ++count;
        for (int r = 0; r < 3; ++r)
            axes[count][r] = r == k;
        ++count;
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            const double u[3] = {a[0][i], a[1][i], a[2][i]};
            double c[3] = {0, 0, 0};
            // u x e_j
            c[(j + 1) % 3] = u[(j + 2) % 3];
            c[(j + 2) % 3] = -u[(j + 1) % 3];
            const double length = sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            // Nearly parallel edges give a cross product close to zero that cannot be normalised.
            // Skipping it loses nothing that matters, as the face axes already cover that
            // arrangement.
            if (length < 1e-3)
                continue;
            for (int r = 0; r < 3; ++r)
                axes[count][r] = c[r] / length;
            ++count;
        }
    }
    double depth = 1e30;
    for (int i = 0; i < count; ++i)
    {
        const double* axis = axes[i];
        double ra = 0, rb = 0, between = 0;
        for (int k = 0; k < 3; ++k)
        {
            // Half the width of each box's shadow on the axis: the sum of its half extents
            // weighted by how far each box axis points along it.
            ra += ha[k] * fabs(a[0][k] * axis[0] + a[1][k] * axis[1] + a[2][k] * axis[2]);
            rb += hb[k] * fabs(axis[k]);
            between += (double(cb[k]) - centreA[k]) * axis[k];
        }
        // The shadows overlap by their half widths less the distance between the centres. The
        // smallest value decides, because a single axis with a gap is enough to keep the boxes
        // apart.
        depth = fmin(depth, ra + rb - fabs(between));
    }
    return depth;
}

TEST(TraceCrossCheck, SweptBoxAgainstOrientedBoxMatchesSampledOverlap)
{
    Random random(303);
    int hits = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const Matrix3x4 m = mathtest::RandomRigid(random, 4);
        const Vec3 mins(random.Uniform(-2, 0), random.Uniform(-2, 0), random.Uniform(-2, 0));
        const Vec3 maxs = mins + Vec3(random.Uniform(0.2f, 3), random.Uniform(0.2f, 3), random.Uniform(0.2f, 3));
        const Vec3 extents(random.Uniform(0.1f, 1.5f), random.Uniform(0.1f, 1.5f), random.Uniform(0.1f, 1.5f));
        Vec3 centre;
        Matrix3x4TransformPoint((mins + maxs) * 0.5f, m, centre);
        Vec3 start, delta;
        RandomSegment(random, centre, start, delta);
        const CollisionRay ray = BoxRay(start, start + delta, extents);
        const Vec3 half = (maxs - mins) * 0.5f;
        // Overlap depth with the swept box at fraction t of its path; the box keeps its
        // orientation, so only its centre moves.
        const auto depthAt = [&](double t) {
            return OverlapDepth(m, centre, half, start + delta * float(t), extents);
        };

        TraceResult trace;
        const bool hit = TraceRayAgainstOBB(ray, m, mins, maxs, 0, trace);
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        // The path is sampled at 401 evenly spaced places, both ends included.
        const int steps = 400;
        double deepest = -1e30;
        for (int i = 0; i <= steps; ++i)
            deepest = fmax(deepest, depthAt(double(i) / steps));
        if (!hit)
        {
            // A miss may still show a trace of overlap from rounding, but no sample may lie deeper
            // than the tolerance.
            EXPECT_LT(deepest, 1e-3);
            continue;
        }
        if (trace.startSolid)
        {
            // Solid starts need only an overlap at fraction 0 and are not counted as hits, so the
            // minimum below is met by real impacts.
            EXPECT_GT(depthAt(0), -1e-3);
            continue;
        }
        ++hits;
        // At the hit the boxes just touch, and before it they never overlap.
        EXPECT_NEAR(depthAt(trace.fraction), 0, 1e-3);
        // The depth at the fraction alone would also be near zero where the box leaves again.
        // Looking at the samples before it shows that this is the first contact.
        for (int i = 0; i * 1.0 / steps < trace.fraction; ++i)
            EXPECT_LT(depthAt(double(i) / steps), 1e-3) << "step " << i;
        EXPECT_NEAR(Vec3Length(trace.plane.normal), 1, 1e-3f);
        // The plane faces the way the box came from.
        EXPECT_LE(Vec3Dot(trace.plane.normal, delta), 1e-4f);
    }
    EXPECT_GT(hits, 100);
}

}  // namespace
