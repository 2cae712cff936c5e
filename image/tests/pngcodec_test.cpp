/*
 * Runs PNG bytes through the codec and compares result codes, sizes and RGBA pixels. A test gets
 * its bytes from the encoder or from EncodeTestPng, may damage them or rewrite their header, and
 * hands them to Decode, which wraps them in a read-only buffer. Refusals are also judged by the
 * messages in the shared log, so the loops over bad files clear it before each decode. The last
 * test reads its pictures from files in a game folder instead.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "image/imageloader.h"
#include "image/tests/imagetestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

// A buffer over the test's bytes, which must outlive it.
struct PngData
{
    // The buffer is given the address of the member copy, not of the argument, so bytes has to
    // stay declared before buffer: members are initialised in declaration order.
    explicit PngData(const Bytes& file) : bytes(file), buffer(bytes.data(), int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER) {}
    Bytes bytes;
    CUtlBuffer buffer;
};

LoadedImage Decode(const Bytes& file)
{
    PngData data(file);
    return LoadWith([&](int& w, int& h, int& r) { return DecodePngBufferRGBA(data.buffer, w, h, r); });
}

// Answers the bytes from the buffer's start to its put position, or none when nothing was ever
// allocated. A stride of 0 means tightly packed rows, width * 4 bytes apart.
Bytes Encode(const Bytes& pixels, int width, int height, int stride, int* result = nullptr)
{
    CUtlBuffer out;
    int status = EncodePngToBuffer(pixels.data(), width, height, out, stride);
    if (result)
        *result = status;
    const uint8_t* base = static_cast<const uint8_t*>(out.Base());
    return base ? Bytes(base, base + out.TellPut()) : Bytes();
}

// The file with its header's width and height replaced (and its checksum redone).
Bytes WithHeaderSize(Bytes file, uint32_t width, uint32_t height)
{
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    const uint32_t values[2] = {width, height};
    for (int i = 0; i < 2; ++i)
    {
        // PNG numbers are big-endian: width fills bytes 16 to 19 and height 20 to 23, so 4096 is
        // stored as 00 00 10 00.
        for (int b = 0; b < 4; ++b)
            file[16 + i * 4 + b] = uint8_t(values[i] >> (24 - 8 * b));
    }
    // With the old checksum the decoder would fail on the damaged header and never get to judge
    // the new size.
    const uint32_t crc = uint32_t(crc32(0, &file[12], 17));  // type and 13 data bytes
    for (int b = 0; b < 4; ++b)
        file[29 + b] = uint8_t(crc >> (24 - 8 * b));
    return file;
}

class PngCodecTest : public RuntimeTest
{
};

TEST_F(PngCodecTest, EncodedRgbaDecodesToTheSameBytes)
{
    // The second pixel has alpha 0 but a colour, which must survive: a codec that premultiplied or
    // cleared transparent pixels would fail here.
    const Bytes pixels = {1, 2, 3, 4, 50, 60, 70, 0, 255, 254, 253, 128, 9, 8, 7, 6, 0, 0, 0, 0, 11, 22, 33, 44};
    int result = -1;
    Bytes file = Encode(pixels, 3, 2, 0, &result);
    ASSERT_EQ(result, IMAGE_RESULT_OK);
    LoadedImage image = Decode(file);
    ASSERT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, pixels);
}

TEST_F(PngCodecTest, TheEncoderStepsRowsByTheStride)
{
    // Rows 12 bytes apart, of which the last 4 are padding.
    const Bytes padded = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    // Two pixels take 8 bytes, so the second row starts at byte 12. An encoder that ignored the
    // stride would begin that row with 0xEE.
    LoadedImage image = Decode(Encode(padded, 2, 2, 12));
    ASSERT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(PngCodecTest, EveryLayoutDecodesToEightBitRgba)
{
    struct Case
    {
        const char* what;
        TestPng png;
        Bytes expected;
    };
    TestPng grey8;
    grey8.colorType = PNG_COLOR_TYPE_GRAY;
    grey8.rows = {77};
    TestPng grey1;
    grey1.width = 2;
    grey1.colorType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    grey1.rows = {0x80};  // white, black
    TestPng greyAlpha;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {10, 20};
    TestPng rgb16;
    rgb16.colorType = PNG_COLOR_TYPE_RGB;
    rgb16.bitDepth = 16;
    // Each sample is big-endian and keeps just its high byte. The last one tells dropping from
    // scaling: 0xFF00 must give 255, while 65280 / 257 would round to 254.
    rgb16.rows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00};
    TestPng palette;
    palette.width = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {{1, 2, 3}, {4, 5, 6}};
    // One alpha for two colours: entries past the end of the transparency list stay opaque, so
    // index 1 decodes with 255.
    palette.transparency = {0x80};
    palette.rows = {0x01};  // index 0, then index 1
    TestPng paletteOpaque = palette;
    paletteOpaque.transparency.clear();
    TestPng interlaced;
    interlaced.width = 3;
    // At 3 x 3 the second and third Adam7 passes hold no pixels, as they start at column 4 and row
    // 4.
    interlaced.height = 3;
    interlaced.colorType = PNG_COLOR_TYPE_RGB;
    interlaced.interlaced = true;
    for (int i = 0; i < 9; ++i)
        interlaced.rows.insert(interlaced.rows.end(), {uint8_t(i), uint8_t(10 * i), uint8_t(255 - i)});
    Bytes interlacedRgba;
    for (int i = 0; i < 9; ++i)
        interlacedRgba.insert(interlacedRgba.end(), {uint8_t(i), uint8_t(10 * i), uint8_t(255 - i), 255});

    const Case cases[] = {
        {"grey, 8 bits", grey8, {77, 77, 77, 255}},
        {"grey, 1 bit", grey1, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey and alpha", greyAlpha, {10, 10, 10, 20}},
        {"RGB, 16 bits", rgb16, {0x12, 0xAB, 0xFF, 255}},
        {"palette with transparency", palette, {1, 2, 3, 0x80, 4, 5, 6, 255}},
        {"palette without transparency", paletteOpaque, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"interlaced RGB", interlaced, interlacedRgba},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoadedImage image = Decode(EncodeTestPng(c.png));
        ASSERT_EQ(image.result, IMAGE_RESULT_OK);
        EXPECT_EQ(image.width, c.png.width);
        EXPECT_EQ(image.height, c.png.height);
        EXPECT_EQ(image.pixels, c.expected);
    }
}

TEST_F(PngCodecTest, DamagedDataFailsToDecodeWithoutReadingPastIt)
{
    TestPng picture;
    picture.width = 8;
    picture.height = 8;
    picture.rows.assign(8 * 8 * 4, 0);
    // 7 is odd, so the 256 bytes take 256 different values and the pixel data cannot shrink to
    // almost nothing before it is cut in half.
    for (size_t i = 0; i < picture.rows.size(); ++i)
        picture.rows[i] = uint8_t(i * 7);
    const Bytes whole = EncodeTestPng(picture);
    Bytes badChecksum = whole;
    badChecksum[20] ^= 1;  // inside the header chunk

    struct Case
    {
        const char* what;
        Bytes file;
        // Data without a whole PNG signature is turned down silently; once the signature matches,
        // a failure logs one message.
        size_t warnings;
    };
    // The end chunk is 12 bytes (length, type, checksum, no data), so the fifth case still holds
    // all its pixels and must fail nonetheless.
    const Case cases[] = {
        {"no signature", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, 0},
        {"shorter than a signature", Truncated(whole, 5), 0},
        {"cut inside the header", Truncated(whole, 20), 1},
        {"cut inside the pixel data", Truncated(whole, whole.size() / 2), 1},
        {"cut before the end chunk", Truncated(whole, whole.size() - 12), 1},
        {"header checksum wrong", badChecksum, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        keeltest::ClearLog();
        LoadedImage image = Decode(c.file);
        EXPECT_EQ(image.result, IMAGE_RESULT_DECODE_FAILED);
        EXPECT_FALSE(image.hasPixels);
        EXPECT_EQ(LogCountContaining("PNG: "), c.warnings);
    }
}

TEST_F(PngCodecTest, PicturesLargerThanTheEditorUsesAreRefusedBeforeAllocating)
{
    const Bytes small = Encode(Bytes(4, 1), 1, 1, 0);
    const uint32_t side = uint32_t(kMaxImageSide);
    const char* const pastTheSide = "pixels is larger than 16384 pixels a side";
    const char* const pastTheBudget = "pixels has more than 16777216 pixels";
    struct Case
    {
        uint32_t width, height;
        const char* warning;
    };
    // The budget cases sit just past the limit of 16777216: 4097 x 4096 is 4096 pixels over, and
    // 16384 x 1025 is 16384 over, with both sides allowed.
    const Case cases[] = {
        {50000, 20000, pastTheSide},          {side + 1, 1, pastTheSide},      {1, side + 1, pastTheSide},
        {0x7FFFFFFF, 1, pastTheSide},         {side, side, pastTheBudget},     {4097, 4096, pastTheBudget},
        {side, 1025, pastTheBudget},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        keeltest::ClearLog();
        // WithHeaderSize and Decode copy vectors between the two readings, so the comparison
        // relies on this counter not seeing std::vector memory.
        const int64_t allocs = keeltest::GetAllocStats().totalAllocs;
        LoadedImage image = Decode(WithHeaderSize(small, c.width, c.height));
        EXPECT_EQ(image.result, IMAGE_RESULT_UNSUPPORTED);
        EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocs);
        EXPECT_EQ(LogCountContaining(c.warning), 1u);
    }
    // The side limit and the editor's largest pictures pass; the missing rows
    // then fail the decode.
    for (const auto& size : {std::pair<uint32_t, uint32_t>(side, 1), std::pair<uint32_t, uint32_t>(4096, 4096),
                             std::pair<uint32_t, uint32_t>(2560, 1600)})
    {
        SCOPED_TRACE(size.first);
        // Both limits are inclusive: 16384 is an allowed side and 4096 x 4096 is exactly 16777216
        // pixels. Failing as damaged rather than unsupported shows that the size was accepted.
        EXPECT_EQ(Decode(WithHeaderSize(small, size.first, size.second)).result, IMAGE_RESULT_DECODE_FAILED);
    }
}

TEST_F(PngCodecTest, TheEncoderReportsItsFailures)
{
    int result = -1;
    CUtlBuffer out;
    EXPECT_EQ(EncodePngToBuffer(nullptr, 1, 1, out, 0), IMAGE_RESULT_READ_FAILED);
    Encode(Bytes(4, 0), 0, 1, 0, &result);
    EXPECT_EQ(result, IMAGE_RESULT_OUT_OF_MEMORY);  // libpng refuses the size
    Encode(Bytes(4, 0), 1, -1, 0, &result);
    EXPECT_EQ(result, IMAGE_RESULT_OUT_OF_MEMORY);

    Bytes memory(16, 0);
    // A buffer over the caller's 16 bytes cannot grow, and the PNG signature and header chunk
    // alone need 8 + 25 = 33.
    CUtlBuffer full(memory.data(), int(memory.size()), 0);
    EXPECT_EQ(EncodePngToBuffer(Bytes(4, 0).data(), 1, 1, full, 0), IMAGE_RESULT_OUT_OF_MEMORY);
    EXPECT_EQ(LogCountContaining("output buffer is full"), 1u);
}

TEST_F(PngCodecTest, FilesAreReadThroughTheHostFileSystem)
{
    GameFolder folder;
    folder.WriteFile("materials/icon.png", AsString(Encode({9, 8, 7, 6}, 1, 1, 0)));
    LoadedImage image =
        LoadWith([](int& w, int& h, int& r) { return LoadPngFileRGBA("materials/icon.png", w, h, r); });
    ASSERT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.pixels, (Bytes{9, 8, 7, 6}));
    // The loader has to close its handle once the pixels are out.
    EXPECT_EQ(folder.Files().OpenFileCount(), 0);

    EXPECT_EQ(LoadWith([](int& w, int& h, int& r) { return LoadPngFileRGBA("materials/none.png", w, h, r); }).result,
              IMAGE_RESULT_READ_FAILED);
    // An empty file does open, so it counts as undecodable, unlike the missing one, which counts
    // as unreadable.
    folder.WriteFile("materials/empty.png", "");
    EXPECT_EQ(LoadWith([](int& w, int& h, int& r) { return LoadPngFileRGBA("materials/empty.png", w, h, r); }).result,
              IMAGE_RESULT_DECODE_FAILED);
}

}  // namespace
