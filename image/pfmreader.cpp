/*
 * Parses a PFM header and copies the float rows behind it into a bitmap, turning the picture
 * upright on the way. Each public reader builds a PFMReadFrame, which reads the header and checks
 * the data length, then calls InitBitmap with the format it wants and passes a per-row function to
 * ReadRowsBottomUp. That order matters: InitBitmap refuses after a rejected header, and the rows
 * need the allocated bitmap. The byte order found in the header travels as the swap setting of the
 * buffer itself, which the float reading helpers consult.
 */
#include "image/pfmreader.h"

#include <float.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "foundation/strtools.h"
#include "image/imageloader.h"
#include "keel/dbg.h"

namespace {

constexpr int kFloatBytes = 4;

bool IsHeaderSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Leaves the get position on the first byte that is not a separator.
void SkipHeaderSeparators(CUtlBuffer& buffer)
{
    while (buffer.CanRead(1))
    {
        if (!IsHeaderSeparator(buffer.GetChar()))
        {
            // The byte that ended the run belongs to the next number, so it is put back.
            buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, -1);
            return;
        }
    }
}

void SkipPastLineFeed(CUtlBuffer& buffer)
{
    while (buffer.CanRead(1))
    {
        if (buffer.GetChar() == '\n')
            return;
    }
}

void SwapFloatBytes(unsigned char* bytes, int64_t count)
{
    // Reverses the four bytes of each float in place: 3F 80 00 00, a big-endian 1.0, becomes 00 00
    // 80 3F. The first two bytes are saved because the first two stores overwrite them.
    for (int64_t i = 0; i < count; ++i, bytes += kFloatBytes)
    {
        unsigned char first = bytes[0], second = bytes[1];
        bytes[0] = bytes[3];
        bytes[1] = bytes[2];
        bytes[2] = second;
        bytes[3] = first;
    }
}

// Raw bytes rather than CUtlBuffer::GetFloat, which would parse text in a
// text-mode buffer.
float ScaledFloat(CUtlBuffer& buffer, float scale)
{
    unsigned char bytes[kFloatBytes] = {};
    buffer.ReadBytes(bytes, kFloatBytes);
    if (buffer.IsSwapping())
        SwapFloatBytes(bytes, 1);
    float value;
    memcpy(&value, bytes, kFloatBytes);
    return value * scale;
}

// What every reader shares: the header, the refusals and a bitmap of the
// reader's format, whose rows are then read from the bottom one up.
class PFMReadFrame
{
public:
    // channelsNeeded 3 refuses one-channel files; 0 takes either.
    PFMReadFrame(CUtlBuffer& buffer, Bitmap_t& bitmap, int channelsNeeded)
        : m_Buffer(buffer), m_Bitmap(bitmap)
    {
        // Cleared first, so that each refusal below leaves an empty bitmap.
        m_Bitmap.Clear();
        if (!ReadPFMHeader(buffer, m_Width, m_Height, m_FileFormat))
        {
            Warning("PFM: the buffer holds no readable PFM header\n");
            return;
        }
        m_FileChannels = m_FileFormat == PixelFormat::R32F ? 1 : 3;
        if (channelsNeeded != 0 && m_FileChannels != channelsNeeded)
        {
            Warning("PFM: a %d-channel image was expected, the file has %d\n", channelsNeeded, m_FileChannels);
            return;
        }
        // Counted in the file's format, not the bitmap's: a 2 x 2 three-channel file needs 2 * 2 *
        // 3 * 4 = 48 bytes. Checking here refuses a short file before any picture memory is
        // requested.
        int64_t dataBytes = int64_t(m_Width) * m_Height * m_FileChannels * kFloatBytes;
        if (dataBytes > buffer.GetBytesRemaining())
        {
            Warning("PFM: the data ends before the last of its %d x %d pixels\n", m_Width, m_Height);
            return;
        }
        m_HeaderAccepted = true;
    }

    PixelFormat FileFormat() const { return m_FileFormat; }

    // Sets up the bitmap; false (warned) when it could not be allocated.
    bool InitBitmap(PixelFormat format)
    {
        if (!m_HeaderAccepted)
            return false;
        m_Bitmap.Init(m_Width, m_Height, format, 0);
        if (!m_Bitmap.IsValid())
        {
            Warning("PFM: no memory for a %d x %d picture\n", m_Width, m_Height);
            return false;
        }
        return true;
    }

    // Calls readRow(row pixels) from the bottom row up; false when the
    // buffer reported a read error before a row.
    template <class ReadRow>
    bool ReadRowsBottomUp(ReadRow readRow)
    {
        // A read that fails inside readRow is noticed by the check before the next row, and for
        // the top row by the check after the loop. Either way the partly filled bitmap is dropped.
        for (int row = m_Bitmap.height - 1; row >= 0; --row)
        {
            if (!m_Buffer.IsValid())
            {
                m_Bitmap.Clear();
                return false;
            }
            readRow(m_Bitmap.PixelAt(0, row));
        }
        if (!m_Buffer.IsValid())
        {
            m_Bitmap.Clear();
            return false;
        }
        return true;
    }

    // One row of count floats read as a block, swapped when the data is big-endian.
    void ReadFloatRow(unsigned char* row, int64_t count)
    {
        // The header check keeps a whole picture in the file's format within INT_MAX bytes, so the
        // byte count of one such row fits the int.
        m_Buffer.ReadBytes(row, int(count * kFloatBytes));
        if (m_Buffer.IsSwapping())
            SwapFloatBytes(row, count);
    }

    int Width() const { return m_Width; }

private:
    CUtlBuffer& m_Buffer;
    Bitmap_t& m_Bitmap;
    int m_Width = 0;
    int m_Height = 0;
    int m_FileChannels = 0;
    PixelFormat m_FileFormat = PixelFormat::UNKNOWN;
    bool m_HeaderAccepted = false;
};

}  // namespace

bool IsPFMBuffer(CUtlBuffer& buffer)
{
    const char* magic = static_cast<const char*>(buffer.PeekPointer(3));
    return magic && magic[0] == 'P' && (magic[1] == 'F' || magic[1] == 'f') && magic[2] == '\n';
}

int ReadPFMInt(CUtlBuffer& buffer)
{
    int value = 0;
    while (buffer.IsValid() && buffer.CanRead(1))
    {
        char c = buffer.GetChar();
        if (c < '0' || c > '9')
        {
            buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, -1);
            break;
        }
        int digit = c - '0';
        // Tests before multiplying, since the product could overflow. With 214748364 read so far,
        // a 7 still gives 2147483647, while an 8 saturates; further digits then keep the value at
        // INT_MAX.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

bool ReadPFMHeader(CUtlBuffer& buffer, int& width, int& height, PixelFormat& format)
{
    // Rewinds, so the result does not depend on what was read from the buffer before.
    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 0);
    if (!IsPFMBuffer(buffer))
        return false;
    buffer.GetChar();  // 'P'
    format = buffer.GetChar() == 'F' ? PixelFormat::RGB323232F : PixelFormat::R32F;
    buffer.GetChar();  // line feed

    width = ReadPFMInt(buffer);
    SkipHeaderSeparators(buffer);
    height = ReadPFMInt(buffer);
    SkipPastLineFeed(buffer);

    // ReadPFMInt stops at the minus sign of "-1.0" and answers 0. The rest of the line is then
    // skipped, because the first pixel byte directly follows its line feed.
    int scale = ReadPFMInt(buffer);
    SkipPastLineFeed(buffer);
    // Only the leading integer counts: "-1.0" and "0.5" both mark little-endian data.
    buffer.SetByteSwap(scale > 0);

    // At 12 bytes per pixel the division allows 178956970 pixels.
    int bytesPerPixel = GetPixelFormatInfo(format).bytesPerPixel;
    // Divided rather than multiplied: two sides near the int limit and the
    // pixel size together overflow even a 64-bit product.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide && bytesPerPixel > 0 &&
           int64_t(width) * height <= INT_MAX / bytesPerPixel;
}

bool ReadPFM(CUtlBuffer& buffer, Bitmap_t& bitmap)
{
    PFMReadFrame frame(buffer, bitmap, 0);
    if (!frame.InitBitmap(frame.FileFormat()))
        return false;
    const int floatsPerRow = frame.Width() * (frame.FileFormat() == PixelFormat::R32F ? 1 : 3);
    return frame.ReadRowsBottomUp([&](unsigned char* row) { frame.ReadFloatRow(row, floatsPerRow); });
}

bool ReadPFMToRGB323232F(CUtlBuffer& buffer, Bitmap_t& bitmap, float scale)
{
    PFMReadFrame frame(buffer, bitmap, 3);
    if (!frame.InitBitmap(PixelFormat::RGB323232F))
        return false;
    const int floatsPerRow = frame.Width() * 3;
    return frame.ReadRowsBottomUp([&](unsigned char* row) {
        frame.ReadFloatRow(row, floatsPerRow);
        for (int i = 0; i < floatsPerRow; ++i)
        {
            float value;
            memcpy(&value, row + i * kFloatBytes, kFloatBytes);
            value *= scale;
            memcpy(row + i * kFloatBytes, &value, kFloatBytes);
        }
    });
}

bool ReadPFMToRGBA32323232F(CUtlBuffer& buffer, Bitmap_t& bitmap, float scale)
{
    PFMReadFrame frame(buffer, bitmap, 3);
    if (!frame.InitBitmap(PixelFormat::RGBA32323232F))
        return false;
    // Pixels are read one at a time because the file holds 12 bytes for each and the bitmap 16, so
    // a row cannot be read as one block.
    return frame.ReadRowsBottomUp([&](unsigned char* row) {
        for (int x = 0; x < frame.Width(); ++x)
        {
            // Elements of a braced list are evaluated left to right, which makes the three reads
            // take red, green and blue in file order. As plain function arguments their order
            // would be unspecified.
            const float pixel[4] = {ScaledFloat(buffer, scale), ScaledFloat(buffer, scale),
                                    ScaledFloat(buffer, scale), 1.0f};
            memcpy(row + x * sizeof(pixel), pixel, sizeof(pixel));
        }
    });
}

bool ReadPFMToR32F(CUtlBuffer& buffer, Bitmap_t& bitmap, float scale)
{
    PFMReadFrame frame(buffer, bitmap, 3);
    if (!frame.InitBitmap(PixelFormat::R32F))
        return false;
    float smallest = FLT_MAX, largest = FLT_MIN;
    bool read = frame.ReadRowsBottomUp([&](unsigned char* row) {
        for (int x = 0; x < frame.Width(); ++x)
        {
            float value = ScaledFloat(buffer, scale);
            // ScaledFloat consumed 4 bytes; these 8 complete the 12-byte pixel, so the next read
            // starts on the following red value.
            buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, 2 * kFloatBytes);  // green and blue
            memcpy(row + x * kFloatBytes, &value, kFloatBytes);
            if (value < smallest)
                smallest = value;
            if (value > largest)
                largest = value;
        }
    });
    if (!read)
        return false;
    char range[80];
    V_FormatBounded(range, sizeof(range), "Displacement Range: (%g, %g)\n", double(smallest), double(largest));
    printf("%s", range);
    return true;
}
