/*
 * Checks the two colour conversions against hand-picked triples, then sends random colours out and
 * back. Hue is in degrees, saturation and value run from 0 to 1, and a grey or black carries hue
 * -1 with saturation 0, since no hue belongs to it.
 */
#include "math/colorspace.h"

#include <gtest/gtest.h>

#include "math/tests/mathtestutil.h"

namespace {

using mathtest::ExpectVec3Near;
using mathtest::Random;

TEST(ColorSpace, RgbToHsvOfPrimariesAndGreys)
{
    struct Case
    {
        Vec3 rgb, hsv;
    };
    const Case cases[] = {
        {Vec3(1, 0, 0), Vec3(0, 1, 1)},       {Vec3(0, 1, 0), Vec3(120, 1, 1)},
        {Vec3(0, 0, 1), Vec3(240, 1, 1)},     {Vec3(1, 0, 1), Vec3(300, 1, 1)},
        {Vec3(1, 0.5f, 0), Vec3(30, 1, 1)},   {Vec3(0.5f, 0.5f, 0.5f), Vec3(-1, 0, 0.5f)},
        {Vec3(0, 0, 0), Vec3(-1, 0, 0)},      {Vec3(0.5f, 0.25f, 0.25f), Vec3(0, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        Vec3 hsv;
        RgbToHsv(c.rgb, hsv);
        ExpectVec3Near(hsv, c.hsv, 1e-4f);
    }
}

TEST(ColorSpace, HsvToRgbCasesAndHuesOutsideTheCircle)
{
    struct Case
    {
        Vec3 hsv, rgb;
    };
    const Case cases[] = {
        {Vec3(120, 1, 1), Vec3(0, 1, 0)},
        {Vec3(360, 1, 1), Vec3(1, 0, 0)},
        {Vec3(360, 0.5f, 0.8f), Vec3(0.8f, 0.4f, 0.4f)},
        {Vec3(-1, 0, 0.3f), Vec3(0.3f, 0.3f, 0.3f)},
        {Vec3(90, 0.5f, 1), Vec3(0.75f, 1, 0.5f)},
    };
    for (const Case& c : cases)
    {
        Vec3 rgb;
        HsvToRgb(c.hsv, rgb);
        ExpectVec3Near(rgb, c.rgb, 1e-5f);
    }

    // A hue off the circle must leave the output as it was: rgb is preset and compared with
    // tolerance 0, so a changed component fails. Hue 360, in the table above, still counts as red.
    for (float hue : {400.0f, -100.0f, 1e30f})
    {
        Vec3 rgb(0.1f, 0.2f, 0.3f);
        HsvToRgb(Vec3(hue, 1, 1), rgb);
        ExpectVec3Near(rgb, Vec3(0.1f, 0.2f, 0.3f), 0);
    }
}

TEST(ColorSpace, RoundTripsSaturatedColours)
{
    Random random(2);
    for (int trial = 0; trial < 200; ++trial)
    {
        const Vec3 rgb(random.Uniform(0, 1), random.Uniform(0, 1), random.Uniform(0, 1));
        Vec3 hsv, back;
        RgbToHsv(rgb, hsv);
        HsvToRgb(hsv, back);
        ExpectVec3Near(back, rgb, 1e-5f);
    }
}

}  // namespace
