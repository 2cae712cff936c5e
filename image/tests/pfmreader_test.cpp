/*
 * Feeds small image files built in memory to the PFM readers and checks the header fields, the
 * pixels and the refusals. A test joins a text header to raw floats from Floats, wraps the string
 * in a PfmData, hands its buffer to a reader and looks at the resulting bitmap through FloatAt.
 * The buffer remembers its get position and its byte swapping, so when several readers take the
 * same file, each gets a PfmData of its own.
 */
#include <gtest/gtest.h>

#include <float.h>
#include <string.h>

#include <string>
#include <vector>

#include "image/pfmreader.h"
#include "tests/support/runtimefixture.h"

namespace {

// Four bytes of a float, little-endian or swapped to big-endian.
std::string FloatBytes(float value, bool bigEndian = false)
{
    // The bytes are taken in the machine's own order, so the plain case relies on a little-endian
    // host. 1.0f becomes 00 00 80 3F, or 3F 80 00 00 when swapped.
    std::string bytes(4, '\0');
    memcpy(&bytes[0], &value, 4);
    // The comma joins both swaps into one statement, so the condition covers the two of them.
    if (bigEndian)
        std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
    return bytes;
}

std::string Floats(std::initializer_list<float> values, bool bigEndian = false)
{
    std::string bytes;
    for (float value : values)
        bytes += FloatBytes(value, bigEndian);
    return bytes;
}

// A read-only buffer over the test's bytes, which must outlive it.
struct PfmData
{
    // bytes must stay declared ahead of buffer: members are initialised in that order, and buffer
    // takes the address and size of bytes.
    explicit PfmData(std::string text) : bytes(std::move(text)), buffer(&bytes[0], int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER) {}
    std::string bytes;
    CUtlBuffer buffer;
};

float FloatAt(const Bitmap_t& bitmap, int x, int y, int channel)
{
    float value;
    // Copied out because the bitmap hands back a byte pointer. Every channel is four bytes wide,
    // so only float formats can be read this way.
    memcpy(&value, bitmap.PixelAt(x, y) + channel * 4, 4);
    return value;
}

class PfmReaderTest : public RuntimeTest
{
};

TEST_F(PfmReaderTest, HeadersGiveSizeFormatAndByteOrder)
{
    struct Case
    {
        const char* header;
        int width, height;
        PixelFormat format;
        bool swapping;
    };
    // The expected swapping follows the whole number at the start of the scale line: 1 and 255
    // turn it on, while -1.0 and +1 offer no leading digit and 0.5 starts with 0, so these leave
    // it off.
    const Case cases[] = {
        {"Pf\n3 2\n-1.0\n", 3, 2, PixelFormat::R32F, false},
        {"PF\n3\n\t2\n1.0\n", 3, 2, PixelFormat::RGB323232F, true},
        {"PF\n3 2\n0.5\n", 3, 2, PixelFormat::RGB323232F, false},
        {"PF\n640 \t\n 480 trailing words\n+1\n", 640, 480, PixelFormat::RGB323232F, false},  // a sign stops the digits
        {"PF\n7 1\n255.0 comment\n", 7, 1, PixelFormat::RGB323232F, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        PfmData data(c.header);
        // Starting values that no case expects, so an output the reader failed to set would be
        // noticed.
        int width = -1, height = -1;
        PixelFormat format = PixelFormat::UNKNOWN;
        ASSERT_TRUE(ReadPFMHeader(data.buffer, width, height, format));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(data.buffer.IsSwapping(), c.swapping);
        // The position must be at the first data byte, past any words that trail the numbers on a
        // line.
        EXPECT_EQ(data.buffer.TellGet(), int(strlen(c.header)));
    }
}

TEST_F(PfmReaderTest, RecognisesTheMagicWithoutMovingTheGetPosition)
{
    for (const char* text : {"PF\n", "Pf\n1 1"})
    {
        PfmData data(text);
        EXPECT_TRUE(IsPFMBuffer(data.buffer)) << text;
        EXPECT_EQ(data.buffer.TellGet(), 0);
    }
    // The newline is part of the magic, so a bare PF and one followed by a space are both refused.
    // The short and empty texts must not put the buffer into an error state either.
    for (const char* text : {"PF", "PF \n", "pF\n", "P6\n", ""})
    {
        PfmData data(text);
        EXPECT_FALSE(IsPFMBuffer(data.buffer)) << text;
        EXPECT_TRUE(data.buffer.IsValid());
    }
}

TEST_F(PfmReaderTest, NumbersStopAtTheFirstOtherByteAndSaturate)
{
    PfmData data("123x");
    EXPECT_EQ(ReadPFMInt(data.buffer), 123);
    EXPECT_EQ(data.buffer.GetChar(), 'x');

    PfmData none(" 5");
    // Leading blanks are not skipped: the result is 0 and nothing is consumed.
    EXPECT_EQ(ReadPFMInt(none.buffer), 0);
    EXPECT_EQ(none.buffer.TellGet(), 0);

    PfmData huge("99999999999999999999\n");
    // The value stops at the largest int, but the remaining digits are still consumed, so the next
    // character is the newline.
    EXPECT_EQ(ReadPFMInt(huge.buffer), INT32_MAX);
    EXPECT_EQ(huge.buffer.GetChar(), '\n');
}

TEST_F(PfmReaderTest, TheFirstFileRowIsTheBottomRow)
{
    PfmData data("Pf\n2 2\n-1\n" + Floats({1, 2, 3, 4}));
    Bitmap_t bitmap;
    ASSERT_TRUE(ReadPFM(data.buffer, bitmap));
    EXPECT_EQ(bitmap.format, PixelFormat::R32F);
    EXPECT_EQ(FloatAt(bitmap, 0, 1, 0), 1.0f);
    EXPECT_EQ(FloatAt(bitmap, 1, 1, 0), 2.0f);
    EXPECT_EQ(FloatAt(bitmap, 0, 0, 0), 3.0f);
    EXPECT_EQ(FloatAt(bitmap, 1, 0, 0), 4.0f);
}

TEST_F(PfmReaderTest, BigEndianDataIsSwappedByEveryReader)
{
    // The scale of 1.0 asks for swapping, and the floats are stored swapped to match.
    const std::string file = "PF\n1 1\n1.0\n" + Floats({1.5f, -2.0f, 0.25f}, true);
    Bitmap_t plain, rgb, rgba, grey;
    PfmData a(file), b(file), c(file), d(file);
    ASSERT_TRUE(ReadPFM(a.buffer, plain));
    ASSERT_TRUE(ReadPFMToRGB323232F(b.buffer, rgb, 2.0f));
    ASSERT_TRUE(ReadPFMToRGBA32323232F(c.buffer, rgba, 2.0f));
    // This reader prints a range line, which is captured to keep it out of the test output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReadPFMToR32F(d.buffer, grey, 2.0f));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(plain.format, PixelFormat::RGB323232F);
    EXPECT_EQ(FloatAt(plain, 0, 0, 1), -2.0f);
    // Red is 1.5 x 2 = 3 and blue 0.25 x 2 = 0.5. Alpha below stays at 1, as the scale applies to
    // colour only.
    EXPECT_EQ(FloatAt(rgb, 0, 0, 0), 3.0f);
    EXPECT_EQ(FloatAt(rgb, 0, 0, 2), 0.5f);
    EXPECT_EQ(rgba.format, PixelFormat::RGBA32323232F);
    EXPECT_EQ(FloatAt(rgba, 0, 0, 1), -4.0f);
    EXPECT_EQ(FloatAt(rgba, 0, 0, 3), 1.0f);
    EXPECT_EQ(grey.format, PixelFormat::R32F);
    EXPECT_EQ(FloatAt(grey, 0, 0, 0), 3.0f);
}

TEST_F(PfmReaderTest, ScaledReadersMultiplyEachChannelAndAddOpaqueAlpha)
{
    // Two pixels, one row, little-endian.
    const std::string file = "PF\n2 1\n-1\n" + Floats({1, 2, 3, 4, 5, 6});
    PfmData a(file), b(file);
    Bitmap_t rgb, rgba;
    ASSERT_TRUE(ReadPFMToRGB323232F(a.buffer, rgb, 0.5f));
    ASSERT_TRUE(ReadPFMToRGBA32323232F(b.buffer, rgba, 10.0f));
    // The last channel of the second pixel is 6, and 6 x 0.5 = 3.
    EXPECT_EQ(FloatAt(rgb, 1, 0, 2), 3.0f);
    EXPECT_EQ(FloatAt(rgba, 1, 0, 0), 40.0f);
    EXPECT_EQ(FloatAt(rgba, 1, 0, 3), 1.0f);
    EXPECT_EQ(FloatAt(rgba, 0, 0, 3), 1.0f);
}

TEST_F(PfmReaderTest, TheGreyReaderKeepsRedAndPrintsTheRangeFromItsStartingValues)
{
    PfmData data("PF\n1 1\n-1\n" + Floats({-2.0f, 7.0f, 9.0f}));
    Bitmap_t bitmap;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReadPFMToR32F(data.buffer, bitmap, 1.0f));
    // The upper bound shown is FLT_MIN, the value the maximum starts from, since the only red
    // value is -2. Green 7 and blue 9 don't enter the range.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Displacement Range: (-2, 1.17549e-38)\n");
    EXPECT_EQ(FloatAt(bitmap, 0, 0, 0), -2.0f);
    // All twelve data bytes are consumed although only red is kept.
    EXPECT_EQ(data.buffer.GetBytesRemaining(), 0);
}

TEST_F(PfmReaderTest, MalformedOrShortFilesAreRefusedWithAnEmptyBitmap)
{
    struct Case
    {
        const char* what;
        std::string file;
    };
    // Most cases break one thing. A 65536 x 65536 image of 12-byte pixels needs about 51.5 billion
    // bytes, far above an int, and 999999999 squared times 12 is about 1.2e19, above the signed
    // 64-bit limit. The last case has all its data, so its width alone is the reason to refuse.
    const Case cases[] = {
        {"not a PFM", "P6\n1 1\n255\n" + Floats({1, 2, 3})},
        {"no width", "PF\n 1\n-1\n" + Floats({1, 2, 3})},
        {"zero height", "PF\n1 0\n-1\n"},
        {"no scale line or data", "PF\n2 2"},
        {"width beyond the int range", "PF\n99999999999 1\n-1\n" + Floats({1, 2, 3})},
        {"pixel memory beyond the int range", "PF\n65536 65536\n-1\n" + Floats({1, 2, 3})},
        {"sides whose 64-bit product overflows", "PF\n999999999 999999999\n-1\n" + Floats({1, 2, 3})},
        {"both sides at the int limit", "Pf\n99999999999 99999999999\n-1\n" + Floats({1, 2, 3})},
        {"data one float short", "PF\n2 1\n-1\n" + Floats({1, 2, 3, 4, 5})},
        {"a whole row wider than the editor uses", "Pf\n16385 1\n-1\n" + std::string(16385 * 4, '\0')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PfmData data(c.file);
        Bitmap_t bitmap;
        // Starts as a valid image, so the checks below prove that the failed read emptied it.
        bitmap.Init(1, 1, PixelFormat::RGBA8888);
        // Cleared for each file, so the single message counted below belongs to this one.
        keeltest::ClearLog();
        EXPECT_FALSE(ReadPFM(data.buffer, bitmap));
        EXPECT_FALSE(bitmap.IsValid());
        EXPECT_EQ(bitmap.format, PixelFormat::UNKNOWN);
        EXPECT_EQ(LogCountContaining("PFM: "), 1u);
    }
}

TEST_F(PfmReaderTest, ThreeChannelReadersRefuseAGreyFile)
{
    // A grey file carries a third of the data these readers would take.
    const std::string file = "Pf\n3 1\n-1\n" + Floats({1, 2, 3});
    PfmData a(file), b(file), c(file);
    Bitmap_t bitmap;
    // The capture shows that the grey reader refuses before it prints its range line.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadPFMToRGB323232F(a.buffer, bitmap, 1.0f));
    EXPECT_FALSE(ReadPFMToRGBA32323232F(b.buffer, bitmap, 1.0f));
    EXPECT_FALSE(ReadPFMToR32F(c.buffer, bitmap, 1.0f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(LogCountContaining("3-channel image was expected"), 3u);
}

}  // namespace
