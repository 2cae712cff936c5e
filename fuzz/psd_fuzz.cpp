// Layered images (PSD) flattened into an RGBA bitmap; the size the header
// gives is the size that loads.
#include <memory>

#include "fuzz/imagefuzz.h"
#include "image/psdreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, false));
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::UNKNOWN;
    float gamma = 0;
    const bool info = ReadPSDInfo(*buffer, width, height, format, gamma);
    buffer->MoveReadPosition(CUtlBuffer::SEEK_HEAD, 0);
    Bitmap_t bitmap;
    if (ReadPSD(*buffer, bitmap))
    {
        fuzz::CheckBitmap(bitmap);
        FUZZ_CHECK(info && bitmap.width == width && bitmap.height == height);
    }
    return 0;
}
