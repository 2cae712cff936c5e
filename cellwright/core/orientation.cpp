#include "cellwright/core/orientation.h"

#include <math.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/voxelchamber.h"
#include "math/trig.h"

using namespace editorvector_detail;

namespace {

// What the angles of a frame are computed from, taken from integer or float
// axes. The negations and the roll denominator are formed in the axes' own
// type, so an integer zero stays a positive zero.
struct FrameTerms
{
    float forwardX, forwardY, negatedForwardZ;
    float leftY, negatedLeftX, leftZ;
    float rollDenominator;  // left.y * forward.x - left.x * forward.y
};

// Pitch, yaw, roll in degrees.
QVector3D AnglesFromFrameTerms(const FrameTerms& t)
{
    const float horizontal = sqrtf(t.forwardX * t.forwardX + t.forwardY * t.forwardY);
    const float pitch = atan2f(t.negatedForwardZ, horizontal);
    float yaw, roll;
    if (horizontal > 0.001f)
    {
        yaw = atan2f(t.forwardY, t.forwardX);
        roll = atan2f(t.leftZ, t.rollDenominator);
    }
    else
    {
        // Forward points straight up or down: the left axis carries the yaw.
        yaw = atan2f(t.negatedLeftX, t.leftY);
        roll = 0.0f;
    }
    return QVector3D(pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, roll * kRadiansToDegrees);
}

float DotWithFloats(const IntVector3D& a, const QVector3D& b)
{
    return float(a.x) * b.x + float(a.y) * b.y + float(a.z) * b.z;
}

// Whole voxel steps to reach a distance along an axis: rounded down, and one
// fewer when the distance ends on (or within 0.01 past) a voxel boundary.
int StepsWithinDistance(float distance)
{
    const float whole = floorf(distance);
    int steps = RoundHalfAwayFromZero(whole);
    if (distance - whole <= 0.01f)
        --steps;
    return steps;
}

}  // namespace

// ---- Orientations and axes ----------------------------------------------------------

int OrientationFromNormal(const IntVector3D& normal)
{
    if (normal.x == 1)
        return 0;
    if (normal.x == -1)
        return 3;
    if (normal.y == 1)
        return 1;
    if (normal.y == -1)
        return 4;
    if (normal.z == 1)
        return 2;
    if (normal.z == -1)
        return 5;
    return -1;
}

int OppositeOrientation(int orientation) { return (orientation + 3) % 6; }

void GetOrientationAxes(int orientation, IntVector3D& u, IntVector3D& v)
{
    static const IntVector3D kAxes[kOrientationCount][2] = {
        {IntVector3D(0, 1, 0), IntVector3D(0, 0, 1)},   // +x
        {IntVector3D(-1, 0, 0), IntVector3D(0, 0, 1)},  // +y
        {IntVector3D(1, 0, 0), IntVector3D(0, 1, 0)},   // +z
        {IntVector3D(0, -1, 0), IntVector3D(0, 0, 1)},  // -x
        {IntVector3D(1, 0, 0), IntVector3D(0, 0, 1)},   // -y
        {IntVector3D(1, 0, 0), IntVector3D(0, -1, 0)},  // -z
    };
    if (orientation < 0 || orientation >= kOrientationCount)
        return;
    u = kAxes[orientation][0];
    v = kAxes[orientation][1];
}

bool IsPositiveAxis(const IntVector3D& axis) { return WrapAdd(WrapAdd(axis.x, axis.y), axis.z) > 0; }

bool IsPositiveAxisFloat(const QVector3D& axis) { return axis.x + axis.y + axis.z > 0.0f; }

IntVector3D AbsAxis(const IntVector3D& axis) { return IsPositiveAxis(axis) ? axis : -axis; }

IntVector3D SignOf(const IntVector3D& v)
{
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    return IntVector3D(sign(v.x), sign(v.y), sign(v.z));
}

void BuildMatrixFromAxes(const IntVector3D& forward, const IntVector3D& up, Matrix3x4& out)
{
    Matrix3x4SetColumn(ToQVector3D(forward), 0, out);
    Matrix3x4SetColumn(ToQVector3D(up.Cross(forward)), 1, out);
    Matrix3x4SetColumn(ToQVector3D(up), 2, out);
}

Matrix3x4 RotationFromAxes(const IntVector3D& forward, const IntVector3D& up)
{
    Matrix3x4 rotation;
    BuildMatrixFromAxes(forward, up, rotation);
    rotation[0][3] = rotation[1][3] = rotation[2][3] = 0.0f;
    return rotation;
}

// ---- Angles ----------------------------------------------------------------------

namespace {

// Multiples of a right angle up to this many degrees take the exact path:
// the general path's sines of them lie within a hundredth of the exact ones,
// far inside its rounding to whole numbers.
constexpr int kMostExactRightAngle = 90 * 11112;  // a little over a million

// The frame of the sines and cosines of pitch, yaw and roll: whole numbers
// for right angles, floats rounded half away from zero otherwise.
template <class Number>
void AxesFromSines(Number sp, Number cp, Number sy, Number cy, Number sr, Number cr, IntVector3D* forward,
                   IntVector3D* right, IntVector3D* up)
{
    if (forward)
        *forward = IntVector3D(cp * cy, cp * sy, -sp);
    if (right)
        *right = IntVector3D(-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp);
    if (up)
        *up = IntVector3D(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

// The sine and cosine of degrees when it is a multiple of 90 within the bound.
bool RightAngleSineCosine(int degrees, int& sine, int& cosine)
{
    if (degrees % 90 != 0 || degrees > kMostExactRightAngle || degrees < -kMostExactRightAngle)
        return false;
    static const int kSines[4] = {0, 1, 0, -1};
    const int quarter = (degrees / 90) & 3;  // a quarter turn count mod 4, also for negative angles
    sine = kSines[quarter];
    cosine = kSines[(quarter + 1) & 3];
    return true;
}

}  // namespace

void AnglesToIntAxes(const IntVector3D& angles, IntVector3D* forward, IntVector3D* right, IntVector3D* up)
{
    // Items stand square to the walls: their angles' exact sines make every
    // product a whole number, where the general path takes six sines and
    // cosines and rounds nine floats.
    int sp, cp, sy, cy, sr, cr;
    if (!RightAngleSineCosine(angles.x, sp, cp) || !RightAngleSineCosine(angles.y, sy, cy) ||
        !RightAngleSineCosine(angles.z, sr, cr))
    {
        orientation_detail::AnglesToIntAxesBySines(angles, forward, right, up);
        return;
    }
    AxesFromSines(sp, cp, sy, cy, sr, cr, forward, right, up);
}

void orientation_detail::AnglesToIntAxesBySines(const IntVector3D& angles, IntVector3D* forward, IntVector3D* right,
                                                IntVector3D* up)
{
    const float pitch = float(angles.x) * kDegreesToRadians;
    const float yaw = float(angles.y) * kDegreesToRadians;
    const float roll = float(angles.z) * kDegreesToRadians;
    const float sp = sinf(pitch), cp = cosf(pitch);
    const float sy = sinf(yaw), cy = cosf(yaw);
    const float sr = sinf(roll), cr = cosf(roll);
    AxesFromSines(sp, cp, sy, cy, sr, cr, forward, right, up);
}

void IntAxesToAngles(const IntVector3D& forward, const IntVector3D& up, IntVector3D& angles)
{
    const IntVector3D left = up.Cross(forward);
    const int rollDenominator = WrapSub(WrapMul(left.y, forward.x), WrapMul(left.x, forward.y));
    const FrameTerms terms = {float(forward.x), float(forward.y), float(WrapSub(0, forward.z)),
                              float(left.y),    float(WrapSub(0, left.x)), float(left.z),
                              float(rollDenominator)};
    angles = RoundToIntVector3D(AnglesFromFrameTerms(terms));
}

void AxesToAngles(const QVector3D& forward, const QVector3D& up, QVector3D& angles)
{
    Vec3 left;
    Vec3Cross(up, forward, left);
    const FrameTerms terms = {forward.x, forward.y, -forward.z, left.y, -left.x, left.z,
                              left.y * forward.x - left.x * forward.y};
    angles = AnglesFromFrameTerms(terms);
}

float ScaleFovByAspect(float fovDegrees, float aspect)
{
    return 2.0f * atanf(tanf(fovDegrees * kDegreesToRadians * 0.5f) * aspect) * kRadiansToDegrees;
}

// ---- Voxels and faces ----------------------------------------------------------------

QVector3D VoxelCenterFromCorner(const QVector3D& corner)
{
    return QVector3D(corner.x + 0.5f, corner.y + 0.5f, corner.z + 0.5f);
}

QVector3D VoxelCenter(const IntVector3D& voxel) { return VoxelCenterFromCorner(ToQVector3D(voxel)); }

QVector3D VoxelFaceCenter(const IntVector3D& voxel, const IntVector3D& normal)
{
    const QVector3D center = VoxelCenter(voxel);
    return QVector3D(center.x - float(normal.x) * 0.5f, center.y - float(normal.y) * 0.5f,
                     center.z - float(normal.z) * 0.5f);
}

QVector3D VoxelFaceCenterForOrientation(const IntVector3D& voxel, int orientation)
{
    return VoxelFaceCenter(voxel, g_OrientationNormals[orientation]);
}

IntVector3D SurfacePointToVoxel(const QVector3D& point, int orientation)
{
    IntVector3D voxel = FloorToIntVector3D(point);
    const IntVector3D& normal = g_OrientationNormals[orientation];
    if (!IsPositiveAxis(normal))
        voxel += normal;
    return voxel;
}

bool FindOpenCellAlongLine(const IntVector3D& start, const IntVector3D& offset, const IntVector3D& step,
                           IntVector3D& out)
{
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    IntVector3D ahead, behind;  // cursors moving toward +step and -step
    IntVector3D result = start;
    bool searching = true;
    while (searching && !(chamber.IsSolid(start + ahead) && chamber.IsSolid(start + behind)))
    {
        if (chamber.IsSolid(start + ahead + offset))
            ahead += step;
        else
        {
            result = start + ahead + offset;
            searching = false;
        }
        // Checked second, so that on a tie the cell toward -step wins.
        if (chamber.IsSolid(start + behind + offset))
            behind -= step;
        else
        {
            result = start + behind + offset;
            searching = false;
        }
        // Without a step the cursors never move: a second look would see the same.
        if (step.IsZero())
            break;
    }
    out = result;
    return !searching;
}

void CollectVoxelsBehindSurfaceRect(const QVector3D& start, const QVector3D& end, int orientation,
                                    CUtlDynArray<IntVector3D>& voxels)
{
    IntVector3D u, v;
    GetOrientationAxes(orientation, u, v);
    u = AbsAxis(u);
    v = AbsAxis(v);

    const IntVector3D first = SurfacePointToVoxel(start, orientation);
    const QVector3D toEnd(end.x - float(first.x), end.y - float(first.y), end.z - float(first.z));
    const IntVector3D last = first + u * StepsWithinDistance(DotWithFloats(u, toEnd)) +
                             v * StepsWithinDistance(DotWithFloats(v, toEnd));

    const IntVector3D& normal = g_OrientationNormals[orientation];
    for (int x = first.x; x <= last.x; ++x)
        for (int y = first.y; y <= last.y; ++y)
            for (int z = first.z; z <= last.z; ++z)
                voxels.AddToTail(IntVector3D(x, y, z) - normal);
}
