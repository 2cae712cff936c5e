// Conversions between linear light values and encoded colour values: the
// gamma tables filled from the display settings and the lookups into them,
// exact power-law 2.2 conversions, the sRGB transfer functions, a
// four-segment piecewise-linear gamma curve and a shared-exponent colour.
#pragma once

#include <stdint.h>

#include "math/vector.h"

// --- Tables ----------------------------------------------------------------------
// Zero until FillGammaTables runs (the library initialisation calls it).

// Texture byte i through texture gamma and display gamma.
extern unsigned char g_TextureGammaBytes[256];
// Linear value i/1023, brightness-shifted, to a display byte.
extern int g_LinearToScreenBytes[1024];
// Texture byte i to linear.
extern float g_TextureToLinear[256];
// (i/255)^(1/2.2) and (i/255)^2.2.
extern float g_LinearToGamma22[256];
extern float g_Gamma22ToLinear[256];
// Linear value i/1023 to a texture byte.
extern int g_LinearToTextureBytes[1024];
// Linear value i/1024 (0 to 4) to a display value with the overbright factor
// applied, at most 1; and the same as a byte.
extern float g_LinearToScreenFloat[4096];
extern unsigned char g_LinearToScreenBytesOverbright[4096];

// overbright 2 or 4 scales the display tables by 1/2 or 1/4; any other value
// leaves them unscaled.
void FillGammaTables(float gamma, float textureGamma, float brightness, int overbright);

// Table lookups, clamped at the ends.
float LookupGamma22ToLinear(float x);  // 1 from 0.95 up
float LookupLinearToGamma22(float x);
float LookupTextureToLinear(int textureByte);
int LookupLinearToTexture(float x);
int LookupLinearToScreen(float x);

// --- Exact curves ----------------------------------------------------------------

float PowGamma22(float x);
float PowInvGamma22(float x);

// The sRGB transfer functions. Inputs are clamped to 0..1; encoding a value
// above 1 gives the largest float below 1.
float SrgbEncodedToLinear(float x);
float LinearToSrgbEncoded(float x);

// A piecewise-linear gamma of four segments whose knees lie on 1/1023 steps.
float FourSegmentGammaToLinear(float x);
float LinearToFourSegmentGamma(float x);
float SrgbEncodedToFourSegmentGamma(float x);

// --- Shared-exponent colour ----------------------------------------------------------

// Stands for mantissa * 2^exponent in each channel.
struct SharedExponentColor
{
    uint8_t r, g, b;
    int8_t exponent;
};

static_assert(sizeof(SharedExponentColor) == 4, "SharedExponentColor is four bytes");

void SharedExponentToVec3(const SharedExponentColor& color, Vec3& out);
// The exponent is chosen so that the largest channel's mantissa lies in
// 128..255; the others are truncated at that scale.
void Vec3ToSharedExponent(const Vec3& v, SharedExponentColor& out);
