/*
 * Answers questions about pixel formats from two constant tables: what a format is made of, how
 * many bytes an image or part of its mipmap chain takes, and which device code stands for it. The
 * size functions share one path: a public function settles its special cases, SumMipLevels walks
 * the levels, LevelSize measures one of them, and ToIntSize turns the 64-bit result into the int
 * the caller gets. Overflow travels along that path as the marker SIZE_OVERFLOW. Both tables are
 * indexed by the numeric value of PixelFormat, so a change to the enum has to be matched in each.
 * There is no mutable state, so calls may come in any order.
 */
#include "image/pixelformat.h"

#include <limits.h>

namespace {

// The extra row is for UNKNOWN, whose value is -1 and which therefore sits at index 0.
constexpr int FORMAT_TABLE_ROWS = PIXEL_FORMAT_COUNT + 1;

// One row per value from UNKNOWN (-1) to LE_BGRA8888 (60); the row of a
// format is entry format + 1. Some rows differ from a like row on purpose
// (BGRX8888 has no alpha bits, R16F is not flagged floating point).
const PixelFormatInfo g_PixelFormatTable[FORMAT_TABLE_ROWS] = {
    {"UNKNOWN", 0, 0, 0, 0, 0, 0, 0, 0},
    {"RGBA8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"ABGR8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"RGB888", 3, 8, 8, 8, 0, 0, 0, 0},
    {"BGR888", 3, 8, 8, 8, 0, 0, 0, 0},
    {"RGB565", 2, 5, 6, 5, 0, 0, 0, 0},
    {"I8", 1, 0, 0, 0, 0, 0, 0, 0},
    {"IA88", 2, 0, 0, 0, 8, 0, 0, 0},
    {"P8", 1, 0, 0, 0, 0, 0, 0, 0},
    {"A8", 1, 0, 0, 0, 8, 0, 0, 0},
    {"RGB888_BLUESCREEN", 3, 8, 8, 8, 0, 0, 0, 0},
    {"BGR888_BLUESCREEN", 3, 8, 8, 8, 0, 0, 0, 0},
    {"ARGB8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"BGRA8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"DXT1", 0, 0, 0, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {"DXT3", 0, 0, 0, 0, 8, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {"DXT5", 0, 0, 0, 0, 8, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {"BGRX8888", 4, 8, 8, 8, 0, 0, 0, 0},
    {"BGR565", 2, 5, 6, 5, 0, 0, 0, 0},
    {"BGRX5551", 2, 5, 5, 5, 0, 0, 0, 0},
    {"BGRA4444", 2, 4, 4, 4, 4, 0, 0, 0},
    {"DXT1_ONEBITALPHA", 0, 0, 0, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {"BGRA5551", 2, 5, 5, 5, 1, 0, 0, 0},
    {"UV88", 2, 8, 8, 0, 0, 0, 0, 0},
    {"UVWQ8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"RGBA16161616F", 8, 16, 16, 16, 16, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {"RGBA16161616", 8, 16, 16, 16, 16, 0, 0, 0},
    {"UVLX8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"R32F", 4, 32, 0, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {"RGB323232F", 12, 32, 32, 32, 0, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {"RGBA32323232F", 16, 32, 32, 32, 32, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {"RG1616F", 4, 16, 16, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {"RG3232F", 8, 32, 32, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_FLOAT},
    {"RGBX8888", 4, 8, 8, 8, 0, 0, 0, 0},
    {"NV_NULL", 4, 8, 8, 8, 8, 0, 0, 0},
    {"ATI1N", 0, 0, 0, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {"ATI2N", 0, 0, 0, 0, 0, 0, 0, PIXEL_FORMAT_FLAG_COMPRESSED},
    {"RGBA1010102", 4, 10, 10, 10, 2, 0, 0, 0},
    {"BGRA1010102", 4, 10, 10, 10, 2, 0, 0, 0},
    {"R16F", 2, 16, 0, 0, 0, 0, 0, 0},
    {"D16", 2, 0, 0, 0, 0, 16, 0, PIXEL_FORMAT_FLAG_DEPTH},
    {"D15S1", 2, 0, 0, 0, 0, 15, 1, PIXEL_FORMAT_FLAG_DEPTH},
    {"D32", 4, 0, 0, 0, 0, 32, 0, PIXEL_FORMAT_FLAG_DEPTH},
    {"D24S8", 4, 0, 0, 0, 0, 24, 8, PIXEL_FORMAT_FLAG_DEPTH},
    {"LINEAR_D24S8", 4, 0, 0, 0, 0, 24, 8, PIXEL_FORMAT_FLAG_DEPTH},
    {"D24X8", 4, 0, 0, 0, 0, 24, 0, PIXEL_FORMAT_FLAG_DEPTH},
    {"D24X4S4", 4, 0, 0, 0, 0, 24, 4, PIXEL_FORMAT_FLAG_DEPTH},
    {"D24FS8", 4, 0, 0, 0, 0, 24, 8, PIXEL_FORMAT_FLAG_DEPTH},
    {"D16_SHADOW", 2, 0, 0, 0, 0, 16, 0, PIXEL_FORMAT_FLAG_DEPTH},
    {"D24X8_SHADOW", 4, 0, 0, 0, 0, 24, 0, PIXEL_FORMAT_FLAG_DEPTH},
    {"LINEAR_BGRX8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"LINEAR_RGBA8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"LINEAR_ABGR8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"LINEAR_ARGB8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"LINEAR_BGRA8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"LINEAR_RGB888", 3, 8, 8, 8, 0, 0, 0, 0},
    {"LINEAR_BGR888", 3, 8, 8, 8, 0, 0, 0, 0},
    {"LINEAR_BGRX5551", 2, 5, 5, 5, 0, 0, 0, 0},
    {"LINEAR_I8", 1, 0, 0, 0, 0, 0, 0, 0},
    {"LINEAR_RGBA16161616", 8, 16, 16, 16, 16, 0, 0, 0},
    {"LE_BGRX8888", 4, 8, 8, 8, 8, 0, 0, 0},
    {"LE_BGRA8888", 4, 8, 8, 8, 8, 0, 0, 0},
};

static_assert(sizeof(g_PixelFormatTable) / sizeof(g_PixelFormatTable[0]) == FORMAT_TABLE_ROWS,
              "one row per pixel format");

int FormatIndex(PixelFormat format) { return static_cast<int>(format); }

// Bytes per 4 x 4 block of a block-compressed format.
int BlockSizeOf(PixelFormat format)
{
    // Formats that fall to the default have a block size of 0, which makes their whole compressed
    // size 0 in LevelSize.
    switch (format)
    {
    case PixelFormat::DXT1:
    case PixelFormat::ATI2N:
        return 8;
    case PixelFormat::DXT3:
    case PixelFormat::DXT5:
    case PixelFormat::ATI1N:
        return 16;
    default:
        return 0;
    }
}

// Sizes are summed in 64 bits and flagged as soon as they leave the int range.
constexpr int64_t SIZE_OVERFLOW = -1;

// Expects factors that are either SIZE_OVERFLOW or from 0 to INT_MAX. LevelSize chains these calls
// one factor at a time, so each intermediate product is checked before it grows further. For
// example, 16384 x 16384 pixels of 8 bytes come to 2147483648, one more than INT_MAX, and give
// SIZE_OVERFLOW.
int64_t MultiplyWithinInt(int64_t a, int64_t b)
{
    // The marker has to be caught before the arithmetic: -1 x 4 would be -4, which passes the
    // INT_MAX test below and would look like a size.
    if (a == SIZE_OVERFLOW || b == SIZE_OVERFLOW)
        return SIZE_OVERFLOW;
    const int64_t product = a * b;  // both factors are at most INT_MAX
    return product > INT_MAX ? SIZE_OVERFLOW : product;
}

// Needed besides the multiplication check because levels that each fit in an int can still add up
// to more than one.
int64_t AddWithinInt(int64_t a, int64_t b)
{
    if (a == SIZE_OVERFLOW || b == SIZE_OVERFLOW)
        return SIZE_OVERFLOW;
    const int64_t sum = a + b;
    return sum > INT_MAX ? SIZE_OVERFLOW : sum;
}

// The last step of each size function, where the internal marker becomes the 0 that callers see.
int ToIntSize(int64_t size) { return size == SIZE_OVERFLOW ? 0 : static_cast<int>(size); }

// Size of one level of a positive width and height; rows receives the pixel
// rows or the block rows.
int64_t LevelSize(int width, int height, int depth, PixelFormat format, int* rows)
{
    // SumMipLevels has already raised the depth, but GetMipChainMemorySize calls here directly for
    // a single level and passes its depth unchecked.
    if (depth < 1)
        depth = 1;
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    // A format outside the table gets the UNKNOWN row, which has no flags and 0 bytes per pixel,
    // so it takes this branch and ends with a size of 0.
    if (!(info.flags & PIXEL_FORMAT_FLAG_COMPRESSED))
    {
        if (rows)
            *rows = height;
        int64_t size = MultiplyWithinInt(width, height);
        size = MultiplyWithinInt(size, depth);
        return MultiplyWithinInt(size, info.bytesPerPixel);
    }
    // The size is counted in blocks from here on: a 16 x 16 DXT1 image of depth 1 has 4 x 4 blocks
    // of 8 bytes, 128 bytes in all.
    const int blocksAcross = BlockCountAlong(width);
    const int blocksDown = BlockCountAlong(height);
    // Volume blocks are four slices deep.
    const int blockSlices = (depth == 2 || depth == 3) ? 4 : depth;
    // Set before the size is known, so rows can hold a positive count even when the size overflows
    // and the caller is answered 0.
    if (rows)
        *rows = blocksDown;
    int64_t size = MultiplyWithinInt(blocksAcross, blocksDown);
    size = MultiplyWithinInt(size, blockSlices);
    return MultiplyWithinInt(size, BlockSizeOf(format));
}

// Rounds down, so 5 goes to 2 and then 1. Since 1 stays 1, a short dimension waits there while the
// longer ones shrink, which is what lets the chain loops reach 1 x 1 x 1 and end.
int HalveNotBelowOne(int value) { return value / 2 < 1 ? 1 : value / 2; }

// Walks the chain from the largest level down to 1 x 1 x 1, or through
// levelLimit levels when that is above 0, and sums the sizes of the levels
// whose index is firstLevel or more.
int64_t SumMipLevels(int width, int height, int depth, PixelFormat format, int firstLevel, int levelLimit)
{
    if (width < 1 || height < 1)
        return 0;
    if (depth < 1)
        depth = 1;
    int64_t total = 0;
    // A 4 x 4 image of 4 bytes per pixel adds 64, 16 and 4 bytes for its three levels, 84 in
    // total. With firstLevel 1 the same walk gives 20.
    for (int level = 0;; ++level)
    {
        // Levels before firstLevel are not added but are still walked, because the dimensions of
        // each level come from halving the previous one.
        if (level >= firstLevel)
            total = AddWithinInt(total, LevelSize(width, height, depth, format, nullptr));
        // Leaves at once, as no later level can bring the sum back into range.
        if (total == SIZE_OVERFLOW)
            return SIZE_OVERFLOW;
        // Tested after the level has been added, so that the 1 x 1 x 1 level is part of the sum.
        // It also ends the walk when levelLimit asks for more levels than the image has.
        if (width == 1 && height == 1 && depth == 1)
            break;
        // The limit counts levels from the largest one, including those skipped through
        // firstLevel.
        if (levelLimit > 0 && level + 1 >= levelLimit)
            break;
        width = HalveNotBelowOne(width);
        height = HalveNotBelowOne(height);
        depth = HalveNotBelowOne(depth);
    }
    return total;
}

}  // namespace

bool IsPixelFormatInTable(PixelFormat format)
{
    // The enum is backed by an int and can carry any int value, for instance from a cast, so both
    // ends are checked. The first value refused at the top is 61.
    return FormatIndex(format) >= FormatIndex(PixelFormat::UNKNOWN) && FormatIndex(format) < PIXEL_FORMAT_COUNT;
}

const PixelFormatInfo& GetPixelFormatInfo(PixelFormat format)
{
    // Callers always get a valid reference to constant data and need no null check; this test
    // keeps the index below within the table.
    if (!IsPixelFormatInTable(format))
        return g_PixelFormatTable[0];
    // The shift by one makes room for UNKNOWN: RGBA8888, value 0, is row 1. The lookup is purely
    // by position and the name column is not consulted, so rows must stay in enum order.
    return g_PixelFormatTable[FormatIndex(format) + 1];
}

bool IsBlockCompressed(PixelFormat format)
{
    return (GetPixelFormatInfo(format).flags & PIXEL_FORMAT_FLAG_COMPRESSED) != 0;
}

int BlockCountAlong(int pixels)
{
    if (pixels < 1)
        return 0;
    // Small levels at the end of a chain still occupy a full block: widths 4, 2 and 1 each count
    // as one block, while 8 counts as two.
    return pixels <= 3 ? 1 : pixels / 4;
}

int GetImageMemorySize(int width, int height, int depth, PixelFormat format, bool withMipmaps)
{
    // A level count of 0 asks for the full chain, and 1 takes the single-level path.
    return GetMipChainMemorySize(width, height, depth, withMipmaps ? 0 : 1, format);
}

int GetMipChainMemorySize(int width, int height, int depth, int levelCount, PixelFormat format, int* rows)
{
    // A single level is handled apart because only then is there one row count to report.
    if (levelCount == 1)
    {
        if (width < 1 || height < 1)
        {
            if (rows)
                *rows = 0;
            return 0;
        }
        return ToIntSize(LevelSize(width, height, depth, format, rows));
    }
    if (rows)
        *rows = 0;
    // Negative counts are folded to 0, which SumMipLevels reads as no limit.
    return ToIntSize(SumMipLevels(width, height, depth, format, 0, levelCount > 1 ? levelCount : 0));
}

int GetMipLevelsMemorySize(int width, int height, PixelFormat format, int levelCount, int depth)
{
    // Must be refused here, since SumMipLevels would take 0 as no limit and sum the full chain.
    if (levelCount <= 0)
        return 0;
    return ToIntSize(SumMipLevels(width, height, depth, format, 0, levelCount));
}

int GetMipOffsetSmallestFirst(int width, int height, int depth, int levelCount, PixelFormat format, int level)
{
    if (levelCount <= 1)
        return 0;
    // With the smallest level stored first, the bytes in front of a level are those of all smaller
    // levels, hence the sum from level + 1. In a three-level 4 x 4 chain of 4 bytes per pixel,
    // level 2 starts at 0, level 1 at 4 and level 0 at 20.
    return ToIntSize(SumMipLevels(width, height, depth, format, level + 1, levelCount));
}

void ReduceToMipLevel2D(int& width, int& height, int level)
{
    for (int step = 0; step < level; ++step)
    {
        // Further steps would change nothing, so a very large level costs no extra time.
        if (width == 1 && height == 1)
            break;
        width = HalveNotBelowOne(width);
        height = HalveNotBelowOne(height);
    }
}

void ReduceToMipLevel(int& width, int& height, int& depth, int level)
{
    for (int step = 0; step < level; ++step)
    {
        if (width <= 1 && height <= 1 && depth <= 1)
            break;
        // Dimensions may drop to 0 during the loop and stay there; the checks after it raise them
        // to 1. A size of 8 x 2 x 1 at level 2 passes through 4 x 1 x 0 and 2 x 0 x 0 and ends as
        // 2 x 1 x 1.
        width /= 2;
        height /= 2;
        depth /= 2;
    }
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    if (depth < 1)
        depth = 1;
}

int GetMipLevelCount(int width, int height, int depth)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (depth < 1)
        depth = 1;
    // Starts at 1 for the full-size level. 8 x 2 x 1 is followed by 4 x 1, 2 x 1 and 1 x 1, which
    // makes 4 levels.
    int count = 1;
    while (width != 1 || height != 1 || depth != 1)
    {
        width = HalveNotBelowOne(width);
        height = HalveNotBelowOne(height);
        depth = HalveNotBelowOne(depth);
        ++count;
    }
    return count;
}

// --- Device format codes -----------------------------------------------------------

namespace {

// These are compile-time constants because they also serve as case labels in
// PixelFormatFromDeviceFormat.
constexpr int DEVICE_CODE_ATI1 = MakeDeviceFormatCode('A', 'T', 'I', '1');
constexpr int DEVICE_CODE_ATI2 = MakeDeviceFormatCode('A', 'T', 'I', '2');
constexpr int DEVICE_CODE_NULL = MakeDeviceFormatCode('N', 'U', 'L', 'L');

// Indexed by the format value; the two channel-block formats swap codes
// (ATI1N is the two-channel format here).
const int g_DeviceCodeOfFormat[PIXEL_FORMAT_COUNT] = {
    31,                  // RGBA8888
    DEVICE_FORMAT_NONE,  // ABGR8888
    DEVICE_FORMAT_NONE,  // RGB888
    22,                  // BGR888
    DEVICE_FORMAT_NONE,  // RGB565
    9,                   // I8
    10,                  // IA88
    32,                  // P8
    24,                  // A8
    DEVICE_FORMAT_NONE,  // RGB888_BLUESCREEN
    DEVICE_FORMAT_NONE,  // BGR888_BLUESCREEN
    DEVICE_FORMAT_NONE,  // ARGB8888
    3,                   // BGRA8888
    12,                  // DXT1
    13,                  // DXT3
    14,                  // DXT5
    5,                   // BGRX8888
    25,                  // BGR565
    7,                   // BGRX5551
    4,                   // BGRA4444
    DEVICE_FORMAT_NONE,  // DXT1_ONEBITALPHA
    8,                   // BGRA5551
    15,                  // UV88
    16,                  // UVWQ8888
    18,                  // RGBA16161616F
    19,                  // RGBA16161616
    17,                  // UVLX8888
    20,                  // R32F
    DEVICE_FORMAT_NONE,  // RGB323232F
    21,                  // RGBA32323232F
    33,                  // RG1616F
    34,                  // RG3232F
    35,                  // RGBX8888
    DEVICE_CODE_NULL,    // NV_NULL
    DEVICE_CODE_ATI2,    // ATI1N
    DEVICE_CODE_ATI1,    // ATI2N
    36,                  // RGBA1010102
    37,                  // BGRA1010102
    38,                  // R16F
    1,                   // D16
    26,                  // D15S1
    39,                  // D32
    2,                   // D24S8
    DEVICE_FORMAT_NONE,  // LINEAR_D24S8
    27,                  // D24X8
    23,                  // D24X4S4
    30,                  // D24FS8
    DEVICE_FORMAT_NONE,  // D16_SHADOW
    DEVICE_FORMAT_NONE,  // D24X8_SHADOW
    DEVICE_FORMAT_NONE,  // LINEAR_BGRX8888
    DEVICE_FORMAT_NONE,  // LINEAR_RGBA8888
    DEVICE_FORMAT_NONE,  // LINEAR_ABGR8888
    DEVICE_FORMAT_NONE,  // LINEAR_ARGB8888
    DEVICE_FORMAT_NONE,  // LINEAR_BGRA8888
    DEVICE_FORMAT_NONE,  // LINEAR_RGB888
    DEVICE_FORMAT_NONE,  // LINEAR_BGR888
    DEVICE_FORMAT_NONE,  // LINEAR_BGRX5551
    DEVICE_FORMAT_NONE,  // LINEAR_I8
    DEVICE_FORMAT_NONE,  // LINEAR_RGBA16161616
    DEVICE_FORMAT_NONE,  // LE_BGRX8888
    DEVICE_FORMAT_NONE,  // LE_BGRA8888
};

static_assert(sizeof(g_DeviceCodeOfFormat) / sizeof(g_DeviceCodeOfFormat[0]) == PIXEL_FORMAT_COUNT,
              "one device code per listed format");

}  // namespace

PixelFormat PixelFormatFromDeviceFormat(int deviceCode)
{
    // The two mappings are not inverse: codes 31 to 39 come back UNKNOWN.
    switch (deviceCode)
    {
    // Each code listed here leads back to itself through DeviceFormatFromPixelFormat. The reverse
    // does not hold: RGBA8888 gives 31, which ends in the default, as does DEVICE_FORMAT_NONE.
    case 1: return PixelFormat::D16;
    case 2: return PixelFormat::D24S8;
    case 3: return PixelFormat::BGRA8888;
    case 4: return PixelFormat::BGRA4444;
    case 5: return PixelFormat::BGRX8888;
    case 7: return PixelFormat::BGRX5551;
    case 8: return PixelFormat::BGRA5551;
    case 9: return PixelFormat::I8;
    case 10: return PixelFormat::IA88;
    case 12: return PixelFormat::DXT1;
    case 13: return PixelFormat::DXT3;
    case 14: return PixelFormat::DXT5;
    case 15: return PixelFormat::UV88;
    case 16: return PixelFormat::UVWQ8888;
    case 17: return PixelFormat::UVLX8888;
    case 18: return PixelFormat::RGBA16161616F;
    case 19: return PixelFormat::RGBA16161616;
    case 20: return PixelFormat::R32F;
    case 21: return PixelFormat::RGBA32323232F;
    case 22: return PixelFormat::BGR888;
    case 23: return PixelFormat::D24X4S4;
    case 24: return PixelFormat::A8;
    case 25: return PixelFormat::BGR565;
    case 26: return PixelFormat::D15S1;
    case 27: return PixelFormat::D24X8;
    case 30: return PixelFormat::D24FS8;
    // The swap of the two channel-block codes matches the one in g_DeviceCodeOfFormat; changing
    // only one side would turn one format into the other on a round trip.
    case DEVICE_CODE_ATI1: return PixelFormat::ATI2N;
    case DEVICE_CODE_ATI2: return PixelFormat::ATI1N;
    case DEVICE_CODE_NULL: return PixelFormat::NV_NULL;
    default: return PixelFormat::UNKNOWN;
    }
}

int DeviceFormatFromPixelFormat(PixelFormat format)
{
    const int index = FormatIndex(format);
    // This table has no row for UNKNOWN, unlike the format table, so the value is used as the
    // index without a shift and -1 must be turned away first.
    if (index < 0 || index >= PIXEL_FORMAT_COUNT)
        return DEVICE_FORMAT_NONE;
    return g_DeviceCodeOfFormat[index];
}
