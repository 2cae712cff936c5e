/*
 * Checks the 4x4 matrix functions, and a few 3x4 counterparts, against results obtained another
 * way: double-precision arithmetic, small cases worked by hand, and identities such as a
 * reflection undoing itself. The helpers at the top build input matrices and measure errors, and
 * the tests below combine them. Comparisons come in two strengths: a tolerance where a result is
 * held against a reference, and bit identity where two forms of one operation, or an aliased and
 * an unaliased call, must agree. Each test that draws random input seeds its own generator with a
 * constant, so no test depends on another having run.
 */
#include "math/matrix4x4.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <limits>
#include <utility>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::BitIdentical;
using mathtest::ExpectVec3Near;
using mathtest::Random;

// Entries are drawn row by row from the caller's generator, so adding or reordering draws changes
// the matrices that follow in the same test. Nothing here ensures that the result is invertible.
Matrix4x4 RandomMatrix(Random& random, float extent)
{
    Matrix4x4 m;
    for (auto& row : m.m)
        for (float& value : row)
            value = random.Uniform(-extent, extent);
    return m;
}

Matrix4x4 RandomRigid4x4(Random& random)
{
    const Matrix3x4 rigid = mathtest::RandomRigid(random, 50);
    Matrix4x4 m = Matrix4x4IdentityValue();
    // Only the upper three rows are copied. The fourth keeps (0, 0, 0, 1) from the identity, which
    // makes the 4x4 matrix the same transform as the 3x4 one.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = rigid[r][c];
    return m;
}

Matrix4x4 Diagonal(float a, float b, float c, float d)
{
    Matrix4x4 m;
    // Only the diagonal is assigned below, so the other twelve entries get their value here. Zero
    // bytes read as +0.0f, which matters because Matrix4x4Equal tells +0 from -0.
    memset(&m, 0, sizeof(m));
    m[0][0] = a;
    m[1][1] = b;
    m[2][2] = c;
    m[3][3] = d;
    return m;
}

// A constant matrix serves as a marker: after a call that must not write its output, any entry
// that differs from the fill value gives the write away.
Matrix4x4 Filled(float value)
{
    Matrix4x4 m;
    for (auto& row : m.m)
        for (float& entry : row)
            entry = value;
    return m;
}

double MaxAbsDifference(const Matrix4x4& a, const Matrix4x4& b)
{
    double worst = 0;
    // Both entries are widened before the subtraction, so the difference is not rounded to float
    // first.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            worst = fmax(worst, fabs(double(a[r][c]) - double(b[r][c])));
    return worst;
}

// An independent inverse: Gauss-Jordan in double precision with full-row
// swaps. Returns false only for an exactly singular matrix.
bool ReferenceInverse(const Matrix4x4& source, double out[4][4])
{
    // The left half starts as the source and the right half as the identity. Row operations that
    // turn the left half into the identity turn the right half into the inverse.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = source[r][c];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int i = 0; i < 4; ++i)
    {
        // Taking the largest remaining entry of column i keeps the factors small and so limits
        // rounding growth. If even that entry is zero, the column has no usable pivot and the
        // matrix is singular.
        int best = i;
        for (int j = i + 1; j < 4; ++j)
            if (fabs(a[j][i]) > fabs(a[best][i]))
                best = j;
        if (a[best][i] == 0)
            return false;
        for (int c = 0; c < 8; ++c)
            std::swap(a[i][c], a[best][c]);
        // The pivot has to be saved first: the loop overwrites a[i][i] with 1 when c reaches i,
        // and the later columns would then be divided by 1.
        const double pivot = a[i][i];
        for (int c = 0; c < 8; ++c)
            a[i][c] /= pivot;
        for (int k = 0; k < 4; ++k)
        {
            if (k == i)
                continue;
            // Saved for the same reason as the pivot, since a[k][i] becomes zero partway through
            // the row. Rows above i are cleared as well as those below, so no back substitution is
            // needed.
            const double factor = a[k][i];
            for (int c = 0; c < 8; ++c)
                a[k][c] -= factor * a[i][c];
        }
    }
    // Reached only after four successful pivots, so a false return leaves out unwritten.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][c + 4];
    return true;
}

// Worst entry of |actual - reference| relative to the largest reference entry.
double RelativeErrorAgainstReference(const Matrix4x4& actual, const double reference[4][4])
{
    // One scale for the whole matrix keeps tiny reference entries from inflating the error. With a
    // largest entry of 100, an error of 0.01 counts as 1e-4 wherever it occurs. The reference must
    // have a nonzero entry, which holds for the inverse of a matrix.
    double scale = 0, worst = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            scale = fmax(scale, fabs(reference[r][c]));
            worst = fmax(worst, fabs(actual[r][c] - reference[r][c]));
        }
    return worst / scale;
}

TEST(Matrix4x4Copy, CopyTakesTheDestinationFirstAndCopyIfDistinctTheSource)
{
    // Different fill values reveal the direction of the copy; equal matrices would pass with the
    // arguments either way round.
    Matrix4x4 a = Filled(1), b = Filled(2);
    Matrix4x4Copy(a, b);
    EXPECT_TRUE(BitIdentical(a, Filled(2))) << "Copy(a, b) writes b into a";

    a = Filled(1);
    b = Filled(2);
    Matrix4x4CopyIfDistinct(a, b);
    EXPECT_TRUE(BitIdentical(b, Filled(1))) << "CopyIfDistinct(a, b) writes a into b";
    Matrix4x4CopyIfDistinct(b, b);
    EXPECT_TRUE(BitIdentical(b, Filled(1)));
}

TEST(Matrix4x4Copy, EqualityIsByteWise)
{
    Matrix4x4 a = Matrix4x4IdentityValue(), b = a;
    EXPECT_TRUE(Matrix4x4Equal(a, b));
    // The identity holds +0 here, and the == operator on floats would call the two zeros equal.
    b[2][1] = -0.0f;
    EXPECT_FALSE(Matrix4x4Equal(a, b)) << "-0 and +0 differ";
    // A not-a-number value never equals itself under ==, so the final check can pass only if bytes
    // are compared. Entry [2][1] of a must also become -0, or the difference made above would
    // remain.
    a[0][0] = b[0][0] = std::numeric_limits<float>::quiet_NaN();
    a[2][1] = -0.0f;
    EXPECT_TRUE(Matrix4x4Equal(a, b)) << "identical not-a-number patterns are equal";
}

TEST(Matrix4x4Multiply, MatchesDoublePrecisionAndAllowsAliasing)
{
    Random random(211);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4 a = RandomMatrix(random, 10), b = RandomMatrix(random, 10);
        Matrix4x4 expected;
        Matrix4x4Multiply(a, b, expected);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                // Each sum has four products of at most 100 in size, so it can reach 400.
                // Neighbouring floats there are about 3e-5 apart, and the tolerance of 1e-4 leaves
                // room for a few such steps.
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += double(a[r][k]) * b[k][c];
                EXPECT_NEAR(expected[r][c], sum, 1e-4);
            }

        // An implementation that wrote straight into its output would overwrite inputs it still
        // has to read. The three overlaps are tried separately because each destroys a different
        // operand, and the results must match the unaliased ones bit for bit.
        Matrix4x4 out = a;
        Matrix4x4Multiply(out, b, out);
        EXPECT_TRUE(BitIdentical(out, expected)) << "out = a";
        out = b;
        Matrix4x4Multiply(a, out, out);
        EXPECT_TRUE(BitIdentical(out, expected)) << "out = b";
        Matrix4x4 square;
        Matrix4x4Multiply(a, a, square);
        out = a;
        Matrix4x4Multiply(out, out, out);
        EXPECT_TRUE(BitIdentical(out, square)) << "out = a = b";

        Matrix4x4Product(a, b, out);
        EXPECT_TRUE(BitIdentical(out, expected));
        EXPECT_TRUE(BitIdentical(Matrix4x4ProductValue(a, b), expected));
        out = a;
        Matrix4x4Product(out, out, out);
        EXPECT_TRUE(BitIdentical(out, square));
    }
}

TEST(Matrix4x4Construction, BasicTransforms)
{
    Matrix4x4 m;
    Matrix4x4Translation(m, Vec3(1, 2, 3));
    Vec3 p;
    Matrix4x4TransformPointProjective(m, Vec3(1, 1, 1), p);
    EXPECT_TRUE(Vec3Equal(p, Vec3(2, 3, 4)));
    Matrix4x4 same;
    // Comparing addresses checks that the function returns a reference to its own output argument,
    // not to a copy.
    EXPECT_EQ(&Matrix4x4TranslationFromFloats(same, 1, 2, 3), &same);
    EXPECT_TRUE(Matrix4x4Equal(same, m));
    EXPECT_TRUE(Matrix4x4Equal(Matrix4x4TranslationValue(Vec3(1, 2, 3)), m));

    EXPECT_EQ(&Matrix4x4Scale(m, Vec3(2, 3, 4)), &m);
    EXPECT_TRUE(Matrix4x4Equal(m, Diagonal(2, 3, 4, 1)));
    EXPECT_TRUE(Matrix4x4Equal(Matrix4x4ScaleFromFloats(same, 2, 3, 4), m));
    EXPECT_TRUE(Matrix4x4Equal(Matrix4x4ScaleValue(Vec3(2, 3, 4)), m));
    EXPECT_TRUE(Matrix4x4Equal(Matrix4x4IdentityValue(), Diagonal(1, 1, 1, 1)));
}

TEST(Matrix4x4Construction, AxisAngleIsRightHandedAndMatchesRodrigues)
{
    Random random(223);
    for (int i = 0; i < 50; ++i)
    {
        const Vec3 axis = random.UnitVector();
        const float degrees = random.Uniform(-360, 360);
        double expected[3][3];
        mathtest::ReferenceAxisAngle(axis, degrees, expected);
        Matrix4x4 m;
        Matrix4x4FromAxisAngle(m, axis, degrees);
        const Matrix4x4 value = Matrix4x4FromAxisAngleValue(axis, degrees);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(m[r][c], expected[r][c], 2e-6);
                EXPECT_NEAR(value[r][c], expected[r][c], 2e-6);
            }
        // The loop covers the fourth row of one form and the fourth column of the other. Together
        // with the 3x3 block this shows a pure rotation, without translation or projection.
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(m[3][c], c == 3 ? 1.0f : 0.0f);
            EXPECT_EQ(value[c][3], c == 3 ? 1.0f : 0.0f);
        }
    }

    // A quarter turn maps v perpendicular to the axis onto axis x v.
    Matrix4x4 m;
    // For axis z and v = x the cross product is z x x = y, so (1, 0, 0) must go to (0, 1, 0). A
    // left-handed convention would give (0, -1, 0).
    Matrix4x4FromAxisAngle(m, Vec3(0, 0, 1), 90);
    Vec3 turned;
    Matrix4x4RotateVec3(m, Vec3(1, 0, 0), turned);
    ExpectVec3Near(turned, Vec3(0, 1, 0), 1e-6f);
    Matrix4x4 aboutZ;
    Matrix4x4RotationZ(aboutZ, 90);
    EXPECT_LT(MaxAbsDifference(aboutZ, m), 1e-6);
    // A negative angle that is not a multiple of 90 degrees exposes a wrong sign on the sine as
    // well as swapped sine and cosine.
    Matrix4x4RotationZ(aboutZ, -30);
    Matrix4x4FromAxisAngle(m, Vec3(0, 0, 1), -30);
    EXPECT_LT(MaxAbsDifference(aboutZ, m), 1e-6);
}

TEST(Matrix4x4Construction, AnglesMatchTheThreeByFourFrames)
{
    const EulerAngles angles(25, -70, 140);
    const Vec3 origin(4, 5, 6);
    Matrix3x4 frame;
    // Mind the argument orders: the 3x4 function takes the angles first and the output last, while
    // its 4x4 counterpart takes the output first and the angles last.
    Matrix3x4FromAnglesAndOrigin(angles, origin, frame);
    Matrix4x4 m;
    Matrix4x4FromAnglesAndOrigin(m, origin, angles);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m[r][c], frame[r][c]);
    EXPECT_TRUE(Matrix4x4Equal(Matrix4x4FromAnglesAndOriginValue(origin, angles), m));

    // m still holds the translation (4, 5, 6) from above, so a zero in [0][3] shows that the call
    // overwrites the translation too.
    Matrix4x4FromAngles(angles, m);
    EXPECT_EQ(m[0][3], 0.0f);
    EXPECT_TRUE(Matrix4x4Equal(Matrix4x4FromAnglesValue(angles), m));
    EulerAngles back;
    Matrix4x4ToAngles(m, back);
    EXPECT_NEAR(back.x, 25, 1e-3f);
    EXPECT_NEAR(back.y, -70, 1e-3f);
    EXPECT_NEAR(back.z, 140, 1e-3f);
}

// Orthonormal columns alone do not make a rotation: diag(-1, 1, 1) has them but mirrors, with
// determinant -1. The determinant, expanded along the first row, must therefore be +1.
void ExpectProperRotation(const Matrix4x4& m)
{
    EXPECT_TRUE(Matrix4x4IsOrthonormal(m));
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    EXPECT_NEAR(det, 1.0, 1e-5);
}

TEST(Matrix4x4Construction, RotationBetweenVectors)
{
    Matrix4x4 m;
    Matrix4x4RotationBetween(m, Vec3(0, 1, 0), Vec3(0, 1, 0));
    EXPECT_TRUE(Matrix4x4Equal(m, Matrix4x4IdentityValue()));
    EXPECT_TRUE(Matrix4x4Equal(Matrix4x4RotationBetweenValue(Vec3(0, 1, 0), Vec3(0, 1, 0)), Matrix4x4IdentityValue()));

    Random random(227);
    for (int i = 0; i < 100; ++i)
    {
        const Vec3 from = random.UnitVector(), to = random.UnitVector();
        Vec3 turned;
        Matrix4x4RotationBetween(m, from, to);
        ExpectProperRotation(m);
        Matrix4x4RotateVec3(m, from, turned);
        // A dot product of 0.999 is an angle of about 2.6 degrees. For closer pairs only the
        // proper-rotation check applies, and landing exactly on the target is not demanded.
        if (Vec3Dot(from, to) < 0.999f)
        {
            ExpectVec3Near(turned, to, 2e-5f);
            Matrix4x4RotateVec3(Matrix4x4RotationBetweenValue(from, to), from, turned);
            ExpectVec3Near(turned, to, 2e-5f);
        }

        // Opposite and nearly opposite: a half turn about a perpendicular axis.
        const Vec3 opposite = -from;
        // The cross product of opposite vectors is zero and gives no rotation axis, so this case
        // cannot follow the general path.
        Matrix4x4RotationBetween(m, from, opposite);
        ExpectProperRotation(m);
        Matrix4x4RotateVec3(m, from, turned);
        ExpectVec3Near(turned, opposite, 2e-5f);
        // This pins a difference between the two forms. For opposite vectors the by-value form
        // returns the identity, which does not turn from onto opposite, so the forms are not
        // interchangeable there.
        EXPECT_TRUE(Matrix4x4Equal(Matrix4x4RotationBetweenValue(from, opposite), Matrix4x4IdentityValue()))
            << "the by-value form has no tolerance bands";
    }
}

TEST(Matrix4x4Construction, ReflectionAndPlanarShadow)
{
    Vec3 p;
    // A plane is stored as a normal and a distance, with dot(n, p) = w for its points. This one is
    // z = 2; the point at z = 5 lies 3 above it and must land 3 below, at z = -1.
    const Matrix4x4 mirror = Matrix4x4ReflectionValue(Vec4(0, 0, 1, 2));
    Matrix4x4TransformPointProjective(mirror, Vec3(1, 2, 5), p);
    ExpectVec3Near(p, Vec3(1, 2, -1), 1e-6f);

    Random random(229);
    for (int i = 0; i < 20; ++i)
    {
        const Vec3 n = random.UnitVector();
        const Vec4 plane(n.x, n.y, n.z, random.Uniform(-5, 5));
        const Vec3 point = random.InBox(10);
        Vec3 image, twice;
        const Matrix4x4 reflect = Matrix4x4ReflectionValue(plane);
        Matrix4x4TransformPointProjective(reflect, point, image);
        Matrix4x4TransformPointProjective(reflect, image, twice);
        ExpectVec3Near(twice, point, 1e-4f);
        // Reflecting twice restores the point for a mirror plane at any distance, so that check
        // alone would miss a wrong sign on w. The midpoint ties the mirror to the given plane.
        EXPECT_NEAR(Vec3Dot(n, (point + image) * 0.5f), plane.w, 1e-4f) << "the midpoint lies on the plane";
    }

    // A light at height 10 throws (1, 1, 5) onto the floor at (2, 2, 0).
    const Matrix4x4 shadow = Matrix4x4ProjectOntoPlaneValue(Vec3(0, 0, 10), Vec4(0, 0, 1, 0));
    Matrix4x4TransformPointProjective(shadow, Vec3(1, 1, 5), p);
    ExpectVec3Near(p, Vec3(2, 2, 0), 1e-5f);
    // The ray from the light through (1, 1, 2) has direction (-2, 3, -6). It starts 7.2 above the
    // plane and drops 6 per unit step, so it hits after 1.2 steps, at (0.6, 1.6, 0.8).
    const Matrix4x4 tilted = Matrix4x4ProjectOntoPlaneValue(Vec3(3, -2, 8), Vec4(0.6f, 0, 0.8f, 1));
    Matrix4x4TransformPointProjective(tilted, Vec3(1, 1, 2), p);
    EXPECT_NEAR(0.6f * p.x + 0.8f * p.z, 1.0f, 1e-4f) << "on the plane";
    Vec3 alongRay;
    // A zero cross product means that the light, the point and its shadow are collinear. With the
    // plane check above, this leaves only one possible shadow point.
    Vec3Cross(p - Vec3(3, -2, 8), Vec3(1, 1, 2) - Vec3(3, -2, 8), alongRay);
    ExpectVec3Near(alongRay, Vec3(0, 0, 0), 1e-4f);
}

TEST(Matrix4x4Invert, AgreesWithADoublePrecisionInverse)
{
    Random random(233);
    for (int i = 0; i < 100; ++i)
    {
        const Matrix4x4 m = RandomMatrix(random, 10);
        double reference[4][4];
        ASSERT_TRUE(ReferenceInverse(m, reference));
        Matrix4x4 inverse;
        ASSERT_TRUE(Matrix4x4InvertGaussJordan(m, inverse));
        // The bound is much looser than float precision because some random matrices are poorly
        // conditioned and magnify rounding. The iteration number in the message identifies the
        // failing draw.
        EXPECT_LT(RelativeErrorAgainstReference(inverse, reference), 1e-3) << i;

        Matrix4x4 again;
        ASSERT_TRUE(Matrix4x4TryInvert(m, again));
        EXPECT_TRUE(BitIdentical(again, inverse));
    }
}

TEST(Matrix4x4Invert, SingularMatricesFailAndLeaveTheOutputAlone)
{
    Matrix4x4 zeroColumn = Filled(3);
    for (int r = 0; r < 4; ++r)
        zeroColumn[r][2] = 0;
    // Row 2 is row 0 plus row 1, with pivots whose reciprocals are exact, so
    // elimination reaches an exact zero. (The threshold is absolute: where
    // rounding leaves a residue above 1e-6, a singular matrix inverts.)
    const Matrix4x4 dependentRows = {{{2, 0, 0, 1}, {0, 4, 0, 2}, {2, 4, 0, 3}, {0, 0, 1, 0}}};
    // In dependentRows, subtracting rows 0 and 1 from row 2 leaves exact zeros, so the last column
    // finds no pivot. The diagonal case is invertible in exact arithmetic, but its pivot 1e-7 lies
    // below the threshold of 1e-6 and must be refused.
    const Matrix4x4 cases[] = {zeroColumn, dependentRows, Diagonal(1e-7f, 1, 1, 1), Filled(0)};
    for (const Matrix4x4& singular : cases)
    {
        Matrix4x4 out = Filled(42);
        EXPECT_FALSE(Matrix4x4InvertGaussJordan(singular, out));
        // Singularity may show only at a late pivot, so partial results must not reach the output
        // before the last one has been accepted.
        EXPECT_TRUE(BitIdentical(out, Filled(42)));
        EXPECT_FALSE(Matrix4x4TryInvert(singular, out));
    }
}

TEST(Matrix4x4Invert, NearSingularMatricesStillInvert)
{
    // Just above the pivot threshold.
    Matrix4x4 inverse;
    // The pivot 2e-6 is twice the threshold, and its reciprocal is 5e5. Floats of that size are
    // about 0.03 apart, so the tolerance allows roughly three steps.
    ASSERT_TRUE(Matrix4x4InvertGaussJordan(Diagonal(2e-6f, 1, 1, 1), inverse));
    EXPECT_NEAR(inverse[0][0], 5e5f, 0.1f);

    // Rows dependent up to a perturbation of 1e-3: condition number around
    // 1e4, so the float result may carry a relative error near 1e4 * 6e-8.
    const Matrix4x4 nearlyDependent = {{{1, 2, 3, 4}, {2, 3, 5, 1}, {3, 5, 8.001f, 5}, {0, 1, 4, 9}}};
    double reference[4][4];
    ASSERT_TRUE(ReferenceInverse(nearlyDependent, reference));
    ASSERT_TRUE(Matrix4x4InvertGaussJordan(nearlyDependent, inverse));
    EXPECT_LT(RelativeErrorAgainstReference(inverse, reference), 1e-2);
    Matrix4x4 product;
    Matrix4x4Multiply(nearlyDependent, inverse, product);
    EXPECT_LT(MaxAbsDifference(product, Matrix4x4IdentityValue()), 1e-2);
}

TEST(Matrix4x4Invert, PermutationsNeedPivotingAndInvertToTheirTranspose)
{
    // Each diagonal entry is zero, so elimination without row exchanges would fail at the first
    // pivot.
    const Matrix4x4 permutation = {{{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
    Matrix4x4 inverse;
    ASSERT_TRUE(Matrix4x4InvertGaussJordan(permutation, inverse));
    const Matrix4x4 transposed = Matrix4x4TransposeValue(permutation);
    // Comparing values rather than bytes accepts a -0 left by the elimination where the transpose
    // has +0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(inverse[r][c], transposed[r][c]);
}

TEST(Matrix4x4Invert, RigidInverse)
{
    Random random(239);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4 m = RandomRigid4x4(random);
        Matrix4x4 inverse, product;
        Matrix4x4InvertRigid(m, inverse);
        EXPECT_TRUE(BitIdentical(Matrix4x4InvertRigidValue(m), inverse));
        Matrix4x4Multiply(inverse, m, product);
        // Rotation entries within 1e-6, translations of size 50 within a few ulps.
        EXPECT_LT(MaxAbsDifference(product, Matrix4x4IdentityValue()), 3e-5);
        // The inverse translation depends on both the original rotation and the original
        // translation, so an in-place call must read them before overwriting them.
        Matrix4x4 inPlace = m;
        Matrix4x4InvertRigid(inPlace, inPlace);
        EXPECT_TRUE(BitIdentical(inPlace, inverse));
    }
}

TEST(Matrix4x4Invert, InverseTransposeCarriesNormals)
{
    // A sheared, scaled transform: normals need the inverse transpose.
    const Matrix4x4 m = {{{2, 0.5f, 0, 3}, {0, 1, 0.25f, -1}, {0.3f, 0, 4, 7}, {0, 0, 0, 1}}};
    Matrix4x4 normals;
    ASSERT_TRUE(Matrix4x4InvertTranspose(m, normals));
    Matrix4x4 inverse;
    ASSERT_TRUE(Matrix4x4InvertGaussJordan(m, inverse));
    // The comparison is byte-wise, so InvertTranspose must give exactly what inverting and then
    // transposing gives, signs of zeros included.
    EXPECT_TRUE(Matrix4x4Equal(normals, Matrix4x4TransposeValue(inverse)));

    Matrix3x4 m3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m3[r][c] = m[r][c];
    Matrix3x4 normals3;
    ASSERT_TRUE(Matrix3x4InvertTranspose(m3, normals3));
    const Vec3 n(0.2f, -0.7f, 0.4f), tangent(0.7f, 0.2f, 0);  // n . tangent = 0
    Vec3 movedNormal, movedTangent;
    // The inverse transpose preserves the dot product of a normal with a tangent moved by m
    // itself, so the zero from the line above must survive the shear and scale.
    // Matrix3x4RotateVec3 takes the vector first, unlike Matrix4x4RotateVec3.
    Matrix3x4RotateVec3(n, normals3, movedNormal);
    Matrix3x4RotateVec3(tangent, m3, movedTangent);
    EXPECT_NEAR(Vec3Dot(movedNormal, movedTangent), 0.0f, 1e-6f);
    // Transposing the inverse moves its translation into the fourth row, which a 3x4 matrix does
    // not store, so the fourth column is left with zeros.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(normals3[r][3], 0.0f);
}

TEST(Matrix4x4Invert, InverseTransposeOfASingularMatrixReportsFailureAndGivesTheIdentity)
{
    Matrix4x4 out = Filled(42);
    // Unlike InvertGaussJordan, which leaves its output alone on failure, this function replaces
    // the 42s with the identity.
    EXPECT_FALSE(Matrix4x4InvertTranspose(Diagonal(1, 0, 1, 1), out));
    EXPECT_TRUE(Matrix4x4Equal(out, Matrix4x4IdentityValue()));

    Matrix3x4 flat;
    Matrix3x4Scale(1, 1, 0, flat);
    // The translation makes the input differ from the identity outside the scale too, so a result
    // that kept the 5 would be caught.
    flat[0][3] = 5;
    Matrix3x4 out3;
    for (auto& row : out3.m)
        for (float& value : row)
            value = 42;
    EXPECT_FALSE(Matrix3x4InvertTranspose(flat, out3));
    Matrix3x4 identity;
    Matrix3x4Identity(identity);
    EXPECT_TRUE(BitIdentical(out3, identity));
}

TEST(Matrix4x4Invert, IntersectThreePlanes)
{
    Vec3 point;
    ASSERT_TRUE(IntersectThreePlanes(Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 2), Vec4(0, 0, 1, 3), point));
    ExpectVec3Near(point, Vec3(1, 2, 3), 1e-6f);

    point = Vec3(9, 9, 9);
    // The planes x = 1 and x = 4 are parallel and share no point. The call must fail and leave the
    // marker (9, 9, 9) in place.
    EXPECT_FALSE(IntersectThreePlanes(Vec4(1, 0, 0, 1), Vec4(1, 0, 0, 4), Vec4(0, 0, 1, 3), point));
    EXPECT_TRUE(Vec3Equal(point, Vec3(9, 9, 9)));

    Random random(241);
    for (int i = 0; i < 50; ++i)
    {
        const Vec3 expected = random.InBox(20);
        Vec4 planes[3];
        for (Vec4& plane : planes)
        {
            const Vec3 n = random.UnitVector();
            // Setting w to dot(n, expected) makes the plane pass through the chosen point, so the
            // answer is known before solving.
            plane = Vec4(n.x, n.y, n.z, Vec3Dot(n, expected));
        }
        if (!IntersectThreePlanes(planes[0], planes[1], planes[2], point))
            continue;  // nearly parallel draws are rare and fine to skip
        // Normals close to linearly dependent magnify rounding in the solution, hence a tolerance
        // well above float precision.
        ExpectVec3Near(point, expected, 2e-3f);
    }
}

TEST(Matrix4x4Columns, TransposesAndColumnOperations)
{
    Matrix4x4 m;
    // The sixteen values are distinct, so a misplaced entry shows up: [1][2] holds 6 and [2][1]
    // holds 9.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = float(r * 4 + c);
    Matrix4x4 transposed;
    Matrix4x4Transpose(m, transposed);
    Matrix4x4 inPlace = m;
    Matrix4x4Transpose(inPlace, inPlace);
    EXPECT_TRUE(BitIdentical(inPlace, transposed));
    EXPECT_TRUE(BitIdentical(Matrix4x4TransposeValue(m), transposed));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed[r][c], m[c][r]);

    // Only the upper 3x3 block is transposed. The fourth row and the fourth column stay where they
    // were.
    const Matrix4x4 rotationOnly = Matrix4x4TransposeRotationValue(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(rotationOnly[r][c], (r < 3 && c < 3) ? m[c][r] : m[r][c]);

    const Matrix4x4 scaled = Matrix4x4ScaleColumnsValue(m, Vec3(2, 3, 4));
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(scaled[r][0], m[r][0] * 2);
        EXPECT_EQ(scaled[r][2], m[r][2] * 4);
        if (r < 3)
        {
            EXPECT_EQ(scaled[r][3], m[r][3]);
        }
    }
    // The input has 15 in this corner, so the function sets 1 there instead of copying. That is
    // why the loop compares the fourth column for the first three rows only.
    EXPECT_EQ(scaled[3][3], 1.0f);

    Matrix4x4 rotation;
    Matrix4x4FromAxisAngle(rotation, Vec3(0.6f, 0.8f, 0), 33);
    rotation[0][3] = 7;
    const Matrix4x4 stretched = Matrix4x4ScaleColumnsValue(rotation, Vec3(2, 0.5f, 10));
    // Columns of a rotation have length 1, so after scaling each column's length is its factor.
    // Dividing by these lengths must bring the rotation back.
    ExpectVec3Near(Matrix4x4ColumnScales(stretched), Vec3(2, 0.5f, 10), 1e-5f);
    const Matrix4x4 normalised = Matrix4x4NormalizeColumnsValue(stretched);
    EXPECT_LT(MaxAbsDifference(normalised, rotation), 1e-5);
    EXPECT_EQ(normalised[0][3], 7.0f) << "the translation is kept";
}

TEST(Matrix4x4Columns, OrthonormalTest)
{
    Random random(251);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(Matrix4x4IsOrthonormal(RandomRigid4x4(random)));
    // This pair brackets the tolerance: a column length off by 0.02 is rejected, one off by 0.005
    // is accepted.
    EXPECT_FALSE(Matrix4x4IsOrthonormal(Diagonal(1.02f, 1, 1, 1)));
    EXPECT_TRUE(Matrix4x4IsOrthonormal(Diagonal(1.005f, 1, 1, 1)));
    Matrix4x4 sheared = Matrix4x4IdentityValue();
    // The sheared column has length of about 1.0002, within what was just accepted, so the
    // rejection must come from the dot product of 0.02 between the first two columns.
    sheared[0][1] = 0.02f;
    EXPECT_FALSE(Matrix4x4IsOrthonormal(sheared));
    Matrix4x4 nan = Matrix4x4IdentityValue();
    // Comparisons with a not-a-number value are false, so a check written as "reject if the error
    // exceeds the limit" would let this matrix through.
    nan[1][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Matrix4x4IsOrthonormal(nan));
}

TEST(Matrix4x4Transforms, VectorsPointsAndDirections)
{
    const Matrix4x4 m = {{{1, 2, 3, 4}, {0, 1, 0, -1}, {2, 0, 1, 0.5f}, {0.5f, 0, 0, 2}}};
    Vec4 v4;
    Matrix4x4TransformVec4(m, Vec4(1, 2, 3, 4), v4);
    // The first entry is 1 + 4 + 9 + 16 = 30 and the last is 0.5 + 8 = 8.5. The inputs are exactly
    // representable, as are the sums, so bit identity is a fair demand.
    EXPECT_TRUE(BitIdentical(v4, Vec4(30, -2, 7, 8.5f)));
    Vec4 inPlace(1, 2, 3, 4);
    Matrix4x4TransformVec4(m, inPlace, inPlace);
    EXPECT_TRUE(BitIdentical(inPlace, v4));

    Matrix4x4TransformPointToVec4(m, Vec3(1, 2, 3), v4);
    // A point counts as having w = 1, so the fourth column is added once: 1 + 4 + 9 + 4 = 18 in x
    // and 0.5 + 2 = 2.5 in w. The projective form below divides by that 2.5.
    EXPECT_TRUE(BitIdentical(v4, Vec4(18, 1, 5.5f, 2.5f)));
    Vec3 p(1, 2, 3);
    Matrix4x4TransformPointProjective(m, p, p);
    ExpectVec3Near(p, Vec3(18 / 2.5f, 1 / 2.5f, 5.5f / 2.5f), 1e-6f);

    Vec4 transposed;
    Matrix4x4TransposeTransformVec4(m, Vec4(1, 2, 3, 4), transposed);
    Matrix4x4TransformVec4(Matrix4x4TransposeValue(m), Vec4(1, 2, 3, 4), v4);
    EXPECT_TRUE(BitIdentical(transposed, v4));

    Vec3 d(2, 0, 0);
    Matrix4x4TransformDirectionProjective(m, d, d);
    ExpectVec3Near(d, Vec3(2, 0, 4), 1e-6f);  // divided by g = 0.5 * 2 = 1

    // A zero fourth row gives the origin rather than dividing by zero.
    Matrix4x4 flat = m;
    flat[3][0] = flat[3][1] = flat[3][2] = flat[3][3] = 0;
    Matrix4x4TransformPointProjective(flat, Vec3(5, 6, 7), p);
    EXPECT_TRUE(Vec3Equal(p, Vec3(0, 0, 0)));
    Matrix4x4TransformDirectionProjective(flat, Vec3(5, 6, 7), p);
    EXPECT_TRUE(Vec3Equal(p, Vec3(0, 0, 0)));

    Random random(257);
    const Matrix4x4 rigid = RandomRigid4x4(random);
    const Vec3 v = random.InBox(5);
    Vec3 turned, back;
    Matrix4x4RotateVec3(rigid, v, turned);
    // The inverse rotation can be done with the transpose, which undoes the turn only because the
    // matrix is rigid.
    Matrix4x4InverseRotateVec3(rigid, turned, back);
    ExpectVec3Near(back, v, 1e-5f);
    Vec3 same = v;
    Matrix4x4RotateVec3(rigid, same, same);
    EXPECT_TRUE(BitIdentical(same, turned));
    // same holds the turned vector from the in-place call above, so this step depends on that one
    // having run first.
    Matrix4x4InverseRotateVec3(rigid, same, same);
    EXPECT_TRUE(BitIdentical(same, back));
}

TEST(Matrix4x4Transforms, PlanesFollowRigidTransforms)
{
    Random random(263);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4 rigid = RandomRigid4x4(random);
        const Vec3 n = random.UnitVector();
        const Vec4 plane(n.x, n.y, n.z, random.Uniform(-10, 10));
        Vec4 moved;
        Matrix4x4TransformPlane(rigid, plane, moved);
        EXPECT_TRUE(BitIdentical(Matrix4x4TransformPlaneValue(rigid, plane), moved));
        Vec4 inPlace = plane;
        Matrix4x4TransformPlane(rigid, inPlace, inPlace);
        EXPECT_TRUE(BitIdentical(inPlace, moved));

        // A point on the plane lands on the moved plane.
        Vec3 tangent;
        Vec3AnyPerpendicular(n, tangent);
        // n has unit length, so n * plane.w lies on the plane, and moving along a perpendicular
        // direction leaves the dot product with n unchanged. The random offset keeps the test from
        // using only the point nearest the origin.
        const Vec3 onPlane = n * plane.w + tangent * random.Uniform(-5, 5);
        Vec3 image;
        Matrix4x4TransformPointProjective(rigid, onPlane, image);
        EXPECT_NEAR(moved.x * image.x + moved.y * image.y + moved.z * image.z, moved.w, 1e-3f);
    }
}

}  // namespace
