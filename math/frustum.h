// The six planes of a view frustum, their four-lane form and conservative
// box culling against it.
//
// A plane is a Vec4 with the normal in x, y, z and the distance d in w; a
// point p is inside (in front) when normal . p >= d. Frustum planes point
// inward.
#pragma once

#include "math/angles.h"
#include "math/matrix4x4.h"
#include "math/vector.h"

enum FrustumPlaneIndex
{
    FRUSTUM_RIGHT = 0,
    FRUSTUM_LEFT = 1,
    FRUSTUM_TOP = 2,
    FRUSTUM_BOTTOM = 3,
    FRUSTUM_NEAR = 4,
    FRUSTUM_FAR = 5,
    FRUSTUM_PLANE_COUNT = 6,
};

struct FrustumPlanes
{
    Vec4 planes[FRUSTUM_PLANE_COUNT];
};

// A perspective frustum from the eye o and the camera's unit axes; the fields
// of view are full angles in degrees. The side planes pass through the eye.
void FrustumPlanesPerspective(const Vec3& origin, const Vec3& forward, const Vec3& right, const Vec3& up,
                              float nearDistance, float farDistance, float fovX, float fovY, FrustumPlanes& out);
// The box of points whose offsets from the origin along right, up and
// forward lie within the given ranges.
void FrustumPlanesOrthographic(const Vec3& origin, const Vec3& forward, const Vec3& right, const Vec3& up,
                               float xMin, float xMax, float yMin, float yMax, float nearDistance,
                               float farDistance, FrustumPlanes& out);

// --- Four-lane planes ----------------------------------------------------------------

// Four planes in structure-of-arrays form: lane i of every row belongs to
// plane i. The mask rows hold all ones in lanes whose normal component is
// below 0; the absolute rows hold |normal component|. Both are derived from
// the normal rows by SimdPlaneGroupUpdateMasks.
struct alignas(16) SimdPlaneGroup
{
    Vec4 normalX, normalY, normalZ, distance;
    Vec4 negativeX, negativeY, negativeZ;
    Vec4 absX, absY, absZ;
};

static_assert(sizeof(SimdPlaneGroup) == 160, "ten rows of four lanes");

SimdPlaneGroup& SimdPlaneGroupUpdateMasks(SimdPlaneGroup& group);
Vec4 SimdPlaneGroupGetPlane(const SimdPlaneGroup& group, int lane);
void SimdPlaneGroupSetPlane(SimdPlaneGroup& group, int lane, const Vec4& plane);
void SimdPlaneGroupSetFour(SimdPlaneGroup& group, const Vec4 planes[4]);
// Planes into lanes 0 and 1; lanes 2 and 3 of every row become 0.
void SimdPlaneGroupSetTwo(SimdPlaneGroup& group, const Vec4& plane0, const Vec4& plane1);
void SimdPlaneGroupGetFour(const SimdPlaneGroup& group, Vec4 out[4]);
void SimdPlaneGroupGetTwo(const SimdPlaneGroup& group, Vec4 out[2]);

// Eight plane slots: group 0 holds planes 0-3, group 1 planes 4-7. Built from
// FrustumPlanes, the near and far planes sit in lanes 0 and 1 of group 1 and
// lanes 2 and 3 hold zero planes, which never cull anything.
struct SimdFrustum
{
    SimdPlaneGroup groups[2];
};

// Plane slots 0..7.
Vec4 SimdFrustumGetPlane(const SimdFrustum& frustum, int plane);
void SimdFrustumSetPlane(SimdFrustum& frustum, int plane, const Vec4& value);
// Every plane zero: nothing is culled.
void SimdFrustumClear(SimdFrustum& frustum);
void SimdFrustumSetPlanes(SimdFrustum& frustum, const FrustumPlanes& planes);
void SimdFrustumGetPlanes(const SimdFrustum& frustum, FrustumPlanes& out);
// The perspective frustum of a camera at origin looking along the angles.
void SimdFrustumFromView(const Vec3& origin, const EulerAngles& angles, float nearDistance, float farDistance,
                         float fovX, float aspect, SimdFrustum& out);
// The frustum that m maps the unit cube 0..1 onto: the images of x = 1, x = 0,
// y = 1, y = 0, z = 0 (near) and z = 1 (far). m must preserve orientation.
void SimdFrustumFromUnitCubeMatrix(const Matrix4x4& m, SimdFrustum& out);

// True when the box lies wholly behind at least one plane. Conservative: a
// box outside the frustum but not wholly behind any single plane is kept.
bool SimdFrustumCullBox(const SimdFrustum& frustum, const Vec4& mins, const Vec4& maxs);
// The same; mins and maxs lie on 16-byte boundaries.
bool SimdFrustumCullBoxAligned(const SimdFrustum& frustum, const Vec4& mins, const Vec4& maxs);
// The same test for a box given by its centre and half-extents.
bool SimdFrustumCullCentreExtents(const SimdFrustum& frustum, const Vec4& centre, const Vec4& extents);
bool SimdFrustumCullCentreExtentsAligned(const SimdFrustum& frustum, const Vec4& centre, const Vec4& extents);
