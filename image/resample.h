// Shrinking 8-bit RGBA images by whole power-of-two factors (box filter or
// Lanczos-3 kernel, gamma-correct or linear, optionally keeping the coverage
// of alpha-tested images), mipmap chains built from them, gamma conversion at
// equal size, and box downsampling of 16-bit and float images.
//
// The linear-light table, the gamma-to-gamma table and the cache of Lanczos
// kernels are process-wide and unguarded: ResampleRGBA8888,
// CopyWithGammaCorrection and ComputeResampleKernel must not run on two
// threads at once. A computed kernel is only read afterwards and may be shared.
#pragma once

#include <stdint.h>

#include "image/pixelformat.h"

enum ResampleFlags
{
    ResampleFlag_LinearColor = 1,   // all four channels averaged as stored
    ResampleFlag_KeepCoverage = 2,  // alpha-tested coverage (ignored with LinearColor)
    ResampleFlag_Lanczos = 4,       // Lanczos-3 kernel instead of the box
    ResampleFlag_ClampX = 8,        // source coordinates clamped to the edge, not wrapped
    ResampleFlag_ClampY = 16,
    ResampleFlag_ClampZ = 32,
};

struct ResampleInfo_t
{
    const uint8_t* srcPixels = nullptr;  // RGBA8888, tightly packed, slices one after the other
    uint8_t* dstPixels = nullptr;        // same layout
    int srcWidth = 0, srcHeight = 0, srcDepth = 1;
    int dstWidth = 0, dstHeight = 0, dstDepth = 1;
    float srcGamma = 2.2f;
    float dstGamma = 2.2f;
    // Each channel's result is goal + scale * (value - goal); red, green, blue, alpha.
    float colorScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float colorGoal[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Coverage mode: fraction of opaque weight that makes a pixel opaque, and
    // the average alpha error that turns a pixel opaque; below 0 means 102 / 255.
    float alphaThreshold = 0.4f;
    float alphaHiFreqThreshold = 0.4f;
    int flags = 0;
};

// A full three-dimensional table of taps, x fastest.
struct ResampleKernel_t
{
    float* weights = nullptr;       // tapsZ * tapsY * tapsX, summing to 1
    float* splatWeights = nullptr;  // weights * the product of the ratios above 1
    int tapsX = 0, tapsY = 0, tapsZ = 0;
    int baseSize = 0;               // 6 for Lanczos, 1 for the box
};

// Shrinks srcPixels into dstPixels. Equal sizes only convert gamma. Every
// size must be a power of two of at least 1 and no destination size may exceed
// the source size; pointers must not be null. False, with nothing written,
// otherwise (or when the coverage scratch cannot be allocated).
bool ResampleRGBA8888(ResampleInfo_t& info);

// Writes levelCount levels (0: every level down to 1 x 1 x 1; below 0: one)
// of the RGBA8888 source into destination, each converted to
// destinationFormat and stored largest first. Every level is made from the
// full-size source. A level the resampler refuses (a size that is not a power
// of two) is written as zero pixels. False when the arguments are unusable,
// the scratch image cannot be allocated or a level cannot be converted to
// destinationFormat.
bool GenerateMipmaps(const uint8_t* source, uint8_t* destination, int width, int height, int depth,
                     PixelFormat destinationFormat, float srcGamma, float dstGamma, int levelCount);

// Lanczos-3 kernel for the given ratios (source / destination per axis; 0 or
// 1 for an axis that is not shrunk). Kernels of square two-dimensional ratios
// with power-of-two tap counts are computed once and kept in a cache.
void ComputeResampleKernel(float ratioX, float ratioY, float ratioZ, ResampleKernel_t& kernel);
// Frees the kernel's tables unless they belong to the cache; clears the record.
void FreeResampleKernel(ResampleKernel_t& kernel);
// Fills weights and splatWeights, each sized for the tap counts the ratios give.
void FillLanczosKernel(int baseSize, float* weights, float* splatWeights, float ratioX, float ratioY,
                       float ratioZ);

// table[i] = pow(i / 255, srcGamma / dstGamma) * 255, rounded.
void BuildGammaTable(uint8_t table[256], float srcGamma, float dstGamma);
// Red, green and blue go through the table; alpha is copied.
void ApplyGammaTable(const uint8_t* source, uint8_t* destination, int width, int height, int depth,
                     const uint8_t table[256]);
// Same-size copy with gamma conversion (a plain copy for equal gammas).
void CopyWithGammaCorrection(const uint8_t* source, uint8_t* destination, int width, int height, int depth,
                             float srcGamma, float dstGamma);

// Two-dimensional box averages of whole srcWidth / dstWidth by
// srcHeight / dstHeight blocks. False for null pointers, sizes below 1 or a
// destination larger than the source.
bool DownsampleRGBA16161616(ResampleInfo_t& info);
bool DownsampleRGB323232F(ResampleInfo_t& info);
bool DownsampleRGBA32323232F(ResampleInfo_t& info);
