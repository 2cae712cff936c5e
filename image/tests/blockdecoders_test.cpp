/*
 * Builds small compressed blocks by hand, decodes them and compares the pixels with values worked
 * out from the block layout. Colour blocks and value blocks come from separate helpers, and
 * joining one of each gives a DXT5 block. Most tests give every pixel the same index, so the
 * result does not depend on pixel order; others vary the indices or the blocks to check placement.
 * Further tests cover the packing of each destination format and sizes that are not multiples of
 * 4.
 */
#include "image/blockdecoders.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <array>
#include <vector>

#include "image/pixelformat.h"

namespace {

using Pixel = std::array<int, 4>;

// Every pixel of a colour block takes the same 2-bit index.
std::vector<uint8_t> ColourBlock(uint16_t colour0, uint16_t colour1, int index)
{
    // Four 2-bit indices share a byte, so index 2 gives 0xAA. The index must be 0 to 3, or it
    // spills into its neighbours.
    const uint8_t row = static_cast<uint8_t>(index | (index << 2) | (index << 4) | (index << 6));
    // Both colours are stored low byte first: 0xF800 becomes 00 F8. Four index bytes follow, one
    // per pixel row, 8 bytes in all.
    return {static_cast<uint8_t>(colour0), static_cast<uint8_t>(colour0 >> 8), static_cast<uint8_t>(colour1),
            static_cast<uint8_t>(colour1 >> 8), row, row, row, row};
}

// A value block whose pixel p takes index indices[p].
std::vector<uint8_t> ValueBlock(uint8_t value0, uint8_t value1, const int (&indices)[16])
{
    // The two end values come first, then two groups of 3 bytes, each holding eight 3-bit indices
    // with the lowest pixel in the lowest bits. Indices 0 to 7 in order give 0xFAC688, stored as
    // 88 C6 FA. Groups do not line up with single rows: each covers two rows of four pixels.
    std::vector<uint8_t> block = {value0, value1};
    for (int group = 0; group < 2; ++group)
    {
        uint32_t bits = 0;
        for (int pixel = 0; pixel < 8; ++pixel)
            bits |= static_cast<uint32_t>(indices[group * 8 + pixel]) << (3 * pixel);
        block.push_back(static_cast<uint8_t>(bits));
        block.push_back(static_cast<uint8_t>(bits >> 8));
        block.push_back(static_cast<uint8_t>(bits >> 16));
    }
    return block;
}

std::vector<uint8_t> ValueBlockOfIndex(uint8_t value0, uint8_t value1, int index)
{
    int indices[16];
    for (int& i : indices)
        i = index;
    return ValueBlock(value0, value1, indices);
}

// Takes the first vector by value so it can be extended and returned. For DXT5 the value block
// must be the first argument and the colour block the second.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Pixel RGBAAt(const std::vector<uint8_t>& image, int width, int x, int y)
{
    // Returns the bytes in memory order whatever the format, so for BGRA output the first element
    // is blue. Only 4-byte pixels can be read this way.
    const uint8_t* p = &image[(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Pixel DecodeOnePixelDXT1(const std::vector<uint8_t>& block)
{
    std::vector<uint8_t> out(4 * 4 * 4);
    DecodeDXT1ToRGBA8888(block.data(), out.data(), 4, 4);
    // Any pixel would do, since ColourBlock gives them all the same index.
    return RGBAAt(out, 4, 1, 2);
}

TEST(DXT1Decoding, EndColoursAndBlends)
{
    struct Case
    {
        uint16_t colour0, colour1;
        int index;
        Pixel expected;
    };
    // With colour 0 above colour 1, indices 2 and 3 blend by thirds: 2 * 255 / 3 = 170 and 255 / 3
    // = 85. Otherwise index 2 is the truncated mean, 255 / 2 = 127, and index 3 is transparent;
    // equal colours fall in this mode too. For 0x8410, red 16 widens to 128 + 4 = 132 and green 32
    // to 128 + 2 = 130.
    const Case cases[] = {
        {0xFFFF, 0x0000, 0, {255, 255, 255, 255}},
        {0xFFFF, 0x0000, 1, {0, 0, 0, 255}},
        {0xFFFF, 0x0000, 2, {170, 170, 170, 255}},
        {0xFFFF, 0x0000, 3, {85, 85, 85, 255}},
        // Colour 0 not above colour 1: three colours and transparent cyan.
        {0x0000, 0xFFFF, 2, {127, 127, 127, 255}},
        {0x0000, 0xFFFF, 3, {0, 255, 255, 0}},
        {0xF800, 0xF800, 2, {255, 0, 0, 255}},
        {0xF800, 0xF800, 3, {0, 255, 255, 0}},
        // 5- and 6-bit channels repeat their top bits.
        {0x8410, 0x0000, 0, {132, 130, 132, 255}},
        {0x001F, 0x07E0, 1, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour0 << " " << c.colour1 << " index " << c.index);
        EXPECT_EQ(DecodeOnePixelDXT1(ColourBlock(c.colour0, c.colour1, c.index)), c.expected);
    }
}

TEST(DXT1Decoding, IndexBitsPlacePixelsInRowOrder)
{
    // Row y takes index byte 4 + y, pixel x bits 2x and 2x + 1: indices 0, 1, 2, 3
    // across the first row, 3, 2, 1, 0 across the second.
    std::vector<uint8_t> block = ColourBlock(0xFFFF, 0x0000, 0);
    // 0xE4 is 11 10 01 00 in binary, read from the low end as 0, 1, 2, 3; 0x1B is the same pairs
    // reversed.
    block[4] = 0xE4;
    block[5] = 0x1B;
    std::vector<uint8_t> out(64);
    DecodeDXT1ToRGBA8888(block.data(), out.data(), 4, 4);
    // Red for indices 0 to 3 between white and black: the two ends, then the two blends.
    const int firstRow[] = {255, 0, 170, 85};
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(RGBAAt(out, 4, x, 0)[0], firstRow[x]) << x;
        EXPECT_EQ(RGBAAt(out, 4, x, 1)[0], firstRow[3 - x]) << x;
        // Row 2 still has index 0, so changing bytes 4 and 5 must not affect it.
        EXPECT_EQ(RGBAAt(out, 4, x, 2)[0], 255) << x;
    }
}

TEST(DXT1Decoding, PacksEveryDestinationFormat)
{
    // Index 3 of a three-colour block is transparent cyan (0, 255, 255, 0).
    const std::vector<uint8_t> cyan = ColourBlock(0xF800, 0xF800, 3);
    // Sized for the 4-byte formats; the 3-byte ones fill only the first 48 bytes.
    std::vector<uint8_t> out(4 * 4 * 4, 0xAA);

    DecodeDXT1ToBGRA8888(cyan.data(), out.data(), 4, 4);
    EXPECT_EQ(RGBAAt(out, 4, 3, 3), (Pixel{255, 255, 0, 0}));
    DecodeDXT1ToRGB888(cyan.data(), out.data(), 4, 4);
    // Byte 45 is 15 * 3, the start of the last pixel. The fourth element is a fixed 0 on both
    // sides, there only to reuse Pixel for three bytes.
    EXPECT_EQ((Pixel{out[45], out[46], out[47], 0}), (Pixel{0, 255, 255, 0}));
    DecodeDXT1ToBGR888(cyan.data(), out.data(), 4, 4);
    EXPECT_EQ((Pixel{out[0], out[1], out[2], 0}), (Pixel{255, 255, 0, 0}));

    struct WordCase
    {
        void (*decode)(const void*, void*, int, int);
        uint16_t cyanWord;
        uint16_t redWord;
    };
    // Red sits above green and green above blue in each word. Cyan in 565 is 63 << 5 | 31 =
    // 0x07FF; opaque red in 5551 is 0x8000 | 31 << 10 = 0xFC00.
    const WordCase words[] = {
        {DecodeDXT1ToBGR565, 0x07FF, 0xF800},    // (0, 63, 31)
        {DecodeDXT1ToBGRA5551, 0x03FF, 0xFC00},  // alpha bit 0 and 1
        {DecodeDXT1ToBGRA4444, 0x00FF, 0xFF00},  // alpha nibble 0 and 15
    };
    const std::vector<uint8_t> red = ColourBlock(0xF800, 0x0000, 0);
    for (const WordCase& c : words)
    {
        std::vector<uint16_t> packed(16, 0xAAAA);
        c.decode(cyan.data(), packed.data(), 4, 4);
        // Checks the last pixel for cyan and the first for red, so both ends of the 16 words are
        // seen to be written.
        EXPECT_EQ(packed[15], c.cyanWord);
        c.decode(red.data(), packed.data(), 4, 4);
        EXPECT_EQ(packed[0], c.redWord);
    }
}

TEST(DXT5Decoding, AlphaValueTables)
{
    int indices[16];
    // Runs through all eight indices twice, once in each 3-byte group of the value block.
    for (int p = 0; p < 16; ++p)
        indices[p] = p % 8;
    struct Case
    {
        uint8_t value0, value1;
        int table[8];
    };
    // When value 0 is greater, six blends by sevenths follow the ends: 6 * 255 / 7 = 218 down to
    // 255 / 7 = 36. Otherwise there are four blends by fifths, 255 / 5 = 51 and up, and indices 6
    // and 7 are fixed at 0 and 255. Equal values use the second form.
    const Case cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {200, 200, {200, 200, 200, 200, 200, 200, 0, 255}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> block = Concat(ValueBlock(c.value0, c.value1, indices), ColourBlock(0xFFFF, 0, 0));
        std::vector<uint8_t> out(64);
        DecodeDXT5ToRGBA8888(block.data(), out.data(), 4, 4);
        for (int p = 0; p < 16; ++p)
        {
            EXPECT_EQ(out[p * 4 + 3], c.table[p % 8]) << int(c.value0) << "," << int(c.value1) << " pixel " << p;
            // The colour half is plain white, so alpha indices must not leak into it.
            EXPECT_EQ(out[p * 4 + 0], 255);
        }
    }
}

TEST(DXT5Decoding, AlphaGoesIntoTheTopBitsOfEachFormat)
{
    // Alpha 128 everywhere; the colour half is in three-colour mode, index 3.
    const std::vector<uint8_t> block = Concat(ValueBlockOfIndex(128, 128, 0), ColourBlock(0x0000, 0x0000, 3));

    // Index 3 alone would give alpha 0, but in DXT5 alpha comes from the value block, so cyan
    // arrives with 128.
    std::vector<uint8_t> bytes(64);
    DecodeDXT5ToRGBA8888(block.data(), bytes.data(), 4, 4);
    EXPECT_EQ(RGBAAt(bytes, 4, 2, 2), (Pixel{0, 255, 255, 128}));
    DecodeDXT5ToBGRA8888(block.data(), bytes.data(), 4, 4);
    EXPECT_EQ(RGBAAt(bytes, 4, 2, 2), (Pixel{255, 255, 0, 128}));

    std::vector<uint16_t> words(16);
    DecodeDXT5ToBGRA4444(block.data(), words.data(), 4, 4);
    // Alpha keeps only its top bits: 128 >> 4 = 8 gives 0x80FF here, and 128 >> 7 = 1 gives 0x83FF
    // in 5551. The 565 word has no alpha.
    EXPECT_EQ(words[5], 0x80FF);
    DecodeDXT5ToBGRA5551(block.data(), words.data(), 4, 4);
    EXPECT_EQ(words[5], 0x83FF);
    DecodeDXT5ToBGR565(block.data(), words.data(), 4, 4);
    EXPECT_EQ(words[5], 0x07FF);

    DecodeDXT5ToRGB888(block.data(), bytes.data(), 4, 4);
    EXPECT_EQ((Pixel{bytes[0], bytes[1], bytes[2], 0}), (Pixel{0, 255, 255, 0}));
    DecodeDXT5ToBGR888(block.data(), bytes.data(), 4, 4);
    EXPECT_EQ((Pixel{bytes[0], bytes[1], bytes[2], 0}), (Pixel{255, 255, 0, 0}));
}

TEST(BlockDecoding, BlocksLandInTheirQuadrants)
{
    // 8 x 8 DXT1: white, black / red, blue, stored row of blocks after row.
    const std::vector<uint8_t> blocks = Concat(Concat(ColourBlock(0xFFFF, 0, 0), ColourBlock(0xFFFF, 0, 1)),
                                               Concat(ColourBlock(0xF800, 0, 0), ColourBlock(0x001F, 0, 0)));
    // Four blocks of 8 bytes: the hand-built data must be exactly what the size function expects
    // for 8 x 8.
    ASSERT_EQ(static_cast<int>(blocks.size()), GetImageMemorySize(8, 8, 1, PixelFormat::DXT1, false));
    std::vector<uint8_t> out(8 * 8 * 4);
    DecodeDXT1ToRGBA8888(blocks.data(), out.data(), 8, 8);
    // One pixel from each block, some right at a seam: (3, 3) ends the first block and (4, 0)
    // starts the second.
    EXPECT_EQ(RGBAAt(out, 8, 3, 3), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(RGBAAt(out, 8, 4, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(RGBAAt(out, 8, 0, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(RGBAAt(out, 8, 7, 7), (Pixel{0, 0, 255, 255}));
}

// Small and odd sizes read only the blocks the image's size accounts for and
// write only pixels inside the image. The source buffers are exactly the
// image's memory size, so a read past them shows under the address checker.
TEST(BlockDecoding, SmallAndOddSizesStayInsideBothImages)
{
    struct Case
    {
        int width, height;
        int writtenWidth, writtenHeight;
    };
    // A side below 4 still counts as one block, cut to the image; a larger side is rounded down to
    // whole blocks. So 6 x 9 has one block across and two down, and only 4 x 8 pixels are written.
    const Case cases[] = {
        {2, 2, 2, 2}, {1, 1, 1, 1}, {3, 8, 3, 8}, {8, 1, 8, 1}, {2, 6, 2, 4}, {6, 2, 4, 2}, {6, 9, 4, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT5, PixelFormat::ATI1N, PixelFormat::ATI2N})
        {
            const int size = GetImageMemorySize(c.width, c.height, 1, format, false);
            std::vector<uint8_t> blocks(size);
            // Varied bytes, chosen so that each decoded pixel differs from the 0xEE fill in at
            // least one byte.
            for (int i = 0; i < size; ++i)
                blocks[i] = static_cast<uint8_t>(i * 7 + 1);
            // Guard pixels after the image catch writes past its end.
            const int pixels = c.width * c.height;
            std::vector<uint8_t> out((pixels + 4) * 4, 0xEE);
            // All decoders used here write 4-byte pixels, so the checks below can share RGBAAt.
            if (format == PixelFormat::DXT1)
                DecodeDXT1ToRGBA8888(blocks.data(), out.data(), c.width, c.height);
            else if (format == PixelFormat::DXT5)
                DecodeDXT5ToBGRA8888(blocks.data(), out.data(), c.width, c.height);
            else
                DecodeChannelBlocksToBGRA8888(blocks.data(), out.data(), c.width, c.height,
                                              format == PixelFormat::ATI1N);
            for (int y = 0; y < c.height; ++y)
            {
                for (int x = 0; x < c.width; ++x)
                {
                    const bool written = x < c.writtenWidth && y < c.writtenHeight;
                    const Pixel untouched = {0xEE, 0xEE, 0xEE, 0xEE};
                    if (written)
                        EXPECT_NE(RGBAAt(out, c.width, x, y), untouched) << x << "," << y;
                    else
                        EXPECT_EQ(RGBAAt(out, c.width, x, y), untouched) << x << "," << y;
                }
            }
            // The 16 guard bytes must keep their fill. ASSERT ends the whole test at the first
            // stray write instead of reporting each byte.
            for (size_t i = pixels * 4; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xEE) << "written past the image";
        }
    }
}

TEST(ChannelBlockDecoding, OneAndTwoChannels)
{
    // Here ATI1N is the two-channel format with 16 bytes per block and ATI2N the one-channel
    // format with 8. The decoder's last argument has to agree with this.
    ASSERT_EQ(GetImageMemorySize(4, 4, 1, PixelFormat::ATI1N, false), 16);
    ASSERT_EQ(GetImageMemorySize(4, 4, 1, PixelFormat::ATI2N, false), 8);

    // The two-channel format: red from bytes 0-7, green from bytes 8-15.
    const std::vector<uint8_t> twoChannels = Concat(ValueBlockOfIndex(200, 10, 0), ValueBlockOfIndex(255, 0, 2));
    std::vector<uint8_t> out(64, 0xEE);
    // In BGRA order: blue 0, green 218 from index 2 between 255 and 0, red 200 from index 0, alpha
    // 0. The 0xEE fill shows that blue and alpha are really written as 0.
    DecodeChannelBlocksToBGRA8888(twoChannels.data(), out.data(), 4, 4, true);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(RGBAAt(out, 4, p % 4, p / 4), (Pixel{0, 218, 200, 0})) << p;

    // The one-channel format leaves green 0.
    const std::vector<uint8_t> oneChannel = ValueBlockOfIndex(0, 255, 3);
    // Index 3 between 0 and 255 is 2 * 255 / 5 = 102. The buffer still holds the earlier result,
    // so green has to be cleared from 218 to 0.
    DecodeChannelBlocksToBGRA8888(oneChannel.data(), out.data(), 4, 4, false);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(RGBAAt(out, 4, p % 4, p / 4), (Pixel{0, 0, 102, 0})) << p;
}

}  // namespace
