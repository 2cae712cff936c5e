/*
 * Checks the area-averaging resampler, its windowed form and the centring of a picture on a
 * canvas, all on 4-byte pixels. The strictest test compares the resampler with a slow reference
 * written here, which recomputes the weights for each destination pixel. The window test in turn
 * takes its expected bytes from the full resample. Smaller pictures with hand-worked results cover
 * rounding and weights, and output buffers filled with a marker byte show when a refused call has
 * written nothing.
 */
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
    // Widening to size_t first keeps the product from overflowing int.
    return Pixels(size_t(width) * height * 4, value);
}

// A failed call is reported but does not stop the test; the returned buffer then still shows the
// 0xCD marker wherever nothing was written.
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

// The area filter walked afresh for every destination pixel, the plain form
// the resample must match bit for bit.
Pixels ResampleWalkingEachPixel(const Pixels& source, int sourceWidth, int sourceHeight, int width, int height)
{
    Pixels out(size_t(width) * height * 4);
    // Source pixels per destination pixel; below 1 when enlarging.
    const float scaleX = float(sourceWidth) / float(width);
    const float scaleY = float(sourceHeight) / float(height);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
        {
            // The box is the destination pixel's centre in source units, plus and minus half a
            // scale. For 3 pixels to 2 the scale is 1.5, so pixel 1 covers 1.5 to 3. Do not
            // shorten this to i * scaleY: floats may then round differently, and the comparison is
            // exact.
            float y0 = (float(i) + 0.5f) * scaleY - 0.5f * scaleY, y1 = (float(i) + 0.5f) * scaleY + 0.5f * scaleY;
            float x0 = (float(j) + 0.5f) * scaleX - 0.5f * scaleX, x1 = (float(j) + 0.5f) * scaleX + 0.5f * scaleX;
            // Rounding can push an edge slightly outside the picture; clamping keeps the pixel
            // index in range.
            y0 = y0 < 0.0f ? 0.0f : y0;
            x0 = x0 < 0.0f ? 0.0f : x0;
            y1 = y1 > float(sourceHeight) ? float(sourceHeight) : y1;
            x1 = x1 > float(sourceWidth) ? float(sourceWidth) : x1;
            float sums[4] = {};
            // Steps from one source row edge to the next, or to the end of the box, so each step
            // covers part of exactly one row.
            for (float y = y0; y < y1;)
            {
                const int r = int(y);
                const float ye = float(r + 1) < y1 ? float(r + 1) : y1;
                // The share of the box's height lying in this row. Together the shares add up to
                // about 1, so no division is needed at the end.
                const float rowWeight = (ye - y) / scaleY;
                for (float x = x0; x < x1;)
                {
                    const int c = int(x);
                    const float xe = float(c + 1) < x1 ? float(c + 1) : x1;
                    // The order of these operations is part of the reference, as regrouping them
                    // could change the last bit of a sum.
                    const float weight = (xe - x) / scaleX * rowWeight;
                    for (int b = 0; b < 4; ++b)
                        sums[b] += float(source[(size_t(r) * sourceWidth + c) * 4 + b]) * weight;
                    x = xe;
                }
                y = ye;
            }
            for (int b = 0; b < 4; ++b)
            {
                // Sums are never negative, so adding a half and truncating rounds to nearest; only
                // the upper end needs a clamp.
                const int value = int(sums[b] + 0.5f);
                out[(size_t(i) * width + j) * 4 + b] = uint8_t(value > 255 ? 255 : value);
            }
        }
    return out;
}

TEST_F(BoxFilterTest, MatchesTheAreaWalkOfEveryPixelBitForBit)
{
    struct Case
    {
        int sourceWidth, sourceHeight, width, height;
    };
    // Covers shrinking, enlarging, equal size, single rows and columns, and 33 x 33 to 32 x 34,
    // which shrinks one way while growing the other.
    const Case cases[] = {
        {1920, 1080, 555, 312},  // the screenshot path
        {1280, 1024, 555, 444}, {2560, 1080, 739, 312}, {97, 61, 13, 7}, {13, 7, 97, 61},
        {5, 3, 5, 3},           {640, 1, 3, 1},         {1, 480, 1, 7}, {33, 33, 32, 34},
    };
    // A fixed seed makes each run repeat the same pictures, and it carries on between cases so
    // that they differ. Unsigned arithmetic wraps, which the generator relies on.
    unsigned noise = 99;
    for (const Case& c : cases)
    {
        Pixels source(size_t(c.sourceWidth) * c.sourceHeight * 4);
        for (uint8_t& byte : source)
        {
            noise = noise * 1103515245u + 12345u;
            // Takes bits 23 to 30, because the low bits of such a generator repeat after short
            // cycles.
            byte = uint8_t(noise >> 23);
        }
        EXPECT_EQ(Resample(source, c.sourceWidth, c.sourceHeight, c.width, c.height),
                  ResampleWalkingEachPixel(source, c.sourceWidth, c.sourceHeight, c.width, c.height))
            << c.sourceWidth << " x " << c.sourceHeight << " to " << c.width << " x " << c.height;
    }
}

// A window of the resample is the same rectangle of the whole resample,
// byte for byte; one outside the scaled picture is refused untouched.
TEST_F(BoxFilterTest, AWindowIsThatPartOfTheWholeResample)
{
    struct Case
    {
        int sourceWidth, sourceHeight;
        ResampleWindow window;
    };
    // Fields are scaled width and height, left, top, then window width and height. The first case
    // is centred vertically, 66 + 312 + 66 = 444, and the second horizontally, 92 + 555 + 92 =
    // 739.
    const Case cases[] = {
        {1280, 1024, {555, 444, 0, 66, 555, 312}},  // the screenshot's middles
        {2560, 1080, {739, 312, 92, 0, 555, 312}},
        {97, 61, {13, 7, 0, 0, 13, 7}},             // the whole
        {13, 7, {97, 61, 96, 60, 1, 1}},            // the last pixel
        {3, 40, {5, 700, 1, 333, 3, 20}},
    };
    unsigned noise = 7;
    for (const Case& c : cases)
    {
        const ResampleWindow& w = c.window;
        SCOPED_TRACE(testing::Message() << c.sourceWidth << " x " << c.sourceHeight << " to " << w.scaledWidth
                                        << " x " << w.scaledHeight << " at " << w.left << ", " << w.top);
        Pixels source(size_t(c.sourceWidth) * c.sourceHeight * 4);
        for (uint8_t& byte : source)
        {
            noise = noise * 1103515245u + 12345u;
            byte = uint8_t(noise >> 23);
        }
        const Pixels whole = Resample(source, c.sourceWidth, c.sourceHeight, w.scaledWidth, w.scaledHeight);
        Pixels expected;
        for (int row = w.top; row < w.top + w.height; ++row)
        {
            // For the last pixel of 97 x 61 the offset is (60 * 97 + 96) * 4 = 23664, four bytes
            // before the end.
            const auto first = whole.begin() + (ptrdiff_t(row) * w.scaledWidth + w.left) * 4;
            expected.insert(expected.end(), first, first + ptrdiff_t(w.width) * 4);
        }
        Pixels out = Filled(w.width, w.height, 0xCD);
        ASSERT_EQ(BoxFilterResampleWindowRGBA(source.data(), c.sourceWidth, c.sourceHeight, w, out.data()),
                  IMAGE_RESULT_OK);
        EXPECT_EQ(out, expected);
    }

    const Pixels source = Filled(4, 4, 9);
    Pixels out = Filled(2, 2, 0xCD);
    // A window is refused even when it only partly leaves the picture: 7 + 2 = 9 passes the scaled
    // size of 8. One output buffer serves all four calls, so it must still hold the marker after
    // each.
    for (const ResampleWindow& outside : {ResampleWindow{8, 8, 7, 0, 2, 2}, ResampleWindow{8, 8, 0, 7, 2, 2},
                                          ResampleWindow{8, 8, -1, 0, 2, 2}, ResampleWindow{8, 8, 0, -1, 2, 2}})
    {
        EXPECT_EQ(BoxFilterResampleWindowRGBA(source.data(), 4, 4, outside, out.data()), IMAGE_RESULT_UNSUPPORTED);
        EXPECT_EQ(out, Filled(2, 2, 0xCD));
    }
}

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
    // Each byte is averaged on its own, alpha included. Bottom right, byte 0 is (50 + 51 + 52 +
    // 53) / 4 = 51.5, rounded to 52; top right, byte 3 is 3.25, rounded to 3.
    const Pixels expected = {
        128, 13, 23, 255,   102, 1, 2, 3,
        7, 7, 7, 7,         52, 62, 72, 82,
    };
    EXPECT_EQ(Resample(source, 4, 4, 2, 2), expected);
}

TEST_F(BoxFilterTest, ThreeToTwoWeighsTheSharedPixelByOneThird)
{
    // The box is 1.5 source pixels wide, so a whole pixel weighs 1 / 1.5 = 2/3 and the shared half
    // 1/3. The second byte follows the same way: 3 * 1/3 = 1 and 3 * 1/3 + 9 * 2/3 = 7.
    const Pixels source = {30, 0, 0, 255, 60, 3, 0, 255, 90, 9, 0, 255};
    // 30 * 2/3 + 60 * 1/3 = 40; 60 * 1/3 + 90 * 2/3 = 80.
    const Pixels expected = {40, 1, 0, 255, 80, 7, 0, 255};
    EXPECT_EQ(Resample(source, 3, 1, 2, 1), expected);
}

TEST_F(BoxFilterTest, UpsamplingOnePixelCopiesItEverywhere)
{
    // At a scale of 0.5 each box lies inside the single source pixel, so there is nothing to
    // blend.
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
    // Full white also exposes weights that fall short: a sum more than about 0.002 below 1 would
    // round to 254.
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
    // A null source or destination is an error when the sizes are valid.
    EXPECT_EQ(BoxFilterResampleRGBA(nullptr, 2, 2, out.data(), 2, 2), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), 2, 2, nullptr, 2, 2), IMAGE_RESULT_READ_FAILED);
    // An empty or negative size counts as success, so the result code alone does not tell a caller
    // that pixels were written.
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
    // Above 2^24 neighbouring floats are 2 apart, so adding one pixel may not advance the
    // position. The source really holds one pixel, so the size has to be refused before any read.
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), (1 << 24) + 3, 1, out.data(), 1, 1), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(BoxFilterResampleRGBA(source.data(), 1, 1, out.data(), 1, (1 << 24) + 3), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(out, Filled(1, 1, 0xCD));
}

TEST_F(BoxFilterTest, CentringZeroesTheCanvasAndCopiesAtTheIntegerHalves)
{
    const Pixels source = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 1
    // The marker fill shows that the border is actively zeroed.
    Pixels canvas = Filled(5, 3, 0xAA);
    ASSERT_EQ(CenterInCanvasRGBA(source.data(), 2, 1, canvas.data(), 5, 3), IMAGE_RESULT_OK);
    // The uneven space, 5 - 2 = 3 columns, leaves one on the left and two on the right. The
    // picture therefore starts at byte (1 * 5 + 1) * 4 = 24.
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
    // Unlike a refused resample, this failure does change the output: the canvas is cleared
    // although the picture, 3 wide against 2, does not fit. Callers cannot count on the old
    // contents.
    EXPECT_EQ(canvas, Filled(2, 2, 0));
    EXPECT_EQ(CenterInCanvasRGBA(nullptr, 3, 1, canvas.data(), 2, 2), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(CenterInCanvasRGBA(source.data(), 3, 1, nullptr, 2, 2), IMAGE_RESULT_READ_FAILED);
}

}  // namespace
