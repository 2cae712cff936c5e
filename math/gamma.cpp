#include "math/gamma.h"

#include <math.h>
#include <string.h>

#include "math/random.h"
#include "math/simdlanes.h"

unsigned char g_TextureGammaBytes[256];
int g_LinearToScreenBytes[1024];
float g_TextureToLinear[256];
float g_LinearToGamma22[256];
float g_Gamma22ToLinear[256];
int g_LinearToTextureBytes[1024];
float g_LinearToScreenFloat[4096];
unsigned char g_LinearToScreenBytesOverbright[4096];

namespace {

// The tables and curves take their powers in double precision from
// single-precision inputs.
double PowDouble(float base, float exponent)
{
    return pow(static_cast<double>(base), static_cast<double>(exponent));
}

// Truncated toward zero and clamped to 0..255; not-a-number gives 0.
int TruncatedByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<int>(value);
}

// Rounded to nearest (ties to even) and clamped to 0..255.
int RoundedByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<int>(rint(value));
}

// Index into a table whose last entry is last, from a scaled value rounded to
// nearest, or truncated when truncate is set. Values outside the table, and
// not-a-number, land on its ends.
int TableIndex(float scaled, int last, bool truncate)
{
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= static_cast<float>(last))
        return last;
    return truncate ? static_cast<int>(scaled) : static_cast<int>(lrintf(scaled));
}

// Where the linear ramp of the display table is bent by the brightness
// setting: values up to the shift fill the first eighth of the curve.
float BrightnessShift(float brightness)
{
    if (brightness <= 0.0f)
        return 0.125f;
    if (brightness > 1.0f)
        return 0.05f;
    return 0.125f - brightness * brightness * 0.075f;
}

float OverbrightScale(int overbright)
{
    if (overbright == 2)
        return 0.5f;
    if (overbright == 4)
        return 0.25f;
    return 1.0f;
}

void FillTextureTables(float displayExponent, float textureGamma)
{
    const float textureExponent = displayExponent * textureGamma;
    for (int i = 0; i < 256; ++i)
    {
        const float x = static_cast<float>(i) / 255.0f;
        g_TextureGammaBytes[i] = static_cast<unsigned char>(TruncatedByte(PowDouble(x, textureExponent) * 255.0));
        g_TextureToLinear[i] = static_cast<float>(PowDouble(x, textureGamma));
        g_LinearToGamma22[i] = PowInvGamma22(x);
        g_Gamma22ToLinear[i] = PowGamma22(x);
    }
    const float inverseTextureGamma = 1.0f / textureGamma;
    for (int i = 0; i < 1024; ++i)
    {
        const float x = static_cast<float>(i) / 1023.0f;
        g_LinearToTextureBytes[i] = TruncatedByte(PowDouble(x, inverseTextureGamma) * 255.0);
    }
}

void FillScreenBytes(float displayExponent, float brightness)
{
    const float shift = BrightnessShift(brightness);
    const bool scaleByBrightness = brightness > 1.0f;
    for (int i = 0; i < 1024; ++i)
    {
        float f = static_cast<float>(i) / 1023.0f;
        if (scaleByBrightness)
            f *= brightness;
        if (f <= shift)
            f = (f / shift) * 0.125f;
        else
            f = 0.125f + (f - shift) / (1.0f - shift) * 0.875f;
        g_LinearToScreenBytes[i] = TruncatedByte(PowDouble(f, displayExponent) * 255.0);
    }
}

void FillOverbrightTables(float gamma, int overbright)
{
    const double scale = OverbrightScale(overbright);
    const float inverseGamma = 1.0f / gamma;
    for (int i = 0; i < 4096; ++i)
    {
        const double v = PowDouble(static_cast<float>(i) / 1024.0f, inverseGamma);
        const double scaled = scale * v;
        g_LinearToScreenFloat[i] = scaled <= 1.0 ? static_cast<float>(scaled) : 1.0f;
        g_LinearToScreenBytesOverbright[i] = static_cast<unsigned char>(RoundedByte(v * 255.0 * scale));
    }
}

}  // namespace

void FillGammaTables(float gamma, float textureGamma, float brightness, int overbright)
{
    // Display gammas above 3 are treated as 3 by the byte tables.
    const float displayExponent = gamma > 3.0f ? 1.0f / 3.0f : 1.0f / gamma;
    FillTextureTables(displayExponent, textureGamma);
    FillScreenBytes(displayExponent, brightness);
    FillOverbrightTables(gamma, overbright);
}

float LookupGamma22ToLinear(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x >= 0.95f)
        return 1.0f;
    return g_Gamma22ToLinear[TableIndex(x * 255.0f, 255, false)];
}

float LookupLinearToGamma22(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return g_LinearToGamma22[TableIndex(x * 255.0f, 255, false)];
}

float LookupTextureToLinear(int textureByte)
{
    if (textureByte < 0)
        return 0.0f;
    if (textureByte > 255)
        return 1.0f;
    return g_TextureToLinear[textureByte];
}

int LookupLinearToTexture(float x)
{
    return g_LinearToTextureBytes[TableIndex(1023.0f * x, 1023, true)];
}

int LookupLinearToScreen(float x)
{
    return g_LinearToScreenBytes[TableIndex(1023.0f * x, 1023, true)];
}

// --- Exact curves ----------------------------------------------------------------

float PowGamma22(float x)
{
    return static_cast<float>(PowDouble(x, 2.2f));
}

float PowInvGamma22(float x)
{
    return static_cast<float>(PowDouble(x, 1.0f / 2.2f));
}

float SrgbEncodedToLinear(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    if (x <= 0.04045f)
        return x / 12.92f;
    return static_cast<float>(PowDouble((x + 0.055f) / 1.055f, 2.4f));
}

float LinearToSrgbEncoded(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 0.99999994f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    return static_cast<float>(static_cast<double>(1.055f) * PowDouble(x, 1.0f / 2.4f) - static_cast<double>(0.055f));
}

namespace {

float Saturate(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// 1/1023 as the curve's single-precision step.
constexpr float kFourSegmentStep = 0.0009775171f;

// One segment of the decoding: t counts 1/1023 steps before the knee
// correction, which adds one step every stepsPerCorrection.
float FourSegmentSteps(float t, float stepsPerCorrection)
{
    return (t + floorf(t / stepsPerCorrection)) * kFourSegmentStep;
}

}  // namespace

float LinearToFourSegmentGamma(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    float y;
    if (x < 64.0f / 1023.0f)
        y = x * (1023.0f / 255.0f);
    else if (x < 128.0f / 1023.0f)
        y = x * (1023.0f / 510.0f) + 32.0f / 255.0f;
    else if (x < 512.0f / 1023.0f)
        y = x * (1023.0f / 1020.0f) + 64.0f / 255.0f;
    else
        y = x * (1023.0f / 2040.0f) + 128.0f / 255.0f;
    return Saturate(y);
}

float FourSegmentGammaToLinear(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    float linear;
    if (x < 64.0f / 255.0f)
        linear = x * 255.0f * kFourSegmentStep;
    else if (x < 96.0f / 255.0f)
        linear = FourSegmentSteps(510.0f * x - 64.0f, 512.0f);
    else if (x < 192.0f / 255.0f)
        linear = FourSegmentSteps(1020.0f * x - 256.0f, 256.0f);
    else
        linear = FourSegmentSteps(2040.0f * x - 1024.0f, 128.0f);
    return Saturate(linear);
}

float SrgbEncodedToFourSegmentGamma(float x)
{
    return LinearToFourSegmentGamma(SrgbEncodedToLinear(x));
}

// --- Shared-exponent colour ----------------------------------------------------------

namespace {

// 2^exponent / 255 rounded to float: the factor a mantissa is scaled by.
float SharedExponentFactor(int exponent)
{
    return static_cast<float>(ldexp(1.0, exponent) / 255.0);
}

uint8_t TruncatedMantissa(float value)
{
    // The processor's truncating conversion, whose result for values out of
    // range is defined; the byte keeps its low eight bits.
    return static_cast<uint8_t>(_mm_cvttss_si32(_mm_set_ss(value)));
}

}  // namespace

void SharedExponentToVec3(const SharedExponentColor& color, Vec3& out)
{
    const float factor = SharedExponentFactor(color.exponent);
    out.x = static_cast<float>(color.r) * factor * 255.0f;
    out.y = static_cast<float>(color.g) * factor * 255.0f;
    out.z = static_cast<float>(color.b) * factor * 255.0f;
}

void Vec3ToSharedExponent(const Vec3& v, SharedExponentColor& out)
{
    const float largest = v.x > v.y ? (v.x > v.z ? v.x : v.z) : (v.y > v.z ? v.y : v.z);
    int exponent = 0;
    float scale = 1.0f;
    if (largest != 0.0f)
    {
        // floor(log2(largest)) - 7, so that the largest mantissa gets 8 bits.
        const uint32_t biasedExponent = (static_cast<uint32_t>(FloatBits(largest)) >> 23) & 0xffu;
        exponent = static_cast<int>(biasedExponent) - 134;
        const uint32_t scaleBits = static_cast<uint32_t>(127 - exponent) << 23;
        memcpy(&scale, &scaleBits, sizeof(scale));
    }
    out.r = TruncatedMantissa(v.x * scale);
    out.g = TruncatedMantissa(v.y * scale);
    out.b = TruncatedMantissa(v.z * scale);
    out.exponent = static_cast<int8_t>(exponent);
}
