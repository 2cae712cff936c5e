/*
 * Passes PSD, PFM and TGA files held in memory to ReadImageBuffer and checks the format it reports
 * and what it leaves in the bitmap. The test helpers build the inputs as byte vectors, and
 * ReadOnlyBytes supplies the buffer the reader is given. One test covers the pixel layout that
 * goes with each format, and the other two cover refusals, which must end in an invalid bitmap or
 * do without a single counted allocation.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "image/imagebuffer.h"
#include "image/psdreader.h"
#include "image/tests/imagetestfiles.h"
#include "image/tests/psdtestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

class ImageBufferTest : public RuntimeTest
{
};

TEST_F(ImageBufferTest, EachFormatIsRecognisedAndReadInItsOwnLayout)
{
    TestPsd psd;
    psd.width = 2;
    psd.planes = {{1, 2}, {3, 4}, {5, 6}};
    ReadOnlyBytes psdData(RawPsd(psd));
    Bitmap_t bitmap;
    ASSERT_EQ(ReadImageBuffer(psdData.buffer, bitmap), IMAGE_BUFFER_PSD);
    EXPECT_EQ(bitmap.format, PixelFormat::RGBA8888);
    // Each plane holds one channel for both pixels, so pixel 1 takes the second byte of each
    // plane: 2, 4 and 6. With no fourth plane, alpha comes back as 255.
    EXPECT_EQ(bitmap.GetColor(1, 0), MakeColorRGBA(2, 4, 6, 255));

    float value = 0.25f;
    // "Pf" announces one channel, and the negative scale says little-endian floats, which matches
    // the bytes copied from value on a little-endian host.
    std::string pfm = "Pf\n1 1\n-1.0\n";
    pfm.append(reinterpret_cast<const char*>(&value), 4);
    ReadOnlyBytes pfmData(TextBytes(pfm));
    ASSERT_EQ(ReadImageBuffer(pfmData.buffer, bitmap), IMAGE_BUFFER_PFM);
    EXPECT_EQ(bitmap.format, PixelFormat::R32F);
    float read = 0;
    memcpy(&read, bitmap.pixels, 4);
    EXPECT_EQ(read, 0.25f);

    // 32-bit true colour, stored blue, green, red, alpha.
    ReadOnlyBytes tga32(TestTga(2, 1, 1, 32, 0x20, {10, 20, 30, 40}));
    ASSERT_EQ(ReadImageBuffer(tga32.buffer, bitmap), IMAGE_BUFFER_TGA);
    EXPECT_EQ(bitmap.format, PixelFormat::ABGR8888);
    EXPECT_EQ(bitmap.GetColor(0, 0), MakeColorRGBA(30, 20, 10, 40));

    // 24-bit bottom-up rows come back top-down in BGR888.
    ReadOnlyBytes tga24(TestTga(2, 1, 2, 24, 0, {1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(ReadImageBuffer(tga24.buffer, bitmap), IMAGE_BUFFER_TGA);
    EXPECT_EQ(bitmap.format, PixelFormat::BGR888);
    ASSERT_EQ(bitmap.height, 2);
    // Descriptor 0 means the bottom row is stored first, so {4, 5, 6} belongs to row 0. Comparing
    // raw bytes also pins the blue, green, red order.
    EXPECT_EQ(Bytes(bitmap.PixelAt(0, 0), bitmap.PixelAt(0, 0) + 3), (Bytes{4, 5, 6}));
    EXPECT_EQ(Bytes(bitmap.PixelAt(0, 1), bitmap.PixelAt(0, 1) + 3), (Bytes{1, 2, 3}));
}

TEST_F(ImageBufferTest, FailuresLeaveAnEmptyBitmap)
{
    TestPsd lab;
    lab.mode = PSD_MODE_LAB;
    lab.planes = {{1}, {2}, {3}};
    const Bytes cases[] = {
        RawPsd(lab),                                            // recognised PSD the reader refuses
        Truncated(RawPsd(TestPsd{}), 30),                       // PSD cut short
        TextBytes("PF\n2 2\n-1\n"),                             // PFM without its pixels
        Truncated(TestTga(2, 4, 4, 32, 0x20, Bytes(64, 7)), 40),  // TGA cut short
        TestTga(5, 1, 1, 32, 0x20, {1, 2, 3, 4}),               // a TGA image type no reader takes
        Bytes{1, 2, 3},                                         // nothing recognisable
        Bytes(),
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        ReadOnlyBytes data(cases[i]);
        Bitmap_t bitmap;
        // The bitmap starts with a valid picture, so the test shows that a failure clears old
        // contents too.
        bitmap.Init(3, 3, PixelFormat::RGBA8888);
        EXPECT_EQ(ReadImageBuffer(data.buffer, bitmap), IMAGE_BUFFER_FAILED);
        EXPECT_FALSE(bitmap.IsValid());
    }
}

TEST_F(ImageBufferTest, TgaDataTooShortForItsHeaderIsRefusedBeforeAnyPictureIsAllocated)
{
    // A run-length packet covers at most 128 pixels and takes 5 bytes at 32 bits, so 100 bytes
    // describe at most 2560 of the 268435456 pixels.
    const Bytes cases[] = {
        TestTga(2, 16384, 16384, 32, 0x20, {}),                 // a bare header asking for 1 GB
        TestTga(10, 16384, 16384, 32, 0x20, Bytes(100, 0x7F)),  // too few run-length packets for its size
        TestTga(3, 4, 4, 8, 0x20, Bytes(15, 1)),                // one grey pixel short
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        ReadOnlyBytes data(cases[i]);
        Bitmap_t bitmap;
        // Read after the input is built, so that only the reader's own allocations fall between
        // the two counts.
        const int64_t allocs = keeltest::GetAllocStats().totalAllocs;
        EXPECT_EQ(ReadImageBuffer(data.buffer, bitmap), IMAGE_BUFFER_FAILED);
        EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocs);
    }
}

}  // namespace
