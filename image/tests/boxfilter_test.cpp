#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "image/imageloader.h"
#include "tests/support/runtimefixture.h"

namespace {

using Pixels = std::vector<uint8_t>;

// A picture whose pixels all have the same four bytes.
Pixels Filled(int width, int height, uint8_t value)
{
    return Pixels(size_t(width) * height * 4, value);
}

Pixels Resample(const Pixels& source, int sourceWidth, int sourceHeight, int width, int height)
{
    Pixels out = Filled(width, height, 0xCD);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), sourceWidth, sourceHeight, out.data(), width, height),
              IMAGE_RESULT_OK);
    return out;
}

class BoxFilterTest : public RuntimeTest
{
};

TEST_F(BoxFilterTest, HalvingGivesTheRoundedMeanOfEachBlockInEveryByte)
{
    // 4 x 4 pixels; each 2 x 2 block gets its own values per byte.
    // Top-left block byte 0: 0, 255, 0, 255 -> 127.5 -> 128.
    const Pixels source = {
        0, 10, 20, 255,   255, 12, 22, 255,   100, 1, 2, 3,     101, 1, 2, 3,
        0, 14, 24, 255,   255, 16, 26, 254,   102, 1, 2, 3,     103, 1, 2, 4,
        7, 7, 7, 7,       7, 7, 7, 7,         50, 60, 70, 80,   51, 61, 71, 81,
        7, 7, 7, 7,       8, 8, 8, 8,         52, 62, 72, 82,   53, 63, 73, 83,
    };
    const Pixels expected = {
        128, 13, 23, 255,   102, 1, 2, 3,
        7, 7, 7, 7,         52, 62, 72, 82,
    };
    EXPECT_EQ(Resample(source, 4, 4, 2, 2), expected);
}

TEST_F(BoxFilterTest, ThreeToTwoWeighsTheSharedPixelByOneThird)
{
    const Pixels source = {30, 0, 0, 255, 60, 3, 0, 255, 90, 9, 0, 255};
    // 30 * 2/3 + 60 * 1/3 = 40; 60 * 1/3 + 90 * 2/3 = 80.
    const Pixels expected = {40, 1, 0, 255, 80, 7, 0, 255};
    EXPECT_EQ(Resample(source, 3, 1, 2, 1), expected);
}

TEST_F(BoxFilterTest, UpsamplingOnePixelCopiesItEverywhere)
{
    const Pixels source = {1, 2, 3, 4};
    const Pixels expected = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
    EXPECT_EQ(Resample(source, 1, 1, 2, 2), expected);
}

TEST_F(BoxFilterTest, FullBytesStayFullAtUnevenScales)
{
    // Weights that sum to a hair above 1 must clamp at 255, never wrap to 0.
    struct Case
    {
        int sourceWidth, sourceHeight, width, height;
    };
    for (const Case& c : {Case{7, 5, 3, 2}, Case{5, 3, 3, 7}, Case{3, 3, 7, 7}, Case{1920, 1080, 555, 312}})
    {
        SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " -> " << c.width << "x"
                                        << c.height);
        EXPECT_EQ(Resample(Filled(c.sourceWidth, c.sourceHeight, 255), c.sourceWidth, c.sourceHeight, c.width,
                           c.height),
                  Filled(c.width, c.height, 255));
    }
}

TEST_F(BoxFilterTest, NullPointersFailAndEmptySizesWriteNothing)
{
    Pixels source = Filled(2, 2, 9);
    Pixels out = Filled(2, 2, 0xCD);
    EXPECT_EQ(BoxFilterResampleRGBA(nullptr, 2, 2, out.data(), 2, 2), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), 2, 2, nullptr, 2, 2), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), 0, 2, out.data(), 2, 2), IMAGE_RESULT_OK);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), 2, 2, out.data(), 2, -1), IMAGE_RESULT_OK);
    EXPECT_EQ(out, Filled(2, 2, 0xCD));
}

TEST_F(BoxFilterTest, SizesBeyondFloatPrecisionAreRefusedUntouched)
{
    // A float cannot step between pixel edges this far out: the walk would
    // never finish, so nothing is read or written.
    Pixels source = Filled(1, 1, 9);
    Pixels out = Filled(1, 1, 0xCD);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), (1 << 24) + 3, 1, out.data(), 1, 1), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), 1, 1, out.data(), 1, (1 << 24) + 3), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(out, Filled(1, 1, 0xCD));
}

TEST_F(BoxFilterTest, CentringZeroesTheCanvasAndCopiesAtTheIntegerHalves)
{
    const Pixels source = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 1
    Pixels canvas = Filled(5, 3, 0xAA);
    ASSERT_EQ(CenterInCanvasRGBA(source.data(), 2, 1, canvas.data(), 5, 3), IMAGE_RESULT_OK);
    Pixels expected = Filled(5, 3, 0);
    // Column (5 - 2) / 2 = 1, row (3 - 1) / 2 = 1.
    std::copy(source.begin(), source.end(), expected.begin() + (1 * 5 + 1) * 4);
    EXPECT_EQ(canvas, expected);
}

TEST_F(BoxFilterTest, CentringIntoASmallerCanvasFailsWithTheCanvasZeroed)
{
    const Pixels source = Filled(3, 1, 7);
    Pixels canvas = Filled(2, 2, 0xAA);
    EXPECT_EQ(CenterInCanvasRGBA(source.data(), 3, 1, canvas.data(), 2, 2), IMAGE_RESULT_DECODE_FAILED);
    EXPECT_EQ(canvas, Filled(2, 2, 0));
    EXPECT_EQ(CenterInCanvasRGBA(nullptr, 3, 1, canvas.data(), 2, 2), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(CenterInCanvasRGBA(source.data(), 3, 1, nullptr, 2, 2), IMAGE_RESULT_READ_FAILED);
}

}  // namespace
