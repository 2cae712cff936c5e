#include "image/imagebuffer.h"

#include <stdint.h>

#include "image/pfmreader.h"
#include "image/psdreader.h"
#include "image/tga.h"

namespace {

// Run-length packets cover at most this many pixels.
constexpr int64_t kTgaPixelsPerPacket = 128;

// Whether the buffer holds at least the fewest bytes the header's pixels can
// take (each pixel in full uncompressed, one packet per 128 pixels with run
// lengths), so that a bare header never has a picture allocated for it.
bool HoldsTgaPixelData(CUtlBuffer& buffer)
{
    const int start = buffer.TellGet();
    TgaFileHeader_t header;
    const bool read = ReadTgaHeader(buffer, header);
    const int64_t remaining = buffer.GetBytesRemaining();
    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, start);
    if (!read)
        return false;
    const int64_t pixels = int64_t(header.width) * header.height;
    const int64_t pixelBytes = (header.bitsPerPixel + 7) / 8;
    const bool runLength = (header.imageType & 8) != 0;
    const int64_t fewest = runLength ? (pixels + kTgaPixelsPerPacket - 1) / kTgaPixelsPerPacket * (1 + pixelBytes)
                                     : pixels * pixelBytes;
    return remaining >= fewest;
}

int ReadTgaBuffer(CUtlBuffer& buffer, Bitmap_t& bitmap)
{
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::UNKNOWN;
    float gamma = 0;
    const int start = buffer.TellGet();
    const bool header = ReadTgaInfo(buffer, width, height, format, gamma) &&
                        (buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, start), HoldsTgaPixelData(buffer));
    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, start);
    if (header)
        bitmap.Init(width, height, format, 0);
    if (header && bitmap.IsValid() && ReadTga(bitmap.pixels, buffer, width, height, format, gamma, false))
        return IMAGE_BUFFER_TGA;
    bitmap.Clear();
    return IMAGE_BUFFER_FAILED;
}

}  // namespace

int ReadImageBuffer(CUtlBuffer& buffer, Bitmap_t& bitmap)
{
    if (IsPSDBuffer(buffer))
        return ReadPSD(buffer, bitmap) ? IMAGE_BUFFER_PSD : IMAGE_BUFFER_FAILED;
    if (IsPFMBuffer(buffer))
        return ReadPFM(buffer, bitmap) ? IMAGE_BUFFER_PFM : IMAGE_BUFFER_FAILED;
    return ReadTgaBuffer(buffer, bitmap);
}
