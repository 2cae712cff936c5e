/*
 * Converts images between files, packed pixel buffers and per-channel float storage, and does the
 * pixel maths on the float form. Loads size the bitmap with Setup and then fill red, green, blue
 * and alpha; a channel is stored either per pixel or as one constant for the whole image, and the
 * code that writes pixels has to respect that difference. Buffer conversions go through a layout
 * table and two cached gamma tables. Operations that change the size build a second bitmap and
 * swap it in at the end, while halving fills a caller's bitmap through jobs run over its rows or
 * slices.
 */
#include "image/floatbitmap.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "foundation/utlstreambuffer.h"
#include "foundation/wholefile.h"
#include "host/hostinterfaces.h"
#include "image/bitmap.h"
#include "image/imageloader.h"
#include "image/parallel.h"
#include "image/pfmreader.h"
#include "image/psdreader.h"
#include "image/resample.h"
#include "image/tga.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

constexpr float kInverse1023 = 0.0009775171f;  // 1 / 1023 as a float
constexpr float kInverse255 = 0.003921569f;
constexpr float kSignedByteStep = 0.007843138f;  // 2 / 255
// One entry for each 10-bit level, so the indices 0 to 1023 made by WidenTo10Bits and by
// EncodeChannel stay inside both tables.
constexpr int kGammaEntries = 1024;

// ---- Gamma tables ----------------------------------------------------------------

struct LoadGammaTable_t
{
    // The gamma that entries was built for. It starts at -1 so that the first request for a
    // positive gamma fills the table.
    float gamma = -1.0f;
    float entries[kGammaEntries];
};

// Maps a linear 10-bit level to a gamma-encoded 10-bit level; EncodeChannel drops the low two bits
// to get the byte.
struct WriteGammaTable_t
{
    float gamma = -1.0f;
    uint16_t entries[kGammaEntries];
};

// One table of each kind is kept, for the gamma asked for last. Repeated conversions at the same
// gamma skip the 1024 pow calls, and switching between two gammas rebuilds the table each time.
LoadGammaTable_t s_LoadGamma;
WriteGammaTable_t s_WriteGamma;

// Returns the shared table, rebuilt when the gamma differs from the last one. The pointer stays
// the same, but the entries change with the next request for another gamma, so finish using them
// before that. With gamma 2.2, byte 128 widens to index 514 and loads as (514 / 1023) ^ 2.2, about
// 0.22.
const float* LoadGammaTableFor(float gamma)
{
    if (s_LoadGamma.gamma != gamma)
    {
        for (int i = 0; i < kGammaEntries; ++i)
            s_LoadGamma.entries[i] = static_cast<float>(pow(double(float(i) * kInverse1023), double(gamma)));
        s_LoadGamma.gamma = gamma;
    }
    return s_LoadGamma.entries;
}

// The inverse of the load table, under the same sharing rule. With gamma 2.2, linear 0.5 becomes
// index 512, whose entry is 0.5005 ^ (1 / 2.2) * 1023 rounded, 747; shifted right by two that is
// byte 186.
const uint16_t* WriteGammaTableFor(float gamma)
{
    if (s_WriteGamma.gamma != gamma)
    {
        const float exponent = 1.0f / gamma;
        for (int i = 0; i < kGammaEntries; ++i)
        {
            // The 0.5 makes the later truncation round to the nearest level.
            const double level = pow(double(float(i) * kInverse1023), double(exponent)) * 1023.0 + 0.5;
            // The limit is tested before the conversion to int because a negative gamma makes pow
            // of 0 infinite, and converting an infinite value to int is undefined.
            s_WriteGamma.entries[i] = static_cast<uint16_t>(level > 65535.0 ? 65535 : int(level));
        }
        s_WriteGamma.gamma = gamma;
    }
    return s_WriteGamma.entries;
}

// Truncation toward zero into [low, high]; a NaN gives low.
int TruncateInRange(double value, int low, int high)
{
    // Written as a negated comparison because any comparison with a NaN is false; value < low
    // would let a NaN through to the cast. Both limits are tested before the cast, since
    // converting a double outside the range of int is undefined.
    if (!(value >= low))
        return low;
    if (value >= high)
        return high;
    return static_cast<int>(value);
}

// An 8-bit value widened to a 10-bit table index.
int WidenTo10Bits(uint8_t value)
{
    // Repeating the top two bits in the low two makes the ends meet: 0 gives 0 and 255 gives 1020
    // | 3 = 1023, where a plain shift would stop at 1020. Shifting the result right by two gives
    // the original byte back.
    return (value << 2) | (value >> 6);
}

// ---- Buffer layouts ------------------------------------------------------------------

// How one channel is stored in a pixel buffer.
enum class ChannelCoding
{
    Absent,       // not stored: loads its default, writes nothing
    GammaColour,  // 8-bit through the gamma tables
    LinearAlpha,  // 8-bit, linear
    Signed,       // signed byte mapping -1..1
    SignedUVLX,   // signed byte, the UVLX scaling on load
    Unit,         // byte / 255
    Opaque,       // loads its default, writes 255
};

// Offset and coding are both indexed by channel and must agree: an offset of -1 goes with Absent,
// because WriteToBuffer uses the offset unchecked for each channel that EncodeChannel gives a byte
// for.
struct BufferLayout_t
{
    PixelFormat format;
    int bytesPerPixel;
    int8_t offset[FBM_CHANNEL_COUNT];  // byte of red, green, blue, alpha
    ChannelCoding coding[FBM_CHANNEL_COUNT];
};

constexpr ChannelCoding G = ChannelCoding::GammaColour;
constexpr ChannelCoding L = ChannelCoding::LinearAlpha;
constexpr ChannelCoding N = ChannelCoding::Absent;
constexpr ChannelCoding S = ChannelCoding::Signed;

// To support another uncompressed format with byte-sized channels, add a row here; the load and
// write loops take everything they need from it. The row's bytesPerPixel must match what
// GetImageMemorySize counts for the format, or the loops would step out of line with the checked
// buffer size.
const BufferLayout_t g_BufferLayouts[] = {
    {PixelFormat::RGBA8888, 4, {0, 1, 2, 3}, {G, G, G, L}},
    {PixelFormat::ABGR8888, 4, {3, 2, 1, 0}, {G, G, G, L}},
    {PixelFormat::RGB888, 3, {0, 1, 2, -1}, {G, G, G, N}},
    {PixelFormat::BGR888, 3, {2, 1, 0, -1}, {G, G, G, N}},
    {PixelFormat::BGRA8888, 4, {2, 1, 0, 3}, {G, G, G, L}},
    {PixelFormat::BGRX8888, 4, {2, 1, 0, -1}, {G, G, G, N}},
    {PixelFormat::UV88, 2, {0, 1, -1, -1}, {S, S, N, N}},
    {PixelFormat::UVWQ8888, 4, {0, 1, 2, 3}, {S, S, S, S}},
    {PixelFormat::UVLX8888, 4, {0, 1, 2, 3},
     {ChannelCoding::SignedUVLX, ChannelCoding::SignedUVLX, ChannelCoding::Unit, ChannelCoding::Opaque}},
};

// Null for a format without a row, which CheckedBufferLayout turns into a warning.
const BufferLayout_t* FindBufferLayout(PixelFormat format)
{
    for (const BufferLayout_t& layout : g_BufferLayouts)
    {
        if (layout.format == format)
            return &layout;
    }
    return nullptr;
}

// The layout of a buffer that holds exactly the bitmap's pixels in format;
// null, with a warning naming the operation, otherwise.
const BufferLayout_t* CheckedBufferLayout(const CSOAContainer& bitmap, unsigned size, PixelFormat format,
                                          const char* operation)
{
    // The size must match exactly, since the pixel loops do no bounds check of their own and walk
    // the buffer as slices, rows and pixels with no padding. The test for expected <= 0 comes
    // first, so that a negative size is never compared as a huge unsigned number.
    const int expected = GetImageMemorySize(bitmap.NumCols(), bitmap.NumRows(), bitmap.NumSlices(), format, false);
    if (expected <= 0 || size != unsigned(expected))
    {
        Warning("FloatBitMap_t::%s: Received improper buffer size, skipping!\n", operation);
        return nullptr;
    }
    const BufferLayout_t* layout = FindBufferLayout(format);
    if (!layout)
        Warning("FloatBitMap_t::%s: Unsupported color format, skipping!\n", operation);
    return layout;
}

// Turns one stored byte into a float. The channel number matters only for codings that take
// nothing from the buffer, where the channel's default is returned instead.
float LoadChannel(ChannelCoding coding, uint8_t byte, const float* gammaTable, int channel)
{
    // The signed codings read the byte as -128 to 127. Adding 128 moves it to 0 to 255 before
    // scaling, so -128 loads as -1, 127 as 1, and 0 as about 0.004 rather than exactly 0.
    const int signedValue = static_cast<int8_t>(byte);
    switch (coding)
    {
    case ChannelCoding::GammaColour:
        return gammaTable[WidenTo10Bits(byte)];
    case ChannelCoding::LinearAlpha:
        return float(WidenTo10Bits(byte)) * kInverse1023;
    case ChannelCoding::Signed:
        return float(signedValue + 128) * kSignedByteStep - 1.0f;
    case ChannelCoding::SignedUVLX:
        return float(signedValue + 128) * 2.0f * kInverse255 - 1.0f;
    case ChannelCoding::Unit:
        return float(byte) * kInverse255;
    default:
        return FloatBitMapChannelDefault(channel);
    }
}

// False for a channel that leaves its byte alone.
bool EncodeChannel(ChannelCoding coding, float value, const uint16_t* gammaTable, uint8_t& byte)
{
    switch (coding)
    {
    case ChannelCoding::GammaColour:
        // Rounds to a 10-bit level, passes it through the table and keeps the top eight bits.
        // Values outside 0 to 1 are clamped and a NaN becomes level 0, so the table index is in
        // range for any input.
        byte = uint8_t(gammaTable[TruncateInRange(double(value) * 1023.0 + 0.5, 0, 1023)] >> 2);
        return true;
    case ChannelCoding::LinearAlpha:
        byte = uint8_t(TruncateInRange(double(value) * 1023.0 + 0.5, 0, 1023) >> 2);
        return true;
    case ChannelCoding::Signed:
    case ChannelCoding::SignedUVLX:
        // The reverse of the signed load, but truncating: -1 gives 0 - 128 = -128, 1 gives 255 -
        // 128 = 127, and 0 gives 127 - 128 = -1.
        byte = uint8_t(int8_t(TruncateInRange((double(value) + 1.0) * 127.5, 0, 255) - 128));
        return true;
    case ChannelCoding::Unit:
        byte = uint8_t(TruncateInRange(double(value) * 255.0, 0, 255));
        return true;
    case ChannelCoding::Opaque:
        byte = 255;
        return true;
    default:
        return false;
    }
}

// A coordinate brought into 0 .. size - 1.
float ClampCoordinate(float value, int size)
{
    // The size must be at least 1, which the samplers check before they call; with size 0 the last
    // coordinate would be -1. A NaN fails the comparison below and becomes 0, so the floor and the
    // pixel index that follow are valid.
    const float last = float(size - 1);
    if (!(value > 0.0f))
        return 0.0f;
    return value < last ? value : last;
}

// Truncates instead of rounding and applies no gamma: 0.5 gives 127, and 1.0 or more gives 255.
uint8_t UnitToByte(float value)
{
    return uint8_t(TruncateInRange(double(value) * 255.0, 0, 255));
}

}  // namespace

// The value a channel takes when the source has none for it: opaque for alpha, 0 for the colours.
float FloatBitMapChannelDefault(int channel)
{
    return channel == FBM_ATTR_ALPHA ? 1.0f : 0.0f;
}

// ---- Set-up and copies ------------------------------------------------------------------

FloatBitMap_t::FloatBitMap_t(const FloatBitMap_t& other) : CSOAContainer()
{
    // Setup must come first, because LoadFromFloatBitmap refuses a bitmap of another size. The
    // channel flags are not taken from the other bitmap, so a channel that is constant there may
    // be stored per pixel here.
    Setup(other.NumCols(), other.NumRows(), other.NumSlices());
    LoadFromFloatBitmap(other);
}

// Discards the old contents and allocates anew. Bit n of flags makes channel n stored per pixel; a
// channel whose bit is clear holds one value for the whole image. Colours, and an alpha stored per
// pixel, are not given a value here, so the caller has to fill them.
void FloatBitMap_t::Setup(int width, int height, int depth, int flags)
{
    // The types have to be set between Purge and AllocateStorage, as the storage is laid out from
    // them.
    Purge();
    for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
        SetAttributeType(channel, SOA_FLOAT, (flags & (1 << channel)) != 0);
    AllocateStorage(width, height, depth);
    if (!(flags & FBM_ATTR_ALPHA_MASK))
        FillAttribute(FBM_ATTR_ALPHA, 1.0f);
}

// Copies between two bitmaps of equal size without changing which channels are constant here. A
// channel that is constant here gets its default whatever the other bitmap holds; one that is per
// pixel here is copied, or filled with the other's single value if it is constant there.
void FloatBitMap_t::LoadFromFloatBitmap(const FloatBitMap_t& other)
{
    if (other.NumCols() != NumCols() || other.NumRows() != NumRows() || other.NumSlices() != NumSlices())
    {
        Warning("FloatBitMap_t::LoadFromFloatBitmap: Received improper bitmap size, skipping!\n");
        return;
    }
    for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
    {
        if (!IsPerElement(channel))
            FillAttribute(channel, FloatBitMapChannelDefault(channel));
        else if (other.IsPerElement(channel))
            CopyAttributeFrom(other, channel);
        else
            FillAttribute(channel, *other.ElementPointer<float>(channel));
    }
}

// ---- Pixel buffers ------------------------------------------------------------------------

void FloatBitMap_t::LoadFromBuffer(const unsigned char* pixels, unsigned size, PixelFormat format, float gamma)
{
    // An empty buffer is skipped silently, while a wrong size or an unknown format warns. In each
    // case the bitmap keeps its pixels.
    if (size == 0 || !pixels)
        return;
    const BufferLayout_t* layout = CheckedBufferLayout(*this, size, format, "LoadFromBuffer");
    if (!layout)
        return;
    const float* gammaTable = LoadGammaTableFor(gamma);
    // Constant channels are never written, so a load leaves them as they are.
    const unsigned char* pixel = pixels;
    for (int z = 0; z < NumSlices(); ++z)
    {
        for (int y = 0; y < NumRows(); ++y)
        {
            for (int x = 0; x < NumCols(); ++x, pixel += layout->bytesPerPixel)
            {
                for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
                {
                    if (!IsPerElement(channel))
                        continue;
                    const int offset = layout->offset[channel];
                    // A channel without a byte in the buffer passes 0, which LoadChannel ignores
                    // for Absent. Loading RGB888 therefore sets a per-pixel alpha to 1.
                    const uint8_t byte = offset >= 0 ? pixel[offset] : 0;
                    Pixel(x, y, z, channel) = LoadChannel(layout->coding[channel], byte, gammaTable, channel);
                }
            }
        }
    }
}

// The mirror of LoadFromBuffer, with the same size check and pixel order. Constant channels are
// written too, their value going to each pixel.
void FloatBitMap_t::WriteToBuffer(unsigned char* pixels, unsigned size, PixelFormat format, float gamma) const
{
    if (size == 0 || !pixels)
        return;
    const BufferLayout_t* layout = CheckedBufferLayout(*this, size, format, "WriteToBuffer");
    if (!layout)
        return;
    const uint16_t* gammaTable = WriteGammaTableFor(gamma);
    unsigned char* pixel = pixels;
    for (int z = 0; z < NumSlices(); ++z)
    {
        for (int y = 0; y < NumRows(); ++y)
        {
            for (int x = 0; x < NumCols(); ++x, pixel += layout->bytesPerPixel)
            {
                for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
                {
                    uint8_t byte = 0;
                    // Bytes that no channel owns keep what the caller's buffer held, such as the
                    // fourth byte of BGRX8888.
                    if (EncodeChannel(layout->coding[channel], Pixel(x, y, z, channel), gammaTable, byte))
                        pixel[layout->offset[channel]] = byte;
                }
            }
        }
    }
}

// ---- Files ----------------------------------------------------------------------------------

FloatBitMap_t::FloatBitMap_t(const char* fileName) : CSOAContainer()
{
    // The extension is looked for anywhere in the name and without regard to case, with .psd
    // tested first, so a.psd.tga is read as a PSD file. The results of the PSD and PFM readers are
    // dropped here: on failure those paths leave the bitmap empty, while the TGA path, which also
    // takes a null name, leaves the error image.
    if (fileName && V_FindSubstringNoCase(fileName, ".psd"))
        ReadPSDFile(fileName);
    else if (fileName && V_FindSubstringNoCase(fileName, ".pfm"))
        ReadPFMFile(fileName);
    else
        LoadTGAFile(fileName);
}

// One opaque red pixel, so that a failed TGA load still gives a bitmap that can be sampled and
// scaled.
void FloatBitMap_t::MakeErrorImage()
{
    Setup(1, 1, 1);
    FillRGBA(1.0f, 0.0f, 0.0f, 1.0f);
}

namespace {

// The TGA file's pixels as RGBA8888, as ReadTgaFile gives them (gamma 2.2
// kept). The TGA reader checks the size and that the data fills the picture
// before it takes memory for it, so a header alone cannot ask for a picture
// of any size. Null when the file cannot be read.
uint8_t* LoadTgaFileRgba(const char* fileName, int& width, int& height)
{
    CUtlDynStorage<uint8_t> decoded;
    if (!ReadTgaFileToMemory(fileName, decoded, width, height))
        return nullptr;
    // A size of zero or less, which leaves nothing to allocate, ends in the same null result as a
    // failed allocation.
    const int bytes = GetImageMemorySize(width, height, 1, PixelFormat::RGBA8888, false);
    uint8_t* rgba = bytes > 0 ? static_cast<uint8_t*>(g_pMemAlloc->Alloc(size_t(bytes))) : nullptr;
    // Asks for a single level, with the same gamma in and out. The buffer passes to the caller,
    // who must release it with g_pMemAlloc->Free; it is released here only when this call fails.
    if (rgba && !GenerateMipmaps(decoded.Base(), rgba, width, height, 1, PixelFormat::RGBA8888, 2.2f, 2.2f, 1))
    {
        g_pMemAlloc->Free(rgba);
        rgba = nullptr;
    }
    return rgba;
}

}  // namespace

void FloatBitMap_t::LoadTGAFile(const char* fileName)
{
    // Keeps a null pointer from reaching the %s of the warnings.
    const char* name = fileName ? fileName : "";
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::UNKNOWN;
    float gamma = 0.0f;
    // Reads only the file's description, which separates a file that cannot be opened from one
    // whose pixels cannot be decoded. The width and height are set again by LoadTgaFileRgba, and
    // Setup uses those.
    if (!fileName || !ReadTgaFileInfo(fileName, width, height, format, gamma))
    {
        Warning("FloatBitMap_t: Error opening %s\n", name);
        MakeErrorImage();
        return;
    }
    uint8_t* rgba = LoadTgaFileRgba(fileName, width, height);
    if (!rgba)
    {
        Warning("FloatBitMap_t: Error loading %s\n", name);
        MakeErrorImage();
        return;
    }
    Setup(width, height, 1);
    const uint8_t* pixel = rgba;
    for (int y = 0; y < NumRows(); ++y)
    {
        for (int x = 0; x < NumCols(); ++x, pixel += 4)
        {
            // Bytes are scaled linearly to 0 to 1, so the floats keep the file's gamma, unlike
            // those from LoadFromBuffer.
            for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
                Pixel(x, y, channel) = float(pixel[channel]) / 255.0f;
        }
    }
    g_pMemAlloc->Free(rgba);
}

// The bitmap is changed only once the picture has been decoded, or when the stream is not a PSD.
// False means that the bitmap is as it was.
bool FloatBitMap_t::ReadPSDFile(const char* fileName)
{
    if (!fileName || !g_pHostFiles)
        return false;
    CUtlStreamBuffer stream(fileName, "GAME", CUtlBuffer::READ_ONLY_BUFFER);
    if (stream.GetErrorBits() & CUtlBuffer::FILE_OPEN_ERROR)
        return false;
    if (!IsPSDBuffer(stream))
    {
        // A file that opens but is not a PSD leaves an empty bitmap and still returns true, so
        // callers that need pixels must look at the size as well.
        Setup(0, 0, 1);
        return true;
    }
    Bitmap_t picture;
    if (!ReadPSD(stream, picture) || picture.format != PixelFormat::RGBA8888)
        return false;
    Setup(picture.width, picture.height, 1);
    for (int y = 0; y < NumRows(); ++y)
    {
        for (int x = 0; x < NumCols(); ++x)
        {
            const unsigned char* source = picture.PixelAt(x, y);
            for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
                Pixel(x, y, channel) = float(source[channel]) / 255.0f;
        }
    }
    return true;
}

// Reads a colour PFM: the PF line, the width and height, a scale line, then three floats per
// pixel. The pixels go into a separate bitmap that is swapped in at the end, so a failure leaves
// this one untouched.
bool FloatBitMap_t::ReadPFMFile(const char* fileName)
{
    CUtlBuffer file;
    if (!fileName || !ReadWholeFile(fileName, file))
        return false;
    if (!file.PeekMatches(0, "PF\n", 3))
        return false;
    file.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, 3);
    // Each number ends at its first non-digit, which is consumed.
    const int width = ReadPFMInt(file);
    file.GetChar();
    const int height = ReadPFMInt(file);
    file.GetChar();
    // Passes over the rest of the scale line without using its number; the floats are then taken
    // in the byte order they have in memory. The loop also stops at the end of the data, so a file
    // without that newline cannot hang it.
    while (file.IsValid() && file.CanRead(1) && file.GetChar() != '\n')
    {
    }
    if (!file.IsValid() || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    const int64_t rowBytes = int64_t(width) * 3 * int64_t(sizeof(float));
    // Checked before any memory is taken, so the header cannot ask for more rows than the file
    // holds. Dividing avoids a large product: at width 2 a row is 24 bytes, so 100 remaining bytes
    // allow at most 4 rows. Extra bytes after the pixels are accepted.
    if (height > file.GetBytesRemaining() / rowBytes)
        return false;

    FloatBitMap_t image;
    image.Setup(width, height, 1);
    // Setup returns nothing, so the size is compared to find out whether the storage was set up.
    if (image.NumCols() != width || image.NumRows() != height)
        return false;
    image.FillAttribute(FBM_ATTR_ALPHA, 1.0f);
    for (int fileRow = 0; fileRow < height; ++fileRow)
    {
        // PFM stores the bottom row first, so with height 4 file row 0 goes to y = 3.
        const int y = height - 1 - fileRow;
        for (int x = 0; x < width; ++x)
        {
            float rgb[3];
            file.ReadBytes(rgb, int(sizeof(rgb)));
            for (int channel = 0; channel < 3; ++channel)
                image.Pixel(x, y, channel) = rgb[channel];
        }
    }
    Swap(image);
    return true;
}

// Writes red, green and blue of slice 0; alpha and further slices are not stored.
bool FloatBitMap_t::WritePFMFile(const char* fileName) const
{
    char header[64];
    // The negative scale is PFM's mark for little-endian floats. Even two 11-character numbers
    // keep the header at 36 characters, well inside the array.
    const int headerBytes = snprintf(header, sizeof(header), "PF\n%d %d\n-1.000000\n", NumCols(), NumRows());
    // Counted in 64 bits because the buffer takes an int size; an image too large for that is
    // refused rather than wrapped.
    const int64_t total = headerBytes + int64_t(NumCols()) * NumRows() * 3 * int64_t(sizeof(float));
    if (!fileName || total > INT_MAX)
        return false;
    CUtlBuffer out(0, int(total));
    out.WriteBytes(header, headerBytes);
    // Bottom row first, matching the flip in ReadPFMFile.
    for (int y = NumRows() - 1; y >= 0; --y)
    {
        for (int x = 0; x < NumCols(); ++x)
        {
            const float rgb[3] = {Pixel(x, y, FBM_ATTR_RED), Pixel(x, y, FBM_ATTR_GREEN), Pixel(x, y, FBM_ATTR_BLUE)};
            out.WriteBytes(rgb, int(sizeof(rgb)));
        }
    }
    return out.IsValid() && WriteWholeFile(fileName, out.Base(), out.TellPut());
}

bool FloatBitMap_t::WriteTGAImage(const char* fileName) const
{
    // The header holds 16-bit sizes.
    if (!fileName || NumCols() > 0xFFFF || NumRows() > 0xFFFF)
        return false;
    uint8_t header[TGA_FILE_HEADER_SIZE] = {};
    // Type 2 is uncompressed true colour. The sizes are stored low byte first, so a width of 300
    // becomes 0x2C, 0x01.
    header[2] = 2;
    header[12] = uint8_t(NumCols() & 0xFF);
    header[13] = uint8_t(NumCols() >> 8);
    header[14] = uint8_t(NumRows() & 0xFF);
    header[15] = uint8_t(NumRows() >> 8);
    header[16] = 32;
    // Marks the first row as the top one, which is why the loop below runs downwards from y = 0
    // without a flip.
    header[17] = 0x20;
    CUtlBuffer out(0, TGA_FILE_HEADER_SIZE + NumCols() * NumRows() * 4);
    out.WriteBytes(header, TGA_FILE_HEADER_SIZE);
    for (int y = 0; y < NumRows(); ++y)
    {
        for (int x = 0; x < NumCols(); ++x)
        {
            // TGA stores 32-bit pixels as blue, green, red, alpha.
            const uint8_t bgra[4] = {UnitToByte(Pixel(x, y, FBM_ATTR_BLUE)), UnitToByte(Pixel(x, y, FBM_ATTR_GREEN)),
                                     UnitToByte(Pixel(x, y, FBM_ATTR_RED)), UnitToByte(Pixel(x, y, FBM_ATTR_ALPHA))};
            out.WriteBytes(bgra, 4);
        }
    }
    return out.IsValid() && WriteWholeFile(fileName, out.Base(), out.TellPut());
}

// ---- Sampling ---------------------------------------------------------------------------------

float FloatBitMap_t::SampleBilinear(float x, float y, int channel) const
{
    if (NumCols() < 1 || NumRows() < 1)
        return FloatBitMapChannelDefault(channel);
    x = ClampCoordinate(x, NumCols());
    y = ClampCoordinate(y, NumRows());
    const int x0 = int(floorf(x)), y0 = int(floorf(y));
    // At the last column or row the second neighbour is the same pixel, so the difference is 0 and
    // no pixel outside the image is read.
    const int x1 = std::min(x0 + 1, NumCols() - 1), y1 = std::min(y0 + 1, NumRows() - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const float a = Pixel(x0, y0, channel) + (Pixel(x1, y0, channel) - Pixel(x0, y0, channel)) * fx;
    const float b = Pixel(x0, y1, channel) + (Pixel(x1, y1, channel) - Pixel(x0, y1, channel)) * fx;
    return a + (b - a) * fy;
}

float FloatBitMap_t::SampleTrilinear(float x, float y, float z, int channel) const
{
    if (NumCols() < 1 || NumRows() < 1 || NumSlices() < 1)
        return FloatBitMapChannelDefault(channel);
    x = ClampCoordinate(x, NumCols());
    y = ClampCoordinate(y, NumRows());
    z = ClampCoordinate(z, NumSlices());
    const int x0 = int(floorf(x)), y0 = int(floorf(y)), z0 = int(floorf(z));
    const int x1 = std::min(x0 + 1, NumCols() - 1), y1 = std::min(y0 + 1, NumRows() - 1);
    const int z1 = std::min(z0 + 1, NumSlices() - 1);
    const float fx = x - float(x0), fy = y - float(y0), fz = z - float(z0);
    float slice[2];
    const int zs[2] = {z0, z1};
    // Each pass does a bilinear sample in one of the two nearest slices, and the results are then
    // blended by fz. With a single slice both passes read slice 0.
    for (int i = 0; i < 2; ++i)
    {
        const int s = zs[i];
        const float a = Pixel(x0, y0, s, channel) + (Pixel(x1, y0, s, channel) - Pixel(x0, y0, s, channel)) * fx;
        const float b = Pixel(x0, y1, s, channel) + (Pixel(x1, y1, s, channel) - Pixel(x0, y1, s, channel)) * fx;
        slice[i] = a + (b - a) * fy;
    }
    return slice[0] + (slice[1] - slice[0]) * fz;
}

// ---- Per-pixel maths -------------------------------------------------------------------------

namespace {

// Applies the rule to red, green and blue of slice 0: per pixel where the
// channel is stored per pixel, once to the value of a constant channel.
template <class RULE>
void ApplyToRGB(FloatBitMap_t& bitmap, RULE rule)
{
    for (int channel = 0; channel < 3; ++channel)
    {
        if (!bitmap.IsPerElement(channel))
        {
            // Reading or filling a constant needs storage behind it, which a bitmap that was never
            // set up does not have. The rule runs once here; applying it per pixel would repeat it
            // on the same shared value.
            if (bitmap.HasAllocatedMemory())
                bitmap.FillAttribute(channel, rule(*bitmap.ElementPointer<float>(channel)));
            continue;
        }
        for (int y = 0; y < bitmap.NumRows(); ++y)
        {
            for (int x = 0; x < bitmap.NumCols(); ++x)
            {
                float& value = bitmap.Pixel(x, y, channel);
                value = rule(value);
            }
        }
    }
}

}  // namespace

// Ignores a channel number out of range and a bitmap without storage, so callers can use it on an
// empty bitmap. The channel stays constant or per pixel as it was.
void FloatBitMap_t::FillChannelValue(int channel, float value)
{
    if (channel >= 0 && channel < FBM_CHANNEL_COUNT && HasAllocatedMemory())
        FillAttribute(channel, value);
}

void FloatBitMap_t::FillRGBA(float red, float green, float blue, float alpha)
{
    const float values[FBM_CHANNEL_COUNT] = {red, green, blue, alpha};
    for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
        FillChannelValue(channel, values[channel]);
}

void FloatBitMap_t::MultiplyRGB(float scale)
{
    ApplyToRGB(*this, [scale](float value) { return value * scale; });
}

void FloatBitMap_t::PowRGB(float power)
{
    ApplyToRGB(*this, [power](float value) {
        // Negative values count as 0, since pow of a negative number with a fractional exponent is
        // NaN.
        return float(pow(double(value > 0.0f ? value : 0.0f), double(power)));
    });
}

void FloatBitMap_t::LogRGB()
{
    // Adding 1 keeps 0 at 0 and makes ExpRGB the inverse: 1 becomes about 0.693 and comes back as
    // 1. Values must be above -1 for a finite result.
    ApplyToRGB(*this, [](float value) { return float(log(double(value) + 1.0)); });
}

void FloatBitMap_t::ExpRGB()
{
    ApplyToRGB(*this, [](float value) { return float(exp(double(value)) - 1.0); });
}

Vec3 FloatBitMap_t::MeanRGB() const
{
    // Summed in double, so that small values are not lost against the large running total of a big
    // image. Only slice 0 is counted.
    double sums[3] = {0.0, 0.0, 0.0};
    for (int y = 0; y < NumRows(); ++y)
    {
        for (int x = 0; x < NumCols(); ++x)
        {
            for (int channel = 0; channel < 3; ++channel)
                sums[channel] += Pixel(x, y, channel);
        }
    }
    const double pixels = double(NumCols()) * NumRows();
    // An image without pixels gives a mean of 0 instead of a division by zero.
    const double scale = pixels > 0.0 ? 1.0 / pixels : 0.0;
    return Vec3(float(sums[0] * scale), float(sums[1] * scale), float(sums[2] * scale));
}

float FloatBitMap_t::MaxRGBLength() const
{
    float largest = 0.0f;
    for (int y = 0; y < NumRows(); ++y)
    {
        for (int x = 0; x < NumCols(); ++x)
        {
            const float r = Pixel(x, y, FBM_ATTR_RED), g = Pixel(x, y, FBM_ATTR_GREEN), b = Pixel(x, y, FBM_ATTR_BLUE);
            const float length = sqrtf(r * r + g * g + b * b);
            // A NaN length fails this comparison and is passed over; an empty image gives 0.
            if (length > largest)
                largest = length;
        }
    }
    return largest;
}

// ---- Reshaping --------------------------------------------------------------------------------

void FloatBitMap_t::ScaleToSize(int newWidth, int newHeight)
{
    if (newWidth < 1 || newHeight < 1 || NumCols() < 1 || NumRows() < 1)
    {
        Warning("FloatBitMap_t::ScaleToSize: cannot scale a %d x %d image to %d x %d\n", NumCols(), NumRows(),
                newWidth, newHeight);
        return;
    }
    const float sx = float(NumCols()) / float(newWidth);
    const float sy = float(NumRows()) / float(newHeight);
    FloatBitMap_t scaled;
    scaled.Setup(newWidth, newHeight, 1);
    // When storage for the new size was not set up, the image keeps its old size and pixels.
    if (scaled.NumCols() != newWidth || scaled.NumRows() != newHeight)
        return;
    float y = 0.0f;
    for (int j = 0; j < newHeight; ++j, y += sy)
    {
        // The limits hold the indices inside the image near the far edge and against rounding that
        // builds up in y. Going from 2 to 4 rows, y runs 0, 0.5, 1, 1.5, and the last one uses row
        // 1 twice.
        const int y0 = std::min(int(y), NumRows() - 1);
        const int y1 = std::min(int(y + 1.0f), NumRows() - 1);
        const float fy = y - floorf(y);
        float x = 0.0f;
        for (int i = 0; i < newWidth; ++i, x += sx)
        {
            const int x0 = std::min(int(x), NumCols() - 1);
            const int x1 = std::min(int(x + 1.0f), NumCols() - 1);
            const float fx = x - floorf(x);
            for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
            {
                const float a = Pixel(x0, y0, channel) + (Pixel(x1, y0, channel) - Pixel(x0, y0, channel)) * fx;
                const float b = Pixel(x0, y1, channel) + fx * (Pixel(x1, y1, channel) - Pixel(x0, y1, channel));
                scaled.Pixel(i, j, channel) = a + (b - a) * fy;
            }
        }
    }
    Swap(scaled);
}

// Keeps the part of the region that overlaps the image, so the result can be smaller than asked
// for: x = -2 with width 5 on a 10-pixel row keeps columns 0 to 2. A region that misses the image
// altogether gets the full requested size, filled with defaults.
void FloatBitMap_t::CropToRegion(int x, int y, int z, int width, int height, int depth)
{
    if (width < 0 || height < 0 || depth < 0)
    {
        Warning("FloatBitMap_t::CropToRegion: a region of %d x %d x %d pixels cannot be cut\n", width, height, depth);
        return;
    }
    FloatBitMap_t region;
    // Added in 64 bits so that a large offset plus a large size cannot wrap round and pass for an
    // overlap.
    const bool outside = x >= NumCols() || y >= NumRows() || z >= NumSlices() || int64_t(x) + width <= 0 ||
                         int64_t(y) + height <= 0 || int64_t(z) + depth <= 0;
    if (outside)
    {
        // Nothing of the image is kept: the region holds the channel defaults.
        region.Setup(width, height, depth);
        for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
            region.FillChannelValue(channel, FloatBitMapChannelDefault(channel));
        Swap(region);
        return;
    }
    // The int sum x + width is evaluated only after the 64-bit test has shown it to be below the
    // image's size, so it cannot overflow.
    const int x0 = std::max(0, x), x1 = int(int64_t(x) + width < NumCols() ? x + width : NumCols());
    const int y0 = std::max(0, y), y1 = int(int64_t(y) + height < NumRows() ? y + height : NumRows());
    const int z0 = std::max(0, z), z1 = int(int64_t(z) + depth < NumSlices() ? z + depth : NumSlices());

    // Carries over which channels are per pixel, so a constant channel stays constant and is
    // copied below as one value.
    int flags = 0;
    for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
        flags |= IsPerElement(channel) ? 1 << channel : 0;
    region.Setup(x1 - x0, y1 - y0, z1 - z0, flags);
    for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
    {
        if (!IsPerElement(channel))
        {
            region.FillAttribute(channel, *ElementPointer<float>(channel));
            continue;
        }
        for (int k = 0; k < region.NumSlices(); ++k)
        {
            for (int j = 0; j < region.NumRows(); ++j)
            {
                for (int i = 0; i < region.NumCols(); ++i)
                    region.Pixel(i, j, k, channel) = Pixel(x0 + i, y0 + j, z0 + k, channel);
            }
        }
    }
    Swap(region);
}

// Sizes out to half of each side, rounded down but at least 1: 5 gives 2 and 1 stays 1. Returns
// false when there is no source pixel to read, with out already filled. Setup purges out, so it
// must be a different bitmap from this one.
bool FloatBitMap_t::SetupHalfSize(FloatBitMap_t& out) const
{
    out.Setup(std::max(1, NumCols() / 2), std::max(1, NumRows() / 2), std::max(1, NumSlices() / 2));
    if (NumCols() >= 1 && NumRows() >= 1 && NumSlices() >= 1)
        return true;
    // An empty image has no pixel to take: its half is one default pixel.
    for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
        out.FillChannelValue(channel, FloatBitMapChannelDefault(channel));
    return false;
}

// Averages 2 x 2 pixels, or 2 x 2 x 2 when there is more than one slice. The jobs divide the
// output by rows or by slices, and each writes only its own range of out, so separate ranges do
// not touch the same pixels.
void FloatBitMap_t::HalveByBoxFilter(FloatBitMap_t& out) const
{
    if (!SetupHalfSize(out))
        return;
    // The jobs only read this bitmap.
    FloatBitMap_t* source = const_cast<FloatBitMap_t*>(this);
    if (NumSlices() > 1)
        RunBitmapLoopJobs(GetFloatBitMapJobPool(), &out, 0, out.NumSlices(), 8, source, &FloatBitMap_t::BoxSlicesJob,
                          nullptr, nullptr, INT_MAX);
    else
        RunBitmapLoopJobs(GetFloatBitMapJobPool(), &out, 0, out.NumRows(), 16, source, &FloatBitMap_t::BoxRowsJob,
                          nullptr, nullptr, INT_MAX);
}

// Works like HalveByBoxFilter but takes the first pixel of each group without averaging, so the
// values in out are ones that occur in the source.
void FloatBitMap_t::HalveByPointSampling(FloatBitMap_t& out) const
{
    if (!SetupHalfSize(out))
        return;
    FloatBitMap_t* source = const_cast<FloatBitMap_t*>(this);
    if (NumSlices() > 1)
        RunBitmapLoopJobs(GetFloatBitMapJobPool(), &out, 0, out.NumSlices(), 32, source,
                          &FloatBitMap_t::PointSlicesJob, nullptr, nullptr, INT_MAX);
    else
        RunBitmapLoopJobs(GetFloatBitMapJobPool(), &out, 0, out.NumRows(), 128, source, &FloatBitMap_t::PointRowsJob,
                          nullptr, nullptr, INT_MAX);
}

// The second source pixel of a pair stays inside an image of odd or unit size.
void FloatBitMap_t::BoxRowsJob(FloatBitMap_t* out, int firstItem, int itemCount)
{
    for (int j = firstItem; j < firstItem + itemCount; ++j)
    {
        // In an image one row high both indices are 0, so the row counts twice and the weight of
        // 0.25 still adds up to 1. With 5 rows the output has 2, made from rows 0 to 3, and row 4
        // is not used.
        const int ya = 2 * j, yb = std::min(2 * j + 1, NumRows() - 1);
        for (int k = 0; k < out->NumCols(); ++k)
        {
            const int xa = 2 * k, xb = std::min(2 * k + 1, NumCols() - 1);
            for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
            {
                out->Pixel(k, j, channel) = (Pixel(xa, ya, channel) + Pixel(xb, ya, channel) + Pixel(xa, yb, channel) +
                                             Pixel(xb, yb, channel)) *
                                            0.25f;
            }
        }
    }
}

void FloatBitMap_t::BoxSlicesJob(FloatBitMap_t* out, int firstItem, int itemCount)
{
    for (int s = firstItem; s < firstItem + itemCount; ++s)
    {
        // The same pairing along all three axes: a side of length 1 repeats its index, so there
        // are always eight samples and 0.125 is the right weight.
        const int zs[2] = {2 * s, std::min(2 * s + 1, NumSlices() - 1)};
        for (int j = 0; j < out->NumRows(); ++j)
        {
            const int ys[2] = {2 * j, std::min(2 * j + 1, NumRows() - 1)};
            for (int k = 0; k < out->NumCols(); ++k)
            {
                const int xs[2] = {2 * k, std::min(2 * k + 1, NumCols() - 1)};
                for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
                {
                    float sum = 0.0f;
                    for (int dz = 0; dz < 2; ++dz)
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                                sum += Pixel(xs[dx], ys[dy], zs[dz], channel);
                    out->Pixel(k, j, s, channel) = sum * 0.125f;
                }
            }
        }
    }
}

void FloatBitMap_t::PointRowsJob(FloatBitMap_t* out, int firstItem, int itemCount)
{
    for (int j = firstItem; j < firstItem + itemCount; ++j)
    {
        for (int k = 0; k < out->NumCols(); ++k)
        {
            // Doubling needs no clamp: out has half the source's size rounded down, or 1, so 2 * k
            // is at most the last column and a side of 1 reads index 0.
            for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
                out->Pixel(k, j, channel) = Pixel(2 * k, 2 * j, channel);
        }
    }
}

// The volume form of PointRowsJob, with the items being output slices; the doubled slice index
// stays in range for the same reason.
void FloatBitMap_t::PointSlicesJob(FloatBitMap_t* out, int firstItem, int itemCount)
{
    for (int s = firstItem; s < firstItem + itemCount; ++s)
    {
        for (int j = 0; j < out->NumRows(); ++j)
        {
            for (int k = 0; k < out->NumCols(); ++k)
            {
                for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
                    out->Pixel(k, j, s, channel) = Pixel(2 * k, 2 * j, 2 * s, channel);
            }
        }
    }
}
