/*
 * Checks FloatBitMap_t::ResampleTo: how filter taps behave past the edges, that white does not
 * overshoot, that alpha testing yields pure 0 or 1, and that threading does not change the result.
 * The tests go through ResampleInto, which sizes the destination first because ResampleTo takes
 * its output size from there, or call ResampleTo directly when they need other parameters. Some
 * tests swap the global thread pool, so the fixture puts the pool state back after each one.
 */
#include "image/floatbitmap.h"

#include <gtest/gtest.h>

#include "image/parallel.h"
#include "image/tests/floatbitmaptesting.h"
#include "keel/jobthread.h"
#include "tests/support/runtimefixture.h"

namespace {

class FloatBitmapResampleTest : public RuntimeTest
{
protected:
    // Runs even when a failed ASSERT leaves a test early, so a changed pool cannot leak into the
    // next test. The pools are reset before the base class tears down the runtime.
    void TearDown() override
    {
        keeltest::RestoreThreadPool();
        SetFloatBitMapJobPool(nullptr);
        RuntimeTest::TearDown();
    }
};

void ResampleInto(const FloatBitMap_t& source, FloatBitMap_t& destination, int width, int height, int depth,
                  int flags)
{
    destination.Setup(width, height, depth);
    FloatBitmapResampleParams_t params;
    params.m_nFlags = flags;
    source.ResampleTo(params, destination);
}

FloatBitMap_t Resampled(const FloatBitMap_t& source, int width, int height, int depth, int flags)
{
    FloatBitMap_t destination;
    ResampleInto(source, destination, width, height, depth, flags);
    return FloatBitMap_t(destination);
}

// Grey 0.5 everywhere but one brighter source column.
FloatBitMap_t GreyWithColumn(int size, int column)
{
    FloatBitMap_t source;
    // Passing -1 as the column matches no x and gives plain grey, the baseline for the edge test.
    FillBitmap(source, size, size, 1, [column](int x, int, int, int c) {
        return c == 3 ? 1.0f : (x == column ? 1.0f : 0.5f);
    });
    return source;
}

TEST_F(FloatBitmapResampleTest, EdgeTapsWrapOrClamp)
{
    // Halving 16 x 16: destination column 0 reads source columns -5 .. 6.
    // Wrapped, -5 and -4 are columns 11 and 12; clamped they are column 0.
    const FloatBitMap_t plain = Resampled(GreyWithColumn(16, -1), 8, 8, 1, 0);
    const int clampXY = FBM_RESAMPLE_CLAMP_S | FBM_RESAMPLE_CLAMP_T;
    for (int column : {11, 12})
    {
        SCOPED_TRACE(column);
        const FloatBitMap_t source = GreyWithColumn(16, column);
        const FloatBitMap_t wrapped = Resampled(source, 8, 8, 1, 0);
        const FloatBitMap_t clamped = Resampled(source, 8, 8, 1, clampXY);
        EXPECT_NE(wrapped.Pixel(0, 4, FBM_ATTR_RED), plain.Pixel(0, 4, FBM_ATTR_RED));
        // Clamped, the bright column is out of reach of destination column 0, so the result must
        // equal the plain grey one exactly.
        EXPECT_EQ(clamped.Pixel(0, 4, FBM_ATTR_RED), plain.Pixel(0, 4, FBM_ATTR_RED));
    }
    // Clamped, column 0 stands in for every position left of the image: the
    // left half of the symmetric kernel, half the weight, reads it.
    const FloatBitMap_t edge = Resampled(GreyWithColumn(16, 0), 8, 8, 1, clampXY);
    // The six taps -5 to 0 read the bright column and 1 to 6 read grey: 0.5 * 1.0 + 0.5 * 0.5 =
    // 0.75.
    EXPECT_NEAR(edge.Pixel(0, 4, FBM_ATTR_RED), 0.75f, 1e-5f);
}

TEST_F(FloatBitmapResampleTest, ConstantWhiteStaysWithinOne)
{
    for (int size : {16, 12})  // power of two and not
    {
        FloatBitMap_t white;
        FillBitmap(white, size, size, 1, [](int, int, int, int) { return 1.0f; });
        for (int flags : {0, FBM_RESAMPLE_CLAMP_S | FBM_RESAMPLE_CLAMP_T})
        {
            const FloatBitMap_t half = Resampled(white, size / 2, size / 2, 1, flags);
            for (int y = 0; y < half.NumRows(); ++y)
                for (int x = 0; x < half.NumCols(); ++x)
                    for (int c = 0; c < FBM_CHANNEL_COUNT; ++c)
                    {
                        // The upper bound has no tolerance: rounding in the kernel weights may
                        // lose a little but must not push white above 1.
                        ASSERT_LE(half.Pixel(x, y, c), 1.0f);
                        ASSERT_GE(half.Pixel(x, y, c), 1.0f - 1e-5f);
                    }
        }
    }
}

TEST_F(FloatBitmapResampleTest, AlphaTestKeepsAnOpaqueSourceOpaqueAndCutsOutTheRest)
{
    FloatBitMap_t opaque;
    FillBitmap(opaque, 16, 16, 1, [](int x, int y, int, int c) { return c == 3 ? 1.0f : float(x + y) / 32.0f; });
    FloatBitmapResampleParams_t params;
    params.m_nFlags = FBM_RESAMPLE_ALPHATEST;
    params.m_flAlphaThreshold = -1.0f;
    params.m_flAlphaHiFreqThreshold = -1.0f;
    FloatBitMap_t half;
    half.Setup(8, 8, 1);
    opaque.ResampleTo(params, half);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(half.Pixel(x, y, FBM_ATTR_ALPHA), 1.0f);

    // Left half opaque, right half clear: alpha comes out 0 or 1, opaque on the left.
    FloatBitMap_t cutOut;
    FillBitmap(cutOut, 16, 16, 1, [](int x, int, int, int c) { return c == 3 ? (x < 8 ? 1.0f : 0.0f) : 0.5f; });
    // Clamping keeps the halves apart. Destination column 0 reads source columns -5 to 6 and
    // column 7 reads 9 to 20; wrapped, each would reach into the opposite half, while clamped the
    // first sees only opaque pixels and the last only clear ones.
    params.m_nFlags |= FBM_RESAMPLE_CLAMP_S | FBM_RESAMPLE_CLAMP_T;
    cutOut.ResampleTo(params, half);
    for (int y = 0; y < 8; ++y)
    {
        EXPECT_EQ(half.Pixel(0, y, FBM_ATTR_ALPHA), 1.0f);
        EXPECT_EQ(half.Pixel(7, y, FBM_ATTR_ALPHA), 0.0f);
        for (int x = 0; x < 8; ++x)
        {
            const float alpha = half.Pixel(x, y, FBM_ATTR_ALPHA);
            EXPECT_TRUE(alpha == 0.0f || alpha == 1.0f) << alpha;
        }
    }
}

TEST_F(FloatBitmapResampleTest, SameResultWithoutAPoolOnOneThreadAndOnTheDefaultPool)
{
    FloatBitMap_t flat, volume, cutOut;
    FillBitmap(flat, 32, 24, 1, PatternValue);
    FillBitmap(volume, 8, 8, 8, PatternValue);
    FillBitmap(cutOut, 32, 32, 1, [](int x, int y, int z, int c) {
        // Opaque where x or y is a multiple of 3, clear elsewhere, so the alpha test has fine
        // detail to decide on.
        return c == 3 ? float((x * y) % 3 == 0) : PatternValue(x, y, z, c);
    });
    auto run = [&](FloatBitMap_t results[3]) {
        ResampleInto(flat, results[0], 8, 12, 1, 0);
        ResampleInto(volume, results[1], 4, 4, 2, FBM_RESAMPLE_CLAMP_U);
        ResampleInto(cutOut, results[2], 16, 16, 1, FBM_RESAMPLE_ALPHATEST);
    };
    FloatBitMap_t reference[3], onePool[3], defaultPool[3];
    IThreadPool* const pool = g_pThreadPool;
    // The reference run has no pool at all. The saved pointer goes back before SetThreadPoolSize,
    // so that the helper starts from the normal pool and not from null.
    g_pThreadPool = nullptr;
    run(reference);
    g_pThreadPool = pool;
    keeltest::SetThreadPoolSize(1);
    run(onePool);
    keeltest::RestoreThreadPool();
    run(defaultPool);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(SamePixels(onePool[i], reference[i])) << i;
        EXPECT_TRUE(SamePixels(defaultPool[i], reference[i])) << i;
    }
}

TEST_F(FloatBitmapResampleTest, RefusesAnEmptySource)
{
    FloatBitMap_t empty, destination;
    destination.Setup(2, 2, 1);
    destination.FillRGBA(0.25f, 0.25f, 0.25f, 0.25f);
    // The source was never set up and has no pixels. The call must log once and leave the
    // destination's 0.25 in place.
    empty.ResampleTo(FloatBitmapResampleParams_t(), destination);
    EXPECT_EQ(destination.Pixel(1, 1, FBM_ATTR_RED), 0.25f);
    EXPECT_EQ(LogCountContaining("FloatBitMap_t::ResampleTo"), 1u);
}

}  // namespace
