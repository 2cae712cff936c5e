// Whole-image utilities: tangent-space normal maps from height maps, signed
// du/dv offset formats from normal maps, renormalising a normal map, and
// flipping, rotating and transposing images of any uncompressed format.
//
// A normal map is RGBA8888 with each of red, green and blue holding a unit
// vector component as component * 127 + 128; alpha is carried through. A
// height map is IA88: byte 0 the height, byte 1 its alpha.
#pragma once

#include <stdint.h>

#include "image/pixelformat.h"

// Normals from the height differences to the right and lower neighbours,
// wrapping around the edges.
void ConvertHeightMapToNormalMap(const uint8_t* heights, int width, int height, uint8_t* normals,
                                 float bumpScale);

// Each of the four bytes minus 127, wrapping within the byte.
void ConvertNormalMapToDUDVMapUVWQ8888(const uint8_t* normals, int width, int height, uint8_t* destination);
// (red - 127, green - 127, alpha, 255).
void ConvertNormalMapToDUDVMapUVLX8888(const uint8_t* normals, int width, int height, uint8_t* destination);
// (red - 127, green - 127): two bytes per pixel.
void ConvertNormalMapToDUDVMapUV88(const uint8_t* normals, int width, int height, uint8_t* destination);

// Rescales every normal to unit length in place; alpha stays.
void NormalizeNormalMapRGBA8888(uint8_t* normals, int pixelCount);

// The orientation routines work on pixels of the format's size and answer
// false (doing nothing) for a block-compressed format or one without a
// pixel size.

// A square image of side size turned 90 degrees counter-clockwise: the top
// row becomes the left column. Source and destination may be the same.
bool RotateImageLeft(const uint8_t* source, uint8_t* destination, int size, PixelFormat format);
// Two left turns; source and destination may be the same.
bool RotateImage180(const uint8_t* source, uint8_t* destination, int size, PixelFormat format);

// The source rows are tightly packed; destination rows lie destinationStride
// bytes apart (0: tightly packed). In place (the same memory on both sides)
// the image's rows are destinationStride apart.
bool FlipImageVertically(const uint8_t* source, uint8_t* destination, int width, int height, PixelFormat format,
                         int destinationStride);
bool FlipImageHorizontally(const uint8_t* source, uint8_t* destination, int width, int height, PixelFormat format,
                           int destinationStride);

// A square image transposed in place.
bool SwapImageAxes(uint8_t* pixels, int size, PixelFormat format);
