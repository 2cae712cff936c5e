// Walking a row of packed pixels with a per-pixel rule: the shared loop of
// the format converters (pixelconvert.cpp) and the TGA row packers (tga.cpp).
#pragma once

#include <stdint.h>

// in advances by InBytes a pixel, out by OutBytes.
template <int InBytes, int OutBytes, typename Rule>
void ForEachPixelOfRow(const void* source, void* destination, int pixels, Rule rule)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < pixels; ++i, in += InBytes, out += OutBytes)
        rule(in, out);
}

template <int SourceBytes, typename Rule>
void ToRGBA8888Row(const void* source, void* destination, int pixels, Rule rule)
{
    ForEachPixelOfRow<SourceBytes, 4>(source, destination, pixels, rule);
}

template <int DestinationBytes, typename Rule>
void FromRGBA8888Row(const void* source, void* destination, int pixels, Rule rule)
{
    ForEachPixelOfRow<4, DestinationBytes>(source, destination, pixels, rule);
}
