// Pixel formats: the list of formats the image library knows, the constant
// description of each, the memory size of an image and of its mipmap chain,
// and the mapping to and from 32-bit device format codes.
//
// Byte order of the 8-bit formats: the letters name the bytes in memory order
// (RGBA8888 is red first, BGRA8888 blue first). The 16-bit packed formats are
// little-endian words with the last-named channel in the lowest bits:
// BGR565 red 11-15, green 5-10, blue 0-4; BGRX5551/BGRA5551 red 10-14,
// green 5-9, blue 0-4, bit 15 the alpha bit; BGRA4444 alpha 12-15, red 8-11,
// green 4-7, blue 0-3. RGBA16161616 is four unsigned 16-bit integers and
// RGBA16161616F four half floats, red first.
//
// Block-compressed formats cover 4 x 4 pixels per block: DXT1 8 bytes,
// DXT3 and DXT5 16 bytes, ATI1N 16 bytes (two channels), ATI2N 8 bytes (one
// channel); DXT1_ONEBITALPHA counts as 0.
#pragma once

#include <stdint.h>

enum class PixelFormat : int
{
    UNKNOWN = -1,
    RGBA8888 = 0,
    ABGR8888,
    RGB888,
    BGR888,
    RGB565,
    I8,
    IA88,
    P8,
    A8,
    RGB888_BLUESCREEN,
    BGR888_BLUESCREEN,
    ARGB8888,
    BGRA8888,
    DXT1,
    DXT3,
    DXT5,
    BGRX8888,
    BGR565,
    BGRX5551,
    BGRA4444,
    DXT1_ONEBITALPHA,
    BGRA5551,
    UV88,
    UVWQ8888,
    RGBA16161616F,
    RGBA16161616,
    UVLX8888,
    R32F,
    RGB323232F,
    RGBA32323232F,
    RG1616F,
    RG3232F,
    RGBX8888,
    NV_NULL,
    ATI1N,
    ATI2N,
    RGBA1010102,
    BGRA1010102,
    R16F,
    D16,
    D15S1,
    D32,
    D24S8,
    LINEAR_D24S8,
    D24X8,
    D24X4S4,
    D24FS8,
    D16_SHADOW,
    D24X8_SHADOW,
    LINEAR_BGRX8888,
    LINEAR_RGBA8888,
    LINEAR_ABGR8888,
    LINEAR_ARGB8888,
    LINEAR_BGRA8888,
    LINEAR_RGB888,
    LINEAR_BGR888,
    LINEAR_BGRX5551,
    LINEAR_I8,
    LINEAR_RGBA16161616,
    LE_BGRX8888,
    LE_BGRA8888,
};

// Number of listed formats from RGBA8888 (0) on; UNKNOWN comes before them.
constexpr int PIXEL_FORMAT_COUNT = 61;

// Flag bits of PixelFormatInfo::flags.
enum PixelFormatFlags : uint8_t
{
    PIXEL_FORMAT_FLAG_COMPRESSED = 1,
    PIXEL_FORMAT_FLAG_FLOAT = 2,
    PIXEL_FORMAT_FLAG_DEPTH = 4,
};

struct PixelFormatInfo
{
    const char* name;
    uint8_t bytesPerPixel;  // 0 for block-compressed formats
    uint8_t redBits;
    uint8_t greenBits;
    uint8_t blueBits;
    uint8_t alphaBits;
    uint8_t depthBits;
    uint8_t stencilBits;
    uint8_t flags;
};

// True for the listed formats (UNKNOWN included); false for any other value.
bool IsPixelFormatInTable(PixelFormat format);

// The row of the format. A value outside the table answers the UNKNOWN row.
const PixelFormatInfo& GetPixelFormatInfo(PixelFormat format);

bool IsBlockCompressed(PixelFormat format);

// Blocks of a block-compressed image along one dimension: one for 1 to 3
// pixels, else whole blocks only (pixels / 4); 0 for no pixels.
int BlockCountAlong(int pixels);

// Every size below is in bytes. A size that does not fit in an int answers 0,
// as does an image whose width or height is below 1, so that callers which
// allocate "when the size is above 0" never get a short buffer.

// One level, or with mipmaps the whole chain down to 1 x 1 x 1.
int GetImageMemorySize(int width, int height, int depth, PixelFormat format, bool withMipmaps);

// levelCount 1: one level; rows (when given) receives the pixel rows, or the
// block rows of a block-compressed format. Any other levelCount: a chain of
// that many levels (0 or less: all of them, down to 1 x 1 x 1); rows receives 0.
// A depth below 1 counts as 1.
int GetMipChainMemorySize(int width, int height, int depth, int levelCount, PixelFormat format,
                          int* rows = nullptr);

// Sum of the first levelCount levels; 0 when levelCount is 0 or less.
int GetMipLevelsMemorySize(int width, int height, PixelFormat format, int levelCount, int depth);

// Offset of a level (0 the largest) in a chain of levelCount levels that is
// stored smallest first.
int GetMipOffsetSmallestFirst(int width, int height, int depth, int levelCount, PixelFormat format,
                              int level);

// The size of a mip level; never below 1 in any dimension.
void ReduceToMipLevel2D(int& width, int& height, int level);
void ReduceToMipLevel(int& width, int& height, int& depth, int level);

// Levels down to 1 x 1 x 1; 0 when width or height is below 1.
int GetMipLevelCount(int width, int height, int depth);

// A device format code is a small integer or four characters read as a
// little-endian 32-bit value.
constexpr int MakeDeviceFormatCode(char a, char b, char c, char d)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint8_t>(a)) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24));
}

// The code of a format that has no device equivalent.
constexpr int DEVICE_FORMAT_NONE = MakeDeviceFormatCode('B', 'T', 'I', '1');

// Unknown codes give UNKNOWN.
PixelFormat PixelFormatFromDeviceFormat(int deviceCode);
// Formats outside 0 to 60 (UNKNOWN included) give DEVICE_FORMAT_NONE.
int DeviceFormatFromPixelFormat(PixelFormat format);
