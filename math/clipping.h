// Clipping of segments and convex polygons by a plane, and the large square
// lying on a plane that plane clipping starts from.
//
// A plane is a normal and a distance d (a Vec4 holds them as x, y, z and w);
// a point p lies in front when normal . p > d.
#pragma once

#include "math/vector.h"

// Keeps the part of the segment a-b on the front side of the plane through P
// with normal n, offset by k (a point p counts as in front when
// n . (p - P) + k >= 0). When both ends lie behind, both become
// g_InvalidVector.
void ClipSegmentAgainstPlane(const Vec3& normal, const Vec3& planePoint, Vec3& a, Vec3& b, float offset);

// The square of half size h centred on the plane's point nearest the origin,
// corners in order around it. Returns 4; 0 (with nothing written) only for a
// normal whose components are all not-a-number.
int PlaneBaseQuad(Vec3 out[4], const Vec3& normal, float distance, float halfSize);
// The same corners in four-lane form (w = 0); out must be 16-byte aligned.
// The seed axis differs on ties (z wins), and a degenerate in-plane axis
// becomes zero instead of being normalised. Returns out.
Vec4* PlaneBaseQuadSimd(Vec4 out[4], const Vec4& plane, float halfSize);

// Clips a convex polygon (points in order around its boundary) to the front
// of the plane. Points within epsilon of the plane count as on it; a polygon
// with no point in front (one lying in the plane included) gives 0 points,
// one with no point behind is copied unchanged. out needs room for every
// point not behind the plane plus one per crossing edge (count + 1 for a
// convex polygon). New points take exactly +-d on every axis whose normal
// component is exactly +-1. Returns the number of points written.
int ClipPolygonByPlane(const Vec3* points, int count, Vec3* out, const Vec3& normal, float distance,
                       float epsilon);
// The same with 16-byte aligned four-lane points; the distance is the
// plane's w, and the exact-distance rule applies to the w lane too.
int ClipPolygonByPlaneSimd(const Vec4* points, int count, Vec4* out, const Vec4& plane, float epsilon);
// The same in double precision, without the exact-distance rule.
int ClipPolygonByPlaneDouble(const double (*points)[3], int count, double (*out)[3], const double normal[3],
                             double distance, double epsilon);
