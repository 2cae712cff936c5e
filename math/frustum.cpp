/*
 * Builds view frustums as inward-facing planes and tests boxes against them four planes at a time.
 * The builders first produce six separate planes; these are then transposed into two groups of
 * lanes, from which sign masks and absolute normals are derived. The culling tests read those
 * derived rows instead of working them out again, so a change to a normal must be followed by a
 * mask update before the next test. Unused lanes hold zero planes, which lets both groups run
 * through the same loop without a special case.
 */
#include "math/frustum.h"

#include <math.h>
#include <string.h>

#include "math/anglewrap.h"
#include "math/simdlanes.h"
#include "math/trig.h"

// --- Frustum planes -----------------------------------------------------------------------

namespace {

Vec4 MakePlane(const Vec3& normal, float distance)
{
    return Vec4(normal.x, normal.y, normal.z, distance);
}

// A side plane through the eye: normal = normalise(forward * slope + side).
Vec4 SidePlaneThroughEye(const Vec3& origin, const Vec3& forward, float slope, const Vec3& side)
{
    Vec3 normal = forward * slope + side;
    NormalizeVec3(normal);
    return MakePlane(normal, Vec3Dot(normal, origin));
}

// The argument is the full angle: 90 degrees gives a slope of 1. The tangent grows without bound
// as the angle nears 180, so useful angles stay below that.
float TanOfHalfFov(float degrees)
{
    return static_cast<float>(tan(static_cast<double>(degrees * 0.5f * kDegreesToRadians)));
}

}  // namespace

void FrustumPlanesPerspective(const Vec3& origin, const Vec3& forward, const Vec3& right, const Vec3& up,
                              float nearDistance, float farDistance, float fovX, float fovY, FrustumPlanes& out)
{
    // Plane distances are measured from the world origin, so the eye's own depth along forward is
    // added to both ranges. With eyeDepth 10 and nearDistance 4, a point is in front of the near
    // plane from depth 14 on.
    const float eyeDepth = Vec3Dot(origin, forward);
    out.planes[FRUSTUM_NEAR] = MakePlane(forward, eyeDepth + nearDistance);
    // Negating both normal and distance turns the test round: -forward . p >= -d is the same as
    // forward . p <= d.
    out.planes[FRUSTUM_FAR] = MakePlane(-forward, -(eyeDepth + farDistance));

    const float slopeX = TanOfHalfFov(fovX);
    const float slopeY = TanOfHalfFov(fovY);
    // With the offset from the eye split into depth and sideways parts, this plane keeps points
    // where depth * slopeX - sideways >= 0. At slope 1 and depth 10, that is up to 10 units to the
    // right. The left plane mirrors it, and the vertical pair does the same with slopeY.
    out.planes[FRUSTUM_RIGHT] = SidePlaneThroughEye(origin, forward, slopeX, -right);
    out.planes[FRUSTUM_LEFT] = SidePlaneThroughEye(origin, forward, slopeX, right);
    out.planes[FRUSTUM_TOP] = SidePlaneThroughEye(origin, forward, slopeY, -up);
    out.planes[FRUSTUM_BOTTOM] = SidePlaneThroughEye(origin, forward, slopeY, up);
}

void FrustumPlanesOrthographic(const Vec3& origin, const Vec3& forward, const Vec3& right, const Vec3& up,
                               float xMin, float xMax, float yMin, float yMax, float nearDistance,
                               float farDistance, FrustumPlanes& out)
{
    const float alongRight = Vec3Dot(origin, right);
    const float alongUp = Vec3Dot(origin, up);
    const float alongForward = Vec3Dot(origin, forward);
    // Upper limits use the negated axis and negated distance, lower limits the axis itself. With
    // alongRight 2 and xMax 5, this plane keeps points whose projection on right is at most 7.
    out.planes[FRUSTUM_RIGHT] = MakePlane(-right, -(alongRight + xMax));
    out.planes[FRUSTUM_LEFT] = MakePlane(right, alongRight + xMin);
    out.planes[FRUSTUM_TOP] = MakePlane(-up, -(alongUp + yMax));
    out.planes[FRUSTUM_BOTTOM] = MakePlane(up, alongUp + yMin);
    out.planes[FRUSTUM_NEAR] = MakePlane(forward, alongForward + nearDistance);
    out.planes[FRUSTUM_FAR] = MakePlane(-forward, -(alongForward + farDistance));
}

// --- Four-lane planes ----------------------------------------------------------------

SimdPlaneGroup& SimdPlaneGroupUpdateMasks(SimdPlaneGroup& group)
{
    const __m128 zero = _mm_setzero_ps();
    // -0.0f has just the sign bit set, so the and-not below clears the sign of each lane and
    // leaves its magnitude.
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 nx = LoadLanes(group.normalX), ny = LoadLanes(group.normalY), nz = LoadLanes(group.normalZ);
    group.negativeX = StoreLanes(_mm_cmplt_ps(nx, zero));
    group.negativeY = StoreLanes(_mm_cmplt_ps(ny, zero));
    group.negativeZ = StoreLanes(_mm_cmplt_ps(nz, zero));
    group.absX = StoreLanes(_mm_andnot_ps(signBit, nx));
    group.absY = StoreLanes(_mm_andnot_ps(signBit, ny));
    group.absZ = StoreLanes(_mm_andnot_ps(signBit, nz));
    return group;
}

Vec4 SimdPlaneGroupGetPlane(const SimdPlaneGroup& group, int lane)
{
    return Vec4(group.normalX[lane], group.normalY[lane], group.normalZ[lane], group.distance[lane]);
}

// The masks are recomputed for all four lanes, though one changed; the other three come out as
// before because their normals are untouched.
void SimdPlaneGroupSetPlane(SimdPlaneGroup& group, int lane, const Vec4& plane)
{
    group.normalX[lane] = plane.x;
    group.normalY[lane] = plane.y;
    group.normalZ[lane] = plane.z;
    group.distance[lane] = plane.w;
    SimdPlaneGroupUpdateMasks(group);
}

void SimdPlaneGroupSetFour(SimdPlaneGroup& group, const Vec4 planes[4])
{
    __m128 row0 = LoadLanes(planes[0]), row1 = LoadLanes(planes[1]);
    __m128 row2 = LoadLanes(planes[2]), row3 = LoadLanes(planes[3]);
    // Before the transpose each row is one plane; afterwards row0 holds the four x components,
    // row1 the y, row2 the z and row3 the distances.
    _MM_TRANSPOSE4_PS(row0, row1, row2, row3);
    group.normalX = StoreLanes(row0);
    group.normalY = StoreLanes(row1);
    group.normalZ = StoreLanes(row2);
    group.distance = StoreLanes(row3);
    SimdPlaneGroupUpdateMasks(group);
}

void SimdPlaneGroupSetTwo(SimdPlaneGroup& group, const Vec4& plane0, const Vec4& plane1)
{
    // A zero plane gives reach 0 against distance 0, and the strict less-than in the culling test
    // is then false, so the spare lanes never reject a box.
    const Vec4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    const Vec4 planes[4] = {plane0, plane1, zero, zero};
    SimdPlaneGroupSetFour(group, planes);
}

void SimdPlaneGroupGetFour(const SimdPlaneGroup& group, Vec4 out[4])
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = SimdPlaneGroupGetPlane(group, lane);
}

void SimdPlaneGroupGetTwo(const SimdPlaneGroup& group, Vec4 out[2])
{
    out[0] = SimdPlaneGroupGetPlane(group, 0);
    out[1] = SimdPlaneGroupGetPlane(group, 1);
}

Vec4 SimdFrustumGetPlane(const SimdFrustum& frustum, int plane)
{
    // Slot 5, the far plane, is lane 1 of group 1.
    return SimdPlaneGroupGetPlane(frustum.groups[plane / 4], plane % 4);
}

void SimdFrustumSetPlane(SimdFrustum& frustum, int plane, const Vec4& value)
{
    SimdPlaneGroupSetPlane(frustum.groups[plane / 4], plane % 4, value);
}

void SimdFrustumClear(SimdFrustum& frustum)
{
    // All-zero bytes are also the right masks and absolute values for zero normals, so no mask
    // update is needed.
    memset(&frustum, 0, sizeof(frustum));
}

void SimdFrustumSetPlanes(SimdFrustum& frustum, const FrustumPlanes& planes)
{
    // Passes the address of the first of four consecutive planes, so right, left, top and bottom
    // must stay adjacent and in this order in FrustumPlaneIndex; lane numbers follow from it.
    SimdPlaneGroupSetFour(frustum.groups[0], &planes.planes[FRUSTUM_RIGHT]);
    SimdPlaneGroupSetTwo(frustum.groups[1], planes.planes[FRUSTUM_NEAR], planes.planes[FRUSTUM_FAR]);
}

void SimdFrustumGetPlanes(const SimdFrustum& frustum, FrustumPlanes& out)
{
    SimdPlaneGroupGetFour(frustum.groups[0], &out.planes[FRUSTUM_RIGHT]);
    SimdPlaneGroupGetTwo(frustum.groups[1], &out.planes[FRUSTUM_NEAR]);
}

void SimdFrustumFromView(const Vec3& origin, const EulerAngles& angles, float nearDistance, float farDistance,
                         float fovX, float aspect, SimdFrustum& out)
{
    Vec3 forward, right, up;
    // The angles supply just the axes; the vertical field of view is derived from the horizontal
    // one and the aspect ratio.
    AnglesToAxes(angles, &forward, &right, &up);
    FrustumPlanes planes;
    FrustumPlanesPerspective(origin, forward, right, up, nearDistance, farDistance, fovX, FovXToFovY(fovX, aspect),
                             planes);
    SimdFrustumSetPlanes(out, planes);
}

namespace {

// Three corners of a face of the unit cube, ordered so that
// (c1 - c0) x (c2 - c0) points into the cube.
struct UnitCubeFace
{
    // Corner order sets the sign of the cross product. For the x = 1 face the edges are (0, 0, 1)
    // and (0, 1, 0), whose product is (-1, 0, 0), pointing inward.
    Vec3 corners[3];
};

// In plane order: x = 1, x = 0, y = 1, y = 0, z = 0 (near), z = 1 (far).
constexpr UnitCubeFace kUnitCubeFaces[FRUSTUM_PLANE_COUNT] = {
    {{Vec3(1, 0, 0), Vec3(1, 0, 1), Vec3(1, 1, 0)}},
    {{Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}},
    {{Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(0, 1, 1)}},
    {{Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)}},
    {{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}},
    {{Vec3(0, 0, 1), Vec3(0, 1, 1), Vec3(1, 0, 1)}},
};

// The plane is rebuilt from three mapped corners instead of transforming the original plane. A
// mirroring matrix would reverse the winding and so turn the normal outward. The three images must
// not fall on one line, or the cross product has no direction.
Vec4 MappedFacePlane(const Matrix4x4& m, const UnitCubeFace& face)
{
    Vec3 mapped[3];
    for (int i = 0; i < 3; ++i)
        Matrix4x4TransformPointProjective(m, face.corners[i], mapped[i]);
    Vec3 normal;
    Vec3Cross(mapped[1] - mapped[0], mapped[2] - mapped[0], normal);
    NormalizeVec3(normal);
    return MakePlane(normal, Vec3Dot(normal, mapped[0]));
}

}  // namespace

void SimdFrustumFromUnitCubeMatrix(const Matrix4x4& m, SimdFrustum& out)
{
    FrustumPlanes planes;
    for (int i = 0; i < FRUSTUM_PLANE_COUNT; ++i)
        planes.planes[i] = MappedFacePlane(m, kUnitCubeFaces[i]);
    SimdFrustumSetPlanes(out, planes);
}

// --- Culling -----------------------------------------------------------------------------

namespace {

// The shuffle needs its selector at compile time, hence the switch. Any lane other than 0 or 1
// yields z; the callers pass 0 to 2.
__m128 SplatLane(__m128 v, int lane)
{
    switch (lane)
    {
    case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    }
}

// True when any lane's reach along its plane normal falls short of the
// plane's distance.
bool AnyLaneBehind(__m128 reach, const SimdPlaneGroup& group)
{
    // The comparison is strict, so a box that just touches a plane is kept. A lane with a
    // not-a-number reach compares false and does not cull.
    return _mm_movemask_ps(_mm_cmplt_ps(reach, LoadLanes(group.distance))) != 0;
}

// The box corner farthest along each plane's normal: maxs where the normal
// component is not negative, mins where it is.
bool CullBoxLanes(const SimdFrustum& frustum, __m128 mins, __m128 maxs)
{
    const __m128 minX = SplatLane(mins, 0), minY = SplatLane(mins, 1), minZ = SplatLane(mins, 2);
    const __m128 maxX = SplatLane(maxs, 0), maxY = SplatLane(maxs, 1), maxZ = SplatLane(maxs, 2);
    for (const SimdPlaneGroup& group : frustum.groups)
    {
        // If the farthest corner is behind a plane, the whole box is. For normal (1, 0, 0),
        // distance 5 and x from -2 to 4, the reach is 4, so the box is culled. With normal (-1, 0,
        // 0) the mask selects -2 instead, giving reach 2.
        const __m128 cornerX = SelectLanes(LoadLanes(group.negativeX), minX, maxX);
        const __m128 cornerY = SelectLanes(LoadLanes(group.negativeY), minY, maxY);
        const __m128 cornerZ = SelectLanes(LoadLanes(group.negativeZ), minZ, maxZ);
        const __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(LoadLanes(group.normalX), cornerX),
                                                   _mm_mul_ps(LoadLanes(group.normalY), cornerY)),
                                        _mm_mul_ps(LoadLanes(group.normalZ), cornerZ));
        if (AnyLaneBehind(reach, group))
            return true;
    }
    return false;
}

// The same with the reach written as normal . centre + |normal| . extents.
bool CullCentreExtentsLanes(const SimdFrustum& frustum, __m128 centre, __m128 extents)
{
    const __m128 cX = SplatLane(centre, 0), cY = SplatLane(centre, 1), cZ = SplatLane(centre, 2);
    const __m128 eX = SplatLane(extents, 0), eY = SplatLane(extents, 1), eZ = SplatLane(extents, 2);
    for (const SimdPlaneGroup& group : frustum.groups)
    {
        const __m128 toCentre = _mm_add_ps(_mm_add_ps(_mm_mul_ps(LoadLanes(group.normalX), cX),
                                                      _mm_mul_ps(LoadLanes(group.normalY), cY)),
                                           _mm_mul_ps(LoadLanes(group.normalZ), cZ));
        // The absolute normal adds each extent in the direction that increases the reach, which
        // replaces the corner selection. The box from -2 to 4 has centre 1 and extent 3, giving
        // the same reach of 4. Extents must not be negative, or the reach comes out too short and
        // visible boxes are culled.
        const __m128 spread = _mm_add_ps(_mm_add_ps(_mm_mul_ps(LoadLanes(group.absX), eX),
                                                    _mm_mul_ps(LoadLanes(group.absY), eY)),
                                         _mm_mul_ps(LoadLanes(group.absZ), eZ));
        if (AnyLaneBehind(_mm_add_ps(toCentre, spread), group))
            return true;
    }
    return false;
}

}  // namespace

// Four floats are read from each vector, but w is never used, so it may hold anything.
bool SimdFrustumCullBox(const SimdFrustum& frustum, const Vec4& mins, const Vec4& maxs)
{
    return CullBoxLanes(frustum, _mm_loadu_ps(&mins.x), _mm_loadu_ps(&maxs.x));
}

// The aligned load faults on an address that is not a multiple of 16, so callers unsure of their
// storage need the unaligned variant.
bool SimdFrustumCullBoxAligned(const SimdFrustum& frustum, const Vec4& mins, const Vec4& maxs)
{
    return CullBoxLanes(frustum, _mm_load_ps(&mins.x), _mm_load_ps(&maxs.x));
}

bool SimdFrustumCullCentreExtents(const SimdFrustum& frustum, const Vec4& centre, const Vec4& extents)
{
    return CullCentreExtentsLanes(frustum, _mm_loadu_ps(&centre.x), _mm_loadu_ps(&extents.x));
}

// Both vectors must be 16-byte aligned here too; the result matches the unaligned variant.
bool SimdFrustumCullCentreExtentsAligned(const SimdFrustum& frustum, const Vec4& centre, const Vec4& extents)
{
    return CullCentreExtentsLanes(frustum, _mm_load_ps(&centre.x), _mm_load_ps(&extents.x));
}
