/*
 * Checks the pixel format functions with expected values worked out by hand: the table of format
 * properties, image and mip chain byte sizes, mip level arithmetic, and the mapping to and from
 * device format codes. Small tables of cases or loops over raw integer values feed the calls, and
 * the results are compared exactly, so a change in a table row or a rounding rule shows up as a
 * failure here. The tests share constant data and a cast helper but no changing state, so they can
 * run in any order.
 */
#include "image/pixelformat.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <set>
#include <string>

namespace {

// Lets the loops walk the formats by number and also form values that name no format, such as -2
// or PIXEL_FORMAT_COUNT, which the lookups must cope with.
PixelFormat FormatAt(int value) { return static_cast<PixelFormat>(value); }

// The rows are filled by position, so the field order here must match the columns of kInfoCases.
// Similar names do not imply similar values there: BGRX8888 expects 0 alpha bits while
// LINEAR_BGRX8888 expects 8, and R16F expects no float flag while RGBA16161616F has it.
struct InfoCase
{
    PixelFormat format;
    const char* name;
    int bytes, red, green, blue, alpha, depth, stencil, flags;
};

// Rows that matter to callers, and the rows that differ from a like row on purpose.
const InfoCase kInfoCases[] = {
    {PixelFormat::UNKNOWN, "UNKNOWN", 0, 0, 0, 0, 0, 0, 0, 0},
    {PixelFormat::RGBA8888, "RGBA8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {PixelFormat::RGB888, "RGB888", 3, 8, 8, 8, 0, 0, 0, 0},
    {PixelFormat::RGB565, "RGB565", 2, 5, 6, 5, 0, 0, 0, 0},
    {PixelFormat::IA88, "IA88", 2, 0, 0, 0, 8, 0, 0, 0},
    {PixelFormat::DXT1, "DXT1", 0, 0, 0, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {PixelFormat::DXT3, "DXT3", 0, 0, 0, 0, 8, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {PixelFormat::DXT5, "DXT5", 0, 0, 0, 0, 8, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {PixelFormat::BGRX8888, "BGRX8888", 4, 8, 8, 8, 0, 0, 0, 0},
    {PixelFormat::BGRA5551, "BGRA5551", 2, 5, 5, 5, 1, 0, 0, 0},
    {PixelFormat::RGBA16161616F, "RGBA16161616F", 8, 16, 16, 16, 16, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {PixelFormat::RGB323232F, "RGB323232F", 12, 32, 32, 32, 0, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {PixelFormat::RGBA32323232F, "RGBA32323232F", 16, 32, 32, 32, 32, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {PixelFormat::NV_NULL, "NV_NULL", 4, 8, 8, 8, 8, 0, 0, 0},
    {PixelFormat::ATI2N, "ATI2N", 0, 0, 0, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {PixelFormat::RGBA1010102, "RGBA1010102", 4, 10, 10, 10, 2, 0, 0, 0},
    {PixelFormat::R16F, "R16F", 2, 16, 0, 0, 0, 0, 0, 0},
    {PixelFormat::D15S1, "D15S1", 2, 0, 0, 0, 0, 15, 1, PIXEL_FORMAT_FLAG_DEPTH},
    {PixelFormat::D24X4S4, "D24X4S4", 4, 0, 0, 0, 0, 24, 4, PIXEL_FORMAT_FLAG_DEPTH},
    {PixelFormat::LINEAR_BGRX8888, "LINEAR_BGRX8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {PixelFormat::LINEAR_RGBA16161616, "LINEAR_RGBA16161616", 8, 16, 16, 16, 16, 0, 0, 0},
    {PixelFormat::LE_BGRX8888, "LE_BGRX8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {PixelFormat::LE_BGRA8888, "LE_BGRA8888", 4, 8, 8, 8, 8, 0, 0, 0},
};

TEST(PixelFormatInfo, RowsHoldTheListedValues)
{
    for (const InfoCase& c : kInfoCases)
    {
        const PixelFormatInfo& info = GetPixelFormatInfo(c.format);
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.bytesPerPixel, c.bytes);
        EXPECT_EQ(info.redBits, c.red);
        EXPECT_EQ(info.greenBits, c.green);
        EXPECT_EQ(info.blueBits, c.blue);
        EXPECT_EQ(info.alphaBits, c.alpha);
        EXPECT_EQ(info.depthBits, c.depth);
        EXPECT_EQ(info.stencilBits, c.stencil);
        // Compares the whole flag word rather than testing one bit, so an extra flag on a listed
        // row fails too.
        EXPECT_EQ(info.flags, c.flags);
    }
}

TEST(PixelFormatInfo, EveryFormatHasItsOwnNamedRow)
{
    std::set<std::string> names;
    // Starts at -1, the value of UNKNOWN, so its row is checked along with the numbered formats.
    for (int value = -1; value < PIXEL_FORMAT_COUNT; ++value)
    {
        const PixelFormatInfo& info = GetPixelFormatInfo(FormatAt(value));
        // Has to be an ASSERT: it leaves the test on a null name, which would otherwise be used to
        // build a std::string on the next line, and that is undefined.
        ASSERT_NE(info.name, nullptr) << value;
        EXPECT_TRUE(names.insert(info.name).second) << "duplicate row for " << info.name;
        // Only the block formats and UNKNOWN have no whole bytes per pixel.
        const bool compressed = (info.flags & PIXEL_FORMAT_FLAG_COMPRESSED) != 0;
        // Holds in both directions: a compressed format must report 0 bytes per pixel, and an
        // uncompressed one other than UNKNOWN must not.
        EXPECT_EQ(info.bytesPerPixel == 0, compressed || value == -1) << info.name;
        EXPECT_EQ(IsBlockCompressed(FormatAt(value)), compressed) << info.name;
    }
    // UNKNOWN plus 61 formats. Adding or removing a format means changing this number.
    EXPECT_EQ(names.size(), 62u);
}

TEST(PixelFormatInfo, ValuesOutsideTheTableAnswerTheUnknownRow)
{
    // Covers the values next to both ends of the table, -2 and PIXEL_FORMAT_COUNT, as well as ones
    // far outside it.
    for (int value : {-2, PIXEL_FORMAT_COUNT, 1000, INT_MIN})
    {
        EXPECT_FALSE(IsPixelFormatInTable(FormatAt(value)));
        // Compares addresses, so the lookup must return a reference to the UNKNOWN row itself and
        // not to a copy with equal contents.
        EXPECT_EQ(&GetPixelFormatInfo(FormatAt(value)), &GetPixelFormatInfo(PixelFormat::UNKNOWN));
    }
    EXPECT_TRUE(IsPixelFormatInTable(PixelFormat::UNKNOWN));
    EXPECT_TRUE(IsPixelFormatInTable(PixelFormat::LE_BGRA8888));
}

// For block formats rows counts rows of 4 x 4 blocks, otherwise rows of pixels: 16 x 8 ATI2N gives
// 2, 640 x 480 RGBA8888 gives 480.
struct LevelSizeCase
{
    int width, height, depth;
    PixelFormat format;
    int bytes;
    int rows;
};

// Block counts round down, but an edge below 4 is first raised to 4: 5 x 5 DXT1 is 5 / 4 = 1 block
// of 8 bytes, and 3 x 1 DXT5 is one block of 16. Depths 2 and 3 are raised to 4 as well, while 1
// and 5 stay as they are, so 4 x 4 x 2 DXT5 is 16 * 4 = 64. The last row shows that a size of 0
// can still come with a row count, here 64 / 4 = 16.
TEST(ImageMemorySize, OneLevel)
{
    const LevelSizeCase cases[] = {
        {640, 480, 1, PixelFormat::RGBA8888, 640 * 480 * 4, 480},
        {555, 312, 1, PixelFormat::RGB888, 555 * 312 * 3, 312},
        {7, 3, 0, PixelFormat::RGBA32323232F, 7 * 3 * 16, 3},  // depth 0 counts as 1
        {4, 4, 5, PixelFormat::BGR565, 4 * 4 * 5 * 2, 4},
        {5, 5, 1, PixelFormat::DXT1, 8, 1},  // one whole block
        {3, 1, 1, PixelFormat::DXT5, 16, 1},
        {4, 4, 2, PixelFormat::DXT5, 64, 1},  // depth 2 counts as 4
        {4, 4, 3, PixelFormat::DXT1, 32, 1},
        {8, 8, 5, PixelFormat::DXT1, 4 * 5 * 8, 2},
        {16, 8, 1, PixelFormat::ATI1N, 8 * 16, 2},
        {16, 8, 1, PixelFormat::ATI2N, 8 * 8, 2},
        {16, 16, 1, PixelFormat::DXT3, 16 * 16, 4},
        {64, 64, 1, PixelFormat::DXT1_ONEBITALPHA, 0, 16},
    };
    for (const LevelSizeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth << " "
                                        << GetPixelFormatInfo(c.format).name);
        // Starts at a value no case expects, so a call that leaves rows unwritten is caught.
        int rows = -1;
        EXPECT_EQ(GetMipChainMemorySize(c.width, c.height, c.depth, 1, c.format, &rows), c.bytes);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(GetImageMemorySize(c.width, c.height, c.depth, c.format, false), c.bytes);
    }
}

TEST(ImageMemorySize, ChainsOfLevels)
{
    // 256 x 256 DXT1: nine levels, the 4 x 4, 2 x 2 and 1 x 1 ones a block each.
    EXPECT_EQ(GetImageMemorySize(256, 256, 1, PixelFormat::DXT1, true), 43704);
    int rows = -1;
    // A level count of 0 or less asks for the whole chain. The DXT1 levels add up as 32768 + 8192
    // + 2048 + 512 + 128 + 32 + 8 + 8 + 8 = 43704. For this chain rows is set to 0, which replaces
    // the -1 above.
    EXPECT_EQ(GetMipChainMemorySize(256, 256, 1, 0, PixelFormat::DXT1, &rows), 43704);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(GetMipChainMemorySize(256, 256, 1, -3, PixelFormat::DXT1), 43704);

    // 8 x 2 RGBA8888: 8x2, 4x1, 2x1, 1x1.
    EXPECT_EQ(GetImageMemorySize(8, 2, 1, PixelFormat::RGBA8888, true), (16 + 4 + 2 + 1) * 4);
    EXPECT_EQ(GetMipChainMemorySize(8, 2, 1, 2, PixelFormat::RGBA8888), (16 + 4) * 4);
    // A level count past 1 x 1 stops there.
    EXPECT_EQ(GetMipChainMemorySize(8, 2, 1, 20, PixelFormat::RGBA8888), (16 + 4 + 2 + 1) * 4);
    // Depth halves too: 4x4x4, 2x2x2, 1x1x1.
    EXPECT_EQ(GetImageMemorySize(4, 4, 4, PixelFormat::I8, true), 64 + 8 + 1);

    // Takes the format before the level count, unlike GetMipChainMemorySize, and treats a count of
    // 0 or less as no levels, giving 0 rather than the whole chain. Callers cannot swap one
    // function for the other without checking the count.
    EXPECT_EQ(GetMipLevelsMemorySize(8, 2, PixelFormat::RGBA8888, 3, 1), (16 + 4 + 2) * 4);
    EXPECT_EQ(GetMipLevelsMemorySize(8, 2, PixelFormat::RGBA8888, 9, 1), (16 + 4 + 2 + 1) * 4);
    EXPECT_EQ(GetMipLevelsMemorySize(8, 2, PixelFormat::RGBA8888, 0, 1), 0);
    EXPECT_EQ(GetMipLevelsMemorySize(8, 2, PixelFormat::RGBA8888, -1, 1), 0);
}

TEST(ImageMemorySize, OffsetsInAChainStoredSmallestFirst)
{
    // 4 x 4 RGBA8888, three levels of 64, 16 and 4 bytes.
    EXPECT_EQ(GetMipOffsetSmallestFirst(4, 4, 1, 3, PixelFormat::RGBA8888, 0), 16 + 4);
    EXPECT_EQ(GetMipOffsetSmallestFirst(4, 4, 1, 3, PixelFormat::RGBA8888, 1), 4);
    EXPECT_EQ(GetMipOffsetSmallestFirst(4, 4, 1, 3, PixelFormat::RGBA8888, 2), 0);
    EXPECT_EQ(GetMipOffsetSmallestFirst(4, 4, 1, 1, PixelFormat::RGBA8888, 0), 0);
    // A count of 0 is not read as the whole chain here; that would give 16 + 4 = 20.
    EXPECT_EQ(GetMipOffsetSmallestFirst(4, 4, 1, 0, PixelFormat::RGBA8888, 0), 0);
    // Asking for more levels than the chain has stops at 1 x 1.
    EXPECT_EQ(GetMipOffsetSmallestFirst(4, 4, 1, 10, PixelFormat::RGBA8888, 0), 16 + 4);
}

TEST(ImageMemorySize, SizesBeyondTheIntRangeAnswerZero)
{
    // 46340 squared is 2147395600, just inside INT_MAX, and 46341 squared is just past it, so this
    // pair fixes the limit exactly.
    EXPECT_EQ(GetImageMemorySize(46340, 46340, 1, PixelFormat::I8, false), 46340 * 46340);
    EXPECT_EQ(GetImageMemorySize(46341, 46341, 1, PixelFormat::I8, false), 0);
    // The size is 2^32, which would wrap to 0 in 32 bits anyway; the cases around it show that the
    // range is really checked.
    EXPECT_EQ(GetImageMemorySize(32768, 32768, 1, PixelFormat::RGBA8888, false), 0);
    EXPECT_EQ(GetImageMemorySize(65536, 65536, 65536, PixelFormat::RGBA32323232F, false), 0);
    // The byte count is near 2^93, beyond 64 bits as well, so widening the arithmetic to 64 bits
    // does not by itself cover this case.
    EXPECT_EQ(GetImageMemorySize(INT_MAX, INT_MAX, INT_MAX, PixelFormat::DXT5, false), 0);
    // The top level fits, the whole chain does not.
    EXPECT_EQ(GetImageMemorySize(23170, 23170, 1, PixelFormat::RGBA8888, false), 23170 * 23170 * 4);
    EXPECT_EQ(GetImageMemorySize(23170, 23170, 1, PixelFormat::RGBA8888, true), 0);
    // Levels 1 on of a 46340 x 46340 chain pass the int range; levels 3 on do not.
    EXPECT_EQ(GetMipOffsetSmallestFirst(46340, 46340, 1, 0x7fff, PixelFormat::RGBA8888, 0), 0);
    // Level 3 is 5792 x 5792, or 134189056 bytes, and the levels below it bring the sum to about
    // 179 million. The range check therefore applies to the levels being summed, not to the size
    // of the full image.
    EXPECT_GT(GetMipOffsetSmallestFirst(46340, 46340, 1, 0x7fff, PixelFormat::RGBA8888, 2), 0);
}

TEST(ImageMemorySize, EmptyAndNegativeImagesHaveNoSize)
{
    // DXT1 is included because block formats raise small edges to 4. Empty edges must be refused
    // before that step, or 0 x 16 would count as 4 x 16 and give 4 blocks, 32 bytes.
    for (PixelFormat format : {PixelFormat::RGBA8888, PixelFormat::DXT1})
    {
        EXPECT_EQ(GetImageMemorySize(0, 16, 1, format, false), 0);
        EXPECT_EQ(GetImageMemorySize(16, -4, 1, format, false), 0);
        EXPECT_EQ(GetImageMemorySize(-16, 16, 1, format, true), 0);
        EXPECT_EQ(GetMipLevelsMemorySize(0, 0, format, 4, 1), 0);
    }
}

TEST(MipLevels, LevelCount)
{
    EXPECT_EQ(GetMipLevelCount(256, 256, 1), 9);
    // The longest edge sets the count, so a 256 x 1 strip has as many levels as a 256 x 256
    // square. Depth takes part too: 4 x 4 x 64 has 7 levels.
    EXPECT_EQ(GetMipLevelCount(256, 1, 1), 9);
    EXPECT_EQ(GetMipLevelCount(1, 1, 1), 1);
    EXPECT_EQ(GetMipLevelCount(0, 8, 1), 0);
    EXPECT_EQ(GetMipLevelCount(8, -1, 1), 0);
    EXPECT_EQ(GetMipLevelCount(640, 480, 1), 10);
    EXPECT_EQ(GetMipLevelCount(4, 4, 64), 7);
    // Depth 0 counts as 1, whereas a width of 0 above means no levels.
    EXPECT_EQ(GetMipLevelCount(4, 4, 0), 3);
}

TEST(MipLevels, ReduceToLevel)
{
    int width = 8, height = 2, depth = 1;
    // The sizes are changed in place. Each edge is halved once per level and held at 1, so height
    // 2 stays at 1 after the first step while width goes 8, 4, 2, 1.
    ReduceToMipLevel(width, height, depth, 3);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(depth, 1);

    width = 64, height = 16, depth = 8;
    ReduceToMipLevel(width, height, depth, 2);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(depth, 2);

    width = 640, height = 480;
    ReduceToMipLevel2D(width, height, 0);
    EXPECT_EQ(width, 640);
    ReduceToMipLevel2D(width, height, 4);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    // Continues from the 40 x 30 left by the previous call. Shifting a 32-bit int by 50 is
    // undefined in C++, so large levels need handling beyond a plain shift.
    ReduceToMipLevel2D(width, height, 50);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);

    width = 8, height = 1;
    ReduceToMipLevel2D(width, height, 2);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
}

TEST(DeviceFormatCodes, MappingTables)
{
    // The first character goes in the lowest byte: 'A' is 0x41 and '1' is 0x31.
    EXPECT_EQ(MakeDeviceFormatCode('A', 'T', 'I', '1'), 0x31495441);

    EXPECT_EQ(PixelFormatFromDeviceFormat(3), PixelFormat::BGRA8888);
    EXPECT_EQ(PixelFormatFromDeviceFormat(22), PixelFormat::BGR888);
    EXPECT_EQ(PixelFormatFromDeviceFormat(30), PixelFormat::D24FS8);
    // The ATI names cross over: code ATI1 gives ATI2N and ATI2 gives ATI1N. This agrees with the
    // sizes in OneLevel, where ATI2N uses 8 bytes a block and ATI1N 16, so changing the pairing
    // affects both places.
    EXPECT_EQ(PixelFormatFromDeviceFormat(MakeDeviceFormatCode('A', 'T', 'I', '1')), PixelFormat::ATI2N);
    EXPECT_EQ(PixelFormatFromDeviceFormat(MakeDeviceFormatCode('A', 'T', 'I', '2')), PixelFormat::ATI1N);
    EXPECT_EQ(PixelFormatFromDeviceFormat(MakeDeviceFormatCode('N', 'U', 'L', 'L')), PixelFormat::NV_NULL);
    // The two mappings are not mirror images. 31 and 39 are the codes returned for RGBA8888 and
    // D32 below, yet they map back to UNKNOWN.
    for (int unmapped : {0, 6, 11, 28, 29, 31, 35, 39, DEVICE_FORMAT_NONE})
        EXPECT_EQ(PixelFormatFromDeviceFormat(unmapped), PixelFormat::UNKNOWN) << unmapped;

    EXPECT_EQ(DeviceFormatFromPixelFormat(PixelFormat::RGBA8888), 31);
    EXPECT_EQ(DeviceFormatFromPixelFormat(PixelFormat::ABGR8888), DEVICE_FORMAT_NONE);
    EXPECT_EQ(DeviceFormatFromPixelFormat(PixelFormat::D32), 39);
    EXPECT_EQ(DeviceFormatFromPixelFormat(PixelFormat::D24FS8), 30);
    EXPECT_EQ(DeviceFormatFromPixelFormat(PixelFormat::ATI1N), MakeDeviceFormatCode('A', 'T', 'I', '2'));
    // Relies on the enum order: a format placed from D16_SHADOW onwards is expected to have no
    // device code.
    for (int value = static_cast<int>(PixelFormat::D16_SHADOW); value < PIXEL_FORMAT_COUNT; ++value)
        EXPECT_EQ(DeviceFormatFromPixelFormat(FormatAt(value)), DEVICE_FORMAT_NONE) << value;
    for (int value : {-1, PIXEL_FORMAT_COUNT, 500})
        EXPECT_EQ(DeviceFormatFromPixelFormat(FormatAt(value)), DEVICE_FORMAT_NONE) << value;
}

TEST(DeviceFormatCodes, CodesThatMapBackNameTheSameFormat)
{
    int mappedBack = 0;
    for (int value = 0; value < PIXEL_FORMAT_COUNT; ++value)
    {
        const PixelFormat back = PixelFormatFromDeviceFormat(DeviceFormatFromPixelFormat(FormatAt(value)));
        // Skips formats without a device code and those whose code works one way, such as
        // RGBA8888. The remaining ones must return to themselves, so two formats sharing a mapped
        // code would fail.
        if (back == PixelFormat::UNKNOWN)
            continue;
        EXPECT_EQ(back, FormatAt(value)) << GetPixelFormatInfo(FormatAt(value)).name;
        ++mappedBack;
    }
    // Keeps the test from passing when the loop skips too much. Adding or removing a two-way
    // mapping changes this count.
    EXPECT_EQ(mappedBack, 29);
}

}  // namespace
