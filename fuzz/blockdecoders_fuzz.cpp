// Block-compressed textures (DXT1, DXT5 and the channel formats) decoded at
// any small size. Every decoder reads exactly the blocks the size needs and
// writes only inside the destination (both held in memory of exactly that
// size), and a decoder into another pixel format writes what the RGBA8888
// decoder's pixels become in that format.
//
// Input: one byte choosing the block format, two bytes of width and height
// (1 to 40 each), then the blocks.
#include <string.h>

#include <vector>

#include "fuzz/fuzzsupport.h"
#include "image/blockdecoders.h"
#include "image/pixelconvert.h"
#include "image/pixelformat.h"

namespace {

using Decoder = void (*)(const void* blocks, void* destination, int width, int height);

struct FormatDecoder
{
    PixelFormat format;
    Decoder decode;
};

// Each block format's decoders; the first decodes to RGBA8888.
const FormatDecoder kDXT1Decoders[] = {
    {PixelFormat::RGBA8888, DecodeDXT1ToRGBA8888}, {PixelFormat::BGRA8888, DecodeDXT1ToBGRA8888},
    {PixelFormat::RGB888, DecodeDXT1ToRGB888},     {PixelFormat::BGR888, DecodeDXT1ToBGR888},
    {PixelFormat::BGR565, DecodeDXT1ToBGR565},     {PixelFormat::BGRA5551, DecodeDXT1ToBGRA5551},
    {PixelFormat::BGRA4444, DecodeDXT1ToBGRA4444},
};
const FormatDecoder kDXT5Decoders[] = {
    {PixelFormat::RGBA8888, DecodeDXT5ToRGBA8888}, {PixelFormat::BGRA8888, DecodeDXT5ToBGRA8888},
    {PixelFormat::RGB888, DecodeDXT5ToRGB888},     {PixelFormat::BGR888, DecodeDXT5ToBGR888},
    {PixelFormat::BGR565, DecodeDXT5ToBGR565},     {PixelFormat::BGRA5551, DecodeDXT5ToBGRA5551},
    {PixelFormat::BGRA4444, DecodeDXT5ToBGRA4444},
};

constexpr int kMaxSide = 40;
constexpr uint8_t kUntouched = 0xA5;  // what the destination holds before a decode

// The blocks, copied into memory of exactly the size the decoders may read.
std::vector<uint8_t> ExactBlocks(const uint8_t* data, size_t size, int width, int height, int blockBytes)
{
    const size_t needed = size_t(BlockCountAlong(width)) * size_t(BlockCountAlong(height)) * size_t(blockBytes);
    std::vector<uint8_t> blocks(needed, 0);
    memcpy(blocks.data(), data, size < needed ? size : needed);
    return blocks;
}

std::vector<uint8_t> Decode(Decoder decode, const std::vector<uint8_t>& blocks, PixelFormat format, int width,
                            int height)
{
    const size_t bytes = size_t(width) * size_t(height) * size_t(GetPixelFormatInfo(format).bytesPerPixel);
    std::vector<uint8_t> pixels(bytes, kUntouched);
    decode(blocks.data(), pixels.data(), width, height);
    return pixels;
}

// Whether a block covers the pixel: sides of 4 or more that are no multiple
// of 4 have no blocks for their last pixels.
bool IsCovered(int x, int y, int width, int height)
{
    return x < 4 * BlockCountAlong(width) && y < 4 * BlockCountAlong(height);
}

// What a decoder into the format should leave: the RGBA8888 decode packed
// into the format where a block covers the pixel, untouched elsewhere.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& rgba, PixelFormat format, int width, int height)
{
    const size_t pixelBytes = size_t(GetPixelFormatInfo(format).bytesPerPixel);
    std::vector<uint8_t> packed(size_t(width) * size_t(height) * pixelBytes, kUntouched);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const size_t pixel = size_t(y) * size_t(width) + size_t(x);
            if (IsCovered(x, y, width, height))
                GetRowConverterFromRGBA8888(format)(&rgba[pixel * 4], &packed[pixel * pixelBytes], 1);
        }
    }
    return packed;
}

void CheckDecoders(const FormatDecoder* decoders, size_t count, const std::vector<uint8_t>& blocks, int width,
                   int height)
{
    const std::vector<uint8_t> rgba = Decode(decoders[0].decode, blocks, PixelFormat::RGBA8888, width, height);
    FUZZ_CHECK(Packed(rgba, PixelFormat::RGBA8888, width, height) == rgba);
    for (size_t i = 1; i < count; ++i)
    {
        const PixelFormat format = decoders[i].format;
        FUZZ_CHECK(Decode(decoders[i].decode, blocks, format, width, height) == Packed(rgba, format, width, height));
    }
}

// The channel formats: red from the first channel, green from the second
// (or 0), blue and alpha 0, stored blue, green, red, alpha.
void CheckChannelDecoder(const std::vector<uint8_t>& blocks, int width, int height, bool twoChannels)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, kUntouched);
    DecodeChannelBlocksToBGRA8888(blocks.data(), pixels.data(), width, height, twoChannels);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* bgra = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            if (IsCovered(x, y, width, height))
                FUZZ_CHECK(bgra[0] == 0 && bgra[3] == 0 && (twoChannels || bgra[1] == 0));
            else
                FUZZ_CHECK(bgra[0] == kUntouched && bgra[1] == kUntouched && bgra[2] == kUntouched &&
                           bgra[3] == kUntouched);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size < 3)
        return 0;
    const int kind = data[0] % 4;
    const int width = 1 + data[1] % kMaxSide;
    const int height = 1 + data[2] % kMaxSide;
    data += 3;
    size -= 3;
    switch (kind)
    {
    case 0:
        CheckDecoders(kDXT1Decoders, sizeof(kDXT1Decoders) / sizeof(kDXT1Decoders[0]),
                      ExactBlocks(data, size, width, height, 8), width, height);
        break;
    case 1:
        CheckDecoders(kDXT5Decoders, sizeof(kDXT5Decoders) / sizeof(kDXT5Decoders[0]),
                      ExactBlocks(data, size, width, height, 16), width, height);
        break;
    case 2:
        CheckChannelDecoder(ExactBlocks(data, size, width, height, 8), width, height, false);
        break;
    default:
        CheckChannelDecoder(ExactBlocks(data, size, width, height, 16), width, height, true);
        break;
    }
    return 0;
}
