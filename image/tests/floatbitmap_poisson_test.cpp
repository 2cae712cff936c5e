/*
 * Exercises the gradient-domain operations of FloatBitMap_t on small generated images: alpha
 * bounds, the Poisson solver, wrap blending, gradient boosting and pasting a patch by its
 * gradients. A typical test fills an image from a lambda, runs the operation and compares pixels
 * with a saved copy or with values worked out by hand. The solver takes four difference images,
 * one per neighbour, as an array of pointers. It also leaves TGA files named after its coarse
 * sizes, and the fixture's folder lets a test see which levels ran.
 */
#include "image/floatbitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/tests/gamefolder.h"
#include "image/tests/floatbitmaptesting.h"
#include "tests/support/runtimefixture.h"

namespace {

class FloatBitmapPoissonTest : public RuntimeTest
{
protected:
    // ReadWholeFile answers "(missing)" for a file it cannot read, so that text stands for absence
    // here.
    bool FileExists(const char* name) const { return GameFolder::ReadWholeFile(m_Folder.Root() + "/" + name) != "(missing)"; }

    GameFolder m_Folder;
};

// Four difference images of the given size, all zero.
struct ZeroDifferences
{
    ZeroDifferences(int width, int height)
    {
        for (int l = 0; l < 4; ++l)
        {
            FillBitmap(images[l], width, height, 1, [](int, int, int, int) { return 0.0f; });
            // The pointers lead into this object's own images, so it has to outlive the solver
            // call, and a member-wise copy would still point at the original.
            pointers[l] = &images[l];
        }
    }
    FloatBitMap_t images[4];
    FloatBitMap_t* pointers[4];
};

TEST_F(FloatBitmapPoissonTest, AlphaBoundsCoverTheSetPixels)
{
    FloatBitMap_t image;
    FillBitmap(image, 6, 5, 1, [](int x, int y, int, int c) {
        // Pixels (1, 3) and (4, 2) are set. The first supplies the lowest x and highest y, the
        // second the highest x and lowest y; both ends are inclusive.
        return c == 3 ? float((x == 1 && y == 3) || (x == 4 && y == 2)) : 0.0f;
    });
    int x0, y0, x1, y1;
    image.ComputeAlphaBounds(x0, y0, x1, y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(x1, 4);
    EXPECT_EQ(y0, 2);
    EXPECT_EQ(y1, 3);

    // With no alpha set, the minimum ends at the image size and the maximum at -1, so a loop from
    // x0 to x1 runs zero times.
    image.FillChannelValue(FBM_ATTR_ALPHA, 0.0f);
    image.ComputeAlphaBounds(x0, y0, x1, y1);
    EXPECT_EQ(x0, 6);
    EXPECT_EQ(x1, -1);
    EXPECT_EQ(y0, 5);
    EXPECT_EQ(y1, -1);
}

TEST_F(FloatBitmapPoissonTest, SolverHoldsClearPixelsAndTheBorder)
{
    // Zero differences flatten the inside towards its neighbours.
    FloatBitMap_t image;
    FillBitmap(image, 10, 10, 1, [](int x, int y, int z, int c) { return c == 3 ? 1.0f : PatternValue(x, y, z, c); });
    const FloatBitMap_t before(image);
    ZeroDifferences zero(10, 10);
    image.SolvePoisson(zero.pointers, 50);
    bool insideChanged = false;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 9 || y == 9;
            for (int c = 0; c < 4; ++c)
            {
                // The border is the solver's fixed frame and alpha its mask, so both must match
                // exactly; the inside colour only has to change somewhere.
                if (border || c == 3)
                    ASSERT_EQ(image.Pixel(x, y, c), before.Pixel(x, y, c)) << x << ", " << y;
                else
                    insideChanged |= image.Pixel(x, y, c) != before.Pixel(x, y, c);
            }
        }
    EXPECT_TRUE(insideChanged);

    // With alpha 0 everywhere nothing moves.
    FloatBitMap_t clear;
    FillBitmap(clear, 10, 10, 1, [](int x, int y, int z, int c) { return c == 3 ? 0.0f : PatternValue(x, y, z, c); });
    const FloatBitMap_t clearBefore(clear);
    clear.SolvePoisson(zero.pointers, 50);
    EXPECT_TRUE(SamePixels(clear, clearBefore));
}

TEST_F(FloatBitmapPoissonTest, SolverReachesTheImageTheDifferencesDescribe)
{
    // Differences taken from a ramp, solved from a flat start inside a fixed border.
    FloatBitMap_t ramp;
    FillBitmap(ramp, 8, 8, 1, [](int x, int y, int, int c) { return c == 3 ? 1.0f : float(x + 2 * y) * 0.1f; });
    // The copy supplies the right border and alpha; the loops then clear the inside colour, which
    // the solver has to rebuild.
    FloatBitMap_t start(ramp);
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                start.Pixel(x, y, c) = 0.0f;
    ZeroDifferences differences(8, 8);
    const int dx[4] = {0, -1, 1, 0}, dy[4] = {-1, 0, 0, 1};
    for (int l = 0; l < 4; ++l)
        for (int y = 1; y < 7; ++y)
            for (int x = 1; x < 7; ++x)
                for (int c = 0; c < 3; ++c)
                    differences.images[l].Pixel(x, y, c) = ramp.Pixel(x, y, c) - ramp.Pixel(x + dx[l], y + dy[l], c);
    start.SolvePoisson(differences.pointers, 400);
    EXPECT_TRUE(SamePixels(start, ramp, 1e-4f));
}

TEST_F(FloatBitmapPoissonTest, LargeRegionsGoThroughCoarseLevels)
{
    FloatBitMap_t image;
    FillBitmap(image, 64, 64, 1, [](int x, int y, int z, int c) { return c == 3 ? 1.0f : PatternValue(x, y, z, c); });
    ZeroDifferences zero(64, 64);
    // 64 x 64 halves to 32 x 32 and then 16 x 16, where the halving stops.
    image.SolvePoisson(zero.pointers, 1);
    for (const char* name : {"sub32x32.tga", "submrg32x32.tga", "sub16x16.tga", "submrg16x16.tga"})
        EXPECT_TRUE(FileExists(name)) << name;
    EXPECT_FALSE(FileExists("sub8x8.tga"));

    // A box of 26 columns (1 .. 26) is solved at full size only.
    FloatBitMap_t narrow;
    FillBitmap(narrow, 28, 64, 1, [](int x, int y, int z, int c) { return c == 3 ? 1.0f : PatternValue(x, y, z, c); });
    ZeroDifferences narrowZero(28, 64);
    narrow.SolvePoisson(narrowZero.pointers, 1);
    EXPECT_FALSE(FileExists("sub14x32.tga"));
}

TEST_F(FloatBitmapPoissonTest, WrapBlendKeepsAConstantImageAndJoinsTheEdges)
{
    FloatBitMap_t constant;
    FillBitmap(constant, 9, 7, 1, [](int, int, int, int c) { return c == 3 ? 0.5f : 0.25f; });
    const FloatBitMap_t before(constant);
    constant.BlendEdgesForWrap();
    EXPECT_TRUE(SamePixels(constant, before));

    FloatBitMap_t ramp;
    // The sum makes opposite edges disagree beforehand, by 8 between columns 0 and 8 and by 6
    // between rows 0 and 6.
    FillBitmap(ramp, 9, 7, 1, [](int x, int y, int, int c) { return c == 3 ? 0.5f : float(x + y); });
    ramp.BlendEdgesForWrap();
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(ramp.Pixel(0, y, FBM_ATTR_RED), ramp.Pixel(8, y, FBM_ATTR_RED)) << y;
    // The corners take the left and right edges' values.
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(ramp.Pixel(x, 0, FBM_ATTR_GREEN), ramp.Pixel(x, 6, FBM_ATTR_GREEN)) << x;
    EXPECT_EQ(ramp.Pixel(4, 3, FBM_ATTR_ALPHA), 0.5f);
}

TEST_F(FloatBitmapPoissonTest, BoostKeepsAFlatImageFlat)
{
    FloatBitMap_t flat;
    // Equal colours have no gradients to boost. Alpha is 1 in column 0 alone, which tells a kept
    // border from an overwritten one.
    FillBitmap(flat, 6, 6, 1, [](int x, int, int, int c) { return c == 3 ? float(x == 0) : 0.5f; });
    flat.BoostGradients();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            EXPECT_FLOAT_EQ(flat.Pixel(x, y, FBM_ATTR_RED), 0.5f);
            // The border keeps its alpha; the inside becomes opaque.
            const bool border = x == 0 || y == 0 || x == 5 || y == 5;
            EXPECT_EQ(flat.Pixel(x, y, FBM_ATTR_ALPHA), border ? float(x == 0) : 1.0f);
        }
}

TEST_F(FloatBitmapPoissonTest, BlendInMasksThePastedInsideAndClipsAtTheEdges)
{
    FloatBitMap_t target, patch;
    FillBitmap(target, 12, 12, 1, [](int, int, int, int c) { return c == 3 ? 1.0f : 0.5f; });
    // A bright bump in the middle of the patch.
    FillBitmap(patch, 6, 6, 1, [](int x, int y, int, int c) {
        return c == 3 ? 1.0f : (x >= 2 && x <= 3 && y >= 2 && y <= 3 ? 1.0f : 0.0f);
    });
    target.BlendInGradients(patch, 3, 3, 0);
    for (int q = 0; q < 12; ++q)
        for (int p = 0; p < 12; ++p)
        {
            // The patch at (3, 3) covers 3 to 8, but alpha stays 1 on 5 to 7 only, patch pixels 2
            // to 4. Elsewhere it drops to 0, so the target's alpha becomes a mask of the paste.
            const bool inside = p > 4 && p < 8 && q > 4 && q < 8;
            EXPECT_EQ(target.Pixel(p, q, FBM_ATTR_ALPHA), inside ? 1.0f : 0.0f) << p << ", " << q;
        }
    // The bump's gradients lift the pasted inside above the flat target.
    EXPECT_GT(target.Pixel(6, 6, FBM_ATTR_RED), 0.6f);
    EXPECT_EQ(target.Pixel(2, 2, FBM_ATTR_RED), 0.5f);

    // A source that hangs over the edges only writes inside the image.
    FloatBitMap_t overhang;
    FillBitmap(overhang, 12, 12, 1, [](int, int, int, int c) { return c == 3 ? 1.0f : 0.5f; });
    // The patch now covers columns 9 to 14 and rows -3 to 2. Image pixel (11, 0) is patch pixel
    // (2, 3), inside the mask, while (9, 0) is patch column 0, outside it.
    overhang.BlendInGradients(patch, 9, -3, 1);
    EXPECT_EQ(overhang.Pixel(11, 0, FBM_ATTR_ALPHA), 1.0f);
    EXPECT_EQ(overhang.Pixel(9, 0, FBM_ATTR_ALPHA), 0.0f);
}

}  // namespace
