// Reading PFM (portable float map) images from a buffer into a bitmap.
//
// Layout: "PF" (three floats per pixel) or "Pf" (one float) and a line feed;
// the width directly after it; a run of spaces, tabs and line feeds; the
// height and the rest of its line; the scale line, of which only the leading
// integer counts: above 0 the floats are big-endian, otherwise little-endian.
// Then the rows, the first one in the file being the bottom row of the
// picture.
//
// A header that is not a PFM, has a width or height below 1 or above
// kMaxImageSide, or describes more pixel memory than an int can count is
// refused, and so is data that
// ends before the last pixel: the reader answers false with a warning and an
// empty bitmap.
#pragma once

#include "foundation/utlbuffer.h"
#include "image/bitmap.h"

// The next three bytes are "PF" or "Pf" and a line feed; the get position
// stays where it was.
bool IsPFMBuffer(CUtlBuffer& buffer);

// A decimal integer at the get position, without skipping whitespace; the
// first other byte is left unread. No digits give 0; a value beyond the int
// range saturates.
int ReadPFMInt(CUtlBuffer& buffer);

// Reads the header from the start of the buffer, leaving the get position on
// the first pixel and byte swapping on for big-endian data.
bool ReadPFMHeader(CUtlBuffer& buffer, int& width, int& height, PixelFormat& format);

// The picture in the file's own format (RGB323232F or R32F).
bool ReadPFM(CUtlBuffer& buffer, Bitmap_t& bitmap);

// Readers of three-channel files that multiply every value by scale.
bool ReadPFMToRGBA32323232F(CUtlBuffer& buffer, Bitmap_t& bitmap, float scale);  // alpha 1.0
bool ReadPFMToRGB323232F(CUtlBuffer& buffer, Bitmap_t& bitmap, float scale);
// Keeps the first channel and prints the range of the stored values.
bool ReadPFMToR32F(CUtlBuffer& buffer, Bitmap_t& bitmap, float scale);
