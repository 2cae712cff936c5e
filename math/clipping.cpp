/*
 * Cuts segments and convex polygons down to the part in front of a plane, and builds the square on
 * a plane that such cutting can start from. The three polygon entry points only pack the plane and
 * hand it to one template, which classifies the points first and walks the edges only when some
 * lie in front and some behind. Both square builders derive two in-plane axes from the normal and
 * share one corner order. Normals are taken to be unit length; nothing here normalises them.
 */
#include "math/clipping.h"

#include <math.h>

#include "math/mathlib_init.h"
#include "math/simdlanes.h"

// --- Segments ---------------------------------------------------------------------------

void ClipSegmentAgainstPlane(const Vec3& normal, const Vec3& planePoint, Vec3& a, Vec3& b, float offset)
{
    // The signs of the two distances choose the case and their ratio places the cut: with sideA =
    // 3 and sideB = -1 the new b lies 3/4 of the way from a to b.
    const float sideA = Vec3Dot(normal, a - planePoint) + offset;
    const float sideB = Vec3Dot(normal, b - planePoint) + offset;
    if (sideA >= 0.0f && sideB >= 0.0f)
        return;
    if (sideA >= 0.0f)
    {
        // sideB is negative here, so the divisor is above zero. With sideA = 0 the factor is 0 and
        // the segment shrinks to the point a.
        b = a + (b - a) * (sideA / (sideA - sideB));
    }
    else if (sideB >= 0.0f)
    {
        a = b + (a - b) * (sideB / (sideB - sideA));
    }
    else
    {
        a = g_InvalidVector;
        b = g_InvalidVector;
    }
}

// --- Base squares --------------------------------------------------------------------------

namespace {

// The four corners P + U - S, P + U + S, P - U + S, P - U - S.
void WriteSquare(Vec3 out[4], const Vec3& centre, const Vec3& up, const Vec3& side)
{
    out[0] = centre + up - side;
    out[1] = centre + up + side;
    out[2] = centre - up + side;
    out[3] = centre - up - side;
}

// Axis of the largest absolute component, the first on a tie; -1 when every
// component is not-a-number.
int DominantAxis(const Vec3& v)
{
    int axis = -1;
    // Any magnitude, even 0, beats this negative start, while a comparison with not-a-number fails
    // and leaves axis alone.
    double largest = -16384.0;
    for (int i = 0; i < 3; ++i)
    {
        const double magnitude = fabs(static_cast<double>(v[i]));
        if (magnitude > largest)
        {
            largest = magnitude;
            axis = i;
        }
    }
    return axis;
}

// 1 / sqrt(x) from the processor's estimate refined by one Newton step.
float RefinedInverseSqrt(float x)
{
    // x must be above zero: at 0 the estimate is infinite and the Newton step turns it into
    // not-a-number, so the caller branches off tiny lengths first.
    const float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return 0.5f * estimate * (3.0f - x * estimate * estimate);
}

}  // namespace

// Flattens a seed axis into the plane and gets the second axis from a cross product. For normal
// (0, 0, 1), distance 5 and half size 10 the seed is +x, and the corners lie at x and y = +-10
// with z = 5.
int PlaneBaseQuad(Vec3 out[4], const Vec3& normal, float distance, float halfSize)
{
    const int axis = DominantAxis(normal);
    if (axis < 0)
        return 0;

    // Any axis far from the normal will do as the square's up direction.
    Vec3 up = axis == 2 ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    // Taking away the part along the normal leaves the in-plane part: for normal (0.6, 0, 0.8) the
    // seed (1, 0, 0) becomes (0.64, 0, -0.48), whose length is 0.8, so it must be normalised
    // before scaling by halfSize.
    up -= normal * Vec3Dot(normal, up);
    NormalizeVec3(up);
    Vec3 side;
    Vec3Cross(up, normal, side);

    WriteSquare(out, normal * distance, up * halfSize, side * halfSize);
    return 4;
}

Vec4* PlaneBaseQuadSimd(Vec4 out[4], const Vec4& plane, float halfSize)
{
    const Vec3 normal(plane.x, plane.y, plane.z);
    const float absZ = fabsf(normal.z);
    const float largest = fmaxf(fmaxf(fabsf(normal.x), fabsf(normal.y)), absZ);

    // Comparing z with the maximum lets z win a tie: normal (0.7071, 0, 0.7071) seeds with +x
    // here, while DominantAxis reports x and makes PlaneBaseQuad seed with +z.
    Vec3 up = absZ == largest ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    up -= normal * Vec3Dot(normal, up);
    const float lengthSqr = Vec3LengthSqr(up);
    // A zero up makes side zero as well, so all four corners then fall on the centre point.
    if (lengthSqr <= kNormalizeEpsilon)
        up = Vec3(0, 0, 0);
    else
        up *= RefinedInverseSqrt(lengthSqr);
    Vec3 side;
    Vec3Cross(up, normal, side);

    Vec3 corners[4];
    WriteSquare(corners, normal * plane.w, up * halfSize, side * halfSize);
    for (int i = 0; i < 4; ++i)
        _mm_store_ps(&out[i].x, _mm_setr_ps(corners[i].x, corners[i].y, corners[i].z, 0.0f));
    return out;
}

// --- Polygons --------------------------------------------------------------------------------

namespace {

enum class PlaneSide
{
    Front,
    Back,
    On,
};

// One polygon clipper for the three point forms. A point has Lanes
// components of type Scalar; the first three are its position. With
// ExactDistance, a new point takes +-distance on every lane whose normal
// entry is exactly +-1, so that clipping by an axis plane lands exactly on it.
template <int Lanes, bool ExactDistance, class Scalar, class Point>
class PolygonClipper
{
public:
    // normal has Lanes entries.
    PolygonClipper(const Scalar* normal, Scalar distance, Scalar epsilon)
        : m_Normal(normal), m_Distance(distance), m_Epsilon(epsilon)
    {
    }

    // Clipping the square (0,0), (4,0), (4,4), (0,4) by normal (1,0,0) at distance 1 gives
    // distances -1, 3, 3, -1 and writes (1,0), (4,0), (4,4), (1,4). out must not overlap points: a
    // crossing can be written over a point that a later edge still reads.
    int Clip(const Point* points, int count, Point* out) const
    {
        int fronts = 0, backs = 0;
        for (int i = 0; i < count; ++i)
        {
            const PlaneSide side = SideOf(DistanceTo(points[i]));
            fronts += side == PlaneSide::Front;
            backs += side == PlaneSide::Back;
        }
        // An empty polygon also leaves here, before points[0] is read below.
        if (fronts == 0)
            return 0;
        if (backs == 0)
        {
            for (int i = 0; i < count; ++i)
                CopyPoint(points[i], out[i]);
            return count;
        }

        int written = 0;
        Scalar dot = DistanceTo(points[0]);
        for (int i = 0; i < count; ++i)
        {
            const Point& next = points[i + 1 < count ? i + 1 : 0];
            const Scalar nextDot = DistanceTo(next);
            const PlaneSide side = SideOf(dot);
            const PlaneSide nextSide = SideOf(nextDot);
            if (side != PlaneSide::Back)
                CopyPoint(points[i], out[written++]);
            // An end that is On is copied as a point itself, so a crossing there would duplicate
            // it. Front against Back also keeps the divisor in WriteCrossing away from zero.
            if (side != PlaneSide::On && nextSide != PlaneSide::On && nextSide != side)
                WriteCrossing(points[i], dot, next, nextDot, out[written++]);
            dot = nextDot;
        }
        return written;
    }

private:
    Scalar DistanceTo(const Point& p) const
    {
        return m_Normal[0] * p[0] + m_Normal[1] * p[1] + m_Normal[2] * p[2] - m_Distance;
    }

    PlaneSide SideOf(Scalar dot) const
    {
        // Both comparisons are strict, so a distance of exactly epsilon counts as On.
        if (dot > m_Epsilon)
            return PlaneSide::Front;
        if (dot < -m_Epsilon)
            return PlaneSide::Back;
        return PlaneSide::On;
    }

    static void CopyPoint(const Point& from, Point& to)
    {
        // Copied lane by lane because the double form's Point is an array, which cannot be
        // assigned whole.
        for (int k = 0; k < Lanes; ++k)
            to[k] = from[k];
    }

    void WriteCrossing(const Point& a, Scalar dotA, const Point& b, Scalar dotB, Point& out) const
    {
        const Scalar t = dotA / (dotA - dotB);
        for (int k = 0; k < Lanes; ++k)
        {
            // Interpolation could round slightly off an axis plane. For normal (-1, 0, 0) and
            // distance 5 the plane is x = -5, hence the negated distance in the second case.
            if (ExactDistance && m_Normal[k] == Scalar(1))
                out[k] = m_Distance;
            else if (ExactDistance && m_Normal[k] == Scalar(-1))
                out[k] = -m_Distance;
            else
                out[k] = a[k] + t * (b[k] - a[k]);
        }
    }

    // Borrowed, not copied: the caller's array must outlive the clipper.
    const Scalar* m_Normal;
    Scalar m_Distance;
    Scalar m_Epsilon;
};

}  // namespace

int ClipPolygonByPlane(const Vec3* points, int count, Vec3* out, const Vec3& normal, float distance, float epsilon)
{
    const float normalLanes[3] = {normal.x, normal.y, normal.z};
    const PolygonClipper<3, true, float, Vec3> clipper(normalLanes, distance, epsilon);
    return clipper.Clip(points, count, out);
}

int ClipPolygonByPlaneSimd(const Vec4* points, int count, Vec4* out, const Vec4& plane, float epsilon)
{
    // The clipper compares one normal entry per lane, so the four-lane form needs a fourth entry
    // even though DistanceTo reads three.
    const float planeLanes[4] = {plane.x, plane.y, plane.z, plane.w};
    const PolygonClipper<4, true, float, Vec4> clipper(planeLanes, plane.w, epsilon);
    return clipper.Clip(points, count, out);
}

int ClipPolygonByPlaneDouble(const double (*points)[3], int count, double (*out)[3], const double normal[3],
                             double distance, double epsilon)
{
    const PolygonClipper<3, false, double, double[3]> clipper(normal, distance, epsilon);
    return clipper.Clip(points, count, out);
}
