// The headless host's rasterizer: coverage at pixel centres, the depth test
// and write switches, clipping at the eye and the volume's sides, lines,
// alpha blending and colours blended across a triangle, in frames small
// enough to read pixel by pixel.
#include "standin/game/rasterizer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using standin::ClipPoint;
using standin::DepthState;
using standin::Rasterizer;
using standin::ShadedPoint;

constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kBlue = 0xffff0000u;
constexpr uint8_t kBlack[3] = {0, 0, 0};

// A 4 x 4 frame cleared to black, and a picture of it: one letter a pixel,
// rows from the top ('.' black, 'R' red, 'B' blue, '?' anything else).
class RasterizerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        raster.SetTarget(frame.data(), kSize, kSize);
        raster.Clear(true, true, kBlack);
    }

    std::vector<std::string> Picture() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < kSize; ++y)
        {
            std::string row;
            for (int x = 0; x < kSize; ++x)
            {
                const uint8_t* p = &frame[size_t(y * kSize + x) * 4];
                const uint32_t rgb = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                row += rgb == 0 ? '.' : rgb == (kRed & 0xffffff) ? 'R' : rgb == (kBlue & 0xffffff) ? 'B' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // r, g, b of the pixel at x from the left and y from the bottom.
    std::array<int, 3> Colour(int x, int yFromBottom) const
    {
        const uint8_t* p = &frame[size_t((kSize - 1 - yFromBottom) * kSize + x) * 4];
        return {{p[0], p[1], p[2]}};
    }

    // A clip point at w 1: x and y -1..1 across the frame, z its depth.
    static ClipPoint At(double x, double y, double z) { return {x, y, z, 1.0}; }

    static constexpr int kSize = 4;
    std::vector<uint8_t> frame = std::vector<uint8_t>(kSize * kSize * 4, 0x55);
    Rasterizer raster;
};

TEST_F(RasterizerTest, ATriangleCoversThePixelsWhoseCentresItHoldsEitherWayItWinds)
{
    // The lower-left half below the diagonal, y up in clip space.
    raster.Triangle(At(-1, -1, 0.5), At(1, -1, 0.5), At(-1, 1, 0.5), kRed, DepthState());
    EXPECT_EQ(Picture(), (std::vector<std::string>{"R...", "RR..", "RRR.", "RRRR"}));

    raster.Clear(true, true, kBlack);
    raster.Triangle(At(-1, -1, 0.5), At(-1, 1, 0.5), At(1, -1, 0.5), kBlue, DepthState());
    EXPECT_EQ(Picture(), (std::vector<std::string>{"B...", "BB..", "BBB.", "BBBB"}));
    EXPECT_FLOAT_EQ(raster.DepthAt(0, 3), 0.5f);
    EXPECT_FLOAT_EQ(raster.DepthAt(3, 0), 1.0f);
}

TEST_F(RasterizerTest, TheNearerSurfaceShowsUnlessTheDepthTestIsOff)
{
    const struct
    {
        const char* name;
        double firstDepth, secondDepth;
        DepthState first, second;
        char shown;
    } cases[] = {
        {"nearer drawn second", 0.8, 0.2, {}, {}, 'B'},
        {"farther drawn second", 0.2, 0.8, {}, {}, 'R'},
        {"equal depth drawn again", 0.5, 0.5, {}, {}, 'B'},
        {"second drawn without the test", 0.2, 0.8, {}, {false, true}, 'B'},
        {"first stored no depth", 0.2, 0.8, {true, false}, {}, 'B'},
    };
    for (const auto& c : cases)
    {
        raster.Clear(true, true, kBlack);
        raster.Triangle(At(-1, -1, c.firstDepth), At(3, -1, c.firstDepth), At(-1, 3, c.firstDepth), kRed, c.first);
        raster.Triangle(At(-1, -1, c.secondDepth), At(3, -1, c.secondDepth), At(-1, 3, c.secondDepth), kBlue,
                        c.second);
        EXPECT_EQ(Picture()[1][1], c.shown) << c.name;
    }
}

// A triangle reaching behind the eye (w < 0) is cut at the volume, not
// projected through the eye: its third point would land at the bottom right.
TEST_F(RasterizerTest, APrimitiveReachingBehindTheEyeDrawsOnlyItsVisiblePart)
{
    const ClipPoint behind = {-1.0, 1.0, -1.0, -1.0};
    raster.Triangle(At(-1, -1, 0.5), At(-0.5, -1, 0.5), behind, kRed, DepthState());
    for (const std::string& row : Picture())
        EXPECT_EQ(row.substr(2), "..") << "nothing on the right half";

    raster.Clear(true, true, kBlack);
    raster.Line(At(-1, 0.25, 0.5), {4.0, 0.25, 0.5, 1.0}, kBlue, DepthState());
    EXPECT_EQ(Picture(), (std::vector<std::string>{"....", "BBBB", "....", "...."}));
}

TEST(RasterizerClipping, ASegmentKeepsItsPartInsideTheVolume)
{
    const struct
    {
        const char* name;
        ClipPoint a, b;
        bool visible;
        double ax, bx;
    } cases[] = {
        {"inside", {-0.5, 0, 0.5, 1}, {0.5, 0, 0.5, 1}, true, -0.5, 0.5},
        {"across both sides", {-3, 0, 0.5, 1}, {3, 0, 0.5, 1}, true, -1, 1},
        {"leaving on the right", {0, 0, 0.5, 1}, {2, 0, 0.5, 1}, true, 0, 1},
        {"entering from the left", {-2, 0, 0.5, 1}, {0, 0, 0.5, 1}, true, -1, 0},
        {"wholly outside", {2, 0, 0.5, 1}, {3, 0, 0.5, 1}, false, 0, 0},
        {"in front of the near plane", {0, 0, -0.5, 1}, {0, 0, -0.1, 1}, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        ClipPoint a = c.a, b = c.b;
        ASSERT_EQ(standin::ClipSegmentToVolume(a, b), c.visible) << c.name;
        if (!c.visible)
            continue;
        EXPECT_DOUBLE_EQ(a[0], c.ax) << c.name;
        EXPECT_DOUBLE_EQ(b[0], c.bx) << c.name;
    }
}

TEST_F(RasterizerTest, AlphaBlendsOverTheFrame)
{
    const uint8_t white[3] = {255, 255, 255};
    raster.Clear(true, true, white);
    // Half-transparent black over white.
    raster.Triangle(At(-1, -1, 0.5), At(3, -1, 0.5), At(-1, 3, 0.5), 0x80000000u, DepthState());
    EXPECT_EQ(frame[0], 127);
    EXPECT_EQ(frame[3], 255);
}

// Corners red, green and blue at window (0, 0), (4, 0) and (0, 4): a pixel
// centre (x + 0.5, y + 0.5) has the weights 1 - (x + y + 1) / 4, (x + 0.5) / 4
// and (y + 0.5) / 4, and each channel rounds to the nearest byte.
TEST_F(RasterizerTest, ColoursBlendAcrossATriangleFromItsCorners)
{
    raster.ShadedTriangle({At(-1, -1, 0.5), {{255, 0, 0, 255}}}, {At(1, -1, 0.5), {{0, 255, 0, 255}}},
                          {At(-1, 1, 0.5), {{0, 0, 255, 255}}}, DepthState());
    const struct
    {
        int x, y;
        std::array<int, 3> rgb;
    } pixels[] = {
        {0, 0, {{191, 32, 32}}},  // 0.75, 0.125, 0.125
        {1, 0, {{128, 96, 32}}},  // 0.5, 0.375, 0.125: 127.5 rounds up
        {0, 1, {{128, 32, 96}}},  // 0.5, 0.125, 0.375
        {1, 1, {{64, 96, 96}}},   // 0.25, 0.375, 0.375
        {2, 0, {{64, 159, 32}}},  // 0.25, 0.625, 0.125
    };
    for (const auto& pixel : pixels)
        EXPECT_EQ(Colour(pixel.x, pixel.y), pixel.rgb) << pixel.x << ", " << pixel.y;
    EXPECT_EQ(Colour(3, 3), (std::array<int, 3>{{0, 0, 0}})) << "outside stays clear";
}

// With the right corner twice as far (w 2), a colour blends along the
// surface, not the screen: at pixel (1, 0) the screen weights 0.5, 0.375 and
// 0.125 give 1 / w = 0.8125 and red 0.375 x 255 x 0.5 / 0.8125 = 58.8, where a
// blend across the screen would give 95.6.
TEST_F(RasterizerTest, TheBlendFollowsTheSurfaceInPerspective)
{
    raster.ShadedTriangle({At(-1, -1, 0.5), {{0, 0, 0, 255}}}, {{{2, -2, 1, 2}}, {{255, 0, 0, 255}}},
                          {At(-1, 1, 0.5), {{0, 0, 0, 255}}}, DepthState());
    EXPECT_EQ(Colour(1, 0), (std::array<int, 3>{{59, 0, 0}}));
    // The flat form is the blend of three equal corners.
    raster.Triangle(At(-1, -1, 0.4), At(1, -1, 0.4), At(-1, 1, 0.4), kRed, DepthState());
    EXPECT_EQ(Picture(), (std::vector<std::string>{"R...", "RR..", "RRR.", "RRRR"}));
}

}  // namespace
