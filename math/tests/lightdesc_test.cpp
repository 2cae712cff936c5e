/*
 * Exercises a light description in the order it is used: attenuation setups fill in the falloff
 * terms, ComputeDerivedValues turns the plain fields into flags, squared range, cone cosines and
 * cone scale, and the evaluation calls add the light to four points at once. Evaluation relies on
 * the derived values, so a test that changes a range or a cone angle computes them again before it
 * evaluates. Points, normals and the accumulator travel as FourVectors, one point to a lane, and
 * small helpers pack and unpack the lanes. Expected colours follow from the falloff formula and
 * are mostly compared within a tolerance.
 */
#include "math/lightdesc.h"

#include <gtest/gtest.h>
#include <math.h>

#include "tests/support/runtimefixture.h"

namespace {

// The processor's reciprocal and reciprocal-square-root estimates are good
// to about 12 bits; two of them meet in every local light's result.
constexpr float kEstimateTolerance = 1e-3f;

// The braces value-initialise the light, so the tests count on attenuation terms, range and cone
// angles they do not set being zero. Derived values are not computed here: set the fields first,
// then call ComputeDerivedValues.
LightSourceDesc MakeLight(int kind, const Vec3& colour)
{
    LightSourceDesc light{};
    light.m_Kind = kind;
    light.m_Color = colour;
    return light;
}

// Puts the same vector in all four lanes, for tests where one point or normal is enough and the
// lanes should agree.
FourVectors Splat(const Vec3& v)
{
    FourVectors out;
    out.x = Vec4(v.x, v.x, v.x, v.x);
    out.y = Vec4(v.y, v.y, v.y, v.y);
    out.z = Vec4(v.z, v.z, v.z, v.z);
    return out;
}

// Turns four separate vectors into one x, one y and one z register, so lane i of the result
// belongs to points[i]. Lane() reads it back the same way.
FourVectors FromPoints(const Vec3 (&points)[4])
{
    FourVectors out;
    for (int lane = 0; lane < 4; ++lane)
    {
        out.x[lane] = points[lane].x;
        out.y[lane] = points[lane].y;
        out.z[lane] = points[lane].z;
    }
    return out;
}

FourVectors Zero()
{
    return Splat(Vec3(0, 0, 0));
}

Vec3 Lane(const FourVectors& v, int lane)
{
    return Vec3(v.x[lane], v.y[lane], v.z[lane]);
}

// All three channels share one tolerance taken from the largest expected channel, with the added 1
// as an absolute floor for black. For an expected (5.01, 6.02, 7.03) it is 0.001 * 8.03, about
// 0.008, still less than the 0.01 the light adds to the red channel there.
void ExpectColourNear(const Vec3& actual, const Vec3& expected, const char* what)
{
    const float largest = fmaxf(fabsf(expected.x), fmaxf(fabsf(expected.y), fabsf(expected.z)));
    const float tolerance = kEstimateTolerance * (1.0f + largest);
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// --- Derived values ---------------------------------------------------------------

TEST(LightDerivedValues, ModelRendererDirectionalLight)
{
    // A directional light has no place of its own, so its position is derived as the direction
    // times 2000000, a point far out along m_Direction. The exact comparisons hold because the
    // expected values are the same single float multiplication.
    LightSourceDesc light = MakeLight(LIGHTKIND_DIRECTIONAL, Vec3(1, 1, 1));
    light.m_Direction = Vec3(0.6f, 0.0f, 0.8f);
    light.m_ConstantAttenuation = 1.0f;
    light.ComputeDerivedValues();
    EXPECT_EQ(light.m_Flags, LIGHT_DERIVED_READY | LIGHT_HAS_CONSTANT_TERM);
    EXPECT_EQ(light.m_Position.x, 0.6f * 2000000.0f);
    EXPECT_EQ(light.m_Position.y, 0.0f);
    EXPECT_EQ(light.m_Position.z, 0.8f * 2000000.0f);
    EXPECT_EQ(light.m_RangeSquared, 0.0f);
}

TEST(LightDerivedValues, FlagsFollowTheNonZeroTermsForEveryKind)
{
    struct Case
    {
        int kind;
        float constant, linear, quadratic, range;
        int flags;
    };
    // Each flag depends only on whether its attenuation term is non-zero, not on the kind of
    // light: even a light of kind none gets the ready flag. The spot case has all three terms set
    // and gives their combined bits as a plain 7, which pins the bit values as well as the names.
    const Case cases[] = {
        {LIGHTKIND_POINT, 0, 0, 1, 10, LIGHT_DERIVED_READY | LIGHT_HAS_QUADRATIC_TERM},
        {LIGHTKIND_POINT, 0.5f, 0.25f, 0, 0, LIGHT_DERIVED_READY | LIGHT_HAS_CONSTANT_TERM | LIGHT_HAS_LINEAR_TERM},
        {LIGHTKIND_SPOT, 1, 2, 3, 4, LIGHT_DERIVED_READY | 7},
        {LIGHTKIND_NONE, 0, 0, 0, 0, LIGHT_DERIVED_READY},
    };
    for (const Case& c : cases)
    {
        LightSourceDesc light = MakeLight(c.kind, Vec3(1, 1, 1));
        light.m_Position = Vec3(1, 2, 3);
        light.m_Direction = Vec3(0, 0, -1);
        light.m_ConstantAttenuation = c.constant;
        light.m_LinearAttenuation = c.linear;
        light.m_QuadraticAttenuation = c.quadratic;
        light.m_Range = c.range;
        light.ComputeDerivedValues();
        EXPECT_EQ(light.m_Flags, c.flags) << "kind " << c.kind;
        // The range is squared once here, 10 becoming 100, and a range of 0 stays 0, which
        // evaluation takes as no limit.
        EXPECT_EQ(light.m_RangeSquared, c.range * c.range);
        EXPECT_TRUE(Vec3Equal(light.m_Position, Vec3(1, 2, 3))) << "only a directional light moves";
    }
}

// The cone angles are in radians and measured from the axis, since their cosines are taken without
// halving. The scale maps the cosine of the outer cone to 0 and that of the inner cone to 1.
TEST(LightDerivedValues, SpotCone)
{
    LightSourceDesc spot = MakeLight(LIGHTKIND_SPOT, Vec3(1, 1, 1));
    spot.m_Theta = 0.25f;
    spot.m_Phi = 0.5f;
    spot.ComputeDerivedValues();
    EXPECT_FLOAT_EQ(spot.m_CosTheta, cosf(0.25f));
    EXPECT_FLOAT_EQ(spot.m_CosPhi, cosf(0.5f));
    EXPECT_FLOAT_EQ(spot.m_SpotScale, 1.0f / (cosf(0.25f) - cosf(0.5f)));

    // Equal (or inverted) cones would divide by zero: the scale is 1.
    spot.m_Theta = spot.m_Phi = 0.4f;
    spot.ComputeDerivedValues();
    EXPECT_EQ(spot.m_SpotScale, 1.0f);

    // These cosines do not belong to the angle of 0.4 still stored in the light, so the test shows
    // that RecomputeSpotScale works from the cosines: 1 / (0.9 - 0.5) = 2.5. Recomputing
    // everything from the angles would have overwritten them.
    spot.m_CosTheta = 0.9f;
    spot.m_CosPhi = 0.5f;
    spot.RecomputeSpotScale();
    EXPECT_FLOAT_EQ(spot.m_SpotScale, 2.5f);
    EXPECT_EQ(spot.m_CosTheta, 0.9f) << "the cosines are left alone";
}

// --- Attenuation setups -----------------------------------------------------------

TEST(LightAttenuation, LegacyTermsAndColourScale)
{
    struct Case
    {
        float quadratic, linear, constant;
        float expectQuadratic, expectLinear, expectConstant, colourScale;
    };
    // The colour is scaled by constant + 100 * linear + 10000 * quadratic, which is the
    // attenuation divisor at 100 units, so the light shows its original colour at that distance.
    // For the last row that is 2 + 10 + 10 = 22. Terms of 0.0005 are dropped before the scale is
    // formed, while 0.001 is kept. If nothing remains, the constant becomes 1 so that the divisor
    // cannot be zero.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, 1},                    // no term: constant 1
        {0.5f, 0, 0, 0.5f, 0, 0, 5000},           // quadratic alone
        {0, 0.02f, 0, 0, 0.02f, 0, 2},            // linear alone
        {0.0005f, 0.0005f, 0.5f, 0, 0, 0.5f, 0.5f},  // tiny terms dropped
        {0, 0, 0.0005f, 0, 0, 1, 1},              // tiny constant alone becomes 1
        {0.001f, 0.1f, 2, 0.001f, 0.1f, 2, 22},   // every term kept
    };
    for (const Case& c : cases)
    {
        LightSourceDesc light = MakeLight(LIGHTKIND_POINT, Vec3(1, 2, 3));
        light.SetupLegacyAttenuation(c.quadratic, c.linear, c.constant);
        SCOPED_TRACE(testing::Message() << c.quadratic << " " << c.linear << " " << c.constant);
        EXPECT_EQ(light.m_QuadraticAttenuation, c.expectQuadratic);
        EXPECT_EQ(light.m_LinearAttenuation, c.expectLinear);
        EXPECT_EQ(light.m_ConstantAttenuation, c.expectConstant);
        EXPECT_FLOAT_EQ(light.m_Color.x, 1 * c.colourScale);
        EXPECT_FLOAT_EQ(light.m_Color.z, 3 * c.colourScale);
    }
}

// The divisor of the falloff, not the brightness: 2 means half the light's colour arrives.
// Attenuation setup is checked through this value because the 50% distance should give exactly 2,
// whatever mix of terms the fit chose.
float InverseIntensity(const LightSourceDesc& light, float distance)
{
    return light.m_ConstantAttenuation + light.m_LinearAttenuation * distance +
           light.m_QuadraticAttenuation * distance * distance;
}

// Tests in this group count logged warnings as well as checking the terms; the light tests written
// with plain TEST do not look at the log.
class LightAttenuationSetup : public RuntimeTest
{
};

TEST_F(LightAttenuationSetup, MissingOrTooNearZeroPercentDistanceBecomesTwiceTheFiftyPercentOne)
{
    // The reference uses the distances the fallback should arrive at, 100 and twice 100, and must
    // itself log nothing. Comparing against it avoids spelling out the fitted terms.
    LightSourceDesc reference = MakeLight(LIGHTKIND_POINT, Vec3(1, 1, 1));
    reference.SetupAttenuation(100, 200);
    EXPECT_EQ(LogCountContaining("light has"), 0u);

    // Zero stands for a distance that was not given, and 50 is nearer than the 50% distance of
    // 100, so no falling light could meet it. Both take the same path and give the same message.
    for (float zero : {0.0f, 50.0f})
    {
        // Without clearing, the warning of the first pass would still be in the log and the second
        // count would be 2.
        keeltest::ClearLog();
        LightSourceDesc light = MakeLight(LIGHTKIND_POINT, Vec3(1, 1, 1));
        light.SetupAttenuation(100, zero);
        EXPECT_EQ(LogCountContaining("light has _fifty_percent_distance of 100.000000 but no zero_percent_distance\n"),
                  1u)
            << zero;
        EXPECT_EQ(light.m_QuadraticAttenuation, reference.m_QuadraticAttenuation) << zero;
        EXPECT_EQ(light.m_LinearAttenuation, reference.m_LinearAttenuation) << zero;
        EXPECT_EQ(light.m_ConstantAttenuation, reference.m_ConstantAttenuation) << zero;
    }
    EXPECT_NEAR(InverseIntensity(reference, 100), 2.0f, 1e-5f);
}

TEST_F(LightAttenuationSetup, GivenZeroPercentDistanceIsKept)
{
    LightSourceDesc near = MakeLight(LIGHTKIND_POINT, Vec3(1, 1, 1));
    near.SetupAttenuation(100, 200);
    LightSourceDesc far = MakeLight(LIGHTKIND_POINT, Vec3(1, 1, 1));
    far.SetupAttenuation(100, 400);
    EXPECT_EQ(LogCountContaining("light"), 0u) << "no warning";

    // Both are exactly 2 at the 50% distance and rise with distance, the one
    // with the nearer 0% distance faster.
    for (const LightSourceDesc* light : {&near, &far})
    {
        EXPECT_NEAR(InverseIntensity(*light, 100), 2.0f, 1e-5f);
        // The loop starts at 10 so that d - 10 begins at 0, at the light itself. A fit with a
        // negative term could pass the check at 100 units and still get brighter with distance
        // somewhere, which this sweep would catch.
        for (float d = 10; d <= 400; d += 10)
            EXPECT_GT(InverseIntensity(*light, d), InverseIntensity(*light, d - 10)) << d;
    }
    EXPECT_GT(InverseIntensity(near, 300), InverseIntensity(far, 300));
}

TEST_F(LightAttenuationSetup, UnsolvableFitWarnsAndFallsBackToLinear)
{
    LightSourceDesc light = MakeLight(LIGHTKIND_POINT, Vec3(1, 1, 1));
    // Equal distances ask for two different divisors at the same 100 units, which no curve can
    // satisfy. The distance is not nearer than the 50% one, so the doubling does not step in. The
    // fallback keeps the 50% point with a linear term alone: 2 / 100 = 0.02.
    light.SetupAttenuation(100, 100);
    EXPECT_EQ(LogCountContaining("can't solve quadratic for light 100.000000 100.000000"), 1u);
    EXPECT_EQ(light.m_QuadraticAttenuation, 0.0f);
    EXPECT_FLOAT_EQ(light.m_LinearAttenuation, 0.02f);
    EXPECT_EQ(light.m_ConstantAttenuation, 0.0f);
}

TEST(LightRange, DistanceAtWhichBrightnessFallsToTheThreshold)
{
    // Brightness is the length of the colour vector. With a quadratic term of 1 the range solves 5
    // / (d * d) = 0.05, so d * d = 100 and d = 10. The call works from colour and attenuation
    // directly, and ComputeDerivedValues is not needed first.
    LightSourceDesc light = MakeLight(LIGHTKIND_POINT, Vec3(3, 4, 0));  // brightness 5
    light.m_QuadraticAttenuation = 1.0f;
    EXPECT_FLOAT_EQ(light.RangeForBrightness(0.05f), 10.0f);

    // Constant and linear: 5 / (2 + d) = 0.5 at d = 8.
    light.m_QuadraticAttenuation = 0.0f;
    light.m_LinearAttenuation = 1.0f;
    light.m_ConstantAttenuation = 2.0f;
    EXPECT_FLOAT_EQ(light.RangeForBrightness(0.5f), 8.0f);
    // Never that bright: the root is negative.
    EXPECT_EQ(light.RangeForBrightness(4.0f), 0.0f);

    // Constant only: no distance solves it.
    light.m_LinearAttenuation = 0.0f;
    EXPECT_EQ(light.RangeForBrightness(0.5f), 0.0f);

    // A black light never reaches the threshold at any distance, even with a term that could be
    // solved, and the answer is again 0.
    light.m_Color = Vec3(0, 0, 0);
    light.m_QuadraticAttenuation = 1.0f;
    EXPECT_EQ(light.RangeForBrightness(0.05f), 0.0f);
}

// --- Evaluation -----------------------------------------------------------------------

LightSourceDesc PointLightAtOrigin()
{
    // With only a quadratic term of 1 the colour arrives divided by the squared distance, which
    // keeps the expected values easy to work out. The range stays 0, so there is no cutoff. Tests
    // that change the range or cone of the copy must compute the derived values again.
    LightSourceDesc light = MakeLight(LIGHTKIND_POINT, Vec3(1, 2, 3));
    light.m_Position = Vec3(0, 0, 0);
    light.m_QuadraticAttenuation = 1.0f;
    light.ComputeDerivedValues();
    return light;
}

TEST(LightEvaluation, PointLightFallsOffWithDistanceAndAngle)
{
    const LightSourceDesc light = PointLightAtOrigin();
    // The first three lanes share one point at distance 10, where the colour is divided by 100,
    // and differ only in the normal. The last is half a unit away, where an unclamped divisor of
    // 0.25 would make the light four times too strong; clamped, only the cosine of 0.8 remains.
    const Vec3 points[4] = {Vec3(0, 0, 10), Vec3(0, 0, 10), Vec3(0, 0, 10), Vec3(0, 0, 0.5f)};
    const Vec3 normals[4] = {Vec3(0, 0, -1), Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 0.6f, -0.8f)};

    FourVectors lambert = Zero();
    light.AddLightAtPoints(FromPoints(points), FromPoints(normals), lambert, false);
    ExpectColourNear(Lane(lambert, 0), Vec3(0.01f, 0.02f, 0.03f), "facing the light");
    ExpectColourNear(Lane(lambert, 1), Vec3(0, 0, 0), "facing away");
    ExpectColourNear(Lane(lambert, 2), Vec3(0, 0, 0), "edge on");
    // Nearer than one unit: attenuated as at distance 1, but the direction is
    // still the unit vector toward the light.
    ExpectColourNear(Lane(lambert, 3), Vec3(0.8f, 1.6f, 2.4f), "closer than one unit");

    // Cosines of 1, 0 and -1 give weights of 1, 0.5 and 0, so the half-Lambert weight is 0.5 *
    // cosine + 0.5 and is not squared; squaring would leave a quarter on the edge.
    FourVectors halfLambert = Zero();
    light.AddLightAtPoints(FromPoints(points), FromPoints(normals), halfLambert, true);
    ExpectColourNear(Lane(halfLambert, 0), Vec3(0.01f, 0.02f, 0.03f), "facing the light");
    ExpectColourNear(Lane(halfLambert, 1), Vec3(0, 0, 0), "facing away");
    ExpectColourNear(Lane(halfLambert, 2), Vec3(0.005f, 0.01f, 0.015f), "edge on gets half");
}

TEST(LightEvaluation, AddsToWhatTheAccumulatorHolds)
{
    const LightSourceDesc light = PointLightAtOrigin();
    // The evaluation calls add to the accumulator, so several lights can be summed into it, and
    // the caller must clear it before the first one.
    FourVectors accumulator = Splat(Vec3(5, 6, 7));
    light.AddLightAtPoints(Splat(Vec3(0, 0, 10)), Splat(Vec3(0, 0, -1)), accumulator, false);
    ExpectColourNear(Lane(accumulator, 2), Vec3(5.01f, 6.02f, 7.03f), "added");
}

TEST(LightEvaluation, RangeCutsTheLightOff)
{
    LightSourceDesc light = PointLightAtOrigin();
    light.m_Range = 5.0f;
    // The helper already derived a squared range of 0 for its unlimited light, so the new range
    // has no effect until the derived values are computed again.
    light.ComputeDerivedValues();
    // The cutoff is strict: a squared distance of 16 or 9 is below 25 and lights the point, while
    // 25 itself does not. Cut lanes are compared with exactly 0, since they must add nothing at
    // all rather than a small remainder.
    const Vec3 points[4] = {Vec3(0, 0, 4), Vec3(0, 0, 6), Vec3(0, 0, 5), Vec3(0, 3, 0)};
    FourVectors accumulator = Zero();
    light.AddLightIgnoringNormals(FromPoints(points), accumulator);
    ExpectColourNear(Lane(accumulator, 0), Vec3(1, 2, 3) * (1.0f / 16), "inside the range");
    EXPECT_EQ(accumulator.x[1], 0.0f) << "beyond the range";
    EXPECT_EQ(accumulator.x[2], 0.0f) << "at the range";
    ExpectColourNear(Lane(accumulator, 3), Vec3(1, 2, 3) * (1.0f / 9), "inside the range");
}

TEST(LightEvaluation, NoNotANumberAtTheLightsOwnPosition)
{
    for (int kind : {LIGHTKIND_POINT, LIGHTKIND_SPOT})
    {
        LightSourceDesc light = PointLightAtOrigin();
        light.m_Kind = kind;
        light.m_Position = Vec3(1, 2, 3);
        light.m_Direction = Vec3(0, 0, -1);
        // In radians. At the light's own position the direction is zero and so is its cosine with
        // the axis. That lies above cos(2), about -0.42, so the point counts as inside the cone
        // and the edge weight and exponent are really evaluated instead of being masked out.
        light.m_Theta = 1.0f;
        light.m_Phi = 2.0f;  // a cone wider than a half space takes in a zero direction
        light.m_Falloff = 2.0f;
        light.ComputeDerivedValues();
        for (bool halfLambert : {false, true})
        {
            FourVectors accumulator = Zero();
            light.AddLightAtPoints(Splat(light.m_Position), Splat(Vec3(0, 0, 1)), accumulator, halfLambert);
            // Both calls go into one accumulator: a not-a-number from either stays through later
            // additions, so a single check covers both.
            light.AddLightIgnoringNormals(Splat(light.m_Position), accumulator);
            for (int lane = 0; lane < 4; ++lane)
            {
                const Vec3 colour = Lane(accumulator, lane);
                EXPECT_TRUE(isfinite(colour.x) && isfinite(colour.y) && isfinite(colour.z))
                    << "kind " << kind << " half-Lambert " << halfLambert;
            }
        }
    }

    // A point light there: no angle term without a direction, except the
    // half-Lambert floor; the light itself at full strength.
    const LightSourceDesc light = PointLightAtOrigin();
    // The zero direction gives a cosine of 0, so Lambert adds nothing and half-Lambert adds 0.5 of
    // the colour. The distance is clamped to 1, so the divisor is 1 and the call without normals
    // adds the whole colour.
    FourVectors lambert = Zero(), halfLambert = Zero(), ignoring = Zero();
    light.AddLightAtPoints(Zero(), Splat(Vec3(0, 0, 1)), lambert, false);
    light.AddLightAtPoints(Zero(), Splat(Vec3(0, 0, 1)), halfLambert, true);
    light.AddLightIgnoringNormals(Zero(), ignoring);
    ExpectColourNear(Lane(lambert, 0), Vec3(0, 0, 0), "Lambert");
    ExpectColourNear(Lane(halfLambert, 0), Vec3(0.5f, 1.0f, 1.5f), "half-Lambert");
    ExpectColourNear(Lane(ignoring, 0), Vec3(1, 2, 3), "ignoring normals");
}

TEST(LightEvaluation, SpotConeShapesTheLight)
{
    const float kDegrees = 0.017453292f;
    LightSourceDesc spot = MakeLight(LIGHTKIND_SPOT, Vec3(100, 100, 100));
    spot.m_Position = Vec3(0, 0, 10);
    spot.m_Direction = Vec3(0, 0, -1);
    spot.m_Theta = 20 * kDegrees;
    spot.m_Phi = 40 * kDegrees;
    // A constant term alone keeps the distance out of the result, although the points lie at
    // different distances from the light.
    spot.m_ConstantAttenuation = 1.0f;
    spot.m_Falloff = 1.0f;
    spot.ComputeDerivedValues();

    // Points on the floor at 0, 10, 30 and 50 degrees off the axis; the
    // normals face the light so that only the cone shapes the result.
    const float offAxis[4] = {0, 10, 30, 50};
    Vec3 points[4], normals[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // The light hangs 10 units above the floor, so a point at an angle a off the axis lies 10
        // * tan(a) to the side; 30 degrees is about 5.77.
        points[lane] = Vec3(10 * tanf(offAxis[lane] * kDegrees), 0, 0);
        normals[lane] = spot.m_Position - points[lane];
        NormalizeVec3(normals[lane]);
    }
    const float inner = cosf(20 * kDegrees), outer = cosf(40 * kDegrees);
    // The weight is linear in the cosine, not in the angle: (0.866 - 0.766) / (0.940 - 0.766) is
    // about 0.576, where halfway in angle might suggest 0.5.
    const float edge = (cosf(30 * kDegrees) - outer) / (inner - outer);

    FourVectors linear = Zero();
    spot.AddLightAtPoints(FromPoints(points), FromPoints(normals), linear, false);
    EXPECT_NEAR(linear.x[0], 100, 0.1f) << "on the axis";
    EXPECT_NEAR(linear.x[1], 100, 0.1f) << "inside the inner cone";
    EXPECT_NEAR(linear.x[2], 100 * edge, 0.1f) << "between the cones";
    EXPECT_EQ(linear.x[3], 0.0f) << "outside the outer cone";

    // Edge exponent 2: the weight between the cones is squared.
    spot.m_Falloff = 2.0f;
    FourVectors squared = Zero();
    // The exponent is read at evaluation time, so changing it needs no new derived values. The
    // cone still applies without normals, and the weight of 0.576 becomes about 0.332.
    spot.AddLightIgnoringNormals(FromPoints(points), squared);
    EXPECT_NEAR(squared.x[0], 100, 0.1f);
    EXPECT_NEAR(squared.x[2], 100 * edge * edge, 0.1f);
    EXPECT_EQ(squared.x[3], 0.0f);
}

TEST(LightEvaluation, DirectionalLightHasNoDistanceTerm)
{
    LightSourceDesc light = MakeLight(LIGHTKIND_DIRECTIONAL, Vec3(1, 2, 3));
    // For a directional light the vector points toward the light: a normal equal to it is fully
    // lit. A spot's direction runs the other way, from the light along its cone.
    light.m_Direction = Vec3(0, 0, 1);
    light.m_ConstantAttenuation = 1.0f;
    light.ComputeDerivedValues();

    const Vec3 points[4] = {Vec3(0, 0, 0), Vec3(1e5f, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0)};
    const Vec3 normals[4] = {Vec3(0, 0, 1), Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 0, -1)};
    FourVectors lambert = Zero(), halfLambert = Zero(), ignoring = Zero();
    light.AddLightAtPoints(FromPoints(points), FromPoints(normals), lambert, false);
    // Calls the directional path by name, while the line before reaches it through the light's
    // kind. No reciprocal estimates are involved, so the results are compared with Vec3Equal
    // instead of the tolerance.
    light.AddDirectionalAtPoints(FromPoints(points), FromPoints(normals), halfLambert, true);
    light.AddLightIgnoringNormals(FromPoints(points), ignoring);

    EXPECT_TRUE(Vec3Equal(Lane(lambert, 0), Vec3(1, 2, 3)));
    EXPECT_TRUE(Vec3Equal(Lane(lambert, 1), Vec3(1, 2, 3))) << "distance does not matter";
    EXPECT_TRUE(Vec3Equal(Lane(lambert, 2), Vec3(0, 0, 0)));
    EXPECT_TRUE(Vec3Equal(Lane(lambert, 3), Vec3(0, 0, 0)));
    EXPECT_TRUE(Vec3Equal(Lane(halfLambert, 2), Vec3(0.5f, 1, 1.5f)));
    EXPECT_TRUE(Vec3Equal(Lane(halfLambert, 3), Vec3(0, 0, 0)));
    EXPECT_TRUE(Vec3Equal(Lane(ignoring, 0), Vec3(0, 0, 0))) << "directional lights need normals";
}

TEST(LightEvaluation, LightOfKindNoneAddsNothing)
{
    LightSourceDesc light = PointLightAtOrigin();
    // The flags and terms remain those of a working point light, which would add a quarter of its
    // colour at distance 2. Only the kind keeps it from adding anything.
    light.m_Kind = LIGHTKIND_NONE;
    FourVectors accumulator = Splat(Vec3(1, 1, 1));
    light.AddLightAtPoints(Splat(Vec3(0, 0, 2)), Splat(Vec3(0, 0, -1)), accumulator, true);
    light.AddLightIgnoringNormals(Splat(Vec3(0, 0, 2)), accumulator);
    EXPECT_TRUE(Vec3Equal(Lane(accumulator, 0), Vec3(1, 1, 1)));
}

}  // namespace
