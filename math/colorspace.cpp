/*
 * Converts single colours between RGB and HSV without keeping any state. Both directions copy
 * their input into locals before the first write, so one vector may serve as source and
 * destination. The way out derives the hue from whichever channel is largest; the way back splits
 * the circle into six sectors and blends within one.
 */
#include "math/colorspace.h"

namespace {

float Max3(float a, float b, float c)
{
    const float ab = a > b ? a : b;
    return ab > c ? ab : c;
}

float Min3(float a, float b, float c)
{
    const float ab = a < b ? a : b;
    return ab < c ? ab : c;
}

}  // namespace

void RgbToHsv(const Vec3& rgb, Vec3& hsv)
{
    const float r = rgb.x, g = rgb.y, b = rgb.z;
    const float value = Max3(r, g, b);
    hsv.z = value;
    // Black leaves here because value is the divisor of the saturation below.
    if (value == 0.0f)
    {
        hsv.y = 0.0f;
        hsv.x = -1.0f;
        return;
    }

    const float delta = value - Min3(r, g, b);
    hsv.y = delta / value;
    if (hsv.y == 0.0f)
    {
        hsv.x = -1.0f;
        return;
    }

    float hue;
    if (r == value)
        hue = (g - b) / delta;
    else if (g == value)
        hue = 2.0f + (b - r) / delta;
    else
        hue = 4.0f + (r - g) / delta;
    hue *= 60.0f;
    // Only the red branch goes negative: (1, 0, 0.5) gives -0.5, so -30 degrees, stored as 330.
    if (hue < 0.0f)
        hue += 360.0f;
    hsv.x = hue;
}

void HsvToRgb(const Vec3& hsv, Vec3& rgb)
{
    const float hue = hsv.x, saturation = hsv.y, value = hsv.z;
    if (saturation == 0.0f)
    {
        rgb = Vec3(value, value, value);
        return;
    }

    const float sector = (hue == 360.0f ? 0.0f : hue) / 60.0f;
    // Far outside the circle (or not a number) is left alone before the
    // truncation below could overflow; the rest is sorted out by the index.
    if (!(sector > -1.0f && sector < 6.0f))
        return;
    // Hue 90 gives sector 1.5, so index 1 and f 0.5; at full saturation and value the result is
    // (0.5, 1, 0).
    const int index = static_cast<int>(sector);
    const float f = sector - static_cast<float>(index);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (index)
    {
    case 0: rgb = Vec3(value, t, p); break;
    case 1: rgb = Vec3(q, value, p); break;
    case 2: rgb = Vec3(p, value, t); break;
    case 3: rgb = Vec3(p, q, value); break;
    case 4: rgb = Vec3(t, p, value); break;
    case 5: rgb = Vec3(value, p, q); break;
    default: break;
    }
}
