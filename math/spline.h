// Interpolation through control points and one-dimensional shaping curves.
//
// The four-point splines take control points c0..c3 and a parameter t in
// 0..1 and give a point between c1 (t = 0) and c2 (t = 1); the B-splines
// approximate rather than interpolate. Every formula works on x, y and z
// alike in single precision. Outputs are written component by component and
// must not alias the inputs.
//
// The EqualizedX variants first replace c0 and c3 through SplineEqualizeEnds,
// for control points whose x is a time or another monotonic parameter with
// uneven spacing.
#pragma once

#include <stdint.h>

#include "math/quaternion.h"
#include "math/vector.h"

// --- Hermite family --------------------------------------------------------------
// Weights for t: h00 = 2t^3 - 3t^2 + 1, h01 = 1 - h00, h10 = t^3 - 2t^2 + t,
// h11 = t^3 - t^2.

// (h00, h01, h10, h11).
void HermiteBasisWeights(float t, Vec4& out);
// out = start*h00 + end*h01 + d1*h10 + d2*h11.
void HermiteSplineVec3Tangents(const Vec3& start, const Vec3& end, const Vec3& d1, const Vec3& d2, float t,
                               Vec3& out);
// From c1 to c2 with the tangents c1 - c0 and c2 - c1.
void HermiteSplineVec3(const Vec3& c0, const Vec3& c1, const Vec3& c2, float t, Vec3& out);
float HermiteFloatTangents(float c1, float c2, float d1, float d2, float t);
// From b to c with the tangents b - a and c - b.
float HermiteSplineFloat(float a, float b, float c, float t);
// q0 and q1 aligned to q2, the four components splined as floats, then
// normalised.
void HermiteSplineQuat(const Quat& q0, const Quat& q1, const Quat& q2, float t, Quat& out);

// --- Catmull-Rom family ------------------------------------------------------------

void CatmullRomPoint(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out);
// d/dt of CatmullRomPoint.
void CatmullRomTangent(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out);
// Integral of CatmullRomPoint from 0 to t.
void CatmullRomIntegral(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out);
// Integral of CatmullRomPoint from 0 to 1.
void CatmullRomFullIntegral(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, Vec3& out);
// With L = |c2 - c1|, c0 and c3 are first moved onto their directions from c1
// and c2 at distance L, so both end tangents have the middle segment's scale.
void CatmullRomPointUniformTangents(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                    Vec3& out);
void CatmullRomIntegralUniformTangents(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                       Vec3& out);
void CatmullRomPointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                               Vec3& out);

// --- Other splines -------------------------------------------------------------------

// The Hermite curve from c1 to c2 with tangents shaped by tension, bias and
// continuity; all three 0 gives CatmullRomPoint, tension 1 CubicEasePoint.
void KochanekBartelsPoint(float tension, float bias, float continuity, const Vec3& c0, const Vec3& c1,
                          const Vec3& c2, const Vec3& c3, float t, Vec3& out);
void KochanekBartelsPointEqualizedX(float tension, float bias, float continuity, const Vec3& c0, const Vec3& c1,
                                    const Vec3& c2, const Vec3& c3, float t, Vec3& out);
// c1 + (c2 - c1)(3t^2 - 2t^3); c0 and c3 are not used.
void CubicEasePoint(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out);
void CubicEasePointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                              Vec3& out);
// The uniform cubic B-spline segment: (c0 + 4c1 + c2)/6 at t = 0.
void UniformBSplinePoint(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out);
void UniformBSplinePointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                   Vec3& out);
// 0.5(1 - t)^2 c0 + (0.5 + t - t^2) c1 + 0.5t^2 c2; the fourth point is ignored.
void QuadraticBSplinePoint(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& unused, float t,
                           Vec3& out);
void QuadraticBSplinePointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                     Vec3& out);
// Moves c0 and c3 along their segments so that their x lies dx = c2.x - c1.x
// before c1 and after c2. An end whose x equals its neighbour's, or a zero
// dx, leaves that end (or both) as given.
void SplineEqualizeEnds(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, Vec3& outC0,
                        Vec3& outC3);

float CubicBernstein0(float t);  // (1 - t)^3
float CubicBernstein1(float t);  // 3t(1 - t)^2
float CubicBernstein2(float t);  // 3t^2(1 - t)
float CubicBernstein3(float t);  // t^3

// --- Shaping curves on 0..1 ------------------------------------------------------------

// x^e with e = -1.4427 ln(amount): amount 0.5 is (within rounding) the
// identity, smaller amounts bend the curve down, larger ones up.
float BiasCurve(float x, float amount);
// Two mirrored bias curves meeting at (0.5, 0.5).
float GainCurve(float x, float amount);
// (1 - cos(pi x)) / 2.
float CosineEase(float x);
// Maps x = knee to 0.5, applies the gain curve and then the cosine ease.
float KneeGainEase(float x, float knee, float amount);
// The offset that keeps base + result inside low..high: value itself while
// base + value stays in the middle 75% of the range, approaching the limit
// smoothly beyond it.
float SoftRangeCompress(float value, float low, float high, float base);

// Finds the keys around time. times must ascend; values are opaque 32-bit
// items copied as they are. Outside the keys a looping track wraps from the
// last key to the first over loopLength; a non-looping one holds the nearest
// end value with fraction 1. An empty key list gives 0, 0 and fraction 0.
void FindKeyInterval(const float* times, const uint32_t* values, int count, int loopLength, float time,
                     bool looping, uint32_t& first, uint32_t& second, float& fraction);
