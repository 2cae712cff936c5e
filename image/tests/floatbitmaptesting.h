// Building and comparing small float bitmaps in tests.
#pragma once

#include <gtest/gtest.h>

#include <math.h>

#include <functional>

#include "image/floatbitmap.h"

// A bitmap with four per-pixel channels whose values come from value(x, y, z, channel).
inline void FillBitmap(FloatBitMap_t& bitmap, int width, int height, int depth,
                       const std::function<float(int, int, int, int)>& value)
{
    bitmap.Setup(width, height, depth);
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < FBM_CHANNEL_COUNT; ++c)
                    bitmap.Pixel(x, y, z, c) = value(x, y, z, c);
}

// A value that differs for every pixel and channel.
inline float PatternValue(int x, int y, int z, int c)
{
    return float((x * 7 + y * 13 + z * 29 + c * 5) % 17) / 16.0f;
}

// Same size and every channel of every pixel equal (bit for bit when tolerance is 0).
inline testing::AssertionResult SamePixels(const FloatBitMap_t& a, const FloatBitMap_t& b, float tolerance = 0.0f)
{
    if (a.NumCols() != b.NumCols() || a.NumRows() != b.NumRows() || a.NumSlices() != b.NumSlices())
        return testing::AssertionFailure() << a.NumCols() << " x " << a.NumRows() << " x " << a.NumSlices()
                                           << " against " << b.NumCols() << " x " << b.NumRows() << " x "
                                           << b.NumSlices();
    for (int z = 0; z < a.NumSlices(); ++z)
        for (int y = 0; y < a.NumRows(); ++y)
            for (int x = 0; x < a.NumCols(); ++x)
                for (int c = 0; c < FBM_CHANNEL_COUNT; ++c)
                {
                    const float va = a.Pixel(x, y, z, c), vb = b.Pixel(x, y, z, c);
                    const bool same = tolerance == 0.0f ? va == vb : fabsf(va - vb) <= tolerance;
                    if (!same)
                        return testing::AssertionFailure() << "(" << x << ", " << y << ", " << z << ") channel " << c
                                                           << ": " << va << " against " << vb;
                }
    return testing::AssertionSuccess();
}
