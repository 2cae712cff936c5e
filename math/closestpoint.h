// Closest points on lines and segments, in three and two dimensions, and a
// four-lane form of the line query.
//
// A line or segment runs through a and b; the parameter t of a point on it is
// the position a + (b - a)*t, so t = 0 is a and t = 1 is b. The point comes
// first, then the two ends; a parameter output given as null is skipped.
#pragma once

#include "math/vector.h"

// Lines shorter than this (squared) count as a single point: t = 0.
constexpr float kDegenerateLineLengthSqr = 1e-5f;

// direction = b - a (always written); the t of p's projection, or 0 for a
// degenerate line.
float LineClosestPointParam(const Vec3& p, const Vec3& a, const Vec3& b, Vec3& direction);
void LineClosestPoint(const Vec3& p, const Vec3& a, const Vec3& b, Vec3& out, float* t);
float LineDistance(const Vec3& p, const Vec3& a, const Vec3& b, float* t);
float LineDistanceSquared(const Vec3& p, const Vec3& a, const Vec3& b, float* t);
// As the line forms with t clamped to 0..1; the clamped t is the one written.
void SegmentClosestPoint(const Vec3& p, const Vec3& a, const Vec3& b, Vec3& out, float* t);
float SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b, float* t);
float SegmentDistanceSquared(const Vec3& p, const Vec3& a, const Vec3& b, float* t);

// The same seven queries on pairs of floats.
float LineClosestPointParam2D(const float p[2], const float a[2], const float b[2], float direction[2]);
void LineClosestPoint2D(const float p[2], const float a[2], const float b[2], float out[2], float* t);
float LineDistance2D(const float p[2], const float a[2], const float b[2], float* t);
float LineDistanceSquared2D(const float p[2], const float a[2], const float b[2], float* t);
void SegmentClosestPoint2D(const float p[2], const float a[2], const float b[2], float out[2], float* t);
float SegmentDistance2D(const float p[2], const float a[2], const float b[2], float* t);
float SegmentDistanceSquared2D(const float p[2], const float a[2], const float b[2], float* t);

// The closest points of the line a1-a2 and the line b1-b2, with their
// parameters ta (on a) and tb (on b). False, writing nothing, for a
// degenerate line (every component of its direction below 1e-6) or for
// (nearly) parallel lines. The points are written only when both point
// outputs are given.
bool LineLineClosestPoints(const Vec3& a1, const Vec3& a2, const Vec3& b1, const Vec3& b2, Vec3* pointOnA,
                           Vec3* pointOnB, float& ta, float& tb);

// Four points in structure-of-arrays form: the x, y and z components of the
// four lanes, each row on a 16-byte boundary.
struct alignas(16) Vec3Lanes
{
    Vec4 x, y, z;
};

// The four parameters t = (p.d - a.d)/(d.d) with d = b - a, and the four
// directions. No threshold: a degenerate line gives an infinite or undefined
// lane.
Vec4 LineClosestPointParamSimd(const Vec3Lanes& points, const Vec3Lanes& starts, const Vec3Lanes& ends,
                               Vec3Lanes& directions);
// The four closest points a + d*t; returns the parameters, also written to
// parameters when it is not null.
Vec4 LineClosestPointSimd(const Vec3Lanes& points, const Vec3Lanes& starts, const Vec3Lanes& ends,
                          Vec3Lanes& closest, Vec4* parameters);
