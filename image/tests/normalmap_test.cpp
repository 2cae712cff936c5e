/*
 * Checks height-map and normal-map conversion, then image rotation, flipping and transposing, on
 * small byte buffers with expected results written out in full. The conversions store a component
 * n as n * 127 + 128, truncated, so 128 stands for zero. The orientation tests build their
 * pictures from numbered pixels, and expected layouts are lists of those numbers in row order.
 * Where a function takes both a source and a destination, it is run into a separate buffer and
 * also with both pointers the same. Compressed formats and those without a pixel size must be
 * refused with the buffers untouched.
 */
#include "image/normalmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using NormalMapTest = RuntimeTest;

// ---- Normal maps --------------------------------------------------------------------

TEST_F(NormalMapTest, FlatHeightMapPointsStraightOut)
{
    const int side = 256;
    Bytes heights(side * side * 2);
    // i counts bytes, two per pixel, so i / 2 is the pixel number. As a byte it wraps every 256
    // pixels, which gives pixel 256 an alpha of 0.
    for (size_t i = 0; i < heights.size(); i += 2)
    {
        heights[i] = 90;
        heights[i + 1] = uint8_t(i / 2);  // alpha
    }
    Bytes normals(side * side * 4);
    ConvertHeightMapToNormalMap(heights.data(), side, side, normals.data(), 3.0f);
    // The first two pixels, the start of the second row and the last pixel, whose neighbours wrap
    // around the edges.
    for (int pixel : {0, 1, side, side * side - 1})
    {
        SCOPED_TRACE(pixel);
        // inv^2 / (inv^2 + 2^-23) * 127 + 128, truncated.
        EXPECT_EQ(Bytes(normals.begin() + 4 * pixel, normals.begin() + 4 * pixel + 4),
                  (Bytes{128, 128, 254, uint8_t(pixel)}));
    }
}

TEST_F(NormalMapTest, HeightStepTiltsTheNormalsAndWrapsAtTheEdges)
{
    // Two pixels, 0 then 255; the right neighbour of the second is the first.
    const Bytes heights{0, 11, 255, 22};
    // Red comes to 128 - 0.894427 * 127 = 14.4 and 128 + 113.6 = 241.6, and blue to 128 + 0.447214
    // * 127 = 184.8, all truncated. The map is one pixel high, so its vertical neighbour is itself
    // and green stays at 128. Alpha is copied.
    Bytes normals(8);
    ConvertHeightMapToNormalMap(heights.data(), 2, 1, normals.data(), 1.0f);
    // (-+0.5, 0, 0.25) normalised: (-+0.894427, 0, 0.447214).
    EXPECT_EQ(normals, (Bytes{14, 128, 184, 11, 241, 128, 184, 22}));

    // The same step downwards on a 1 x 2 map tilts along green instead.
    ConvertHeightMapToNormalMap(heights.data(), 1, 2, normals.data(), 1.0f);
    EXPECT_EQ(normals, (Bytes{128, 14, 184, 11, 128, 241, 184, 22}));
}

TEST_F(NormalMapTest, DuDvFormats)
{
    // Signed outputs are the byte minus 127, kept in two's complement: 200 gives 73 and 50 gives
    // -77, stored as 179. At the ends, 0 gives -127 (129) and 255 gives 128.
    const Bytes normals{200, 50, 30, 77, 0, 127, 128, 255};
    Bytes uvwq(8), uvlx(8), uv(4);
    ConvertNormalMapToDUDVMapUVWQ8888(normals.data(), 2, 1, uvwq.data());
    ConvertNormalMapToDUDVMapUVLX8888(normals.data(), 1, 2, uvlx.data());
    ConvertNormalMapToDUDVMapUV88(normals.data(), 2, 1, uv.data());
    EXPECT_EQ(uvwq, (Bytes{73, 179, 159, 206, 129, 0, 1, 128}));
    // The third byte is the source alpha unchanged (77, 255) and the fourth is 255; blue is
    // dropped.
    EXPECT_EQ(uvlx, (Bytes{73, 179, 77, 255, 129, 0, 255, 255}));
    EXPECT_EQ(uv, (Bytes{73, 179, 129, 0}));
}

TEST_F(NormalMapTest, RenormalisingKeepsDirectionAndAlpha)
{
    Bytes normals{
        228, 228, 128, 7,    // (100, 100, 0) / 127: 45 degrees in the red-green plane
        128, 128, 128, 8,    // no direction stays none
        128, 128, 178, 9,    // short straight up: (0, 0, 50 / 127)
        0,   128, 128, 10,   // slightly long: (-128 / 127, 0, 0)
    };
    // The second argument counts pixels, not bytes. The first becomes 0.7071 * 127 + 128 = 217.8,
    // truncated to 217. The third expects 254, not 255, because its length falls just short of 1
    // before truncation.
    NormalizeNormalMapRGBA8888(normals.data(), 4);
    EXPECT_EQ(normals, (Bytes{217, 217, 128, 7, 128, 128, 128, 8, 128, 128, 254, 9, 1, 128, 128, 10}));
}

// ---- Orientation ----------------------------------------------------------------------

// Pixels of three bytes (RGB888), each filled with its label.
Bytes Image(const std::vector<uint8_t>& labels)
{
    // The three bytes of a pixel differ, so bytes swapped inside a pixel show up as well as
    // misplaced pixels. Labels up to 55 stay clear of wrapping.
    Bytes pixels;
    for (uint8_t label : labels)
        pixels.insert(pixels.end(), {label, uint8_t(label + 100), uint8_t(label + 200)});
    return pixels;
}

constexpr PixelFormat kFormat = PixelFormat::RGB888;

TEST_F(NormalMapTest, RotateLeftAndHalfTurn)
{
    struct Case
    {
        int side;
        std::vector<uint8_t> source, left, halfTurn;
    };
    // Turning left makes the right-hand column the top row: the pixel at row r, column c comes
    // from row c, column side - 1 - r. For side 3, row 0, column 1 comes from row 1, column 2,
    // which is 6.
    const Case cases[] = {
        {1, {1}, {1}, {1}},
        // a b / c d
        {2, {1, 2, 3, 4}, {2, 4, 1, 3}, {4, 3, 2, 1}},
        // An odd side turns its middle row and column too.
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 6, 9, 2, 5, 8, 1, 4, 7}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13},
         {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        const Bytes source = Image(c.source);
        // The filler makes pixels that were not written visible.
        Bytes copy(source.size(), 0xEE);
        ASSERT_TRUE(RotateImageLeft(source.data(), copy.data(), c.side, kFormat));
        EXPECT_EQ(copy, Image(c.left));
        Bytes inPlace = source;
        // Source and destination are the same buffer, so pixels must be exchanged without
        // overwriting any still to be read.
        ASSERT_TRUE(RotateImageLeft(inPlace.data(), inPlace.data(), c.side, kFormat));
        EXPECT_EQ(inPlace, Image(c.left));

        ASSERT_TRUE(RotateImage180(source.data(), copy.data(), c.side, kFormat));
        EXPECT_EQ(copy, Image(c.halfTurn));
        inPlace = source;
        ASSERT_TRUE(RotateImage180(inPlace.data(), inPlace.data(), c.side, kFormat));
        EXPECT_EQ(inPlace, Image(c.halfTurn));
    }
}

TEST_F(NormalMapTest, FlipsOfATwoByThreeImage)
{
    // Two wide, three high: 1 2 / 3 4 / 5 6.
    const Bytes source = Image({1, 2, 3, 4, 5, 6});
    Bytes copy(source.size());
    Bytes inPlace = source;

    // A last argument of 0 means tightly packed destination rows, here 2 * 3 = 6 bytes.
    ASSERT_TRUE(FlipImageVertically(source.data(), copy.data(), 2, 3, kFormat, 0));
    EXPECT_EQ(copy, Image({5, 6, 3, 4, 1, 2}));
    ASSERT_TRUE(FlipImageVertically(inPlace.data(), inPlace.data(), 2, 3, kFormat, 0));
    EXPECT_EQ(inPlace, Image({5, 6, 3, 4, 1, 2}));

    inPlace = source;
    ASSERT_TRUE(FlipImageHorizontally(source.data(), copy.data(), 2, 3, kFormat, 0));
    EXPECT_EQ(copy, Image({2, 1, 4, 3, 6, 5}));
    // Passes the packed row size explicitly, which must act like 0.
    ASSERT_TRUE(FlipImageHorizontally(inPlace.data(), inPlace.data(), 2, 3, kFormat, 6));
    EXPECT_EQ(inPlace, Image({2, 1, 4, 3, 6, 5}));

    // Three wide, two high.
    ASSERT_TRUE(FlipImageHorizontally(source.data(), copy.data(), 3, 2, kFormat, 0));
    EXPECT_EQ(copy, Image({3, 2, 1, 6, 5, 4}));
    ASSERT_TRUE(FlipImageVertically(source.data(), copy.data(), 3, 2, kFormat, 0));
    EXPECT_EQ(copy, Image({4, 5, 6, 1, 2, 3}));
}

TEST_F(NormalMapTest, FlipsIntoAWiderDestinationLeaveThePaddingAlone)
{
    const Bytes source = Image({1, 2, 3, 4, 5, 6});  // 2 x 3
    // Two pixels of three bytes plus two bytes of padding: 8 bytes per destination row, while the
    // source stays packed at 6.
    const int stride = 2 * 3 + 2;
    Bytes destination(stride * 3, 0xEE);
    auto row = [&](int y) { return Bytes(destination.begin() + y * stride, destination.begin() + (y + 1) * stride); };
    auto padded = [](Bytes pixels) {
        pixels.insert(pixels.end(), {0xEE, 0xEE});
        return pixels;
    };

    ASSERT_TRUE(FlipImageVertically(source.data(), destination.data(), 2, 3, kFormat, stride));
    EXPECT_EQ(row(0), padded(Image({5, 6})));
    EXPECT_EQ(row(2), padded(Image({1, 2})));

    ASSERT_TRUE(FlipImageHorizontally(source.data(), destination.data(), 2, 3, kFormat, stride));
    EXPECT_EQ(row(0), padded(Image({2, 1})));
    EXPECT_EQ(row(1), padded(Image({4, 3})));
    EXPECT_EQ(row(2), padded(Image({6, 5})));
}

TEST_F(NormalMapTest, SingleRowOrColumnFlipsCopyOrKeep)
{
    const Bytes row = Image({1, 2, 3});
    Bytes copy(row.size());
    Bytes inPlace = row;
    // Flipping a single row vertically moves nothing, but a separate destination must still
    // receive the pixels.
    ASSERT_TRUE(FlipImageVertically(row.data(), copy.data(), 3, 1, kFormat, 0));
    EXPECT_EQ(copy, row);
    ASSERT_TRUE(FlipImageVertically(inPlace.data(), inPlace.data(), 3, 1, kFormat, 0));
    EXPECT_EQ(inPlace, row);
    ASSERT_TRUE(FlipImageHorizontally(row.data(), copy.data(), 1, 3, kFormat, 0));
    EXPECT_EQ(copy, row);
    ASSERT_TRUE(FlipImageHorizontally(inPlace.data(), inPlace.data(), 1, 3, kFormat, 0));
    EXPECT_EQ(inPlace, row);
}

TEST_F(NormalMapTest, SwapAxesTransposes)
{
    Bytes pixels = Image({1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(SwapImageAxes(pixels.data(), 3, kFormat));
    EXPECT_EQ(pixels, Image({1, 4, 7, 2, 5, 8, 3, 6, 9}));

    // Sixteen-byte pixels move whole.
    std::vector<float> wide{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Each pixel is four floats. Transposing a 2 x 2 image exchanges the second and third pixels,
    // 5-8 and 9-12, and leaves the diagonal in place.
    ASSERT_TRUE(SwapImageAxes(reinterpret_cast<uint8_t*>(wide.data()), 2, PixelFormat::RGBA32323232F));
    EXPECT_EQ(wide, (std::vector<float>{1, 2, 3, 4, 9, 10, 11, 12, 5, 6, 7, 8, 13, 14, 15, 16}));
}

TEST_F(NormalMapTest, CompressedOrSizelessFormatsAreRefused)
{
    Bytes pixels(64, 7);
    const Bytes before = pixels;
    Bytes destination(64, 9);
    // DXT formats pack 4 x 4 blocks, so single pixels cannot be moved as bytes, and UNKNOWN has no
    // pixel size to step by.
    for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT5, PixelFormat::UNKNOWN})
    {
        SCOPED_TRACE(int(format));
        EXPECT_FALSE(RotateImageLeft(pixels.data(), destination.data(), 4, format));
        EXPECT_FALSE(RotateImage180(pixels.data(), destination.data(), 4, format));
        EXPECT_FALSE(FlipImageVertically(pixels.data(), destination.data(), 4, 4, format, 0));
        EXPECT_FALSE(FlipImageHorizontally(pixels.data(), destination.data(), 4, 4, format, 0));
        EXPECT_FALSE(SwapImageAxes(pixels.data(), 4, format));
    }
    // Source and destination started with different fills, so even a partial copy would show.
    EXPECT_EQ(pixels, before);
    EXPECT_EQ(destination, Bytes(64, 9));
}

}  // namespace
