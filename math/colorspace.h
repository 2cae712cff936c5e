// Conversion between RGB and HSV colours.
//
// RGB triples hold red, green and blue in 0..1. HSV triples hold the hue in
// degrees (0..360, or -1 where the hue is undefined: greys and black), the
// saturation and the value (both 0..1).
#pragma once

#include "math/vector.h"

void RgbToHsv(const Vec3& rgb, Vec3& hsv);
// A hue of exactly 360 counts as 0. A hue whose sixth of the circle
// (hue / 60, truncated) is not 0..5 leaves rgb as it was.
void HsvToRgb(const Vec3& hsv, Vec3& rgb);
