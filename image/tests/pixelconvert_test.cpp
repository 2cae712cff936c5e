/*
 * Runs ConvertPixelFormat, the half-float helpers and the RGBM grid functions on small images and
 * compares the results with known values. Input comes from Pattern where varied bytes are enough
 * and from BytesOf where exact words or floats matter; ConvertPixel and ConvertDirect wrap one
 * conversion and return its output, and ValueAt reads typed values from it. Many outputs are
 * prefilled with a marker such as 0xCD or 0xEE, so a byte that should stay untouched can be
 * checked. Words and floats are stored in the machine's own order, so expectations given as single
 * bytes rely on a little-endian host.
 */
#include "image/pixelconvert.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <vector>

#include "image/soacontainer.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* NameOf(PixelFormat format) { return GetPixelFormatInfo(format).name; }

Bytes Pattern(size_t size)
{
    // Since 37 is odd, each run of 256 bytes holds every value once, and the second term shifts
    // the next run so that it differs: byte 0 is 5, byte 1 is 42 and byte 256 is 16. A pixel taken
    // from the wrong place is thus likely to show.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + (i >> 8) * 11 + 5);
    return bytes;
}

// Lays the values end to end with no padding between them; T must be a type that can be copied
// byte by byte.
template <typename T>
Bytes BytesOf(std::initializer_list<T> values)
{
    Bytes bytes(values.size() * sizeof(T));
    memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// The index counts values of type T, not bytes: index 5 of floats starts at byte 20. The copy
// avoids reading through a pointer that may not be aligned.
template <typename T>
T ValueAt(const Bytes& bytes, size_t index)
{
    T value;
    memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
    return value;
}

// Converts one pixel into a destination prefilled with 0xCD.
Bytes ConvertPixel(const Bytes& pixel, PixelFormat from, PixelFormat to, bool* ok = nullptr)
{
    // Sixteen bytes hold the widest pixel used, four floats. The result is cut to the target's
    // pixel size before it is returned, so a skipped byte inside the pixel still reads 0xCD.
    Bytes out(16, 0xCD);
    const bool converted = ConvertPixelFormat(pixel.data(), from, out.data(), to, 1, 1, 0, 0);
    if (ok)
        *ok = converted;
    else
        EXPECT_TRUE(converted) << NameOf(from) << " to " << NameOf(to);
    out.resize(GetPixelFormatInfo(to).bytesPerPixel);
    return out;
}

TEST(ConvertPixelFormat, ScreenshotPathKeepsTheFirstThreeBytes)
{
    // A row of 555 RGB pixels takes 1665 bytes, not a multiple of four, so any hidden row padding
    // would shift all the later rows. The strides of 0 stand for tightly packed rows.
    const int width = 555, height = 312;
    const Bytes source = Pattern(width * height * 4);
    Bytes destination(width * height * 3);
    ASSERT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::RGBA8888, destination.data(), PixelFormat::RGB888, width,
                                   height, 0, 0));
    // ASSERT stops at the first wrong pixel; with 173160 pixels, EXPECT could bury it under
    // failures.
    for (int i = 0; i < width * height; ++i)
    {
        ASSERT_EQ(destination[i * 3 + 0], source[i * 4 + 0]) << i;
        ASSERT_EQ(destination[i * 3 + 1], source[i * 4 + 1]) << i;
        ASSERT_EQ(destination[i * 3 + 2], source[i * 4 + 2]) << i;
    }
}

// Most sources without alpha come out opaque, but A8 repeats its byte in all four channels and
// UV88 gives zero for blue and alpha. In the bluescreen formats, pure blue alone becomes
// transparent black; a blue of 254 is an ordinary opaque colour.
TEST(ConvertPixelFormat, IntoRGBA8888)
{
    struct Case
    {
        PixelFormat format;
        Bytes pixel;
        Bytes rgba;
    };
    // Five and six bit channels widen by repeating their top bits: 0x8410 holds 16, 32 and 16,
    // which give 128 + 4 = 132, 128 + 2 = 130 and 132. Four bit channels are only shifted, so 15
    // becomes 240. For 16-bit channels, colour is divided by 16 and capped at 255 (4095 and 4096
    // both give 255), while alpha keeps its high byte, 0xAB of 0xAB12.
    const Case cases[] = {
        {PixelFormat::RGBA8888, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {PixelFormat::UVWQ8888, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {PixelFormat::UVLX8888, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {PixelFormat::ABGR8888, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {PixelFormat::RGB888, {1, 2, 3}, {1, 2, 3, 255}},
        {PixelFormat::BGR888, {1, 2, 3}, {3, 2, 1, 255}},
        {PixelFormat::I8, {9}, {9, 9, 9, 255}},
        {PixelFormat::IA88, {9, 7}, {9, 9, 9, 7}},
        {PixelFormat::A8, {9}, {9, 9, 9, 9}},
        {PixelFormat::RGB888_BLUESCREEN, {0, 0, 255}, {0, 0, 0, 0}},
        {PixelFormat::RGB888_BLUESCREEN, {0, 0, 254}, {0, 0, 254, 255}},
        {PixelFormat::BGR888_BLUESCREEN, {255, 0, 0}, {0, 0, 0, 0}},
        {PixelFormat::BGR888_BLUESCREEN, {255, 0, 1}, {1, 0, 255, 255}},
        {PixelFormat::ARGB8888, {1, 2, 3, 4}, {2, 3, 4, 1}},
        {PixelFormat::BGRA8888, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {PixelFormat::BGRX8888, {1, 2, 3, 4}, {3, 2, 1, 255}},
        {PixelFormat::BGR565, BytesOf<uint16_t>({0xFFFF}), {255, 255, 255, 255}},
        {PixelFormat::BGR565, BytesOf<uint16_t>({0x8410}), {132, 130, 132, 255}},
        {PixelFormat::BGRX5551, BytesOf<uint16_t>({0xFC00}), {255, 0, 0, 255}},
        {PixelFormat::BGRA5551, BytesOf<uint16_t>({0x7C00}), {255, 0, 0, 0}},
        {PixelFormat::BGRA5551, BytesOf<uint16_t>({0x801F}), {0, 0, 255, 255}},
        {PixelFormat::BGRA4444, BytesOf<uint16_t>({0xFFFF}), {240, 240, 240, 240}},
        {PixelFormat::BGRA4444, BytesOf<uint16_t>({0x1234}), {32, 48, 64, 16}},
        {PixelFormat::UV88, {5, 6}, {5, 6, 0, 0}},
        {PixelFormat::RGBA16161616, BytesOf<uint16_t>({4095, 4096, 16, 0xAB12}), {255, 255, 1, 0xAB}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertPixel(c.pixel, c.format, PixelFormat::RGBA8888), c.rgba) << NameOf(c.format);
}

TEST(ConvertPixelFormat, FromRGBA8888)
{
    // All four channels differ, so a swapped pair can't go unnoticed.
    const Bytes pixel = {200, 100, 50, 128};
    // The same colour with zero alpha; in the bluescreen formats it must turn into the blue key,
    // whatever its colour was.
    const Bytes transparent = {200, 100, 50, 0};
    struct Case
    {
        // A reference, so the two pixels above have to outlive the table.
        const Bytes& source;
        PixelFormat format;
        Bytes expected;
    };
    // Packing drops the low bits: 200, 100 and 50 become 25, 25 and 6 in 5-6-5 and 25, 12 and 6 in
    // 5-5-5. With four bits a channel, alpha 128 gives 8 and the colours C, 6 and 3, hence 0x8C63.
    // Floats are the byte times 1/255, written as a product because dividing could round
    // differently.
    const Case cases[] = {
        {pixel, PixelFormat::UVWQ8888, {200, 100, 50, 128}},
        {pixel, PixelFormat::ABGR8888, {128, 50, 100, 200}},
        {pixel, PixelFormat::RGB888, {200, 100, 50}},
        {pixel, PixelFormat::BGR888, {50, 100, 200}},
        {pixel, PixelFormat::I8, {124}},  // 59.8 + 58.7 + 5.7, truncated
        {pixel, PixelFormat::IA88, {124, 128}},
        {pixel, PixelFormat::A8, {128}},
        {pixel, PixelFormat::RGB888_BLUESCREEN, {200, 100, 50}},
        {transparent, PixelFormat::RGB888_BLUESCREEN, {0, 0, 255}},
        {pixel, PixelFormat::BGR888_BLUESCREEN, {50, 100, 200}},
        {transparent, PixelFormat::BGR888_BLUESCREEN, {255, 0, 0}},
        {pixel, PixelFormat::ARGB8888, {128, 200, 100, 50}},
        {pixel, PixelFormat::BGRA8888, {50, 100, 200, 128}},
        {pixel, PixelFormat::BGRX8888, {50, 100, 200, 0xCD}},  // fourth byte left as it was
        {pixel, PixelFormat::BGR565, BytesOf<uint16_t>({(25 << 11) | (25 << 5) | 6})},
        {pixel, PixelFormat::BGRX5551, BytesOf<uint16_t>({(25 << 10) | (12 << 5) | 6})},
        {pixel, PixelFormat::BGRA5551, BytesOf<uint16_t>({0x8000 | (25 << 10) | (12 << 5) | 6})},
        {pixel, PixelFormat::BGRA4444, BytesOf<uint16_t>({0x8C63})},
        {pixel, PixelFormat::UV88, {200, 100}},
        {pixel, PixelFormat::R32F, BytesOf<float>({200 * (1.0f / 255.0f)})},
        {pixel, PixelFormat::RG3232F, BytesOf<float>({200 * (1.0f / 255.0f), 100 * (1.0f / 255.0f)})},
        {pixel, PixelFormat::RGB323232F,
         BytesOf<float>({200 * (1.0f / 255.0f), 100 * (1.0f / 255.0f), 50 * (1.0f / 255.0f)})},
        {pixel, PixelFormat::RGBA32323232F,
         BytesOf<float>({200 * (1.0f / 255.0f), 100 * (1.0f / 255.0f), 50 * (1.0f / 255.0f), 128 * (1.0f / 255.0f)})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertPixel(c.source, PixelFormat::RGBA8888, c.format), c.expected) << NameOf(c.format);

    const Bytes halves = ConvertPixel({255, 0, 51, 128}, PixelFormat::RGBA8888, PixelFormat::RGBA16161616F);
    EXPECT_EQ(ValueAt<uint16_t>(halves, 0), 0x3C00);
    EXPECT_EQ(ValueAt<uint16_t>(halves, 1), 0x0000);
    // 51 / 255 is 0.2, which a half can't hold: it is 1.6 / 8, and the fraction 614.4 / 1024 is
    // cut to 614, giving 0.19995117.
    EXPECT_FLOAT_EQ(HalfToFloat(ValueAt<uint16_t>(halves, 2)), 0.19995117f);
    // Near 0.5 neighbouring halves are about 0.0005 apart, so the tolerance leaves room for the
    // cut.
    EXPECT_NEAR(HalfToFloat(ValueAt<uint16_t>(halves, 3)), 128 / 255.0f, 1e-3);
}

// Through the general road and back: the packed 16-bit formats widen by
// repeating or shifting their top bits, so narrowing again gives every word back.
TEST(ConvertPixelFormat, PackedWordsSurviveARoundTrip)
{
    const int width = 65536;  // one row, far wider than the scratch run
    Bytes words(width * 2);
    // Copies the low two bytes of the counter on a little-endian host, so every 16-bit word
    // appears once, at its own index.
    for (int i = 0; i < width; ++i)
        memcpy(&words[i * 2], &i, 2);
    Bytes rgba(width * 4);
    Bytes back(width * 2);
    for (PixelFormat format : {PixelFormat::BGR565, PixelFormat::BGRA5551, PixelFormat::BGRA4444})
    {
        ASSERT_TRUE(ConvertPixelFormat(words.data(), format, rgba.data(), PixelFormat::RGBA8888, width, 1, 0, 0));
        ASSERT_TRUE(ConvertPixelFormat(rgba.data(), PixelFormat::RGBA8888, back.data(), format, width, 1, 0, 0));
        EXPECT_EQ(back, words) << NameOf(format);
    }
    // BGRX5551 drops its top bit.
    ASSERT_TRUE(ConvertPixelFormat(words.data(), PixelFormat::BGRX5551, rgba.data(), PixelFormat::RGBA8888, width, 1, 0, 0));
    ASSERT_TRUE(ConvertPixelFormat(rgba.data(), PixelFormat::RGBA8888, back.data(), PixelFormat::BGRX5551, width, 1, 0, 0));
    // The top bit carries no data in this format and comes back as 0, so 0x8001 returns as 0x0001.
    for (int i = 0; i < width; ++i)
        ASSERT_EQ(ValueAt<uint16_t>(back, i), i & 0x7fff) << i;
}

TEST(ConvertPixelFormat, ByteOrdersSurviveARoundTrip)
{
    const int width = 300, height = 3;
    const Bytes source = Pattern(width * height * 4);
    // A trip there and back would also pass if both directions shared the same wrong order; the
    // one-way tables above fix the actual orders.
    for (PixelFormat format : {PixelFormat::ABGR8888, PixelFormat::ARGB8888, PixelFormat::BGRA8888, PixelFormat::UVWQ8888})
    {
        Bytes middle(width * height * 4);
        Bytes back(width * height * 4);
        ASSERT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::RGBA8888, middle.data(), format, width, height, 0, 0));
        ASSERT_TRUE(ConvertPixelFormat(middle.data(), format, back.data(), PixelFormat::RGBA8888, width, height, 0, 0));
        EXPECT_EQ(back, source) << NameOf(format);
    }
    // BGR888 to RGB888 meets in RGBA8888 and loses nothing.
    const Bytes bgr = Pattern(width * 3);
    Bytes rgb(width * 3);
    ASSERT_TRUE(ConvertPixelFormat(bgr.data(), PixelFormat::BGR888, rgb.data(), PixelFormat::RGB888, width, 1, 0, 0));
    // Each triple must come out reversed, with no trace of the alpha that the middle step adds.
    for (int i = 0; i < width; ++i)
        ASSERT_EQ((Bytes{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}), (Bytes{bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3]}));
}

TEST(ConvertPixelFormat, CopiesEqualFormatsAndBGRAIntoBGRX)
{
    const Bytes source = Pattern(4 * 3 * 4);
    Bytes destination(source.size());
    // The fourth byte is carried over as well, whereas a conversion from RGBA8888 leaves that byte
    // of BGRX8888 alone.
    ASSERT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::BGRA8888, destination.data(), PixelFormat::BGRX8888, 4, 3, 0, 0));
    EXPECT_EQ(destination, source);
    // Formats without row converters are still copied as they are.
    Bytes depth(source.size());
    ASSERT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::D24S8, depth.data(), PixelFormat::D24S8, 4, 3, 0, 0));
    EXPECT_EQ(depth, source);
}

TEST(ConvertPixelFormat, RowStridesPadAndFlip)
{
    // 3 x 2 RGB888 rows padded to 16 bytes, into BGRA8888 rows of 20 bytes.
    Bytes source(2 * 16, 0);
    // Row 0 holds 1 to 9 and row 1 holds 11 to 19; the other seven bytes of each row stay 0 and
    // must not turn up as pixels.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i)
            source[y * 16 + i] = static_cast<uint8_t>(10 * y + i + 1);
    // Three BGRA pixels take 12 of the 20 bytes in a row, so the last eight are padding and must
    // keep 0xEE.
    Bytes destination(2 * 20, 0xEE);
    ASSERT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::RGB888, destination.data(), PixelFormat::BGRA8888, 3, 2, 16, 20));
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 12), (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}));
    EXPECT_EQ(Bytes(destination.begin() + 12, destination.begin() + 20), Bytes(8, 0xEE));
    EXPECT_EQ(Bytes(destination.begin() + 20, destination.begin() + 24), (Bytes{13, 12, 11, 255}));

    // A negative destination stride writes the rows bottom up.
    Bytes flipped(2 * 3 * 4);
    // The pointer given is the start of the last row. Row 0 is written at byte 12 and the stride
    // of -12 then takes row 1 to byte 0; passing the start of the buffer would write in front of
    // it.
    ASSERT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::RGB888, flipped.data() + 12, PixelFormat::RGBA8888, 3, 2, 16, -12));
    EXPECT_EQ(Bytes(flipped.begin(), flipped.begin() + 4), (Bytes{11, 12, 13, 255}));
    EXPECT_EQ(Bytes(flipped.begin() + 12, flipped.begin() + 16), (Bytes{1, 2, 3, 255}));
}

TEST(ConvertPixelFormat, UnsupportedPairsAnswerFalseAndWriteNothing)
{
    struct Case
    {
        PixelFormat from, to;
        int sourceStride;
    };
    // Support depends on the pair and its direction, not on each format alone. Equal formats are
    // no free pass: UNKNOWN and DXT1_ONEBITALPHA are refused even to themselves. The DXT1 case
    // with a stride of 16 is refused for the stride, since the same pair with stride 0 decodes in
    // a later test. The last two cases use values outside the list of formats.
    const Case cases[] = {
        {PixelFormat::RGB565, PixelFormat::RGBA8888, 0},
        {PixelFormat::RGBA8888, PixelFormat::RGB565, 0},
        {PixelFormat::RGBA8888, PixelFormat::RGBA16161616, 0},
        {PixelFormat::BGR888, PixelFormat::RGBA16161616, 0},
        {PixelFormat::P8, PixelFormat::RGBA8888, 0},
        {PixelFormat::R32F, PixelFormat::RGBA8888, 0},
        {PixelFormat::RGBX8888, PixelFormat::RGBA8888, 0},
        {PixelFormat::RGBA8888, PixelFormat::RG1616F, 0},
        {PixelFormat::RGBA8888, PixelFormat::RGBX8888, 0},
        {PixelFormat::RGBA8888, PixelFormat::DXT1, 0},
        {PixelFormat::DXT5, PixelFormat::DXT1, 0},
        {PixelFormat::DXT3, PixelFormat::RGBA8888, 0},
        {PixelFormat::DXT1, PixelFormat::RGBA8888, 16},
        {PixelFormat::DXT1, PixelFormat::RGBA16161616F, 0},
        {PixelFormat::DXT5, PixelFormat::I8, 0},
        {PixelFormat::ATI1N, PixelFormat::RGBA8888, 0},
        {PixelFormat::ATI2N, PixelFormat::BGRX8888, 0},
        {PixelFormat::DXT1_ONEBITALPHA, PixelFormat::DXT1_ONEBITALPHA, 0},
        {PixelFormat::UNKNOWN, PixelFormat::UNKNOWN, 0},
        {PixelFormat::UNKNOWN, PixelFormat::RGBA8888, 0},
        {static_cast<PixelFormat>(PIXEL_FORMAT_COUNT), PixelFormat::RGBA8888, 0},
        {PixelFormat::RGBA8888, static_cast<PixelFormat>(200), 0},
    };
    // Large enough for 4 x 4 pixels of any format here, at 16 bytes a pixel at most.
    const Bytes source = Pattern(1024);
    for (const Case& c : cases)
    {
        Bytes destination(1024, 0xEE);
        // The message prints plain numbers and not NameOf, because some of these values are not
        // formats at all.
        EXPECT_FALSE(ConvertPixelFormat(source.data(), c.from, destination.data(), c.to, 4, 4, c.sourceStride, 0))
            << static_cast<int>(c.from) << " to " << static_cast<int>(c.to);
        EXPECT_EQ(destination, Bytes(1024, 0xEE));
    }
}

TEST(ConvertPixelFormat, EmptyAndNegativeSizes)
{
    const Bytes source = Pattern(64);
    Bytes destination(64, 0xEE);
    // A zero height or width is a success with nothing to do, while a negative size is an error.
    // The refusals cover a plain copy, a conversion and a block format.
    EXPECT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::RGBA8888, destination.data(), PixelFormat::RGB888, 4, 0, 0, 0));
    EXPECT_TRUE(ConvertPixelFormat(source.data(), PixelFormat::RGBA8888, destination.data(), PixelFormat::RGBA8888, 0, 4, 0, 0));
    EXPECT_FALSE(ConvertPixelFormat(source.data(), PixelFormat::RGBA8888, destination.data(), PixelFormat::RGBA8888, -4, 4, 0, 0));
    EXPECT_FALSE(ConvertPixelFormat(source.data(), PixelFormat::RGBA8888, destination.data(), PixelFormat::RGB888, 4, -1, 0, 0));
    EXPECT_FALSE(ConvertPixelFormat(source.data(), PixelFormat::DXT1, destination.data(), PixelFormat::DXT1, -4, 4, 0, 0));
    EXPECT_EQ(destination, Bytes(64, 0xEE));
}

// A DXT1 block, the top end colour white and every index 0.
Bytes WhiteBlock() { return {0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0}; }

TEST(ConvertPixelFormat, BlockFormatsAreCopiedOrDecoded)
{
    const Bytes blocks = Pattern(GetImageMemorySize(8, 8, 1, PixelFormat::DXT5, false));
    // Eight guard bytes follow the image of four 16-byte blocks, so a copy that runs too far is
    // noticed.
    Bytes copy(blocks.size() + 8, 0xEE);
    ASSERT_TRUE(ConvertPixelFormat(blocks.data(), PixelFormat::DXT5, copy.data(), PixelFormat::DXT5, 8, 8, 0, 0));
    EXPECT_EQ(Bytes(copy.begin(), copy.begin() + blocks.size()), blocks);
    EXPECT_EQ(Bytes(copy.begin() + blocks.size(), copy.end()), Bytes(8, 0xEE));

    // The first end colour is 0xFFFF, and index 0 selects it for each of the 16 pixels, so any
    // decoded pixel must be white.
    const Bytes white = WhiteBlock();
    Bytes pixels(16 * 4, 0);
    ASSERT_TRUE(ConvertPixelFormat(white.data(), PixelFormat::DXT1, pixels.data(), PixelFormat::BGRX8888, 4, 4, 0, 0));
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{255, 255, 255, 255}));
    Bytes words(16 * 2, 0);
    ASSERT_TRUE(ConvertPixelFormat(white.data(), PixelFormat::DXT1, words.data(), PixelFormat::BGRX5551, 4, 4, 0, 0));
    EXPECT_EQ(ValueAt<uint16_t>(words, 0), 0xFFFF);  // the decoder writes the alpha bit for the X format too
    ASSERT_TRUE(ConvertPixelFormat(white.data(), PixelFormat::DXT1, pixels.data(), PixelFormat::RGB888, 4, 4, 0, 0));
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 3), (Bytes{255, 255, 255}));

    // Two 8-byte blocks of one channel each. Index 0 selects the first end value, the block's
    // first byte, so the blocks hold 90 and 30 throughout.
    const Bytes channels = {90, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ConvertPixelFormat(channels.data(), PixelFormat::ATI1N, pixels.data(), PixelFormat::BGRA8888, 4, 4, 0, 0));
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{0, 30, 90, 0}));
    ASSERT_TRUE(ConvertPixelFormat(channels.data(), PixelFormat::ATI2N, pixels.data(), PixelFormat::BGRA8888, 4, 4, 0, 0));
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{0, 0, 90, 0}));
}

TEST(HalfFloat, ReadingHalves)
{
    struct Case
    {
        uint16_t half;
        float value;
    };
    // Reading yields no infinity or NaN: 0x7C00 gives the largest finite half, 65504, and NaN
    // patterns give 0. Below the smallest normal value 2^-14 (0x0400), the bits count steps of
    // 2^-24, so 0x83FF is -1023 steps.
    const Case cases[] = {
        {0x0000, 0.0f},     {0x3C00, 1.0f},        {0xC000, -2.0f},         {0x3555, 0.333251953125f},
        {0x7BFF, 65504.0f}, {0x7C00, 65504.0f},    {0xFC00, -65504.0f},     {0x7E00, 0.0f},
        {0xFE01, 0.0f},     {0x0001, ldexpf(1, -24)}, {0x83FF, -1023 * ldexpf(1, -24)}, {0x0400, ldexpf(1, -14)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HalfToFloat(c.half), c.value) << std::hex << c.half;
    // Negative zero compares equal to zero, so only the sign bit can show that it was kept.
    EXPECT_TRUE(signbit(HalfToFloat(0x8000)));
}

TEST(HalfFloat, WritingHalves)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // Values too large, infinity included, are held at 65504 with their sign, and values below
    // 2^-24 become a zero that keeps its sign. In the range of small steps, 2^-15 is 512 x 2^-24,
    // hence 0x0200. NaN is written as plain zero.
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {70000.0f, 0x7BFF},
        {-70000.0f, 0xFBFF},
        {infinity, 0x7BFF},
        {-infinity, 0xFBFF},
        {65504.0f, 0x7BFF},
        {1e-10f, 0x0000},
        {-1e-10f, 0x8000},
        {ldexpf(1, -24), 0x0001},
        {ldexpf(1, -15), 0x0200},
        {ldexpf(1, -14), 0x0400},
        {1.0f + ldexpf(1, -10), 0x3C01},
        {1.0f + ldexpf(1, -11), 0x3C00},  // truncated, not rounded
        {std::numeric_limits<float>::quiet_NaN(), 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST(HalfFloat, EveryFiniteHalfSurvivesARoundTrip)
{
    for (uint32_t half = 0; half < 0x10000; ++half)
    {
        // An exponent of 31 marks infinity and NaN. These read back as 65504 or 0, so their own
        // bits can't return and they are skipped.
        if (((half >> 10) & 0x1f) == 31)
            continue;
        ASSERT_EQ(FloatToHalf(HalfToFloat(static_cast<uint16_t>(half))), half) << std::hex << half;
    }
}

Bytes ConvertDirect(const Bytes& source, PixelFormat from, PixelFormat to, int width, int height, int sourceStride = 0,
                    int destinationStride = 0, uint8_t fill = 0xCD)
{
    // Sized for tightly packed rows, so a destination stride wider than a row would write past the
    // end. The fill value shows which bytes the conversion left alone.
    Bytes out(static_cast<size_t>(GetPixelFormatInfo(to).bytesPerPixel) * width * height, fill);
    EXPECT_TRUE(ConvertPixelFormat(source.data(), from, out.data(), to, width, height, sourceStride, destinationStride))
        << NameOf(from) << " to " << NameOf(to);
    return out;
}

TEST(DirectConversions, SixteenBitAndFloatPairs)
{
    // As a fixed-point value 4096 stands for 1.0, so the float result is 1, 0.5 and nearly 16.
    // Into halves the scale is 1/65536 instead: 4096 becomes 0.0625, which is 0x2C00, and 65535 is
    // cut to 0x3BFF, just below 1.
    const Bytes fixed16 = BytesOf<uint16_t>({4096, 2048, 65535, 32768});
    EXPECT_EQ(ConvertDirect(fixed16, PixelFormat::RGBA16161616, PixelFormat::RGB323232F, 1, 1),
              BytesOf<float>({1.0f, 0.5f, 65535 / 4096.0f}));
    EXPECT_EQ(ConvertDirect(fixed16, PixelFormat::RGBA16161616, PixelFormat::RGBA16161616F, 1, 1),
              BytesOf<uint16_t>({0x2C00, 0x2800, 0x3BFF, 0x3800}));  // scaled by 1/65536

    const Bytes halves = BytesOf<uint16_t>({0x3C00, 0xC000, 0x7C00, 0x3800});
    EXPECT_EQ(ConvertDirect(halves, PixelFormat::RGBA16161616F, PixelFormat::RGB323232F, 1, 1),
              BytesOf<float>({1.0f, -2.0f, 65504.0f}));
    EXPECT_EQ(ConvertDirect(halves, PixelFormat::RGBA16161616F, PixelFormat::RGBA32323232F, 1, 1),
              BytesOf<float>({1.0f, -2.0f, 65504.0f, 0.5f}));

    // 1.0 becomes 4096. Infinity and 0x5BFF, which is 255.875, exceed the top of the range and
    // stop at 65535; negative values and NaN give 0, and the tiniest half is cut to 0.
    const Bytes toFixed = BytesOf<uint16_t>({0x3C00, 0x7C00, 0xFC00, 0x7E00, 0x5BFF, 0x0001, 0xBC00, 0x0000});
    EXPECT_EQ(ConvertDirect(toFixed, PixelFormat::RGBA16161616F, PixelFormat::RGBA16161616, 2, 1),
              BytesOf<uint16_t>({4096, 65535, 0, 0, 65535, 0, 0, 0}));

    // Two pixels of three floats. 20 is above the range of nearly 16 and stops at 65535, 0.0001 x
    // 4096 = 0.41 is cut to 0, and the missing alpha is filled with 65535.
    const Bytes floats = BytesOf<float>({1.0f, 20.0f, -1.0f, 0.0001f, std::numeric_limits<float>::quiet_NaN(), 0.5f});
    EXPECT_EQ(ConvertDirect(floats, PixelFormat::RGB323232F, PixelFormat::RGBA16161616, 2, 1),
              BytesOf<uint16_t>({4096, 65535, 0, 65535, 0, 0, 2048, 65535}));
    // The fourth half of each pixel is left as it was.
    EXPECT_EQ(ConvertDirect(floats, PixelFormat::RGB323232F, PixelFormat::RGBA16161616F, 2, 1, 0, 0, 0xAB),
              BytesOf<uint16_t>({0x3C00, 0x4D00, 0xBC00, 0xABAB, 0x068D, 0x0000, 0x3800, 0xABAB}));
}

TEST(DirectConversions, RowStridesOfHalfImages)
{
    // Stride 0 reads consecutive rows.
    const Bytes halves = BytesOf<uint16_t>({0x3C00, 0x4000, 0x4200, 0x4400, 0x4500, 0x4600, 0x4700, 0x4800});
    EXPECT_EQ(ConvertDirect(halves, PixelFormat::RGBA16161616F, PixelFormat::RGBA32323232F, 1, 2),
              BytesOf<float>({1, 2, 3, 4, 5, 6, 7, 8}));
    // A padded source row is skipped over.
    Bytes padded = halves;
    // Puts eight bytes of 0xFF after the first row's single pixel, which makes each source row 16
    // bytes long. Reading the padding as a pixel would spoil the second row.
    padded.insert(padded.begin() + 8, 8, 0xFF);
    EXPECT_EQ(ConvertDirect(padded, PixelFormat::RGBA16161616F, PixelFormat::RGBA32323232F, 1, 2, 16),
              BytesOf<float>({1, 2, 3, 4, 5, 6, 7, 8}));
    // A destination stride is honoured like any other conversion's.
    Bytes out(2 * 20, 0xEE);
    ASSERT_TRUE(ConvertPixelFormat(halves.data(), PixelFormat::RGBA16161616F, out.data(), PixelFormat::RGB323232F, 1, 2, 0, 20));
    // Index 5 is byte 20, the start of the second row, and its red is 5. The 4 was the first
    // pixel's alpha, which this format drops.
    EXPECT_EQ(ValueAt<float>(out, 5), 5.0f);
    EXPECT_EQ(Bytes(out.begin() + 12, out.begin() + 20), Bytes(8, 0xEE));
}

TEST(DirectConversions, FloatColourIntoRGBM)
{
    struct Case
    {
        float r, g, b;
        Bytes rgba;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Alpha is the multiplier, taken from the largest channel and rounded up. For 0.5 it is 16, so
    // one full step is 16 x 8 / 255 = 0.50196; then 0.5 / 0.50196 x 255 gives 254 and 0.25 gives
    // 127. With 8, 4 and 2 the multiplier is 255, and 127.5 and 63.75 are cut to 127 and 63.
    const Case cases[] = {
        {16.0f, 0.0f, 0.0f, {255, 0, 0, 255}},       // clamped to the range of 8
        {0.0f, 0.0f, 0.0f, {0, 0, 0, 0}},
        {0.5f, 0.25f, 0.0f, {254, 127, 0, 16}},      // multiplier 16 = ceil(255 x 0.5 / 8)
        {8.0f, 4.0f, 2.0f, {255, 127, 63, 255}},
        {0.01f, 0.0f, 0.0f, {81, 0, 0, 1}},         // 0.01 / (8 / 255) x 255
        {-1.0f, -2.0f, -3.0f, {0, 0, 0, 0}},         // no light
        {nan, 1.0f, 1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Bytes source = BytesOf<float>({c.r, c.g, c.b});
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        EXPECT_EQ(ConvertDirect(source, PixelFormat::RGB323232F, PixelFormat::RGBA8888, 1, 1), c.rgba);
        // The BGRA result must be the same pixel with red and blue exchanged, so one table serves
        // both targets.
        EXPECT_EQ(ConvertDirect(source, PixelFormat::RGB323232F, PixelFormat::BGRA8888, 1, 1),
                  (Bytes{c.rgba[2], c.rgba[1], c.rgba[0], c.rgba[3]}));
    }
}

TEST(DirectConversions, MultiplierComesBackFromAlpha)
{
    // Each colour's multiplier returns exactly from the alpha byte.
    for (int multiplier = 1; multiplier <= 255; ++multiplier)
    {
        // Slightly below the exact multiple, so that rounding up lands on this multiplier; a float
        // error just above it would give the next one. The red byte is then 255 x 0.9999, cut to
        // 254.
        const float red = multiplier * (8.0f / 255.0f) * 0.9999f;
        const Bytes rgbm = ConvertDirect(BytesOf<float>({red, 0.0f, 0.0f}), PixelFormat::RGB323232F, PixelFormat::RGBA8888, 1, 1);
        ASSERT_EQ(rgbm[3], multiplier) << red;
        ASSERT_GE(rgbm[0], 254) << red;
    }
}

// ---- RGBM on grids ----------------------------------------------------------------------

// A grid of per-element float attributes 0-3 holding the given elements.
void FillRGBAGrid(CSOAContainer& grid, const std::vector<std::vector<float>>& elements)
{
    // Writes only the first row, so the grid must be at least as wide as the list, and each
    // element needs four values in the order red, green, blue, alpha.
    for (int x = 0; x < int(elements.size()); ++x)
        for (int attribute = 0; attribute < 4; ++attribute)
            *grid.ElementPointer<float>(attribute, x) = elements[size_t(x)][size_t(attribute)];
}

// Returns red, green, blue and alpha of one element in the first row, in the order FillRGBAGrid
// writes them.
std::vector<float> ElementOf(const CSOAContainer& grid, int x)
{
    std::vector<float> values;
    for (int attribute = 0; attribute < 4; ++attribute)
        values.push_back(*grid.ElementPointer<float>(attribute, x));
    return values;
}

TEST(RGBMGrid, EncodeStoresTheMultiplierInAlphaAndDecodeBringsTheColourBack)
{
    CSOAContainer grid(4, 1, 1, 0, SOA_FLOAT, 1, SOA_FLOAT, 2, SOA_FLOAT, 3, SOA_FLOAT);
    // The alpha of 0.7 is there to be overwritten. The second element exceeds the range of 8, the
    // third is black, and the fourth has a negative channel beside positive ones.
    FillRGBAGrid(grid, {{0.5f, 0.25f, 0.0f, 0.7f}, {16.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
                        {-1.0f, 0.5f, 0.5f, 1.0f}});
    EncodeRGBM(grid, 8.0f);
    // Multiplier 16: 255 x 0.5 / 8 rounded up.
    const float step = 8.0f / 255.0f * 16.0f;
    // Grids hold fractions where the pixel conversion stores bytes: alpha is 16 / 255 and red is
    // about 0.996, with no cut to whole steps.
    EXPECT_EQ(ElementOf(grid, 0), (std::vector<float>{0.5f / step, 0.25f / step, 0.0f, float(16.0 / 255.0)}));
    EXPECT_EQ(ElementOf(grid, 1), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));  // clamped to the range
    EXPECT_EQ(ElementOf(grid, 2), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    // A negative largest value would be no light; here blue leads and red goes below zero.
    EXPECT_LT(ElementOf(grid, 3)[0], 0.0f);

    DecodeRGBM(grid, 8.0f);
    EXPECT_NEAR(ElementOf(grid, 0)[0], 0.5f, 0.02f);
    EXPECT_NEAR(ElementOf(grid, 0)[1], 0.25f, 0.02f);
    EXPECT_EQ(ElementOf(grid, 0)[3], float(16.0 / 255.0));  // alpha stays
    // Element 1 went in as 16 and was clamped, so it comes back as 8.
    EXPECT_NEAR(ElementOf(grid, 1)[0], 8.0f, 1e-5f);
}

TEST(RGBMGrid, TexelTakesTheGivenMultiplier)
{
    CSOAContainer source(2, 1, 1, 0, SOA_FLOAT, 1, SOA_FLOAT, 2, SOA_FLOAT, 3, SOA_FLOAT);
    CSOAContainer destination(2, 1, 1, 0, SOA_FLOAT, 1, SOA_FLOAT, 2, SOA_FLOAT, 3, SOA_FLOAT);
    FillRGBAGrid(source, {{1.0f, 0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
    // The multiplier is on the scale of 0 to 255 here and chosen by the caller. It is cut to 64
    // for the division, while alpha keeps the 64.9 unchanged.
    EncodeRGBMTexel(source, destination, 0, 0, 64.9f, 8.0f);
    const float step = 64.0f * (8.0f / 255.0f);  // the multiplier truncated
    EXPECT_EQ(ElementOf(destination, 0), (std::vector<float>{1.0f / step, 0.5f / step, 0.0f, 64.9f}));
    EncodeRGBMTexel(source, destination, 1, 0, 10.0f, 8.0f);
    // A black texel stays black, yet its alpha still takes the multiplier given.
    EXPECT_EQ(ElementOf(destination, 1), (std::vector<float>{0.0f, 0.0f, 0.0f, 10.0f}));
    // Outside the grid nothing is touched.
    EncodeRGBMTexel(source, destination, 2, 0, 10.0f, 8.0f);
    // One step past the width in the call above and a negative row here; both must return without
    // writing.
    EncodeRGBMTexel(source, destination, 0, -1, 10.0f, 8.0f);
}

TEST(RGBMGrid, ConversionOfWideRowsMatchesPixelByPixel)
{
    // A row converted at once gives each pixel what it gets alone.
    std::vector<float> floats;
    // Red climbs from 0 to 8.97 and green falls from 8.5 to 2.52, so the row has pixels above the
    // range of 8 at both ends and ordinary ones between, with the largest channel changing along
    // the way.
    for (int i = 0; i < 300; ++i)
        floats.insert(floats.end(), {i * 0.03f, 8.5f - i * 0.02f, (i % 7) * 0.5f});
    Bytes row(300 * 4);
    ASSERT_TRUE(ConvertPixelFormat(floats.data(), PixelFormat::RGB323232F, row.data(), PixelFormat::RGBA8888, 300, 1, 0, 0));
    // A step of 37 samples nine pixels spread over the row, from 0 to 296.
    for (int i = 0; i < 300; i += 37)
    {
        Bytes alone(4);
        // The source pointer moves on by three floats per pixel, so the same pixel is converted as
        // an image of its own.
        ASSERT_TRUE(ConvertPixelFormat(&floats[size_t(i) * 3], PixelFormat::RGB323232F, alone.data(), PixelFormat::RGBA8888, 1, 1, 0, 0));
        EXPECT_EQ(Bytes(row.begin() + i * 4, row.begin() + i * 4 + 4), alone) << i;
    }
}

}  // namespace
