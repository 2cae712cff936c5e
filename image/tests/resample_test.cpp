/*
 * Checks the image resampler by running it on tiny pictures whose results can be worked out by
 * hand. Image turns a per-pixel function into packed RGBA bytes, the fixture's Resample wraps them
 * in a ResampleInfo_t and runs ResampleRGBA8888, and PixelOf picks single pixels out of the
 * result. Tests that need depth, colour scaling, mipmap chains or wider pixel formats fill their
 * own structures and call the library directly. Output buffers are often prefilled with 0xCD or
 * given spare bytes at the end, so a write that should not happen is seen. The kernel tests also
 * share a process-wide cache, so they must not assume that they are its first user.
 */
#include "image/resample.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Members stand in the byte order of a pixel in memory; Image writes them and PixelOf reads them
// in this order.
struct Rgba
{
    uint8_t r, g, b, a;
};

// Calls pixelAt row by row, so the bytes are packed with no row padding. The parameter is a plain
// function pointer, which means that only lambdas without captures can be passed.
Bytes Image(int width, int height, Rgba (*pixelAt)(int x, int y))
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba p = pixelAt(x, y);
            for (const uint8_t channel : {p.r, p.g, p.b, p.a})
                pixels.push_back(channel);
        }
    return pixels;
}

// The width must be that of the image stored in pixels, because the offset is (y * width + x) * 4:
// with width 4, pixel (1, 2) starts at byte 36. Nothing here checks the range.
Rgba PixelOf(const Bytes& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[size_t((y * width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

class ResampleTest : public RuntimeTest
{
protected:
    // Resamples a width x height image to dstWidth x dstHeight; the result is
    // prefilled with 0xCD so that untouched bytes show.
    Bytes Resample(const Bytes& source, int width, int height, int dstWidth, int dstHeight, int flags,
                   float srcGamma = 1.0f, float dstGamma = 1.0f, bool* accepted = nullptr)
    {
        // Refused sizes must still yield a buffer. Without the test on both sides, -4 x 4 would
        // give -64, which turns into a huge size_t; here it gives 4 bytes that can be checked for
        // stray writes.
        Bytes result(size_t(dstWidth > 0 && dstHeight > 0 ? dstWidth * dstHeight * 4 : 4), 0xCD);
        // Depths, colour scale and colour goal are not assigned below, so every test that goes
        // through this helper relies on the values a fresh ResampleInfo_t starts with.
        ResampleInfo_t info;
        info.srcPixels = source.data();
        info.dstPixels = result.data();
        info.srcWidth = width;
        info.srcHeight = height;
        info.dstWidth = dstWidth;
        info.dstHeight = dstHeight;
        info.srcGamma = srcGamma;
        info.dstGamma = dstGamma;
        info.flags = flags;
        const bool ok = ResampleRGBA8888(info);
        if (accepted)
            *accepted = ok;
        return result;
    }
};

TEST_F(ResampleTest, BoxAveragesEachBlockRoundingHalvesUp)
{
    // Blocks (1, 2, 3, 4) average 2.5 and give 3; (10, 10, 11, 11) give 11.
    const Bytes source = Image(4, 4, [](int x, int y) -> Rgba {
        // inBlock numbers the four pixels of a 2 x 2 block and block numbers the blocks. Pixel (3,
        // 2) has inBlock 1 and block 3, so its red is 2 and its blue 120. Blue is constant inside
        // a block, which reveals any mixing between neighbouring blocks.
        const uint8_t inBlock = uint8_t((y & 1) * 2 + (x & 1));
        const uint8_t block = uint8_t((y >> 1) * 2 + (x >> 1));
        return {uint8_t(1 + inBlock), uint8_t(10 + (y & 1)), uint8_t(block * 40), uint8_t(255 - inBlock)};
    });
    const Bytes linear = Resample(source, 4, 4, 2, 2, ResampleFlag_LinearColor);
    const Bytes gamma = Resample(source, 4, 4, 2, 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const Rgba p = PixelOf(linear, 2, x, y);
            EXPECT_EQ(p.r, 3);
            EXPECT_EQ(p.g, 11);
            EXPECT_EQ(p.b, (y * 2 + x) * 40);
            EXPECT_EQ(p.a, 254);  // 253.5 rounds up
            // Gamma 1.0: colours through the linear-light table, alpha as stored.
            EXPECT_EQ(PixelOf(gamma, 2, x, y).b, (y * 2 + x) * 40);
            EXPECT_EQ(PixelOf(gamma, 2, x, y).a, 254);
        }
}

// The same checkerboard is averaged twice. With flags 0 the two white and two black pixels meet at
// half the light, which encodes to 186; with the linear flag the stored bytes are averaged, 127.5,
// and rounded to 128 although gammas of 2.2 are passed.
TEST_F(ResampleTest, GammaModeAveragesInLinearLightAndAlphaAsStored)
{
    const Bytes source = Image(2, 2, [](int x, int y) -> Rgba {
        const uint8_t v = (x + y) % 2 ? 255 : 0;
        return {v, v, v, uint8_t(x * 100 + y * 50)};
    });
    const Bytes gamma = Resample(source, 2, 2, 1, 1, 0, 2.2f, 2.2f);
    const Rgba p = PixelOf(gamma, 1, 0, 0);
    EXPECT_EQ(p.r, 186);  // pow(0.5, 1 / 2.2) * 255
    EXPECT_EQ(p.g, 186);
    EXPECT_EQ(p.b, 186);
    EXPECT_EQ(p.a, 75);  // (0 + 100 + 50 + 150) / 4

    const Bytes linear = Resample(source, 2, 2, 1, 1, ResampleFlag_LinearColor, 2.2f, 2.2f);
    EXPECT_EQ(PixelOf(linear, 1, 0, 0).r, 128);
}

TEST_F(ResampleTest, ColourScaleAndGoalPullTowardsTheGoal)
{
    // Parentheses matter: this is sixteen bytes of 200, whereas braces would make a vector of the
    // two values 16 and 200. As all four pixels are equal, averaging changes nothing and only
    // scale and goal shape the result.
    const Bytes source(4 * 4, 200);
    Bytes result(4);
    ResampleInfo_t info;
    info.srcPixels = source.data();
    info.dstPixels = result.data();
    info.srcWidth = info.srcHeight = 2;
    info.dstWidth = info.dstHeight = 1;
    info.srcGamma = info.dstGamma = 1.0f;
    info.flags = ResampleFlag_LinearColor;
    for (int c = 0; c < 4; ++c)
    {
        // Each channel, alpha included, gets a goal of its own, so a mix-up of channels shows.
        // Channel 1 has goal 40 and gives 40 + 160 * 0.5 = 120; channel 3 has goal 120 and gives
        // 160.
        info.colorScale[c] = 0.5f;
        info.colorGoal[c] = float(c * 40);
    }
    ASSERT_TRUE(ResampleRGBA8888(info));
    EXPECT_EQ(result, (Bytes{100, 120, 140, 160}));  // goal + (200 - goal) / 2
}

TEST_F(ResampleTest, RefusedSizesWriteNothing)
{
    struct Case
    {
        int width, height, dstWidth, dstHeight;
    };
    // Each entry breaks a size rule. In the third the width shrinks while the height grows, so a
    // check on one axis or on the total pixel count would let it through: both sides have 16
    // pixels.
    const Case cases[] = {
        {6, 6, 3, 3},  // not powers of two
        {4, 4, 8, 4},  // destination larger
        {4, 4, 2, 8},
        {4, 4, 0, 2},  // empty destination
        {4, 4, 2, 0},
        {0, 0, 0, 0},
        {-4, 4, -4, 4},
    };
    // Large enough for the biggest source in the table, 6 x 6, so the pixel data is never the
    // reason for a refusal.
    const Bytes source(6 * 6 * 4, 77);
    for (const Case& c : cases)
    {
        for (int flags : {0, int(ResampleFlag_Lanczos), int(ResampleFlag_KeepCoverage)})
        {
            // Starts as true so that the false expected below can only have come from the call.
            bool accepted = true;
            const Bytes result = Resample(source, c.width, c.height, c.dstWidth, c.dstHeight, flags, 2.2f, 2.2f,
                                          &accepted);
            EXPECT_FALSE(accepted) << c.width << "x" << c.height << " to " << c.dstWidth << "x" << c.dstHeight;
            EXPECT_EQ(result, Bytes(result.size(), 0xCD));
        }
    }

    ResampleInfo_t info;  // null pixels
    // A 4 x 4 to 2 x 2 reduction is accepted elsewhere in these tests, so the missing pixel
    // pointers are the only ground for refusing this one.
    info.srcWidth = info.srcHeight = 4;
    info.dstWidth = info.dstHeight = 2;
    EXPECT_FALSE(ResampleRGBA8888(info));
}

// With nothing to shrink, each colour byte goes through the gamma conversion alone. 0 and 255 are
// fixed points of any power curve, while 128 moves to 56, so both ends and the middle are covered.
TEST_F(ResampleTest, EqualSizesOnlyConvertGamma)
{
    const Bytes source = {128, 0, 255, 9, 64, 200, 1, 128};
    const Bytes converted = Resample(source, 2, 1, 2, 1, 0, 2.2f, 1.0f);
    EXPECT_EQ(converted[0], 56);  // pow(128 / 255, 2.2) * 255 + 0.5
    EXPECT_EQ(converted[1], 0);
    EXPECT_EQ(converted[2], 255);
    EXPECT_EQ(converted[3], 9);  // alpha copied
    EXPECT_EQ(converted[7], 128);

    uint8_t table[256];
    // The table takes source gamma before destination gamma, the same order as the resampler, and
    // must agree with the image result for the value 128.
    BuildGammaTable(table, 2.2f, 1.0f);
    EXPECT_EQ(table[128], 56);

    // Equal gammas cancel out, so the output has to match the source byte for byte, with no
    // rounding drift from a round trip through linear light.
    EXPECT_EQ(Resample(source, 2, 1, 2, 1, 0, 2.2f, 2.2f), source);

    Bytes inPlace = source;  // same memory, equal gammas: left alone
    CopyWithGammaCorrection(inPlace.data(), inPlace.data(), 2, 1, 1, 1.0f, 1.0f);
    EXPECT_EQ(inPlace, source);
}

TEST_F(ResampleTest, LanczosKernelWeightsSumToOneAndSplatToTheArea)
{
    SkipBalanceCheck();  // square kernels may stay in the process-wide cache
    ResampleKernel_t kernel;
    // A ratio of 2 widens the footprint to 6 * 2 = 12 taps on each of the two axes, while the 0
    // for the third axis leaves it at a single tap.
    ComputeResampleKernel(2.0f, 2.0f, 0.0f, kernel);
    ASSERT_NE(kernel.weights, nullptr);
    EXPECT_EQ(kernel.tapsX, 12);
    EXPECT_EQ(kernel.tapsY, 12);
    EXPECT_EQ(kernel.tapsZ, 1);
    EXPECT_EQ(kernel.baseSize, 6);
    double sum = 0.0, splatSum = 0.0;
    // 144 is 12 * 12 * 1 taps. The weights add up to 1 so that a flat image keeps its value; the
    // splat weights add up to the area of the reduction, 2 * 2 = 4.
    for (int i = 0; i < 144; ++i)
    {
        sum += kernel.weights[i];
        splatSum += kernel.splatWeights[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    EXPECT_NEAR(splatSum, 4.0, 1e-4);
    // Symmetric about the centre of the footprint.
    EXPECT_FLOAT_EQ(kernel.weights[0], kernel.weights[143]);
    // With 12 taps the centre lies between taps 5 and 6, so entries 65 and 78 mirror each other,
    // just as 0 and 143 do: each pair of indices adds up to 143.
    EXPECT_FLOAT_EQ(kernel.weights[5 * 12 + 5], kernel.weights[6 * 12 + 6]);
    FreeResampleKernel(kernel);
    EXPECT_EQ(kernel.weights, nullptr);

    // A table too large to build leaves the kernel empty instead of overflowing.
    ComputeResampleKernel(1.0e6f, 1.0e6f, 0.0f, kernel);
    EXPECT_EQ(kernel.weights, nullptr);
    EXPECT_EQ(kernel.tapsX, 0);
    // The kernel is empty here, so this call also exercises freeing one that has no tables.
    FreeResampleKernel(kernel);
}

// The first round may leave tables behind in the cache, so blocks are compared only in the second,
// when both ratios have been seen. From then on, every compute and free pair has to leave the
// number of live blocks as it was.
TEST_F(ResampleTest, CachedKernelsAreSharedAndOthersOwnTheirTables)
{
    SkipBalanceCheck();
    // Ratio 1 (one tap) and 4/3 (8 x 8 taps) both fall on the first cache
    // level; whichever came first, each gets tables of its own tap count.
    const float ratios[] = {1.0f, 4.0f / 3.0f};
    for (int round = 0; round < 2; ++round)
    {
        const int64_t before = LiveBlocksSinceStart();
        for (float ratio : ratios)
        {
            ResampleKernel_t kernel;
            ComputeResampleKernel(ratio, ratio, 0.0f, kernel);
            ASSERT_NE(kernel.weights, nullptr);
            double sum = 0.0;
            for (int i = 0; i < kernel.tapsX * kernel.tapsY; ++i)
                sum += kernel.weights[i];
            EXPECT_EQ(kernel.tapsX, ratio > 1.0f ? 8 : 1);
            EXPECT_NEAR(sum, 1.0, 1e-5);
            ResampleKernel_t again;
            // The second kernel is requested while the first is still held, then freed before it.
            // This covers both ways of ownership: shared tables must survive the free, and
            // separate ones must be released by their own kernel.
            ComputeResampleKernel(ratio, ratio, 0.0f, again);
            FreeResampleKernel(again);
            FreeResampleKernel(kernel);
        }
        if (round == 1)
        {
            EXPECT_EQ(LiveBlocksSinceStart(), before) << "kernels leaked once the cache is warm";
        }
    }
}

TEST_F(ResampleTest, LanczosKeepsFlatImagesAndUnshrunkAxesInPlace)
{
    SkipBalanceCheck();
    // Constant along x, a different value per row; only x is shrunk, so every
    // row must keep its own value.
    const Bytes source = Image(8, 4, [](int, int y) -> Rgba {
        const uint8_t v = uint8_t(40 + y * 50);
        return {v, v, v, 255};
    });
    // Only the width changes, 8 to 4. Since the weights add up to 1, each row of equal pixels must
    // come back unchanged: 40, 90, 140 and 190. A kernel that was also applied along y would blend
    // these rows.
    const Bytes result = Resample(source, 8, 4, 4, 4, ResampleFlag_Lanczos | ResampleFlag_LinearColor);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const Rgba p = PixelOf(result, 4, x, y);
            EXPECT_EQ(p.r, 40 + y * 50) << x << "," << y;
            EXPECT_EQ(p.a, 255);
        }
}

TEST_F(ResampleTest, LanczosSpreadsAnImpulseSymmetricallyAndClampingKeepsFarEdgesOut)
{
    SkipBalanceCheck();
    // A bright 2 x 2 square in the middle of an 8 x 8 image: the 4 x 4 result
    // is symmetric about its centre and brightest in the middle.
    const Bytes source = Image(8, 8, [](int x, int y) -> Rgba {
        const uint8_t v = (x == 3 || x == 4) && (y == 3 || y == 4) ? 255 : 0;
        return {v, v, v, 255};
    });
    const Bytes result = Resample(source, 8, 8, 4, 4, ResampleFlag_Lanczos | ResampleFlag_LinearColor);
    // Every pixel is compared with its mirror image through the centre, for example (0, 1) with
    // (3, 2). A footprint shifted by one source pixel would break this equality.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelOf(result, 4, x, y).r, PixelOf(result, 4, 3 - x, 3 - y).r) << x << "," << y;
    EXPECT_GT(PixelOf(result, 4, 1, 1).r, PixelOf(result, 4, 0, 0).r);

    // A step [0 0 0 0 255 255 255 255]: wrapping lets the bright right edge
    // reach the left pixel, clamping does not.
    const Bytes step = Image(8, 1, [](int x, int) -> Rgba {
        const uint8_t v = x >= 4 ? 255 : 0;
        return {v, v, v, 255};
    });
    const int lanczos = ResampleFlag_Lanczos | ResampleFlag_LinearColor;
    // Wrapping is what happens when no clamp flag is given. Each result is one row of four pixels,
    // so byte 0 is the red of the leftmost pixel and byte 12 the red of the rightmost.
    const Bytes wrapped = Resample(step, 8, 1, 4, 1, lanczos);
    const Bytes clamped = Resample(step, 8, 1, 4, 1, lanczos | ResampleFlag_ClampX);
    EXPECT_GT(wrapped[0], clamped[0]);
    EXPECT_LT(wrapped[12], clamped[12]);
    // The clamped ends must be exactly black and white, although the wide footprint of a Lanczos
    // filter reaches past the step.
    EXPECT_EQ(clamped[0], 0);
    EXPECT_EQ(clamped[12], 255);
}

TEST_F(ResampleTest, CoverageModeKeepsAlphaTestedPixelsOpaque)
{
    // Left 2 x 2 block: two taps of alpha 200, two of 0 -> covered weight
    // 127.5 >= 102, opaque. Middle block: one tap of 200 -> 63.75, and its
    // alpha error stays low -> transparent. Right block: alpha 150 everywhere
    // (never counted as covered) but its error average 150 exceeds 102 -> opaque.
    const Bytes source = Image(8, 2, [](int x, int y) -> Rgba {
        // Each pair of columns makes one destination pixel. In the first pair, column 0 holds 200
        // in both rows, which gives the two covered taps; in the second only the upper left pixel
        // does.
        uint8_t a = 0;
        if (x < 2)
            a = x == 0 ? 200 : 0;
        else if (x < 4)
            a = x == 2 && y == 0 ? 200 : 0;
        else if (x < 6)
            a = 150;
        else
            a = 30;
        return {90, 90, 90, a};
    });
    // The four destination pixels keep their alpha in bytes 3, 7, 11 and 15, and each must come
    // out as 0 or 255, never in between.
    const Bytes result = Resample(source, 8, 2, 4, 1, ResampleFlag_KeepCoverage, 2.2f, 2.2f);
    EXPECT_EQ(result[3], 255);
    EXPECT_EQ(result[7], 0);
    EXPECT_EQ(result[11], 255);
    EXPECT_EQ(result[15], 0);  // alpha 30: low error, stays transparent
    EXPECT_EQ(result[0], 90);  // colours averaged as in gamma mode

    // The linear flag wins over coverage: alpha is the plain average.
    const Bytes linear = Resample(source, 8, 2, 4, 1, ResampleFlag_KeepCoverage | ResampleFlag_LinearColor);
    // (200 + 0 + 200 + 0) / 4 = 100, where the coverage mode alone gave 255 for the same block.
    EXPECT_EQ(linear[3], 100);
    EXPECT_EQ(linear[11], 150);
}

TEST_F(ResampleTest, ThreeDimensionalBoxAveragesAcrossSlices)
{
    Bytes source(2 * 2 * 2 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i / 4 * 10);  // pixel n holds 10 n
    Bytes result(4, 0);
    ResampleInfo_t info;
    info.srcPixels = source.data();
    info.dstPixels = result.data();
    // Depth is set explicitly, so eight source pixels fall into one destination pixel.
    info.srcWidth = info.srcHeight = info.srcDepth = 2;
    info.dstWidth = info.dstHeight = info.dstDepth = 1;
    info.flags = ResampleFlag_LinearColor;
    ASSERT_TRUE(ResampleRGBA8888(info));
    EXPECT_EQ(result, Bytes(4, 35));  // (0 + 10 + ... + 70) / 8

    // Equal depths keep every slice to itself.
    Bytes slices(2 * 2 * 2 * 4);
    // The first slice takes 2 * 2 * 4 = 16 bytes, so i < 16 selects it. Any blending between the
    // slices would pull 20 and 220 towards each other.
    for (size_t i = 0; i < slices.size(); ++i)
        slices[i] = i < 16 ? 20 : 220;
    Bytes halved(2 * 4, 0);
    // The remaining fields keep their values from the first call, so width and height still halve
    // and only the depth reduction is switched off.
    info.srcPixels = slices.data();
    info.dstPixels = halved.data();
    info.dstDepth = 2;
    ASSERT_TRUE(ResampleRGBA8888(info));
    EXPECT_EQ(halved, (Bytes{20, 20, 20, 20, 220, 220, 220, 220}));
}

// 8 x 8 image: red 16 x, green 16 y, blue 0, alpha 255.
Bytes Gradient8x8()
{
    return Image(8, 8, [](int x, int y) -> Rgba { return {uint8_t(16 * x), uint8_t(16 * y), 0, 255}; });
}

TEST_F(ResampleTest, MipmapChainHoldsEveryLevelFromTheFullImage)
{
    const Bytes source = Gradient8x8();
    const int chainBytes = GetImageMemorySize(8, 8, 1, PixelFormat::BGR888, true);
    // The levels are 8 x 8, 4 x 4, 2 x 2 and 1 x 1 pixels of three bytes each, 255 bytes in total.
    // The 8 extra bytes allocated next act as a guard behind the chain.
    ASSERT_EQ(chainBytes, (64 + 16 + 4 + 1) * 3);
    Bytes chain(size_t(chainBytes) + 8, 0xCD);
    // The final 0 asks for the whole chain down to 1 x 1. Gammas of 1.0 keep the expected values
    // plain means.
    GenerateMipmaps(source.data(), chain.data(), 8, 8, 1, PixelFormat::BGR888, 1.0f, 1.0f, 0);

    struct Level
    {
        int offset, width, x, y;
        uint8_t red, green;
    };
    // Offsets count the pixels of the levels before, times three bytes: 64, then 64 + 16 = 80,
    // then 84. In the 2 x 2 level, pixel (1, 1) covers columns and rows 4 to 7, whose mean index
    // 5.5 gives 5.5 * 16 = 88.
    const Level levels[] = {
        {0, 8, 5, 2, 80, 32},
        {64 * 3, 4, 1, 0, 40, 8},    // mean of x 2..3, y 0..1
        {80 * 3, 2, 1, 1, 88, 88},   // mean of 4..7
        {84 * 3, 1, 0, 0, 56, 56},   // mean of 0..7
    };
    for (const Level& level : levels)
    {
        // The format stores blue first, so red is the third byte. The gradient has different red
        // and green at the first two positions, which makes a swapped order visible.
        const uint8_t* bgr = &chain[size_t(level.offset + (level.y * level.width + level.x) * 3)];
        EXPECT_EQ(bgr[0], 0) << "level of width " << level.width;
        EXPECT_EQ(bgr[1], level.green) << "level of width " << level.width;
        EXPECT_EQ(bgr[2], level.red) << "level of width " << level.width;
    }
    EXPECT_EQ(Bytes(chain.begin() + chainBytes, chain.end()), Bytes(8, 0xCD));
}

TEST_F(ResampleTest, MipmapLevelCountLimitsTheChain)
{
    const Bytes source = Gradient8x8();
    // A count of 1 and a negative count both stop after the full-size level, which equals the
    // source because the two gammas are the same.
    for (int levelCount : {1, -3})
    {
        Bytes chain(64 * 4 + 8, 0xCD);
        GenerateMipmaps(source.data(), chain.data(), 8, 8, 1, PixelFormat::RGBA8888, 2.2f, 2.2f, levelCount);
        EXPECT_EQ(Bytes(chain.begin(), chain.begin() + 64 * 4), source);
        EXPECT_EQ(Bytes(chain.begin() + 64 * 4, chain.end()), Bytes(8, 0xCD));
    }

    // Room for levels 0 and 1 plus one guard pixel, which would be overwritten if a third level
    // were written.
    Bytes two((64 + 16) * 4 + 4, 0xCD);
    GenerateMipmaps(source.data(), two.data(), 8, 8, 1, PixelFormat::RGBA8888, 1.0f, 1.0f, 2);
    EXPECT_EQ(two[64 * 4], 8);  // level 1, pixel 0: red mean of 0 and 16
    EXPECT_EQ(Bytes(two.end() - 4, two.end()), Bytes(4, 0xCD));
}

// The levels of a 6 x 2 image hold 12, 3 and 1 pixels. The first is still copied, 48 bytes, and
// the remaining 16 bytes must be cleared to zero, not left at the 0xCD they started with.
TEST_F(ResampleTest, MipmapsOfSizesThatAreNotPowersOfTwoGiveZeroLevels)
{
    const Bytes source(6 * 2 * 4, 99);
    Bytes chain((12 + 3 + 1) * 4, 0xCD);
    GenerateMipmaps(source.data(), chain.data(), 6, 2, 1, PixelFormat::RGBA8888, 2.2f, 2.2f, 0);
    EXPECT_EQ(Bytes(chain.begin(), chain.begin() + 48), source);
    EXPECT_EQ(Bytes(chain.begin() + 48, chain.end()), Bytes(16, 0));
}

TEST_F(ResampleTest, BoxDownsamplesOf16BitAndFloatImages)
{
    const uint16_t words[4 * 2 * 4] = {
        0, 1, 65535, 7, 3, 2, 65535, 7, 100, 100, 100, 100, 300, 300, 300, 300,
        1, 1, 65535, 7, 4, 2, 65534, 7, 100, 100, 100, 100, 300, 300, 300, 301,
    };
    uint16_t wordResult[2 * 4] = {};
    ResampleInfo_t info;
    info.srcPixels = reinterpret_cast<const uint8_t*>(words);
    info.dstPixels = reinterpret_cast<uint8_t*>(wordResult);
    info.srcWidth = 4;
    info.srcHeight = 2;
    info.dstWidth = 2;
    info.dstHeight = 1;
    ASSERT_TRUE(DownsampleRGBA16161616(info));
    // Fractions are dropped, unlike in the 8-bit box filter: green sums to 6 and gives 1, not 2.
    // Blue sums to 262139, far beyond 16 bits, so the sum needs a wider type; divided by 4 it
    // gives 65534.
    const uint16_t expectedWords[8] = {2, 1, 65534, 7, 200, 200, 200, 200};  // integer division
    EXPECT_EQ(memcmp(wordResult, expectedWords, sizeof(expectedWords)), 0);

    const float rgb[4 * 2 * 3] = {
        0, 1, 2, 1, 1, 2, 5, 5, 5, 7, 7, 7,
        0, 1, 2, 1, 1, 3, 5, 5, 5, 7, 7, 8,
    };
    float rgbResult[2 * 3] = {};
    info.srcPixels = reinterpret_cast<const uint8_t*>(rgb);
    info.dstPixels = reinterpret_cast<uint8_t*>(rgbResult);
    // The 4 x 2 to 2 x 1 sizes set for the first call still apply. Blue of the second pixel is (5
    // + 7 + 5 + 8) / 4 = 6.25.
    ASSERT_TRUE(DownsampleRGB323232F(info));
    EXPECT_FLOAT_EQ(rgbResult[0], 0.5f);
    EXPECT_FLOAT_EQ(rgbResult[2], 2.25f);
    EXPECT_FLOAT_EQ(rgbResult[5], 6.25f);

    float rgba[2 * 2 * 4];
    for (int i = 0; i < 16; ++i)
        rgba[i] = float(i);
    float rgbaResult[4] = {};
    info.srcPixels = reinterpret_cast<const uint8_t*>(rgba);
    info.dstPixels = reinterpret_cast<uint8_t*>(rgbaResult);
    // Only the widths change, since the heights of 2 and 1 already suit a 2 x 2 to 1 x 1
    // reduction.
    info.srcWidth = 2;
    info.dstWidth = 1;
    ASSERT_TRUE(DownsampleRGBA32323232F(info));
    EXPECT_FLOAT_EQ(rgbaResult[0], 6.0f);  // (0 + 4 + 8 + 12) / 4
    EXPECT_FLOAT_EQ(rgbaResult[3], 9.0f);

    info.dstWidth = 0;
    EXPECT_FALSE(DownsampleRGBA32323232F(info));
    // rgbaResult holds a single pixel, so accepting this width would also write beyond the array.
    info.dstWidth = 4;  // larger than the source
    EXPECT_FALSE(DownsampleRGBA32323232F(info));
}

}  // namespace
