/*
 * Projects points onto lines and segments, and finds where two lines come closest. The queries are
 * layered: a parameter routine feeds a shared helper that clamps for segments, the squared
 * distances measure to the point it yields, and the plain distances take the root. The
 * two-dimensional set repeats this on pairs of floats. The four-lane versions run the same
 * projection without the check for short lines, and the two-line solver stands apart with limits
 * of its own.
 */
#include "math/closestpoint.h"

#include <math.h>

#include "math/simdlanes.h"

namespace {

float Dot2D(const float a[2], const float b[2])
{
    return a[0] * b[0] + a[1] * b[1];
}

float DistanceSquared2D(const float a[2], const float b[2])
{
    const float d[2] = {a[0] - b[0], a[1] - b[1]};
    return Dot2D(d, d);
}

float Clamp01(float t)
{
    // Not-a-number fails both comparisons and passes through unchanged.
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

void WriteIfGiven(float* destination, float value)
{
    if (destination)
        *destination = value;
}

bool AllComponentsTiny(const Vec3& v)
{
    return fabs(static_cast<double>(v.x)) < 1e-6 && fabs(static_cast<double>(v.y)) < 1e-6 &&
           fabs(static_cast<double>(v.z)) < 1e-6;
}

}  // namespace

// --- Three dimensions ---------------------------------------------------------------

float LineClosestPointParam(const Vec3& p, const Vec3& a, const Vec3& b, Vec3& direction)
{
    // Written before the length check, because ClosestPointOnLine multiplies it by the parameter
    // even when that is 0.
    direction = b - a;
    const float lengthSqr = Vec3LengthSqr(direction);
    // Guards the division. The limit is on the squared length, so lines shorter than about 0.0032
    // collapse to the point a.
    if (lengthSqr < kDegenerateLineLengthSqr)
        return 0.0f;
    // The projection of p - a on the direction, in units of the whole line: for a = (0, 0, 0), b =
    // (10, 0, 0) and p = (3, 4, 0) it is 30 / 100 = 0.3.
    return (Vec3Dot(p, direction) - Vec3Dot(a, direction)) / lengthSqr;
}

namespace {

// Serves both the line and the segment queries. With a = (0, 0, 0), b = (10, 0, 0) and p = (12, 5,
// 0) the parameter is 1.2: the line gives (12, 0, 0), the segment clamps to 1 and gives (10, 0,
// 0).
void ClosestPointOnLine(const Vec3& p, const Vec3& a, const Vec3& b, bool withinSegment, Vec3& out, float* t)
{
    Vec3 direction;
    float param = LineClosestPointParam(p, a, b, direction);
    if (withinSegment)
        param = Clamp01(param);
    // Stored after the clamp so that the reported parameter and the point always agree.
    WriteIfGiven(t, param);
    out = a + direction * param;
}

void ClosestPointOnLine2D(const float p[2], const float a[2], const float b[2], bool withinSegment, float out[2],
                          float* t)
{
    float direction[2];
    float param = LineClosestPointParam2D(p, a, b, direction);
    if (withinSegment)
        param = Clamp01(param);
    WriteIfGiven(t, param);
    out[0] = a[0] + direction[0] * param;
    out[1] = a[1] + direction[1] * param;
}

}  // namespace

void LineClosestPoint(const Vec3& p, const Vec3& a, const Vec3& b, Vec3& out, float* t)
{
    ClosestPointOnLine(p, a, b, false, out, t);
}

float LineDistance(const Vec3& p, const Vec3& a, const Vec3& b, float* t)
{
    return sqrtf(LineDistanceSquared(p, a, b, t));
}

// For a degenerate line the closest point is a, so this becomes the squared distance from p to a.
float LineDistanceSquared(const Vec3& p, const Vec3& a, const Vec3& b, float* t)
{
    Vec3 closest;
    LineClosestPoint(p, a, b, closest, t);
    return Vec3LengthSqr(p - closest);
}

void SegmentClosestPoint(const Vec3& p, const Vec3& a, const Vec3& b, Vec3& out, float* t)
{
    ClosestPointOnLine(p, a, b, true, out, t);
}

float SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b, float* t)
{
    return sqrtf(SegmentDistanceSquared(p, a, b, t));
}

// Past an end this measures to that end: for the segment (0, 0, 0) to (10, 0, 0) and p = (12, 5,
// 0) it gives 4 + 25 = 29, where the line form gives 25.
float SegmentDistanceSquared(const Vec3& p, const Vec3& a, const Vec3& b, float* t)
{
    Vec3 closest;
    SegmentClosestPoint(p, a, b, closest, t);
    return Vec3LengthSqr(p - closest);
}

// --- Two dimensions -------------------------------------------------------------------

float LineClosestPointParam2D(const float p[2], const float a[2], const float b[2], float direction[2])
{
    direction[0] = b[0] - a[0];
    direction[1] = b[1] - a[1];
    const float lengthSqr = Dot2D(direction, direction);
    // Uses the same limit as the three-dimensional form, so both treat the same short lengths as a
    // point.
    if (lengthSqr < kDegenerateLineLengthSqr)
        return 0.0f;
    return (Dot2D(p, direction) - Dot2D(a, direction)) / lengthSqr;
}

void LineClosestPoint2D(const float p[2], const float a[2], const float b[2], float out[2], float* t)
{
    ClosestPointOnLine2D(p, a, b, false, out, t);
}

float LineDistance2D(const float p[2], const float a[2], const float b[2], float* t)
{
    return sqrtf(LineDistanceSquared2D(p, a, b, t));
}

float LineDistanceSquared2D(const float p[2], const float a[2], const float b[2], float* t)
{
    float closest[2];
    LineClosestPoint2D(p, a, b, closest, t);
    return DistanceSquared2D(p, closest);
}

void SegmentClosestPoint2D(const float p[2], const float a[2], const float b[2], float out[2], float* t)
{
    ClosestPointOnLine2D(p, a, b, true, out, t);
}

float SegmentDistance2D(const float p[2], const float a[2], const float b[2], float* t)
{
    return sqrtf(SegmentDistanceSquared2D(p, a, b, t));
}

float SegmentDistanceSquared2D(const float p[2], const float a[2], const float b[2], float* t)
{
    float closest[2];
    SegmentClosestPoint2D(p, a, b, closest, t);
    return DistanceSquared2D(p, closest);
}

// --- Two lines -----------------------------------------------------------------------------

bool LineLineClosestPoints(const Vec3& a1, const Vec3& a2, const Vec3& b1, const Vec3& b2, Vec3* pointOnA,
                           Vec3* pointOnB, float& ta, float& tb)
{
    // The names cross over: e is the direction of line b and f that of line a.
    const Vec3 e = b2 - b1;
    const Vec3 f = a2 - a1;
    if (AllComponentsTiny(e) || AllComponentsTiny(f))
        return false;

    const float ee = Vec3Dot(e, e);
    const float ef = Vec3Dot(e, f);
    const float ff = Vec3Dot(f, f);
    // Equals the product of both squared lengths and the squared sine of the angle between the
    // lines, so it falls to 0 as they become parallel. For unit directions the limit below is
    // reached at a sine of about 0.001.
    const float denominator = ff * ee - ef * ef;
    if (fabs(static_cast<double>(denominator)) < 1e-6)
        return false;

    const Vec3 w = a1 - b1;
    const float we = Vec3Dot(w, e);
    const float wf = Vec3Dot(w, f);
    // Solves for the connecting line being perpendicular to both directions. For a from (0, 0, 0)
    // to (2, 0, 0) and b from (1, 1, 1) to (1, 3, 1), ta = 8 / 16 = 0.5 and tb = -2 / 4 = -0.5,
    // giving (1, 0, 0) and (1, 0, 1). Neither parameter is clamped, and tb depends on ta, so the
    // order matters.
    ta = (we * ef - wf * ee) / denominator;
    tb = (we + ef * ta) / ee;
    if (pointOnA && pointOnB)
    {
        *pointOnA = a1 + f * ta;
        *pointOnB = b1 + e * tb;
    }
    return true;
}

// --- Four lanes ----------------------------------------------------------------------------

namespace {

// Four vectors at once: each register holds one component for all four lanes, so lane i of x, y
// and z together is vector i.
struct Lanes3
{
    __m128 x, y, z;
};

Lanes3 Load(const Vec3Lanes& v)
{
    // Aligned loads, which rely on the 16-byte alignment that Vec3Lanes declares.
    return {_mm_load_ps(&v.x.x), _mm_load_ps(&v.y.x), _mm_load_ps(&v.z.x)};
}

void Store(const Lanes3& v, Vec3Lanes& out)
{
    _mm_store_ps(&out.x.x, v.x);
    _mm_store_ps(&out.y.x, v.y);
    _mm_store_ps(&out.z.x, v.z);
}

__m128 Dot(const Lanes3& a, const Lanes3& b)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

// The parameters of the four lines, and their directions.
__m128 ParamLanes(const Vec3Lanes& points, const Vec3Lanes& starts, const Vec3Lanes& ends, Lanes3& direction,
                  Lanes3& start)
{
    // All inputs are in registers before the callers store anything, so an output may be the same
    // object as an input.
    const Lanes3 p = Load(points);
    const Lanes3 end = Load(ends);
    start = Load(starts);
    direction = {_mm_sub_ps(end.x, start.x), _mm_sub_ps(end.y, start.y), _mm_sub_ps(end.z, start.z)};
    // The division runs on all lanes without a branch; a line of zero length divides 0 by 0 in its
    // own lane and leaves the other three unaffected.
    return _mm_div_ps(_mm_sub_ps(Dot(p, direction), Dot(start, direction)), Dot(direction, direction));
}

}  // namespace

Vec4 LineClosestPointParamSimd(const Vec3Lanes& points, const Vec3Lanes& starts, const Vec3Lanes& ends,
                               Vec3Lanes& directions)
{
    Lanes3 direction, start;
    const __m128 t = ParamLanes(points, starts, ends, direction, start);
    Store(direction, directions);
    return StoreLanes(t);
}

Vec4 LineClosestPointSimd(const Vec3Lanes& points, const Vec3Lanes& starts, const Vec3Lanes& ends,
                          Vec3Lanes& closest, Vec4* parameters)
{
    Lanes3 direction, start;
    const __m128 t = ParamLanes(points, starts, ends, direction, start);
    // The parameters are not clamped, so a point may lie beyond either end.
    const Lanes3 point = {_mm_add_ps(start.x, _mm_mul_ps(direction.x, t)),
                          _mm_add_ps(start.y, _mm_mul_ps(direction.y, t)),
                          _mm_add_ps(start.z, _mm_mul_ps(direction.z, t))};
    Store(point, closest);
    const Vec4 result = StoreLanes(t);
    if (parameters)
        *parameters = result;
    return result;
}
