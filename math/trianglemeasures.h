// Planes, areas and volumes of triangles and tetrahedra, and the texture
// tangents of a triangle.
#pragma once

#include "math/vector.h"

// The plane through A, B and C: normal = (B - A) x (C - A) normalised with
// NormalizeVec3, facing the side from which A, B, C run counter-clockwise;
// distance = normal . A.
void PlaneThroughPoints(const Vec3& a, const Vec3& b, const Vec3& c, Vec3& normal, float& distance);
float Vec3TriangleArea(const Vec3& a, const Vec3& b, const Vec3& c);
float TetrahedronVolume(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
// The unit directions in which the u (s) and the v (t) texture coordinate
// grow on the triangle. Texture coordinates that span no area leave both
// zero.
void TriangleTextureTangents(const Vec3& a, const Vec3& b, const Vec3& c, const float uv0[2], const float uv1[2],
                             const float uv2[2], Vec3& s, Vec3& t);
