/*
 * Checks how view frustums are built, held in four-lane form and used to cull boxes. A plane is a
 * Vec4 with an inward normal in xyz and a distance in w, and a point is inside when dot(normal, p)
 * >= w. The first tests probe FrustumPlanes with single points through PlanesBehind. The later
 * ones load planes into a SimdFrustum, whose eight slots lie in two groups of four lanes, then
 * read them back or pass boxes to its cull functions. The six view planes take slots 0 to 5,
 * leaving 6 and 7 for extra ones.
 */
#include "math/frustum.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "math/tests/mathtestutil.h"

namespace {

// The comparison is strict, so a point exactly on the plane counts as inside; the corner cases of
// the orthographic test rely on this.
bool IsBehind(const Vec4& plane, const Vec3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z < plane.w;
}

// Bit i set when the point lies behind plane i.
int PlanesBehind(const FrustumPlanes& planes, const Vec3& p)
{
    // The bool from IsBehind promotes to int before the shift, so plane i lands in bit i. A result
    // of 0 means no plane rejects the point.
    int mask = 0;
    for (int i = 0; i < FRUSTUM_PLANE_COUNT; ++i)
        mask |= IsBehind(planes.planes[i], p) << i;
    return mask;
}

void ExpectPlaneNear(const Vec4& actual, const Vec4& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    // The distance grows with the eye position and the far range, and its rounding error with it,
    // so the tolerance scales: 1e-6 becomes about 4.5e-6 at w = 3.54. A tolerance of 0 still
    // demands an exact match.
    EXPECT_NEAR(actual.w, expected.w, tolerance * (1 + fabsf(expected.w))) << what;
}

// The camera of the tests: at (5, 0, 2) looking down +x, right is -y, up +z.
const Vec3 kEye(5, 0, 2), kForward(1, 0, 0), kRight(0, -1, 0), kUp(0, 0, 1);

constexpr int kRightBit = 1 << FRUSTUM_RIGHT, kLeftBit = 1 << FRUSTUM_LEFT, kTopBit = 1 << FRUSTUM_TOP;
constexpr int kBottomBit = 1 << FRUSTUM_BOTTOM, kNearBit = 1 << FRUSTUM_NEAR, kFarBit = 1 << FRUSTUM_FAR;

TEST(FrustumPlanes, PerspectivePlanesPointInwardAndPassThroughTheEye)
{
    // 90 degrees across, 60 degrees high, near 1, far 100.
    FrustumPlanes planes;
    FrustumPlanesPerspective(kEye, kForward, kRight, kUp, 1, 100, 90, 60, planes);

    // h is both sine and cosine of the 45 degree half angle. Each w is the normal dotted with a
    // point on the plane: the side planes pass through the eye, giving 5h, while near gives 5 + 1
    // = 6 and far gives -(5 + 100) = -105.
    const float h = 0.70710678f;
    ExpectPlaneNear(planes.planes[FRUSTUM_RIGHT], Vec4(h, h, 0, h * 5), 1e-6f, "right");
    ExpectPlaneNear(planes.planes[FRUSTUM_LEFT], Vec4(h, -h, 0, h * 5), 1e-6f, "left");
    ExpectPlaneNear(planes.planes[FRUSTUM_NEAR], Vec4(1, 0, 0, 6), 0, "near");
    ExpectPlaneNear(planes.planes[FRUSTUM_FAR], Vec4(-1, 0, 0, -105), 0, "far");
    // Half of the 60 degree height, turned into radians. The top plane's normal before scaling is
    // (slope, 0, -1), and its dot product with the eye (5, 0, 2) gives 5 * slope - 2; dividing by
    // length makes both unit scale.
    const float slope = tanf(30 * 0.017453292f);
    const float length = sqrtf(slope * slope + 1);
    ExpectPlaneNear(planes.planes[FRUSTUM_TOP], Vec4(slope / length, 0, -1 / length, (5 * slope - 2) / length),
                    1e-6f, "top");

    struct Case
    {
        Vec3 offset;  // from the eye, along forward, left, up
        int behind;
    };
    // At depth 10 the half width is 10 * tan 45 = 10 and the half height 10 * tan 30 = 5.77, so
    // each pair of cases brackets an edge. A point behind the eye is behind the near plane and all
    // four sides, but not behind the far plane.
    const Case cases[] = {
        {Vec3(10, 0, 0), 0},
        {Vec3(10, 9.9f, 0), 0},
        {Vec3(10, 10.1f, 0), kLeftBit},
        {Vec3(10, -10.1f, 0), kRightBit},
        {Vec3(10, 0, 5.7f), 0},
        {Vec3(10, 0, 5.8f), kTopBit},
        {Vec3(10, 0, -5.8f), kBottomBit},
        {Vec3(0.5f, 0, 0), kNearBit},
        {Vec3(101, 0, 0), kFarBit},
        {Vec3(-10, 0, 0), kNearBit | kLeftBit | kRightBit | kTopBit | kBottomBit},
    };
    for (const Case& c : cases)
    {
        // The offset can be added as it is because forward, left and up of this camera are the
        // world's +x, +y and +z.
        const Vec3 p = kEye + c.offset;
        EXPECT_EQ(PlanesBehind(planes, p), c.behind) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
}

TEST(FrustumPlanes, OrthographicBox)
{
    FrustumPlanes planes;
    // The numbers after the axes are left, right, bottom, top, near and far, measured from the
    // eye: -4 to 6 across, -1 to 3 up, 2 to 50 deep.
    FrustumPlanesOrthographic(kEye, kForward, kRight, kUp, -4, 6, -1, 3, 2, 50, planes);
    struct Case
    {
        Vec3 offset;  // from the eye along forward, right, up
        int behind;
    };
    const Case cases[] = {
        {Vec3(2, -4, -1), 0},  // the corners lie inside
        {Vec3(50, 6, 3), 0},
        {Vec3(10, 6.1f, 0), kRightBit},
        {Vec3(10, -4.1f, 0), kLeftBit},
        {Vec3(10, 0, 3.1f), kTopBit},
        {Vec3(10, 0, -1.1f), kBottomBit},
        {Vec3(1.9f, 0, 0), kNearBit},
        {Vec3(50.1f, 0, 0), kFarBit},
    };
    for (const Case& c : cases)
    {
        // The second component runs to the right here, which is world -y, so the offset has to go
        // through the camera axes.
        const Vec3 p = kEye + kForward * c.offset.x + kRight * c.offset.y + kUp * c.offset.z;
        EXPECT_EQ(PlanesBehind(planes, p), c.behind) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
}

// --- Four-lane form ---------------------------------------------------------------

uint32_t Bits(float value)
{
    // A mask of all ones is a not-a-number when read as a float and compares unequal even to
    // itself, so masks are compared as integers.
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST(SimdFrustum, HoldsThePlanesInLanesWithMasksAndAbsoluteRows)
{
    FrustumPlanes planes;
    FrustumPlanesPerspective(kEye, kForward, kRight, kUp, 1, 100, 90, 60, planes);
    SimdFrustum frustum;
    // Fills the struct with junk so that a lane or mask which SimdFrustumSetPlanes left unwritten
    // shows up in the checks below.
    memset(&frustum, 0x5a, sizeof(frustum));
    SimdFrustumSetPlanes(frustum, planes);

    FrustumPlanes back;
    SimdFrustumGetPlanes(frustum, back);
    for (int i = 0; i < FRUSTUM_PLANE_COUNT; ++i)
    {
        EXPECT_TRUE(mathtest::BitIdentical(back.planes[i], planes.planes[i])) << i;
        EXPECT_TRUE(mathtest::BitIdentical(SimdFrustumGetPlane(frustum, i), planes.planes[i])) << i;
    }
    // The unused slots must hold zero planes: the test 0 < 0 fails for every finite point, so they
    // reject nothing.
    for (int slot : {6, 7})
        EXPECT_TRUE(mathtest::BitIdentical(SimdFrustumGetPlane(frustum, slot), Vec4(0, 0, 0, 0))) << slot;

    // Group 0 holds planes 0 to 3, the four sides. Each mask is all ones where the normal's
    // component is below zero and clear otherwise, so a zero of either sign expects a clear mask.
    const SimdPlaneGroup& sides = frustum.groups[0];
    for (int lane = 0; lane < 4; ++lane)
    {
        const Vec4& plane = planes.planes[lane];
        EXPECT_EQ(Bits(sides.negativeX[lane]), plane.x < 0 ? 0xffffffffu : 0u) << lane;
        EXPECT_EQ(Bits(sides.negativeY[lane]), plane.y < 0 ? 0xffffffffu : 0u) << lane;
        EXPECT_EQ(Bits(sides.negativeZ[lane]), plane.z < 0 ? 0xffffffffu : 0u) << lane;
        EXPECT_EQ(sides.absX[lane], fabsf(plane.x));
        EXPECT_EQ(sides.absY[lane], fabsf(plane.y));
        EXPECT_EQ(sides.absZ[lane], fabsf(plane.z));
    }
    EXPECT_EQ(Bits(frustum.groups[1].negativeX[0]), 0u) << "near faces +x";
    EXPECT_EQ(Bits(frustum.groups[1].negativeX[1]), 0xffffffffu) << "far faces -x";

    // Setting one slot updates its lane and the masks.
    SimdFrustumSetPlane(frustum, 6, Vec4(0, -1, 0, 3));
    // Slot 6 is lane 2 of groups[1], as each group holds four planes.
    EXPECT_TRUE(mathtest::BitIdentical(SimdFrustumGetPlane(frustum, 6), Vec4(0, -1, 0, 3)));
    EXPECT_EQ(Bits(frustum.groups[1].negativeY[2]), 0xffffffffu);
    EXPECT_EQ(frustum.groups[1].absY[2], 1.0f);
    // The first two lanes of groups[1] are slots 4 and 5, near and far, so two[1] must be the far
    // plane.
    Vec4 two[2];
    SimdPlaneGroupGetTwo(frustum.groups[1], two);
    EXPECT_TRUE(mathtest::BitIdentical(two[1], planes.planes[FRUSTUM_FAR]));
}

TEST(SimdFrustum, FromViewMatchesThePerspectivePlanesOfTheAnglesAxes)
{
    // Yaw 90: looking down +y. A 90 degree view of aspect 2 is 53.13 high.
    SimdFrustum frustum;
    SimdFrustumFromView(Vec3(0, 0, 0), EulerAngles(0, 90, 0), 1, 100, 90, 2, frustum);
    FrustumPlanes planes;
    SimdFrustumGetPlanes(frustum, planes);
    ExpectPlaneNear(planes.planes[FRUSTUM_NEAR], Vec4(0, 1, 0, 1), 1e-6f, "near");
    ExpectPlaneNear(planes.planes[FRUSTUM_FAR], Vec4(0, -1, 0, -100), 1e-5f, "far");
    // At depth 10 the half width is 10, and aspect 2 makes the half height 5. With +y forward the
    // left side is -x, so x = -9.9 and z = 4.9 stay inside while -10.1 and 5.1 fall out.
    EXPECT_EQ(PlanesBehind(planes, Vec3(0, 10, 0)), 0);
    EXPECT_EQ(PlanesBehind(planes, Vec3(-9.9f, 10, 0)), 0);
    EXPECT_NE(PlanesBehind(planes, Vec3(-10.1f, 10, 0)), 0);
    EXPECT_EQ(PlanesBehind(planes, Vec3(0, 10, 4.9f)), 0);
    EXPECT_EQ(PlanesBehind(planes, Vec3(0, 10, 5.1f)), kTopBit);
}

// A projective matrix that takes the view volume of a camera at the origin
// looking down +x (90 degrees both ways, near n, far f) onto the unit cube:
// cube x grows toward +y, cube y toward +z, cube z with depth.
Matrix4x4 ViewVolumeToUnitCube(float n, float f)
{
    // The last row makes w equal to the depth x, so cube z is depthScale * (x - n) / x. That is 0
    // at x = n and 1 at x = f. Cube x becomes 0.5 + 0.5 * y / x, which runs from 0 at y = -x to 1
    // at y = x.
    const float depthScale = f / (f - n);
    const Matrix4x4 m = {{{0.5f, 0.5f, 0, 0}, {0.5f, 0, 0.5f, 0}, {depthScale, 0, 0, -n * depthScale}, {1, 0, 0, 0}}};
    return m;
}

TEST(SimdFrustum, FromUnitCubeMatrix)
{
    // An affine map of the cube onto the box (-1, 0, 5)..(3, 2, 6).
    Matrix4x4 boxMap;
    // The scale gives the box its sizes 4, 2 and 1; column 3 then moves the cube's origin to (-1,
    // 0, 5).
    Matrix4x4ScaleFromFloats(boxMap, 4, 2, 1);
    boxMap[0][3] = -1;
    boxMap[2][3] = 5;
    SimdFrustum box;
    SimdFrustumFromUnitCubeMatrix(boxMap, box);
    // Slots follow the cube faces x = 1, x = 0, y = 1, y = 0, z = 0, z = 1. The first plane, for
    // instance, says -x >= -3, so it keeps x <= 3.
    const Vec4 expectedBox[6] = {Vec4(-1, 0, 0, -3), Vec4(1, 0, 0, -1), Vec4(0, -1, 0, -2),
                                 Vec4(0, 1, 0, 0),   Vec4(0, 0, 1, 5),  Vec4(0, 0, -1, -6)};
    for (int i = 0; i < 6; ++i)
        ExpectPlaneNear(SimdFrustumGetPlane(box, i), expectedBox[i], 1e-6f, "box");

    // The inverse of a projection gives the camera's frustum: cube x = 1 is
    // the camera's left side here, x = 0 its right.
    Matrix4x4 cubeToView;
    // SimdFrustumFromUnitCubeMatrix wants the map from cube to space, the opposite direction of
    // the helper's matrix. A failed inversion ends the test, since nothing after it would mean
    // anything.
    ASSERT_TRUE(Matrix4x4InvertGaussJordan(ViewVolumeToUnitCube(1, 100), cubeToView));
    SimdFrustum frustum;
    SimdFrustumFromUnitCubeMatrix(cubeToView, frustum);
    FrustumPlanes expected;
    FrustumPlanesPerspective(Vec3(0, 0, 0), kForward, kRight, kUp, 1, 100, 90, 90, expected);
    // Pairs each cube-face slot with its named plane; slot by slot the two layouts differ.
    const int order[6] = {FRUSTUM_LEFT, FRUSTUM_RIGHT, FRUSTUM_TOP, FRUSTUM_BOTTOM, FRUSTUM_NEAR, FRUSTUM_FAR};
    for (int i = 0; i < 6; ++i)
        ExpectPlaneNear(SimdFrustumGetPlane(frustum, i), expected.planes[order[i]], 1e-4f, "perspective");
}

// --- Culling -----------------------------------------------------------------------

struct BoxCase
{
    const char* name;
    Vec3 mins, maxs;
    bool culled;
};

bool CullBoxUnaligned(const SimdFrustum& frustum, const Vec3& mins, const Vec3& maxs)
{
    // Corners one float past a 16-byte boundary.
    alignas(16) float storage[9];
    Vec4* shiftedMins = reinterpret_cast<Vec4*>(storage + 1);
    *shiftedMins = Vec4(mins.x, mins.y, mins.z, 0);
    const Vec4 shiftedMaxs(maxs.x, maxs.y, maxs.z, 0);
    return SimdFrustumCullBox(frustum, *shiftedMins, shiftedMaxs);
}

// Runs one box through all four cull entry points, which must agree. The centre form is derived
// from the corners: (9, -1, -1) to (11, 1, 1) becomes centre (10, 0, 0) with half sizes (1, 1, 1).
// The alignas copies serve the aligned variants.
void ExpectCulling(const SimdFrustum& frustum, const BoxCase& c)
{
    alignas(16) const Vec4 mins(c.mins.x, c.mins.y, c.mins.z, 0);
    alignas(16) const Vec4 maxs(c.maxs.x, c.maxs.y, c.maxs.z, 0);
    const Vec3 centre = (c.mins + c.maxs) * 0.5f, extents = (c.maxs - c.mins) * 0.5f;
    alignas(16) const Vec4 centre4(centre.x, centre.y, centre.z, 0);
    alignas(16) const Vec4 extents4(extents.x, extents.y, extents.z, 0);
    EXPECT_EQ(CullBoxUnaligned(frustum, c.mins, c.maxs), c.culled) << c.name;
    EXPECT_EQ(SimdFrustumCullBoxAligned(frustum, mins, maxs), c.culled) << c.name;
    EXPECT_EQ(SimdFrustumCullCentreExtents(frustum, centre4, extents4), c.culled) << c.name;
    EXPECT_EQ(SimdFrustumCullCentreExtentsAligned(frustum, centre4, extents4), c.culled) << c.name;
}

TEST(SimdFrustumCulling, BoxesAgainstAPerspectiveFrustum)
{
    // At the origin looking down +x; 90 degrees both ways; near 1, far 100.
    SimdFrustum frustum;
    SimdFrustumFromView(Vec3(0, 0, 0), EulerAngles(0, 0, 0), 1, 100, 90, 1, frustum);
    // A box is culled only when one plane has all of it behind. "wholly left" goes because even
    // its corner x = 12, y = 20 has y > x. The last box stays: x = 101 exceeds 100.5, which
    // satisfies the right plane, and x = 99 satisfies the far plane, though no single point
    // satisfies both.
    const BoxCase cases[] = {
        {"inside", Vec3(9, -1, -1), Vec3(11, 1, 1), false},
        {"straddling the left plane", Vec3(10, 5, -1), Vec3(12, 15, 1), false},
        {"containing the whole frustum", Vec3(-200, -200, -200), Vec3(200, 200, 200), false},
        {"wholly behind the near plane", Vec3(-3, -0.1f, -0.1f), Vec3(0.5f, 0.1f, 0.1f), true},
        {"beyond the far plane", Vec3(101, -1, -1), Vec3(110, 1, 1), true},
        {"wholly left", Vec3(10, 20, -1), Vec3(12, 30, 1), true},
        {"wholly right", Vec3(10, -30, -1), Vec3(12, -20, 1), true},
        {"wholly above", Vec3(10, -1, 13), Vec3(12, 1, 14), true},
        {"wholly below", Vec3(10, -1, -14), Vec3(12, 1, -13), true},
        // Outside, but each of the two planes it crosses keeps part of it:
        // the test is conservative and keeps the box.
        {"outside past the far right edge", Vec3(99, -100.5f, -1), Vec3(101, -100.5f, 1), false},
    };
    for (const BoxCase& c : cases)
        ExpectCulling(frustum, c);
}

TEST(SimdFrustumCulling, ClearedFrustumCullsNothing)
{
    SimdFrustum frustum;
    // Starts from a real frustum so that clearing has planes to remove; both boxes below lie
    // outside this view and would be culled if one survived.
    SimdFrustumFromView(Vec3(0, 0, 0), EulerAngles(0, 0, 0), 1, 100, 90, 1, frustum);
    SimdFrustumClear(frustum);
    const BoxCase cases[] = {
        {"anywhere", Vec3(-1e6f, -1e6f, -1e6f), Vec3(-1e6f + 1, -1e6f + 1, -1e6f + 1), false},
        {"a point", Vec3(3, 4, 5), Vec3(3, 4, 5), false},
    };
    for (const BoxCase& c : cases)
        ExpectCulling(frustum, c);
}

TEST(SimdFrustumCulling, EightPlaneSlotsAllCount)
{
    // Two extra planes in slots 6 and 7 cut the frustum further.
    SimdFrustum frustum;
    SimdFrustumFromView(Vec3(0, 0, 0), EulerAngles(0, 0, 0), 1, 100, 90, 1, frustum);
    SimdFrustumSetPlane(frustum, 6, Vec4(0, -1, 0, -2));  // y <= 2
    SimdFrustumSetPlane(frustum, 7, Vec4(0, 0, 1, -3));   // z >= -3
    // The two culled boxes pass the six view planes, so only the extra slots can reject them. The
    // lowest y of 2.5 exceeds 2, and the highest z of -4 is below -3.
    const BoxCase cases[] = {
        {"inside all eight", Vec3(9, -1, -1), Vec3(11, 1, 1), false},
        {"past slot 6", Vec3(9, 2.5f, -1), Vec3(11, 3, 1), true},
        {"past slot 7", Vec3(9, -1, -5), Vec3(11, 1, -4), true},
    };
    for (const BoxCase& c : cases)
        ExpectCulling(frustum, c);
}

}  // namespace
