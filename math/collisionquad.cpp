// Points and parameters of bilinear quads and parallelograms.
#include <math.h>

#include "math/collision.h"

namespace {

// Two opposite edges this close in direction, and in length, make the quad
// a parallelogram, whose parameters come straight from two line crossings.
constexpr float kParallelEdgeCosine = 0.99f;
constexpr float kParallelEdgeLengthBand = 0.1f;
// Line directions go to SolveLineLineClosest at this length; it normalises
// them again, so the scale leaves the answer as it is.
constexpr float kLineDirectionScale = 10.0f;
// A leading coefficient this near 0 makes the quadratic close to linear, and
// its roots unreliable: the quad is then taken as a parallelogram.
constexpr double kFlatLeadingCoefficient = 0.1;
// Below this the second parameter's division is not trusted.
constexpr double kMinParamDenominator = 1e-5;
// Closest points of two lines this near (squared, relative to the point's
// size) count as the same point: float rounding keeps meeting lines apart.
constexpr float kSamePointTolerance = 1e-8f;

// A 2D vector in double precision, for the quad inversion.
struct Planar
{
    double x, y;

    double operator[](int axis) const { return axis == 0 ? x : y; }
};

Planar Project(const Vec3& v, const int axes[2])
{
    return {v[axes[0]], v[axes[1]]};
}

Planar operator-(const Planar& a, const Planar& b)
{
    return {a.x - b.x, a.y - b.y};
}

double Cross(const Planar& a, const Planar& b)
{
    return a.x * b.y - a.y * b.x;
}

// How far a parameter lies outside 0..1.
double OutsideUnitRange(double value)
{
    return value < 0.0 ? -value : (value > 1.0 ? value - 1.0 : 0.0);
}

bool InUnitRange(double value)
{
    return value >= 0.0 && value <= 1.0;
}

int QuadParamsResultOf(double s, double t)
{
    return InUnitRange(s) && InUnitRange(t) ? QUAD_PARAMS_INSIDE : QUAD_PARAMS_OUTSIDE;
}

int NoQuadParams(float& s, float& t)
{
    s = t = kNoQuadParam;
    return QUAD_PARAMS_NO_SOLUTION;
}

// Opposite edges a and b (running the same way) nearly parallel and of
// nearly the same length.
bool IsParallelEdgePair(Vec3 a, Vec3 b)
{
    const float lengthA = NormalizeVec3(a);
    const float lengthB = NormalizeVec3(b);
    return Vec3Dot(a, b) > kParallelEdgeCosine && fabsf(lengthA - lengthB) < kParallelEdgeLengthBand;
}

// The quad point is q0 + s*E + t*F + s*t*G in the projection plane, with
// E = q1 - q0, F = q3 - q0 and G = q0 - q1 + q2 - q3.
struct PlanarQuad
{
    Planar offset;  // the point minus q0
    Planar e, f, g;

    // Eliminating s from offset = s(e + t g) + t f leaves
    // LeadingCoefficient() t^2 + LinearCoefficient() t + ConstantCoefficient() = 0.
    double LeadingCoefficient() const { return Cross(g, f); }
    double LinearCoefficient() const { return Cross(e, f) + Cross(offset, g); }
    double ConstantCoefficient() const { return Cross(offset, e); }

    // s for a given t, from the coordinate whose denominator is larger;
    // kNoQuadParam when both are too small.
    double SForT(double t) const
    {
        const double denominators[2] = {e.x + t * g.x, e.y + t * g.y};
        const int axis = fabs(denominators[0]) >= fabs(denominators[1]) ? 0 : 1;
        if (fabs(denominators[axis]) < kMinParamDenominator)
            return kNoQuadParam;
        return (offset[axis] - t * f[axis]) / denominators[axis];
    }
};

PlanarQuad ProjectQuad(const Vec3& p, const Vec3& q0, const Vec3& q1, const Vec3& q2, const Vec3& q3,
                       const int axes[2])
{
    const Planar origin = Project(q0, axes);
    PlanarQuad quad;
    quad.offset = Project(p, axes) - origin;
    quad.e = Project(q1, axes) - origin;
    quad.f = Project(q3, axes) - origin;
    const Planar opposite = Project(q2, axes) - origin;
    quad.g = {opposite.x - quad.e.x - quad.f.x, opposite.y - quad.e.y - quad.f.y};
    return quad;
}

// Of the two roots, the one whose (s, t) lies on the quad, else the one
// nearer to it; answers whether the pair lies on the quad.
bool PickQuadRoot(const PlanarQuad& quad, const double roots[2], double& s, double& t)
{
    double nearest = HUGE_VAL;
    for (int i = 0; i < 2; ++i)
    {
        const double candidateS = quad.SForT(roots[i]);
        const double distance = OutsideUnitRange(candidateS) + OutsideUnitRange(roots[i]);
        if (distance < nearest)
        {
            nearest = distance;
            s = candidateS;
            t = roots[i];
        }
    }
    return nearest == 0.0;
}

// The parallelogram through the midpoints of the quad's edges: its edges
// are the means of the opposite edges, its centre the quad's.
int QuadParamsFromMidpointParallelogram(const Vec3& p, const Vec3& q0, const Vec3& q1, const Vec3& q2,
                                        const Vec3& q3, float& s, float& t)
{
    const Vec3 sEdge = ((q1 - q0) + (q2 - q3)) * 0.5f;
    const Vec3 tEdge = ((q3 - q0) + (q2 - q1)) * 0.5f;
    const Vec3 centre = (q0 + q1 + q2 + q3) * 0.25f;
    const Vec3 origin = centre - (sEdge + tEdge) * 0.5f;
    return QuadParamsFromParallelEdges(p, origin, sEdge, tEdge, s, t);
}

}  // namespace

void QuadPointBilinear(const Vec3& q0, const Vec3& q1, const Vec3& q2, const Vec3& q3, float s, float t, Vec3& out)
{
    const Vec3 first = q0 + (q3 - q0) * t;
    const Vec3 second = q1 + (q2 - q1) * t;
    out = first + (second - first) * s;
}

void QuadPointBilinear2D(const float q0[2], const float q1[2], const float q2[2], const float q3[2], float s, float t,
                         float out[2])
{
    for (int axis = 0; axis < 2; ++axis)
    {
        const float first = q0[axis] + (q3[axis] - q0[axis]) * t;
        const float second = q1[axis] + (q2[axis] - q1[axis]) * t;
        out[axis] = first + (second - first) * s;
    }
}

void ParallelogramPoint(const Vec3& origin, const Vec3& a, const Vec3& b, float s, float t, Vec3& out)
{
    out = origin + (a - origin) * s + (b - origin) * t;
}

void ParallelogramPoint2D(const float origin[2], const float a[2], const float b[2], float s, float t, float out[2])
{
    for (int axis = 0; axis < 2; ++axis)
        out[axis] = origin[axis] + (a[axis] - origin[axis]) * s + (b[axis] - origin[axis]) * t;
}

void PickProjectionAxes(const Vec3& normal, int axes[2])
{
    const float x = fabsf(normal.x), y = fabsf(normal.y), z = fabsf(normal.z);
    if (x >= y && x >= z)
    {
        axes[0] = 1;
        axes[1] = 2;
    }
    else if (y >= z)
    {
        axes[0] = 0;
        axes[1] = 2;
    }
    else
    {
        axes[0] = 0;
        axes[1] = 1;
    }
}

bool SolveLineLineClosest(const Vec3& o1, const Vec3& d1, const Vec3& o2, const Vec3& d2, float& t, float& s)
{
    Vec3 u = d1, v = d2;
    NormalizeVec3(u);
    NormalizeVec3(v);
    const Vec3 normal = Vec3Cross(u, v);
    const float normalLengthSqr = Vec3LengthSqr(normal);
    if (normalLengthSqr == 0.0f)
    {
        t = s = 0.0f;
        return false;
    }
    // The closest points differ by a multiple of the common normal, which
    // drops out of both products.
    const Vec3 between = o2 - o1;
    t = Vec3Dot(Vec3Cross(between, v), normal) / normalLengthSqr;
    s = Vec3Dot(Vec3Cross(between, u), normal) / normalLengthSqr;
    const Vec3 onFirst = o1 + u * t;
    const Vec3 gap = onFirst - (o2 + v * s);
    return Vec3LengthSqr(gap) <= kSamePointTolerance * (1.0f + Vec3LengthSqr(onFirst));
}

int QuadParamsFromParallelEdges(const Vec3& p, const Vec3& origin, const Vec3& sEdge, const Vec3& tEdge, float& s,
                                float& t)
{
    Vec3 sDirection = sEdge, tDirection = tEdge;
    const float sLength = NormalizeVec3(sDirection);
    const float tLength = NormalizeVec3(tDirection);
    if (sLength == 0.0f || tLength == 0.0f || Vec3LengthSqr(Vec3Cross(sDirection, tDirection)) == 0.0f)
        return NoQuadParams(s, t);

    // The line through p along one edge meets the other edge's line at the
    // point's parameter on that edge, as a distance from the origin.
    float along = 0.0f, unused = 0.0f;
    SolveLineLineClosest(origin, sDirection * kLineDirectionScale, p, tDirection * kLineDirectionScale, along, unused);
    s = along / sLength;
    SolveLineLineClosest(origin, tDirection * kLineDirectionScale, p, sDirection * kLineDirectionScale, along, unused);
    t = along / tLength;
    return QuadParamsResultOf(s, t);
}

int PointToQuadParams(const Vec3& p, const Vec3& q0, const Vec3& q1, const Vec3& q2, const Vec3& q3, float& s,
                      float& t)
{
    if (IsParallelEdgePair(q1 - q0, q2 - q3))
        return QuadParamsFromParallelEdges(p, q0, q1 - q0, q3 - q0, s, t);
    if (IsParallelEdgePair(q3 - q0, q2 - q1))
        return QuadParamsFromParallelEdges(p, q0, q3 - q0, q1 - q0, t, s);

    Vec3 normal;
    Vec3Cross(q2 - q0, q3 - q1, normal);
    int axes[2];
    PickProjectionAxes(normal, axes);
    PlanarQuad quad = ProjectQuad(p, q0, q1, q2, q3, axes);
    // Swapping the two coordinates turns the signs of all three coefficients;
    // the roots below assume a positive leading one.
    if (quad.LeadingCoefficient() < 0.0)
    {
        const int swapped[2] = {axes[1], axes[0]};
        quad = ProjectQuad(p, q0, q1, q2, q3, swapped);
    }

    const double k2 = quad.LeadingCoefficient();
    if (fabs(k2) < kFlatLeadingCoefficient)
        return QuadParamsFromMidpointParallelogram(p, q0, q1, q2, q3, s, t);
    const double k1 = quad.LinearCoefficient();
    const double discriminant = k1 * k1 - 4.0 * k2 * quad.ConstantCoefficient();
    if (discriminant < 0.0)
        return NoQuadParams(s, t);

    const double root = sqrt(discriminant);
    const double roots[2] = {(-k1 - root) / (2.0 * k2), (-k1 + root) / (2.0 * k2)};
    double bestS = kNoQuadParam, bestT = kNoQuadParam;
    const bool onQuad = PickQuadRoot(quad, roots, bestS, bestT);
    s = static_cast<float>(bestS);
    t = static_cast<float>(bestT);
    return onQuad ? QUAD_PARAMS_INSIDE : QUAD_PARAMS_OUTSIDE;
}
