// Angle constants and the one way the library takes sines and cosines:
// in double precision, rounded to float, so both builds agree.
#pragma once

#include <math.h>

// Degrees to radians and back in single precision.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// The same factor where the product is formed in double precision.
constexpr double kDegreesToRadiansDouble = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// Degrees to radians as degrees times pi, rounded, then divided by 180 (and
// back the same way): a rounding of its own, which the view's drawing,
// camera fit and picking keep.
inline float DegreesTimesPiOver180(float degrees) { return degrees * static_cast<float>(kPi) / 180.0f; }
inline double DegreesTimesPiOver180(double degrees) { return degrees * kPi / 180.0; }
inline float RadiansTimes180OverPi(float radians) { return radians * 180.0f / static_cast<float>(kPi); }
inline double RadiansTimes180OverPi(double radians) { return radians * 180.0 / kPi; }

inline void SinCos(double radians, float& sine, float& cosine)
{
    sine = static_cast<float>(sin(radians));
    cosine = static_cast<float>(cos(radians));
}

// Sine and cosine of an angle in degrees, converted in single precision.
inline void SinCosDegrees(float degrees, float& sine, float& cosine)
{
    SinCos(degrees * kDegreesToRadians, sine, cosine);
}

// Sine and cosine of an angle in degrees, converted in double precision and
// rounded to float before the sine is taken.
inline void SinCosDegreesPrecise(float degrees, float& sine, float& cosine)
{
    SinCos(static_cast<float>(degrees * kDegreesToRadiansDouble), sine, cosine);
}
