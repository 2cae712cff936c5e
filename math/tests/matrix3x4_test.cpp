/*
 * Checks the 3x4 matrix functions: access, products, rigid inverses, point and direction
 * transforms, bases, boxes and array forms. Most tests compare the float result with an
 * independent answer, either a double-precision reference or small values worked out by hand.
 * Where several forms of one operation exist, aligned, unaligned, scalar or in place, they must
 * agree to the last bit. Matrices act on column vectors, with the translation in column 3 and an
 * implied fourth row of (0, 0, 0, 1). Random inputs come from fixed seeds, so a failure repeats.
 */
#include "math/matrix3x4.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <limits>
#include <vector>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::BitIdentical;
using mathtest::ExpectVec3Near;
using mathtest::MaxAbsDifference;
using mathtest::Random;

// Entries run from 1 to 12 by rows, so [1][2] is 7. As all differ, a swapped row or column or a
// leftover value shows up in a comparison.
Matrix3x4 Numbered()
{
    Matrix3x4 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = float(r * 4 + c + 1);
    return m;
}

Matrix3x4 Identity()
{
    Matrix3x4 m;
    Matrix3x4Identity(m);
    return m;
}

// a * b in double precision, both taken as 4x4 with fourth row (0, 0, 0, 1).
void ReferenceConcat(const Matrix3x4& a, const Matrix3x4& b, double out[3][4])
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(a[r][k]) * b[k][c];
            // The implied fourth row of b is (0, 0, 0, 1), so a's translation enters only column
            // 3.
            out[r][c] = sum + (c == 3 ? a[r][3] : 0.0);
        }
    }
}

TEST(Matrix3x4Access, CopyTakesTheSourceFirst)
{
    const Matrix3x4 source = Numbered();
    Matrix3x4 destination = Identity();
    Matrix3x4Copy(source, destination);
    EXPECT_TRUE(BitIdentical(destination, source));
}

TEST(Matrix3x4Access, IdentityScaleColumnsAndBasis)
{
    const Matrix3x4 identity = Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(identity[r][c], r == c ? 1.0f : 0.0f);

    // Starts from a full matrix so the call has to clear what it does not set: a remaining
    // translation or off-diagonal entry would move the result away from (2, 3, 4).
    Matrix3x4 scale = Numbered();
    Matrix3x4Scale(2, 3, 4, scale);
    Vec3 p;
    Matrix3x4TransformPoint(Vec3(1, 1, 1), scale, p);
    EXPECT_TRUE(Vec3Equal(p, Vec3(2, 3, 4)));

    Matrix3x4 m;
    Matrix3x4FromColumns(m, Vec3(10, 11, 12), Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9));
    Vec3 column;
    Matrix3x4GetColumn(m, 3, column);
    EXPECT_TRUE(Vec3Equal(column, Vec3(10, 11, 12))) << "the origin argument comes first and lands in column 3";
    Matrix3x4GetColumn(m, 1, column);
    EXPECT_TRUE(Vec3Equal(column, Vec3(4, 5, 6)));
    // Replaces column 0, which is why the forward vector read below is (-1, -2, -3) and no longer
    // (1, 2, 3).
    Matrix3x4SetColumn(Vec3(-1, -2, -3), 0, m);
    EXPECT_EQ(m[2][0], -3.0f);

    Vec3 forward, right, up;
    Matrix3x4ToBasisVectors(m, forward, right, up);
    EXPECT_TRUE(Vec3Equal(forward, Vec3(-1, -2, -3)));
    EXPECT_TRUE(Vec3Equal(right, Vec3(-4, -5, -6))) << "right is minus the left column";
    EXPECT_TRUE(Vec3Equal(up, Vec3(7, 8, 9)));
}

TEST(Matrix3x4Access, NearlyEqualTolerance)
{
    const Matrix3x4 a = Numbered();
    Matrix3x4 b = a;
    EXPECT_TRUE(Matrix3x4NearlyEqual(a, b, 0));
    // The entry goes from 12 to 12.5, both exact in float, so the difference is exactly 0.5. It
    // passes at a tolerance of 0.5, which makes the limit inclusive.
    b[2][3] += 0.5f;
    EXPECT_FALSE(Matrix3x4NearlyEqual(a, b, 0));
    EXPECT_FALSE(Matrix3x4NearlyEqual(a, b, 0.49f));
    EXPECT_TRUE(Matrix3x4NearlyEqual(a, b, 0.5f));
    b = a;
    b[1][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Matrix3x4NearlyEqual(a, b, 0)) << "a not-a-number difference fails the test and counts as equal";
}

TEST(Matrix3x4Access, Transposes)
{
    Matrix3x4 m = Numbered();
    Matrix3x4 transposed;
    // The copying form must run first, as the in-place call changes m. After it, entry [1][0]
    // holds the 2 that stood at [0][1].
    Matrix3x4TransposeRotation(m, transposed);
    Matrix3x4& same = Matrix3x4TransposeRotationInPlace(m);
    EXPECT_EQ(&same, &m);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(m[r][c], float(c * 4 + r + 1));
            EXPECT_EQ(transposed[r][c], m[r][c]);
        }
        EXPECT_EQ(m[r][3], float(r * 4 + 4)) << "the in-place form keeps the translation";
        EXPECT_EQ(transposed[r][3], 0.0f) << "the copying form zeroes it";
    }
}

TEST(Matrix3x4Concat, MatchesADoublePrecisionProduct)
{
    Random random;
    for (int i = 0; i < 200; ++i)
    {
        const Matrix3x4 a = random.Matrix(10), b = random.Matrix(10);
        Matrix3x4 out;
        Matrix3x4Concat(a, b, out);
        double expected[3][4];
        ReferenceConcat(a, b, expected);
        // Entries up to 10 give sums up to 310, where neighbouring floats are about 3e-5 apart, so
        // the tolerance allows roughly three such steps.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(out[r][c], expected[r][c], 1e-4);
    }
    // b applies first: translate, then rotate about z.
    Matrix3x4 turn, shift = Identity(), out;
    Matrix3x4FromAxisAngle(Vec3(0, 0, 1), 90, turn);
    shift[0][3] = 1;
    // The origin is moved to (1, 0, 0) and then turned to (0, 1, 0). With the order reversed it
    // would end at (1, 0, 0).
    Matrix3x4Concat(turn, shift, out);
    Vec3 p;
    Matrix3x4TransformPoint(Vec3(0, 0, 0), out, p);
    ExpectVec3Near(p, Vec3(0, 1, 0), 1e-6f);
}

// Inputs that stress the lanes: signed zeros whose sum is -0 in the rotation
// lanes (turned into +0 by the translation term), denormals, large values.
std::vector<Matrix3x4> ConcatStressInputs()
{
    Random random(99);
    std::vector<Matrix3x4> inputs;
    // The scale alternates between 1 and 1000, and the test multiplies neighbours, so each product
    // in this stretch mixes small and large values.
    for (int i = 0; i < 64; ++i)
        inputs.push_back(random.Matrix(i % 2 ? 1e3f : 1.0f));
    Matrix3x4 zeros;
    for (auto& row : zeros.m)
        for (float& value : row)
            value = -0.0f;
    zeros[0][0] = 1.0f;
    inputs.push_back(zeros);
    Matrix3x4 tiny = random.Matrix(1.0f);
    // Both values lie below the smallest normal float, about 1.2e-38. A form that flushed
    // denormals to zero would differ from one that did not.
    tiny[1][2] = 1e-40f;
    tiny[2][0] = -1e-39f;
    inputs.push_back(tiny);
    return inputs;
}

TEST(Matrix3x4Concat, AlignedUnalignedAndScalarFormsAgreeBitForBit)
{
    const std::vector<Matrix3x4> inputs = ConcatStressInputs();
    alignas(16) Matrix3x4 alignedA, alignedB, alignedOut;
    // Matrices at a 4-byte offset from a 16-byte boundary.
    alignas(16) unsigned char storage[3 * sizeof(Matrix3x4) + 16];
    Matrix3x4* unaligned = reinterpret_cast<Matrix3x4*>(storage + 4);
    ASSERT_NE(reinterpret_cast<uintptr_t>(unaligned) % 16, 0u);

    // Each matrix is paired with the next one. The last pair is the signed-zero matrix times the
    // denormal one, so the signed zeros appear on both sides of a product and the denormals on the
    // right.
    for (size_t i = 0; i + 1 < inputs.size(); ++i)
    {
        alignedA = inputs[i];
        alignedB = inputs[i + 1];
        Matrix3x4ConcatAligned(alignedA, alignedB, alignedOut);

        unaligned[0] = inputs[i];
        unaligned[1] = inputs[i + 1];
        Matrix3x4Concat(unaligned[0], unaligned[1], unaligned[2]);

        Matrix3x4 scalar;
        mathscalar::Matrix3x4Concat(inputs[i], inputs[i + 1], scalar);

        // Float addition depends on the order of the terms, and memcmp also tells -0 from +0, so
        // equal bits require every form to add the same products in the same order. Changing the
        // order in one form means changing it in all of them.
        EXPECT_TRUE(BitIdentical(alignedOut, unaligned[2])) << "input " << i;
        EXPECT_TRUE(BitIdentical(alignedOut, scalar)) << "input " << i;
    }
}

TEST(Matrix3x4Concat, OutputMayBeEitherOperand)
{
    Random random(7);
    const Matrix3x4 a = random.Matrix(5), b = random.Matrix(5);
    Matrix3x4 expected;
    Matrix3x4Concat(a, b, expected);

    // Both operands are aligned because the aligned form is called on them too.
    alignas(16) Matrix3x4 left = a, right = b;
    // Writing result rows while the operands are still being read would corrupt later rows. The
    // output takes the place of the left operand here, of the right one next, and of both at once
    // for the square.
    Matrix3x4Concat(left, right, left);
    EXPECT_TRUE(BitIdentical(left, expected));
    // The previous call left the product in here, so the operand has to be restored.
    left = a;
    Matrix3x4ConcatAligned(left, right, right);
    EXPECT_TRUE(BitIdentical(right, expected));

    Matrix3x4 square = a, squared;
    Matrix3x4Concat(a, a, squared);
    Matrix3x4Concat(square, square, square);
    EXPECT_TRUE(BitIdentical(square, squared));

    Matrix3x4 scalarLeft = a;
    mathscalar::Matrix3x4Concat(scalarLeft, b, scalarLeft);
    EXPECT_TRUE(BitIdentical(scalarLeft, expected));
}

TEST(Matrix3x4Products, ThreeByThreeMultiply)
{
    const Matrix3x3 a = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
    // Multiplying by b on the right swaps the first two columns of a and doubles the third: (1, 2,
    // 3) becomes (2, 1, 6). Small integers are exact in float, so the result can be compared bit
    // for bit.
    const Matrix3x3 b = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}};
    Matrix3x3 out;
    Matrix3x3Multiply(a, b, out);
    const Matrix3x3 expected = {{{2, 1, 6}, {5, 4, 12}, {8, 7, 20}}};
    EXPECT_TRUE(BitIdentical(out, expected));
}

// Worst entry difference from the identity, separately for the rotation part
// and the translation column.
struct IdentityError
{
    double rotation = 0, translation = 0;
};

// The two parts are kept apart because their errors differ in size: the rotation entries stay near
// 1, while the translation error grows with the length of the translation.
IdentityError DistanceFromIdentity(const Matrix3x4& m)
{
    IdentityError error;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            error.rotation = fmax(error.rotation, fabs(m[r][c] - (r == c ? 1.0 : 0.0)));
        error.translation = fmax(error.translation, fabs(m[r][3]));
    }
    return error;
}

TEST(Matrix3x4InvertRigid, InverseTimesMatrixIsIdentityAndInPlaceAgrees)
{
    // Rotations from double precision, translations up to 100 units. Stated
    // tolerance: 1e-6 on the rotation part, and on the translation 5e-5, about
    // six ulps of 100, since R * (-R^T t) + t cancels values of that size.
    Random random(3);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix3x4 m = mathtest::RandomRigid(random);
        Matrix3x4 inverse, product;
        Matrix3x4InvertRigid(m, inverse);
        // Both orders are checked, since they round differently: m times its inverse cancels two
        // translations of full size, while the other order first rotates the translation back.
        for (int order = 0; order < 2; ++order)
        {
            if (order == 0)
                Matrix3x4Concat(m, inverse, product);
            else
                Matrix3x4Concat(inverse, m, product);
            const IdentityError error = DistanceFromIdentity(product);
            EXPECT_LT(error.rotation, 1e-6) << i;
            EXPECT_LT(error.translation, 5e-5) << i;
        }

        Matrix3x4 inPlace = m;
        // The inverse's translation depends on the original rotation and translation, so an
        // in-place call must not overwrite either before it is done reading.
        Matrix3x4InvertRigid(inPlace, inPlace);
        EXPECT_TRUE(BitIdentical(inPlace, inverse)) << i;
    }
}

TEST(Matrix3x4Transforms, PointsAndDirectionsRoundTripAndWorkInPlace)
{
    Random random(5);
    for (int i = 0; i < 100; ++i)
    {
        // The matrix has to be rigid for the round trips below: only then does the transposed
        // rotation undo the rotation.
        const Matrix3x4 m = mathtest::RandomRigid(random, 10);
        const Vec3 p = random.InBox(10);

        Vec3 moved, back;
        Matrix3x4TransformPoint(p, m, moved);
        // Against a double-precision evaluation.
        for (int r = 0; r < 3; ++r)
        {
            const double expected = double(m[r][0]) * p.x + double(m[r][1]) * p.y + double(m[r][2]) * p.z + m[r][3];
            EXPECT_NEAR(moved[r], expected, 1e-5);
        }
        Matrix3x4InverseTransformPoint(moved, m, back);
        ExpectVec3Near(back, p, 1e-5f);

        Vec3 turned, unturned;
        Matrix3x4RotateVec3(p, m, turned);
        Matrix3x4InverseRotateVec3(turned, m, unturned);
        ExpectVec3Near(unturned, p, 1e-5f);
        // Rotating a vector is the full transform without the translation, so taking column 3 away
        // from the moved point must give the same vector.
        ExpectVec3Near(turned, moved - Vec3(m[0][3], m[1][3], m[2][3]), 1e-5f);

        // In place gives the same bits as into a separate vector.
        Vec3 v = p;
        Matrix3x4TransformPoint(v, m, v);
        EXPECT_TRUE(BitIdentical(v, moved));
        // Uses what the line above left in v, the moved point, as its input. Only because those
        // bits equal moved can the result be compared bit for bit with back.
        Matrix3x4InverseTransformPoint(v, m, v);
        EXPECT_TRUE(BitIdentical(v, back));
        v = p;
        Matrix3x4RotateVec3(v, m, v);
        EXPECT_TRUE(BitIdentical(v, turned));
        Matrix3x4InverseRotateVec3(v, m, v);
        EXPECT_TRUE(BitIdentical(v, unturned));
    }
}

TEST(Matrix3x4Transforms, QuarterTurnsAboutZ)
{
    Matrix3x4 m;
    Matrix3x4FromAxisAngle(Vec3(0, 0, 1), 90, m);
    Vec3 p;
    Matrix3x4TransformPoint(Vec3(1, 0, 0), m, p);
    ExpectVec3Near(p, Vec3(0, 1, 0), 1e-6f);

    Vec3 v(1, 0, 5);
    // Input and output are the same vector, so the old x must still be available when y is formed.
    // A positive angle turns x toward y, and z passes through unchanged.
    RotateVec3AboutZ(v, 90, v);
    ExpectVec3Near(v, Vec3(0, 1, 5), 1e-6f);
    RotateVec3AboutZ(Vec3(0, 2, -1), -90, v);
    ExpectVec3Near(v, Vec3(2, 0, -1), 1e-6f);
}

TEST(Matrix3x4Transforms, AxisAngleMatchesRodrigues)
{
    Random random(11);
    for (int i = 0; i < 100; ++i)
    {
        const Vec3 axis = random.UnitVector();
        // Covers a full turn in both directions, so the sign of the sine and angles beyond 180
        // degrees are tested too.
        const float degrees = random.Uniform(-360, 360);
        Matrix3x4 m;
        Matrix3x4FromAxisAngle(axis, degrees, m);
        double expected[3][3];
        mathtest::ReferenceAxisAngle(axis, degrees, expected);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m[r][c], expected[r][c], 2e-6) << r << c;
            EXPECT_EQ(m[r][3], 0.0f);
        }
        // The axis itself stays put.
        Vec3 turned;
        Matrix3x4RotateVec3(axis, m, turned);
        ExpectVec3Near(turned, axis, 2e-6f);
    }
}

TEST(Matrix3x4Bases, PerpendicularBasisAndFrameFromForward)
{
    Vec3 right, up;
    // For a vertical forward vector, up is (-z, 0, 0), so its length follows the input: z = -3
    // gives (3, 0, 0). Callers that need unit vectors must pass a unit forward.
    Vec3PerpendicularBasis(Vec3(0, 0, 1), right, up);
    EXPECT_TRUE(Vec3Equal(right, Vec3(0, -1, 0)));
    EXPECT_TRUE(Vec3Equal(up, Vec3(-1, 0, 0)));
    Vec3PerpendicularBasis(Vec3(0, 0, -3), right, up);
    EXPECT_TRUE(Vec3Equal(up, Vec3(3, 0, 0))) << "the vertical case is not normalised";
    Vec3PerpendicularBasis(Vec3(1, 0, 0), right, up);
    ExpectVec3Near(right, Vec3(0, -1, 0), 1e-6f);
    ExpectVec3Near(up, Vec3(0, 0, 1), 1e-6f);

    Random random(13);
    for (int i = 0; i < 50; ++i)
    {
        const Vec3 forward = random.UnitVector();
        // Filled beforehand so that column 3 holds known values; the 4 at [0][3] must still be
        // there after the call, which means the caller has to set the origin itself.
        Matrix3x4 frame = Numbered();
        Matrix3x4FromForward(forward, frame);
        Vec3 f, r, u;
        Matrix3x4ToBasisVectors(frame, f, r, u);
        EXPECT_TRUE(Vec3Equal(f, forward));
        EXPECT_NEAR(Vec3Dot(f, r), 0, 1e-5f);
        EXPECT_NEAR(Vec3Dot(f, u), 0, 1e-5f);
        EXPECT_NEAR(Vec3Dot(r, u), 0, 1e-5f);
        Vec3 upCrossRight;
        Vec3Cross(u, r, upCrossRight);
        ExpectVec3Near(upCrossRight, f, 1e-5f);  // right-handed: left x up = forward
        EXPECT_EQ(frame[0][3], 4.0f) << "column 3 is left alone";
    }
}

TEST(Matrix3x4Bases, AnyPerpendicularIsUnitAndPerpendicularEverywhere)
{
    // Includes the normals for which the seed vector vanishes: n.x = 0 and
    // n.z the real root of z^3 - z^2 + 1 = 0.
    const double z = -0.7548776662466927;
    const double y = sqrt(1 - z * z);
    std::vector<Vec3> normals = {Vec3(0, float(y), float(z)), Vec3(0, float(-y), float(z)), Vec3(1, 0, 0),
                                 Vec3(0, 1, 0),           Vec3(0, 0, 1),            Vec3(0, 0, -1)};
    Random random(17);
    for (int i = 0; i < 200; ++i)
        normals.push_back(random.UnitVector());
    for (const Vec3& n : normals)
    {
        Vec3 out;
        Vec3AnyPerpendicular(n, out);
        // The length check is what catches a vanishing seed: a zero vector would pass the
        // perpendicular test below but has no unit length.
        EXPECT_NEAR(Vec3Length(out), 1.0f, 1e-5f) << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR(Vec3Dot(out, n), 0.0f, 1e-5f) << n.x << " " << n.y << " " << n.z;
    }
}

TEST(Matrix3x4Boxes, TransformedBoxesEncloseTheCorners)
{
    Matrix3x4 m;
    Matrix3x4FromAxisAngle(Vec3(0, 0, 1), 45, m);
    Vec3 mins, maxs;
    // Turned by 45 degrees, the corner at (1, 1) lands on an axis at a distance of sqrt(2), about
    // 1.414, while z is untouched. This fixes the exact extents; the random boxes below check that
    // the corners are enclosed.
    TransformBox(m, Vec3(-1, -1, -1), Vec3(1, 1, 1), mins, maxs);
    ExpectVec3Near(maxs, Vec3(sqrtf(2), sqrtf(2), 1), 1e-6f);
    ExpectVec3Near(mins, Vec3(-sqrtf(2), -sqrtf(2), -1), 1e-6f);

    Random random(19);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix3x4 rigid = mathtest::RandomRigid(random, 20);
        const Vec3 boxMins = random.InBox(5), boxMaxs = boxMins + Vec3(1, 2, 3);
        Vec3 outMins[4], outMaxs[4];
        TransformBox(rigid, boxMins, boxMaxs, outMins[0], outMaxs[0]);
        InverseTransformBox(rigid, boxMins, boxMaxs, outMins[1], outMaxs[1]);
        RotateBox(rigid, boxMins, boxMaxs, outMins[2], outMaxs[2]);
        InverseRotateBox(rigid, boxMins, boxMaxs, outMins[3], outMaxs[3]);
        for (int corner = 0; corner < 8; ++corner)
        {
            // The low three bits of the corner number pick the maximum on x, y and z: corner 5 is
            // maximum x, minimum y and maximum z.
            const Vec3 p(corner & 1 ? boxMaxs.x : boxMins.x, corner & 2 ? boxMaxs.y : boxMins.y,
                         corner & 4 ? boxMaxs.z : boxMins.z);
            Vec3 images[4];
            Matrix3x4TransformPoint(p, rigid, images[0]);
            Matrix3x4InverseTransformPoint(p, rigid, images[1]);
            Matrix3x4RotateVec3(p, rigid, images[2]);
            Matrix3x4InverseRotateVec3(p, rigid, images[3]);
            // Box function and point function share an index, so each corner is tested against the
            // box made by the same operation. The boxes are widened by 1e-4 because the two routes
            // round differently.
            for (int form = 0; form < 4; ++form)
            {
                EXPECT_TRUE(BoxContainsPoint(images[form], outMins[form] - Vec3(1e-4f, 1e-4f, 1e-4f),
                                             outMaxs[form] + Vec3(1e-4f, 1e-4f, 1e-4f)))
                    << "form " << form;
            }
        }
    }
}

// A plane holds the points whose dot product with the normal equals dist. The sign bits must match
// the normal, so they are derived here instead of being passed in. In the cases below, types 0 to
// 2 go with normals along x, y and z, and 3 with a general normal.
TracePlane MakePlane(const Vec3& normal, float dist, uint8_t type)
{
    TracePlane plane{};
    plane.normal = normal;
    plane.dist = dist;
    plane.type = type;
    plane.signBits = uint8_t(Vec3NegativeSignBits(&normal.x));
    return plane;
}

TEST(Matrix3x4Boxes, BoxPlaneSides)
{
    const Vec3 mins(0, 0, 0), maxs(1, 1, 1);
    struct Case
    {
        TracePlane plane;
        int side;
    };
    // The unit box spans 0 to 1.732 along (+, +, +), so a plane at 0.5 cuts it and one at 2 has it
    // behind. Along a normal with two negative components it spans -1.155 to 0.577, so -1.2 lies
    // before the box, -1 and 0.5 cut it and 0.6 lies past it.
    const float diagonal = 1 / sqrtf(3);
    const Case cases[] = {
        {MakePlane(Vec3(1, 0, 0), 2, 0), BOX_BEHIND_PLANE},
        {MakePlane(Vec3(1, 0, 0), 0, 0), BOX_IN_FRONT_OF_PLANE},  // touching counts as in front
        {MakePlane(Vec3(1, 0, 0), 0.5f, 0), BOX_STRADDLES_PLANE},
        {MakePlane(Vec3(0, 0, 1), 1, 2), BOX_BEHIND_PLANE},
        {MakePlane(Vec3(0, 1, 0), -1, 1), BOX_IN_FRONT_OF_PLANE},
        // General planes select their extreme corners by the sign bits.
        {MakePlane(Vec3(diagonal, diagonal, diagonal), 0.5f, 3), BOX_STRADDLES_PLANE},
        {MakePlane(Vec3(diagonal, diagonal, diagonal), 2, 3), BOX_BEHIND_PLANE},
        {MakePlane(Vec3(-diagonal, -diagonal, diagonal), -1.2f, 3), BOX_IN_FRONT_OF_PLANE},
        {MakePlane(Vec3(-diagonal, -diagonal, diagonal), -1, 3), BOX_STRADDLES_PLANE},
        {MakePlane(Vec3(-diagonal, diagonal, -diagonal), 0.6f, 3), BOX_BEHIND_PLANE},
        {MakePlane(Vec3(-diagonal, diagonal, -diagonal), 0.5f, 3), BOX_STRADDLES_PLANE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxPlaneSideMask(mins, maxs, c.plane), c.side)
            << c.plane.normal.x << " " << c.plane.normal.y << " " << c.plane.normal.z << " d " << c.plane.dist;

    TracePlane junk = MakePlane(Vec3(diagonal, diagonal, diagonal), 0.0f, 3);
    // Three components give sign bits of at most 7. For 8 the results match both corner distances
    // being taken as 0: not below a dist of 0, so in front, but below 0.1, so behind. With proper
    // sign bits the plane at 0.1 would cut the box.
    junk.signBits = 8;
    EXPECT_EQ(BoxPlaneSideMask(mins, maxs, junk), BOX_IN_FRONT_OF_PLANE);
    junk.dist = 0.1f;
    EXPECT_EQ(BoxPlaneSideMask(mins, maxs, junk), BOX_BEHIND_PLANE);
}

TEST(Matrix3x4ArrayForms, PreRotateMatchesScalarFormAndConcat)
{
    Random random(23);
    constexpr int kCount = 5;
    alignas(16) Matrix3x4 array[kCount], copy[kCount], out[kCount];
    for (int i = 0; i < kCount; ++i)
        array[i] = copy[i] = random.Matrix(4);
    array[2][1][0] = array[2][1][1] = array[2][1][2] = array[2][1][3] = -0.0f;
    // The copies were made before the row of negative zeros was written, so this one has to be
    // brought up to date.
    copy[2] = array[2];

    // m lives at an unaligned address; its translation must be ignored.
    alignas(16) unsigned char storage[sizeof(Matrix3x4) + 16];
    Matrix3x4* m = reinterpret_cast<Matrix3x4*>(storage + 8);
    *m = random.Matrix(1);
    // Same matrix with the translation cleared, so that the general product can serve as a
    // reference for a function that ignores it.
    Matrix3x4 rotationOnly = *m;
    rotationOnly[0][3] = rotationOnly[1][3] = rotationOnly[2][3] = 0;

    // The returned pointer is the end of the input array, not of the output. The in-place form
    // returns the same for its own array, and with a count of 0 it returns the start.
    EXPECT_EQ(Matrix3x4ArrayPreRotate(array, kCount, *m, out), array + kCount);
    EXPECT_EQ(Matrix3x4ArrayPreRotateInPlace(copy, kCount, *m), copy + kCount);
    for (int i = 0; i < kCount; ++i)
    {
        Matrix3x4 scalar, viaConcat;
        mathscalar::Matrix3x4PreRotate(*m, array[i], scalar);
        EXPECT_TRUE(BitIdentical(out[i], scalar)) << i;
        EXPECT_TRUE(BitIdentical(copy[i], scalar)) << i;
        // Compared by size of difference, not by bits: the general product also adds a zero
        // translation term, which can turn a -0 into +0. The tolerance is about one float step for
        // entries between 8 and 16.
        Matrix3x4Concat(rotationOnly, array[i], viaConcat);
        EXPECT_LT(MaxAbsDifference(out[i], viaConcat), 1e-6) << i;
    }
    EXPECT_EQ(Matrix3x4ArrayPreRotateInPlace(copy, 0, *m), copy);
}

}  // namespace
