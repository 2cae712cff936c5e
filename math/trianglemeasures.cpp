/*
 * Derives planes, areas, volumes and texture directions from the edges leaving corner a, so the
 * results depend on differences between corners, apart from the plane distance.
 */
#include "math/trianglemeasures.h"

#include <math.h>

void PlaneThroughPoints(const Vec3& a, const Vec3& b, const Vec3& c, Vec3& normal, float& distance)
{
    normal = Vec3Cross(b - a, c - a);
    NormalizeVec3(normal);
    distance = Vec3Dot(normal, a);
}

float Vec3TriangleArea(const Vec3& a, const Vec3& b, const Vec3& c)
{
    return Vec3Length(Vec3Cross(b - a, c - a)) * 0.5f;
}

float TetrahedronVolume(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    // The triple product is the volume of the parallelepiped, six times the tetrahedron; fabsf
    // drops the corner orientation.
    return fabsf(Vec3Dot(b - a, Vec3Cross(c - a, d - a))) * 0.16666667f;
}

void TriangleTextureTangents(const Vec3& a, const Vec3& b, const Vec3& c, const float uv0[2], const float uv1[2],
                             const float uv2[2], Vec3& s, Vec3& t)
{
    s = Vec3(0, 0, 0);
    t = Vec3(0, 0, 0);
    const float du1 = uv1[0] - uv0[0];
    const float dv1 = uv1[1] - uv0[1];
    const float du2 = uv2[0] - uv0[0];
    const float dv2 = uv2[1] - uv0[1];
    const float denominator = du1 * dv2 - dv1 * du2;
    if (fabs(static_cast<double>(denominator)) > 1e-12)
    {
        const Vec3 ab = b - a;
        const Vec3 ac = c - a;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Solves for the direction that changes u by 1 and leaves v alone; t does the reverse.
            s[axis] = -(dv1 * ac[axis] - dv2 * ab[axis]) / denominator;
            t[axis] = -(ab[axis] * du2 - du1 * ac[axis]) / denominator;
        }
    }
    // Zero tangents from a degenerate mapping stay zero here.
    NormalizeVec3(s);
    NormalizeVec3(t);
}
