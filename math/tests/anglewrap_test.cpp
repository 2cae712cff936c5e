/*
 * Checks stepping one angle toward another, differences and wrapping of angles in degrees, and
 * conversion between horizontal and vertical fields of view. The tests are mainly tables of inputs
 * and expected results walked by one loop, with separate checks for exact equality, strict bounds
 * and round trips.
 */
#include "math/anglewrap.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

TEST(StepAngleToward, QuantisesAndStepsTheShortWay)
{
    struct Case
    {
        // The first three are passed on in this order: the goal comes before the current angle.
        float target, value, speed, expected;
    };
    const Case cases[] = {
        // The short way crosses 0: 350 quantises to 349.99695, 10 to 9.9975586.
        {10, 350, 5, 354.99695f},
        // Within reach: the quantised target.
        {350, 10, 30, 349.99695f},
        // -90 quantises to 270; a difference of exactly -180 steps down.
        {90, -90, 1, 269},
        // The speed's sign does not matter.
        {100, 0, -10, 10},
        {0, 100, 10, 89.997559f},
        // A value far beyond one turn wraps through the 16-bit quantisation.
        {0, 720 + 45, 5, 40},
    };
    // The tolerance is far below one quantisation step, 360 / 65536 or about 0.0055, so an
    // unquantised 355 would fail where 354.99695 is expected.
    for (const Case& c : cases)
        EXPECT_NEAR(StepAngleToward(c.target, c.value, c.speed), c.expected, 2e-5f)
            << c.target << " " << c.value << " " << c.speed;
    // Exact equality: only the start is quantised, and the speed is then added as it is.
    EXPECT_EQ(StepAngleToward(10, 350, 5), 349.996948f + 5.0f);
    // 5 quantises down to 910 steps, 4.9987793, and then moves one degree toward 0.
    EXPECT_EQ(StepAngleToward(1e20f, 5, 1), 4.9987793f - 1.0f) << "an angle too large for an int counts as 0";
}

TEST(AngleArithmetic, DifferencesAndWrapping)
{
    struct Case
    {
        const char* name;
        float actual, expected;
    };
    // The half-turn rows show which sign each function keeps: AngleDifference gives -180 for (180,
    // 0) but 180 for (0, 180), while AngleDeltaWrapOnce leaves 180 alone. The 800 row shows that
    // the latter removes a single turn, leaving 440.
    const Case cases[] = {
        {"AngleDifference(10, 350)", AngleDifference(10, 350), 20},
        {"AngleDifference(350, 10)", AngleDifference(350, 10), -20},
        {"AngleDifference(720, 0)", AngleDifference(720, 0), 0},
        {"AngleDifference(180, 0)", AngleDifference(180, 0), -180},
        {"AngleDifference(0, 180)", AngleDifference(0, 180), 180},
        {"AngleDifference(-1000, 30)", AngleDifference(-1000, 30), 50},
        {"AngleDeltaWrapOnce(10, 350)", AngleDeltaWrapOnce(10, 350), 20},
        {"AngleDeltaWrapOnce(350, 10)", AngleDeltaWrapOnce(350, 10), -20},
        {"AngleDeltaWrapOnce(800, 0)", AngleDeltaWrapOnce(800, 0), 440},
        {"AngleDeltaWrapOnce(180, 0)", AngleDeltaWrapOnce(180, 0), 180},
        {"WrapAngle180(540)", WrapAngle180(540), 180},
        {"WrapAngle180(-540)", WrapAngle180(-540), -180},
        {"WrapAngle180(190)", WrapAngle180(190), -170},
        {"WrapAngle180(-190)", WrapAngle180(-190), 170},
        {"WrapAngle180(725)", WrapAngle180(725), 5},
        {"WrapAngle360(-10)", WrapAngle360(-10), 350},
        {"WrapAngle360(360)", WrapAngle360(360), 0},
        {"WrapAngle360(-720)", WrapAngle360(-720), 0},
        {"WrapAngle360(1000.5)", WrapAngle360(1000.5f), 280.5f},
    };
    // Exact comparison works because the inputs and results are whole or half degrees, which a
    // float holds without rounding.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // 359 and 1 are 2 degrees apart across the wrap, so 2.5 accepts them and 2.0 does not.
    EXPECT_TRUE(AnglesWithinTolerance(359, 1, 2.5f));
    EXPECT_FALSE(AnglesWithinTolerance(359, 1, 2.0f)) << "the bound itself is outside";
    // -180 and 180 are the same direction, so even a tiny tolerance accepts them.
    EXPECT_TRUE(AnglesWithinTolerance(-180, 180, 0.001f));
}

TEST(FieldOfView, ConvertsBetweenHorizontalAndVertical)
{
    struct Case
    {
        const char* name;
        float actual, expected, tolerance;
    };
    // Half of 90 degrees has tangent 1; dividing by the aspect ratio 2 leaves 0.5, whose
    // arctangent is half the vertical angle.
    const double fovFor90Wide2 = 2 * atan(0.5) * 180 / M_PI;  // about 53.13
    // An angle of 0.5 or 180 is replaced by 90 instead of being converted. In the other direction
    // the tangent is multiplied by the aspect ratio: 90 at ratio 2 gives 2 * atan(2), about
    // 126.87.
    const Case cases[] = {
        {"FovXToFovY(90, 1)", FovXToFovY(90, 1), 90, 1e-4f},
        {"FovXToFovY(90, 2)", FovXToFovY(90, 2), float(fovFor90Wide2), 1e-4f},
        {"FovXToFovY(0.5, 2) counts as 90", FovXToFovY(0.5f, 2), float(fovFor90Wide2), 1e-4f},
        {"FovXToFovY(180, 2) counts as 90", FovXToFovY(180, 2), float(fovFor90Wide2), 1e-4f},
        {"FovXToFovY(120, 16/9)", FovXToFovY(120, 16.0f / 9), float(2 * atan(tan(M_PI / 3) * 9 / 16) * 180 / M_PI),
         1e-4f},
        {"FovYToFovX(90, 2)", FovYToFovX(90, 2), 126.869896f, 1e-4f},
        {"FovYToFovX(60, 1)", FovYToFovX(60, 1), 60, 1e-4f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.actual, c.expected, c.tolerance) << c.name;
    EXPECT_EQ(FovXToFovY(0.5f, 2), FovXToFovY(90, 2)) << "exactly the 90 degree result";

    // The two conversions undo each other.
    for (float fov = 10; fov < 170; fov += 7.5f)
        EXPECT_NEAR(FovYToFovX(FovXToFovY(fov, 1.6f), 1.6f), fov, 1e-3f) << fov;
}

}  // namespace
