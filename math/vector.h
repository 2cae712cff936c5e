// The bottom layer of the math library: the three-float vector, the
// four-lane vector, normalisation, exact comparisons, small integer and bit
// routines, axis-aligned boxes and the quadratic solvers and fits.
//
// Everything here is a free function on plain values: nothing allocates,
// nothing keeps state, and the only error report is a boolean result.
#pragma once

#include <stdint.h>

// The largest finite float (bits 0x7f7fffff).
constexpr float kFloatMax = 3.4028235e38f;

// Added to every length before dividing by it, so that normalising never
// branches and never divides by zero. 2^-23, bits 0x34000000.
constexpr float kNormalizeEpsilon = 1.1920929e-7f;

// Three floats and nothing else. Points, directions, normals, box corners and
// colours all use it, and the editor's own three-float vector has the same
// layout and is handed to these routines as it is. Creating one does not
// initialise it.
struct Vec3
{
    float x, y, z;

    Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Component by axis index 0..2.
    float& operator[](int axis) { return this->*kAxes[axis]; }
    float operator[](int axis) const { return this->*kAxes[axis]; }

    Vec3& operator+=(const Vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vec3& operator-=(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

private:
    static constexpr float Vec3::*kAxes[3] = {&Vec3::x, &Vec3::y, &Vec3::z};
};

static_assert(sizeof(Vec3) == 12, "Vec3 must be three packed floats");
static_assert(alignof(Vec3) == alignof(float), "Vec3 must pack at a 12-byte stride");

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 operator-(const Vec3& v) { return Vec3(-v.x, -v.y, -v.z); }
inline Vec3 operator*(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
inline Vec3 operator*(float s, const Vec3& v) { return Vec3(v.x * s, v.y * s, v.z * s); }

inline float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vec3LengthSqr(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float Vec3Length(const Vec3& v);

// Four floats in lane order. A plane is a Vec4 holding the unit normal in
// x, y, z and the distance in w. Routines that load one with aligned
// instructions say so; the type itself carries no alignment.
struct Vec4
{
    float x, y, z, w;

    Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float& operator[](int lane) { return this->*kLanes[lane]; }
    float operator[](int lane) const { return this->*kLanes[lane]; }

private:
    static constexpr float Vec4::*kLanes[4] = {&Vec4::x, &Vec4::y, &Vec4::z, &Vec4::w};
};

static_assert(sizeof(Vec4) == 16, "Vec4 must be four packed floats");

// --- Normalisation and roots -------------------------------------------------

// Returns the length L before normalising and multiplies every component by
// 1 / (L + kNormalizeEpsilon). A zero vector stays zero and gives 0; a unit
// vector comes back very slightly shorter than 1.
float NormalizeVec3(Vec3& v);
void NormalizeVec3InPlace(Vec3& v);

float FloatSqrt(float value);
// 1 / sqrt(value), unguarded: 0 gives +infinity.
float FloatInvSqrt(float value);
// 1 / max(1, squared length).
float Vec3InvLengthSqrClamped(const Vec3& v);

// --- Comparisons and products ------------------------------------------------

// Exact comparison: -0 equals +0, not-a-number never equals.
bool Vec3Equal(const Vec3& a, const Vec3& b);
bool FloatTripleEqual(const float* a, const float* b);

// out = a x b. Written component by component, so out must be neither a nor b.
void Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out);
// a x b as a value, for use inside expressions.
inline Vec3 Vec3Cross(const Vec3& a, const Vec3& b)
{
    Vec3 out;
    Vec3Cross(a, b, out);
    return out;
}

// Bit i set when component i is below 0 (negative zero sets none): the
// sign-bits code that plane records carry.
int Vec3NegativeSignBits(const float* components);

// True for a denormal: exponent bits all zero, mantissa not zero.
bool IsFloatDenormal(const float* value);

// --- Integer routines --------------------------------------------------------

// How often n can be halved before it is at most 1 (0 for 0 and 1).
int FloorLog2(unsigned int n);
// Smallest power of two not below n, from 1 up (n <= 1 gives 1). Above 2^30
// the answer 2^31 does not fit an int and comes back as INT_MIN.
int CeilPowerOfTwo(int n);
// Largest power of two strictly below n; 0 when n <= 1.
int PowerOfTwoBelow(int n);
// Greatest common divisor by Euclid's remainders. Signs are ignored, so it
// ends for every input: gcd(a, 0) = |a|, gcd(0, 0) = 0. The one result that
// does not fit an int, 2^31 (from INT_MIN with 0 or INT_MIN), comes back as
// INT_MIN.
int IntGcd(int a, int b);
// Integers q and r with a = q*b + r and 0 <= r < b for positive b.
void DivideFloored(double a, double b, int& quotient, int& remainder);

// --- Axis-aligned boxes (a point on the boundary is inside) ------------------

// mins = +FLT_MAX, maxs = -FLT_MAX on every axis, so the first point sets both.
void ResetBounds(Vec3& mins, Vec3& maxs);
void ExtendBoundsByPoint(const Vec3& point, Vec3& mins, Vec3& maxs);
bool Vec3AllLessOrEqual(const Vec3& a, const Vec3& b);
bool BoxContainsPoint(const Vec3& point, const Vec3& mins, const Vec3& maxs);
float BoxPointDistanceSquared(const Vec3& mins, const Vec3& maxs, const Vec3& point);
void ClosestPointInBox(const Vec3& mins, const Vec3& maxs, const Vec3& point, Vec3& out);
void ClosestPointInBoxWithDistance(const Vec3& mins, const Vec3& maxs, const Vec3& point, Vec3& out,
                                   float& distanceSquared);

// --- Quadratics and three-point fits -----------------------------------------
// Each returns false, leaving its outputs untouched, exactly when there is no
// answer.

// Roots of a*x^2 + b*x + c = 0; for a > 0 root1 is the larger one.
bool SolveQuadraticRoots(float a, float b, float c, float& root1, float& root2);
// y = A*x^2 + B*x + C through three points; false when two x are equal.
bool FitQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float& A,
                               float& B, float& C);
// 1/y = A*x^2 + B*x + C through three points; false also for a zero y.
bool FitInverseQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3,
                                      float& A, float& B, float& C);
// A fit that keeps a monotonic run of three points monotonic at x = 1 by
// pulling the middle point toward the chord, at most 20 fits.
bool FitMonotonicQuadratic(float x1, float y1, float x2, float y2, float x3, float y3, float& A,
                           float& B, float& C);
