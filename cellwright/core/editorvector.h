// The editor's two small vector values: IntVector3D (voxel coordinates,
// sizes, unit facings and integer Euler angles) and QVector3D (world points
// in voxel units, directions, 0..1 colours and float angles).
//
// Every float-to-integer conversion here rounds half away from zero;
// FloorToIntVector3D is the one flooring conversion. Integer arithmetic wraps
// in two's complement, so far-away sentinel voxels never overflow into
// undefined behaviour.
#pragma once

#include <limits.h>
#include <stdint.h>

#include "foundation/utltext.h"
#include "math/matrix3x4.h"
#include "math/vector.h"

namespace editorvector_detail {
// Truncation toward zero; INT_MIN for what no int holds.
inline int TruncateToInt(float v)
{
    if (v >= -2147483648.0f && v < 2147483648.0f)
        return int(v);
    return INT_MIN;
}

// Two's-complement arithmetic without signed overflow.
constexpr int WrapAdd(int a, int b) { return int(uint32_t(a) + uint32_t(b)); }
constexpr int WrapSub(int a, int b) { return int(uint32_t(a) - uint32_t(b)); }
constexpr int WrapMul(int a, int b) { return int(uint32_t(a) * uint32_t(b)); }
}  // namespace editorvector_detail

// Rounds half away from zero in single precision: v >= 0 truncates v + 0.5,
// anything else (negative or not a number) truncates v - 0.5. A value that
// does not fit an int, not-a-number included, gives INT_MIN, the processor's
// own answer for such a conversion. Inline: colour shading rounds a dozen
// channels for every face of every frame.
inline int RoundHalfAwayFromZero(float v)
{
    using editorvector_detail::TruncateToInt;
    return v >= 0.0f ? TruncateToInt(v + 0.5f) : TruncateToInt(v - 0.5f);
}

struct IntVector3D
{
    int x, y, z;

    constexpr IntVector3D() : x(0), y(0), z(0) {}
    constexpr IntVector3D(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
    // Each component rounded half away from zero.
    IntVector3D(float x_, float y_, float z_)
        : x(RoundHalfAwayFromZero(x_)), y(RoundHalfAwayFromZero(y_)), z(RoundHalfAwayFromZero(z_))
    {
    }
    // The same for the three floats of a vector.
    static IntVector3D IntVector3DFromFloats(const Vec3& v) { return IntVector3D(v.x, v.y, v.z); }

    constexpr bool IsZero() const { return x == 0 && y == 0 && z == 0; }
    int LengthSquared() const { return Dot(*this); }
    // Every non-zero component becomes -1 or +1.
    IntVector3D& SignInPlace();
    // The arithmetic is inline: the export's per-voxel loops call it millions of times a second.
    constexpr int Dot(const IntVector3D& o) const
    {
        using namespace editorvector_detail;
        return WrapAdd(WrapAdd(WrapMul(x, o.x), WrapMul(y, o.y)), WrapMul(z, o.z));
    }
    constexpr IntVector3D Cross(const IntVector3D& o) const
    {
        using namespace editorvector_detail;
        return IntVector3D(WrapSub(WrapMul(y, o.z), WrapMul(z, o.y)), WrapSub(WrapMul(z, o.x), WrapMul(x, o.z)),
                           WrapSub(WrapMul(x, o.y), WrapMul(y, o.x)));
    }

    constexpr bool operator==(const IntVector3D& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const IntVector3D& o) const { return !(*this == o); }
    // The orderings hold only when they hold on every axis: a < b being false
    // does not make a >= b true.
    constexpr bool operator<(const IntVector3D& o) const { return x < o.x && y < o.y && z < o.z; }
    constexpr bool operator>(const IntVector3D& o) const { return x > o.x && y > o.y && z > o.z; }
    constexpr bool operator<=(const IntVector3D& o) const { return x <= o.x && y <= o.y && z <= o.z; }
    constexpr bool operator>=(const IntVector3D& o) const { return x >= o.x && y >= o.y && z >= o.z; }

    constexpr IntVector3D& operator+=(const IntVector3D& o)
    {
        using namespace editorvector_detail;
        x = WrapAdd(x, o.x);
        y = WrapAdd(y, o.y);
        z = WrapAdd(z, o.z);
        return *this;
    }
    constexpr IntVector3D& operator-=(const IntVector3D& o)
    {
        using namespace editorvector_detail;
        x = WrapSub(x, o.x);
        y = WrapSub(y, o.y);
        z = WrapSub(z, o.z);
        return *this;
    }
    constexpr IntVector3D& operator*=(int k)
    {
        using namespace editorvector_detail;
        x = WrapMul(x, k);
        y = WrapMul(y, k);
        z = WrapMul(z, k);
        return *this;
    }
    constexpr IntVector3D operator-() const { return Negated(); }
    constexpr IntVector3D Negated() const
    {
        using namespace editorvector_detail;
        return IntVector3D(WrapSub(0, x), WrapSub(0, y), WrapSub(0, z));
    }
    constexpr IntVector3D operator+(const IntVector3D& o) const { return IntVector3D(*this) += o; }
    constexpr IntVector3D operator-(const IntVector3D& o) const { return IntVector3D(*this) -= o; }
    constexpr IntVector3D operator*(int k) const { return IntVector3D(*this) *= k; }
};

static_assert(sizeof(IntVector3D) == 12, "IntVector3D is three ints and nothing else");

// Three floats with the layout of the math library's Vec3, so that it goes to
// every math routine taking a Vec3 as it is. Unlike Vec3 it starts at zero.
struct QVector3D : Vec3
{
    constexpr QVector3D() : Vec3(0.0f, 0.0f, 0.0f) {}
    constexpr QVector3D(float x_, float y_, float z_) : Vec3(x_, y_, z_) {}
    constexpr QVector3D(const Vec3& v) : Vec3(v) {}  // implicit: math results come back as Vec3
};

static_assert(sizeof(QVector3D) == sizeof(Vec3), "QVector3D has the layout of Vec3");

// ---- Conversions ----------------------------------------------------------------

IntVector3D RoundToIntVector3D(const QVector3D& v);
// Floors each component: (-0.25, 0.75, -1.0) gives (-1, 0, -1).
IntVector3D FloorToIntVector3D(const QVector3D& v);
// The rows of m applied to v in single precision, translation included,
// each result rounded half away from zero.
IntVector3D TransformIntVector3D(const Matrix3x4& m, const IntVector3D& v);
inline QVector3D ToQVector3D(const IntVector3D& v) { return QVector3D(float(v.x), float(v.y), float(v.z)); }

// ---- Boxes ------------------------------------------------------------------------

IntVector3D IntVector3DMin(const IntVector3D& a, const IntVector3D& b);
IntVector3D IntVector3DMax(const IntVector3D& a, const IntVector3D& b);
QVector3D QVector3DMin(const QVector3D& a, const QVector3D& b);
QVector3D QVector3DMax(const QVector3D& a, const QVector3D& b);
// mins <= point <= maxs on every axis, both ends inclusive.
bool IsInsideBox(const IntVector3D& point, const IntVector3D& mins, const IntVector3D& maxs);
// Raises value to mins, then lowers it to maxs, axis by axis; where mins
// exceeds maxs the result is maxs. Returns value.
IntVector3D& ClampToBox(const IntVector3D& mins, IntVector3D& value, const IntVector3D& maxs);

// Degrees between two unit vectors. The dot product is not clamped, so one a
// rounding step above 1 gives not-a-number.
float AngleBetweenDegrees(const QVector3D& a, const QVector3D& b);
// Some axis of a and b differs by more than the tolerance.
bool DiffersOnSomeAxis(const QVector3D& a, const QVector3D& b, float tolerance);

// ---- Text forms ---------------------------------------------------------------------

// The three-number values of chamber and item definition files: pieces
// separated by blanks (runs of blanks allowed, a tab is no separator), at
// most three read, missing ones 0.
QVector3D ParseQVector3D(const CUtlText& text);
QVector3D ParseQVector3D(const char* text);  // null reads as empty
// ParseQVector3D, then rounded half away from zero: "1.5 -2.5 3" gives (2, -3, 3).
IntVector3D ParseIntVector3D(const CUtlText& text);
IntVector3D ParseIntVector3D(const char* text);

namespace editorvector_detail {
// ParseQVector3D's general reading, number by number, which its fast path for
// whole numbers matches: for the tests that hold them equal.
QVector3D ParseQVector3DGeneral(const char* text);
}  // namespace editorvector_detail

// Debug text: "IntVector3D( 1, -2, 3 )" and "QVector3D( 0.5, 0, 1e-07 )".
CUtlText IntVector3DToText(const IntVector3D& v);
CUtlText QVector3DToText(const QVector3D& v);
