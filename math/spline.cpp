/*
 * Evaluates curve segments between control points, and adds scalar easing and range curves and a
 * lookup of the keys around a time. The vector splines apply one scalar formula to x, y and z
 * alike, mostly through ApplyPerAxis. The Hermite routines share the weights of
 * HermiteBasisWeights and differ in the tangents they pass in; the Kochanek-Bartels curve builds
 * its own tangents and ends in that same path. The EqualizedX and UniformTangents variants move
 * the outer points first, then call the plain spline with c1 and c2 unchanged. Nothing here keeps
 * state between calls.
 */
#include "math/spline.h"

#include <math.h>

#include "math/trig.h"

namespace {

constexpr float kOneSixth = 0.16666667f;
constexpr float kTwoThirds = 0.6666667f;

// out[k] = curve(c0[k], c1[k], c2[k], c3[k]) for each axis: every spline
// treats x, y and z alike.
template <class Curve>
void ApplyPerAxis(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, Vec3& out, Curve curve)
{
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = curve(c0[axis], c1[axis], c2[axis], c3[axis]);
}

// At t = 0 only 0.5 * 2 * p1 is left, giving p1. At t = 1 the p0, p1 and p3 terms cancel and p2
// remains, so neighbouring segments join.
float CatmullRomPointAxis(float p0, float p1, float p2, float p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// CatmullRomPointAxis integrated term by term: its factor 0.5 is divided by 2, 3 and 4 for the t,
// t2 and t3 terms, hence 0.25, 1/6 and 0.125. A change to the point formula has to be carried over
// here, to the tangent and to the full integral.
float CatmullRomIntegralAxis(float p0, float p1, float p2, float p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float t4 = t3 * t;
    return p1 * t + (p2 - p0) * t2 * 0.25f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t3 * kOneSixth +
           (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t4 * 0.125f;
}

// c0 and c3 moved onto their directions from c1 and c2 at the length of the
// middle segment.
void UniformTangentEnds(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, Vec3& outC0,
                        Vec3& outC3)
{
    // The Catmull-Rom tangent at c1 is half of c2 - outC0. With both neighbours at this distance
    // from c1, a far or near c0 changes only the tangent's direction and cannot stretch it beyond
    // the middle segment's length.
    const float middleLength = Vec3Length(c2 - c1);
    Vec3 before = c0 - c1;
    Vec3 after = c3 - c2;
    NormalizeVec3(before);
    NormalizeVec3(after);
    outC0 = c1 + before * middleLength;
    outC3 = c2 + after * middleLength;
}

}  // namespace

// --- Hermite family --------------------------------------------------------------

void HermiteBasisWeights(float t, Vec4& out)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    out.x = 2.0f * t3 - 3.0f * t2 + 1.0f;
    // Taken from out.x so that the two position weights add up to 1 and moving both end points
    // moves the curve by the same amount. At t = 0.5 the four weights are 0.5, 0.5, 0.125 and
    // -0.125.
    out.y = 1.0f - out.x;
    out.z = t3 - 2.0f * t2 + t;
    out.w = t3 - t2;
}

void HermiteSplineVec3Tangents(const Vec3& start, const Vec3& end, const Vec3& d1, const Vec3& d2, float t,
                               Vec3& out)
{
    Vec4 h;
    HermiteBasisWeights(t, h);
    // The four inputs of ApplyPerAxis are here two positions and two tangents, so their order must
    // match the lambda's p1, p2, m1, m2.
    ApplyPerAxis(start, end, d1, d2, out,
                 [&h](float p1, float p2, float m1, float m2) { return p1 * h.x + p2 * h.y + m1 * h.z + m2 * h.w; });
}

void HermiteSplineVec3(const Vec3& c0, const Vec3& c1, const Vec3& c2, float t, Vec3& out)
{
    HermiteSplineVec3Tangents(c1, c2, c1 - c0, c2 - c1, t, out);
}

float HermiteFloatTangents(float c1, float c2, float d1, float d2, float t)
{
    Vec4 h;
    HermiteBasisWeights(t, h);
    return c1 * h.x + c2 * h.y + d1 * h.z + d2 * h.w;
}

float HermiteSplineFloat(float a, float b, float c, float t)
{
    // Evenly spaced values give equal tangents and a straight line: 0, 1, 2 at t = 0.5 gives 1 *
    // 0.5 + 2 * 0.5 + 0.125 - 0.125 = 1.5.
    return HermiteFloatTangents(b, c, b - a, c - b, t);
}

void HermiteSplineQuat(const Quat& q0, const Quat& q1, const Quat& q2, float t, Quat& out)
{
    // Aligned to the end so that the curve takes the short way round.
    Quat aligned0, aligned1;
    // A quaternion and its negative are the same rotation, but a blend by components treats them
    // as far apart. Both keys are therefore brought to the sign of q2 before their differences are
    // taken as tangents.
    QuatAlign(q2, q0, aligned0);
    QuatAlign(q2, q1, aligned1);
    for (int i = 0; i < 4; ++i)
        out[i] = HermiteSplineFloat(aligned0[i], aligned1[i], q2[i], t);
    // Splining the components separately does not keep unit length, so the result is scaled back
    // to a rotation.
    QuatNormalize(out);
}

// --- Catmull-Rom family ------------------------------------------------------------

void CatmullRomPoint(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out)
{
    ApplyPerAxis(c0, c1, c2, c3, out,
                 [t](float p0, float p1, float p2, float p3) { return CatmullRomPointAxis(p0, p1, p2, p3, t); });
}

void CatmullRomTangent(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out)
{
    ApplyPerAxis(c0, c1, c2, c3, out, [t](float p0, float p1, float p2, float p3) {
        // The derivative is 0.5 * (p2 - p0) at t = 0 and 0.5 * (p3 - p1) at t = 1, so consecutive
        // segments share their tangent at the joint.
        return 0.5f * ((p2 - p0) + 2.0f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t +
                       3.0f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t);
    });
}

void CatmullRomIntegral(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out)
{
    ApplyPerAxis(c0, c1, c2, c3, out,
                 [t](float p0, float p1, float p2, float p3) { return CatmullRomIntegralAxis(p0, p1, p2, p3, t); });
}

void CatmullRomFullIntegral(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, Vec3& out)
{
    ApplyPerAxis(c0, c1, c2, c3, out, [](float p0, float p1, float p2, float p3) {
        // CatmullRomIntegralAxis at t = 1 with the terms gathered per point: p1 gets 1 - 5/6 + 3/8
        // = 3.25/6. The four weights add up to 1, so four equal points give that point back.
        return (3.25f * p1 + 3.25f * p2 - 0.25f * p0 - 0.25f * p3) * kOneSixth;
    });
}

void CatmullRomPointUniformTangents(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                    Vec3& out)
{
    Vec3 start, end;
    UniformTangentEnds(c0, c1, c2, c3, start, end);
    CatmullRomPoint(start, c1, c2, end, t, out);
}

void CatmullRomIntegralUniformTangents(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                       Vec3& out)
{
    Vec3 start, end;
    UniformTangentEnds(c0, c1, c2, c3, start, end);
    CatmullRomIntegral(start, c1, c2, end, t, out);
}

void CatmullRomPointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                               Vec3& out)
{
    Vec3 start, end;
    SplineEqualizeEnds(c0, c1, c2, c3, start, end);
    CatmullRomPoint(start, c1, c2, end, t, out);
}

// --- Other splines -------------------------------------------------------------------

void KochanekBartelsPoint(float tension, float bias, float continuity, const Vec3& c0, const Vec3& c1,
                          const Vec3& c2, const Vec3& c3, float t, Vec3& out)
{
    // With all three parameters 0 each weight is 0.5 and tangent1 is half of c2 - c0. Tension 1
    // makes the scale 0 and removes both tangents. Bias 1 alone leaves c1 - c0 and c2 - c1, the
    // tangents of HermiteSplineVec3.
    const float scale = 0.5f * (1.0f - tension);
    const float in1 = scale * (1.0f + bias) * (1.0f + continuity);
    const float out1 = scale * (1.0f - bias) * (1.0f - continuity);
    // Continuity enters with the opposite sign from in1 and out1. A value other than 0 therefore
    // gives the end of this segment and the start of the next different tangents at their shared
    // point, which makes a corner.
    const float in2 = scale * (1.0f + bias) * (1.0f - continuity);
    const float out2 = scale * (1.0f - bias) * (1.0f + continuity);
    const Vec3 tangent1 = (c1 - c0) * in1 + (c2 - c1) * out1;
    const Vec3 tangent2 = (c2 - c1) * in2 + (c3 - c2) * out2;
    HermiteSplineVec3Tangents(c1, c2, tangent1, tangent2, t, out);
}

void KochanekBartelsPointEqualizedX(float tension, float bias, float continuity, const Vec3& c0, const Vec3& c1,
                                    const Vec3& c2, const Vec3& c3, float t, Vec3& out)
{
    Vec3 start, end;
    SplineEqualizeEnds(c0, c1, c2, c3, start, end);
    KochanekBartelsPoint(tension, bias, continuity, start, c1, c2, end, t, out);
}

void CubicEasePoint(const Vec3& /*c0*/, const Vec3& c1, const Vec3& c2, const Vec3& /*c3*/, float t, Vec3& out)
{
    // The slope 6t - 6t^2 is 0 at both ends, so motion starts and stops at rest. At t = 0.25 the
    // ease is 0.1875 - 0.03125 = 0.15625.
    const float ease = 3.0f * t * t - 2.0f * t * t * t;
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = c1[axis] + (c2[axis] - c1[axis]) * ease;
}

void CubicEasePointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                              Vec3& out)
{
    Vec3 start, end;
    SplineEqualizeEnds(c0, c1, c2, c3, start, end);
    CubicEasePoint(start, c1, c2, end, t, out);
}

void UniformBSplinePoint(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t, Vec3& out)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = 1.0f - t;
    // The weights are 1/6, 2/3, 1/6, 0 at t = 0 and 0, 1/6, 2/3, 1/6 at t = 1. The same three
    // points carry the same weights on both sides of a joint, which keeps consecutive segments
    // connected.
    const float w0 = s * s * s * kOneSixth;
    const float w1 = 0.5f * t3 - t2 + kTwoThirds;
    const float w2 = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * kOneSixth;
    const float w3 = t3 * kOneSixth;
    ApplyPerAxis(c0, c1, c2, c3, out,
                 [=](float p0, float p1, float p2, float p3) { return p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3; });
}

void UniformBSplinePointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                   Vec3& out)
{
    Vec3 start, end;
    SplineEqualizeEnds(c0, c1, c2, c3, start, end);
    UniformBSplinePoint(start, c1, c2, end, t, out);
}

void QuadraticBSplinePoint(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& /*unused*/, float t,
                           Vec3& out)
{
    const float s = 1.0f - t;
    // The weights are 0.5, 0.5, 0 at t = 0 and 0, 0.5, 0.5 at t = 1, so this curve runs from the
    // midpoint of c0 and c1 to the midpoint of c1 and c2.
    const float w0 = 0.5f * s * s;
    const float w1 = 0.5f + t - t * t;
    const float w2 = 0.5f * t * t;
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = c0[axis] * w0 + c1[axis] * w1 + c2[axis] * w2;
}

void QuadraticBSplinePointEqualizedX(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, float t,
                                     Vec3& out)
{
    Vec3 start, end;
    SplineEqualizeEnds(c0, c1, c2, c3, start, end);
    QuadraticBSplinePoint(start, c1, c2, end, t, out);
}

void SplineEqualizeEnds(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, Vec3& outC0,
                        Vec3& outC3)
{
    // Both outputs are set first, so the early return and the skipped branches below leave a valid
    // end point.
    outC0 = c0;
    outC3 = c3;
    const float dx = c2.x - c1.x;
    if (dx == 0.0f)
        return;
    // The whole offset is scaled, not just x, which keeps the slope against x. With x values 0,
    // 10, 15, 35, dx is 5: c0 moves by the factor 0.5 to x = 5 and c3 by 0.25 to x = 20. The test
    // keeps the divisor from being 0.
    if (c0.x != c1.x)
        outC0 = c1 + (c0 - c1) * (dx / (c1.x - c0.x));
    if (c3.x != c2.x)
        outC3 = c2 + (c3 - c2) * (dx / (c3.x - c2.x));
}

float CubicBernstein0(float t)
{
    const float s = 1.0f - t;
    return s * s * s;
}

float CubicBernstein1(float t)
{
    const float s = 1.0f - t;
    return 3.0f * t * s * s;
}

float CubicBernstein2(float t)
{
    return 3.0f * t * t * (1.0f - t);
}

float CubicBernstein3(float t)
{
    return t * t * t;
}

// --- Shaping curves on 0..1 ------------------------------------------------------------

float BiasCurve(float x, float amount)
{
    // -1/ln(2) in single precision; amount 0.5 gives the exponent 1.000003.
    const float exponent = static_cast<float>(log(static_cast<double>(amount)) * static_cast<double>(-1.4427f));
    // x = 0.5 comes out as amount, within rounding: amount 0.25 gives the exponent 2, and 0.5
    // squared is 0.25.
    return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(exponent)));
}

float GainCurve(float x, float amount)
{
    // Each half is stretched to 0..1, bent and halved again, the upper one mirrored. With amount
    // 0.75 the exponent is 2, so x = 0.25 gives 0.125 and x = 0.75 gives 0.875; amounts above 0.5
    // thus steepen the middle.
    if (x < 0.5f)
        return BiasCurve(2.0f * x, 1.0f - amount) * 0.5f;
    return 1.0f - BiasCurve(2.0f - 2.0f * x, 1.0f - amount) * 0.5f;
}

float CosineEase(float x)
{
    return static_cast<float>((1.0 - cos(static_cast<double>(x) * kPi)) * 0.5);
}

float KneeGainEase(float x, float knee, float amount)
{
    // With knee 0.2, x = 0.1 maps to 0.25 and x = 0.6 to 0.75. For knee 0 an x from 0 up takes the
    // second branch, so the first does not divide by zero.
    const float t = x < knee ? x * 0.5f / knee : (x - knee) * 0.5f / (1.0f - knee) + 0.5f;
    return CosineEase(GainCurve(t, amount));
}

float SoftRangeCompress(float value, float low, float high, float base)
{
    // The result is an offset from this clamped base, not from the caller's value, so a caller
    // with a base outside the range has to clamp it before adding.
    if (base < low)
        base = low;
    if (base > high)
        base = high;

    // Where base + value lies on -1..1 across the range.
    const float position = (value + base - low) / (high - low) * 2.0f - 1.0f;
    const float magnitude = fabsf(position);
    float blend;
    if (magnitude <= 0.75f)
    {
        // Linear part: this blend gives back base + value exactly in principle. For the range
        // 0..100, base 50 and value 30, position is 0.6, blend 0.8 and the result 80 - 50 = 30.
        blend = (position + 1.0f) * 0.5f;
    }
    else
    {
        // h runs from 0 at magnitude 0.75 to 1 at magnitude 2, so the limit is reached only half a
        // range width beyond the edge. For 0..100, base 50 and value 68.75, magnitude is 1.375, h
        // 0.5, k 0.96875, and the result 48.4375 leaves the sum just below 100.
        const float h = (magnitude - 0.75f) / 1.25f;
        if (h < 1.0f)
        {
            const float k = HermiteFloatTangents(0.75f, 1.0f, 0.75f, 0.0f, h);
            // k is a magnitude that starts at 0.75, where the linear part ends. It is given its
            // side back and mapped from -1..1 to 0..1.
            blend = position > 0.0f ? (1.0f + k) * 0.5f : (1.0f - k) * 0.5f;
        }
        else
        {
            blend = position > 0.0f ? 1.0f : 0.0f;
        }
    }
    return low * (1.0f - blend) + high * blend - base;
}

void FindKeyInterval(const float* times, const uint32_t* values, int count, int loopLength, float time,
                     bool looping, uint32_t& first, uint32_t& second, float& fraction)
{
    if (count < 1)
    {
        first = second = 0;
        fraction = 0.0f;
        return;
    }

    const int last = count - 1;
    // A time equal to the first key fails this test and is handled at the bottom, where the
    // looping case also gives fraction 1 on values[0].
    if (times[0] < time)
    {
        for (int i = 0; i < last; ++i)
        {
            // Earlier rounds have shown times[i] < time, so the divisor is positive even when keys
            // share a time, and the fraction is above 0 and at most 1. With times 0, 5, 5, 9, time
            // 5 gives the first pair with fraction 1 and time 6 the last with 0.25.
            if (times[i + 1] >= time)
            {
                first = values[i];
                second = values[i + 1];
                fraction = (time - times[i]) / (times[i + 1] - times[i]);
                return;
            }
        }

        // After the last key.
        if (looping)
        {
            first = values[last];
            second = values[0];
            // The divisor is the wrapped distance from the last key to the first. With keys at 5
            // and 25 and a loop of 30, time 28 gives 3 / 10.
            fraction = (time - times[last]) / (static_cast<float>(loopLength) - times[last] + times[0]);
        }
        else
        {
            first = second = values[last];
            fraction = 1.0f;
        }
        return;
    }

    // At or before the first key.
    if (looping)
    {
        // The same wrapped interval entered from its other side. With keys at 5 and 25 and a loop
        // of 30, time 2 gives 7 / 10, and time 0 gives the 0.5 that time 30 gets above, so the
        // track does not jump at the wrap.
        const float gap = static_cast<float>(loopLength) - times[last];
        first = values[last];
        second = values[0];
        fraction = (time + gap) / (times[0] + gap);
    }
    else
    {
        first = second = values[0];
        fraction = 1.0f;
    }
}
