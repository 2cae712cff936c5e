// Shared helpers of the math tests: seeded random inputs, bit-exact
// comparison and independent double-precision references.
#pragma once

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>

#include "math/matrix3x4.h"
#include "math/vector.h"

namespace mathtest {

// Same sequence on every run and both builds.
class Random
{
public:
    explicit Random(unsigned int seed = 12345) : m_Engine(seed) {}

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }

    Vec3 InBox(float extent) { return Vec3(Uniform(-extent, extent), Uniform(-extent, extent), Uniform(-extent, extent)); }

    // A unit vector, normalised in double precision.
    Vec3 UnitVector()
    {
        for (;;)
        {
            const Vec3 v = InBox(1.0f);
            const double length = sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
            if (length > 0.1 && length <= 1.0)
                return Vec3(float(v.x / length), float(v.y / length), float(v.z / length));
        }
    }

    Matrix3x4 Matrix(float extent)
    {
        Matrix3x4 m;
        for (auto& row : m.m)
            for (float& value : row)
                value = Uniform(-extent, extent);
        return m;
    }

private:
    std::mt19937 m_Engine;
};

template <class T>
bool BitIdentical(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

// Rotation about a unit axis, built in double precision from Rodrigues'
// formula, as an independent reference for the library's rotations.
inline void ReferenceAxisAngle(const Vec3& axis, double degrees, double out[3][3])
{
    const double a = degrees * M_PI / 180.0;
    const double c = cos(a), s = sin(a), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    const double m[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    memcpy(out, m, sizeof(m));
}

// A rigid transform: rotation from Rodrigues in double, then rounded.
inline Matrix3x4 RandomRigid(Random& random, float translationExtent = 100.0f)
{
    double r[3][3];
    ReferenceAxisAngle(random.UnitVector(), random.Uniform(-180.0f, 180.0f), r);
    const Vec3 t = random.InBox(translationExtent);
    Matrix3x4 m;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            m[i][j] = float(r[i][j]);
        m[i][3] = t[i];
    }
    return m;
}

inline double MaxAbsDifference(const Matrix3x4& a, const Matrix3x4& b)
{
    double worst = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            worst = fmax(worst, fabs(double(a[r][c]) - double(b[r][c])));
    return worst;
}

inline void ExpectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace mathtest
