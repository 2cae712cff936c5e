#include "cellwright/export/brushwinding.h"

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "standin/keel/testcontrol.h"

namespace {

using coretest::NearlyEqual;

// The planes PlaneFromThreePoints gives the solid's sides, in side order.
void AddSolidPlanes(const CExportSolid& solid, BrushEstimate_t& brush)
{
    for (const CExportSolidSide& side : solid.m_Sides)
    {
        QVector3D normal;
        float dist;
        PlaneFromThreePoints(side.m_PointA, side.m_PointB, side.m_PointC, normal, dist);
        brush.AddPlane(normal, dist, false);
    }
}

// A square of the given half size around the origin in the z = height plane.
SidePolygon_t* Square(float half, float height)
{
    SidePolygon_t* polygon = AllocSidePolygon(4);
    polygon->points[0] = QVector3D(-half, -half, height);
    polygon->points[1] = QVector3D(half, -half, height);
    polygon->points[2] = QVector3D(half, half, height);
    polygon->points[3] = QVector3D(-half, half, height);
    polygon->count = 4;
    return polygon;
}

TEST(PlaneFromThreePoints, AxialPlanesComeOutExact)
{
    QVector3D normal;
    float dist;
    PlaneFromThreePoints(QVector3D(0, 0, 128), QVector3D(128, 0, 128), QVector3D(128, 128, 128), normal, dist);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_EQ(normal.z, -1.0f);
    EXPECT_EQ(dist, -128.0f);

    // A slanted plane keeps its normal; its dist snaps only when nearly whole.
    PlaneFromThreePoints(QVector3D(0, 0, 0), QVector3D(0, 128, 0), QVector3D(128, 128, 128), normal, dist);
    EXPECT_TRUE(NearlyEqual(normal, QVector3D(-0.70710677f, 0, 0.70710677f)));
    EXPECT_EQ(dist, 0.0f);
}

TEST(SnapAxialNormal, SnapsOnlyWithinTheTolerance)
{
    struct Case
    {
        QVector3D in;
        bool snapped;
        QVector3D out;
    };
    const Case cases[] = {
        {QVector3D(0.000001f, 0.999995f, 0.0f), true, QVector3D(0, 1, 0)},
        {QVector3D(0.0f, 0.0f, -0.999995f), true, QVector3D(0, 0, -1)},
        {QVector3D(0.0f, 0.99998f, 0.0f), false, QVector3D(0.0f, 0.99998f, 0.0f)},
        {QVector3D(0.6f, 0.8f, 0.0f), false, QVector3D(0.6f, 0.8f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        QVector3D normal = c.in;
        EXPECT_EQ(SnapAxialNormal(normal), c.snapped) << testing::PrintToString(c.in);
        EXPECT_TRUE(Vec3Equal(normal, c.out)) << testing::PrintToString(normal);
    }
}

TEST(SnapPlaneToAxis, MovesTheDistOntoTheCentroidAndWholeNumbers)
{
    QVector3D normal(0, 0, 0.999999f);
    float dist = 40.0f;
    SnapPlaneToAxis(normal, dist, QVector3D(0, 0, 63.999f), QVector3D(9, 0, 63.999f), QVector3D(0, 9, 63.999f));
    EXPECT_TRUE(Vec3Equal(normal, QVector3D(0, 0, 1)));
    EXPECT_EQ(dist, 64.0f);

    QVector3D slanted(0.6f, 0.8f, 0.0f);
    dist = 10.25f;
    SnapPlaneToAxis(slanted, dist, QVector3D(), QVector3D(), QVector3D());
    EXPECT_EQ(dist, 10.25f);
}

TEST(PlanesMatch, NeedsEveryDifferenceStrictlyBelowItsEpsilon)
{
    const BrushPlaneSide_t plane{QVector3D(0, 0, 1), 64.0f, nullptr, false};
    EXPECT_TRUE(PlanesMatch(plane, QVector3D(0.005f, 0, 1), 64.005f, 0.01f, 0.01f));
    EXPECT_FALSE(PlanesMatch(plane, QVector3D(0, 0.02f, 1), 64.0f, 0.01f, 0.01f));
    EXPECT_FALSE(PlanesMatch(plane, QVector3D(0, 0, 1), 64.02f, 0.01f, 0.01f));
}

// ---- Polygons -----------------------------------------------------------------------------

TEST(SidePolygonPool, HandsAReleasedPolygonToTheNextRequestOfItsCapacity)
{
    SidePolygon_t* first = AllocSidePolygon(7);
    first->count = 3;
    FreeSidePolygon(first);
    SidePolygon_t* again = AllocSidePolygon(7);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->count, 0);
    EXPECT_EQ(again->capacity, 7);
    SidePolygon_t* other = AllocSidePolygon(8);
    EXPECT_NE(other, first);
    FreeSidePolygon(again);
    FreeSidePolygon(other);

    // Capacities beyond the pool's table still work.
    SidePolygon_t* large = AllocSidePolygon(500);
    EXPECT_EQ(large->capacity, 500);
    FreeSidePolygon(large);
}

TEST(MakeHugePolygonOnPlane, SpansTheWholePlaneAroundItsFoot)
{
    SidePolygon_t* polygon = MakeHugePolygonOnPlane(QVector3D(0, 0, 1), 64.0f);
    ASSERT_EQ(polygon->count, 4);
    EXPECT_EQ(polygon->capacity, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(polygon->points[i].z, 64.0f);
        EXPECT_GT(fabsf(polygon->points[i].x), 65000.0f);
        EXPECT_GT(fabsf(polygon->points[i].y), 65000.0f);
    }
    // Wound so that the plane's normal follows (p0 - p1) x (p2 - p1).
    QVector3D normal;
    Vec3Cross(polygon->points[0] - polygon->points[1], polygon->points[2] - polygon->points[1], normal);
    NormalizeVec3(normal);
    EXPECT_TRUE(NearlyEqual(normal, QVector3D(0, 0, 1)));
    FreeSidePolygon(polygon);
}

TEST(ClipSidePolygon, KeepsWhatLiesInFrontOfThePlane)
{
    // Entirely within the epsilon of the plane: nothing is in front.
    SidePolygon_t* onPlane = Square(10, 0.005f);
    ClipSidePolygon(onPlane, QVector3D(0, 0, 1), 0.0f, 0.01f);
    EXPECT_EQ(onPlane, nullptr);

    // Nothing behind: the same polygon comes back untouched.
    SidePolygon_t* inFront = Square(10, 5.0f);
    SidePolygon_t* const original = inFront;
    ClipSidePolygon(inFront, QVector3D(0, 0, 1), 0.0f, 0.01f);
    EXPECT_EQ(inFront, original);
    EXPECT_EQ(inFront->count, 4);
    FreeSidePolygon(inFront);

    // Cut in half by x = 2: the crossing x is the plane's dist exactly.
    SidePolygon_t* cut = Square(10, 0.0f);
    ClipSidePolygon(cut, QVector3D(1, 0, 0), 2.0f, 0.01f);
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(cut->count, 4);
    EXPECT_GE(cut->capacity, 8);
    const QVector3D expected[] = {QVector3D(2, -10, 0), QVector3D(10, -10, 0), QVector3D(10, 10, 0),
                                  QVector3D(2, 10, 0)};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Vec3Equal(cut->points[i], expected[i])) << i << testing::PrintToString(cut->points[i]);
    FreeSidePolygon(cut);
}

TEST(ClipSidePolygon, HandlesPolygonsOfManyPoints)
{
    // More points than a fixed table for a few dozen planes would hold.
    const int count = 200;
    SidePolygon_t* circle = AllocSidePolygon(count);
    for (int i = 0; i < count; ++i)
    {
        const float angle = 6.2831853f * float(i) / float(count);
        circle->points[i] = QVector3D(100.0f * cosf(angle), 100.0f * sinf(angle), 0.0f);
    }
    circle->count = count;
    ClipSidePolygon(circle, QVector3D(1, 0, 0), 0.5f, 0.01f);
    ASSERT_NE(circle, nullptr);
    EXPECT_LE(circle->count, circle->capacity);
    EXPECT_GT(circle->count, count / 2 - 2);
    EXPECT_LT(circle->count, count / 2 + 3);
    for (int i = 0; i < circle->count; ++i)
        EXPECT_GE(circle->points[i].x, 0.5f - 0.01f);
    FreeSidePolygon(circle);
}

TEST(ClipSidePolygon, MakesRoomForEveryCrossingOfAZigzag)
{
    // Not convex: the plane crosses it many times, more than the usual spare room.
    const int count = 12;
    SidePolygon_t* zigzag = AllocSidePolygon(count);
    for (int i = 0; i < count; ++i)
        zigzag->points[i] = QVector3D(float(i), i % 2 ? 1.0f : -1.0f, 0.0f);
    zigzag->count = count;
    ClipSidePolygon(zigzag, QVector3D(0, 1, 0), 0.0f, 0.01f);
    ASSERT_NE(zigzag, nullptr);
    EXPECT_LE(zigzag->count, zigzag->capacity);
    EXPECT_EQ(zigzag->count, count / 2 + count);
    FreeSidePolygon(zigzag);
}

// ---- Brushes ------------------------------------------------------------------------------

TEST(BrushBevels, AnAxisAlignedBoxKeepsItsSixPlanesInSlotOrder)
{
    // Given in an order unlike the slots.
    BrushEstimate_t brush;
    brush.AddPlane(QVector3D(0, 0, 1), 128, false);
    brush.AddPlane(QVector3D(1, 0, 0), 64, false);
    brush.AddPlane(QVector3D(0, -1, 0), 0, false);
    brush.AddPlane(QVector3D(-1, 0, 0), 0, false);
    brush.AddPlane(QVector3D(0, 0, -1), 0, false);
    brush.AddPlane(QVector3D(0, 1, 0), 32, false);
    EXPECT_TRUE(BuildBrushPolygons(brush));
    EXPECT_TRUE(NearlyEqual(brush.mins, QVector3D(0, 0, 0), 0.01f));
    EXPECT_TRUE(NearlyEqual(brush.maxs, QVector3D(64, 32, 128), 0.01f));
    AddBrushBevelPlanes(brush);

    ASSERT_EQ(brush.planes.Count(), 6);
    const QVector3D slots[] = {QVector3D(-1, 0, 0), QVector3D(1, 0, 0), QVector3D(0, -1, 0),
                               QVector3D(0, 1, 0),  QVector3D(0, 0, -1), QVector3D(0, 0, 1)};
    const float dists[] = {0, 64, 0, 32, 0, 128};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(Vec3Equal(brush.planes[i].normal, slots[i])) << i;
        EXPECT_EQ(brush.planes[i].dist, dists[i]) << i;
        EXPECT_FALSE(brush.planes[i].bevel) << i;
        EXPECT_NE(brush.planes[i].polygon, nullptr) << i;
    }
}

TEST(BrushBevels, PlanesThatCutEachOtherAwayKeepNoPolygonAndHugeBounds)
{
    // Two half-spaces facing apart with nothing between them.
    BrushEstimate_t brush;
    brush.AddPlane(QVector3D(0, 0, 1), -10, false);
    brush.AddPlane(QVector3D(0, 0, -1), -10, false);
    BuildBrushPolygons(brush);
    EXPECT_EQ(brush.planes[0].polygon, nullptr);
    EXPECT_EQ(brush.planes[1].polygon, nullptr);
    EXPECT_EQ(brush.mins.x, kFloatMax);
    AddBrushBevelPlanes(brush);
    ASSERT_EQ(brush.planes.Count(), 6);
    EXPECT_EQ(brush.planes[1].dist, -kFloatMax);  // +x from maxs.x
    EXPECT_EQ(brush.planes[0].dist, -kFloatMax);  // -x from -mins.x
}

// The thin hull over an embedded item's hole in a floor: 128 x 128 at the
// front, 120 x 120 at the back 4 units below. Reviewed plane by plane; the
// corner points of its polygons are off by a few thousandths (the polygons
// start as squares of half size 65536 in float), so the slanted edges'
// candidate bevels miss the slanted faces they nearly repeat by more than
// the match tolerance, and five of them are added.
TEST(BrushBevels, InsetHullFacingUpGetsAxialAndEdgeBevels)
{
    CExportSolid hull;
    hull.BuildFromAxes(QVector3D(64, 64, 128), QVector3D(0, 0, 1), QVector3D(0, 1, 0), QVector3D(128, 128, 4), true);
    BrushEstimate_t brush;
    AddSolidPlanes(hull, brush);
    BuildBrushPolygons(brush);
    EXPECT_TRUE(NearlyEqual(brush.mins, QVector3D(0, 0, 124), 0.01f));
    EXPECT_TRUE(NearlyEqual(brush.maxs, QVector3D(128, 128, 128), 0.01f));
    AddBrushBevelPlanes(brush);

    struct Slot
    {
        QVector3D normal;
        float dist;
        bool bevel;
    };
    const float h = 0.70710677f;
    const Slot slots[] = {
        {QVector3D(-1, 0, 0), 0, true},          // from the bounds
        {QVector3D(1, 0, 0), 128, true},
        {QVector3D(0, -1, 0), 0, true},
        {QVector3D(0, 1, 0), 128, true},
        {QVector3D(0, 0, -1), -124, false},      // back
        {QVector3D(0, 0, 1), 128, false},        // front
        {QVector3D(h, 0, -h), 0, false},         // the slanted +x edge face
        {QVector3D(-h, 0, -h), -90.50967f, false},
        {QVector3D(0, h, -h), 0, false},
        {QVector3D(0, -h, -h), -90.50967f, false},
    };
    ASSERT_EQ(brush.planes.Count(), 15);
    for (int i = 0; i < 10; ++i)
    {
        const BrushPlaneSide_t& plane = brush.planes[i];
        EXPECT_TRUE(NearlyEqual(plane.normal, slots[i].normal)) << "slot " << i;
        EXPECT_NEAR(plane.dist, slots[i].dist, 0.001f) << "slot " << i;
        EXPECT_EQ(plane.bevel, slots[i].bevel) << "slot " << i;
        EXPECT_EQ(plane.polygon != nullptr, !slots[i].bevel) << "slot " << i;
    }
    // The edge bevels nearly repeat the slanted faces.
    for (int i = 10; i < 15; ++i)
    {
        const BrushPlaneSide_t& plane = brush.planes[i];
        EXPECT_TRUE(plane.bevel);
        EXPECT_EQ(plane.polygon, nullptr);
        EXPECT_NEAR(fabsf(plane.normal.z), h, 0.001f) << "slot " << i;
        EXPECT_NEAR(fabsf(plane.normal.x) + fabsf(plane.normal.y), h, 0.001f) << "slot " << i;
    }
    EXPECT_EQ(hull.CountCompiledSides(), 15);
}

TEST(CountCompiledSides, ASolidWithoutInsetHasSixSides)
{
    CExportSolid box;
    box.BuildFromAxes(QVector3D(64, 64, 128), QVector3D(0, 0, 1), QVector3D(0, 1, 0), QVector3D(128, 128, 4), false);
    EXPECT_EQ(box.CountCompiledSides(), 6);

    CExportCounts counts{};
    CExportSolid hull;
    hull.BuildFromAxes(QVector3D(64, 64, 128), QVector3D(0, 0, 1), QVector3D(0, 1, 0), QVector3D(128, 128, 4), true);
    hull.Export(counts, nullptr);
    box.Export(counts, nullptr);
    EXPECT_EQ(counts.brushes, 2);
    EXPECT_EQ(counts.brushSides, 15 + 6);
}

// The hulls of every side of count embedded voxels laid out along the
// floor, the first at the given voxel index: all of them different.
std::vector<std::unique_ptr<CExportSolid>> VoxelHulls(int first, int count)
{
    const QVector3D normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const QVector3D ups[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    std::vector<std::unique_ptr<CExportSolid>> hulls;
    for (int voxel = first; voxel < first + count; ++voxel)
        for (int side = 0; side < 6; ++side)
        {
            const QVector3D centre(float(voxel % 25 * 128 + 64), float(voxel / 25 % 25 * 128 + 64),
                                   float(voxel / 625 * 128 - 64));
            hulls.emplace_back(new CExportSolid);
            hulls.back()->BuildFromAxes(centre + normals[side] * 64.0f, normals[side], ups[side],
                                        QVector3D(128, 128, 4), true);
        }
    return hulls;
}

// One pass counting the hulls: the sides it counted and the allocations.
struct CountingPass
{
    int sides;
    int64_t allocations;
};

CountingPass CountPass(const std::vector<std::unique_ptr<CExportSolid>>& hulls)
{
    StartCompiledSidesPass();
    const int64_t before = keeltest::GetAllocStats().totalAllocs;
    int sides = 0;
    for (const std::unique_ptr<CExportSolid>& hull : hulls)
        sides += hull->CountCompiledSides();
    return CountingPass{sides, keeltest::GetAllocStats().totalAllocs - before};
}

// An estimate allocates; a pass that counts the hulls the last one counted
// finds every estimate kept, whatever their number.
TEST(CountCompiledSides, APassRepeatingTheLastAllocatesNothing)
{
    for (const int voxels : {50, 500, 1000})
    {
        SCOPED_TRACE(voxels);
        const std::vector<std::unique_ptr<CExportSolid>> hulls = VoxelHulls(voxels, voxels);
        const CountingPass cold = CountPass(hulls);
        EXPECT_GT(cold.allocations, 0);
        for (int pass = 0; pass < 2; ++pass)
        {
            const CountingPass warm = CountPass(hulls);
            EXPECT_EQ(warm.allocations, 0);
            EXPECT_EQ(warm.sides, cold.sides);
        }
    }
}

// Passes of other hulls in between, many more than the table first holds,
// push none of the last pass's out.
TEST(CountCompiledSides, TheLastPassesHullsStayWhileOthersComeAndGo)
{
    const std::vector<std::unique_ptr<CExportSolid>> kept = VoxelHulls(12000, 100);
    const int sides = CountPass(kept).sides;
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        CountPass(VoxelHulls(2000 + 300 * round, 300));
        const CountingPass again = CountPass(kept);
        EXPECT_EQ(again.allocations, 0);
        EXPECT_EQ(again.sides, sides);
    }
}
}  // namespace
