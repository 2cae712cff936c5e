/*
 * Expands 4x4 compressed blocks into tightly packed rows of ordinary pixels. Each public function
 * fixes a block layout and a destination format, and all of them end in DecodeBlocks, which walks
 * the blocks left to right and top to bottom. A block decoder unpacks one block into an RGBA8888
 * scratch block, and a row converter then packs the rows of it that lie inside the image. Nothing
 * is kept between calls. No buffer sizes are passed, so the caller must supply whole blocks even
 * at the edges and room for height rows of width pixels.
 */
#include "image/blockdecoders.h"

#include <stddef.h>
#include <stdint.h>

#include "image/pixelconvert.h"
#include "image/pixelformat.h"

namespace {

constexpr int BLOCK_EDGE = 4;
constexpr int BLOCK_PIXELS = BLOCK_EDGE * BLOCK_EDGE;
constexpr int COLOUR_BLOCK_BYTES = 8;
constexpr int VALUE_BLOCK_BYTES = 8;

// One decoded block as RGBA8888 pixels, row after row. Decoding keeps all its
// state here, on the caller's stack.
struct DecodedBlock
{
    // One scratch block serves a whole image, so a decoder must set all four channels of all 16
    // pixels, or values from the block before would show through.
    uint8_t pixels[BLOCK_PIXELS * 4];

    uint8_t* Pixel(int index) { return pixels + index * 4; }
};

// Joining the bytes by hand gives the same result on any host byte order and needs no alignment.
uint16_t ReadLittleEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

void SetColour(uint8_t* rgba, int r, int g, int b, int a)
{
    rgba[0] = static_cast<uint8_t>(r);
    rgba[1] = static_cast<uint8_t>(g);
    rgba[2] = static_cast<uint8_t>(b);
    rgba[3] = static_cast<uint8_t>(a);
}

// Colour block: two BGR565 end colours, then one index byte per pixel row
// with pixel x in bits 2x and 2x + 1.
void DecodeColourBlock(const uint8_t* block, DecodedBlock& out)
{
    const uint16_t packed0 = ReadLittleEndian16(block);
    const uint16_t packed1 = ReadLittleEndian16(block + 2);
    // The end colours are two BGR565 words, widened as any BGR565 pixel is.
    uint8_t palette[4][4];
    // Fills entries 0 and 1 in one call, as they lie next to each other. Their alpha comes from
    // the converter too, since nothing below sets it.
    GetRowConverterToRGBA8888(PixelFormat::BGR565)(block, palette, 2);
    const uint8_t* c0 = palette[0];
    const uint8_t* c1 = palette[1];
    // The order of the two packed words is itself the mode switch, so the raw words are compared
    // and not the widened colours. Equal words select the three-colour mode.
    if (packed0 > packed1)
    {
        for (int channel = 0; channel < 3; ++channel)
        {
            // Mixes at one third and two thirds, rounded down: channel ends 255 and 0 give 170 and
            // 85.
            palette[2][channel] = static_cast<uint8_t>((2 * c0[channel] + c1[channel]) / 3);
            palette[3][channel] = static_cast<uint8_t>((c0[channel] + 2 * c1[channel]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        // Three colours and a transparent fourth, whose colour is cyan.
        for (int channel = 0; channel < 3; ++channel)
            palette[2][channel] = static_cast<uint8_t>((c0[channel] + c1[channel]) / 2);
        palette[2][3] = 255;
        SetColour(palette[3], 0, 255, 255, 0);
    }
    for (int y = 0; y < BLOCK_EDGE; ++y)
    {
        const uint8_t indices = block[4 + y];
        for (int x = 0; x < BLOCK_EDGE; ++x)
        {
            // Index byte 0xE4 is 11 10 01 00 in binary, so pixels 0 to 3 of the row take palette
            // entries 0, 1, 2 and 3.
            const uint8_t* colour = palette[(indices >> (2 * x)) & 3];
            uint8_t* pixel = out.Pixel(y * BLOCK_EDGE + x);
            for (int channel = 0; channel < 4; ++channel)
                pixel[channel] = colour[channel];
        }
    }
}

// Value block: two end values, then 3-bit indices for pixels 0-7 in bytes 2-4
// and 8-15 in bytes 5-7, each group a little-endian 24-bit number.
void DecodeValueBlock(const uint8_t* block, uint8_t values[BLOCK_PIXELS])
{
    const int a = block[0];
    const int b = block[1];
    // Entries 0 and 1 are the end values themselves; the branches below fill the other six.
    int table[8] = {a, b};
    if (a > b)
    {
        // Six steps from a towards b: with a = 210 and b = 0, entries 2 to 7 are 180, 150, 120,
        // 90, 60 and 30.
        for (int step = 1; step <= 6; ++step)
            table[step + 1] = ((7 - step) * a + step * b) / 7;
    }
    else
    {
        // Four steps only, leaving two entries for the extremes 0 and 255: with a = 0 and b = 100,
        // entries 2 to 5 are 20, 40, 60 and 80. Equal ends come here as well.
        for (int step = 1; step <= 4; ++step)
            table[step + 1] = ((5 - step) * a + step * b) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    for (int group = 0; group < 2; ++group)
    {
        const uint8_t* bytes = block + 2 + 3 * group;
        // Some indices straddle two bytes (pixel 2 uses bits 6 to 8), so the three bytes are
        // joined before shifting. Bytes 88 C6 FA make 0xFAC688, which gives pixels 0 to 7 the
        // indices 0 to 7.
        const uint32_t bits = bytes[0] | (bytes[1] << 8) | (static_cast<uint32_t>(bytes[2]) << 16);
        for (int pixel = 0; pixel < 8; ++pixel)
            values[group * 8 + pixel] = static_cast<uint8_t>(table[(bits >> (3 * pixel)) & 7]);
    }
}

void DecodeDXT1Block(const uint8_t* block, DecodedBlock& out) { DecodeColourBlock(block, out); }

void DecodeDXT5Block(const uint8_t* block, DecodedBlock& out)
{
    // The alpha values come first in the block and the colours after them. Colours must be decoded
    // first, because that step also writes an alpha, which the loop below replaces.
    DecodeColourBlock(block + VALUE_BLOCK_BYTES, out);
    uint8_t alpha[BLOCK_PIXELS];
    DecodeValueBlock(block, alpha);
    for (int pixel = 0; pixel < BLOCK_PIXELS; ++pixel)
        out.Pixel(pixel)[3] = alpha[pixel];
}

void DecodeOneChannelBlock(const uint8_t* block, DecodedBlock& out)
{
    uint8_t red[BLOCK_PIXELS];
    DecodeValueBlock(block, red);
    // Green, blue and alpha are all 0, so these pixels count as fully transparent to anything that
    // honours alpha.
    for (int pixel = 0; pixel < BLOCK_PIXELS; ++pixel)
        SetColour(out.Pixel(pixel), red[pixel], 0, 0, 0);
}

void DecodeTwoChannelBlock(const uint8_t* block, DecodedBlock& out)
{
    uint8_t red[BLOCK_PIXELS];
    uint8_t green[BLOCK_PIXELS];
    DecodeValueBlock(block, red);
    // The second value block has the same layout as the first and carries green; blue and alpha
    // stay 0.
    DecodeValueBlock(block + VALUE_BLOCK_BYTES, green);
    for (int pixel = 0; pixel < BLOCK_PIXELS; ++pixel)
        SetColour(out.Pixel(pixel), red[pixel], green[pixel], 0, 0);
}

using BlockDecoder = void (*)(const uint8_t* block, DecodedBlock& out);

// Decodes every stored block and packs the part of it that lies inside the
// image into the destination format, one block row at a time.
void DecodeBlocks(const void* blocks, void* destination, int width, int height, int blockBytes,
                  BlockDecoder decodeBlock, PixelFormat destinationFormat)
{
    if (width < 1 || height < 1)
        return;
    const PixelRowConverter pack = GetRowConverterFromRGBA8888(destinationFormat);
    const size_t bytesPerPixel = GetPixelFormatInfo(destinationFormat).bytesPerPixel;
    // Offsets are worked out in size_t, since a picture of 40000 x 40000 pixels at 4 bytes each is
    // beyond the int range.
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    const int blocksAcross = BlockCountAlong(width);
    const int blocksDown = BlockCountAlong(height);
    const uint8_t* block = static_cast<const uint8_t*>(blocks);
    uint8_t* out = static_cast<uint8_t*>(destination);
    DecodedBlock decoded;
    for (int blockY = 0; blockY < blocksDown; ++blockY)
    {
        const int top = blockY * BLOCK_EDGE;
        // At a height of 10 the block row starting at 8 has only 2 rows inside the image.
        const int visibleRows = height - top < BLOCK_EDGE ? height - top : BLOCK_EDGE;
        // The block pointer runs on across the end of a block row, so the stored rows of blocks
        // must follow each other without padding.
        for (int blockX = 0; blockX < blocksAcross; ++blockX, block += blockBytes)
        {
            const int left = blockX * BLOCK_EDGE;
            const int visibleColumns = width - left < BLOCK_EDGE ? width - left : BLOCK_EDGE;
            // Even a 1 x 1 image reads a complete block here.
            decodeBlock(block, decoded);
            for (int y = 0; y < visibleRows; ++y)
            {
                // For a width of 10 at 3 bytes a pixel, row 6 and column 4 start at 6 * 30 + 4 * 3
                // = 192.
                uint8_t* row = out + static_cast<size_t>(top + y) * rowBytes + static_cast<size_t>(left) * bytesPerPixel;
                // Passing the visible count keeps the last block of a row from spilling into the
                // next row or past the end of the destination.
                pack(decoded.Pixel(y * BLOCK_EDGE), row, visibleColumns);
            }
        }
    }
}

void DecodeDXT1(const void* blocks, void* destination, int width, int height, PixelFormat format)
{
    // The block size is the step between blocks and has to match what the decoder reads: 8 bytes
    // here, 16 for DXT5.
    DecodeBlocks(blocks, destination, width, height, COLOUR_BLOCK_BYTES, DecodeDXT1Block, format);
}

void DecodeDXT5(const void* blocks, void* destination, int width, int height, PixelFormat format)
{
    DecodeBlocks(blocks, destination, width, height, VALUE_BLOCK_BYTES + COLOUR_BLOCK_BYTES, DecodeDXT5Block,
                 format);
}

}  // namespace

// A 5 x 5 image reads four blocks, 32 bytes, and writes 100 bytes.
void DecodeDXT1ToRGBA8888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT1(blocks, destination, width, height, PixelFormat::RGBA8888);
}

void DecodeDXT1ToBGRA8888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT1(blocks, destination, width, height, PixelFormat::BGRA8888);
}

// Rows are not padded to a multiple of four bytes: a width of 5 gives rows of 15 bytes.
void DecodeDXT1ToRGB888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT1(blocks, destination, width, height, PixelFormat::RGB888);
}

void DecodeDXT1ToBGR888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT1(blocks, destination, width, height, PixelFormat::BGR888);
}

void DecodeDXT1ToBGR565(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT1(blocks, destination, width, height, PixelFormat::BGR565);
}

void DecodeDXT1ToBGRA5551(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT1(blocks, destination, width, height, PixelFormat::BGRA5551);
}

void DecodeDXT1ToBGRA4444(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT1(blocks, destination, width, height, PixelFormat::BGRA4444);
}

// The same 5 x 5 image takes 64 bytes of DXT5 blocks, twice as many as DXT1.
void DecodeDXT5ToRGBA8888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT5(blocks, destination, width, height, PixelFormat::RGBA8888);
}

void DecodeDXT5ToBGRA8888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT5(blocks, destination, width, height, PixelFormat::BGRA8888);
}

void DecodeDXT5ToRGB888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT5(blocks, destination, width, height, PixelFormat::RGB888);
}

void DecodeDXT5ToBGR888(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT5(blocks, destination, width, height, PixelFormat::BGR888);
}

void DecodeDXT5ToBGR565(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT5(blocks, destination, width, height, PixelFormat::BGR565);
}

void DecodeDXT5ToBGRA5551(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT5(blocks, destination, width, height, PixelFormat::BGRA5551);
}

void DecodeDXT5ToBGRA4444(const void* blocks, void* destination, int width, int height)
{
    DecodeDXT5(blocks, destination, width, height, PixelFormat::BGRA4444);
}

void DecodeChannelBlocksToBGRA8888(const void* blocks, void* destination, int width, int height, bool twoChannels)
{
    // The flag selects the decoder and the block size together; a mismatch would make every block
    // after the first start at the wrong byte.
    if (twoChannels)
        DecodeBlocks(blocks, destination, width, height, 2 * VALUE_BLOCK_BYTES, DecodeTwoChannelBlock,
                     PixelFormat::BGRA8888);
    else
        DecodeBlocks(blocks, destination, width, height, VALUE_BLOCK_BYTES, DecodeOneChannelBlock,
                     PixelFormat::BGRA8888);
}
