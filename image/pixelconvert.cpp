/*
 * Converts images between pixel formats row by row, and packs or unpacks RGBM colour on float
 * grids. ConvertPixelFormat tries its roads in a fixed order: a direct converter for the exact
 * pair, copying or decoding of block formats, a plain row copy, and last a pair of converters
 * joined through RGBA8888. The converters are plain functions without state, found by scanning
 * constant tables, and a null lookup means the pair is refused. The two halves meet where float
 * RGB becomes 8-bit colour: that converter fills a temporary grid and runs EncodeRGBM on it.
 */
#include "image/pixelconvert.h"

#include <limits.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "image/blockdecoders.h"
#include "image/pixelrow.h"
#include "image/soacontainer.h"

namespace {

// Pixels may sit at any address (3-byte formats, odd strides), so wider
// values are moved with memcpy. The packed words are little-endian, as is
// every target of the library.
uint16_t Load16(const uint8_t* p)
{
    uint16_t value;
    memcpy(&value, p, sizeof(value));
    return value;
}

void Store16(uint8_t* p, uint16_t value) { memcpy(p, &value, sizeof(value)); }

float LoadFloat(const uint8_t* p)
{
    float value;
    memcpy(&value, p, sizeof(value));
    return value;
}

void StoreFloat(uint8_t* p, float value) { memcpy(p, &value, sizeof(value)); }

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }
uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

// The four values arrive by value, read before the first store, so a caller may reorder the bytes
// of a pixel onto itself.
void SetRGBA(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// The top bits are repeated in the low ones so that the range ends meet: 31 gives 248 | 7 = 255,
// 16 gives 128 | 4 = 132 and 0 stays 0. The argument must lie in 0..31.
uint8_t Expand5(int v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The same for 0..63: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
uint8_t Expand6(int v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// --- To RGBA8888 ---------------------------------------------------------------------

// Also serves UVWQ8888 and UVLX8888, whose bytes pass unchanged.
void ConvertRGBA8888ToRGBA8888(const void* source, void* destination, int pixels)
{
    // The guard matters because a negative count cast to size_t would become enormous. memmove
    // lets the two rows overlap.
    if (pixels > 0)
        memmove(destination, source, static_cast<size_t>(pixels) * 4);
}

void ConvertABGR8888ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[3], s[2], s[1], s[0]); });
}

void ConvertRGB888ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[0], s[1], s[2], 255); });
}

void ConvertBGR888ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[2], s[1], s[0], 255); });
}

void ConvertI8ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<1>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[0], s[0], s[0], 255); });
}

void ConvertIA88ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[0], s[0], s[0], s[1]); });
}

void ConvertA8ToRGBA8888(const void* source, void* destination, int pixels)
{
    // The one stored value also fills the colour, so the picture shows as grey.
    // ConvertRGBA8888ToA8 takes the alpha byte back, which makes the round trip exact.
    ToRGBA8888Row<1>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[0], s[0], s[0], s[0]); });
}

// Pure blue is the transparent key colour.
void ConvertRGB888_BLUESCREENToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // The match is exact: (0, 0, 254) stays an opaque blue. A key pixel loses its colour and
        // becomes zero in all four bytes.
        if (s[0] == 0 && s[1] == 0 && s[2] == 255)
            SetRGBA(d, 0, 0, 0, 0);
        else
            SetRGBA(d, s[0], s[1], s[2], 255);
    });
}

void ConvertBGR888_BLUESCREENToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // The same key in this byte order: blue comes first.
        if (s[0] == 255 && s[1] == 0 && s[2] == 0)
            SetRGBA(d, 0, 0, 0, 0);
        else
            SetRGBA(d, s[2], s[1], s[0], 255);
    });
}

void ConvertARGB8888ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[1], s[2], s[3], s[0]); });
}

void ConvertBGRA8888ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[2], s[1], s[0], s[3]); });
}

void ConvertBGRX8888ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[2], s[1], s[0], 255); });
}

void ConvertBGR565ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // Red sits in bits 11-15, green in 5-10 and blue in 0-4. The word is unsigned, so the red
        // shift needs no mask. 0x07E0 gives (0, 255, 0, 255).
        const uint16_t v = Load16(s);
        SetRGBA(d, Expand5(v >> 11), Expand6((v >> 5) & 0x3f), Expand5(v & 0x1f), 255);
    });
}

void Expand5551(uint16_t v, uint8_t* d, uint8_t alpha)
{
    // Bit 15 is ignored here; the callers decide what it means and pass the alpha.
    SetRGBA(d, Expand5((v >> 10) & 0x1f), Expand5((v >> 5) & 0x1f), Expand5(v & 0x1f), alpha);
}

void ConvertBGRX5551ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { Expand5551(Load16(s), d, 255); });
}

void ConvertBGRA5551ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        const uint16_t v = Load16(s);
        // The single alpha bit becomes fully opaque or fully transparent.
        Expand5551(v, d, (v & 0x8000) ? 255 : 0);
    });
}

// Nibbles are shifted up, not repeated: 15 gives 240.
void ConvertBGRA4444ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        const uint16_t v = Load16(s);
        // From the top nibble down the word holds alpha, red, green and blue: 0xF80F gives (128,
        // 0, 240, 240). ConvertRGBA8888ToBGRA4444 shifts the same four bits back down, so the
        // round trip is exact.
        SetRGBA(d, static_cast<uint8_t>(((v >> 8) & 0xf) << 4), static_cast<uint8_t>(((v >> 4) & 0xf) << 4),
                static_cast<uint8_t>((v & 0xf) << 4), static_cast<uint8_t>(((v >> 12) & 0xf) << 4));
    });
}

void ConvertUV88ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[0], s[1], 0, 0); });
}

// Colour is read as 12-bit fixed point saturating at 4095; alpha keeps its high byte.
void ConvertRGBA16161616ToRGBA8888(const void* source, void* destination, int pixels)
{
    ToRGBA8888Row<8>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        for (int channel = 0; channel < 3; ++channel)
        {
            const uint16_t v = Load16(s + 2 * channel);
            // 2048 gives 128 and 4095 gives 255. Without the test 4096 >> 4 would be 256, which
            // the byte cast would wrap to 0, turning bright pixels black.
            d[channel] = v > 4095 ? 255 : static_cast<uint8_t>(v >> 4);
        }
        // Alpha uses the full 16-bit range instead: 65535 gives 255, while 4096 gives just 16.
        d[3] = static_cast<uint8_t>(Load16(s + 6) >> 8);
    });
}

// --- From RGBA8888 -------------------------------------------------------------------

// Single precision, with no shortcut for grey: a grey pixel can come out one
// below its value. The TGA packers (TgaLuminance in tga.cpp) work in double
// precision and pass grey through unchanged.
uint8_t Intensity(const uint8_t* rgba)
{
    // The cast truncates: pure green gives 0.587 * 255 = 149.685, stored as 149.
    return static_cast<uint8_t>(0.299f * rgba[0] + 0.587f * rgba[1] + 0.114f * rgba[2]);
}

void ConvertRGBA8888ToABGR8888(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[3], s[2], s[1], s[0]); });
}

void ConvertRGBA8888ToRGB888(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    });
}

void ConvertRGBA8888ToBGR888(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    });
}

void ConvertRGBA8888ToI8(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<1>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { d[0] = Intensity(s); });
}

void ConvertRGBA8888ToIA88(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        d[0] = Intensity(s);
        d[1] = s[3];
    });
}

void ConvertRGBA8888ToA8(const void* source, void* destination, int pixels)
{
    // Colour is dropped entirely; the destination byte is the alpha, not a brightness.
    FromRGBA8888Row<1>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { d[0] = s[3]; });
}

// A fully transparent pixel becomes the pure blue key colour and any other
// keeps its colour: a key, where the TGA packers (BlueScreenPixel in tga.cpp)
// blend the colour over blue by its alpha.
void ConvertRGBA8888ToRGB888_BLUESCREEN(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // Alpha 1 already counts as visible and keeps its colour. An opaque pure blue pixel gets
        // the same bytes as the key, so it reads back as transparent.
        const bool key = s[3] == 0;
        d[0] = key ? 0 : s[0];
        d[1] = key ? 0 : s[1];
        d[2] = key ? 255 : s[2];
    });
}

void ConvertRGBA8888ToBGR888_BLUESCREEN(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<3>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        const bool key = s[3] == 0;
        d[0] = key ? 255 : s[2];
        d[1] = key ? 0 : s[1];
        d[2] = key ? 0 : s[0];
    });
}

void ConvertRGBA8888ToARGB8888(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[3], s[0], s[1], s[2]); });
}

void ConvertRGBA8888ToBGRA8888(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { SetRGBA(d, s[2], s[1], s[0], s[3]); });
}

// The fourth byte of each destination pixel is left as it was; the TGA
// packer (PackBGRX8888 in tga.cpp) writes 255 there.
void ConvertRGBA8888ToBGRX8888(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    });
}

void ConvertRGBA8888ToBGR565(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // The low bits are cut off, not rounded. (255, 128, 8) becomes 31, 32 and 1, packed as
        // 0xF800 | 0x0400 | 0x0001 = 0xFC01.
        Store16(d, static_cast<uint16_t>(((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3)));
    });
}

// Fills bits 0-14 and leaves bit 15 clear, which lets the BGRA5551 converter OR its alpha bit in.
uint16_t Pack555(const uint8_t* s) { return static_cast<uint16_t>(((s[0] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[2] >> 3)); }

// Bit 15 clear; the TGA packer (PackBGRX5551 in tga.cpp) sets it.
void ConvertRGBA8888ToBGRX5551(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) { Store16(d, Pack555(s)); });
}

void ConvertRGBA8888ToBGRA5551(const void* source, void* destination, int pixels)
{
    // The top bit of alpha decides: 127 stores 0, 128 stores 1.
    FromRGBA8888Row<2>(source, destination, pixels,
                       [](const uint8_t* s, uint8_t* d) { Store16(d, static_cast<uint16_t>(Pack555(s) | ((s[3] >> 7) << 15))); });
}

void ConvertRGBA8888ToBGRA4444(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        Store16(d, static_cast<uint16_t>(((s[3] >> 4) << 12) | ((s[0] >> 4) << 8) | ((s[1] >> 4) << 4) | (s[2] >> 4)));
    });
}

void ConvertRGBA8888ToUV88(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[0];
        d[1] = s[1];
    });
}

// Maps 255 to 1.0 and 0 to 0.0.
constexpr float BYTE_TO_UNIT = 1.0f / 255.0f;

void ConvertRGBA8888ToRGBA16161616F(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<8>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // A byte of 255 becomes 1.0, stored as the half 0x3c00.
        for (int channel = 0; channel < 4; ++channel)
            Store16(d + 2 * channel, FloatToHalf(s[channel] * BYTE_TO_UNIT));
    });
}

// The float destinations take the first Channels bytes as 0..1 values.
template <int Channels>
void ConvertRGBA8888ToFloatChannels(const void* source, void* destination, int pixels)
{
    // The channels are taken in order from red, so R32F receives red alone and not a brightness as
    // I8 does. Alpha is carried over just with four channels.
    FromRGBA8888Row<Channels * 4>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        for (int channel = 0; channel < Channels; ++channel)
            StoreFloat(d + 4 * channel, s[channel] * BYTE_TO_UNIT);
    });
}

void ConvertRGBA8888ToR32F(const void* source, void* destination, int pixels)
{
    ConvertRGBA8888ToFloatChannels<1>(source, destination, pixels);
}

void ConvertRGBA8888ToRGB323232F(const void* source, void* destination, int pixels)
{
    ConvertRGBA8888ToFloatChannels<3>(source, destination, pixels);
}

void ConvertRGBA8888ToRGBA32323232F(const void* source, void* destination, int pixels)
{
    ConvertRGBA8888ToFloatChannels<4>(source, destination, pixels);
}

void ConvertRGBA8888ToRG3232F(const void* source, void* destination, int pixels)
{
    ConvertRGBA8888ToFloatChannels<2>(source, destination, pixels);
}

// --- The general road's tables ------------------------------------------------------

constexpr int TO_RGBA8888_ENTRIES = 39;    // source formats 0 to 38
// A bound on the format's number, not the length of the table below: FindRowConverter refuses a
// format at or above it even if the table had an entry for it.
constexpr int FROM_RGBA8888_ENTRIES = 32;  // destination formats 0 to 31

// The float formats and RGBA16161616F have no entry, so as sources they can go through the direct
// pairs or be copied to their own format, but cannot take the general road.
const RowConverterEntry g_ToRGBA8888Converters[] = {
    {PixelFormat::RGBA8888, ConvertRGBA8888ToRGBA8888},
    {PixelFormat::ABGR8888, ConvertABGR8888ToRGBA8888},
    {PixelFormat::RGB888, ConvertRGB888ToRGBA8888},
    {PixelFormat::BGR888, ConvertBGR888ToRGBA8888},
    {PixelFormat::I8, ConvertI8ToRGBA8888},
    {PixelFormat::IA88, ConvertIA88ToRGBA8888},
    {PixelFormat::A8, ConvertA8ToRGBA8888},
    {PixelFormat::RGB888_BLUESCREEN, ConvertRGB888_BLUESCREENToRGBA8888},
    {PixelFormat::BGR888_BLUESCREEN, ConvertBGR888_BLUESCREENToRGBA8888},
    {PixelFormat::ARGB8888, ConvertARGB8888ToRGBA8888},
    {PixelFormat::BGRA8888, ConvertBGRA8888ToRGBA8888},
    {PixelFormat::BGRX8888, ConvertBGRX8888ToRGBA8888},
    {PixelFormat::BGR565, ConvertBGR565ToRGBA8888},
    {PixelFormat::BGRX5551, ConvertBGRX5551ToRGBA8888},
    {PixelFormat::BGRA4444, ConvertBGRA4444ToRGBA8888},
    {PixelFormat::BGRA5551, ConvertBGRA5551ToRGBA8888},
    {PixelFormat::UV88, ConvertUV88ToRGBA8888},
    {PixelFormat::UVWQ8888, ConvertRGBA8888ToRGBA8888},
    {PixelFormat::RGBA16161616, ConvertRGBA16161616ToRGBA8888},
    {PixelFormat::UVLX8888, ConvertRGBA8888ToRGBA8888},
};

// RGBA16161616 is absent here: as a destination it is reached from its own format or through a
// direct pair.
const RowConverterEntry g_FromRGBA8888Converters[] = {
    {PixelFormat::RGBA8888, ConvertRGBA8888ToRGBA8888},
    {PixelFormat::ABGR8888, ConvertRGBA8888ToABGR8888},
    {PixelFormat::RGB888, ConvertRGBA8888ToRGB888},
    {PixelFormat::BGR888, ConvertRGBA8888ToBGR888},
    {PixelFormat::I8, ConvertRGBA8888ToI8},
    {PixelFormat::IA88, ConvertRGBA8888ToIA88},
    {PixelFormat::A8, ConvertRGBA8888ToA8},
    {PixelFormat::RGB888_BLUESCREEN, ConvertRGBA8888ToRGB888_BLUESCREEN},
    {PixelFormat::BGR888_BLUESCREEN, ConvertRGBA8888ToBGR888_BLUESCREEN},
    {PixelFormat::ARGB8888, ConvertRGBA8888ToARGB8888},
    {PixelFormat::BGRA8888, ConvertRGBA8888ToBGRA8888},
    {PixelFormat::BGRX8888, ConvertRGBA8888ToBGRX8888},
    {PixelFormat::BGR565, ConvertRGBA8888ToBGR565},
    {PixelFormat::BGRX5551, ConvertRGBA8888ToBGRX5551},
    {PixelFormat::BGRA4444, ConvertRGBA8888ToBGRA4444},
    {PixelFormat::BGRA5551, ConvertRGBA8888ToBGRA5551},
    {PixelFormat::UV88, ConvertRGBA8888ToUV88},
    {PixelFormat::UVWQ8888, ConvertRGBA8888ToRGBA8888},
    {PixelFormat::RGBA16161616F, ConvertRGBA8888ToRGBA16161616F},
    {PixelFormat::UVLX8888, ConvertRGBA8888ToRGBA8888},
    {PixelFormat::R32F, ConvertRGBA8888ToR32F},
    {PixelFormat::RGB323232F, ConvertRGBA8888ToRGB323232F},
    {PixelFormat::RGBA32323232F, ConvertRGBA8888ToRGBA32323232F},
    {PixelFormat::RG3232F, ConvertRGBA8888ToRG3232F},
};

template <size_t N>
PixelRowConverter FindRowConverter(const RowConverterEntry (&entries)[N], int tableSize, PixelFormat format)
{
    // A null answer covers both a number outside the bound and a format missing from the table. No
    // format appears twice in either table, so the order of entries does not matter.
    const int index = static_cast<int>(format);
    if (index < 0 || index >= tableSize)
        return nullptr;
    for (const RowConverterEntry& entry : entries)
    {
        if (entry.format == format)
            return entry.convert;
    }
    return nullptr;
}

}  // namespace

PixelRowConverter GetRowConverterToRGBA8888(PixelFormat sourceFormat)
{
    return FindRowConverter(g_ToRGBA8888Converters, TO_RGBA8888_ENTRIES, sourceFormat);
}

PixelRowConverter GetRowConverterFromRGBA8888(PixelFormat destinationFormat)
{
    return FindRowConverter(g_FromRGBA8888Converters, FROM_RGBA8888_ENTRIES, destinationFormat);
}

// --- Half floats -------------------------------------------------------------------

namespace {

uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float FloatFromBits(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// The largest finite half, 0x7bff: (2 - 1/1024) * 32768. Both conversions use it in place of
// infinity.
constexpr float HALF_MAX = 65504.0f;

}  // namespace

float HalfToFloat(uint16_t half)
{
    // A half has one sign bit, five exponent bits with a bias of 15, and ten mantissa bits.
    const bool negative = (half & 0x8000) != 0;
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    // Exponent 31 marks infinity and NaN. Neither is passed on: infinity becomes plus or minus
    // 65504 and NaN becomes 0, so what comes out is finite.
    if (exponent == 31)
    {
        if (mantissa != 0)
            return 0.0f;  // NaN
        return negative ? -HALF_MAX : HALF_MAX;
    }
    if (exponent == 0 && mantissa != 0)
    {
        // A denormal is mantissa * 2^-24, with no implicit one, so 1 is about 5.96e-8. It has to
        // be computed: as a float it is a normal number, and moving the bits across would give a
        // different value.
        const float magnitude = mantissa * (1.0f / 1024.0f) * (1.0f / 16384.0f);
        return negative ? -magnitude : magnitude;
    }
    const uint32_t sign = negative ? 0x80000000u : 0u;
    // Moves the exponent from bias 15 to bias 127, hence 112, while the shift by 13 widens the
    // mantissa from 10 to 23 bits. 0x3c00 has exponent 15, which becomes 127 and gives 1.0. A zero
    // keeps exponent 0 and its sign.
    const uint32_t floatExponent = exponent == 0 ? 0u : static_cast<uint32_t>(exponent + 112);
    return FloatFromBits(sign | (floatExponent << 23) | (static_cast<uint32_t>(mantissa) << 13));
}

uint16_t FloatToHalf(float value)
{
    // A NaN fails both comparisons and passes unchanged.
    if (value > HALF_MAX)
        value = HALF_MAX;
    else if (value < -HALF_MAX)
        value = -HALF_MAX;
    const uint32_t bits = FloatBits(value);
    // Moves the sign from bit 31 to bit 15.
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const int exponent = static_cast<int>((bits >> 23) & 0xff);
    const uint32_t mantissa = bits & 0x7fffff;
    // Float exponents up to 102 mean magnitudes below 2^-24, the smallest half denormal. They
    // become a zero that keeps its sign.
    if (exponent <= 102)
        return sign;
    // For 2^-24 the exponent is 103 and the result is 1. For 2^-15 it is 112 and the implicit one
    // lands at 512, with the mantissa shifted right by 14 below it, so the sum stays within ten
    // bits.
    if (exponent <= 112)
    {
        // Below the smallest normal half: a denormal with the implicit one shifted in.
        const uint32_t denormal = ((1u << (exponent - 103)) + (mantissa >> (126 - exponent))) & 0x3ff;
        return static_cast<uint16_t>(sign | denormal);
    }
    // Exponent 142 becomes 30, the largest a finite half can hold. The 13 low mantissa bits are
    // dropped, which rounds toward zero. 1.0 has exponent 127, giving 15 << 10 = 0x3c00.
    if (exponent <= 142)
        return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | (mantissa >> 13));
    // The clamp above let a NaN through, so it is caught here and becomes a signed zero, in line
    // with HalfToFloat answering 0 for a NaN.
    if (exponent == 255 && mantissa != 0)
        return sign;  // NaN
    return static_cast<uint16_t>(sign | 0x7bff);
}

// --- Direct converters between float and 16-bit formats ---------------------------------

namespace {

// A value clamped into 0..limit and truncated; a NaN gives 0.
int TruncateIntoRange(double value, int limit)
{
    // The negated comparison is deliberate in effect: a NaN fails value > 0 and leaves here,
    // whereas a test for value <= 0 would let it reach the cast. Both range checks come before the
    // cast because converting an out-of-range double to int is undefined.
    if (!(value > 0.0))
        return 0;
    if (value >= limit)
        return limit;
    return static_cast<int>(value);
}

template <int SourceBytes, int DestinationBytes, typename Rule>
void DirectRow(const void* source, void* destination, int pixels, Rule rule)
{
    // Pixels are walked front to back. With a destination wider than the source, as in 8 to 12
    // bytes, the two rows must not share memory: writing pixel 0 would already cover the start of
    // source pixel 1.
    const uint8_t* in = Bytes(source);
    uint8_t* out = Bytes(destination);
    for (int i = 0; i < pixels; ++i, in += SourceBytes, out += DestinationBytes)
        rule(in, out);
}

// In the fixed-point reading 4096 stands for 1.0, so a 16-bit channel reaches just under 16.0 and
// can hold light brighter than white.
constexpr float FIXED_4096_TO_FLOAT = 1.0f / 4096.0f;

void ConvertRGBA16161616ToRGB323232F(const void* source, void* destination, int pixels)
{
    DirectRow<8, 12>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // The source alpha has no place in a three-channel destination and is dropped.
        for (int channel = 0; channel < 3; ++channel)
            StoreFloat(d + 4 * channel, Load16(s + 2 * channel) * FIXED_4096_TO_FLOAT);
    });
}

void ConvertRGBA16161616ToRGBA16161616F(const void* source, void* destination, int pixels)
{
    DirectRow<8, 8>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        // The divisor here is 65536, so the full 16-bit range maps to values below 1: 32768 gives
        // 0.5. The RGB323232F converter above divides by 4096.
        for (int channel = 0; channel < 4; ++channel)
            Store16(d + 2 * channel, FloatToHalf(Load16(s + 2 * channel) * (1.0f / 65536.0f)));
    });
}

void ConvertRGBA16161616FToRGB323232F(const void* source, void* destination, int pixels)
{
    DirectRow<8, 12>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        for (int channel = 0; channel < 3; ++channel)
            StoreFloat(d + 4 * channel, HalfToFloat(Load16(s + 2 * channel)));
    });
}

void ConvertRGBA16161616FToRGBA32323232F(const void* source, void* destination, int pixels)
{
    DirectRow<8, 16>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        for (int channel = 0; channel < 4; ++channel)
            StoreFloat(d + 4 * channel, HalfToFloat(Load16(s + 2 * channel)));
    });
}

void ConvertRGBA16161616FToRGBA16161616(const void* source, void* destination, int pixels)
{
    DirectRow<8, 8>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        for (int channel = 0; channel < 4; ++channel)
        {
            // 1.0 becomes 4096, and anything from 16.0 up saturates at 65535. Negative values and
            // NaN store 0.
            const float scaled = HalfToFloat(Load16(s + 2 * channel)) * 4096.0f;
            Store16(d + 2 * channel, static_cast<uint16_t>(TruncateIntoRange(scaled, 65535)));
        }
    });
}

// The fourth half of each destination pixel is left as it was.
void ConvertRGB323232FToRGBA16161616F(const void* source, void* destination, int pixels)
{
    DirectRow<12, 8>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        for (int channel = 0; channel < 3; ++channel)
            Store16(d + 2 * channel, FloatToHalf(LoadFloat(s + 4 * channel)));
    });
}

void ConvertRGB323232FToRGBA16161616(const void* source, void* destination, int pixels)
{
    DirectRow<12, 8>(source, destination, pixels, [](const uint8_t* s, uint8_t* d) {
        for (int channel = 0; channel < 3; ++channel)
        {
            const float scaled = LoadFloat(s + 4 * channel) * 4096.0f;
            Store16(d + 2 * channel, static_cast<uint16_t>(TruncateIntoRange(scaled, 65535)));
        }
        // The source has no alpha, so the pixel is made opaque with the full 16-bit value.
        Store16(d + 6, 65535);
    });
}

// RGBM through a grid: the row's floats go into attributes 0-2 of a
// one-row grid, which is encoded in place and read back as bytes.
constexpr float RGBM_RANGE = 8.0f;

uint8_t UnitFloatToByte(float value)
{
    // Truncates after scaling: 0.5 gives 127.5, stored as 127. Values of 1.0 and above give 255;
    // negative values and NaN give 0.
    return static_cast<uint8_t>(TruncateIntoRange(static_cast<double>(value) * 255.0, 255));
}

// order: which attribute goes into each output byte.
void ConvertRGB323232FToRGBM(const void* source, void* destination, int pixels, const int order[4])
{
    if (pixels <= 0)
        return;
    // Built anew for each call, so each image row gets its own temporary grid of pixels x 1 x 1.
    CSOAContainer grid(pixels, 1, 1, 0, SOA_FLOAT, 1, SOA_FLOAT, 2, SOA_FLOAT, 3, SOA_FLOAT);
    // If the grid does not report the requested number of columns, none of its elements is touched
    // and the row is filled with zero bytes instead of being left unwritten.
    const bool stored = grid.NumCols() == pixels;
    if (stored)
    {
        const uint8_t* in = Bytes(source);
        for (int x = 0; x < pixels; ++x, in += 12)
        {
            for (int channel = 0; channel < 3; ++channel)
                *grid.ElementPointer<float>(channel, x) = LoadFloat(in + 4 * channel);
            *grid.ElementPointer<float>(3, x) = 0.0f;
        }
        // Overwrites attributes 0-2 with the scaled colour and fills attribute 3 with the shared
        // multiplier, all normally in 0..1, which the loop below turns into bytes.
        EncodeRGBM(grid, RGBM_RANGE);
    }
    uint8_t* out = Bytes(destination);
    for (int x = 0; x < pixels; ++x, out += 4)
    {
        for (int byte = 0; byte < 4; ++byte)
            out[byte] = stored ? UnitFloatToByte(*grid.ElementPointer<float>(order[byte], x)) : 0;
    }
}

void ConvertRGB323232FToRGBA8888(const void* source, void* destination, int pixels)
{
    static const int order[4] = {0, 1, 2, 3};
    ConvertRGB323232FToRGBM(source, destination, pixels, order);
}

void ConvertRGB323232FToBGRA8888(const void* source, void* destination, int pixels)
{
    // Output byte 0 takes attribute 2, blue, and byte 2 takes attribute 0, red; the multiplier
    // stays last.
    static const int order[4] = {2, 1, 0, 3};
    ConvertRGB323232FToRGBM(source, destination, pixels, order);
}

struct DirectPair
{
    PixelFormat source;
    PixelFormat destination;
    PixelRowConverter convert;
};

// These pairs win over the general road. From RGBA16161616 to the two float formats that road
// exists too, but it would squeeze the values through eight bits. For RGB323232F sources these are
// the sole conversions to another format.
const DirectPair g_DirectPairs[] = {
    {PixelFormat::RGBA16161616, PixelFormat::RGB323232F, ConvertRGBA16161616ToRGB323232F},
    {PixelFormat::RGBA16161616, PixelFormat::RGBA16161616F, ConvertRGBA16161616ToRGBA16161616F},
    {PixelFormat::RGBA16161616F, PixelFormat::RGB323232F, ConvertRGBA16161616FToRGB323232F},
    {PixelFormat::RGBA16161616F, PixelFormat::RGBA32323232F, ConvertRGBA16161616FToRGBA32323232F},
    {PixelFormat::RGBA16161616F, PixelFormat::RGBA16161616, ConvertRGBA16161616FToRGBA16161616},
    {PixelFormat::RGB323232F, PixelFormat::RGBA8888, ConvertRGB323232FToRGBA8888},
    {PixelFormat::RGB323232F, PixelFormat::BGRA8888, ConvertRGB323232FToBGRA8888},
    {PixelFormat::RGB323232F, PixelFormat::RGBA16161616F, ConvertRGB323232FToRGBA16161616F},
    {PixelFormat::RGB323232F, PixelFormat::RGBA16161616, ConvertRGB323232FToRGBA16161616},
};

PixelRowConverter FindDirectConverter(PixelFormat source, PixelFormat destination)
{
    for (const DirectPair& pair : g_DirectPairs)
    {
        if (pair.source == source && pair.destination == destination)
            return pair.convert;
    }
    return nullptr;
}

// --- The roads of ConvertPixelFormat --------------------------------------------------

// An image as rows of bytes.
struct ImageRows
{
    const uint8_t* source;
    uint8_t* destination;
    // Bytes from the start of one row to the start of the next, already resolved, so 0 no longer
    // means tightly packed here.
    ptrdiff_t sourceStride;
    ptrdiff_t destinationStride;
    int width;
    int height;
};

// A stride of 0 stands for tightly packed rows; false when such a row would
// not fit in an int.
bool ResolveStride(int stride, int width, PixelFormat format, ptrdiff_t& resolved)
{
    // A given stride is used as it is, so the caller must make it cover a row. A negative one
    // walks through memory backwards, with the pointer starting at the row to be handled first.
    if (stride != 0)
    {
        resolved = stride;
        return true;
    }
    // Multiplied in 64 bits, since a large width times the pixel size can exceed an int.
    const int64_t rowBytes = static_cast<int64_t>(width) * GetPixelFormatInfo(format).bytesPerPixel;
    if (rowBytes > INT_MAX)
        return false;
    resolved = static_cast<ptrdiff_t>(rowBytes);
    return true;
}

template <typename RowFn>
void ForEachRow(const ImageRows& image, RowFn convertRow)
{
    const uint8_t* in = image.source;
    uint8_t* out = image.destination;
    for (int y = 0; y < image.height; ++y, in += image.sourceStride, out += image.destinationStride)
        convertRow(in, out);
}

void ConvertRows(const ImageRows& image, PixelRowConverter convert)
{
    ForEachRow(image, [&](const uint8_t* in, uint8_t* out) { convert(in, out, image.width); });
}

void CopyRows(const ImageRows& image, size_t rowBytes)
{
    // memmove allows source and destination to be the same image, where each row is copied onto
    // itself.
    ForEachRow(image, [&](const uint8_t* in, uint8_t* out) { memmove(out, in, rowBytes); });
}

// Pixels pass through a fixed scratch run of RGBA8888 on the stack, so that a
// row of any width needs neither heap memory nor a stack block of its size.
constexpr int SCRATCH_PIXELS = 256;

void ConvertRowsThroughRGBA8888(const ImageRows& image, PixelRowConverter toRGBA8888, PixelRowConverter fromRGBA8888,
                                size_t sourceBytesPerPixel, size_t destinationBytesPerPixel)
{
    // 256 pixels of 4 bytes: 1024 bytes of stack, reused for each run.
    alignas(16) uint8_t scratch[SCRATCH_PIXELS * 4];
    ForEachRow(image, [&](const uint8_t* in, uint8_t* out) {
        for (int x = 0; x < image.width; x += SCRATCH_PIXELS)
        {
            // The last run takes what remains: a width of 600 is handled as 256, 256 and 88
            // pixels.
            const int run = image.width - x < SCRATCH_PIXELS ? image.width - x : SCRATCH_PIXELS;
            toRGBA8888(in + x * sourceBytesPerPixel, scratch, run);
            fromRGBA8888(scratch, out + x * destinationBytesPerPixel, run);
        }
    });
}

bool IsDecodableBlockFormat(PixelFormat format)
{
    // A format outside this list moves on to the per-pixel roads of ConvertPixelFormat, where a
    // pixel size of 0 refuses it.
    switch (format)
    {
    case PixelFormat::DXT1:
    case PixelFormat::DXT3:
    case PixelFormat::DXT5:
    case PixelFormat::ATI1N:
    case PixelFormat::ATI2N:
        return true;
    default:
        return false;
    }
}

bool CopyBlocks(const void* source, void* destination, int width, int height, PixelFormat format)
{
    // An image without pixels counts as a successful copy; nothing is read or written.
    if (width < 1 || height < 1)
        return true;
    // A size of 0 or less means failure. It is tested before the cast, which would turn a negative
    // number into a huge byte count.
    const int size = GetMipChainMemorySize(width, height, 1, 1, format);
    if (size <= 0)
        return false;
    memmove(destination, source, static_cast<size_t>(size));
    return true;
}

using BlockDecodeFn = void (*)(const void*, void*, int, int);

// DXT1 and DXT5 decode into the 8-bit RGB(A) and packed 16-bit formats; the
// X formats share the decoder of their A twin.
BlockDecodeFn FindBlockDecoder(PixelFormat source, PixelFormat destination)
{
    struct Entry
    {
        PixelFormat destination;
        BlockDecodeFn dxt1;
        BlockDecodeFn dxt5;
    };
    static const Entry entries[] = {
        {PixelFormat::RGBA8888, DecodeDXT1ToRGBA8888, DecodeDXT5ToRGBA8888},
        {PixelFormat::RGB888, DecodeDXT1ToRGB888, DecodeDXT5ToRGB888},
        {PixelFormat::BGR888, DecodeDXT1ToBGR888, DecodeDXT5ToBGR888},
        {PixelFormat::BGRA8888, DecodeDXT1ToBGRA8888, DecodeDXT5ToBGRA8888},
        {PixelFormat::BGRX8888, DecodeDXT1ToBGRA8888, DecodeDXT5ToBGRA8888},
        {PixelFormat::BGR565, DecodeDXT1ToBGR565, DecodeDXT5ToBGR565},
        {PixelFormat::BGRX5551, DecodeDXT1ToBGRA5551, DecodeDXT5ToBGRA5551},
        {PixelFormat::BGRA5551, DecodeDXT1ToBGRA5551, DecodeDXT5ToBGRA5551},
        {PixelFormat::BGRA4444, DecodeDXT1ToBGRA4444, DecodeDXT5ToBGRA4444},
    };
    for (const Entry& entry : entries)
    {
        if (entry.destination != destination)
            continue;
        // DXT3 matches neither test, so the loop runs out and the answer is null: DXT3 can be
        // copied to itself but not decoded.
        if (source == PixelFormat::DXT1)
            return entry.dxt1;
        if (source == PixelFormat::DXT5)
            return entry.dxt5;
    }
    return nullptr;
}

bool DecodeBlockImage(const void* source, PixelFormat sourceFormat, void* destination, PixelFormat destinationFormat,
                      int width, int height, int sourceStride, int destinationStride)
{
    // The decoders take no stride, so both must be 0. Even a stride equal to the packed row size
    // is refused.
    if (sourceStride != 0 || destinationStride != 0)
        return false;
    if (sourceFormat == PixelFormat::ATI1N || sourceFormat == PixelFormat::ATI2N)
    {
        // The two channel formats decode to BGRA8888 and nothing else; the flag tells the decoder
        // which of the two it is reading.
        if (destinationFormat != PixelFormat::BGRA8888)
            return false;
        DecodeChannelBlocksToBGRA8888(source, destination, width, height, sourceFormat == PixelFormat::ATI1N);
        return true;
    }
    const BlockDecodeFn decode = FindBlockDecoder(sourceFormat, destinationFormat);
    if (!decode)
        return false;
    decode(source, destination, width, height);
    return true;
}

bool IsListedFormat(PixelFormat format)
{
    return static_cast<int>(format) >= 0 && static_cast<int>(format) < PIXEL_FORMAT_COUNT;
}

}  // namespace

bool ConvertPixelFormat(const void* source, PixelFormat sourceFormat, void* destination, PixelFormat destinationFormat,
                        int width, int height, int sourceStride, int destinationStride)
{
    // Width or height 0 passes this test and goes on to the roads, so an empty image still gets
    // false when its formats cannot be converted.
    if (!IsListedFormat(sourceFormat) || !IsListedFormat(destinationFormat) || width < 0 || height < 0)
        return false;

    ImageRows image{Bytes(source), Bytes(destination), 0, 0, width, height};
    // Resolved up front but not acted on yet: the block roads do not use the result, so a failure
    // here must not refuse them.
    const bool stridesResolved = ResolveStride(sourceStride, width, sourceFormat, image.sourceStride) &&
                                 ResolveStride(destinationStride, width, destinationFormat, image.destinationStride);

    // Tried first, because the general road could also serve some of these pairs, with less
    // precision.
    if (const PixelRowConverter direct = FindDirectConverter(sourceFormat, destinationFormat))
    {
        if (!stridesResolved)
            return false;
        ConvertRows(image, direct);
        return true;
    }

    // There is no compressor: a block format can be written only from the same format, as one
    // continuous run of memory in which the stride arguments play no part.
    if (IsDecodableBlockFormat(destinationFormat))
        return sourceFormat == destinationFormat && CopyBlocks(source, destination, width, height, sourceFormat);

    // The test above has returned for block destinations, so what arrives here is a decode into an
    // uncompressed format.
    if (IsDecodableBlockFormat(sourceFormat))
        return DecodeBlockImage(source, sourceFormat, destination, destinationFormat, width, height, sourceStride,
                                destinationStride);

    const size_t sourceBytesPerPixel = GetPixelFormatInfo(sourceFormat).bytesPerPixel;
    const size_t destinationBytesPerPixel = GetPixelFormatInfo(destinationFormat).bytesPerPixel;
    if (sourceBytesPerPixel == 0 || destinationBytesPerPixel == 0 || !stridesResolved)
        return false;

    // A plain copy keeps what the RGBA8888 detour would lose, such as the low bits of
    // RGBA16161616. BGRA8888 to BGRX8888 carries the alpha into the fourth byte, which the general
    // road would leave untouched. The pixel sizes agree, so one row size serves both sides.
    if (sourceFormat == destinationFormat ||
        (sourceFormat == PixelFormat::BGRA8888 && destinationFormat == PixelFormat::BGRX8888))
    {
        CopyRows(image, static_cast<size_t>(width) * sourceBytesPerPixel);
        return true;
    }

    const PixelRowConverter toRGBA8888 = GetRowConverterToRGBA8888(sourceFormat);
    const PixelRowConverter fromRGBA8888 = GetRowConverterFromRGBA8888(destinationFormat);
    // Both halves are needed. RGB323232F to RGB888, for example, ends here: the destination has a
    // converter but the source has none.
    if (!toRGBA8888 || !fromRGBA8888)
        return false;
    ConvertRowsThroughRGBA8888(image, toRGBA8888, fromRGBA8888, sourceBytesPerPixel, destinationBytesPerPixel);
    return true;
}

// ---- RGBM on grids ------------------------------------------------------------------------

namespace {

// Attributes 0-3 stored per element as floats.
bool HasRGBMAttributes(const CSOAContainer& grid)
{
    // The RGBM functions write a separate float for each element, so an attribute of another type,
    // or one not stored per element, makes them return without changing the grid.
    for (int attribute = 0; attribute < 4; ++attribute)
    {
        if (grid.AttributeType(attribute) != SOA_FLOAT || !grid.IsPerElement(attribute))
            return false;
    }
    return true;
}

// Truncation toward zero of a value known to be finite and within int range;
// anything else gives 0.
int TruncateToInt(float value)
{
    // 2147483520 is the largest float below 2^31. A NaN fails both comparisons, so it too gives 0
    // and never reaches the cast, where it would be undefined.
    return value > -2147483520.0f && value < 2147483520.0f ? static_cast<int>(value) : 0;
}

float LargestColour(const float colour[3])
{
    // A NaN in red makes the whole largest value NaN, which reads as no light.
    float largest = colour[0];
    // A NaN in green or blue loses its comparison and is passed over, unlike one in red.
    for (int channel = 1; channel < 3; ++channel)
    {
        if (colour[channel] > largest)
            largest = colour[channel];
    }
    return largest;
}

template <class VISIT>
void ForEachElement(const CSOAContainer& grid, VISIT visit)
{
    for (int z = 0; z < grid.NumSlices(); ++z)
        for (int y = 0; y < grid.NumRows(); ++y)
            for (int x = 0; x < grid.NumCols(); ++x)
                visit(x, y, z);
}

}  // namespace

void EncodeRGBM(CSOAContainer& grid, float range)
{
    if (!HasRGBMAttributes(grid))
        return;
    ForEachElement(grid, [&](int x, int y, int z) {
        float* element[4];
        float colour[3];
        for (int attribute = 0; attribute < 4; ++attribute)
            element[attribute] = grid.ElementPointer<float>(attribute, x, y, z);
        // Limits each channel from above, so the multiplier cannot need more than 255 steps.
        // Negative channels are kept: beside a positive one they stay negative after the division.
        for (int channel = 0; channel < 3; ++channel)
            colour[channel] = *element[channel] > range ? range : *element[channel];
        const float largest = LargestColour(colour);
        // Black, negative and NaN colours carry no light.
        if (!(largest > 0.0f))
        {
            // The multiplier is cleared along with the colour, so DecodeRGBM gives black and no
            // division by a zero step takes place.
            for (float* value : element)
                *value = 0.0f;
            return;
        }
        // Rounded up so that the largest channel divided by step stays at or below 1. For (4, 2,
        // 1) and range 8, 4 / 8 * 255 = 127.5 gives 128, step is about 4.016 and red about 0.996.
        // Rounding down to 127 would make red about 1.004, which a byte cannot hold.
        int multiplier = static_cast<int>(ceilf(largest * (1.0f / range) * 255.0f));
        // When the largest channel equals range, rounding in the reciprocal can lift the product
        // slightly above 255 and the ceiling to 256.
        if (multiplier > 255)
            multiplier = 255;
        // The brightness the multiplier stands for. Attribute 3 receives multiplier / 255, so
        // colour * attribute 3 * range gives the original channel back.
        const float step = (range / 255.0f) * static_cast<float>(multiplier);
        for (int channel = 0; channel < 3; ++channel)
            *element[channel] = colour[channel] / step;
        *element[3] = static_cast<float>(static_cast<double>(multiplier) * (1.0 / 255.0));
    });
}

void EncodeRGBMTexel(const CSOAContainer& source, CSOAContainer& destination, int column, int row, float multiplier,
                     float range)
{
    // The two grids may differ in size, so the position has to lie inside both.
    const bool inside = column >= 0 && row >= 0 && column < source.NumCols() && row < source.NumRows() &&
                        column < destination.NumCols() && row < destination.NumRows();
    if (!inside || !HasRGBMAttributes(source) || !HasRGBMAttributes(destination))
        return;
    float colour[3];
    for (int channel = 0; channel < 3; ++channel)
        colour[channel] = *source.ElementPointer<float>(channel, column, row);
    const float largest = LargestColour(colour);
    // The multiplier is expected in steps of 1/255, not as a fraction. Its whole part scales the
    // colour, while attribute 3 receives the value unchanged: 128.7 divides by 128 steps but is
    // stored as 128.7. EncodeRGBM stores a 0..1 fraction there instead.
    const int whole = TruncateToInt(multiplier);
    *destination.ElementPointer<float>(3, column, row) = multiplier;
    // With range 8 and multiplier 128, a channel of 4 becomes 4 / (128 * 8 / 255), about 0.996.
    // The zero test keeps a whole part of 0 out of the divisor.
    for (int channel = 0; channel < 3; ++channel)
    {
        // A multiplier below 1 holds no light either.
        const bool dark = largest == 0.0f || whole == 0;
        *destination.ElementPointer<float>(channel, column, row) =
            dark ? 0.0f : colour[channel] / (static_cast<float>(whole) * (range / 255.0f));
    }
}

void DecodeRGBM(CSOAContainer& grid, float scale)
{
    if (!HasRGBMAttributes(grid))
        return;
    // Rounds down to a multiple of 1/255, as if the value had been stored in a byte: 0.5 becomes
    // 127 / 255, about 0.498. The grid thus decodes with the precision of an 8-bit texture.
    auto quantise = [](float value) { return static_cast<float>(TruncateToInt(value * 255.0f)) * (1.0f / 255.0f); };
    ForEachElement(grid, [&](int x, int y, int z) {
        // Attribute 3 is read once and not written back, so the multiplier is still in the grid
        // after decoding while the colour is replaced.
        const float alpha = quantise(*grid.ElementPointer<float>(3, x, y, z));
        for (int channel = 0; channel < 3; ++channel)
        {
            float& value = *grid.ElementPointer<float>(channel, x, y, z);
            // With scale equal to the encoding range this undoes EncodeRGBM up to the byte
            // precision: 254/255 * 128/255 * 8 is about 3.9999 for the channel that was 4.
            value = quantise(value) * alpha * scale;
        }
    });
}
