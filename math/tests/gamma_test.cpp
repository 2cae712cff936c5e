/*
 * Checks the gamma tables, the lookups that read them, the direct curve functions and a colour
 * format with one exponent for three channels. FillGammaTables writes global tables, so each test
 * that reads them fills them first and does not depend on test order. The curve and colour tests
 * call their functions without filling any table. Expected values come from literals, from pow in
 * double precision or from the table entry a lookup should pick.
 */
#include "math/gamma.h"

#include <gtest/gtest.h>
#include <math.h>

#include <limits>

namespace {

struct IntEntry
{
    int index;
    int value;
};

// Float entries are compared with EXPECT_FLOAT_EQ, which allows four units in the last place,
// while byte entries must match exactly.
struct FloatEntry
{
    int index;
    float value;
};

// One display setting with sample entries for six tables. Indexes of the linear byte tables run to
// 1023, which stands for linear 1. In the two overbright tables 1024 stands for linear 1, so their
// 4096 entries reach almost 4.
struct GammaTableCase
{
    float gamma, textureGamma, brightness;
    int overbright;
    // Fill these arrays completely when adding a case: a left-out entry becomes {0, 0} and merely
    // checks that entry 0 is 0.
    IntEntry textureGammaBytes[4];
    IntEntry linearToScreenBytes[4];
    FloatEntry textureToLinear[2];
    IntEntry linearToTextureBytes[3];
    FloatEntry linearToScreenFloat[3];
    IntEntry linearToScreenBytesOverbright[3];
};

// Expected entries computed independently, with every step rounded to float
// where the tables round.
const GammaTableCase kGammaTableCases[] = {
    // Texture gamma equal to display gamma: texture bytes pass unchanged.
    {2.2f, 2.2f, 0.0f, 2,
     {{1, 1}, {64, 64}, {200, 200}, {255, 255}},
     {{10, 31}, {100, 88}, {512, 186}, {1023, 255}},
     {{64, 0.0477757565677166f}, {128, 0.2195197343826294f}},
     {{10, 31}, {100, 88}, {512, 186}},
     {{100, 0.17367717623710632f}, {1024, 0.5f}, {4095, 0.9388266801834106f}},
     {{100, 44}, {1024, 128}, {4095, 239}}},
    // Brightness above 1 scales the ramp; overbright 4 quarters the display.
    {2.5f, 1.8f, 1.5f, 4,
     {{1, 4}, {64, 94}, {128, 155}, {200, 214}},
     {{10, 67}, {100, 137}, {512, 229}, {1000, 255}},
     {{64, 0.08305230736732483f}, {128, 0.2892049252986908f}},
     {{10, 19}, {100, 70}, {512, 173}},
     {{100, 0.09858708083629608f}, {1024, 0.25f}, {4095, 0.4352327883243561f}},
     {{100, 25}, {1024, 64}, {4095, 111}}},
    // Gamma above 3 counts as 3 for the byte tables, but not for the
    // overbright ones, which here saturate from linear 1 up.
    {4.0f, 1.0f, 0.5f, 1,
     {{1, 40}, {64, 160}, {128, 202}, {200, 235}},
     {{10, 57}, {100, 124}, {512, 203}, {1000, 253}},
     {{64, 0.250980406999588f}, {128, 0.501960813999176f}},
     {{10, 2}, {100, 24}, {512, 127}},
     {{100, 0.55901700258255f}, {1024, 1.0f}, {4095, 1.0f}},
     {{100, 143}, {1024, 255}, {4095, 255}}},
};

TEST(FillGammaTables, KnownEntriesForSeveralDisplaySettings)
{
    for (const GammaTableCase& c : kGammaTableCases)
    {
        // The same checks run for every setting, so a failure message needs the setting to be of
        // use.
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " texture " << c.textureGamma << " brightness "
                                        << c.brightness << " overbright " << c.overbright);
        FillGammaTables(c.gamma, c.textureGamma, c.brightness, c.overbright);
        for (const IntEntry& e : c.textureGammaBytes)
            EXPECT_EQ(g_TextureGammaBytes[e.index], e.value) << e.index;
        for (const IntEntry& e : c.linearToScreenBytes)
            EXPECT_EQ(g_LinearToScreenBytes[e.index], e.value) << e.index;
        for (const FloatEntry& e : c.textureToLinear)
            EXPECT_FLOAT_EQ(g_TextureToLinear[e.index], e.value) << e.index;
        for (const IntEntry& e : c.linearToTextureBytes)
            EXPECT_EQ(g_LinearToTextureBytes[e.index], e.value) << e.index;
        // Overbright divides the output: linear 1 at entry 1024 gives 0.5 for overbright 2 and
        // 0.25 for 4. The matching bytes are 128 and 64, from 127.5 and 63.75 rounded.
        for (const FloatEntry& e : c.linearToScreenFloat)
            EXPECT_FLOAT_EQ(g_LinearToScreenFloat[e.index], e.value) << e.index;
        for (const IntEntry& e : c.linearToScreenBytesOverbright)
            EXPECT_EQ(g_LinearToScreenBytesOverbright[e.index], e.value) << e.index;

        // Ends of every table.
        EXPECT_EQ(g_TextureGammaBytes[0], 0);
        // These ends hold for every setting. The last entry of g_LinearToScreenFloat is left out
        // because it varies, from about 0.435 to 1 in the cases above.
        EXPECT_EQ(g_TextureGammaBytes[255], 255);
        EXPECT_EQ(g_LinearToScreenBytes[0], 0);
        EXPECT_EQ(g_LinearToScreenBytes[1023], 255);
        EXPECT_EQ(g_TextureToLinear[255], 1.0f);
        EXPECT_EQ(g_LinearToTextureBytes[1023], 255);
        EXPECT_EQ(g_LinearToGamma22[255], 1.0f);
        EXPECT_EQ(g_Gamma22ToLinear[0], 0.0f);
        EXPECT_EQ(g_LinearToScreenFloat[0], 0.0f);
    }
}

TEST(FillGammaTables, OverbrightDisplayFloatsAreCappedAndNeverExceedOne)
{
    FillGammaTables(2.2f, 2.2f, 0.0f, 2);
    for (int i = 0; i < 4096; ++i)
    {
        // The factor 0.5 is 1 / overbright, and i / 1024 is the linear input. The curve peaks at
        // about 0.939 in entry 4095.
        const double expected = 0.5 * pow(i / 1024.0, 1.0 / 2.2);
        // ASSERT stops at the first bad entry instead of reporting up to 4096 of them.
        ASSERT_NEAR(g_LinearToScreenFloat[i], expected, 1e-6) << i;
        ASSERT_LE(g_LinearToScreenFloat[i], 1.0f);
    }
    for (int i = 1; i < 256; ++i)
    {
        EXPECT_NEAR(g_LinearToGamma22[i], pow(i / 255.0, 1 / 2.2), 1e-6);
        EXPECT_NEAR(g_Gamma22ToLinear[i], pow(i / 255.0, 2.2), 1e-6);
    }
}

TEST(GammaLookups, ClampAtTheEndsAndReadTheNearestEntry)
{
    FillGammaTables(2.2f, 2.2f, 0.0f, 2);
    // Comparisons with a not-a-number are false, so it can slip past a range check written as a
    // comparison; the lookups must still read entry 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();

    EXPECT_EQ(LookupGamma22ToLinear(-0.1f), 0.0f);
    EXPECT_EQ(LookupGamma22ToLinear(0.95f), 1.0f) << "saturates from 0.95 up without a table read";
    EXPECT_EQ(LookupGamma22ToLinear(0.5f), g_Gamma22ToLinear[128]) << "127.5 rounds to even";
    // In float, 0.3 * 255 comes to 76.5 and the tie goes to the even 76. In the same way 0.1 * 255
    // = 25.5 goes to 26 below.
    EXPECT_EQ(LookupGamma22ToLinear(0.3f), g_Gamma22ToLinear[76]);

    EXPECT_EQ(LookupLinearToGamma22(-1.0f), 0.0f);
    EXPECT_EQ(LookupLinearToGamma22(1.5f), 1.0f);
    EXPECT_EQ(LookupLinearToGamma22(1.0f), g_LinearToGamma22[255]);
    EXPECT_EQ(LookupLinearToGamma22(0.1f), g_LinearToGamma22[26]);
    EXPECT_EQ(LookupLinearToGamma22(nan), g_LinearToGamma22[0]) << "not-a-number stays inside the table";

    // This lookup takes an integer index, so -1 and 256 are the first values outside the table on
    // either side.
    EXPECT_EQ(LookupTextureToLinear(-1), 0.0f);
    EXPECT_EQ(LookupTextureToLinear(256), 1.0f);
    EXPECT_EQ(LookupTextureToLinear(128), g_TextureToLinear[128]);

    EXPECT_EQ(LookupLinearToTexture(-3.0f), g_LinearToTextureBytes[0]);
    EXPECT_EQ(LookupLinearToTexture(0.5f), g_LinearToTextureBytes[511]) << "511.5 truncates";
    EXPECT_EQ(LookupLinearToTexture(7.0f), g_LinearToTextureBytes[1023]);
    // 0.25 * 1023 = 255.75 truncates to 255; unlike the 256-entry lookups above, these two do not
    // round.
    EXPECT_EQ(LookupLinearToScreen(0.25f), g_LinearToScreenBytes[255]);
    EXPECT_EQ(LookupLinearToScreen(1e30f), g_LinearToScreenBytes[1023]);
    EXPECT_EQ(LookupLinearToScreen(nan), g_LinearToScreenBytes[0]);
}

TEST(GammaCurves, PowerLawAndSrgb)
{
    // The exponent is the float 2.2f widened to double, which differs slightly from the double
    // 2.2, so the expected value has to use it too.
    EXPECT_FLOAT_EQ(PowGamma22(0.5f), float(pow(0.5, double(2.2f))));
    EXPECT_FLOAT_EQ(PowInvGamma22(0.5f), float(pow(0.5, double(1.0f / 2.2f))));
    EXPECT_EQ(PowGamma22(1.0f), 1.0f);

    struct Case
    {
        float encoded, linear;
    };
    // Both sides of the linear toe and the power segment.
    const Case cases[] = {{0.0f, 0.0f}, {0.04f, 0.04f / 12.92f}, {0.5f, 0.21404114f}, {1.0f, 1.0f}};
    // Each pair is checked in both directions. Encoded 0.04 lies below the sRGB threshold of
    // 0.04045, so its linear value is a plain division by 12.92, about 0.0031; 0.5 and 1 use the
    // power segment.
    for (const Case& c : cases)
    {
        EXPECT_NEAR(SrgbEncodedToLinear(c.encoded), c.linear, 1e-7f) << c.encoded;
        EXPECT_NEAR(LinearToSrgbEncoded(c.linear), c.encoded, 2e-7f) << c.linear;
    }
    EXPECT_EQ(LinearToSrgbEncoded(0.001f), 12.92f * 0.001f);
    EXPECT_EQ(SrgbEncodedToLinear(-1.0f), 0.0f);
    EXPECT_EQ(LinearToSrgbEncoded(-1.0f), 0.0f);
    EXPECT_EQ(SrgbEncodedToLinear(2.0f), 1.0f);
    // 0.99999994f is the largest float below 1. The pair {1, 1} above still passes because the gap
    // of about 6e-8 is within its tolerance of 2e-7.
    EXPECT_EQ(LinearToSrgbEncoded(2.0f), 0.99999994f) << "just below 1";
}

TEST(GammaCurves, FourSegmentCurve)
{
    EXPECT_EQ(FourSegmentGammaToLinear(1.0f), 1.0f);
    EXPECT_EQ(FourSegmentGammaToLinear(3.0f), 1.0f);
    EXPECT_EQ(FourSegmentGammaToLinear(-0.5f), 0.0f);
    // Encoded values count in steps of 1/255 and linear ones in steps of 1/1023. In the lowest
    // segment the step numbers are equal, 32 to 32, while encoded step 128 already stands for
    // linear step 257.
    EXPECT_FLOAT_EQ(FourSegmentGammaToLinear(128.0f / 255.0f), 257.0f / 1023.0f);
    EXPECT_FLOAT_EQ(FourSegmentGammaToLinear(32.0f / 255.0f), 32.0f / 1023.0f);

    EXPECT_NEAR(LinearToFourSegmentGamma(0.5f), 0.75245f, 1e-5f);
    EXPECT_EQ(LinearToFourSegmentGamma(-1.0f), 0.0f);
    EXPECT_EQ(LinearToFourSegmentGamma(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(LinearToFourSegmentGamma(0.03f), 0.03f * 1023.0f / 255.0f);
    // Linear 0.1 is 102.3 steps of 1/1023. The second segment halves them and adds 32, giving step
    // 83.15 of 255, about 0.326.
    EXPECT_FLOAT_EQ(LinearToFourSegmentGamma(0.1f), 0.1f * 1023.0f / 510.0f + 32.0f / 255.0f);

    // The two directions undo each other within one byte step.
    for (int byte : {0, 16, 64, 96, 128, 192, 224, 255})
    {
        const float encoded = byte / 255.0f;
        EXPECT_NEAR(LinearToFourSegmentGamma(FourSegmentGammaToLinear(encoded)), encoded, 1.0f / 255.0f) << byte;
    }
    // The comparison is exact, so the direct conversion must give the same float as going through
    // linear.
    EXPECT_EQ(SrgbEncodedToFourSegmentGamma(0.5f), LinearToFourSegmentGamma(SrgbEncodedToLinear(0.5f)));
}

TEST(SharedExponentColor, EncodesAndDecodes)
{
    SharedExponentColor encoded{};
    Vec3ToSharedExponent(Vec3(1.0f, 0.5f, 0.25f), encoded);
    // A channel decodes as its byte times 2 to the exponent: 128 / 128 = 1, 64 / 128 = 0.5 and 32
    // / 128 = 0.25. All three are exact in float, so the decoded values are compared without
    // tolerance.
    EXPECT_EQ(encoded.exponent, -7);
    EXPECT_EQ(encoded.r, 128);
    EXPECT_EQ(encoded.g, 64);
    EXPECT_EQ(encoded.b, 32);
    Vec3 decoded;
    SharedExponentToVec3(encoded, decoded);
    EXPECT_EQ(decoded.x, 1.0f);
    EXPECT_EQ(decoded.y, 0.5f);
    EXPECT_EQ(decoded.z, 0.25f);

    // encoded still holds the previous colour, so black must overwrite all four fields with zero.
    Vec3ToSharedExponent(Vec3(0, 0, 0), encoded);
    EXPECT_EQ(encoded.exponent, 0);
    EXPECT_EQ(encoded.r + encoded.g + encoded.b, 0);

    // The largest channel keeps eight significant bits wherever it lies.
    for (float largest : {0.003f, 0.7f, 3.0f, 1000.0f})
    {
        // Green is the largest channel and sets the exponent, which must put its byte at 128 or
        // more. For 3.0 that is 192 at exponent -6, a step of 1/64. Red shares that step, so its
        // error is bounded by the largest channel and not by its own size.
        Vec3ToSharedExponent(Vec3(largest * 0.3f, largest, largest * 0.01f), encoded);
        EXPECT_GE(encoded.g, 128) << largest;
        SharedExponentToVec3(encoded, decoded);
        EXPECT_NEAR(decoded.y, largest, largest / 128.0f) << largest;
        EXPECT_NEAR(decoded.x, largest * 0.3f, largest / 128.0f) << largest;
    }
}

}  // namespace
