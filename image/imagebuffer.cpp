#include "image/imagebuffer.h"

#include "image/pfmreader.h"
#include "image/psdreader.h"
#include "image/tga.h"

namespace {

int ReadTgaBuffer(CUtlBuffer& buffer, Bitmap_t& bitmap)
{
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::UNKNOWN;
    float gamma = 0;
    const int start = buffer.TellGet();
    const bool header = ReadTgaInfo(buffer, width, height, format, gamma);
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
