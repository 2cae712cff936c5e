// Portable float maps into a bitmap of the file's own format.
#include <memory>

#include "fuzz/imagefuzz.h"
#include "image/pfmreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, false));
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::UNKNOWN;
    const bool header = ReadPFMHeader(*buffer, width, height, format);
    // Neither the read position nor the byte swap setting may carry over from the header read into
    // the full one.
    buffer->MoveReadPosition(CUtlBuffer::SEEK_HEAD, 0);
    buffer->SetByteSwap(false);
    Bitmap_t bitmap;
    if (ReadPFM(*buffer, bitmap))
    {
        fuzz::CheckBitmap(bitmap);
        // Checked one way only: a header may parse though the full read fails, but a loaded bitmap
        // must agree with it.
        FUZZ_CHECK(header && bitmap.width == width && bitmap.height == height && bitmap.format == format);
    }
    return 0;
}
