/*
 * Checks the quaternion routines against independent results: hand-worked values, matrix products,
 * a slerp and an axis-angle rotation worked out in double precision. Since q and -q turn space
 * alike, the helpers offer three strengths of comparison: per component, equal as rotations, and
 * exact apart from signed zeros, with BitIdentical stricter still. Random inputs come from a
 * generator with a fixed seed in each test, so a failure repeats. Many tests also pass one
 * variable as both input and output, which holds the routines to reading their inputs before they
 * write.
 */
#include "math/quaternion.h"

#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::BitIdentical;
using mathtest::ExpectVec3Near;
using mathtest::MaxAbsDifference;
using mathtest::Random;

// Compares component by component, so q and -q count as different. Use it where the sign is part
// of the result, and ExpectSameRotation where it is not.
void ExpectQuatNear(const Quat& actual, const Quat& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Equal as rotations: q or -q.
void ExpectSameRotation(const Quat& actual, const Quat& expected, float tolerance)
{
    // A negative dot product means the two lie in opposite hemispheres, so the expected value is
    // flipped. For (0, 0, 0, 1) against (0, 0, 0, -1) the dot is -1 and the flip makes them match.
    const float sign = QuatDot(actual, expected) < 0 ? -1.0f : 1.0f;
    ExpectQuatNear(actual, Quat(expected.x * sign, expected.y * sign, expected.z * sign, expected.w * sign),
                   tolerance);
}

// Exact numeric equality (signed zeros alike).
bool QuatEqual(const Quat& a, const Quat& b)
{
    // Negating a quaternion turns 0 into -0, which == accepts and BitIdentical does not. A NaN
    // component makes this false.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The range of a full turn either way yields both signs of w, as w is the cosine of half the
// angle: 300 degrees gives cos(150), about -0.87. Tests that need one hemisphere have to align the
// result first.
Quat RandomUnitQuat(Random& random)
{
    Quat q;
    QuatFromAxisAngle(random.UnitVector(), random.Uniform(-360, 360), q);
    return q;
}

Quat Negated(const Quat& q)
{
    return Quat(-q.x, -q.y, -q.z, -q.w);
}

Matrix3x4 FromQuat(const Quat& q)
{
    Matrix3x4 m;
    Matrix3x4FromQuat(q, m);
    return m;
}

// Slerp in double precision along the great arc from p to q.
Quat ReferenceSlerp(const Quat& p, const Quat& q, double t)
{
    // No alignment happens here: if p and q lie in opposite hemispheres, this follows the long
    // arc. Callers pass a q already aligned to p.
    double c = 0;
    for (int i = 0; i < 4; ++i)
        c += double(p[i]) * q[i];
    // Rounding can push the dot product of unit quaternions just past 1, where acos would return
    // NaN, hence the clamp.
    const double angle = acos(fmin(1.0, fmax(-1.0, c)));
    // The sine is 0 for equal or opposite inputs and the weights below would divide by it, so the
    // caller has to keep such pairs away.
    const double s = sin(angle);
    const double kp = sin((1 - t) * angle) / s, kq = sin(t * angle) / s;
    Quat out;
    for (int i = 0; i < 4; ++i)
        out[i] = float(p[i] * kp + q[i] * kq);
    return out;
}

TEST(QuatBasics, NormalizeConjugateAndInvert)
{
    // A zero quaternion has no direction: the call reports length 0 and leaves the value alone
    // instead of dividing by it.
    Quat zero(0, 0, 0, 0);
    EXPECT_EQ(QuatNormalize(zero), 0.0f);
    EXPECT_TRUE(BitIdentical(zero, Quat(0, 0, 0, 0)));
    Quat two(0, 0, 0, 2);
    EXPECT_EQ(QuatNormalize(two), 2.0f);
    EXPECT_TRUE(BitIdentical(two, Quat(0, 0, 0, 1)));

    Quat conjugate;
    QuatConjugate(Quat(1, 2, 3, 4), conjugate);
    EXPECT_TRUE(BitIdentical(conjugate, Quat(-1, -2, -3, 4)));

    // Not of unit length (its squared length is 14.25), so the conjugate alone would not do: the
    // inverse must also divide by the squared length for the product to reach the identity.
    const Quat q(1, -2, 0.5f, 3);
    Quat inverse, product;
    QuatInvert(q, inverse);
    QuatMultiply(q, inverse, product);
    ExpectSameRotation(product, Quat(0, 0, 0, 1), 1e-6f);
    QuatInvert(Quat(0, 0, 0, 0), inverse);
    EXPECT_EQ(inverse.w, 0.0f) << "a zero quaternion inverts to its plain conjugate";
}

TEST(QuatBasics, AlignPicksTheNearerSign)
{
    struct Case
    {
        Quat p, q, out;
    };
    // Each row expects q or -q, whichever is nearer to p. In the last row the dot product is -0.25
    // + 0.25 - 0.25 - 0.25 = -0.5, so q is flipped.
    const Case cases[] = {
        {Quat(0, 0, 0, 1), Quat(0, 0, 0, -1), Quat(0, 0, 0, 1)},
        {Quat(0, 0, 0, 1), Quat(0, 0, 0, 1), Quat(0, 0, 0, 1)},
        {Quat(1, 0, 0, 0), Quat(0, 1, 0, 0), Quat(0, 1, 0, 0)},  // equal distances keep q
        {Quat(0.5f, 0.5f, 0.5f, 0.5f), Quat(-0.5f, 0.5f, -0.5f, -0.5f), Quat(0.5f, -0.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        Quat out;
        QuatAlign(c.p, c.q, out);
        // Numeric equality is needed here, since flipping (0, 0, 0, -1) may leave -0 in x, y and
        // z.
        EXPECT_TRUE(QuatEqual(out, c.out));
    }
}

TEST(QuatBasics, MultiplyAlignsThenComposesLikeMatrices)
{
    const Quat identity(0, 0, 0, 1);
    // Two different rotations, not a pair of opposites: only w changes sign. The dot product of
    // the second with the identity is -0.8, so QuatMultiply flips it to (-0.6, 0, 0, 0.8) before
    // multiplying.
    const Quat positive(0.6f, 0, 0, 0.8f), negative(0.6f, 0, 0, -0.8f);
    Quat out;
    QuatMultiply(identity, positive, out);
    EXPECT_TRUE(BitIdentical(out, positive));
    QuatMultiply(identity, negative, out);
    EXPECT_TRUE(QuatEqual(out, Negated(negative))) << "the second operand is aligned first";

    Random random(61);
    for (int i = 0; i < 100; ++i)
    {
        const Quat p = RandomUnitQuat(random), q = RandomUnitQuat(random);
        QuatMultiply(p, q, out);
        Matrix3x4 expected;
        Matrix3x4Concat(FromQuat(p), FromQuat(q), expected);  // q applies first
        EXPECT_LT(MaxAbsDifference(FromQuat(out), expected), 2e-6);

        // The output may be either operand. Writing a component before all of them had been read
        // would spoil the rest, and the bits would differ from the separate-output result.
        Quat inPlace = p;
        QuatMultiply(inPlace, q, inPlace);
        EXPECT_TRUE(BitIdentical(inPlace, out));
        inPlace = q;
        QuatMultiply(p, inPlace, inPlace);
        EXPECT_TRUE(BitIdentical(inPlace, out));
    }

    Quat sum;
    // The dot product is -1, so the second operand becomes (0, -0.1, 0, 1) before the sum. The w
    // of 2 shows that the result is not normalised.
    QuatAddAligned(Quat(0, 0, 0, 1), Quat(0, 0.1f, 0, -1), sum);
    EXPECT_TRUE(QuatEqual(sum, Quat(0, -0.1f, 0, 2)));
}

TEST(QuatBasics, RotateVectorMatchesTheMatrix)
{
    Random random(67);
    for (int i = 0; i < 100; ++i)
    {
        const Quat q = RandomUnitQuat(random);
        const Vec3 v = random.InBox(10);
        Vec3 out, expected;
        QuatRotateVec3(v, q, out);
        // The matrix route serves as the reference. The tolerance is wider than for unit values
        // because coordinates reach 10 in size.
        Matrix3x4RotateVec3(v, FromQuat(q), expected);
        ExpectVec3Near(out, expected, 2e-5f);
        Vec3 inPlace = v;
        QuatRotateVec3(inPlace, q, inPlace);
        EXPECT_TRUE(BitIdentical(inPlace, out));
    }
}

TEST(QuatBasics, AngleBetween)
{
    Quat a, b;
    // Turns about one shared axis simply subtract, so the angle between them is 40 - 10 = 30
    // degrees.
    QuatFromAxisAngle(Vec3(0, 0, 1), 10, a);
    QuatFromAxisAngle(Vec3(0, 0, 1), 40, b);
    EXPECT_NEAR(QuatAngleBetween(a, b), 30, 1e-3f);
    EXPECT_NEAR(QuatAngleBetween(a, Negated(a)), 0, 1e-3f) << "q and -q are the same orientation";
    // A half turn has w = 0, so its dot product with the identity is 0, the largest separation two
    // orientations can have.
    QuatFromAxisAngle(Vec3(1, 0, 0), 180, b);
    EXPECT_NEAR(QuatAngleBetween(Quat(0, 0, 0, 1), b), 180, 1e-3f);
}

TEST(QuatBlending, BlendEndpointsAndAlignment)
{
    Random random(71);
    const Quat p = RandomUnitQuat(random), q = RandomUnitQuat(random);
    Quat out;
    QuatBlend(p, q, 0, out);
    ExpectQuatNear(out, p, 1e-6f);
    QuatBlend(p, q, 1, out);
    Quat aligned;
    // At t = 1 the blend arrives at q as aligned to p, which may be -q, so the comparison needs
    // the aligned copy.
    QuatAlign(p, q, aligned);
    ExpectQuatNear(out, aligned, 1e-6f);

    Quat viaNegated;
    // q and -q align to the same quaternion, so the results must agree to the last bit. Aligning
    // by hand and calling the variant without alignment must do so too.
    QuatBlend(p, Negated(q), 0.3f, out);
    QuatBlend(p, q, 0.3f, viaNegated);
    EXPECT_TRUE(BitIdentical(out, viaNegated));
    QuatBlendNoAlign(p, aligned, 0.3f, viaNegated);
    EXPECT_TRUE(BitIdentical(out, viaNegated));
    EXPECT_NEAR(QuatDot(out, out), 1.0f, 1e-6f);
}

TEST(QuatBlending, TowardIdentityStaysInTheQuaternionsHemisphere)
{
    // The squared length is 0.09 + 0.16 + 0.25 = 0.5, so these inputs also show that the blend
    // normalises: at 0 the result is the normalised input, not the input itself.
    const Quat positive(0.3f, 0.4f, 0, 0.5f), negative(0.3f, 0.4f, 0, -0.5f);
    Quat out;
    QuatBlendTowardIdentity(positive, 0, out);
    Quat normalised = positive;
    QuatNormalize(normalised);
    ExpectQuatNear(out, normalised, 1e-6f);
    QuatBlendTowardIdentity(positive, 1, out);
    EXPECT_TRUE(BitIdentical(out, Quat(0, 0, 0, 1)));
    // With a negative w the target is (0, 0, 0, -1), the same rotation as the identity but on the
    // near side. Heading for +1 would take the blend through the far hemisphere.
    QuatBlendTowardIdentity(negative, 1, out);
    EXPECT_TRUE(BitIdentical(out, Quat(0, 0, 0, -1)));

    Quat inPlace = negative;
    QuatBlendTowardIdentity(inPlace, 0.25f, inPlace);
    QuatBlendTowardIdentity(negative, 0.25f, out);
    EXPECT_TRUE(BitIdentical(inPlace, out));
    EXPECT_LT(inPlace.w, 0);
}

TEST(QuatSlerp, EndpointsAndBranches)
{
    Random random(73);
    const Quat p = RandomUnitQuat(random);
    Quat q = RandomUnitQuat(random);
    // Aligned in place so that the calls without alignment below follow the short arc.
    QuatAlign(p, q, q);
    Quat out;
    QuatSlerpNoAlign(p, q, 0, out);
    ExpectQuatNear(out, p, 1e-6f);
    QuatSlerpNoAlign(p, q, 1, out);
    ExpectQuatNear(out, q, 1e-6f);

    // Equal inputs take the straight-line branch: no 0/0.
    QuatSlerpNoAlign(p, p, 0.4f, out);
    ExpectQuatNear(out, p, 1e-6f);

    // Opposite inputs take the perpendicular branch, which leaves w at q.z.
    const Quat opposite = Negated(p);
    QuatSlerpNoAlign(p, opposite, 0.5f, out);
    EXPECT_EQ(out.w, opposite.z);
    // At the midpoint both weights are sin(45 degrees), about 0.7071. The second end is (-y, x,
    // -w, z) of the opposite quaternion, which is at right angles to it, as opposite ends alone
    // fix no arc.
    const float k = float(sin(0.5 * M_PI / 2));
    EXPECT_NEAR(out.x, p.x * k + -opposite.y * k, 1e-6f);
    EXPECT_NEAR(out.y, p.y * k + opposite.x * k, 1e-6f);
    EXPECT_NEAR(out.z, p.z * k + -opposite.w * k, 1e-6f);

    // The aligned entry never sees them as opposite.
    QuatSlerp(p, opposite, 0.5f, out);
    // Alignment turns -p back into p, so both ends are equal and the blend stays there.
    ExpectQuatNear(out, p, 1e-6f);
}

TEST(QuatSlerp, MatchesADoublePrecisionGreatArc)
{
    Random random(79);
    for (int i = 0; i < 200; ++i)
    {
        const Quat p = RandomUnitQuat(random), q = RandomUnitQuat(random);
        const float t = random.Uniform(0, 1);
        Quat aligned, out;
        QuatAlign(p, q, aligned);
        QuatSlerp(p, q, t, out);
        // Angles near zero lose precision in acos of a float; stay clear.
        if (QuatDot(p, aligned) < 0.9999f)
            ExpectQuatNear(out, ReferenceSlerp(p, aligned, t), 2e-5f);
        // Checked for every pair, including the nearly equal ones that skip the reference
        // comparison.
        EXPECT_NEAR(QuatDot(out, out), 1.0f, 1e-4f);

        Quat inPlace = p;
        QuatSlerpNoAlign(inPlace, aligned, t, inPlace);
        QuatSlerpNoAlign(p, aligned, t, out);
        EXPECT_TRUE(BitIdentical(inPlace, out));
    }
}

TEST(QuatScale, ScalesTheRotationAngle)
{
    Quat q, out, expected;
    // The axis (0.6, 0, 0.8) is of unit length, and the scales below turn 80 degrees into 80, 0,
    // -80 and 20 about it.
    QuatFromAxisAngle(Vec3(0.6f, 0, 0.8f), 80, q);
    QuatScale(q, 1, out);
    ExpectQuatNear(out, q, 2e-6f);
    QuatScale(q, 0, out);
    EXPECT_TRUE(BitIdentical(out, Quat(0, 0, 0, 1)));
    // Scaling by 0 keeps the sign of w, so a quaternion in the negative hemisphere ends at -1. A
    // tolerance of 0 still accepts signed zeros in the other components.
    QuatScale(Negated(q), 0, out);
    ExpectQuatNear(out, Quat(0, 0, 0, -1), 0);
    QuatScale(q, -1, out);
    QuatConjugate(q, expected);
    ExpectQuatNear(out, expected, 2e-6f);
    QuatScale(q, 0.25f, out);
    QuatFromAxisAngle(Vec3(0.6f, 0, 0.8f), 20, expected);
    ExpectQuatNear(out, expected, 2e-6f);

    // A half turn has w = 0 and keeps it.
    QuatScale(Quat(1, 0, 0, 0), 1, out);
    EXPECT_EQ(out.w, 0.0f);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
}

TEST(QuatExpLog, InverseOfEachOtherAndAverages)
{
    Random random(83);
    for (int i = 0; i < 50; ++i)
    {
        Quat q = RandomUnitQuat(random), logarithm, back;
        // The round trip is checked per component, so q is first brought to w >= 0, where the half
        // angle is at most 90 degrees.
        QuatAlign(Quat(0, 0, 0, 1), q, q);
        QuatLog(q, logarithm);
        EXPECT_NEAR(logarithm.w, 0.0f, 1e-6f);
        QuatExp(logarithm, back);
        ExpectQuatNear(back, q, 2e-6f);
    }
    Quat out;
    // No rotation has no axis to divide out. Both directions must give the exact values here, not
    // NaN.
    QuatExp(Quat(0, 0, 0, 0), out);
    EXPECT_TRUE(BitIdentical(out, Quat(0, 0, 0, 1)));
    QuatLog(Quat(0, 0, 0, 1), out);
    EXPECT_TRUE(BitIdentical(out, Quat(0, 0, 0, 0)));
}

TEST(QuatExpLog, AverageTable)
{
    Quat ten, thirty, twenty, fifteen;
    QuatFromAxisAngle(Vec3(0, 0, 1), 10, ten);
    QuatFromAxisAngle(Vec3(0, 0, 1), 30, thirty);
    QuatFromAxisAngle(Vec3(0, 0, 1), 20, twenty);
    QuatFromAxisAngle(Vec3(0, 0, 1), 15, fifteen);

    Quat out;
    // A lone element is returned untouched, even with a weight of 0 that would leave nothing to
    // divide by.
    const float zeroWeight = 0;
    QuatAverage(out, 1, &thirty, &zeroWeight);
    EXPECT_TRUE(BitIdentical(out, thirty)) << "one element comes back as it is";
    // With a count of 0 the arrays are not needed, so null pointers are fine and the result is the
    // identity.
    QuatAverage(out, 0, nullptr, nullptr);
    EXPECT_TRUE(BitIdentical(out, Quat(0, 0, 0, 1)));

    const Quat same[2] = {thirty, thirty};
    QuatAverage(out, 2, same, nullptr);
    ExpectQuatNear(out, thirty, 2e-6f);

    // The second element in the other hemisphere is aligned first.
    const Quat pair[2] = {ten, Negated(thirty)};
    // Null weights count every element equally: 10 and 30 degrees average to 20.
    QuatAverage(out, 2, pair, nullptr);
    ExpectQuatNear(out, twenty, 2e-6f);
    // The weighted mean is (3 * 10 + 1 * 30) / 4 = 15 degrees.
    const float weights[2] = {3, 1};
    QuatAverage(out, 2, pair, weights);
    ExpectQuatNear(out, fifteen, 2e-6f);
}

TEST(QuatConversions, MatrixFromQuatIsTheAxisAngleRotation)
{
    Random random(89);
    for (int i = 0; i < 100; ++i)
    {
        const Vec3 axis = random.UnitVector();
        const float degrees = random.Uniform(-180, 180);
        Quat q;
        QuatFromAxisAngle(axis, degrees, q);
        double expected[3][3];
        mathtest::ReferenceAxisAngle(axis, degrees, expected);
        const Vec3 origin = random.InBox(5);
        Matrix3x4 m;
        Matrix3x4FromQuatAndOrigin(q, origin, m);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m[r][c], expected[r][c], 2e-6);
            // The origin is compared exactly, because it goes into the fourth column without
            // arithmetic.
            EXPECT_EQ(m[r][3], origin[r]);
        }
    }
}

TEST(QuatConversions, MatrixRoundTripIncludingHalfTurns)
{
    // The fixed entries include half turns, where w is 0 and the matrix trace is -1. There w
    // cannot serve as the divisor, so the conversion has to start from another component.
    std::vector<Quat> quats = {Quat(1, 0, 0, 0), Quat(0, 1, 0, 0), Quat(0, 0, 1, 0), Quat(0, 0, 0, 1),
                               Quat(0.70710678f, 0.70710678f, 0, 0), Quat(0, 0.6f, 0.8f, 0)};
    Random random(97);
    for (int i = 0; i < 200; ++i)
        quats.push_back(RandomUnitQuat(random));
    for (const Quat& q : quats)
    {
        const Vec3 origin = random.InBox(5);
        Matrix3x4 m;
        Matrix3x4FromQuatAndOrigin(q, origin, m);
        Quat back;
        Vec3 backOrigin;
        Matrix3x4ToQuatAndOrigin(m, back, backOrigin);
        // A matrix is the same for q and -q, so the original sign cannot be recovered.
        ExpectSameRotation(back, q, 4e-6f);
        EXPECT_TRUE(Vec3Equal(backOrigin, origin));
        // For a unit quaternion the trace is 4 * w * w - 1, so above 0.5 the size of w is more
        // than about 0.61, well away from 0.
        if (m[0][0] + m[1][1] + m[2][2] > 0.5f)
        {
            EXPECT_GT(back.w, 0) << "the trace branch gives a positive w";
        }
    }
}

TEST(QuatConversions, EulerAnglesAgreeWithTheMatrixConvention)
{
    Quat q;
    // The second angle turns about z, and a quaternion holds half of it: 45 degrees in z and w.
    QuatFromAngles(EulerAngles(0, 90, 0), q);
    ExpectQuatNear(q, Quat(0, 0, sinf(float(M_PI / 4)), cosf(float(M_PI / 4))), 1e-6f);

    Random random(101);
    for (int i = 0; i < 100; ++i)
    {
        // The first angle stays within 85 degrees of 0. Near 90 the other two turn about the same
        // axis, and reading back the original three would fail.
        const EulerAngles a(random.Uniform(-85, 85), random.Uniform(-179, 179), random.Uniform(-179, 179));
        QuatFromAngles(a, q);
        Matrix3x4 expected;
        Matrix3x4FromAngles(a, expected);
        EXPECT_LT(MaxAbsDifference(FromQuat(q), expected), 2e-6);

        Quat fromRadians;
        QuatFromRadianAngles(EulerToRadianAngles(a), fromRadians);
        ExpectQuatNear(fromRadians, q, 1e-6f);

        EulerAngles back;
        QuatToAngles(q, back);
        EXPECT_NEAR(back.x, a.x, 2e-3f);
        EXPECT_NEAR(back.y, a.y, 2e-3f);
        EXPECT_NEAR(back.z, a.z, 2e-3f);
        RadianAngles backRadians;
        QuatToRadianAngles(q, backRadians);
        // The radian type orders its angles differently: its y holds what the degree type keeps in
        // x. The factor is pi / 180.
        EXPECT_NEAR(backRadians.y, a.x * 0.017453292f, 5e-5f);

        Quat viaAngles;
        Matrix3x4ToQuatViaAngles(expected, viaAngles);
        ExpectSameRotation(viaAngles, q, 2e-6f);

        Vec3 forward, right, up;
        AnglesToAxes(a, &forward, &right, &up);
        Quat fromBasis;
        QuatFromBasisVectors(forward, right, up, fromBasis);
        ExpectSameRotation(fromBasis, q, 2e-5f);
    }
}

TEST(QuatConversions, AxisAngleRoundTrip)
{
    Quat q;
    Vec3 axis;
    float degrees;
    // Here w is cos(135 degrees), which reads back as 270 and is folded to 270 - 360 = -90 about
    // the same axis.
    QuatFromAxisAngle(Vec3(0, 0, 1), 270, q);
    QuatToAxisAngle(q, axis, degrees);
    ExpectVec3Near(axis, Vec3(0, 0, 1), 1e-6f);
    EXPECT_NEAR(degrees, -90, 1e-4f);

    QuatToAxisAngle(Quat(0, 0, 0, 1), axis, degrees);
    EXPECT_EQ(degrees, 0.0f);
    // With no turn there is no axis to report, so callers get the zero vector and must not expect
    // unit length.
    EXPECT_TRUE(Vec3Equal(axis, Vec3(0, 0, 0)));

    // w a hair above 1 after rounding still reads as no turn, not NaN.
    QuatToAxisAngle(Quat(0, 0, 0, 1.0000001f), axis, degrees);
    EXPECT_EQ(degrees, 0.0f);
    QuatToAxisAngle(Quat(0, 0, 0, -1.0000001f), axis, degrees);
    EXPECT_NEAR(degrees, 0.0f, 1e-4f) << "a full turn is 360, folded to about 0";

    Random random(103);
    for (int i = 0; i < 50; ++i)
    {
        const Vec3 expectedAxis = random.UnitVector();
        // Between 1 and 179 degrees the axis and angle are unique, and the sine of the half angle
        // is far enough from 0 to recover the axis.
        const float expectedDegrees = random.Uniform(1, 179);
        QuatFromAxisAngle(expectedAxis, expectedDegrees, q);
        QuatToAxisAngle(q, axis, degrees);
        ExpectVec3Near(axis, expectedAxis, 1e-4f);
        EXPECT_NEAR(degrees, expectedDegrees, 1e-3f);
    }
}

TEST(QuatConversions, ForwardAndUpFrameLooksAlongPlusY)
{
    Random random(107);
    for (int i = 0; i < 50; ++i)
    {
        // The forward vector has length 3 and the up hint is not perpendicular to it, so the
        // routine has to normalise and square up the frame itself.
        const Vec3 forward = random.UnitVector() * 3.0f;
        const Vec3 up = random.UnitVector();
        Quat q;
        QuatFromForwardAndUp(forward, up, q);
        EXPECT_NEAR(QuatDot(q, q), 1.0f, 1e-5f);

        Vec3 turnedY, turnedZ, unitForward = forward;
        NormalizeVec3(unitForward);
        QuatRotateVec3(Vec3(0, 1, 0), q, turnedY);
        QuatRotateVec3(Vec3(0, 0, 1), q, turnedZ);
        // Near a half turn from the identity the trace form loses precision.
        if (QuatDot(q, q) > 0.99f && fabsf(q.w) > 0.1f)
        {
            ExpectVec3Near(turnedY, unitForward, 1e-3f);
            // The dot product uses the forward vector of length 3, so its tolerance is three times
            // the one for unit vectors.
            EXPECT_NEAR(Vec3Dot(turnedZ, forward), 0.0f, 3e-3f);
            EXPECT_GT(Vec3Dot(turnedZ, up), -1e-3f) << "up leans toward the hint";
        }
    }
}

}  // namespace
