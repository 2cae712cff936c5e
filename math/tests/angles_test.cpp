/*
 * Checks the conversions between Euler angles, axes, directions and matrices, and the routines
 * that combine angles. The helpers build a matrix from angles and read its columns, which are
 * forward, left and up. Fixed frames pin down the sign conventions, and an independent
 * double-precision product checks the general case. Later tests lean on that conversion: they turn
 * angles into matrices, combine or invert them, and compare the matrices or the angles read back.
 * Random cases use fixed seeds, one generator per test.
 */
#include "math/angles.h"

#include <gtest/gtest.h>
#include <math.h>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::BitIdentical;
using mathtest::ExpectVec3Near;
using mathtest::MaxAbsDifference;
using mathtest::Random;

Matrix3x4 FromAngles(const EulerAngles& angles)
{
    Matrix3x4 m;
    Matrix3x4FromAngles(angles, m);
    return m;
}

Vec3 Column(const Matrix3x4& m, int c)
{
    Vec3 v;
    Matrix3x4GetColumn(m, c, v);
    return v;
}

// Compares number by number without wrapping, so 359 and -1 count as different. Tests have to
// expect the same turn that the library returns.
void ExpectAnglesNear(const EulerAngles& actual, const EulerAngles& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "pitch";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "yaw";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "roll";
}

// Yaw and roll stop short of 180, where a tiny error could flip the sign and fail a comparison by
// 360. The three draws are function arguments, whose order C++ leaves open, so one seed can give
// different angles on another compiler.
EulerAngles RandomAngles(Random& random)
{
    // Pitch away from the vertical, where yaw and roll stop being separable.
    return EulerAngles(random.Uniform(-85, 85), random.Uniform(-179, 179), random.Uniform(-179, 179));
}

TEST(AnglesToMatrix, KnownFrames)
{
    const Matrix3x4 identity = FromAngles(EulerAngles(0, 0, 0));
    Matrix3x4 expected;
    Matrix3x4Identity(expected);
    // Tolerance 0: zero angles have to give the identity without rounding error.
    EXPECT_TRUE(Matrix3x4NearlyEqual(identity, expected, 0));

    const Matrix3x4 yawed = FromAngles(EulerAngles(0, 90, 0));
    // A yaw of 90 turns forward from +x to +y and left from +y to -x, which fixes yaw as
    // counter-clockwise seen from above.
    ExpectVec3Near(Column(yawed, 0), Vec3(0, 1, 0), 1e-6f);
    ExpectVec3Near(Column(yawed, 1), Vec3(-1, 0, 0), 1e-6f);

    const Matrix3x4 pitched = FromAngles(EulerAngles(90, 0, 0));
    // Positive pitch looks down, so forward ends on -z.
    ExpectVec3Near(Column(pitched, 0), Vec3(0, 0, -1), 1e-6f);

    // Roll turns left toward up.
    const Matrix3x4 rolled = FromAngles(EulerAngles(0, 0, 90));
    ExpectVec3Near(Column(rolled, 1), Vec3(0, 0, 1), 1e-6f);
}

TEST(AnglesToMatrix, IsYawTimesPitchTimesRollAboutTheAxes)
{
    // An independent double-precision build: Rz(yaw) * Ry(pitch) * Rx(roll).
    Random random(31);
    for (int i = 0; i < 100; ++i)
    {
        const EulerAngles a = RandomAngles(random);
        double rz[3][3], ry[3][3], rx[3][3];
        // The members are not in axis order: y is the yaw about z, x the pitch about y and z the
        // roll about x.
        mathtest::ReferenceAxisAngle(Vec3(0, 0, 1), a.y, rz);
        mathtest::ReferenceAxisAngle(Vec3(0, 1, 0), a.x, ry);
        mathtest::ReferenceAxisAngle(Vec3(1, 0, 0), a.z, rx);
        const Matrix3x4 m = FromAngles(a);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                double expected = 0;
                // Entry (r, c) of the triple product, summed over both inner indices. Swapping the
                // factors would describe a different order of turns.
                for (int j = 0; j < 3; ++j)
                    for (int k = 0; k < 3; ++k)
                        expected += rz[r][j] * ry[j][k] * rx[k][c];
                EXPECT_NEAR(m[r][c], expected, 2e-6);
            }
            // A pure rotation leaves the translation column at exactly 0.
            EXPECT_EQ(m[r][3], 0.0f);
        }
    }
}

TEST(AnglesToMatrix, AxesForwardRowsAndRotationAgreeWithTheMatrix)
{
    const EulerAngles a(20, -130, 75);
    const Matrix3x4 m = FromAngles(a);
    Vec3 forward, right, up, onlyForward;
    AnglesToAxes(a, &forward, &right, &up);
    AnglesToForward(a, onlyForward);
    // Bit equality, not closeness: callers may swap one form for another without the slightest
    // change in their results.
    EXPECT_TRUE(BitIdentical(forward, Column(m, 0)));
    EXPECT_TRUE(BitIdentical(onlyForward, forward));
    // Column 1 points left, so the right axis is its negative.
    EXPECT_TRUE(BitIdentical(right, -Column(m, 1)));
    EXPECT_TRUE(BitIdentical(up, Column(m, 2)));

    Vec3 rows[3];
    // The transposed form hands out the rows of the same matrix, which are the columns of its
    // inverse.
    AnglesToAxesTransposed(a, &rows[0], &rows[1], &rows[2]);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(BitIdentical(rows[r], Vec3(m[r][0], m[r][1], m[r][2])));

    Vec3 rotated, expected;
    RotateVec3ByAngles(Vec3(1, 2, 3), a, rotated);
    Matrix3x4RotateVec3(Vec3(1, 2, 3), m, expected);
    EXPECT_TRUE(BitIdentical(rotated, expected));
}

TEST(AnglesToMatrix, NullOutputsAreSkipped)
{
    // No expected axis contains a 7, so an output that was not written would show up in the
    // comparisons.
    const Vec3 sentinel(7, 7, 7);
    Vec3 up = sentinel, row1 = sentinel;
    // Only has to return without touching a null output; there is no result to compare.
    AnglesToAxes(EulerAngles(10, 20, 30), nullptr, nullptr, nullptr);
    AnglesToAxes(EulerAngles(0, 0, 0), nullptr, nullptr, &up);
    EXPECT_TRUE(Vec3Equal(up, Vec3(0, 0, 1)));
    AnglesToAxesTransposed(EulerAngles(0, 0, 0), nullptr, &row1, nullptr);
    EXPECT_TRUE(Vec3Equal(row1, Vec3(0, 1, 0)));
}

TEST(AnglesToMatrix, InverseFramesAndOrigins)
{
    const EulerAngles a(-35, 60, 10);
    const Vec3 origin(5, -7, 11);
    const Matrix3x4 m = FromAngles(a);

    Matrix3x4 inverse, transposed;
    Matrix3x4InverseFromAngles(a, inverse);
    Matrix3x4TransposeRotation(m, transposed);
    // The inverse of a rotation is its transpose, so the direct build must give the same floats as
    // transposing the forward matrix.
    EXPECT_TRUE(BitIdentical(inverse, transposed));

    Matrix3x4 placed, worldToLocal;
    Matrix3x4FromAnglesAndOrigin(a, origin, placed);
    EXPECT_TRUE(Vec3Equal(Column(placed, 3), origin));
    Matrix3x4InverseFromAnglesAndOrigin(a, origin, worldToLocal);
    Vec3 local;
    // The inverse frame takes its own origin to zero. The point one unit along forward must then
    // become (1, 0, 0), which also checks the rotation part.
    Matrix3x4TransformPoint(origin, worldToLocal, local);
    ExpectVec3Near(local, Vec3(0, 0, 0), 1e-5f);
    Matrix3x4TransformPoint(origin + Column(m, 0), worldToLocal, local);
    ExpectVec3Near(local, Vec3(1, 0, 0), 1e-5f);
}

TEST(AnglesToMatrix, RadianFormsMatchTheDegreeForms)
{
    const float roll = 0.3f, pitch = -1.1f, yaw = 2.5f;
    // The two types order their members differently: roll, pitch, yaw here, but pitch, yaw, roll
    // in EulerAngles. The multiplier is the number of degrees in a radian.
    const RadianAngles radians(roll, pitch, yaw);
    const EulerAngles degrees(pitch * 57.295776f, yaw * 57.295776f, roll * 57.295776f);
    const Vec3 origin(1, 2, 3);

    Matrix3x4 fromRadians, fromDegrees;
    Matrix3x4FromRadianAngles(radians, fromRadians);
    Matrix3x4FromAngles(degrees, fromDegrees);
    EXPECT_TRUE(BitIdentical(fromRadians, fromDegrees));

    Matrix3x4FromRadianAnglesAndOrigin(radians, origin, fromRadians);
    Matrix3x4FromAnglesAndOrigin(degrees, origin, fromDegrees);
    EXPECT_TRUE(BitIdentical(fromRadians, fromDegrees));

    Matrix3x4InverseFromRadianAngles(radians, fromRadians);
    Matrix3x4InverseFromAngles(degrees, fromDegrees);
    EXPECT_TRUE(BitIdentical(fromRadians, fromDegrees));

    RadianAngles back;
    Vec3 backOrigin;
    // Built again because fromRadians holds the inverse matrix by now.
    Matrix3x4FromRadianAnglesAndOrigin(radians, origin, fromRadians);
    Matrix3x4ToRadianAnglesAndOrigin(fromRadians, back, backOrigin);
    EXPECT_NEAR(back.x, roll, 1e-5f);
    EXPECT_NEAR(back.y, pitch, 1e-5f);
    EXPECT_NEAR(back.z, yaw, 1e-5f);
    EXPECT_TRUE(Vec3Equal(backOrigin, origin));
}

// Reads angles back from matrices: one ordinary frame, both vertical ones, then random ones.
TEST(MatrixToAngles, RoundTripsAndTheVerticalBranch)
{
    EulerAngles back;
    Matrix3x4ToAngles(FromAngles(EulerAngles(30, 45, 60)), back);
    ExpectAnglesNear(back, EulerAngles(30, 45, 60), 1e-4f);

    // Forward points straight down: the yaw is read from the left axis.
    Matrix3x4ToAngles(FromAngles(EulerAngles(90, 30, 0)), back);
    // The vertical cases use roll 0 because yaw and roll then turn about the same line, and only
    // their combination can be recovered from the matrix.
    ExpectAnglesNear(back, EulerAngles(90, 30, 0), 1e-4f);
    Matrix3x4ToAngles(FromAngles(EulerAngles(-90, -120, 0)), back);
    ExpectAnglesNear(back, EulerAngles(-90, -120, 0), 1e-4f);

    Random random(37);
    for (int i = 0; i < 200; ++i)
    {
        const EulerAngles a = RandomAngles(random);
        Matrix3x4ToAngles(FromAngles(a), back);
        // Looser than the fixed cases above: near pitch 85 the horizontal part of forward shrinks
        // to about 0.09, and rounding errors weigh more in the angles.
        ExpectAnglesNear(back, a, 2e-3f);
    }
}

// Expected angles lie in 0..360, so straight up is pitch 270 and not -90, and roll is 0
// throughout. The zero vector gives the same angles as straight down. In the last row the
// horizontal length and the drop are both the square root of 2, hence pitch 45.
TEST(MatrixToAngles, DirectionToAnglesTable)
{
    struct Case
    {
        Vec3 direction;
        EulerAngles angles;
    };
    const Case cases[] = {
        {Vec3(0, 0, 1), EulerAngles(270, 0, 0)},  {Vec3(0, 0, -1), EulerAngles(90, 0, 0)},
        {Vec3(1, 0, 0), EulerAngles(0, 0, 0)},    {Vec3(0, -1, 0), EulerAngles(0, 270, 0)},
        {Vec3(1, 0, 1), EulerAngles(315, 0, 0)},  {Vec3(0, 0, 0), EulerAngles(90, 0, 0)},
        {Vec3(-1, 1, 0), EulerAngles(0, 135, 0)}, {Vec3(-1, -1, -1.41421356f), EulerAngles(45, 225, 0)},
    };
    for (const Case& c : cases)
    {
        EulerAngles out;
        DirectionToAngles(c.direction, out);
        ExpectAnglesNear(out, c.angles, 1e-4f);
    }
}

TEST(MatrixToAngles, DirectionAndUpGiveBackTheFrameAngles)
{
    Random random(41);
    for (int i = 0; i < 100; ++i)
    {
        const EulerAngles a = RandomAngles(random);
        Vec3 forward, up;
        AnglesToAxes(a, &forward, nullptr, &up);
        EulerAngles back;
        // The up vector is made three times as long to show that its length does not affect the
        // angles.
        DirectionAndUpToAngles(forward, up * 3.0f, back);
        ExpectAnglesNear(back, a, 2e-3f);
    }
    // Looking straight down with up along +x: yaw 0, pitch 90.
    EulerAngles back;
    // A pitch of 90 tips the up axis from +z to +x, so this pair is exactly the frame of pitch 90
    // without yaw or roll.
    DirectionAndUpToAngles(Vec3(0, 0, -1), Vec3(1, 0, 0), back);
    ExpectAnglesNear(back, EulerAngles(90, 0, 0), 1e-3f);
}

TEST(CombiningAngles, LocalToParentAndBack)
{
    Random random(43);
    for (int i = 0; i < 100; ++i)
    {
        const EulerAngles local = RandomAngles(random);
        const Matrix3x4 parent = mathtest::RandomRigid(random, 50);
        const EulerAngles world = AnglesLocalToParent(local, parent);

        Matrix3x4 product;
        Matrix3x4Concat(parent, FromAngles(local), product);
        Matrix3x4 worldFrame = FromAngles(world);
        // The frame built from angles has no translation, while the product carries the parent's.
        // Copying that column over leaves only the rotations to differ.
        Matrix3x4SetColumn(Column(product, 3), 3, worldFrame);
        // The matrices are compared rather than the angles because near the vertical different
        // angles can describe almost the same rotation.
        EXPECT_LT(MaxAbsDifference(worldFrame, product), 1e-4);

        // Away from pitch +-90 the local angles come back.
        if (fabsf(world.x) < 80)
            ExpectAnglesNear(AnglesParentToLocal(world, parent), local, 5e-3f);
    }
}

TEST(CombiningAngles, RelativeRotationCarriesAToB)
{
    Random random(47);
    for (int i = 0; i < 50; ++i)
    {
        const EulerAngles a = RandomAngles(random), b = RandomAngles(random);
        EulerAngles relative;
        AnglesRelativeRotation(a, b, &relative);
        Matrix3x4 carried;
        // The relative rotation stands on the left, so it is applied after a and about the
        // parent's axes: relative * a = b.
        Matrix3x4Concat(FromAngles(relative), FromAngles(a), carried);
        EXPECT_LT(MaxAbsDifference(carried, FromAngles(b)), 1e-4);
    }
    // A null output has to be accepted here too.
    AnglesRelativeRotation(EulerAngles(1, 2, 3), EulerAngles(4, 5, 6), nullptr);
}

TEST(CombiningAngles, DeltaAxisAngleCarriesFromToTo)
{
    Random random(53);
    for (int i = 0; i < 50; ++i)
    {
        const EulerAngles from = RandomAngles(random), to = RandomAngles(random);
        Vec3 axis;
        float degrees;
        AnglesRotationDeltaAxisAngle(from, to, axis, degrees);
        // The delta is the short way round, so its size does not exceed half a turn.
        EXPECT_LE(fabsf(degrees), 180.0f);
        Matrix3x4 delta, carried;
        Matrix3x4FromAxisAngle(axis, degrees, delta);
        // The delta multiplies from the left, so the axis is given in the space that both angle
        // sets refer to, not in the local frame of from.
        Matrix3x4Concat(delta, FromAngles(from), carried);
        EXPECT_LT(MaxAbsDifference(carried, FromAngles(to)), 1e-4) << i;
    }
    Vec3 axis;
    float degrees;
    // From yaw 10 to yaw 40 is a turn of 30 about +z. The random cases would also accept the
    // negated axis with the negated angle; this one fixes the sign.
    AnglesRotationDeltaAxisAngle(EulerAngles(0, 10, 0), EulerAngles(0, 40, 0), axis, degrees);
    EXPECT_NEAR(degrees, 30, 1e-3f);
    ExpectVec3Near(axis, Vec3(0, 0, 1), 1e-5f);
}

}  // namespace
