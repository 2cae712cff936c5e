// Conversion of images between pixel formats, and the half-float rules the
// floating-point conversions share.
#pragma once

#include <stdint.h>

#include "image/pixelformat.h"

class CSOAContainer;

// Converts a width x height image. Each image is given by its top row and a
// row stride in bytes (0: width x bytes per pixel of its format; negative
// strides walk upwards). Block-compressed images are tightly packed blocks and
// take strides of 0 only. Block formats are decoded (DXT1 and DXT5 into the
// 8-bit RGB(A) and 16-bit packed formats, ATI1N and ATI2N into BGRA8888) or
// copied as they are, never encoded. Answers false, having written nothing,
// for a pair it does not convert or a negative width or height.
bool ConvertPixelFormat(const void* source, PixelFormat sourceFormat, void* destination,
                        PixelFormat destinationFormat, int width, int height, int sourceStride,
                        int destinationStride);

// Converts one row of pixels; keeps no state.
using PixelRowConverter = void (*)(const void* source, void* destination, int pixels);

// A row of the tables that pick a row converter by the format it converts
// to or from.
struct RowConverterEntry
{
    PixelFormat format;
    PixelRowConverter convert;
};

// The row converters of the general road, which meet in RGBA8888; null where a
// format has none. Converting into BGRX8888 leaves each pixel's fourth byte as
// it was.
PixelRowConverter GetRowConverterToRGBA8888(PixelFormat sourceFormat);
PixelRowConverter GetRowConverterFromRGBA8888(PixelFormat destinationFormat);

// Half floats. Infinities read as +-65504 and NaNs as 0; writing clamps to
// +-65504, truncates the mantissa, flushes values below 2^-24 to 0 and turns
// a NaN into 0.
float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);

// RGBM on grids whose attributes 0-2 are red, green and blue and attribute 3
// alpha, all per-element floats (other grids are left alone). Encoding
// clamps colour to range and divides it by a multiplier M of range / 255
// steps (1..255), stored as M / 255 in alpha; black, negative and NaN colours
// become all zero.
void EncodeRGBM(CSOAContainer& grid, float range);
// Encodes one element with the given multiplier, stored as it is in alpha.
void EncodeRGBMTexel(const CSOAContainer& source, CSOAContainer& destination, int column, int row, float multiplier,
                     float range);
// Colour = colour x alpha x scale, both quantised to 8 bits first.
void DecodeRGBM(CSOAContainer& grid, float scale);
