// Points and parameters of bilinear quads and parallelograms.
#include <math.h>

#include "math/collision.h"

namespace {

// A 2D vector in double precision, for the quad inversion.
struct Planar
{
    double x, y;
};

Planar Project(const Vec3& v, const int axes[2])
{
    return {v[axes[0]], v[axes[1]]};
}

Planar operator-(const Planar& a, const Planar& b)
{
    return {a.x - b.x, a.y - b.y};
}

Planar operator+(const Planar& a, const Planar& b)
{
    return {a.x + b.x, a.y + b.y};
}

Planar operator*(const Planar& a, double scale)
{
    return {a.x * scale, a.y * scale};
}

double Cross(const Planar& a, const Planar& b)
{
    return a.x * b.y - a.y * b.x;
}

double Dot(const Planar& a, const Planar& b)
{
    return a.x * b.x + a.y * b.y;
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

// The quad point is q0 + s*E + t*F + s*t*G in the projection plane, with
// E = q1 - q0, F = q3 - q0 and G = q0 - q1 + q2 - q3.
struct PlanarQuad
{
    Planar offset;  // the point minus q0
    Planar e, f, g;

    // s for a given t, by least squares along the edge direction at t;
    // kNoQuadParam when that direction vanishes.
    double SForT(double t) const
    {
        const Planar along = e + g * t;
        const double lengthSqr = Dot(along, along);
        if (lengthSqr < 1e-10)
            return kNoQuadParam;
        return Dot(offset - f * t, along) / lengthSqr;
    }
};

// Of the candidate roots, the one whose (s, t) lies on the quad, else the one
// nearest to it. False when there is none.
bool PickQuadRoot(const PlanarQuad& quad, const double* roots, int rootCount, double& s, double& t)
{
    double bestDistance = HUGE_VAL;
    for (int i = 0; i < rootCount; ++i)
    {
        const double candidateS = quad.SForT(roots[i]);
        const double distance = OutsideUnitRange(candidateS) + OutsideUnitRange(roots[i]);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            s = candidateS;
            t = roots[i];
        }
    }
    return bestDistance < HUGE_VAL;
}

// The roots of k2 t^2 + k1 t + k0 = 0 in the form that stays accurate as k2
// approaches 0 (where the quad becomes a trapezoid or a parallelogram and the
// equation linear). Returns their count.
int SolveQuadParamQuadratic(double k2, double k1, double k0, double roots[2])
{
    const double discriminant = k1 * k1 - 4.0 * k2 * k0;
    if (discriminant < 0.0)
        return 0;
    const double q = -0.5 * (k1 + copysign(sqrt(discriminant), k1));
    int count = 0;
    if (k2 != 0.0)
        roots[count++] = q / k2;
    if (q != 0.0)
        roots[count++] = k0 / q;
    return count;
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

int PointToQuadParams(const Vec3& p, const Vec3& q0, const Vec3& q1, const Vec3& q2, const Vec3& q3, float& s,
                      float& t)
{
    Vec3 normal;
    Vec3Cross(q2 - q0, q3 - q1, normal);
    int axes[2];
    PickProjectionAxes(normal, axes);

    const Planar origin = Project(q0, axes);
    PlanarQuad quad;
    quad.offset = Project(p, axes) - origin;
    quad.e = Project(q1, axes) - origin;
    quad.f = Project(q3, axes) - origin;
    quad.g = origin - Project(q1, axes) + Project(q2, axes) - Project(q3, axes);

    // Eliminating s from offset = s(e + t g) + t f leaves a quadratic in t.
    double roots[2];
    const double k2 = Cross(quad.g, quad.f);
    const double k1 = Cross(quad.e, quad.f) + Cross(quad.offset, quad.g);
    const double k0 = Cross(quad.offset, quad.e);
    const int rootCount = SolveQuadParamQuadratic(k2, k1, k0, roots);
    double bestS = kNoQuadParam, bestT = kNoQuadParam;
    if (!PickQuadRoot(quad, roots, rootCount, bestS, bestT))
    {
        s = t = kNoQuadParam;
        return QUAD_PARAMS_NO_SOLUTION;
    }
    s = static_cast<float>(bestS);
    t = static_cast<float>(bestT);
    return InUnitRange(bestS) && InUnitRange(bestT) ? QUAD_PARAMS_INSIDE : QUAD_PARAMS_OUTSIDE;
}
