#include "math/anglewrap.h"

#include <math.h>

#include "math/simdlanes.h"
#include "math/trig.h"

namespace {

// The angle snapped toward zero to a multiple of 1/65536 turn, in 0..360.
float QuantizeAngle(float degrees)
{
    // The processor's truncating conversion: angles too large for an int all
    // land on 0 instead of being undefined.
    const int steps = _mm_cvttss_si32(_mm_set_ss(degrees * (65536.0f / 360.0f)));
    return static_cast<float>(steps & 0xffff) * (360.0f / 65536.0f);
}

float WrapDeltaOnce(float delta)
{
    if (delta < -180.0f)
        return delta + 360.0f;
    if (delta > 180.0f)
        return delta - 360.0f;
    return delta;
}

float RemainderOf360(float degrees)
{
    return static_cast<float>(fmod(static_cast<double>(degrees), 360.0));
}

// tan of half a full angle in degrees, the angle converted in single precision.
double TanOfHalfAngle(float degrees)
{
    return tan(static_cast<double>(degrees * kDegreesToRadians * 0.5f));
}

// Twice the angle in degrees of the arctangent.
float FullAngleFromTan(double halfAngleTan)
{
    return static_cast<float>(atan(halfAngleTan)) * kRadiansToDegrees * 2.0f;
}

}  // namespace

float StepAngleToward(float target, float value, float speed)
{
    const float quantizedTarget = QuantizeAngle(target);
    const float quantizedValue = QuantizeAngle(value);
    const float delta = WrapDeltaOnce(quantizedTarget - quantizedValue);
    const float step = fabsf(speed);
    if (delta > step)
        return quantizedValue + step;
    if (delta < -step)
        return quantizedValue - step;
    return quantizedTarget;
}

float AngleDifference(float a, float b)
{
    float delta = RemainderOf360(a - b);
    if (a > b)
    {
        if (delta >= 180.0f)
            delta -= 360.0f;
    }
    else if (delta <= -180.0f)
    {
        delta += 360.0f;
    }
    return delta;
}

float AngleDeltaWrapOnce(float a, float b)
{
    return WrapDeltaOnce(a - b);
}

float WrapAngle180(float a)
{
    float wrapped = RemainderOf360(a);
    if (wrapped > 180.0f)
        wrapped -= 360.0f;
    if (wrapped < -180.0f)
        wrapped += 360.0f;
    return wrapped;
}

float WrapAngle360(float a)
{
    float wrapped = RemainderOf360(a);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    return wrapped;
}

bool AnglesWithinTolerance(float a, float b, float tolerance)
{
    return fabs(static_cast<double>(AngleDifference(a, b))) < static_cast<double>(tolerance);
}

float FovXToFovY(float fovX, float aspect)
{
    // Degenerate fields of view fall back to 90 degrees: tan(45) as the
    // single-precision conversion gives it.
    const double halfTan = (fovX < 1.0f || fovX > 179.0f) ? 1.000000043711391 : TanOfHalfAngle(fovX);
    return FullAngleFromTan(halfTan / aspect);
}

float FovYToFovX(float fovY, float aspect)
{
    return FullAngleFromTan(TanOfHalfAngle(fovY) * aspect);
}
